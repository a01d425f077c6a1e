#include "foundation/Paths.h"

#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace hl {
namespace paths {
namespace {

// An environment value when it is set and not empty.
const char* Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}

std::filesystem::path HomeFolder() {
    if (const char* home = Env("HOME")) {
        return home;
    }
    // No HOME: ask the user database.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr) {
        return found->pw_dir;
    }
    return "/";
}

} // namespace

std::filesystem::path Root() {
    if (const char* root = Env("HUELEDGER_ROOT")) {
        return root;
    }
    // A relative XDG_DATA_HOME is invalid and ignored, as the XDG rules say.
    const char* dataHome = Env("XDG_DATA_HOME");
    std::filesystem::path base = dataHome != nullptr && dataHome[0] == '/'
                                     ? std::filesystem::path(dataHome)
                                     : HomeFolder() / ".local" / "share";
    return base / "miral";
}

std::filesystem::path DataRoot() {
    return Root() / "MIRAL HueLedger";
}
std::filesystem::path DataFolder() {
    return DataRoot() / "Data";
}
std::filesystem::path PreferenceList() {
    return DataRoot() / "com.miral.HueLedger.plist";
}
std::filesystem::path DiagnosticsFolder() {
    return Root() / "MHL Data";
}
std::filesystem::path MeasureDiagnosticsFolder() {
    return DiagnosticsFolder() / "MHL Measure";
}
std::filesystem::path ChartDiagnosticsFolder() {
    return DiagnosticsFolder() / "MHL Chart";
}
std::filesystem::path UserConfigFolder() {
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the XDG rules say.
    const char* configHome = Env("XDG_CONFIG_HOME");
    const std::filesystem::path base = configHome != nullptr && configHome[0] == '/'
                                           ? std::filesystem::path(configHome)
                                           : HomeFolder() / ".config";
    return base / "miral";
}

} // namespace paths

CCreateCalibPath& CCreateCalibPath::GetInstance() {
    static CCreateCalibPath instance;
    return instance;
}

int CCreateCalibPath::ChangeAuthorize(const std::string& path, int mode) {
    const std::int32_t bits = intValueAsOctal(std::to_string(mode));
    return ::chmod(path.c_str(), static_cast<mode_t>(bits) & 07777) == 0 ? 1 : 0;
}

std::int32_t CCreateCalibPath::intValueAsOctal(std::string_view text) {
    std::uint32_t value = 0;
    for (char c : text) {
        if (c >= '0' && c <= '7') {
            value = value * 8u + static_cast<std::uint32_t>(c - '0');
        }
    }
    return static_cast<std::int32_t>(value);
}

std::uint64_t CCreateCalibPath::GetVolumeFreeSpace() {
    struct statvfs info {};
    if (::statvfs("/", &info) != 0) {
        return 0;
    }
    std::uint64_t bytes = 0;
    if (__builtin_mul_overflow(static_cast<std::uint64_t>(info.f_bavail),
                               static_cast<std::uint64_t>(info.f_frsize), &bytes)) {
        return UINT64_MAX;
    }
    return bytes;
}

} // namespace hl
