/*
 * Reads the plug-in's INI files into dictionaries that report their outcome under "ERR". The
 * functions taking a path load and decode the file, then pass the text to a counterpart that does
 * the parsing and can be called alone. For the chart picture, TiffSettingsFromText walks the
 * numbered object sections and lets one builder per object kind make a description. A builder
 * answers nothing on a fault, and a single such answer fails the whole file. The operation mode
 * differs: it is a plain integer and falls back to normal instead of reporting an error.
 */
#include "PlugInSettings.h"

#include "ChartFiles.h"
#include "InstrumentCodes.h"
#include "foundation/SafeFiles.h"
#include "foundation/StringUtil.h"

#include <span>

namespace hl::instr {
namespace {

constexpr std::string_view kEq = "=";

// A description holding only its "ERR" (the protocol's integer of the code).
Value Failure(InstrumentCode code) {
    Value dic = Value::dictionary();
    dic["ERR"] = ToMRDResult(code);
    return dic;
}

std::optional<std::string> InSection(std::string_view text, std::string_view section,
                                     std::string_view key) {
    return GetTargetStringInSection(text, section, key, kEq, MarkerCase::Ignore);
}

// Names no section, so it serves the keys that are looked up in the file as a whole, such as
// "NOIF" or "OPE".
std::optional<std::string> InFile(std::string_view text, std::string_view key) {
    return GetTargetString(text, key, kEq);
}

// A key of an object section, read as an integer or a real into the description.
enum class Form { Integer, Real };
// One row of a builder's table: the INI key to look up, the description entry to fill and how the
// text is parsed.
struct Key {
    const char* iniKey;
    const char* descriptionKey;
    Form form;
};

// Every key in the table is required. Reading stops at the first missing one and leaves the
// earlier entries in the description, so callers must discard it on false, as the builders here
// do.
bool ReadKeys(std::string_view text, std::string_view section, std::span<const Key> keys,
              Value& description) {
    for (const Key& key : keys) {
        const auto value = InSection(text, section, key.iniKey);
        if (!value) {
            return false;
        }
        if (key.form == Form::Integer) {
            description[key.descriptionKey] = LeadingInt(*value);
        } else {
            description[key.descriptionKey] = LeadingDouble(*value);
        }
    }
    return true;
}

// The text of a key in the plug-in's table; the key itself when the table lacks it.
std::optional<std::string> Localized(const StringTable& table, std::string_view key) {
    // An empty key counts as a fault, not as an empty text, so a text object whose key is empty is
    // refused.
    if (key.empty()) {
        return std::nullopt;
    }
    const auto it = table.find(key);
    return it != table.end() ? it->second : std::string(key);
}

} // namespace

Value SetSettingsIni(const std::filesystem::path& path, std::string_view modelName) {
    // Tested before the file is touched, so an empty argument gives kInstrParameter while a file
    // that cannot be loaded gives kInstrNoInstrument.
    if (path.empty() || modelName.empty()) {
        return Failure(kInstrParameter);
    }
    const auto text = StringWithoutEncodingFromFile(path);
    if (!text) {
        return Failure(kInstrNoInstrument);
    }
    return SettingsFromText(*text, modelName);
}

Value SettingsFromText(std::string_view text, std::string_view modelName) {
    // Repeated from SetSettingsIni because this function can also be called directly with text in
    // memory.
    if (modelName.empty()) {
        return Failure(kInstrParameter);
    }
    const auto printSize = InSection(text, modelName, "PrintSize");
    const auto baseModel = InSection(text, modelName, "BaseModelName");
    if (!printSize || !baseModel) {
        return Failure(kInstrParameter);
    }
    Value dic = Value::dictionary();
    dic["PrintSize"] = LeadingInt(*printSize);
    dic["BaseModelName"] = *baseModel;
    dic["ERR"] = ToMRDResult(kInstrOk);
    return dic;
}

Value SetPrinterModelIni(const std::filesystem::path& path) {
    if (path.empty()) {
        return Failure(kInstrParameter);
    }
    const auto text = StringWithoutEncodingFromFile(path);
    if (!text) {
        return Failure(kInstrNoInstrument);
    }
    return PrinterModelFromText(*text);
}

Value PrinterModelFromText(std::string_view text) {
    // The string InFile returns is a temporary that lives until the end of this statement, long
    // enough for the view of it to be split.
    const auto logo = GetArrayFromCSV(ViewOf(InFile(text, "LogoPos")), ",");
    const auto rect = GetArrayFromCSV(ViewOf(InFile(text, "TextRect")), ",");
    if (!logo || !rect) {
        return Failure(kInstrParameter);
    }
    Value dic = Value::dictionary();
    const auto list = [](const StringList& items) {
        Value v = Value::array();
        for (const std::string& item : items) {
            v.append(item);
        }
        return v;
    };
    dic["LogoPos"] = list(*logo);
    dic["TextRect"] = list(*rect);
    // Only negative values fall back: for "CalibRange" a value read as -1.0 becomes 10.0, while
    // 0.0 is kept. The fallback also stands in for a missing key.
    const auto range = [&](const char* key, double fallback) {
        const auto value = InFile(text, key);
        const double d = value ? LeadingDouble(*value) : fallback;
        return d < 0.0 ? fallback : d;
    };
    dic["CalibRange"] = range("CalibRange", 10.0);
    dic["ConfirmRange"] = range("ConfirmRange", 8.0);
    const auto backColor = InFile(text, "BackColor");
    dic["BackColor"] = backColor ? LeadingInt(*backColor) : 0;
    // The margins are the only values of this file looked up in a section; a missing one does not
    // fail the reader.
    const auto margin = [&](const char* key) {
        const auto value = InSection(text, "Margin", key);
        return static_cast<uint32_t>(value ? LeadingInt(*value) : 0);
    };
    dic["TopMargin"] = margin("Top");
    dic["LeftMargin"] = margin("Left");
    dic["ERR"] = ToMRDResult(kInstrOk);
    return dic;
}

int32_t GetOperationMode(const std::filesystem::path& bundlePath) {
    std::error_code ec;
    const auto bytes =
        ReadRegularFile(bundlePath / "Resources" / "Operation.ini", kAnyFileSize, ec);
    // The reason in ec is not passed on, since every read failure means normal operation.
    if (!bytes) {
        return kOperationNormal;
    }
    // The view points into the bytes held by this function, which is fine because the result is an
    // integer and keeps no reference to them.
    return OperationModeFromBytes(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

int32_t OperationModeFromBytes(std::string_view text) {
    if (!IsValidUtf8(text)) {
        return kOperationNormal;
    }
    const auto value = InFile(text, "OPE");
    // Whole values are compared, so "U2" does not match this test. A missing key leaves the
    // optional empty, which equals neither text and ends in normal mode.
    if (value == "U") {
        return kOperationDemo;
    }
    if (value == "U2") {
        return kOperationDemoStoredStrips;
    }
    return kOperationNormal;
}

// First step of every object builder. It writes to the description only once "UNNO" has been
// found, so a failure leaves the caller's dictionary unchanged.
InstrumentCode SetTiffCommonInfo(std::string_view text, std::string_view section,
                                 TiffObjectKind kind, int32_t qhid, Value& description) {
    const auto unit = InSection(text, section, "UNNO");
    if (!unit) {
        return kInstrParameter;
    }
    description["objInfoID"] = static_cast<int32_t>(kind);
    description["QHInfoID"] = qhid;
    description["UnitNO"] = LeadingInt(*unit);
    return kInstrOk;
}

std::optional<Value> SetTiffRectInfo(std::string_view text, std::string_view section,
                                     int32_t qhid) {
    // The range test relies on the three allowed contents having consecutive values, 0 to 2; a
    // chart-ID text (3) is refused.
    if (qhid < kQhGradationPatches || qhid > kQhColorRow) {
        return std::nullopt;
    }
    Value description = Value::dictionary();
    if (SetTiffCommonInfo(text, section, TiffObjectKind::RectGrid, qhid, description) != kInstrOk) {
        return std::nullopt;
    }
    static constexpr Key kKeys[] = {
        {"PTSX", "StartPointX", Form::Real},       {"PTSY", "StartPointY", Form::Real},
        {"PTUN", "PatchUnit", Form::Integer},      {"PATW", "PatchWidth", Form::Real},
        {"PATH", "PatchHeight", Form::Real},       {"GAPR", "GapRight", Form::Integer},
        {"GAPB", "GapBottom", Form::Integer},      {"FILL", "FillType", Form::Integer},
        {"ORDX", "OrderX", Form::Integer},         {"ORDY", "OrderY", Form::Integer},
        {"DIRS", "StartDirection", Form::Integer},
    };
    if (!ReadKeys(text, section, kKeys, description)) {
        return std::nullopt;
    }
    // Read apart from the key table because ReadKeys fails on a missing key, whereas this one is
    // optional and defaults to 2.
    const auto frame = InSection(text, section, "FRMS");
    description["FrameSize"] = frame ? LeadingInt(*frame) : 2;
    return description;
}

// Builds a text object in one of two ways. A fixed text is the localized "LOID" alone; a chart-ID
// text picks one of several keys from "LOID" and appends codes from the file and the calibration
// index.
std::optional<Value> SetTiffTextInfo(std::string_view text, std::string_view section, int32_t qhid,
                                     std::optional<std::string_view> chartCalibIndex,
                                     const StringTable* localize,
                                     const std::filesystem::path& bundlePath,
                                     int32_t chartUseType) {
    if (localize == nullptr || bundlePath.empty() ||
        (qhid != kQhChartIdText && qhid != kQhFixedText)) {
        return std::nullopt;
    }
    Value description = Value::dictionary();
    if (SetTiffCommonInfo(text, section, TiffObjectKind::Text, qhid, description) != kInstrOk) {
        return std::nullopt;
    }
    const auto loid = InSection(text, section, "LOID");
    if (!loid) {
        return std::nullopt;
    }
    std::string key = *loid;
    if (qhid == kQhChartIdText) {
        const auto keys = GetArrayFromCSV(key, ",");
        // For a chart-ID text "LOID" is a comma-separated list: with "A,B", chartUseType 0 takes
        // "A" and any other value takes "B". A list too short for the chosen item fails the
        // object.
        const std::size_t item = chartUseType == 0 ? 0 : 1;
        if (!keys || keys->size() <= item) {
            return std::nullopt;
        }
        key = (*keys)[item];
    }
    auto drawString = Localized(*localize, key);
    if (!drawString) {
        return std::nullopt;
    }
    if (qhid == kQhChartIdText) {
        // Checked only on this path, so fixed texts can be built without a calibration index.
        if (!chartCalibIndex) {
            return std::nullopt;
        }
        std::string codes;
        // The order of the codes is part of the drawn text. With the text "Chart", PMID "12", PRID
        // "3", LANG "EN", index "000123" and CTRV "A", the result is "Chart 123EN000123A". The
        // codes come from the file as a whole, not from the object's section.
        for (const char* code : {"PMID", "PRID", "LANG"}) {
            const auto value = InFile(text, code);
            if (!value) {
                return std::nullopt;
            }
            codes += *value;
        }
        const auto revision = InFile(text, "CTRV");
        if (!revision) {
            return std::nullopt;
        }
        *drawString += " " + codes + std::string(*chartCalibIndex) + *revision;
    }
    description["DrawString"] = *drawString;
    static constexpr Key kKeys[] = {
        {"FONS", "FontSize", Form::Integer},  {"POSX", "ArrangeX", Form::Integer},
        {"STSX", "PointX", Form::Real},       {"STSY", "PointY", Form::Real},
        {"WRUN", "WriteUnit", Form::Integer}, {"WRTW", "WriteWidth", Form::Real},
        {"WRTH", "WriteHeight", Form::Real},  {"ROTA", "Rotation", Form::Integer},
    };
    if (!ReadKeys(text, section, kKeys, description)) {
        return std::nullopt;
    }
    return description;
}

std::optional<Value> SetTiffReplaceInfo(std::string_view text, std::string_view section,
                                        int32_t qhid) {
    // There is no upper limit: each value from 10 on is a group number of its own, under which
    // TiffSettingsFromText counts the members.
    if (qhid < kQhFirstReplaceGroup) {
        return std::nullopt;
    }
    Value description = Value::dictionary();
    if (SetTiffCommonInfo(text, section, TiffObjectKind::Replace, qhid, description) != kInstrOk) {
        return std::nullopt;
    }
    static constexpr Key kKeys[] = {
        {"RESX", "ResolusionX", Form::Integer}, {"RESY", "ResolusionY", Form::Integer},
        {"WRSX", "WriteStartX", Form::Integer}, {"WRSY", "WriteStartY", Form::Integer},
        {"WRUN", "WriteUnit", Form::Integer},   {"WRTW", "WriteWidth", Form::Real},
        {"WRTH", "WriteHeight", Form::Real},
    };
    if (!ReadKeys(text, section, kKeys, description)) {
        return std::nullopt;
    }
    return description;
}

std::optional<Value> SetTiffImageInfo(std::string_view text, std::string_view section, int32_t qhid,
                                      const std::filesystem::path& bundlePath,
                                      int32_t chartUseType) {
    if (bundlePath.empty() || qhid != kQhImage) {
        return std::nullopt;
    }
    Value description = Value::dictionary();
    if (SetTiffCommonInfo(text, section, TiffObjectKind::Image, qhid, description) != kInstrOk) {
        return std::nullopt;
    }
    static constexpr Key kKeys[] = {
        {"WRSX", "WriteStartX", Form::Integer},
        {"WRSY", "WriteStartY", Form::Integer},
    };
    if (!ReadKeys(text, section, kKeys, description)) {
        return std::nullopt;
    }
    // The picture lies beside the bundle, not in it: for "/a/b.plugin" the path is
    // "/a/Resources/Testchart.tif". GetOperationMode, by contrast, looks in "Resources" below the
    // path it is given. Whether the picture exists is not checked here.
    const char* picture = chartUseType == 0 ? "Testchart.tif" : "Checkchart.tif";
    description["ImageFilePath"] = (bundlePath.parent_path() / "Resources" / picture).string();
    return description;
}

Value SetTiffSettingsIni(const std::filesystem::path& path,
                         std::optional<std::string_view> chartCalibIndex,
                         const StringTable* localize, const std::filesystem::path& bundlePath,
                         int32_t chartUseType) {
    if (path.empty()) {
        return Failure(kInstrParameter);
    }
    const auto text = StringWithoutEncodingFromFile(path);
    if (!text) {
        return Failure(kInstrNoInstrument);
    }
    return TiffSettingsFromText(*text, chartCalibIndex, localize, bundlePath, chartUseType);
}

Value TiffSettingsFromText(std::string_view text, std::optional<std::string_view> chartCalibIndex,
                           const StringTable* localize, const std::filesystem::path& bundlePath,
                           int32_t chartUseType) {
    const auto noif = InFile(text, "NOIF");
    if (!noif) {
        return Failure(kInstrParameter);
    }
    // A count of zero or less skips the loop and still succeeds, with an empty object list.
    const int32_t count = LeadingInt(*noif);
    Value infos = Value::array();
    Value repCount = Value::dictionary();
    // Sections must be numbered without gaps from 1: with "NOIF" 3, a section "INFO2" lacking
    // "IFNO" or "QHID" fails the whole file even if "INFO3" is complete.
    for (int32_t k = 1; k <= count; ++k) {
        const std::string section = "INFO" + std::to_string(k);
        const auto kind = InSection(text, section, "IFNO");
        const auto qhidText = InSection(text, section, "QHID");
        if (!kind || !qhidText) {
            return Failure(kInstrParameter);
        }
        const int32_t qhid = LeadingInt(*qhidText);
        // Starts empty for each section, so an unknown kind, which sets nothing in the switch, is
        // caught by the same check as a builder's failure.
        std::optional<Value> description;
        switch (LeadingInt(*kind)) {
        case static_cast<int32_t>(TiffObjectKind::RectGrid):
            description = SetTiffRectInfo(text, section, qhid);
            break;
        case static_cast<int32_t>(TiffObjectKind::Text):
            description = SetTiffTextInfo(text, section, qhid, chartCalibIndex, localize,
                                          bundlePath, chartUseType);
            break;
        case static_cast<int32_t>(TiffObjectKind::Replace):
            description = SetTiffReplaceInfo(text, section, qhid);
            // Only a successfully built object is counted. If objects 3 and 5 both have "QHID" 10,
            // the entries end as "10" = 2, "10_1" = 3 and "10_2" = 5.
            if (description) {
                const std::string group = std::to_string(qhid);
                // The lookup comes first so that a group not yet seen counts as 0 and its first
                // member gets number 1.
                const int64_t member = (repCount.find(group) ? repCount[group].toInt() : 0) + 1;
                repCount[group] = member;
                repCount[group + "_" + std::to_string(member)] = k;
            }
            break;
        case static_cast<int32_t>(TiffObjectKind::Image):
            description = SetTiffImageInfo(text, section, qhid, bundlePath, chartUseType);
            break;
        default:
            break;
        }
        if (!description) {
            return Failure(kInstrParameter);
        }
        infos.append(std::move(*description));
    }
    // The answer is assembled only after every section has succeeded, so a failure never carries a
    // partial object list.
    Value dic = Value::dictionary();
    dic["NoObjectInfo"] = count;
    dic["InfoDicArray"] = std::move(infos);
    dic["RepCountDic"] = std::move(repCount);
    dic["ERR"] = ToMRDResult(kInstrOk);
    return dic;
}

} // namespace hl::instr
