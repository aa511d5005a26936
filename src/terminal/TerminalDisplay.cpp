#include "terminal/TerminalDisplay.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <type_traits>
#include <utility>

#include "base/Cp437.h"
#include "terminal/ControlSequences.h"
#include "terminal/Terminfo.h"

namespace tav {

namespace {

constexpr std::string_view kCsi = "\x1b[";

// PC colour number (0..7) -> ANSI colour number.
constexpr std::array<int, 8> kAnsiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};

struct Rgb {
    int red;
    int green;
    int blue;
};

// The standard VGA text palette, as the PC's palette load gives it.
constexpr std::array<Rgb, 16> kVgaPalette = {{
    {0x00, 0x00, 0x00},  // 0 black
    {0x00, 0x00, 0xAA},  // 1 blue
    {0x00, 0xAA, 0x00},  // 2 green
    {0x00, 0xAA, 0xAA},  // 3 cyan
    {0xAA, 0x00, 0x00},  // 4 red
    {0xAA, 0x00, 0xAA},  // 5 magenta
    {0xAA, 0x55, 0x00},  // 6 brown
    {0xAA, 0xAA, 0xAA},  // 7 light grey
    {0x55, 0x55, 0x55},  // 8 dark grey
    {0x55, 0x55, 0xFF},  // 9 light blue
    {0x55, 0xFF, 0x55},  // 10 light green
    {0x55, 0xFF, 0xFF},  // 11 light cyan
    {0xFF, 0x55, 0x55},  // 12 light red
    {0xFF, 0x55, 0xFF},  // 13 light magenta
    {0xFF, 0xFF, 0x55},  // 14 yellow
    {0xFF, 0xFF, 0xFF},  // 15 white
}};

// A cursor start line from here down is an underline; above it, a block
// (the lower half of a cell where the terminal has it).
constexpr int kUnderlineFromLine = 6;
// The PC's default colours, grey on black: shown in the terminal's own.
constexpr std::uint8_t kDefaultAttribute = 0x07;

constexpr std::string_view kEraseDisplay = "\x1b[2J";
constexpr std::string_view kResetRegion = "\x1b[r";
// A scroll costs about as much as drawing this many rows that differ little.
constexpr int kRowsToPayForAScroll = 1;

// Rows first .. last as dirty-row bits (none where first > last).
TextScreen::RowMask rowsBetween(int first, int last) {
    if (first > last) {
        return 0;
    }
    const auto upToLast = (TextScreen::RowMask{2} << (last - 1)) - 1;
    const auto belowFirst = (TextScreen::RowMask{1} << (first - 1)) - 1;
    return upToLast & ~belowFirst;
}

std::size_t gridIndex(int row, int column) {
    constexpr auto kWidth = static_cast<std::size_t>(TextScreen::kWidth);
    return static_cast<std::size_t>(row) * kWidth + static_cast<std::size_t>(column) - (kWidth + 1);
}

bool isBlank(std::uint8_t byte) {
    return byte == ' ' || byte == 0x00 || byte == 0xFF;
}
int foregroundOf(std::uint8_t attr) {
    return attr & 0x0F;
}
int backgroundOf(std::uint8_t attr) {
    return (attr >> 4) & 0x07;
}
bool blinkOf(std::uint8_t attr) {
    return (attr & 0x80) != 0;
}

// The background a blank of `attr` shows: -1 for the terminal's own.
int shownBackgroundOf(std::uint8_t attr) {
    return attr == kDefaultAttribute ? -1 : backgroundOf(attr);
}

// Equal cells are equal bytes: runs of cells compare a word at a time.
static_assert(std::has_unique_object_representations_v<Cell>);
constexpr std::size_t kCellsPerWord = sizeof(std::uint64_t) / sizeof(Cell);

std::uint64_t wordAt(const Cell* cells) {
    std::uint64_t word = 0;
    std::memcpy(&word, cells, sizeof word);
    return word;
}

// Whether `count` cells hold the very same bytes. Not memcmp: where the
// program is fuzzed, every unequal memcmp is handed to the fuzzer as well,
// and the scroll search compares many rows that differ.
bool sameCells(const Cell* a, const Cell* b, std::size_t count) {
    std::size_t i = 0;
    for (; i + kCellsPerWord <= count; i += kCellsPerWord) {
        if (wordAt(a + i) != wordAt(b + i)) {
            return false;
        }
    }
    for (; i < count; ++i) {
        if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

// Two cells look alike: a blank shows only its background.
bool looksAlike(const Cell& a, const Cell& b) {
    if (isBlank(a.ch) && isBlank(b.ch)) {
        return shownBackgroundOf(a.attr) == shownBackgroundOf(b.attr);
    }
    return a == b;
}

// Whether `count` cells look alike. Mostly they are the very same: only a
// word that differs is looked at cell by cell.
bool cellsLookAlike(const Cell* a, const Cell* b, std::size_t count) {
    std::size_t i = 0;
    while (i < count) {
        if (i + kCellsPerWord <= count && wordAt(a + i) == wordAt(b + i)) {
            i += kCellsPerWord;
            continue;
        }
        // Not std::min: a reference to a local would cost this loop a frame.
        const std::size_t end = count - i < kCellsPerWord ? count : i + kCellsPerWord;
        for (; i < end; ++i) {
            if (!looksAlike(a[i], b[i])) {
                return false;
            }
        }
    }
    return true;
}

// A blank cell showing `background` (-1: the terminal's own).
Cell blankIn(int background) {
    return Cell{' ',
                background < 0 ? kDefaultAttribute : static_cast<std::uint8_t>(background << 4)};
}

std::string hexColor(const Rgb& c) {
    constexpr std::string_view kDigits = "0123456789abcdef";
    std::string text = "#";
    for (const int part : {c.red, c.green, c.blue}) {
        text += kDigits[static_cast<std::size_t>(part >> 4)];
        text += kDigits[static_cast<std::size_t>(part & 0x0F)];
    }
    return text;
}

// CSI n <final>, n left out where it is 1 (the default for a count and for
// a column alike).
std::string withParameter(int value, char final) {
    std::string s(kCsi);
    if (value != 1) {
        s += std::to_string(value);
    }
    s += final;
    return s;
}

std::string cursorPosition(int row, int column) {
    std::string s(kCsi);
    if (row != 1 || column != 1) {
        s += std::to_string(row);
    }
    if (column != 1) {
        s += ';';
        s += std::to_string(column);
    }
    s += 'H';
    return s;
}

// Adds one SGR parameter to a list, separated by ';'.
void appendParameter(std::string& list, std::string_view part) {
    if (!list.empty()) {
        list += ';';
    }
    list += part;
}

const std::string& shorter(const std::string& a, const std::string& b) {
    return b.size() < a.size() ? b : a;
}

// The cheapest way to reach `column` in the same row. From an unknown column
// only the absolute forms are safe.
std::string horizontalMove(std::optional<int> from, int column) {
    std::string best = withParameter(column, 'G');
    if (column == 1) {
        best = "\r";
    }
    if (!from) {
        return best;
    }
    if (*from == column) {
        return {};
    }
    if (column == *from - 1) {
        return shorter(best, "\b");
    }
    const std::string step =
        column > *from ? withParameter(column - *from, 'C') : withParameter(*from - column, 'D');
    return shorter(best, step);
}

// The cheapest way to go from row `from` to `row`, done after the horizontal
// part. A line feed is only used towards column 1, where it is right whether
// or not the terminal adds a carriage return, and never leaves the last row.
std::string verticalMove(int from, int row, int column) {
    if (row == from) {
        return {};
    }
    if (row < from) {
        return withParameter(from - row, 'A');
    }
    if (row == from + 1 && column == 1) {
        return "\n";
    }
    return withParameter(row - from, 'B');
}

}  // namespace

TerminalDisplay::TerminalDisplay(TerminalOutput& out, DisplayOptions options)
    : out_(out), options_(std::move(options)) {
    cursorRow_ = options_.startRow;
    cursorColumn_ = options_.startColumn;
    // The terminal shows its own shape and cursor colour until we change them.
    shape_ = kTerminalsOwnShape;
    cursorColor_ = kDefault;
}

int TerminalDisplay::visibleRows() const {
    return std::clamp(options_.terminalRows, 0, static_cast<int>(TextScreen::kHeight));
}

int TerminalDisplay::visibleColumns() const {
    return std::clamp(options_.terminalColumns, 0, static_cast<int>(TextScreen::kWidth));
}

bool TerminalDisplay::largerThanGrid() const {
    return options_.terminalRows > TextScreen::kHeight ||
           options_.terminalColumns > TextScreen::kWidth;
}

const Cell& TerminalDisplay::shown(int row, int column) const {
    return shownCells_[gridIndex(row, column)];
}

void TerminalDisplay::setShown(int row, int column, int count, const Cell& cell) {
    std::fill_n(shownCells_.begin() + static_cast<std::ptrdiff_t>(gridIndex(row, column)), count,
                cell);
    known_[static_cast<std::size_t>(row) - 1].add(column, count);
}

void TerminalDisplay::forgetCells() {
    known_.fill(ColumnBits{});
}

void TerminalDisplay::present(TextScreen& screen) {
    frame_.clear();
    const bool cleared = screen.clearedSinceDamage();
    // Rows above this one already show what the model holds.
    int firstRowToDraw = 1;
    if (blankOutsideNext_ || (cleared && largerThanGrid() && !outsideBlanked_)) {
        blankWholeTerminal();
    } else if (cleared) {
        firstRowToDraw = eraseUniformScreen(screen) + 1;
    }
    if (cleared) {
        takenOver_ = true;
    }
    if (screen.anyDirty()) {
        inPlace_ = 0;
        if (!cleared) {
            scrollLikeTheModel(screen);
        }
        // Rows the model did not write need no drawing: only the others are visited.
        const TextScreen::RowMask rows =
            screen.dirtyRows() & rowsBetween(firstRowToDraw, visibleRows());
        for (TextScreen::RowMask left = rows; left != 0; left &= left - 1) {
            drawRow(screen, std::countr_zero(left) + 1);
        }
    }
    placeCursor(screen);
    updateCursorLook(screen);
    collected_ += frame_;
    screen.clearDamage();
}

void TerminalDisplay::queue(std::string_view bytes) {
    collected_ += bytes;
}

void TerminalDisplay::flush() {
    if (collected_.empty()) {
        return;
    }
    // Cleared first: a terminal that is gone does not get the same bytes again.
    sending_.swap(collected_);
    collected_.clear();
    out_.writeFrame(sending_);
}

std::string TerminalDisplay::takeCollected() {
    return std::exchange(collected_, {});
}

void TerminalDisplay::repaint(TextScreen& screen) {
    forgetPicture();
    blankOutsideNext_ = takenOver_ && largerThanGrid();
    screen.damageAll();
    present(screen);
}

void TerminalDisplay::resize(int rows, int columns) {
    options_.terminalRows = rows;
    options_.terminalColumns = columns;
    // A terminal may move its contents when its size changes.
    forgetPicture();
    outsideBlanked_ = false;
}

// Only what differs from the terminal's own state is sent, each once: the
// cursor shown, the colours reset, the start shape back (its answered
// parameter, or the usual default where the terminal never told it).
std::string TerminalDisplay::releaseBytes() {
    std::string bytes;
    if (cursorVisible_ != true) {
        bytes += kShowCursor;
        cursorVisible_ = true;
    }
    if (pen_ != Pen{}) {
        bytes += kResetColors;
        pen_ = Pen{};
    }
    if (shape_ != kTerminalsOwnShape) {
        bytes += startShapeSequence();
        shape_ = kTerminalsOwnShape;
    }
    if (options_.cursorColorSet && cursorColor_ != kDefault) {
        bytes += options_.cursorColorReset;
        cursorColor_ = kDefault;
    }
    return bytes;
}

void TerminalDisplay::forgetPicture() {
    forgetCells();
    cursorRow_.reset();
    cursorColumn_.reset();
    pen_.reset();
    cursorVisible_.reset();
    shape_.reset();
    cursorColor_.reset();
}

// Default colours everywhere, so nothing of what was on the terminal stays
// beside or below the grid; the grid itself is drawn after this.
void TerminalDisplay::blankWholeTerminal() {
    frame_ += kResetColors;
    frame_ += kEraseDisplay;
    pen_ = Pen{};
    forgetCells();
    outsideBlanked_ = true;
    blankOutsideNext_ = false;
}

// Where the terminal shows nothing but the grid and the scroll area is one
// blank colour, a single erase of the display draws it. The last row it
// leaves showing what the model holds; 0 when it erased nothing.
int TerminalDisplay::eraseUniformScreen(const TextScreen& screen) {
    if (largerThanGrid() || visibleRows() == 0 || visibleColumns() == 0) {
        return 0;
    }
    const Cell first = screen.cell(1, 1);
    if (!isBlank(first.ch)) {
        return 0;
    }
    const int background = shownBackgroundOf(first.attr);
    const int lastRow = std::min(visibleRows(), TextScreen::kScrollBottom);
    const auto columns = static_cast<std::size_t>(visibleColumns());
    // A clear leaves every cell as the first: the common case, a row at a time.
    std::array<Cell, TextScreen::kWidth> uniform;
    uniform.fill(first);
    const auto isUniform = [&](int row) {
        return sameCells(screen.rowCells(row).data(), uniform.data(), columns);
    };
    for (int row = 1; row <= lastRow; ++row) {
        if (isUniform(row)) {
            continue;
        }
        for (const Cell& cell : screen.rowCells(row).first(columns)) {
            if (cell == first) {
                continue;
            }
            if (!isBlank(cell.ch) || shownBackgroundOf(cell.attr) != background) {
                return 0;
            }
        }
    }
    if (!canErase(first.attr)) {
        return 0;
    }
    setPen(first.attr);
    frame_ += kEraseDisplay;
    // The first row set, the others copied from it.
    setShown(1, 1, static_cast<int>(columns), Cell{' ', first.attr});
    for (int row = 2; row <= visibleRows(); ++row) {
        std::copy_n(shownCells_.begin(), columns,
                    shownCells_.begin() + static_cast<std::ptrdiff_t>(gridIndex(row, 1)));
        known_[static_cast<std::size_t>(row) - 1].add(1, static_cast<int>(columns));
    }
    // A bottom row of the same blank shows what the model holds as well.
    if (lastRow < visibleRows() && isUniform(lastRow + 1)) {
        return lastRow + 1;
    }
    return lastRow;
}

// Only cells the model wrote are drawn: until the first clear the terminal
// keeps what it showed at start.
// A scroll writes every cell of the scroll area; most presentations write few.
bool TerminalDisplay::wholeAreaWritten(const TextScreen& screen, int bottom) const {
    const TextScreen::RowMask area = rowsBetween(1, bottom);
    if ((screen.dirtyRows() & area) != area) {
        return false;
    }
    for (int row = 1; row <= bottom; ++row) {
        if (screen.rowWhollyDirty(row)) {
            continue;
        }
        if (!screen.rowDirty(row) || visibleColumns() == TextScreen::kWidth) {
            return false;
        }
        for (int column = 1; column <= visibleColumns(); ++column) {
            if (!screen.isDirty(row, column)) {
                return false;
            }
        }
    }
    return true;
}

// The rows of the model's scroll area that the terminal already shows
// `lines` rows further down.
TextScreen::RowMask TerminalDisplay::rowsShownBelow(const TextScreen& screen, int lines, int bottom,
                                                    int toBeat) const {
    TextScreen::RowMask alike = 0;
    int matching = 0;
    const auto columns = static_cast<std::size_t>(visibleColumns());
    for (int row = 1; row + lines <= bottom; ++row) {
        if (matching + (bottom - lines - row + 1) <= toBeat) {
            return alike;  // the rows left cannot make up for it
        }
        const Cell* cells = screen.rowCells(row).data();
        const Cell* below = &shown(row + lines, 1);
        if (known_[static_cast<std::size_t>(row + lines - 1)].hasAll(1, visibleColumns()) &&
            cellsLookAlike(below, cells, columns)) {
            alike |= TextScreen::rowBit(row);
            ++matching;
        }
    }
    return alike;
}

// When the model's scroll area scrolled, let the terminal scroll it too
// (within a scroll region, so the key-label row and anything below stay)
// and draw only the rows that still differ, instead of every moved cell.
void TerminalDisplay::scrollLikeTheModel(const TextScreen& screen) {
    const int bottom = std::min(visibleRows(), TextScreen::kScrollBottom);
    if (bottom < 2 || visibleColumns() == 0 || !wholeAreaWritten(screen, bottom)) {
        return;
    }
    // A region scroll moves whole terminal lines: on a wider terminal the line
    // it brings in would take the page's background beside the grid.
    if (options_.terminalColumns > TextScreen::kWidth) {
        return;
    }
    int lines = 0;
    int best = std::popcount(rowsShownBelow(screen, 0, bottom, -1)) + kRowsToPayForAScroll;
    // A scroll by k keeps at most bottom - k rows.
    for (int k = 1; k < bottom && bottom - k > best; ++k) {
        const TextScreen::RowMask alike = rowsShownBelow(screen, k, bottom, best);
        if (const int matching = std::popcount(alike); matching > best) {
            best = matching;
            lines = k;
            inPlace_ = alike;
        }
    }
    if (lines != 0) {
        scrollBy(screen, lines, bottom);
    }
}

void TerminalDisplay::scrollBy(const TextScreen& screen, int lines, int bottom) {
    // Setting the region homes the cursor; a line feed at its bottom scrolls it.
    frame_ += kCsi;
    frame_ += "1;" + std::to_string(bottom) + 'r';
    frame_ += cursorPosition(bottom, 1);
    frame_.append(static_cast<std::size_t>(lines), '\n');
    frame_ += kResetRegion;
    cursorRow_.reset();
    cursorColumn_.reset();
    const auto moved = static_cast<std::ptrdiff_t>(TextScreen::kWidth * (bottom - lines));
    const auto from = shownCells_.begin() + static_cast<std::ptrdiff_t>(gridIndex(1 + lines, 1));
    std::copy(from, from + moved, shownCells_.begin());
    std::copy(known_.begin() + lines, known_.begin() + bottom, known_.begin());
    // The rows brought into place look like the model's: the picture takes the
    // model's very bytes for them (see adoptAlike).
    const auto columns = static_cast<std::size_t>(visibleColumns());
    for (int row = 1; row <= bottom - lines; ++row) {
        if ((inPlace_ & TextScreen::rowBit(row)) != 0) {
            std::copy_n(screen.rowCells(row).data(), columns,
                        shownCells_.begin() + static_cast<std::ptrdiff_t>(gridIndex(row, 1)));
        }
    }
    // The rows that come in are blank in the background set (where known),
    // or in the terminal's own where it does not erase in colour.
    std::optional<Cell> incoming;
    if (!options_.eraseInColor) {
        incoming = blankIn(kDefault);
    } else if (pen_) {
        incoming = blankIn(pen_->background);
    }
    for (int row = bottom - lines + 1; row <= bottom; ++row) {
        known_[static_cast<std::size_t>(row) - 1] = ColumnBits{};
        if (incoming) {
            setShown(row, 1, TextScreen::kWidth, *incoming);
        }
    }
}

// Whether the terminal is known to show the very cells the model has from
// `first` to `last`: then none of them needs drawing. A row the model wrote
// again as it was (a scroll the terminal made too, a redrawn line) is passed
// over as one block instead of cell by cell.
bool TerminalDisplay::showsAlready(const TextScreen& screen, int row, int first, int last) const {
    if (first > last) {
        return true;
    }
    const int count = last - first + 1;
    if (!known_[static_cast<std::size_t>(row) - 1].hasAll(first, count)) {
        return false;
    }
    return sameCells(&screen.cell(row, first), &shown(row, first), static_cast<std::size_t>(count));
}

// Where the terminal shows a written cell alike, the picture takes the model's
// very bytes: only its look counts, and a row that is the same bytes as the
// model's compares a word at a time.
void TerminalDisplay::adoptAlike(const TextScreen& screen, int row, int column) {
    if (screen.isDirty(row, column)) {
        shownCells_[gridIndex(row, column)] = screen.cell(row, column);
    }
}

bool TerminalDisplay::needsDrawing(const TextScreen& screen, int row, int column) const {
    if (!screen.isDirty(row, column)) {
        return false;
    }
    return !known(row, column) || !looksAlike(shown(row, column), screen.cell(row, column));
}

void TerminalDisplay::drawRow(const TextScreen& screen, int row) {
    if (!screen.rowDirty(row) || (inPlace_ & TextScreen::rowBit(row)) != 0) {
        return;
    }
    const int lastColumn = visibleColumns();
    // Outside the columns written nothing needs drawing.
    const int lastDirty = std::min(lastColumn, screen.lastDirtyColumn(row));
    if (showsAlready(screen, row, screen.firstDirtyColumn(row), lastDirty)) {
        return;
    }
    // The blank run last looked at: a run not worth erasing is drawn cell by
    // cell, and the cells right of the one drawn are not drawn yet, so the run
    // found from its first cell holds for the others.
    int runStart = 0;
    int runEnd = 0;
    int column = screen.firstDirtyColumn(row);
    while (column <= lastDirty) {
        if (!needsDrawing(screen, row, column)) {
            adoptAlike(screen, row, column);
            ++column;
            continue;
        }
        bridgeGap(screen, row, column);
        const Cell& cell = screen.cell(row, column);
        if (isBlank(cell.ch)) {
            if (column <= runStart || column > runEnd) {
                runStart = column;
                runEnd = blankRunEnd(screen, row, column);
            }
            if (!runTooShort(column, runEnd, cell.attr)) {
                if (const int next = drawBlankRun(row, column, runEnd, cell.attr); next != column) {
                    column = next;
                    continue;
                }
            }
        }
        drawCell(row, column, cell);
        ++column;
    }
}

// Whether the blanks from `column` to `end` are too few for drawBlankRun to
// find anything cheaper than writing them, without building its sequences: an
// erase is a control sequence of at least an introducer and a final byte, and
// as much again to move past it; a repeat is only for two or more.
bool TerminalDisplay::runTooShort(int column, int end, std::uint8_t attr) const {
    const int count = end - column + 1;
    if (!canErase(attr)) {
        return count < 2;
    }
    constexpr int kShortestSequence = static_cast<int>(kCsi.size()) + 1;
    const int sequences = end == visibleColumns() ? 1 : 2;
    return count <= kShortestSequence * sequences;
}

// The blanks from `column` to `end` in one erase or repeat, where that is
// cheaper than writing them: the column after them, or `column` where they
// are better written one by one.
int TerminalDisplay::drawBlankRun(int row, int column, int end, std::uint8_t attr) {
    const int count = end - column + 1;
    if (canErase(attr)) {
        // An erase leaves the cursor where it was; past the run it must move.
        const std::size_t eraseCost =
            withParameter(count, 'X').size() +
            (end == visibleColumns() ? 0 : withParameter(count, 'C').size());
        if (eraseCost < static_cast<std::size_t>(count)) {
            eraseRun(row, column, count, attr);
            return end + 1;
        }
    } else if (const auto repeat = repeatBlank(count);
               repeat && repeat->size() + 1 < static_cast<std::size_t>(count)) {
        repeatRun(row, column, count, *repeat, attr);
        return end + 1;
    }
    return column;
}

// A short gap of unchanged cells before `column` is cheaper to write again
// than to step over, when each is one byte in the colours already set.
void TerminalDisplay::bridgeGap(const TextScreen& screen, int row, int column) {
    if (cursorRow_ == row && cursorColumn_ && *cursorColumn_ < column && pen_) {
        bridgeGapFrom(screen, row, *cursorColumn_, column);
    }
}

void TerminalDisplay::bridgeGapFrom(const TextScreen& screen, int row, int from, int column) {
    if (static_cast<std::size_t>(column - from) >= horizontalMove(from, column).size()) {
        return;
    }
    for (int c = from; c < column; ++c) {
        const Cell& cell = screen.cell(row, c);
        // Only what the terminal is known to show may be written again: a cell
        // the model never wrote still shows what was there at start.
        if (!known(row, c)) {
            return;
        }
        const bool oneByte = isBlank(cell.ch) || (cell.ch > 0x20 && cell.ch < 0x7F);
        if (!oneByte || !showsAs(cell, *pen_)) {
            return;
        }
    }
    for (int c = from; c < column; ++c) {
        appendGlyph(frame_, screen.cell(row, c).ch);
    }
    cursorColumn_ = column;
}

// The last column of the blank run from `column` (same background) that still
// needs drawing.
int TerminalDisplay::blankRunEnd(const TextScreen& screen, int row, int column) const {
    const int background = shownBackgroundOf(screen.cell(row, column).attr);
    int end = column;
    // Past the last dirty column nothing needs drawing.
    const int last = std::min(visibleColumns(), screen.lastDirtyColumn(row));
    for (int c = column; c <= last; ++c) {
        const Cell& cell = screen.cell(row, c);
        if (!isBlank(cell.ch) || shownBackgroundOf(cell.attr) != background) {
            break;
        }
        if (needsDrawing(screen, row, c)) {
            end = c;
        } else if (!known(row, c)) {
            break;  // never written: it still shows what was there at start
        }
    }
    return end;
}

// An erase fills with the current background only where the terminal
// says so; the terminal's own background it fills with everywhere.
bool TerminalDisplay::canErase(std::uint8_t attr) const {
    return options_.eraseInColor || shownBackgroundOf(attr) == kDefault;
}

// The terminal's rep for `count` blanks: one written, count - 1 repeated.
std::optional<std::string> TerminalDisplay::repeatBlank(int count) const {
    if (!options_.repeat || count < 2) {
        return std::nullopt;
    }
    return expandParameters(*options_.repeat, {int{' '}, count});
}

void TerminalDisplay::repeatRun(int row, int column, int count, const std::string& repeat,
                                std::uint8_t attr) {
    moveTo(row, column);
    if (!pen_ || pen_->background != shownBackgroundOf(attr)) {
        setPen(attr);
    }
    frame_ += repeat;
    setShown(row, column, count, Cell{' ', attr});
    const int end = column + count - 1;
    if (end >= options_.terminalColumns) {
        cursorColumn_.reset();
    } else {
        cursorColumn_ = end + 1;
    }
}

void TerminalDisplay::eraseRun(int row, int column, int count, std::uint8_t attr) {
    moveTo(row, column);
    if (!pen_ || pen_->background != shownBackgroundOf(attr)) {
        setPen(attr);
    }
    frame_ += withParameter(count, 'X');
    setShown(row, column, count, Cell{' ', attr});
}

void TerminalDisplay::drawCell(int row, int column, const Cell& cell) {
    moveTo(row, column);
    // A blank shows only its background: the foreground may stay as it is.
    if (!isBlank(cell.ch) || !pen_ || pen_->background != shownBackgroundOf(cell.attr)) {
        setPen(cell.attr);
    }
    appendGlyph(frame_, cell.ch);
    setShown(row, column, 1, cell);
    if (column >= options_.terminalColumns) {
        cursorColumn_.reset();  // pending wrap: where the cursor is differs by terminal
    } else {
        cursorColumn_ = column + 1;
    }
}

// The terminal's cursor rests on the logical cursor, also while hidden, so
// whatever comes after the program starts there. A pending wrap shows in the
// last column.
void TerminalDisplay::placeCursor(const TextScreen& screen) {
    if (visibleRows() == 0 || visibleColumns() == 0) {
        return;
    }
    const int row = std::min(screen.cursorRow(), visibleRows());
    const int column = std::min(screen.cursorColumn(), visibleColumns());
    bridgeGap(screen, row, column);
    moveTo(row, column);
}

void TerminalDisplay::updateCursorLook(const TextScreen& screen) {
    const bool visible = screen.cursorVisible();
    if (visible) {
        const std::string_view key = shapeKey(screen.cursorShape());
        if (shape_ != key) {
            changeShape(key);
        }
        if (options_.cursorColorSet) {
            updateCursorColor(screen);
        }
    }
    if (cursorVisible_ != visible) {
        frame_ += visible ? kShowCursor : kHideCursor;
        cursorVisible_ = visible;
    }
}

void TerminalDisplay::changeShape(std::string_view key) {
    if (key == kTerminalsOwnShape) {
        frame_ += startShapeSequence();
    } else {
        frame_ += key;
    }
    shape_ = key;
}

void TerminalDisplay::moveTo(int row, int column) {
    if (cursorRow_ != row || cursorColumn_ != column) {
        moveFromElsewhere(row, column);
    }
}

void TerminalDisplay::moveFromElsewhere(int row, int column) {
    std::string best = cursorPosition(row, column);
    if (cursorRow_) {
        const std::string relativeMove =
            horizontalMove(cursorColumn_, column) + verticalMove(*cursorRow_, row, column);
        best = shorter(best, relativeMove);
    }
    frame_ += best;
    cursorRow_ = row;
    cursorColumn_ = column;
}

// The cursor takes the colour of its cell's foreground, as on the PC.
void TerminalDisplay::updateCursorColor(const TextScreen& screen) {
    const int row = std::clamp(screen.cursorRow(), 1, static_cast<int>(TextScreen::kHeight));
    const int column = std::clamp(screen.cursorColumn(), 1, static_cast<int>(TextScreen::kWidth));
    const int color = penOf(screen.cell(row, column).attr).foreground;
    if (cursorColor_ == color) {
        return;
    }
    if (color == kDefault) {
        frame_ += options_.cursorColorReset;
    } else {
        const auto set = expandParameters(*options_.cursorColorSet,
                                          {hexColor(kVgaPalette[static_cast<std::size_t>(color)])});
        if (!set) {
            return;
        }
        frame_ += *set;
    }
    cursorColor_ = color;
}

TerminalDisplay::Pen TerminalDisplay::penOf(std::uint8_t attr) {
    if (attr == kDefaultAttribute) {
        return Pen{};
    }
    return Pen{foregroundOf(attr), backgroundOf(attr), blinkOf(attr)};
}

// Whether `cell` drawn with `pen` shows as the model has it.
bool TerminalDisplay::showsAs(const Cell& cell, const Pen& pen) {
    if (isBlank(cell.ch)) {
        return shownBackgroundOf(cell.attr) == pen.background;
    }
    return penOf(cell.attr) == pen;
}

void TerminalDisplay::setPen(std::uint8_t attr) {
    if (const Pen wanted = penOf(attr); pen_ != wanted) {
        changePen(wanted);
    }
}

void TerminalDisplay::changePen(Pen wanted) {
    std::string params = "0";
    const std::string colors = colorParams(wanted);
    if (!colors.empty()) {
        params += ";" + colors;
    }
    if (wanted.blink) {
        params += ";5";
    }
    if (pen_) {
        std::string change;
        if (pen_->foreground != wanted.foreground) {
            appendParameter(change, wanted.foreground == kDefault
                                        ? "39"
                                        : colorParams(Pen{wanted.foreground, kDefault, false}));
        }
        if (pen_->background != wanted.background) {
            appendParameter(change, wanted.background == kDefault
                                        ? "49"
                                        : colorParams(Pen{kDefault, wanted.background, false}));
        }
        if (pen_->blink != wanted.blink) {
            appendParameter(change, wanted.blink ? "5" : "25");
        }
        params = shorter(params, change);
    }
    frame_ += kCsi;
    frame_ += params;
    frame_ += 'm';
    pen_ = wanted;
}

// SGR parameters for the pen's foreground and background, those set to
// kDefault left out.
std::string TerminalDisplay::colorParams(const Pen& pen) const {
    std::string params;
    const auto rgb = [](int color) {
        const Rgb& c = kVgaPalette[static_cast<std::size_t>(color)];
        return std::to_string(c.red) + ';' + std::to_string(c.green) + ';' + std::to_string(c.blue);
    };
    if (pen.foreground != kDefault) {
        if (options_.trueColor) {
            appendParameter(params, "38;2;" + rgb(pen.foreground));
        } else {
            const int ansi = kAnsiOfPc[static_cast<std::size_t>(pen.foreground & 7)];
            appendParameter(params, std::to_string((pen.foreground < 8 ? 30 : 90) + ansi));
        }
    }
    if (pen.background != kDefault) {
        if (options_.trueColor) {
            appendParameter(params, "48;2;" + rgb(pen.background));
        } else {
            appendParameter(
                params, std::to_string(40 + kAnsiOfPc[static_cast<std::size_t>(pen.background)]));
        }
    }
    return params;
}

// What gives the terminal its start shape back: the answered shape (asked
// for once, when first needed), or the terminal's own where it never told it.
std::string TerminalDisplay::startShapeSequence() {
    if (!options_.shapes.canBeAsked()) {
        return options_.shapes.own;
    }
    if (options_.startShape.empty() && options_.askStartShape && !startShapeAsked_) {
        startShapeAsked_ = true;
        options_.startShape = options_.askStartShape();
    }
    return options_.shapes.startShape(options_.startShape);
}

std::string_view TerminalDisplay::shapeKey(const CursorShape& shape) const {
    if (shape.atStart) {
        return kTerminalsOwnShape;
    }
    const bool underline = shape.startLine >= kUnderlineFromLine;
    return underline ? options_.shapes.underline : options_.shapes.block;
}

}  // namespace tav
