/*
 * Plays back terminal output onto a grid of cells, so that a test can ask what a screen would
 * show. Bytes enter through feed, which hands each piece to a reader for escapes, control bytes or
 * UTF-8 characters; a reader returns the index where reading goes on. Control sequences are split
 * into parameter, intermediate and final bytes and end in small operations on the shared cursor,
 * pen, margins and cells. Rows and columns count from 1, and a change to the cells also marks its
 * rows as changed. Nothing is carried over between two calls of feed except the terminal's state,
 * so a sequence or character must arrive whole in one call. Input it can't accept adds a message
 * to the error list, and reading continues.
 */
#include "support/VtEmulator.h"

#include <algorithm>
#include <utility>

namespace tav::test {

namespace {

constexpr unsigned char kEsc = 0x1B;
// Wrapping counts as on until CSI ? 7 l turns it off, so print treats a missing map entry as on.
constexpr int kAutowrapMode = 7;
constexpr int kCursorVisibleMode = 25;

// The three ranges don't overlap and together cover 0x20 to 0x7E. That lets controlSequence read a
// sequence in one pass, each range ending where the next begins.
bool isFinal(unsigned char c) {
    return c >= 0x40 && c <= 0x7E;
}
bool isIntermediate(unsigned char c) {
    return c >= 0x20 && c <= 0x2F;
}
bool isParameter(unsigned char c) {
    return c >= 0x30 && c <= 0x3F;
}

// "1;;22" -> {1, 0, 22}; an empty list is one 0.
void numbersOf(std::string_view parameters, std::vector<int>& values, bool& valid) {
    // Starting with one 0 means the list is never empty, so callers may read the first value
    // without a check.
    values.assign(1, 0);
    valid = true;
    for (const char c : parameters) {
        if (c == ';') {
            values.push_back(0);
        } else if (c >= '0' && c <= '9') {
            // The cap keeps the next step inside an int: at most 99999 * 10 + 9 = 999999 before it
            // is cut back to 99999.
            values.back() = std::min(values.back() * 10 + (c - '0'), 99999);
        } else {
            valid = false;
        }
    }
}

// A missing parameter and an explicit 0 both arrive as 0, and for moves and counts both mean 1.
int atLeastOne(int value) {
    return std::max(1, value);
}

}  // namespace

// Both sizes must be at least 1, since the cursor is clamped to the range from 1 to the size. The
// rows start out marked as changed, so a first check looks at the whole picture.
VtEmulator::VtEmulator(int rows, int columns)
    : rows_(rows),
      columns_(columns),
      cells_(static_cast<std::size_t>(rows * columns)),
      changedRows_(static_cast<std::size_t>(rows), 1),
      bottom_(rows) {}

// For writing: the row is marked as changed as soon as the cell is handed out, even if the same
// content is stored again. Reading goes through at, which marks nothing.
VtEmulator::VtCell& VtEmulator::cellAt(int row, int column) {
    changedRows_[static_cast<std::size_t>(row - 1)] = 1;
    return cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
}

// A row one past the last is allowed and gives the end of the cells, which scrolling relies on
// when the region reaches the terminal's last row.
std::vector<VtEmulator::VtCell>::iterator VtEmulator::rowStart(int row) {
    return cells_.begin() + static_cast<std::ptrdiff_t>((row - 1) * columns_);
}

// Both rows are included: rows 2 to 4 set the flags at indexes 1, 2 and 3.
void VtEmulator::changed(int firstRow, int lastRow) {
    std::fill(changedRows_.begin() + firstRow - 1, changedRows_.begin() + lastRow, 1);
}

// Of the pen, only the background can carry over; the foreground is the default and blink and bold
// are off.
VtEmulator::VtCell VtEmulator::erased() const {
    return VtCell{U' ', Pen{kDefault, backgroundColorErase_ ? pen_.background : kDefault}};
}

void VtEmulator::error(std::string what) {
    errors_.push_back(std::move(what));
}

void VtEmulator::scribble() {
    std::fill(cells_.begin(), cells_.end(), scribbled());
    changed(1, rows_);
}

// Unlike relativeMove, this drops a pending wrap without recording an error, as the position is
// given outright.
void VtEmulator::setCursor(int row, int column) {
    row_ = std::clamp(row, 1, rows_);
    column_ = std::clamp(column, 1, columns_);
    pending_ = false;
}

bool VtEmulator::privateMode(int mode) const {
    const auto found = privateModes_.find(mode);
    return found != privateModes_.end() && found->second;
}

void VtEmulator::resize(int rows, int columns) {
    std::vector<VtCell> cells(static_cast<std::size_t>(rows * columns));
    for (int r = 1; r <= std::min(rows, rows_); ++r) {
        for (int c = 1; c <= std::min(columns, columns_); ++c) {
            // The old size must still be in force here, because at uses it to find the cell. Going
            // from 4 to 6 columns, the first cell of row 2 moves from index 4 to index 6.
            cells[static_cast<std::size_t>((r - 1) * columns + (c - 1))] = at(r, c);
        }
    }
    cells_ = std::move(cells);
    changedRows_.assign(static_cast<std::size_t>(rows), 1);
    rows_ = rows;
    columns_ = columns;
    top_ = 1;
    bottom_ = rows;
    regionSet_ = false;
    // This has to follow the new size, which is what the old position is clamped to; a pending
    // wrap is dropped too.
    setCursor(row_, column_);
}

// Each branch moves the index forward by at least one byte, so the loop ends on broken input as
// well.
void VtEmulator::feed(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (byte == kEsc) {
            at = escape(bytes, at);
        } else if (byte < 0x20 || byte == 0x7F) {
            control(byte);
            ++at;
        } else {
            at = character(bytes, at);
        }
    }
}

