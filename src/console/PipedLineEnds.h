#pragma once

#include <cstdint>
#include <optional>

#include "console/Key.h"

namespace tav {

// The line ends of an answers file, as editors save them: CR, LF and CR LF
// each finish a line as Enter does, and input that ends inside a line
// finishes that line too. Every other byte is the key with that byte.
class PipedLineEnds {
public:
    // The key for the next byte; nothing for the LF of a CR LF.
    std::optional<Key> keyFor(std::uint8_t byte);
    // The key once the input has ended: Enter for a line begun, then the end.
    Key atEnd();
    // Whether the end of the input still has an Enter to give.
    bool endFinishesLine() const { return lineBegun_; }

private:
    bool afterCarriageReturn_ = false;
    bool lineBegun_ = false;
};

}  // namespace tav
