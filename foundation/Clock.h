// The one clock of the system: a tick counter (60 ticks a second), the moment of the calendar,
// sleeping and bounded waits, behind one interface so that tests can compress time.
//
// A clock is passed in (a constructor argument or the module's Services), never installed
// process-wide. Its time is its own: a sleep or a wait of n seconds lasts n seconds of the
// clock, which a SteadyClock with a speed above 1 or a ManualClock makes pass sooner. Every wait
// sleeps (a condition variable or the thread's sleep), has a limit, and never spins.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace hl {

inline constexpr uint64_t kTicksPerSecond = 60;

// Whole ticks in a duration, rounded down; a negative duration has none.
constexpr uint64_t TicksOf(std::chrono::nanoseconds duration) {
    if (duration.count() <= 0) {
        return 0;
    }
    constexpr uint64_t kPerSecond = 1'000'000'000;
    const auto ns = static_cast<uint64_t>(duration.count());
    return ns / kPerSecond * kTicksPerSecond + ns % kPerSecond * kTicksPerSecond / kPerSecond;
}

// The duration of n ticks, rounded up to the nanosecond, so that TicksOf gives n back.
constexpr std::chrono::nanoseconds TicksDuration(uint64_t n) {
    constexpr uint64_t kPerSecond = 1'000'000'000;
    const uint64_t part = n % kTicksPerSecond * kPerSecond;
    return std::chrono::nanoseconds(static_cast<int64_t>(
        n / kTicksPerSecond * kPerSecond + (part + kTicksPerSecond - 1) / kTicksPerSecond));
}

class Clock {
public:
    virtual ~Clock() = default;

    // The clock's time since it was made.
    virtual std::chrono::nanoseconds elapsed() const = 0;
    // Ticks since the clock was made.
    uint64_t ticks() const { return TicksOf(elapsed()); }
    // The current moment of the calendar.
    virtual std::chrono::system_clock::time_point now() const = 0;
    // Sleeps the calling thread for the duration of the clock's time.
    virtual void sleepFor(std::chrono::nanoseconds duration) const = 0;
    // Waits on `changed` (`lock` holds its mutex) until `done` answers true or the duration of the
    // clock's time has passed; answers done(). done is asked first, and again at every wake-up.
    virtual bool waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                         std::chrono::nanoseconds limit,
                         const std::function<bool()>& done) const = 0;
};

// The steady system clock. speed 1 is real time (and now() the system's calendar); speed n makes
// n seconds of the clock pass in one real second, so a test lets a fifteen-minute limit pass in
// a second. A speed of 0 or less is taken as 1.
class SteadyClock final : public Clock {
public:
    explicit SteadyClock(double speed = 1.0);

    std::chrono::nanoseconds elapsed() const override;
    std::chrono::system_clock::time_point now() const override;
    void sleepFor(std::chrono::nanoseconds duration) const override;
    bool waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                 std::chrono::nanoseconds limit, const std::function<bool()>& done) const override;

    double speed() const { return m_speed; }

private:
    // The real duration of a duration of the clock.
    std::chrono::nanoseconds real(std::chrono::nanoseconds duration) const;

    double m_speed;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::system_clock::time_point m_startMoment;
};

// A real-time SteadyClock for the callers given none: one for each module that links this
// library (each plug-in keeps its own).
Clock& SystemClock();
// SystemClock() for holders of a shared pointer (the pointer owns nothing).
std::shared_ptr<const Clock> SharedSystemClock();

// A clock that moves only when told (advance), or when a thread sleeps or waits on it: a sleep,
// or a wait that runs to its limit, moves it by the duration (and yields the processor for a
// moment), so a wait of seconds takes none in a test. A wait whose condition holds returns
// without moving it. now() is the start moment plus the time moved.
class ManualClock final : public Clock {
public:
    explicit ManualClock(std::chrono::system_clock::time_point start = {}) : m_start(start) {}

    std::chrono::nanoseconds elapsed() const override {
        return std::chrono::nanoseconds(m_ns.load());
    }
    std::chrono::system_clock::time_point now() const override;
    void sleepFor(std::chrono::nanoseconds duration) const override;
    bool waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                 std::chrono::nanoseconds limit, const std::function<bool()>& done) const override;

    void advance(std::chrono::nanoseconds duration) const;
    uint64_t milliseconds() const { return static_cast<uint64_t>(m_ns.load()) / 1'000'000; }

private:
    std::chrono::system_clock::time_point m_start;
    mutable std::atomic<int64_t> m_ns{0};
};

// Sleeps on the clock in slices (the last one cut to the time left) until done() answers true
// (true), or the limit has passed on the clock or keepWaiting() answers false (false). done is
// asked before the first sleep; for a condition no condition variable announces.
bool WaitUntil(const Clock& clock, const std::function<bool()>& done,
               std::chrono::nanoseconds limit, const std::function<bool()>& keepWaiting = {},
               std::chrono::nanoseconds slice = std::chrono::milliseconds(10));

// A wait that another thread can cut short. wait() sleeps up to the limit on the clock and
// answers false once stop() was called (at once when it already was), true when the time passed.
class CancellableWait {
public:
    bool wait(const Clock& clock, std::chrono::nanoseconds limit);
    void stop();
    // Makes the wait usable again after a stop.
    void reset();
    bool stopped() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stopped = false;
};

} // namespace hl
