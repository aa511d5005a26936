#include "windows/ConsoleKeys.h"

#include <array>

#include <windows.h>

#include "base/Cp437.h"

namespace tav {

namespace {

constexpr std::uint32_t kAltFlags = LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED;
constexpr std::uint32_t kCtrlFlags = LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED;

std::uint8_t modifiersOf(std::uint32_t state) {
    std::uint8_t mods = 0;
    if (state & SHIFT_PRESSED) mods |= mod::kShift;
    if (state & kAltFlags) mods |= mod::kAlt;
    if (state & kCtrlFlags) mods |= mod::kCtrl;
    return mods;
}

enum class Row : std::uint8_t {
    Named,     // the key itself, with the modifiers held
    Silent,    // no key: Shift, Ctrl, Alt alone, the lock keys, the Windows keys
    ByteOnly,  // its character, or nothing: Alt composes with the keypad digits
};

struct VirtualKeyRow {
    std::uint16_t virtualKey;
    Row row;
    Key key;
};

// The keys that are no character. Keys not listed here are taken by the
// character they produce (or, held with Ctrl or Alt, by their letter or digit).
constexpr std::array kVirtualKeys{
    VirtualKeyRow{VK_BACK, Row::Named, Key::named(KeyCode::Backspace)},
    VirtualKeyRow{VK_TAB, Row::Named, Key::control(9)},
    VirtualKeyRow{VK_RETURN, Row::Named, Key::control(13)},  // keypad Enter too
    VirtualKeyRow{VK_ESCAPE, Row::Named, Key::control(27)},
    VirtualKeyRow{VK_PRIOR, Row::Named, Key::named(KeyCode::PageUp)},
    VirtualKeyRow{VK_NEXT, Row::Named, Key::named(KeyCode::PageDown)},
    VirtualKeyRow{VK_END, Row::Named, Key::named(KeyCode::End)},
    VirtualKeyRow{VK_HOME, Row::Named, Key::named(KeyCode::Home)},
    VirtualKeyRow{VK_LEFT, Row::Named, Key::named(KeyCode::Left)},
    VirtualKeyRow{VK_UP, Row::Named, Key::named(KeyCode::Up)},
    VirtualKeyRow{VK_RIGHT, Row::Named, Key::named(KeyCode::Right)},
    VirtualKeyRow{VK_DOWN, Row::Named, Key::named(KeyCode::Down)},
    VirtualKeyRow{VK_INSERT, Row::Named, Key::named(KeyCode::Insert)},
    VirtualKeyRow{VK_DELETE, Row::Named, Key::named(KeyCode::Delete)},
    VirtualKeyRow{VK_CLEAR, Row::Named, Key::named(KeyCode::KeypadCentre)},
    VirtualKeyRow{VK_CANCEL, Row::Named, Key::named(KeyCode::CtrlBreak)},
    VirtualKeyRow{VK_PAUSE, Row::Named, Key::named(KeyCode::Pause)},
    VirtualKeyRow{VK_SNAPSHOT, Row::Silent, {}},  // Ctrl-PrtSc: see keyOfNamed
    VirtualKeyRow{VK_NUMLOCK, Row::Silent, {}},   // Ctrl-Num Lock: see keyOfNamed
    VirtualKeyRow{VK_SHIFT, Row::Silent, {}},
    VirtualKeyRow{VK_CONTROL, Row::Silent, {}},
    VirtualKeyRow{VK_MENU, Row::Silent, {}},
    VirtualKeyRow{VK_CAPITAL, Row::Silent, {}},
    VirtualKeyRow{VK_SCROLL, Row::Silent, {}},
    VirtualKeyRow{VK_LWIN, Row::Silent, {}},
    VirtualKeyRow{VK_RWIN, Row::Silent, {}},
    VirtualKeyRow{VK_APPS, Row::Silent, {}},
    VirtualKeyRow{VK_NUMPAD0, Row::ByteOnly, {}},
    VirtualKeyRow{VK_NUMPAD1, Row::ByteOnly, {}},
    VirtualKeyRow{VK_NUMPAD2, Row::ByteOnly, {}},
    VirtualKeyRow{VK_NUMPAD3, Row::ByteOnly, {}},
    VirtualKeyRow{VK_NUMPAD4, Row::ByteOnly, {}},
    VirtualKeyRow{VK_NUMPAD5, Row::ByteOnly, {}},
    VirtualKeyRow{VK_NUMPAD6, Row::ByteOnly, {}},
    VirtualKeyRow{VK_NUMPAD7, Row::ByteOnly, {}},
    VirtualKeyRow{VK_NUMPAD8, Row::ByteOnly, {}},
    VirtualKeyRow{VK_NUMPAD9, Row::ByteOnly, {}},
};

const VirtualKeyRow* rowOf(std::uint16_t virtualKey) {
    for (const auto& row : kVirtualKeys) {
        if (row.virtualKey == virtualKey) return &row;
    }
    return nullptr;
}

// Ctrl-PrtSc and Ctrl-Num Lock are keys only with Ctrl; the rest take the
// modifiers held.
std::optional<Key> keyOfNamed(const VirtualKeyRow& row, std::uint16_t virtualKey,
                              std::uint8_t mods) {
    if (row.row == Row::Named) return Key{row.key.code, row.key.byte, mods};
    if (!(mods & mod::kCtrl)) return std::nullopt;
    if (virtualKey == VK_SNAPSHOT) return Key::named(KeyCode::CtrlPrtSc);
    if (virtualKey == VK_NUMLOCK) return Key::named(KeyCode::Pause);
    return std::nullopt;
}

// The code-page byte of a character: codes below 32 as they are (Alt with
// keypad digits composes them, and they act as their Ctrl key), the rest
// through the code-page table.
std::optional<std::uint8_t> byteOfUnit(char16_t unit) {
    if (unit < 32) return static_cast<std::uint8_t>(unit);
    return cp437FromUnicode(unit);
}

// A key held with Ctrl or Alt that produced no character of its own (Ctrl-2,
// Alt-letters on some layouts): named by the letter or digit on it.
std::optional<Key> keyOfBareKey(std::uint16_t virtualKey, std::uint8_t mods) {
    if (!(mods & (mod::kCtrl | mod::kAlt))) return std::nullopt;
    const bool letter = virtualKey >= 'A' && virtualKey <= 'Z';
    const bool digit = virtualKey >= '0' && virtualKey <= '9';
    if (letter || digit) return Key::character(static_cast<std::uint8_t>(virtualKey), mods);
    if (virtualKey == VK_OEM_MINUS) return Key::character('-', mods);
    if (virtualKey == VK_OEM_PLUS) return Key::character('=', mods);
    return std::nullopt;
}

std::optional<Key> keyOfCharacter(const ConsoleKeyEvent& event, std::uint8_t mods) {
    const bool altGraph = (mods & mod::kCtrl) && (mods & mod::kAlt);
    if (event.unit == 0) return altGraph ? std::nullopt : keyOfBareKey(event.virtualKey, mods);
    const auto byte = byteOfUnit(event.unit);
    if (!byte) return std::nullopt;
    // Ctrl with a letter produces its control code; AltGr a layout's character.
    if (*byte < 32) return Key::control(*byte);
    if (altGraph) return Key::character(*byte);
    return Key::character(*byte, static_cast<std::uint8_t>(mods & ~mod::kShift));
}

}  // namespace

std::optional<Key> keyOfEvent(const ConsoleKeyEvent& event) {
    if (!event.down) {
        // Releasing Alt after keypad digits delivers the composed character.
        if (event.virtualKey != VK_MENU || event.unit == 0) return std::nullopt;
        const auto byte = byteOfUnit(event.unit);
        if (!byte) return std::nullopt;
        return Key::character(*byte);
    }
    const std::uint8_t mods = modifiersOf(event.controlState);
    if (const VirtualKeyRow* row = rowOf(event.virtualKey)) {
        if (row->row != Row::ByteOnly) return keyOfNamed(*row, event.virtualKey, mods);
        // A keypad digit while Alt is held is part of a code being composed.
        if (mods & mod::kAlt) return std::nullopt;
    }
    if (event.virtualKey >= VK_F1 && event.virtualKey <= VK_F12) {
        return Key::function(static_cast<std::uint8_t>(event.virtualKey - VK_F1 + 1), mods);
    }
    return keyOfCharacter(event, mods);
}

bool isKeyDown(const ConsoleKeyEvent& event) {
    return event.down;
}

}  // namespace tav
