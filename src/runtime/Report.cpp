/*
 * Turns a runtime error into its report line; the error's code alone decides whether the segment
 * and offset of the failure follow the text.
 */
#include "runtime/Report.h"

#include "base/MessageTable.h"

namespace tav {

namespace {

constexpr std::uint16_t kFirstPlainCode = 0x9800;

}  // namespace

bool isLocated(std::uint16_t code) {
    return code < kFirstPlainCode;
}

Text hex4(std::uint16_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    Text out(4, '0');
    // Filled from the right, lowest four bits first: 0x01A2 gives '2', 'A', '1' and last the
    // leading '0'.
    for (int i = 3; i >= 0; --i) {
        out[static_cast<std::size_t>(i)] = kDigits[value & 0xFu];
        value = static_cast<std::uint16_t>(value >> 4);
    }
    return out;
}

Text reportLine(const RuntimeError& error) {
    Text line(textOfCode(error.code()));
    if (isLocated(error.code())) {
        line += pieceText(msg::kIn);
        line += pieceText(msg::kModule);
        line += kModuleName;
        line += pieceText(msg::kAtAddress);
        line += hex4(error.site().segment);
        line += ':';
        line += hex4(error.site().offset);
    }
    return line;
}

}  // namespace tav
