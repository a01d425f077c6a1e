// The flat function layer of the record store: one plain function per method,
// each fetching the shared store and passing its arguments on in order. The
// screens reach the store only through these. The functions of record events
// post "ListUpdateNotification" afterwards: -1 after print, confirmation print,
// measurement, confirmation measurement, apply and comment (whatever the
// result), 0 after a successful delete, -2 after a successful import;
// ReadClb2File posts "List2UpdateNotification" 0.
#pragma once

#include "records/ClbFileModel.h"

namespace hl {

void SetCurrentMode(int32_t mode);
void SetFilteringWizardConfirmStart(uint16_t start);
bool ReadClbFile(std::optional<int32_t> dryTime);
Value UpdateClbDicOfPrint(int32_t row, const Value& job);
Value UpdateClbDicOfPrint_confirm(int32_t row, const Value& job);
bool UpdateClbDicOfMeasurement(int32_t row, const Value& item);
bool UpdateClbDicOfMeasurement_confirm(int32_t row, const Value& item);
Value UpdateClbDicOfApply(int32_t row, const Value& item);
bool UpdateClbDicOfDelete(std::string_view printerName, int32_t row);
bool UpdateClbDicOfCommentEdit(int32_t row, const Value& item);
std::optional<std::string> UpdateClbDicOfReadData(std::string_view printerName,
                                                  const std::filesystem::path& filePath,
                                                  Value& errDic, std::optional<int32_t> dryTime);
bool WriteClbDicOfWriteData(std::string_view printerName, int32_t row,
                            const std::filesystem::path& filePath);
int32_t GetPrinterListCount();
std::optional<std::string> GetPrinterNameFromKey(std::string_view printerKey);
std::string GetPrinterKeyFromName(std::string_view printerName);
std::optional<std::string> GetPrinterKeyFromSerial(std::string_view printerName,
                                                   std::string_view serialNo, int32_t inkSet);
int32_t GetClbListCount(std::string_view printerKey);
int32_t GetFilteredClbListCount(std::string_view printerKey);
std::string GetClbKeyFromListIndex(std::string_view printerKey, int32_t row);
int32_t GetListIndexFromClbKey(std::string_view printerKey, std::string_view clbKey);
std::optional<std::string> GetClbKeyFromFilePath(const std::filesystem::path& path);
std::optional<std::filesystem::path> GetClbFilePath(std::string_view clbKey);
std::optional<std::filesystem::path> GetClbFilePathFromListIndex(std::string_view printerName,
                                                                 int32_t row);
std::optional<Value> GetClbDic(std::string_view clbKey);
Value GetCompensationListItem(std::string_view printerName, std::string_view identifier,
                              int32_t row);
std::string GetPrintedDryTime(std::string_view printerKey, int32_t row);
std::string GetPrintedDryTime_confirm(std::string_view printerKey, int32_t row);
void UpdateClbDicOfDryTimeCountDown(int32_t unused);
void UpdateClbDicOfDryTimeCountDown_confirm(int32_t unused);
Value GetInformationListItemDic(std::string_view printerName, int32_t row);
int32_t GetCalibIndexFromPrinterNameAndListIndex(std::string_view printerName, int32_t row);
Value GetFilteredClbDic(std::string_view printerKey);
Value GetFilteredClbDicWithStatus(std::string_view printerKey, int32_t status);
int32_t ClbDicSort(std::string_view printerName, bool ascending, std::string_view sortKind,
                   int32_t row);
int32_t GetListIndexFromFilePath(std::string_view printerKey, const std::filesystem::path& path);
bool ReadClb2File(const std::filesystem::path& folder);
Value GetClb2Dic();
std::optional<Value> GetClb2DicFromListIndex(int32_t row);
int32_t GetClb2ListCount();
Value GetCompensationList2Item(std::string_view identifier, int32_t row);
bool WriteClb2Dic(const Value& measurement, const std::filesystem::path& filePath);
int32_t Clb2DicSort(bool ascending, std::string_view sortKind, int32_t row);

// What the application's 5-second drying timer calls: both countdowns, the
// plain one first. False when a chart whose drying time is over could not be
// marked dry because its record file could not be written (it stays drying and
// the next tick tries again; LastRecordError says why).
bool DryTimeTick();
// Why the record store's last write, delete or launch scan refused a folder:
// the folder and the reason; empty when none was refused.
std::string LastRecordError();

} // namespace hl
