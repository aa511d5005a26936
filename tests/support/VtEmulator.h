#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tav::test {

// A small xterm-like terminal for tests: it reads what a program writes and
// keeps the grid of cells, the cursor, the pen and the cursor's look, as a
// terminal would show them. It shares no code with the program's display.
//
// It is strict where terminals differ: a relative move, BS, LF or an erase in
// the line while a wrap is pending, a raw control byte, broken UTF-8 and any
// sequence it does not know are recorded as errors instead of guessed at.
class VtEmulator {
public:
    // A colour: kDefault, the SGR number that set it (30-37, 90-97 for the
    // foreground, 40-47, 100-107 for the background), or rgb(r, g, b).
    static constexpr int kDefault = -1;
    static constexpr int rgb(int red, int green, int blue) {
        return kRgbFlag | (red << 16) | (green << 8) | blue;
    }
    static constexpr bool isRgb(int color) { return color >= 0 && (color & kRgbFlag) != 0; }

    struct Pen {
        int foreground = kDefault;
        int background = kDefault;
        bool blink = false;
        bool bold = false;
        friend bool operator==(const Pen&, const Pen&) = default;
    };
    struct VtCell {
        char32_t glyph = U' ';
        Pen pen;
        friend bool operator==(const VtCell&, const VtCell&) = default;
    };

    VtEmulator(int rows, int columns);

    void feed(std::string_view bytes);

    // The terminal's window changed size: what fits stays at the top left, new
    // cells are blank, the margins are reset and the cursor kept on the grid.
    void resize(int rows, int columns);
    // Whether an erase and a scrolled-in line take the pen's background (as
    // most terminals do) or the default one.
    void setBackgroundColorErase(bool on) { backgroundColorErase_ = on; }

    int rows() const { return rows_; }
    int columns() const { return columns_; }
    const VtCell& at(int row, int column) const {
        return cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
    }
    // Fills the whole terminal with something no display draws: what the
    // sysop's shell showed before the program started.
    void scribble();
    static VtCell scribbled() { return VtCell{U'#', Pen{31, 42, false, false}}; }

    int row() const { return row_; }
    int column() const { return column_; }
    bool wrapPending() const { return pending_; }
    void setCursor(int row, int column);
    bool visible() const { return visible_; }
    // The last DECSCUSR parameter ("0" for none given), or the Linux
    // console's size as "linux n" (CSI ? n c); "start" before any.
    const std::string& shape() const { return shape_; }
    const Pen& pen() const { return pen_; }
    // Scrolls with no scroll region set, and within one that was set (even
    // one as large as the terminal).
    int scrolls() const { return screenScrolls_; }
    int regionScrolls() const { return scrolls_ - screenScrolls_; }
    bool marginsReset() const { return !regionSet_; }
    bool keypadApplication() const { return keypadApplication_; }
    // A private mode (CSI ? n h / l) as last set; false if never.
    bool privateMode(int mode) const;
    // The operating-system commands received, their text between ESC ] and BEL or ST.
    const std::vector<std::string>& oscs() const { return oscs_; }
    // The bodies of the DCS and APC strings received (queries), in order.
    const std::vector<std::string>& strings() const { return strings_; }
    const std::vector<std::string>& errors() const { return errors_; }
    void clearErrors() { errors_.clear(); }

    // Whether any cell of the row was written, erased, scrolled or blanked
    // since the last forgetChanges (or since the start), so that a check of
    // the whole picture may look again only at the rows that can differ.
    bool rowChanged(int row) const { return changedRows_[static_cast<std::size_t>(row - 1)] != 0; }
    void forgetChanges() { std::fill(changedRows_.begin(), changedRows_.end(), 0); }

private:
    static constexpr int kRgbFlag = 0x1000000;

    VtCell& cellAt(int row, int column);
    // The first cell of a row, for filling or moving whole rows.
    std::vector<VtCell>::iterator rowStart(int row);
    void changed(int firstRow, int lastRow);
    VtCell erased() const;
    void error(std::string what);

    std::size_t escape(std::string_view bytes, std::size_t at);
    std::size_t controlSequence(std::string_view bytes, std::size_t at);
    std::size_t controlString(std::string_view bytes, std::size_t at);
    std::size_t operatingSystemCommand(std::string_view bytes, std::size_t at);
    std::size_t character(std::string_view bytes, std::size_t at);
    void control(unsigned char byte);
    void print(char32_t glyph);

    void csi(std::string_view parameters, std::string_view intermediates, char final);
    void privateCsi(const std::vector<int>& values, char final);
    void sgr(const std::vector<int>& values);
    void eraseDisplay(int how);
    void eraseLine(int how);
    void relativeMove(int rows, int columns);
    void absoluteMove(int row, int column);
    void lineFeed();
    void scrollUp(int lines);
    void scrollDown(int lines);

    int rows_;
    int columns_;
    std::vector<VtCell> cells_;
    std::vector<char> changedRows_;
    // The parameters of the control sequence being read (kept to spare an
    // allocation per sequence).
    std::vector<int> parameterValues_;
    int row_ = 1;
    int column_ = 1;
    bool pending_ = false;
    Pen pen_;
    bool visible_ = true;
    std::string shape_ = "start";
    int top_ = 1;
    int bottom_;
    bool regionSet_ = false;
    bool backgroundColorErase_ = true;
    bool keypadApplication_ = false;
    int savedRow_ = 1;
    int savedColumn_ = 1;
    std::map<int, bool> privateModes_;
    std::map<int, bool> savedPrivateModes_;
    std::vector<std::string> oscs_;
    char32_t lastPrinted_ = 0;
    int scrolls_ = 0;
    int screenScrolls_ = 0;
    std::vector<std::string> strings_;
    std::vector<std::string> errors_;
};

}  // namespace tav::test
