#include "terminal/TypedAhead.h"

#include <gtest/gtest.h>

#include <string>

namespace tav {
namespace {

// What the shell's settings made of typed Enters (CR) and line feeds (LF),
// put back: the queue as the terminal holds it, and as it was typed.
TEST(TypedAhead, LineEndsAreTakenAsTyped) {
    struct Case {
        const char* what;
        ShellLineEnds settings;
        std::string queued;
        std::string typed;
    };
    const Case cases[] = {
        {"ICRNL: each Enter was queued as LF", {true, false, false}, "a\nb\n", "a\rb\r"},
        {"no translation: as it came", {false, false, false}, "a\rb\n", "a\rb\n"},
        {"ICRNL and INLCR: the two swapped", {true, true, false}, "a\nb\r", "a\rb\n"},
        {"INLCR alone: a CR may be either", {false, true, false}, "a\rb\r", "a\rb\r"},
        {"IGNCR: Enters were dropped, LF ended the line", {false, false, true}, "a\n", "a\r"},
        {"IGNCR and INLCR: a CR was a line feed", {false, true, true}, "a\r", "a\n"},
        {"other bytes untouched", {true, true, true}, "\x1b[A\t\x7f", "\x1b[A\t\x7f"},
    };
    for (const Case& c : cases) {
        std::string bytes = c.queued;
        retypeShellLineEnds(bytes, c.settings);
        EXPECT_EQ(bytes, c.typed) << c.what;
    }
}

}  // namespace
}  // namespace tav
