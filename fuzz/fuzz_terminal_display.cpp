// Screen-model operations through the terminal display, its bytes read back by
// a terminal emulator that shares no code with it. After every operation the
// terminal must show what the model holds: every cell the program wrote, with
// its glyph and colours; the cells it never wrote as they were at start; the
// cursor at the logical cursor, shown or hidden as the model says; and no
// frame may cost more than drawing the whole grid afresh.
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

#include "base/RuntimeError.h"
#include "console/TextScreen.h"
#include "support/Cp437Chart.h"
#include "support/VtEmulator.h"
#include "terminal/TerminalDisplay.h"

namespace {

using tav::Cell;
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

// A frame never costs more than a full repaint of the same picture plus the
// cursor's look, a scroll region's set-up and blanking beside the grid.
constexpr std::size_t kFrameSlack = 64;
constexpr std::size_t kCheapestRepaint = 100;

class Recorder : public tav::TerminalOutput {
public:
    explicit Recorder(VtEmulator& vt) : vt_(vt) {}
    void writeFrame(std::string_view bytes) override {
        frames.emplace_back(bytes);
        if (std::getenv("TAV_FUZZ_SHOW_FRAMES") != nullptr) show(bytes);
        vt_.feed(bytes);
    }
    std::vector<std::string> frames;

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
};

class Counter : public tav::TerminalOutput {
public:
    void writeFrame(std::string_view bytes) override { size += bytes.size(); }
    std::size_t size = 0;
};

struct Rig;

// Passes each presentation on, first noting which cells the model wrote.
class NotingPresenter : public tav::ScreenPresenter {
public:
    explicit NotingPresenter(Rig& rig) : rig_(rig) {}
    void present(TextScreen& screen) override;

private:
    Rig& rig_;
};

struct Rig {
    // `eraseInColour` off: a terminal without bce (GNU screen), with xterm's
    // rep where `repeat` says so.
    Rig(Size size, bool trueColor, int startRow, int startColumn, std::string startShape,
        bool eraseInColor = true, bool repeat = false)
        : vt(size.rows, size.columns), recorder(vt), presenter(*this) {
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
        outside = vt;
        display.emplace(recorder, options);
        screen.initScreen(*options.startRow, *options.startColumn);
        screen.setPresenter(&presenter);
    }

    void noteDirtyCells() {
        ++presents;
        for (int r = 1; r <= TextScreen::kHeight; ++r) {
            for (int c = 1; c <= TextScreen::kWidth; ++c) {
                if (screen.isDirty(r, c)) written[index(r, c)] = true;
            }
        }
        if (screen.clearedSinceDamage()) tookOver();
    }

    void tookOver() {
        takenOver = true;
        blankOutside();
    }

    // The cells beside and below the grid: blank in default colours once the
    // program has taken the terminal over, as they were before otherwise.
    void blankOutside() {
        if (takenOver) outside = VtEmulator(outside.rows(), outside.columns());
    }

    void repaint() {
        repainted = true;
        written.fill(true);
        ++presents;
        blankOutside();
        display->repaint(screen);
        display->flush();
    }

    void resize(Size size) {
        vt.resize(size.rows, size.columns);
        outside = vt;
        blankOutside();
        options.terminalRows = size.rows;
        options.terminalColumns = size.columns;
        display->resize(size.rows, size.columns);
        repainted = true;
        written.fill(true);
        ++presents;
        display->repaint(screen);
        display->flush();
    }

    static std::size_t index(int row, int column) {
        return static_cast<std::size_t>((row - 1) * TextScreen::kWidth + (column - 1));
    }

    std::size_t fullRepaintCost() const {
        Counter counter;
        tav::DisplayOptions fresh = options;
        fresh.startShape.clear();
        tav::TerminalDisplay other(counter, fresh);
        TextScreen copy = screen;
        copy.setPresenter(nullptr);
        other.repaint(copy);
        other.flush();
        return counter.size;
    }

    void checkGrid() const {
        const int rows = std::min(vt.rows(), TextScreen::kHeight);
        const int columns = std::min(vt.columns(), TextScreen::kWidth);
        for (int r = 1; r <= rows; ++r) {
            for (int c = 1; c <= columns; ++c) {
                const VtEmulator::VtCell& shown = vt.at(r, c);
                if (!written[index(r, c)]) {
                    check(shown == VtEmulator::scribbled(), "a cell never written changed", r, c);
                    continue;
                }
                const Cell& model = screen.cell(r, c);
                const char32_t glyph = tav::test::shownGlyph(model.ch);
                const VtEmulator::Pen pen = penOf(model.attr, options.trueColor);
                check(shown.glyph == glyph, "glyph", r, c);
                check(shown.pen.background == pen.background, "background", r, c);
                if (glyph != U' ') check(shown.pen == pen, "foreground or blink", r, c);
            }
        }
        for (int r = 1; r <= vt.rows(); ++r) {
            for (int c = 1; c <= vt.columns(); ++c) {
                if (r <= TextScreen::kHeight && c <= TextScreen::kWidth) continue;
                const VtEmulator::VtCell& shown = vt.at(r, c);
                const VtEmulator::VtCell& expected = outside.at(r, c);
                check(shown.glyph == expected.glyph, "outside the grid: glyph", r, c);
                check(shown.pen.background == expected.pen.background,
                      "outside the grid: background", r, c);
            }
        }
    }

