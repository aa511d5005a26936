#include "runtime/Report.h"

#include "base/MessageTable.h"

namespace tav {

namespace {

constexpr std::uint16_t firstPlainCode = 0x9800;

}  // namespace

bool isLocated(std::uint16_t code) { return code < firstPlainCode; }

Text hex4(std::uint16_t value) {
    static constexpr char digits[] = "0123456789ABCDEF";
    Text out(4, '0');
    for (int i = 3; i >= 0; --i) {
        out[static_cast<std::size_t>(i)] = digits[value & 0xFu];
        value = static_cast<std::uint16_t>(value >> 4);
    }
    return out;
}

Text reportLine(const RuntimeError& error) {
    Text line(textOfCode(error.code()));
    if (isLocated(error.code())) {
        line += pieceText(msg::In);
        line += pieceText(msg::Module);
        line += moduleName;
        line += pieceText(msg::AtAddress);
        line += hex4(error.site().segment);
        line += ':';
        line += hex4(error.site().offset);
    }
    return line;
}

}  // namespace tav
