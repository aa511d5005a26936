// The console key events as the editor's keys: one table of virtual-key codes
// with the control-key state. Wine's console in a terminal cannot send most of
// these (Ctrl-Break, Pause, Alt with keypad digits, the modifiers alone), so
// they are checked here.
#include <gtest/gtest.h>

#include <optional>

#include <windows.h>

#include "windows/ConsoleKeys.h"

namespace tav {
namespace {

constexpr std::uint32_t kLeftCtrl = LEFT_CTRL_PRESSED;
constexpr std::uint32_t kLeftAlt = LEFT_ALT_PRESSED;
constexpr std::uint32_t kAltGraph = RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED;
constexpr std::uint32_t kShift = SHIFT_PRESSED;
constexpr std::uint32_t kEnhanced = ENHANCED_KEY;

ConsoleKeyEvent down(std::uint16_t virtualKey, char16_t unit = 0, std::uint32_t state = 0) {
    return {true, virtualKey, unit, state};
}
ConsoleKeyEvent up(std::uint16_t virtualKey, char16_t unit = 0, std::uint32_t state = 0) {
    return {false, virtualKey, unit, state};
}

struct KeyCase {
    const char* what;
    ConsoleKeyEvent event;
    std::optional<Key> key;
};

const KeyCase kKeyCases[] = {
    // Characters: the code-page byte of what the key produced.
    {"a", down('A', u'a'), Key::character('a')},
    {"Shift-a", down('A', u'A', kShift), Key::character('A')},
    {"e acute", down(0xDE, u'\u00E9'), Key::character(0x82)},
    {"one half", down(0xDC, u'\u00BD'), Key::character(0xAB)},
    {"no code-page byte", down('A', u'\u4E00'), std::nullopt},
    {"AltGr character", down('Q', u'@', kAltGraph), Key::character('@')},
    {"AltGr with nothing", down('Q', 0, kAltGraph), std::nullopt},
    // Ctrl with a letter: its control code, acting as that Ctrl key.
    {"Ctrl-A", down('A', 1, kLeftCtrl), Key::control(1)},
    {"Ctrl-C", down('C', 3, kLeftCtrl), Key::control(3)},
    {"Ctrl-M", down('M', 13, kLeftCtrl), Key::control(13)},
    {"Ctrl-H", down('H', 8, kLeftCtrl), Key::control(8)},
    {"Ctrl-]", down(VK_OEM_6, 0x1D, kLeftCtrl), Key::control(29)},
    {"Ctrl-2 produces nothing", down('2', 0, kLeftCtrl), Key::character('2', mod::kCtrl)},
    {"Ctrl-Minus", down(VK_OEM_MINUS, 0x1F, kLeftCtrl), Key::control(31)},
    {"Ctrl-Minus without a code", down(VK_OEM_MINUS, 0, kLeftCtrl),
     Key::character('-', mod::kCtrl)},
    // Alt with a letter or a digit: the editor beeps.
    {"Alt-x", down('X', u'x', kLeftAlt), Key::character('x', mod::kAlt)},
    {"Alt-1", down('1', u'1', kLeftAlt), Key::character('1', mod::kAlt)},
    {"Alt-= without a code", down(VK_OEM_PLUS, 0, kLeftAlt), Key::character('=', mod::kAlt)},
    // Alt with keypad digits: the digits are silent, releasing Alt enters.
    {"Alt keypad digit", down(VK_NUMPAD1, 0, kLeftAlt), std::nullopt},
    {"keypad digit", down(VK_NUMPAD1, u'1'), Key::character('1')},
    {"Alt released with 130", up(VK_MENU, u'\u00E9'), Key::character(0x82)},
    {"Alt released with 253", up(VK_MENU, u'\u00B2'), Key::character(253)},
    {"Alt released with 13", up(VK_MENU, 13), Key::character(13)},
    {"Alt released alone", up(VK_MENU), std::nullopt},
    {"other key-up", up('A', u'a'), std::nullopt},
    // The editing keys, with the modifiers held.
    {"Enter", down(VK_RETURN, 13), Key::control(13)},
    {"keypad Enter", down(VK_RETURN, 13, kEnhanced), Key::control(13)},
    {"Ctrl-Enter", down(VK_RETURN, 10, kLeftCtrl), Key::control(13, mod::kCtrl)},
    {"Alt-Enter", down(VK_RETURN, 13, kLeftAlt), Key::control(13, mod::kAlt)},
    {"Tab", down(VK_TAB, 9), Key::control(9)},
    {"Shift-Tab", down(VK_TAB, 9, kShift), Key::control(9, mod::kShift)},
    {"Esc", down(VK_ESCAPE, 27), Key::control(27)},
    {"Backspace", down(VK_BACK, 8), Key::named(KeyCode::Backspace)},
    {"Ctrl-Backspace", down(VK_BACK, 0x7F, kLeftCtrl), Key::named(KeyCode::Backspace, mod::kCtrl)},
    {"Alt-Backspace", down(VK_BACK, 8, kLeftAlt), Key::named(KeyCode::Backspace, mod::kAlt)},
    {"Left", down(VK_LEFT, 0, kEnhanced), Key::named(KeyCode::Left)},
    {"keypad Left", down(VK_LEFT), Key::named(KeyCode::Left)},
    {"Ctrl-Left", down(VK_LEFT, 0, kLeftCtrl | kEnhanced), Key::named(KeyCode::Left, mod::kCtrl)},
    {"Right", down(VK_RIGHT), Key::named(KeyCode::Right)},
    {"Up", down(VK_UP), Key::named(KeyCode::Up)},
    {"Down", down(VK_DOWN), Key::named(KeyCode::Down)},
    {"Home", down(VK_HOME), Key::named(KeyCode::Home)},
    {"Ctrl-Home", down(VK_HOME, 0, kLeftCtrl), Key::named(KeyCode::Home, mod::kCtrl)},
    {"End", down(VK_END), Key::named(KeyCode::End)},
    {"Ctrl-End", down(VK_END, 0, kLeftCtrl), Key::named(KeyCode::End, mod::kCtrl)},
    {"PgUp", down(VK_PRIOR), Key::named(KeyCode::PageUp)},
    {"PgDn", down(VK_NEXT), Key::named(KeyCode::PageDown)},
    {"Insert", down(VK_INSERT), Key::named(KeyCode::Insert)},
    {"Delete", down(VK_DELETE), Key::named(KeyCode::Delete)},
    {"keypad centre", down(VK_CLEAR), Key::named(KeyCode::KeypadCentre)},
    {"F1", down(VK_F1), Key::function(1)},
    {"F12", down(VK_F12), Key::function(12)},
    {"Shift-F5", down(VK_F5, 0, kShift), Key::function(5, mod::kShift)},
    // The keys a terminal cannot deliver.
    {"Ctrl-Break", down(VK_CANCEL, 0, kLeftCtrl), Key::named(KeyCode::CtrlBreak, mod::kCtrl)},
    {"Pause", down(VK_PAUSE), Key::named(KeyCode::Pause)},
    {"Ctrl-Num Lock", down(VK_NUMLOCK, 0, kLeftCtrl), Key::named(KeyCode::Pause)},
    {"Num Lock", down(VK_NUMLOCK), std::nullopt},
    {"Ctrl-PrtSc", down(VK_SNAPSHOT, 0, kLeftCtrl), Key::named(KeyCode::CtrlPrtSc)},
    {"PrtSc", down(VK_SNAPSHOT), std::nullopt},
    // Modifiers and locks alone are no keys.
    {"Shift", down(VK_SHIFT, 0, kShift), std::nullopt},
    {"Ctrl", down(VK_CONTROL, 0, kLeftCtrl), std::nullopt},
    {"Alt", down(VK_MENU, 0, kLeftAlt), std::nullopt},
    {"Caps Lock", down(VK_CAPITAL), std::nullopt},
    {"Scroll Lock", down(VK_SCROLL), std::nullopt},
    {"Windows key", down(VK_LWIN), std::nullopt},
};

TEST(ConsoleKeys, EachEventHasItsKey) {
    for (const auto& c : kKeyCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(keyOfEvent(c.event), c.key);
    }
}

// The closing pause ends at any key-down, Shift, Ctrl and Alt alone included,
// but not at a key-up.
TEST(ConsoleKeys, EveryKeyDownEndsTheClosingPause) {
    EXPECT_TRUE(isKeyDown(down(VK_SHIFT, 0, kShift)));
    EXPECT_TRUE(isKeyDown(down(VK_CONTROL, 0, kLeftCtrl)));
    EXPECT_TRUE(isKeyDown(down(VK_MENU, 0, kLeftAlt)));
    EXPECT_TRUE(isKeyDown(down('A', u'a')));
    EXPECT_FALSE(isKeyDown(up('A', u'a')));
    EXPECT_FALSE(isKeyDown(up(VK_MENU, u'\u00E9')));
}

}  // namespace
}  // namespace tav
