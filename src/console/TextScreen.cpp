/*
 * Keeps the grid, the cursor and the record of written cells, and calls the presenter when an
 * outermost operation has changed something. A typical operation opens a Batch, calls touch for
 * the one-time start work, and then changes cells through put, scrollUp or blankRows, which record
 * the damage. Operations call one another freely, because batchDepth_ lets only the outermost one
 * present. Damage gathers until clearDamage is called; ending an operation does not reset it.
 */
#include "console/TextScreen.h"

#include <algorithm>
#include <string>

#include "base/RuntimeError.h"

namespace tav {

namespace {

constexpr std::uint8_t kBlank = ' ';
constexpr std::uint8_t kDefaultAttribute = 0x07;
constexpr int kCellsPerKeyLabel = 8;
// Text this long never fits the rest of a row, whatever the column.
constexpr std::size_t kAlwaysTooLong = 256;

constexpr int kMaxForeground = 31;
constexpr int kMaxBackground = 15;

// Bits 0-3 foreground, 4-6 background, 7 blink (foreground 16..31).
std::uint8_t attributeOf(int foreground, int background) {
    // Foreground 30 on background 9 gives 14 | 16 | 128 = 0x9E. Backgrounds 8 to 15 fold onto 0 to
    // 7.
    const int blinkBit = foreground >= 16 ? 0x80 : 0;
    return static_cast<std::uint8_t>((foreground % 16) | ((background % 8) << 4) | blinkBit);
}

// std::clamp by value: a cursor move, on every key, passes nothing on by address.
int within(int value, int low, int high) {
    if (value < low) {
        return low;
    }
    return value > high ? high : value;
}

}  // namespace

TextScreen::TextScreen() = default;

std::uint8_t TextScreen::attribute() const {
    return attributeOf(foreground_, background_);
}

void TextScreen::initScreen(int cursorRow, int cursorColumn) {
    // Drops a position query left by the other initScreen, which would otherwise replace this
    // position at the first operation.
    cursorAtStart_ = nullptr;
    placeAtStart(cursorRow, cursorColumn);
    foreground_ = 7;
    background_ = 0;
    keyLabelsShown_ = false;
}

void TextScreen::initScreen(std::function<CursorPosition()> cursorAtStart) {
    cursorAtStart_ = std::move(cursorAtStart);
    foreground_ = 7;
    background_ = 0;
    keyLabelsShown_ = false;
}

void TextScreen::placeAtStart(int cursorRow, int cursorColumn) {
    cursorRow_ = within(cursorRow, 1, kHeight);
    cursorColumn_ = within(cursorColumn, 1, kWidth);
    // The key-label row is not for output: start one row higher, and make
    // room there with the first screen operation.
    if (cursorRow_ == kHeight) {
        cursorRow_ = kScrollBottom;
        scrollPendingAtStart_ = true;
    }
}

void TextScreen::clearScreen() {
    Batch operation(*this);
    touch(true);
    blankRows(1, kScrollBottom, attribute());
    drawBottomRow();
    cursorRow_ = 1;
    cursorColumn_ = 1;
    // Rows 1 to 24 and the bottom row are both wholly dirty by now, as clearedSinceDamage
    // promises.
    cleared_ = true;
}

void TextScreen::setColors(int foreground, int background, const std::source_location& where) {
    // The check comes before the Batch and touch, so refused colours neither change the screen nor
    // count as its first use.
    if (foreground < 0 || foreground > kMaxForeground || background < 0 ||
        background > kMaxBackground) {
        raise(err::kIllegalFunctionCall, where);
    }
    Batch operation(*this);
    touch();
    foreground_ = foreground;
    background_ = background;
}

void TextScreen::locate(int row, int column, const std::source_location& where) {
    // Row 25 is refused only while it holds the key labels; moveCursor makes no such distinction.
    const int lastRow = keyLabelsShown_ ? kScrollBottom : kHeight;
    if (row < 1 || row > lastRow || column < 1 || column > kWidth) {
        raise(err::kIllegalFunctionCall, where);
    }
    Batch operation(*this);
    touch();
    cursorRow_ = row;
    cursorColumn_ = column;
}

void TextScreen::printText(const Text& text) {
    Batch operation(*this);
    touch();
    // At column 70 there are 11 cells left, so a text of 12 bytes goes to the next row. At column
    // 81, where a wrap is pending, none are left and any non-empty text moves on.
    const auto cellsLeft = static_cast<std::size_t>(kWidth - cursorColumn_ + 1);
    const bool tooLong =
        !text.empty() && (text.size() >= kAlwaysTooLong || text.size() > cellsLeft);
    // From column 1 a new line would gain no room, so longer text starts here and wraps in
    // putInPlace.
    if (tooLong && cursorColumn_ != 1) {
        newLine();
    }
    writeText(text);
    newLine();
}

void TextScreen::printSpaces(int count) {
    Batch operation(*this);
    touch();
    // A count of 85 writes 5 spaces, 80 writes none, and a negative count is taken as 0.
    const int spaces = std::max(count, 0) % kWidth;
    for (int i = 0; i < spaces; ++i) {
        writeChar(kBlank);
    }
}

void TextScreen::writeChar(std::uint8_t byte) {
    putAtCursor(byte, false);
}

void TextScreen::writeCharInCellColors(std::uint8_t byte) {
    putAtCursor(byte, true);
}

void TextScreen::putAtCursor(std::uint8_t byte, bool inCellColors) {
    Batch operation(*this);
    touch();
    putInPlace(byte, inCellColors);
}

// The byte at the cursor, after the wrap a full row left pending.
void TextScreen::putInPlace(std::uint8_t byte, bool inCellColors) {
    // Column 81 means the row is full and the wrap still owed, so filling the last cell of row 24
    // does not scroll until another byte comes. The wrap must precede the cell access below: index
    // would take column 81 for the next row's first cell, and in row 25 for a place past the
    // array.
    if (cursorColumn_ == kWidth + 1) {
        newLine();
    }
    const std::uint8_t attr = inCellColors ? cell(cursorRow_, cursorColumn_).attr : attribute();
    put(cursorRow_, cursorColumn_, Cell{byte, attr});
    ++cursorColumn_;
}

// One operation for the whole text, not one per byte.
void TextScreen::writeText(std::string_view text) {
    Batch operation(*this);
    touch();
    for (const char byte : text) {
        putInPlace(static_cast<std::uint8_t>(byte), false);
    }
}

void TextScreen::newLine() {
    Batch operation(*this);
    touch();
    cursorColumn_ = 1;
    if (cursorRow_ == kHeight) {
        // A line end in row 25 is treated as one in row 24: the area above scrolls, row 25 keeps
        // its cells, and the cursor ends in row 24.
        cursorRow_ = kScrollBottom;
    }
    if (cursorRow_ == kScrollBottom) {
        scrollUp();
    } else {
        ++cursorRow_;
    }
}

void TextScreen::toggleKeyLabels() {
    Batch operation(*this);
    touch();
    keyLabelsShown_ = !keyLabelsShown_;
    drawBottomRow();
}

void TextScreen::moveCursor(int row, int column) {
    Batch operation(*this);
    touch();
    // Callers compute the place themselves; keeping it on the grid only
    // protects the cells from a wrong one.
    cursorRow_ = within(row, 1, kHeight);
    cursorColumn_ = within(column, 1, kWidth);
}

void TextScreen::showCursor(int startLine, int endLine) {
    Batch operation(*this);
    touch();
    cursorVisible_ = true;
    // The false marks a shape that was asked for; releaseScreen goes back to the start shape with
    // a default CursorShape.
    cursorShape_ = CursorShape{static_cast<std::uint8_t>(startLine),
                               static_cast<std::uint8_t>(endLine), false};
}

void TextScreen::hideCursor() {
    Batch operation(*this);
    touch();
    cursorVisible_ = false;
}

void TextScreen::releaseScreen() {
    // A screen no operation has used is left alone, so the presenter is not called for it.
    if (!used_) {
        return;
    }
    Batch operation(*this);
    if (keyLabelsShown_) {
        keyLabelsShown_ = false;
        blankRow(kHeight, kDefaultAttribute);
    }
    cursorVisible_ = true;
    cursorShape_ = CursorShape{};
}

void TextScreen::clearDamage() {
    // Only the rows written since the last time; none after a cursor move.
    for (RowMask rows = dirtyRows_; rows != 0; rows &= rows - 1) {
        // The loop step clears the lowest set bit, so each dirty row is visited once: mask 101 in
        // binary gives index 0, then 2.
        const auto row = static_cast<std::size_t>(std::countr_zero(rows));
        dirty_[row].reset();
        rowDamage_[row] = RowDamage{};
    }
    dirtyRows_ = 0;
    cleared_ = false;
}

void TextScreen::damageAll() {
    damageWholeRows(1, kHeight);
}

void TextScreen::damageWholeRows(int firstRow, int lastRow) {
    std::fill(dirty_.begin() + firstRow - 1, dirty_.begin() + lastRow, ColumnBits{}.set());
    std::fill(rowDamage_.begin() + firstRow - 1, rowDamage_.begin() + lastRow,
              RowDamage{kWidth, 1, kWidth});
    // Sets the bits from firstRow to lastRow: rows 2 to 4 give (8 << 1) - 2 = 14, binary 1110.
    dirtyRows_ |= (rowBit(lastRow) << 1) - rowBit(firstRow);
}

int TextScreen::beginOperation() {
    // Inner operations raise the depth too, since each endOperation lowers it; only the outermost
    // goes on to record the cursor.
    if (batchDepth_++ != 0) {
        return kQuiet;
    }
    // Field by field: a whole new state would be built aside and copied over.
    cursorBeforeOperation_.row = cursorRow_;
    cursorBeforeOperation_.column = cursorColumn_;
    cursorBeforeOperation_.visible = cursorVisible_;
    cursorBeforeOperation_.shape = cursorShape_;
    return shown() ? std::uncaught_exceptions() : kQuiet;
}

void TextScreen::endOperation(int exceptionsAtStart) {
    // The depth is lowered before any early return, so it comes back to 0 on every path. The
    // presenter is tested again because it may have been removed during the operation.
    if (--batchDepth_ != 0 || exceptionsAtStart == kQuiet || presenter_ == nullptr) {
        return;
    }
    // The presenter may throw itself: with an exception passing, the damage
    // stays for the next presentation.
    if (std::uncaught_exceptions() > exceptionsAtStart) {
        return;
    }
    // The cursor is compared with its state at the start, so one that moved away and came back
    // causes no presentation by itself.
    if (dirtyRows_ != 0 || cleared_ || cursorDiffers(cursorBeforeOperation_)) {
        presenter_->present(*this);
    }
}

void TextScreen::startUsing(bool clearing) {
    used_ = true;
    // The query comes before the scroll test below, because a reported row 25 makes placeAtStart
    // ask for that scroll. Operations call touch before they set the cursor, or this would
    // overwrite their position and visibility.
    if (cursorAtStart_ && !clearing) {
        const CursorPosition at = cursorAtStart_();
        placeAtStart(at.row, at.column);
    }
    cursorAtStart_ = nullptr;
    cursorVisible_ = false;
    if (scrollPendingAtStart_) {
        scrollPendingAtStart_ = false;
        scrollUp();
    }
}

void TextScreen::put(int row, int column, Cell value) {
    cells_[index(row, column)] = value;
    ColumnBits& dirty = dirty_[static_cast<std::size_t>(row) - 1];
    const auto bit = static_cast<std::size_t>(column) - 1;
    // Only a cell's first write counts, so count is the number of different cells and reaches 80
    // exactly when the row is full. In an untouched row, writing column 5 turns the empty span
    // 81..0 into 5..5.
    if (!dirty[bit]) {
        dirty[bit] = true;
        RowDamage& damage = rowDamage_[static_cast<std::size_t>(row - 1)];
        ++damage.count;
        damage.first = std::min(damage.first, column);
        damage.last = std::max(damage.last, column);
    }
    dirtyRows_ |= rowBit(row);
}

// Rows 2..24 move up as a block; every cell they land on counts as written.
void TextScreen::scrollUp() {
    const auto moved = static_cast<std::ptrdiff_t>(kWidth * (kScrollBottom - 1));
    // The 80 x 23 = 1840 cells move towards the front, so copying in ascending order reads each
    // cell before it is overwritten.
    std::copy_n(cells_.begin() + kWidth, moved, cells_.begin());
    damageWholeRows(1, kScrollBottom - 1);
    // The row that comes free takes the current colours, not those of the row that moved up.
    blankRow(kScrollBottom, attribute());
}

void TextScreen::blankRow(int row, std::uint8_t attr) {
    blankRows(row, row, attr);
}

// The first row filled, the others copied from it.
void TextScreen::blankRows(int firstRow, int lastRow, std::uint8_t attr) {
    const auto first = cells_.begin() + static_cast<std::ptrdiff_t>(index(firstRow, 1));
    std::fill_n(first, kWidth, Cell{kBlank, attr});
    for (int row = firstRow + 1; row <= lastRow; ++row) {
        std::copy_n(first, kWidth, cells_.begin() + static_cast<std::ptrdiff_t>(index(row, 1)));
    }
    damageWholeRows(firstRow, lastRow);
}

void TextScreen::drawBottomRow() {
    if (keyLabelsShown_) {
        drawKeyLabelRow();
    } else {
        blankRow(kHeight, attribute());
    }
}

// Each key takes 8 cells: its number, then its (empty) label and a space.
void TextScreen::drawKeyLabelRow() {
    const std::uint8_t attr = attribute();
    blankRow(kHeight, attr);
    for (int key = 1; key <= kWidth / kCellsPerKeyLabel; ++key) {
        const std::string number = std::to_string(key);
        // Key 10 starts at column 9 * 8 + 1 = 73, so its two digits stand in columns 73 and 74.
        const int first = (key - 1) * kCellsPerKeyLabel + 1;
        for (std::size_t i = 0; i < number.size(); ++i) {
            put(kHeight, first + static_cast<int>(i),
                Cell{static_cast<std::uint8_t>(number[i]), attr});
        }
    }
}

}  // namespace tav
