// What the uninstaller launcher does: copies the uninstaller application from
// its resources into the private temporary folder and starts the copy, so the
// application keeps running while the installed tree is taken away.
#pragma once

#include <filesystem>
#include <sys/types.h>
#include <system_error>

namespace hl::uninstall {

// The uninstaller application is a folder of this name in the launcher's
// resources; its program inside is started.
inline constexpr char kUninstallerAppName[] = "MIRAL HueLedger Uninstaller.app";
inline constexpr char kUninstallerProgramName[] = "HueLedgerUninstaller";

// The resources of the launcher's tree: "<tree>/Resources" for a launcher in
// "<tree>/bin".
std::filesystem::path LauncherResourcesFolder();

enum class CopyStep {
    Launched,     // the copy is running
    OldCopyKept,  // a copy of an earlier run could not be removed
    CopyFailed,   // no private temporary folder, or the copy failed
    LaunchFailed, // the copy could not be started
};

struct CopyAndLaunch {
    CopyStep step = CopyStep::CopyFailed;
    std::filesystem::path destination; // the copy (when one was attempted)
    pid_t childId = -1;                // the started program (Launched)
    std::error_code error;
};

// Copies "<resources>/MIRAL HueLedger Uninstaller.app" into the private
// temporary folder (foundation/SafeFiles.h), replacing the copy of an earlier
// run, and starts its program in a session of its own without waiting for it.
// A failed copy leaves no partial copy behind.
CopyAndLaunch CopyAndLaunchUninstaller(const std::filesystem::path& resources);

} // namespace hl::uninstall
