// The preference list "com.miral.HueLedger.plist" in the data root: the operator's
// settings, the screens' last choices and paths, the printers' maintenance dates,
// the record lists' sort order and column widths and the serial numbers seen at
// each printer address. Read once at launch, written whole at quit.
//
// A list written by an older version (its "version" missing or below 512) keeps
// only its "setup" entry. Values are read defensively: an entry of the wrong type
// counts as absent.
#pragma once

#include "foundation/Value.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace hl {

inline constexpr std::int64_t kPreferenceListVersion = 512;
inline constexpr int kDefaultDryTime = 30;

// The list as the launch keeps it: none when there is no file or it cannot be read
// (the defaults apply); for an old list a dictionary with only its "setup" entry
// (an empty one when it has none).
std::optional<Value> ReadPreferenceList(const std::filesystem::path& path);

// What the main controller takes from the list (the defaults where it lacks them).
struct MainPreferences {
    int temperatureType = 0; // 0 Celsius, 1 Fahrenheit
    int dryTime = kDefaultDryTime;
    Value printerStates = Value::dictionary();
    bool sortUpMain = true;
    std::string sortKeyMain = "list_paper";
    bool sortUpSub = true;
    std::string sortKeySub = "list_filename";
    Value headSize;
};

// `settingsTemperature` is the settings file's "temperature", used without "setup".
MainPreferences MainPreferencesFrom(const Value* prefDic, int settingsTemperature);

// The default column widths: "standard" and "remote".
Value DefaultHeadSize();

// The parts of the list, in the order they are written.
struct PreferenceParts {
    Value popup = Value::dictionary();
    Value setup = Value::dictionary();
    Value path = Value::dictionary();
    Value printerStates = Value::dictionary();
    Value sort = Value::dictionary();
    Value headSize = Value::dictionary();
    Value serial = Value::dictionary();
};
Value BuildPreferenceList(const PreferenceParts& parts);

// Replaces the list atomically with the shared file mode; the error when it cannot.
std::error_code WritePreferenceList(const std::filesystem::path& path, const Value& list);

} // namespace hl
