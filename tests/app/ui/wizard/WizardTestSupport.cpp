/*
 * Drives the wizard tests on a clock that moves only when told to, with fake engines and a fake
 * instrument in place of devices. SetUp points the shared models at a scratch copy of the settings
 * and scripts the instrument, then a launch method builds the application and the wizard on the
 * same clock. Ticks run inside advance(), while calls queued for the main thread need spinUntil()
 * to run the event loop. TearDown undoes the hooks in the shared models, which outlive each test.
 */
#include "WizardTestSupport.h"

#include "SyntheticPrinter.h"
#include "hosts/InstrumentHost.h"
#include "hosts/PrinterModel.h"
#include "records/ClbFileModel.h"
#include "settings/IniFileModel.h"
#include "settings/Settings.h"
#include "ui/common/ScreenParts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace hl::test {

namespace {
// SetUp gathers the instrument's supported indexes from these models and launchToHome registers
// media for them, so a test on another model gets neither from here.
constexpr const char* kModels[] = {"MIRAL QM04", "MIRAL QM07", "MIRAL QM10", "MIRAL QM15"};
} // namespace

// The handle that repeat() hands out. The entry lives in the clock's map and the handle holds only
// its id, so destroying the handle stops the timer. It keeps a plain reference, so the clock must
// outlive it.
class ManualWizardClock::Timer final : public WizardTimer {
public:
    Timer(ManualWizardClock& clock, int id) : m_clock(clock), m_id(id) {}
    ~Timer() override { m_clock.m_timers.erase(m_id); }

private:
    ManualWizardClock& m_clock;
    int m_id;
};

// The first tick is due one full interval from now, not at once. Ids only count up, so a handle
// never erases the entry of a later timer.
std::unique_ptr<WizardTimer> ManualWizardClock::repeat(std::chrono::milliseconds interval,
                                                       std::function<void()> tick) {
    const int id = m_next++;
    m_timers[id] = Entry{interval, m_manual.elapsed() + interval, std::move(tick)};
    return std::make_unique<Timer>(*this, id);
}

// Each round picks the earliest due entry and fires it, searching afresh because a tick may change
// the map. With timers of 10 ms and 25 ms started at 0, advance(30ms) fires at 10, 20, 25 and 30:
// a moment equal to the end still counts. The interval must be above zero, or the same entry stays
// due and the loop does not end.
void ManualWizardClock::advance(std::chrono::milliseconds duration) {
    const std::chrono::nanoseconds end = m_manual.elapsed() + duration;
    for (;;) {
        // The earliest timer due by the end; a tick may stop or start timers.
        auto next = m_timers.end();
        for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
            if (it->second.due <= end &&
                (next == m_timers.end() || it->second.due < next->second.due)) {
                next = it;
            }
        }
        if (next == m_timers.end()) {
            break;
        }
        // The clock is moved to the due moment first, so the tick reads its own time and not the
        // end of the whole advance.
        m_manual.advance(next->second.due - m_manual.elapsed());
        next->second.due += next->second.interval;
        // Copied because the tick may destroy its own timer, which erases the entry and would
        // destroy the function while it runs.
        const std::function<void()> tick = next->second.tick;
        tick();
    }
    // Covers the stretch after the last tick, or the whole duration when no timer was due.
    m_manual.advance(end - m_manual.elapsed());
}

bool ManualWizardClock::hasTimer(std::chrono::milliseconds interval) const {
    for (const auto& [id, entry] : m_timers) {
        if (entry.interval == interval) {
            return true;
        }
    }
    return false;
}

void WizardTest::SetUp() {
    // Must come before setOperationMode(), which writes Operation.ini into this copy and leaves
    // the source settings as they are.
    std::filesystem::copy(HostsSettingsFolder(), resources(),
                          std::filesystem::copy_options::recursive);
    IniFileModel::defaultIniFileModel().setResourcesFolder(resources());
    m_env.Set("HUELEDGER_ROOT", dataRoot().c_str());
    setOperationMode("0");
    using namespace std::chrono;
    clock = std::make_shared<ManualWizardClock>(system_clock::now());
    ClbFileModel::defaultClbFileModel().reset();
    // The lambda holds its own shared pointer, so the clock lives as long as the model keeps the
    // hook.
    ClbFileModel::defaultClbFileModel().setClock([c = clock] { return c->now(); });
    PrinterModel::defaultPrinterModel().setSimulationWait([](std::chrono::milliseconds) {});
    SpectrometerModel::defaultSpectrometerModel().setMainThreadDispatcher(
        [](std::function<void()> call) {
            // Queued, so the call runs only when the main thread next processes events, even if it
            // was made from that thread.
            QMetaObject::invokeMethod(qApp, std::move(call), Qt::QueuedConnection);
        });
    // The fake instrument supports every calibration index of every model.
    Value supported = Value::array();
    for (const char* model : kModels) {
        const Value dic = GetCalibIndexInkSetDic(model);
        if (const Array* indexes = dic.arrayAt("calib_index")) {
            for (const Value& index : *indexes) {
                char text[16];
                // Indexes are passed as text padded to six digits: 42 becomes "000042".
                std::snprintf(text, sizeof text, "%06d", static_cast<int>(index.toInt()));
                supported.append(std::string(text));
            }
        }
    }
    meter().set("supported", supported);
    // A measured chart of six inks (the sample models' ink codes), close to its targets.
    const SyntheticChart chart = MakeChart(6);
    auto array = [](const auto& values) {
        Value out = Value::array();
        for (const auto v : values) {
            out.append(v);
        }
        return out;
    };
    meter().set("ink_type", 2);
    meter().set("sets", chart.patches);
    meter().set("grad", array(chart.grad));
    meter().set("target_lab", array(chart.targetLab));
    meter().set("sample_lab", array(chart.sampleLab));
    meter().set("callback", Value());
    meter().set("getdata_result", 0);
    meter().set("start_result", 0);
}

