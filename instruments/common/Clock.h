#pragma once

// The instruments' clock: a tick counter (60 ticks a second) and sleeping, behind one interface so
// that tests can compress time. Every wait of the instrument plug-ins goes through a Clock and has
// a limit; none spins.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

namespace hl::instr {

inline constexpr uint64_t kTicksPerSecond = 60;

class Clock {
public:
    virtual ~Clock() = default;
    // Ticks since an arbitrary start.
    virtual uint64_t ticks() const = 0;
    // Sleeps the calling thread for the duration.
    virtual void sleepFor(std::chrono::milliseconds duration) = 0;
};

// The steady system clock; the process's default.
Clock& SystemClock();

// A clock that only moves when told, or when a thread sleeps on it: sleeping advances it by the
// duration (and yields the processor for a moment), so a wait of seconds takes none in a test.
class ManualClock final : public Clock {
public:
    uint64_t ticks() const override { return m_ms.load() * kTicksPerSecond / 1000; }
    void sleepFor(std::chrono::milliseconds duration) override;
    void advance(std::chrono::milliseconds duration) {
        m_ms += static_cast<uint64_t>(duration.count());
    }
    uint64_t milliseconds() const { return m_ms.load(); }

private:
    std::atomic<uint64_t> m_ms{0};
};

// Ticks of a duration, rounded down.
constexpr uint64_t TicksOf(std::chrono::milliseconds duration) {
    return static_cast<uint64_t>(duration.count()) * kTicksPerSecond / 1000;
}

// Sleeps on the clock in slices until done() answers true (true), or the limit has passed on the
// clock or keepWaiting() answers false (false). done is asked before the first sleep.
bool WaitUntil(Clock& clock, const std::function<bool()>& done, std::chrono::milliseconds limit,
               const std::function<bool()>& keepWaiting = {},
               std::chrono::milliseconds slice = std::chrono::milliseconds(10));

} // namespace hl::instr
