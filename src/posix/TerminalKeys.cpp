#include "posix/TerminalKeys.h"

#include <csignal>

#include <poll.h>

#include "base/RuntimeError.h"
#include "posix/Signals.h"
#include "posix/Terminal.h"

namespace tav {

namespace {

constexpr std::string_view kAskShape = "\x1bP$q q\x1b\\";
constexpr std::string_view kAskCursor = "\x1b[6n";

// The PC timer: 1,193,182 Hz divided by 65,536.
constexpr std::uint64_t kTimerHz = 1193182;
constexpr std::uint64_t kTimerDivisor = 65536;

int millisecondsUntil(std::optional<KeyDecoder::Clock::time_point> until) {
    if (!until) return -1;
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(*until - KeyDecoder::Clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

}  // namespace

TerminalKeys::TerminalKeys(Terminal& terminal, SignalWatch& signals, Hooks hooks)
    : terminal_(terminal),
      signals_(signals),
      hooks_(std::move(hooks)),
      decoder_(terminal.eraseChar()) {}

StartReport TerminalKeys::queryStart(std::chrono::milliseconds timeout) {
    if (!terminal_.attached()) return {};
    decoder_.expectCursorReport(true);
    // The shape question first: a terminal answers in order, so once the
    // position has come, a shape answer that has not come is not coming.
    terminal_.writeFrame(std::string(kAskShape) + std::string(kAskCursor));
    const auto until = Clock::now() + timeout;
    while (!report_.cursor && Clock::now() < until && !terminal_.gone()) {
        waitForInput(until, true);
        pump();
    }
    return report_;
}

void TerminalKeys::takeEvents(Clock::time_point now) {
    while (auto event = decoder_.next(now)) {
        switch (event->kind) {
            case InputEvent::Kind::Key:
                keys_.push_back(event->key);
                break;
            case InputEvent::Kind::CursorReport:
                report_.cursor = event->cursor;
                decoder_.expectCursorReport(false);
                break;
            case InputEvent::Kind::CursorShapeReport:
                if (!event->shapeReport.empty()) report_.shape = event->shapeReport;
                break;
        }
    }
}

void TerminalKeys::pump() {
    char buffer[256];
    for (;;) {
        const long got = terminal_.readAvailable(buffer, sizeof buffer);
        if (got <= 0) break;
        bytesTaken_ += static_cast<std::uint64_t>(got);
        decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(got)), Clock::now());
    }
    takeEvents(Clock::now());
}

// Takes bytes one at a time until a whole key is there, so whatever is typed
// after it stays in the terminal's queue: after the last key the program
// reads, the rest belongs to the shell.
void TerminalKeys::pumpUntilKey() {
    takeEvents(Clock::now());
    char byte = 0;
    while (keys_.empty() && terminal_.readAvailable(&byte, 1) == 1) {
        ++bytesTaken_;
        decoder_.feed(std::string_view(&byte, 1), Clock::now());
        takeEvents(Clock::now());
    }
}

void TerminalKeys::serveSignals() {
    if (const auto stop = signals_.pendingStop()) throw SignalStop{*stop};
    if (terminal_.gone()) throw SignalStop{SIGHUP};
    const bool suspend = signals_.takeSuspend();
    signals_.drainWake();
    if (suspend && hooks_.suspend) hooks_.suspend();
    // Whatever stopped us (SIGTSTP above, SIGSTOP, SIGTTOU), our settings go
    // back before the repaint: the shell has put cooked mode and echo in place.
    const bool resumed = signals_.takeResumed();
    if (resumed) terminal_.reapplyRawMode();
    const bool repaint = signals_.takeRepaint();
    if ((repaint || suspend || resumed) && hooks_.repaint) hooks_.repaint();
}

void TerminalKeys::waitForInput(std::optional<Clock::time_point> until, bool watchInput) {
    pollfd fds[2] = {{signals_.wakeFd(), POLLIN, 0}, {watchInput ? terminal_.fd() : -1, POLLIN, 0}};
    if (::poll(fds, 2, millisecondsUntil(until)) > 0) terminal_.noteHangup(fds[1].revents);
    serveSignals();
}

Key TerminalKeys::readKey() {
    for (;;) {
        serveSignals();
        pumpUntilKey();
        if (!keys_.empty()) {
            const Key key = keys_.front();
            keys_.pop_front();
            return key;
        }
        if (!terminal_.attached()) throw SignalStop{SIGHUP};
        waitForInput(decoder_.deadline(), true);
    }
}

bool TerminalKeys::keyWaiting() {
    serveSignals();
    pumpUntilKey();
    return !keys_.empty() || decoder_.hasPendingBytes() || terminal_.pendingInputBytes() > 0;
}

void TerminalKeys::discardTypeAhead() {
    pump();
    keys_.clear();
    decoder_.clear();
}

std::uint64_t TerminalKeys::ticks() {
    // Microseconds keep the product within 64 bits for half a year of waiting.
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - epoch_).count();
    return static_cast<std::uint64_t>(elapsed) * kTimerHz / kTimerDivisor / 1'000'000u;
}

std::uint64_t TerminalKeys::keyDowns() {
    serveSignals();
    return bytesTaken_ + terminal_.pendingInputBytes();
}

void TerminalKeys::waitForTickOrKey() {
    const std::uint64_t next = ticks() + 1;
    const auto nextTick = epoch_ + std::chrono::microseconds(static_cast<std::int64_t>(
                                       next * kTimerDivisor * 1'000'000u / kTimerHz + 1));
    // Bytes already queued make the terminal readable all the time: then only
    // the clock and the signals can wake us, and a new byte is seen next tick.
    const bool watchInput = terminal_.pendingInputBytes() == 0;
    waitForInput(nextTick, watchInput);
}

}  // namespace tav
