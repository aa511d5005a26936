#include "console/Pause.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace tav {
namespace {

TEST(PauseTicks, EighteenPerSecondPlusFifthsRoundedToNearest) {
    struct Case {
        std::int32_t seconds;
        std::uint64_t ticks;
    };
    const Case cases[] = {
        {1, 18},     {2, 36},                            // 1/5 and 2/5 of a tick round down
        {3, 55},     {4, 73},                            // 3/5 and 4/5 round up
        {5, 91},     {8, 146},       {131071, 2385492},  // the longest limited pause
        {0, 0},      {-1, 0},                            // no limit
        {131072, 0}, {INT32_MIN, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pauseTicks(c.seconds), c.ticks) << c.seconds << " s";
    }
}

// The timer's ticks come every 65536 / 1193182 s (54925.4 microseconds): the
// n-th begins at n times that, rounded down to the microsecond, and is waited
// for until one microsecond after.
TEST(TickTimer, CountsThePcTimersTicksFromItsEpoch) {
    using std::chrono::microseconds;
    const TickTimer::Clock::time_point epoch{std::chrono::hours(5)};
    const TickTimer timer(epoch);
    struct Case {
        std::int64_t since;  // microseconds after the epoch
        std::uint64_t ticks;
        std::int64_t next;  // when the next tick is waited for
    };
    const Case cases[] = {
        {0, 0, 54926},
        {54925, 0, 54926},
        {54926, 1, 109851},
        {1'000'000, 18, 1043583},
        {5'000'000, 91, 5053137},
    };
    for (const Case& c : cases) {
        const auto now = epoch + microseconds(c.since);
        EXPECT_EQ(timer.ticksAt(now), c.ticks) << c.since << " us";
        EXPECT_EQ(timer.nextTickAfter(now) - epoch, microseconds(c.next)) << c.since << " us";
    }
}

// A clock that moves one tick per wait, with key-downs at chosen ticks. Keys
// land in the buffer, which only a reader (never the pause) would empty.
class FakePauseHost : public PauseHost {
public:
    FakePauseHost(std::uint64_t start, std::uint64_t keysTypedBefore,
                  std::vector<std::uint64_t> keyAt)
        : now_(start),
          start_(start),
          keyDowns_(keysTypedBefore),
          buffered_(keysTypedBefore),
          keyAt_(std::move(keyAt)) {}

    std::uint64_t ticks() override { return now_; }
    std::uint64_t keyDowns() override { return keyDowns_; }
    void waitForTickOrKey() override {
        if (now_ - start_ > 10'000'000) {
            throw std::runtime_error("pause never ended");
        }
        ++now_;
        for (std::uint64_t at : keyAt_) {
            if (start_ + at == now_) {
                ++keyDowns_;
                ++buffered_;
            }
        }
    }

    std::uint64_t elapsed() const { return now_ - start_; }
    std::uint64_t keysInBuffer() const { return buffered_; }

private:
    std::uint64_t now_;
    std::uint64_t start_;
    std::uint64_t keyDowns_;
    std::uint64_t buffered_;
    std::vector<std::uint64_t> keyAt_;
};

TEST(Pause, EndsAtTheLimitOrTheFirstKeyDownAfterItBegan) {
    struct Case {
        const char* name;
        std::int32_t seconds;
        std::uint64_t keysTypedBefore;
        std::vector<std::uint64_t> keyAt;  // ticks after the start
        std::uint64_t endsAfter;
    };
    const Case cases[] = {
        {"three seconds, no key", 3, 0, {}, 55},
        {"key after one second", 3, 0, {18}, 18},
        {"second key does not matter", 3, 0, {10, 20}, 10},
        {"keys typed before do not end it", 3, 2, {}, 55},
        {"keys typed before, then one during", 3, 2, {30}, 30},
        {"key on the last tick", 3, 0, {55}, 55},
        {"zero waits for a key", 0, 0, {5000}, 5000},
        {"negative waits for a key", -1, 0, {700}, 700},
        {"too long waits for a key", 131072, 0, {3000}, 3000},
        {"zero ignores keys typed before", 0, 4, {9000}, 9000},
    };
    for (const Case& c : cases) {
        FakePauseHost host(1000, c.keysTypedBefore, c.keyAt);
        pause(c.seconds, host);
        EXPECT_EQ(host.elapsed(), c.endsAfter) << c.name;
        // The key that ended it is still there for the next reader.
        EXPECT_EQ(host.keysInBuffer(), c.keysTypedBefore + (c.keyAt.empty() ? 0 : 1)) << c.name;
    }
}

}  // namespace
}  // namespace tav
