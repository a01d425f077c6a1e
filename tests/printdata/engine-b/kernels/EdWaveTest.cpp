// The published progress of a band's walk, as the walk of the band below waits for it: it goes
// on at once when the progress is far enough, else it sleeps until the progress has come as far
// as it needs, or the walk has ended, whatever the steps the progress is published in.
#include "engine-b/kernels/EdWave.h"

#include <climits>
#include <cstdint>
#include <gtest/gtest.h>
#include <thread>

namespace hl::genB::kern {
namespace {

TEST(WaveProgress, FarEnoughGoesOnAtOnceWithTheProgressSeen) {
    const struct {
        int32_t published, column, enough;
    } cases[] = {
        {100, 100, 100}, {100, 40, 5000}, {INT32_MAX, 12000, INT32_MAX}, {0, INT32_MIN, 0}};
    for (const auto& c : cases) {
        WaveProgress progress;
        progress.Publish(c.published);
        EXPECT_EQ(progress.WaitFor(c.column, c.enough), c.published) << c.column;
        EXPECT_EQ(progress.Load(), c.published);
    }
}

// A band's walk publishes at every chunk and at its end: with no walk asleep on it, none of
// these calls the kernel, nor do they once a walk that slept has gone on.
TEST(WaveProgress, WakesOnlyAWalkThatSleeps) {
    WaveProgress progress;
    progress.Reset();
    for (const int32_t column : {INT32_MIN, -20, 0, 492, 1004, 11880, INT32_MAX}) {
        EXPECT_FALSE(progress.Publish(column)) << column;
    }
    progress.Reset();
    std::thread below([&] { EXPECT_EQ(progress.WaitFor(4000, 4000), INT32_MAX); });
    progress.Publish(INT32_MAX); // wakes it, or it never slept
    below.join();
    EXPECT_FALSE(progress.Publish(INT32_MAX));
}

TEST(WaveProgress, AWaitingWalkWakesOnceFarEnoughOrAtTheEnd) {
    const struct {
        int32_t step, last, column, enough;
        int32_t least; // the progress seen is at least this
    } cases[] = {
        {1, 3000, 10, 2000, 10},         // many small steps
        {1, 3000, 2999, 2999, 2999},     // the last of them
        {512, 12288, 600, 1112, 600},    // the walk's own chunks
        {7, 700, 800, 5000, INT32_MAX},  // needs more than the walk publishes: its end
        {4096, 4096, 1, 1, 1},           // one step
        {4096, 4096, 5000, 5000, INT32_MAX},
    };
    for (const auto& c : cases) {
        WaveProgress progress;
        progress.Reset();
        int32_t seen = INT32_MIN;
        std::thread below([&] { seen = progress.WaitFor(c.column, c.enough); });
        for (int32_t column = 0; column <= c.last; column += c.step) {
            progress.Publish(column);
        }
        progress.Publish(INT32_MAX);
        below.join();
        EXPECT_GE(seen, c.least) << c.step << " " << c.column;
        EXPECT_TRUE(seen == INT32_MAX || (seen <= c.last && seen % c.step == 0)) << seen;
    }
}

} // namespace
} // namespace hl::genB::kern
