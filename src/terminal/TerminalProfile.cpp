#include "terminal/TerminalProfile.h"

#include <algorithm>
#include <array>
#include <span>

#include "terminal/ControlSequences.h"

namespace tav {

namespace {

constexpr std::string_view kKeypadApplication = "\x1b=";
constexpr std::string_view kKeypadNumeric = "\x1b>";
// Save xterm's "Alt sends ESC" setting, switch it on; restore it at the end.
constexpr std::string_view kSaveAltAsEscape = "\x1b[?1036s\x1b[?1036h";
constexpr std::string_view kRestoreAltAsEscape = "\x1b[?1036r";
constexpr std::string_view kNoCursorAddressing =
    "tavconfig: the terminal \"%\" cannot place the cursor; the pages need a full-screen terminal "
    "(set TERM to its right type).\n";
constexpr std::string_view kNotAnsi =
    "tavconfig: the terminal \"%\" does not place the cursor the ANSI way; the pages need an "
    "ANSI (VT100-like) terminal (set TERM to its right type).\n";
constexpr std::string_view kHardCopy =
    "tavconfig: the terminal \"%\" is a hard-copy terminal; the pages need a full-screen "
    "terminal.\n";

// After a crash the shell's prompt starts on a line of its own.
constexpr std::string_view kCrashLineEnd = "\r\n";

// The Linux console has cursor sizes instead of shapes, CSI ? n c, and no
// question to ask which it has.
const CursorShapeBytes kLinuxConsoleShapes{"\x1b[?4c", "\x1b[?2c", "\x1b[?0c", ""};

// Terminals that take xterm's private modes for the keyboard.
constexpr std::array<std::string_view, 2> kXtermLike = {"xterm", "mlterm"};

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

std::string withName(std::string_view pattern, std::string_view name) {
    std::string text(pattern);
    text.replace(text.find('%'), 1, name);
    return text;
}

struct KeyCapability {
    std::string_view name;
    Key key;
};
constexpr KeyCapability kKeyCapabilities[] = {
    {"kcuu1", Key::named(KeyCode::Up)},
    {"kcud1", Key::named(KeyCode::Down)},
    {"kcub1", Key::named(KeyCode::Left)},
    {"kcuf1", Key::named(KeyCode::Right)},
    {"khome", Key::named(KeyCode::Home)},
    {"kend", Key::named(KeyCode::End)},
    {"kich1", Key::named(KeyCode::Insert)},
    {"kdch1", Key::named(KeyCode::Delete)},
    {"kpp", Key::named(KeyCode::PageUp)},
    {"knp", Key::named(KeyCode::PageDown)},
    {"kcbt", Key::control(9, mod::kShift)},
    {"kent", Key::control(13)},
    {"kb2", Key::named(KeyCode::KeypadCentre)},
    // Clear-to-end keys: Ctrl-End deletes to the end, as those keys would.
    {"ked", Key::named(KeyCode::End, mod::kCtrl)},
    {"kel", Key::named(KeyCode::End, mod::kShift)},
    {"kLFT", Key::named(KeyCode::Left, mod::kShift)},
    {"kRIT", Key::named(KeyCode::Right, mod::kShift)},
    {"kHOM", Key::named(KeyCode::Home, mod::kShift)},
    {"kEND", Key::named(KeyCode::End, mod::kShift)},
    {"kIC", Key::named(KeyCode::Insert, mod::kShift)},
    {"kDC", Key::named(KeyCode::Delete, mod::kShift)},
    {"kPRV", Key::named(KeyCode::PageUp, mod::kShift)},
    {"kNXT", Key::named(KeyCode::PageDown, mod::kShift)},
    {"kUP", Key::named(KeyCode::Up, mod::kShift)},
    {"kDN", Key::named(KeyCode::Down, mod::kShift)},
};

// The extended capabilities for keys with modifiers: kUP5 is Ctrl-Up, the
// digit being 1 + Shift 1 + Alt 2 + Ctrl 4.
struct ModifiedKeyCapability {
    std::string_view stem;
    KeyCode code;
};
constexpr ModifiedKeyCapability kModifiedKeyCapabilities[] = {
    {"kUP", KeyCode::Up},        {"kDN", KeyCode::Down},   {"kLFT", KeyCode::Left},
    {"kRIT", KeyCode::Right},    {"kHOM", KeyCode::Home},  {"kEND", KeyCode::End},
    {"kIC", KeyCode::Insert},    {"kDC", KeyCode::Delete}, {"kPRV", KeyCode::PageUp},
    {"kNXT", KeyCode::PageDown},
};
constexpr int kFirstModifierDigit = 2;
constexpr int kLastModifierDigit = 8;
constexpr int kFunctionKeys = 12;

// st outside keypad application mode: Insert, Delete and Ctrl-End as it
// sends them then.
const KeyRow kStKeys[] = {
    {"\x1b[4h", Key::named(KeyCode::Insert)},
    {"\x1b[P", Key::named(KeyCode::Delete)},
    {"\x1b[J", Key::named(KeyCode::End, mod::kCtrl)},
    {"\x1b[K", Key::named(KeyCode::End, mod::kShift)},
};

// The capabilities other than keys that the profile reads.
constexpr std::string_view kHardCopyFlag = "hc";
constexpr std::string_view kEraseInColorFlag = "bce";
constexpr std::string_view kCursorAddress = "cup";
constexpr std::string_view kRepeat = "rep";
constexpr std::string_view kKeypadOn = "smkx";
constexpr std::string_view kKeypadOff = "rmkx";
constexpr std::string_view kCursorColorSet = "Cs";
constexpr std::string_view kCursorColorReset = "Cr";
constexpr std::string_view kShapeSet = "Ss";
constexpr std::string_view kShapeReset = "Se";

// A capability name put together at compile time ("kf12", "kUP5").
struct CapabilityName {
    std::array<char, 8> letters{};
    std::size_t length = 0;

