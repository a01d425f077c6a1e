// The launcher's controller: once the launcher has started, copies and starts
// the uninstaller application, shows the "failure" alert when that fails, and
// ends the launcher in every case.
#pragma once

#include "settings/Localize.h"

#include <filesystem>
#include <functional>

namespace hl::uninstall {

// The launcher's own texts ("failure title", "failure msg"): the file
// "<resources>/<language>/Settings/Launcher.ini" of the user's language, else
// the English one. An empty bundle when neither can be read.
LocalizeBundle LoadLauncherBundle(const std::filesystem::path& resources);

class MainController {
public:
    // `terminate` ends the launcher (the application's quit).
    MainController(std::filesystem::path resources, std::function<void()> terminate);

    void applicationDidFinishLaunching();

private:
    std::filesystem::path m_resources;
    LocalizeBundle m_bundle;
    std::function<void()> m_terminate;
};

} // namespace hl::uninstall
