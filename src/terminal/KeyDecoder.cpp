#include "terminal/KeyDecoder.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "base/Cp437.h"
#include "base/Text.h"
#include "base/Utf8.h"

namespace tav {

namespace {

constexpr char kEsc = '\x1b';
constexpr std::uint8_t kBel = 0x07;
constexpr int kMaxModifierParameter = 8;  // 1 + Shift 1 + Alt 2 + Ctrl 4

constexpr Key withMods(Key key, std::uint8_t mods) {
    key.mods = static_cast<std::uint8_t>(key.mods | mods);
    return key;
}

constexpr Key fn(std::uint8_t n) {
    return Key::function(n);
}
constexpr Key named(KeyCode code) {
    return Key::named(code);
}

// CSI n ~ keys. Each row also stands for CSI n;m ~ (m the modifier parameter)
// and the rxvt forms CSI n $ (Shift), CSI n ^ (Ctrl) and CSI n @ (Ctrl-Shift).
struct TildeRow {
    int number;
    Key key;
};
constexpr TildeRow kTildeKeys[] = {
    {1, named(KeyCode::Home)},  // VT220, tmux, Linux console
    {2, named(KeyCode::Insert)},
    {3, named(KeyCode::Delete)},
    {4, named(KeyCode::End)},  // VT220, tmux, Linux console
    {5, named(KeyCode::PageUp)},
    {6, named(KeyCode::PageDown)},
    {7, named(KeyCode::Home)},  // rxvt
    {8, named(KeyCode::End)},   // rxvt
    {11, fn(1)},                // rxvt F1-F4
    {12, fn(2)},
    {13, fn(3)},
    {14, fn(4)},
    {15, fn(5)},
    {17, fn(6)},
    {18, fn(7)},
    {19, fn(8)},
    {20, fn(9)},
    {21, fn(10)},
    {23, fn(11)},
    {24, fn(12)},
};

// Keys ending in one final byte. Each CSI row also stands for CSI 1;m x; each
// SS3 row for SS3 1;m x and SS3 m x (older terminals put the modifier there).
struct FinalRow {
    char final;
    Key key;
};
constexpr FinalRow kCsiFinals[] = {
    {'A', named(KeyCode::Up)},
    {'B', named(KeyCode::Down)},
    {'C', named(KeyCode::Right)},
    {'D', named(KeyCode::Left)},
    {'H', named(KeyCode::Home)},
    {'F', named(KeyCode::End)},
    {'P', fn(1)},
    {'Q', fn(2)},
    {'R', fn(3)},
    {'S', fn(4)},
    {'E', named(KeyCode::KeypadCentre)},
    {'G', named(KeyCode::KeypadCentre)},
};
constexpr FinalRow kSs3Finals[] = {
    {'A', named(KeyCode::Up)},
    {'B', named(KeyCode::Down)},
    {'C', named(KeyCode::Right)},
    {'D', named(KeyCode::Left)},
    {'H', named(KeyCode::Home)},
    {'F', named(KeyCode::End)},
    {'P', fn(1)},
    {'Q', fn(2)},
    {'R', fn(3)},
    {'S', fn(4)},
    {'E', named(KeyCode::KeypadCentre)},
};

// The keypad in application mode (SS3 x): Enter, the operators and digits.
constexpr FinalRow kKeypadFinals[] = {
    {'M', Key::control(13)},    {'j', Key::character('*')}, {'k', Key::character('+')},
    {'l', Key::character(',')}, {'m', Key::character('-')}, {'n', Key::character('.')},
    {'o', Key::character('/')}, {'X', Key::character('=')}, {'p', Key::character('0')},
    {'q', Key::character('1')}, {'r', Key::character('2')}, {'s', Key::character('3')},
    {'t', Key::character('4')}, {'u', Key::character('5')}, {'v', Key::character('6')},
    {'w', Key::character('7')}, {'x', Key::character('8')}, {'y', Key::character('9')},
};

// The sun function-key forms, CSI n z (and CSI n;m z).
constexpr TildeRow kSunKeys[] = {
    {2, named(KeyCode::Insert)},
    {3, named(KeyCode::Delete)},
    {214, named(KeyCode::Home)},
    {216, named(KeyCode::PageUp)},
    {218, named(KeyCode::KeypadCentre)},
    {220, named(KeyCode::End)},
    {222, named(KeyCode::PageDown)},
    {224, fn(1)},
    {225, fn(2)},
    {226, fn(3)},
    {227, fn(4)},
    {228, fn(5)},
    {229, fn(6)},
    {230, fn(7)},
    {231, fn(8)},
    {232, fn(9)},
    {233, fn(10)},
    {234, fn(11)},
    {235, fn(12)},
};

// Sequences that come in one form only.
struct FixedRow {
    std::string_view sequence;
    Key key;
};
constexpr FixedRow kFixedSequences[] = {
    {"\x1b[Z", Key::control(9, mod::kShift)},          // Shift-Tab
    {"\x1b[a", Key::named(KeyCode::Up, mod::kShift)},  // rxvt Shift-arrows
    {"\x1b[b", Key::named(KeyCode::Down, mod::kShift)},
    {"\x1b[c", Key::named(KeyCode::Right, mod::kShift)},
    {"\x1b[d", Key::named(KeyCode::Left, mod::kShift)},
    {"\x1bOa", Key::named(KeyCode::Up, mod::kCtrl)},  // rxvt Ctrl-arrows
    {"\x1bOb", Key::named(KeyCode::Down, mod::kCtrl)},
    {"\x1bOc", Key::named(KeyCode::Right, mod::kCtrl)},
    {"\x1bOd", Key::named(KeyCode::Left, mod::kCtrl)},
    {"\x1b[[A", fn(1)},  // Linux console F1-F5
    {"\x1b[[B", fn(2)},
    {"\x1b[[C", fn(3)},
    {"\x1b[[D", fn(4)},
    {"\x1b[[E", fn(5)},
};

struct RxvtSuffix {
    char suffix;
    std::uint8_t mods;
};
constexpr RxvtSuffix kRxvtSuffixes[] = {
    {'$', mod::kShift},
    {'^', mod::kCtrl},
    {'@', static_cast<std::uint8_t>(mod::kCtrl | mod::kShift)},
};

// The rows above are read as they stand, with no table of every form built
// from them: a sequence is taken apart (introducer, number, modifier
// parameter, final byte) and its row looked up. Where two rows give the same
// sequence the first one counts.

// A decimal number as the terminals write it (no sign, no leading zero).
std::optional<int> decimal(std::string_view digits) {
    if (digits.empty() || digits.size() > 3 || (digits.size() > 1 && digits[0] == '0'))
        return std::nullopt;
    int value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The modifier parameter 1..8 as one digit: the modifiers it stands for.
std::optional<std::uint8_t> modifiers(std::string_view parameter) {
    if (parameter.size() != 1 || parameter[0] < '1' ||
        parameter[0] > static_cast<char>('0' + kMaxModifierParameter))
        return std::nullopt;
    return static_cast<std::uint8_t>(parameter[0] - '1');
}

template <class Row>
std::optional<Key> finalRow(const Row& rows, char final) {
    for (const auto& row : rows) {
        if (row.final == final) return row.key;
    }
    return std::nullopt;
}

template <class Row>
std::optional<Key> numberRow(const Row& rows, int number) {
    for (const auto& row : rows) {
        if (row.number == number) return row.key;
    }
    return std::nullopt;
}

// CSI forms: CSI x, CSI 1;m x, CSI n ~ / $ ^ @, CSI n;m ~, CSI n z, CSI n;m z.
std::optional<Key> csiKey(std::string_view body, char final) {
    if (body.empty()) return finalRow(kCsiFinals, final);
    const auto semicolon = body.find(';');
    const auto number = decimal(body.substr(0, semicolon));
    if (!number) return std::nullopt;
    std::uint8_t mods = 0;
    if (semicolon != std::string_view::npos) {
        const auto m = modifiers(body.substr(semicolon + 1));
        if (!m) return std::nullopt;
        mods = *m;
        if (final != '~' && final != 'z') {
            if (*number != 1) return std::nullopt;
            const auto key = finalRow(kCsiFinals, final);
            return key ? std::optional(withMods(*key, mods)) : std::nullopt;
        }
    }
    if (final == '~') {
        const auto key = numberRow(kTildeKeys, *number);
        return key ? std::optional(withMods(*key, mods)) : std::nullopt;
    }
    if (final == 'z') {
        const auto key = numberRow(kSunKeys, *number);
        return key ? std::optional(withMods(*key, mods)) : std::nullopt;
    }
    if (semicolon != std::string_view::npos) return std::nullopt;
    for (const auto& [suffix, suffixMods] : kRxvtSuffixes) {
        if (final != suffix) continue;
        const auto key = numberRow(kTildeKeys, *number);
        return key ? std::optional(withMods(*key, suffixMods)) : std::nullopt;
    }
    return std::nullopt;
}

// SS3 forms: SS3 x (cursor, function and keypad keys), SS3 1;m x, SS3 m x.
std::optional<Key> ss3Key(std::string_view body, char final) {
    if (body.empty()) {
        if (const auto key = finalRow(kSs3Finals, final)) return key;
        return finalRow(kKeypadFinals, final);
    }
    if (body.size() > 2 && body.substr(0, 2) == "1;") body.remove_prefix(2);
    const auto mods = modifiers(body);
    if (!mods) return std::nullopt;
    const auto key = finalRow(kSs3Finals, final);
    return key ? std::optional(withMods(*key, *mods)) : std::nullopt;
}

// The longest of the fixed sequences: a longer one is none of them.
constexpr std::size_t kLongestFixed = [] {
    std::size_t longest = 0;
    for (const auto& row : kFixedSequences) longest = std::max(longest, row.sequence.size());
    return longest;
}();

std::optional<Key> sequenceKey(std::string_view sequence) {
    if (sequence.size() <= kLongestFixed && !sequence.empty()) {
        // The last byte first: it tells most rows apart without a compare.
        for (const auto& row : kFixedSequences) {
            if (sequence.back() == row.sequence.back() && sequence == row.sequence) return row.key;
        }
    }
    if (sequence.size() < 3 || sequence[0] != kEsc) return std::nullopt;
    const std::string_view body = sequence.substr(2, sequence.size() - 3);
    const char final = sequence.back();
    if (sequence[1] == '[') return csiKey(body, final);
    if (sequence[1] == 'O') return ss3Key(body, final);
    return std::nullopt;
}

constexpr bool isDigit(std::uint8_t c) {
    return c >= '0' && c <= '9';
}
constexpr bool isFinalByte(std::uint8_t c) {
    return c >= 0x40 && c <= 0x7E;
}
constexpr bool isParameterByte(std::uint8_t c) {
    return c >= 0x30 && c <= 0x3F;
}
constexpr bool isParameterOrIntermediate(std::uint8_t c) {
    return c >= 0x20 && c <= 0x3F;
}
constexpr bool isPrivateMarker(std::uint8_t c) {
    return c >= '<' && c <= '?';
}

// Reads a decimal number that fills `digits` exactly.
std::optional<int> parseNumber(std::string_view digits) {
    if (digits.empty() || digits.size() > 5) return std::nullopt;
    int value = 0;
    for (char c : digits) {
        if (!isDigit(static_cast<std::uint8_t>(c))) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// CSI row ; column R
std::optional<InputEvent> cursorReport(std::string_view sequence) {
    if (sequence.size() < 6 || sequence.back() != 'R') return std::nullopt;
    const std::string_view body = sequence.substr(2, sequence.size() - 3);
    const auto separator = body.find(';');
    if (separator == std::string_view::npos) return std::nullopt;
    const auto row = parseNumber(body.substr(0, separator));
    const auto column = parseNumber(body.substr(separator + 1));
    if (!row || !column) return std::nullopt;
    return InputEvent::ofCursor(*row, *column);
}

// The answer to the cursor-shape request: "1$r" and the setting, "Ps SP q", when
// understood, "0$r" when not. Only a well-formed setting is handed on, since the
// caller sends it back to the terminal.
std::optional<InputEvent> shapeReport(std::string_view body) {
    if (body.starts_with("0$r")) return InputEvent::ofShape({});
    if (!body.starts_with("1$r")) return std::nullopt;
    const std::string_view setting = body.substr(3);
    if (!setting.ends_with(" q")) return InputEvent::ofShape({});
    // The parameter alone: the caller puts it back as CSI Ps SP q.
    const std::string_view parameter = setting.substr(0, setting.size() - 2);
    for (char c : parameter) {
        if (!isDigit(static_cast<std::uint8_t>(c))) return InputEvent::ofShape({});
    }
    return InputEvent::ofShape(std::string(parameter));
}

// What one event at the start of the held bytes is: complete (with its length;
// it may yield nothing), or waiting for more bytes.
struct Parsed {
    bool complete = false;
    std::size_t length = 0;
    std::optional<InputEvent> event;
    // While incomplete: whether a sequence has plainly begun (the long wait)
    // or only an ESC may be one (the short wait).
    bool longWait = false;
};

Parsed needMore(bool longWait) {
    return {false, 0, std::nullopt, longWait};
}
Parsed consumed(std::size_t length) {
    return {true, length, std::nullopt, false};
}
Parsed consumed(std::size_t length, Key key) {
    return {true, length, InputEvent::ofKey(key), false};
}
Parsed consumed(std::size_t length, std::optional<InputEvent> event) {
    return {true, length, std::move(event), false};
}

// Parses the first event of `bytes`. With `timedOut` no more bytes are coming
// soon, so whatever is incomplete is settled now instead of waited for.
class Parser {
public:
    Parser(std::string_view bytes, bool timedOut, std::uint8_t eraseChar, bool expectCursorReport,
           const std::vector<KeyRow>& terminalKeys)
        : bytes_(bytes),
          timedOut_(timedOut),
          eraseChar_(eraseChar),
          expectCursorReport_(expectCursorReport),
          terminalKeys_(terminalKeys) {}

    Parsed parse() const {
        const std::uint8_t first = at(0);
        if (first == kEsc) return escape();
        if (first < 0x80) return consumed(1, keyForByte(first, 0));
        return utf8(0, 0);
    }

private:
    std::uint8_t at(std::size_t i) const { return static_cast<std::uint8_t>(bytes_[i]); }
    std::size_t size() const { return bytes_.size(); }

    // Incomplete bytes: wait for more, or after the timeout take them whole.
    Parsed incomplete(Parsed settled, bool longWait = true) const {
        return timedOut_ ? settled : needMore(longWait);
    }

    Key keyForByte(std::uint8_t b, std::uint8_t mods) const {
        if (b == eraseChar_) return Key::named(KeyCode::Backspace, mods);
        if (b < 0x20) return Key::control(b, mods);
        return Key::character(b, mods);  // 0x7F when not the erase character: Ctrl-Backspace
    }

    // The terminal's own sequences first: the longest that the bytes start
    // with, or a wait while they may still grow into a longer one.
    std::optional<Parsed> terminalKey() const {
        const KeyRow* best = nullptr;
        bool mayGrow = false;
        for (const KeyRow& row : terminalKeys_) {
            if (bytes_.starts_with(row.sequence)) {
                if (!best || row.sequence.size() > best->sequence.size()) best = &row;
            } else if (std::string_view(row.sequence).starts_with(bytes_)) {
                mayGrow = true;
            }
        }
        if (mayGrow && !timedOut_) return needMore(true);
        if (best) return consumed(best->sequence.size(), best->key);
        return std::nullopt;
    }

    Parsed escape() const {
        if (size() == 1) return incomplete(consumed(1, Key::control(27)), false);
        if (auto own = terminalKey()) return *own;
        const std::uint8_t second = at(1);
        switch (second) {
            case '[':
            case 'O':
                // Alone after the long wait these are Alt with the character.
                if (size() == 2) return incomplete(consumed(2, Key::character(second, mod::kAlt)));
                break;
            case 'P':
            case ']':
            case 'X':
            case '^':
            case '_':
                // Alone these are Alt with the character, after the short wait:
                // nothing has plainly begun yet.
                if (size() == 2) {
                    return incomplete(consumed(2, Key::character(second, mod::kAlt)), false);
                }
                break;
            default:
                break;
        }
        switch (second) {
            case '[':
                return csi(0, 0);
            case 'O':
                return ss3(0, 0);
            case 'P':
                return string(true, false);
            case ']':
                return string(false, true);
            case 'X':
            case '^':
            case '_':
                return string(false, false);
            case kEsc:
                return altEscape();
            default:
                break;
        }
        if (second < 0x80) return consumed(2, keyForByte(second, mod::kAlt));
        return utf8(1, mod::kAlt);
    }

    // ESC ESC: Alt with Esc, or Alt with the sequence that follows (rxvt).
    Parsed altEscape() const {
        if (size() == 2) return incomplete(consumed(2, Key::control(27, mod::kAlt)), false);
        if (at(2) == '[') return csi(1, mod::kAlt);
        if (at(2) == 'O') return ss3(1, mod::kAlt);
        return consumed(2, Key::control(27, mod::kAlt));
    }

    // ECMA-48: parameter and intermediate bytes, then one final byte. The Linux
    // console's CSI [ x and rxvt's CSI n $ are the exceptions.
    Parsed csi(std::size_t start, std::uint8_t altMods) const {
        const std::size_t body = start + 2;
        const Parsed unknown = consumed(size(), Key::named(KeyCode::Unknown));
        if (body < size() && at(body) == 'M') return mouseReport(body + 1);
        if (body < size() && at(body) == '[') {
            if (body + 1 == size()) return incomplete(unknown);
            if (!isFinalByte(at(body + 1))) return consumed(body + 1, Key::named(KeyCode::Unknown));
            return finishCsi(start, body + 2, altMods);
        }
        bool digitsOnly = true;
        for (std::size_t i = body; i < size(); ++i) {
            const std::uint8_t c = at(i);
            if (isFinalByte(c)) return finishCsi(start, i + 1, altMods);
            if (c == '$' && digitsOnly && i > body) return finishCsi(start, i + 1, altMods);
            if (!isParameterOrIntermediate(c)) return consumed(i, Key::named(KeyCode::Unknown));
            digitsOnly = digitsOnly && isDigit(c);
        }
        return incomplete(unknown);
    }

    // The old mouse report, CSI M and three bytes (button, column, row, each
    // 32 + its value), left on by a program before us: a click, not text.
    // The SGR form, CSI < ... M or m, is an answer with a private marker.
    Parsed mouseReport(std::size_t fields) const {
        constexpr std::size_t kFields = 3;
        if (size() < fields + kFields) return incomplete(consumed(size()));
        return consumed(fields + kFields);
    }

    Parsed finishCsi(std::size_t start, std::size_t end, std::uint8_t altMods) const {
        const std::string_view sequence = bytes_.substr(start, end - start);
        if (expectCursorReport_ && altMods == 0) {
            if (auto report = cursorReport(sequence)) return consumed(end, std::move(report));
        }
        if (auto key = lookUp(sequence, altMods)) return consumed(end, *key);
        if (auto key = modifiedCharacter(sequence)) return consumed(end, withMods(*key, altMods));
        // Answers to requests we did not make are not keys.
        if (isPrivateMarker(static_cast<std::uint8_t>(sequence[2]))) return consumed(end);
        return consumed(end, Key::named(KeyCode::Unknown));
    }

    // SS3 is followed by one final byte; some terminals put a modifier parameter before it.
    Parsed ss3(std::size_t start, std::uint8_t altMods) const {
        for (std::size_t i = start + 2; i < size(); ++i) {
            const std::uint8_t c = at(i);
            if (isFinalByte(c)) {
                const std::string_view sequence = bytes_.substr(start, i + 1 - start);
                return consumed(i + 1,
                                lookUp(sequence, altMods).value_or(Key::named(KeyCode::Unknown)));
            }
            if (!isParameterByte(c)) return consumed(i, Key::named(KeyCode::Unknown));
        }
        return incomplete(consumed(size(), Key::named(KeyCode::Unknown)));
    }

    // A character with modifiers, as richer keyboard reports send it:
    // CSI 27;m;c ~ and CSI c;m u (or CSI c u), c the character's code point.
    std::optional<Key> modifiedCharacter(std::string_view sequence) const {
        const char final = sequence.back();
        std::string_view body = sequence.substr(2, sequence.size() - 3);
        std::optional<int> code;
        std::optional<int> parameter = 1;
        if (final == '~' && body.starts_with("27;")) {
            body.remove_prefix(3);
            const auto separator = body.find(';');
            if (separator == std::string_view::npos) return std::nullopt;
            parameter = parseNumber(body.substr(0, separator));
            code = parseNumber(body.substr(separator + 1));
        } else if (final == 'u') {
            const auto separator = body.find(';');
            // Further fields after ':' (alternate keys, event types) are not ours.
            code = parseNumber(body.substr(0, std::min(separator, body.find(':'))));
            if (separator != std::string_view::npos) {
                const std::string_view rest = body.substr(separator + 1);
                parameter = parseNumber(rest.substr(0, rest.find(':')));
            }
        } else {
            return std::nullopt;
        }
        if (!code || !parameter || *parameter < 1 || *parameter > kMaxModifierParameter) {
            return std::nullopt;
        }
        return characterWithMods(static_cast<char32_t>(*code),
                                 static_cast<std::uint8_t>(*parameter - 1));
    }

    // The key for a code point typed with modifiers. Shift is already in a
    // printable character (a capital), so only its control keys keep it.
    std::optional<Key> characterWithMods(char32_t code, std::uint8_t mods) const {
        if (code < 0x20 || code == 0x7F) return keyForByte(static_cast<std::uint8_t>(code), mods);
        const auto withoutShift = static_cast<std::uint8_t>(mods & ~mod::kShift);
        if (code < 0x7F) {
            auto byte = static_cast<char>(code);
            if ((mods & mod::kShift) != 0) byte = asciiUpper(byte);
            return Key::character(static_cast<std::uint8_t>(byte), withoutShift);
        }
        const auto byte = cp437FromUnicode(code);
        if (!byte) return std::nullopt;
        return Key::character(*byte, withoutShift);
    }

    static std::optional<Key> lookUp(std::string_view sequence, std::uint8_t altMods) {
        const auto key = sequenceKey(sequence);
        if (!key) return std::nullopt;
        return withMods(*key, altMods);
    }

    // DCS, OSC, SOS, PM, APC: consumed whole up to ST (or BEL for OSC). Only the
    // cursor-shape answer among them means anything here.
    Parsed string(bool isDcs, bool bellEnds) const {
        constexpr std::size_t kBody = 2;
        for (std::size_t i = kBody; i < size(); ++i) {
            const std::uint8_t c = at(i);
            if (bellEnds && c == kBel) return consumed(i + 1);
            if (c != kEsc) continue;
            if (i + 1 == size()) break;
            if (at(i + 1) != '\\') return consumed(i);  // cut off: the new ESC starts afresh
            if (!isDcs) return consumed(i + 2);
            return consumed(i + 2, shapeReport(bytes_.substr(kBody, i - kBody)));
        }
        return incomplete(consumed(size()));
    }

    // One UTF-8 character from `start`; bytes that cannot be part of one are dropped.
    Parsed utf8(std::size_t start, std::uint8_t mods) const {
        const Utf8Step step = nextUtf8(bytes_.substr(start));
        if (step.length == 0) return incomplete(consumed(size()));
        const auto byte = step.code ? cp437FromUnicode(*step.code) : std::nullopt;
        if (!byte) return consumed(start + step.length);
        return consumed(start + step.length, Key::character(*byte, mods));
    }

    std::string_view bytes_;
    bool timedOut_;
    std::uint8_t eraseChar_;
    bool expectCursorReport_;
    const std::vector<KeyRow>& terminalKeys_;
};

}  // namespace

std::optional<Key> builtInKey(std::string_view sequence) {
    return sequenceKey(sequence);
}

KeyDecoder::KeyDecoder(std::uint8_t eraseChar, std::vector<KeyRow> terminalKeys)
    : eraseChar_(eraseChar), terminalKeys_(std::move(terminalKeys)) {}

void KeyDecoder::setTerminalKeys(std::vector<KeyRow> terminalKeys) {
    terminalKeys_ = std::move(terminalKeys);
}

void KeyDecoder::feed(std::string_view bytes, Clock::time_point now) {
    // What is complete needs no time; after it only an incomplete sequence is
    // held, so the wait for it is found at once, not by parsing all that came.
    while (auto event = decode(false)) ready_.push_back(std::move(*event));
    // Bytes arriving after the timeout do not belong to what is held: settle that first.
    if (!buffer_.empty() && now >= lastFeed_ + heldWait()) {
        while (auto event = decode(true)) ready_.push_back(std::move(*event));
    }
    buffer_.append(bytes);
    lastFeed_ = now;
}

std::optional<InputEvent> KeyDecoder::next(Clock::time_point now) {
    if (!ready_.empty()) {
        InputEvent event = std::move(ready_.front());
        ready_.pop_front();
        return event;
    }
    // The complete events first: a long paste is taken in one pass, not
    // parsed again from the start for every key.
    if (auto event = decode(false)) return event;
    if (buffer_.empty() || now < lastFeed_ + heldWait()) return std::nullopt;
    return decode(true);
}

std::optional<InputEvent> KeyDecoder::decode(bool timedOut) {
    while (!buffer_.empty()) {
        Parsed parsed =
            Parser(buffer_, timedOut, eraseChar_, expectCursorReport_, terminalKeys_).parse();
        if (!parsed.complete) return std::nullopt;
        buffer_.erase(0, parsed.length);
        if (parsed.event) return parsed.event;
    }
    return std::nullopt;
}

std::optional<KeyDecoder::Clock::time_point> KeyDecoder::deadline() const {
    if (buffer_.empty()) return std::nullopt;
    return lastFeed_ + heldWait();
}

std::chrono::milliseconds KeyDecoder::heldWait() const {
    std::string_view rest = buffer_;
    while (!rest.empty()) {
        const Parsed parsed =
            Parser(rest, false, eraseChar_, expectCursorReport_, terminalKeys_).parse();
        if (!parsed.complete) return parsed.longWait ? kSequenceTimeout : kEscapeTimeout;
        rest.remove_prefix(parsed.length);
    }
    return kEscapeTimeout;
}

bool KeyDecoder::hasPendingBytes() const {
    return !buffer_.empty() || !ready_.empty();
}

void KeyDecoder::clear() {
    buffer_.clear();
    ready_.clear();
}

void KeyDecoder::expectCursorReport(bool on) {
    expectCursorReport_ = on;
}

}  // namespace tav
