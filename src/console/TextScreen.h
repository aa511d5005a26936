#pragma once

#include <array>
#include <bit>
#include <bitset>
#include <cstdint>
#include <exception>
#include <functional>
#include <source_location>
#include <span>
#include <string_view>

#include "base/Text.h"

namespace tav {

// Where the display's cursor stands when the program starts (1-based).
struct CursorPosition {
    int row = 1;
    int column = 1;
};

struct Cell {
    std::uint8_t ch = ' ';
    std::uint8_t attr = 0x07;
    friend bool operator==(const Cell&, const Cell&) = default;
};

// The visible cursor's shape as start and end scan line of the 8x8-ish cell;
// `atStart` means "the shape the display had when the program started".
struct CursorShape {
    std::uint8_t startLine = 0;
    std::uint8_t endLine = 0;
    bool atStart = true;
    friend bool operator==(const CursorShape&, const CursorShape&) = default;
};

class TextScreen;

// Whatever mirrors the model on a real display. Called once at the end of every
// outermost public operation (see Batch); it reads the model and the damage.
class ScreenPresenter {
public:
    virtual ~ScreenPresenter() = default;
    virtual void present(TextScreen& screen) = 0;
};

// The 80x25 text display as a pure model: cells with attribute bytes, the
// logical cursor with its deferred wrap, the scroll area (rows 1..24) and the
// key-label row (25). It never talks to a terminal.
class TextScreen {
public:
    static constexpr int kWidth = 80;
    static constexpr int kHeight = 25;
    static constexpr int kScrollBottom = kHeight - 1;

    TextScreen();

    void setPresenter(ScreenPresenter* presenter) { presenter_ = presenter; }
    // Whether anything mirrors the model: without a presenter nobody sees it.
    bool shown() const { return presenter_ != nullptr; }

    // Start: the logical cursor takes the display's cursor position (1-based).
    void initScreen(int cursorRow, int cursorColumn);
    // The same, with the position asked for only when an operation needs it:
    // the first operation, unless it is a full clear, which makes it moot.
    void initScreen(std::function<CursorPosition()> cursorAtStart);

    void clearScreen();
    void setColors(int foreground, int background,
                   const std::source_location& where = std::source_location::current());
    void locate(int row, int column,
                const std::source_location& where = std::source_location::current());
    // The text, on the next row if it does not fit in this one, and a line end.
    void printText(const Text& text);
    void printSpaces(int count);

    void writeChar(std::uint8_t byte);
    // Like writeChar, but the byte takes the colours its cell already has.
    void writeCharInCellColors(std::uint8_t byte);
    void writeText(std::string_view text);
    void newLine();

    void toggleKeyLabels();
    void moveCursor(int row, int column);
    void showCursor(int startLine, int endLine);
    void hideCursor();
    void releaseScreen();

    // Observers.
    const Cell& cell(int row, int column) const { return cells_[index(row, column)]; }
    // A whole row's cells, column 1 first.
    std::span<const Cell, kWidth> rowCells(int row) const {
        return std::span<const Cell, kWidth>(cells_.data() + index(row, 1), kWidth);
    }
    int cursorRow() const { return cursorRow_; }
    int cursorColumn() const { return cursorColumn_; }
    int foreground() const { return foreground_; }
    int background() const { return background_; }
    // The display attribute byte of the current colours.
    std::uint8_t attribute() const;
    bool keyLabelsShown() const { return keyLabelsShown_; }
    bool cursorVisible() const { return cursorVisible_; }
    CursorShape cursorShape() const { return cursorShape_; }
    // Whether any screen operation has happened since start.
    bool used() const { return used_; }

    // Damage: cells written since the presenter last took it. A cell counts as
    // written even when its value stayed the same, because at start the display
    // shows things the model never saw.
    bool isDirty(int row, int column) const {
        return dirtyColumns(row)[static_cast<std::size_t>(column) - 1];
    }
    bool anyDirty() const { return dirtyRows_ != 0; }
    // The rows with a cell written, as bits (row 1 is bit 0): a presenter
    // visits those, not all 25.
    using RowMask = std::uint32_t;
    RowMask dirtyRows() const { return dirtyRows_; }
    static constexpr RowMask rowBit(int row) { return RowMask{1} << (row - 1); }
    // Whether any cell of the row was written: a presenter skips the others.
    bool rowDirty(int row) const { return rowDamage(row).count != 0; }
    // Whether every cell of the row was written (a scroll writes whole rows).
    bool rowWhollyDirty(int row) const { return rowDamage(row).count == kWidth; }
    // The first and last column written in the row (first > last: none), so
    // that a presenter looks at a typed character's cells, not the whole row.
    int firstDirtyColumn(int row) const { return rowDamage(row).first; }
    int lastDirtyColumn(int row) const { return rowDamage(row).last; }
    // Whether clearScreen ran since the last clearDamage: a display can then
    // clear itself and draw only the cells that differ from a blank, instead
    // of all 2000. Every cell is dirty then.
    bool clearedSinceDamage() const { return cleared_; }
    void clearDamage();
    // Marks every cell changed, for a repaint of the whole grid. Calls no
    // presenter: whoever repaints presents afterwards.
    void damageAll();

