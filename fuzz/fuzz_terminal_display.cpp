// Screen operations through the text screen and the terminal display, the
// bytes read back by a terminal emulator that shares no code with either.
// The expected picture comes from a cell model of the screen rules kept here,
// not from the text screen: after every step the terminal must show each cell
// the model wrote, with its glyph and colours; the cells never written as they
// were at start; the cursor where the model has it, shown or hidden, in its
// shape. The cost of each frame is bounded from the two pictures alone: a move
// for each run of cells that changed, a colour change where the colours
// change, the glyphs, and a scroll where the model's rows moved; a step that
// changes nothing the terminal shows sends nothing.
//
// Input layout: four header bytes (terminal size and colour mode, start row,
// start column, start cursor shape), then operations: an operation byte
// followed by its arguments.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LeakedFrames.h"
#include "base/RuntimeError.h"
#include "console/TextScreen.h"
#include "support/Cp437Chart.h"
#include "support/VtEmulator.h"
#include "terminal/TerminalDisplay.h"

namespace {

using tav::TextScreen;
using tav::test::VtEmulator;

[[noreturn]] void fail(const char* what, int row = 0, int column = 0) {
    std::fprintf(stderr, "terminal display differs from the model: %s (row %d, column %d)\n", what,
                 row, column);
    std::abort();
}

void check(bool holds, const char* what, int row = 0, int column = 0) {
    if (!holds) fail(what, row, column);
}

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ == size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    int upTo(int limit) { return byte() % (limit + 1); }
    std::string bytes(std::size_t count) {
        const std::size_t taken = std::min(count, size_ - at_);
        std::string out(reinterpret_cast<const char*>(data_ + at_), taken);
        at_ += taken;
        return out;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// ---- The screen rules, as a plain cell model ----------------------------------

constexpr int kWidth = 80;
constexpr int kHeight = 25;
constexpr int kScrollBottom = 24;
constexpr std::size_t kCells = kWidth * kHeight;
constexpr std::uint8_t kGrey = 0x07;

struct ModelCell {
    std::uint8_t ch = ' ';
    std::uint8_t attr = kGrey;
    // Whether the program has put something here; a cell never written still
    // shows what the terminal had at start.
    bool written = false;
};

struct ModelShape {
    int startLine = 0;
    int endLine = 0;
    bool atStart = true;
    friend bool operator==(const ModelShape&, const ModelShape&) = default;
};

struct ModelCursor {
    int row = 1;
    int column = 1;
    bool visible = true;
    ModelShape shape;
    friend bool operator==(const ModelCursor&, const ModelCursor&) = default;
};

class ScreenModel {
public:
    void start(int row, int column) {
        cursor_.row = std::clamp(row, 1, kHeight);
        cursor_.column = std::clamp(column, 1, kWidth);
        // The key-label row holds no output: one row up, and room made there
        // by the first operation.
        if (cursor_.row == kHeight) {
            cursor_.row = kScrollBottom;
            scrollPending_ = true;
        }
    }

    // False where the rules refuse the arguments (error 5); nothing changes then.
    bool setColors(int foreground, int background) {
        if (foreground < 0 || foreground > 31 || background < 0 || background > 15) return false;
        touch();
        attr_ = static_cast<std::uint8_t>((foreground % 16) | ((background % 8) << 4) |
                                          (foreground >= 16 ? 0x80 : 0));
        return true;
    }
    bool locate(int row, int column) {
        const int lastRow = labels_ ? kScrollBottom : kHeight;
        if (row < 1 || row > lastRow || column < 1 || column > kWidth) return false;
        touch();
        cursor_.row = row;
        cursor_.column = column;
        return true;
    }
    // Kept on the grid, whatever the caller asks.
    void moveCursor(int row, int column) {
        touch();
        cursor_.row = std::clamp(row, 1, kHeight);
        cursor_.column = std::clamp(column, 1, kWidth);
    }
    void newLine() {
        touch();
        cursor_.column = 1;
        if (cursor_.row == kHeight) cursor_.row = kScrollBottom;
        if (cursor_.row == kScrollBottom) {
            scrollUp();
        } else {
            ++cursor_.row;
        }
    }
    void writeChar(std::uint8_t byte, bool inCellColors = false) {
        touch();
        if (cursor_.column == kWidth + 1) newLine();
        ModelCell& cell = at(cursor_.row, cursor_.column);
        cell = ModelCell{byte, inCellColors ? cell.attr : attr_, true};
        touched[static_cast<std::size_t>(cursor_.row - 1)] = true;
        ++cursor_.column;
    }
    void writeText(const std::string& text) {
        touch();
        for (const char c : text) writeChar(static_cast<std::uint8_t>(c));
    }
    // With a line end; on the next row first when it does not fit in this one.
    void printText(const std::string& text) {
        touch();
        const auto left = static_cast<std::size_t>(kWidth + 1 - cursor_.column);
        const bool tooLong = !text.empty() && (text.size() >= 256 || text.size() > left);
        if (tooLong && cursor_.column != 1) newLine();
        writeText(text);
        newLine();
    }
    void printSpaces(int count) {
        touch();
        for (int i = 0; i < std::max(count, 0) % kWidth; ++i) writeChar(' ');
    }
    void clear() {
        touch();
        for (int row = 1; row <= kScrollBottom; ++row) blankRow(row, attr_);
        bottomRow();
        cursor_.row = 1;
        cursor_.column = 1;
        cleared = true;
        takenOver = true;
    }
    void toggleLabels() {
        touch();
        labels_ = !labels_;
        bottomRow();
    }
    void showCursor(int startLine, int endLine) {
        touch();
        cursor_.visible = true;
        cursor_.shape = ModelShape{startLine, endLine, false};
    }
    void hideCursor() {
        touch();
        cursor_.visible = false;
    }
    void release() {
        if (!used_) return;
        if (labels_) {
            labels_ = false;
            blankRow(kHeight, kGrey);
        }
        cursor_.visible = true;
        cursor_.shape = ModelShape{};
    }
    // A repaint draws every cell, those never written as blanks in grey.
    void writeAll() {
        for (ModelCell& cell : cells_) cell.written = true;
        touched.fill(true);
    }

    const ModelCell& at(int row, int column) const {
        return cells_[static_cast<std::size_t>((row - 1) * kWidth + column - 1)];
    }
    const ModelCursor& cursor() const { return cursor_; }
    bool used() const { return used_; }

    // Since the step began: scrolls of the area, whether it was cleared, and
    // the rows written.
    int scrolls = 0;
    bool cleared = false;
    std::array<bool, kHeight> touched{};
    void stepDone() {
        scrolls = 0;
        cleared = false;
        touched.fill(false);
    }
    // Whether a clear has made the whole terminal the program's.
    bool takenOver = false;

private:
    ModelCell& at(int row, int column) {
        return cells_[static_cast<std::size_t>((row - 1) * kWidth + column - 1)];
    }
    // The first operation hides the cursor and makes the room a start in the
    // key-label row asked for.
    void touch() {
        if (used_) return;
        used_ = true;
        cursor_.visible = false;
        if (scrollPending_) {
            scrollPending_ = false;
            scrollUp();
        }
    }
    void scrollUp() {
        for (int row = 1; row < kScrollBottom; ++row) {
            for (int column = 1; column <= kWidth; ++column) {
                at(row, column) = at(row + 1, column);
                at(row, column).written = true;
            }
        }
        blankRow(kScrollBottom, attr_);
        std::fill(touched.begin(), touched.begin() + kScrollBottom, true);
        ++scrolls;
    }
    void blankRow(int row, std::uint8_t attr) {
        for (int column = 1; column <= kWidth; ++column)
            at(row, column) = ModelCell{' ', attr, true};
        touched[static_cast<std::size_t>(row - 1)] = true;
    }
    // Eight cells a key: its number, then blanks.
    void bottomRow() {
        blankRow(kHeight, attr_);
        if (!labels_) return;
        for (int key = 1; key <= 10; ++key) {
            const std::string number = std::to_string(key);
            for (std::size_t i = 0; i < number.size(); ++i) {
                at(kHeight, (key - 1) * 8 + 1 + static_cast<int>(i)).ch =
                    static_cast<std::uint8_t>(number[i]);
            }
        }
    }

    std::array<ModelCell, kCells> cells_{};
    ModelCursor cursor_;
    std::uint8_t attr_ = kGrey;
    bool labels_ = false;
    bool used_ = false;
    bool scrollPending_ = false;
};

struct Size {
    int rows;
    int columns;
};
// The grid's own size, smaller and larger ones, and one cell either way.
constexpr std::array<Size, 12> kSizes{{{25, 80},
                                       {24, 80},
                                       {30, 100},
                                       {20, 70},
                                       {40, 120},
                                       {25, 60},
                                       {26, 81},
                                       {12, 40},
                                       {25, 81},
                                       {26, 80},
                                       {24, 79},
                                       {3, 5}}};

// The shapes the line editor asks for, and what a terminal shows for them.
struct Shape {
    int startLine;
    int endLine;
    const char* decscusr;
};
constexpr std::array<Shape, 4> kShapes{{{7, 7, "4"}, {12, 12, "4"}, {4, 7, "2"}, {4, 12, "2"}}};
constexpr std::array<const char*, 5> kStartShapes{"", "1", "2", "3", "6"};

// PC colour order to the terminal's: 0 black, 1 blue, 2 green, 3 cyan, 4 red,
// 5 magenta, 6 brown (ANSI yellow), 7 light grey.
constexpr std::array<int, 8> kAnsiOfPc{0, 4, 2, 6, 1, 5, 3, 7};
constexpr std::array<int, 16> kVga{
    VtEmulator::rgb(0x00, 0x00, 0x00), VtEmulator::rgb(0x00, 0x00, 0xAA),
    VtEmulator::rgb(0x00, 0xAA, 0x00), VtEmulator::rgb(0x00, 0xAA, 0xAA),
    VtEmulator::rgb(0xAA, 0x00, 0x00), VtEmulator::rgb(0xAA, 0x00, 0xAA),
    VtEmulator::rgb(0xAA, 0x55, 0x00), VtEmulator::rgb(0xAA, 0xAA, 0xAA),
    VtEmulator::rgb(0x55, 0x55, 0x55), VtEmulator::rgb(0x55, 0x55, 0xFF),
    VtEmulator::rgb(0x55, 0xFF, 0x55), VtEmulator::rgb(0x55, 0xFF, 0xFF),
    VtEmulator::rgb(0xFF, 0x55, 0x55), VtEmulator::rgb(0xFF, 0x55, 0xFF),
    VtEmulator::rgb(0xFF, 0xFF, 0x55), VtEmulator::rgb(0xFF, 0xFF, 0xFF)};

VtEmulator::Pen penOf(std::uint8_t attr, bool trueColor) {
    if (attr == 0x07) return {};  // the PC's default colours are the terminal's own
    const int foreground = attr & 0x0F;
    const int background = (attr >> 4) & 0x07;
    const bool blink = (attr & 0x80) != 0;
    if (trueColor) return {kVga[foreground], kVga[background], blink, false};
    const int ansi = kAnsiOfPc[foreground & 7];
    return {(foreground < 8 ? 30 : 90) + ansi, 40 + kAnsiOfPc[background], blink, false};
}

// ---- What the terminal shows, and what changing it may cost -------------------

// One grid cell as a terminal shows it; `known` where the terminal is known
// to show it (the model wrote it, and nothing has messed the terminal up since).
struct Shown {
    bool known = false;
    char32_t glyph = U' ';
    VtEmulator::Pen pen;
};

// A blank shows only its background.
bool alike(const Shown& a, const Shown& b) {
    if (a.glyph == U' ' && b.glyph == U' ') return a.pen.background == b.pen.background;
    return a.glyph == b.glyph && a.pen == b.pen;
}

struct Picture {
    std::array<Shown, kCells> cells{};
    const Shown& at(int row, int column) const {
        return cells[static_cast<std::size_t>((row - 1) * kWidth + column - 1)];
    }
};

// Each byte's glyph and each attribute's pen, looked up once.
struct Looks {
    std::array<char32_t, 256> glyphs{};
    std::array<std::array<VtEmulator::Pen, 256>, 2> pens{};
    Looks() {
        for (int value = 0; value < 256; ++value) {
            const auto byte = static_cast<std::uint8_t>(value);
            glyphs[byte] = tav::test::shownGlyph(byte);
            pens[0][byte] = penOf(byte, false);
            pens[1][byte] = penOf(byte, true);
        }
    }
};

// The rows the model wrote since `last` was taken; the others are as in
// `last`. `stale` marks the rows where `picture` may differ from `last`
// (those written the step before): only they are copied; it is left marking
// the rows written now.
void pictureOf(const ScreenModel& model, bool trueColor, const Picture& last, Picture& picture,
               std::array<bool, kHeight>& stale) {
    static const Looks kLooks;
    const auto& pens = kLooks.pens[trueColor ? 1 : 0];
    for (int row = 1; row <= kHeight; ++row) {
        const auto first = static_cast<std::ptrdiff_t>((row - 1) * kWidth);
        if (!model.touched[static_cast<std::size_t>(row - 1)]) {
            if (stale[static_cast<std::size_t>(row - 1)]) {
                std::copy_n(last.cells.begin() + first, kWidth, picture.cells.begin() + first);
            }
            continue;
        }
        for (int column = 1; column <= kWidth; ++column) {
            const ModelCell& cell = model.at(row, column);
            picture.cells[static_cast<std::size_t>((row - 1) * kWidth + column - 1)] =
                Shown{cell.written, kLooks.glyphs[cell.ch], pens[cell.attr]};
        }
    }
    stale = model.touched;
}

const Picture kNothingKnown{};

std::size_t utf8Length(char32_t glyph) {
    return glyph < 0x80 ? 1 : glyph < 0x800 ? 2 : glyph < 0x10000 ? 3 : 4;
}

// Byte costs: the longest cursor move on the terminals used here (CSI rr;cccH),
// the longest colour change (all of SGR 0, both colours and blink), a scroll
// region set up, used for up to a full area of line feeds and reset, the
// cursor placed, shaped and shown or hidden, and a clear of the terminal.
constexpr std::size_t kMove = 10;
constexpr std::size_t kSgr16 = 12;
constexpr std::size_t kSgrTrue = 40;
constexpr std::size_t kScroll = 16 + kScrollBottom;
constexpr std::size_t kCursor = kMove + 5 + 6;
constexpr std::size_t kClear = 3 + 4 + 4;

struct Bounds {
    int rows;
    int columns;
    // The last row of the scroll area the terminal shows.
    int bottom;
    std::size_t sgr;
};

// Drawing row `row` of `after` over `before`, whose row `from` the terminal
// shows there (none: the terminal shows nothing known): a move to each run of
// changed cells, a colour change where a run starts or its colours change,
// the glyphs. A cell never written is never drawn.
std::size_t rowCost(const Picture& before, const Picture& after, int row, std::optional<int> from,
                    const Bounds& b) {
    std::size_t cost = 0;
    const Shown* previous = nullptr;
    for (int column = 1; column <= b.columns; ++column) {
        const Shown& wanted = after.at(row, column);
        const bool changed = wanted.known && (!from || !before.at(*from, column).known ||
                                              !alike(before.at(*from, column), wanted));
        if (!changed) {
            previous = nullptr;
            continue;
        }
        const bool newColors = previous == nullptr || previous->pen != wanted.pen ||
                               (wanted.glyph != U' ' && previous->glyph == U' ');
        cost +=
            (previous == nullptr ? kMove : 0) + (newColors ? b.sgr : 0) + utf8Length(wanted.glyph);
        previous = &wanted;
    }
    return cost;
}

using RowMask = std::array<bool, kHeight>;

// The scroll area's rows sorted into classes of rows that look alike in
// every column shown, so that a scroll step compares each row once instead
// of once for every shift. A row of `before` with a cell not known there is
// in no class (0): it is never where a scroll brings a row.
struct RowClasses {
    std::array<int, kHeight + 1> before{};
    std::array<int, kHeight + 1> after{};

    RowClasses(const Picture& was, const Picture& now, const Bounds& b) {
        // Each class's first row: at most every row of both pictures.
        std::array<std::pair<const Picture*, int>, 2 * kHeight> firsts{};
        std::size_t classCount = 0;
        const auto rowsAlike = [&](const Picture& p, int r, const Picture& q, int s) {
            for (int column = 1; column <= b.columns; ++column) {
                if (!alike(p.at(r, column), q.at(s, column))) return false;
            }
            return true;
        };
        const auto classOf = [&](const Picture& p, int r) {
            for (std::size_t k = 0; k < classCount; ++k) {
                if (rowsAlike(*firsts[k].first, firsts[k].second, p, r)) {
                    return static_cast<int>(k) + 1;
                }
            }
            firsts[classCount++] = {&p, r};
            return static_cast<int>(classCount);
        };
        for (int row = 1; row <= b.bottom; ++row) {
            bool known = true;
            for (int column = 1; column <= b.columns && known; ++column) {
                known = was.at(row, column).known;
            }
            before[static_cast<std::size_t>(row)] = known ? classOf(was, row) : 0;
            after[static_cast<std::size_t>(row)] = classOf(now, row);
        }
    }
    // Whether the terminal showing row `from` of `before` shows row `row` of `after`.
    bool shows(int from, int row) const {
        const int c = before[static_cast<std::size_t>(from)];
        return c != 0 && c == after[static_cast<std::size_t>(row)];
    }
};

// Rows of the scroll area that a scroll by `shift` brings where they belong.
int rowsKept(const RowClasses& classes, int shift, const Bounds& b) {
    int kept = 0;
    for (int row = 1; row + shift <= b.bottom; ++row)
        kept += classes.shows(row + shift, row) ? 1 : 0;
    return kept;
}

// The whole frame when the terminal scrolls its area by `shift` rows first;
// only the rows in `changed` can differ, where it is given. A row the scroll
// brings where it belongs, as `classes` tell, costs nothing.
std::size_t frameCost(const Picture& before, const Picture& after, int shift, const Bounds& b,
                      const RowMask* changed = nullptr, const RowClasses* classes = nullptr) {
    std::size_t cost = shift > 0 ? kScroll : 0;
    for (int row = 1; row <= b.rows; ++row) {
        if (changed != nullptr && shift == 0 && !(*changed)[static_cast<std::size_t>(row - 1)]) {
            continue;
        }
        std::optional<int> from = row;
        if (row <= b.bottom && shift > 0) {
            from = row + shift <= b.bottom ? std::optional<int>(row + shift) : std::nullopt;
        }
        if (classes != nullptr && from && row <= b.bottom && classes->shows(*from, row)) continue;
        cost += rowCost(before, after, row, from, b);
    }
    return cost;
}

// The most a step may send. Where the model's area scrolled by `scrolls`
// rows, the terminal may scroll by any amount that keeps at least as many
// rows in place as that, or not at all if that keeps all but one of them;
// the frame then costs no more than that scroll's drawing. On a terminal
// wider than the grid no scroll is owed: a region scroll would carry the
// cells beside the grid along.
// `unshifted` is the frame's cost with no scroll.
std::size_t stepBound(const Picture& before, const Picture& after, std::size_t unshifted,
                      int scrolls, int terminalColumns, const Bounds& b) {
    if (scrolls == 0 || terminalColumns > kWidth || b.bottom < 2) return unshifted + kCursor;
    const RowClasses classes(before, after, b);
    const int owed = scrolls < b.bottom ? rowsKept(classes, scrolls, b) : 0;
    std::size_t bound = 0;
    if (rowsKept(classes, 0, b) + 1 >= owed) bound = unshifted;
    for (int shift = 1; shift < b.bottom; ++shift) {
        if (rowsKept(classes, shift, b) >= owed) {
            bound = std::max(bound, frameCost(before, after, shift, b, nullptr, &classes));
        }
    }
    return bound + kCursor;
}

// The cells of a terminal, kept for comparing later.
class OutsidePicture {
public:
    void copyOf(const VtEmulator& vt) {
        columns_ = vt.columns();
        cells_.resize(static_cast<std::size_t>(vt.rows() * vt.columns()));
        for (int r = 1; r <= vt.rows(); ++r) {
            for (int c = 1; c <= vt.columns(); ++c) cells_[index(r, c)] = vt.at(r, c);
        }
    }
    // Every cell blank in the terminal's own colours, as a new terminal has them.
    void blank() { std::fill(cells_.begin(), cells_.end(), VtEmulator::VtCell{}); }
    const VtEmulator::VtCell& at(int row, int column) const { return cells_[index(row, column)]; }

private:
    std::size_t index(int row, int column) const {
        return static_cast<std::size_t>((row - 1) * columns_ + (column - 1));
    }
    int columns_ = 0;
    std::vector<VtEmulator::VtCell> cells_;
};

class Recorder : public tav::TerminalOutput {
public:
    explicit Recorder(VtEmulator& vt) : vt_(vt) {}
    void writeFrame(std::string_view bytes) override {
        ++frames;
        sent += bytes.size();
        if (showFrames_) show(bytes);
        vt_.feed(bytes);
    }
    std::size_t frames = 0;
    std::size_t sent = 0;

    // For reading a finding: each frame with its control bytes spelled out.
    static void show(std::string_view bytes) {
        std::string text;
        for (const char c : bytes) {
            const auto b = static_cast<unsigned char>(c);
            if (b == 0x1B) {
                text += "ESC";
            } else if (b < 0x20) {
                text += "^" + std::string(1, static_cast<char>(b + 0x40));
            } else {
                text += c;
            }
        }
        std::fprintf(stderr, "frame: %s\n", text.c_str());
    }

private:
    VtEmulator& vt_;
    bool showFrames_ = std::getenv("TAV_FUZZ_SHOW_FRAMES") != nullptr;
};

// Each presentation is followed by a wait here, so each is a frame.
class FramingPresenter : public tav::ScreenPresenter {
public:
    explicit FramingPresenter(std::optional<tav::TerminalDisplay>& display) : display_(display) {}
    void present(TextScreen& screen) override {
        display_->present(screen);
        display_->flush();
    }

private:
    std::optional<tav::TerminalDisplay>& display_;
};

struct Rig {
    // `eraseInColor` off: a terminal without bce (GNU screen), with xterm's
    // rep where `repeat` says so.
    Rig(Size size, bool trueColor, int startRow, int startColumn, std::string startShape,
        bool eraseInColor, bool repeat)
        : vt(size.rows, size.columns), recorder(vt), presenter(display) {
        options.terminalRows = size.rows;
        options.terminalColumns = size.columns;
        options.trueColor = trueColor;
        options.eraseInColor = eraseInColor;
        if (repeat) options.repeat = "%p1%c\x1b[%p2%{1}%-%db";
        vt.setBackgroundColorErase(eraseInColor);
        options.startShape = std::move(startShape);
        options.startRow = std::min(startRow, size.rows);
        options.startColumn = std::min(startColumn, size.columns);
        vt.scribble();
        vt.setCursor(*options.startRow, *options.startColumn);
        if (!options.startShape.empty()) vt.feed("\x1b[" + options.startShape + " q");
        outside.copyOf(vt);
        display.emplace(recorder, options);
        screen.initScreen(*options.startRow, *options.startColumn);
        screen.setPresenter(&presenter);
        model.start(*options.startRow, *options.startColumn);
        // The start picture: nothing written, nothing known.
        pictures[current] = Picture{};
    }

    Bounds bounds() const {
        const int rows = std::min(vt.rows(), kHeight);
        return {rows, std::min(vt.columns(), kWidth), std::min(rows, kScrollBottom),
                options.trueColor ? kSgrTrue : kSgr16};
    }

    // The cells beside and below the grid: blank in default colours once the
    // program has taken the terminal over, as they were before otherwise.
    void blankOutside() {
        if (model.takenOver) outside.blank();
        wholeCheck = true;
    }

    // The terminal lost its picture: the next step draws it all afresh.
    void forgetPicture() {
        repainted = true;
        wholeCheck = true;
    }

    void repaint() {
        model.writeAll();
        blankOutside();
        display->repaint(screen);
        display->flush();
    }

    void resize(Size size) {
        vt.resize(size.rows, size.columns);
        outside.copyOf(vt);
        blankOutside();
        options.terminalRows = size.rows;
        options.terminalColumns = size.columns;
        display->resize(size.rows, size.columns);
        model.writeAll();
        display->repaint(screen);
        display->flush();
    }

    // Every cell of the terminal against `expected` and the cells outside the
    // grid. The last check found them all right: a row that neither the model
    // wrote since nor the emulator saw changed is right still, and is passed
    // over unless something else changed what is expected (`wholeCheck`).
    void checkGrid(const Picture& expected) {
        const Bounds b = bounds();
        const auto mayDiffer = [&](int r) {
            return wholeCheck || vt.rowChanged(r) ||
                   (r <= kHeight && model.touched[static_cast<std::size_t>(r - 1)]);
        };
        for (int r = 1; r <= b.rows; ++r) {
            if (!mayDiffer(r)) continue;
            for (int c = 1; c <= b.columns; ++c) {
                const VtEmulator::VtCell& shown = vt.at(r, c);
                const Shown& wanted = expected.at(r, c);
                if (!wanted.known) {
                    check(shown == VtEmulator::scribbled(), "a cell never written changed", r, c);
                    continue;
                }
                check(shown.glyph == wanted.glyph, "glyph", r, c);
                check(shown.pen.background == wanted.pen.background, "background", r, c);
                if (wanted.glyph != U' ')
                    check(shown.pen == wanted.pen, "foreground or blink", r, c);
            }
        }
        if (vt.rows() > kHeight || vt.columns() > kWidth) {
            for (int r = 1; r <= vt.rows(); ++r) {
                if (!mayDiffer(r)) continue;
                for (int c = 1; c <= vt.columns(); ++c) {
                    if (r <= kHeight && c <= kWidth) continue;
                    const VtEmulator::VtCell& shown = vt.at(r, c);
                    const VtEmulator::VtCell& wanted = outside.at(r, c);
                    check(shown.glyph == wanted.glyph, "outside the grid: glyph", r, c);
                    check(shown.pen.background == wanted.pen.background,
                          "outside the grid: background", r, c);
                }
            }
        }
        vt.forgetChanges();
        wholeCheck = false;
    }

    void checkCursor() const {
        const ModelCursor& cursor = model.cursor();
        const int row = std::min(cursor.row, vt.rows());
        const int column = std::min({cursor.column, kWidth, vt.columns()});
        check(vt.row() == row && vt.column() == column, "cursor position", vt.row(), vt.column());
        check(vt.visible() == cursor.visible, "cursor visibility");
        if (!cursor.visible) return;
        if (cursor.shape.atStart) {
            const std::string expected =
                options.startShape.empty() ? std::string("0") : options.startShape;
            check(vt.shape() == expected || (options.startShape.empty() && vt.shape() == "start"),
                  "cursor shape of the start");
            return;
        }
        for (const Shape& s : kShapes) {
            if (s.startLine == cursor.shape.startLine && s.endLine == cursor.shape.endLine) {
                check(vt.shape() == s.decscusr, "cursor shape");
            }
        }
    }

    // After each step: the terminal shows the model, and the step's frame
    // cost no more than its changes.
    void checkStep(std::size_t framesBefore, std::size_t sentBefore,
                   const ModelCursor& cursorBefore) {
        check(vt.errors().empty(), vt.errors().empty() ? "" : vt.errors().front().c_str());
        check(vt.marginsReset(), "scroll region left set");
        check(vt.scrolls() == 0, "the whole terminal scrolled");
        const std::size_t frames = recorder.frames - framesBefore;
        check(frames <= 1, "more than one frame for one step");
        // Before the first operation only a repaint draws (the whole grid).
        if (!model.used() && !repainted) {
            check(frames == 0, "a frame before the first screen operation");
            model.stepDone();
            return;
        }
        const std::size_t sent = recorder.sent - sentBefore;
        if (model.cleared) blankOutside();
        Picture& after = pictures[1 - current];
        pictureOf(model, options.trueColor, pictures[current], after, stale);
        const Bounds b = bounds();
        if (repainted || model.cleared) {
            check(sent <= kClear + b.sgr + frameCost(kNothingKnown, after, 0, b) + kCursor,
                  "a frame costs more than drawing the whole grid");
        } else {
            const Picture& before = pictures[current];
            const std::size_t unshifted = frameCost(before, after, 0, b, &model.touched);
            const std::size_t bound =
                stepBound(before, after, unshifted, model.scrolls, vt.columns(), b);
            check(sent <= bound, "a frame costs more than the cells that changed");
            if (unshifted == 0 && model.cursor() == cursorBefore) {
                check(sent == 0, "bytes sent for a step that changed nothing shown");
            }
        }
        // A terminal sent nothing still shows the last step's picture, which
        // must then be this step's too.
        if (sent == 0 && !repainted) {
            const Picture& before = pictures[current];
            for (std::size_t i = 0; i < kCells; ++i) {
                if (!model.touched[i / kWidth]) continue;
                const Shown& was = before.cells[i];
                const Shown& now = after.cells[i];
                const int row = static_cast<int>(i / kWidth) + 1;
                const int column = static_cast<int>(i % kWidth) + 1;
                if (row > b.rows || column > b.columns) continue;
                check(was.known == now.known && (!now.known || alike(was, now)),
                      "a change the terminal was never sent", row, column);
            }
        } else {
            checkGrid(after);
        }
        checkCursor();
        current = 1 - current;
        repainted = false;
        model.stepDone();
    }

    VtEmulator vt;
    // What the terminal showed beside and below the grid before the program
    // took it over.
    OutsidePicture outside;
    Recorder recorder;
    std::optional<tav::TerminalDisplay> display;
    FramingPresenter presenter;
    tav::DisplayOptions options;
    TextScreen screen;
    ScreenModel model;
    // What the terminal showed after the last step, and the next step's.
    std::array<Picture, 2> pictures;
    int current = 0;
    // The rows where the spare picture is behind the current one.
    std::array<bool, kHeight> stale{};
    bool repainted = false;
    // Whether the next grid check must look at every row: what is expected
    // beside the grid, or of the whole picture, changed.
    bool wholeCheck = true;
};

// The terminal lost its picture (a stop and continue, another program drew
// on it): anything may be there, in any pen, with the cursor anywhere.
void messUp(Rig& rig, Input& in) {
    if (in.byte() & 1) rig.vt.scribble();
    rig.outside.copyOf(rig.vt);
    const int row = 1 + in.upTo(rig.vt.rows() - 1);
    const int column = 1 + in.upTo(rig.vt.columns() - 1);
    rig.vt.feed("\x1b[?25l\x1b[3 q\x1b[5;31;46m\x1b[" + std::to_string(row) + ";" +
                std::to_string(column) + "H");
    rig.forgetPicture();
}

enum class Op : std::uint8_t {
    SetColors,
    Locate,
    MoveCursor,
    NewLine,
    PrintSpaces,
    Clear,
    KeyLabels,
    ShowCursor,
    HideCursor,
    PrintText,
    WriteChar,
    WriteText,
    WriteInCellColors,
    Repaint,
    Resize,
    Count,
};

// The screen must refuse exactly what the model refuses, with error 5.
template <typename Call>
void refusedAlike(bool accepted, Call call) {
    try {
        call();
    } catch (const tav::RuntimeError& error) {
        check(!accepted, "arguments the rules allow were refused");
        check(error.code() == 5, "a screen operation raised an error other than 5");
        throw;
    }
    check(accepted, "arguments the rules refuse were taken");
}

void perform(Rig& rig, Input& in, Op op) {
    TextScreen& s = rig.screen;
    ScreenModel& m = rig.model;
    switch (op) {
        case Op::SetColors: {
            const int foreground = in.upTo(33);
            const int background = in.upTo(16);
            refusedAlike(m.setColors(foreground, background),
                         [&] { s.setColors(foreground, background); });
            break;
        }
        case Op::Locate: {
            const int row = in.upTo(26);
            const int column = in.upTo(81);
            refusedAlike(m.locate(row, column), [&] { s.locate(row, column); });
            break;
        }
        case Op::MoveCursor: {
            const int row = 1 + in.upTo(24);
            const int column = 1 + in.upTo(80);
            m.moveCursor(row, column);
            s.moveCursor(row, column);
            break;
        }
        case Op::NewLine:
            m.newLine();
            s.newLine();
            break;
        case Op::PrintSpaces: {
            const auto count = static_cast<std::int8_t>(in.byte());
            m.printSpaces(count);
            s.printSpaces(count);
            break;
        }
        case Op::Clear:
            m.clear();
            s.clearScreen();
            break;
        case Op::KeyLabels:
            m.toggleLabels();
            s.toggleKeyLabels();
            break;
        case Op::ShowCursor: {
            const Shape& shape = kShapes[in.upTo(kShapes.size() - 1)];
            m.showCursor(shape.startLine, shape.endLine);
            s.showCursor(shape.startLine, shape.endLine);
            break;
        }
        case Op::HideCursor:
            m.hideCursor();
            s.hideCursor();
            break;
        case Op::PrintText: {
            const std::uint8_t length = in.byte();
            const std::string text = in.bytes(length % 128);
            if ((length & 0x80) != 0) {
                m.printText(text);
                s.printText(text);
            } else {
                m.writeText(text);
                s.writeText(text);
            }
            break;
        }
        case Op::WriteChar: {
            const std::uint8_t byte = in.byte();
            m.writeChar(byte);
            s.writeChar(byte);
            break;
        }
        case Op::WriteText: {
            const std::string text = in.bytes(in.upTo(100));
            m.writeText(text);
            s.writeText(text);
            break;
        }
        case Op::WriteInCellColors: {
            const std::uint8_t byte = in.byte();
            m.writeChar(byte, true);
            s.writeCharInCellColors(byte);
            break;
        }
        case Op::Repaint:
            messUp(rig, in);
            rig.repaint();
            break;
        case Op::Resize:
            messUp(rig, in);
            rig.resize(kSizes[in.upTo(kSizes.size() - 1)]);
            break;
        case Op::Count:
            break;
    }
}

// Gives the terminal back: cursor shown in its start shape, colours reset.
void release(Rig& rig) {
    const ModelCursor cursorBefore = rig.model.cursor();
    const std::size_t framesBefore = rig.recorder.frames;
    const std::size_t sentBefore = rig.recorder.sent;
    rig.model.release();
    rig.screen.releaseScreen();
    rig.checkStep(framesBefore, sentBefore, cursorBefore);
    rig.vt.feed(rig.display->releaseBytes());
    check(rig.vt.errors().empty(), "release bytes the terminal does not know");
    check(rig.vt.visible(), "cursor hidden after release");
    check(rig.vt.pen() == VtEmulator::Pen{}, "colours not reset by the release");
    // The start shape, as answered at start; where it was never told, the
    // usual default, or nothing sent if the shape never changed.
    const std::string& start = rig.options.startShape;
    const bool given = start.empty() ? rig.vt.shape() == "0" || rig.vt.shape() == "start"
                                     : rig.vt.shape() == start;
    check(given, "cursor shape not given back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(  // NOLINT(readability-identifier-naming): libFuzzer's entry
    const std::uint8_t* data, std::size_t size) {
    tav::fuzz::collectLeakedFrames();
    constexpr std::size_t kHeaderSize = 4;
    constexpr int kMaxOperations = 64;
    if (size < kHeaderSize) return 0;
    Input in(data, size);
    const std::uint8_t layout = in.byte();
    const Size terminal = kSizes[(layout & 0x0F) % kSizes.size()];
    const int startRow = 1 + in.upTo(24);
    const int startColumn = 1 + in.upTo(79);
    Rig rig(terminal, (layout & 0x10) != 0, startRow, startColumn,
            kStartShapes[in.upTo(kStartShapes.size() - 1)], (layout & 0x20) == 0,
            (layout & 0x40) != 0);

    int operations = 0;
    while (!in.empty() && operations++ < kMaxOperations) {
        const std::uint8_t code = in.byte();
        const std::size_t framesBefore = rig.recorder.frames;
        const std::size_t sentBefore = rig.recorder.sent;
        const ModelCursor cursorBefore = rig.model.cursor();
        const auto op = static_cast<Op>(code % static_cast<int>(Op::Count));
        // The high bit groups this operation and the next few into one presentation.
        const int grouped = (code & 0x80) != 0 ? 1 + in.upTo(7) : 0;
        try {
            if (op == Op::Repaint || op == Op::Resize) {
                perform(rig, in, op);
            } else {
                TextScreen::Batch batch(rig.screen);
                perform(rig, in, op);
                for (int k = 0; k < grouped; ++k) {
                    perform(rig, in, static_cast<Op>(in.byte() % static_cast<int>(Op::Repaint)));
                }
            }
        } catch (const tav::RuntimeError&) {
            // The failing operation changed nothing; what the grouped ones
            // before it did is shown by the next presentation.
            if (rig.model.used()) rig.presenter.present(rig.screen);
        }
        rig.checkStep(framesBefore, sentBefore, cursorBefore);
    }
    release(rig);
    return 0;
}
