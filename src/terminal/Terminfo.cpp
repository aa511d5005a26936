#include "terminal/Terminfo.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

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

// The NUL-terminated string at `offset` of a string table.
std::optional<std::string> tableString(std::string_view table, int offset) {
    if (offset < 0 || static_cast<std::size_t>(offset) >= table.size()) return std::nullopt;
    const auto end = table.find('\0', static_cast<std::size_t>(offset));
    if (end == std::string_view::npos) return std::nullopt;
    return std::string(
        table.substr(static_cast<std::size_t>(offset), end - static_cast<std::size_t>(offset)));
}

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

// Where `name` is kept among the wanted (a sorted list), if it is wanted.
std::optional<std::size_t> slotOf(const std::vector<std::string>& wanted, std::string_view name) {
    const auto found =
        std::lower_bound(wanted.begin(), wanted.end(), name,
                         [](const std::string& a, std::string_view b) { return a < b; });
    if (found == wanted.end() || *found != name) return std::nullopt;
    return static_cast<std::size_t>(found - wanted.begin());
}

// Counts of one capability section, as its header gives them.
struct SectionCounts {
    int flags = 0;
    int numbers = 0;
    int texts = 0;
};

// Values of one section before they are given names.
struct SectionValues {
    std::vector<int> flags;
    std::vector<int> numbers;
    std::vector<int> textOffsets;
};

SectionValues readValues(ByteReader& in, const SectionCounts& counts, int numberSize) {
    SectionValues values;
    for (int i = 0; i < counts.flags; ++i) values.flags.push_back(in.signedByte());
    in.alignToEven();
    for (int i = 0; i < counts.numbers; ++i) values.numbers.push_back(in.number(numberSize));
    for (int i = 0; i < counts.texts; ++i) values.textOffsets.push_back(in.number(2));
    return values;
}

}  // namespace

// Reads an entry section by section; each step leaves the reader failed when
// the file does not hold what its headers promise.
class TerminfoReader {
public:
    TerminfoReader(std::string_view bytes, const TerminfoWanted& wanted)
        : in_(bytes), wanted_(wanted), entry_(wanted) {}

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

        const SectionValues values = readValues(in_, counts, numberSize_);
        const std::string_view table = in_.block(tableSize);
        if (in_.failed()) return false;
        for (std::size_t i = 0; i < values.flags.size() && i < kFlagNames.size(); ++i) {
            keepFlag(kFlagNames[i], values.flags[i]);
        }
        for (std::size_t i = 0; i < values.numbers.size() && i < kNumberNames.size(); ++i) {
            keepNumber(kNumberNames[i], values.numbers[i]);
        }
        for (std::size_t i = 0; i < values.textOffsets.size(); ++i) {
            const int offset = values.textOffsets[i];
            if (offset < 0) continue;  // absent or cancelled
            auto text = tableString(table, offset);
            if (!text) return false;
            if (i < kTextNames.size()) keepText(kTextNames[i], std::move(*text));
        }
        return true;
    }

    // A later section's value wins, as the extended one overrides the standard.
    void keepFlag(std::string_view name, int value) {
        if (const auto slot = slotOf(wanted_.flags, name)) entry_.flags_[*slot] = value == 1;
    }
    void keepNumber(std::string_view name, int value) {
        const auto slot = slotOf(wanted_.numbers, name);
        if (slot && value >= 0) entry_.numbers_[*slot] = value;
    }
    void keepText(std::string_view name, std::string text) {
        if (const auto slot = slotOf(wanted_.texts, name)) entry_.texts_[*slot] = std::move(text);
    }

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
        const SectionValues values = readValues(in_, counts, numberSize_);
        std::vector<int> nameOffsets;
        for (int i = 0; i < nameCount; ++i) nameOffsets.push_back(in_.number(2));
        const std::string_view table = in_.block(tableSize);
        if (in_.failed()) return false;

        std::vector<std::optional<std::string>> texts;
        std::size_t namesStart = 0;
        for (const int offset : values.textOffsets) {
            if (offset < 0) {
                texts.emplace_back();
                continue;
            }
            auto text = tableString(table, offset);
            if (!text) return false;
            namesStart = std::max(namesStart, static_cast<std::size_t>(offset) + text->size() + 1);
            texts.push_back(std::move(text));
        }
        const std::string_view namesTable = table.substr(std::min(namesStart, table.size()));
        std::vector<std::string> names;
        for (const int offset : nameOffsets) {
            auto name = tableString(namesTable, offset);
            if (!name || name->empty()) return false;
            names.push_back(std::move(*name));
        }
        std::size_t next = 0;
        for (const int value : values.flags) {
            if (value == 1) keepFlag(names[next], value);
            ++next;
        }
        for (const int value : values.numbers) {
            keepNumber(names[next], value);
            ++next;
        }
        for (auto& text : texts) {
            if (text) keepText(names[next], std::move(*text));
            ++next;
        }
        return true;
    }

    ByteReader in_;
    const TerminfoWanted& wanted_;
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
