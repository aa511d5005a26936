#pragma once

#include <memory>
#include <optional>
#include <string>

#include "posix/Signals.h"
#include "posix/StandardStreams.h"
#include "posix/Terminal.h"
#include "posix/TerminalKeys.h"
#include "runtime/RunHost.h"
#include "terminal/TerminalDisplay.h"

namespace tav {

class TextScreen;

// The host as one run sees it: the controlling terminal with its display and
// keyboard, the signal watch, and the standard streams. Built before the
// dialogue, given back by the end of the run (and by its destructor on any
// other way out).
class PosixConsole : public RunHost {
public:
    static constexpr int kNeededColumns = 80;
    static constexpr int kNeededRows = 24;

    PosixConsole();
    ~PosixConsole() override;
    PosixConsole(const PosixConsole&) = delete;
    PosixConsole& operator=(const PosixConsole&) = delete;

    // Raw mode and the start-up questions to the terminal. A stop signal that
    // comes meanwhile is returned; the run must then end with it.
    std::optional<int> takeOver();
    // Why the pages cannot be shown here, if they cannot: the terminal is too
    // small even after asking it to grow.
    std::optional<std::string> sizeProblem();
    // Mirrors the screen model on the terminal from now on.
    void attach(TextScreen& screen);

    StandardOutput& standardOutput() { return stdout_; }
    // The keyboard: where the "Hit any key" wait and the pause look.
    TerminalKeys& keyboard() { return keys_; }
    // Where answers come from: the keyboard, or redirected standard input.
    KeySource& answerKeys();

    // RunHost. A failing system call returns its errno and never asks the
    // user anything: no disk-failure handling to install or remove.
    void installDiskFailureHandling() override {}
    void removeDiskFailureHandling() override {}
    CursorPosition cursorAtStart() override;
    bool inputIsConsole() override { return stdinIsConsole_; }
    void releaseConsole() override;

private:
    void repaint();
    void suspend();
    std::string releaseBytes() const;

    Terminal terminal_;
    SignalWatch signals_;
    PosixStandardOutput stdout_;
    // Asked once: the entry, the answer keys and the start-up all want it.
    const bool stdinIsConsole_;
    TerminalKeys keys_;
    StdinKeys stdinKeys_;
    StartReport start_;
    std::unique_ptr<TerminalDisplay> display_;
    TextScreen* screen_ = nullptr;
};

}  // namespace tav