    constexpr std::string_view view() const { return {letters.data(), length}; }
};

constexpr CapabilityName nameOf(std::string_view stem, int number = -1) {
    CapabilityName name;
    for (const char letter : stem) name.letters[name.length++] = letter;
    if (number >= 10) name.letters[name.length++] = static_cast<char>('0' + number / 10);
    if (number >= 0) name.letters[name.length++] = static_cast<char>('0' + number % 10);
    return name;
}

// Every key the description may name, in the order the profile takes them:
// the plain ones, the function keys, then the keys with modifiers.
struct NamedKey {
    CapabilityName name;
    Key key;
};
constexpr std::size_t kModifierDigits = kLastModifierDigit - kFirstModifierDigit + 1;
constexpr std::size_t kNamedKeyCount = std::size(kKeyCapabilities) + kFunctionKeys +
                                       std::size(kModifiedKeyCapabilities) * kModifierDigits;
constexpr std::array<NamedKey, kNamedKeyCount> kNamedKeys = [] {
    std::array<NamedKey, kNamedKeyCount> keys{};
    std::size_t next = 0;
    for (const auto& [name, key] : kKeyCapabilities) keys[next++] = {nameOf(name), key};
    for (int n = 1; n <= kFunctionKeys; ++n) {
        keys[next++] = {nameOf("kf", n), Key::function(static_cast<std::uint8_t>(n))};
    }
    for (const auto& [stem, code] : kModifiedKeyCapabilities) {
        for (int digit = kFirstModifierDigit; digit <= kLastModifierDigit; ++digit) {
            keys[next++] = {nameOf(stem, digit),
                            Key::named(code, static_cast<std::uint8_t>(digit - 1))};
        }
    }
    return keys;
}();

// The texts the profile reads, sorted, each once; `count` of them are used.
constexpr std::array<std::string_view, 8> kOtherTexts = {
    kCursorAddress,  kRepeat,           kKeypadOn, kKeypadOff,
    kCursorColorSet, kCursorColorReset, kShapeSet, kShapeReset};
struct WantedTexts {
    std::array<std::string_view, kOtherTexts.size() + kNamedKeyCount> names{};
    std::size_t count = 0;
};
constexpr WantedTexts kWantedTexts = [] {
    WantedTexts wanted;
    for (const auto name : kOtherTexts) wanted.names[wanted.count++] = name;
    for (const auto& named : kNamedKeys) wanted.names[wanted.count++] = named.name.view();
    std::sort(wanted.names.begin(), wanted.names.end());
    wanted.count = static_cast<std::size_t>(std::unique(wanted.names.begin(), wanted.names.end()) -
                                            wanted.names.begin());
    return wanted;
}();
constexpr std::span<const std::string_view> kTextsRead(kWantedTexts.names.data(),
                                                       kWantedTexts.count);
constexpr std::array<std::string_view, 2> kFlagsRead = [] {
    std::array<std::string_view, 2> flags = {kHardCopyFlag, kEraseInColorFlag};
    std::sort(flags.begin(), flags.end());
    return flags;
}();

// Where each key's text is kept in an entry read for the profile.
constexpr std::array<std::size_t, kNamedKeyCount> kNamedKeySlots = [] {
    std::array<std::size_t, kNamedKeyCount> slots{};
    for (std::size_t i = 0; i < kNamedKeyCount; ++i) {
        const auto name = kNamedKeys[i].name.view();
        slots[i] = static_cast<std::size_t>(
            std::lower_bound(kTextsRead.begin(), kTextsRead.end(), name) - kTextsRead.begin());
    }
    return slots;
}();
static_assert([] {
    for (std::size_t i = 0; i < kNamedKeyCount; ++i) {
        if (kTextsRead[kNamedKeySlots[i]] != kNamedKeys[i].name.view()) return false;
    }
    return true;
}());

// Only a sequence that starts with ESC can be told from typed characters.
void addKey(std::vector<KeyRow>& keys, const std::optional<std::string>& sequence, Key key) {
    if (!sequence || sequence->size() < 2 || sequence->front() != '\x1b') return;
    keys.push_back({*sequence, key});
}

std::vector<KeyRow> keysOf(const TerminfoEntry& entry) {
    std::vector<KeyRow> keys;
    keys.reserve(kNamedKeyCount);
    for (std::size_t i = 0; i < kNamedKeyCount; ++i) {
        addKey(keys, entry.textAt(kNamedKeySlots[i]), kNamedKeys[i].key);
    }
    return keys;
}

// A string without its padding ($<5>, $<5/>): delays for slow terminals.
std::string withoutPadding(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto close = text.find('>', i);
        if (text.substr(i, 2) == "$<" && close != std::string_view::npos) {
            i = close;
            continue;
        }
        out += text[i];
    }
    return out;
}

// Whether the description places the cursor as the display does, with
// CSI row ; column H (or f), CSI as ESC [ or its 8-bit byte: row 5, column
// 10 is asked for and the answer compared. A string we cannot evaluate is
// judged by its form.
bool ansiCursorAddressing(std::string_view cup) {
    const std::string bare = withoutPadding(cup);
    const auto isCsi = [](std::string_view text) {
        return text.starts_with("\x1b[") || text.starts_with('\x9b');
    };
    const auto endsAnsi = [](std::string_view text) {
        return text.ends_with('H') || text.ends_with('f');
    };
    if (const auto placed = expandParameters(bare, {4, 9})) {
        if (!isCsi(*placed) || !endsAnsi(*placed)) return false;
        const std::string_view parameters =
            std::string_view(*placed).substr(placed->front() == '\x9b' ? 1 : 2,
                                             placed->size() - (placed->front() == '\x9b' ? 2 : 3));
        return parameters == "5;10";
    }
    return isCsi(bare) && endsAnsi(bare);
}

std::optional<std::string> problemOf(std::string_view term,
                                     const std::optional<TerminfoEntry>& entry) {
    if (term == "dumb") return withName(kNoCursorAddressing, term);
    if (!entry) return std::nullopt;
    if (entry->flag(kHardCopyFlag)) return withName(kHardCopy, term);
    const auto cup = entry->text(kCursorAddress);
    if (!cup) return withName(kNoCursorAddressing, term);
    if (!ansiCursorAddressing(*cup)) return withName(kNotAnsi, term);
    return std::nullopt;
}

// The description's own shape strings where it has them: Ss sets a shape
// by its DECSCUSR number, Se puts the terminal's own back.
void shapesOf(const TerminfoEntry& entry, CursorShapeBytes& shapes) {
    constexpr int kBlock = 2;
    constexpr int kUnderline = 4;
    if (const auto set = entry.text(kShapeSet)) {
        const auto block = expandParameters(*set, {kBlock});
        const auto underline = expandParameters(*set, {kUnderline});
        if (block && underline) {
            shapes.block = *block;
            shapes.underline = *underline;
            shapes.told = *set;
        }
    }
    if (const auto reset = entry.text(kShapeReset)) shapes.own = *reset;
}

bool wantsTrueColor(std::string_view colorTerm) {
    return colorTerm.find("truecolor") != std::string_view::npos ||
           colorTerm.find("24bit") != std::string_view::npos;
}

}  // namespace

