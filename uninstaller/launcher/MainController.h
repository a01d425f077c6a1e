// The launcher's controller: once the launcher has started, copies and starts
// the uninstaller application, shows the "failure" alert when that fails, and
// ends the launcher in every case.
#pragma once

#include "settings/Localize.h"

#include <filesystem>
#include <functional>

namespace hl::uninstall {

// The launcher's own texts: the "failure" alert and its button.
const LocalizeBundle& LauncherBundle();

class MainController {
public:
    // `terminate` ends the launcher (the application's quit).
    MainController(std::filesystem::path resources, std::function<void()> terminate);

    void applicationDidFinishLaunching();

private:
    std::filesystem::path m_resources;
    std::function<void()> m_terminate;
};

} // namespace hl::uninstall
