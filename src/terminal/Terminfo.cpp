#include "terminal/Terminfo.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace tav {

namespace {

constexpr int kLegacyMagic = 0432;
constexpr int kExtendedNumberMagic = 01036;
// Far more than any entry has; a count beyond it is a corrupt file.
constexpr int kMaxCount = 4096;

// The standard capabilities in the order a compiled entry stores them.
constexpr std::array<std::string_view, 37> kFlagNames = {
    "bw",   "am",   "xsb",   "xhp",  "xenl",  "eo",   "gn",    "hc",  "km",  "hs",
    "in",   "da",   "db",    "mir",  "msgr",  "os",   "eslok", "xt",  "hz",  "ul",
    "xon",  "nxon", "mc5i",  "chts", "nrrmc", "npc",  "ndscr", "ccc", "bce", "hls",
    "xhpa", "crxm", "daisy", "xvpa", "sam",   "cpix", "lpix",
};

constexpr std::array<std::string_view, 33> kNumberNames = {
    "cols",  "it",    "lines", "lm",   "xmc",    "pb",     "vt",  "wsl",   "nlab",
    "lh",    "lw",    "ma",    "wnum", "colors", "pairs",  "ncv", "bufsz", "spinv",
    "spinh", "maddr", "mjump", "mcs",  "mls",    "npins",  "orc", "orl",   "orhi",
    "orvi",  "cps",   "widcs", "btns", "bitwin", "bitype",
};

constexpr std::array<std::string_view, 394> kTextNames = {
    "cbt",   "bel",    "cr",    "csr",   "tbc",     "clear", "el",      "ed",       "hpa",
    "cmdch", "cup",    "cud1",  "home",  "civis",   "cub1",  "mrcup",   "cnorm",    "cuf1",
    "ll",    "cuu1",   "cvvis", "dch1",  "dl1",     "dsl",   "hd",      "smacs",    "blink",
    "bold",  "smcup",  "smdc",  "dim",   "smir",    "invis", "prot",    "rev",      "smso",
    "smul",  "ech",    "rmacs", "sgr0",  "rmcup",   "rmdc",  "rmir",    "rmso",     "rmul",
    "flash", "ff",     "fsl",   "is1",   "is2",     "is3",   "if",      "ich1",     "il1",
    "ip",    "kbs",    "ktbc",  "kclr",  "kctab",   "kdch1", "kdl1",    "kcud1",    "krmir",
    "kel",   "ked",    "kf0",   "kf1",   "kf10",    "kf2",   "kf3",     "kf4",      "kf5",
    "kf6",   "kf7",    "kf8",   "kf9",   "khome",   "kich1", "kil1",    "kcub1",    "kll",
    "knp",   "kpp",    "kcuf1", "kind",  "kri",     "khts",  "kcuu1",   "rmkx",     "smkx",
    "lf0",   "lf1",    "lf10",  "lf2",   "lf3",     "lf4",   "lf5",     "lf6",      "lf7",
    "lf8",   "lf9",    "rmm",   "smm",   "nel",     "pad",   "dch",     "dl",       "cud",
    "ich",   "indn",   "il",    "cub",   "cuf",     "rin",   "cuu",     "pfkey",    "pfloc",
    "pfx",   "mc0",    "mc4",   "mc5",   "rep",     "rs1",   "rs2",     "rs3",      "rf",
    "rc",    "vpa",    "sc",    "ind",   "ri",      "sgr",   "hts",     "wind",     "ht",
    "tsl",   "uc",     "hu",    "iprog", "ka1",     "ka3",   "kb2",     "kc1",      "kc3",
    "mc5p",  "rmp",    "acsc",  "pln",   "kcbt",    "smxon", "rmxon",   "smam",     "rmam",
    "xonc",  "xoffc",  "enacs", "smln",  "rmln",    "kbeg",  "kcan",    "kclo",     "kcmd",
    "kcpy",  "kcrt",   "kend",  "kent",  "kext",    "kfnd",  "khlp",    "kmrk",     "kmsg",
    "kmov",  "knxt",   "kopn",  "kopt",  "kprv",    "kprt",  "krdo",    "kref",     "krfr",
    "krpl",  "krst",   "kres",  "ksav",  "kspd",    "kund",  "kBEG",    "kCAN",     "kCMD",
    "kCPY",  "kCRT",   "kDC",   "kDL",   "kslt",    "kEND",  "kEOL",    "kEXT",     "kFND",
    "kHLP",  "kHOM",   "kIC",   "kLFT",  "kMSG",    "kMOV",  "kNXT",    "kOPT",     "kPRV",
    "kPRT",  "kRDO",   "kRPL",  "kRIT",  "kRES",    "kSAV",  "kSPD",    "kUND",     "rfi",
    "kf11",  "kf12",   "kf13",  "kf14",  "kf15",    "kf16",  "kf17",    "kf18",     "kf19",
    "kf20",  "kf21",   "kf22",  "kf23",  "kf24",    "kf25",  "kf26",    "kf27",     "kf28",
    "kf29",  "kf30",   "kf31",  "kf32",  "kf33",    "kf34",  "kf35",    "kf36",     "kf37",
    "kf38",  "kf39",   "kf40",  "kf41",  "kf42",    "kf43",  "kf44",    "kf45",     "kf46",
    "kf47",  "kf48",   "kf49",  "kf50",  "kf51",    "kf52",  "kf53",    "kf54",     "kf55",
    "kf56",  "kf57",   "kf58",  "kf59",  "kf60",    "kf61",  "kf62",    "kf63",     "el1",
    "mgc",   "smgl",   "smgr",  "fln",   "sclk",    "dclk",  "rmclk",   "cwin",     "wingo",
    "hup",   "dial",   "qdial", "tone",  "pulse",   "hook",  "pause",   "wait",     "u0",
    "u1",    "u2",     "u3",    "u4",    "u5",      "u6",    "u7",      "u8",       "u9",
    "op",    "oc",     "initc", "initp", "scp",     "setf",  "setb",    "cpi",      "lpi",
    "chr",   "cvr",    "defc",  "swidm", "sdrfq",   "sitm",  "slm",     "smicm",    "snlq",
    "snrmq", "sshm",   "ssubm", "ssupm", "sum",     "rwidm", "ritm",    "rlm",      "rmicm",
    "rshm",  "rsubm",  "rsupm", "rum",   "mhpa",    "mcud1", "mcub1",   "mcuf1",    "mvpa",
    "mcuu1", "porder", "mcud",  "mcub",  "mcuf",    "mcuu",  "scs",     "smgb",     "smgbp",
    "smglp", "smgrp",  "smgt",  "smgtp", "sbim",    "scsd",  "rbim",    "rcsd",     "subcs",
    "supcs", "docr",   "zerom", "csnm",  "kmous",   "minfo", "reqmp",   "getm",     "setaf",
    "setab", "pfxl",   "devt",  "csin",  "s0ds",    "s1ds",  "s2ds",    "s3ds",     "smglr",
    "smgtb", "birep",  "binel", "bicr",  "colornm", "defbi", "endbi",   "setcolor", "slines",
    "dispc", "smpch",  "rmpch", "smsc",  "rmsc",    "pctrm", "scesc",   "scesa",    "ehhlm",
    "elhlm", "elohlm", "erhlm", "ethlm", "evhlm",   "sgr1",  "slength",
};

// Reads little-endian values from the file's bytes; any read past the end
// marks the whole read as failed, so the checks can come at the end.
class ByteReader {
public:
    explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}

