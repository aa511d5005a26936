#include "runtime/Runtime.h"

#include <new>
#include <utility>

#include "base/MessageTable.h"
#include "runtime/Report.h"

namespace tav {

Runtime::Runtime(TextScreen& screen, ProgramText& text, KeySource& keys, RunHost& host)
    : screen_(screen), text_(text), keys_(keys), host_(host) {}

void Runtime::startUp() {
    host_.installDiskFailureHandling();
    diskHandlingInstalled_ = true;

    screen_.initScreen([this] { return host_.cursorAtStart(); });

    // Room for text storage: nothing to check; texts live in the free store,
    // where running out throws std::bad_alloc, reported as "Out of memory".

    outputIsConsole_ = text_.toScreen();
    inputIsConsole_ = host_.inputIsConsole();
    consoleKnown_ = true;

    // The break-check setting: none to save and switch off; the console mode
    // the host took over with already delivers Ctrl-C and Ctrl-Break as keys.

    // The run's memory: nothing to reserve; it is taken when needed, and
    // running out there is reported as "Out of memory" like anywhere else.

    // The keyboard watcher: none to install; the keyboard itself counts
    // key-downs for the pause while it is read.
    phase_ = Phase::Running;
}

void Runtime::atEnd(std::function<void()> action) {
    endActions_.push_back(std::move(action));
}

int Runtime::reportError(const RuntimeError& error) {
    if (endingOrEnded()) return status_;
    writeReport(error);
    return finishRun(exitStatus::kAfterError);
}

int Runtime::breakProgram() {
    if (endingOrEnded()) return status_;
    endStep([&] { keys_.discardTypeAhead(); }, false);
    recordedError_ = msg::kBreak;
    emit(pieceText(msg::kBreak));
    return finishRun(exitStatus::kAfterBreak);
}

int Runtime::endProgram() {
    if (endingOrEnded()) return status_;
    recordedError_ = 0;
    return finishRun(exitStatus::kNormal);
}

int Runtime::stopOnSignal(int signal) {
    if (endingOrEnded()) return status_;
    noteSignal(signal);
    return finishRun(exitStatus::afterSignal(signal));
}

// A failure anywhere in the sequence is reported and the sequence begins
// again with the end actions. Each channel fails at most once, so this ends;
// the bound only guards against an end action that fails every time.
int Runtime::finishRun(int status) {
    phase_ = Phase::Ending;
    if (!signalled_) status_ = status;
    for (int failures = 0;; ++failures) {
        try {
            endSequence(failures < kMaxEndActionFailures);
            break;
        } catch (const RuntimeError& error) {
            reportFailure(error);
        }
    }
    phase_ = Phase::Exited;
    return status_;
}

// `mayFail`: a RuntimeError in a step is let out for the report and the
// restart. Without it, a failure is reported and the next step runs, so an
// end action that fails every time cannot keep the others from running.
void Runtime::endSequence(bool mayFail) {
    runEndActions(mayFail);
    endStep(
        [&] {
            if (promptWanted()) returnPrompt();
        },
        mayFail);
    endStep([&] { screen_.releaseScreen(); }, mayFail);
    // The watchers: none to remove, as none were installed (see startUp).
    endStep([&] { host_.releaseConsole(); }, mayFail);
    // The break-check setting: none to restore, as none was changed.
    endStep(
        [&] {
            if (diskHandlingInstalled_) host_.removeDiskFailureHandling();
        },
        mayFail);
}

void Runtime::runEndActions(bool mayFail) {
    for (std::size_t next = 0; next < endActions_.size(); ++next) {
        // A copy: an action may register another one while it runs.
        const std::function<void()> action = endActions_[next];
        endStep(action, mayFail);
    }
}

void Runtime::endStep(const std::function<void()>& step, bool mayFail) {
    try {
        step();
    } catch (const SignalStop& stop) {
        noteSignal(stop.signal);
    } catch (const RuntimeError& error) {
        if (mayFail) throw;
        reportFailure(error);
    } catch (const std::bad_alloc&) {
        const RuntimeError outOfMemory(err::kOutOfMemory, Site{});
        if (mayFail) throw outOfMemory;
        reportFailure(outOfMemory);
    }
}

void Runtime::reportFailure(const RuntimeError& error) {
    writeReport(error);
    if (!signalled_) status_ = exitStatus::kAfterError;
}

void Runtime::noteSignal(int signal) {
    if (signalled_) return;
    signalled_ = true;
    status_ = exitStatus::afterSignal(signal);
}

void Runtime::writeReport(const RuntimeError& error) {
    recordedError_ = error.code();
    // Whatever print or input was under way has already been left by the
    // exception that brought the error here: nothing more of it is written.
    lineEnd();
    emit(reportLine(error));
    lineEnd();
}

// Before start-up has looked at the console, the prompt is shown whatever
// the redirection, and nobody gets stuck without a word.
bool Runtime::promptWanted() const {
    if (signalled_ || recordedError_ == 0) return false;
    return !consoleKnown_ || (inputIsConsole_ && outputIsConsole_);
}

void Runtime::returnPrompt() {
    lineEnd();
    emit(pieceText(msg::kHitAnyKey));
    host_.settleBeforeKey();
    keys_.discardTypeAhead();
    (void)keys_.readKey();  // any key, the end of redirected input included
    lineEnd();
}

void Runtime::emit(std::string_view bytes) {
    say([&] { text_.write(ProgramText::Voice::Run, bytes); });
}

void Runtime::lineEnd() {
    say([&] { text_.lineEnd(ProgramText::Voice::Run); });
}

template <class Piece>
void Runtime::say(const Piece& piece) {
    try {
        piece();
    } catch (const SignalStop& stop) {
        noteSignal(stop.signal);
    }
}

int runGuarded(Runtime& runtime, const std::function<void()>& body) {
    try {
        body();
    } catch (const BreakRequest&) {
        return runtime.breakProgram();
    } catch (const RuntimeError& error) {
        return runtime.reportError(error);
    } catch (const SignalStop& stop) {
        return runtime.stopOnSignal(stop.signal);
    } catch (const std::bad_alloc&) {
        return runtime.reportError(RuntimeError(err::kOutOfMemory, Site{}));
    }
    return runtime.endProgram();
}

}  // namespace tav
