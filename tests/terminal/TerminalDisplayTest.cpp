/*
 * Runs operations on a TextScreen, lets a TerminalDisplay turn them into terminal bytes, and
 * checks on an emulated terminal that the result matches the model, is drawn in the right colours
 * and stays within a byte budget. An operation reaches the display through the presenter set on
 * the screen, and flush() lets what was collected go out as a frame, which the output both records
 * and feeds to the emulator. The checks then compare emulator and model cell by cell, or measure
 * and search the recorded frames. The expected glyphs and colours are worked out here rather than
 * asked of the display. Code that calls the display directly, as after a repaint, must flush it
 * itself before looking at the terminal.
 */
#include "terminal/TerminalDisplay.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "console/TextScreen.h"
#include "support/Cp437Chart.h"
#include "support/VtEmulator.h"

namespace tav {
namespace {

using test::VtEmulator;

class RecordingOutput : public TerminalOutput {
public:
    void writeFrame(std::string_view bytes) override { frames.emplace_back(bytes); }
    std::vector<std::string> frames;
};

// Feeds every frame to the terminal as it is written.
class TerminalOutputs : public TerminalOutput {
public:
    explicit TerminalOutputs(VtEmulator& vt) : vt_(vt) {}
    void writeFrame(std::string_view bytes) override {
        // The view is copied into a string, because the frames are searched and measured long
        // after the write has returned.
        frames.emplace_back(bytes);
        vt_.feed(bytes);
    }
    std::vector<std::string> frames;

private:
    // Held by reference, so the emulator has to be declared before this output and outlive it, as
    // it does in Rig.
    VtEmulator& vt_;
};

// Counts presentations and passes them on, so frames can be set against them.
// Unless told otherwise, each presentation is followed by a wait, so what it
// collected goes out as a frame of its own.
class CountingPresenter : public ScreenPresenter {
public:
    explicit CountingPresenter(TerminalDisplay& display) : display_(display) {}
    void present(TextScreen& screen) override {
        // Counted before the display decides whether anything needs sending, so presentations that
        // change nothing visible are counted as well.
        ++presents;
        display_.present(screen);
        if (waitAfterEach) display_.flush();
    }
    int presents = 0;
    bool waitAfterEach = true;

private:
    TerminalDisplay& display_;
};

// Maps a PC colour number to the ANSI one by swapping the red and blue bits: PC blue 1 becomes 4,
// brown 6 (binary 110) becomes 3 (011), and green 2 stays as it is.
constexpr std::array<int, 8> kAnsiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};

// Has to be constexpr, since the palette below is built from it at compile time.
constexpr int rgb(int red, int green, int blue) {
    return VtEmulator::rgb(red, green, blue);
}

// Indexed by PC colour number. Entry 6 is brown with green at half strength, not the dark yellow
// AA AA 00 that the pattern of its neighbours would give. Backgrounds use just the first eight
// entries.
constexpr std::array<int, 16> kVga = {
    rgb(0x00, 0x00, 0x00), rgb(0x00, 0x00, 0xAA), rgb(0x00, 0xAA, 0x00), rgb(0x00, 0xAA, 0xAA),
    rgb(0xAA, 0x00, 0x00), rgb(0xAA, 0x00, 0xAA), rgb(0xAA, 0x55, 0x00), rgb(0xAA, 0xAA, 0xAA),
    rgb(0x55, 0x55, 0x55), rgb(0x55, 0x55, 0xFF), rgb(0x55, 0xFF, 0x55), rgb(0x55, 0xFF, 0xFF),
    rgb(0xFF, 0x55, 0x55), rgb(0xFF, 0x55, 0xFF), rgb(0xFF, 0xFF, 0x55), rgb(0xFF, 0xFF, 0xFF)};

// Splits the attribute byte into foreground (bits 0-3), background (bits 4-6) and blink (bit 7).
// For 0x1E without true colour, the foreground is 14 and the background 1, so the pen is 90 +
// kAnsiOfPc[6] = 93 on 40 + kAnsiOfPc[1] = 44.
VtEmulator::Pen expectedPen(std::uint8_t attr, bool trueColor) {
    // The whole byte is compared, so 0x87, the same grey on black but blinking, is not the default
    // and gets the explicit colours 37 on 40.
    if (attr == 0x07) {
        return VtEmulator::Pen{};  // the terminal's own colours
    }
    const auto fg = static_cast<std::size_t>(attr & 0x0F);
    // Three bits are enough because the top bit of the byte means blink. A background therefore
    // cannot be bright.
    const auto bg = static_cast<std::size_t>((attr >> 4) & 0x07);
    const bool blink = (attr & 0x80) != 0;
    if (trueColor) {
        return VtEmulator::Pen{kVga[fg], kVga[bg], blink};
    }
    // Foregrounds 8 to 15 use the bright codes from 90 up; masking with 7 finds their base colour
    // in the eight-entry table.
    return VtEmulator::Pen{(fg < 8 ? 30 : 90) + kAnsiOfPc[fg & 7], 40 + kAnsiOfPc[bg], blink};
}

// From the chart, not from the display's own table.
char32_t expectedGlyph(std::uint8_t byte) {
    return test::shownGlyph(byte);
}

// Display options for a terminal of the given size (the rest as at start).
DisplayOptions sized(int rows, int columns) {
    DisplayOptions options;
    options.terminalRows = rows;
    options.terminalColumns = columns;
    return options;
}

DisplayOptions withTrueColor(bool trueColor) {
    DisplayOptions options;
    options.trueColor = trueColor;
    return options;
}

// The shape is the parameter that goes before SP q, so "3" is restored as ESC [ 3 SP q.
DisplayOptions withStartShape(std::string shape) {
    DisplayOptions options;
    options.startShape = std::move(shape);
    return options;
}

DisplayOptions startingAt(int row, int column) {
    DisplayOptions options;
    options.startRow = row;
    options.startColumn = column;
    return options;
}

// The terminal shows the model: every cell of the grid it has room for,
// and the cursor at the logical cursor (a pending wrap in the last column).
void expectTerminalShows(const TextScreen& screen, const VtEmulator& vt, int terminalRows,
                         int terminalColumns, bool trueColor = false) {
    // An ASSERT in this helper leaves the helper and not the test that called it; a caller that
    // must stop has to ask GoogleTest for failures itself. The message, with its front(), is
    // evaluated just when the check fails, so an empty error list is no problem.
    ASSERT_TRUE(vt.errors().empty()) << vt.errors().front();
    // Scroll margins still set after a frame would confine later scrolling to part of the
    // terminal, so they have to be back to normal each time the two are compared.
    ASSERT_TRUE(vt.marginsReset());
    // The smaller of terminal and grid sets the bounds. Cells beyond the grid are not looked at
    // here; the tests on a larger terminal check those themselves.
    for (int r = 1; r <= std::min(terminalRows, TextScreen::kHeight); ++r) {
        for (int c = 1; c <= std::min(terminalColumns, TextScreen::kWidth); ++c) {
            const Cell& model = screen.cell(r, c);
            const VtEmulator::VtCell& shown = vt.at(r, c);
            const char32_t glyph = expectedGlyph(model.ch);
            ASSERT_EQ(shown.glyph, glyph) << "row " << r << " column " << c;
            const VtEmulator::Pen pen = expectedPen(model.attr, trueColor);
            ASSERT_EQ(shown.pen.background, pen.background) << "row " << r << " column " << c;
            // A blank shows no foreground, so its pen may differ in everything but the background.
            // This leaves the display free to erase blanks instead of writing them.
            if (glyph != U' ') {
                ASSERT_EQ(shown.pen, pen) << "row " << r << " column " << c;
            }
        }
    }
    // A cursor in model row 25 is expected in row 24 of a 24-row terminal.
    EXPECT_EQ(vt.row(), std::min(screen.cursorRow(), terminalRows));
    // The model's column may be 81 after the last column was written, while a terminal stays in
    // column 80 until the next glyph. On a terminal 60 columns wide the same cursor is expected in
    // column 60.
    EXPECT_EQ(vt.column(), std::min({screen.cursorColumn(), TextScreen::kWidth, terminalColumns}));
    EXPECT_EQ(vt.visible(), screen.cursorVisible());
}

// Joins screen, presenter, display, output and emulator into one chain, so a test can work on the
// screen and read the result off vt, or its cost off the frames.
struct Rig {
    explicit Rig(DisplayOptions options = {})
        : vt(options.terminalRows, options.terminalColumns),
          output(vt),
          display(output, options),
          counter(display),
          trueColor(options.trueColor) {
        // Emulator and display must agree on whether an erase takes the current background,
        // otherwise the display would be tested against a terminal it was not told about.
        vt.setBackgroundColorErase(options.eraseInColor);
        // Emulator and model start in the same cell, 1,1 unless the options name another. The
        // display may then write its first text without a cursor move and still hit the right
        // place.
        vt.setCursor(options.startRow.value_or(1), options.startColumn.value_or(1));
        screen.initScreen(options.startRow.value_or(1), options.startColumn.value_or(1));
        // Connected after initScreen, so setting up the model is neither counted nor drawn.
        screen.setPresenter(&counter);
    }
    // If the latest presentation had nothing to send, this is still the frame of an earlier one.
    // Tests that expect no output compare frameCount() instead.
    std::string lastFrame() const {
        return output.frames.empty() ? std::string() : output.frames.back();
    }
    std::size_t frameCount() const { return output.frames.size(); }

