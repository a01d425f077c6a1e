// The record events: print, confirmation print, measurement, confirmation
// measurement, apply, delete, comment, export, import and the drying
// countdowns. Each writes the record file first and changes the in-memory
// record only after the write succeeded.
#include "foundation/DateTime.h"
#include "hosts/InstrumentHost.h"
#include "hosts/PrinterModel.h"
#include "records/CalibInfoPref.h"
#include "records/ClbFileModel.h"
#include "records/ClbImport.h"
#include "records/ClbStoreUtil.h"
#include "records/DataRootFolders.h"
#include "settings/Settings.h"

#include <algorithm>

namespace hl {

using namespace clbstore;
namespace fs = std::filesystem;

namespace {

// Import returns this code when the record was accepted but no file could be created for it; the
// other failures it returns come from the free import function.
constexpr char kErrWriteFailed[] = "ERR0032";

// Builds the list entry around a decoded record: the record itself and the path of its file. It
// carries no drying time, so a caller that starts a countdown adds that key afterwards, and an
// entry rebuilt here drops any countdown the old one had.
Value NewEntry(Value record, const fs::path& path) {
    Value entry = Value::dictionary();
    entry[kClbData] = std::move(record);
    entry[kClbPath] = path.string();
    return entry;
}

} // namespace

// Resolves a printer name and a list row to the record behind it. The answer holds a pointer to
// the stored entry, not a copy, so callers change the record in memory by writing through it. That
// pointer must not be used after the entry is erased from its list.
std::optional<ClbFileModel::RowRecord> ClbFileModel::rowRecord(std::string_view printerName,
                                                               int32_t row) {
    RowRecord r;
    r.printerKey = getPrinterKeyFromName(printerName);
    r.clbKey = getClbKeyFromListIndex(r.printerKey, row);
    if (r.clbKey.empty()) {
        return std::nullopt;
    }
    r.entry = recordEntry(r.clbKey);
    // All three conditions are checked here because the callers dereference the entry and its
    // record without testing again. An entry lacking its record or its path is treated like a row
    // that does not exist.
    if (r.entry == nullptr || RecordOf(*r.entry) == nullptr || !r.entry->find(kClbPath)) {
        return std::nullopt;
    }
    r.path = TextAt(*r.entry, kClbPath);
    return r;
}

// Stores the entry under its key, replacing one that is already there, which is how a reprint
// updates its row. Only a printer not yet in the dictionary gets its name, serial number and ink
// set written; for a known printer these three arguments have no effect.
void ClbFileModel::addRecord(const std::string& printerKey, const std::string& clbKey,
                             const Value& entry, std::string_view modelName,
                             std::string_view serialNo, int32_t inkSet) {
    if (Value* printer = printerEntry(printerKey)) {
        (*printer)[kClbList][clbKey] = entry;
        return;
    }
    Value printer = Value::dictionary();
    printer[kClbList] = Value::dictionary();
    printer[kClbList][clbKey] = entry;
    printer[kPrinterName] = modelName;
    printer[kSerialNo] = serialNo;
    printer[kInkSet] = inkSet;
    m_commonClbDic[printerKey] = std::move(printer);
}

// A frozen list keeps its rows, but shows the records as they are now.
static void SyncFrozen(Value& locked, std::string_view clbKey, const Value& entry) {
    // The printer key is derived from the record key, so callers need to pass only the latter. A
    // printer that is not frozen, or a record outside the frozen rows, is left alone: this never
    // adds a row.
    Value* frozen = locked.find(PrinterKeyOf(clbKey));
    Value* list = frozen != nullptr ? frozen->find(kClbList) : nullptr;
    if (Value* copy = list != nullptr ? list->find(clbKey) : nullptr) {
        *copy = entry;
    }
}

// ------------------------------------------------------------------ print

Value ClbFileModel::updateClbDicOfPrint(int32_t row, const Value& job) {
    const std::string printer = TextAt(job, kPrinterName);
    const auto model = GetModelName(printer);
    if (!model) {
        return Value();
    }
    const std::string serial = TextAt(job, kSerialNo);
    const auto inkSet = static_cast<int32_t>(NumberAt(job, "ink_info"));
    const auto index =
        GetCalibIndex(*model, TextAt(job, "media_name"), TextAt(job, "quality"), inkSet);
    if (!index) {
        return Value();
    }

    // The dictionary is built from nothing rather than from the row's old record, so a reprint
    // also clears the apply flag, the comment, the measurement date and all the confirmation
    // fields. Results of an earlier chart must not survive beside a new print date.
    Value d = Value::dictionary();
    d[Field(clb::kModelName)] = *model;
    d[Field(clb::kSerialNo)] = serial;
    d[Field(clb::kStatus)] = clb::kStatusPrinted;
    d[Field(clb::kApply)] = 0;
    d[Field(clb::kInstrument)] = TextAt(job, "mes_machine");
    SetDate(d, clb::kPrintDate, LocalNumbers(job.find("print_date")));
    SetDate(d, clb::kMeasureDate, DateNumbers{});
    d[Field(clb::kCalibIndex)] = *index;
    d[Field(clb::kTemperature)] = NumberAt(job, "temperature");
    d[Field(clb::kHumidity)] = NumberAt(job, "humidity");
    d[Field(clb::kComment)] = "";
    d[Field(clb::kConfirmStatus)] = clb::kConfirmNone;
    d[Field(clb::kConfirmPrecision)] = 0;
    SetDate(d, clb::kConfirmPrintDate, DateNumbers{});
    SetDate(d, clb::kConfirmMeasureDate, DateNumbers{});
    d[Field(clb::kReservedText)] = "";

    const std::string printerKey = getPrinterKeyFromName(printer);
    // Two counts are in play. The row is compared with the filtered count, while the key of a new
    // record comes from the full count. With 8 records of which 3 are shown, row 3 is one past the
    // last visible row and means a new record, and its key is number 8, the first one free in the
    // full list.
    const int32_t count = getClbListCount(printerKey);
    std::string clbKey;
    std::optional<fs::path> path;
    if (row == getFilteredClbListCount(printerKey)) {
        // A new record: its file is created under a name nobody else holds.
        clbKey = ClbKey(printerKey, count);
        path = createRecordFile(ClbCodec::xmlToClbBin(d), *model, serial, d);
        if (!path) {
            return Value();
        }
    } else {
        clbKey = getClbKeyFromListIndex(printerKey, row);
        if (!clbKey.empty()) {
            path = getClbFilePath(clbKey);
        }
        if (!path) {
            return Value();
        }
        // The driver must stop using the file: the pointer files of the
        // record's old calibration index (when the print chose another one)
        // lead to it too.
        if (const Value* e = recordEntry(clbKey); e != nullptr && RecordOf(*e) != nullptr) {
            writeClbFilePrepareProc(*RecordOf(*e), *path);
        }
        // This second call covers the calibration index of the new print; the call above covers
        // the index the record had before. Both come before the write, while the old contents are
        // still in the file.
        writeClbFilePrepareProc(d, *path);
        if (!writeClbFile(d, *path, kWritePrint)) {
            return Value();
        }
    }
    Value entry = NewEntry(d, *path);
    entry[kDryTime] = NumberAt(job, "drytime");
    // In mode 0 the list is frozen with the filter index reduced to this one key, so that the
    // record just printed is the only one it names. The entry is put into the frozen copy
    // explicitly, since a new record is not yet in the common list when the filtered entry is
    // fetched.
    if (m_currentMode == 0) {
        Value frozen = filteredEntry(printerKey);
        frozen[kClbList][clbKey] = entry;
        Value index = Value::array();
        index.append(clbKey);
        frozen[kFilterIndex] = std::move(index);
        m_lockedClbDic[printerKey] = std::move(frozen);
    }
    addRecord(printerKey, clbKey, entry, *model, serial, inkSet);
    SyncFrozen(m_lockedClbDic, clbKey, entry);
    return d;
}

// Marks the confirmation chart of an existing record as printed and starts its own countdown.
// Unlike a plain print it never creates a record, and it changes a copy of the stored one, so the
// calibration results stay in place.
Value ClbFileModel::updateClbDicOfPrint_confirm(int32_t row, const Value& job) {
    const auto r = rowRecord(TextAt(job, kPrinterName), row);
    if (!r) {
        return Value();
    }
    Value d = *RecordOf(*r->entry);
    SetDate(d, clb::kConfirmPrintDate, LocalNumbers(job.find("print_date")));
    d[Field(clb::kConfirmStatus)] = clb::kConfirmPrinted;
    Value entry = NewEntry(d, r->path);
    entry[kDryTimeConfirm] = NumberAt(job, "drytime");
    if (!writeClbFile(d, r->path, kWritePrintConfirm)) {
        return Value();
    }
    // Mode 2 freezes the rows as they are filtered now, with this entry brought up to date. The
    // filter index is not narrowed to one key as it is in mode 0.
    if (m_currentMode == 2) {
        Value frozen = filteredEntry(r->printerKey);
        frozen[kClbList][r->clbKey] = entry;
        m_lockedClbDic[r->printerKey] = std::move(frozen);
    }
    *r->entry = entry;
    SyncFrozen(m_lockedClbDic, r->clbKey, entry);
    return d;
}

// ------------------------------------------------------------------ measurement

bool ClbFileModel::updateClbDicOfMeasurement(int32_t row, const Value& item) {
    const auto r = rowRecord(TextAt(item, kPrinterName), row);
    if (!r) {
        return false;
    }
    Value d = *RecordOf(*r->entry);
    d[Field(clb::kTemperature)] = NumberAt(item, "temperature");
    d[Field(clb::kHumidity)] = NumberAt(item, "humidity");
    SetDate(d, clb::kMeasureDate, LocalNumbers(item.find("mes_date")));
    d[Field(clb::kComment)] = TextAt(item, "comment");
    d[Field(clb::kStatus)] = clb::kStatusMeasured;
    if (!writeClbFile(d, r->path, kWriteMeasurement)) {
        return false;
    }
    // Measured: the chart's drying countdown is over for good.
    r->entry->erase(kDryTime);
    (*r->entry)[kClbData] = std::move(d);
    SyncFrozen(m_lockedClbDic, r->clbKey, *r->entry);
    return true;
}

// The counterpart for the confirmation chart: it stores the precision reached and moves only the
// confirmation status, leaving the record status and the calibration measurement date untouched.
bool ClbFileModel::updateClbDicOfMeasurement_confirm(int32_t row, const Value& item) {
    const auto r = rowRecord(TextAt(item, kPrinterName), row);
    if (!r) {
        return false;
    }
    Value d = *RecordOf(*r->entry);
    d[Field(clb::kConfirmPrecision)] = NumberAt(item, "precision");
    SetDate(d, clb::kConfirmMeasureDate, LocalNumbers(item.find("mes_date")));
    d[Field(clb::kConfirmStatus)] = clb::kConfirmMeasured;
    if (!writeClbFile(d, r->path, kWriteMeasureConfirm)) {
        return false;
    }
    r->entry->erase(kDryTimeConfirm);
    (*r->entry)[kClbData] = std::move(d);
    SyncFrozen(m_lockedClbDic, r->clbKey, *r->entry);
    return true;
}

// ------------------------------------------------------------------ apply

Value ClbFileModel::updateClbDicOfApply(int32_t row, const Value& item) {
    const auto r = rowRecord(TextAt(item, kPrinterName), row);
    if (!r) {
        return Value();
    }
    const Value& record = *RecordOf(*r->entry);
    const auto index = static_cast<int32_t>(NumberAt(record, clb::kCalibIndex));
    const std::string model = TextAt(record, clb::kModelName);
    const std::string serial = TextAt(record, clb::kSerialNo);
    // Without a listed printer of the model no pointer file can follow the
    // flag, so the flag is not changed either.
    const auto pref = prefModelNameOf(model);
    if (!pref || !CalibInfoPref::prefFolder(*pref, serial, index)) {
        return Value();
    }
    const int64_t oldFlag = NumberAt(record, clb::kApply);
    // Only a stored 1 counts as applied and is withdrawn; every other value leads to an apply. The
    // old value is kept as it was read, so that the rollback can put back exactly that.
    const int32_t flag = oldFlag == 1 ? 0 : 1;

    Value copy = record;
    copy[Field(clb::kApply)] = flag;
    if (!writeClbFile(copy, r->path, kWriteApply)) {
        return Value();
    }
    std::vector<std::string> cleared;
    // Withdrawing needs no exclusivity, so this step runs only for an apply. The keys of the
    // records it cleared are collected because the rollback below must know which ones to set
    // again.
    if (flag == 1 && !applyExclusiveOperation(r->clbKey, r->printerKey, &cleared)) {
        copy[Field(clb::kApply)] = 0;
        (void)writeClbFile(copy, r->path, kWriteApply);
        return Value();
    }
    // The pointer files decide at every launch: an apply whose pointer files
    // could not be written did not happen. The flags go back to what they
    // were (a flag whose rewrite fails too follows the unchanged pointer
    // files at the next launch).
    if (!calibInfoPrefProcess(r->path, model, serial, index, *pref, flag)) {
        // Example: A is applied and B, with the same calibration index, is being applied. By now
        // B's file says 1, A's says 0, and the cleared list holds A. If the pointer files fail, A
        // is rewritten with 1 and B with its old 0. A's entry in memory follows only if its file
        // could be rewritten; B's was not changed yet.
        for (const std::string& key : cleared) {
            Value* entry = recordEntry(key);
            Value restored = *RecordOf(*entry);
            restored[Field(clb::kApply)] = 1;
            if (writeClbFile(restored, TextAt(*entry, kClbPath), kWriteApply)) {
                (*entry)[kClbData] = std::move(restored);
                SyncFrozen(m_lockedClbDic, key, *entry);
            }
        }
        copy[Field(clb::kApply)] = oldFlag;
        (void)writeClbFile(copy, r->path, kWriteApply);
        m_lastError = "The pointer files of calibration index " + std::to_string(index) +
                      " for the printer " + serial + " could not be written: the record was " +
                      (flag == 1 ? "not applied." : "not withdrawn.");
        return Value();
    }
    // The exclusivity may have changed other entries of the same list, but
    // never this one: r->entry still points at it.
    (*r->entry)[kClbData][Field(clb::kApply)] = flag;
    SyncFrozen(m_lockedClbDic, r->clbKey, *r->entry);
    return getApplyPanelItemDic(model, index, flag);
}

// Clears the apply flag of every other record of the printer that shares the calibration index of
// the given one, so that at most one per index stays applied. A failed write does not stop the
// walk: the remaining records are still cleared, and the result is false at the end.
bool ClbFileModel::applyExclusiveOperation(std::string_view clbKey, std::string_view printerKey,
                                           std::vector<std::string>* cleared) {
    const Value* applied = recordEntry(clbKey);
    if (applied == nullptr || RecordOf(*applied) == nullptr) {
        return false;
    }
    const int64_t index = NumberAt(*RecordOf(*applied), clb::kCalibIndex);
    bool result = true;
    const int32_t count = getClbListCount(printerKey);
    // The walk builds the keys from 0 up to the count instead of iterating over the dictionary. It
    // therefore depends on the keys being dense, which the renumbering after a delete maintains.
    for (int32_t n = 0; n < count; ++n) {
        const std::string key = ClbKey(printerKey, n);
        Value* entry = recordEntry(key);
        if (key == clbKey || entry == nullptr || RecordOf(*entry) == nullptr) {
            continue;
        }
        const Value& record = *RecordOf(*entry);
        if (NumberAt(record, clb::kCalibIndex) != index || NumberAt(record, clb::kApply) == 0) {
            continue;
        }
        Value copy = record;
        copy[Field(clb::kApply)] = 0;
        if (writeClbFile(copy, TextAt(*entry, kClbPath), kWriteApply)) {
            (*entry)[kClbData] = std::move(copy);
            SyncFrozen(m_lockedClbDic, key, *entry);
            if (cleared != nullptr) {
                cleared->push_back(key);
            }
        } else {
            result = false;
        }
    }
    return result;
}

// ------------------------------------------------------------------ delete, comment, export

bool ClbFileModel::updateClbDicOfDelete(std::string_view printerName, int32_t row) {
    const auto r = rowRecord(printerName, row);
    if (!r) {
        return false;
    }
    // Everything needed later is copied out first, because the entry that the row lookup points to
    // disappears when its key is erased further down.
    const Value record = *RecordOf(*r->entry);
    const bool applied = NumberAt(record, clb::kApply) == 1;
    const std::string model = TextAt(record, clb::kModelName);
    const std::string serial = TextAt(record, clb::kSerialNo);
    const auto index = static_cast<int32_t>(NumberAt(record, clb::kCalibIndex));
    const auto pref = prefModelNameOf(model);
    // An applied record whose pointer file cannot be reached stays: deleting
    // it would leave the driver pointing at a missing file.
    if (applied && (!pref || !CalibInfoPref::prefFolder(*pref, serial, index))) {
        return false;
    }
    // Nor when a pointer folder has become a symbolic link: its removal would
    // be refused after the record file had gone.
    if (applied) {
        const auto partner = GetApplyOtherCalibIndexFromPrinterNameCalibIndex(model, index);
        // An index may have a partner index whose pointer folder is involved as well, so both are
        // checked. Without a partner the same index is simply checked twice. The model name can be
        // dereferenced here because an applied record without one has already been turned away.
        for (const int32_t i : {index, partner.value_or(index)}) {
            if (const std::error_code ec = CalibInfoPref::checkPrefFolder(*pref, serial, i)) {
                m_lastError =
                    dataroot::FolderError(*CalibInfoPref::prefFolder(*pref, serial, i), ec);
                return false;
            }
        }
    }
    if (!deleteClbFile(r->path)) {
        return false;
    }
    if (applied) {
        calibInfoPrefProcess(r->path, model, serial, index, *pref, -1);
    }
    Value& list = (*printerEntry(r->printerKey))[kClbList];
    list.erase(r->clbKey);
    // Renumber: the remaining keys in ascending order become dense again.
    Value renumbered = Value::dictionary();
    // Example: keys 0, 1, 2, 3 with 1 deleted leave 0, 2, 3, which become 0, 1, 2. Without this
    // the next new record would take its number from the count, 3, and overwrite the record
    // already stored under that key.
    int64_t n = 0;
    for (auto& [key, entry] : *list.asDictionary()) {
        renumbered[ClbKey(r->printerKey, n++)] = std::move(entry);
    }
    list = std::move(renumbered);
    return true;
}

bool ClbFileModel::updateClbDicOfCommentEdit(int32_t row, const Value& item) {
    const auto r = rowRecord(TextAt(item, kPrinterName), row);
    if (!r) {
        return false;
    }
    Value d = *RecordOf(*r->entry);
    d[Field(clb::kComment)] = TextAt(item, "comment");
    if (!writeClbFile(d, r->path, kWriteComment)) {
        return false;
    }
    (*r->entry)[kClbData] = std::move(d);
    SyncFrozen(m_lockedClbDic, r->clbKey, *r->entry);
    return true;
}

// Exports the stored file byte for byte instead of rebuilding it from the dictionary, so the
// header, Lab values and ink tables go along and an older layout is not converted. The size test
// refuses 351 bytes and accepts 352, the length of an unmeasured record in the old layout.
bool ClbFileModel::writeClbDicOfWriteData(std::string_view printerName, int32_t row,
                                          const fs::path& filePath) {
    const auto r = rowRecord(printerName, row);
    if (!r) {
        return false;
    }
    auto bytes = ReadRegularFile(r->path, clb::kRecordFileReadLimit);
    if (!bytes || bytes->size() <= clb::kMinRejectedSize) {
        return false;
    }
    return writeClbFile(Value(std::move(*bytes)), filePath, kWriteCopy);
}

// ------------------------------------------------------------------ import

std::optional<std::string> ClbFileModel::updateClbDicOfReadData(std::string_view printerName,
                                                                const fs::path& filePath,
                                                                Value& errDic,
                                                                std::optional<int32_t> dryTime) {
    ClbImportTarget target;
    target.modelName = GetModelName(printerName).value_or(std::string());
    target.serialNo = GetSerialNo(printerName).value_or(std::string());
    target.inkSet = GetInkSet(printerName);
    target.allPaperDisp = IsFunctionFlagAllPaperDisp(printerName) != 0;
    // An instrument is accepted only if its name is in the spectrometer list and the parameter
    // call for this model succeeds; a name not in the list never reaches that call.
    target.instrumentAccepts = [](std::string_view instrument, std::string_view model) {
        const std::vector<std::string> names = GetSpectrometerNameArray();
        return std::find(names.begin(), names.end(), instrument) != names.end() &&
               DoParameterProc(nullptr, instrument, model) == kMRDOk;
    };
    target.calibIndexDefined = [](std::string_view model, int32_t index) {
        return CheckCalibIndexFromPrinterDriverIni(model, index) != 0;
    };
    target.calibIndexInkSet = [](std::string_view model, int32_t index) {
        return GetCalibIndexInkSetFromPrinterDriverIni(model, index);
    };

    ClbImportedRecord imported;
    // The qualification is needed: inside this method the bare name would find the member function
    // of the same name and not the free function that reads and checks the file.
    if (auto failure = hl::updateClbDicOfReadData(target, filePath, errDic, &imported)) {
        return failure;
    }
    const std::string printerKey = getPrinterKeyFromName(printerName);
    const std::string clbKey = ClbKey(printerKey, getClbListCount(printerKey));
    // The file as read, unchanged, under a name nobody else holds.
    const auto path =
        createRecordFile(imported.bytes, target.modelName, target.serialNo, imported.record);
    if (!path) {
        return kErrWriteFailed;
    }
    Value entry = NewEntry(imported.record, *path);
    // A drying time is kept only when the imported confirmation chart is printed but not yet dry.
    // In any other state the countdown would find a status it does not expect and just drop the
    // key.
    if (dryTime && NumberAt(imported.record, clb::kConfirmStatus) == clb::kConfirmPrinted) {
        entry[kDryTimeConfirm] = *dryTime;
    }
    addRecord(printerKey, clbKey, entry, target.modelName, target.serialNo, target.inkSet);
    return std::nullopt;
}

// ------------------------------------------------------------------ drying countdowns

bool ClbFileModel::countDown(const char* dryKey, size_t dateOffset, size_t statusOffset,
                             uint16_t dryingStatus, uint16_t status, int32_t mode) {
    // The time is taken once, so that all records of one walk are measured against the same
    // moment.
    const Date moment = now();
    int dried = 0;
    bool written = true;
    Dictionary* printers = m_commonClbDic.asDictionary();
    for (auto& [printerKey, printer] : *printers) {
        Value* list = printer.find(kClbList);
        if (list == nullptr || list->asDictionary() == nullptr) {
            continue;
        }
        for (auto& [clbKey, entry] : *list->asDictionary()) {
            const Value* dry = entry.find(dryKey);
            const Value* record = RecordOf(entry);
            if (dry == nullptr || record == nullptr) {
                continue;
            }
            // Only a chart still drying becomes dry: a record that moved on
            // (measured meanwhile) is never set back, nor rewritten.
            if (NumberAt(*record, statusOffset) != dryingStatus) {
                entry.erase(dryKey);
                SyncFrozen(m_lockedClbDic, clbKey, entry);
                continue;
            }
            const DateNumbers d = DateAt(*record, dateOffset);
            const auto printed = CombinationDate(d[0], d[1], d[2], d[3], d[4], d[5]);
            // The drying time is in minutes and the elapsed time in seconds. With 30 minutes, a
            // chart printed 1500 seconds ago has 1800 - 1500 = 300 left and is skipped; at 1800
            // seconds the rest is 0 and it becomes dry. A print date that gives no valid time
            // counts as nothing elapsed.
            const double elapsed =
                printed ? moment.secondsSince1970 - printed->secondsSince1970 : 0.0;
            if (static_cast<double>(dry->toInt()) * 60.0 - elapsed > 0.0) {
                continue;
            }
            // The copy must be made before the drying key is erased: the record and drying time
            // pointers lead into the entry, and neither is used after it has been changed.
            Value copy = *record;
            copy[Field(statusOffset)] = status;
            // The file first: a record whose file could not be written stays
            // drying in memory too, and the next tick tries again.
            if (!writeClbFile(copy, TextAt(entry, kClbPath), mode)) {
                written = false;
                continue;
            }
            entry.erase(dryKey);
            entry[kClbData] = std::move(copy);
            SyncFrozen(m_lockedClbDic, clbKey, entry);
            ++dried;
        }
    }
    // Posted after the walk, so that an observer that asks the store does not
    // meet a walk under way.
    for (int i = 0; i < dried; ++i) {
        SendNotification(kListUpdateNotification, kListUpdateDried);
    }
    return written;
}

// Runs the plain countdown alone and drops its result; a caller that needs to know about failed
// writes uses the combined tick below.
void ClbFileModel::updateClbDicOfDryTimeCountDown(int32_t /*unused*/) {
    countDown(kDryTime, clb::kPrintDate, clb::kStatus, clb::kStatusPrinted, clb::kStatusDry,
              kWritePrint);
}

void ClbFileModel::updateClbDicOfDryTimeCountDown_confirm(int32_t /*unused*/) {
    countDown(kDryTimeConfirm, clb::kConfirmPrintDate, clb::kConfirmStatus, clb::kConfirmPrinted,
              clb::kConfirmDry, kWritePrintConfirm);
}

bool ClbFileModel::dryTimeTick() {
    // Both results are stored before they are combined. Joined directly with &&, a failed write in
    // the first countdown would skip the second one for that tick.
    const bool plain = countDown(kDryTime, clb::kPrintDate, clb::kStatus, clb::kStatusPrinted,
                                 clb::kStatusDry, kWritePrint);
    const bool confirm =
        countDown(kDryTimeConfirm, clb::kConfirmPrintDate, clb::kConfirmStatus,
                  clb::kConfirmPrinted, clb::kConfirmDry, kWritePrintConfirm);
    return plain && confirm;
}

} // namespace hl