std::size_t VtEmulator::escape(std::string_view bytes, std::size_t at) {
    if (at + 1 >= bytes.size()) {
        error("ESC at the end of a write");
        return at + 1;
    }
    switch (bytes[at + 1]) {
        case '[':
            return controlSequence(bytes, at + 2);
        case 'P':
        case '_':
            return controlString(bytes, at + 2);
        case ']':
            return operatingSystemCommand(bytes, at + 2);
        case '=':
            keypadApplication_ = true;
            return at + 2;
        case '>':
            keypadApplication_ = false;
            return at + 2;
        // Only the position is saved, not the pen or a pending wrap. With nothing saved yet, ESC 8
        // goes to row 1, column 1.
        case '7':
            savedRow_ = row_;
            savedColumn_ = column_;
            return at + 2;
        case '8':
            setCursor(savedRow_, savedColumn_);
            return at + 2;
        default:
            error(std::string("unknown ESC ") + bytes[at + 1]);
            return at + 2;
    }
}

// DCS, APC: requests to the terminal, nothing to show; kept whole up to ST
// (or BEL) for a test to look at.
std::size_t VtEmulator::controlString(std::string_view bytes, std::size_t at) {
    for (std::size_t i = at; i < bytes.size(); ++i) {
        if (bytes[i] == '\a') {
            strings_.emplace_back(bytes.substr(at, i - at));
            return i + 1;
        }
        // ST is two bytes, ESC and a backslash. An ESC followed by something else is kept as part
        // of the body.
        if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '\\') {
            strings_.emplace_back(bytes.substr(at, i - at));
            return i + 2;
        }
    }
    // A string without its end is not stored, and the rest of the write is taken as belonging to
    // it.
    error("control string cut off at the end of a write");
    return bytes.size();
}

// CSI: parameter bytes, intermediate bytes, one final byte.
std::size_t VtEmulator::controlSequence(std::string_view bytes, std::size_t at) {
    const std::size_t parametersAt = at;
    while (at < bytes.size() && isParameter(static_cast<unsigned char>(bytes[at]))) {
        ++at;
    }
    const std::string_view parameters = bytes.substr(parametersAt, at - parametersAt);
    const std::size_t intermediatesAt = at;
    while (at < bytes.size() && isIntermediate(static_cast<unsigned char>(bytes[at]))) {
        ++at;
    }
    const std::string_view intermediates = bytes.substr(intermediatesAt, at - intermediatesAt);
    if (at >= bytes.size()) {
        error("control sequence cut off at the end of a write");
        return at;
    }
    const auto final = static_cast<unsigned char>(bytes[at]);
    if (!isFinal(final)) {
        error("malformed control sequence");
        // The offending byte is not consumed, so feed reads it afresh. If an ESC breaks off a
        // sequence, the one it starts is still understood.
        return at;
    }
    csi(parameters, intermediates, static_cast<char>(final));
    return at + 1;
}

