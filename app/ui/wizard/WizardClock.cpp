#include "ui/wizard/WizardClock.h"

#include <QTimer>
#include <algorithm>
#include <thread>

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

class SystemClock final : public WizardClock {
public:
    Date now() const override {
        using namespace std::chrono;
        return Date{duration<double>(system_clock::now().time_since_epoch()).count()};
    }
    std::unique_ptr<WizardTimer> repeat(std::chrono::milliseconds interval,
                                        std::function<void()> tick) override {
        return std::make_unique<QtWizardTimer>(interval, std::move(tick));
    }
    void sleep(std::chrono::milliseconds duration, const std::function<bool()>& stop) override {
        constexpr std::chrono::milliseconds kSlice{50};
        const auto end = std::chrono::steady_clock::now() + duration;
        while (!(stop && stop())) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return;
            }
            std::this_thread::sleep_for(std::min(left, kSlice));
        }
    }
};

} // namespace

std::shared_ptr<WizardClock> SystemWizardClock() {
    static const std::shared_ptr<WizardClock> clock = std::make_shared<SystemClock>();
    return clock;
}

} // namespace hl
