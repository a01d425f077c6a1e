#include "foundation/Clock.h"

#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <thread>

using namespace std::chrono_literals;
using hl::CancellableWait;
using hl::ManualClock;
using hl::SteadyClock;

namespace {

TEST(Ticks, DurationsAndTicksConvertAtSixtyASecond) {
    struct Case {
        std::chrono::nanoseconds duration;
        uint64_t ticks;
    };
    for (const Case c : {Case{0ns, 0}, Case{-5ms, 0}, Case{16ms, 0}, Case{17ms, 1}, Case{1s, 60},
                         Case{1500ms, 90}, Case{15min, 54000}, Case{24h, 5184000}}) {
        EXPECT_EQ(hl::TicksOf(c.duration), c.ticks) << c.duration.count();
    }
    EXPECT_EQ(hl::TicksDuration(0), 0ns);
    EXPECT_EQ(hl::TicksDuration(60), 1s);
    EXPECT_EQ(hl::TicksDuration(1), 16666667ns); // rounded up
    EXPECT_EQ(hl::TicksDuration(54000), 15min);
    for (uint64_t n = 0; n < 500; ++n) {
        ASSERT_EQ(hl::TicksOf(hl::TicksDuration(n)), n);
    }
}

// A test clock compresses time: an hour of waits passes at once on a ManualClock and in a
// second on a SteadyClock at speed 3600.
TEST(TestClocks, CompressTime) {
    const auto realStart = std::chrono::steady_clock::now();
    const ManualClock manual;
    manual.sleepFor(1h);
    EXPECT_EQ(manual.elapsed(), 1h);
    EXPECT_EQ(manual.ticks(), 216000u);

    const SteadyClock fast(3600.0);
    EXPECT_EQ(fast.speed(), 3600.0);
    fast.sleepFor(10min); // a sixth of a second
    EXPECT_GE(fast.elapsed(), 10min);
    EXPECT_GE(fast.ticks(), 36000u);
    const auto real = std::chrono::steady_clock::now() - realStart;
    EXPECT_GE(real, 160ms);
    EXPECT_LT(real, 30s) << "an hour and ten minutes of waits took real time";

    // Its calendar runs at its own speed too.
    const auto before = fast.now();
    fast.sleepFor(1min);
    EXPECT_GE(fast.now() - before, 1min);

    EXPECT_EQ(SteadyClock(0.0).speed(), 1.0);
    EXPECT_EQ(SteadyClock(-2.0).speed(), 1.0);
}

TEST(TestClocks, AManualClockMovesOnlyWhenToldOrSleptOn) {
    const auto start = std::chrono::system_clock::time_point(1'700'000'000s);
    const ManualClock clock(start);
    EXPECT_EQ(clock.elapsed(), 0ns);
    EXPECT_EQ(clock.now(), start);
    clock.advance(1500ms);
    clock.advance(-1s); // never backwards
    EXPECT_EQ(clock.milliseconds(), 1500u);
    EXPECT_EQ(clock.ticks(), 90u);
    EXPECT_EQ(clock.now(), start + 1500ms);

    // A wait whose condition holds returns without moving the clock; one that runs to its
    // limit moves it by the limit.
    std::mutex mutex;
    std::condition_variable changed;
    std::unique_lock lock(mutex);
    EXPECT_TRUE(clock.waitFor(lock, changed, 1h, [] { return true; }));
    EXPECT_EQ(clock.milliseconds(), 1500u);
    EXPECT_FALSE(clock.waitFor(lock, changed, 1h, [] { return false; }));
    EXPECT_EQ(clock.elapsed(), 1h + 1500ms);
}

// The bounded polling wait: it answers as soon as the condition holds, gives up exactly at its
// limit (the last slice cut to the time left), and stops when told not to go on.
TEST(WaitUntil, AnswersAtTheConditionOrGivesUpAtItsLimit) {
    struct Case {
        int trueAtPoll; // 0: never
        bool keepWaiting;
        bool answer;
        std::chrono::milliseconds moved;
        int polls;
    };
    for (const Case c : {Case{1, true, true, 0ms, 1}, Case{4, true, true, 30ms, 4},
                         Case{0, true, false, 95ms, 11}, Case{0, false, false, 0ms, 1}}) {
        const ManualClock clock;
        int polls = 0;
        const bool answer = hl::WaitUntil(
            clock, [&] { return ++polls == c.trueAtPoll; }, 95ms, [&] { return c.keepWaiting; },
            10ms);
        EXPECT_EQ(answer, c.answer) << c.trueAtPoll;
        EXPECT_EQ(clock.elapsed(), c.moved) << c.trueAtPoll;
        EXPECT_EQ(polls, c.polls) << c.trueAtPoll;
    }
}

TEST(CancellableWait, ReturnsPromptlyOnStop) {
    const SteadyClock clock;
    CancellableWait wait;
    std::atomic<bool> started{false};
    auto waited = std::async(std::launch::async, [&] {
        started = true;
        return wait.wait(clock, 60s);
    });
    while (!started) {
        std::this_thread::yield();
    }
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(wait.stopped());
    wait.stop();
    ASSERT_EQ(waited.wait_for(10s), std::future_status::ready) << "the stop did not wake the wait";
    EXPECT_FALSE(waited.get());
    EXPECT_TRUE(wait.stopped());

    // Once stopped it returns at once, until reset.
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(wait.wait(clock, 60s));
    EXPECT_LT(std::chrono::steady_clock::now() - before, 10s);
    wait.reset();
    EXPECT_FALSE(wait.stopped());
}

TEST(CancellableWait, GivesUpAtItsLimitOnTheClock) {
    const SteadyClock fast(1000.0);
    CancellableWait wait;
    EXPECT_TRUE(wait.wait(fast, 20s)); // 20 ms of real time
    EXPECT_GE(fast.elapsed(), 20s);

    const ManualClock manual;
    EXPECT_TRUE(wait.wait(manual, 15min));
    EXPECT_EQ(manual.elapsed(), 15min);
}

} // namespace
