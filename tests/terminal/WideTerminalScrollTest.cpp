// On a terminal wider than the grid a scroll of the scroll area must not fill
// the cells beside the grid with the page's background.
#include <gtest/gtest.h>

#include <string>

#include "console/TextScreen.h"
#include "support/VtEmulator.h"
#include "terminal/TerminalDisplay.h"

namespace tav {
namespace {

using test::VtEmulator;

// Background colour erase as xterm and tmux do it: erased and scrolled-in
// cells take the pen's background.
class EmulatedTerminal : public TerminalOutput {
public:
    EmulatedTerminal(int rows, int columns) : vt(rows, columns) { vt.scribble(); }
    void writeFrame(std::string_view bytes) override { vt.feed(bytes); }
    VtEmulator vt;
};

TEST(WideTerminalScroll, ScrollKeepsTheCellsBesideTheGridInDefaultColors) {
    constexpr int kRows = 30;
    constexpr int kColumns = 100;
    EmulatedTerminal terminal(kRows, kColumns);
    DisplayOptions options;
    options.terminalRows = kRows;
    options.terminalColumns = kColumns;
    TerminalDisplay display(terminal, options);
    // Every presentation followed by a wait, so each goes out at once.
    struct SentAtOnce : ScreenPresenter {
        explicit SentAtOnce(TerminalDisplay& d) : display(d) {}
        void present(TextScreen& screen) override {
            display.present(screen);
            display.flush();
        }
        TerminalDisplay& display;
    } presenter(display);
    TextScreen screen;
    screen.initScreen(1, 1);
    screen.setPresenter(&presenter);

    screen.setColors(14, 9);
    screen.clearScreen();
    for (int column = 81; column <= kColumns; ++column) {
        ASSERT_EQ(terminal.vt.at(24, column).pen.background, VtEmulator::kDefault)
            << "after the clear, column " << column;
    }
    for (int row = 1; row <= TextScreen::kScrollBottom; ++row) {
        screen.locate(row, 1);
        screen.writeText("Path to Activity log ? line " + std::to_string(row));
    }
    screen.newLine();  // runs past the scroll area's bottom row: the area scrolls

    ASSERT_TRUE(terminal.vt.errors().empty()) << terminal.vt.errors().front();
    for (int row = 1; row <= TextScreen::kHeight; ++row) {
        for (int column = 81; column <= kColumns; ++column) {
            EXPECT_EQ(terminal.vt.at(row, column).pen.background, VtEmulator::kDefault)
                << "row " << row << " column " << column;
            EXPECT_EQ(terminal.vt.at(row, column).glyph, U' ')
                << "row " << row << " column " << column;
        }
    }
}

}  // namespace
}  // namespace tav
