// Rows of the table of real terminal key sequences, in any order, cut into
// reads at any byte and spaced in time, through the key decoder. The decoder
// must yield exactly the rows' events, in order: nothing lost, nothing added,
// nothing taken from one row into the next.
//
// Input layout: a header byte (erase character, whether a cursor answer is
// awaited, how events are collected), then per row: the row's number, a byte
// of cut points and a byte of pauses (within the row, after it, or none: the
// next row's bytes come in the same read).

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "LeakedFrames.h"
#include "terminal/KeyDecoder.h"
#include "terminal/KeySequences.h"

namespace {

using namespace std::chrono_literals;
using tav::InputEvent;
using tav::KeyDecoder;
using tav::test::KeySequence;
using Clock = KeyDecoder::Clock;
using Needs = KeySequence::Needs;

[[noreturn]] void fail(const char* what, std::size_t index) {
    std::fprintf(stderr, "key decoder differs from the table: %s (event %zu)\n", what, index);
    std::abort();
}

// Pauses between the reads of one row: all shorter than the Esc timeout, so
// the row stays one sequence however it is cut.
constexpr std::array<Clock::duration, 8> kWithinRow{0ms, 0ms, 0ms, 1ms, 2ms, 5ms, 10ms, 24ms};
// Pauses after a row. One that could still grow waits until it is settled.
constexpr std::array<Clock::duration, 8> kAfterRow{0ms, 0ms, 0ms, 1ms, 10ms, 30ms, 100ms, 2s};
constexpr Clock::duration kSettled = 2s;

struct Mode {
    std::uint8_t erase;
    bool cursorReport;
    bool collectEveryRead;
};

bool fits(const KeySequence& row, const Mode& mode) {
    switch (row.needs) {
        case Needs::Nothing:
            return true;
        case Needs::EraseIsDel:
            return mode.erase == 0x7F;
        case Needs::EraseIsBs:
            return mode.erase == 0x08;
        case Needs::CursorReport:
            return mode.cursorReport;
        case Needs::NoCursorReport:
            return !mode.cursorReport;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(  // NOLINT(readability-identifier-naming): libFuzzer's entry
    const std::uint8_t* data, std::size_t size) {
    tav::fuzz::collectLeakedFrames();
    if (size < 1) return 0;
    const Mode mode{(data[0] & 1) != 0 ? std::uint8_t{0x08} : std::uint8_t{0x7F},
                    (data[0] & 2) != 0, (data[0] & 4) != 0};
    std::vector<const KeySequence*> rows;
    for (const KeySequence& row : tav::test::keySequences()) {
        if (fits(row, mode)) rows.push_back(&row);
    }

    KeyDecoder decoder(mode.erase);
    decoder.expectCursorReport(mode.cursorReport);
    std::vector<InputEvent> expected;
    std::vector<InputEvent> got;
    Clock::time_point now{1h};
    const auto collect = [&](Clock::time_point at) {
        while (auto event = decoder.next(at)) got.push_back(std::move(*event));
    };

    // Bytes of the read being put together: a read may end inside a row, or
    // hold the end of one row and the start of the next (a paste, keys typed
    // faster than they are read), but never goes on past a row that could
    // still grow.
    std::string read;
    const auto send = [&] {
        if (read.empty()) return;
        decoder.feed(read, now);
        read.clear();
        if (mode.collectEveryRead) collect(now);
    };
    for (std::size_t at = 1; at + 2 < size; at += 3) {
        const KeySequence& row = *rows[data[at] % rows.size()];
        const std::uint8_t cuts = data[at + 1];
        const std::uint8_t pauses = data[at + 2];
        expected.insert(expected.end(), row.events.begin(), row.events.end());
        for (std::size_t k = 1; k <= row.bytes.size(); ++k) {
            read += row.bytes[k - 1];
            if (k < row.bytes.size() && (cuts >> (k % 8) & 1) != 0) {
                send();
                now += kWithinRow[(pauses + k) % kWithinRow.size()];
            }
        }
        const bool joinsNext = !row.endsOpen && (pauses & 0x18) == 0;
        if (joinsNext) continue;
        send();
        now += row.endsOpen ? kSettled : kAfterRow[pauses >> 5];
        if (mode.collectEveryRead) collect(now);
    }
    send();
    collect(now + kSettled);
    if (decoder.hasPendingBytes()) fail("bytes still held long after the last read", got.size());
    for (std::size_t i = 0; i < std::min(got.size(), expected.size()); ++i) {
        if (!(got[i] == expected[i])) fail("an event differs", i);
    }
    if (got.size() != expected.size()) fail("events lost or added", got.size());
    return 0;
}