    void expectMirrors(int terminalRows, int terminalColumns) const {
        expectTerminalShows(screen, vt, terminalRows, terminalColumns, trueColor);
    }

    // Members are built in this order and each of the next three is handed the one before it, so
    // the order must stay. The screen comes last and is destroyed first, while the presenter it
    // points to still exists.
    VtEmulator vt;
    TerminalOutputs output;
    TerminalDisplay display;
    CountingPresenter counter;
    bool trueColor;
    TextScreen screen;
};

TEST(TerminalDisplayGlyphs, ControlBytesShowAsTheirPcGlyphsAndNeverGoOutRaw) {
    Rig rig;
    rig.screen.clearScreen();
    // Given as separate characters because the zero byte would end an ordinary C string. ESC, CR,
    // LF, BS and 0x9B, the one-byte form of ESC [, would steer a terminal if they were sent as
    // they are.
    const Text bytes{'\x01', '\x7F', '\x00', '\xFF', 'A',   '\xB0',
                     '\x1B', '\x0D', '\x0A', '\x08', '\x9B'};
    rig.screen.writeText(bytes);

    const std::array<char32_t, 11> glyphs = {U'☺', U'⌂', U' ', U' ', U'A', U'░',
                                             U'←', U'♪', U'◙', U'◘', U'¢'};
    // One cell for each byte: the ESC at index 6 has to appear as an arrow in column 7, which also
    // shows that none of the bytes before it moved the cursor.
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        EXPECT_EQ(rig.vt.at(1, static_cast<int>(i) + 1).glyph, glyphs[i]) << "byte " << i;
    }
    EXPECT_TRUE(rig.vt.errors().empty());
    rig.expectMirrors(25, 80);
}

// One pair of colour numbers and the pen it should give. Adding 16 to a foreground means blink, so
// 23 is blinking grey 7. The pen holds SGR codes, packed RGB values with trueColor, or -1 for the
// terminal's own colour.
struct ColorCase {
    const char* name;
    int foreground;
    int background;
    bool trueColor;
    VtEmulator::Pen pen;
};

class TerminalDisplayColors : public ::testing::TestWithParam<ColorCase> {};

// The character in cell 1,1 carries the two numbers through attribute, display and escape
// sequence, so its pen is the result of the whole path. On a mismatch the raw frame is printed.
TEST_P(TerminalDisplayColors, AttributeBecomesTheRightSgr) {
    const ColorCase& c = GetParam();
    Rig rig(withTrueColor(c.trueColor));
    rig.screen.setColors(c.foreground, c.background);
    rig.screen.writeChar('X');
    EXPECT_EQ(rig.vt.at(1, 1).glyph, U'X');
    EXPECT_EQ(rig.vt.at(1, 1).pen, c.pen) << rig.lastFrame();
}

// In BrightWhiteBlinkOnWhite, 31 is 15 plus blink, hence 97, and background 15 loses its bright
// bit to become 7, hence 47. The names end up in the test names, so they must be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, TerminalDisplayColors,
    ::testing::Values(
        ColorCase{"YellowOnBlue", 14, 1, false, {93, 44, false}},
        ColorCase{"LightBlueBackgroundShowsAsBlue", 14, 9, false, {93, 44, false}},
        // The PC's default colours are the terminal's own, on a light or dark theme alike.
        ColorCase{"GreyOnBlackIsTheTerminalsDefault", 7, 0, false, {-1, -1, false}},
        ColorCase{"TrueColourGreyOnBlackIsTheTerminalsDefault", 7, 0, true, {-1, -1, false}},
        ColorCase{"WhiteOnBlackIsExplicit", 15, 0, false, {97, 40, false}},
        ColorCase{"GreyOnBlackBlinkIsExplicit", 23, 0, false, {37, 40, true}},
        ColorCase{"BrownIsAnsiYellowNotBright", 6, 0, false, {33, 40, false}},
        ColorCase{"RedOnCyan", 4, 3, false, {31, 46, false}},
        ColorCase{"BlinkIsSgrBlinkNotBrightBackground", 23, 0, false, {37, 40, true}},
        ColorCase{"BrightWhiteBlinkOnWhite", 31, 15, false, {97, 47, true}},
        ColorCase{"TrueColourBrown", 6, 0, true, {rgb(0xAA, 0x55, 0x00), rgb(0, 0, 0), false}},
        ColorCase{
            "TrueColourYellowOnBlue", 14, 1, true, {rgb(0xFF, 0xFF, 0x55), rgb(0, 0, 0xAA), false}},
        ColorCase{"TrueColourGreyBlink",
                  23,
                  7,
                  true,
                  {rgb(0xAA, 0xAA, 0xAA), rgb(0xAA, 0xAA, 0xAA), true}}),
    [](const auto& param) { return std::string(param.param.name); });

