// The screens' test set-up: a launched application (the shell's test app with the
// configuration, manual and remote screens plugged in) on its own copy of the sample
// settings and data root, in the demonstration operation mode (simulated printer),
// with the hosts' fake instrument answering every calibration index, scripted file
// panels, and helpers that wait for the screens' workers and sheets.
#pragma once

#include "../main/UiTestSupport.h"
#include "FakeControl.h"
#include "support/TestSupport.h"
#include "ui/common/FilePanels.h"
#include "ui/config/ConfigController.h"
#include "ui/manual/ManualController.h"
#include "ui/remote/CenterController.h"
#include "ui/wizard/WizardController.h"
#include "ui/wizard/WizardClock.h"

#include <QDialog>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace hl::test {

// The printer the tests use: its model asks only the head-cleaning question.
inline constexpr char kScreensPrinter[] = "MIRAL QM01 Printer";
inline constexpr char kScreensModel[] = "MIRAL QM01";
// The serial number the simulated printer reports.
inline constexpr char kScreensSerial[] = "0000000000";

class ScreensTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Launches in operation mode `ope` ("U" by default) and selects m_printer; in the
    // demonstration modes the printer reports kScreensSerial.
    void launch(const std::string& ope = "U");
    MainController& main() { return *m_app->controller; }
    ScriptedAlertPresenter& alerts() { return *m_app->alerts; }
    std::vector<std::string> titles() const { return Titles(*m_app->alerts); }
    std::filesystem::path resources() const { return m_settings.path() / "Resources"; }
    std::filesystem::path root() const { return m_settings.path() / "root"; }

    // Spins the event loop until the condition holds (at most `ms`).
    static bool waitFor(const std::function<bool()>& condition, int ms = 5000);
    // The open sheet of the main window that is `sheet`.
    static bool isOpen(QDialog* sheet) { return sheet->isVisible(); }

    // A printed record (status 0) on the manual screen's new-record row, then dry
    // (status 1) when `dry`; measured (status 2) when `measured`.
    void makeRecord(bool dry, bool measured);
    // The record store takes a fixed measurement (3 inks, 2 patches) when it writes one.
    static void useFixedMeasurement();
    // The remote screen after it saved one measurement file: the file is listed, and selecting it
    // after other choices were made takes up its serial number, model and quality again.
    void expectSavedFileTakenUp(const QString& serial, const QString& model,
                                const QString& quality);
    // Prints from the manual screen with the quality at that pop-up index.
    void printOnManual(int qualityIndex);

    // The printer the fixture selects on launch and makes records for.
    std::string m_printer = kScreensPrinter;
    // The media lists of the printers are the fixture's (the fake engines report none); false
    // where a real engine reports them.
    bool m_fakeMedia = true;
    ScratchDir m_settings{"hl-ui-screens"};
    ScopedEnv m_env;
    std::unique_ptr<TestApp> m_app;
    std::unique_ptr<ConfigController> m_config;
    std::unique_ptr<ManualController> m_manual;
    std::unique_ptr<CenterController> m_remote;
    // The wizard, plugged in by launch() when m_withWizard is set.
    bool m_withWizard = false;
    std::unique_ptr<WizardController> m_wizard;
    std::shared_ptr<ScriptedFilePanels> m_panels;
    std::unique_ptr<FakeControl> m_meter;
    Date m_clock;
    // The clock launch() gives the manual and remote screens; null: their default.
    std::shared_ptr<WizardClock> m_screenClock;
    // Sets m_screenClock to a clock that stands still at `moment` and m_clock to it: the
    // application's clock running ahead of the calendar, as in the simulated set-up.
    void useClockAt(std::chrono::system_clock::time_point moment);
};

} // namespace hl::test
