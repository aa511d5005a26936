// What the handlers record for a stop asked from outside: SIGCONT cancels a
// stop not made yet, as the system does for a stop signal still pending.
#include <gtest/gtest.h>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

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

// Ending signals that come before the first wait are held, not lost: the
// first question about what came sees them, so nothing is drawn after them.
// Each case in a child of its own, as what a handler records stays for the
// process.
TEST(SignalWatch, AnEndingSignalBeforeTheFirstWaitIsSeenByTheFirstQuestion) {
    for (const int signo : {SIGTERM, SIGHUP, SIGUSR1, SIGRTMAX}) {
        SCOPED_TRACE(signo);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            SignalWatch watch(-1, nullptr, "");
            ::raise(signo);
            const auto stop = watch.pendingStop();
            ::_exit(!stop ? 1 : *stop != signo ? 2 : 0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not seen; 2: another signal seen";
    }
}

}  // namespace
}  // namespace tav
