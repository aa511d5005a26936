#pragma once

#include <string>
#include <string_view>

namespace tav {

// The size the pages need, whatever shows them: 80 by 24 (the 25th row is the
// key labels', which a smaller display goes without).
inline constexpr int kNeededColumns = 80;
inline constexpr int kNeededRows = 24;

constexpr bool fitsThePages(int columns, int rows) {
    return columns >= kNeededColumns && rows >= kNeededRows;
}

// What the run says on standard error before it ends for a display of that
// size; `display` names it ("terminal", "console window").
std::string tooSmallMessage(std::string_view display, int columns, int rows);

}  // namespace tav