    bool failed() const { return failed_; }
    std::size_t position() const { return position_; }
    std::size_t left() const { return failed_ ? 0 : bytes_.size() - position_; }

    int byte() {
        if (!take(1)) return 0;
        return static_cast<std::uint8_t>(bytes_[position_ - 1]);
    }
    int signedByte() { return static_cast<std::int8_t>(byte()); }
    int number(int size) {
        if (!take(static_cast<std::size_t>(size))) return 0;
        std::uint32_t value = 0;
        for (int i = size - 1; i >= 0; --i) {
            value = (value << 8) | static_cast<std::uint8_t>(bytes_[position_ - size + i]);
        }
        if (size == 2) return static_cast<std::int16_t>(value);
        return static_cast<std::int32_t>(value);
    }
    // A count or size from a header; a negative one fails the read.
    int count() {
        const int value = number(2);
        if (value < 0) failed_ = true;
        return value;
    }
    std::string_view block(int size) {
        if (size < 0 || !take(static_cast<std::size_t>(size))) return {};
        return bytes_.substr(position_ - static_cast<std::size_t>(size),
                             static_cast<std::size_t>(size));
    }
    // Sections start on an even offset (a pad byte at the very end may be left out).
    void alignToEven() {
        if (position_ % 2 != 0 && left() > 0) take(1);
    }
    void fail() { failed_ = true; }

private:
    bool take(std::size_t size) {
        if (failed_ || bytes_.size() - position_ < size) {
            failed_ = true;
            return false;
        }
        position_ += size;
        return true;
    }

