/*
 * Replaces any earlier copy of the uninstaller in the private temporary folder, then starts the
 * new one. Each early return carries the step reached and its error; CopyFailed is the preset
 * step, so only other endings set it.
 */
#include "launcher/UninstallerCopy.h"

#include "foundation/SafeFiles.h"

#include <spawn.h>
#include <string>

extern char** environ;

namespace hl::uninstall {

namespace fs = std::filesystem;

// A launcher at "/opt/x/bin/launcher" gives "/opt/x/Resources"; an unreadable link gives an empty
// path.
fs::path LauncherResourcesFolder() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        return {};
    }
    return self.parent_path().parent_path() / "Resources";
}

CopyAndLaunch CopyAndLaunchUninstaller(const fs::path& resources) {
    CopyAndLaunch out;
    // The private folder is the user's alone, so nobody can plant or swap the
    // copy that is about to run.
    const fs::path folder = PrivateTempFolder(out.error);
    if (out.error) {
        return out;
    }
    out.destination = folder / kUninstallerAppName;

    // Looks at the entry itself, so a dangling link left under this name is found and removed too.
    if (fs::exists(fs::symlink_status(out.destination, out.error))) {
        fs::remove_all(out.destination, out.error);
        if (out.error) {
            out.step = CopyStep::OldCopyKept;
            return out;
        }
    }
    // The lookup can report a plain absence as an error, which must not linger in a successful
    // result.
    out.error.clear();

    const fs::path source = resources / kUninstallerAppName;
    if (!fs::is_directory(source, out.error)) {
        // A source that exists but is no folder gives false without an error, so one is supplied.
        if (!out.error) {
            out.error = std::make_error_code(std::errc::no_such_file_or_directory);
        }
        return out;
    }
    fs::copy(source, out.destination, fs::copy_options::recursive | fs::copy_options::copy_symlinks,
             out.error);
    if (out.error) {
        // A separate code keeps the cleanup from overwriting the copy's error.
        std::error_code ignored;
        fs::remove_all(out.destination, ignored);
        return out;
    }

    const std::string program = (out.destination / kUninstallerProgramName).string();
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    // A session of its own: the application outlives the launcher and its terminal.
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    const int spawnError =
        ::posix_spawn(&out.childId, program.c_str(), nullptr, &attributes, argv, environ);
    ::posix_spawnattr_destroy(&attributes);
    // posix_spawn() returns its error number rather than setting errno.
    if (spawnError != 0) {
        out.error = {spawnError, std::generic_category()};
        out.childId = -1;
        out.step = CopyStep::LaunchFailed;
        return out;
    }
    out.step = CopyStep::Launched;
    return out;
}

} // namespace hl::uninstall
