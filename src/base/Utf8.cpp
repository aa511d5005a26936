/*
 * Decodes one UTF-8 character per call: the lead byte sets the length and the bounds of the second
 * byte, then each continuation byte adds six bits.
 */
#include "base/Utf8.h"

#include <cstdint>

namespace tav {

Utf8Step nextUtf8(std::string_view bytes) {
    const auto at = [&bytes](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    const std::uint8_t lead = at(0);
    if (lead < 0x80) return {1, lead};
    std::size_t length = 0;
    // The range of the second byte, which keeps out overlong forms and surrogates.
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    char32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
        // E0 followed by 80..9F would encode a code below U+0800, which fits in two bytes.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return {1, std::nullopt};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i == bytes.size()) return {0, std::nullopt};
        const std::uint8_t c = at(i);
        const bool inRange = i == 1 ? (c >= low && c <= high) : (c >= 0x80 && c <= 0xBF);
        // Leaves out the offending byte: E2 41 gives length 1, so 41 is read next.
        if (!inRange) return {i, std::nullopt};
        // For C3 A9: (0x03 << 6) | 0x29 = 0xE9.
        code = (code << 6) | (c & 0x3Fu);
    }
    return {length, code};
}

}  // namespace tav
