/*
 * Words the refusal for a display that is too small, giving its actual size beside the needed one;
 * the text ends its own line.
 */
#include "runtime/ConsoleSize.h"

namespace tav {

std::string tooSmallMessage(std::string_view display, int columns, int rows) {
    return "tavconfig: the " + std::string(display) + " has " + std::to_string(columns) +
           " columns and " + std::to_string(rows) + " rows; the pages need at least " +
           std::to_string(kNeededColumns) + " columns and " + std::to_string(kNeededRows) +
           " rows (25 to show the key-label row).\n";
}

}  // namespace tav