// OSC: its text up to BEL or ST, kept for the tests to read.
std::size_t VtEmulator::operatingSystemCommand(std::string_view bytes, std::size_t at) {
    for (std::size_t end = at; end < bytes.size(); ++end) {
        if (bytes[end] == '\a') {
            oscs_.emplace_back(bytes.substr(at, end - at));
            return end + 1;
        }
        if (bytes[end] == kEsc && end + 1 < bytes.size() && bytes[end + 1] == '\\') {
            oscs_.emplace_back(bytes.substr(at, end - at));
            return end + 2;
        }
    }
    error("operating-system command cut off at the end of a write");
    return bytes.size();
}

// One UTF-8 character; broken forms are errors and show U+FFFD.
std::size_t VtEmulator::character(std::string_view bytes, std::size_t at) {
    // The lead byte gives the length, the first bits of the code and the smallest code that needs
    // this length. For C3 A9 the length is 2 and the code starts as 3; the second byte makes it (3
    // << 6) | 0x29 = 0xE9.
    const auto lead = static_cast<unsigned char>(bytes[at]);
    int length = 0;
    char32_t code = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        print(lead);
        return at + 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code = lead & 0x1Fu;
        least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code = lead & 0x0Fu;
        least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code = lead & 0x07u;
        least = 0x10000;
    } else {
        error("stray UTF-8 continuation or invalid lead byte");
        print(U'\uFFFD');
        return at + 1;
    }
    for (int k = 1; k < length; ++k) {
        const std::size_t i = at + static_cast<std::size_t>(k);
        if (i >= bytes.size() || (static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80) {
            error("UTF-8 character cut off");
            print(U'\uFFFD');
            // The byte that broke the character off is left for feed, as it may begin a character
            // or an escape of its own.
            return i;
        }
        code = (code << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3Fu);
    }
    // A code below the least for its length was written with too many bytes: C0 80 gives 0, which
    // is under 0x80. Surrogates and codes above 0x10FFFF are no characters either.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        error("overlong or invalid UTF-8");
        code = U'\uFFFD';
    }
    print(code);
    return at + static_cast<std::size_t>(length);
}

// A character in the last column leaves the cursor there with a wrap pending; only the next one
// moves on. With 80 columns, the 80th character stays at column 80, and the 81st goes to column 1
// of the next row, scrolling if needed. With wrapping off, further characters overwrite the last
// column.
void VtEmulator::print(char32_t glyph) {
    if (pending_) {
        pending_ = false;
        column_ = 1;
        lineFeed();
    }
    cellAt(row_, column_) = VtCell{glyph, pen_};
    lastPrinted_ = glyph;
    if (column_ < columns_) {
        ++column_;
    } else if (!privateModes_.contains(kAutowrapMode) || privateModes_.at(kAutowrapMode)) {
        pending_ = true;
    }
}

void VtEmulator::control(unsigned char byte) {
    switch (byte) {
        case '\r':
            column_ = 1;
            pending_ = false;
            return;
        case '\n':
            if (pending_) error("LF while a wrap is pending");
            lineFeed();
            return;
        case '\b':
            if (pending_) error("BS while a wrap is pending");
            column_ = std::max(1, column_ - 1);
            return;
        default:
            error("raw control byte " + std::to_string(byte));
    }
}

// The column is left alone. With a region of rows 5 to 20 on 24 rows, a feed on row 20 scrolls the
// region, one on row 10 moves to row 11, and one on row 24 does nothing.
void VtEmulator::lineFeed() {
    if (row_ == bottom_) {
        scrollUp(1);
    } else if (row_ < rows_) {
        ++row_;
    }
}

// The region's rows move as one block; the row that comes in is erased.
void VtEmulator::scrollUp(int lines) {
    for (int k = 0; k < lines; ++k) {
        ++scrolls_;
        if (!regionSet_) ++screenScrolls_;
        // The target lies before the source, so a forward copy reads each cell before it is
        // overwritten.
        std::copy(rowStart(top_ + 1), rowStart(bottom_ + 1), rowStart(top_));
        std::fill(rowStart(bottom_), rowStart(bottom_ + 1), erased());
    }
    changed(top_, bottom_);
}

void VtEmulator::scrollDown(int lines) {
    for (int k = 0; k < lines; ++k) {
        // Here the target lies after the source, so the copy has to run from the end. Scrolling
        // down is not included in the scroll counts.
        std::copy_backward(rowStart(top_), rowStart(bottom_), rowStart(bottom_ + 1));
        std::fill(rowStart(top_), rowStart(top_ + 1), erased());
    }
    changed(top_, bottom_);
}

