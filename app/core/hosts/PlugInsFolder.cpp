/*
 * Answers the override path, read under a mutex, when one is set, else works the folder out from
 * the link /proc/self/exe; an unreadable link gives an empty path.
 */
#include "hosts/PlugInsFolder.h"

#include <mutex>
#include <system_error>

namespace hl {

namespace {

std::mutex g_mutex;
std::filesystem::path g_override;

} // namespace

std::filesystem::path BuiltInPlugInsFolder() {
    {
        std::lock_guard lock(g_mutex);
        if (!g_override.empty()) {
            return g_override;
        }
    }
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        return {};
    }
    // Example: /opt/app/bin/tool gives /opt/app/PlugIns.
    return exe.parent_path().parent_path() / "PlugIns";
}

void SetBuiltInPlugInsFolder(std::filesystem::path folder) {
    std::lock_guard lock(g_mutex);
    g_override = std::move(folder);
}

} // namespace hl
