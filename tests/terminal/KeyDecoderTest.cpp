/*
 * Feeds byte strings to a KeyDecoder at invented times and compares the events it returns with
 * lists written by hand. The rows of cases() run through decodeAll() twice, once taking events
 * after each read and once at the end, so the result may not depend on when the caller asks. The
 * KeyDecoderTiming tests drive one decoder step by step and look at its deadline, its held bytes
 * and its settled events. The last test bypasses the decoder and asks builtInKey() about single
 * complete sequences. Time is passed in as an argument throughout, so no test sleeps.
 */
#include "terminal/KeyDecoder.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tav {

// Must stay outside the unnamed namespace below: GoogleTest finds it through argument-dependent
// lookup, which doesn't search an unnamed namespace nested in the one that holds InputEvent.
// Without it a failed comparison would not print the events in this readable form.
void PrintTo(  // NOLINT(readability-identifier-naming): GoogleTest looks it up by this name
    const InputEvent& event, std::ostream* os) {
    // The code, byte and modifiers are cast to int so that they print as numbers; a std::uint8_t
    // sent to a stream comes out as a raw character, which for a control byte could upset the
    // terminal showing the failure.
    switch (event.kind) {
        case InputEvent::Kind::Key:
            *os << "Key{code " << static_cast<int>(event.key.code) << ", byte "
                << static_cast<int>(event.key.byte) << ", mods " << static_cast<int>(event.key.mods)
                << "}";
            break;
        case InputEvent::Kind::CursorReport:
            *os << "CursorReport{" << event.cursor.row << ";" << event.cursor.column << "}";
            break;
        case InputEvent::Kind::CursorShapeReport:
            *os << "CursorShapeReport{\"" << event.shapeReport << "\"}";
            break;
    }
}