const TerminfoWanted& profileCapabilities() {
    static constexpr TerminfoWanted kWanted{kFlagsRead, {}, kTextsRead};
    return kWanted;
}

TerminalProfile profileFor(const TerminalFacts& facts, const std::optional<TerminfoEntry>& entry) {
    TerminalProfile profile;
    const std::string term = facts.term.value_or("");
    profile.problem = problemOf(term, entry);

    // GNU screen drops 24-bit colours and shows none. Its windows have STY
    // (also when it runs inside tmux, whose TMUX they inherit); tmux's own
    // panes may be TERM=screen too, but without STY. Only a tmux TERM says
    // for sure that tmux is the nearer of the two.
    const bool gnuScreen =
        !startsWith(term, "tmux") &&
        (facts.screenSession || (startsWith(term, "screen") && !facts.insideTmux));
    const bool linuxConsole = startsWith(term, "linux");
    profile.trueColor = wantsTrueColor(facts.colorTerm) && !gnuScreen;
    if (linuxConsole) profile.shapes = kLinuxConsoleShapes;
    for (const auto prefix : kXtermLike) {
        profile.altAsEscape = profile.altAsEscape || startsWith(term, prefix);
    }
    profile.keypadOn = kKeypadApplication;
    profile.keypadOff = kKeypadNumeric;

    // Without a description, GNU screen is still known not to erase in colour.
    profile.eraseInColor = !gnuScreen;
    if (entry) {
        profile.eraseInColor = entry->flag(kEraseInColorFlag);
        profile.repeat = entry->text(kRepeat);
        const auto on = entry->text(kKeypadOn);
        const auto off = entry->text(kKeypadOff);
        if (on && off) {
            profile.keypadOn = *on;
            profile.keypadOff = *off;
        }
        const auto colorSet = entry->text(kCursorColorSet);
        const auto colorReset = entry->text(kCursorColorReset);
        if (colorSet && colorReset && !gnuScreen && !linuxConsole) {
            profile.cursorColorSet = *colorSet;
            profile.cursorColorReset = *colorReset;
        }
        profile.describedKeys = keysOf(*entry);
        if (!linuxConsole) shapesOf(*entry, profile.shapes);
    }
    if (term == "st" || startsWith(term, "st-")) {
        profile.kindKeys.assign(std::begin(kStKeys), std::end(kStKeys));
    }
    return profile;
}