    // Groups several operations into one presentation: the presenter is called
    // once, when the outermost Batch ends, and only if the cells, the cursor's
    // position, visibility or shape changed. When the Batch
    // ends because an exception passes through, the presenter is not called (it
    // may throw itself); the damage stays for the next presentation.
    // Only the outermost Batch asks whether an exception passes, and only
    // when a presenter is there to be called: every key and every operation
    // opens one, and the question costs a thread-local look-up. For the same
    // reason the Batch itself is two words that the screen hands out and takes
    // back by value, inlined even where an exception unwinds it: where stack
    // use after return is checked, a Batch passed on by address would give
    // every operation a frame of its own.
    class Batch {
    public:
        [[gnu::always_inline]] explicit Batch(TextScreen& screen)
            : screen_(screen), exceptionsAtStart_(screen.beginOperation()) {}
        [[gnu::always_inline]] ~Batch() noexcept(false) {
            screen_.endOperation(exceptionsAtStart_);
        }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        TextScreen& screen_;
        // The exceptions in flight when a Batch that presents began (the
        // outermost, with a presenter at its start); kQuiet for any other.
        int exceptionsAtStart_;
    };

private:
    // Worked out in unsigned arithmetic: small enough to be inlined into the
    // presenter's cell-by-cell loops even where signed overflow is checked.
    static std::size_t index(int row, int column) {
        return static_cast<std::size_t>(row) * kWidth + static_cast<std::size_t>(column) -
               (kWidth + 1);
    }
    // The visible state a presenter has to mirror besides the cells.
    struct CursorState {
        int row = 1;
        int column = 1;
        bool visible = true;
        CursorShape shape{};
    };
    // Whether the cursor's position, visibility or shape differ from `before`.
    bool cursorDiffers(const CursorState& before) const {
        return cursorRow_ != before.row || cursorColumn_ != before.column ||
               cursorVisible_ != before.visible || cursorShape_ != before.shape;
    }

    static constexpr int kQuiet = -1;
    // What the Batch keeps: the exceptions in flight for the outermost
    // operation with a presenter, kQuiet for any other.
    int beginOperation();
    // Presents unless the operation is quiet, an inner one, or ended by an
    // exception passing through.
    void endOperation(int exceptionsAtStart);
    // The first screen operation hides the display's cursor and does the
    // scroll that a start in the key-label row left pending.
    void touch(bool clearing = false) {
        if (!used_) {
            startUsing(clearing);
        }
    }
    // Out of line: what it needs must not weigh on every operation that
    // finds the screen in use already.
    [[gnu::noinline]] void startUsing(bool clearing);
    void placeAtStart(int cursorRow, int cursorColumn);
    void put(int row, int column, Cell value);
    void putAtCursor(std::uint8_t byte, bool inCellColors);
    void putInPlace(std::uint8_t byte, bool inCellColors);
    void scrollUp();
    void blankRow(int row, std::uint8_t attr);
    void blankRows(int firstRow, int lastRow, std::uint8_t attr);
    // Row 25: the key labels while they are shown, else blank.
    void drawBottomRow();
    void drawKeyLabelRow();

    std::array<Cell, kWidth * kHeight> cells_{};
    // Per row, a bit for each cell written: a presentation clears all 25 at
    // the cost of a few words.
    using ColumnBits = std::bitset<kWidth>;
    const ColumnBits& dirtyColumns(int row) const {
        return dirty_[static_cast<std::size_t>(row) - 1];
    }
    std::array<ColumnBits, kHeight> dirty_{};
    // Per row: how many cells are dirty, and the columns they span.
    struct RowDamage {
        int count = 0;
        int first = kWidth + 1;
        int last = 0;
    };
    const RowDamage& rowDamage(int row) const {
        return rowDamage_[static_cast<std::size_t>(row) - 1];
    }
    void damageWholeRows(int firstRow, int lastRow);
    std::array<RowDamage, kHeight> rowDamage_{};
    RowMask dirtyRows_ = 0;
    int cursorRow_ = 1;
    int cursorColumn_ = 1;
    int foreground_ = 7;
    int background_ = 0;
    bool keyLabelsShown_ = false;
    bool cursorVisible_ = true;
    CursorShape cursorShape_{};
    bool used_ = false;
    bool scrollPendingAtStart_ = false;
    std::function<CursorPosition()> cursorAtStart_;
    bool cleared_ = false;
    int batchDepth_ = 0;
    CursorState cursorBeforeOperation_{};
    ScreenPresenter* presenter_ = nullptr;
};

}  // namespace tav
