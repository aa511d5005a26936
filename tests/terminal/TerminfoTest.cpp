/*
 * Reads compiled terminfo entries with TerminfoEntry::parse and expands capability strings with
 * expandParameters, comparing both with known results. Entries come from three sources:
 * HandMadeEntry writes them byte by byte, the machine's directories supply real ones, and tic
 * compiles one from generated source. Hand-made bytes are also cut, overwritten and given bad
 * offsets to show that damage ends in no entry instead of a crash. The reader keeps just the
 * capabilities it is asked for, so most tests pass the shared list from looked(), which must name
 * whatever they query.
 */
#include "terminal/Terminfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace tav {
namespace {

namespace fs = std::filesystem;

// The reader keeps only what it is asked for: these tests ask for the
// capabilities they look at. The names stay here, where the lists point.
class Wanting {
public:
    // Takes the names by value and sorts its own copies, so callers may list them in any order and
    // their vectors stay as they were.
    Wanting(std::vector<std::string> flags, std::vector<std::string> numbers,
            std::vector<std::string> texts)
        : names_{std::move(flags), std::move(numbers), std::move(texts)} {
        for (std::size_t kind = 0; kind < names_.size(); ++kind) {
            std::sort(names_[kind].begin(), names_[kind].end());
            // The views are taken after the sort. Sorting moves characters between the strings, so
            // a view made earlier could end up showing another name.
            views_[kind].assign(names_[kind].begin(), names_[kind].end());
        }
        wanted_ = {views_[0], views_[1], views_[2]};
    }
    // A copied view would still point into the first object's strings and dangle once that object
    // is gone. Declaring the copy operations also keeps the compiler from generating moves.
    Wanting(const Wanting&) = delete;
    Wanting& operator=(const Wanting&) = delete;
    const TerminfoWanted& wanted() const { return wanted_; }

private:
    // Index 0 holds the flags, 1 the numbers and 2 the texts, the order in which wanted_ is
    // filled.
    std::array<std::vector<std::string>, 3> names_;
    std::array<std::vector<std::string_view>, 3> views_;
    TerminfoWanted wanted_;
};
// The list is a local static, built on the first call and kept until the program ends, so the
// returned reference stays valid. It also names capabilities the sample entry lacks, such as bw
// and kcuu1, so that absence can be tested.
const TerminfoWanted& looked() {
    static const Wanting kLooked(
        {"am", "bce", "bw", "hc", "XT"}, {"colors", "cols", "it", "lines", "pairs", "U8"},
        {"cbt", "cr", "cup", "kcuu1", "khome", "kUP5", "kDC5", "Cs", "Cr"});
    return kLooked.wanted();
}

// A compiled entry written the way the file format describes it, byte by
// byte, independent of the reader: header, names, flags, (pad), numbers,
// string offsets, string table, and optionally the extended section.
struct HandMadeEntry {
    int numberSize = 2;  // 2: the legacy format, 4: the extended-number format
    // Names are separated by "|", the last being the description. bytes() adds the closing NUL and
    // counts it in the header.
    std::string names = "test|a hand-made entry";
    // In the standard section a capability is known by its position alone: the index in flags,
    // numbers or texts says which one it is. A flag byte is 1 when set, 0 when absent and -2 when
    // cancelled.
    std::vector<int> flags;
    std::vector<int> numbers;
    // An empty optional keeps its place in the list and is written as offset -1, so the later
    // strings stay at their index.
    std::vector<std::optional<std::string>> texts;
    // Extended: (name, value) pairs.
    std::vector<std::string> extendedFlags;
    // Extended capabilities have no fixed position, so each value travels with its name.
    std::vector<std::pair<std::string, int>> extendedNumbers;
    std::vector<std::pair<std::string, std::string>> extendedTexts;

    // Writes the low byte first and drops whatever exceeds 16 bits: 100000 (0x186A0) would be
    // stored as A0 86. A value of -1 becomes FF FF.
    static void put16(std::string& out, int value) {
        out += static_cast<char>(value & 0xFF);
        out += static_cast<char>((value >> 8) & 0xFF);
    }
    void putNumber(std::string& out, int value) const {
        put16(out, value);
        // The wide format adds the upper half after the lower one, so 100000 becomes A0 86 01 00
        // and -1 becomes four FF bytes.
        if (numberSize == 4) put16(out, value >> 16);
    }
    // Evenness is measured from the start of the file, which works because out holds the entry
    // from its first byte.
    static void pad(std::string& out) {
        if (out.size() % 2 != 0) out += '\0';
    }

