// hueledger: the application. One instance per user: a second start brings the
// running one to the front and ends (one per data folder, across users and computers,
// is the launch's own step). The launch runs once the event loop has
// started; the application finds its settings, pictures and plug-ins in its tree
// (bin/ beside Resources/ and PlugIns/).
#include "hosts/InstrumentHost.h"
#include "hosts/PrintJob.h"
#include "records/ClbFileModel.h"
#include "settings/IniFileModel.h"
#include "ui/alerts/QtAlertPresenter.h"
#include "ui/config/ConfigController.h"
#include "ui/main/CommandLine.h"
#include "ui/main/MainController.h"
#include "ui/main/QuitSignals.h"
#include "ui/main/SingleInstance.h"
#include "ui/manual/ManualController.h"
#include "ui/remote/CenterController.h"
#include "ui/wizard/WizardClock.h"
#include "ui/wizard/WizardController.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>
#include <cstdio>
#include <optional>
#include <string>

namespace {
constexpr const char* kInstanceName = "com.miral.HueLedger";
// The printers' inline-scanner edition of the application, which must not run beside it.
constexpr const char* kInlineScannerEdition = "com.miral.HueLedgerforInlineScanner";
} // namespace

int main(int argc, char** argv) {
    // Before Qt starts: the help and version need no display, and without one Qt would abort.
    const hl::CommandLine line = hl::ParseCommandLine(argc, argv);
    switch (line.action) {
    case hl::CommandLine::Action::Help:
        std::fputs(hl::UsageText().c_str(), stdout);
        return 0;
    case hl::CommandLine::Action::Version:
        std::fputs(hl::VersionText().c_str(), stdout);
        return 0;
    case hl::CommandLine::Action::Usage:
        std::fprintf(stderr, "hueledger: %s\n%s", line.problem.c_str(), hl::UsageText().c_str());
        return static_cast<int>(hl::ExitStatus::Usage);
    case hl::CommandLine::Action::Run:
        break;
    }
    if (const std::optional<std::string> missing = hl::MissingDisplay(line)) {
        std::fputs(missing->c_str(), stderr);
        return static_cast<int>(hl::ExitStatus::NoDisplay);
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("HueLedger"));
    QApplication::setOrganizationName(QStringLiteral("MIRAL"));
    QApplication::setQuitOnLastWindowClosed(false);

    hl::SingleInstance instance(kInstanceName);
    std::error_code ec;
    switch (instance.acquire(ec)) {
    case hl::SingleInstance::Outcome::AlreadyRunning:
        if (instance.askRunningToFront()) {
            return 0;
        }
        // The lock goes with its holder, so it is never stale: the holder lives but
        // does not answer.
        std::fprintf(stderr,
                     "hueledger: not started: HueLedger is already running for this user but "
                     "does not answer. End the running one (or wait until it has started) and "
                     "start again.\n");
        return static_cast<int>(hl::ExitStatus::NotStarted);
    case hl::SingleInstance::Outcome::Unavailable:
        std::fprintf(stderr, "hueledger: the private temporary folder cannot be used: %s\n",
                     ec.message().c_str());
        return static_cast<int>(hl::ExitStatus::NotStarted);
    case hl::SingleInstance::Outcome::First:
        break;
    }
    // No other instance runs, so a staged job file no job holds is a killed job's.
    hl::RemoveAbandonedJobFiles();

    const std::filesystem::path resources = hl::IniFileModel::DefaultResourcesFolder();
    QApplication::setWindowIcon(
        QIcon(QString::fromStdString((resources / "hueledger.png").string())));
    hl::InstallQtAlertsAndLanguages();
    hl::SpectrometerModel::defaultSpectrometerModel().setMainThreadDispatcher(
        [](std::function<void()> call) {
            QMetaObject::invokeMethod(qApp, std::move(call), Qt::QueuedConnection);
        });

    // Real time, except in the simulated set-up of scripts/run, whose tree asks for a faster
    // clock: the dates and waits of the wizard and the manual and remote screens, the cleaning
    // polls, the drying countdown and the main controller's maintenance dates and launch share it.
    const double speed = hl::ClockSpeedOf(resources);
    const std::shared_ptr<hl::WizardClock> clock = hl::ApplicationWizardClock(speed);
    if (speed != 1.0) {
        std::fprintf(stderr, "hueledger: simulated set-up: the clock runs %g times real time\n",
                     speed);
    }
    hl::ClbFileModel::defaultClbFileModel().setClock([clock] { return clock->now(); });

    hl::MainController controller;
    controller.setClock(std::shared_ptr<const hl::Clock>(clock, &clock->clock()));
    hl::WizardController wizard(controller, clock);
    controller.setScreenController(hl::kViewWizard, &wizard);
    hl::ConfigController config(controller, clock);
    hl::ManualController manual(controller, clock);
    hl::CenterController remote(controller, clock);
    controller.setScreenController(hl::kViewConfig, &config);
    controller.setScreenController(hl::kViewManual, &manual);
    controller.setScreenController(hl::kViewRemote, &remote);
    controller.setOtherEditionCheck(
        [] { return hl::SingleInstance::isHeldElsewhere(kInlineScannerEdition); });
    instance.listen([&controller] {
        if (controller.launchFinished()) {
            QWidget* window = controller.oMainWindow();
            window->showNormal();
            window->raise();
            window->activateWindow();
        }
    });
    // A logout's SIGTERM saves what the session chose and quits through the event loop.
    hl::QuitSignals quitSignals([&controller] { controller.sessionEnded(); });
    QTimer::singleShot(0, &controller,
                       [&controller] { controller.applicationDidFinishLaunching(); });
    return app.exec();
}
