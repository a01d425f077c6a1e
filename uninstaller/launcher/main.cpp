// HueLedgerUninstallerLauncher: starts the uninstaller application from a
// temporary copy and quits.
#include "launcher/MainController.h"
#include "launcher/UninstallerCopy.h"
#include "ui/alerts/QtAlertPresenter.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    hl::InstallQtAlertsAndLanguages();
    hl::uninstall::MainController controller(hl::uninstall::LauncherResourcesFolder(),
                                             [] { QCoreApplication::quit(); });
    // The call waits until exec() runs the event loop; made directly here, its quit() would come
    // before the loop and have no effect. The controller outlives the loop, so capturing it by
    // reference holds.
    QTimer::singleShot(0, [&controller] { controller.applicationDidFinishLaunching(); });
    return app.exec();
}
