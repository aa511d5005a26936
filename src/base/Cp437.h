#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tav {

// The glyph the PC shows for a code-page byte (0x00 and 0xFF as blanks).
char32_t cp437Glyph(std::uint8_t byte);

// The code-page byte (0x20..0xFF) for a typed Unicode character, if it has one.
std::optional<std::uint8_t> cp437FromUnicode(char32_t code);

void appendUtf8(std::string& out, char32_t code);

// Appends the UTF-8 form of the byte's glyph, a blank for 0x00 and 0xFF.
void appendGlyph(std::string& out, std::uint8_t byte);

}  // namespace tav
