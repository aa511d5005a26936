#pragma once

#include <memory>
#include <optional>
#include <string>

#include "posix/Signals.h"
#include "posix/StandardStreams.h"
#include "posix/Terminal.h"
#include "posix/TerminalKeys.h"
#include "runtime/ConsoleHost.h"
#include "runtime/ConsoleSize.h"
#include "terminal/TerminalDisplay.h"
#include "terminal/TerminalProfile.h"

namespace tav {

class TextScreen;

// The host as one run sees it: the controlling terminal with its display and
// keyboard, the signal watch, and the standard streams. Built before the
// dialogue, given back by the end of the run (and by its destructor on any
// other way out).
class PosixConsole : public ConsoleHost {
public:
    PosixConsole();

    // For the entry, before any console is built: whether standard input is
    // the terminal, and how a code-page line is shown there (the glyphs in
    // UTF-8, as on the pages).
    static bool inputIsTerminal();
    static std::string textForPerson(const std::string& codePageText);
    ~PosixConsole() override;
    PosixConsole(const PosixConsole&) = delete;
    PosixConsole& operator=(const PosixConsole&) = delete;

    // ConsoleHost: raw mode and the start-up questions to the terminal; the
    // terminal asked to grow when it is too small.
    std::optional<int> takeOver() override;
    std::optional<std::string> sizeProblem() override;
    void attach(TextScreen& screen) override;
    void detach() override;
    StandardOutput& standardOutput() override { return stdout_; }
    void writeError(std::string_view line) override;
    KeySource& keyboard() override { return lastKey_; }
    PauseHost& pauseHost() override { return keys_; }
    KeySource& answerKeys() override;

    // RunHost. A failing system call returns its errno and never asks the
    // user anything: no disk-failure handling to install or remove.
    void installDiskFailureHandling() override {}
    void removeDiskFailureHandling() override {}
    CursorPosition cursorAtStart() override;
    bool inputIsConsole() override { return stdinIsConsole_; }
    void releaseConsole() override;

    // Sends what the screen has collected and takes answers already queued:
    // the program is about to wait for something else (the disk, piped input).
    void beforeWait() override;

private:
    void repaint();
    void suspend();
    void sendCollected();
    std::string startBytes();
    std::string releaseBytes();
    std::string startShape();

    Terminal terminal_;
    // What this terminal does differently, from TERM and its description.
    const TerminalProfile profile_;
    SignalWatch signals_;
    PosixStandardOutput stdout_;
    // Asked once: the entry, the answer keys and the start-up all want it.
    const bool stdinIsConsole_;
    TerminalKeys keys_;
    // The "Hit any key" wait's keyboard: the keys after its key stay for the shell.
    class LastKey : public KeySource {
    public:
        explicit LastKey(TerminalKeys& keys) : keys_(keys) {}
        Key readKey() override { return keys_.readKeyLeavingRest(); }
        bool keyWaiting() override { return keys_.keyWaiting(); }
        void discardTypeAhead() override { keys_.discardTypeAhead(); }

    private:
        TerminalKeys& keys_;
    };
    LastKey lastKey_{keys_};
    PipedKeys pipedKeys_;
    std::unique_ptr<TerminalDisplay> display_;
    bool rawRefused_ = false;
    TextScreen* screen_ = nullptr;
    bool unwinderReady_ = false;
    // The size the start-up found, for the display it then sets up.
    std::optional<TerminalSize> startSize_;
};

}  // namespace tav
