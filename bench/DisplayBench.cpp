// Bytes sent to the terminal, and time, for the display's common frames.
#include <benchmark/benchmark.h>

#include <string>

#include "console/TextScreen.h"
#include "terminal/TerminalDisplay.h"

namespace tav {
namespace {

// Counts what would go to the terminal; `counting` off for set-up frames.
class CountingOutput : public TerminalOutput {
public:
    void writeFrame(std::string_view bytes) override {
        if (counting) {
            bytes_ += bytes.size();
            ++frames_;
        }
    }
    bool counting = true;
    std::size_t bytes() const { return bytes_; }
    std::size_t frames() const { return frames_; }

private:
    std::size_t bytes_ = 0;
    std::size_t frames_ = 0;
};

// Each presentation followed by a wait, or (waitAfterEach off) collected
// until the benchmark's own flush, as between two waits of the program.
struct Setup : ScreenPresenter {
    explicit Setup(int rows, int columns) : display(output, options(rows, columns)) {
        screen.initScreen(1, 1);
        screen.setPresenter(this);
    }
    void present(TextScreen& model) override {
        display.present(model);
        if (waitAfterEach) display.flush();
    }
    static DisplayOptions options(int rows, int columns) {
        DisplayOptions o;
        o.terminalRows = rows;
        o.terminalColumns = columns;
        return o;
    }
    CountingOutput output;
    TerminalDisplay display;
    TextScreen screen;
    bool waitAfterEach = true;
};

void report(benchmark::State& state, const CountingOutput& output) {
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["bytes"] = static_cast<double>(output.bytes()) / iterations;
    state.counters["frames"] = static_cast<double>(output.frames()) / iterations;
}

void fillPage(TextScreen& screen) {
    for (int row = 1; row < TextScreen::kHeight; ++row) {
        screen.printText(std::string(79, static_cast<char>('A' + row)));
    }
}

// A full clear of a screen full of text, in a new colour each time.
void bmFullClear(benchmark::State& state) {
    Setup s(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    s.screen.clearScreen();  // the first clear of a larger terminal also blanks the outside
    bool yellow = false;
    for (auto _ : state) {
        state.PauseTiming();
        s.output.counting = false;
        fillPage(s.screen);
        yellow = !yellow;
        s.screen.setColors(yellow ? 14 : 7, yellow ? 1 : 0);
        s.output.counting = true;
        state.ResumeTiming();
        s.screen.clearScreen();
    }
    report(state, s.output);
}
BENCHMARK(bmFullClear)->Args({25, 80})->Args({24, 80})->Args({40, 120});

// A clear and a page of prompts as the dialogue shows them, all before one
// wait: one write.
void bmPageOfPrompts(benchmark::State& state) {
    Setup s(25, 80);
    s.waitAfterEach = false;
    for (auto _ : state) {
        s.screen.setColors(14, 1);
        s.screen.clearScreen();
        s.screen.printText("Configuration of the door program");
        s.screen.newLine();
        s.screen.setColors(7, 1);
        for (int i = 1; i <= 18; ++i) {
            s.screen.writeText("Setting number " + std::to_string(i) + " of the door: ");
            s.screen.setColors(15, 1);
            s.screen.printText("value " + std::to_string(i * 37));
            s.screen.setColors(7, 1);
        }
        s.display.flush();
    }
    report(state, s.output);
}
BENCHMARK(bmPageOfPrompts);

// A line of text printed at the bottom of a full scroll area, which scrolls.
void bmScrollOneLine(benchmark::State& state) {
    Setup s(25, 80);
    s.screen.setColors(7, 1);
    s.screen.clearScreen();
    fillPage(s.screen);
    int line = 0;
    for (auto _ : state) {
        s.screen.printText("Line " + std::to_string(++line) + " of a text file shown page by page");
    }
    report(state, s.output);
}
BENCHMARK(bmScrollOneLine);

// The line editor's echo of a typed character at the end of the text, in the
// colour already in use: hide, write, show in one presentation.
void bmEchoOneChar(benchmark::State& state) {
    Setup s(25, 80);
    s.screen.setColors(14, 1);
    s.screen.clearScreen();
    s.screen.writeText("Name: ");
    s.screen.showCursor(7, 7);
    constexpr int kFirstColumn = 7;
    constexpr int kLastColumn = 78;
    char typed = 'a';
    for (auto _ : state) {
        if (s.screen.cursorColumn() > kLastColumn) {
            // Start the line again (not counted): the editor would scroll it.
            s.output.counting = false;
            s.screen.moveCursor(1, kFirstColumn);
            typed = typed == 'z' ? 'a' : static_cast<char>(typed + 1);
            s.output.counting = true;
        }
        TextScreen::Batch echo(s.screen);
        s.screen.hideCursor();
        s.screen.writeChar(static_cast<std::uint8_t>(typed));
        s.screen.showCursor(7, 7);
    }
    report(state, s.output);
}
BENCHMARK(bmEchoOneChar);

}  // namespace
}  // namespace tav
