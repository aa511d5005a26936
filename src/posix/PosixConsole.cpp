#include "posix/PosixConsole.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>

#include <unistd.h>

#include "base/Cp437.h"
#include "base/RuntimeError.h"
#include "console/TextScreen.h"
#include "posix/TerminfoSearch.h"

namespace tav {

namespace {

constexpr std::string_view kRawModeRefused =
    "tavconfig: the terminal refuses the settings the pages need (each key as it is typed, no "
    "echo); nothing was changed.\n";
constexpr std::string_view kTerminalUnreachable =
    "tavconfig: standard input is a terminal, but it cannot be opened as the program's terminal "
    "(/dev/tty) or its settings cannot be read; nothing was changed.\n";
constexpr std::string_view kAskToGrow = "\x1b[8;25;80t";
constexpr auto kGrowWait = std::chrono::milliseconds(300);

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

// Only a program with a terminal asks about it.
TerminalProfile profileOf(const Terminal& terminal) {
    if (!terminal.attached()) return {};
    TerminalFacts facts;
    facts.term = environment("TERM");
    facts.screenSession = environment("STY").has_value();
    facts.insideTmux = environment("TMUX").has_value();
    facts.colorTerm = environment("COLORTERM").value_or("");
    std::optional<TerminfoEntry> entry;
    if (facts.term) {
        entry = findTerminfoEntry(*facts.term, terminfoPlacesFromEnvironment(), readTerminfoFile);
    }
    return profileFor(facts, entry);
}

// The first exception a statically linked program throws has the unwinder
// sort the frame tables of the whole program first, some hundreds of
// microseconds; an ending signal, a break or a report would pay it on their
// way out, while the sysop waits for the shell. One throw made while the
// first picture waits for its first key pays it there instead.
[[gnu::noinline]] void throwOnce() {
    throw 0;
}
void readyTheUnwinder() {
    try {
        throwOnce();
    } catch (int) {
    }
}

bool bigEnough(const TerminalSize& size) {
    return fitsThePages(size.columns, size.rows);
}

}  // namespace

bool PosixConsole::inputIsTerminal() {
    return isConsoleHandle(STDIN_FILENO);
}

std::string PosixConsole::textForPerson(const std::string& codePageText) {
    std::string shown;
    for (const char byte : codePageText) appendGlyph(shown, static_cast<std::uint8_t>(byte));
    return shown;
}

PosixConsole::PosixConsole()
    : profile_(profileOf(terminal_)),
      // Nothing to give back after a crash until the terminal is taken over.
      signals_(terminal_.fd(), terminal_.savedSettings(), {}),
      // The device itself as well: a failed terminal query must not make the
      // terminal a piped file whose bytes (its answers) become door lines.
      stdinIsConsole_(isConsoleHandle(STDIN_FILENO) || terminal_.isThisTerminal(STDIN_FILENO)),
      keys_(terminal_, signals_,
            {[this] { repaint(); }, [this] { suspend(); }, [this] { sendCollected(); },
             // From now on a crash, too, gives the terminal its own shape back.
             [this](const std::string& shape) {
                 signals_.setRestoreBytes(profile_.crashRestoreBytes(shape));
             }},
            [this] { return profile_.ownKeys(); }),
      pipedKeys_(
          signals_, [this] { beforeWait(); }, [this] { keys_.serveSignals(); }) {
    terminal_.giveUpWritesOn([this] { return signals_.stopFd(); });
}

PosixConsole::~PosixConsole() {
    detach();
    terminal_.restore(releaseBytes());
}

// No round trip here: the start-up queries go out with the first frame, and
// their answers are taken whenever they come.
std::optional<int> PosixConsole::takeOver() {
    // A terminal that cannot show the pages is left exactly as it is.
    if (profile_.problem) return std::nullopt;
    signals_.setRestoreBytes(profile_.crashRestoreBytes({}));
    // Refused, the terminal would hand over whole lines, each Enter a line
    // feed: no answer could ever end. Told as a problem, as a small one is.
    rawRefused_ = !terminal_.enterRawMode();
    return signals_.pendingStop();
}

// Through the C library's standard error, as the program's other messages go.
void PosixConsole::writeError(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
}

std::optional<std::string> PosixConsole::sizeProblem() {
    if (profile_.problem) return profile_.problem;
    // Keys typed there could never be read as keys, and no answer would end.
    if (stdinIsConsole_ && !terminal_.attached()) return std::string(kTerminalUnreachable);
    if (rawRefused_) return std::string(kRawModeRefused);
    auto size = terminal_.size();
    // What attach needs to know too; it asks again only if this was not asked.
    startSize_ = size;
    if (!size || bigEnough(*size)) return std::nullopt;
    terminal_.writeFrame(kAskToGrow);
    const auto until = std::chrono::steady_clock::now() + kGrowWait;
    while (std::chrono::steady_clock::now() < until && !bigEnough(*size)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (auto now = terminal_.size()) size = now;
    }
    startSize_ = size;
    if (bigEnough(*size)) return std::nullopt;
    return tooSmallMessage("terminal", size->columns, size->rows);
}

void PosixConsole::attach(TextScreen& screen) {
    screen_ = &screen;
    if (!terminal_.attached()) return;  // headless: the model alone
    DisplayOptions options;
    if (const auto size = startSize_ ? startSize_ : terminal_.size()) {
        options.terminalRows = size->rows;
        options.terminalColumns = size->columns;
    }
    options.trueColor = profile_.trueColor;
    options.eraseInColor = profile_.eraseInColor;
    options.repeat = profile_.repeat;
    options.shapes = profile_.shapes;
    options.cursorColorSet = profile_.cursorColorSet;
    options.cursorColorReset = profile_.cursorColorReset;
    // Not known yet: the display moves to absolute places until it is told.
    options.startRow.reset();
    options.startColumn.reset();
    options.askStartShape = [this] { return startShape(); };
    display_ = std::make_unique<TerminalDisplay>(terminal_, options);
    display_->queue(startBytes());
    screen.setPresenter(&display_->presenter());
}

// The bytes that start the terminal's use and those that end it, side by
// side, so that every mode switched on here is switched off there.
std::string PosixConsole::startBytes() {
    return profile_.startBytes() + keys_.startQueries(profile_.shapes.canBeAsked());
}

std::string PosixConsole::releaseBytes() {
    // Nothing drawn, nothing to put back but the settings.
    if (!display_) return {};
    std::string bytes = display_->takeCollected();
    bytes += display_->releaseBytes();
    bytes += profile_.releaseBytes();
    return bytes;
}

std::string PosixConsole::startShape() {
    const auto shape = keys_.startShape();
    return shape.value_or(std::string());
}

void PosixConsole::sendCollected() {
    if (!display_) return;
    display_->flush();
    // Only with nothing typed yet: a key that is there is not kept waiting.
    if (!unwinderReady_ && terminal_.pendingInputBytes() == 0) {
        unwinderReady_ = true;
        readyTheUnwinder();
    }
}

void PosixConsole::beforeWait() {
    sendCollected();
    keys_.takeAnswers();
}

void PosixConsole::detach() {
    if (screen_) screen_->setPresenter(nullptr);
    screen_ = nullptr;
}

KeySource& PosixConsole::answerKeys() {
    if (inputIsConsole()) return keys_;
    return pipedKeys_;
}

// Asked only when something is written before the first full clear: then
// the answer is waited for, within the short limit.
CursorPosition PosixConsole::cursorAtStart() {
    const auto cursor = keys_.cursorAtStart();
    if (!cursor) return {};
    return {std::clamp(cursor->row, 1, TextScreen::kHeight),
            std::clamp(cursor->column, 1, TextScreen::kWidth)};
}

void PosixConsole::releaseConsole() {
    terminal_.restore(releaseBytes());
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
    if (display_) display_->queue(profile_.startBytes());
}

}  // namespace tav
