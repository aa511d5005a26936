#pragma once

#include <string>

namespace tav {

// A byte string in the console's 8-bit code page (CP437). Bytes, not characters:
// index it through `byteAt` to get 0..255.
using Text = std::string;

inline unsigned char byteAt(const Text& text, std::size_t index) {
    return static_cast<unsigned char>(text[index]);
}

}  // namespace tav
