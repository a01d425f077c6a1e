// The flat function layer of the settings model: one plain function per method
// of IniFileModel, each forwarding its arguments unchanged to the shared
// instance. Everything outside the model reaches it through these. A model
// argument may be a definition name or a printer's pop-up name.
#pragma once

#include "settings/IniFileModel.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hl {

// Lets callers load, query and change the settings without naming the model's instance. Arguments
// are mostly views and references, so the caller's texts and Values must stay alive until the call
// returns. Results come in a few shapes that need different handling: a CoreCode reports how a
// load went, an optional may be empty and must be tested before it is read, and plain numbers have
// no separate state for "not found".
CoreCode SetLocalizeIniDic();
CoreCode SetLConstIniDic();
CoreCode SetPrinterIniDic();
CoreCode SetSettingsIniDic();
CoreCode SetManualIniDic();
// Needs a named std::string from the caller, since a temporary cannot bind to the non-const
// reference. Read it together with the returned CoreCode.
CoreCode SetPrinterDriverIniDic(std::string& missing);
void UpdatePrinterDriverIniDic(const Value& input);
ValuePtr GetSettingsIniDic();
ValuePtr GetPrinterIniDic();
ValuePtr GetLocalizeIniDic();
ValuePtr GetManualIniDic();
// The parameter has no default value, so a caller with no printer in mind must write std::nullopt
// out.
ValuePtr GetPrinterDriverIniDic(std::optional<std::string_view> model);
std::int32_t GetOperationMode();
std::string GetOperationModeString();
// The operation modes (0 normal, 5 colour identification, 6 design) in which the maintenance
// dates are kept and a declined cleaning still counts as done.
bool KeepsMaintenanceDates(std::int32_t operationMode);
// The array is a pointer so that it can be left out; pass the address of a Value that outlives the
// call, or nullptr.
void SetSupportMediaPopupArray(std::optional<std::string_view> model,
                               std::optional<std::string_view> measName, const Value* array);
Value GetSupportMediaPopupArray(std::string_view model, std::string_view measName);
void RemoveSupportMediaPopupArray(std::string_view model, std::string_view measName);
Value GetCalibIndexDicFromPrinterNameAndCalibIndex(std::string_view model, std::int32_t calibIndex);
std::uint16_t CheckCalibIndexFromPrinterDriverIni(std::string_view model, std::int32_t calibIndex);
std::int32_t GetCalibIndexInkSetFromPrinterDriverIni(std::string_view model,
                                                     std::int32_t calibIndex);
std::uint16_t CheckCalibIndex(std::string_view model, std::int32_t calibIndex);
std::int32_t GetCalibIndexInkSet(std::string_view model, std::int32_t calibIndex);
// Test the result itself, not its number: an optional holding index 0 is true in a condition,
// while *result would be 0 and read as false.
std::optional<std::int32_t> GetCalibIndex(std::string_view model, std::string_view media,
                                          std::string_view quality, std::int32_t inkSet);
std::int32_t GetBaseCalibIndex(std::string_view model, std::int32_t calibIndex);
Value GetCalibIndexInkSetDic(std::string_view model);
// Takes the same four arguments as GetCalibIndex but answers with a 16-bit number instead of an
// optional index, so the two results cannot stand in for each other.
std::uint16_t CheckCalibIndexFromItems(std::string_view model, std::string_view media,
                                       std::string_view quality, std::int32_t inkSet);
std::string GetInkSetNameFromInkSetNumber(std::int32_t inkSet);
std::int32_t GetInkSetNumberFromInkSetName(std::string_view name);
Value GetBaseCalibIndexArray(std::string_view model);
Value GetMediaNameArrayFromBaseCalibIndex(std::string_view model, const Value& baseCalibArray);
// An empty optional is a possible answer here, whereas GetBaseCalibIndex takes the same arguments
// and always yields a number.
std::optional<std::int32_t>
GetApplyOtherCalibIndexFromPrinterNameCalibIndex(std::string_view model, std::int32_t calibIndex);
std::optional<std::string> GetMediaId(std::string_view model, std::string_view media);
std::optional<std::string> GetMediaName(std::string_view model, std::string_view mediaId);
Value GetQualityResolution(std::string_view model, std::string_view media,
                           std::string_view quality);
// The reverse partner of GetQualityResolution by its signature: the third argument is a Value here
// and the name is the result.
std::optional<std::string> GetQualityName(std::string_view model, std::string_view media,
                                          const Value& resDic);
std::optional<std::string> GetPaperSourceId(std::string_view model, std::string_view psName);
std::optional<std::string> GetPaperSourceName(std::string_view model, std::string_view psId);
std::int32_t GetPaperSourceMainId(std::string_view model, std::string_view psName);
// All three arguments are texts, and the last is a paper source's id, not its name. A name passed
// by mistake compiles just as well.
std::uint16_t CheckMediaPaperSource(std::string_view model, std::string_view media,
                                    std::string_view psId);
std::optional<std::string> GetHtmwName(std::string_view model);
std::optional<std::string> GetPrnEngName(std::string_view model);
Value GetPrnEngDic();
std::uint16_t GetRCode(std::string_view model);
Value GetHeadCleaningArray(std::string_view model);
Value GetAutoCleaningArray(std::string_view model);
Value GetInkCodeArray(std::string_view model);
Value GetHtmwChartInkArray(std::string_view model);
std::optional<std::string> GetAutoCleaningErrMessage(std::string_view model);
std::optional<std::string> GetPrinterShortName(std::string_view model);
Value GetFunctionFlagDic(std::string_view model);
Value GetCorrectThresholdDic(std::string_view model, std::string_view media);
double GetPaperDiffColor(std::string_view model, std::string_view media);
Value GetMediaPopupArray(std::string_view model);
Value GetPaperSourcePopupArray(std::string_view model);
Value GetQualityPopupArray(std::string_view model, std::string_view media);
Value GetBlackInkPopupArray(std::string_view model, std::string_view media, std::uint16_t needBoth);
// Takes no model, unlike the pop-up getters above it, so a caller cannot ask for one printer's
// list.
Value GetAutocutPopupArray();
std::int32_t GetMediaInkSet(std::string_view model, std::string_view media);
std::int32_t GetAllMediaInkSet(std::string_view model);
// Test this and the other 16-bit answers below against 0. A comparison with true matches only the
// value 1, so an answer of 2 would count as false.
std::uint16_t IsFunctionFlagAllPaperDisp(std::string_view model);
std::uint16_t IsFunctionBkInkChangeCleaning(std::string_view model);
std::int32_t GetFunctionBkInkChange(std::string_view model);
std::int32_t GetFunctionColorIDNum(std::string_view model);
std::uint16_t GetFunctionAutoCutter(std::string_view model);
std::uint16_t GetFunctionNozzleCheck(std::string_view model);
std::uint16_t GetFunctionJobHistory(std::string_view model);
std::uint16_t GetFunctionAutoCleaningButton(std::string_view model);
double GetFunctionConfirmRange(std::string_view model);
Value GetPaperPathDic();

} // namespace hl