namespace {

using namespace std::chrono_literals;
using Clock = KeyDecoder::Clock;

// The two bytes a terminal may use as its erase character. The decoder is told which one at
// construction: that byte becomes Backspace, while the other stays a byte of its own, ctl(8) or
// ch(127).
constexpr std::uint8_t kDel = 0x7F;
constexpr std::uint8_t kBs = 0x08;
constexpr std::uint8_t kShift = mod::kShift;
constexpr std::uint8_t kAlt = mod::kAlt;
constexpr std::uint8_t kCtrl = mod::kCtrl;

// This helper and those after it build expected events, so that a table row reads as a list of
// keys. Leaving out the last argument means no modifiers.
InputEvent ch(std::uint8_t b, std::uint8_t m = 0) {
    return InputEvent::ofKey(Key::character(b, m));
}
// Takes the control code itself, not the letter: Ctrl+C is ctl(3), Enter is ctl(13) and Esc is
// ctl(27).
InputEvent ctl(std::uint8_t b, std::uint8_t m = 0) {
    return InputEvent::ofKey(Key::control(b, m));
}
InputEvent key(KeyCode c, std::uint8_t m = 0) {
    return InputEvent::ofKey(Key::named(c, m));
}
InputEvent fkey(std::uint8_t n, std::uint8_t m = 0) {
    return InputEvent::ofKey(Key::function(n, m));
}
InputEvent unknown() {
    return key(KeyCode::Unknown);
}
InputEvent cursorAt(int row, int column) {
    return InputEvent::ofCursor(row, column);
}
InputEvent shape(std::string body) {
    return InputEvent::ofShape(std::move(body));
}

// One read from the terminal, `afterMs` after the previous one.
struct Read {
    std::string bytes;
    // The default keeps the parts of a split sequence well within both waits, so rows that set no
    // time test the splitting alone. On a first read it merely shifts the start.
    int afterMs = 1;
};

// One table row: the reads, the events they must give in order, and how the decoder is set up
// beforehand. The last two fields have defaults because few rows need another erase byte or an
// awaited cursor report.
struct Case {
    std::string name;
    std::vector<Read> reads;
    std::vector<InputEvent> expected;
    std::uint8_t erase = kDel;
    // Settles the meaning of an answer that is also a key: ESC [ 1;5R is a cursor at row 1, column
    // 5 when this is true, and Ctrl+F3 when it is false.
    bool expectCursorReport = false;
};

// Builds a string from single byte values, which allows a zero byte: a std::string made from a
// plain literal would end at the first zero, and the ControlBytes row would then be empty.
std::string bytes(std::initializer_list<unsigned char> list) {
    return std::string(list.begin(), list.end());
}

// The delays depend on the decoder's two waits. A lone Esc must still be open after 10 ms and
// settled at 25 ms; a begun sequence must still be open after 200 ms and settled by 260 ms.
// Changing a wait beyond those limits breaks rows here. Literals such as "\x1b" "a" are split in
// two because a hex escape takes in every hex digit that follows, so "\x1ba" would be read as one
// number.
const std::vector<Case>& cases() {
    // In the modifier rows, subtract 1 and read the rest as bits: 5 gives 4, which is Ctrl, and 8
    // gives 7, which is Shift, Alt and Ctrl together. A 0 or a 9 falls outside and gives Unknown.
    // Typed text is decoded to a code point and then mapped to the code page: C3 A9 is U+00E9,
    // which is byte 130 there. The forms starting with 27; carry the code point in decimal, so 233
    // with Alt also ends as byte 130.
    static const std::vector<Case> kAll = {
        // Plain bytes
        {"PrintableAscii", {{"a Z~"}}, {ch('a'), ch(' '), ch('Z'), ch('~')}},
        {"EnterIsCarriageReturn", {{"\r"}}, {ctl(13)}},
        {"LineFeedIsCtrlJ", {{"\n"}}, {ctl(10)}},
        {"TabIsCtrlI", {{"\t"}}, {ctl(9)}},
        {"ControlBytes",
         {{bytes({0x00, 0x01, 0x03, 0x1A, 0x1D, 0x1F})}},
         {ctl(0), ctl(1), ctl(3), ctl(26), ctl(29), ctl(31)}},
        {"DelIsBackspaceWhenErase", {{"\x7f\x08"}}, {key(KeyCode::Backspace), ctl(8)}},
        {"BsIsBackspaceWhenErase", {{"\x08\x7f"}}, {key(KeyCode::Backspace), ch(127)}, kBs},

        // Cursor keys, Home/End in every form, the editing block
        {"CsiArrows",
         {{"\x1b[A\x1b[B\x1b[C\x1b[D"}},
         {key(KeyCode::Up), key(KeyCode::Down), key(KeyCode::Right), key(KeyCode::Left)}},
        {"Ss3Arrows",
         {{"\x1bOA\x1bOB\x1bOC\x1bOD"}},
         {key(KeyCode::Up), key(KeyCode::Down), key(KeyCode::Right), key(KeyCode::Left)}},
        {"HomeEveryForm",
         {{"\x1b[H\x1b[1~\x1b[7~\x1bOH"}},
         {key(KeyCode::Home), key(KeyCode::Home), key(KeyCode::Home), key(KeyCode::Home)}},
        {"EndEveryForm",
         {{"\x1b[F\x1b[4~\x1b[8~\x1bOF"}},
         {key(KeyCode::End), key(KeyCode::End), key(KeyCode::End), key(KeyCode::End)}},
        {"EditingBlock",
         {{"\x1b[2~\x1b[3~\x1b[5~\x1b[6~"}},
         {key(KeyCode::Insert), key(KeyCode::Delete), key(KeyCode::PageUp),
          key(KeyCode::PageDown)}},

        // Function keys
        {"F1ToF4Ss3", {{"\x1bOP\x1bOQ\x1bOR\x1bOS"}}, {fkey(1), fkey(2), fkey(3), fkey(4)}},
        {"F1ToF5Rxvt",
         {{"\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~"}},
         {fkey(1), fkey(2), fkey(3), fkey(4), fkey(5)}},
        {"F6ToF12",
         {{"\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~"}},
         {fkey(6), fkey(7), fkey(8), fkey(9), fkey(10), fkey(11), fkey(12)}},
        {"F1ToF5LinuxConsole",
         {{"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E"}},
         {fkey(1), fkey(2), fkey(3), fkey(4), fkey(5)}},
        {"GapsInTildeNumbersAreUnknown", {{"\x1b[16~\x1b[22~"}}, {unknown(), unknown()}},

        // Modifier parameter: 1 + Shift 1 + Alt 2 + Ctrl 4
        {"CtrlArrows",
         {{"\x1b[1;5C\x1b[1;5D\x1b[1;5A"}},
         {key(KeyCode::Right, kCtrl), key(KeyCode::Left, kCtrl), key(KeyCode::Up, kCtrl)}},
        {"EveryModifierCombination",
         {{"\x1b[1;2H\x1b[1;3H\x1b[1;4H\x1b[1;5H\x1b[1;6H\x1b[1;7H\x1b[1;8H"}},
         {key(KeyCode::Home, kShift), key(KeyCode::Home, kAlt), key(KeyCode::Home, kShift | kAlt),
          key(KeyCode::Home, kCtrl), key(KeyCode::Home, kShift | kCtrl),
          key(KeyCode::Home, kAlt | kCtrl), key(KeyCode::Home, kShift | kAlt | kCtrl)}},
        {"ModifiedTildeKeys",
         {{"\x1b[3;5~\x1b[5;5~\x1b[4;5~\x1b[2;3~\x1b[15;2~\x1b[24;6~"}},
         {key(KeyCode::Delete, kCtrl), key(KeyCode::PageUp, kCtrl), key(KeyCode::End, kCtrl),
          key(KeyCode::Insert, kAlt), fkey(5, kShift), fkey(12, kShift | kCtrl)}},
        {"ModifiedF1ToF4",
         {{"\x1b[1;2P\x1b[1;5S\x1bO2Q\x1bO1;3R"}},
         {fkey(1, kShift), fkey(4, kCtrl), fkey(2, kShift), fkey(3, kAlt)}},
        {"ModifierParameterOfOneIsNone",
         {{"\x1b[1;1D\x1b[6;1~"}},
         {key(KeyCode::Left), key(KeyCode::PageDown)}},
        {"ModifierOutOfRangeIsUnknown", {{"\x1b[1;9C\x1b[3;0~"}}, {unknown(), unknown()}},
        {"ModifiedF3WhileNoCursorReportAsked", {{"\x1b[1;5R"}}, {fkey(3, kCtrl)}},

        // rxvt's own forms
        {"RxvtSuffixes",
         {{"\x1b[7$\x1b[8^\x1b[3@\x1b[5^\x1b[2$\x1b[13$"}},
         {key(KeyCode::Home, kShift), key(KeyCode::End, kCtrl),
          key(KeyCode::Delete, kShift | kCtrl), key(KeyCode::PageUp, kCtrl),
          key(KeyCode::Insert, kShift), fkey(3, kShift)}},
        {"RxvtShiftAndCtrlArrows",
         {{"\x1b[a\x1b[d\x1bOc\x1bOb"}},
         {key(KeyCode::Up, kShift), key(KeyCode::Left, kShift), key(KeyCode::Right, kCtrl),
          key(KeyCode::Down, kCtrl)}},
        {"RxvtAltIsEscBeforeTheSequence",
         {{"\x1b\x1b[A\x1b\x1bOd\x1b\x1b[3~"}},
         {key(KeyCode::Up, kAlt), key(KeyCode::Left, kCtrl | kAlt), key(KeyCode::Delete, kAlt)}},

        // Shift-Tab and the keypad centre
        {"ShiftTab", {{"\x1b[Z"}}, {ctl(9, kShift)}},
        {"KeypadCentre",
         {{"\x1b[E\x1b[G\x1bOE"}},
         {key(KeyCode::KeypadCentre), key(KeyCode::KeypadCentre), key(KeyCode::KeypadCentre)}},

        // Alt as an ESC prefix, and the lone Esc
        {"AltLetter",
         {{"\x1b"
           "a\x1bZ"}},
         {ch('a', kAlt), ch('Z', kAlt)}},
        {"AltLetterInTwoReadsBeforeTimeout", {{"\x1b"}, {"x", 10}}, {ch('x', kAlt)}},
        {"AltWithControlKeys",
         {{"\x1b\r\x1b\x7f\x1b\t"}},
         {ctl(13, kAlt), key(KeyCode::Backspace, kAlt), ctl(9, kAlt)}},
        {"AltWithTypedUtf8", {{"\x1b\xc3\xa9"}}, {ch(130, kAlt)}},
        {"LoneEscAfterTimeout", {{"\x1b"}}, {ctl(27)}},
        {"EscThenLetterAfterTimeout", {{"\x1b"}, {"a", 30}}, {ctl(27), ch('a')}},
        {"EscExactlyAtTimeoutIsLone", {{"\x1b"}, {"a", 25}}, {ctl(27), ch('a')}},
        {"EscThenSequenceAfterTimeout", {{"\x1b"}, {"\x1b[B", 40}}, {ctl(27), key(KeyCode::Down)}},
        {"DoubleEscAfterTimeout", {{"\x1b\x1b"}}, {ctl(27, kAlt)}},
        {"EscBracketAloneIsAltBracket", {{"\x1b["}}, {ch('[', kAlt)}},
        {"EscOAloneIsAltO", {{"\x1bO"}}, {ch('O', kAlt)}},
        {"EscPAloneIsAltP", {{"\x1bP"}}, {ch('P', kAlt)}},

        // A sequence arriving in two reads
        {"SplitModifiedArrow", {{"\x1b[1;5"}, {"C"}}, {key(KeyCode::Right, kCtrl)}},
        {"SplitAfterEsc", {{"\x1b"}, {"[A"}}, {key(KeyCode::Up)}},
        {"SplitAfterSs3", {{"\x1bO"}, {"P"}}, {fkey(1)}},
        {"SplitLinuxConsoleF", {{"\x1b[["}, {"C"}}, {fkey(3)}},
        {"SplitUtf8", {{"\xc3"}, {"\xa9"}}, {ch(130)}},
        {"SplitShapeAnswer", {{"\x1bP1$r2"}, {" q\x1b"}, {"\\"}}, {shape("2")}},

        // Sequences nobody knows are consumed whole
        {"UnknownTildeKey", {{"\x1b[99~x"}}, {unknown(), ch('x')}},
        {"UnknownFinalWithParameters", {{"\x1b[1;2;3;4zq"}}, {unknown(), ch('q')}},
        {"UnknownWithIntermediate", {{"\x1b[2 qa"}}, {unknown(), ch('a')}},
        {"UnknownSs3", {{"\x1bO5zb"}}, {unknown(), ch('b')}},
        {"TerminalAnswerIsNotAKey", {{"\x1b[?62;22cx"}}, {ch('x')}},
        {"IncompleteSequenceTimesOutWhole", {{"\x1b[1;"}, {"A", 300}}, {unknown(), ch('A')}},

        // A sequence split in time over a slow link: once ESC [ or ESC O has
        // come, the rest may take the long wait; a lone ESC only the short one.
        {"SplitCsiAt10ms", {{"\x1b["}, {"D", 10}}, {key(KeyCode::Left)}},
        {"SplitCsiAt30ms", {{"\x1b["}, {"D", 30}}, {key(KeyCode::Left)}},
        {"SplitCsiAt200ms", {{"\x1b["}, {"D", 200}}, {key(KeyCode::Left)}},
        {"SplitSs3At200ms", {{"\x1bO"}, {"M", 200}}, {ctl(13)}},
        {"SplitParametersAt200ms", {{"\x1b[1;5"}, {"C", 200}}, {key(KeyCode::Right, kCtrl)}},
        {"SplitInThreeAt30msEach",
         {{"\x1b"}, {"[", 10}, {"3", 30}, {"~", 30}},
         {key(KeyCode::Delete)}},
        {"SplitAfterTheLongWaitIsUnknown", {{"\x1b[1"}, {"~", 260}}, {unknown(), ch('~')}},
        {"LoneEscAt30msStaysLone", {{"\x1b"}, {"[D", 30}}, {ctl(27), ch('['), ch('D')}},
        {"AltPAt30msStaysAlt", {{"\x1bP"}, {"x", 30}}, {ch('P', kAlt), ch('x')}},

        // The keypad in application mode
        {"KeypadApplicationKeys",
         {{"\x1bOM\x1bOj\x1bOk\x1bOl\x1bOm\x1bOn\x1bOo\x1bOX"}},
         {ctl(13), ch('*'), ch('+'), ch(','), ch('-'), ch('.'), ch('/'), ch('=')}},
        {"KeypadApplicationDigits",
         {{"\x1bOp\x1bOq\x1bOr\x1bOs\x1bOt\x1bOu\x1bOv\x1bOw\x1bOx\x1bOy"}},
         {ch('0'), ch('1'), ch('2'), ch('3'), ch('4'), ch('5'), ch('6'), ch('7'), ch('8'),
          ch('9')}},

        // Characters with modifiers: CSI 27;m;c ~ and CSI c;m u
        {"ModifyOtherKeysCtrlLetters",
         {{"\x1b[27;5;99~\x1b[27;5;117~\x1b[27;6;67~"}},
         {ch('c', kCtrl), ch('u', kCtrl), ch('C', kCtrl)}},
        {"ModifyOtherKeysCapitalsAndAlt",
         {{"\x1b[27;2;65~\x1b[27;3;120~\x1b[27;4;88~\x1b[27;3;49~"}},
         {ch('A'), ch('x', kAlt), ch('X', kAlt), ch('1', kAlt)}},
        {"ModifyOtherKeysControlKeys",
         {{"\x1b[27;5;13~\x1b[27;2;9~\x1b[27;3;27~\x1b[27;5;127~"}},
         {ctl(13, kCtrl), ctl(9, kShift), ctl(27, kAlt), key(KeyCode::Backspace, kCtrl)}},
        {"ModifyOtherKeysBeyondAscii",
         {{"\x1b[27;3;233~\x1b[27;1;8364~"}},
         {ch(130, kAlt), unknown()}},  // no euro sign in the code page
        {"CsiUKeys",
         {{"\x1b[99;5u\x1b[97;2u\x1b[27u\x1b[13;5u\x1b[97:65;2u\x1b[120;3:1u"}},
         {ch('c', kCtrl), ch('A'), ctl(27), ctl(13, kCtrl), ch('A'), ch('x', kAlt)}},
        {"ModifiedCharactersOutOfRangeAreUnknown",
         {{"\x1b[27;9;99~\x1b[27;5~\x1b[99;0u\x1b[;5u"}},
         {unknown(), unknown(), unknown(), unknown()}},

        // The sun function-key forms
        {"SunFunctionKeys",
         {{"\x1b[2z\x1b[3z\x1b[214z\x1b[220z\x1b[216z\x1b[222z\x1b[224z\x1b[235z\x1b[3;5z"}},
         {key(KeyCode::Insert), key(KeyCode::Delete), key(KeyCode::Home), key(KeyCode::End),
          key(KeyCode::PageUp), key(KeyCode::PageDown), fkey(1), fkey(12),
          key(KeyCode::Delete, kCtrl)}},
        {"SunGapsAreUnknown", {{"\x1b[1z\x1b[236z"}}, {unknown(), unknown()}},
        {"SequenceCutByNewEsc", {{"\x1b[12\x1b[A"}}, {unknown(), key(KeyCode::Up)}},
        {"SequenceCutByControlByte", {{"\x1bO\x03"}}, {unknown(), ctl(3)}},
        {"CursorAnswerNotAskedIsUnknown", {{"\x1b[24;80R"}}, {unknown()}},

        // Typed UTF-8 to the code page
        {"Utf8Accents", {{"\xc3\xa9\xc3\xa4\xc2\xbd"}}, {ch(130), ch(132), ch(171)}},
        {"Utf8SuperscriptTwo", {{"\xc2\xb2"}}, {ch(253)}},
        {"Utf8BoxAndBlock", {{"\xe2\x95\x90\xe2\x96\x88"}}, {ch(0xCD), ch(0xDB)}},
        {"Utf8WithoutCodePageByteIgnored",
         {{"a\xe2\x82\xac"
           "b\xf0\x9f\x98\x80"
           "c"}},
         {ch('a'), ch('b'), ch('c')}},
        {"InvalidBytesDropped",
         {{"a\xff\xfe\x80"
           "b"}},
         {ch('a'), ch('b')}},
        {"LeadWithoutContinuationDropped", {{"\xc3(\xe2\x82z"}}, {ch('('), ch('z')}},
        {"OverlongAndSurrogateDropped", {{"\xc0\xaf\xe0\x80\xaf\xed\xa0\x80x"}}, {ch('x')}},
        {"IncompleteUtf8TimesOut", {{"\xe2\x95"}, {"y", 30}}, {ch('y')}},

        // Answers to our queries
        {"CursorReportBetweenTypedKeys",
         {{"ab\x1b[12;40Rc\r"}},
         {ch('a'), ch('b'), cursorAt(12, 40), ch('c'), ctl(13)},
         kDel,
         true},
        {"CursorReportTakesPrecedenceOverF3", {{"\x1b[1;5R"}}, {cursorAt(1, 5)}, kDel, true},
        {"CursorReportSplit",
         {{"x\x1b[25;"}, {"1Ry"}},
         {ch('x'), cursorAt(25, 1), ch('y')},
         kDel,
         true},
        {"KeysStillDecodeWhileCursorReportAsked",
         {{"\x1b[1;5C\x1bOR"}},
         {key(KeyCode::Right, kCtrl), fkey(3)},
         kDel,
         true},
        {"ShapeAnswer", {{"k\x1bP1$r4 q\x1b\\m"}}, {ch('k'), shape("4"), ch('m')}},
        {"ShapeNotUnderstood", {{"\x1bP0$r\x1b\\"}}, {shape("")}},
        {"ShapeAnswerOfAnotherSetting", {{"\x1bP1$r0;1m\x1b\\"}}, {shape("")}},
        {"ShapeAnswerNotEndingInSpaceQ", {{"\x1bP1$r4m\x1b\\"}}, {shape("")}},
        {"OtherDcsConsumed", {{"\x1bP>|term 1.0\x1b\\z"}}, {ch('z')}},
        {"OscConsumedUpToBel", {{"\x1b]11;rgb:0000/0000/0000\x07z"}}, {ch('z')}},
        {"OscConsumedUpToSt", {{"\x1b]10;?\x1b\\z"}}, {ch('z')}},
        {"ApcConsumed", {{"\x1b_Gi=1;OK\x1b\\z"}}, {ch('z')}},
        {"StringCutByNewSequence", {{"\x1bP1$r2\x1b[D"}}, {key(KeyCode::Left)}},
        {"IncompleteStringTimesOut", {{"\x1b]11;rgb"}, {"q", 300}}, {ch('q')}},
    };
    // Built once, on the first call, and returned by reference, so both table tests draw on the
    // same rows.
    return kAll;
}

// The two moments at which a caller may collect events. With OnlyAtEnd, next() is first called
// after all reads, so the decoder has to judge the gaps between reads from the times given to
// feed(): an Esc followed 30 ms later by "a" must come out as two keys, although nobody asked in
// between.
enum class Drain { AfterEveryRead, OnlyAtEnd };

// Feeds the reads at their times and collects every event, ending after the timeout.
std::vector<InputEvent> decodeAll(const Case& c, Drain drain) {
    // A new decoder for each run, so bytes held or events settled by one row can't leak into the
    // next.
    KeyDecoder decoder(c.erase);
    // Set before the first feed, because it decides how a sequence ending in R is to be read.
    decoder.expectCursorReport(c.expectCursorReport);
    std::vector<InputEvent> events;
    // Empties the decoder as seen at one moment: next() hands out one event per call, and an empty
    // result means that nothing more is settled at that time.
    auto take = [&](Clock::time_point now) {
        while (auto event = decoder.next(now)) events.push_back(*event);
    };
    // Starts at the clock's zero point; just the differences between times matter to these rows.
    Clock::time_point now{};
    for (const Read& read : c.reads) {
        // Delays add up. The row SplitInThreeAt30msEach feeds at 1, 11, 41 and 71 ms, so each gap
        // is measured from the read before it and not from the first one.
        now += std::chrono::milliseconds(read.afterMs);
        decoder.feed(read.bytes, now);
        // Asks at the very time of the read, so nothing times out here that had not already done
        // so when the bytes arrived.
        if (drain == Drain::AfterEveryRead) take(now);
    }
    // The longer of the two waits, so that a lone Esc, a begun sequence and half a UTF-8 character
    // are all past their time and settle in this last call.
    take(now + KeyDecoder::kSequenceTimeout);
    // Input that can no longer grow must be gone, either as an event or dropped. Bytes still held
    // here would be glued to the user's next key.
    EXPECT_FALSE(decoder.hasPendingBytes());
    return events;
}

// Runs each of its tests once for each row of cases(); the row arrives through GetParam().
class KeyDecoderTable : public ::testing::TestWithParam<Case> {};

TEST_P(KeyDecoderTable, DecodesReadsIntoEvents) {
    EXPECT_EQ(decodeAll(GetParam(), Drain::AfterEveryRead), GetParam().expected);
}

// A caller that reads more than once before asking for events must get the same events.
TEST_P(KeyDecoderTable, SameEventsWhenAskedOnlyAtTheEnd) {
    EXPECT_EQ(decodeAll(GetParam(), Drain::OnlyAtEnd), GetParam().expected);
}

// The generator turns the row's name into part of the test's name, so names in cases() must be
// unique and made of letters, digits and underscores; GoogleTest refuses others.
INSTANTIATE_TEST_SUITE_P(Sequences, KeyDecoderTable, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& param) {
                             return param.param.name;
                         });

