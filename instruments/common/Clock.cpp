/*
 * Provides the real and the manual clock behind the Clock interface, and the polling loop that
 * waits on either of them.
 */
#include "instruments/common/Clock.h"

#include <thread>

namespace hl::instr {

namespace {

class SteadyClock final : public Clock {
public:
    uint64_t ticks() const override {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        return TicksOf(std::chrono::duration_cast<std::chrono::milliseconds>(now));
    }
    void sleepFor(std::chrono::milliseconds duration) override {
        std::this_thread::sleep_for(duration);
    }
};

} // namespace

Clock& SystemClock() {
    static SteadyClock clock;
    return clock;
}

void ManualClock::sleepFor(std::chrono::milliseconds duration) {
    advance(duration);
    // Let the other threads run, without spending real time in proportion to the duration.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
}

bool WaitUntil(Clock& clock, const std::function<bool()>& done, std::chrono::milliseconds limit,
               const std::function<bool()>& keepWaiting, std::chrono::milliseconds slice) {
    // The deadline is kept in ticks, so a short limit can vanish: 10 ms gives 10 * 60 / 1000 = 0
    // ticks, and the loop asks done() once and gives up without sleeping.
    const uint64_t end = clock.ticks() + TicksOf(limit);
    for (;;) {
        // Asked before the deadline, so a condition met during the last sleep still counts.
        if (done()) {
            return true;
        }
        if (clock.ticks() >= end || (keepWaiting && !keepWaiting())) {
            return false;
        }
        clock.sleepFor(slice);
    }
}

} // namespace hl::instr
