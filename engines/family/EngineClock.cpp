/*
 * Scales steady-clock time into ticks by a speed factor and sleeps for tick counts. One
 * process-wide slot holds the default clock under a mutex; it is filled on first request and
 * shared by pointer, so a clock already handed out outlives its replacement. In StoppableWait the
 * flag stays set until reset(), so a stop that comes before the wait still counts.
 */
#include "EngineClock.h"

#include <thread>

namespace hl::engine {

namespace {

struct ClockSlot {
    std::mutex mutex;
    std::shared_ptr<const EngineClock> clock;
};
ClockSlot& slot() {
    static ClockSlot s;
    return s;
}

} // namespace

// Zero, negative and NaN speeds become 1, since duration() divides by the speed.
EngineClock::EngineClock(double speed)
    : m_speed(speed > 0 ? speed : 1.0), m_start(std::chrono::steady_clock::now()) {}

uint64_t EngineClock::ticks() const {
    const auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start);
    // Two real seconds at speed 10 give 2 * 60 * 10 = 1200; a started tick is cut off.
    return static_cast<uint64_t>(elapsed.count() * kTicksPerSecond * m_speed);
}

std::chrono::nanoseconds EngineClock::duration(uint64_t n) const {
    const double seconds = static_cast<double>(n) / (kTicksPerSecond * m_speed);
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::duration<double>(seconds));
}

std::shared_ptr<const EngineClock> DefaultEngineClock() {
    ClockSlot& s = slot();
    std::lock_guard lock(s.mutex);
    if (!s.clock) {
        s.clock = std::make_shared<const EngineClock>();
    }
    return s.clock;
}

void SetDefaultEngineClock(std::shared_ptr<const EngineClock> clock) {
    ClockSlot& s = slot();
    std::lock_guard lock(s.mutex);
    s.clock = std::move(clock);
}

void WaitTime(const EngineClock& clock, uint32_t n) {
    // "More than n ticks": one tick more than asked.
    std::this_thread::sleep_for(clock.duration(uint64_t{n} + 1));
}

bool StoppableWait::wait(const EngineClock& clock, uint32_t n) {
    std::unique_lock lock(m_mutex);
    // The predicate is tested before sleeping and after each wake-up, so a spurious wake-up does
    // not end the wait.
    m_changed.wait_for(lock, clock.duration(uint64_t{n} + 1), [this] { return m_stopped; });
    return !m_stopped;
}

void StoppableWait::stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
    }
    m_changed.notify_all();
}

void StoppableWait::reset() {
    std::lock_guard lock(m_mutex);
    m_stopped = false;
}

bool StoppableWait::stopped() const {
    std::lock_guard lock(m_mutex);
    return m_stopped;
}

} // namespace hl::engine