// For what a table row can't express: looking at the decoder between two calls. GoogleTest makes a
// new fixture object for each test, so every test begins with an empty decoder.
class KeyDecoderTiming : public ::testing::Test {
protected:
    KeyDecoder decoder{kDel};
    Clock::time_point start{std::chrono::seconds(100)};
};

// The deadline is what a caller can use to know how long to wait for more input. It has to exist
// while the Esc is undecided and vanish as soon as the Esc is handed out; otherwise the caller
// would wake for nothing.
TEST_F(KeyDecoderTiming, EscWaitsExactlyUntilTheDeadline) {
    EXPECT_EQ(decoder.deadline(), std::nullopt);
    decoder.feed("\x1b", start);
    EXPECT_EQ(decoder.deadline(), start + KeyDecoder::kEscapeTimeout);
    EXPECT_TRUE(decoder.hasPendingBytes());
    // The limit itself counts as expired: one millisecond before it the Esc is still held, and
    // exactly at it the Esc is delivered.
    EXPECT_EQ(decoder.next(start + KeyDecoder::kEscapeTimeout - 1ms), std::nullopt);
    EXPECT_EQ(decoder.next(start + KeyDecoder::kEscapeTimeout), ctl(27));
    EXPECT_EQ(decoder.deadline(), std::nullopt);
    EXPECT_FALSE(decoder.hasPendingBytes());
}

