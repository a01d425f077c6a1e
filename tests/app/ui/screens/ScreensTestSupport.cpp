/*
 * Builds and tears down a launched application for the screen tests and drives it through
 * printing, drying and measuring. SetUp points the process-wide settings and record stores at
 * scratch folders and at m_clock, launch then builds the application and its screen controllers,
 * and TearDown undoes both in reverse dependency order. The record store reads m_clock through a
 * callback, so moving that field moves the store's time without waiting. Printing runs on a
 * worker, so the helpers pump the event loop until it is idle and then join it.
 */
#include "ScreensTestSupport.h"

#include "HostsTestSupport.h"
#include "RecordFixtures.h"
#include "foundation/ByteOrder.h"
#include "foundation/DateTime.h"
#include "hosts/InstrumentHost.h"
#include "hosts/PrinterModel.h"
#include "records/ClbFileFunctions.h"
#include "records/ClbFileModel.h"
#include "settings/IniFileModel.h"
#include "settings/Settings.h"
#include "ui/common/ScreenParts.h"
#include "ui/controls/MaxTextField.h"
#include "ui/main/SharedSheets.h"
#include "ui/manual/ManListController.h"
#include "ui/remote/CenListController.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTableView>
#include <QThread>
#include <chrono>
#include <cstdio>