// A terminal keeps blinking when just the colours change; it takes a reset or a blink-off code to
// stop it. Red 4 with blink added (20) is followed by plain red 4, so the second letter must come
// out as 31 on 44 without blink.
TEST(TerminalDisplayColors, BlinkIsTurnedOffAgainWhenTheAttributeLosesIt) {
    Rig rig;
    rig.screen.setColors(20, 1);
    rig.screen.writeChar('B');
    rig.screen.setColors(4, 1);
    rig.screen.writeChar('N');
    EXPECT_TRUE(rig.vt.at(1, 1).pen.blink);
    EXPECT_EQ(rig.vt.at(1, 2).pen, (VtEmulator::Pen{31, 44, false}));
}

// Cells between two changes are stepped over or written again in their own
// colours, never in the colours of the change.
TEST(TerminalDisplayColors, UnchangedCellsBetweenChangesKeepTheirColors) {
    Rig rig;
    rig.screen.setColors(4, 1);
    rig.screen.clearScreen();
    rig.screen.writeText("abcd");
    {
        // The batch holds the presentation back until the end of the scope, so the display meets
        // both changes at once with the untouched "b" and "c" between them.
        TextScreen::Batch both(rig.screen);
        rig.screen.setColors(14, 1);
        rig.screen.locate(1, 1);
        rig.screen.writeChar('X');
        rig.screen.locate(1, 4);
        rig.screen.writeChar('Y');
    }
    // Still red on blue, although the letters on both sides were drawn in yellow during the same
    // frame.
    EXPECT_EQ(rig.vt.at(1, 2).pen, (VtEmulator::Pen{31, 44, false}));
    EXPECT_EQ(rig.vt.at(1, 3).pen, (VtEmulator::Pen{31, 44, false}));
    rig.expectMirrors(25, 80);
}

// What the line editor's echo sends, after the prompt and the text typed so far.
class TerminalDisplayEcho : public ::testing::Test {
protected:
    // The prompt takes columns 1 to 6 and leaves a visible cursor in column 7. By the time a test
    // starts, the terminal already has the colours and cursor it needs, so further output can be
    // measured alone.
    void SetUp() override {
        rig.screen.setColors(14, 1);
        rig.screen.clearScreen();
        rig.screen.writeText("Name: ");
        rig.screen.showCursor(7, 7);
    }
    Rig rig;
};

TEST_F(TerminalDisplayEcho, OneCharacterInTheSameColorCostsOnlyItsGlyph) {
    const std::size_t before = rig.frameCount();
    {
        // Within the batch, hiding and showing the cursor cancel out. Without it each step would
        // be presented and flushed by itself and the cursor sequences would go out.
        TextScreen::Batch echo(rig.screen);
        rig.screen.hideCursor();
        rig.screen.writeChar('x');
        rig.screen.showCursor(7, 7);
    }
    ASSERT_EQ(rig.frameCount(), before + 1);
    // An exact comparison: no colour, cursor move or cursor visibility sequence may come with the
    // glyph, since the glyph itself moves the cursor on.
    EXPECT_EQ(rig.lastFrame(), "x");
    rig.expectMirrors(25, 80);
}

TEST_F(TerminalDisplayEcho, AGlyphOutsideAsciiCostsItsUtf8Bytes) {
    // Byte 0x81 is "ü" in code page 437, which takes the two bytes C3 BC in UTF-8. Nothing else
    // may be in the frame.
    rig.screen.writeChar(0x81);
    EXPECT_EQ(rig.lastFrame(), "ü");
}

TEST_F(TerminalDisplayEcho, HideAndShowInOnePresentationCostNothing) {
    const std::size_t before = rig.frameCount();
    {
        TextScreen::Batch wait(rig.screen);
        rig.screen.hideCursor();
        rig.screen.showCursor(7, 7);
    }
    rig.display.present(rig.screen);
    EXPECT_EQ(rig.frameCount(), before);
}

TEST_F(TerminalDisplayEcho, RewritingTheSameTextCostsNothing) {
    const std::size_t before = rig.frameCount();
    {
        TextScreen::Batch rewrite(rig.screen);
        // Writing the six characters again brings the cursor back to column 7, where it stood
        // before. Neither the cells nor the position differ at the end of the batch, so there is
        // nothing to send.
        rig.screen.moveCursor(1, 1);
        rig.screen.writeText("Name: ");
    }
    EXPECT_EQ(rig.frameCount(), before);
}

TEST(TerminalDisplayCursor, ShapeFollowsTheModelAndTheStartShapeComesBack) {
    struct Case {
        int startLine;
        int endLine;
        const char* shape;
    };
    // A cursor of a single line becomes the steady underline, 4, and one that covers several lines
    // the steady block, 2. Both cell heights occur: lines up to 7 and lines up to 12.
    const std::array<Case, 4> cases = {{{7, 7, "4"}, {12, 12, "4"}, {4, 7, "2"}, {4, 12, "2"}}};
    for (const Case& c : cases) {
        // A fresh terminal for each case, so the shape found cannot be left over from the case
        // before.
        Rig rig(withStartShape("5"));
        rig.screen.showCursor(c.startLine, c.endLine);
        EXPECT_EQ(rig.vt.shape(), c.shape) << c.startLine << "-" << c.endLine;
        EXPECT_TRUE(rig.vt.visible());
        // The start shape has to be back after the model's release alone, without the display's
        // release bytes.
        rig.screen.releaseScreen();
        EXPECT_EQ(rig.vt.shape(), "5");
        EXPECT_TRUE(rig.vt.visible());
    }
}

TEST(TerminalDisplayCursor, HiddenFromTheFirstOperationAndLeftInItsShape) {
    Rig rig;
    rig.screen.writeChar('a');
    EXPECT_FALSE(rig.vt.visible());
    // The emulator still reports its initial shape: hiding the cursor must not send a shape
    // sequence as well.
    EXPECT_EQ(rig.vt.shape(), "start");
}