// Keeps the waits in a useful range without fixing their values: the short one is felt as a delay
// after each press of Esc, while the long one has to bridge pauses on a slow link.
TEST_F(KeyDecoderTiming, EachWaitIsNamedAndTheLongOneIsAboutAQuarterSecond) {
    EXPECT_LE(KeyDecoder::kEscapeTimeout, 50ms);
    EXPECT_GE(KeyDecoder::kSequenceTimeout, 200ms);
    EXPECT_LE(KeyDecoder::kSequenceTimeout, 300ms);
}

TEST_F(KeyDecoderTiming, ABegunSequenceWaitsLongerThanALoneEsc) {
    struct HeldCase {
        std::string held;
        std::chrono::milliseconds wait;
    };
    // ESC P gets the short wait although it can begin a string, because it is also Alt+P; once
    // more has followed, as in ESC P 1$r, the long wait applies. Two Escs are still just an Esc
    // with Alt, so they wait briefly too.
    const HeldCase held[] = {
        {"\x1b", KeyDecoder::kEscapeTimeout},     {"\x1b\x1b", KeyDecoder::kEscapeTimeout},
        {"\x1bP", KeyDecoder::kEscapeTimeout},    {"\x1b[", KeyDecoder::kSequenceTimeout},
        {"\x1bO", KeyDecoder::kSequenceTimeout},  {"\x1b[1;5", KeyDecoder::kSequenceTimeout},
        {"a\x1b[", KeyDecoder::kSequenceTimeout}, {"\x1bP1$r", KeyDecoder::kSequenceTimeout},
    };
    for (const HeldCase& c : held) {
        KeyDecoder fresh{kDel};
        fresh.feed(c.held, start);
        // Takes out what is already complete, such as the "a" before ESC [, so that the deadline
        // concerns the held rest alone. Asking at the time of the feed lets nothing expire.
        while (fresh.next(start)) {
        }
        // The message leaves out the first byte, mostly an Esc, to stay readable. For the lone Esc
        // the position equals the length, which substr allows and answers with an empty string.
        EXPECT_EQ(fresh.deadline(), start + c.wait) << c.held.substr(1);
    }
}