    std::string bytes() const {
        std::string table;
        std::vector<int> offsets;
        for (const auto& text : texts) {
            if (!text) {
                offsets.push_back(-1);
                continue;
            }
            // The offset is taken before the text is appended, so it points at the text's first
            // byte, counted from the start of the table.
            offsets.push_back(static_cast<int>(table.size()));
            table += *text;
            table += '\0';
        }
        std::string out;
        // Octal 0432 is 0x011A, stored as 1A 01, and octal 01036 is 0x021E, stored as 1E 02. The
        // magic number tells the reader how wide the numbers are.
        put16(out, numberSize == 2 ? 0432 : 01036);
        put16(out, static_cast<int>(names.size() + 1));
        put16(out, static_cast<int>(flags.size()));
        put16(out, static_cast<int>(numbers.size()));
        // Absent strings are counted too, since each has its slot in the offset list.
        put16(out, static_cast<int>(texts.size()));
        put16(out, static_cast<int>(table.size()));
        out += names;
        out += '\0';
        for (int f : flags) out += static_cast<char>(f);
        // Numbers must start at an even offset. In the sample entry 12 header bytes, 23 for the
        // names and 29 flags make 64, so nothing is added; shorter names can make it necessary.
        pad(out);
        for (int n : numbers) putNumber(out, n);
        for (int o : offsets) put16(out, o);
        out += table;
        // The return comes before the padding, so an entry without extended capabilities ends
        // right after its string table.
        if (extendedFlags.empty() && extendedNumbers.empty() && extendedTexts.empty()) return out;

        pad(out);
        std::string values;
        std::vector<int> valueOffsets;
        for (const auto& [name, value] : extendedTexts) {
            valueOffsets.push_back(static_cast<int>(values.size()));
            values += value + '\0';
        }
        std::string nameTable;
        std::vector<int> nameOffsets;
        auto addName = [&](const std::string& name) {
            // Name offsets count from the start of the name table, not from the start of the
            // joined table written at the end. The sample's names XT, U8, kUP5 and Cs get 0, 3, 6
            // and 11.
            nameOffsets.push_back(static_cast<int>(nameTable.size()));
            nameTable += name + '\0';
        };
        // The names must follow the order of the values: flags, numbers, then texts. The position
        // in this list is the sole link between a name and its value.
        for (const auto& name : extendedFlags) addName(name);
        for (const auto& [name, value] : extendedNumbers) addName(name);
        for (const auto& [name, value] : extendedTexts) addName(name);
        put16(out, static_cast<int>(extendedFlags.size()));
        put16(out, static_cast<int>(extendedNumbers.size()));
        put16(out, static_cast<int>(extendedTexts.size()));
        // One offset for each text value and one for each name: the sample has 2 texts and 4
        // names, which gives 6.
        put16(out, static_cast<int>(extendedTexts.size() + nameOffsets.size()));
        // The size covers both halves of the joined table: 19 bytes of values and 14 of names in
        // the sample, 33 together.
        put16(out, static_cast<int>(values.size() + nameTable.size()));
        for (std::size_t i = 0; i < extendedFlags.size(); ++i) out += '\1';
        // The extended flags are single bytes as well, so an odd number of them would leave the
        // numbers misaligned.
        pad(out);
        for (const auto& [name, value] : extendedNumbers) putNumber(out, value);
        for (int o : valueOffsets) put16(out, o);
        for (int o : nameOffsets) put16(out, o);
        // Values come first and names second, matching the order of the two offset lists above.
        out += values + nameTable;
        return out;
    }
};

// Flags: bw am xsb xhp xenl eo gn hc km hs in da db mir msgr os eslok xt hz
// ul xon nxon mc5i chts nrrmc npc ndscr ccc bce (index 28).
HandMadeEntry sampleEntry(int numberSize) {
    HandMadeEntry entry;
    entry.numberSize = numberSize;
    // 29 flags reach just as far as bce at index 28.
    entry.flags.assign(29, 0);
    entry.flags[1] = 1;            // am
    entry.flags[28] = 1;           // bce
    entry.flags[7] = -2;           // hc, cancelled
    entry.numbers = {80, -1, 25};  // cols, it absent, lines
    // cbt bel cr csr tbc clear el ed hpa cmdch cup
    entry.texts = {"\x1b[Z",
                   "\a",
                   std::nullopt,
                   std::nullopt,
                   std::nullopt,
                   "\x1b[H\x1b[2J",
                   std::nullopt,
                   std::nullopt,
                   std::nullopt,
                   std::nullopt,
                   "\x1b[%i%p1%d;%p2%dH"};
    entry.extendedFlags = {"XT"};
    entry.extendedNumbers = {{"U8", 1}};
    entry.extendedTexts = {{"kUP5", "\x1b[1;5A"}, {"Cs", "\x1b]12;%p1%s\a"}};
    return entry;
}

TEST(TerminfoReader, ReadsHandMadeEntriesInBothFormats) {
    for (const int numberSize : {2, 4}) {
        SCOPED_TRACE(numberSize);
        HandMadeEntry made = sampleEntry(numberSize);
        // The first number is cols. 100000 does not fit into 16 bits, so reading it back proves
        // that all four bytes are used.
        if (numberSize == 4) made.numbers[0] = 100000;  // only the wide format holds it
        const auto entry = TerminfoEntry::parse(made.bytes(), looked());
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->names(), (std::vector<std::string>{"test", "a hand-made entry"}));
        EXPECT_TRUE(entry->flag("am"));
        EXPECT_TRUE(entry->flag("bce"));
        EXPECT_FALSE(entry->flag("hc"));  // cancelled
        EXPECT_FALSE(entry->flag("bw"));
        EXPECT_EQ(entry->number("cols"), numberSize == 4 ? 100000 : 80);
        // The stored -1 must come back as no value, not as the number -1.
        EXPECT_EQ(entry->number("it"), std::nullopt);
        EXPECT_EQ(entry->number("lines"), 25);
        EXPECT_EQ(entry->text("cbt"), "\x1b[Z");
        EXPECT_EQ(entry->text("cr"), std::nullopt);
        EXPECT_EQ(entry->text("cup"), "\x1b[%i%p1%d;%p2%dH");
        EXPECT_EQ(entry->text("kcuu1"), std::nullopt);  // beyond the file's count
        EXPECT_TRUE(entry->flag("XT"));
        EXPECT_EQ(entry->number("U8"), 1);
        EXPECT_EQ(entry->text("kUP5"), "\x1b[1;5A");
        EXPECT_EQ(entry->text("Cs"), "\x1b]12;%p1%s\a");
    }
}