// The end of a run: the model's release and then the display's release bytes.
// Whatever the run did, the terminal ends with the cursor shown, the colours
// reset and its start shape, and the shape goes out once, as exactly
// CSI <n> SP q (never the answer's own text after it).
TEST(TerminalDisplayCursor, ReleaseGivesTheTerminalBackWithTheShapeSentOnce) {
    struct Case {
        const char* name;
        std::string startShape;
        bool showsCursor;       // the run showed the cursor in a shape of its own
        std::string shapeSent;  // the one shape sequence expected, or none
        std::string shapeAfter;
    };
    const std::array<Case, 4> cases = {{
        {"answered shape", "3", true, "\x1b[3 q", "3"},
        {"no answer: the usual default", "", true, "\x1b[0 q", "0"},
        {"shape never changed", "3", false, "", "start"},
        {"never changed, no answer", "", false, "", "start"},
    }};
    for (const Case& c : cases) {
        Rig rig(withStartShape(c.startShape));
        rig.screen.setColors(14, 1);
        rig.screen.writeText("x");
        if (c.showsCursor) rig.screen.showCursor(4, 7);
        // Counted after the run, so the shape sent while the cursor was shown does not count
        // towards the one expected at the end.
        const std::size_t before = rig.frameCount();
        rig.screen.releaseScreen();
        std::string end;
        // The end of the run is made of two parts, the frames from the model's release and the
        // bytes returned by the display. They are joined because the test does not care which of
        // them carries the shape.
        for (std::size_t i = before; i < rig.frameCount(); ++i) end += rig.output.frames[i];
        const std::string release = rig.display.releaseBytes();
        // releaseBytes() returns its bytes to the caller, so the test has to pass them to the
        // terminal itself.
        rig.vt.feed(release);
        end += release;
        std::size_t shapes = 0;
        // Counts shape sequences by their ending, SP q. The only text written is "x", so no
        // ordinary output can match.
        for (auto at = end.find(" q"); at != std::string::npos; at = end.find(" q", at + 1)) {
            ++shapes;
        }
        EXPECT_EQ(shapes, c.shapeSent.empty() ? 0u : 1u) << c.name << ": " << end;
        if (!c.shapeSent.empty()) {
            EXPECT_NE(end.find(c.shapeSent), std::string::npos) << c.name << ": " << end;
        }
        EXPECT_TRUE(rig.vt.errors().empty()) << c.name;
        EXPECT_TRUE(rig.vt.visible()) << c.name;
        EXPECT_EQ(rig.vt.shape(), c.shapeAfter) << c.name;
        // The pen is checked by writing with it: a letter put in cell 1,1 shows the terminal's own
        // colours just when the release has reset them.
        rig.vt.setCursor(1, 1);
        rig.vt.feed("z");
        EXPECT_EQ(rig.vt.at(1, 1).pen, VtEmulator::Pen{}) << c.name;
        // A second call has nothing left to undo and returns no bytes, so releasing twice does not
        // disturb the terminal.
        EXPECT_EQ(rig.display.releaseBytes(), "") << c.name << ": given back twice";
    }
}

TEST(TerminalDisplayCursor, StartsFromTheTerminalsCursorPositionAndKeepsWhatItShows) {
    Rig rig(startingAt(10, 30));
    // Fills the terminal with "#", so a cell the display touches without need can be told from one
    // it left alone.
    rig.vt.scribble();
    rig.screen.writeText("here");
    for (int r = 1; r <= 25; ++r) {
        for (int c = 1; c <= 80; ++c) {
            // The four letters of "here" take columns 30 to 33 of row 10; the rest of the terminal
            // must still hold what it showed before.
            if (r != 10 || c < 30 || c > 33) {
                ASSERT_EQ(rig.vt.at(r, c).glyph, U'#') << r << "," << c;
            }
        }
    }
    EXPECT_EQ(rig.vt.at(10, 30).glyph, U'h');
    EXPECT_EQ(rig.vt.at(10, 33).glyph, U'e');
    EXPECT_EQ(rig.lastFrame().find("\x1b[10;30H"), std::string::npos) << "no move needed";
}

TEST(TerminalDisplayCursor, MovingPastCellsNeverWrittenLeavesThemAsTheyWere) {
    Rig rig(startingAt(10, 30));
    rig.vt.scribble();
    rig.screen.writeText("ab");
    // Skips columns 32 and 33, which the display has never drawn. It has to get past them with a
    // cursor move, since writing the model's blanks there would wipe out what the terminal shows.
    rig.screen.moveCursor(10, 34);
    rig.screen.writeChar('c');
    EXPECT_EQ(rig.vt.at(10, 32).glyph, U'#');
    EXPECT_EQ(rig.vt.at(10, 33).glyph, U'#');
    EXPECT_EQ(rig.vt.at(10, 34).glyph, U'c');
}

TEST(TerminalDisplayWrap, TextEndingInTheLastColumnIsRepositionedExplicitly) {
    for (int rows : {24, 25, 30}) {
        Rig rig(sized(rows, 80));
        rig.screen.clearScreen();
        // Six of the eight letters fit into columns 75 to 80, so "gh" belongs in row 4. The
        // terminal's own pending wrap must not put it anywhere else.
        rig.screen.locate(3, 75);
        rig.screen.writeText("abcdefgh");  // wraps after "abcdef"
        rig.screen.locate(24, 71);
        rig.screen.writeText("0123456789");  // ends in the terminal's last cell on 80x24
        rig.screen.showCursor(7, 7);
        rig.expectMirrors(rows, 80);
        // After a glyph in the bottom right cell, a wrap would scroll the whole terminal and lose
        // its top row. This must not happen at any of the three heights.
        EXPECT_EQ(rig.vt.scrolls(), 0) << rows;
    }
}

TEST(TerminalDisplayScroll, TheTerminalScrollsTheAreaAndKeepsTheRowsBelow) {
    for (int rows : {24, 25, 30}) {
        Rig rig(sized(rows, 80));
        rig.screen.setColors(14, 1);
        rig.screen.clearScreen();
        // The labels occupy the row below the scroll area. They must stay in place while the rows
        // above move, which is why the terminal has to scroll a region and not the whole display.
        rig.screen.toggleKeyLabels();
        for (int line = 1; line <= 24; ++line) {
            rig.screen.printText("Line " + std::to_string(line) +
                                 " of the text, long enough to matter");
        }
        const std::size_t before = rig.vt.regionScrolls();
        rig.screen.printText("one more line");
        // A long line takes about 42 bytes, so drawing just two of them again would break the
        // limit. It leaves room for the scroll sequences and the new text.
        EXPECT_LT(rig.lastFrame().size(), 60u) << rows;
        {
            // Both lines are in the model before the display is asked to present, so it has to
            // recognise the movement from the combined result.
            TextScreen::Batch twoLines(rig.screen);
            rig.screen.printText("two");
            rig.screen.printText("lines");
        }
        EXPECT_LT(rig.lastFrame().size(), 60u) << rows;
        // The byte limit alone does not tell how the rows moved; the emulator's count confirms
        // that it was by scrolling a region.
        EXPECT_GT(rig.vt.regionScrolls(), static_cast<int>(before)) << rows;
        rig.expectMirrors(rows, 80);
        EXPECT_EQ(rig.vt.scrolls(), 0) << rows;
    }
}