TEST_F(KeyDecoderTiming, TheTerminalsOwnKeysWinOverTheBuiltInForms) {
    // Rows such as a terminal's own description might supply. Two of them contradict the built-in
    // reading: ESC [ P would be F1, and ESC A would be Alt+A, as the end of this test shows.
    const std::vector<KeyRow> own = {
        {"\x1b[4h", Key::named(KeyCode::Insert)},
        {"\x1b[P", Key::named(KeyCode::Delete)},
        {"\x1b[J", Key::named(KeyCode::End, kCtrl)},
        {"\x1b"
         "A",
         Key::named(KeyCode::Up)},
        {"\x1b[11;5~", Key::function(1, kCtrl)},
    };
    KeyDecoder withOwn{kDel, own};
    // All five own sequences in one read, followed by ESC [ A and ESC O P, which are not in the
    // list: own rows take precedence but don't switch off the built-in forms.
    withOwn.feed(
        "\x1b[4h\x1b[P\x1b[J\x1b"
        "A\x1b[11;5~\x1b[A\x1bOP",
        start);
    std::vector<InputEvent> events;
    while (auto event = withOwn.next(start)) events.push_back(*event);
    EXPECT_EQ(events, (std::vector<InputEvent>{key(KeyCode::Insert), key(KeyCode::Delete),
                                               key(KeyCode::End, kCtrl), key(KeyCode::Up),
                                               fkey(1, kCtrl), key(KeyCode::Up), fkey(1)}));
    // Split in time, the terminal's own sequence is waited for like any other.
    withOwn.feed("\x1b[4", start);
    // 100 ms is past the short wait and within the long one, so an empty result proves that the
    // start of an own sequence gets the long wait.
    EXPECT_EQ(withOwn.next(start + 100ms), std::nullopt);
    withOwn.feed("h", start + 100ms);
    EXPECT_EQ(withOwn.next(start + 100ms), key(KeyCode::Insert));
    // A lone Esc is still a lone Esc after the short wait.
    withOwn.feed("\x1b", start + 1s);
    // Every own row begins with Esc, yet that must not stretch the wait for the key itself, or Esc
    // would feel slow on terminals with a description.
    EXPECT_EQ(withOwn.next(start + 1s + KeyDecoder::kEscapeTimeout), ctl(27));

    // The counterpart without own rows: the same bytes now give F1 and Alt+A, so the results above
    // did come from the list.
    KeyDecoder builtIn{kDel};
    builtIn.feed(
        "\x1b[P\x1b"
        "A",
        start);
    EXPECT_EQ(builtIn.next(start), fkey(1));
    EXPECT_EQ(builtIn.next(start), ch('A', kAlt));
}

