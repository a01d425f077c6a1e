/*
 * Converts between the stored property list and the values the application works with. A launch
 * goes from ReadPreferenceList to MainPreferencesFrom, which lays the stored entries over
 * defaults; a save goes from BuildPreferenceList to WritePreferenceList. The two directions share
 * only the key names, so a key renamed on one side is silently read as absent on the other.
 */
#include "ui/main/PreferenceList.h"

#include "foundation/PropertyList.h"

namespace hl {

std::optional<Value> ReadPreferenceList(const std::filesystem::path& path) {
    std::optional<Value> list = ReadPropertyList(path);
    if (!list || !list->isDictionary()) {
        return std::nullopt;
    }
    const Value* version = list->find("version");
    // A "version" that is not a number counts as old: 511 or the text "512" drops everything but
    // "setup", while 512 and 600 keep the whole list.
    if (!version || !version->isNumber() || version->toInt() < kPreferenceListVersion) {
        Value kept = Value::dictionary();
        const Value* setup = list->find("setup");
        kept["setup"] = setup && setup->isDictionary() ? *setup : Value::dictionary();
        return kept;
    }
    return list;
}

Value DefaultHeadSize() {
    Value standard = Value::dictionary();
    standard["paper"] = 140.0;
    standard["quality"] = 120.0;
    standard["apply"] = 50.0;
    standard["status"] = 70.0;
    standard["comment"] = 74.0;
    standard["margin"] = 10.0;
    Value remote = Value::dictionary();
    remote["file"] = 250.0;
    remote["date"] = 204.0;
    Value out = Value::dictionary();
    out["standard"] = standard;
    out["remote"] = remote;
    return out;
}

MainPreferences MainPreferencesFrom(const Value* prefDic, int settingsTemperature) {
    MainPreferences p;
    // Set before the early return, so a launch without a list still gets the settings file's unit,
    // together with the default dry time and column widths.
    p.temperatureType = settingsTemperature;
    p.headSize = DefaultHeadSize();
    if (!prefDic || !prefDic->isDictionary()) {
        return p;
    }
    if (const Value* setup = prefDic->find("setup"); setup && setup->isDictionary()) {
        p.temperatureType = static_cast<int>(setup->intAt("ITemperatureType", settingsTemperature));
        p.dryTime = static_cast<int>(setup->intAt("IDryTime", kDefaultDryTime));
    }
    if (const Value* states = prefDic->find("printerstates"); states && states->isDictionary()) {
        p.printerStates = *states;
    }
    if (const Value* sort = prefDic->find("sort"); sort && sort->isDictionary()) {
        p.sortUpMain = sort->boolAt("mode_main", true);
        p.sortKeyMain = std::string(sort->textAt("kind_main", "list_paper"));
        p.sortUpSub = sort->boolAt("mode_sub", true);
        p.sortKeySub = std::string(sort->textAt("kind_sub", "list_filename"));
    }
    if (const Value* sizes = prefDic->find("headsize"); sizes && sizes->isDictionary()) {
        // Replaces the default widths whole, without merging: a stored dictionary holding just
        // "standard" leaves no "remote" entry.
        p.headSize = *sizes;
    }
    return p;
}

Value BuildPreferenceList(const PreferenceParts& parts) {
    Value list = Value::dictionary();
    list["popup"] = parts.popup;
    list["setup"] = parts.setup;
    list["path"] = parts.path;
    list["printerstates"] = parts.printerStates;
    list["sort"] = parts.sort;
    // Without this stamp the next read would treat the list as old and keep only "setup".
    list["version"] = kPreferenceListVersion;
    list["headsize"] = parts.headSize;
    list["serial"] = parts.serial;
    return list;
}

std::error_code WritePreferenceList(const std::filesystem::path& path, const Value& list) {
    return WritePropertyList(path, list, PlistFormat::Xml);
}

} // namespace hl