// A terminal clamps a move to row 25 to its last row, so anything sent for the label row would
// land on row 24 and overwrite it. The mirror check would find it there.
TEST(TerminalDisplaySize, RowTwentyFiveIsNotDrawnOnTwentyFourRows) {
    Rig rig(sized(24, 80));
    rig.screen.clearScreen();
    rig.screen.writeText("top");
    rig.screen.locate(25, 1);
    rig.screen.writeText("key-label row");
    rig.screen.toggleKeyLabels();
    rig.screen.showCursor(7, 7);
    rig.expectMirrors(24, 80);
    EXPECT_EQ(rig.vt.scrolls(), 0);
    EXPECT_EQ(rig.vt.at(1, 1).glyph, U't');
    // The model's cursor is in row 25, which this terminal lacks, so it is parked in the last row.
    EXPECT_EQ(rig.vt.row(), 24);
}

TEST(TerminalDisplaySize, ColumnsBeyondANarrowTerminalAreNotDrawn) {
    Rig rig(sized(25, 60));
    rig.screen.clearScreen();
    // Of the 75 letters only the first 60 may go out: the terminal would wrap the other 15 into
    // the row below.
    rig.screen.printText(Text(75, 'w'));
    rig.screen.writeText("second");
    rig.expectMirrors(25, 60);
    EXPECT_EQ(rig.vt.scrolls(), 0);
}

// A terminal with room to the right of the grid and below it. Those cells belong to no model cell,
// so they need checks of their own.
class TerminalDisplayLarger : public ::testing::Test {
protected:
    static constexpr int kRows = 40;
    static constexpr int kColumns = 120;

    // With "#" everywhere at the start, a cell outside the grid is found blank just if the display
    // has cleared it.
    void SetUp() override { rig.vt.scribble(); }

    // Looks at the cells right of column 80 and below row 25, and skips the grid, which
    // expectMirrors covers.
    void expectOutsideBlankInDefaultColors() const {
        for (int r = 1; r <= kRows; ++r) {
            for (int c = 1; c <= kColumns; ++c) {
                if (r <= TextScreen::kHeight && c <= TextScreen::kWidth) {
                    continue;
                }
                const VtEmulator::VtCell& cell = rig.vt.at(r, c);
                ASSERT_EQ(cell.glyph, U' ') << r << "," << c;
                ASSERT_EQ(cell.pen.background, VtEmulator::kDefault) << r << "," << c;
            }
        }
    }

    Rig rig{sized(kRows, kColumns)};
};

TEST_F(TerminalDisplayLarger, FirstClearBlanksOutsideTheGridInDefaultColors) {
    rig.screen.writeText("before");
    EXPECT_EQ(rig.vt.at(30, 100).glyph, U'#') << "nothing is cleared before the first clear";
    rig.screen.setColors(14, 1);
    rig.screen.clearScreen();
    // The grid was cleared to blue, yet the border must have the default background. Where erasing
    // uses the current colour, one erase of the whole display in blue would colour the border too.
    expectOutsideBlankInDefaultColors();
    rig.expectMirrors(kRows, kColumns);
}

TEST_F(TerminalDisplayLarger, LaterClearsLeaveTheOutsideAlone) {
    rig.screen.clearScreen();
    rig.screen.setColors(7, 1);
    rig.screen.clearScreen();
    // ESC [ 2 J erases the entire terminal, so after the colour change it would spread the new
    // blue beyond the grid. A later clear has to limit itself to the grid's cells.
    EXPECT_EQ(rig.lastFrame().find("\x1b[2J"), std::string::npos);
    expectOutsideBlankInDefaultColors();
    rig.expectMirrors(kRows, kColumns);
}

TEST_F(TerminalDisplayLarger, RepaintBlanksTheOutsideAgainAndRedrawsTheGrid) {
    rig.screen.setColors(14, 1);
    rig.screen.clearScreen();
    rig.screen.printText("some text");
    // Overwrites the terminal behind the display's back. The display still believes its last
    // output is there, and comparing with that would find nothing to draw, which is what repaint()
    // is for.
    rig.vt.scribble();
    rig.display.repaint(rig.screen);
    // repaint() was called on the display directly, past the presenter that flushes after each
    // presentation, so the flush has to be made here.
    rig.display.flush();
    expectOutsideBlankInDefaultColors();
    rig.expectMirrors(kRows, kColumns);
}

TEST(TerminalDisplayRepaint, RedrawsEveryCellAndTheCursorAfterTheTerminalLostThem) {
    Rig rig;
    rig.screen.setColors(14, 1);
    rig.screen.clearScreen();
    rig.screen.printText("line one");
    rig.screen.setColors(6, 0);
    rig.screen.writeText("line two");
    rig.screen.showCursor(4, 7);
    rig.vt.scribble();
    // Hides the cursor, resets its shape, moves it and sets blinking red. Besides the cells,
    // whatever the display remembers about cursor and colours is now wrong and has to be sent
    // again.
    rig.vt.feed("\x1b[?25l\x1b[0 q\x1b[12;40H\x1b[5;31m");
    rig.display.repaint(rig.screen);
    rig.display.flush();
    rig.expectMirrors(25, 80);
    // The block asked for by showCursor(4, 7) before the loss, not the default shape fed in
    // meanwhile.
    EXPECT_EQ(rig.vt.shape(), "2");
}

TEST(TerminalDisplayRepaint, AfterTheTerminalGrewTheNewlyVisibleCellsAreDrawn) {
    VtEmulator vt(25, 80);
    TerminalOutputs out(vt);
    // The emulator has its full 25 by 80 cells from the start while the display is told 24 by 70,
    // so growing is just a matter of telling the display. Rig gives both the same size and cannot
    // set this up.
    TerminalDisplay display(out, sized(24, 70));
    TextScreen screen;
    screen.initScreen(1, 1);
    screen.setPresenter(&display.presenter());
    screen.clearScreen();
    screen.writeText(Text(80, 'r'));
    screen.locate(25, 1);
    screen.writeText("labels");
    EXPECT_NE(vt.at(25, 1).glyph, U'l');

    // The new size has to be known before the repaint, or row 25 and columns 71 to 80 would be
    // left out again. The flush comes last and sends the result.
    display.resize(25, 80);
    display.repaint(screen);
    display.flush();
    expectTerminalShows(screen, vt, 25, 80);
}