// Each read starts the wait afresh. The second one comes at 20 ms, so the deadline moves to 20 ms
// plus the long wait; counting from the first byte would cut off a sequence that trickles in
// slowly.
TEST_F(KeyDecoderTiming, DeadlineCountsFromTheLastRead) {
    decoder.feed("\x1b[1", start);
    decoder.feed(";5", start + 20ms);
    EXPECT_EQ(decoder.deadline(), start + 20ms + KeyDecoder::kSequenceTimeout);
    // Asking too early must leave the held bytes alone: the D fed next still completes ESC [ 1;5D,
    // which is Ctrl+Left.
    EXPECT_EQ(decoder.next(start + 30ms), std::nullopt);
    decoder.feed("D", start + 40ms);
    EXPECT_EQ(decoder.next(start + 40ms), key(KeyCode::Left, kCtrl));
}

// With no bytes left undecided there must be no deadline, even right after a sequence that began
// with Esc.
TEST_F(KeyDecoderTiming, CompleteKeysNeedNoDeadline) {
    decoder.feed("a\x1b[A", start);
    EXPECT_EQ(decoder.next(start), ch('a'));
    EXPECT_EQ(decoder.next(start), key(KeyCode::Up));
    EXPECT_EQ(decoder.next(start), std::nullopt);
    EXPECT_EQ(decoder.deadline(), std::nullopt);
}