    std::string_view bytes_;
    std::size_t position_ = 0;
    bool failed_ = false;
};

// A string table whose strings are taken where they are: a string starts at
// an offset inside the table and ends at a NUL, so an offset at or before the
// table's last NUL is sound and any other is a corrupt file.
class StringTable {
public:
    explicit StringTable(std::string_view bytes) : bytes_(bytes), lastNul_(bytes.rfind('\0')) {}

    bool holds(int offset) const {
        return offset >= 0 && lastNul_ != std::string_view::npos &&
               static_cast<std::size_t>(offset) <= lastNul_;
    }
    // The string at a sound offset.
    std::string_view at(int offset) const {
        const auto from = static_cast<std::size_t>(offset);
        return bytes_.substr(from, bytes_.find('\0', from) - from);
    }
    std::string_view bytes() const { return bytes_; }

private:
    std::string_view bytes_;
    std::size_t lastNul_;
};

std::vector<std::string> splitNames(std::string_view line) {
    std::vector<std::string> names;
    std::size_t start = 0;
    for (;;) {
        const auto bar = line.find('|', start);
        names.emplace_back(line.substr(start, bar == std::string_view::npos ? bar : bar - start));
        if (bar == std::string_view::npos) return names;
        start = bar + 1;
    }
}

// A name as one number, its first eight letters in their order, so that
// names compare as numbers do (a prefix first, as in the names' own order):
// a lookup compares numbers instead of strings.
constexpr std::size_t kKeyLetters = 8;
constexpr std::uint64_t keyOf(std::string_view name) {
    const std::size_t letters = std::min(name.size(), kKeyLetters);
    if (letters == 0) return 0;
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < letters; ++i) key = key << 8 | static_cast<std::uint8_t>(name[i]);
    return key << (8 * (kKeyLetters - letters));
}

// The keys of a sorted list of names, in the same order.
std::vector<std::uint64_t> keysOf(std::span<const std::string_view> names) {
    std::vector<std::uint64_t> keys;
    keys.reserve(names.size());
    for (const std::string_view name : names) keys.push_back(keyOf(name));
    return keys;
}

// Where `name` is among `names` (sorted, `keys` theirs), if it is there.
std::optional<std::size_t> placeAmong(const std::vector<std::uint64_t>& keys,
                                      std::span<const std::string_view> names,
                                      std::string_view name) {
    const std::uint64_t key = keyOf(name);
    for (auto at = std::lower_bound(keys.begin(), keys.end(), key); at != keys.end() && *at == key;
         ++at) {
        const auto place = static_cast<std::size_t>(at - keys.begin());
        // Names of one length that fit a key are alike when their keys are.
        const std::string_view candidate = names[place];
        if (candidate.size() == name.size() && (name.size() <= kKeyLetters || candidate == name)) {
            return place;
        }
    }
    return std::nullopt;
}

// Where `name` is kept among the wanted (a sorted list), if it is wanted.
std::optional<std::size_t> slotOf(std::span<const std::string_view> wanted, std::string_view name) {
    const auto found = std::lower_bound(wanted.begin(), wanted.end(), name);
    if (found == wanted.end() || *found != name) return std::nullopt;
    return static_cast<std::size_t>(found - wanted.begin());
}

