#pragma once

// The settings files every instrument plug-in carries: Settings.ini (printer model to base model
// folder and paper size), PrinterModel.ini (logo position, comment area, thresholds, backing,
// margins), Operation.ini (demonstration modes) and TiffSettings.ini (the drawing objects of the
// chart picture).
//
// INI text with CR LF line ends: "[Section]" headers found whatever their letter case (the first
// place where the name and "]" stand), "Key=value" lines whose key stands directly before the
// equals sign. Each reader answers a dictionary whose "ERR" (read with DescriptionError) is 0 or
// the protocol's integer of kInstrParameter or kInstrNoInstrument; on failure it holds "ERR" only.

#include "foundation/IniText.h"
#include "foundation/Value.h"
#include "instruments/common/InstrumentError.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace hl::instr {

// Object kinds of TiffSettings.ini ("IFNO").
enum class TiffObjectKind : int32_t { RectGrid = 0, Text = 1, Replace = 2, Image = 3 };

// Object contents ("QHID") that the kinds allow.
inline constexpr int32_t kQhGradationPatches = 0;
inline constexpr int32_t kQhIdStrip = 1;
inline constexpr int32_t kQhColorRow = 2;
inline constexpr int32_t kQhChartIdText = 3;
inline constexpr int32_t kQhFixedText = 4;
inline constexpr int32_t kQhImage = 5;
inline constexpr int32_t kQhFirstReplaceGroup = 10;

// Operation modes of Operation.ini ("OPE").
inline constexpr int32_t kOperationNormal = 0;
inline constexpr int32_t kOperationDemo = 1;
inline constexpr int32_t kOperationDemoStoredStrips = 2;

// The model's section of Settings.ini: "PrintSize", "BaseModelName". kInstrParameter for an
// empty path or model, or a section without either key; kInstrNoInstrument when the file is missing
// or undecodable.
Value SetSettingsIni(const std::filesystem::path& path, std::string_view modelName);

// PrinterModel.ini: "LogoPos" and "TextRect" (lists of texts; required), "CalibRange" (10.0 when
// missing or negative), "ConfirmRange" (8.0 likewise), "BackColor" (0), "TopMargin" and
// "LeftMargin" from the section "Margin" (0; kept unsigned).
Value SetPrinterModelIni(const std::filesystem::path& path);

// The mode of the bundle's Resources/Operation.ini (UTF-8 only): "U" demonstration, "U2" the
// second demonstration mode, anything else (and any problem) normal.
int32_t GetOperationMode(const std::filesystem::path& bundlePath);

// TiffSettings.ini of a base model: "NoObjectInfo" (NOIF), "InfoDicArray" (object descriptions in
// section order, "INFO1" first) and "RepCountDic" (per replacement QHID c: "c" = member count and
// "c_m" = object number of member m). chartCalibIndex is the chart's six-digit calibration index
// (needed by a chart-ID text), localize the plug-in's text table (key -> text; a key it lacks
// stands for itself), bundlePath the plug-in's bundle (image objects name "Testchart.tif" or, for
// a confirmation chart (chartUseType not 0), "Checkchart.tif" in the Resources folder beside it).
// Any fault: "ERR" kInstrParameter (kInstrNoInstrument for a missing or undecodable file).
Value SetTiffSettingsIni(const std::filesystem::path& path,
                         std::optional<std::string_view> chartCalibIndex,
                         const StringTable* localize, const std::filesystem::path& bundlePath,
                         int32_t chartUseType);

// The same readers on text already in memory (SetSettingsIni etc. read and decode the file,
// then call these).
Value SettingsFromText(std::string_view text, std::string_view modelName);
Value PrinterModelFromText(std::string_view text);
int32_t OperationModeFromBytes(std::string_view bytes);
Value TiffSettingsFromText(std::string_view text, std::optional<std::string_view> chartCalibIndex,
                           const StringTable* localize, const std::filesystem::path& bundlePath,
                           int32_t chartUseType);

// The builders SetTiffSettingsIni runs per object section; each answers the object's
// description ("objInfoID", "QHInfoID", "UnitNO" and the kind's keys) or nothing.
// SetTiffCommonInfo adds the keys every kind has: kInstrOk, kInstrParameter without "UNNO".
InstrumentCode SetTiffCommonInfo(std::string_view text, std::string_view section,
                                 TiffObjectKind kind, int32_t qhid, Value& description);
std::optional<Value> SetTiffRectInfo(std::string_view text, std::string_view section, int32_t qhid);
std::optional<Value> SetTiffTextInfo(std::string_view text, std::string_view section, int32_t qhid,
                                     std::optional<std::string_view> chartCalibIndex,
                                     const StringTable* localize,
                                     const std::filesystem::path& bundlePath, int32_t chartUseType);
std::optional<Value> SetTiffReplaceInfo(std::string_view text, std::string_view section,
                                        int32_t qhid);
std::optional<Value> SetTiffImageInfo(std::string_view text, std::string_view section, int32_t qhid,
                                      const std::filesystem::path& bundlePath,
                                      int32_t chartUseType);

} // namespace hl::instr
