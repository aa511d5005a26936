#pragma once

#include <chrono>
#include <thread>

#include "console/TextScreen.h"

namespace tav {

// What the start-up and the end of the run need from the host, and nothing
// more. Runtime decides what happens when; a RunHost only carries each step
// out. Each method is called at most once per run.
class RunHost {
public:
    virtual ~RunHost() = default;

    // Disk-level failures come back from the failing call as failures and are
    // never put to the user as a question: where the system would ask (a
    // console system's error mode), this tells it not to; where failing calls
    // always just return an error, there is nothing to do. Removed at the end
    // only if installed.
    virtual void installDiskFailureHandling() = 0;
    virtual void removeDiskFailureHandling() = 0;

    // The display's cursor position at start; the screen model takes it over,
    // and asks only when an operation needs it (the first one that is not a
    // full clear), so a host may still be waiting for it to be known.
    virtual CursorPosition cursorAtStart() = 0;

    // Whether standard input is the console. Standard output answers for
    // itself through StandardOutput::isConsole.
    virtual bool inputIsConsole() = 0;

    // Puts back the console modes saved when the host took the console over
    // (a terminal's settings; a console's input and output modes, with the
    // break handling that belongs to them), after the screen has been given
    // back; without dropping keys typed ahead, which belong to the shell now.
    virtual void releaseConsole() = 0;

    // After "Hit any key to return to system" is shown: a moment for a key
    // already on its way to arrive, so it is dropped with the type-ahead and
    // does not end the wait. A host whose keys cannot be on their way (a
    // test's) need not wait.
    virtual void settleBeforeKey() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }
};

}  // namespace tav
