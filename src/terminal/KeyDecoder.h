#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "console/Key.h"

namespace tav {

// The answer to the cursor-position query, 1-based as the terminal counts.
struct CursorReport {
    int row = 0;
    int column = 0;

    friend bool operator==(const CursorReport&, const CursorReport&) = default;
};

// One thing the terminal sent: a key, or the answer to one of our queries.
struct InputEvent {
    enum class Kind { Key, CursorReport, CursorShapeReport } kind = Kind::Key;
    Key key{};
    CursorReport cursor{};
    // The cursor-shape answer's DECSCUSR parameter ("2" of "2 SP q"); empty when
    // the terminal did not understand.
    std::string shapeReport;

    static InputEvent ofKey(Key k) { return {Kind::Key, k, {}, {}}; }
    static InputEvent ofCursor(int row, int column) {
        return {Kind::CursorReport, {}, {row, column}, {}};
    }
    static InputEvent ofShape(std::string body) {
        return {Kind::CursorShapeReport, {}, {}, std::move(body)};
    }

    friend bool operator==(const InputEvent&, const InputEvent&) = default;
};

// Turns the bytes a terminal sends into keys and query answers. The caller
// passes the time, so the Esc timeout can be tested without waiting.
class KeyDecoder {
public:
    // Long enough for the rest of a sequence to follow its ESC, short enough
    // that a lone Esc does not feel slow.
    static constexpr std::chrono::milliseconds kEscapeTimeout{25};
    using Clock = std::chrono::steady_clock;

    // `eraseChar` is the terminal's erase character: that byte is Backspace.
    explicit KeyDecoder(std::uint8_t eraseChar);

    void feed(std::string_view bytes, Clock::time_point now);
    // A complete event, or nothing while the bytes so far may still grow into one.
    std::optional<InputEvent> next(Clock::time_point now);
    // When the incomplete bytes held now stop waiting for the rest of their sequence.
    std::optional<Clock::time_point> deadline() const;
    // Whether any byte or decoded event is still held.
    bool hasPendingBytes() const;
    // Drops everything held.
    void clear();
    // While on, CSI row;col R is the cursor-position answer; otherwise CSI 1;N R is a modified F3.
    void expectCursorReport(bool on);

private:
    // The next event from the held bytes; `timedOut` settles an incomplete sequence.
    std::optional<InputEvent> decode(bool timedOut);

    std::uint8_t eraseChar_;
    bool expectCursorReport_ = false;
    std::string buffer_;
    std::deque<InputEvent> ready_;
    Clock::time_point lastFeed_{};
};

}  // namespace tav
