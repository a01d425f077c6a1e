/*
 * Exercises a notification center that hands a 32-bit number to the observers registered under a
 * name. Delivery finishes before post returns, so recorded calls can be compared straight away. A
 * removal made by a running observer takes effect within that posting, an addition does not, and
 * observers may come and go on another thread meanwhile.
 */
#include "notifications/Notifications.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace hl {
namespace {

TEST(NotificationCenterTest, DeliversTheNumberToObserversOfThatNameOnly) {
    NotificationCenter center;
    std::vector<std::pair<char, int32_t>> got;
    ScopedObserver a(center, "ListUpdateNotification",
                     [&](int32_t n) { got.emplace_back('a', n); });
    ScopedObserver b(center, "List2UpdateNotification",
                     [&](int32_t n) { got.emplace_back('b', n); });
    ScopedObserver c(center, "ListUpdateNotification",
                     [&](int32_t n) { got.emplace_back('c', n); });
    center.post("ListUpdateNotification", -3);
    center.post("List2UpdateNotification", 0);
    center.post("Other", 7);
    EXPECT_EQ(got, (std::vector<std::pair<char, int32_t>>{{'a', -3}, {'c', -3}, {'b', 0}}));
}

TEST(NotificationCenterTest, RemovedObserversAreNotCalledEvenDuringThePosting) {
    NotificationCenter center;
    int first = 0;
    int second = 0;
    NotificationCenter::Token secondToken = 0;
    // secondToken is captured by reference because the second observer is registered after this
    // one; when the post runs, it holds the real token.
    center.addObserver("N", [&](int32_t) {
        ++first;
        center.removeObserver(secondToken); // removes the later one mid-posting
        center.addObserver("N", [&](int32_t) { ADD_FAILURE() << "added during posting"; });
    });
    secondToken = center.addObserver("N", [&](int32_t) { ++second; });
    center.post("N", 1);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
}

TEST(NotificationCenterTest, ObserversMayBeAddedFromOtherThreadsWhilePosting) {
    NotificationCenter center;
    std::atomic<int> calls{0};
    std::atomic<bool> stop{false};
    std::thread adder([&] {
        for (int i = 0; i < 200; ++i) {
            const auto t = center.addObserver("N", [&](int32_t) { ++calls; });
            center.removeObserver(t);
        }
        stop = true;
    });
    // Posting 0 adds nothing here, so during the loop this observer leaves the count to the
    // adder's short-lived ones.
    ScopedObserver kept(center, "N", [&](int32_t n) { calls += n; });
    while (!stop) {
        center.post("N", 0);
    }
    adder.join();
    // After the join the count is stable, and a rise of exactly 1000 means one call to the kept
    // observer and none to a removed one.
    const int before = calls.load();
    center.post("N", 1000);
    EXPECT_EQ(calls.load(), before + 1000);
}

} // namespace
} // namespace hl
