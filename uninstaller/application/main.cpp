// HueLedgerUninstaller: the uninstaller application that the launcher starts
// from its temporary copy.
#include "application/UninstallerWindow.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    hl::uninstall::UninstallerWindow window(hl::uninstall::DefaultRemoverProgram());
    window.show();
    return app.exec();
}
