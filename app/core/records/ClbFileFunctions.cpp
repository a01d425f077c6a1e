/*
 * Hands calls on to one shared ClbFileModel and gives back what its methods return, keeping no
 * state here. Functions that alter records through a user action first let the model finish and
 * then announce the change, so a listener that reads back finds the new records. Since the callers
 * share one model, the mode set through SetCurrentMode decides which rows the later list, row and
 * cell queries see. A row number therefore holds only until the mode, the records or the sort
 * order change.
 */
#include "records/ClbFileFunctions.h"

namespace hl {

namespace {

ClbFileModel& M() {
    return ClbFileModel::defaultClbFileModel();
}

// The number is the only detail a listener gets: it tells the kind of change, not the printer or
// the row, so a listener has to query the lists again.
void PostListUpdate(int32_t number) {
    SendNotification(kListUpdateNotification, number);
}

} // namespace

// Posts no notification although the visible rows can change with the mode, so the caller has to
// reload its list itself.
void SetCurrentMode(int32_t mode) {
    M().setCurrentMode(mode);
}
// Call this after SetCurrentMode, which overwrites the same flag; outside mode 2 the model stores
// 0 whatever is passed.
void SetFilteringWizardConfirmStart(uint16_t start) {
    M().setFilteringWizardConfirmStart(start);
}
// Unlike ReadClb2File, this posts nothing here; the caller learns of the outcome from the result
// alone.
bool ReadClbFile(std::optional<int32_t> dryTime) {
    return M().readClbFile(dryTime);
}
// The result waits in a local so that the notification goes out after the update and before the
// caller gets the result. The notification is no sign of success; only the returned value can tell
// that.
Value UpdateClbDicOfPrint(int32_t row, const Value& job) {
    Value result = M().updateClbDicOfPrint(row, job);
    PostListUpdate(kListUpdateRecord);
    return result;
}
Value UpdateClbDicOfPrint_confirm(int32_t row, const Value& job) {
    Value result = M().updateClbDicOfPrint_confirm(row, job);
    PostListUpdate(kListUpdateRecord);
    return result;
}
bool UpdateClbDicOfMeasurement(int32_t row, const Value& item) {
    const bool result = M().updateClbDicOfMeasurement(row, item);
    PostListUpdate(kListUpdateRecord);
    return result;
}
bool UpdateClbDicOfMeasurement_confirm(int32_t row, const Value& item) {
    const bool result = M().updateClbDicOfMeasurement_confirm(row, item);
    PostListUpdate(kListUpdateRecord);
    return result;
}
Value UpdateClbDicOfApply(int32_t row, const Value& item) {
    Value result = M().updateClbDicOfApply(row, item);
    PostListUpdate(kListUpdateRecord);
    return result;
}
bool UpdateClbDicOfDelete(std::string_view printerName, int32_t row) {
    const bool result = M().updateClbDicOfDelete(printerName, row);
    // A delete that returns false posts nothing, so listeners are not told to reload for it.
    if (result) {
        PostListUpdate(kListUpdateDeleted);
    }
    return result;
}
bool UpdateClbDicOfCommentEdit(int32_t row, const Value& item) {
    const bool result = M().updateClbDicOfCommentEdit(row, item);
    PostListUpdate(kListUpdateRecord);
    return result;
}
std::optional<std::string> UpdateClbDicOfReadData(std::string_view printerName,
                                                  const std::filesystem::path& filePath,
                                                  Value& errDic, std::optional<int32_t> dryTime) {
    auto result = M().updateClbDicOfReadData(printerName, filePath, errDic, dryTime);
    // The optional reads the other way round from the lookups below: no value means the import
    // went through, a string means it did not. That is why the notification hangs on the empty
    // case.
    if (!result) {
        PostListUpdate(kListUpdateImported);
    }
    return result;
}
bool WriteClbDicOfWriteData(std::string_view printerName, int32_t row,
                            const std::filesystem::path& filePath) {
    return M().writeClbDicOfWriteData(printerName, row, filePath);
}
int32_t GetPrinterListCount() {
    return M().getPrinterListCount();
}
std::optional<std::string> GetPrinterNameFromKey(std::string_view printerKey) {
    return M().getPrinterNameFromKey(printerKey);
}
std::string GetPrinterKeyFromName(std::string_view printerName) {
    return M().getPrinterKeyFromName(printerName);
}
std::optional<std::string> GetPrinterKeyFromSerial(std::string_view printerName,
                                                   std::string_view serialNo, int32_t inkSet) {
    return M().getPrinterKeyFromSerial(printerName, serialNo, inkSet);
}
int32_t GetClbListCount(std::string_view printerKey) {
    return M().getClbListCount(printerKey);
}
// Counts the rows of the list being shown, the same list that the row arguments of
// GetClbKeyFromListIndex and GetCompensationListItem refer to.
int32_t GetFilteredClbListCount(std::string_view printerKey) {
    return M().getFilteredClbListCount(printerKey);
}
std::string GetClbKeyFromListIndex(std::string_view printerKey, int32_t row) {
    return M().getClbKeyFromListIndex(printerKey, row);
}
int32_t GetListIndexFromClbKey(std::string_view printerKey, std::string_view clbKey) {
    return M().getListIndexFromClbKey(printerKey, clbKey);
}
std::optional<std::string> GetClbKeyFromFilePath(const std::filesystem::path& path) {
    return M().getClbKeyFromFilePath(path);
}
std::optional<std::filesystem::path> GetClbFilePath(std::string_view clbKey) {
    return M().getClbFilePath(clbKey);
}
std::optional<std::filesystem::path> GetClbFilePathFromListIndex(std::string_view printerName,
                                                                 int32_t row) {
    return M().getClbFilePathFromListIndex(printerName, row);
}
std::optional<Value> GetClbDic(std::string_view clbKey) {
    return M().getClbDic(clbKey);
}
Value GetCompensationListItem(std::string_view printerName, std::string_view identifier,
                              int32_t row) {
    return M().getCompensationListItem(printerName, identifier, row);
}
std::string GetPrintedDryTime(std::string_view printerKey, int32_t row) {
    return M().getPrintedDryTime(printerKey, row);
}
std::string GetPrintedDryTime_confirm(std::string_view printerKey, int32_t row) {
    return M().getPrintedDryTime_confirm(printerKey, row);
}
void UpdateClbDicOfDryTimeCountDown(int32_t unused) {
    M().updateClbDicOfDryTimeCountDown(unused);
}
void UpdateClbDicOfDryTimeCountDown_confirm(int32_t unused) {
    M().updateClbDicOfDryTimeCountDown_confirm(unused);
}
Value GetInformationListItemDic(std::string_view printerName, int32_t row) {
    return M().getInformationListItemDic(printerName, row);
}
int32_t GetCalibIndexFromPrinterNameAndListIndex(std::string_view printerName, int32_t row) {
    return M().getCalibIndexFromPrinterNameAndListIndex(printerName, row);
}
Value GetFilteredClbDic(std::string_view printerKey) {
    return M().getFilteredClbDic(printerKey);
}
Value GetFilteredClbDicWithStatus(std::string_view printerKey, int32_t status) {
    return M().getFilteredClbDicWithStatus(printerKey, status);
}
// Returns the row at which the record selected by row stands after the sort. Nothing is posted, so
// the caller reloads the list and moves its selection to the returned row.
int32_t ClbDicSort(std::string_view printerName, bool ascending, std::string_view sortKind,
                   int32_t row) {
    return M().clbDicSort(printerName, ascending, sortKind, row);
}
int32_t GetListIndexFromFilePath(std::string_view printerKey, const std::filesystem::path& path) {
    return M().getListIndexFromFilePath(printerKey, path);
}
bool ReadClb2File(const std::filesystem::path& folder) {
    const bool result = M().readClb2File(folder);
    // Posted even when the read returned false, so a listener must take the list from the store as
    // it now is and not assume that new entries arrived.
    SendNotification(kList2UpdateNotification, 0);
    return result;
}
Value GetClb2Dic() {
    return M().getClb2Dic();
}
std::optional<Value> GetClb2DicFromListIndex(int32_t row) {
    return M().getClb2DicFromListIndex(row);
}
int32_t GetClb2ListCount() {
    return M().getClb2ListCount();
}
Value GetCompensationList2Item(std::string_view identifier, int32_t row) {
    return M().getCompensationList2Item(identifier, row);
}
bool WriteClb2Dic(const Value& measurement, const std::filesystem::path& filePath) {
    return M().writeClb2Dic(measurement, filePath);
}
int32_t Clb2DicSort(bool ascending, std::string_view sortKind, int32_t row) {
    return M().clb2DicSort(ascending, sortKind, row);
}
bool DryTimeTick() {
    return M().dryTimeTick();
}

std::string LastRecordError() {
    return M().lastError();
}

} // namespace hl