// The standard names of one kind by key, each with its place in the file, so
// a wanted name finds its place without a walk through all of them.
template <std::size_t N>
struct SortedNames {
    std::array<std::uint64_t, N> keys{};
    std::array<std::uint16_t, N> places{};
};

template <std::size_t N>
constexpr SortedNames<N> sortedNames(const std::array<std::string_view, N>& inFileOrder) {
    std::array<std::uint16_t, N> order{};
    for (std::size_t i = 0; i < N; ++i) order[i] = static_cast<std::uint16_t>(i);
    std::sort(order.begin(), order.end(),
              [&](std::uint16_t a, std::uint16_t b) { return inFileOrder[a] < inFileOrder[b]; });
    SortedNames<N> sorted;
    for (std::size_t i = 0; i < N; ++i) {
        sorted.keys[i] = keyOf(inFileOrder[order[i]]);
        sorted.places[i] = order[i];
    }
    return sorted;
}

// Every standard name fits in a key, so a key alone tells them apart.
template <std::size_t N>
constexpr bool allFitKeys(const std::array<std::string_view, N>& names) {
    return std::all_of(names.begin(), names.end(),
                       [](std::string_view name) { return name.size() <= kKeyLetters; });
}
static_assert(allFitKeys(kFlagNames) && allFitKeys(kNumberNames) && allFitKeys(kTextNames));

constexpr auto kSortedFlagNames = sortedNames(kFlagNames);
constexpr auto kSortedNumberNames = sortedNames(kNumberNames);
constexpr auto kSortedTextNames = sortedNames(kTextNames);

// The places of standard capabilities in their section, for names asked in
// sorted order: one walk along the sorted standard names serves them all.
// A name out of that order starts the walk again, so any order is answered.
template <std::size_t N>
class StandardPlaces {
public:
    explicit StandardPlaces(const SortedNames<N>& sorted) : sorted_(sorted) {}

    // None for a name the standard section does not have (an extended one);
    // `key` is the name's.
    std::optional<std::size_t> of(std::string_view name, std::uint64_t key) {
        if (name.size() > kKeyLetters) return std::nullopt;
        if (key < lastKey_) next_ = 0;
        lastKey_ = key;
        while (next_ < N && sorted_.keys[next_] < key) ++next_;
        if (next_ == N || sorted_.keys[next_] != key) return std::nullopt;
        return sorted_.places[next_];
    }

private:
    const SortedNames<N>& sorted_;
    std::size_t next_ = 0;
    std::uint64_t lastKey_ = 0;
};

// A little-endian 16-bit number at `at` of `bytes`, which holds it.
int number16(std::string_view bytes, std::size_t at) {
    return static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                     static_cast<std::uint8_t>(bytes[at + 1]) << 8);
}

// Counts of one capability section, as its header gives them.
struct SectionCounts {
    int flags = 0;
    int numbers = 0;
    int texts = 0;
};

// The values of one section as they lie in the file, read where they are.
class SectionValues {
public:
    SectionValues(ByteReader& in, const SectionCounts& counts, int numberSize)
        : numberSize_(numberSize) {
        flags_ = in.block(counts.flags);
        in.alignToEven();
        numbers_ = in.block(counts.numbers * numberSize);
        textOffsets_ = in.block(counts.texts * 2);
    }

    int flagCount() const { return static_cast<int>(flags_.size()); }
    int numberCount() const { return static_cast<int>(numbers_.size()) / numberSize_; }
    int textCount() const { return static_cast<int>(textOffsets_.size()) / 2; }

    int flag(int i) const { return static_cast<std::int8_t>(flags_[static_cast<std::size_t>(i)]); }
    int number(int i) const {
        ByteReader value(numbers_.substr(static_cast<std::size_t>(i * numberSize_)));
        return value.number(numberSize_);
    }
    int textOffset(int i) const { return number16(textOffsets_, static_cast<std::size_t>(i) * 2); }
    // Every present string (not absent, not cancelled) lies in the table.
    bool textsIn(const StringTable& table) const {
        for (std::size_t at = 0; at + 1 < textOffsets_.size(); at += 2) {
            const int offset = number16(textOffsets_, at);
            if (offset >= 0 && !table.holds(offset)) return false;
        }
        return true;
    }

private:
    int numberSize_;
    std::string_view flags_;
    std::string_view numbers_;
    std::string_view textOffsets_;
};

}  // namespace

