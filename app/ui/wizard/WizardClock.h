// The clock of the wizard and its runs: the current moment, the repeating timers of
// the main thread (2-second cleaning polls, 5-second list refresh, 29-second keep-awake)
// and the waits of the worker threads. The application uses the system clock and Qt
// timers; tests install a clock they advance by hand, so that hours of drying and
// minutes of polling pass at once.
#pragma once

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
    virtual ~WizardClock() = default;

    // The current moment.
    virtual Date now() const = 0;
    // Calls `tick` on the main thread every `interval` until the returned timer goes.
    virtual std::unique_ptr<WizardTimer> repeat(std::chrono::milliseconds interval,
                                                std::function<void()> tick) = 0;
    // Sleeps the calling worker thread for `duration`, or less when `stop` answers true
    // (it is asked at least every 50 ms). Never spins.
    virtual void sleep(std::chrono::milliseconds duration, const std::function<bool()>& stop) = 0;
};

// The system clock with Qt timers.
std::shared_ptr<WizardClock> SystemWizardClock();

} // namespace hl
