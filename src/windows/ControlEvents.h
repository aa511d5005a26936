#pragma once

#include <cstdint>
#include <optional>

namespace tav {

// The console's control events (Ctrl-C, Ctrl-Break, the window closed, log-off,
// shutdown), delivered by the system on a thread of its own. The handler only
// records the event and wakes the main line's wait; the main line turns a break
// into a key and an ending into the one end of the run. This is the run's
// signal state: one per process.
class ControlEvents {
public:
    // The exit status an ending asks for, as a signal number (128 + n).
    static constexpr int kClosed = 1;     // the window closed or log-off: a hang-up
    static constexpr int kShutdown = 15;  // the system shuts down: a termination

    ControlEvents();
    ~ControlEvents();
    ControlEvents(const ControlEvents&) = delete;
    ControlEvents& operator=(const ControlEvents&) = delete;

    // The event the main line's waits watch besides the console input.
    void* wakeHandle() const;

    // Breaks recorded since the last call (Ctrl-C and Ctrl-Break as events,
    // where the system did not deliver them as keys), oldest first.
    struct Breaks {
        int ctrlC = 0;
        int ctrlBreak = 0;
    };
    Breaks takeBreaks();
    // The signal number of an ending that came, if one came.
    std::optional<int> pendingStop() const;
};

// The control event's signal number, or nothing for a break (which becomes a
// key) and unknown events.
std::optional<int> stopSignalOfControlEvent(std::uint32_t type);

}  // namespace tav