// Reads an entry section by section; each step leaves the reader failed when
// the file does not hold what its headers promise.
class TerminfoReader {
public:
    TerminfoReader(std::string_view bytes, const TerminfoWanted& wanted)
        : in_(bytes),
          wanted_(wanted),
          wantedKeys_{keysOf(wanted.flags), keysOf(wanted.numbers), keysOf(wanted.texts)},
          entry_(wanted) {}

    std::optional<TerminfoEntry> read() {
        const int magic = in_.number(2);
        if (magic == kLegacyMagic) {
            numberSize_ = 2;
        } else if (magic == kExtendedNumberMagic) {
            numberSize_ = 4;
        } else {
            return std::nullopt;
        }
        if (!readStandard() || !readExtended() || in_.failed()) return std::nullopt;
        return std::move(entry_);
    }

private:
    // Only the wanted capabilities are looked up, each at its own place.
    bool readStandard() {
        const int namesSize = in_.count();
        const SectionCounts counts{in_.count(), in_.count(), in_.count()};
        const int tableSize = in_.count();
        if (in_.failed() || namesSize == 0 || counts.flags > kMaxCount ||
            counts.numbers > kMaxCount || counts.texts > kMaxCount) {
            return false;
        }
        const std::string_view namesLine = in_.block(namesSize);
        if (in_.failed() || namesLine.back() != '\0') return false;
        entry_.names_ = splitNames(namesLine.substr(0, namesLine.size() - 1));

        const SectionValues values(in_, counts, numberSize_);
        const StringTable table(in_.block(tableSize));
        if (in_.failed() || !values.textsIn(table)) return false;
        StandardPlaces flagPlaces(kSortedFlagNames);
        for (std::size_t slot = 0; slot < wanted_.flags.size(); ++slot) {
            const auto place = flagPlaces.of(wanted_.flags[slot], wantedKeys_.flags[slot]);
            if (place && static_cast<int>(*place) < values.flagCount()) {
                entry_.flags_[slot] = values.flag(static_cast<int>(*place)) == 1;
            }
        }
        StandardPlaces numberPlaces(kSortedNumberNames);
        for (std::size_t slot = 0; slot < wanted_.numbers.size(); ++slot) {
            const auto place = numberPlaces.of(wanted_.numbers[slot], wantedKeys_.numbers[slot]);
            if (!place || static_cast<int>(*place) >= values.numberCount()) continue;
            const int value = values.number(static_cast<int>(*place));
            if (value >= 0) entry_.numbers_[slot] = value;
        }
        StandardPlaces textPlaces(kSortedTextNames);
        for (std::size_t slot = 0; slot < wanted_.texts.size(); ++slot) {
            const auto place = textPlaces.of(wanted_.texts[slot], wantedKeys_.texts[slot]);
            if (!place || static_cast<int>(*place) >= values.textCount()) continue;
            const int offset = values.textOffset(static_cast<int>(*place));
            if (offset >= 0) entry_.texts_[slot] = std::string(table.at(offset));
        }
        return true;
    }

    // A later section's value wins, as the extended one overrides the standard.
    void keepFlag(std::string_view name, int value) {
        const auto slot = placeAmong(wantedKeys_.flags, wanted_.flags, name);
        if (slot) entry_.flags_[*slot] = value == 1;
    }
    void keepNumber(std::string_view name, int value) {
        const auto slot = placeAmong(wantedKeys_.numbers, wanted_.numbers, name);
        if (slot && value >= 0) entry_.numbers_[*slot] = value;
    }
    // The text is only looked at when its name is wanted.
    void keepText(std::string_view name, const StringTable& table, int offset) {
        const auto slot = placeAmong(wantedKeys_.texts, wanted_.texts, name);
        if (slot) entry_.texts_[*slot] = std::string(table.at(offset));
    }

    // The wanted names' keys: the standard places are found by them, and the
    // extended names looked up among them.
    struct WantedKeys {
        std::vector<std::uint64_t> flags;
        std::vector<std::uint64_t> numbers;
        std::vector<std::uint64_t> texts;
    };