namespace hl::test {

void ScreensTest::SetUp() {
    // launch() overwrites Operation.ini, so each test works on its own copy and the shared sample
    // settings stay unchanged.
    std::filesystem::copy(HostsSettingsFolder(), resources(),
                          std::filesystem::copy_options::recursive);
    IniFileModel::defaultIniFileModel().setResourcesFolder(resources());
    m_env.Set("HUELEDGER_ROOT", root().c_str());
    m_env.Set("TZ", "UTC");
    ClbFileModel::defaultClbFileModel().reset();
    using namespace std::chrono;
    m_clock = Date{duration<double>(system_clock::now().time_since_epoch()).count()};
    // The lambda reads m_clock on every call, so later changes to the field take effect at once.
    // It holds this, which is why TearDown must replace it before the fixture goes.
    ClbFileModel::defaultClbFileModel().setClock([this] { return m_clock; });
    m_panels = std::make_shared<ScriptedFilePanels>();
    SetFilePanelPresenter(m_panels);
    m_meter = ControlOf(FakePlugIns() / "Spectrophotometer" / "MRHLTestMeter.bundle");
    ASSERT_NE(m_meter, nullptr);
    m_meter->set("callback", Value());
    m_meter->set("parameter_result", 0);
    m_meter->set("start_result", 0);
}

void ScreensTest::TearDown() {
    if (m_manual) {
        // The worker needs the event loop to finish its work with the screen, so events are pumped
        // before the join blocks this thread.
        waitFor([this] { return !m_manual->busy(); });
        m_manual->joinWorker();
    }
    if (m_remote) {
        m_remote->joinWorker();
    }
    // The controllers were built on main(), which belongs to m_app, so they have to go before it.
    m_wizard.reset();
    m_remote.reset();
    m_manual.reset();
    m_config.reset();
    m_app.reset();
    SetFilePanelPresenter(nullptr);
    ClbFileModel::defaultClbFileModel().setClock({});
    ClbFileModel::defaultClbFileModel().setMeasurementSource({});
    ClbFileModel::defaultClbFileModel().reset();
    // The stores outlive the fixture. The folder is switched back first so that the operation mode
    // is read again from the shared settings and not from the scratch copy.
    IniFileModel::defaultIniFileModel().setResourcesFolder(HostsSettingsFolder());
    IniFileModel::defaultIniFileModel().setOperationIni();
}

// The condition is tested before the time limit, so one that already holds returns true without
// processing any event. The condition runs on the calling thread, between event passes.
bool ScreensTest::waitFor(const std::function<bool()>& condition, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// Operation.ini must be written and read before the controllers are built and launched. A failed
// ASSERT here ends only this function, so a caller that must stop has to check for fatal failures
// itself.
void ScreensTest::launch(const std::string& ope) {
    WriteFileText(resources() / "Operation.ini", "[Operation]\r\nOPE=" + ope + "\r\n");
    IniFileModel::defaultIniFileModel().setOperationIni();
    // The instrument answers every calibration index of every model.
    Value supported = Value::array();
    for (const std::string& model : {std::string("MIRAL QM01"), std::string("MIRAL QM04")}) {
        const Value base = GetBaseCalibIndexArray(model);
        for (std::size_t i = 0; i < base.size(); ++i) {
            char text[16];
            // Indices are padded to six digits: 40120 becomes "040120".
            std::snprintf(text, sizeof text, "%06lld", static_cast<long long>(base.at(i)->toInt()));
            supported.append(std::string(text));
        }
    }
    m_meter->set("supported", supported);
    m_app = std::make_unique<TestApp>();
    m_config = std::make_unique<ConfigController>(main());
    m_manual = std::make_unique<ManualController>(main(), m_screenClock);
    m_remote = std::make_unique<CenterController>(main(), m_screenClock);
    m_manual->setPageWait([] {});
    m_manual->setStartDelay(0);
    PrinterModel::defaultPrinterModel().setSimulationWait([](std::chrono::milliseconds) {});
    main().setScreenController(kViewConfig, m_config.get());
    main().setScreenController(kViewManual, m_manual.get());
    main().setScreenController(kViewRemote, m_remote.get());
    // m_withWizard and m_screenClock are read only during this call, so a test sets them
    // beforehand.
    if (m_withWizard) {
        m_wizard = std::make_unique<WizardController>(main(), m_screenClock);
        main().setScreenController(kViewWizard, m_wizard.get());
    }
    m_app->launch();
    ASSERT_TRUE(main().launchFinished());
    // The media a printer of each model reports (the fake engine reports none).
    IniFileModel& settings = IniFileModel::defaultIniFileModel();
    for (const std::string& model :
         m_fakeMedia ? GetModelNameArray() : std::vector<std::string>()) {
        settings.updatePrinterDriverIniDic(ReportMedia(settings, model));
    }
    if (ope != "0") {
        SetPrefSerialDic(m_printer, kScreensSerial);
    }
    const int index = NamedItemIndex(m_manual->oManPopupPrinter, QString::fromStdString(m_printer));
    ASSERT_GE(index, 0) << m_printer;
    NotificationCenter::defaultCenter().post("PrinterUpdateNotification", index);
}

void ScreensTest::printOnManual(int qualityIndex) {
    m_manual->oManPopupQuality->setCurrentIndex(qualityIndex);
    // The answers are scripted before the click that raises the questions, in the order they are
    // asked. The platen gap answer is added only for models that have that setting.
    if (GetFunctionFlagDic(m_printer).intAt("platen_gap") != 0) {
        alerts().pressButton(Text("Print As Is Button")); // the platen gap stays as it is
    }
    alerts().pressButton(Text("NO Button")); // no head cleaning now
    ASSERT_TRUE(m_manual->oManButtonPrint->isEnabled());
    m_manual->oManButtonPrint->click();
    // Generous: on the real plug-ins a fine page takes seconds, more under load.
    ASSERT_TRUE(waitFor(
        [this] { return !m_manual->busy() && !isOpen(main().sheets().oPanelProcessing); }, 180000));
    m_manual->joinWorker();
}

void ScreensTest::expectSavedFileTakenUp(const QString& serial, const QString& model,
                                         const QString& quality) {
    ASSERT_EQ(GetClb2ListCount(), 1);
    EXPECT_EQ(m_remote->list().tableView()->model()->rowCount(), 1);
    // The serial is cleared and the quality moved to the last entry so that leftovers from the
    // save do not satisfy the checks below.
    m_remote->oCenTextSerial->clear();
    m_remote->oCenPopupQuality->setCurrentIndex(m_remote->oCenPopupQuality->count() - 1);
    m_remote->list().selectRow(0);
    EXPECT_EQ(m_remote->oCenTextSerial->text(), serial);
    EXPECT_EQ(m_remote->oCenPopupPrinter->currentText(), model);
    EXPECT_EQ(m_remote->oCenPopupQuality->currentText(), quality);
}

void ScreensTest::useFixedMeasurement() {
    // As the record store's tests measure: 3 inks, 2 patches.
    static const Bytes layout = MeasuredRecord(3, 2);
    static const std::vector<double> lab = {0, 0.25, 0.5, 0.75, 1.0, 1.25};
    static const std::vector<uint16_t> tables = [] {
        std::vector<uint16_t> t;
        for (uint16_t i = 0; i < 3; ++i) {
            for (uint16_t k = 0; k < 256; ++k) {
                // Each ink gets 256 rising entries offset by its index, so the tables differ: ink
                // 2 runs from 2 to 4082, and all three hold 768 values.
                t.push_back(static_cast<uint16_t>(16 * k + i));
            }
        }
        return t;
    }();
    // The callback outlives this call, so the data it reads is static.
    ClbFileModel::defaultClbFileModel().setMeasurementSource([] {
        ClbMeasurement m;
        for (size_t w = 0; w < 40; ++w) {
            m.header.words[w] = LoadLE32(layout.data() + 4 * w);
        }
        m.numOfSets = 2;
        m.measFilter = 2;
        m.inkType = 0;
        m.sampleLab = lab;
        m.tables = tables;
        return std::optional<ClbMeasurement>(m);
    });
}

// Call before launch(), which hands m_screenClock to the controllers.
void ScreensTest::useClockAt(std::chrono::system_clock::time_point moment) {
    m_screenClock = std::make_shared<WizardClock>(std::make_shared<const ManualClock>(moment));
    m_clock = m_screenClock->now();
}

void ScreensTest::makeRecord(bool dry, bool measured) {
    main().setCurrentContentViewAtIndex(kViewManual, 4);
    printOnManual(1);
    if (dry || measured) {
        // Only the store's clock moves, by three hours: a print at 19:08:09 is measured at
        // 22:08:09. The tick then lets the store see the elapsed drying time, which a measured
        // record needs too.
        m_clock.secondsSince1970 += 3 * 3600.0;
        DryTimeTick();
    }
    if (measured) {
        // The measured results the store keeps: one ink's header and table.
        useFixedMeasurement();
        Value item = Value::dictionary();
        item["printer_name"] = m_printer;
        item["temperature"] = 23;
        item["humidity"] = 45;
        item["mes_date"] = m_clock;
        item["comment"] = "measured";
        const int row = m_manual->list().getListIndex();
        ASSERT_TRUE(UpdateClbDicOfMeasurement(row, item));
    }
}

} // namespace hl::test