TEST_F(KeyDecoderTiming, ClearDropsHeldBytesAndSettledEvents) {
    decoder.feed("\x1b", start);
    // Fills both stores at once: the Esc, "a" and "b" are settled events waiting to be fetched,
    // while ESC [ is held as an unfinished sequence. The 50 ms are the upper limit set for the
    // short wait above, so the first Esc has expired.
    decoder.feed("ab\x1b[", start + 50ms);  // settles the first Esc
    decoder.clear();
    EXPECT_FALSE(decoder.hasPendingBytes());
    EXPECT_EQ(decoder.deadline(), std::nullopt);
    // Asked a second later, when a surviving ESC [ would have timed out and shown up as Alt+[.
    EXPECT_EQ(decoder.next(start + 1s), std::nullopt);
    decoder.feed("[B", start + 2s);  // no trace of the dropped ESC [
    EXPECT_EQ(decoder.next(start + 2s), ch('['));
    EXPECT_EQ(decoder.next(start + 2s), ch('B'));
}

// The same final letter R serves the cursor report and F3 with modifiers. Switching the
// expectation off must take effect at once: 3;7 was a position, and 1;2 is then F3 with Shift,
// since 2 minus 1 is the Shift bit.
TEST_F(KeyDecoderTiming, CursorReportOnlyWhileAsked) {
    decoder.expectCursorReport(true);
    decoder.feed("\x1b[3;7R", start);
    EXPECT_EQ(decoder.next(start), cursorAt(3, 7));
    decoder.expectCursorReport(false);
    decoder.feed("\x1b[1;2R", start);
    EXPECT_EQ(decoder.next(start), fkey(3, kShift));
}

