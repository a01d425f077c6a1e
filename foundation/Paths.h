// Every location the system keeps data in, answered by one module.
//
// The root is $HUELEDGER_ROOT when set and not empty, else
// ${XDG_DATA_HOME:-$HOME/.local/share}/miral. A shared installation points
// HUELEDGER_ROOT at a folder of a printing group, so every member of the group
// and the printer driver see the same data. Under the root:
//
//   MIRAL HueLedger/                            the data root
//   MIRAL HueLedger/Data                        the record folder
//   MIRAL HueLedger/com.miral.HueLedger.plist   the preference list
//   MHL Data/                                   diagnostics output
//   MHL Data/MHL Measure/, MHL Data/MHL Chart/
//
// The environment is read on every call, so a change of HUELEDGER_ROOT takes
// effect at once.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace hl {
namespace paths {

std::filesystem::path Root();
std::filesystem::path DataRoot();
std::filesystem::path DataFolder();
std::filesystem::path PreferenceList();
std::filesystem::path DiagnosticsFolder();
std::filesystem::path MeasureDiagnosticsFolder();
std::filesystem::path ChartDiagnosticsFolder();
// The user's own configuration folder, ${XDG_CONFIG_HOME:-$HOME/.config}/miral: per-user
// settings and the state the plug-ins keep (never inside a bundle).
std::filesystem::path UserConfigFolder();

} // namespace paths

// The data locations as the application asks for them, plus the permission
// and free-space helpers that go with them.
//
// One set of locations serves every system here, so no system version is
// kept: the paths depend on the environment only.
class CCreateCalibPath {
public:
    // The one instance, made on first use (safe from any thread).
    static CCreateCalibPath& GetInstance();

    std::filesystem::path GetClbRootPath() const { return paths::DataRoot(); }
    std::filesystem::path GetClbDataPath() const { return paths::DataFolder(); }
    std::filesystem::path GetPlistPath() const { return paths::PreferenceList(); }

    // Sets the permission bits of the file or folder at the path (a symbolic
    // link is followed). The mode is written as the decimal digits of an octal
    // number: 777 stands for 0777, 644 for 0644. Answers 1 when the system
    // accepted the change, else 0 (a missing path, or one the user may not
    // change). The system's own shared data uses ApplySharedPermissions.
    static int ChangeAuthorize(const std::string& path, int mode);

    // The text read as an octal number; characters other than the digits 0 to
    // 7 are passed over ("7a7" gives 63, "19" gives 1, "" gives 0). Digits
    // beyond 32 bits wrap around.
    static std::int32_t intValueAsOctal(std::string_view text);

    // Free bytes available on the volume that holds "/"; 0 when unknown.
    static std::uint64_t GetVolumeFreeSpace();

private:
    CCreateCalibPath() = default;
    CCreateCalibPath(const CCreateCalibPath&) = delete;
    CCreateCalibPath& operator=(const CCreateCalibPath&) = delete;
};

} // namespace hl
