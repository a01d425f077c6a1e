#include "engines/sim/LocalPort.h"

#include "foundation/SafeFiles.h"

#include <sys/un.h>

namespace hl::sim {

namespace {
constexpr std::string_view kSocketPrefix = "printersim-";
} // namespace

std::optional<std::filesystem::path> LocalPortPath(std::string_view name) {
    if (!IsSafePathComponent(name)) {
        return std::nullopt;
    }
    std::error_code ec;
    const std::filesystem::path folder = PrivateTempFolder(ec);
    if (ec || folder.empty()) {
        return std::nullopt;
    }
    std::filesystem::path path = folder / (std::string(kSocketPrefix) + std::string(name));
    if (path.native().size() >= sizeof(sockaddr_un::sun_path)) {
        return std::nullopt;
    }
    return path;
}

} // namespace hl::sim