// Every form a built-in row stands for, and near misses that are no key:
// written out by hand, as a terminal's manual gives them.
TEST(BuiltInKey, EachFormOfARowAndNothingBesideThem) {
    struct FormCase {
        const char* sequence;
        // Empty where the bytes are not a built-in key.
        std::optional<Key> key;
    };
    const Key home = Key::named(KeyCode::Home);
    const Key insert = Key::named(KeyCode::Insert);
    const Key up = Key::named(KeyCode::Up);
    // The near misses mark the limits of each form. The number must match as written, so 02 is not
    // 2; the modifier is a single digit from 1 to 8; the suffixes $, ^ and @ already carry a
    // modifier and accept no second one; a letter key takes 1 as its first number, so 2;5A fails;
    // and the keypad forms after ESC O take no modifier. A sequence without its final byte is no
    // key either.
    const std::vector<FormCase> cases{
        {"\x1b[2~", insert},
        {"\x1b[2;5~", Key::named(KeyCode::Insert, mod::kCtrl)},
        {"\x1b[2;8~", Key::named(KeyCode::Insert, mod::kShift | mod::kAlt | mod::kCtrl)},
        {"\x1b[2;1~", insert},
        {"\x1b[2$", Key::named(KeyCode::Insert, mod::kShift)},
        {"\x1b[2^", Key::named(KeyCode::Insert, mod::kCtrl)},
        {"\x1b[2@", Key::named(KeyCode::Insert, mod::kShift | mod::kCtrl)},
        {"\x1b[1~", home},
        {"\x1b[24~", Key::function(12)},
        {"\x1b[A", up},
        {"\x1b[1;3A", Key::named(KeyCode::Up, mod::kAlt)},
        {"\x1bOA", up},
        {"\x1bO5A", Key::named(KeyCode::Up, mod::kCtrl)},
        {"\x1bO1;2P", Key::function(1, mod::kShift)},
        {"\x1bOM", Key::control(13)},
        {"\x1bOp", Key::character('0')},
        {"\x1b[214z", home},
        {"\x1b[224;2z", Key::function(1, mod::kShift)},
        {"\x1b[Z", Key::control(9, mod::kShift)},
        {"\x1bOa", Key::named(KeyCode::Up, mod::kCtrl)},
        {"\x1b[[A", Key::function(1)},
        // Near misses.
        {"\x1b[02~", std::nullopt},
        {"\x1b[9~", std::nullopt},
        {"\x1b[2;9~", std::nullopt},
        {"\x1b[2;0~", std::nullopt},
        {"\x1b[2;5$", std::nullopt},
        {"\x1b[2;~", std::nullopt},
        {"\x1b[2;55~", std::nullopt},
        {"\x1b[2;5;5~", std::nullopt},
        {"\x1b[2;5A", std::nullopt},
        {"\x1b[1;5", std::nullopt},
        {"\x1b[5z", std::nullopt},
        {"\x1bO1;2M", std::nullopt},
        {"\x1bO5p", std::nullopt},
        {"\x1b[p", std::nullopt},
        {"\x1bOZ", std::nullopt},
        {"\x1b[", std::nullopt},
        {"A", std::nullopt},
    };
    for (const FormCase& c : cases) {
        // Names the failing row without its first byte, which is an Esc in every row but the last;
        // that row, "A", is traced as empty text.
        SCOPED_TRACE(std::string(c.sequence).substr(1));
        // builtInKey() has to account for the whole string. Timing, own rows and awaited answers
        // play no part here, so a failure points to the built-in forms themselves.
        EXPECT_EQ(builtInKey(c.sequence), c.key);
    }
}

}  // namespace
}  // namespace tav
