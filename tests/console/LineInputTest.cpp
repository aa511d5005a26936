#include "console/LineInput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/RuntimeError.h"
#include "console/EditorRig.h"

namespace tav {
namespace {

using test::InputRig;
using test::kEnter;

struct PromptCase {
    const char* name;
    Text prompt;
    std::string shown;
};

TEST(LineInputPrompt, IsFollowedByQuestionMarkAndBlank) {
    const std::vector<PromptCase> cases{
        {"a prompt ending in a blank", "Name of BBS ", "Name of BBS ? abc"},
        {"a prompt without one", "File name #3", "File name #3? abc"},
        {"an empty prompt", "", "? abc"},
    };
    for (const PromptCase& c : cases) {
        SCOPED_TRACE(c.name);
        InputRig rig;
        rig.screen.locate(7, 19);
        rig.keys.typed("abc").typed({kEnter});
        EXPECT_EQ(rig.input.inputLine(c.prompt), "abc");
        EXPECT_EQ(rig.cells(7, 19, static_cast<int>(c.shown.size())), c.shown);
        EXPECT_EQ(rig.screen.cursorRow(), 8);
        EXPECT_EQ(rig.screen.cursorColumn(), 1);
        EXPECT_FALSE(rig.screen.cursorVisible());
    }
}

TEST(LineInputPrompt, ATextEndingInColumn80LeavesTheCursorTwoRowsDown) {
    InputRig rig;
    rig.screen.locate(7, 1);
    rig.keys.typed(std::string(77, 'x')).typed({kEnter});
    rig.input.inputLine("X");
    EXPECT_EQ(rig.cells(7, 79, 2), "xx");
    EXPECT_EQ(rig.screen.cursorRow(), 9);
    EXPECT_EQ(rig.screen.cursorColumn(), 1);
}

TEST(LineInputRedo, ARefusedLineIsAskedAgainTwoRowsBelow) {
    InputRig rig;
    rig.screen.locate(5, 3);
    rig.keys.typed("a,b").typed({kEnter}).typed("  ok  ").typed({kEnter});
    EXPECT_EQ(rig.input.inputLine("Name "), "ok");
    EXPECT_EQ(rig.row(5), "  Name ? a,b");
    EXPECT_EQ(rig.row(6), "");
    EXPECT_EQ(rig.row(7), "Redo from start");
    EXPECT_EQ(rig.row(8), "Name ?   ok");
    EXPECT_EQ(rig.screen.cursorRow(), 9);
}

TEST(LineInputRedo, RowsScrollAtTheBottom) {
    InputRig rig;
    rig.screen.locate(23, 1);
    rig.keys.typed("a,b").typed({kEnter}).typed("ok").typed({kEnter});
    EXPECT_EQ(rig.input.inputLine("Name "), "ok");
    EXPECT_EQ(rig.row(20), "Name ? a,b");
    EXPECT_EQ(rig.row(21), "");
    EXPECT_EQ(rig.row(22), "Redo from start");
    EXPECT_EQ(rig.row(23), "Name ? ok");
    EXPECT_EQ(rig.row(24), "");
}

TEST(LineInputRedo, LackOfStringSpaceIsAnsweredAndAskedAgain) {
    InputRig rig;
    int calls = 0;
    rig.input.setTextStorage([&](std::size_t) {
        if (++calls == 1) raise(err::kOutOfStringSpace);
    });
    rig.screen.locate(5, 1);
    rig.keys.typed("abc").typed({kEnter}).typed("def").typed({kEnter});
    EXPECT_EQ(rig.input.inputLine("Name "), "def");
    EXPECT_EQ(rig.row(5), "Name ? abc");
    EXPECT_EQ(rig.row(6), "");
    EXPECT_EQ(rig.row(7), "Out of string space");
    EXPECT_EQ(rig.row(8), "Redo from start");
    EXPECT_EQ(rig.row(9), "Name ? def");
}

TEST(LineInputRedo, OtherErrorsOfTheConversionAreNotCaught) {
    InputRig rig;
    rig.input.setTextStorage([](std::size_t) { raise(err::kOutOfMemory); });
    rig.keys.typed("abc").typed({kEnter});
    EXPECT_THROW(rig.input.inputLine("Name "), RuntimeError);
}

TEST(LineInputEnd, BreakAndEndOfInputLeaveInputLine) {
    InputRig rig;
    rig.keys.typed("ab").typed({Key::control(3)});
    EXPECT_THROW(rig.input.inputLine("Name "), BreakRequest);

    InputRig redirected;
    redirected.keys.input("ab");
    redirected.keys.typed({Key::named(KeyCode::EndOfInput)});
    const auto where = std::source_location::current();
    try {
        redirected.input.inputLine("Name ", where);
        FAIL() << "no error raised";
    } catch (const RuntimeError& error) {
        EXPECT_EQ(error.code(), err::kInputPastEndOfFile);
        EXPECT_EQ(error.site(), Site::of(where));
    }
    EXPECT_EQ(redirected.row(1), "Name ? ab");
}

TEST(LineInputRedirected, StandardOutputGetsPromptTextAndLineEnds) {
    InputRig rig(false);
    rig.screen.locate(3, 1);
    rig.keys.typed("a,b").typed({kEnter}).typed("xy").typed({kEnter});
    EXPECT_EQ(rig.input.inputLine("Name "), "xy");
    EXPECT_EQ(rig.out.written(), "Name ? a,b\n\nRedo from start\nName ? xy\n");
    // The screen shows only the echo, each line ended there too.
    EXPECT_EQ(rig.row(3), "a,b");
    EXPECT_EQ(rig.row(4), "xy");
    EXPECT_EQ(rig.screen.cursorRow(), 5);
}

TEST(LineInputToUpper, RaisesOnlyAsciiLetters) {
    EXPECT_EQ(LineInput::toUpper("c:\\files\\free"), "C:\\FILES\\FREE");
    EXPECT_EQ(LineInput::toUpper("az@[`{\x82\xe1"), "AZ@[`{\x82\xe1");
    EXPECT_EQ(LineInput::toUpper(""), "");
}

}  // namespace
}  // namespace tav