TEST(TerminfoReader, OddNamesAndFlagsArePaddedBeforeTheNumbers) {
    HandMadeEntry made;
    // 12 header bytes and 3 name bytes end at 15, so one padding byte moves the number to 16. A
    // reader that ignored it would take 00 84 for the number instead of 84 00, which is 132.
    made.names = "ab";  // 3 bytes with the NUL; with 0 flags the numbers start at an odd offset
    made.numbers = {132};
    const auto entry = TerminfoEntry::parse(made.bytes(), looked());
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->number("cols"), 132);
}

TEST(TerminfoReader, TruncatedFilesAreNoEntry) {
    for (const int numberSize : {2, 4}) {
        const std::string whole = sampleEntry(numberSize).bytes();
        HandMadeEntry standardOnly = sampleEntry(numberSize);
        standardOnly.extendedFlags.clear();
        standardOnly.extendedNumbers.clear();
        standardOnly.extendedTexts.clear();
        // The standard part is 123 bytes long in the legacy format and 129 in the wide one. Both
        // are odd, so a padding byte follows before the extended section, and a file cut just
        // after that byte also counts as whole.
        const std::size_t standardEnd = standardOnly.bytes().size();
        for (std::size_t length = 0; length < whole.size(); ++length) {
            SCOPED_TRACE(length);
            const auto entry = TerminfoEntry::parse(whole.substr(0, length), looked());
            // Cut exactly where the extended section begins, the file is a
            // whole entry without one; anywhere else it is no entry.
            if (length == standardEnd || length == standardEnd + 1) {
                ASSERT_TRUE(entry);
                EXPECT_FALSE(entry->text("kUP5"));
            } else {
                EXPECT_FALSE(entry);
            }
        }
    }
}