    void checkCursor() const {
        const int row = std::min(screen.cursorRow(), vt.rows());
        const int column =
            std::min({screen.cursorColumn(), static_cast<int>(TextScreen::kWidth), vt.columns()});
        check(vt.row() == row && vt.column() == column, "cursor position", vt.row(), vt.column());
        check(vt.visible() == screen.cursorVisible(), "cursor visibility");
        if (!screen.cursorVisible()) return;
        const tav::CursorShape shape = screen.cursorShape();
        if (shape.atStart) {
            const std::string expected =
                options.startShape.empty() ? std::string("0") : options.startShape;
            check(vt.shape() == expected || (options.startShape.empty() && vt.shape() == "start"),
                  "cursor shape of the start");
            return;
        }
        for (const Shape& s : kShapes) {
            if (s.startLine == shape.startLine && s.endLine == shape.endLine) {
                check(vt.shape() == s.decscusr, "cursor shape");
            }
        }
    }

    void checkAfterOperation(std::size_t framesBefore, int presentsBefore) {
        check(vt.errors().empty(), vt.errors().empty() ? "" : vt.errors().front().c_str());
        check(vt.marginsReset(), "scroll region left set");
        check(vt.scrolls() == 0, "the whole terminal scrolled");
        const std::size_t frames = recorder.frames.size() - framesBefore;
        check(frames <= static_cast<std::size_t>(presents - presentsBefore),
              "more than one frame for one presentation");
        if (!screen.used()) {
            check(repainted || recorder.frames.empty(),
                  "a frame before the first screen operation");
            return;
        }
        if (frames == 0 && presents == presentsBefore) return;
        std::size_t largest = 0;
        for (std::size_t f = framesBefore; f < recorder.frames.size(); ++f) {
            largest = std::max(largest, recorder.frames[f].size());
        }
        // No repaint of a grid costs less than this, so only larger frames
        // need the repaint worked out.
        if (largest > kCheapestRepaint) {
            check(largest <= fullRepaintCost() + kFrameSlack, "a frame costs more than a repaint");
        }
        checkGrid();
        checkCursor();
    }

    VtEmulator vt;
    VtEmulator outside{1, 1};
    Recorder recorder;
    NotingPresenter presenter;
    tav::DisplayOptions options;
    std::optional<tav::TerminalDisplay> display;
    TextScreen screen;
    std::array<bool, TextScreen::kWidth * TextScreen::kHeight> written{};
    bool takenOver = false;
    bool repainted = false;
    int presents = 0;
};

void NotingPresenter::present(TextScreen& screen) {
    rig_.noteDirtyCells();
    rig_.display->present(screen);
    // Each presentation is followed by a wait here, so each is a frame.
    rig_.display->flush();
}

// The terminal lost its picture (a stop and continue, another program drew
// on it): anything may be there, in any pen, with the cursor anywhere.
void messUp(Rig& rig, Input& in) {
    if (in.byte() & 1) rig.vt.scribble();
    rig.outside = rig.vt;
    const int row = 1 + in.upTo(rig.vt.rows() - 1);
    const int column = 1 + in.upTo(rig.vt.columns() - 1);
    rig.vt.feed("\x1b[?25l\x1b[3 q\x1b[5;31;46m\x1b[" + std::to_string(row) + ";" +
                std::to_string(column) + "H");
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

void perform(Rig& rig, Input& in, Op op) {
    TextScreen& s = rig.screen;
    switch (op) {
        case Op::SetColors:
            s.setColors(in.upTo(33), in.upTo(16));
            break;
        case Op::Locate:
            s.locate(in.upTo(26), in.upTo(81));
            break;
        case Op::MoveCursor:
            s.moveCursor(1 + in.upTo(24), 1 + in.upTo(80));
            break;
        case Op::NewLine:
            s.newLine();
            break;
        case Op::PrintSpaces:
            s.printSpaces(static_cast<std::int8_t>(in.byte()));
            break;
        case Op::Clear:
            s.clearScreen();
            break;
        case Op::KeyLabels:
            s.toggleKeyLabels();
            break;
        case Op::ShowCursor: {
            const Shape& shape = kShapes[in.upTo(kShapes.size() - 1)];
            s.showCursor(shape.startLine, shape.endLine);
            break;
        }
        case Op::HideCursor:
            s.hideCursor();
            break;
        case Op::PrintText: {
            const std::uint8_t length = in.byte();
            const std::string text = in.bytes(length % 128);
            if ((length & 0x80) != 0) {
                s.printText(text);
            } else {
                s.writeText(text);
            }
            break;
        }
        case Op::WriteChar:
            s.writeChar(in.byte());
            break;
        case Op::WriteText:
            s.writeText(in.bytes(in.upTo(100)));
            break;
        case Op::WriteInCellColors:
            s.writeCharInCellColors(in.byte());
            break;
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
    rig.screen.releaseScreen();
    rig.checkAfterOperation(rig.recorder.frames.size(), rig.presents);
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
        const std::size_t framesBefore = rig.recorder.frames.size();
        const int presentsBefore = rig.presents;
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
        } catch (const tav::RuntimeError& error) {
            check(error.code() == 5, "a screen operation raised an error other than 5");
            // The failing operation changed nothing; what the grouped ones
            // before it did is shown by the next presentation.
            if (rig.screen.used()) rig.presenter.present(rig.screen);
        }
        rig.checkAfterOperation(framesBefore, presentsBefore);
    }
    release(rig);
    return 0;
}