// The wizard goes first because it was built on the controller that the application owns. The
// hooks and the resources folder are reset after both are gone.
void WizardTest::TearDown() {
    wizard.reset();
    app.reset();
    ClbFileModel::defaultClbFileModel().setClock({});
    SpectrometerModel::defaultSpectrometerModel().setMainThreadDispatcher({});
    IniFileModel::defaultIniFileModel().setResourcesFolder(HostsSettingsFolder());
}

void WizardTest::setOperationMode(const std::string& ope) {
    WriteFileText(resources() / "Operation.ini", "[Operation]\r\nOPE=" + ope + "\r\n");
}

void WizardTest::launch(int wizardMode) {
    launchToHome();
    // A failed ASSERT in launchToHome() returns from that method only, so the failure is checked
    // here before the wizard is entered.
    if (!::testing::Test::HasFatalFailure()) {
        enter(wizardMode);
    }
}

void WizardTest::launchToHome() {
    app = std::make_unique<TestApp>();
    // An aliasing pointer: it points at the inner clock but shares ownership of the
    // ManualWizardClock, so the controller and the wizard read the same time.
    app->controller->setClock(std::shared_ptr<const Clock>(clock, &clock->clock()));
    wizard = std::make_unique<WizardController>(*app->controller, clock);
    app->controller->setScreenController(kViewWizard, wizard.get());
    app->launch();
    ASSERT_TRUE(app->controller->launchFinished());
    // The media the printers report (the fake engines report none).
    IniFileModel& settings = IniFileModel::defaultIniFileModel();
    for (const char* model : kModels) {
        settings.updatePrinterDriverIniDic(ReportMedia(settings, model));
        app->controller->removeAllMediaPopupArray(model);
    }
}

void WizardTest::enter(int wizardMode) {
    app->controller->setCurrentContentViewAtIndex(kViewWizard, wizardMode);
}

// The item is found by the name it stands for, which may differ from the text shown. Setting an
// index from code does not emit the combo box's activated signal, so the handler is called
// directly.
void WizardTest::choosePrinter(const std::string& printer) {
    QComboBox* popup = wizard->oWizPopupPrinter;
    const int index = NamedItemIndex(popup, QString::fromStdString(printer));
    ASSERT_GE(index, 0) << printer;
    popup->setCurrentIndex(index);
    wizard->selectPrinter();
}

// Measures real time, not the manual clock. The condition is tested before the limit, so one that
// already holds returns true without running any events.
bool WizardTest::spinUntil(const std::function<bool()>& condition, int limitMs) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > limitMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

void WizardTest::launchOnAReadyPrinter() {
    // The engine's answers are scripted before the launch, so they are in place for whatever the
    // application asks while starting.
    FakeControl& e = engine(kReadyEngine);
    e.set("serial", "SER0000010");
    e.set("width_detection", 1);
    e.set("user_paper", 0);
    e.set("platen_gap", 1);
    e.set("cancel_ends", 0);
    e.set("status_sequence.getStatusAutoCleaning", Value());
    e.set("status_sequence.getStatusHeadCleaning", Value());
    launch(0);
    choosePrinter(kReadyPrinter);
    ASSERT_EQ(app->controller->updatePrinterInfo(kReadyPrinter), 0);
}

// The control is made on first use and kept for the rest of the test, so repeated calls reach the
// same script.
FakeControl& WizardTest::engine(const std::string& engineName) {
    auto& control = m_controls[engineName];
    if (!control) {
        control = ControlOf(FakePlugIns() / "Printer" / (engineName + ".bundle"));
    }
    return *control;
}

FakeControl& WizardTest::meter() {
    auto& control = m_controls["MRHLTestMeter"];
    if (!control) {
        control = ControlOf(FakePlugIns() / "Spectrophotometer" / "MRHLTestMeter.bundle");
    }
    return *control;
}

} // namespace hl::test
