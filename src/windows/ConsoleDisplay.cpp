/*
 * Draws the text screen model into a console window by comparing it with what was last written
 * there. A frame normally writes one rectangle covering the cells that differ, then moves or
 * reshapes the cursor if its look has changed. Both steps record what they sent in shown_ and
 * cursorShown_, which the next frame compares against, so these two must be emptied when the
 * console's contents can no longer be relied on. Grid positions are 1-based throughout and become
 * 0-based only for array indexes and console coordinates.
 */
#include "windows/ConsoleDisplay.h"

#include <algorithm>
#include <vector>

#include <windows.h>

#include "base/Cp437.h"

namespace tav {

namespace {

constexpr int kScanLines = 8;

// Row 1, column 1 gives 0 and row 2, column 1 gives kWidth. Nothing is checked here, so callers
// must keep both within the grid.
std::size_t indexOf(int row, int column) {
    return static_cast<std::size_t>((row - 1) * TextScreen::kWidth + (column - 1));
}

CHAR_INFO charInfoOf(const Cell& cell) {
    CHAR_INFO info{};
    info.Char.UnicodeChar = glyphUnit(cell.ch);
    info.Attributes = cell.attr;
    return info;
}

}  // namespace

std::optional<CellRectangle> changedRectangle(const ShownCells& shown, const TextScreen& screen,
                                              int rows) {
    // Rows are scanned from the top, so the first difference fixes the top edge and later ones can
    // only move the bottom down. Differences at row 2, column 5 and row 4, column 3 give top 2,
    // left 3, bottom 4, right 5; unchanged cells inside are written again with them.
    std::optional<CellRectangle> area;
    for (int row = 1; row <= rows; ++row) {
        for (int column = 1; column <= TextScreen::kWidth; ++column) {
            const auto& known = shown[indexOf(row, column)];
            // A cell whose shown content is unknown counts as changed, whatever the model holds.
            if (known && *known == screen.cell(row, column)) continue;
            if (!area) {
                area = CellRectangle{row, column, row, column};
                continue;
            }
            area->left = std::min(area->left, column);
            area->right = std::max(area->right, column);
            area->bottom = row;
        }
    }
    return area;
}

int cursorSizePercent(const CursorShape& shape) {
    // An end line before the start line counts as one line. Adding half the divisor rounds to the
    // nearest percent: one line gives 104 / 8 = 13, four lines give 404 / 8 = 50.
    const int lines = std::max(0, shape.endLine - shape.startLine) + 1;
    return std::clamp((lines * 100 + kScanLines / 2) / kScanLines, 1, 100);
}

wchar_t glyphUnit(std::uint8_t byte) {
    return static_cast<wchar_t>(cp437Glyph(byte));
}

ConsoleDisplay::ConsoleDisplay(void* output, ConsoleWindow window, int startCursorSize,
                               bool startVisible)
    : output_(output),
      window_(window),
      startCursorSize_(startCursorSize),
      startVisible_(startVisible) {}

int ConsoleDisplay::visibleRows() const {
    return std::min(window_.rows, TextScreen::kHeight);
}

bool ConsoleDisplay::largerThanGrid() const {
    return window_.columns > TextScreen::kWidth || window_.rows > TextScreen::kHeight;
}

void ConsoleDisplay::present(TextScreen& screen) {
    // After a clear the window beyond the grid is blanked too, in the same call.
    const bool blankAround = screen.clearedSinceDamage() && largerThanGrid();
    if (blankAround) {
        writeCells(screen, {1, 1, window_.rows, window_.columns});
    } else if (const auto area = changedRectangle(shown_, screen, visibleRows())) {
        writeCells(screen, *area);
    }
    // Runs even when no cell was written, since the cursor can move on its own.
    placeCursor(screen);
    screen.clearDamage();
}

void ConsoleDisplay::repaint(TextScreen& screen) {
    // With every slot empty, changedRectangle returns all visible rows at full width; the empty
    // cursorShown_ makes placeCursor send both position and shape.
    shown_.fill(std::nullopt);
    cursorShown_.reset();
    present(screen);
}

// Nothing is drawn here, and shown_ still describes the cells at the old place, so a window that
// moved needs a repaint to be drawn in full.
void ConsoleDisplay::resize(ConsoleWindow window) {
    window_ = window;
}

// One WriteConsoleOutputW for the rectangle: the grid's cells, and blanks in
// the clearing colours outside the grid when the window is larger.
void ConsoleDisplay::writeCells(const TextScreen& screen, const CellRectangle& area) {
    const int width = area.right - area.left + 1;
    const int height = area.bottom - area.top + 1;
    const Cell blank{' ', screen.attribute()};
    std::vector<CHAR_INFO> cells(static_cast<std::size_t>(width * height));
    for (int row = area.top; row <= area.bottom; ++row) {
        for (int column = area.left; column <= area.right; ++column) {
            const bool inGrid = row <= visibleRows() && column <= TextScreen::kWidth;
            const Cell cell = inGrid ? screen.cell(row, column) : blank;
            cells[static_cast<std::size_t>((row - area.top) * width + (column - area.left))] =
                charInfoOf(cell);
            // Blanks outside the grid must not be recorded: column kWidth + 1 of row 1 would index
            // the first cell of row 2.
            if (inGrid) shown_[indexOf(row, column)] = cell;
        }
    }
    SMALL_RECT region{static_cast<SHORT>(window_.left + area.left - 1),
                      static_cast<SHORT>(window_.top + area.top - 1),
                      static_cast<SHORT>(window_.left + area.right - 1),
                      static_cast<SHORT>(window_.top + area.bottom - 1)};
    ::WriteConsoleOutputW(output_, cells.data(),
                          COORD{static_cast<SHORT>(width), static_cast<SHORT>(height)}, COORD{0, 0},
                          &region);
}

// The cursor stands in the last column while a wrap is pending, and in the
// last visible row when the model's row is hidden.
void ConsoleDisplay::placeCursor(const TextScreen& screen) {
    const CursorShape shape = screen.cursorShape();
    CursorLook look;
    look.row = std::min(screen.cursorRow(), visibleRows());
    look.column = std::min(screen.cursorColumn(), TextScreen::kWidth);
    look.visible = screen.cursorVisible() && (!shape.atStart || startVisible_);
    look.size = shape.atStart ? startCursorSize_ : cursorSizePercent(shape);
    // An empty cursorShown_ is unequal to any look, so the first frame gets past this line.
    if (cursorShown_ == look) return;
    if (!cursorShown_ || cursorShown_->row != look.row || cursorShown_->column != look.column) {
        ::SetConsoleCursorPosition(output_,
                                   COORD{static_cast<SHORT>(window_.left + look.column - 1),
                                         static_cast<SHORT>(window_.top + look.row - 1)});
    }
    if (!cursorShown_ || cursorShown_->size != look.size || cursorShown_->visible != look.visible) {
        const CONSOLE_CURSOR_INFO info{static_cast<DWORD>(look.size), look.visible ? TRUE : FALSE};
        ::SetConsoleCursorInfo(output_, &info);
    }
    cursorShown_ = look;
}

}  // namespace tav
