#pragma once

#include <cstddef>
#include <functional>

#include "base/Text.h"

namespace tav {

// Whether a finished line held exactly one text item.
enum class Conversion { Accepted, Refused };

struct ConvertedItem {
    Conversion outcome = Conversion::Refused;
    Text item;  // empty unless accepted
    friend bool operator==(const ConvertedItem&, const ConvertedItem&) = default;
};

// Gets storage for an item's text of `length` bytes; raises
// err::OutOfStringSpace when there is none. Empty means "the heap decides".
using TextStorage = std::function<void(std::size_t length)>;

// Turns a typed line into its one text item: leading blanks, tabs and line
// feeds skipped; a quoted item taken verbatim up to the closing quote (or the
// end); an unquoted one up to a comma with trailing spaces removed. Anything
// left after the item (a comma, text after a closing quote) refuses the line.
ConvertedItem convertOneItem(const Text& line, const TextStorage& storage = {});

}  // namespace tav
