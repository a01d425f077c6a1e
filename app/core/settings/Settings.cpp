/*
 * Hands settings questions and changes to the shared IniFileModel and gives back its answers
 * unconverted. A call goes through Model(), which names the instance in one place, and then
 * straight into the matching method, so defaults, lookups and failure answers are decided there
 * and not here. KeepsMaintenanceDates is the exception: it judges a mode number by itself and does
 * not touch the model. This layer holds no state of its own, so two calls in a row share only what
 * the model keeps between them.
 */
#include "settings/Settings.h"

namespace hl {

namespace {
// Asks for the instance on every call instead of keeping a reference at namespace scope, so this
// file does no work during static initialisation. The unnamed namespace keeps the helper private
// to this file. It returns a reference, so the setters below change the same object that the
// getters read.
IniFileModel& Model() {
    return IniFileModel::defaultIniFileModel();
}
} // namespace

CoreCode SetLocalizeIniDic() {
    return Model().setLocalizeIniDic();
}
CoreCode SetLConstIniDic() {
    return Model().setLConstIniDic();
}
CoreCode SetPrinterIniDic() {
    return Model().setPrinterIniDic();
}
CoreCode SetSettingsIniDic() {
    return Model().setSettingsIniDic();
}
CoreCode SetManualIniDic() {
    return Model().setManualIniDic();
}
// The caller's own string travels on by reference, so whatever the model writes to it is visible
// to the caller once the call returns. Taking it by value here would still compile and would lose
// that text.
CoreCode SetPrinterDriverIniDic(std::string& missing) {
    return Model().setPrinterDriverIniDic(missing);
}
// Unlike the Set functions above, this one has no CoreCode to pass back, so a caller learns
// nothing from the call itself about how the update went.
void UpdatePrinterDriverIniDic(const Value& input) {
    Model().updatePrinterDriverIniDic(input);
}
// The ValuePtr is returned just as the model supplies it; it is neither tested nor followed here.
// The same holds for the other ValuePtr getters below.
ValuePtr GetSettingsIniDic() {
    return Model().getSettingsIniDic();
}
ValuePtr GetPrinterIniDic() {
    return Model().getPrinterIniDic();
}
ValuePtr GetLocalizeIniDic() {
    return Model().getLocalizeIniDic();
}
ValuePtr GetManualIniDic() {
    return Model().getManualIniDic();
}
// An absent model is passed on as std::nullopt and not turned into an empty name, so the model can
// tell "no printer given" from a printer whose name is empty.
ValuePtr GetPrinterDriverIniDic(std::optional<std::string_view> model) {
    return Model().getPrinterDriverIniDic(model);
}
std::int32_t GetOperationMode() {
    return Model().getOperationMode();
}
std::string GetOperationModeString() {
    return Model().getOperationModeString();
}
// Works only on the number passed in, so the caller chooses which mode is judged, for instance one
// read earlier from GetOperationMode(). Modes 0, 5 and 6 answer true; 1 to 4, negative numbers and
// anything above 6 answer false, so a newly added mode counts as not keeping the dates until it is
// listed here.
bool KeepsMaintenanceDates(std::int32_t operationMode) {
    return operationMode == 0 || operationMode == 5 || operationMode == 6;
}
// Three arguments may be absent: the two names as std::nullopt and the array as a null pointer.
// All of them reach the model in that state, since the pointer is not followed here. The matching
// get and remove functions take plain names, so they cannot express an absent one.
void SetSupportMediaPopupArray(std::optional<std::string_view> model,
                               std::optional<std::string_view> measName, const Value* array) {
    Model().setSupportMediaPopupArray(model, measName, array);
}
Value GetSupportMediaPopupArray(std::string_view model, std::string_view measName) {
    return Model().getSupportMediaPopupArray(model, measName);
}
void RemoveSupportMediaPopupArray(std::string_view model, std::string_view measName) {
    Model().removeSupportMediaPopupArray(model, measName);
}
Value GetCalibIndexDicFromPrinterNameAndCalibIndex(std::string_view model,
                                                   std::int32_t calibIndex) {
    return Model().getCalibIndexDicFromPrinterNameAndCalibIndex(model, calibIndex);
}
// Forwards to a different model method than CheckCalibIndex does, although the arguments and
// result types are the same. Keep each pair apart when editing: calling the other method would
// compile without a warning. The same goes for the two ink set getters.
std::uint16_t CheckCalibIndexFromPrinterDriverIni(std::string_view model, std::int32_t calibIndex) {
    return Model().checkCalibIndexFromPrinterDriverIni(model, calibIndex);
}
std::int32_t GetCalibIndexInkSetFromPrinterDriverIni(std::string_view model,
                                                     std::int32_t calibIndex) {
    return Model().getCalibIndexInkSetFromPrinterDriverIni(model, calibIndex);
}
std::uint16_t CheckCalibIndex(std::string_view model, std::int32_t calibIndex) {
    return Model().checkCalibIndex(model, calibIndex);
}
std::int32_t GetCalibIndexInkSet(std::string_view model, std::int32_t calibIndex) {
    return Model().getCalibIndexInkSet(model, calibIndex);
}
// The optional is passed through whole, which keeps "no index" distinct from index 0. Unwrapping
// it here with a default of 0 would merge the two answers.
std::optional<std::int32_t> GetCalibIndex(std::string_view model, std::string_view media,
                                          std::string_view quality, std::int32_t inkSet) {
    return Model().getCalibIndex(model, media, quality, inkSet);
}
std::int32_t GetBaseCalibIndex(std::string_view model, std::int32_t calibIndex) {
    return Model().getBaseCalibIndex(model, calibIndex);
}
Value GetCalibIndexInkSetDic(std::string_view model) {
    return Model().getCalibIndexInkSetDic(model);
}
std::uint16_t CheckCalibIndexFromItems(std::string_view model, std::string_view media,
                                       std::string_view quality, std::int32_t inkSet) {
    return Model().checkCalibIndexFromItems(model, media, quality, inkSet);
}
std::string GetInkSetNameFromInkSetNumber(std::int32_t inkSet) {
    return Model().getInkSetNameFromInkSetNumber(inkSet);
}
std::int32_t GetInkSetNumberFromInkSetName(std::string_view name) {
    return Model().getInkSetNumberFromInkSetName(name);
}
Value GetBaseCalibIndexArray(std::string_view model) {
    return Model().getBaseCalibIndexArray(model);
}
// The array is only borrowed: it goes on as a const reference, so this layer makes no copy and the
// caller's Value must live until the call returns.
Value GetMediaNameArrayFromBaseCalibIndex(std::string_view model, const Value& baseCalibArray) {
    return Model().getMediaNameArrayFromBaseCalibIndex(model, baseCalibArray);
}
std::optional<std::int32_t>
GetApplyOtherCalibIndexFromPrinterNameCalibIndex(std::string_view model, std::int32_t calibIndex) {
    return Model().getApplyOtherCalibIndexFromPrinterNameCalibIndex(model, calibIndex);
}
// Both arguments have the same type, so the compiler does not notice if model and media change
// places. The order to keep, here and in the neighbouring lookups, is the model first and the item
// looked up last.
std::optional<std::string> GetMediaId(std::string_view model, std::string_view media) {
    return Model().getMediaId(model, media);
}
std::optional<std::string> GetMediaName(std::string_view model, std::string_view mediaId) {
    return Model().getMediaName(model, mediaId);
}
Value GetQualityResolution(std::string_view model, std::string_view media,
                           std::string_view quality) {
    return Model().getQualityResolution(model, media, quality);
}
std::optional<std::string> GetQualityName(std::string_view model, std::string_view media,
                                          const Value& resDic) {
    return Model().getQualityName(model, media, resDic);
}
std::optional<std::string> GetPaperSourceId(std::string_view model, std::string_view psName) {
    return Model().getPaperSourceId(model, psName);
}
std::optional<std::string> GetPaperSourceName(std::string_view model, std::string_view psId) {
    return Model().getPaperSourceName(model, psId);
}
// Returns a bare number where GetPaperSourceId returns an optional text, so there is no separate
// empty state: whatever the model answers for an unknown name arrives as an ordinary integer.
std::int32_t GetPaperSourceMainId(std::string_view model, std::string_view psName) {
    return Model().getPaperSourceMainId(model, psName);
}
std::uint16_t CheckMediaPaperSource(std::string_view model, std::string_view media,
                                    std::string_view psId) {
    return Model().checkMediaPaperSource(model, media, psId);
}
std::optional<std::string> GetHtmwName(std::string_view model) {
    return Model().getHtmwName(model);
}
std::optional<std::string> GetPrnEngName(std::string_view model) {
    return Model().getPrnEngName(model);
}
Value GetPrnEngDic() {
    return Model().getPrnEngDic();
}
std::uint16_t GetRCode(std::string_view model) {
    return Model().getRCode(model);
}
Value GetHeadCleaningArray(std::string_view model) {
    return Model().getHeadCleaningArray(model);
}
Value GetAutoCleaningArray(std::string_view model) {
    return Model().getAutoCleaningArray(model);
}
Value GetInkCodeArray(std::string_view model) {
    return Model().getInkCodeArray(model);
}
Value GetHtmwChartInkArray(std::string_view model) {
    return Model().getHtmwChartInkArray(model);
}
std::optional<std::string> GetAutoCleaningErrMessage(std::string_view model) {
    return Model().getAutoCleaningErrMessage(model);
}
std::optional<std::string> GetPrinterShortName(std::string_view model) {
    return Model().getPrinterShortName(model);
}
Value GetFunctionFlagDic(std::string_view model) {
    return Model().getFunctionFlagDic(model);
}
Value GetCorrectThresholdDic(std::string_view model, std::string_view media) {
    return Model().getCorrectThresholdDic(model, media);
}
double GetPaperDiffColor(std::string_view model, std::string_view media) {
    return Model().getPaperDiffColor(model, media);
}
Value GetMediaPopupArray(std::string_view model) {
    return Model().getMediaPopupArray(model);
}
Value GetPaperSourcePopupArray(std::string_view model) {
    return Model().getPaperSourcePopupArray(model);
}
Value GetQualityPopupArray(std::string_view model, std::string_view media) {
    return Model().getQualityPopupArray(model, media);
}
// needBoth is a 16-bit number and not a bool, and it is not normalised on the way: a 2 reaches the
// model as 2, not as 1.
Value GetBlackInkPopupArray(std::string_view model, std::string_view media,
                            std::uint16_t needBoth) {
    return Model().getBlackInkPopupArray(model, media, needBoth);
}
Value GetAutocutPopupArray() {
    return Model().getAutocutPopupArray();
}
std::int32_t GetMediaInkSet(std::string_view model, std::string_view media) {
    return Model().getMediaInkSet(model, media);
}
std::int32_t GetAllMediaInkSet(std::string_view model) {
    return Model().getAllMediaInkSet(model);
}
// The answer stays the model's 16-bit number despite the yes-or-no name. Narrowing it to bool here
// would turn every non-zero value into 1 and lose any difference between them.
std::uint16_t IsFunctionFlagAllPaperDisp(std::string_view model) {
    return Model().isFunctionFlagAllPaperDisp(model);
}
std::uint16_t IsFunctionBkInkChangeCleaning(std::string_view model) {
    return Model().isFunctionBkInkChangeCleaning(model);
}
std::int32_t GetFunctionBkInkChange(std::string_view model) {
    return Model().getFunctionBkInkChange(model);
}
std::int32_t GetFunctionColorIDNum(std::string_view model) {
    return Model().getFunctionColorIDNum(model);
}
std::uint16_t GetFunctionAutoCutter(std::string_view model) {
    return Model().getFunctionAutoCutter(model);
}
std::uint16_t GetFunctionNozzleCheck(std::string_view model) {
    return Model().getFunctionNozzleCheck(model);
}
std::uint16_t GetFunctionJobHistory(std::string_view model) {
    return Model().getFunctionJobHistory(model);
}
std::uint16_t GetFunctionAutoCleaningButton(std::string_view model) {
    return Model().getFunctionAutoCleaningButton(model);
}
double GetFunctionConfirmRange(std::string_view model) {
    return Model().getFunctionConfirmRange(model);
}
Value GetPaperPathDic() {
    return Model().getPaperPathDic();
}

} // namespace hl
