/*
 * Turns statuses, units and modes into picture names by indexing fixed tables, and loads a picture
 * by its name. A screen first asks one of the name functions, then hands the result to
 * ResourcePicture, which joins it to the Resources folder and remembers the loaded picture.
 * ScreenPictureSets is built from the same tables, so a name changed there changes in both places.
 */
#include "ui/common/ScreenPictures.h"

#include "settings/IniFileModel.h"

#include <array>
#include <filesystem>
#include <map>

namespace hl {

namespace {

// The position is the status number, so the order must not change: status 4 gives
// "status_printed2.png".
constexpr std::array<std::string_view, 6> kRecordStatus = {
    "status_drying.png",  "status_printed.png",  "status_mesuremented.png",
    "status_drying2.png", "status_printed2.png", "status_mesuremented2.png"};
// By PictureUnit, then by UnitLook.
constexpr std::array<std::array<std::string_view, 3>, 3> kUnits = {{
    {"degC_on.tif", "degC_off.tif", "degC_on2.tif"},
    {"degF_on.tif", "degF_off.tif", "degF_on2.tif"},
    {"per_on.tif", "per_off.tif", "per_on2.tif"},
}};
// In this table and the next, index 0 is for creating and 1 for confirming.
constexpr std::array<std::string_view, 2> kManualMode = {"createManual.png", "confirmManual.png"};
constexpr std::array<std::string_view, 2> kWizardExplain = {"01.png", "02.png"};
constexpr std::array<std::string_view, 2> kWait = {"wait01.png", "wait02.png"};

template <std::size_t N>
std::vector<std::string> Set(const std::array<std::string_view, N>& names) {
    return {names.begin(), names.end()};
}

} // namespace

std::string SplashTextPicture(std::string_view language) {
    return (std::filesystem::path(std::string(language)) / "Settings" /
            std::string(kSplashTextPicture))
        .string();
}

// The size is cast to a signed type so that a negative status compares as negative and gets the
// empty name.
std::string_view RecordStatusPicture(std::int64_t status) {
    return status >= 0 && status < static_cast<std::int64_t>(kRecordStatus.size())
               ? kRecordStatus[static_cast<std::size_t>(status)]
               : std::string_view();
}

// Nothing checks the range: rows and columns must follow the order of the enumerators. Fahrenheit
// with Lit reads row 1, column 2, "degF_on2.tif".
std::string_view UnitPicture(PictureUnit unit, UnitLook look) {
    return kUnits[static_cast<std::size_t>(unit)][static_cast<std::size_t>(look)];
}

std::string_view ManualModePicture(bool confirm) {
    return kManualMode[confirm ? 1 : 0];
}

std::string_view WizardExplainPicture(bool confirm) {
    return kWizardExplain[confirm ? 1 : 0];
}

std::string_view WaitPicture(bool second) {
    return kWait[second ? 1 : 0];
}

std::vector<std::vector<std::string>> ScreenPictureSets() {
    // The temperature field shows either unit; the humidity field always percent.
    std::vector<std::string> temperature = Set(kUnits[0]);
    temperature.insert(temperature.end(), kUnits[1].begin(), kUnits[1].end());
    return {
        {std::string(kApplyPicture)},
        {std::string(kSplashPicture)},
        {SplashTextPicture(kSplashTextFallbackLanguage)},
        Set(kRecordStatus),
        Set(kManualMode),
        Set(kWizardExplain),
        Set(kWait),
        temperature,
        Set(kUnits[2]),
    };
}

QPixmap ResourcePicture(std::string_view name) {
    // Keyed by the whole path: the Resources folder can change (tests use their own).
    static std::map<std::string, QPixmap, std::less<>> cache;
    const std::string file =
        (IniFileModel::defaultIniFileModel().resourcesFolder() / std::string(name)).string();
    if (auto it = cache.find(file); it != cache.end()) {
        return it->second;
    }
    QPixmap picture(QString::fromStdString(file));
    // A picture that failed to load is stored too, so a file that appears later under the same
    // path is not noticed while the program runs.
    cache.emplace(file, picture);
    return picture;
}

} // namespace hl
