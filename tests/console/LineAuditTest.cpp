// The line editor and the prompted input held against their rules, key by key
// and row by row, where the other tests leave a rule unchecked.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/RuntimeError.h"
#include "console/EditorRig.h"

namespace tav {
namespace {

using namespace test;

// ---- The pending group --------------------------------------------------------

TEST(LineAuditPendingGroup, IsShownBeforeEachKindOfNonCharacterKeyActs) {
    // A group typed ahead of an editing key is in the text (and on the screen)
    // before that key works on it.
    struct Case {
        const char* name;
        Key key;
        std::string text;
        std::size_t cursor;
    };
    // burst queues x, y and the key together, so both characters are still pending when the key is
    // read. Each row starts from abc with the cursor at 3, and the group makes that abcxy with the
    // cursor at 5. Tab then enters three blanks to reach the stop at 8, and Esc clears the group
    // along with the rest.
    const std::vector<Case> cases{
        {"Home", kHome, "abcxy", 0},
        {"Ctrl-Left", named(KeyCode::Left, mod::kCtrl), "abcxy", 0},
        {"Delete after Left", kLeft, "abcxy", 4},
        {"Esc", kEsc, "", 0},
        {"Ctrl-E", ctrl('E'), "abcxy", 5},
        {"Tab", kTab, "abcxy   ", 8},
        {"Right at the end", kRight, "abcxy ", 6},
        {"an ignored key", named(KeyCode::KeypadCentre), "abcxy", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorRig rig;
        rig.screen.locate(2, 1);
        rig.keys.typed("abc").burst({Key::character('x'), Key::character('y'), c.key});
        rig.play();
        EXPECT_EQ(rig.editor.text(), c.text);
        EXPECT_EQ(rig.editor.cursor(), c.cursor);
        EXPECT_EQ(rig.cells(2, 1, static_cast<int>(c.text.size()) + 1), c.text + " ");
    }
}

TEST(LineAuditPendingGroup, SixteenBytesEnterAtOnceAndTheSeventeenthIsAGroupOfItsOwn) {
    // 239 + 16 fills the line exactly; the 17th byte is refused alone.
    EditorRig rig;
    rig.keys.typed(std::string(239, 'a')).burst(std::string(17, 'b'));
    rig.play();
    EXPECT_EQ(rig.editor.text(), std::string(239, 'a') + std::string(16, 'b'));
    EXPECT_EQ(rig.out.beeps(), 1);
}

TEST(LineAuditPendingGroup, ARefusedInsertGroupInInsertModeBeepsOnceAndChangesNothing) {
    EditorRig rig;
    rig.screen.locate(2, 1);
    // 250 + 6 = 256 is one byte over the limit of 255. Home comes before Insert because Home
    // switches back to overwrite, where six bytes at the start would simply replace six others.
    rig.keys.typed(std::string(250, 'a')).typed({kHome, kInsert}).burst("123456");
    rig.play();
    EXPECT_EQ(rig.editor.text(), std::string(250, 'a'));
    EXPECT_EQ(rig.editor.cursor(), 0u);
    EXPECT_TRUE(rig.editor.insertMode());
    EXPECT_EQ(rig.out.beeps(), 1);
    EXPECT_EQ(rig.cells(2, 1, 3), "aaa");
}

// ---- The word rule -------------------------------------------------------------

TEST(LineAuditWords, OnlyAsciiLettersAndDigitsMakeWords) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t from;
        bool right;
        std::size_t to;
    };
    // Ctrl-Left first passes the separators to its left and then the word's bytes; Ctrl-Right
    // passes the rest of the word and then the separators. In "one two", left from 6 stops at 4,
    // and from 4 it crosses the blank and stops at 0. With 0x82 and 0x84 between ab and cd, right
    // from 0 passes all four bytes and stops at 4.
    const std::vector<Case> cases{
        {"left from inside a word goes to its start", "one two", 6, false, 4},
        {"left from a word's start goes to the word before", "one two", 4, false, 0},
        {"left across punctuation and blanks", "a1.,  b", 6, false, 0},
        {"left over a control byte",
         "ab\x01"
         "cd",
         5, false, 3},
        {"left over byte 127",
         "ab\x7f"
         "cd",
         5, false, 3},
        {"left at the start stops", "one", 0, false, 0},
        {"left from leading blanks stops at the start", "   ab", 2, false, 0},
        {"right from a blank run", "one  two", 3, true, 5},
        {"right skips accented letters as separators",
         "ab\x82\x84"
         "cd",
         0, true, 4},
        {"right over trailing blanks stops at the end", "ab   ", 0, true, 5},
        {"right at the end stops", "ab", 2, true, 2},
        {"digits are word bytes", "12ab 3", 0, true, 5},
        {"bytes next to the letter ranges separate", "a@b[c`d{e", 0, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorRig rig;
        rig.keys.typed(c.text).typed({kHome});
        // Home puts the cursor at 0, so the number of Rights is the position. It must not exceed
        // the text's length, since a Right at the end would enter a blank and change the text.
        for (std::size_t i = 0; i < c.from; ++i) rig.keys.typed({kRight});
        rig.keys.typed({named(c.right ? KeyCode::Right : KeyCode::Left, mod::kCtrl)});
        rig.play();
        EXPECT_EQ(rig.editor.cursor(), c.to);
        EXPECT_EQ(rig.editor.text(), c.text);
    }
}

// ---- The display ----------------------------------------------------------------

TEST(LineAuditDisplay, APromptEndingInTheLastColumnRewritesTheCellBelowBlank) {
    EditorRig rig;
    rig.screen.locate(7, 1);
    rig.screen.writeText("XYZ");
    // The question mark goes to column 79 and the blank to column 80, so the text has to start at
    // row 7, column 1, where the X stands.
    rig.screen.locate(6, 79);
    rig.screen.writeText("? ");
    rig.keys.look([&] {
        EXPECT_EQ(rig.cells(7, 1, 3), " YZ");
        EXPECT_EQ(rig.screen.cursorRow(), 7);
        EXPECT_EQ(rig.screen.cursorColumn(), 1);
    });
    rig.play();
}

TEST(LineAuditDisplay, APromptEndingInTheLastColumnOfTheBottomRowScrolls) {
    EditorRig rig;
    rig.screen.locate(24, 1);
    rig.screen.writeText("prompt");
    // Row 24 is the last row that scrolls, so a text starting below it has to push the prompt up
    // to row 23 first.
    rig.screen.locate(24, 79);
    rig.screen.writeText("? ");
    rig.keys.look([&] {
        EXPECT_EQ(rig.cells(23, 1, 6), "prompt");
        EXPECT_EQ(rig.cells(23, 79, 2), "? ");
        EXPECT_EQ(rig.screen.cursorRow(), 24);
        EXPECT_EQ(rig.screen.cursorColumn(), 1);
    });
    rig.keys.typed("ab");
    rig.play();
    EXPECT_EQ(rig.cells(24, 1, 3), "ab ");
}

TEST(LineAuditDisplay, TheLongestLineFromRow22ScrollsOnceAndEveryByteStaysShown) {
    EditorRig rig;
    rig.screen.locate(22, 1);
    std::string line;
    // 80 is not a multiple of 26, so the screen rows start with different letters: A, C, E and G.
    // A row lost or shown twice would be noticed.
    for (int i = 0; i < 255; ++i) line += static_cast<char>('A' + i % 26);
    rig.keys.burst(line);
    rig.play();
    EXPECT_EQ(rig.editor.text(), line);
    // Rows 22 to 24 hold 240 bytes and the other 15 need a fourth row, so the start of the text
    // moves from row 22 to 21. The last row has 15 bytes and a blank for the cursor in column 16.
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(rig.cells(21 + r, 1, 80), line.substr(static_cast<std::size_t>(r) * 80, 80));
    EXPECT_EQ(rig.cells(24, 1, 16), line.substr(240) + " ");
    EXPECT_EQ(rig.screen.cursorRow(), 24);
    EXPECT_EQ(rig.screen.cursorColumn(), 16);
}

TEST(LineAuditDisplay, HomeOnTheScrolledLongestLineGoesToItsFirstByteOneRowHigher) {
    EditorRig rig;
    rig.screen.locate(22, 1);
    rig.keys.burst(std::string(255, 'k')).typed({kHome}).look([&] {
        // The editor must follow the scroll: the text began in row 22, but its first byte is now
        // in row 21.
        EXPECT_EQ(rig.screen.cursorRow(), 21);
        EXPECT_EQ(rig.screen.cursorColumn(), 1);
    });
    rig.keys.typed({kDelete});
    rig.play();
    EXPECT_EQ(rig.cells(24, 1, 16), std::string(14, 'k') + "  ");
}

TEST(LineAuditDisplay, InsertingAtTheStartOfAWrappedLineShiftsEveryRow) {
    EditorRig rig;
    rig.screen.locate(10, 78);
    // abc filled columns 78 to 80 and de the next row. XYZ takes those three cells, all five old
    // bytes move to row 11, and the cursor at position 3 belongs in column 1 there.
    rig.keys.typed("abcde").typed({kHome, kInsert}).burst("XYZ").look([&] {
        EXPECT_EQ(rig.cells(10, 78, 3), "XYZ");
        EXPECT_EQ(rig.cells(11, 1, 6), "abcde ");
        EXPECT_EQ(rig.screen.cursorRow(), 11);
        EXPECT_EQ(rig.screen.cursorColumn(), 1);
    });
    // Left from column 1 to the last column of the row above.
    rig.keys.typed({kLeft});
    rig.play();
    EXPECT_EQ(rig.screen.cursorRow(), 10);
    EXPECT_EQ(rig.screen.cursorColumn(), 80);
}

TEST(LineAuditDisplay, EscOnAWrappedLineBlanksEveryRowItCovered) {
    EditorRig rig;
    rig.screen.locate(10, 70);
    // Left moves the cursor off the end first, so the clearing has to go by the length of the text
    // and not by the cursor. 11 bytes stand in row 10 from column 70, and 19 in row 11.
    rig.keys.typed(std::string(30, 'q')).typed({kLeft, kEsc});
    rig.play();
    EXPECT_EQ(rig.cells(10, 70, 11), std::string(11, ' '));
    EXPECT_EQ(rig.cells(11, 1, 21), std::string(21, ' '));
    EXPECT_EQ(rig.screen.cursorRow(), 10);
    EXPECT_EQ(rig.screen.cursorColumn(), 70);
}

TEST(LineAuditDisplay, RightOntoColumn81AtTheEndLeavesTheCursorBelowOnABlank) {
    EditorRig rig;
    rig.screen.locate(9, 1);
    rig.screen.writeText("Z");
    rig.screen.locate(8, 78);
    // ab fills columns 78 and 79. Right at the end enters a blank in column 80, which puts the
    // cursor on the Z below, so that cell is rewritten.
    rig.keys.typed("ab").typed({kRight});
    rig.play();
    EXPECT_EQ(rig.editor.text(), "ab ");
    EXPECT_EQ(rig.cells(8, 78, 3), "ab ");
    EXPECT_EQ(rig.cells(9, 1, 1), " ");
    EXPECT_EQ(rig.screen.cursorRow(), 9);
    EXPECT_EQ(rig.screen.cursorColumn(), 1);
}

TEST(LineAuditDisplay, ACursorMoveChangesNoCell) {
    // Records for each frame whether a cell changed. Clearing the damage makes the next frame
    // report its own changes only. The presenter is declared before the rig, so it outlives the
    // screen that was given its address.
    struct Damage : ScreenPresenter {
        std::vector<bool> cellsChanged;
        void present(TextScreen& screen) override {
            cellsChanged.push_back(screen.anyDirty());
            screen.clearDamage();
        }
    } damage;
    EditorRig rig;
    rig.screen.locate(5, 5);
    rig.screen.setPresenter(&damage);
    // Drops the frames that typing abc produced; only the keys after this point are judged.
    rig.keys.typed("abc").look([&] { damage.cellsChanged.clear(); });
    rig.keys.typed({kLeft, kHome, named(KeyCode::Right, mod::kCtrl), kEnd, kInsert});
    rig.play();
    ASSERT_FALSE(damage.cellsChanged.empty());
    EXPECT_EQ(damage.cellsChanged, std::vector<bool>(damage.cellsChanged.size(), false));
}

TEST(LineAuditDisplay, TheTextUsesTheCurrentColors) {
    EditorRig rig;
    rig.screen.setColors(14, 1);
    rig.screen.locate(4, 1);
    rig.keys.typed("ab").typed({kBackspace});
    rig.play();
    // Background 1 in the high four bits and foreground 14 in the low four: 1 * 16 + 14 = 0x1E.
    EXPECT_EQ(rig.screen.cell(4, 1).attr, 0x1E);
    EXPECT_EQ(rig.screen.cell(4, 2).attr, 0x1E);  // the blank that Backspace left
}

// ---- Ctrl-T with the label row ------------------------------------------------

TEST(LineAuditKeyLabels, CtrlTKeepsTheTextAndCursorAndOutlivesTheCall) {
    EditorRig rig;
    rig.screen.locate(24, 1);
    rig.keys.typed("abc").typed({ctrl('T')}).typed({kEnter});
    EXPECT_EQ(rig.editor.readLine(), "abc");
    EXPECT_TRUE(rig.screen.keyLabelsShown());
    EXPECT_EQ(rig.cells(24, 1, 3), "abc");
    EXPECT_EQ(rig.screen.cursorRow(), 24);
    EXPECT_EQ(rig.screen.cursorColumn(), 4);
    rig.keys.typed({ctrl('T')});
    rig.play();
    EXPECT_FALSE(rig.screen.keyLabelsShown());
}

// ---- Prompted input: Redo rows, error 14 rows --------------------------------

TEST(LineAuditRedo, ARefusedLineIsClearedForTheNextTryAndEachTryRefusedAgain) {
    InputRig rig;
    rig.screen.locate(2, 1);
    rig.keys.typed("a,b")
        .typed({kEnter})
        .typed("\"x\"y")
        .typed({kEnter})
        .typed("\"x, y\"")
        .typed({kEnter});
    // Each refused try uses three rows: the line, one row between, and the message. The first line
    // in row 2 puts its message in row 4 and the next prompt in row 5; the second try moves both
    // by three.
    EXPECT_EQ(rig.input.inputLine("Q"), "x, y");
    EXPECT_EQ(rig.row(2), "Q? a,b");
    EXPECT_EQ(rig.row(4), "Redo from start");
    EXPECT_EQ(rig.row(5), "Q? \"x\"y");
    EXPECT_EQ(rig.row(7), "Redo from start");
    EXPECT_EQ(rig.row(8), "Q? \"x, y\"");
    EXPECT_FALSE(rig.input.editor().insertMode());
}

TEST(LineAuditRedo, ARefusedLineAsksNoStorageAndAQuotedItemAsksForItsOwnLength) {
    InputRig rig;
    std::vector<std::size_t> asked;
    rig.input.setTextStorage([&](std::size_t length) { asked.push_back(length); });
    rig.keys.typed("a,b").typed({kEnter}).typed("  \"a, b\"  ").typed({kEnter});
    EXPECT_EQ(rig.input.inputLine("Q"), "a, b");
    EXPECT_EQ(asked, std::vector<std::size_t>{4});
}

// ---- Redirected standard input and output ----------------------------------

TEST(LineAuditRedirected, ARefusedLineIsAskedAgainBelowItsMessage) {
    InputRig rig;
    rig.keys.input("a,b\rok\rnext\r");
    EXPECT_EQ(rig.input.inputLine("A "), "ok");
    EXPECT_EQ(rig.input.inputLine("B "), "next");
    EXPECT_EQ(rig.row(1), "A ? a,b");
    EXPECT_EQ(rig.row(3), "Redo from start");
    EXPECT_EQ(rig.row(4), "A ? ok");
    EXPECT_EQ(rig.row(5), "B ? next");
}

TEST(LineAuditRedirected, BytesActAsTheKeysWithThoseBytes) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string line;
    };
    // Some literals are split because a hex escape takes every hex digit that follows, so \x12 and
    // b written together would be one escape. In the insert case, 29 moves left onto c and 18
    // turns insert on, so b goes between a and c.
    const std::vector<Case> cases{
        {"9 is Tab", "ab\tc\r", "ab      c"},
        {"an escape sequence is not decoded: 27 clears, the rest is text", "ab\x1b[Acd\r", "[Acd"},
        {"Ctrl-B moves a word left", "one two\x02X\r", "one Xwo"},
        {"18 switches to insert",
         "ac\x1d\x12"
         "b\r",
         "abc"},
        {"7 beeps and enters nothing",
         "a\x07"
         "b\r",
         "ab"},
        {"253 is ignored",
         "a\xfd"
         "b\r",
         "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InputRig rig;
        rig.keys.input(c.bytes);
        EXPECT_EQ(rig.input.inputLine(""), c.line);
    }
}

TEST(LineAuditRedirected, Byte3BreaksOff) {
    InputRig rig;
    rig.keys.input(
        "ab\x03"
        "cd\r");
    EXPECT_THROW(rig.input.inputLine("A "), BreakRequest);
    EXPECT_EQ(rig.input.editor().text(), "ab");
}

TEST(LineAuditRedirected, RunningOutMovesTheCursorToTheEndOfTheText) {
    InputRig rig;
    rig.screen.locate(3, 1);
    // The two bytes 29 act as Left and leave the cursor on c, so the final column shows that it
    // was moved. The prompt takes four columns and abcd four more, which gives column 9.
    rig.keys.input("abcd\x1d\x1d");
    rig.keys.typed({Key::named(KeyCode::EndOfInput)});
    try {
        rig.input.inputLine("A ");
        FAIL() << "no error raised";
    } catch (const RuntimeError& error) {
        EXPECT_EQ(error.code(), err::kInputPastEndOfFile);
    }
    EXPECT_EQ(rig.screen.cursorRow(), 3);
    EXPECT_EQ(rig.screen.cursorColumn(), 9);
}

TEST(LineAuditRedirected, StandardOutputGetsPromptAndFinalTextTheScreenTheEchoAndTheBeep) {
    InputRig rig(false);
    rig.screen.locate(3, 1);
    rig.keys.typed("ab").typed({kUp, kHome}).typed("X").typed({kEnter});
    EXPECT_EQ(rig.input.inputLine("Name "), "Xb");
    // The BEL was written when Up was pressed, before the final text. The text is written once,
    // after Enter, as Xb, so ab does not appear here.
    EXPECT_EQ(rig.out.written(), "Name ? \aXb\n");
    EXPECT_EQ(rig.row(3), "Xb");
    EXPECT_EQ(rig.screen.cursorRow(), 4);
    EXPECT_EQ(rig.screen.cursorColumn(), 1);
}

// The display is a mirror of the model: a group typed ahead of a beeping key
// is on the display when the BEL sounds, not only in the model.
TEST(LineAuditDisplay, TheGroupIsOnTheDisplayBeforeTheBeepSounds) {
    // Keeps what the last presented frame showed in the two cells, which can lag behind the
    // screen's own cells until the next present.
    struct Mirror : ScreenPresenter {
        std::string shown;
        void present(TextScreen& screen) override {
            shown = cellsOf(screen, 3, 1, 2);
            screen.clearDamage();
        }
    } mirror;
    EditorRig rig;
    rig.screen.locate(3, 1);
    rig.screen.setPresenter(&mirror);
    std::string shownAtBeep;
    rig.out.onWrite = [&](std::string_view) { shownAtBeep = mirror.shown; };
    rig.keys.burst({Key::character('a'), Key::character('b'), kUp});
    rig.play();
    EXPECT_EQ(rig.out.beeps(), 1);
    EXPECT_EQ(shownAtBeep, "ab");
}

}  // namespace
}  // namespace tav
