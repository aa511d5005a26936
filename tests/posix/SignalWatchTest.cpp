// What the handlers record for a stop asked from outside: SIGCONT cancels a
// stop not made yet, as the system does for a stop signal still pending.
#include <gtest/gtest.h>

#include <csignal>

#include "posix/Signals.h"

namespace tav {
namespace {

struct StopCase {
    const char* name;
    int first;
    int second;
    bool suspend;
};

TEST(SignalWatch, ContinueCancelsAStopNotYetMade) {
    const StopCase cases[] = {
        {"stop then continue", SIGTSTP, SIGCONT, false},
        {"continue then stop", SIGCONT, SIGTSTP, true},
        {"stop then resize", SIGTSTP, SIGWINCH, true},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.name);
        SignalWatch watch(-1, nullptr, "");
        ::raise(c.first);
        ::raise(c.second);
        EXPECT_EQ(watch.takeSuspend(), c.suspend);
        EXPECT_EQ(watch.takeResumed(), c.second == SIGCONT);
    }
}

}  // namespace
}  // namespace tav
