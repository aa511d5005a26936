/*
 * Supplies two tables of bytes as terminals send them, paired with the events a KeyDecoder must
 * make of them. keySequences() holds rows for any terminal, each stating what setup it depends on
 * and whether it needs a pause before it settles. terminalKeySequences() holds rows tied to a
 * terminal type, meant for a decoder that was also given that terminal's own keys. The helpers in
 * keyrows build the expected events, and both tables are created on first use and then shared.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/Key.h"
#include "terminal/KeyDecoder.h"

namespace tav::test {

// What real terminals send for their keys and for the answers to our queries,
// each row with the events it must decode into. Rows can follow one another
// in any order; a row that `endsOpen` could still grow into something longer,
// so it decodes only once no byte has come for a while.
struct KeySequence {
    // The decoder state a row's expectation depends on. The same bytes can occur twice with
    // different needs: 0x7F is Backspace under EraseIsDel and character 127 under EraseIsBs. A
    // user of the table has to set the decoder up accordingly or pass over the row.
    enum class Needs : std::uint8_t {
        Nothing,
        EraseIsDel,      // the terminal's erase character is 0x7F
        EraseIsBs,       // ... is 0x08
        CursorReport,    // a cursor-position answer is awaited
        NoCursorReport,  // none is
    };
    const char* name;
    // A std::string and not a character pointer, because the CtrlNul row holds a zero byte, which
    // would end a plain C string at once.
    std::string bytes;
    // May be empty. That means the bytes are swallowed without a trace, as for a mouse report,
    // which differs from a single Unknown event for a key sequence that nobody knows.
    std::vector<InputEvent> events;
    // When true, let the decoder's wait pass before feeding the next row. Otherwise the two rows
    // merge: the lone Esc followed directly by the row "a" would come out as Alt+A.
    bool endsOpen = false;
    Needs needs = Needs::Nothing;
};

namespace keyrows {

// Inline because a header may be included by several source files of one program. The namespace
// keeps short names such as ch and key from clashing with helpers that an including file defines
// for itself.
inline InputEvent ch(std::uint8_t b, std::uint8_t m = 0) {
    return InputEvent::ofKey(Key::character(b, m));
}
// Takes the control code, so Ctrl+Z is ctl(26) and Tab is ctl(9).
inline InputEvent ctl(std::uint8_t b, std::uint8_t m = 0) {
    return InputEvent::ofKey(Key::control(b, m));
}
inline InputEvent key(KeyCode c, std::uint8_t m = 0) {
    return InputEvent::ofKey(Key::named(c, m));
}
inline InputEvent fkey(std::uint8_t n, std::uint8_t m = 0) {
    return InputEvent::ofKey(Key::function(n, m));
}
// Stands for a sequence that was recognised as complete or given up as a whole, but matches no
// key.
inline InputEvent unknown() {
    return key(KeyCode::Unknown);
}

}  // namespace keyrows

// The static table inside an inline function is one object for the whole program, built on the
// first call, so callers in different source files see the same rows.
inline const std::vector<KeySequence>& keySequences() {
    using namespace keyrows;
    using N = KeySequence::Needs;
    // Short local names for the modifier bits, which can be joined with |, as in kShift | kCtrl.
    constexpr std::uint8_t kShift = mod::kShift;
    constexpr std::uint8_t kAlt = mod::kAlt;
    constexpr std::uint8_t kCtrl = mod::kCtrl;
    // The old mouse form is ESC [ M plus exactly three bytes of any value. In ESC [ M a 0x7F ~ the
    // 0x7F must therefore not turn into Backspace, nor the ~ into text; with two bytes the report
    // is still open. What an open row leaves behind once time has passed varies: ESC [ becomes
    // Alt+[, ESC [ 1; becomes one Unknown, and an unfinished string, mouse report or UTF-8
    // character gives nothing. CE B2 decodes to U+03B2, a beta, which enters the look-alike byte
    // 0xE1.
    static const std::vector<KeySequence> kRows = {
        // Plain bytes
        {"Letter", "a", {ch('a')}},
        {"Space", " ", {ch(' ')}},
        {"Tilde", "~", {ch('~')}},
        {"Enter", "\r", {ctl(13)}},
        {"LineFeed", "\n", {ctl(10)}},
        {"Tab", "\t", {ctl(9)}},
        {"CtrlA", "\x01", {ctl(1)}},
        {"CtrlC", "\x03", {ctl(3)}},
        {"CtrlZ", "\x1a", {ctl(26)}},
        {"CtrlNul", std::string(1, '\0'), {ctl(0)}},
        {"CtrlRightBracket", "\x1d", {ctl(29)}},
        {"DelIsBackspace", "\x7f", {key(KeyCode::Backspace)}, false, N::EraseIsDel},
        {"CtrlHWhenEraseIsDel", "\x08", {ctl(8)}, false, N::EraseIsDel},
        {"BsIsBackspace", "\x08", {key(KeyCode::Backspace)}, false, N::EraseIsBs},
        {"DelIsCtrlBackspaceWhenEraseIsBs", "\x7f", {ch(127)}, false, N::EraseIsBs},

        // xterm cursor keys, both forms
        {"CsiUp", "\x1b[A", {key(KeyCode::Up)}},
        {"CsiDown", "\x1b[B", {key(KeyCode::Down)}},
        {"CsiRight", "\x1b[C", {key(KeyCode::Right)}},
        {"CsiLeft", "\x1b[D", {key(KeyCode::Left)}},
        {"Ss3Up", "\x1bOA", {key(KeyCode::Up)}},
        {"Ss3Left", "\x1bOD", {key(KeyCode::Left)}},
        {"CsiHome", "\x1b[H", {key(KeyCode::Home)}},
        {"CsiEnd", "\x1b[F", {key(KeyCode::End)}},
        {"Ss3Home", "\x1bOH", {key(KeyCode::Home)}},
        {"Ss3End", "\x1bOF", {key(KeyCode::End)}},
        // VT220 and tmux, rxvt
        {"Vt220Home", "\x1b[1~", {key(KeyCode::Home)}},
        {"Vt220End", "\x1b[4~", {key(KeyCode::End)}},
        {"RxvtHome", "\x1b[7~", {key(KeyCode::Home)}},
        {"RxvtEnd", "\x1b[8~", {key(KeyCode::End)}},
        {"Insert", "\x1b[2~", {key(KeyCode::Insert)}},
        {"Delete", "\x1b[3~", {key(KeyCode::Delete)}},
        {"PageUp", "\x1b[5~", {key(KeyCode::PageUp)}},
        {"PageDown", "\x1b[6~", {key(KeyCode::PageDown)}},

        // Function keys
        {"F1Ss3", "\x1bOP", {fkey(1)}},
        {"F4Ss3", "\x1bOS", {fkey(4)}},
        {"F1Rxvt", "\x1b[11~", {fkey(1)}},
        {"F4Rxvt", "\x1b[14~", {fkey(4)}},
        {"F5", "\x1b[15~", {fkey(5)}},
        {"F6", "\x1b[17~", {fkey(6)}},
        {"F10", "\x1b[21~", {fkey(10)}},
        {"F11", "\x1b[23~", {fkey(11)}},
        {"F12", "\x1b[24~", {fkey(12)}},
        {"F1LinuxConsole", "\x1b[[A", {fkey(1)}},
        {"F5LinuxConsole", "\x1b[[E", {fkey(5)}},

        // The modifier parameter: 1 + Shift 1 + Alt 2 + Ctrl 4
        {"CtrlRight", "\x1b[1;5C", {key(KeyCode::Right, kCtrl)}},
        {"CtrlLeft", "\x1b[1;5D", {key(KeyCode::Left, kCtrl)}},
        {"ShiftHome", "\x1b[1;2H", {key(KeyCode::Home, kShift)}},
        {"AltEnd", "\x1b[1;3F", {key(KeyCode::End, kAlt)}},
        {"CtrlAltShiftHome", "\x1b[1;8H", {key(KeyCode::Home, kShift | kAlt | kCtrl)}},
        {"CtrlDelete", "\x1b[3;5~", {key(KeyCode::Delete, kCtrl)}},
        {"CtrlPageUp", "\x1b[5;5~", {key(KeyCode::PageUp, kCtrl)}},
        {"AltInsert", "\x1b[2;3~", {key(KeyCode::Insert, kAlt)}},
        {"ShiftF5", "\x1b[15;2~", {fkey(5, kShift)}},
        {"CtrlShiftF12", "\x1b[24;6~", {fkey(12, kShift | kCtrl)}},
        {"ShiftF1", "\x1b[1;2P", {fkey(1, kShift)}},
        {"CtrlF4", "\x1b[1;5S", {fkey(4, kCtrl)}},
        {"ShiftF2OlderForm", "\x1bO2Q", {fkey(2, kShift)}},
        {"AltF3Ss3", "\x1bO1;3R", {fkey(3, kAlt)}},
        {"ModifierOfOneIsNone", "\x1b[1;1D", {key(KeyCode::Left)}},
        {"CtrlF3", "\x1b[1;5R", {fkey(3, kCtrl)}, false, N::NoCursorReport},

        // rxvt's own forms
        {"RxvtShiftHome", "\x1b[7$", {key(KeyCode::Home, kShift)}},
        {"RxvtCtrlEnd", "\x1b[8^", {key(KeyCode::End, kCtrl)}},
        {"RxvtCtrlShiftDelete", "\x1b[3@", {key(KeyCode::Delete, kShift | kCtrl)}},
        {"RxvtShiftF3", "\x1b[13$", {fkey(3, kShift)}},
        {"RxvtShiftUp", "\x1b[a", {key(KeyCode::Up, kShift)}},
        {"RxvtCtrlRight", "\x1bOc", {key(KeyCode::Right, kCtrl)}},
        {"RxvtAltUp", "\x1b\x1b[A", {key(KeyCode::Up, kAlt)}},
        {"RxvtAltCtrlLeft", "\x1b\x1bOd", {key(KeyCode::Left, kCtrl | kAlt)}},
        {"RxvtAltDelete", "\x1b\x1b[3~", {key(KeyCode::Delete, kAlt)}},

        // Shift-Tab, the keypad centre
        {"ShiftTab", "\x1b[Z", {ctl(9, kShift)}},
        {"KeypadCentreCsiE", "\x1b[E", {key(KeyCode::KeypadCentre)}},
        {"KeypadCentreCsiG", "\x1b[G", {key(KeyCode::KeypadCentre)}},
        {"KeypadCentreSs3", "\x1bOE", {key(KeyCode::KeypadCentre)}},

        // Alt as an ESC prefix, and the lone Esc
        {"AltA",
         "\x1b"
         "a",
         {ch('a', kAlt)}},
        {"AltShiftZ", "\x1bZ", {ch('Z', kAlt)}},
        {"AltEnter", "\x1b\r", {ctl(13, kAlt)}},
        {"AltBackspace", "\x1b\x7f", {key(KeyCode::Backspace, kAlt)}, false, N::EraseIsDel},
        {"AltTypedUtf8", "\x1b\xc3\xa9", {ch(130, kAlt)}},
        {"LoneEsc", "\x1b", {ctl(27)}, true},
        {"AltEsc", "\x1b\x1b", {ctl(27, kAlt)}, true},
        {"AltLeftBracket", "\x1b[", {ch('[', kAlt)}, true},
        {"AltCapitalO", "\x1bO", {ch('O', kAlt)}, true},
        {"AltCapitalP", "\x1bP", {ch('P', kAlt)}, true},

        // Sequences nobody knows are consumed whole
        {"UnknownTildeNumber", "\x1b[99~", {unknown()}},
        {"GapInTildeNumbers", "\x1b[16~", {unknown()}},
        {"UnknownWithManyParameters", "\x1b[1;2;3;4z", {unknown()}},
        {"UnknownWithIntermediate", "\x1b[2 q", {unknown()}},
        {"UnknownSs3", "\x1bO5z", {unknown()}},
        {"ModifierOutOfRange", "\x1b[1;9C", {unknown()}},
        {"TerminalAnswerIsNoKey", "\x1b[?62;22c", {}},
        // Mouse reports, left on by a program before us, are no keys or text
        {"MouseClickOldForm", "\x1b[M !!", {}},
        {"MouseReleaseOldForm", "\x1b[M#*%", {}},
        {"MouseWheelOldFormFarRight", "\x1b[Ma\x7f~", {}},
        {"MouseClickSgrForm", "\x1b[<0;12;5M", {}},
        {"MouseReleaseSgrForm", "\x1b[<0;12;5m", {}},
        {"MouseMoveSgrForm", "\x1b[<35;200;60M", {}},
        {"MouseReportCutShort", "\x1b[M !", {}, true},
        {"IncompleteSequence", "\x1b[1;", {unknown()}, true},
        {"IncompleteSs3", "\x1bO1;", {unknown()}, true},
        {"SequenceCutByNewEsc", "\x1b[12\x1b[A", {unknown(), key(KeyCode::Up)}},
        {"SequenceCutByControlByte", "\x1bO\x03", {unknown(), ctl(3)}},
        {"CursorAnswerNotAwaited", "\x1b[24;80R", {unknown()}, false, N::NoCursorReport},

        // Typed UTF-8 to the code page
        {"EAcute", "\xc3\xa9", {ch(130)}},
        {"AUmlaut", "\xc3\xa4", {ch(132)}},
        {"OneHalf", "\xc2\xbd", {ch(171)}},
        {"SuperscriptTwo", "\xc2\xb2", {ch(253)}},
        {"DoubleHorizontal", "\xe2\x95\x90", {ch(0xCD)}},
        {"FullBlock", "\xe2\x96\x88", {ch(0xDB)}},
        {"BetaForSharpS", "\xce\xb2", {ch(0xE1)}},
        {"EuroHasNoByte", "\xe2\x82\xac", {}},
        {"EmojiHasNoByte", "\xf0\x9f\x98\x80", {}},
        {"InvalidBytesDropped", "\xff\xfe\x80", {}},
        {"LeadWithoutContinuation", "\xc3(", {ch('(')}},
        {"OverlongDropped", "\xc0\xaf", {}},
        {"SurrogateDropped", "\xed\xa0\x80", {}},
        {"IncompleteUtf8", "\xe2\x95", {}, true},

        // Answers to our queries
        {"CursorReport", "\x1b[12;40R", {InputEvent::ofCursor(12, 40)}, false, N::CursorReport},
        {"CursorReportOverF3", "\x1b[1;5R", {InputEvent::ofCursor(1, 5)}, false, N::CursorReport},
        {"ShapeAnswer", "\x1bP1$r4 q\x1b\\", {InputEvent::ofShape("4")}},
        {"ShapeAnswerSteadyBlock", "\x1bP1$r2 q\x1b\\", {InputEvent::ofShape("2")}},
        {"ShapeNotUnderstood", "\x1bP0$r\x1b\\", {InputEvent::ofShape("")}},
        {"ShapeAnswerOfAnotherSetting", "\x1bP1$r0;1m\x1b\\", {InputEvent::ofShape("")}},
        {"OtherDcs", "\x1bP>|term 1.0\x1b\\", {}},
        {"OscUpToBel", "\x1b]11;rgb:0000/0000/0000\x07", {}},
        {"OscUpToSt", "\x1b]10;?\x1b\\", {}},
        {"Apc", "\x1b_Gi=1;OK\x1b\\", {}},
        {"StringCutByNewSequence", "\x1bP1$r2\x1b[D", {key(KeyCode::Left)}},
        {"IncompleteString", "\x1b]11;rgb", {}, true},
    };
    return kRows;
}

// What particular terminals send, decoded with the keys of their own
// descriptions: a description must not make a key decode as another.
struct TerminalKeySequence {
    // The terminal type whose description supplies the decoder's own keys. The same bytes may
    // appear under several types, since each description has to be tried separately.
    const char* term;
    const char* name;
    std::string bytes;
    // A single event, as each of these rows is one complete key press and needs neither a pause
    // nor a special setup.
    InputEvent event;
};

// Concentrates on End with its modifiers, which these terminals send in different ways: plain End
// is ESC O F, ESC [ 4~ or ESC [ 8~ depending on the type.
inline const std::vector<TerminalKeySequence>& terminalKeySequences() {
    using namespace keyrows;
    constexpr std::uint8_t kShift = mod::kShift;
    constexpr std::uint8_t kCtrl = mod::kCtrl;
    // Modifiers must survive whatever a description adds. In ESC [ 1;5F the F means End and 5
    // minus 1 is the Ctrl bit, so an answer of plain End would be wrong. ESC [ J under st carries
    // no number at all, so its Ctrl can't be worked out from the bytes and has to come from a row
    // that names the whole sequence.
    static const std::vector<TerminalKeySequence> kRows = {
        {"xterm", "CtrlEnd", "\x1b[1;5F", key(KeyCode::End, kCtrl)},
        {"xterm", "End", "\x1bOF", key(KeyCode::End)},
        {"xterm", "ShiftEnd", "\x1b[1;2F", key(KeyCode::End, kShift)},
        {"xterm-256color", "CtrlEnd", "\x1b[1;5F", key(KeyCode::End, kCtrl)},
        {"xterm-256color", "KeypadFiveWithNumLock", "\x1bOu", ch('5')},
        {"screen", "CtrlEnd", "\x1b[1;5F", key(KeyCode::End, kCtrl)},
        {"screen", "End", "\x1b[4~", key(KeyCode::End)},
        {"tmux-256color", "CtrlEnd", "\x1b[1;5F", key(KeyCode::End, kCtrl)},
        {"tmux-256color", "End", "\x1b[4~", key(KeyCode::End)},
        {"rxvt-unicode", "CtrlEnd", "\x1b[8^", key(KeyCode::End, kCtrl)},
        {"rxvt-unicode", "ShiftEnd", "\x1b[8$", key(KeyCode::End, kShift)},
        {"rxvt-unicode", "End", "\x1b[8~", key(KeyCode::End)},
        {"linux", "CtrlEndXtermForm", "\x1b[1;5F", key(KeyCode::End, kCtrl)},
        {"linux", "End", "\x1b[4~", key(KeyCode::End)},
        {"vt220", "CtrlEndXtermForm", "\x1b[1;5F", key(KeyCode::End, kCtrl)},
        {"vt220", "SelectIsEnd", "\x1b[4~", key(KeyCode::End)},
        {"st", "CtrlEnd", "\x1b[1;5F", key(KeyCode::End, kCtrl)},
        {"st", "CtrlEndOutsideKeypadMode", "\x1b[J", key(KeyCode::End, kCtrl)},
        {"st", "ShiftEnd", "\x1b[1;2F", key(KeyCode::End, kShift)},
    };
    // Returned by reference to the one shared table, which lives until the program ends, so
    // callers may keep references to its rows.
    return kRows;
}

}  // namespace tav::test
