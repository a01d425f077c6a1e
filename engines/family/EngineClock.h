// The engines' tick counter and waits.
//
// Engines count time in ticks of 1/60 second. A clock answers the ticks passed since an
// arbitrary start and sleeps for a number of ticks; waits sleep (condition variables), they never
// spin. The real clock runs at 60 ticks a second; tests install a faster one so that a fifteen
// minute time limit passes in a second.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace hl::engine {

inline constexpr uint32_t kTicksPerSecond = 60;

class EngineClock {
public:
    // speed 1 is real time; speed n makes n ticks pass in the time of one.
    explicit EngineClock(double speed = 1.0);

    // Ticks since the clock was made.
    uint64_t ticks() const;
    // The real duration of n ticks.
    std::chrono::nanoseconds duration(uint64_t n) const;
    double speed() const { return m_speed; }

private:
    double m_speed;
    std::chrono::steady_clock::time_point m_start;
};

// The clock engines made from now on use (the real one unless a test installed another).
std::shared_ptr<const EngineClock> DefaultEngineClock();
// Installs a clock for the engines made from now on; null restores the real one.
void SetDefaultEngineClock(std::shared_ptr<const EngineClock> clock);

// Returns once more than n ticks have passed: sleeps, does not poll.
void WaitTime(const EngineClock& clock, uint32_t n);

// A wait that another thread can cut short: wait() sleeps up to n ticks and answers false once
// stop() was called (at once when it already was).
class StoppableWait {
public:
    bool wait(const EngineClock& clock, uint32_t n);
    void stop();
    void reset();
    bool stopped() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stopped = false;
};

} // namespace hl::engine
