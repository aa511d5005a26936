#include "posix/TerminalKeys.h"

#include <csignal>
#include <utility>

#include <poll.h>

#include "base/RuntimeError.h"
#include "posix/Signals.h"
#include "posix/Terminal.h"
#include "terminal/TypedAhead.h"

namespace tav {

namespace {

// The shape question first: a terminal answers in order, so once the
// position has come, a shape answer that has not come is not coming.
constexpr std::string_view kAskShape = "\x1bP$q q\x1b\\";
constexpr std::string_view kAskCursor = "\x1b[6n";

int millisecondsUntil(std::optional<KeyDecoder::Clock::time_point> until) {
    if (!until) return -1;
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(*until - KeyDecoder::Clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

}  // namespace

TerminalKeys::TerminalKeys(Terminal& terminal, SignalWatch& signals, Hooks hooks,
                           std::function<std::vector<KeyRow>()> terminalKeys)
    : terminal_(terminal),
      signals_(signals),
      hooks_(std::move(hooks)),
      decoder_(terminal.eraseChar()),
      terminalKeys_(std::move(terminalKeys)) {}

std::string TerminalKeys::startQueries(bool askShape) {
    if (!terminal_.attached()) return {};
    decoder_.expectCursorReport(true);
    answersUntil_ = Clock::now() + kAnswerLimit;
    return (askShape ? std::string(kAskShape) : std::string()) + std::string(kAskCursor);
}

// Past the limit an answer is not waited for, but taken when it is there,
// for a while longer, so it never ends the pause or stays for the shell.
bool TerminalKeys::answersMissing() const {
    return answersUntil_ && !report_.cursor && Clock::now() < *answersUntil_ + kLateAnswers;
}

std::optional<CursorReport> TerminalKeys::cursorAtStart() {
    waitForAnswer([this] { return report_.cursor.has_value(); });
    return report_.cursor;
}

std::optional<std::string> TerminalKeys::startShape() {
    waitForAnswer([this] { return shapeAnswered_ || report_.cursor.has_value(); });
    return report_.shape;
}

void TerminalKeys::takeAnswers() {
    if (answersMissing() && terminal_.pendingInputBytes() > 0) {
        readQueued();
        takeEvents(Clock::now());
    }
}

bool TerminalKeys::waitForAnswer(const std::function<bool()>& answered) {
    if (!answersUntil_ || !terminal_.attached()) return answered();
    takeEvents(Clock::now());
    while (!answered() && Clock::now() < *answersUntil_ && !terminal_.gone() &&
           !signals_.pendingStop()) {
        if (hooks_.flush) hooks_.flush();
        pollfd fds[2] = {{signals_.wakeFd(), POLLIN, 0}, {terminal_.fd(), POLLIN, 0}};
        if (::poll(fds, 2, millisecondsUntil(answersUntil_)) > 0) {
            terminal_.noteHangup(fds[1].revents);
            if (fds[1].revents & POLLIN) readQueued();
        }
        takeEvents(Clock::now());
    }
    return answered();
}

void TerminalKeys::takeEvents(Clock::time_point now) {
    while (auto event = decoder_.next(now)) {
        switch (event->kind) {
            case InputEvent::Kind::Key:
                keys_.push_back(event->key);
                ++keysDecoded_;
                break;
            case InputEvent::Kind::CursorReport:
                report_.cursor = event->cursor;
                decoder_.expectCursorReport(false);
                break;
            case InputEvent::Kind::CursorShapeReport:
                shapeAnswered_ = true;
                if (!event->shapeReport.empty()) {
                    report_.shape = event->shapeReport;
                    if (hooks_.shapeAnswered) hooks_.shapeAnswered(*report_.shape);
                }
                break;
        }
    }
}

// Everything queued at once, in one read where it fits: a burst of typing
// or a paste costs one call, not one per byte.
bool TerminalKeys::readQueued() {
    char buffer[512];
    const long got = terminal_.readReady(buffer, sizeof buffer);
    if (got <= 0) return false;
    feedRead(std::string_view(buffer, static_cast<std::size_t>(got)));
    return true;
}

// Bytes typed before the program took the terminal over went through the
// shell's settings: their line ends are put back as they were typed.
void TerminalKeys::feedRead(std::string_view bytes) {
    if (terminalKeys_) decoder_.setTerminalKeys(std::exchange(terminalKeys_, nullptr)());
    const std::size_t ahead = terminal_.takeTypedAhead(bytes.size());
    if (ahead == 0) {
        decoder_.feed(bytes, Clock::now());
        return;
    }
    std::string typed(bytes);
    std::string typedAhead = typed.substr(0, ahead);
    retypeShellLineEnds(typedAhead, terminal_.shellLineEnds());
    typed.replace(0, ahead, typedAhead);
    decoder_.feed(typed, Clock::now());
}

void TerminalKeys::serveSignals() {
    if (const auto stop = signals_.pendingStop()) throw SignalStop{*stop};
    if (terminal_.gone()) throw SignalStop{SIGHUP};
    // Nothing held had come just now, so nothing asks for a stop or a repaint:
    // the system is asked once per serving, not once per kind.
    if (!signals_.listening()) return;
    const bool suspend = signals_.takeSuspend();
    if (suspend && hooks_.suspend) hooks_.suspend();
    // Whatever stopped us (SIGTSTP above, SIGSTOP, SIGTTOU), our settings go
    // back before the repaint: the shell has put cooked mode and echo in place.
    const bool resumed = signals_.takeResumed();
    if (resumed) terminal_.reapplyRawMode();
    const bool repaint = signals_.takeRepaint();
    if ((repaint || suspend || resumed) && hooks_.repaint) hooks_.repaint();
}

bool TerminalKeys::waitForInput(std::optional<Clock::time_point> until, bool watchInput) {
    if (hooks_.flush) hooks_.flush();
    // A frame the terminal refused: it is gone, and no key would end the wait.
    if (terminal_.gone()) throw SignalStop{SIGHUP};
    pollfd fds[2] = {{signals_.wakeFd(), POLLIN, 0}, {watchInput ? terminal_.fd() : -1, POLLIN, 0}};
    bool readable = false;
    if (::poll(fds, 2, millisecondsUntil(until)) > 0) {
        if (fds[0].revents != 0) signals_.drainWake();
        terminal_.noteHangup(fds[1].revents);
        readable = (fds[1].revents & POLLIN) != 0;
    }
    serveSignals();
    return readable;
}

Key TerminalKeys::readKey() {
    serveSignals();
    for (;;) {
        takeEvents(Clock::now());
        if (!keys_.empty()) {
            const Key key = keys_.front();
            keys_.pop_front();
            return key;
        }
        if (!terminal_.attached()) throw SignalStop{SIGHUP};
        if (waitForInput(decoder_.deadline(), true)) readQueued();
    }
}

Key TerminalKeys::readKeyLeavingRest() {
    serveSignals();
    for (;;) {
        takeEvents(Clock::now());
        if (!keys_.empty()) {
            const Key key = keys_.front();
            keys_.pop_front();
            return key;
        }
        if (!terminal_.attached()) throw SignalStop{SIGHUP};
        char byte = 0;
        if (terminal_.pendingInputBytes() > 0 && terminal_.readReady(&byte, 1) == 1) {
            feedRead(std::string_view(&byte, 1));
            continue;
        }
        waitForInput(decoder_.deadline(), true);
    }
}

// Only what has been read already: asking the terminal again for every key
// would cost a call per key, and a burst arrives in one read anyway.
bool TerminalKeys::keyWaiting() {
    serveSignals();
    takeEvents(Clock::now());
    return !keys_.empty() || decoder_.hasPendingBytes();
}

void TerminalKeys::discardTypeAhead() {
    while (terminal_.pendingInputBytes() > 0 && readQueued()) {
    }
    takeEvents(Clock::now());
    keys_.clear();
    decoder_.clear();
}

std::uint64_t TerminalKeys::ticks() {
    return timer_.ticksAt(Clock::now());
}

// Answers still on their way are taken first, and only the keys decoded count:
// the terminal's answer to a start-up query, coming during the closing pause,
// must not end it.
std::uint64_t TerminalKeys::keyDowns() {
    serveSignals();
    takeAnswers();
    return keysDecoded_ + terminal_.pendingInputBytes();
}

void TerminalKeys::waitForTickOrKey() {
    const auto nextTick = timer_.nextTickAfter(Clock::now());
    // Bytes already queued make the terminal readable all the time: then only
    // the clock and the signals can wake us, and a new byte is seen next tick.
    const bool watchInput = terminal_.pendingInputBytes() == 0;
    waitForInput(nextTick, watchInput);
}

}  // namespace tav
