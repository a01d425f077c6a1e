// The record store's state, the launch scan, the naming of new record files,
// the key lookups, the write dispatch and the pointer-file side of the store.
#include "records/ClbFileModel.h"

#include "foundation/Paths.h"
#include "foundation/SafeFiles.h"
#include "foundation/StringUtil.h"
#include "hosts/InstrumentHost.h"
#include "hosts/PrinterModel.h"
#include "notifications/Notifications.h"
#include "records/CalibInfoPref.h"
#include "records/ClbStoreUtil.h"
#include "settings/Settings.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <system_error>
#include <unordered_set>

namespace hl {

using namespace clbstore;
namespace fs = std::filesystem;

namespace {

// True for the lower-cased names "dat00000.clb" to "dat99999.clb".
bool IsRecordName(std::string_view lower) {
    if (lower.size() != 12 || !lower.starts_with("dat") || !lower.ends_with(".clb")) {
        return false;
    }
    return std::all_of(lower.begin() + 3, lower.begin() + 8,
                       [](char c) { return c >= '0' && c <= '9'; });
}

// The entries of a folder in ascending order of their names: the folders
// (not following symbolic links) or the other entries.
std::vector<fs::path> ListSorted(const fs::path& folder, bool folders, std::error_code& ec) {
    std::vector<fs::path> out;
    fs::directory_iterator it(folder, ec);
    if (ec) {
        return out;
    }
    for (const fs::directory_entry& e : it) {
        std::error_code typeEc;
        const bool isFolder = e.symlink_status(typeEc).type() == fs::file_type::directory;
        if (!typeEc && isFolder == folders) {
            out.push_back(e.path());
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Default results of a measurement: what the instrument host holds after its
// last table generation.
std::optional<ClbMeasurement> HostMeasurement() {
    const mrdplg_info* info = GetMrdplugInfo();
    if (info == nullptr || info->m_lNumOfSets < 0) {
        return std::nullopt;
    }
    ClbMeasurement m;
    m.header = GetCalibHeader();
    m.numOfSets = info->m_lNumOfSets;
    m.measFilter = info->m_usMeasFilter;
    m.inkType = info->m_lInkType;
    if (info->m_stMeasTable.m_pdSampleLab != nullptr) {
        m.sampleLab = std::span<const double>(info->m_stMeasTable.m_pdSampleLab,
                                              3 * static_cast<size_t>(info->m_lNumOfSets));
    }
    const std::vector<uint16_t>& tables = GetCalibTable();
    m.tables = std::span<const uint16_t>(tables.data(), tables.size());
    return m;
}

} // namespace

ClbFileModel::ClbFileModel() = default;

ClbFileModel& ClbFileModel::defaultClbFileModel() {
    static ClbFileModel model;
    return model;
}

void ClbFileModel::reset() {
    m_commonClbDic = Value::dictionary();
    m_centerClbDic = Value::dictionary();
    m_lockedClbDic = Value::dictionary();
    m_currentMode = 9;
    m_filteringWizardConfirmStart = 0;
    m_newIndexArr = Value::array();
}

void ClbFileModel::setMeasurementSource(MeasurementSource source) {
    m_measurementSource = std::move(source);
}

void ClbFileModel::setClock(Clock clock) {
    m_clock = std::move(clock);
}

Date ClbFileModel::now() const {
    if (m_clock) {
        return m_clock();
    }
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return Date{std::chrono::duration<double>(since).count()};
}

// ------------------------------------------------------------------ the launch scan

uint16_t ClbFileModel::readClbFile(std::optional<int32_t> dryTime) {
    std::error_code ec;
    const std::vector<fs::path> models = ListSorted(paths::DataFolder(), true, ec);
    if (ec || models.empty()) {
        return 0;
    }
    const std::vector<std::string> instruments = GetSpectrometerNameArray();
    int64_t next = 0;
    for (const fs::path& modelFolder : models) {
        const std::string model = modelFolder.filename().string();
        const bool allPaper = IsFunctionFlagAllPaperDisp(model) != 0;
        for (const fs::path& serialFolder : ListSorted(modelFolder, true, ec)) {
            const std::string serial = serialFolder.filename().string();
            const std::string key0 = PrinterKey(next);
            const std::string key1 = PrinterKey(next + 1);
            Value lists[2] = {Value::dictionary(), Value::dictionary()};
            int64_t counts[2] = {0, 0};
            std::error_code listEc;
            for (const fs::path& file : ListSorted(serialFolder, false, listEc)) {
                if (!IsRecordName(AsciiLower(file.filename().string()))) {
                    continue;
                }
                const auto bytes = ReadRegularFile(file, clb::kRecordFileReadLimit);
                if (!bytes || bytes->size() <= clb::kMinRejectedSize) {
                    continue;
                }
                Value record = ClbCodec::clbBinToXml(*bytes, file);
                if (record.isNull()) {
                    continue;
                }
                if (NumberAt(record, clb::kStatus) == clb::kStatusMeasured &&
                    NumberAt(record, clb::HeaderKey(4 * CALIB_DATA::kVersion)) !=
                        kCalibHeaderVersion) {
                    continue;
                }
                if (TextAt(record, clb::kModelName) != model ||
                    TextAt(record, clb::kSerialNo) != serial) {
                    continue;
                }
                const std::string instrument = TextAt(record, clb::kInstrument);
                if (std::find(instruments.begin(), instruments.end(), instrument) ==
                    instruments.end()) {
                    continue;
                }
                const auto index = static_cast<int32_t>(NumberAt(record, clb::kCalibIndex));
                if (CheckCalibIndexFromPrinterDriverIni(model, index) == 0) {
                    continue;
                }
                const int32_t inkSet = GetCalibIndexInkSetFromPrinterDriverIni(model, index);
                // A record of neither black ink is not listed; it is left out
                // before the reconciliation so that its file is not touched.
                int list = -1;
                if (allPaper || inkSet == 0) {
                    list = 0;
                } else if (inkSet == 1) {
                    list = 1;
                }
                if (list < 0) {
                    continue;
                }
                record = checkPreferencFile(file, record);

                Value entry = Value::dictionary();
                if (dryTime) {
                    if (NumberAt(record, clb::kStatus) == clb::kStatusPrinted) {
                        entry[kDryTime] = *dryTime;
                    }
                    if (NumberAt(record, clb::kConfirmStatus) == clb::kConfirmPrinted) {
                        entry[kDryTimeConfirm] = *dryTime;
                    }
                }
                entry[kClbData] = std::move(record);
                entry[kClbPath] = file.string();
                const std::string& key = list == 0 ? key0 : key1;
                lists[list][ClbKey(key, counts[list]++)] = std::move(entry);
            }
            auto store = [&](const std::string& key, int32_t inkSet, Value list) {
                Value printer = Value::dictionary();
                printer[kPrinterName] = model;
                printer[kSerialNo] = serial;
                printer[kInkSet] = inkSet;
                printer[kClbList] = std::move(list);
                m_commonClbDic[key] = std::move(printer);
            };
            store(key0, 0, std::move(lists[0]));
            if (allPaper) {
                next += 1;
            } else {
                store(key1, 1, std::move(lists[1]));
                next += 2;
            }
        }
    }
    return 1;
}

// ------------------------------------------------------------------ naming

std::optional<fs::path> ClbFileModel::makeNewFilePathString(std::string_view modelName,
                                                            std::string_view serialNo) const {
    if (!IsSafePathComponent(modelName) || !IsSafePathComponent(serialNo)) {
        return std::nullopt;
    }
    const fs::path folder = paths::DataFolder() / std::string(modelName) / std::string(serialNo);
    // The folder is listed once; the candidates are then looked up in memory.
    std::unordered_set<std::string> taken;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        taken.insert(AsciiLower(it->path().filename().string()));
    }
    char name[16];
    for (int32_t n = 0; n < kMaxRecordsPerPrinter; ++n) {
        std::snprintf(name, sizeof name, "dat%05d.clb", n);
        if (!taken.contains(name)) {
            return folder / name;
        }
    }
    return std::nullopt;
}

// ------------------------------------------------------------------ lookups

Value* ClbFileModel::printerEntry(std::string_view printerKey) {
    return m_commonClbDic.find(printerKey);
}

const Value* ClbFileModel::printerEntry(std::string_view printerKey) const {
    return m_commonClbDic.find(printerKey);
}

Value* ClbFileModel::recordEntry(std::string_view clbKey) {
    Value* printer = printerEntry(PrinterKeyOf(clbKey));
    Value* list = printer != nullptr ? printer->find(kClbList) : nullptr;
    return list != nullptr ? list->find(clbKey) : nullptr;
}

const Value* ClbFileModel::recordEntry(std::string_view clbKey) const {
    const Value* printer = printerEntry(PrinterKeyOf(clbKey));
    const Value* list = printer != nullptr ? printer->find(kClbList) : nullptr;
    return list != nullptr ? list->find(clbKey) : nullptr;
}

std::string ClbFileModel::getPrinterKeyFromName(std::string_view printerName) const {
    const bool allPaper = IsFunctionFlagAllPaperDisp(printerName) != 0;
    const auto serial = GetSerialNo(printerName);
    const int32_t inkSet = GetInkSet(printerName);
    const auto model = GetModelName(printerName);
    const auto count = static_cast<int64_t>(m_commonClbDic.size());
    if (serial && model) {
        for (int64_t n = 0; n < count; ++n) {
            const Value* e = printerEntry(PrinterKey(n));
            if (e != nullptr && TextAt(*e, kSerialNo) == *serial &&
                (allPaper || NumberAt(*e, kInkSet) == inkSet) &&
                TextAt(*e, kPrinterName) == *model) {
                return PrinterKey(n);
            }
        }
    }
    return PrinterKey(count);
}

std::optional<std::string> ClbFileModel::getPrinterKeyFromSerial(std::string_view printerName,
                                                                 std::string_view serialNo,
                                                                 int32_t inkSet) const {
    const bool allPaper = IsFunctionFlagAllPaperDisp(printerName) != 0;
    const auto model = GetModelName(printerName);
    if (!model) {
        return std::nullopt;
    }
    const auto count = static_cast<int64_t>(m_commonClbDic.size());
    for (int64_t n = 0; n < count; ++n) {
        const Value* e = printerEntry(PrinterKey(n));
        if (e != nullptr && TextAt(*e, kSerialNo) == serialNo &&
            (allPaper || NumberAt(*e, kInkSet) == inkSet) && TextAt(*e, kPrinterName) == *model) {
            return PrinterKey(n);
        }
    }
    return std::nullopt;
}

std::optional<std::string> ClbFileModel::getPrinterNameFromKey(std::string_view printerKey) const {
    const Value* e = printerEntry(printerKey);
    if (e == nullptr || e->find(kPrinterName) == nullptr) {
        return std::nullopt;
    }
    return TextAt(*e, kPrinterName);
}

int32_t ClbFileModel::getPrinterListCount() const {
    const ValuePtr list = GetPrinterIniDic();
    return list ? static_cast<int32_t>(list->size()) : 0;
}

int32_t ClbFileModel::getClbListCount(std::string_view printerKey) const {
    const Value* e = printerEntry(printerKey);
    const Value* list = e != nullptr ? e->find(kClbList) : nullptr;
    return list != nullptr ? static_cast<int32_t>(list->size()) : 0;
}

std::optional<fs::path> ClbFileModel::getClbFilePath(std::string_view clbKey) const {
    const Value* e = recordEntry(clbKey);
    if (e == nullptr || e->find(kClbPath) == nullptr) {
        return std::nullopt;
    }
    return fs::path(TextAt(*e, kClbPath));
}

std::optional<Value> ClbFileModel::getClbDic(std::string_view clbKey) const {
    const Value* e = recordEntry(clbKey);
    return e != nullptr ? std::optional<Value>(*e) : std::nullopt;
}

std::optional<std::string> ClbFileModel::getClbKeyFromFilePath(const fs::path& path) const {
    const std::string wanted = path.string();
    const auto count = static_cast<int64_t>(m_commonClbDic.size());
    for (int64_t n = 0; n < count; ++n) {
        const std::string key = PrinterKey(n);
        const Value* e = printerEntry(key);
        const Value* list = e != nullptr ? e->find(kClbList) : nullptr;
        const auto records = list != nullptr ? static_cast<int64_t>(list->size()) : 0;
        for (int64_t r = 0; r < records; ++r) {
            const std::string clbKey = ClbKey(key, r);
            const Value* record = list->find(clbKey);
            if (record != nullptr && TextAt(*record, kClbPath) == wanted) {
                return clbKey;
            }
        }
    }
    return std::nullopt;
}

std::optional<fs::path> ClbFileModel::getClbFilePathFromListIndex(std::string_view printerName,
                                                                  int32_t row) {
    const std::string key = getClbKeyFromListIndex(getPrinterKeyFromName(printerName), row);
    return key.empty() ? std::nullopt : getClbFilePath(key);
}

int32_t ClbFileModel::getCalibIndexFromPrinterNameAndListIndex(std::string_view printerName,
                                                               int32_t row) {
    const std::string key = getClbKeyFromListIndex(getPrinterKeyFromName(printerName), row);
    const Value* e = key.empty() ? nullptr : recordEntry(key);
    const Value* record = e != nullptr ? RecordOf(*e) : nullptr;
    return record != nullptr ? static_cast<int32_t>(NumberAt(*record, clb::kCalibIndex)) : 0;
}

// ------------------------------------------------------------------ writing

uint16_t ClbFileModel::writeClbFile(const Value& value, const fs::path& filePath, int32_t mode) {
    std::optional<ClbCodec::Bytes> bytes;
    const bool isRecord = value.isDictionary();
    switch (mode) {
    case kWritePrint:
        if (isRecord) {
            bytes = ClbCodec::xmlToClbBin(value);
        }
        break;
    case kWriteMeasurement:
        if (isRecord) {
            const auto measurement =
                m_measurementSource ? m_measurementSource() : HostMeasurement();
            if (measurement) {
                bytes = ClbCodec::generateDataOfMeasurement(value, *measurement);
            }
        }
        break;
    case kWriteApply:
        if (isRecord) {
            bytes = ClbCodec::generateDataOfApply(value, filePath);
        }
        break;
    case kWriteComment:
        if (isRecord) {
            bytes = ClbCodec::generateDataOfComment(value, filePath);
        }
        break;
    case kWritePrintConfirm:
        if (isRecord) {
            bytes = ClbCodec::generateDataOfPrintConfirm(value, filePath);
        }
        break;
    case kWriteMeasureConfirm:
        if (isRecord) {
            bytes = ClbCodec::generateDataOfMeasurementConfirm(value, filePath);
        }
        break;
    case kWriteBytes:
    case kWriteCopy:
        if (const Data* data = value.asData()) {
            bytes = *data;
        }
        break;
    default:
        return 0;
    }
    if (!bytes || bytes->size() <= clb::kMinRejectedSize || !filePath.has_filename()) {
        return 0;
    }
    if (MakeSharedFolders(filePath.parent_path())) {
        return 0;
    }
    return WriteFileAtomically(filePath, *bytes, kSharedFileMode) ? 0 : 1;
}

uint16_t ClbFileModel::deleteClbFile(const fs::path& filePath) {
    std::error_code ec;
    return fs::remove(filePath, ec) && !ec ? 1 : 0;
}

// ------------------------------------------------------------------ pointer files

std::optional<std::string> ClbFileModel::prefModelNameOf(std::string_view modelName) const {
    return GetPrefModelName(modelName);
}

std::optional<fs::path> ClbFileModel::prefFolderOf(const Value& record) const {
    const auto pref = prefModelNameOf(TextAt(record, clb::kModelName));
    if (!pref) {
        return std::nullopt;
    }
    return CalibInfoPref::prefFolder(*pref, TextAt(record, clb::kSerialNo),
                                     static_cast<int32_t>(NumberAt(record, clb::kCalibIndex)));
}

Value ClbFileModel::checkPreferencFile(const fs::path& filePath, const Value& record) {
    // Without a listed printer of the model there is no driver model name and
    // so no pointer file to ask: the record keeps its flag.
    const auto folder = prefFolderOf(record);
    if (!folder) {
        return record;
    }
    const int64_t flag = NumberAt(record, clb::kApply);
    const auto stored = CalibInfoPref::getCalibInfoPrefFilePath(*folder);
    const auto apply = CalibInfoPref::getCalibInfoPrefApply(*folder);
    std::optional<int64_t> wanted;
    if (stored && apply && *stored == CalibInfoPref::colonPath(filePath)) {
        if (flag != static_cast<int64_t>(*apply)) {
            wanted = static_cast<int64_t>(*apply);
        }
    } else if (flag == 1) {
        wanted = 0;
    }
    if (!wanted) {
        return record;
    }
    Value copy = record;
    copy[Field(clb::kApply)] = *wanted;
    // The store shows the pointer file's state even when the rewrite failed.
    (void)writeClbFile(copy, filePath, kWriteApply);
    return copy;
}

void ClbFileModel::writeClbFilePrepareProc(const Value& record, const fs::path& filePath) {
    const auto folder = prefFolderOf(record);
    if (!folder) {
        return;
    }
    const auto stored = CalibInfoPref::getCalibInfoPrefFilePath(*folder);
    const auto apply = CalibInfoPref::getCalibInfoPrefApply(*folder);
    if (stored && apply && *apply == 1 && *stored == CalibInfoPref::colonPath(filePath)) {
        const std::string model = TextAt(record, clb::kModelName);
        calibInfoPrefProcess(filePath, model, TextAt(record, clb::kSerialNo),
                             static_cast<int32_t>(NumberAt(record, clb::kCalibIndex)),
                             *prefModelNameOf(model), 0);
    }
}

void ClbFileModel::calibInfoPrefProcess(const fs::path& filePath, std::string_view modelName,
                                        std::string_view serialNo, int32_t calibIndex,
                                        std::string_view prefModelName, int32_t apply) {
    CalibInfoPref::calibInfoPrefProcess(
        filePath, modelName, serialNo, calibIndex, prefModelName, apply,
        GetApplyOtherCalibIndexFromPrinterNameCalibIndex(modelName, calibIndex));
}

void SendNotification(std::string_view name, int32_t number) {
    NotificationCenter::defaultCenter().post(name, number);
}

} // namespace hl
