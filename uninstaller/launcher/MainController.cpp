#include "launcher/MainController.h"

#include "launcher/UninstallerCopy.h"
#include "settings/Alerts.h"

namespace hl::uninstall {

const LocalizeBundle& LauncherBundle() {
    static const LocalizeBundle bundle(StringTable{
        {"failure title", "The uninstaller could not be started."},
        {"failure msg", "MIRAL HueLedger Uninstaller could not be copied to the temporary "
                        "folder or started there. Check the free space and the permissions of "
                        "your temporary folder and try again."},
        {"OK Button", "OK"},
    });
    return bundle;
}

MainController::MainController(std::filesystem::path resources, std::function<void()> terminate)
    : m_resources(std::move(resources)), m_terminate(std::move(terminate)) {}

void MainController::applicationDidFinishLaunching() {
    const CopyAndLaunch result = CopyAndLaunchUninstaller(m_resources);
    if (result.step != CopyStep::Launched) {
        (void)AlertPanelRelativeToWindowOk("failure", nullptr, nullptr, &LauncherBundle());
    }
    m_terminate();
}

} // namespace hl::uninstall
