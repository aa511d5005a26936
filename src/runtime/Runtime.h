#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "base/RuntimeError.h"
#include "console/Key.h"
#include "console/ProgramText.h"
#include "console/TextScreen.h"
#include "runtime/RunHost.h"

namespace tav {

// What the process hands back to the shell. A failed run never looks like a
// successful one.
namespace exitStatus {
inline constexpr int kNormal = 0;
inline constexpr int kAfterError = 1;
inline constexpr int kAfterBreak = 130;
constexpr int afterSignal(int signal) {
    return 128 + signal;
}
}  // namespace exitStatus

// The one context of a run: how it starts, the actions that run at its end,
// the error report, and the one end-of-run sequence every way out goes
// through. The endings return the exit status instead of exiting, so the
// program's entry returns it and tests can look at everything afterwards.
class Runtime {
public:
    // `keys` is the keyboard the "Hit any key" wait reads; the report,
    // "*Break*" and the wait's prompt go out through `text`.
    Runtime(TextScreen& screen, ProgramText& text, KeySource& keys, RunHost& host);
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // Prepares the console before the dialogue's first step; run it inside
    // runGuarded, like the dialogue, so that a failure ends the run.
    void startUp();

    // Registers an action that the end of the run calls first, in order.
    void atEnd(std::function<void()> action);

    // The endings. Each runs the end-of-run sequence and returns the exit
    // status; called while the run is ending or after, they only return the
    // status (an end action that fails raises instead: it is reported and the
    // sequence begins again).
    int reportError(const RuntimeError& error);
    int breakProgram();
    int endProgram();
    // SIGTERM, SIGHUP, SIGINT by kill, or the terminal gone: end actions run
    // and the console is given back, but nothing waits for a key.
    int stopOnSignal(int signal);

    // Observers.
    std::uint16_t recordedError() const { return recordedError_; }
    bool consoleKnown() const { return consoleKnown_; }
    bool inputIsConsole() const { return inputIsConsole_; }
    bool outputIsConsole() const { return outputIsConsole_; }
    bool ended() const { return phase_ == Phase::Exited; }
    int exitStatus() const { return status_; }

private:
    enum class Phase { Starting, Running, Ending, Exited };

    // An end action fails at most once per open channel (at most 255). Past
    // this many reports the sequence runs once more without restarting.
    static constexpr int kMaxEndActionFailures = 256;

    // Whether the end-of-run sequence has begun: then an ending only returns the status.
    bool endingOrEnded() const { return phase_ == Phase::Ending || phase_ == Phase::Exited; }
    int finishRun(int status);
    void endSequence(bool mayFail);
    void runEndActions(bool mayFail);
    // Runs one step of the end of the run. A stop signal there is noted and
    // does not keep the later steps from running; a RuntimeError is let out
    // when `mayFail`, else reported on the spot.
    void endStep(const std::function<void()>& step, bool mayFail);
    void reportFailure(const RuntimeError& error);
    void noteSignal(int signal);
    void writeReport(const RuntimeError& error);
    bool promptWanted() const;
    void returnPrompt();

    void emit(std::string_view bytes);
    void lineEnd();
    // A standard output that cannot take more (the terminal gone) ends the
    // run like a stop signal.
    template <class Piece>
    void say(const Piece& piece);

    TextScreen& screen_;
    ProgramText& text_;
    KeySource& keys_;
    RunHost& host_;

    Phase phase_ = Phase::Starting;
    std::uint16_t recordedError_ = 0;
    bool consoleKnown_ = false;
    bool inputIsConsole_ = false;
    bool outputIsConsole_ = false;
    bool diskHandlingInstalled_ = false;
    bool signalled_ = false;
    int status_ = exitStatus::kNormal;
    std::vector<std::function<void()>> endActions_;
};

// Runs `body` (start-up and dialogue) and ends the run the way it came out:
// a normal return → endProgram, BreakRequest → breakProgram,
// RuntimeError → reportError, SignalStop → stopOnSignal, std::bad_alloc →
// the "Out of memory" report. Returns the exit status.
int runGuarded(Runtime& runtime, const std::function<void()>& body);

}  // namespace tav
