#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "console/TextScreen.h"

namespace tav {

// A rectangle of grid cells, 1-based and inclusive.
struct CellRectangle {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    friend bool operator==(const CellRectangle&, const CellRectangle&) = default;
};

// What the console is known to show in each grid cell; nothing where it is
// not known (at start, after a repaint).
using ShownCells = std::array<std::optional<Cell>, TextScreen::kWidth * TextScreen::kHeight>;

// The smallest rectangle of the top `rows` rows that holds every cell the
// model has and the console does not show, if any.
std::optional<CellRectangle> changedRectangle(const ShownCells& shown, const TextScreen& screen,
                                              int rows);

// The console cursor's size, in percent of the cell, for a shape given in the
// scan lines of an 8-line cell: 13 for the thin underline, 50 for half a cell.
int cursorSizePercent(const CursorShape& shape);

// The UTF-16 unit the console shows for a code-page byte.
wchar_t glyphUnit(std::uint8_t byte);

// Where the grid stands in the console's screen buffer: the visible window's
// top-left cell, and the window's size.
struct ConsoleWindow {
    int left = 0;
    int top = 0;
    int columns = 80;
    int rows = 25;
};

// Mirrors the text screen model in a console screen buffer with the classic
// console calls: the attribute byte is the console's own, each byte is shown
// as its code-page glyph, and every frame writes the cells that changed in one
// call. The cursor's position, visibility and size follow the model.
class ConsoleDisplay : public ScreenPresenter {
public:
    // `output` is the console screen buffer; `startCursor` the cursor's size
    // and visibility when the program started, given back for the start shape.
    ConsoleDisplay(void* output, ConsoleWindow window, int startCursorSize, bool startVisible);

    void present(TextScreen& screen) override;
    // Forgets what the console shows and draws the whole grid again.
    void repaint(TextScreen& screen);
    void resize(ConsoleWindow window);

private:
    int visibleRows() const;
    bool largerThanGrid() const;
    void writeCells(const TextScreen& screen, const CellRectangle& area);
    void placeCursor(const TextScreen& screen);

    void* output_;
    ConsoleWindow window_;
    int startCursorSize_;
    bool startVisible_;
    ShownCells shown_{};
    struct CursorLook {
        int row = 0;
        int column = 0;
        int size = 0;
        bool visible = false;
        friend bool operator==(const CursorLook&, const CursorLook&) = default;
    };
    std::optional<CursorLook> cursorShown_;
};

}  // namespace tav
