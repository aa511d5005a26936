#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/Key.h"
#include "console/Pause.h"
#include "console/StandardOutput.h"
#include "runtime/RunHost.h"

namespace tav {

class TextScreen;

// The console as the program's entry sees it, whatever the platform: taken
// over before the dialogue, mirroring the screen model while it lives, and
// given back by the end of the run (and on any other way out, by the host
// itself when it goes).
class ConsoleHost : public RunHost {
public:
    // Takes the console's modes over and asks the display what the start-up
    // needs to know. A stop signal that comes meanwhile is returned; the run
    // must then end with it.
    virtual std::optional<int> takeOver() = 0;
    // Why the pages cannot be shown here, if they cannot (a terminal that
    // cannot place the cursor, a display too small even after asking it to
    // grow), as one line of text for standard error.
    virtual std::optional<std::string> sizeProblem() = 0;

    // Mirrors `screen` on the display from attach until detach.
    virtual void attach(TextScreen& screen) = 0;
    virtual void detach() = 0;

    virtual StandardOutput& standardOutput() = 0;
    // Standard error: the run's one line of trouble (a display too small, a
    // door file refused), written once the console is given back.
    virtual void writeError(std::string_view line) = 0;
    // The keyboard: where the "Hit any key" wait looks.
    virtual KeySource& keyboard() = 0;
    // The timer and key-downs for the closing pause.
    virtual PauseHost& pauseHost() = 0;
    // Where answers come from: the keyboard, or redirected standard input.
    virtual KeySource& answerKeys() = 0;

    // The program is about to wait for something other than the console (the
    // disk): what the screen has collected goes out now, in one write.
    virtual void beforeWait() {}
};

}  // namespace tav
