#pragma once

#include <cstdint>

namespace tav {

// A key as the line editor sees it, whatever sent it (a terminal's escape
// sequence, a byte of redirected standard input, a test's script).
enum class KeyCode : std::uint8_t {
    Char,       // `byte` is a code-page byte 32..255 (or 127 from redirected input)
    Control,    // `byte` is a control code 0..31: Ctrl-letter, Enter 13, Tab 9, Esc 27
    Backspace,  // the terminal's erase key
    Up,
    Down,
    Left,
    Right,
    Home,
    End,
    Insert,
    Delete,
    PageUp,
    PageDown,
    Function,  // `byte` is 1..12
    KeypadCentre,
    CtrlBreak,
    Pause,  // Ctrl-Num Lock
    CtrlPrtSc,
    Unknown,     // a sequence nobody knows, consumed whole
    EndOfInput,  // redirected standard input has run out
};

namespace mod {
inline constexpr std::uint8_t kShift = 1;
inline constexpr std::uint8_t kAlt = 2;
inline constexpr std::uint8_t kCtrl = 4;
}  // namespace mod

struct Key {
    KeyCode code = KeyCode::Unknown;
    std::uint8_t byte = 0;
    std::uint8_t mods = 0;

    static constexpr Key character(std::uint8_t b, std::uint8_t m = 0) {
        return {KeyCode::Char, b, m};
    }
    static constexpr Key control(std::uint8_t b, std::uint8_t m = 0) {
        return {KeyCode::Control, b, m};
    }
    static constexpr Key named(KeyCode c, std::uint8_t m = 0) { return {c, 0, m}; }
    static constexpr Key function(std::uint8_t n, std::uint8_t m = 0) {
        return {KeyCode::Function, n, m};
    }

    friend bool operator==(const Key&, const Key&) = default;
};

// Where the line editor gets its keys. `readKey` waits; `keyWaiting` never does.
class KeySource {
public:
    virtual ~KeySource() = default;
    virtual Key readKey() = 0;
    virtual bool keyWaiting() = 0;
    // Drops every key typed ahead.
    virtual void discardTypeAhead() = 0;
};

}  // namespace tav
