// The line ring between the halftone loop's threads: order, bound, end and cancellation.
#include "frontend-b/tool/LineRing.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace hl::genB {
namespace {

// A producer far ahead of a slow consumer: every line arrives once, in order, and the producer
// never holds more buffers than the ring has.
TEST(LineRing, LinesArriveInOrderWithinTheBound) {
    constexpr size_t kSlots = 4;
    constexpr int kLines = 2000;
    LineRing ring(kSlots, sizeof(int));
    std::atomic<int> released{0};
    std::atomic<int> mostAhead{0};
    std::thread producer([&] {
        for (int i = 0; i < kLines; ++i) {
            uint8_t* slot = ring.acquire();
            ASSERT_NE(slot, nullptr);
            mostAhead = std::max(mostAhead.load(), i + 1 - released.load());
            std::memcpy(slot, &i, sizeof i);
            ring.publish(1);
        }
        ring.close();
    });
    std::vector<int> got;
    while (const uint8_t* slot = ring.take()) {
        int v = 0;
        std::memcpy(&v, slot, sizeof v);
        got.push_back(v);
        if (got.size() % 97 == 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ++released;
        ring.release(1);
    }
    producer.join();
    ASSERT_EQ(got.size(), size_t(kLines));
    for (int i = 0; i < kLines; ++i) {
        ASSERT_EQ(got[size_t(i)], i);
    }
    EXPECT_LE(mostAhead.load(), int(kSlots));
}

// Buffers acquired but not published are not seen; a closed ring ends after what was published.
TEST(LineRing, CloseEndsAfterThePublishedLines) {
    LineRing ring(4, 1);
    ring.acquire()[0] = 7;
    ring.acquire()[0] = 8;
    ring.publish(1);
    ring.close();
    const uint8_t* first = ring.take();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first[0], 7);
    EXPECT_EQ(ring.take(), nullptr);
}

// Cancelling wakes a producer waiting for room and a consumer waiting for a line.
TEST(LineRing, CancelWakesBothSides) {
    LineRing full(1, 1);
    ASSERT_NE(full.acquire(), nullptr);
    LineRing empty(1, 1);
    uint8_t* acquired = reinterpret_cast<uint8_t*>(1);
    uint8_t* taken = reinterpret_cast<uint8_t*>(1);
    std::thread producer([&] { acquired = full.acquire(); });
    std::thread consumer([&] { taken = empty.take(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    full.cancel();
    empty.cancel();
    producer.join();
    consumer.join();
    EXPECT_EQ(acquired, nullptr);
    EXPECT_EQ(taken, nullptr);
}

} // namespace
} // namespace hl::genB
