#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

#include "console/Key.h"
#include "console/Pause.h"

namespace tav {

class ControlEvents;

// The console's keyboard: key events from its input queue, through the key
// table, and the breaks that came as control events, in the order they came.
// Every wait also watches the control events: an ending (the window closed,
// log-off, shutdown) ends the run by throwing SignalStop; a change of the
// window's size asks for a repaint.
class ConsoleKeyboard : public KeySource, public PauseHost {
public:
    ConsoleKeyboard(void* input, ControlEvents& events, std::function<void()> resized);

    Key readKey() override;
    bool keyWaiting() override;
    void discardTypeAhead() override;

    // The closing pause: ticks of the 18.2 Hz timer, and key-downs counted by
    // peeking at the input queue without taking them.
    std::uint64_t ticks() override;
    std::uint64_t keyDowns() override;
    void waitForTickOrKey() override;

private:
    using Clock = std::chrono::steady_clock;
    // Takes what the input queue and the control events hold, without waiting.
    void pump();
    void takeRecords();
    void serveEvents();
    unsigned long recordsQueued();
    std::uint64_t keyDownsQueued();
    // Waits for input or a control event, at most `milliseconds`.
    void waitForInput(unsigned long milliseconds);

    void* input_;
    ControlEvents& events_;
    std::function<void()> resized_;
    std::deque<Key> keys_;
    std::uint64_t keyDownsTaken_ = 0;
    std::uint64_t breaksTaken_ = 0;
    const TickTimer timer_;
};

}  // namespace tav
