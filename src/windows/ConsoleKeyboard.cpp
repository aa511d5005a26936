/*
 * Turns console input records and control events into one queue of keys, and keeps running counts
 * of key-downs for the pause. Reading, polling and discarding keys each start with pump, which
 * moves whatever is waiting into keys_ without blocking. The pause methods leave the input records
 * where they are and only count them by peeking. A pending stop leaves as a SignalStop exception
 * from pump or serveEvents, so callers of the key methods and of keyDowns must expect it.
 */
#include "windows/ConsoleKeyboard.h"

#include <array>
#include <vector>

#include <windows.h>

#include "base/RuntimeError.h"
#include "windows/ConsoleKeys.h"
#include "windows/ControlEvents.h"

namespace tav {

namespace {

ConsoleKeyEvent eventOf(const KEY_EVENT_RECORD& record) {
    return {record.bKeyDown != FALSE, record.wVirtualKeyCode,
            static_cast<char16_t>(record.uChar.UnicodeChar), record.dwControlKeyState};
}

bool isKeyDownRecord(const INPUT_RECORD& record) {
    return record.EventType == KEY_EVENT && isKeyDown(eventOf(record.Event.KeyEvent));
}

}  // namespace

ConsoleKeyboard::ConsoleKeyboard(void* input, ControlEvents& events, std::function<void()> resized)
    : input_(input), events_(events), resized_(std::move(resized)) {}

// A break that came as a control event goes after the keys already queued:
// those were typed before it.
void ConsoleKeyboard::serveEvents() {
    // Checked before the breaks are taken, so a stop leaves them untaken and keys_ unchanged.
    if (const auto stop = events_.pendingStop()) throw SignalStop{*stop};
    const auto breaks = events_.takeBreaks();
    breaksTaken_ += static_cast<std::uint64_t>(breaks.ctrlC + breaks.ctrlBreak);
    for (int i = 0; i < breaks.ctrlC; ++i) keys_.push_back(Key::control(3));
    for (int i = 0; i < breaks.ctrlBreak; ++i) keys_.push_back(Key::named(KeyCode::CtrlBreak));
}

void ConsoleKeyboard::pump() {
    // Tested here as well as in serveEvents, so that a pending stop ends the run before records
    // are taken or resized_ is called.
    if (const auto stop = events_.pendingStop()) throw SignalStop{*stop};
    takeRecords();
    serveEvents();
}

void ConsoleKeyboard::takeRecords() {
    const DWORD count = recordsQueued();
    // ReadConsoleInputW blocks until there is at least one record, so an empty queue must return
    // here.
    if (count == 0) return;
    std::vector<INPUT_RECORD> records(count);
    DWORD got = 0;
    if (!::ReadConsoleInputW(input_, records.data(), count, &got)) return;
    bool resized = false;
    for (DWORD i = 0; i < got; ++i) {
        const INPUT_RECORD& record = records[i];
        if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) resized = true;
        if (record.EventType != KEY_EVENT) continue;
        const KEY_EVENT_RECORD& keyRecord = record.Event.KeyEvent;
        // Counted before the key lookup and once per record, whatever its repeat count, just as
        // keyDownsQueued counts. The sum in keyDowns therefore stays the same when a record moves
        // from the input queue to keys_.
        if (keyRecord.bKeyDown) ++keyDownsTaken_;
        const auto key = keyOfEvent(eventOf(keyRecord));
        if (!key) continue;
        // A held key's repeats come as one event with a count.
        for (WORD n = 0; n < std::max<WORD>(keyRecord.wRepeatCount, 1); ++n) keys_.push_back(*key);
    }
    // Called once after all records are handled, however many size changes were among them.
    if (resized && resized_) resized_();
}

void ConsoleKeyboard::waitForInput(unsigned long milliseconds) {
    // Either handle ends the wait. Which one did is not reported, so callers look at both sources
    // again.
    const std::array<HANDLE, 2> handles{input_, events_.wakeHandle()};
    ::WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE,
                             milliseconds);
}

Key ConsoleKeyboard::readKey() {
    pump();
    // A wake-up may bring no key, such as a letter's release or a size change, so the wait is
    // repeated until one is queued.
    while (keys_.empty()) {
        waitForInput(INFINITE);
        pump();
    }
    const Key key = keys_.front();
    keys_.pop_front();
    return key;
}

bool ConsoleKeyboard::keyWaiting() {
    pump();
    return !keys_.empty();
}

void ConsoleKeyboard::discardTypeAhead() {
    // Typed keys may still be in the console's input queue; pumping first brings them into keys_
    // to be cleared too.
    pump();
    keys_.clear();
}

std::uint64_t ConsoleKeyboard::ticks() {
    return timer_.ticksAt(Clock::now());
}

unsigned long ConsoleKeyboard::recordsQueued() {
    DWORD count = 0;
    if (!::GetNumberOfConsoleInputEvents(input_, &count)) return 0;
    return count;
}

std::uint64_t ConsoleKeyboard::keyDownsQueued() {
    const DWORD count = recordsQueued();
    if (count == 0) return 0;
    std::vector<INPUT_RECORD> records(count);
    DWORD got = 0;
    if (!::PeekConsoleInputW(input_, records.data(), count, &got)) return 0;
    std::uint64_t downs = 0;
    for (DWORD i = 0; i < got; ++i) {
        if (isKeyDownRecord(records[i])) ++downs;
    }
    return downs;
}

// A break that came as a control event is a key-down too.
std::uint64_t ConsoleKeyboard::keyDowns() {
    serveEvents();
    return keyDownsTaken_ + breaksTaken_ + keyDownsQueued();
}

void ConsoleKeyboard::waitForTickOrKey() {
    const auto nextTick = timer_.nextTickAfter(Clock::now());
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(nextTick - Clock::now());
    // The cast drops the fraction of a millisecond, so one is added to avoid waking just before
    // the tick: 54.3 ms left waits 55. A tick already past still gives a wait of 1 ms.
    const auto milliseconds = static_cast<unsigned long>(std::max<long long>(left.count(), 0) + 1);
    // Records already queued (a key-up, a focus change) keep the input
    // signalled: then only the clock and the control events can wake us.
    if (recordsQueued() == 0) {
        waitForInput(milliseconds);
    } else {
        ::WaitForSingleObject(events_.wakeHandle(), milliseconds);
    }
}

}  // namespace tav
