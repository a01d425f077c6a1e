// The end-of-measurement call-back target a screen hands the instrument host: it
// forwards to the screen's own functions as long as the screen lives.
#pragma once

#include "hosts/InstrumentHost.h"

#include <functional>
#include <memory>

namespace hl {

class MeasurementRelay final : public SpectrometerCallbackTarget {
public:
    MeasurementRelay(std::function<void(int8_t)> complete, std::function<void()> restart)
        : m_complete(std::move(complete)), m_restart(std::move(restart)) {}
    // The relay to a screen's calibCompleteProcess(result) and calibCompleteProcessRestart().
    template <class Screen>
    static std::shared_ptr<MeasurementRelay> to(Screen* screen) {
        return std::make_shared<MeasurementRelay>(
            [screen](int8_t result) { screen->calibCompleteProcess(result); },
            [screen] { screen->calibCompleteProcessRestart(); });
    }
    void calibCompleteProcess(int8_t result) override {
        if (m_complete) {
            m_complete(result);
        }
    }
    void calibCompleteProcessRestart() override {
        if (m_restart) {
            m_restart();
        }
    }
    // The screen is going: later call-backs do nothing.
    void detach() {
        m_complete = {};
        m_restart = {};
    }

private:
    std::function<void(int8_t)> m_complete;
    std::function<void()> m_restart;
};

} // namespace hl
