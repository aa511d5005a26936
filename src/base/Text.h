#pragma once

#include <string>

namespace tav {

// A byte string in the console's 8-bit code page (CP437). Bytes, not characters:
// index it through `byteAt` to get 0..255.
using Text = std::string;

inline unsigned char byteAt(const Text& text, std::size_t index) {
    return static_cast<unsigned char>(text[index]);
}

// a..z to A..Z, every other byte as it is: the code page's accented letters
// keep their case, as names on the door's disk do.
constexpr char asciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace tav