TEST(TerminalDisplayCost, AFullClearCostsFarLessThanItsCells) {
    struct Case {
        int rows;
        int columns;
        bool keyLabels;
        std::size_t most;
    };
    const std::array<Case, 4> cases = {{
        {25, 80, false, 40},  // one erase of the display
        {25, 80, true, 120},  // plus the key labels
        {24, 80, false, 40},
        {40, 120, false, 400},  // each grid row erased on its own
    }};
    for (const Case& c : cases) {
        Rig rig(sized(c.rows, c.columns));
        // Two and a half rows of text, so the clear has something to remove.
        rig.screen.writeText(Text(200, 'x'));
        if (c.keyLabels) {
            rig.screen.toggleKeyLabels();
        }
        rig.screen.setColors(14, 1);
        rig.screen.clearScreen();
        // The grid has 2000 cells, so these limits rule out writing blanks one by one. On the
        // larger terminal, 400 bytes over 25 rows leave 16 for each row's position and erase.
        EXPECT_LE(rig.lastFrame().size(), c.most) << c.rows << "x" << c.columns;
        rig.expectMirrors(c.rows, c.columns);
    }
}

// Blanks over text go out as one erase exactly where it is shorter than the
// blanks themselves; short of the row's end the cursor must move past it too.
TEST(TerminalDisplayCost, BlanksAreErasedWhereTheEraseIsShorter) {
    // The cases lie on both sides of the break-even points. An erase ESC [ n X takes 4 bytes for a
    // one-digit count, so 5 blanks up to the row's end are worth it and 4 are not.
    struct Case {
        int count;
        bool toRowEnd;
        bool erased;
    };
    const std::array<Case, 6> cases = {{
        {2, true, false},
        {4, true, false},  // ESC [ 4 X: as long as the blanks
        {5, true, true},
        {8, false, false},  // ESC [ 8 X, then ESC [ 8 C
        {9, false, true},
        {20, false, true},
    }};
    for (const Case& c : cases) {
        Rig rig;
        rig.screen.clearScreen();
        rig.screen.writeText(Text(TextScreen::kWidth, 'x'));
        // A run of 5 to the row's end starts at 80 - 5 + 1 = 76 and covers columns 76 to 80. The
        // other runs start at column 10, and even the longest, 20, ends at 29, well inside the
        // row.
        const int first = c.toRowEnd ? TextScreen::kWidth - c.count + 1 : 10;
        rig.screen.locate(1, first);
        rig.screen.writeText(Text(static_cast<std::size_t>(c.count), ' '));
        const std::string erase = "\x1b[" + std::to_string(c.count) + "X";
        // Inside the row the erase and the move past it are weighed together: for 9 blanks 4 + 4 =
        // 8 bytes are shorter, for 8 they are just equal, and for 20 it is 5 + 5 = 10 bytes.
        EXPECT_EQ(rig.lastFrame().find(erase) != std::string::npos, c.erased)
            << c.count << (c.toRowEnd ? " to the row's end" : " inside the row");
        rig.expectMirrors(25, 80);
    }
}

TEST(TerminalDisplayFrames, EveryPresentationIsAtMostOneFrame) {
    Rig rig;
    rig.screen.clearScreen();
    for (int i = 0; i < 30; ++i) {
        rig.screen.printText("Prompt number " + std::to_string(i) + ": ");
    }
    rig.screen.showCursor(7, 7);
    rig.screen.hideCursor();
    EXPECT_LE(rig.frameCount(), static_cast<std::size_t>(rig.counter.presents));
    // A presentation that changes nothing visible writes no frame. One such case is allowed for;
    // more would mean that a visible change was not sent when it was presented.
    EXPECT_GE(rig.frameCount(), static_cast<std::size_t>(rig.counter.presents) - 1);
}

// Between two waits the program may draw a whole page or a single echo:
// whatever it did goes out in one write when it is about to wait, nothing
// before, and after each wait the terminal shows what the model holds.
TEST(TerminalDisplayFrames, EverythingBetweenTwoWaitsGoesOutInOneWrite) {
    using Step = void (*)(TextScreen&);
    struct Case {
        const char* name;
        Step between;
        std::size_t writes;  // 1, or 0 when nothing visible changed
    };
    const std::array<Case, 6> cases = {{
        {"page with its first prompt",
         [](TextScreen& s) {
             s.setColors(14, 1);
             s.clearScreen();
             s.locate(2, 33);
             s.printText("TAV Configuration");
             s.newLine();
             for (int row = 5; row <= 19; ++row) {
                 s.locate(row, 19);
                 s.printText("Prompt " + std::to_string(row) + " ");
             }
             s.locate(5, 34);
             s.writeText("? ");
             s.showCursor(7, 7);
         },
         1},
        {"echo of a key",
         [](TextScreen& s) {
             TextScreen::Batch echo(s);
             s.hideCursor();
             s.writeChar('a');
             s.showCursor(7, 7);
         },
         1},
        {"a paste of keys",
         [](TextScreen& s) {
             for (char c : std::string("bcdefgh")) {
                 // Each key has a batch of its own, so the seven keys make seven presentations,
                 // which still have to leave in a single write.
                 TextScreen::Batch echo(s);
                 s.hideCursor();
                 s.writeChar(static_cast<std::uint8_t>(c));
                 s.showCursor(7, 7);
             }
         },
         1},
        {"Enter, the next prompt",
         [](TextScreen& s) {
             s.hideCursor();
             s.newLine();
             s.locate(6, 19);
             s.printText("Next ? ");
             s.showCursor(4, 7);
         },
         1},
        {"nothing changed", [](TextScreen& s) { s.showCursor(4, 7); }, 0},
        {"scrolled off the bottom",
         [](TextScreen& s) {
             s.locate(24, 1);
             for (int i = 0; i < 3; ++i) {
                 s.printText("line " + std::to_string(i));
                 s.newLine();
             }
         },
         1},
    }};
    Rig rig;
    // Turns off the flush after each presentation, so the flush in the loop below stands for the
    // program's one wait.
    rig.counter.waitAfterEach = false;
    for (const Case& c : cases) {
        const std::size_t before = rig.frameCount();
        const int presentsBefore = rig.counter.presents;
        c.between(rig.screen);
        EXPECT_EQ(rig.frameCount(), before) << c.name << ": written before the wait";
        rig.display.flush();  // the wait
        EXPECT_EQ(rig.frameCount() - before, c.writes)
            << c.name << " (" << rig.counter.presents - presentsBefore << " presentations)";
        rig.expectMirrors(25, 80);
    }
}

// The scroll area as the terminal shows it, row by row.
std::vector<VtEmulator::VtCell> areaShown(const VtEmulator& vt, int rows, int columns) {
    std::vector<VtEmulator::VtCell> cells;
    // The rows below the scroll area are left out because they stay put when the area scrolls; on
    // a 20-row terminal the list ends at row 20.
    for (int row = 1; row <= std::min(rows, TextScreen::kScrollBottom); ++row) {
        for (int column = 1; column <= columns; ++column) cells.push_back(vt.at(row, column));
    }
    return cells;
}