// A sequence the built-in table knows is decided by it: a description may
// name one string for two keys (rxvt's Ctrl-End is its clear-to-end-of-line
// key, which is Shift-End elsewhere), and the built-in forms say what the key
// sends.
std::vector<KeyRow> TerminalProfile::ownKeys() const {
    std::vector<KeyRow> keys;
    for (const KeyRow& row : describedKeys) {
        if (!builtInKey(row.sequence)) keys.push_back(row);
    }
    keys.insert(keys.end(), kindKeys.begin(), kindKeys.end());
    return keys;
}

std::string TerminalProfile::startBytes() const {
    std::string bytes = keypadOn;
    if (altAsEscape) bytes += kSaveAltAsEscape;
    return bytes;
}

std::string TerminalProfile::releaseBytes() const {
    std::string bytes = keypadOff;
    if (altAsEscape) bytes += kRestoreAltAsEscape;
    if (cursorColorSet) bytes += cursorColorReset;
    return bytes;
}

std::string TerminalProfile::crashRestoreBytes(std::string_view reportedShape) const {
    std::string bytes(kResetColors);
    bytes += kShowCursor;
    bytes += shapes.startShape(reportedShape);
    bytes += releaseBytes();
    bytes += kCrashLineEnd;
    return bytes;
}

std::string CursorShapeBytes::startShape(std::string_view reported) const {
    // A told number is a few digits; anything else is no answer.
    constexpr std::size_t kMaxDigits = 3;
    if (!canBeAsked() || reported.empty() || reported.size() > kMaxDigits) return own;
    int number = 0;
    for (const char digit : reported) {
        if (digit < '0' || digit > '9') return own;
        number = number * 10 + (digit - '0');
    }
    return expandParameters(told, {number}).value_or(own);
}

std::string TerminalProfile::cursorColorBytes(std::optional<std::string_view> rgbHex) const {
    if (!cursorColorSet) return {};
    if (!rgbHex) return cursorColorReset;
    return expandParameters(*cursorColorSet, {std::string(*rgbHex)}).value_or(std::string());
}

}  // namespace tav
