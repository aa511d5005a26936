#include "console/ProgramText.h"

#include <gtest/gtest.h>

#include <string>

#include "base/RuntimeError.h"
#include "console/FakeStandardOutput.h"
#include "console/ScreenText.h"
#include "console/TextScreen.h"

namespace tav {
namespace {

using test::FakeStandardOutput;
using test::rowOf;
using Voice = ProgramText::Voice;

// The screen has cells in yellow on blue and the current colours green on
// red: the dialogue's text takes the current colours, the run's the cells'.
struct TextRig {
    explicit TextRig(bool stdoutIsConsole) : out(stdoutIsConsole) {
        screen.setColors(14, 1);
        screen.clearScreen();
        screen.setColors(2, 4);
        screen.locate(3, 1);
    }
    TextScreen screen;
    FakeStandardOutput out;
    ProgramText text{screen, out};
};

TEST(ProgramText, EachVoiceHasItsColorsOnTheScreenAndItsLineEndWhenRedirected) {
    struct Case {
        Voice voice;
        std::uint8_t attribute;
        const char* redirected;
    };
    const Case cases[] = {{Voice::Dialogue, 0x42, "ab\ncd\n"}, {Voice::Run, 0x1E, "ab\r\ncd\r\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.voice));
        TextRig screen(true);
        for (const char* piece : {"ab", "cd"}) {
            screen.text.write(c.voice, piece);
            screen.text.lineEnd(c.voice);
        }
        EXPECT_EQ(rowOf(screen.screen, 3), "ab");
        EXPECT_EQ(rowOf(screen.screen, 4), "cd");
        EXPECT_EQ(screen.screen.cell(3, 1).attr, c.attribute);
        EXPECT_EQ(screen.screen.cursorRow(), 5);
        EXPECT_EQ(screen.out.written(), "");

        TextRig redirected(false);
        for (const char* piece : {"ab", "cd"}) {
            redirected.text.write(c.voice, piece);
            redirected.text.lineEnd(c.voice);
        }
        EXPECT_EQ(redirected.out.written(), c.redirected);
        EXPECT_EQ(rowOf(redirected.screen, 3), "");
    }
}

// The screen shows the typed text already: a redirected standard output gets
// it with the line end, the screen only the line end.
TEST(ProgramText, AFinishedAnswerGoesToRedirectedOutputOnly) {
    for (const bool console : {true, false}) {
        TextRig rig(console);
        rig.screen.writeText("typed");
        rig.text.finishAnswer("typed");
        EXPECT_EQ(rig.out.written(), console ? "" : "typed\n");
        EXPECT_EQ(rowOf(rig.screen, 3), "typed");
        EXPECT_EQ(rig.screen.cursorRow(), 4);
    }
}

TEST(ProgramText, AStandardOutputThatStopsTheRunIsWrittenNoMore) {
    TextRig rig(false);
    rig.out.failWith = 1;
    EXPECT_THROW(rig.text.write(Voice::Run, "Disk full"), SignalStop);
    rig.out.failWith.reset();  // it would take bytes again: none are sent
    rig.text.lineEnd(Voice::Run);
    rig.text.write(Voice::Dialogue, "Name ? ");
    rig.text.finishAnswer("x");
    EXPECT_EQ(rig.out.written(), "");
}

}  // namespace
}  // namespace tav