    // After the standard strings: extended capabilities, named in the file
    // itself. Their string table holds the values first, then the names.
    bool readExtended() {
        if (in_.left() == 0) return true;
        in_.alignToEven();
        if (in_.left() == 0) return true;
        const SectionCounts counts{in_.count(), in_.count(), in_.count()};
        const int offsetCount = in_.count();
        const int tableSize = in_.count();
        const int nameCount = counts.flags + counts.numbers + counts.texts;
        if (in_.failed() || nameCount > kMaxCount || offsetCount != counts.texts + nameCount) {
            return false;
        }
        const SectionValues values(in_, counts, numberSize_);
        const std::string_view nameOffsets = in_.block(nameCount * 2);
        const StringTable table(in_.block(tableSize));
        if (in_.failed() || !values.textsIn(table)) return false;

        // A string ends at the first NUL from its start, so the one that
        // starts last ends last: the names begin after it.
        int lastValue = -1;
        for (int i = 0; i < values.textCount(); ++i)
            lastValue = std::max(lastValue, values.textOffset(i));
        const std::size_t namesStart =
            lastValue < 0 ? 0
                          : static_cast<std::size_t>(lastValue) + table.at(lastValue).size() + 1;
        const StringTable names(table.bytes().substr(std::min(namesStart, table.bytes().size())));
        const auto nameAt = [&](int i) {
            return names.at(number16(nameOffsets, static_cast<std::size_t>(i) * 2));
        };
        for (int i = 0; i < nameCount; ++i) {
            const int at = number16(nameOffsets, static_cast<std::size_t>(i) * 2);
            // A sound offset lies within the table; an empty name starts at a NUL.
            if (!names.holds(at) || names.bytes()[static_cast<std::size_t>(at)] == '\0') {
                return false;
            }
        }
        int next = 0;
        for (int i = 0; i < values.flagCount(); ++i, ++next) {
            if (values.flag(i) == 1) keepFlag(nameAt(next), 1);
        }
        for (int i = 0; i < values.numberCount(); ++i, ++next) {
            keepNumber(nameAt(next), values.number(i));
        }
        for (int i = 0; i < values.textCount(); ++i, ++next) {
            const int offset = values.textOffset(i);
            if (offset >= 0) keepText(nameAt(next), table, offset);
        }
        return true;
    }

    ByteReader in_;
    const TerminfoWanted& wanted_;
    WantedKeys wantedKeys_;
    int numberSize_ = 2;
    TerminfoEntry entry_;
};

TerminfoEntry::TerminfoEntry(const TerminfoWanted& wanted)
    : wanted_(&wanted),
      flags_(wanted.flags.size(), false),
      numbers_(wanted.numbers.size()),
      texts_(wanted.texts.size()) {}

std::optional<TerminfoEntry> TerminfoEntry::parse(std::string_view bytes,
                                                  const TerminfoWanted& wanted) {
    return TerminfoReader(bytes, wanted).read();
}

bool TerminfoEntry::flag(std::string_view name) const {
    const auto slot = slotOf(wanted_->flags, name);
    return slot && flags_[*slot];
}

std::optional<int> TerminfoEntry::number(std::string_view name) const {
    const auto slot = slotOf(wanted_->numbers, name);
    if (!slot) return std::nullopt;
    return numbers_[*slot];
}

std::optional<std::string> TerminfoEntry::text(std::string_view name) const {
    const auto slot = slotOf(wanted_->texts, name);
    if (!slot) return std::nullopt;
    return texts_[*slot];
}

