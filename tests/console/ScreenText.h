#pragma once

#include <string>

#include "console/TextScreen.h"

namespace tav::test {

// The character bytes of `count` cells from (row, column) on.
inline std::string cellsOf(const TextScreen& screen, int row, int column, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += static_cast<char>(screen.cell(row, column + i).ch);
    return text;
}

// A whole row without its trailing blanks.
inline std::string rowOf(const TextScreen& screen, int row) {
    std::string text = cellsOf(screen, row, 1, TextScreen::kWidth);
    const auto last = text.find_last_not_of(' ');
    return last == std::string::npos ? std::string{} : text.substr(0, last + 1);
}

}  // namespace tav::test
