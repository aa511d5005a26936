#include "posix/PosixConsole.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string_view>
#include <thread>

#include <unistd.h>

#include "base/RuntimeError.h"
#include "console/TextScreen.h"

namespace tav {

namespace {

// What a crash handler sends before the saved settings: colours off, the
// cursor visible in the terminal's default shape.
constexpr std::string_view kEmergencyRestore = "\x1b[0m\x1b[?25h\x1b[0 q\r\n";
constexpr std::string_view kAskToGrow = "\x1b[8;25;80t";
constexpr auto kStartQueryTimeout = std::chrono::milliseconds(300);
constexpr auto kGrowWait = std::chrono::milliseconds(300);

bool terminalHasTrueColour() {
    const char* value = std::getenv("COLORTERM");
    const std::string_view colourTerm = value ? value : "";
    return colourTerm.find("truecolor") != std::string_view::npos ||
           colourTerm.find("24bit") != std::string_view::npos;
}

bool bigEnough(const TerminalSize& size) {
    return size.columns >= PosixConsole::kNeededColumns && size.rows >= PosixConsole::kNeededRows;
}

}  // namespace

PosixConsole::PosixConsole()
    : signals_(terminal_.fd(), terminal_.savedSettings(), kEmergencyRestore),
      stdinIsConsole_(isConsoleHandle(STDIN_FILENO)),
      keys_(terminal_, signals_, {[this] { repaint(); }, [this] { suspend(); }}),
      stdinKeys_(signals_) {}

PosixConsole::~PosixConsole() {
    detach();
    terminal_.restore(releaseBytes());
}

std::optional<int> PosixConsole::takeOver() {
    terminal_.enterRawMode();
    try {
        start_ = keys_.queryStart(kStartQueryTimeout);
    } catch (const SignalStop& stop) {
        return stop.signal;
    }
    return std::nullopt;
}

std::optional<std::string> PosixConsole::sizeProblem() {
    auto size = terminal_.size();
    if (!size || bigEnough(*size)) return std::nullopt;
    terminal_.writeFrame(kAskToGrow);
    const auto until = std::chrono::steady_clock::now() + kGrowWait;
    while (std::chrono::steady_clock::now() < until && !bigEnough(*size)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (auto now = terminal_.size()) size = now;
    }
    if (bigEnough(*size)) return std::nullopt;
    return "tavconfig: the terminal has " + std::to_string(size->columns) + " columns and " +
           std::to_string(size->rows) + " rows; the pages need at least " +
           std::to_string(kNeededColumns) + " columns and " + std::to_string(kNeededRows) +
           " rows (25 to show the key-label row).\n";
}

void PosixConsole::attach(TextScreen& screen) {
    screen_ = &screen;
    if (!terminal_.attached()) return;  // headless: the model alone
    DisplayOptions options;
    if (const auto size = terminal_.size()) {
        options.terminalRows = size->rows;
        options.terminalColumns = size->columns;
    }
    options.trueColor = terminalHasTrueColour();
    if (start_.shape) options.startShape = *start_.shape;
    const CursorPosition at = cursorAtStart();
    options.startRow = at.row;
    options.startColumn = at.column;
    display_ = std::make_unique<TerminalDisplay>(terminal_, options);
    screen.setPresenter(display_.get());
}

void PosixConsole::detach() {
    if (screen_) screen_->setPresenter(nullptr);
    screen_ = nullptr;
}

KeySource& PosixConsole::answerKeys() {
    if (inputIsConsole()) return keys_;
    return stdinKeys_;
}

CursorPosition PosixConsole::cursorAtStart() {
    if (!start_.cursor) return {};
    return {std::clamp(start_.cursor->row, 1, TextScreen::kHeight),
            std::clamp(start_.cursor->column, 1, TextScreen::kWidth)};
}

void PosixConsole::releaseConsole() {
    terminal_.restore(releaseBytes());
}

std::string PosixConsole::releaseBytes() {
    // Nothing drawn, nothing to put back but the settings.
    return display_ ? display_->releaseBytes() : std::string();
}

void PosixConsole::repaint() {
    if (!display_ || !screen_) return;
    if (const auto size = terminal_.size()) display_->resize(size->rows, size->columns);
    display_->repaint(*screen_);
}

void PosixConsole::suspend() {
    terminal_.restore(releaseBytes());
    SignalWatch::suspendSelf();
    terminal_.enterRawMode();
}

}  // namespace tav
