/*
 * Runs inputLine from queued keys to returned answer and checks what it leaves behind: the text on
 * the screen or standard output, the cursor, and the exception when no answer comes. Keys are
 * queued before the call, because one call reads them through to an accepted line, including a
 * line it refuses on the way. Each case builds its own rig, so no rows, keys or cursor position
 * carry over. toUpper is checked apart from this, as a plain string function.
 */
#include "console/LineInput.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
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
    // Starts at the prompt's first cell and includes the typed abc. Its length sets how many cells
    // are compared, so anything further right goes unchecked.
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
        // "File name #3" takes 12 cells, "? " 2 and abc 3, so columns 19 to 35 are compared.
        EXPECT_EQ(rig.cells(7, 19, static_cast<int>(c.shown.size())), c.shown);
        EXPECT_EQ(rig.screen.cursorRow(), 8);
        EXPECT_EQ(rig.screen.cursorColumn(), 1);
        EXPECT_FALSE(rig.screen.cursorVisible());
    }
}

TEST(LineInputPrompt, ATextEndingInColumn80LeavesTheCursorTwoRowsDown) {
    InputRig rig;
    rig.screen.locate(7, 1);
    // "X? " fills columns 1 to 3 and the 77 letters columns 4 to 80, so the last letter lands
    // exactly in the final column.
    rig.keys.typed(std::string(77, 'x')).typed({kEnter});
    rig.input.inputLine("X");
    EXPECT_EQ(rig.cells(7, 79, 2), "xx");
    // Row 9, not 8: filling column 80 accounts for one row and the line end for another.
    EXPECT_EQ(rig.screen.cursorRow(), 9);
    EXPECT_EQ(rig.screen.cursorColumn(), 1);
}

// A refused line: a line end, the message (for a lack of string space),
// "Redo from start", a line end, and the prompt again at column 1 below it.
// The rows follow the row of the line's last byte, scrolling at the bottom.
struct RefusalCase {
    const char* name;
    int row, column;
    std::vector<std::string> lines;  // typed, each ended by Enter
    bool firstStorageFails;
    std::string answer;
    // Screen row and its expected text once the call has returned, thus after any scrolling.
    // Leading blanks count, trailing ones do not.
    std::vector<std::pair<int, std::string>> rows;
    int cursorRow;
};

TEST(LineInputRedo, ARefusedLineIsAskedAgainBelowItsMessage) {
    // For the bottom cases, count rows as if the screen went on, then subtract the scrolls. Two
    // items from row 23 would reach 26 with the cursor on 27; three scrolls give 20 to 23 and 24.
    // The extra message line makes it four scrolls, so that case begins at 19.
    const std::vector<RefusalCase> cases{
        {"two items",
         5,
         3,
         {"a,b", "  ok  "},
         false,
         "ok",
         {{5, "  Name ? a,b"}, {6, ""}, {7, "Redo from start"}, {8, "Name ?   ok"}},
         9},
        {"two items at the bottom",
         23,
         1,
         {"a,b", "ok"},
         false,
         "ok",
         {{20, "Name ? a,b"}, {21, ""}, {22, "Redo from start"}, {23, "Name ? ok"}, {24, ""}},
         24},
        {"two items in a line wrapping into the next row",
         5,
         70,
         {"abcdefgh,ijklmn", "ok"},
         false,
         "ok",
         {{5, std::string(69, ' ') + "Name ? abcd"},
          {6, "efgh,ijklmn"},
          {7, ""},
          {8, "Redo from start"},
          {9, "Name ? ok"}},
         10},
        {"no string space",
         5,
         1,
         {"abc", "def"},
         true,
         "def",
         {{5, "Name ? abc"},
          {6, ""},
          {7, "Out of string space"},
          {8, "Redo from start"},
          {9, "Name ? def"}},
         10},
        {"no string space at the bottom: every row from r+1 on is a scroll",
         23,
         1,
         {"abc", "def"},
         true,
         "def",
         {{19, "Name ? abc"},
          {20, ""},
          {21, "Out of string space"},
          {22, "Redo from start"},
          {23, "Name ? def"},
          {24, ""}},
         24},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        InputRig rig;
        int storageCalls = 0;
        rig.input.setTextStorage([&](std::size_t) {
            // Only the first conversion fails, so the second typed line can be accepted and end
            // the call.
            if (++storageCalls == 1 && c.firstStorageFails) raise(err::kOutOfStringSpace);
        });
        rig.screen.locate(c.row, c.column);
        for (const std::string& line : c.lines) rig.keys.typed(line).typed({kEnter});
        EXPECT_EQ(rig.input.inputLine("Name "), c.answer);
        for (const auto& [row, text] : c.rows) EXPECT_EQ(rig.row(row), text) << "row " << row;
        EXPECT_EQ(rig.screen.cursorRow(), c.cursorRow);
    }
}

TEST(LineInputRedo, OtherErrorsOfTheConversionAreNotCaught) {
    InputRig rig;
    // Fails on every call with a code other than the one that leads to a new prompt, so the error
    // has to reach the caller.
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
    // Taken here and passed in, so the test can require that the error names the caller's position
    // and not a place inside inputLine.
    const auto where = std::source_location::current();
    try {
        redirected.input.inputLine("Name ", where);
        FAIL() << "no error raised";
    } catch (const RuntimeError& error) {
        EXPECT_EQ(error.code(), err::kInputPastEndOfFile);
        EXPECT_EQ(error.site(), Site::of(where));
    }
    // The prompt and the partial text stay on the screen although the call failed.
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
    // The second answer sits directly below the first, since neither the message nor its extra
    // line end reaches the screen.
    EXPECT_EQ(rig.row(4), "xy");
    EXPECT_EQ(rig.screen.cursorRow(), 5);
}

TEST(LineInputToUpper, RaisesOnlyAsciiLetters) {
    EXPECT_EQ(LineInput::toUpper("c:\\files\\free"), "C:\\FILES\\FREE");
    // @ and [ are the neighbours of A to Z, ` and { those of a to z, so a range wrong by one at
    // either end shows up. The last two bytes lie above 127 and must pass through unchanged.
    EXPECT_EQ(LineInput::toUpper("az@[`{\x82\xe1"), "AZ@[`{\x82\xe1");
    EXPECT_EQ(LineInput::toUpper(""), "");
}

}  // namespace
}  // namespace tav
