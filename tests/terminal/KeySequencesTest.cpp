// Every row of the key table decodes into its events: whole, a byte at a time,
// and followed by another key.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "terminal/KeyDecoder.h"
#include "terminal/KeySequences.h"

namespace tav {
namespace test {

void PrintTo(  // NOLINT(readability-identifier-naming): GoogleTest looks it up by this name
    const KeySequence& row, std::ostream* os) {
    *os << row.name;
}

}  // namespace test

namespace {

using namespace std::chrono_literals;
using test::KeySequence;
using Clock = KeyDecoder::Clock;

// Long after any byte, whatever the decoder waits for.
constexpr auto kSettled = 2s;

KeyDecoder decoderFor(const KeySequence& row) {
    KeyDecoder decoder(row.needs == KeySequence::Needs::EraseIsBs ? 0x08 : 0x7F);
    decoder.expectCursorReport(row.needs == KeySequence::Needs::CursorReport);
    return decoder;
}

// Feeds the reads a millisecond apart and collects every event.
std::vector<InputEvent> decode(const KeySequence& row, const std::vector<std::string>& reads) {
    KeyDecoder decoder = decoderFor(row);
    std::vector<InputEvent> events;
    Clock::time_point now{1h};
    for (const std::string& read : reads) {
        decoder.feed(read, now);
        while (auto event = decoder.next(now)) events.push_back(*event);
        now += 1ms;
    }
    now += kSettled;
    while (auto event = decoder.next(now)) events.push_back(*event);
    EXPECT_FALSE(decoder.hasPendingBytes());
    return events;
}

class KeySequencesTable : public ::testing::TestWithParam<KeySequence> {};

TEST_P(KeySequencesTable, WholeInOneRead) {
    EXPECT_EQ(decode(GetParam(), {GetParam().bytes}), GetParam().events);
}

TEST_P(KeySequencesTable, OneByteAtATime) {
    std::vector<std::string> reads;
    for (const char c : GetParam().bytes) reads.emplace_back(1, c);
    EXPECT_EQ(decode(GetParam(), reads), GetParam().events);
}

TEST_P(KeySequencesTable, TheNextKeyStaysItsOwn) {
    const KeySequence& row = GetParam();
    KeyDecoder decoder = decoderFor(row);
    Clock::time_point now{1h};
    decoder.feed(row.bytes, now);
    if (row.endsOpen) now += kSettled;
    decoder.feed("z", now);
    std::vector<InputEvent> events;
    while (auto event = decoder.next(now + kSettled)) events.push_back(*event);
    std::vector<InputEvent> expected = row.events;
    expected.push_back(test::keyrows::ch('z'));
    EXPECT_EQ(events, expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, KeySequencesTable, ::testing::ValuesIn(test::keySequences()),
                         [](const ::testing::TestParamInfo<KeySequence>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace tav
