#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace tav {

// One step through UTF-8: the bytes of the first character and its code, or
// the bytes that cannot begin or continue one (no overlong forms, no
// surrogates, nothing past U+10FFFF). A byte that breaks off a character is
// not taken: it may begin the next one.
struct Utf8Step {
    std::size_t length = 0;  // 0: the character is not complete yet
    std::optional<char32_t> code;
};

// The step at the start of `bytes`, which is not empty.
Utf8Step nextUtf8(std::string_view bytes);

}  // namespace tav
