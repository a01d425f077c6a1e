#include "ui/wizard/WizardClock.h"

#include <QTimer>

namespace hl {

namespace {

class QtWizardTimer final : public WizardTimer {
public:
    QtWizardTimer(std::chrono::milliseconds interval, std::function<void()> tick) {
        m_timer.setInterval(static_cast<int>(interval.count()));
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
    const auto stopped = [&] { return stop && stop(); };
    WaitUntil(*m_clock, stopped, duration, {}, kSlice);
}

std::shared_ptr<WizardClock> SystemWizardClock() {
    static const std::shared_ptr<WizardClock> clock = std::make_shared<WizardClock>();
    return clock;
}

} // namespace hl