// How many cells changed because the area's rows moved up by one to three
// rows, with nothing else changed in the rows that stayed; 0 if they did not.
int cellsMovedUp(const std::vector<VtEmulator::VtCell>& before,
                 const std::vector<VtEmulator::VtCell>& after, int columns) {
    // The cells arrive as one flat list, row after row, so the width given here must be the one
    // the list was made with.
    const int rows = static_cast<int>(after.size()) / columns;
    // Tries a shift of one row first, then two, then three, and takes the first that fits.
    for (int k = 1; k <= 3 && k < rows; ++k) {
        const auto at = [columns](int row, int column) {
            return static_cast<std::size_t>(row * columns + column);
        };
        bool shifted = true;
        int changed = 0;
        // Compares row 0 now with row k before, and so on. With 24 rows and a shift of 1, rows 0
        // to 22 are set against the old rows 1 to 23. The last k rows are not compared, since new
        // content has come in there.
        for (int row = 0; row + k < rows && shifted; ++row) {
            for (int column = 0; column < columns; ++column) {
                if (after[at(row, column)] != before[at(row + k, column)]) {
                    shifted = false;
                    break;
                }
                // Counts the cells that look different from before in the same place. A blank that
                // moved onto a blank would cost nothing to draw again and is not counted.
                if (after[at(row, column)] != before[at(row, column)]) ++changed;
            }
        }
        // An area of identical rows matches any shift although nothing moved, so at least one cell
        // has to have changed.
        if (shifted && changed > 0) return changed;
    }
    return 0;
}

// Random operations on every kind of terminal size: after each one the
// terminal must show exactly what the model holds, and rows that moved were
// scrolled, not drawn again.
TEST(TerminalDisplayMirror, RandomOperationsKeepTheTerminalInStep) {
    // Counts the steps on which the byte check applied. Without the test for more than zero at the
    // end, the check could pass without having run once.
    int scrollsSeen = 0;
    struct Size {
        int rows;
        int columns;
        bool trueColor;
    };
    const std::array<Size, 5> sizes = {
        {{25, 80, false}, {24, 80, false}, {30, 100, false}, {25, 80, true}, {20, 70, false}}};
    for (const Size& size : sizes) {
        // Seeded from the size, so a failing step can be reached again by a new run. Both 25 by 80
        // entries get the seed 25080 and thus go through the same operations, once with true
        // colour and once without.
        std::mt19937 random(static_cast<unsigned>(size.rows * 1000 + size.columns));
        const auto pick = [&random](int low, int high) {
            return std::uniform_int_distribution<int>(low, high)(random);
        };
        DisplayOptions options = sized(size.rows, size.columns);
        options.trueColor = size.trueColor;
        options.startRow = 5;
        options.startColumn = 7;
        Rig rig(options);
        rig.screen.clearScreen();
        for (int step = 0; step < 600; ++step) {
            const std::vector<VtEmulator::VtCell> before =
                areaShown(rig.vt, size.rows, size.columns);
            const std::size_t framesBefore = rig.frameCount();
            // Numbers 10 and 11 have no case of their own and fall to the default, so writing a
            // single character is twice as likely as any other operation.
            switch (pick(0, 11)) {
                case 0:
                    rig.screen.setColors(pick(0, 31), pick(0, 15));
                    break;
                case 1:
                    rig.screen.locate(pick(1, 24), pick(1, 80));
                    break;
                case 2:
                    // The range goes one past the grid's width: column 81 is the state after the
                    // last column was written. Row 25 puts the cursor below the scroll area.
                    rig.screen.moveCursor(pick(1, 25), pick(1, 81));
                    break;
                case 3:
                    rig.screen.newLine();
                    break;
                case 4:
                    rig.screen.printSpaces(pick(0, 100));
                    break;
                case 5:
                    // One chance in nine on top of one in twelve, so a clear comes about once in
                    // 108 steps. More would leave little text on the screen to scroll.
                    if (pick(0, 8) == 0) {
                        rig.screen.clearScreen();
                    }
                    break;
                case 6:
                    rig.screen.toggleKeyLabels();
                    break;
                case 7:
                    rig.screen.showCursor(pick(0, 12), 12);
                    break;
                case 8:
                    rig.screen.hideCursor();
                    break;
                case 9: {
                    Text text;
                    for (int k = pick(0, 90); k > 0; --k) {
                        // Takes in the whole byte range, so control bytes and glyphs outside ASCII
                        // turn up in the middle of wraps and scrolls.
                        text += static_cast<char>(pick(0, 255));
                    }
                    if (pick(0, 1) == 1) {
                        rig.screen.printText(text);
                    } else {
                        rig.screen.writeText(text);
                    }
                    break;
                }
                default:
                    rig.screen.writeChar(static_cast<std::uint8_t>(pick(0, 255)));
                    break;
            }
            rig.expectMirrors(size.rows, size.columns);
            // The 30 by 100 terminal gets the mirror check alone; the cost of scrolling is
            // measured where the terminal is no wider than the grid.
            if (size.columns <= TextScreen::kWidth) {
                std::size_t bytes = 0;
                for (std::size_t i = framesBefore; i < rig.frameCount(); ++i) {
                    bytes += rig.output.frames[i].size();
                }
                const std::vector<VtEmulator::VtCell> after =
                    areaShown(rig.vt, size.rows, size.columns);
                const int moved = cellsMovedUp(before, after, size.columns);
                // Redrawn, every moved cell costs a byte at least; scrolled,
                // only the rows brought in are drawn (a few bytes a cell).
                if (moved > 1200) {
                    ++scrollsSeen;
                    // Fewer bytes than moved cells cannot be reached by drawing them again. The
                    // threshold of 1200 equals 15 full rows of 80, enough that the rows brought in
                    // do not use up the allowance.
                    EXPECT_LT(bytes, static_cast<std::size_t>(moved)) << "rows moved, redrawn";
                }
            }
            // A failed ASSERT in expectMirrors ends just that helper, so the loop has to stop
            // here. It adds the step and the size, without which a failure among the random steps
            // could not be placed.
            if (::testing::Test::HasFatalFailure() || ::testing::Test::HasNonfatalFailure()) {
                FAIL() << "after step " << step << " on " << size.rows << "x" << size.columns;
            }
        }
    }
    EXPECT_GT(scrollsSeen, 0) << "no step moved the rows";
}

}  // namespace
}  // namespace tav

