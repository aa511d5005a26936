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

struct EditCase {
    const char* name;
    std::function<void(ScriptedKeys&)> script;
    std::string text;
    std::size_t cursor;
    bool insert;
    long beeps;
};

TEST(LineEditorKeys, ActOnTheLineAsTheKeyTableSays) {
    const std::vector<EditCase> cases{
        {"Backspace at 0 deletes the byte under the cursor",
         [](auto& k) {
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
        {"Ctrl-H is Backspace", [](auto& k) { k.typed("abc").typed({ctrl('H')}); }, "ab", 2, false,
         0},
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
             k.typed({kTab, ctrl('I')});
         },
         std::string(16, ' '), 16, false, 0},
        {"Tab counts from the text, in overwrite over existing bytes",
         [](auto& k) {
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
        {"Ctrl-E deletes to the end",
         [](auto& k) {
             k.typed("abcdef").typed({kLeft, ctrl('E')});
         },
         "abcde", 5, false, 0},
        {"Esc clears",
         [](auto& k) {
             k.typed("abc").typed({kLeft, kEsc});
         },
         "", 0, false, 0},
        {"Ctrl-U clears", [](auto& k) { k.typed("abc").typed({ctrl('U')}); }, "", 0, false, 0},
        {"Home and End",
         [](auto& k) {
             k.typed("abc").typed({ctrl('K'), kRight, kEnd});
         },
         "abc", 3, false, 0},
        {"Ctrl-N is End",
         [](auto& k) {
             k.typed("abc").typed({kHome, ctrl('N')});
         },
         "abc", 3, false, 0},
        {"Ctrl-] and Ctrl-Backslash move",
         [](auto& k) {
             k.typed("abc").typed({Key::control(29), Key::control(29), Key::control(28)});
         },
         "abc", 2, false, 0},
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
             k.typed("one  two").typed({kLeft, kLeft, ctrl('F')});
         },
         "one  two", 8, false, 0},
        {"accented letters and punctuation separate words",
         [](auto& k) {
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
        {"Ctrl-letters that enter their code",
         [](auto& k) {
             k.typed({ctrl('A'), ctrl('D'), ctrl('Z')});
         },
         "\x01\x04\x1a", 3, false, 0},
        {"Ctrl-Backspace enters 127",
         [](auto& k) { k.typed({named(KeyCode::Backspace, mod::kCtrl)}); }, "\x7f", 1, false, 0},
        {"bytes 128..255 enter, 253 is ignored",
         [](auto& k) {
             k.typed({Key::character(130), Key::character(253), Key::character(255)});
         },
         "\x82\xff", 2, false, 0},
        {"codes below 32 typed as characters act as their Ctrl key",
         [](auto& k) {
             k.typed("ab").typed({Key::character(8)}).typed("c").typed({Key::character(27)});
         },
         "", 0, false, 0},
        {"Ctrl-J does nothing", [](auto& k) { k.typed("ab").typed({ctrl('J')}); }, "ab", 2, false,
         0},
        {"F1 to F12 do nothing, silently",
         [](auto& k) {
             k.typed({Key::function(1), Key::function(12)});
         },
         "", 0, false, 0},
        {"beeping keys",
         [](auto& k) {
             k.typed({kUp, named(KeyCode::PageDown), named(KeyCode::Home, mod::kCtrl),
                      Key::control(9, mod::kShift), ctrl('G'), ctrl('L'),
                      Key::character('a', mod::kAlt), Key::character('=', mod::kAlt),
                      Key::function(3, mod::kShift), Key::function(5, mod::kAlt)});
         },
         "", 0, false, 10},
        {"ignored keys",
         [](auto& k) {
             k.typed({named(KeyCode::Up, mod::kCtrl), named(KeyCode::Insert, mod::kCtrl),
                      named(KeyCode::Delete, mod::kCtrl), named(KeyCode::Backspace, mod::kAlt),
                      Key::control(13, mod::kAlt), named(KeyCode::KeypadCentre),
                      named(KeyCode::Unknown), Key::character(',', mod::kAlt)});
         },
         "", 0, false, 0},
        {"Ctrl-PrtSc beeps", [](auto& k) { k.typed({named(KeyCode::CtrlPrtSc)}); }, "", 0, false,
         1},
        {"a pending group is entered before the next key acts",
         [](auto& k) {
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
             k.typed({named(KeyCode::Pause), kInsert, Key::character('x')}).typed("a");
         },
         "a", 1, false, 0},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        EditorRig rig;
        c.script(rig.keys);
        rig.playToScriptEnd();
        EXPECT_EQ(rig.editor.text(), c.text);
        EXPECT_EQ(rig.editor.cursor(), c.cursor);
        EXPECT_EQ(rig.editor.insertMode(), c.insert);
        EXPECT_EQ(rig.out.beeps(), c.beeps);
    }
}

struct ModeCase {
    const char* name;
    Key key;
    bool staysInsert;
};

TEST(LineEditorKeys, InsertModeIsLeftByMovesAndClearsButNotByEdits) {
    const std::vector<ModeCase> cases{
        {"Left", kLeft, false},
        {"Right", kRight, false},
        {"Home", kHome, false},
        {"End", kEnd, false},
        {"Ctrl-Left", kCtrlLeft, false},
        {"Ctrl-Right", kCtrlRight, false},
        {"Ctrl-End", kCtrlEnd, false},
        {"Esc", kEsc, false},
        {"Ctrl-J", ctrl('J'), false},
        {"Ctrl-Enter", Key::control(13, mod::kCtrl), false},
        {"Backspace", kBackspace, true},
        {"Delete", kDelete, true},
        {"Tab", kTab, true},
        {"Ctrl-T", ctrl('T'), true},
        {"a character", Key::character('z'), true},
        {"a beeping key", kUp, true},
        {"an ignored key", named(KeyCode::Down, mod::kCtrl), true},
        {"F1", Key::function(1), true},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EditorRig rig;
        rig.keys.typed("abc").typed({kLeft, kInsert, c.key});
        rig.playToScriptEnd();
        EXPECT_EQ(rig.editor.insertMode(), c.staysInsert);
        // The wait after the key shows the cursor shape of the mode.
        EXPECT_TRUE(rig.screen.cursorVisible());
        EXPECT_EQ(rig.screen.cursorShape(),
                  c.staysInsert ? (CursorShape{4, 7, false}) : (CursorShape{7, 7, false}));
    }
}

TEST(LineEditorKeys, EnterFinishesAtTheEndInOverwriteModeWithTheCursorHidden) {
    EditorRig rig;
    rig.keys.typed("abc").typed({kHome, kInsert, kEnter});
    EXPECT_EQ(rig.editor.readLine(), "abc");
    EXPECT_EQ(rig.editor.cursor(), 3u);
    EXPECT_FALSE(rig.editor.insertMode());
    EXPECT_FALSE(rig.screen.cursorVisible());
    EXPECT_EQ(rig.screen.cursorColumn(), 4);
}

TEST(LineEditorKeys, EveryCallStartsEmptyInOverwriteModeAndTakesTypeAheadInOrder) {
    EditorRig rig;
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
    const auto where = std::source_location::current();
    try {
        rig.editor.readLine(where);
        FAIL() << "no error raised";
    } catch (const RuntimeError& error) {
        EXPECT_EQ(error.code(), err::kInputPastEndOfFile);
        EXPECT_EQ(error.site(), Site::of(where));
    }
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
        EXPECT_EQ(rig.cells(10, 75, 6), "abcdfg");
        EXPECT_EQ(rig.cells(11, 1, 2), "h ");
        EXPECT_EQ(rig.screen.cursorRow(), 10);
        EXPECT_EQ(rig.screen.cursorColumn(), 79);
    });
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
    rig.screen.writeText("labels");
    rig.screen.locate(24, 75);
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
    EXPECT_EQ(frames.cursorShown, std::vector<bool>(5, true));
}

}  // namespace
}  // namespace tav
