#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tav::test {

// What a PC shows for each byte of its code page, written out row by row from
// the chart (16 bytes a row, 0x00 first), for tests to hold the program's
// own table against. 0x00 and 0xFF show as blanks.
inline constexpr std::array<std::u32string_view, 16> kCp437Chart{{
    U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼",
    U"►◄↕‼¶§▬↨↑↓→←∟↔▲▼",
    U" !\"#$%&'()*+,-./",
    U"0123456789:;<=>?",
    U"@ABCDEFGHIJKLMNO",
    U"PQRSTUVWXYZ[\\]^_",
    U"`abcdefghijklmno",
    U"pqrstuvwxyz{|}~⌂",
    U"ÇüéâäàåçêëèïîìÄÅ",
    U"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ",
    U"áíóúñÑªº¿⌐¬½¼¡«»",
    U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧",
    U"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",
    U"αßΓπΣσµτΦΘΩδ∞φε∩",
    U"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■ ",
}};

inline char32_t shownGlyph(std::uint8_t byte) {
    return kCp437Chart[byte >> 4][byte & 0x0F];
}

}  // namespace tav::test
