/*
 * Holds input bytes and a queue of ready events between calls; it reads no clock itself, the
 * caller passes the time to `feed`.
 */
#include "platform/KeyDecoder.h"

namespace tav {

KeyDecoder::KeyDecoder(std::uint8_t eraseChar) : eraseChar_(eraseChar) {}

void KeyDecoder::feed(std::string_view bytes, Clock::time_point now) {
    buffer_.append(bytes);
    lastFeed_ = now;
}

std::optional<InputEvent> KeyDecoder::next(Clock::time_point) {
    if (!ready_.empty()) {
        InputEvent event = std::move(ready_.front());
        ready_.pop_front();
        return event;
    }
    return std::nullopt;
}

// Counted from the last feed, so each further feed moves it later; queued events alone set no
// deadline.
std::optional<KeyDecoder::Clock::time_point> KeyDecoder::deadline() const {
    if (buffer_.empty()) return std::nullopt;
    return lastFeed_ + kEscapeTimeout;
}

bool KeyDecoder::hasPendingBytes() const { return !buffer_.empty() || !ready_.empty(); }

// `lastFeed_` may stay stale: `deadline` reads it only while bytes are held. The cursor report
// setting is kept too.
void KeyDecoder::clear() {
    buffer_.clear();
    ready_.clear();
}

void KeyDecoder::expectCursorReport(bool on) { expectCursorReport_ = on; }

}  // namespace tav
