#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/TextScreen.h"
#include "terminal/TerminalOutput.h"
#include "terminal/TerminalProfile.h"

namespace tav {

struct DisplayOptions {
    int terminalRows = 25;
    int terminalColumns = 80;
    bool trueColor = false;
    // The DECSCUSR parameter the terminal reported at start; empty = unknown.
    std::string startShape;
    // Asked once, when the start shape is to be given back and startShape is
    // empty: the terminal's answer may have come since (empty = none).
    std::function<std::string()> askStartShape;
    // Where the terminal's cursor was at start (1-based), if known.
    std::optional<int> startRow = 1;
    std::optional<int> startColumn = 1;
    // Whether an erase fills with the current background; where not, blanks
    // in a colour are drawn as blanks (with `repeat`, the terminal's rep
    // string, where it has one).
    bool eraseInColor = true;
    std::optional<std::string> repeat;
    CursorShapeBytes shapes;
    // The cursor's colour while it is shown: a pattern taking "#rrggbb", and
    // the terminal's own colour back; none where the terminal has no such thing.
    std::optional<std::string> cursorColorSet;
    std::string cursorColorReset;
};

// Mirrors the text screen model on an xterm-like terminal. It keeps a picture
// of what the terminal shows (cells, cursor, colours, cursor visibility and
// shape) and sends only the difference. Presentations are collected and go
// out together, in one writeFrame, when the program is about to wait (flush).
//
// The display itself has no virtual functions; the screen reaches it through
// presenter(). Where undefined behaviour is checked, every use of a member of
// a class with virtual functions is checked against the object's dynamic
// type, and the cell-by-cell loops here did little else.
class TerminalDisplay {
public:
    TerminalDisplay(TerminalOutput& out, DisplayOptions options);
    TerminalDisplay(const TerminalDisplay&) = delete;
    TerminalDisplay& operator=(const TerminalDisplay&) = delete;

    // What the text screen calls at the end of its operations: present().
    ScreenPresenter& presenter() { return presenter_; }

    // Collects the net change since the last presentation, then takes the
    // model's damage.
    void present(TextScreen& screen);

    // Adds bytes of the caller's own (the start-up queries) to what is collected.
    void queue(std::string_view bytes);
    // Sends everything collected in one writeFrame; nothing when nothing is.
    void flush();
    // What is collected, handed over instead of sent (for the last write).
    std::string takeCollected();

    // Forgets what the terminal shows and draws the whole grid again (after a
    // size change or a stop and continue, when the picture may be anything).
    void repaint(TextScreen& screen);

    // The terminal's new size; the caller repaints afterwards.
    void resize(int rows, int columns);

    // The bytes that give the terminal back: cursor visible, colours reset,
    // the cursor shape of the start; only those the terminal does not already
    // show. The picture holds them afterwards.
    std::string releaseBytes();

private:
    class Presenter : public ScreenPresenter {
    public:
        explicit Presenter(TerminalDisplay& display) : display_(display) {}
        void present(TextScreen& screen) override { display_.present(screen); }

    private:
        TerminalDisplay& display_;
    };

    // Colours as the terminal's SGR state holds them; kDefault after SGR 0.
    struct Pen {
        int foreground = kDefault;
        int background = kDefault;
        bool blink = false;
        friend bool operator==(const Pen&, const Pen&) = default;
    };
    static constexpr int kDefault = -1;
    // The shape the terminal had before we set one, whatever it is.
    static constexpr std::string_view kTerminalsOwnShape = "";
    static constexpr std::size_t kCells = TextScreen::kWidth * TextScreen::kHeight;

    int visibleRows() const;
    int visibleColumns() const;
    bool largerThanGrid() const;

    void forgetPicture();
    void blankWholeTerminal();
    int eraseUniformScreen(const TextScreen& screen);
    bool wholeAreaWritten(const TextScreen& screen, int bottom) const;
    // The rows the terminal shows `lines` further down, as row bits. A set
    // that cannot have more than `toBeat` rows is given up early, with no more.
    TextScreen::RowMask rowsShownBelow(const TextScreen& screen, int lines, int bottom,
                                       int toBeat) const;
    void scrollLikeTheModel(const TextScreen& screen);
    // Out of line, like the drawing's costlier parts below: most
    // presentations scroll nothing.
    [[gnu::noinline]] void scrollBy(const TextScreen& screen, int lines, int bottom);
    void drawRow(const TextScreen& screen, int row);
    // The rarer and costlier parts of the drawing are kept out of line, each
    // behind a quick check: where stack use after return is checked, every
    // call of a function with strings (or other locals passed on by address)
    // takes a frame of its own, and most cells and presentations need none.
    bool runTooShort(int column, int end, std::uint8_t attr) const;
    [[gnu::noinline]] int drawBlankRun(int row, int column, int end, std::uint8_t attr);
    void bridgeGap(const TextScreen& screen, int row, int column);
    [[gnu::noinline]] void bridgeGapFrom(const TextScreen& screen, int row, int from, int column);
    int blankRunEnd(const TextScreen& screen, int row, int column) const;
    void eraseRun(int row, int column, int count, std::uint8_t attr);
    bool canErase(std::uint8_t attr) const;
    std::optional<std::string> repeatBlank(int count) const;
    void repeatRun(int row, int column, int count, const std::string& repeat, std::uint8_t attr);
    void drawCell(int row, int column, const Cell& cell);
    void placeCursor(const TextScreen& screen);
    void updateCursorLook(const TextScreen& screen);
    [[gnu::noinline]] void changeShape(std::string_view key);

