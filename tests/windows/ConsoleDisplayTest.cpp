// The pure parts of the console display and host: which cells a frame writes,
// the cursor's size for the two shapes, the glyphs, the run's input mode and
// the control events that end a run. What Wine's console in a terminal shows
// of these is checked end to end; the rest here.
#include <gtest/gtest.h>

#include <windows.h>

#include "windows/ConsoleDisplay.h"
#include "windows/ControlEvents.h"
#include "windows/WindowsConsole.h"

namespace tav {
namespace {

ShownCells shownAs(const TextScreen& screen) {
    ShownCells shown{};
    for (int row = 1; row <= TextScreen::kHeight; ++row) {
        for (int column = 1; column <= TextScreen::kWidth; ++column) {
            shown[static_cast<std::size_t>((row - 1) * TextScreen::kWidth + column - 1)] =
                screen.cell(row, column);
        }
    }
    return shown;
}

TEST(ConsoleDisplayFrame, OnlyTheChangedCellsAreWritten) {
    TextScreen screen;
    const ShownCells before = shownAs(screen);
    EXPECT_EQ(changedRectangle(before, screen, 25), std::nullopt);

    screen.locate(3, 10);
    screen.writeChar('a');
    EXPECT_EQ(changedRectangle(before, screen, 25), (CellRectangle{3, 10, 3, 10}));

    screen.locate(7, 2);
    screen.writeChar('b');
    screen.locate(5, 40);
    screen.writeChar('c');
    EXPECT_EQ(changedRectangle(before, screen, 25), (CellRectangle{3, 2, 7, 40}));
}

TEST(ConsoleDisplayFrame, ACellWrittenWithItsOwnValueIsNotWritten) {
    TextScreen screen;
    const ShownCells before = shownAs(screen);
    screen.locate(4, 4);
    screen.writeChar(' ');
    EXPECT_EQ(changedRectangle(before, screen, 25), std::nullopt);
    screen.setColors(14, 1);
    screen.locate(4, 4);
    screen.writeChar(' ');
    EXPECT_EQ(changedRectangle(before, screen, 25), (CellRectangle{4, 4, 4, 4}));
}

TEST(ConsoleDisplayFrame, UnknownCellsAreWrittenAndHiddenRowsAreNot) {
    const TextScreen screen;
    const ShownCells unknown{};
    EXPECT_EQ(changedRectangle(unknown, screen, 25), (CellRectangle{1, 1, 25, 80}));
    EXPECT_EQ(changedRectangle(unknown, screen, 24), (CellRectangle{1, 1, 24, 80}));
}

TEST(ConsoleDisplayCursor, TheTwoShapesHaveTheirSizes) {
    EXPECT_EQ(cursorSizePercent({7, 7, false}), 13);   // overwrite: a thin underline
    EXPECT_EQ(cursorSizePercent({4, 7, false}), 50);   // insert: half a cell
    EXPECT_EQ(cursorSizePercent({0, 7, false}), 100);  // a block
    EXPECT_EQ(cursorSizePercent({7, 4, false}), 13);   // never less than a line
}

TEST(ConsoleDisplayGlyphs, BytesShowTheirCodePageGlyphs) {
    EXPECT_EQ(glyphUnit('A'), L'A');
    EXPECT_EQ(glyphUnit(0x01), L'\u263A');
    EXPECT_EQ(glyphUnit(0x82), L'\u00E9');
    EXPECT_EQ(glyphUnit(0xB0), L'\u2591');
    EXPECT_EQ(glyphUnit(0x00), L' ');
    EXPECT_EQ(glyphUnit(0xFF), L'\u00A0');  // shown blank
}

// Ctrl-C must come as a key: processed input, line input and echo are off.
TEST(ConsoleInputMode, CtrlCIsAKeyAndNothingIsEchoed) {
    const unsigned long asFound = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                  ENABLE_MOUSE_INPUT | ENABLE_INSERT_MODE | ENABLE_QUICK_EDIT_MODE |
                                  ENABLE_EXTENDED_FLAGS | ENABLE_VIRTUAL_TERMINAL_INPUT;
    const unsigned long running = runInputMode(asFound);
    EXPECT_EQ(running & (ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT), 0u);
    EXPECT_EQ(running & (ENABLE_MOUSE_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT), 0u);
    EXPECT_NE(running & ENABLE_WINDOW_INPUT, 0u);
    EXPECT_NE(running & ENABLE_QUICK_EDIT_MODE, 0u);
    EXPECT_EQ(runInputMode(ENABLE_EXTENDED_FLAGS) & ENABLE_QUICK_EDIT_MODE, 0u);
}

// A closed window and log-off end the run as a hang-up (129), shutdown as a
// termination (143); the breaks are keys, not endings. Wine's console in a
// terminal cannot send these events.
TEST(ConsoleControlEvents, EndingsHaveTheirSignals) {
    EXPECT_EQ(stopSignalOfControlEvent(CTRL_CLOSE_EVENT), 1);
    EXPECT_EQ(stopSignalOfControlEvent(CTRL_LOGOFF_EVENT), 1);
    EXPECT_EQ(stopSignalOfControlEvent(CTRL_SHUTDOWN_EVENT), 15);
    EXPECT_EQ(stopSignalOfControlEvent(CTRL_C_EVENT), std::nullopt);
    EXPECT_EQ(stopSignalOfControlEvent(CTRL_BREAK_EVENT), std::nullopt);
}

}  // namespace
}  // namespace tav
