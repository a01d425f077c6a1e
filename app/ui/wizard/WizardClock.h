// The clock of the wizard and its runs: the system's clock (foundation/Clock.h) for the current
// moment and the waits of the worker threads, plus the repeating timers of the main thread
// (2-second cleaning polls, 5-second list refresh, 29-second keep-awake), which are Qt timers.
// Tests build one over a ManualClock and fire the timers as they move it, so that hours of
// drying and minutes of polling pass at once.
#pragma once

#include "foundation/Clock.h"
#include "foundation/Value.h"

#include <chrono>
#include <filesystem>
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

// The settings file of the simulated set-up, in the application's Resources folder: scripts/run
// writes it into the copy of the tree it runs against the printer simulator, so that a whole
// calibration, drying included, can be watched in minutes. An installed tree has none.
inline constexpr const char* kSimulatedSetUpFile = "SimulatedSetUp.ini";
inline constexpr double kMaxClockSpeed = 1000.0;

// The clock speed the settings folder `resources` asks for: "ClockSpeed=N" of
// kSimulatedSetUpFile, a number from 1 to kMaxClockSpeed (N seconds of the clock pass in one
// real second). 1, real time, without that file (or when it is no regular file) and for any
// other value.
double ClockSpeedOf(const std::filesystem::path& resources);

// The application's wizard clock: SystemWizardClock() at speed 1, else the system clock run at
// that speed. The dates it gives run ahead of the calendar then.
std::shared_ptr<WizardClock> ApplicationWizardClock(double speed);

} // namespace hl
