/*
 * Exercises the single-instance lock and the request that brings the running instance to the
 * front. One object acquires a name, a second one with the same name finds it taken and asks the
 * first, whose listen callback counts the requests. Each test uses a name of its own, so a lock or
 * socket of one test does not meet another's.
 */
#include "ui/main/SingleInstance.h"

#include "UiTestSupport.h"

#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace hl {
namespace {

TEST(SingleInstance, SecondStartFindsTheFirstAndBringsItToTheFront) {
    SingleInstance first("hl-test-instance");
    std::error_code ec;
    ASSERT_EQ(first.acquire(ec), SingleInstance::Outcome::First) << ec.message();
    int activated = 0;
    ASSERT_TRUE(first.listen([&] { ++activated; }));
    EXPECT_TRUE(SingleInstance::isHeldElsewhere("hl-test-instance"));

    SingleInstance second("hl-test-instance");
    EXPECT_EQ(second.acquire(ec), SingleInstance::Outcome::AlreadyRunning);
    EXPECT_TRUE(second.askRunningToFront());
    // The request reaches the callback through event handling, so events are run until it arrives,
    // for at most 100 rounds.
    for (int i = 0; i < 100 && activated == 0; ++i) {
        test::Spin(5);
    }
    EXPECT_EQ(activated, 1);
}

TEST(SingleInstance, LockGoesWithItsHolder) {
    {
        SingleInstance holder("hl-test-released");
        std::error_code ec;
        ASSERT_EQ(holder.acquire(ec), SingleInstance::Outcome::First);
        EXPECT_TRUE(SingleInstance::isHeldElsewhere("hl-test-released"));
    }
    // The holder was destroyed at the end of the block above, which must free the name.
    EXPECT_FALSE(SingleInstance::isHeldElsewhere("hl-test-released"));
    SingleInstance next("hl-test-released");
    std::error_code ec;
    EXPECT_EQ(next.acquire(ec), SingleInstance::Outcome::First);
    // A socket left behind is replaced.
    EXPECT_TRUE(next.listen([] {}));
}

// The running process takes the lock first and listens only once it has set itself up:
// a start in between waits for it rather than ending unheard.
TEST(SingleInstance, SecondStartWaitsForAHolderStillStarting) {
    std::promise<void> locked;
    // Atomic because the holder's thread counts while the test's thread reads.
    std::atomic<int> activated = 0;
    std::thread holder([&] {
        SingleInstance first("hl-test-starting");
        std::error_code ec;
        const bool ours = first.acquire(ec) == SingleInstance::Outcome::First;
        // Signalled before the result is looked at, so the test does not wait forever when acquire
        // fails.
        locked.set_value();
        if (!ours) {
            return;
        }
        // Keeps the lock held with nobody listening for 300 ms, the gap in which the second start
        // asks.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        QEventLoop loop;
        if (first.listen([&] {
                ++activated;
                loop.quit();
            })) {
            // Ends the loop after 5 seconds if no request comes, so that join() below returns and
            // the test fails instead of hanging.
            QTimer::singleShot(5000, &loop, &QEventLoop::quit);
            loop.exec();
        }
    });
    // Only after this is the lock attempt of the thread over, so the second start cannot get in
    // first.
    locked.get_future().wait();
    SingleInstance second("hl-test-starting");
    std::error_code ec;
    EXPECT_EQ(second.acquire(ec), SingleInstance::Outcome::AlreadyRunning);
    EXPECT_TRUE(second.askRunningToFront());
    // The count is read after the thread has ended, when the callback can no longer run.
    holder.join();
    EXPECT_EQ(activated, 1);
}

TEST(SingleInstance, NoRunningInstanceToAsk) {
    // Never acquires or listens, so nobody answers under this name.
    SingleInstance lone("hl-test-nobody");
    EXPECT_FALSE(lone.askRunningToFront());
}

} // namespace
} // namespace hl
