// On a terminal wider than the grid a scroll of the scroll area must not fill
// the cells beside the grid with the page's background.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/TextScreen.h"
#include "terminal/TerminalDisplay.h"

namespace tav {
namespace {

// Just enough of a terminal to know each cell's background: background colour
// erase as xterm and tmux do it (erasing and scrolled-in rows take the pen's).
class BackgroundTerminal : public TerminalOutput {
public:
    static constexpr int kDefault = -1;
    BackgroundTerminal(int rows, int columns)
        : rows_(rows),
          columns_(columns),
          bg_(static_cast<std::size_t>(rows * columns), 99) {}  // 99: shell text, never drawn over
    int background(int row, int column) const { return bg_[index(row, column)]; }

    void writeFrame(std::string_view bytes) override {
        for (std::size_t i = 0; i < bytes.size();) {
            const auto byte = static_cast<unsigned char>(bytes[i]);
            if (byte == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == '[') {
                std::size_t j = i + 2;
                std::string params, inter;
                while (j < bytes.size() && (bytes[j] < 0x40 || bytes[j] > 0x7E)) {
                    (bytes[j] >= 0x20 && bytes[j] < 0x30 ? inter : params) += bytes[j];
                    ++j;
                }
                csi(params, inter, bytes[j]);
                i = j + 1;
            } else if (byte == '\r') {
                column_ = 1;
                pending_ = false;
                ++i;
            } else if (byte == '\n') {
                lineFeed();
                ++i;
            } else if (byte == '\b') {
                column_ = std::max(1, column_ - 1);
                ++i;
            } else {
                const std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
                if (pending_) {
                    column_ = 1;
                    pending_ = false;
                    lineFeed();
                }
                bg_[index(row_, column_)] = pen_;
                if (column_ == columns_)
                    pending_ = true;
                else
                    ++column_;
                i += length;
            }
        }
    }

private:
    std::size_t index(int row, int column) const {
        return static_cast<std::size_t>((row - 1) * columns_ + column - 1);
    }
    void lineFeed() {
        const int bottom = bottom_ == 0 ? rows_ : bottom_;
        if (row_ != bottom) {
            row_ = std::min(row_ + 1, rows_);
            return;
        }
        for (int r = top_; r < bottom; ++r)
            for (int c = 1; c <= columns_; ++c) bg_[index(r, c)] = bg_[index(r + 1, c)];
        for (int c = 1; c <= columns_; ++c) bg_[index(bottom, c)] = pen_;
    }
    static std::vector<int> numbers(const std::string& p) {
        std::vector<int> v;
        std::string cur;
        for (char ch : p + ';') {
            if (ch == ';') {
                v.push_back(cur.empty() ? 0 : std::stoi(cur));
                cur.clear();
            } else
                cur += ch;
        }
        return v;
    }
    void csi(const std::string& params, const std::string& inter, char final) {
        if (!inter.empty() || (!params.empty() && params[0] == '?')) return;  // shape, visibility
        const std::vector<int> p = numbers(params);
        const int n = std::max(1, p[0]);
        switch (final) {
            case 'H':
                row_ = n;
                column_ = p.size() > 1 ? std::max(1, p[1]) : 1;
                pending_ = false;
                break;
            case 'G':
                column_ = n;
                pending_ = false;
                break;
            case 'A':
                row_ = std::max(1, row_ - n);
                break;
            case 'B':
                row_ = std::min(rows_, row_ + n);
                break;
            case 'C':
                column_ = std::min(columns_, column_ + n);
                break;
            case 'D':
                column_ = std::max(1, column_ - n);
                break;
            case 'X':
                for (int c = column_; c < column_ + n && c <= columns_; ++c)
                    bg_[index(row_, c)] = pen_;
                break;
            case 'J':
                for (int& b : bg_) b = pen_;
                break;
            case 'r':
                top_ = n;
                bottom_ = p.size() > 1 ? p[1] : 0;
                row_ = 1;
                column_ = 1;
                pending_ = false;
                break;
            case 'm':
                for (std::size_t k = 0; k < p.size(); ++k) {
                    if (p[k] == 0 || p[k] == 49)
                        pen_ = kDefault;
                    else if (p[k] >= 40 && p[k] <= 47)
                        pen_ = p[k];
                    else if (p[k] == 38 || p[k] == 48) {
                        if (p[k] == 48) pen_ = 1000 + p[k + 2];
                        k += 4;
                    }
                }
                break;
            default:
                break;
        }
    }
    int rows_, columns_;
    std::vector<int> bg_;
    int row_ = 1, column_ = 1, top_ = 1, bottom_ = 0, pen_ = kDefault;
    bool pending_ = false;
};

TEST(WideTerminalScroll, ScrollKeepsTheCellsBesideTheGridInDefaultColours) {
    constexpr int kRows = 30;
    constexpr int kColumns = 100;
    BackgroundTerminal terminal(kRows, kColumns);
    DisplayOptions options;
    options.terminalRows = kRows;
    options.terminalColumns = kColumns;
    TerminalDisplay display(terminal, options);
    TextScreen screen;
    screen.initScreen(1, 1);
    screen.setPresenter(&display);

    screen.setColors(14, 9);
    screen.clearScreen();
    for (int column = 81; column <= kColumns; ++column) {
        ASSERT_EQ(terminal.background(24, column), BackgroundTerminal::kDefault)
            << "after the clear, column " << column;
    }
    for (int row = 1; row <= TextScreen::kScrollBottom; ++row) {
        screen.locate(row, 1);
        screen.printText("Path to Activity log ? line " + std::to_string(row), false);
    }
    screen.newLine();  // runs past the scroll area's bottom row: the area scrolls  // runs past the
                       // scroll area's bottom row

    for (int row = 1; row <= TextScreen::kHeight; ++row) {
        for (int column = 81; column <= kColumns; ++column) {
            EXPECT_EQ(terminal.background(row, column), BackgroundTerminal::kDefault)
                << "row " << row << " column " << column;
        }
    }
}

}  // namespace
}  // namespace tav
