// Set-up of the wizard tests: a clock advanced by hand (timers fire as it passes their
// moments; a worker's wait moves it by its duration and returns at once), and an application
// launched on the fake engines and the fake instrument with the wizard plugged in.
#pragma once

#include "HostsTestSupport.h"
#include "UiTestSupport.h"
#include "support/TestSupport.h"
#include "ui/wizard/WizardClock.h"
#include "ui/wizard/WizardController.h"

#include <QComboBox>
#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <mutex>

namespace hl::test {

// The wizard's clock over a ManualClock that starts at `start`; its timers fire on the main
// thread as advance() passes their moments.
class ManualWizardClock final : public WizardClock {
public:
    explicit ManualWizardClock(std::chrono::system_clock::time_point start)
        : ManualWizardClock(std::make_shared<const ManualClock>(start)) {}

    std::unique_ptr<WizardTimer> repeat(std::chrono::milliseconds interval,
                                        std::function<void()> tick) override;

    // Moves the clock on, firing every timer whose moment passes, in time order.
    void advance(std::chrono::milliseconds duration);
    std::size_t activeTimers() const { return m_timers.size(); }
    // Whether a timer with that interval runs.
    bool hasTimer(std::chrono::milliseconds interval) const;

private:
    explicit ManualWizardClock(std::shared_ptr<const ManualClock> manual)
        : WizardClock(manual), m_manual(*manual) {}

    struct Entry {
        std::chrono::milliseconds interval;
        std::chrono::nanoseconds due; // on the manual clock
        std::function<void()> tick;
    };
    class Timer;
    const ManualClock& m_manual;
    std::map<int, Entry> m_timers;
    int m_next = 0;
};

// A fixture with its own settings copy, data root and operation mode.
class WizardTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path resources() const { return m_settings.path() / "Resources"; }
    std::filesystem::path dataRoot() const { return m_settings.path() / "root"; }
    void setOperationMode(const std::string& ope);
    // Launches the application with the wizard and shows the wizard in the mode.
    void launch(int wizardMode = 0);
    // Launches the application with the wizard plugged in, up to its home screen.
    void launchToHome();
    // Shows the wizard in the mode again.
    void enter(int wizardMode);
    // Launches in operation mode 0 with QM10's printer chosen and its information read; its
    // engine (PortDrvTL04) reports every setting the readiness checks look at as they want it
    // and no cleaning in progress.
    static constexpr const char* kReadyPrinter = "MIRAL QM10 Printer";
    static constexpr const char* kReadyEngine = "PortDrvTL04";
    void launchOnAReadyPrinter();
    // Selects the printer in the wizard's pop-up as the operator does.
    void choosePrinter(const std::string& printer);
    // Runs events until the condition holds or about five seconds passed.
    bool spinUntil(const std::function<bool()>& condition, int limitMs = 5000);
    // The script of the fake engine of a model's printers, and of the fake instrument.
    FakeControl& engine(const std::string& engineName);
    FakeControl& meter();
    std::vector<std::string> titles() const { return Titles(*app->alerts); }

    ScratchDir m_settings{"hl-ui-wizard"};
    ScopedEnv m_env;
    std::shared_ptr<ManualWizardClock> clock;
    std::unique_ptr<TestApp> app;
    std::unique_ptr<WizardController> wizard;
    std::map<std::string, std::unique_ptr<FakeControl>> m_controls;
};

} // namespace hl::test