// The move is carried out even when the pending wrap makes it an error. It stops at the terminal's
// edge: 5 to the right from column 78 of 80 ends at 80.
void VtEmulator::relativeMove(int rows, int columns) {
    if (pending_) error("relative move while a wrap is pending");
    row_ = std::clamp(row_ + rows, 1, rows_);
    column_ = std::clamp(column_ + columns, 1, columns_);
    pending_ = false;
}

void VtEmulator::absoluteMove(int row, int column) {
    row_ = std::clamp(row, 1, rows_);
    column_ = std::clamp(column, 1, columns_);
    pending_ = false;
}

void VtEmulator::eraseDisplay(int how) {
    // The cursor's cell as an index from 0: row 2, column 3 with 80 columns is 82. Form 0 erases
    // from 82 to the end, form 1 from 0 up to and including 82. The cursor does not move.
    const auto here = static_cast<std::ptrdiff_t>((row_ - 1) * columns_ + (column_ - 1));
    if (how == 0) {
        std::fill(cells_.begin() + here, cells_.end(), erased());
        changed(row_, rows_);
    } else if (how == 1) {
        std::fill(cells_.begin(), cells_.begin() + here + 1, erased());
        changed(1, row_);
    } else if (how == 2) {
        std::fill(cells_.begin(), cells_.end(), erased());
        changed(1, rows_);
    } else {
        error("ED " + std::to_string(how));
    }
}

void VtEmulator::eraseLine(int how) {
    if (pending_) error("EL while a wrap is pending");
    // Form 0 runs from the cursor to the end of the row, form 1 from the start to the cursor and
    // form 2 over the whole row; the cursor's cell is included each time.
    const int from = how == 0 ? column_ : 1;
    const int to = how == 1 ? column_ : columns_;
    for (int c = from; c <= to; ++c) cellAt(row_, c) = erased();
    if (how > 2) error("EL " + std::to_string(how));
}

void VtEmulator::csi(std::string_view parameters, std::string_view intermediates, char final) {
    const bool privateMarker = !parameters.empty() && parameters[0] == '?';
    bool valid = true;
    // The leading question mark is cut off first, since numbersOf accepts only digits and
    // semicolons: "?25" is read as 25 with the marker set.
    numbersOf(parameters.substr(privateMarker ? 1 : 0), parameterValues_, valid);
    const std::vector<int>& p = parameterValues_;
    if (!valid) {
        error("unknown parameters " + std::string(parameters) + final);
        return;
    }
    // The cursor's look is the one sequence accepted with an intermediate byte, a space, so it
    // must be picked out before the check below rejects the rest.
    if (intermediates == " " && final == 'q' && !privateMarker) {
        shape_ = parameters.empty() ? std::string_view("0") : parameters;
        return;
    }
    if (!intermediates.empty()) {
        error("unknown sequence " + std::string(parameters) + std::string(intermediates) + final);
        return;
    }
    if (privateMarker) {
        privateCsi(p, final);
        return;
    }
    // These stand in for positions and counts, so CSI 5 H goes to row 5, column 1. Erasing and SGR
    // read the raw values instead, because there 0 has a meaning of its own.
    const int n = atLeastOne(p[0]);
    const int second = p.size() > 1 ? atLeastOne(p[1]) : 1;
    switch (final) {
        case 'H':
        case 'f':
            absoluteMove(n, second);
            return;
        case 'A':
            relativeMove(-n, 0);
            return;
        case 'B':
            relativeMove(n, 0);
            return;
        case 'C':
            relativeMove(0, n);
            return;
        case 'D':
            relativeMove(0, -n);
            return;
        case 'E':
            relativeMove(n, 0);
            column_ = 1;
            return;
        case 'F':
            relativeMove(-n, 0);
            column_ = 1;
            return;
        case 'G':
        case '`':
            absoluteMove(row_, n);
            return;
        case 'd':
            absoluteMove(n, column_);
            return;
        case 'n':  // a status request: answered on the input side, nothing shown
        case 't':  // window operations
            return;
        case 'b':  // REP: the last character printed, n more times
            if (lastPrinted_ == 0) {
                error("REP with nothing printed");
                return;
            }
            // The repeats go through print, so they wrap and scroll like typed text and take the
            // pen as it is now.
            for (int k = 0; k < n; ++k) print(lastPrinted_);
            return;
        case 'X':
            if (pending_) error("ECH while a wrap is pending");
            // The count is cut at the end of the row, and the cursor stays where it is.
            for (int c = column_; c < column_ + n && c <= columns_; ++c) cellAt(row_, c) = erased();
            return;
        case 'J':
            eraseDisplay(p[0]);
            return;
        case 'K':
            eraseLine(p[0]);
            return;
        case 'S':
            scrollUp(n);
            return;
        case 'T':
            scrollDown(n);
            return;
        case 'm':
            sgr(p);
            return;
        case 'r': {
            const int top = n;
            const int bottom = p.size() > 1 && p[1] != 0 ? p[1] : rows_;
            if (top >= bottom || bottom > rows_) {
                error("bad scroll region");
                return;
            }
            top_ = top;
            bottom_ = bottom;
            // CSI r without numbers gives back the full screen and counts as no region, while CSI
            // 1;24 r on 24 rows has the same margins but counts as one. The scroll counters depend
            // on this difference.
            regionSet_ = parameters.find_first_not_of(';') != std::string_view::npos;
            absoluteMove(1, 1);
            return;
        }
        default:
            error(std::string("unknown final ") + final + " after " + std::string(parameters));
    }
}

