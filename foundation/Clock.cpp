/*
 * Two time sources stand behind one interface: SteadyClock scales real time by a fixed speed, and
 * ManualClock keeps an atomic count that sleeps and timed-out waits push forward. WaitUntil and
 * CancellableWait reach time only through that interface, so they run unchanged on either.
 */
#include "foundation/Clock.h"

#include <algorithm>
#include <thread>

namespace hl {

namespace {

// What a ManualClock gives the other threads when one sleeps on it: a moment to run, not time
// in proportion to the duration.
constexpr std::chrono::microseconds kManualYield{200};

} // namespace

SteadyClock::SteadyClock(double speed)
    : m_speed(speed > 0 ? speed : 1.0), m_start(std::chrono::steady_clock::now()),
      m_startMoment(std::chrono::system_clock::now()) {}

std::chrono::nanoseconds SteadyClock::elapsed() const {
    const std::chrono::duration<double> real = std::chrono::steady_clock::now() - m_start;
    return std::chrono::duration_cast<std::chrono::nanoseconds>(real * m_speed);
}

std::chrono::system_clock::time_point SteadyClock::now() const {
    // Real speed reads the live calendar, so a change of the system's clock shows; other speeds
    // count from the moment of construction.
    if (m_speed == 1.0) {
        return std::chrono::system_clock::now();
    }
    return m_startMoment +
           std::chrono::duration_cast<std::chrono::system_clock::duration>(elapsed());
}

// Divides where elapsed() multiplies: at speed 900 a limit of 15 minutes becomes one real second.
std::chrono::nanoseconds SteadyClock::real(std::chrono::nanoseconds duration) const {
    if (m_speed == 1.0) {
        return duration;
    }
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::duration<double, std::nano>(static_cast<double>(duration.count()) / m_speed));
}

void SteadyClock::sleepFor(std::chrono::nanoseconds duration) const {
    std::this_thread::sleep_for(real(duration));
}

bool SteadyClock::waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                          std::chrono::nanoseconds limit, const std::function<bool()>& done) const {
    return changed.wait_for(lock, real(limit), done);
}

Clock& SystemClock() {
    static SteadyClock clock;
    return clock;
}

std::shared_ptr<const Clock> SharedSystemClock() {
    // The aliasing constructor with an empty owner makes a non-null pointer that never deletes the
    // static clock.
    return std::shared_ptr<const Clock>(std::shared_ptr<const Clock>(), &SystemClock());
}

std::chrono::system_clock::time_point ManualClock::now() const {
    return m_start + std::chrono::duration_cast<std::chrono::system_clock::duration>(elapsed());
}

void ManualClock::advance(std::chrono::nanoseconds duration) const {
    // A negative duration counts as 0, so the clock never runs backwards.
    m_ns += std::max<int64_t>(duration.count(), 0);
}

void ManualClock::sleepFor(std::chrono::nanoseconds duration) const {
    advance(duration);
    std::this_thread::sleep_for(kManualYield);
}

bool ManualClock::waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                          std::chrono::nanoseconds limit, const std::function<bool()>& done) const {
    // This short real wait releases the lock, giving another thread the chance to change the
    // condition before the whole limit is charged to the clock.
    if (changed.wait_for(lock, kManualYield, done)) {
        return true;
    }
    advance(limit);
    return done();
}

bool WaitUntil(const Clock& clock, const std::function<bool()>& done,
               std::chrono::nanoseconds limit, const std::function<bool()>& keepWaiting,
               std::chrono::nanoseconds slice) {
    const auto end = clock.elapsed() + limit;
    for (;;) {
        if (done()) {
            return true;
        }
        const auto left = end - clock.elapsed();
        if (left.count() <= 0 || (keepWaiting && !keepWaiting())) {
            return false;
        }
        // On a ManualClock that nothing else moves, a 25 ms limit with 10 ms slices sleeps 10, 10
        // and 5 ms, and done() is asked once more after the last.
        clock.sleepFor(std::min(left, slice));
    }
}

bool CancellableWait::wait(const Clock& clock, std::chrono::nanoseconds limit) {
    std::unique_lock lock(m_mutex);
    clock.waitFor(lock, m_changed, limit, [this] { return m_stopped; });
    return !m_stopped;
}

void CancellableWait::stop() {
    {
        // Setting the flag under the mutex keeps a waiter from missing the notification between
        // its check and its sleep.
        std::lock_guard lock(m_mutex);
        m_stopped = true;
    }
    m_changed.notify_all();
}

void CancellableWait::reset() {
    std::lock_guard lock(m_mutex);
    m_stopped = false;
}

bool CancellableWait::stopped() const {
    std::lock_guard lock(m_mutex);
    return m_stopped;
}

} // namespace hl