namespace {

// Deeper than any real capability goes; past it the string is not ours to send.
constexpr std::size_t kMaxStackDepth = 32;

// The evaluation stack of a parameterised string. Too deep a push, or a pop
// of nothing or of the wrong kind, fails the evaluation instead of reading
// what is not there.
class ParameterStack {
public:
    bool push(CapabilityParameter value) {
        if (values_.size() == kMaxStackDepth) return false;
        values_.push_back(std::move(value));
        return true;
    }
    std::optional<int> popNumber() {
        if (values_.empty() || values_.back().isText) return std::nullopt;
        const int value = values_.back().number;
        values_.pop_back();
        return value;
    }
    std::optional<std::string> popText() {
        if (values_.empty() || !values_.back().isText) return std::nullopt;
        std::string value = std::move(values_.back().text);
        values_.pop_back();
        return value;
    }

private:
    std::vector<CapabilityParameter> values_;
};

// Two's-complement arithmetic, as the terminal's own programs would compute
// it: an overflow wraps instead of being undefined.
int wrapped(std::uint32_t value) {
    return static_cast<int>(value);
}

// Every operation has a result or none: division by zero has none, and the
// one quotient that does not fit (the smallest int by -1) wraps, as its
// remainder is 0, instead of trapping.
std::optional<int> arithmetic(char op, int left, int right) {
    const auto l = static_cast<std::uint32_t>(left);
    const auto r = static_cast<std::uint32_t>(right);
    const bool overflows = left == std::numeric_limits<int>::min() && right == -1;
    switch (op) {
        case '+':
            return wrapped(l + r);
        case '-':
            return wrapped(l - r);
        case '*':
            return wrapped(l * r);
        case '/':
            if (right == 0) return std::nullopt;
            return overflows ? left : left / right;
        case 'm':
            if (right == 0) return std::nullopt;
            return overflows ? 0 : left % right;
        default:
            return std::nullopt;
    }
}

// The number of %{nn}: its digits, wrapping as the arithmetic does.
std::optional<int> literalNumber(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    std::uint32_t value = 0;
    for (const char digit : digits) {
        if (digit < '0' || digit > '9') return std::nullopt;
        value = value * 10u + static_cast<std::uint32_t>(digit - '0');
    }
    return wrapped(value);
}

}  // namespace

std::optional<std::string> expandParameters(std::string_view capability,
                                            const std::vector<CapabilityParameter>& parameters) {
    constexpr std::size_t kMaxParameters = 9;
    std::vector<CapabilityParameter> given(parameters);
    given.resize(std::max(given.size(), kMaxParameters), 0);
    ParameterStack stack;
    std::string out;
    for (std::size_t i = 0; i < capability.size(); ++i) {
        const char c = capability[i];
        if (c != '%') {
            out += c;
            continue;
        }
        if (++i == capability.size()) return std::nullopt;
        const char op = capability[i];
        switch (op) {
            case '%':
                out += '%';
                break;
            case 'd': {
                const auto value = stack.popNumber();
                if (!value) return std::nullopt;
                out += std::to_string(*value);
                break;
            }
            case 'c': {
                const auto value = stack.popNumber();
                if (!value) return std::nullopt;
                out += static_cast<char>(*value);
                break;
            }
            case 's': {
                auto value = stack.popText();
                if (!value) return std::nullopt;
                out += *value;
                break;
            }
            case 'p': {
                if (++i == capability.size()) return std::nullopt;
                const int index = capability[i] - '1';
                if (index < 0 || index >= static_cast<int>(kMaxParameters)) return std::nullopt;
                if (!stack.push(given[static_cast<std::size_t>(index)])) return std::nullopt;
                break;
            }
            case 'i':
                for (std::size_t p = 0; p < 2; ++p) {
                    if (!given[p].isText) {
                        given[p].number = wrapped(static_cast<std::uint32_t>(given[p].number) + 1u);
                    }
                }
                break;
            case '{': {
                const auto close = capability.find('}', i);
                if (close == std::string_view::npos) return std::nullopt;
                const auto value = literalNumber(capability.substr(i + 1, close - i - 1));
                if (!value || !stack.push(*value)) return std::nullopt;
                i = close;
                break;
            }
            case '\'':
                if (i + 2 >= capability.size() || capability[i + 2] != '\'') return std::nullopt;
                if (!stack.push(static_cast<int>(static_cast<unsigned char>(capability[i + 1])))) {
                    return std::nullopt;
                }
                i += 2;
                break;
            default: {
                const auto right = stack.popNumber();
                const auto left = stack.popNumber();
                if (!right || !left) return std::nullopt;
                const auto result = arithmetic(op, *left, *right);
                if (!result || !stack.push(*result)) return std::nullopt;
                break;
            }
        }
    }
    return out;
}

}  // namespace tav