TEST(TerminfoReader, CorruptFilesAreNoEntry) {
    struct Case {
        const char* what;
        std::size_t offset;
        std::string bytes;
    };
    // The header is six 16-bit fields, so the names size sits at offset 2 and the string table
    // size at 10. The header's 12 bytes and 22 characters of names put the closing NUL at 34. Read
    // low byte first, 00 80 is negative and 00 40 is 16384, far more than the file holds.
    const std::string good = sampleEntry(2).bytes();
    const Case cases[] = {
        {"another magic number", 0, "\x1a\x03"},
        {"a negative names size", 2, "\xff\xff"},
        {"no names at all", 2, std::string("\0\0", 2)},
        {"a negative string table size", 10, std::string("\x00\x80", 2)},
        {"a string table larger than the file", 10, std::string("\x00\x40", 2)},
        {"names without their NUL", 2 + 10 + 22, "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = good;
        // Each patch replaces as many bytes as it brings, so the file keeps its length and the
        // field under test is the sole difference.
        bytes.replace(c.offset, c.bytes.size(), c.bytes);
        EXPECT_FALSE(TerminfoEntry::parse(bytes, looked()));
    }
    EXPECT_FALSE(TerminfoEntry::parse("", looked()));
    EXPECT_FALSE(TerminfoEntry::parse("#!/bin/sh\necho not an entry\n", looked()));
}

TEST(TerminfoReader, AStringOffsetOutsideItsTableIsNoEntry) {
    HandMadeEntry made = sampleEntry(2);
    std::string bytes = made.bytes();
    // The first string offset (cbt) sits after header, names, flags (padded) and numbers.
    const std::size_t namesEnd = 12 + made.names.size() + 1;
    // For the sample this gives 35 + 29 = 64, already even, plus 6 bytes of numbers: the offsets
    // start at 70.
    std::size_t offsets = namesEnd + made.flags.size();
    offsets += offsets % 2;
    offsets += made.numbers.size() * 2;
    // The offset becomes 0x70, or 112, while the string table is just 31 bytes long.
    bytes[offsets] = '\x70';
    bytes[offsets + 1] = '\x00';
    EXPECT_FALSE(TerminfoEntry::parse(bytes, looked()));
}

TEST(TerminfoReader, FlippedBytesNeverCrash) {
    const std::string good = sampleEntry(4).bytes();
    for (std::size_t i = 0; i < good.size(); ++i) {
        // These are the edges of a byte read as signed or unsigned. In the upper half of a size or
        // offset, 0x80 and 0xFF turn it negative and 0x7F makes it very large. No result is
        // checked, because a change inside a text still leaves a valid entry.
        for (const int value : {0x00, 0x7F, 0x80, 0xFF}) {
            std::string bytes = good;
            bytes[i] = static_cast<char>(value);
            (void)TerminfoEntry::parse(bytes, looked());  // whatever it is, it must come back
        }
    }
}

// The machine's own entries, where it has them.
std::optional<std::string> machineEntry(const std::string& name) {
    // The raw bytes are returned unparsed, so a test can pass over a missing file and still fail
    // on one that is there but does not parse.
    for (const char* dir : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
        const fs::path path = fs::path(dir) / name.substr(0, 1) / name;
        std::ifstream in(path, std::ios::binary);
        if (!in) continue;
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    return std::nullopt;
}

TEST(TerminfoReader, ReadsTheMachinesEntries) {
    struct Case {
        std::string name;
        bool bce;
        std::optional<std::string> cup;
        std::optional<std::string> keyUp;
        std::optional<std::string> keyHome;
        std::optional<int> colors;
    };
    // An empty optional means that the capability must be absent, not that it goes unchecked. A
    // machine whose descriptions hold other values fails here; only missing files are passed over.
    const Case cases[] = {
        {"xterm-256color", true, "\x1b[%i%p1%d;%p2%dH", "\x1bOA", "\x1bOH", 256},
        {"screen", false, "\x1b[%i%p1%d;%p2%dH", "\x1bOA", "\x1b[1~", 8},
        {"linux", true, "\x1b[%i%p1%d;%p2%dH", "\x1b[A", "\x1b[1~", 8},
        {"rxvt-unicode", true, "\x1b[%i%p1%d;%p2%dH", "\x1b[A", "\x1b[7~", 88},
        {"vt220", false, "\x1b[%i%p1%d;%p2%dH", "\x1b[A", std::nullopt, std::nullopt},
        {"dumb", false, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    int read = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = machineEntry(c.name);
        if (!bytes) continue;
        const auto entry = TerminfoEntry::parse(*bytes, looked());
        ASSERT_TRUE(entry);
        // Counted once the entry has parsed, so that the skip below means no file was found.
        ++read;
        EXPECT_EQ(entry->names().front(), c.name);
        EXPECT_EQ(entry->flag("bce"), c.bce);
        EXPECT_EQ(entry->text("cup"), c.cup);
        EXPECT_EQ(entry->text("kcuu1"), c.keyUp);
        EXPECT_EQ(entry->text("khome"), c.keyHome);
        EXPECT_EQ(entry->number("colors"), c.colors);
    }
    if (read == 0) GTEST_SKIP() << "no terminfo entries on this machine";
}

TEST(TerminfoReader, ReadsTheWideNumbersAndExtendedKeysOfXterm) {
    const auto bytes = machineEntry("xterm-256color");
    if (!bytes) GTEST_SKIP() << "no xterm-256color entry";
    ASSERT_EQ(bytes->substr(0, 2), std::string("\x1e\x02"));  // the extended-number format
    const auto entry = TerminfoEntry::parse(*bytes, looked());
    ASSERT_TRUE(entry);
    // 65536 is beyond what a signed 16-bit field can hold, so this value depends on the wide
    // format.
    EXPECT_EQ(entry->number("pairs"), 65536);
    EXPECT_EQ(entry->text("kUP5"), "\x1b[1;5A");
    EXPECT_EQ(entry->text("kDC5"), "\x1b[3;5~");
    EXPECT_EQ(entry->text("Cs"), "\x1b]12;%p1%s\a");
    EXPECT_EQ(entry->text("Cr"), "\x1b]112\a");
    EXPECT_TRUE(entry->flag("XT"));
}

// Every standard capability, put in by the machine's own compiler and read
// back: each name must be found at the place the compiler gave it.
TEST(TerminfoReader, FindsEveryStandardCapabilityWhereTheCompilerPutsIt) {
    // The process id keeps test processes running at the same time out of each other's directory.
    const fs::path dir = fs::temp_directory_path() / ("tav-terminfo-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The names as term(5) lists them by kind, in no particular order.
    const std::vector<std::string> flags = {
        "bw",   "am",   "xsb",   "xhp",  "xenl",  "eo",   "gn",    "hc",  "km",  "hs",
        "in",   "da",   "db",    "mir",  "msgr",  "os",   "eslok", "xt",  "hz",  "ul",
        "xon",  "nxon", "mc5i",  "chts", "nrrmc", "npc",  "ndscr", "ccc", "bce", "hls",
        "xhpa", "crxm", "daisy", "xvpa", "sam",   "cpix", "lpix"};
    const std::vector<std::string> numbers = {
        "cols",  "it",    "lines", "lm",   "xmc",    "pb",    "vt",  "wsl",   "nlab",
        "lh",    "lw",    "ma",    "wnum", "colors", "pairs", "ncv", "bufsz", "spinv",
        "spinh", "maddr", "mjump", "mcs",  "mls",    "npins", "orc", "orl",   "orhi",
        "orvi",  "cps",   "widcs", "btns", "bitwin", "bitype"};
    const std::vector<std::string> texts = {
        "cbt",     "bel",   "cup",   "smkx",  "rmkx",  "kcuu1", "kcud1", "kcub1", "kcuf1", "khome",
        "kend",    "kich1", "kdch1", "kpp",   "knp",   "kf1",   "kf10",  "kf11",  "kf12",  "kcbt",
        "kent",    "rep",   "ech",   "ed",    "el",    "sgr0",  "kel",   "ked",   "kLFT",  "kRIT",
        "kHOM",    "kEND",  "kDC",   "kIC",   "kPRV",  "kNXT",  "setaf", "setab", "op",    "kf63",
        "slength", "sgr1",  "evhlm", "smglr", "kmous", "u9",    "el1",   "rfi",   "kUND",  "pln"};
    // A terminfo source starts with a line of names, and the indented lines after it each give one
    // capability: a bare name sets a flag, # gives a number and = a string. Numbers and texts all
    // get distinct values, cols 1 and it 2, cbt v0v and bel v1v, so a capability read from its
    // neighbour's place shows up as a wrong value.
    std::string source = "every|all capabilities,\n";
    for (std::size_t i = 0; i < flags.size(); ++i) source += "\t" + flags[i] + ",\n";
    for (std::size_t i = 0; i < numbers.size(); ++i)
        source += "\t" + numbers[i] + "#" + std::to_string(i + 1) + ",\n";
    for (std::size_t i = 0; i < texts.size(); ++i)
        source += "\t" + texts[i] + "=v" + std::to_string(i) + "v,\n";
    { std::ofstream(dir / "every.src") << source; }
    // The source file is complete at this point: its stream was a temporary, closed at the end of
    // its own statement. The option -o makes tic write below dir instead of into the user's or the
    // system's database.
    const std::string command =
        "tic -o '" + dir.string() + "' '" + (dir / "every.src").string() + "' >/dev/null 2>&1";
    // A failing tic counts the same as a missing one. The directory is removed first because
    // GTEST_SKIP leaves the function at once.
    if (std::system(command.c_str()) != 0) {
        fs::remove_all(dir);
        GTEST_SKIP() << "no terminfo compiler (tic)";
    }
    std::ifstream in(dir / "e" / "every", std::ios::binary);
    std::stringstream bytes;
    // The whole file is copied into memory before its directory is deleted.
    bytes << in.rdbuf();
    fs::remove_all(dir);
    // Wanting sorts copies, so numbers[i] and texts[i] below still match the values that were
    // written for index i.
    const Wanting every(flags, numbers, texts);
    const auto entry = TerminfoEntry::parse(bytes.str(), every.wanted());
    ASSERT_TRUE(entry);
    for (const auto& name : flags) EXPECT_TRUE(entry->flag(name)) << name;
    for (std::size_t i = 0; i < numbers.size(); ++i)
        EXPECT_EQ(entry->number(numbers[i]), static_cast<int>(i + 1)) << numbers[i];
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(entry->text(texts[i]), "v" + std::to_string(i) + "v") << texts[i];
}

// What the program does not read is skipped: only the profile's
// capabilities are kept, each where it belongs.
TEST(TerminfoReader, KeepsOnlyTheWantedCapabilities) {
    const std::string bytes = sampleEntry(4).bytes();
    const auto all = TerminfoEntry::parse(bytes, looked());
    // Without a second argument parse uses the program's own list. The bytes are the same for both
    // calls, so any difference comes from the lists.
    const auto program = TerminfoEntry::parse(bytes);
    ASSERT_TRUE(all && program);
    EXPECT_TRUE(all->flag("am"));
    // The flag is set in the bytes but not wanted, and it reads as false. An unwanted capability
    // cannot be told from an absent one.
    EXPECT_FALSE(program->flag("am"));
    EXPECT_EQ(all->text("cbt"), "\x1b[Z");
    EXPECT_EQ(program->text("cbt"), std::nullopt);
    EXPECT_EQ(program->number("cols"), std::nullopt);
    EXPECT_TRUE(program->flag("bce"));
    EXPECT_EQ(program->text("cup"), "\x1b[%i%p1%d;%p2%dH");
    EXPECT_EQ(program->text("kUP5"), "\x1b[1;5A");
    EXPECT_EQ(program->text("Cs"), "\x1b]12;%p1%s\a");
}

TEST(CapabilityParameters, ExpandsTheCommonForms) {
    struct Case {
        std::string capability;
        std::vector<CapabilityParameter> parameters;
        // An empty optional means the whole expansion is refused. Text copied before the trouble,
        // such as the ESC [ ahead of a conditional, is not returned.
        std::optional<std::string> expected;
    };
    // Operators take the second value from the top as their left side, so 12 and 1 with %- give
    // 11. In the longest case 5*3 is 15 and 9/2 is 4, which prints 19, and then 5 modulo 2 prints
    // 1, giving "191". With '0' being 48, 7 plus '0' is 55, the character "7".
    const Case cases[] = {
        {"\x1b[%i%p1%d;%p2%dH", {4, 9}, "\x1b[5;10H"},
        {"%p1%c\x1b[%p2%{1}%-%db", {int{' '}, 12}, " \x1b[11b"},
        {"\x1b]12;%p1%s\a", {std::string("#FFFF55")}, "\x1b]12;#FFFF55\a"},
        {"100%%", {}, "100%"},
        {"%p1%'0'%+%c", {7}, "7"},
        {"%p1%{3}%*%p2%{2}%/%+%d%p1%{2}%m%d", {5, 9}, "191"},
        {"\x1b[%?%p1%t1%e2%;m", {1}, std::nullopt},  // conditionals: not for us
        {"%p1%s", {5}, std::nullopt},                // a number where text is wanted
        {"%d", {}, std::nullopt},                    // nothing to print
        {"%p1%{0}%/%d", {5}, std::nullopt},          // division by zero
        {"trailing %", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capability);
        EXPECT_EQ(expandParameters(c.capability, c.parameters), c.expected);
    }
}

// A description is the terminal's to write: whatever its strings compute, the
// result is a string or none, never a trap or a read of what is not there.
TEST(CapabilityParameters, EveryOperationHasADefinedResult) {
    constexpr int kMin = std::numeric_limits<int>::min();
    constexpr int kMax = std::numeric_limits<int>::max();
    struct Case {
        const char* what;
        std::string capability;
        std::vector<CapabilityParameter> parameters;
        std::optional<std::string> expected;
    };
    // 32 pushes fill the stack to its limit, and %d then prints the top value. Putting one more
    // push in front makes 33, which must be refused.
    const std::string deepest = [] {
        std::string pushes;
        for (int i = 0; i < 32; ++i) pushes += "%{1}";
        return pushes + "%d";
    }();
    // Arithmetic wraps at 32 bits: 65536 squared is 2^32 and leaves 0, and 4294967297 is 2^32 + 1
    // and leaves 1. The smallest int divided by -1 overflows, which is undefined in plain C++ and
    // traps on some processors, so it needs its own handling. The colon follows "9" in ASCII, so a
    // parser that merely subtracts "0" would take %p: for parameter 10. Parameters that exist but
    // were not given count as 0.
    const Case cases[] = {
        {"smallest by -1 wraps", "%p1%p2%/%d", {kMin, -1}, "-2147483648"},
        {"its remainder is 0", "%p1%p2%m%d", {kMin, -1}, "0"},
        {"remainder by zero", "%p1%{0}%m%d", {7}, std::nullopt},
        {"remainder of a negative", "%p1%{3}%m%d", {-7}, "-1"},
        {"sum wraps", "%p1%{1}%+%d", {kMax}, "-2147483648"},
        {"difference wraps", "%p1%{1}%-%d", {kMin}, "2147483647"},
        {"product wraps", "%p1%p1%*%d", {65536}, "0"},
        {"literal wraps", "%{4294967297}%d", {}, "1"},
        {"%i wraps", "%i%p1%d", {kMax}, "-2147483648"},
        {"operator on an empty stack", "%+%d", {}, std::nullopt},
        {"operator on one value", "%{1}%*%d", {}, std::nullopt},
        {"a stack as deep as allowed", deepest, {}, "1"},
        {"one deeper", "%{1}" + deepest, {}, std::nullopt},
        {"no parameter 0", "%p0%d", {}, std::nullopt},
        {"no parameter past 9", "%p:%d", {}, std::nullopt},
        {"parameter 9 is there", "%p9%d", {}, "0"},
        {"%p at the end", "%p", {}, std::nullopt},
        {"unclosed literal", "%{12", {}, std::nullopt},
        {"empty literal", "%{}%d", {}, std::nullopt},
        {"unclosed character", "%'a", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(expandParameters(c.capability, c.parameters), c.expected);
    }
}

}  // namespace
}  // namespace tav
