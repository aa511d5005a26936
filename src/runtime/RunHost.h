#pragma once

#include <optional>

namespace tav {

// Where the display's cursor stands when the program starts (1-based).
struct CursorPosition {
    int row = 1;
    int column = 1;
};

// What the start-up and the end of the run need from the process and the
// platform, and nothing more. Runtime decides what happens when; a RunHost
// only carries each step out. Every method is called at most once per run
// unless its comment says otherwise.
class RunHost {
public:
    virtual ~RunHost() = default;

    // Disk-level failures come back from the failing call as failures and are
    // never put to the user as a question. Removed at the end only if installed.
    virtual void installDiskFailureHandling() = 0;
    virtual void removeDiskFailureHandling() = 0;

    // The display's cursor position at start; the screen model takes it over.
    virtual CursorPosition cursorAtStart() = 0;

    // Whether standard input is the console (a terminal). Standard output
    // answers for itself through StandardOutput::isConsole.
    virtual bool inputIsConsole() = 0;

    // The platform's break-key checking: nothing where it has no such setting.
    virtual std::optional<bool> breakCheck() = 0;
    virtual void setBreakCheck(bool on) = 0;

    // The keyboard watcher (key-downs for the pause, pause and printer-copy
    // requests). removeWatchers also removes the pause's timer watcher and must
    // be safe when nothing was installed.
    virtual void installKeyWatcher() = 0;
    virtual void removeWatchers() = 0;

    // Puts the console's own modes back (a terminal's saved settings), after
    // the screen has been given back and the watchers are gone; without
    // dropping keys typed ahead, which belong to the shell now.
    virtual void releaseConsole() = 0;

    // Memory for text storage, and the rest the run needs. A host with plenty
    // keeps these defaults.
    virtual bool roomForTextStorage() { return true; }
    virtual bool reserveRunMemory() { return true; }

    // The short fixed wait after "Hit any key to return to system", so a key
    // already on its way does not end the wait: a busy count, not a clock.
    virtual void settleBeforeKey() {
        volatile unsigned steps = 0;
        for (int round = 0; round < 200; ++round) {
            for (int step = 0; step < 1000; ++step) {
                steps = steps + 1;
            }
        }
    }
};

}  // namespace tav
