// Every byte of the code page through the display's glyph and back through the
// key decoder, as when the sysop pastes what the screen shows: the byte comes
// back unchanged. The glyphs are held against the chart, not the program's table.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "base/Cp437.h"
#include "support/Cp437Chart.h"
#include "terminal/KeyDecoder.h"

namespace tav {
namespace {

using namespace std::chrono_literals;

// The bytes the keyboard delivers for one pasted character, if any.
std::vector<InputEvent> typed(const std::string& utf8) {
    KeyDecoder decoder(0x7F);
    const KeyDecoder::Clock::time_point now{1h};
    decoder.feed(utf8, now);
    std::vector<InputEvent> events;
    while (auto event = decoder.next(now + 1s)) events.push_back(*event);
    return events;
}

std::string shown(std::uint8_t byte) {
    std::string utf8;
    appendGlyph(utf8, byte);
    return utf8;
}

std::string utf8Of(char32_t code) {
    std::string utf8;
    appendUtf8(utf8, code);
    return utf8;
}

TEST(Cp437RoundTrip, EveryByteShowsItsChartGlyph) {
    for (int b = 0; b <= 0xFF; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        EXPECT_EQ(shown(byte), utf8Of(test::shownGlyph(byte))) << "byte " << b;
    }
}

// The printable bytes 0x20..0xFE come back as themselves. The glyphs of the
// control bytes are shown but enter nothing when pasted (they must not act as
// Ctrl keys); 0x00 and 0xFF show blank, so they come back as a space.
TEST(Cp437RoundTrip, EveryByteComesBackFromItsGlyph) {
    for (int b = 0; b <= 0xFF; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        std::vector<InputEvent> expected;
        if (byte == 0x00 || byte == 0xFF) {
            expected.push_back(InputEvent::ofKey(Key::character(' ')));
        } else if (byte >= 0x20) {
            expected.push_back(InputEvent::ofKey(Key::character(byte)));
        }
        EXPECT_EQ(typed(shown(byte)), expected) << "byte " << b;
    }
}

TEST(Cp437RoundTrip, TheTablesAgreeOnEveryPrintableByte) {
    for (int b = 0x20; b <= 0xFF; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        EXPECT_EQ(cp437FromUnicode(cp437Glyph(byte)), std::optional<std::uint8_t>(byte))
            << "byte " << b;
    }
    for (int b = 0x01; b < 0x20; ++b) {
        EXPECT_EQ(cp437FromUnicode(cp437Glyph(static_cast<std::uint8_t>(b))), std::nullopt)
            << "byte " << b;
    }
}

// Characters a keyboard or another program sends for a glyph that looks the
// same, each with the byte it stands for.
struct LookAlike {
    const char* name;
    char32_t code;
    std::uint8_t byte;
};

class Cp437LookAlikes : public ::testing::TestWithParam<LookAlike> {};

TEST_P(Cp437LookAlikes, EnterTheByteTheyLookLike) {
    const LookAlike& row = GetParam();
    EXPECT_EQ(typed(utf8Of(row.code)), std::vector{InputEvent::ofKey(Key::character(row.byte))});
}

INSTANTIATE_TEST_SUITE_P(Rows, Cp437LookAlikes,
                         ::testing::Values(LookAlike{"GreekBetaIsSharpS", U'\u03B2', 0xE1},
                                           LookAlike{"GreekMuIsMicro", U'\u03BC', 0xE6},
                                           LookAlike{"SummationIsSigma", U'\u2211', 0xE4},
                                           LookAlike{"OhmSignIsOmega", U'\u2126', 0xEA},
                                           LookAlike{"EmptySetIsPhi", U'\u2205', 0xED},
                                           LookAlike{"SharpSItself", U'\u00DF', 0xE1},
                                           LookAlike{"MicroSignItself", U'\u00B5', 0xE6}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace tav
