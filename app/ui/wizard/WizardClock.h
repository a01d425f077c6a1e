// The clock of the wizard and its runs: the system's clock (foundation/Clock.h) for the current
// moment and the waits of the worker threads, plus the repeating timers of the main thread
// (2-second cleaning polls, 5-second list refresh, 29-second keep-awake), which are Qt timers.
// Tests build one over a ManualClock and fire the timers as they move it, so that hours of
// drying and minutes of polling pass at once.
#pragma once

#include "foundation/Clock.h"
#include "foundation/Value.h"

#include <chrono>
#include <functional>
#include <memory>

namespace hl {

// A repeating timer; it stops when it goes.
class WizardTimer {
public:
    virtual ~WizardTimer() = default;
};

class WizardClock {
public:
    // clock null: the module's SystemClock().
    explicit WizardClock(std::shared_ptr<const Clock> clock = {});
    virtual ~WizardClock() = default;
    WizardClock(const WizardClock&) = delete;
    WizardClock& operator=(const WizardClock&) = delete;

    // The current moment of the clock.
    Date now() const;
    // Calls `tick` on the main thread every `interval` until the returned timer goes.
    virtual std::unique_ptr<WizardTimer> repeat(std::chrono::milliseconds interval,
                                                std::function<void()> tick);
    // Sleeps the calling worker thread for `duration` of the clock, or less when `stop` answers
    // true (it is asked at least every 50 ms). Never spins.
    void sleep(std::chrono::milliseconds duration, const std::function<bool()>& stop) const;

    const Clock& clock() const { return *m_clock; }

private:
    std::shared_ptr<const Clock> m_clock;
};

// The system clock with Qt timers.
std::shared_ptr<WizardClock> SystemWizardClock();

} // namespace hl
