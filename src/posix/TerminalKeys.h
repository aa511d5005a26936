#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The keyboard of the controlling terminal. Every wait first sends what the
// screen has collected (the flush hook), and watches the recorded signals: a
// stop or a vanished terminal ends the run by throwing SignalStop; a resize or
// a return from a stop asks for a repaint. The answers to the start-up
// queries are taken whenever they come, apart from the keys.
class TerminalKeys : public KeySource, public PauseHost {
public:
    struct Hooks {
        std::function<void()> repaint;  // redraw the whole grid from the model
        std::function<void()> suspend;  // give the terminal back, stop, take it again
        std::function<void()> flush;    // send the screen's collected output
        // the terminal told its cursor shape (the DECSCUSR parameter)
        std::function<void(const std::string&)> shapeAnswered;
    };

    // How long after the queries an answer may still come; past it, a
    // terminal that has not answered is taken as one that never will.
    static constexpr std::chrono::milliseconds kAnswerLimit{300};
    // How much longer a late answer is still taken without being waited for.
    static constexpr std::chrono::milliseconds kLateAnswers{5000};

    // `terminalKeys` gives the terminal's own key sequences, beside the
    // built-in forms; it is asked when the first bytes come from the terminal,
    // so that working them out costs the first picture nothing.
    TerminalKeys(Terminal& terminal, SignalWatch& signals, Hooks hooks,
                 std::function<std::vector<KeyRow>()> terminalKeys = {});

    // The start-up queries (cursor position, and the cursor shape where the
    // terminal can answer it), for the caller to send with its first output;
    // from now on their answers are looked for.
    std::string startQueries(bool askShape = true);
    // The answers, waiting for one only while it may still come (until
    // kAnswerLimit after the queries). Never throws: a stop signal that comes
    // meanwhile ends the wait and is served at the next key wait.
    std::optional<CursorReport> cursorAtStart();
    std::optional<std::string> startShape();
    // Takes answers already queued, without waiting, while any is missing.
    void takeAnswers();

    // Acts on what the signal handlers recorded: throws SignalStop for a stop
    // or a vanished terminal; gives the terminal back and stops for SIGTSTP;
    // raw mode again after a stop; repaints. Every wait calls it, the waits
    // for piped answers too.
    void serveSignals();

    Key readKey() override;
    // One key, taking its bytes one at a time, so whatever was typed after it
    // stays in the terminal's queue: for the last key a run reads, when the
    // rest belongs to the shell.
    Key readKeyLeavingRest();
    bool keyWaiting() override;
    void discardTypeAhead() override;

    // The closing pause: ticks of the 18.2 Hz timer, and key-downs counted
    // from the terminal's queue without taking a byte from it.
    std::uint64_t ticks() override;
    std::uint64_t keyDowns() override;
    void waitForTickOrKey() override;

private:
    using Clock = KeyDecoder::Clock;
    // Reads whatever the terminal has queued; false when nothing.
    bool readQueued();
    void feedRead(std::string_view bytes);
    void takeEvents(Clock::time_point now);
    bool answersMissing() const;
    // Waits for an answer until the limit; true when it came.
    bool waitForAnswer(const std::function<bool()>& answered);
    // Sends the collected output, then waits for input or a signal until
    // `until` (or forever when empty). True when the terminal is readable.
    bool waitForInput(std::optional<Clock::time_point> until, bool watchInput);

    Terminal& terminal_;
    SignalWatch& signals_;
    Hooks hooks_;
    KeyDecoder decoder_;
    // Until the first bytes are read: where the terminal's own keys come from.
    std::function<std::vector<KeyRow>()> terminalKeys_;
    std::deque<Key> keys_;
    StartReport report_;
    bool shapeAnswered_ = false;
    std::optional<Clock::time_point> answersUntil_;
    std::uint64_t keysDecoded_ = 0;  // every key the input held so far; answers are none
    const TickTimer timer_;
};

}  // namespace tav
