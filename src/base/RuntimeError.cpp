/*
 * Throws a RuntimeError whose Site is computed from the source location handed to raise: a hash of
 * the file name and the line number.
 */
#include "base/RuntimeError.h"

#include <string_view>

namespace tav {

namespace {

// FNV-1a over the file's base name: stable across builds in other folders.
std::uint16_t hashFileName(std::string_view path) {
    const auto slash = path.find_last_of('/');
    if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
    std::uint32_t hash = 2166136261u;
    for (const char c : path) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    // Folds both halves of the 32-bit hash into 16 bits, so the upper bits count too.
    return static_cast<std::uint16_t>((hash >> 16) ^ (hash & 0xFFFFu));
}

}  // namespace

Site Site::of(const std::source_location& where) {
    // The line is kept modulo 65536.
    return Site{hashFileName(where.file_name()), static_cast<std::uint16_t>(where.line())};
}

const char* RuntimeError::what() const noexcept {
    return "tav::RuntimeError";
}

void raise(std::uint16_t code, const std::source_location& where) {
    throw RuntimeError(code, Site::of(where));
}

}  // namespace tav
