/*
 * Carries out the launcher's one task: copy and start the uninstaller, alert on failure, then
 * quit. The alert texts are loaded at construction, before the copy is tried.
 */
#include "launcher/MainController.h"

#include "foundation/IniText.h"
#include "launcher/UninstallerCopy.h"
#include "settings/Alerts.h"
#include "settings/IniFileModel.h"
#include "settings/Language.h"

namespace hl::uninstall {

LocalizeBundle LoadLauncherBundle(const std::filesystem::path& resources) {
    for (const std::string& language : {GetCurrentLocale(), std::string("English")}) {
        const SettingsFileText file =
            ReadSettingsFile(resources / language / "Settings" / "Launcher.ini");
        if (file.text) {
            // A file that reads but does not parse also falls through to the next language.
            if (auto table = GetDictionary(*file.text, "=")) {
                return LocalizeBundle(std::move(*table));
            }
        }
    }
    return LocalizeBundle();
}

// The bundle is loaded from the member because the parameter has been moved from; m_resources must
// stay declared before m_bundle.
MainController::MainController(std::filesystem::path resources, std::function<void()> terminate)
    : m_resources(std::move(resources)), m_bundle(LoadLauncherBundle(m_resources)),
      m_terminate(std::move(terminate)) {}

void MainController::applicationDidFinishLaunching() {
    const CopyAndLaunch result = CopyAndLaunchUninstaller(m_resources);
    if (result.step != CopyStep::Launched) {
        (void)AlertPanelRelativeToWindowOk("failure", nullptr, nullptr, &m_bundle);
    }
    m_terminate();
}

} // namespace hl::uninstall
