/*
 * Gives the wizard its time, the waits of its worker threads and its repeating timers. Moments and
 * waits come from the Clock the object holds, which can run faster than real time, while the
 * timers are plain Qt timers. ClockSpeedOf reads the wanted speed from a settings file, and
 * ApplicationWizardClock turns that speed into a clock.
 */
#include "ui/wizard/WizardClock.h"

#include "foundation/IniText.h"
#include "foundation/SafeFiles.h"

#include <QTimer>
#include <charconv>
#include <cmath>

namespace hl {

namespace {

class QtWizardTimer final : public WizardTimer {
public:
    QtWizardTimer(std::chrono::milliseconds interval, std::function<void()> tick) {
        m_timer.setInterval(static_cast<int>(interval.count()));
        // The connection goes with m_timer, so no tick comes after this object is destroyed.
        QObject::connect(&m_timer, &QTimer::timeout, [tick = std::move(tick)] { tick(); });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

} // namespace

WizardClock::WizardClock(std::shared_ptr<const Clock> clock)
    : m_clock(clock ? std::move(clock) : SharedSystemClock()) {}

Date WizardClock::now() const {
    using namespace std::chrono;
    return Date{duration<double>(m_clock->now().time_since_epoch()).count()};
}

std::unique_ptr<WizardTimer> WizardClock::repeat(std::chrono::milliseconds interval,
                                                 std::function<void()> tick) {
    return std::make_unique<QtWizardTimer>(interval, std::move(tick));
}

void WizardClock::sleep(std::chrono::milliseconds duration,
                        const std::function<bool()>& stop) const {
    constexpr std::chrono::milliseconds kSlice{50};
    // Calling an empty std::function throws, so an empty stop counts as never stopping.
    const auto stopped = [&] { return stop && stop(); };
    WaitUntil(*m_clock, stopped, duration, {}, kSlice);
}

std::shared_ptr<WizardClock> SystemWizardClock() {
    static const std::shared_ptr<WizardClock> clock = std::make_shared<WizardClock>();
    return clock;
}

double ClockSpeedOf(const std::filesystem::path& resources) {
    constexpr size_t kMaxFileBytes = 4096;
    const auto bytes = ReadRegularFile(resources / kSimulatedSetUpFile, kMaxFileBytes);
    if (!bytes) {
        return 1.0;
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    const auto value = GetTargetString(text, "ClockSpeed", "=");
    double speed = 0;
    if (!value) {
        return 1.0;
    }
    // The value is cut at its line break because from_chars has to use up all of it: "60\r\n"
    // gives 60, while "10x" falls back to 1.0, as do 0.5 and 2000, which lie outside the range.
    const std::string_view v = std::string_view(*value).substr(0, value->find_first_of("\r\n"));
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), speed);
    if (ec != std::errc() || end != v.data() + v.size() || !std::isfinite(speed) || speed < 1.0 ||
        speed > kMaxClockSpeed) {
        return 1.0;
    }
    return speed;
}

std::shared_ptr<WizardClock> ApplicationWizardClock(double speed) {
    if (speed == 1.0) {
        return SystemWizardClock();
    }
    return std::make_shared<WizardClock>(std::make_shared<const SteadyClock>(speed));
}

} // namespace hl