void VtEmulator::privateCsi(const std::vector<int>& values, char final) {
    if (final == 'c' && values.size() == 1) {  // the Linux console's cursor size
        // The prefix keeps this apart from a DECSCUSR value with the same number.
        shape_ = "linux " + std::to_string(values[0]);
        return;
    }
    if (final == 's' || final == 'r') {  // save or restore private modes
        for (const int mode : values) {
            if (final == 's') {
                savedPrivateModes_[mode] = privateMode(mode);
            } else if (savedPrivateModes_.contains(mode)) {
                privateModes_[mode] = savedPrivateModes_[mode];
            }
        }
        return;
    }
    if (final != 'h' && final != 'l') {
        error(std::string("unknown private sequence, final ") + final);
        return;
    }
    for (const int mode : values) {
        privateModes_[mode] = final == 'h';
        // The cursor's visibility is held separately because it starts as on, while a mode that
        // was never set reads as off.
        if (mode == kCursorVisibleMode) visible_ = final == 'h';
    }
}

// Parameters are applied from left to right, so in 0;1;31 the reset comes first and bold and red
// remain. A bare CSI m arrives as a single 0 and resets the pen.
void VtEmulator::sgr(const std::vector<int>& p) {
    for (std::size_t k = 0; k < p.size(); ++k) {
        const int v = p[k];
        if (v == 0) {
            pen_ = Pen{};
        } else if (v == 1) {
            pen_.bold = true;
        } else if (v == 22) {
            pen_.bold = false;
        } else if (v == 5) {
            pen_.blink = true;
        } else if (v == 25) {
            pen_.blink = false;
        } else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97)) {
            pen_.foreground = v;
        } else if (v == 39) {
            pen_.foreground = kDefault;
        } else if ((v >= 40 && v <= 47) || (v >= 100 && v <= 107)) {
            pen_.background = v;
        } else if (v == 49) {
            pen_.background = kDefault;
        } else if ((v == 38 || v == 48) && k + 4 < p.size() && p[k + 1] == 2) {
            // Each component has 8 bits in the packed colour, so a larger one would run into its
            // neighbour. For 38;2;255;128;0 the components are at k + 2 to k + 4, the end of the
            // range being exclusive.
            const bool inRange = std::all_of(p.begin() + static_cast<std::ptrdiff_t>(k + 2),
                                             p.begin() + static_cast<std::ptrdiff_t>(k + 5),
                                             [](int c) { return c <= 255; });
            if (!inRange) error("colour component above 255");
            (v == 38 ? pen_.foreground : pen_.background) = rgb(p[k + 2], p[k + 3], p[k + 4]);
            // Together with the loop's own step this passes the five values of the colour, so its
            // components are not read as SGR numbers.
            k += 4;
        } else {
            error("unknown SGR " + std::to_string(v));
            // How many values belong to an unknown number is not known, so the rest is dropped.
            // What came before it stays applied.
            return;
        }
    }
}

}  // namespace tav::test