namespace tav {
namespace {

// Where the terminal does not erase in colour (GNU screen, tmux under TERM=screen).
DisplayOptions withoutColorErase(std::optional<std::string> repeat = std::nullopt) {
    DisplayOptions options;
    // Rig passes the same setting to the emulator, so erased cells there do not take the current
    // background either.
    options.eraseInColor = false;
    options.repeat = std::move(repeat);
    return options;
}

// A terminfo string: the character itself, then ESC [, the count less one, and b, which repeats
// the character just written. For 80 blanks that gives one blank and ESC [ 79 b, 6 bytes in place
// of 80.
constexpr std::string_view kXtermRepeat = "%p1%c\x1b[%p2%{1}%-%db";

TEST(TerminalDisplayWithoutColorErase, EveryCellOfABlueClearIsBlue) {
    for (const bool withRepeat : {false, true}) {
        SCOPED_TRACE(withRepeat);
        Rig rig(withoutColorErase(withRepeat ? std::optional<std::string>(kXtermRepeat)
                                             : std::nullopt));
        rig.vt.scribble();
        rig.screen.setColors(14, 1);
        rig.screen.clearScreen();
        rig.screen.locate(3, 10);
        rig.screen.printText(Text("File #1 name "));
        rig.screen.locate(24, 1);
        rig.screen.printText(Text("scrolled"));
        // A new line in row 24 scrolls the area. On this terminal the row brought in does not turn
        // blue by itself, so the display has to paint it.
        rig.screen.newLine();
        rig.screen.printText(Text("again"));
        rig.screen.newLine();
        rig.expectMirrors(25, 80);
        for (int r = 1; r <= 24; ++r) {
            for (int c = 1; c <= 80; ++c) {
                // The mirror check compares with the model; this one pins the colour itself,
                // background 44 for PC blue 1, from the first row to the last one of the scroll
                // area.
                ASSERT_EQ(rig.vt.at(r, c).pen.background, 44) << r << "," << c;
            }
        }
    }
}

TEST(TerminalDisplayWithoutColorErase, RepeatMakesTheBlanksCheap) {
    auto bytesForBlueClear = [](DisplayOptions options) {
        Rig rig(std::move(options));
        rig.screen.setColors(14, 1);
        rig.screen.clearScreen();
        std::size_t total = 0;
        // Adds up all frames, so the cost cannot hide in one sent before the clear.
        for (const auto& frame : rig.output.frames) total += frame.size();
        return total;
    };
    const std::size_t plain = bytesForBlueClear(withoutColorErase());
    const std::size_t repeated = bytesForBlueClear(withoutColorErase(std::string(kXtermRepeat)));
    // Without erase or repeat, each of the 2000 cells needs at least a byte of its own. With
    // repeat the limit is 20 bytes a row, enough for a position and a repeated blank.
    EXPECT_GE(plain, 25u * 80u);
    EXPECT_LT(repeated, 25u * 20u);
}

TEST(TerminalDisplayWithoutColorErase, DefaultColorsAreStillErased) {
    Rig rig(withoutColorErase());
    rig.screen.clearScreen();  // grey on black: the terminal's own colours
    // An erase that ignores the current colour still gives the right result when the terminal's
    // own colours are wanted, so the short way stays open here.
    EXPECT_NE(rig.lastFrame().find("\x1b[2J"), std::string::npos) << rig.lastFrame();
    EXPECT_LT(rig.lastFrame().size(), 20u);
    rig.expectMirrors(25, 80);
}

TEST(TerminalDisplayCursor, LinuxConsoleSizesInsteadOfShapes) {
    DisplayOptions options;
    // The sequences come from the profile for a terminal of type "linux", so the choice made there
    // is tested along with the display's use of it.
    options.shapes = profileFor(TerminalFacts{"linux", false, false, {}}, std::nullopt).shapes;
    Rig rig(options);
    rig.screen.showCursor(7, 7);
    EXPECT_EQ(rig.vt.shape(), "linux 2");  // underline
    rig.screen.showCursor(4, 7);
    EXPECT_EQ(rig.vt.shape(), "linux 4");  // lower half
    const std::string release = rig.display.releaseBytes();
    // The Linux console takes its cursor size from ESC [ ? n c, where 0 stands for the default, so
    // this is what the release has to send in place of a shape.
    EXPECT_NE(release.find("\x1b[?0c"), std::string::npos);
    EXPECT_EQ(release.find(" q"), std::string::npos);
    // No text was written in this test, so SP q in a frame could come from a shape sequence alone.
    for (const auto& frame : rig.output.frames) EXPECT_EQ(frame.find(" q"), std::string::npos);
}

TEST(TerminalDisplayCursor, TakesItsCellsForegroundColorWhereTheTerminalCan) {
    DisplayOptions options;
    // Terminfo strings again: %p1%s is replaced by the colour as text. PC yellow 14 is FF FF 55 in
    // the palette, so the emulator receives 12;#ffff55.
    options.cursorColorSet = "\x1b]12;%p1%s\a";
    options.cursorColorReset = "\x1b]112\a";
    Rig rig(options);
    rig.screen.setColors(14, 1);
    rig.screen.clearScreen();
    rig.screen.writeText(Text("ab"));
    rig.screen.showCursor(7, 7);
    ASSERT_EQ(rig.vt.oscs(), (std::vector<std::string>{"12;#ffff55"}));
    rig.screen.hideCursor();
    rig.screen.showCursor(4, 7);
    EXPECT_EQ(rig.vt.oscs().size(), 1u);  // the same colour is not sent again
    rig.screen.setColors(7, 0);
    // Gives cell 1,3 the default colours. Writing moves the cursor on to column 4, so it has to be
    // brought back before it is shown on that cell.
    rig.screen.writeChar(' ');
    rig.screen.moveCursor(1, 3);
    rig.screen.showCursor(7, 7);
    EXPECT_EQ(rig.vt.oscs().back(), "112");  // grey on black: the terminal's own
    // Already the terminal's own: the release need not say so again.
    EXPECT_EQ(rig.display.releaseBytes().find("\x1b]112\a"), std::string::npos);

    // Here the last colour sent is still yellow when the run ends. Although the cursor is hidden
    // by then, the release has to give the terminal its own cursor colour back.
    Rig yellow(options);
    yellow.screen.setColors(14, 1);
    yellow.screen.clearScreen();
    yellow.screen.showCursor(7, 7);
    yellow.screen.hideCursor();
    EXPECT_NE(yellow.display.releaseBytes().find("\x1b]112\a"), std::string::npos);

    // With the default options there are no cursor colour strings, so neither the frames nor the
    // release may contain a sequence that starts with ESC ].
    Rig plain;
    plain.screen.setColors(14, 1);
    plain.screen.writeText(Text("ab"));
    plain.screen.showCursor(7, 7);
    EXPECT_TRUE(plain.vt.oscs().empty());
    EXPECT_EQ(plain.display.releaseBytes().find("\x1b]"), std::string::npos);
}

}  // namespace
}  // namespace tav
