#include "foundation/WorkerPool.h"

#include "foundation/Portability.h"
#include "support/FailingAllocation.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace hl {
namespace {

// Waits, bounded, until `ready` holds: a pool that does not give the bodies threads of their own
// fails the test instead of hanging it.
bool WaitFor(std::mutex& m, std::condition_variable& cv, const std::function<bool()>& ready) {
    std::unique_lock lock(m);
    return cv.wait_for(lock, std::chrono::seconds(30), ready);
}

// Whether every counter holds `n`.
bool Each(const std::vector<std::atomic<int32_t>>& counters, int32_t n) {
    return std::all_of(counters.begin(), counters.end(), [n](const auto& c) { return c == n; });
}

TEST(WorkerPool, AParallelForRunsEveryIndexOnce) {
    for (const int32_t poolThreads : {1, 4}) {
        WorkerPool pool(poolThreads);
        for (const int32_t threads : {1, 3, 16}) {
            for (const int32_t count : {0, 1, 2, 1000}) {
                SCOPED_TRACE(testing::Message() << "pool " << poolThreads << " threads " << threads
                                                << " count " << count);
                std::vector<std::atomic<int32_t>> runs(static_cast<size_t>(count));
                pool.forEach(count, threads, [&](int32_t i) { ++runs[size_t(i)]; });
                EXPECT_TRUE(Each(runs, 1));
            }
        }
        // No more threads than the pool's size or the call's count, the caller's among them.
        EXPECT_LE(pool.started(), std::max(poolThreads - 1, 0));
    }
}

// One thread, by the pool or by the call, runs the bodies on the caller's thread in order.
TEST(WorkerPool, OneThreadRunsTheBodiesInLineInOrder) {
    WorkerPool one(1), four(4);
    for (auto [pool, threads] : {std::pair{&one, 8}, std::pair{&four, 1}}) {
        std::vector<int32_t> order;
        std::set<std::thread::id> ids;
        pool->forEach(50, threads, [&](int32_t i) {
            order.push_back(i);
            ids.insert(std::this_thread::get_id());
        });
        EXPECT_EQ(order.size(), 50u);
        EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
        EXPECT_EQ(ids, std::set{std::this_thread::get_id()});
        EXPECT_EQ(pool->started(), 0);
    }
}

// The bodies run on several threads at once: each waits until every thread of the call has one.
TEST(WorkerPool, TheBodiesRunAtOnce) {
    WorkerPool pool(4);
    for (int round = 0; round < 3; ++round) { // the threads started in the first round serve later
        std::mutex m;
        std::condition_variable cv;
        int32_t inside = 0;
        std::atomic<int32_t> timedOut{0};
        pool.forEach(4, 4, [&](int32_t) {
            {
                std::lock_guard lock(m);
                ++inside;
            }
            cv.notify_all();
            timedOut += WaitFor(m, cv, [&] { return inside == 4; }) ? 0 : 1;
        });
        EXPECT_EQ(timedOut.load(), 0);
        EXPECT_EQ(pool.started(), 3);
    }
}

// A body that throws, on a helper or on the calling thread, reaches the caller once the bodies
// already running have ended, and leaves the pool ready for the next call.
TEST(WorkerPool, AThrowingBodyReachesTheCallerAndTheNextCallRunsEveryBody) {
    WorkerPool pool(4);
    for (const int32_t threads : {1, 4}) {
        for (const int32_t thrower : {0, 5, 31}) {
            SCOPED_TRACE(testing::Message() << "threads " << threads << " thrower " << thrower);
            std::atomic<int32_t> running{0}, ended{0};
            EXPECT_THROW(pool.forEach(32, threads,
                                      [&](int32_t i) {
                                          ++running;
                                          if (i == thrower) {
                                              throw std::runtime_error("body");
                                          }
                                          ++ended;
                                          --running;
                                      }),
                         std::runtime_error);
            EXPECT_EQ(running.load(), 1) << "only the thrower is left counted: no body still runs";
            EXPECT_LT(ended.load(), 32);
            if (threads == 1) {
                EXPECT_EQ(ended.load(), thrower) << "in line, nothing after the thrower runs";
            }

            std::vector<std::atomic<int32_t>> runs(64);
            pool.forEach(64, threads, [&](int32_t i) { ++runs[size_t(i)]; });
            EXPECT_TRUE(Each(runs, 1));
        }
    }
}

// A parallel-for inside a body runs in line; inside a stage it shares out as usual. Neither
// waits for a thread that waits for it.
TEST(WorkerPool, NestedUseDoesNotDeadlock) {
    WorkerPool pool(3);
    std::vector<std::atomic<int32_t>> cells(16 * 16);
    pool.forEach(16, 3, [&](int32_t i) {
        pool.forEach(16, 3, [&](int32_t j) { ++cells[size_t(i * 16 + j)]; });
    });
    EXPECT_TRUE(Each(cells, 1));

    std::vector<std::atomic<int32_t>> runs(4 * 100);
    {
        WorkerPool::Stages stages(pool);
        for (int32_t s = 0; s < 4; ++s) {
            stages.start([&, s] {
                pool.forEach(100, 3, [&](int32_t i) { ++runs[size_t(s * 100 + i)]; });
            });
        }
        stages.wait();
    }
    EXPECT_TRUE(Each(runs, 1));
}

// Stages run at once, each on a thread of its own, even on a pool of one: each waits until all
// have started. The first exception one throws reaches Wait, after every stage has ended.
TEST(WorkerPool, StagesRunAtOnceAndTheirFirstExceptionReachesWait) {
    WorkerPool pool(1);
    for (const bool throwing : {false, true}) {
        SCOPED_TRACE(throwing);
        std::mutex m;
        std::condition_variable cv;
        int32_t started = 0;
        std::atomic<int32_t> timedOut{0}, ended{0};
        WorkerPool::Stages stages(pool);
        for (int32_t s = 0; s < 5; ++s) {
            stages.start([&, s] {
                {
                    std::lock_guard lock(m);
                    ++started;
                }
                cv.notify_all();
                timedOut += WaitFor(m, cv, [&] { return started == 5; }) ? 0 : 1;
                ++ended;
                if (throwing && s == 2) {
                    throw std::runtime_error("stage");
                }
            });
        }
        EXPECT_EQ(stages.count(), 5);
        if (throwing) {
            EXPECT_THROW(stages.wait(), std::runtime_error);
        } else {
            stages.wait();
        }
        EXPECT_EQ(ended.load(), 5);
        EXPECT_EQ(timedOut.load(), 0);
        stages.wait(); // the exception is handed out once
    }
    EXPECT_EQ(pool.started(), 5);
}

// Memory that runs out at any allocation of a thread's start (its record, its state): a
// parallel-for runs every body on the threads it has, a stage is refused with the exception,
// and the pool starts the thread at the next call.
TEST(WorkerPool, AThreadThatCannotStartLeavesAWorkingPool) {
    for (long n = 1;; ++n) {
        SCOPED_TRACE(testing::Message() << "allocation " << n << " fails");
        WorkerPool pool(2);
        std::vector<std::atomic<int32_t>> runs(100);
        test::FailAllocationAfter(n);
        pool.forEach(100, 2, [&](int32_t i) { ++runs[size_t(i)]; });
        const bool failed = test::AllocationFailed();
        test::FailAllocationAfter(0);
        EXPECT_TRUE(Each(runs, 1));
        if (!failed) {
            EXPECT_EQ(pool.started(), 1);
            EXPECT_GT(n, 1);
            break; // every allocation of the start has failed once
        }
        EXPECT_EQ(pool.started(), 0);
        pool.forEach(100, 2, [&](int32_t i) { ++runs[size_t(i)]; });
        EXPECT_EQ(pool.started(), 1);
        EXPECT_TRUE(Each(runs, 2));
    }
    for (long n = 1;; ++n) {
        SCOPED_TRACE(testing::Message() << "stage: allocation " << n << " fails");
        WorkerPool pool(1);
        std::atomic<int32_t> ran{0};
        WorkerPool::Stages stages(pool);
        test::FailAllocationAfter(n);
        bool refused = false;
        try {
            stages.start([&] { ++ran; });
        } catch (const std::bad_alloc&) {
            refused = true;
        }
        const bool failed = test::AllocationFailed();
        test::FailAllocationAfter(0);
        EXPECT_EQ(refused, failed);
        EXPECT_EQ(stages.count(), refused ? 0 : 1);
        stages.start([&] { ++ran; });
        stages.wait();
        EXPECT_EQ(ran.load(), refused ? 1 : 2);
        if (!failed) {
            break;
        }
    }
}

TEST(ProcessorsAllowed, AQuotaOfTheControlGroupNarrowsTheProcessors) {
    const int32_t usable = UsableProcessors();
    struct Case {
        const char* what;
        const char* v2;       // cpu.max, or null
        const char* v1quota;  // cpu/cpu.cfs_quota_us, or null
        const char* v1period; // cpu/cpu.cfs_period_us, or null
        int32_t processors;
    };
    const Case cases[] = {
        {"no control group files", nullptr, nullptr, nullptr, usable},
        {"v2 without a quota", "max 100000\n", nullptr, nullptr, usable},
        {"v2 one processor", "100000 100000\n", nullptr, nullptr, 1},
        {"v2 half a processor", "50000 100000\n", nullptr, nullptr, 1},
        {"v2 one and a half", "150000 100000\n", nullptr, nullptr, std::min(usable, 2)},
        {"v2 more than the machine", "100000000 1000\n", nullptr, nullptr, usable},
        {"v2 unreadable words", "lots 100000\n", nullptr, nullptr, usable},
        {"v2 a zero period", "100000 0\n", nullptr, nullptr, usable},
        {"v2 before v1", "100000 100000\n", "300000", "100000", 1},
        {"v1 without a quota", nullptr, "-1\n", "100000\n", usable},
        {"v1 three processors", nullptr, "300000\n", "100000\n", std::min(usable, 3)},
        {"v1 without a period", nullptr, "300000\n", nullptr, usable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ScratchDir root("hl-cgroup");
        std::filesystem::create_directory(root / "cpu");
        if (c.v2 != nullptr) {
            test::WriteFileText(root / "cpu.max", c.v2);
        }
        if (c.v1quota != nullptr) {
            test::WriteFileText(root / "cpu" / "cpu.cfs_quota_us", c.v1quota);
        }
        if (c.v1period != nullptr) {
            test::WriteFileText(root / "cpu" / "cpu.cfs_period_us", c.v1period);
        }
        EXPECT_EQ(ProcessorsAllowed(root.path()), c.processors);
    }
}

} // namespace
} // namespace hl
