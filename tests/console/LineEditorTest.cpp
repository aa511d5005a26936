/*
 * Checks the line editor by feeding it scripted keys and comparing its text, cursor, insert mode,
 * beeps and screen cells with expected values. A table first tries one key after another from the
 * same starting line; longer scripts then cover limits, word moves, groups, breaks, wrapping,
 * scrolling and lines that start with text. A script ends the call with Enter or runs out while
 * the editor waits, and the editor's state can be read either way. Checks queued with look run in
 * between, at their place in the script.
 */
#include "console/LineEditor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/RuntimeError.h"
#include "console/EditorRig.h"

namespace tav {
namespace {

using namespace test;

const Key kCtrlLeft = named(KeyCode::Left, mod::kCtrl);
const Key kCtrlRight = named(KeyCode::Right, mod::kCtrl);
const Key kCtrlEnd = named(KeyCode::End, mod::kCtrl);

const std::string kFull(LineEditor::kMaxLength, 'a');

// ---- The key table: every row, with its Mode column ------------------------
// The one statement of which key does what; the cases further down test the
// rules behind the actions (limits, word bounds, groups), not the mapping.

struct KeyRow {
    const char* name;
    Key key;
    std::string text;  // after the key, from "abcdef" with the cursor at 3 in insert mode
    std::size_t cursor;
    bool insert;
    long beeps;
    bool finished = false;
};

// One word of six bytes, so from 3 the word moves go to the very ends, 0 and 6.
const std::string kStart = "abcdef";

// Builds the rows in groups: keys with a result of their own, Ctrl-letters that enter a byte, F1
// to F12, beeping keys and ignored keys. The insert column tells whether a key keeps insert mode.
// Characters, Tab, Backspace and Delete keep it; moves, Enter, Esc and Ctrl-End drop it. Ctrl-J
// and Ctrl-Enter do nothing but drop it.
std::vector<KeyRow> keyTableRows() {
    const Key ctrlLeft = named(KeyCode::Left, mod::kCtrl);
    const Key ctrlRight = named(KeyCode::Right, mod::kCtrl);
    // Tab from 3 needs five blanks to reach 8, and in insert mode def moves behind them.
    std::vector<KeyRow> rows{
        {"a character", Key::character('x'), "abcxdef", 4, true, 0},
        {"a byte above 127", Key::character(0x82),
         "abc\x82"
         "def",
         4, true, 0},
        {"byte 255", Key::character(255),
         "abc\xff"
         "def",
         4, true, 0},
        {"byte 253 is ignored", Key::character(253), kStart, 3, true, 0},
        {"Ctrl-Backspace enters 127", named(KeyCode::Backspace, mod::kCtrl),
         "abc\x7f"
         "def",
         4, true, 0},
        {"Enter", kEnter, kStart, 6, false, 0, true},
        {"Ctrl-M", ctrl('M'), kStart, 6, false, 0, true},
        {"Backspace", kBackspace, "abdef", 2, true, 0},
        {"Ctrl-H", ctrl('H'), "abdef", 2, true, 0},
        {"Delete", kDelete, "abcef", 3, true, 0},
        {"Insert", kInsert, kStart, 3, false, 0},
        {"Ctrl-R", ctrl('R'), kStart, 3, false, 0},
        {"Left", kLeft, kStart, 2, false, 0},
        {"Ctrl-]", Key::control(29), kStart, 2, false, 0},
        {"Right", kRight, kStart, 4, false, 0},
        {"Ctrl-Backslash", Key::control(28), kStart, 4, false, 0},
        {"Home", kHome, kStart, 0, false, 0},
        {"Ctrl-K", ctrl('K'), kStart, 0, false, 0},
        {"End", kEnd, kStart, 6, false, 0},
        {"Ctrl-N", ctrl('N'), kStart, 6, false, 0},
        {"Ctrl-Left", ctrlLeft, kStart, 0, false, 0},
        {"Ctrl-B", ctrl('B'), kStart, 0, false, 0},
        {"Ctrl-Right", ctrlRight, kStart, 6, false, 0},
        {"Ctrl-F", ctrl('F'), kStart, 6, false, 0},
        {"Ctrl-End", named(KeyCode::End, mod::kCtrl), "abc", 3, false, 0},
        {"Ctrl-E", ctrl('E'), "abc", 3, false, 0},
        {"Esc", kEsc, "", 0, false, 0},
        {"Ctrl-U", ctrl('U'), "", 0, false, 0},
        {"Tab", kTab, "abc     def", 8, true, 0},
        {"Ctrl-I", ctrl('I'), "abc     def", 8, true, 0},
        {"Ctrl-J", ctrl('J'), kStart, 3, false, 0},
        {"Ctrl-Enter", Key::control(13, mod::kCtrl), kStart, 3, false, 0},
        {"Ctrl-T", ctrl('T'), kStart, 3, true, 0},
        {"Ctrl-PrtSc", named(KeyCode::CtrlPrtSc), kStart, 3, true, 1},
    };
    // Ctrl-letters that enter their code.
    for (const char letter : std::string("ADOPQSVWXYZ")) {
        // Keeps the low five bits, which are the code of a Ctrl-letter: A is 0x41 and gives 1, Z
        // is 0x5A and gives 26. The letters not listed act instead: most have a row above, G and L
        // beep, and C breaks and has its own test.
        const auto code = static_cast<char>(letter & 0x1F);
        rows.push_back({"a Ctrl-letter that enters its code", ctrl(letter),
                        "abc" + std::string(1, code) + "def", 4, true, 0});
    }
    // Without a modifier these keys neither beep nor enter anything; the ones listed below with
    // Shift, Ctrl or Alt beep.
    for (std::uint8_t n = 1; n <= 12; ++n)
        rows.push_back({"F1 to F12", Key::function(n), kStart, 3, true, 0});
    // A key that beeps leaves text, cursor and mode as they were. Some keys appear in two forms,
    // as a control code and as a character with the Ctrl modifier, such as 30 and Ctrl with 6, and
    // both must act alike.
    const std::vector<Key> beeping{
        kUp,
        named(KeyCode::Down),
        named(KeyCode::PageUp),
        named(KeyCode::PageDown),
        named(KeyCode::Home, mod::kCtrl),
        named(KeyCode::PageUp, mod::kCtrl),
        named(KeyCode::PageDown, mod::kCtrl),
        Key::control(9, mod::kShift),
        ctrl('G'),
        ctrl('L'),
        Key::control(30),  // Ctrl-6
        Key::control(31),  // Ctrl-Minus
        Key::control(0),   // Ctrl-2
        Key::character('6', mod::kCtrl),
        Key::character('-', mod::kCtrl),
        Key::character('2', mod::kCtrl),
        Key::character('q', mod::kAlt),
        Key::character('Q', mod::kAlt),
        Key::character('7', mod::kAlt),
        Key::character('-', mod::kAlt),
        Key::character('=', mod::kAlt),
        Key::function(1, mod::kShift),
        Key::function(12, mod::kCtrl),
        Key::function(7, mod::kAlt),
        Key::character('a', mod::kAlt),
        Key::function(3, mod::kShift),
        Key::function(5, mod::kAlt),
    };
    for (const Key& key : beeping) rows.push_back({"a beeping key", key, kStart, 3, true, 1});
    // Nothing at all happens here, not even a change of mode: Ctrl with Insert does not switch
    // insert mode off as plain Insert does.
    const std::vector<Key> ignored{
        named(KeyCode::Up, mod::kCtrl),       named(KeyCode::Down, mod::kCtrl),
        named(KeyCode::Insert, mod::kCtrl),   named(KeyCode::Delete, mod::kCtrl),
        named(KeyCode::Backspace, mod::kAlt), Key::control(13, mod::kAlt),
        named(KeyCode::KeypadCentre),         named(KeyCode::Unknown),
        Key::character(',', mod::kAlt),
    };
    for (const Key& key : ignored) rows.push_back({"an ignored key", key, kStart, 3, true, 0});
    return rows;
}

TEST(LineEditorKeyTable, EveryRowActsAndSetsTheModeAsItsColumnSays) {
    for (const KeyRow& row : keyTableRows()) {
        SCOPED_TRACE(row.name);
        // Many rows share a name, so the key's numbers go into the trace. The casts make them
        // print as numbers; a byte-sized value would come out as a character.
        SCOPED_TRACE(::testing::Message() << "key code " << static_cast<int>(row.key.code)
                                          << " byte " << static_cast<int>(row.key.byte) << " mods "
                                          << static_cast<int>(row.key.mods));
        EditorRig rig;
        // Three Lefts bring the cursor from 6 to 3. Insert has to come after them, because each
        // Left switches back to overwrite.
        rig.keys.typed(kStart).typed({kLeft, kLeft, kLeft, kInsert, row.key});
        // True only for Enter and Ctrl-M; with the other keys the script runs out while the editor
        // waits for more.
        EXPECT_EQ(rig.play(), row.finished);
        EXPECT_EQ(rig.editor.text(), row.text);
        EXPECT_EQ(rig.editor.cursor(), row.cursor);
        EXPECT_EQ(rig.editor.insertMode(), row.insert);
        EXPECT_EQ(rig.out.beeps(), row.beeps);
        // After Enter the cursor is hidden and no wait follows, so there is no shape to check.
        if (!row.finished) {
            // The wait after the key shows the shape of the mode the key left.
            EXPECT_TRUE(rig.screen.cursorVisible());
            EXPECT_EQ(rig.screen.cursorShape(),
                      row.insert ? (CursorShape{4, 7, false}) : (CursorShape{7, 7, false}));
        }
    }
}

TEST(LineEditorKeyTable, BreakKeysEnterThePendingGroupInInsertModeAndGoToTheEnd) {
    for (const Key breakKey :
         {ctrl('C'), named(KeyCode::CtrlBreak), Key::character('c', mod::kCtrl)}) {
        EditorRig rig;
        rig.screen.locate(3, 1);
        rig.keys.typed("abcdef")
            .typed({kHome, kInsert})
            .burst({Key::character('x'), Key::character('y'), breakKey});
        EXPECT_THROW(rig.editor.readLine(), BreakRequest);
        // xy is inserted at 0 in front of abcdef, and then the cursor goes from 2 to the end at 8,
        // which is column 9.
        EXPECT_EQ(rig.editor.text(), "xyabcdef");
        EXPECT_EQ(rig.editor.cursor(), 8u);
        EXPECT_EQ(rig.cells(3, 1, 9), "xyabcdef ");
        EXPECT_EQ(rig.screen.cursorColumn(), 9);
        EXPECT_EQ(rig.out.beeps(), 0);
    }
}

struct EditCase {
    const char* name;
    // A function and not a list of keys, because a case mixes keys typed one by one with bursts
    // that form a group.
    std::function<void(ScriptedKeys&)> script;
    std::string text;
    std::size_t cursor;
    bool insert;
    long beeps;
};

TEST(LineEditorKeys, ActOnTheLineAsTheKeyTableSays) {
    // The limits worked out: 250 + 10 = 260 is over 255, so that burst is refused whole. From 240
    // the first 16 bytes would make 256 and beep, and the last 4 of the burst then fit, giving
    // 244. Overwriting two bytes from 254 would end at 256, so not even the first is written. Tab
    // from 250 aims for the stop at 256 and is refused as well.
    const std::vector<EditCase> cases{
        {"Backspace at 0 deletes the byte under the cursor",
         [](auto& k) {
             // With nothing to the left, Backspace takes the byte the cursor is on, so a goes.
             k.typed("abc").typed({kHome, kBackspace});
         },
         "bc", 0, false, 0},
        {"Backspace on an empty line does nothing", [](auto& k) { k.typed({kBackspace}); }, "", 0,
         false, 0},
        {"Backspace deletes left of the cursor",
         [](auto& k) {
             k.typed("abc").typed({kLeft, kBackspace});
         },
         "ac", 1, false, 0},
        {"Right at the end enters a blank", [](auto& k) { k.typed("ab").typed({kRight}); }, "ab ",
         3, false, 0},
        {"Right inside the text only moves",
         [](auto& k) {
             k.typed("ab").typed({kHome, kRight});
         },
         "ab", 1, false, 0},
        {"Left at the start does nothing",
         [](auto& k) {
             k.typed("ab").typed({kHome, kLeft});
         },
         "ab", 0, false, 0},
        {"Tab at 3 enters five blanks", [](auto& k) { k.typed("abc").typed({kTab}); }, "abc     ",
         8, false, 0},
        {"Tab on a stop enters eight blanks",
         [](auto& k) {
             // From 0 to 8, then from 8 to 16: a Tab on a stop goes on to the next one.
             k.typed({kTab, ctrl('I')});
         },
         std::string(16, ' '), 16, false, 0},
        {"Tab counts from the text, in overwrite over existing bytes",
         [](auto& k) {
             // The cursor is at 1, so seven blanks replace b to h and end at 8; in overwrite mode
             // i and j stay in place.
             k.typed("abcdefghij").typed({kHome, kRight, kTab});
         },
         "a       ij", 8, false, 0},
        {"Delete takes the byte under the cursor",
         [](auto& k) {
             k.typed("abc").typed({kHome, kDelete});
         },
         "bc", 0, false, 0},
        {"Delete at the end does nothing", [](auto& k) { k.typed("abc").typed({kDelete}); }, "abc",
         3, false, 0},
        {"Ctrl-End deletes to the end",
         [](auto& k) {
             k.typed("abcdef").typed({kHome, kRight, kRight, kCtrlEnd});
         },
         "ab", 2, false, 0},
        {"Esc clears",
         [](auto& k) {
             k.typed("abc").typed({kLeft, kEsc});
         },
         "", 0, false, 0},
        {"Home and End",
         [](auto& k) {
             k.typed("abc").typed({ctrl('K'), kRight, kEnd});
         },
         "abc", 3, false, 0},
        {"overwrite replaces", [](auto& k) { k.typed("abc").typed({kHome}).typed("X"); }, "Xbc", 1,
         false, 0},
        {"overwrite grows the text past its end",
         [](auto& k) { k.typed("abc").typed({kLeft}).burst("XYZ"); }, "abXYZ", 5, false, 0},
        {"insert mode moves the rest right",
         [](auto& k) {
             k.typed("abc").typed({kHome, kInsert}).typed("X");
         },
         "Xabc", 1, true, 0},
        {"Ctrl-R switches to insert", [](auto& k) { k.typed({ctrl('R')}); }, "", 0, true, 0},
        {"Insert twice is overwrite again",
         [](auto& k) {
             k.typed({kInsert, kInsert});
         },
         "", 0, false, 0},
        {"Ctrl-Left from the end of one  two",
         [](auto& k) { k.typed("one  two").typed({kCtrlLeft}); }, "one  two", 5, false, 0},
        {"Ctrl-B from the end of one  two", [](auto& k) { k.typed("one  two").typed({ctrl('B')}); },
         "one  two", 5, false, 0},
        {"Ctrl-Left twice reaches the start",
         [](auto& k) {
             k.typed("one  two").typed({kCtrlLeft, kCtrlLeft, kCtrlLeft});
         },
         "one  two", 0, false, 0},
        {"Ctrl-Right from the start of one  two",
         [](auto& k) {
             k.typed("one  two").typed({kHome, kCtrlRight});
         },
         "one  two", 5, false, 0},
        {"Ctrl-F within the last word goes to the end",
         [](auto& k) {
             // The cursor is at 6, inside the last word, and no word follows, so the move ends at
             // 8.
             k.typed("one  two").typed({kLeft, kLeft, ctrl('F')});
         },
         "one  two", 8, false, 0},
        {"accented letters and punctuation separate words",
         [](auto& k) {
             // From 8 the first move stops at x in position 6. The second crosses the dot and
             // stops at s in position 4, because byte 0x82 before it is a separator.
             k.typed("caf\x82s.x9").typed({kCtrlLeft, kCtrlLeft});
         },
         "caf\x82s.x9", 4, false, 0},
        {"255 bytes fit; the 256th beeps", [](auto& k) { k.typed(kFull).typed("b"); }, kFull, 255,
         false, 1},
        {"a group that does not fit is refused whole",
         [](auto& k) { k.typed(std::string(250, 'a')).burst("bcdefghijk"); }, std::string(250, 'a'),
         250, false, 1},
        {"a burst is entered in groups of 16",
         [](auto& k) { k.typed(std::string(240, 'a')).burst(std::string(20, 'b')); },
         std::string(240, 'a') + "bbbb", 244, false, 1},
        {"a full line can be overwritten",
         [](auto& k) { k.typed(kFull).typed({kHome}).burst("xy"); }, "xy" + kFull.substr(2), 2,
         false, 0},
        {"overwriting past the end of a full line is refused",
         [](auto& k) { k.typed(kFull).typed({kLeft}).burst("xy"); }, kFull, 254, false, 1},
        {"inserting into a full line is refused",
         [](auto& k) {
             k.typed(kFull).typed({kHome, kInsert}).typed("x");
         },
         kFull, 0, true, 1},
        {"Right at the end of a full line beeps", [](auto& k) { k.typed(kFull).typed({kRight}); },
         kFull, 255, false, 1},
        {"Tab that does not fit is refused",
         [](auto& k) { k.typed(std::string(250, 'a')).typed({kTab}); }, std::string(250, 'a'), 250,
         false, 1},
        {"codes below 32 typed as characters act as their Ctrl key",
         [](auto& k) {
             // 8 acts as Backspace and leaves a, c makes it ac, and 27 acts as Esc and clears the
             // line.
             k.typed("ab").typed({Key::character(8)}).typed("c").typed({Key::character(27)});
         },
         "", 0, false, 0},
        {"a pending group is entered before the next key acts",
         [](auto& k) {
             // Were Backspace to act before the group was entered, it would find an empty line and
             // ab would remain.
             k.burst({Key::character('a'), Key::character('b'), kBackspace});
         },
         "a", 1, false, 0},
        {"the key that ends a pause is not input",
         [](auto& k) {
             k.typed({named(KeyCode::Pause), Key::character('x')}).typed("a");
         },
         "a", 1, false, 0},
        {"Insert does not end a pause",
         [](auto& k) {
             // Insert during the pause has no effect on the mode either, which is still overwrite
             // at the end.
             k.typed({named(KeyCode::Pause), kInsert, Key::character('x')}).typed("a");
         },
         "a", 1, false, 0},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        EditorRig rig;
        c.script(rig.keys);
        // None of the scripts holds an Enter, so each one has to end with the editor waiting.
        rig.playToScriptEnd();
        EXPECT_EQ(rig.editor.text(), c.text);
        EXPECT_EQ(rig.editor.cursor(), c.cursor);
        EXPECT_EQ(rig.editor.insertMode(), c.insert);
        EXPECT_EQ(rig.out.beeps(), c.beeps);
    }
}

TEST(LineEditorKeys, EnterFinishesAtTheEndInOverwriteModeWithTheCursorHidden) {
    EditorRig rig;
    // Home and Insert set up the two states that Enter must undo: a cursor away from the end and
    // insert mode.
    rig.keys.typed("abc").typed({kHome, kInsert, kEnter});
    EXPECT_EQ(rig.editor.readLine(), "abc");
    EXPECT_EQ(rig.editor.cursor(), 3u);
    EXPECT_FALSE(rig.editor.insertMode());
    EXPECT_FALSE(rig.screen.cursorVisible());
    EXPECT_EQ(rig.screen.cursorColumn(), 4);
}

TEST(LineEditorKeys, EveryCallStartsEmptyInOverwriteModeAndTakesTypeAheadInOrder) {
    EditorRig rig;
    // All keys are waiting before the first call. It must stop at its own Enter and leave b for
    // the second call, and the insert mode switched on in the first must not carry over.
    rig.keys.burst({Key::character('a'), kInsert, kEnter, Key::character('b'), kEnter});
    EXPECT_EQ(rig.editor.readLine(), "a");
    EXPECT_EQ(rig.editor.readLine(), "b");
    EXPECT_FALSE(rig.editor.insertMode());
}

TEST(LineEditorKeys, CtrlTTogglesTheKeyLabelRow) {
    EditorRig rig;
    rig.keys.typed({ctrl('T')});
    rig.playToScriptEnd();
    EXPECT_TRUE(rig.screen.keyLabelsShown());
    EXPECT_EQ(rig.cells(25, 1, 2), "1 ");
    EditorRig twice;
    twice.keys.typed({ctrl('T'), ctrl('T')});
    twice.playToScriptEnd();
    EXPECT_FALSE(twice.screen.keyLabelsShown());
}

TEST(LineEditorKeys, TheBeepIsBelOnStandardOutputAfterThePendingGroupIsShown) {
    EditorRig rig;
    rig.screen.locate(3, 1);
    std::string screenAtBeep;
    // Reads the screen's cells at the moment of the write; a check after the run could not tell
    // which came first.
    rig.out.onWrite = [&](std::string_view) { screenAtBeep = rig.cells(3, 1, 2); };
    rig.keys.burst({Key::character('a'), Key::character('b'), kUp});
    rig.playToScriptEnd();
    EXPECT_EQ(rig.out.written(), "\a");
    EXPECT_EQ(screenAtBeep, "ab");
}

TEST(LineEditorBreak, EntersThePendingGroupAndLeavesTheCursorAtTheEnd) {
    for (const Key breakKey : {ctrl('C'), named(KeyCode::CtrlBreak)}) {
        EditorRig rig;
        rig.screen.locate(4, 10);
        // Home makes xy overwrite ab rather than follow it. From column 10 the two bytes end with
        // the cursor at column 12.
        rig.keys.typed("ab").typed({kHome}).burst(
            {Key::character('x'), Key::character('y'), breakKey});
        EXPECT_THROW(rig.editor.readLine(), BreakRequest);
        EXPECT_EQ(rig.editor.text(), "xy");
        EXPECT_EQ(rig.editor.cursor(), 2u);
        EXPECT_EQ(rig.screen.cursorRow(), 4);
        EXPECT_EQ(rig.screen.cursorColumn(), 12);
        EXPECT_FALSE(rig.screen.cursorVisible());
    }
}

TEST(LineEditorBreak, InputRunningOutRaisesError62AtTheCallersSite) {
    EditorRig rig;
    rig.screen.locate(4, 10);
    rig.keys.typed("abc").typed({kHome, named(KeyCode::EndOfInput)});
    // Taken here and passed in, so that the expected site can be computed from the same place.
    const auto where = std::source_location::current();
    try {
        rig.editor.readLine(where);
        FAIL() << "no error raised";
    } catch (const RuntimeError& error) {
        EXPECT_EQ(error.code(), err::kInputPastEndOfFile);
        EXPECT_EQ(error.site(), Site::of(where));
    }
    // Home had moved the cursor to 0; running out of input has to bring it back to the end at 3,
    // which is column 10 + 3.
    EXPECT_EQ(rig.editor.cursor(), 3u);
    EXPECT_EQ(rig.screen.cursorColumn(), 13);
}

// Line ends of redirected input are the piped key source's: to the editor
// LF is Ctrl-J, which does nothing.
TEST(LineEditorKeys, LineFeedDoesNothing) {
    EditorRig rig;
    rig.keys.input("ab\ncd\r");
    EXPECT_EQ(rig.editor.readLine(), "abcd");
}

// ---- The text on the screen -------------------------------------------------

TEST(LineEditorDisplay, EchoesAtTheCursorWithControlBytesAsGlyphs) {
    EditorRig rig;
    rig.screen.locate(5, 20);
    rig.keys.typed("ab").typed({ctrl('A'), Key::character(255)});
    rig.playToScriptEnd();
    EXPECT_EQ(rig.cells(5, 20, 4), "ab\x01\xff");
    EXPECT_EQ(rig.screen.cursorRow(), 5);
    EXPECT_EQ(rig.screen.cursorColumn(), 24);
}

TEST(LineEditorDisplay, AShorterTextBlanksWhatItNoLongerCovers) {
    EditorRig rig;
    rig.screen.locate(5, 1);
    rig.screen.writeText("??????????");
    rig.screen.locate(5, 1);
    rig.keys.typed("abcdef").typed({kHome, kDelete, kRight, kRight, kCtrlEnd});
    rig.playToScriptEnd();
    // Delete leaves bcdef, and Ctrl-End at 2 leaves bc. The four cells behind it are blanked
    // because the text once covered six; cells 7 to 10 were never covered and keep their question
    // marks.
    EXPECT_EQ(rig.cells(5, 1, 10), "bc    ????");
    EXPECT_EQ(rig.screen.cursorColumn(), 3);
    EditorRig esc;
    esc.screen.locate(5, 1);
    esc.keys.typed("abc").typed({kEsc});
    esc.playToScriptEnd();
    EXPECT_EQ(esc.cells(5, 1, 3), "   ");
    EXPECT_EQ(esc.screen.cursorColumn(), 1);
}

TEST(LineEditorDisplay, InsertionRewritesFromTheCursorOn) {
    EditorRig rig;
    rig.screen.locate(5, 1);
    rig.keys.typed("abc").typed({kHome, kInsert}).typed("XY");
    rig.playToScriptEnd();
    EXPECT_EQ(rig.cells(5, 1, 6), "XYabc ");
    EXPECT_EQ(rig.screen.cursorColumn(), 3);
}

TEST(LineEditorDisplay, ALineAcrossTheRowBoundary) {
    EditorRig rig;
    rig.screen.locate(10, 75);
    // Six columns, 75 to 80, are left in row 10, so gh wraps to row 11.
    rig.keys.typed("abcdefgh").look([&] {
        EXPECT_EQ(rig.cells(10, 75, 6), "abcdef");
        EXPECT_EQ(rig.cells(11, 1, 3), "gh ");
        EXPECT_EQ(rig.screen.cursorRow(), 11);
        EXPECT_EQ(rig.screen.cursorColumn(), 3);
    });
    // Left from column 1 goes to the last column of the row above.
    rig.keys.typed({kLeft, kLeft, kLeft}).look([&] {
        EXPECT_EQ(rig.editor.cursor(), 5u);
        EXPECT_EQ(rig.screen.cursorRow(), 10);
        EXPECT_EQ(rig.screen.cursorColumn(), 80);
    });
    // Backspace there pulls the next row's bytes back.
    rig.keys.typed({kBackspace}).look([&] {
        // The cursor at 5 is on f, so Backspace removes e. The g comes up from row 11, and the
        // cursor is now at 4, column 79.
        EXPECT_EQ(rig.cells(10, 75, 6), "abcdfg");
        EXPECT_EQ(rig.cells(11, 1, 2), "h ");
        EXPECT_EQ(rig.screen.cursorRow(), 10);
        EXPECT_EQ(rig.screen.cursorColumn(), 79);
    });
    // Both Deletes work at position 4 and take f and then g, which brings h up and leaves row 11
    // blank.
    rig.keys.typed({kDelete, kDelete});
    rig.playToScriptEnd();
    EXPECT_EQ(rig.editor.text(), "abcdh");
    EXPECT_EQ(rig.cells(10, 75, 6), "abcdh ");
    EXPECT_EQ(rig.cells(11, 1, 2), "  ");
}

TEST(LineEditorDisplay, ATextEndingInColumn80PutsTheCursorBelow) {
    EditorRig rig;
    rig.screen.locate(11, 1);
    rig.screen.writeText("XYZ");
    rig.screen.locate(10, 79);
    rig.keys.typed("ab").look([&] {
        EXPECT_EQ(rig.cells(10, 79, 2), "ab");
        EXPECT_EQ(rig.screen.cursorRow(), 11);
        EXPECT_EQ(rig.screen.cursorColumn(), 1);
        EXPECT_EQ(rig.cells(11, 1, 3), " YZ");  // the cursor's cell is rewritten blank
    });
    rig.keys.typed({kLeft});
    rig.playToScriptEnd();
    EXPECT_EQ(rig.screen.cursorRow(), 10);
    EXPECT_EQ(rig.screen.cursorColumn(), 80);
}

TEST(LineEditorDisplay, APromptEndingInTheLastColumnStartsTheTextBelow) {
    EditorRig rig;
    rig.screen.locate(6, 79);
    rig.screen.writeText("? ");
    // Writing the last column does not wrap at once: the cursor waits at 81, and the editor has to
    // turn that into row 7, column 1.
    ASSERT_EQ(rig.screen.cursorColumn(), 81);
    rig.keys.look([&] {
        EXPECT_EQ(rig.screen.cursorRow(), 7);
        EXPECT_EQ(rig.screen.cursorColumn(), 1);
    });
    rig.keys.typed("ab").look([&] {
        EXPECT_EQ(rig.cells(7, 1, 2), "ab");
        EXPECT_EQ(rig.screen.cursorRow(), 7);
        EXPECT_EQ(rig.screen.cursorColumn(), 3);
    });
    rig.keys.typed({kHome});
    rig.playToScriptEnd();
    EXPECT_EQ(rig.screen.cursorRow(), 7);
    EXPECT_EQ(rig.screen.cursorColumn(), 1);
}

TEST(LineEditorDisplay, TypingPastTheBottomScrollsAndTheTextFollows) {
    EditorRig rig;
    rig.screen.locate(25, 1);
    // Row 25 lies outside the scrolled area and must keep its text.
    rig.screen.writeText("labels");
    rig.screen.locate(24, 75);
    // abcdef fills row 24 up to column 80 and g needs a new row, so everything above row 25 moves
    // up by one.
    rig.keys.typed("abcdefghij").look([&] {
        EXPECT_EQ(rig.cells(23, 75, 6), "abcdef");
        EXPECT_EQ(rig.cells(24, 1, 5), "ghij ");
        EXPECT_EQ(rig.cells(25, 1, 6), "labels");
        EXPECT_EQ(rig.screen.cursorRow(), 24);
        EXPECT_EQ(rig.screen.cursorColumn(), 5);
    });
    rig.keys.typed({kHome}).look([&] {
        EXPECT_EQ(rig.screen.cursorRow(), 23);
        EXPECT_EQ(rig.screen.cursorColumn(), 75);
    });
    rig.keys.typed({kDelete});
    rig.playToScriptEnd();
    EXPECT_EQ(rig.cells(23, 75, 6), "bcdefg");
    EXPECT_EQ(rig.cells(24, 1, 5), "hij  ");
}

TEST(LineEditorDisplay, ATextFillingTheBottomRowScrollsForTheCursor) {
    EditorRig rig;
    rig.screen.locate(24, 79);
    // Both bytes fit in row 24, yet the cursor behind them needs a cell, and that alone causes the
    // scroll.
    rig.keys.typed("ab").look([&] {
        EXPECT_EQ(rig.cells(23, 79, 2), "ab");
        EXPECT_EQ(rig.screen.cursorRow(), 24);
        EXPECT_EQ(rig.screen.cursorColumn(), 1);
    });
    rig.keys.typed("c");
    rig.playToScriptEnd();
    EXPECT_EQ(rig.cells(24, 1, 2), "c ");
    EXPECT_EQ(rig.cells(23, 79, 2), "ab");
}

// Each key is presented as one frame, and every frame while waiting shows the
// cursor: the hiding during the key's work never reaches the display.
TEST(LineEditorDisplay, EachKeyIsOneFrame) {
    // Records the cursor's visibility at each frame. It stands before the rig so that it outlives
    // the screen that is given its address.
    struct Frames : ScreenPresenter {
        std::vector<bool> cursorShown;
        void present(TextScreen& screen) override {
            cursorShown.push_back(screen.cursorVisible());
            screen.clearDamage();
        }
    } frames;
    EditorRig rig;
    rig.screen.setPresenter(&frames);
    rig.keys.typed("abc").typed({kLeft});
    rig.playToScriptEnd();
    // Four keys give five frames: one before the first key and one after each.
    EXPECT_EQ(frames.cursorShown, std::vector<bool>(5, true));
}

// ---- A line that starts pre-typed -------------------------------------------

TEST(LineEditorPreTyped, StartsShownWithTheCursorAtItsEndInOverwriteMode) {
    EditorRig rig;
    rig.screen.locate(5, 10);
    // Queued before readLine is called, as the call does not return until Enter; it runs at the
    // first wait, when the text is already shown.
    rig.keys.look([&] {
        EXPECT_EQ(rig.cells(5, 10, 4), "ab\x01 ");
        EXPECT_EQ(rig.editor.cursor(), 3u);
        EXPECT_FALSE(rig.editor.insertMode());
        EXPECT_EQ(rig.screen.cursorColumn(), 13);
        EXPECT_TRUE(rig.screen.cursorVisible());
    });
    rig.keys.typed({kEnter});
    EXPECT_EQ(rig.editor.readLine("ab\x01"), "ab\x01");
}

TEST(LineEditorPreTyped, EditsLikeTypedText) {
    const struct {
        const char* name;
        std::vector<Key> keys;
        std::string text;
    } cases[] = {
        {"Enter keeps it", {kEnter}, "abc"},
        {"Esc clears it", {kEsc, kEnter}, ""},
        {"Ctrl-U clears it", {ctrl('U'), kEnter}, ""},
        {"typing at its end adds", {Key::character('d'), kEnter}, "abcd"},
        {"Backspace takes its last byte", {kBackspace, kEnter}, "ab"},
        {"Home and a character overwrite its first", {kHome, Key::character('x'), kEnter}, "xbc"},
        {"Esc then a new value", {kEsc, Key::character('z'), kEnter}, "z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EditorRig rig;
        for (const Key& key : c.keys) rig.keys.typed({key});
        EXPECT_EQ(rig.editor.readLine("abc"), c.text);
    }
}

TEST(LineEditorPreTyped, IsCutAtTheLinesLimitAndTheNextCallStartsEmpty) {
    EditorRig rig;
    rig.screen.locate(1, 1);
    rig.keys.typed({Key::character('x'), kEnter, kEnter});
    // The 258 bytes are cut to 255 without a beep, so the one beep counted below is for the x.
    EXPECT_EQ(rig.editor.readLine(kFull + "bcd"), kFull);  // the x beeps
    EXPECT_EQ(rig.out.beeps(), 1);
    // The last queued Enter ends this call; none of the earlier text may show up in it.
    EXPECT_EQ(rig.editor.readLine(), "");
}

TEST(LineEditorPreTyped, AcrossTheBottomRowScrollsAndKeepsTheCursorOnItsEnd) {
    EditorRig rig;
    rig.screen.locate(24, 75);
    // Showing the ten bytes already needs the scroll, before any key is read: six fit in row 24
    // and four go below.
    rig.keys.look([&] {
        EXPECT_EQ(rig.cells(23, 75, 6), "abcdef");
        EXPECT_EQ(rig.cells(24, 1, 5), "ghij ");
        EXPECT_EQ(rig.screen.cursorRow(), 24);
        EXPECT_EQ(rig.screen.cursorColumn(), 5);
    });
    rig.keys.typed({kHome}).look([&] {
        EXPECT_EQ(rig.screen.cursorRow(), 23);
        EXPECT_EQ(rig.screen.cursorColumn(), 75);
    });
    rig.keys.typed({kEnter});
    EXPECT_EQ(rig.editor.readLine("abcdefghij"), "abcdefghij");
}

}  // namespace
}  // namespace tav
