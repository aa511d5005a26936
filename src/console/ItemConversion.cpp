/*
 * Finds the single item of a line as a span of offsets, then copies it out. The first non-blank
 * byte picks the quoted or the plain scan, and the line is accepted only if that scan stopped at
 * its end.
 */
#include "console/ItemConversion.h"

#include <new>

#include "base/RuntimeError.h"

namespace tav {

namespace {

constexpr unsigned char kQuote = 34;
constexpr unsigned char kComma = 44;

bool isLeadingBlank(unsigned char byte) {
    return byte == ' ' || byte == '\t' || byte == '\n';
}

std::size_t skipBlanks(const Text& line, std::size_t at) {
    while (at < line.size() && isLeadingBlank(byteAt(line, at))) ++at;
    return at;
}

// Where the item lies in the line, and where the scan stopped.
struct ItemSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t stop = 0;
};

ItemSpan quotedSpan(const Text& line, std::size_t openingQuote) {
    const std::size_t begin = openingQuote + 1;
    const std::size_t closing = line.find(static_cast<char>(kQuote), begin);
    if (closing == Text::npos) return {begin, line.size(), line.size()};
    // Blanks after the closing quote are passed over, so they don't refuse the line; any other
    // byte there stops the scan early.
    return {begin, closing, skipBlanks(line, closing + 1)};
}

ItemSpan plainSpan(const Text& line, std::size_t begin) {
    std::size_t stop = line.find(static_cast<char>(kComma), begin);
    if (stop == Text::npos) stop = line.size();
    // Trimming moves only the end; stop stays at the comma or the line's end, which the caller
    // tests.
    std::size_t end = stop;
    while (end > begin && byteAt(line, end - 1) == ' ') --end;
    return {begin, end, stop};
}

Text storeItem(const Text& line, const ItemSpan& span, const TextStorage& storage) {
    const std::size_t length = span.end - span.begin;
    // Asked before the copy, and outside the try, so what it raises passes through unchanged.
    if (storage) storage(length);
    try {
        return line.substr(span.begin, length);
    } catch (const std::bad_alloc&) {
        raise(err::kOutOfStringSpace);
    }
}

}  // namespace

ConvertedItem convertOneItem(const Text& line, const TextStorage& storage) {
    const std::size_t first = skipBlanks(line, 0);
    const ItemSpan span = (first < line.size() && byteAt(line, first) == kQuote)
                              ? quotedSpan(line, first)
                              : plainSpan(line, first);
    // "a,b" stops at 1, not 3, and is refused before any storage is requested; an empty line stops
    // at 0 and gives an empty item.
    if (span.stop != line.size()) return {Conversion::Refused, {}};
    return {Conversion::Accepted, storeItem(line, span, storage)};
}

}  // namespace tav
