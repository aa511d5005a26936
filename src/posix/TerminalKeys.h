#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "console/Key.h"
#include "console/Pause.h"
#include "terminal/KeyDecoder.h"

namespace tav {

class Terminal;
class SignalWatch;

// What the terminal answered to the start-up queries.
struct StartReport {
    std::optional<CursorReport> cursor;
    std::optional<std::string> shape;  // the DECSCUSR parameter, if the terminal told it
};

// The keyboard of the controlling terminal. Every wait also watches the
// recorded signals: a stop or a vanished terminal ends the run by throwing
// SignalStop; a resize or a return from suspension asks for a repaint.
class TerminalKeys : public KeySource, public PauseHost {
public:
    struct Hooks {
        std::function<void()> repaint;  // redraw the whole grid from the model
        std::function<void()> suspend;  // give the terminal back, stop, take it again
    };

    TerminalKeys(Terminal& terminal, SignalWatch& signals, Hooks hooks);

    // Asks for the cursor position and shape; keys typed meanwhile are kept.
    StartReport queryStart(std::chrono::milliseconds timeout);

    Key readKey() override;
    bool keyWaiting() override;
    void discardTypeAhead() override;

    // The closing pause: ticks of the 18.2 Hz timer, and key-downs counted
    // from the terminal's queue without taking a byte from it.
    std::uint64_t ticks() override;
    std::uint64_t keyDowns() override;
    void waitForTickOrKey() override;

private:
    using Clock = KeyDecoder::Clock;
    void pump();
    void pumpUntilKey();
    void takeEvents(Clock::time_point now);
    void serveSignals();
    // Waits for input or a signal until `until` (or forever when empty).
    void waitForInput(std::optional<Clock::time_point> until, bool watchInput);

    Terminal& terminal_;
    SignalWatch& signals_;
    Hooks hooks_;
    KeyDecoder decoder_;
    std::deque<Key> keys_;
    StartReport report_;
    std::uint64_t bytesTaken_ = 0;
    const Clock::time_point epoch_ = Clock::now();
};

}  // namespace tav
