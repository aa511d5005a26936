/*
 * Checks what profileFor makes of a terminal's facts and its terminfo entry: colour support,
 * cursor shapes, key rows, refusals, and the bytes for start, release and crash. Entries come from
 * the machine's terminfo directories or are assembled byte by byte here, and both kinds pass
 * through TerminfoEntry::parse before they reach profileFor. Keys are checked either as rows or by
 * feeding bytes to a KeyDecoder that holds the profile's rows. Several checks are passed over when
 * the machine has no entry, so a passing run covers less there.
 */
#include "terminal/TerminalProfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "terminal/KeySequences.h"

namespace tav {
namespace {

// Entries are filed under their first letter, so "linux" is looked up as l/linux. The first file
// that opens decides: if it does not parse, the result is nullopt and the later directories are
// not tried. Callers therefore cannot tell a missing file from an unreadable one.
std::optional<TerminfoEntry> machineEntry(const std::string& name) {
    for (const char* dir : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
        std::ifstream in(std::filesystem::path(dir) / name.substr(0, 1) / name, std::ios::binary);
        if (!in) continue;
        std::stringstream bytes;
        bytes << in.rdbuf();
        return TerminfoEntry::parse(bytes.str());
    }
    return std::nullopt;
}

TerminalFacts facts(std::optional<std::string> term, std::string colorTerm = "") {
    TerminalFacts f;
    f.term = std::move(term);
    f.colorTerm = std::move(colorTerm);
    return f;
}

// The search compares whole rows, so the same sequence bound to another key or other modifiers
// does not count. The rows are held in one local vector so that begin and end belong to the same
// object.
bool hasKey(const TerminalProfile& profile, std::string_view sequence, Key key) {
    const std::vector<KeyRow> keys = profile.ownKeys();
    return std::find(keys.begin(), keys.end(), KeyRow{std::string(sequence), key}) != keys.end();
}

// The events `bytes` decode into with the profile's keys, once no more come.
std::vector<InputEvent> decodeWith(const TerminalProfile& profile, const std::string& bytes) {
    KeyDecoder decoder(0x7F, profile.ownKeys());
    // Time is handed to the decoder, so nothing here waits. The bytes arrive at the clock's epoch
    // and are read as of two seconds later, when an unfinished sequence such as a lone ESC no
    // longer has a reason to be held back.
    const KeyDecoder::Clock::time_point now{};
    decoder.feed(bytes, now);
    std::vector<InputEvent> events;
    while (auto event = decoder.next(now + std::chrono::seconds(2))) events.push_back(*event);
    return events;
}

// The whole event list must be this one key: a sequence that falls apart into several events
// fails, even if the key is among them.
bool decodesAs(const TerminalProfile& profile, const std::string& bytes, Key key) {
    return decodeWith(profile, bytes) == std::vector<InputEvent>{InputEvent::ofKey(key)};
}

TEST(TerminalProfile, WithoutTermOrEntryTheBuiltInBehaviour) {
    // An unset TERM and a name without a description must give the same profile. A missing
    // description is not a reason to refuse the terminal.
    for (const auto& term : {std::optional<std::string>{}, std::optional<std::string>{"nosuch"}}) {
        const TerminalProfile p = profileFor(facts(term, "truecolor"), std::nullopt);
        EXPECT_FALSE(p.problem);
        EXPECT_TRUE(p.trueColor);
        EXPECT_TRUE(p.eraseInColor);
        EXPECT_EQ(p.shapes.block, "\x1b[2 q");
        EXPECT_FALSE(p.cursorColorSet);
        EXPECT_TRUE(p.ownKeys().empty());
        EXPECT_EQ(p.startBytes(), "\x1b=");  // the keypad in application mode all the same
        EXPECT_EQ(p.releaseBytes(), "\x1b>");
    }
}

TEST(TerminalProfile, TerminalsThatCannotPlaceTheCursorAreNamed) {
    // On a machine without the entry this passes nullopt, and the same message is still expected,
    // so the name "dumb" has to be enough by itself.
    const auto dumb = profileFor(facts("dumb"), machineEntry("dumb"));
    ASSERT_TRUE(dumb.problem);
    EXPECT_NE(dumb.problem->find("\"dumb\" cannot place the cursor"), std::string::npos);
    EXPECT_FALSE(profileFor(facts("dumb"), std::nullopt).problem == std::nullopt);

    // An entry without cup, and a hard-copy one, made by hand.
    auto entryWith = [](const std::string& flagsAndCup) {
        // The argument picks what the entry holds: "cup" gives it only the cursor string, "hc"
        // only the hard-copy flag, and the empty string neither.
        std::string bytes;
        // Numbers in a terminfo file are stored low byte first. A value of -1 becomes FF FF, which
        // marks an absent string.
        auto put16 = [&bytes](int v) {
            bytes += static_cast<char>(v & 0xFF);
            bytes += static_cast<char>((v >> 8) & 0xFF);
        };
        const bool hardCopy = flagsAndCup == "hc";
        // The NUL is appended by hand because a std::string made from a literal leaves out the
        // literal's own terminator, and the string table needs it.
        const std::string table =
            flagsAndCup == "cup" ? std::string("\x1b[%i%p1%d;%p2%dH") + '\0' : "";
        put16(0432);
        put16(2);                       // "x" and its NUL
        put16(hardCopy ? 8 : 0);        // flags up to hc (index 7)
        put16(0);                       // numbers
        put16(table.empty() ? 0 : 11);  // strings up to cup (index 10)
        put16(static_cast<int>(table.size()));
        // The length is given because a constructor taking just the literal would stop at the
        // first NUL. Header (12), names (2) and flags (0 or 8) add up to an even offset, so no
        // padding byte is needed before the offsets.
        bytes += std::string("x\0", 2);
        if (hardCopy) bytes += std::string("\0\0\0\0\0\0\0\1", 8);
        // Ten absent strings come first, then cup at offset 0, the start of the table.
        for (int i = 0; i < (table.empty() ? 0 : 11); ++i) put16(i == 10 ? 0 : -1);
        bytes += table;
        return TerminfoEntry::parse(bytes);
    };
    // Were the bytes malformed, parse would give nullopt, and profileFor would treat "x" as a
    // terminal without description. The next check would then pass without having looked at cup.
    ASSERT_TRUE(entryWith("cup"));
    EXPECT_FALSE(profileFor(facts("x"), entryWith("cup")).problem);
    const auto noCup = profileFor(facts("x"), entryWith(""));
    ASSERT_TRUE(noCup.problem);
    EXPECT_NE(noCup.problem->find("cannot place the cursor"), std::string::npos);
    // This entry lacks cup too, yet the message has to mention hard-copy: that reason must not be
    // hidden behind the missing cursor string.
    const auto hardCopy = profileFor(facts("x"), entryWith("hc"));
    ASSERT_TRUE(hardCopy.problem);
    EXPECT_NE(hardCopy.problem->find("hard-copy"), std::string::npos);
}

TEST(TerminalProfile, NoTrueColorIntoGnuScreen) {
    struct Case {
        const char* what;
        std::string term;
        bool sty;
        bool tmux;
        bool trueColor;
    };
    // STY alone rules true colour out, and tmux alone allows it even under TERM=screen. With both
    // set, TERM tells which one is innermost: "tmux-256color" keeps true colour, a name starting
    // with "screen" loses it.
    const Case cases[] = {
        {"screen's TERM", "screen", false, false, false},
        {"screen-256color", "screen-256color", false, false, false},
        {"STY with another TERM", "xterm-256color", true, false, false},
        {"tmux under TERM=screen", "screen", false, true, true},
        {"tmux inside screen", "tmux-256color", true, true, true},
        {"screen inside tmux", "screen.xterm-256color", true, true, false},
        {"screen or tmux, both set", "screen", true, true, false},
        {"xterm", "xterm-256color", false, false, true},
    };
    for (const Case& c : cases) {
        // COLORTERM claims true colour in each row, so a false result can come only from the
        // screen rules.
        TerminalFacts f = facts(c.term, "truecolor");
        f.screenSession = c.sty;
        f.insideTmux = c.tmux;
        EXPECT_EQ(profileFor(f, std::nullopt).trueColor, c.trueColor) << c.what;
    }
}

TEST(TerminalProfile, FromTheMachinesEntries) {
    const auto screenEntry = machineEntry("screen");
    const auto xtermEntry = machineEntry("xterm-256color");
    const auto linuxEntry = machineEntry("linux");
    if (!screenEntry || !xtermEntry || !linuxEntry) GTEST_SKIP() << "terminfo entries missing";

    const auto screen = profileFor(facts("screen"), screenEntry);
    EXPECT_FALSE(screen.eraseInColor);
    EXPECT_FALSE(screen.cursorColorSet);
    EXPECT_FALSE(screen.altAsEscape);
    // ESC[?1h and ESC= switch cursor keys and keypad to application mode, and the release bytes
    // undo them with ESC[?1l and ESC>.
    EXPECT_EQ(screen.startBytes(), "\x1b[?1h\x1b=");
    EXPECT_EQ(screen.releaseBytes(), "\x1b[?1l\x1b>");

    const auto xterm = profileFor(facts("xterm-256color"), xtermEntry);
    EXPECT_TRUE(xterm.eraseInColor);
    EXPECT_EQ(xterm.cursorColorSet, "\x1b]12;%p1%s\a");
    EXPECT_TRUE(xterm.altAsEscape);
    // Mode 1036 is saved with "s" before it is set with "h", and the release restores it with "r".
    // The order matters: saving after setting would bring back the changed state instead of the
    // user's own.
    EXPECT_EQ(xterm.startBytes(), "\x1b[?1h\x1b=\x1b[?1036s\x1b[?1036h");
    EXPECT_EQ(xterm.releaseBytes(), "\x1b[?1l\x1b>\x1b[?1036r\x1b]112\a");
    EXPECT_EQ(xterm.cursorColorBytes("#ffff55"), "\x1b]12;#ffff55\a");
    EXPECT_TRUE(decodesAs(xterm, "\x1b[1;5A", Key::named(KeyCode::Up, mod::kCtrl)));      // kUP5
    EXPECT_TRUE(decodesAs(xterm, "\x1b[3;5~", Key::named(KeyCode::Delete, mod::kCtrl)));  // kDC5
    // In application mode the keypad's Enter sends ESC O M. It must arrive as control 13, the
    // carriage return.
    EXPECT_TRUE(decodesAs(xterm, "\x1bOM", Key::control(13)));                            // kent
    EXPECT_TRUE(decodesAs(xterm, "\x1b[Z", Key::control(9, mod::kShift)));                // kcbt
    EXPECT_TRUE(decodesAs(xterm, "\x1b[24~", Key::function(12)));
    // What the built-in table knows it decides; only the rest become rows.
    for (const KeyRow& row : xterm.ownKeys())
        EXPECT_FALSE(builtInKey(row.sequence)) << row.sequence;

    const auto console = profileFor(facts("linux"), linuxEntry);
    EXPECT_FALSE(console.cursorColorSet);
    EXPECT_FALSE(console.altAsEscape);
    EXPECT_TRUE(decodesAs(console, "\x1b[[A", Key::function(1)));
    EXPECT_TRUE(hasKey(console, "\x1b\t", Key::control(9, mod::kShift)));  // kcbt, not Alt-Tab
    // Keys that are single bytes (kbs) never become rows: they are typed characters.
    for (const KeyRow& row : console.ownKeys()) EXPECT_GE(row.sequence.size(), 2u);
}

TEST(TerminalProfile, StsKeysOutsideKeypadMode) {
    // There is no skip here: without a machine entry the rows must still follow from the name
    // st-256color.
    const auto st = profileFor(facts("st-256color"), machineEntry("st-256color"));
    EXPECT_TRUE(hasKey(st, "\x1b[4h", Key::named(KeyCode::Insert)));
    EXPECT_TRUE(hasKey(st, "\x1b[P", Key::named(KeyCode::Delete)));
    EXPECT_TRUE(hasKey(st, "\x1b[J", Key::named(KeyCode::End, mod::kCtrl)));
    // The counter-check: a row added for all terminals alike would pass the lines above but fail
    // here.
    EXPECT_FALSE(
        hasKey(profileFor(facts("xterm"), std::nullopt), "\x1b[P", Key::named(KeyCode::Delete)));
}

// A hand-made entry holding only cup (string index 10).
std::optional<TerminfoEntry> entryWithCup(const std::string& cup) {
    std::string bytes;
    auto put16 = [&bytes](int v) {
        bytes += static_cast<char>(v & 0xFF);
        bytes += static_cast<char>((v >> 8) & 0xFF);
    };
    put16(0432);
    put16(2);
    put16(0);
    put16(0);
    put16(11);
    // The size counts the NUL that is appended to cup below. The 12 header bytes and 2 name bytes
    // end at an even offset, so the string offsets follow without padding.
    put16(static_cast<int>(cup.size() + 1));
    bytes += std::string("x\0", 2);
    for (int i = 0; i < 11; ++i) put16(i == 10 ? 0 : -1);
    bytes += cup + '\0';
    return TerminfoEntry::parse(bytes);
}

// The display places the cursor with CSI row ; column H: a terminal that
// takes another form is refused as one that cannot place it at all.
TEST(TerminalProfile, OnlyAnsiCursorAddressingIsTaken) {
    struct Case {
        const char* what;
        std::string cup;
        bool taken;
    };
    // %i raises both parameters by one, which CSI H needs because it counts from 1; without it row
    // 0 would be sent as 0. $<5> is terminfo's notation for a delay and no part of the sequence,
    // and 0x9b is the one-byte form of ESC [.
    const Case cases[] = {
        {"ANSI", "\x1b[%i%p1%d;%p2%dH", true},
        {"ANSI with padding", "\x1b[%i%p1%d;%p2%dH$<5>", true},
        {"8-bit CSI", "\x9b%i%p1%d;%p2%dH", true},
        {"HVP", "\x1b[%i%p1%d;%p2%df", true},
        {"fixed-width digits, not evaluated", "\x1b[%i%p1%2d;%p2%2dH", true},
        {"vt52", "\x1bY%p1%' '%+%c%p2%' '%+%c", false},
        {"adm3a", "\x1b=%p1%' '%+%c%p2%' '%+%c", false},
        {"rows from 0", "\x1b[%p1%d;%p2%dH", false},
        {"another final byte", "\x1b[%i%p1%d;%p2%dx", false},
        {"column first", "\x1b[%i%p2%d;%p1%dH", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto entry = entryWithCup(c.cup);
        ASSERT_TRUE(entry);
        const auto profile = profileFor(facts("x"), entry);
        EXPECT_EQ(!profile.problem, c.taken);
        if (!c.taken) {
            // The expectation above does not stop the test, so this assertion guards the
            // dereference that follows.
            ASSERT_TRUE(profile.problem);
            EXPECT_NE(profile.problem->find("\"x\" does not place the cursor the ANSI way"),
                      std::string::npos);
        }
    }
    for (const char* term : {"vt52", "adm3a"}) {
        const auto entry = machineEntry(term);
        if (!entry) continue;
        // The real descriptions may be refused for another reason than the hand-made ones, so any
        // problem will do.
        EXPECT_TRUE(profileFor(facts(term), entry).problem) << term;
    }
}

// Every row of the terminals' own key table decodes with the keys of its
// description as the row says.
TEST(TerminalProfile, TheDescriptionsKeysDecodeAsTheTerminalSendsThem) {
    int checked = 0;
    for (const auto& row : test::terminalKeySequences()) {
        const auto entry = machineEntry(row.term);
        if (!entry) continue;
        ++checked;
        SCOPED_TRACE(std::string(row.term) + " " + row.name);
        EXPECT_EQ(decodeWith(profileFor(facts(row.term), entry), row.bytes),
                  std::vector<InputEvent>{row.event});
    }
    // Without a single entry the loop has compared nothing, and the test would otherwise count as
    // passed.
    if (checked == 0) GTEST_SKIP() << "terminfo entries missing";
}

// Each terminal's quirks as the byte strings the display and the crash path
// send: the cursor's shapes, the shape put back, and what a normal end and a
// crash give back. A new quirk is a new row.
TEST(TerminalProfile, TheBytesEachTerminalIsSent) {
    struct Row {
        const char* term;
        bool described;  // read with the machine's description
        std::string block;
        std::string underline;
        std::string ownShape;      // given back when the terminal told none
        std::string toldShapeOf3;  // given back when it told 3
        std::string release;
        std::string crash;  // after it told 3
    };
    const std::string xtermRelease = "\x1b[?1l\x1b>\x1b[?1036r\x1b]112\a";
    // The crash string is made up of an attribute reset, the cursor made visible, the shape for
    // the told 3, the release bytes and a line break. For screen that is ESC[m, ESC[?25h, ESC[3 q,
    // ESC[?1l ESC>, CR LF. The two linux rows expect equal bytes, so that quirk hangs on the name
    // and not on the description.
    const Row rows[] = {
        {"nosuch", false, "\x1b[2 q", "\x1b[4 q", "\x1b[0 q", "\x1b[3 q", "\x1b>",
         "\x1b[m\x1b[?25h\x1b[3 q\x1b>\r\n"},
        // Ss and Se: Se is xterm's steady block
        {"xterm-256color", true, "\x1b[2 q", "\x1b[4 q", "\x1b[2 q", "\x1b[3 q", xtermRelease,
         "\x1b[m\x1b[?25h\x1b[3 q" + xtermRelease + "\r\n"},
        {"screen", true, "\x1b[2 q", "\x1b[4 q", "\x1b[0 q", "\x1b[3 q", "\x1b[?1l\x1b>",
         "\x1b[m\x1b[?25h\x1b[3 q\x1b[?1l\x1b>\r\n"},
        {"rxvt-unicode", true, "\x1b[2 q", "\x1b[4 q", "\x1b[0 q", "\x1b[3 q", "\x1b>",
         "\x1b[m\x1b[?25h\x1b[3 q\x1b>\r\n"},
        // cursor sizes, no question, no DECSCUSR even after a crash
        {"linux", true, "\x1b[?4c", "\x1b[?2c", "\x1b[?0c", "\x1b[?0c", "\x1b>",
         "\x1b[m\x1b[?25h\x1b[?0c\x1b>\r\n"},
        {"linux", false, "\x1b[?4c", "\x1b[?2c", "\x1b[?0c", "\x1b[?0c", "\x1b>",
         "\x1b[m\x1b[?25h\x1b[?0c\x1b>\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.term) + (row.described ? " described" : ""));
        std::optional<TerminfoEntry> entry;
        if (row.described) {
            entry = machineEntry(row.term);
            // Rows without a description still run, so the test checks something on any machine.
            if (!entry) continue;
        }
        const TerminalProfile p = profileFor(facts(row.term), entry);
        EXPECT_EQ(p.shapes.block, row.block);
        EXPECT_EQ(p.shapes.underline, row.underline);
        EXPECT_EQ(p.shapes.startShape(""), row.ownShape);
        EXPECT_EQ(p.shapes.startShape("3"), row.toldShapeOf3);
        EXPECT_EQ(p.releaseBytes(), row.release);
        EXPECT_EQ(p.crashRestoreBytes("3"), row.crash);
    }
}

// A told shape is sent back only as the number it is.
TEST(TerminalProfile, OnlyAToldNumberIsSentBack) {
    // The told text ends up inside an escape sequence. Anything but a short run of digits would
    // change what the terminal reads, so it falls back to shape 0.
    const CursorShapeBytes shapes;
    EXPECT_EQ(shapes.startShape("12"), "\x1b[12 q");
    for (const char* odd : {"", "2;1", "x", "1234", " 2"}) {
        EXPECT_EQ(shapes.startShape(odd), "\x1b[0 q") << odd;
    }
    CursorShapeBytes noQuestion;
    // With told empty even a plain number is ignored and own comes back, as in the linux rows,
    // where a told 3 still yields ESC[?0c.
    noQuestion.told.clear();
    EXPECT_EQ(noQuestion.startShape("2"), noQuestion.own);
}

}  // namespace
}  // namespace tav
