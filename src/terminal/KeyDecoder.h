#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// A key sequence a particular terminal sends, beside the built-in forms.
struct KeyRow {
    std::string sequence;
    Key key;
    friend bool operator==(const KeyRow&, const KeyRow&) = default;
};

// The key a sequence is in the built-in table of terminal forms, if it is there.
std::optional<Key> builtInKey(std::string_view sequence);

// Turns the bytes a terminal sends into keys and query answers. The caller
// passes the time, so the Esc timeout can be tested without waiting.
class KeyDecoder {
public:
    // Long enough for the rest of a sequence to follow its ESC, short enough
    // that a lone Esc does not feel slow.
    static constexpr std::chrono::milliseconds kEscapeTimeout{25};
    // Once a sequence has plainly begun (ESC [, ESC O, a string, a UTF-8
    // lead byte), how long its rest may take over a slow link before the
    // bytes are given up as an unknown sequence.
    static constexpr std::chrono::milliseconds kSequenceTimeout{250};
    using Clock = std::chrono::steady_clock;

    // `eraseChar` is the terminal's erase character: that byte is Backspace.
    // `terminalKeys` are the terminal's own sequences; they win over the
    // built-in forms where the two differ.
    explicit KeyDecoder(std::uint8_t eraseChar, std::vector<KeyRow> terminalKeys = {});

    // The terminal's own sequences, given once they are known: before the
    // first bytes are fed, so that every sequence is read with them.
    void setTerminalKeys(std::vector<KeyRow> terminalKeys);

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
    // How long the incomplete bytes held may wait for their rest.
    std::chrono::milliseconds heldWait() const;

    std::uint8_t eraseChar_;
    std::vector<KeyRow> terminalKeys_;
    bool expectCursorReport_ = false;
    std::string buffer_;
    std::deque<InputEvent> ready_;
    Clock::time_point lastFeed_{};
};

}  // namespace tav