    void moveTo(int row, int column);
    [[gnu::noinline]] void moveFromElsewhere(int row, int column);
    void setPen(std::uint8_t attr);
    [[gnu::noinline]] void changePen(Pen wanted);
    static Pen penOf(std::uint8_t attr);
    static bool showsAs(const Cell& cell, const Pen& pen);
    std::string colorParams(const Pen& pen) const;
    // The sequence that shows a shape; kTerminalsOwnShape for the start shape.
    std::string_view shapeKey(const CursorShape& shape) const;
    // What gives the terminal its start shape back.
    std::string startShapeSequence();
    // Only where the terminal can colour its cursor.
    void updateCursorColor(const TextScreen& screen);

    bool showsAlready(const TextScreen& screen, int row, int first, int last) const;
    bool needsDrawing(const TextScreen& screen, int row, int column) const;
    void adoptAlike(const TextScreen& screen, int row, int column);
    bool known(int row, int column) const {
        return known_[static_cast<std::size_t>(row) - 1].has(column);
    }
    const Cell& shown(int row, int column) const;
    // The terminal shows `cell` in `count` cells from `column` on.
    void setShown(int row, int column, int count, const Cell& cell);
    void forgetCells();

    Presenter presenter_{*this};
    TerminalOutput& out_;
    DisplayOptions options_;
    std::string frame_;
    std::string collected_;
    // The frame being sent: its buffer kept from frame to frame.
    std::string sending_;
    bool startShapeAsked_ = false;

    // What the terminal shows in each grid cell, and per row a bit for each
    // cell it is known to show (the others are never looked at). Kept apart,
    // so that a row of the model and a row shown compare as one block.
    // Columns (1-based) as bits in two words: each operation stays small enough
    // to be inlined into the cell-by-cell loops, where a bitset's shifts
    // were calls of their own.
    class ColumnBits {
    public:
        // Columns first .. first + count - 1.
        void add(int first, int count) {
            words_[0] |= span(first, count, 0);
            words_[1] |= span(first, count, 1);
        }
        bool hasAll(int first, int count) const {
            const std::uint64_t low = span(first, count, 0);
            const std::uint64_t high = span(first, count, 1);
            return (words_[0] & low) == low && (words_[1] & high) == high;
        }
        bool has(int column) const {
            const auto bit = static_cast<unsigned>(column - 1);
            return ((words_[bit / kWordBits] >> (bit % kWordBits)) & 1U) != 0;
        }

    private:
        static constexpr int kWordBits = 64;
        static constexpr std::uint64_t kAll = ~std::uint64_t{0};
        // The bits below `bit` of a word (bit may lie outside it).
        static constexpr std::uint64_t below(int bit) {
            if (bit <= 0) {
                return 0;
            }
            return bit >= kWordBits ? kAll : (std::uint64_t{1} << bit) - 1;
        }
        // The part of the span that falls in `word`.
        static constexpr std::uint64_t span(int first, int count, int word) {
            const int low = first - 1 - kWordBits * word;
            return below(low + count) & ~below(low);
        }
        std::array<std::uint64_t, 2> words_{};
    };
    static_assert(TextScreen::kWidth <= 128);
    std::array<Cell, kCells> shownCells_{};
    std::array<ColumnBits, TextScreen::kHeight> known_{};
    // Rows the last scroll brought to where the model has them: nothing to draw.
    TextScreen::RowMask inPlace_ = 0;
    // The terminal cursor; a column is unknown after the last column was
    // written (terminals differ in where a pending wrap leaves it).
    std::optional<int> cursorRow_;
    std::optional<int> cursorColumn_;
    std::optional<Pen> pen_;
    std::optional<bool> cursorVisible_;
    std::optional<std::string> shape_;
    // The cursor colour sent last: a VGA colour, kDefault for the terminal's own.
    std::optional<int> cursorColor_;
    // Whether the cells beside and below the grid have been blanked; a repaint
    // blanks them again.
    bool outsideBlanked_ = false;
    bool blankOutsideNext_ = false;
    // Whether a clear has taken the terminal over for the grid.
    bool takenOver_ = false;
};

}  // namespace tav
