// The record store's state, the launch scan, the naming of new record files,
// the key lookups, the write dispatch and the pointer-file side of the store.
#include "records/ClbFileModel.h"

#include "foundation/Paths.h"
#include "foundation/SafeFiles.h"
#include "foundation/StringUtil.h"
#include "foundation/WorkerPool.h"
#include "hosts/InstrumentHost.h"
#include "hosts/PrinterModel.h"
#include "notifications/Notifications.h"
#include "records/CalibInfoPref.h"
#include "records/ClbStoreUtil.h"
#include "records/DataRootFolders.h"
#include "settings/Settings.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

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

// The number of a record name, compared without regard to case; none for
// other names.
std::optional<int32_t> RecordNumber(std::string_view name) {
    const std::string lower = AsciiLower(name);
    if (!IsRecordName(lower)) {
        return std::nullopt;
    }
    return std::stoi(lower.substr(3, 5));
}

// How long a temporary of the atomic writers must have gone unwritten before
// the launch takes it for a leftover of a writer that was stopped. A writer
// writes a record (at most 1.6 MB) and flushes it within seconds, rewriting
// the file's time as it goes; a quarter of an hour leaves room for a slow
// network share. The age is used rather than a lock because locks are not
// dependable on the network file systems shared data roots live on.
constexpr std::chrono::seconds kStaleTemporaryAge = std::chrono::minutes(15);

// "dat%05d.clb" of the number.
std::string RecordName(int32_t n) {
    char name[16];
    std::snprintf(name, sizeof name, "dat%05d.clb", static_cast<int>(n % 100000));
    return name;
}

// The colon form of the record file `name` of a serial folder whose own
// colon form is `folderColon`: CalibInfoPref::colonPath of the file, without
// walking its path again. Empty when the folder's is.
std::string RecordColonPath(std::string_view folderColon, std::string_view name) {
    if (folderColon.empty()) {
        return {};
    }
    std::string colon;
    colon.reserve(folderColon.size() + 1 + name.size());
    colon.append(folderColon).append(1, ':').append(name);
    return colon;
}

// The entries of an open folder of one kind, in ascending order of their
// names: the folders, or the regular files. A symbolic link among the entries
// is never taken for either; one that leads to a folder is answered in
// `linkedFolders`, to be refused aloud.
std::vector<std::string> ListSorted(int folder, EntryKind kind, std::error_code& ec,
                                    std::vector<std::string>* linkedFolders = nullptr) {
    std::vector<std::string> out;
    for (const FolderEntry& e : ListFolderAt(folder, ec)) {
        if (e.kind == kind) {
            out.push_back(e.name);
        } else if (e.kind == EntryKind::Link && linkedFolders != nullptr) {
            struct stat st {};
            if (::fstatat(folder, e.name.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode)) {
                linkedFolders->push_back(e.name);
            }
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The record files `names` of the open folder `folderFd`, read and decoded
// (ClbCodec::readClbFileAt) on the module's worker pool; each none that is
// no record. The files are independent, so they are shared out in runs of
// names, each run reading through one buffer; the answers keep the order of
// the names.
std::vector<std::optional<ClbCodec::RecordFile>>
ReadRecordsAt(int folderFd, const std::vector<std::string>& names, const LocalZone& zone) {
    constexpr size_t kRun = 64;
    std::vector<std::optional<ClbCodec::RecordFile>> reads(names.size());
    WorkerPool& pool = ModuleWorkerPool();
    const auto runs = static_cast<int32_t>((names.size() + kRun - 1) / kRun);
    pool.forEach(runs, pool.threads(), [&](int32_t run) {
        ClbCodec::Bytes buffer;
        const size_t end = std::min(names.size(), (static_cast<size_t>(run) + 1) * kRun);
        for (size_t n = static_cast<size_t>(run) * kRun; n < end; ++n) {
            reads[n] = ClbCodec::readClbFileAt(folderFd, names[n], zone, buffer);
        }
    });
    return reads;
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
    m_names.clear();
    m_cleanedFolders.clear();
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

void ClbFileModel::removeStalePointerTemporaries(std::string_view pref, std::string_view serial,
                                                 int32_t index) {
    const auto folder = CalibInfoPref::prefFolder(pref, serial, index);
    if (!folder || !m_cleanedFolders.insert(folder->string()).second) {
        return;
    }
    std::error_code ec;
    const auto relative = dataroot::Beneath(*folder);
    const UniqueFd fd = relative ? dataroot::OpenFolder(*relative, false, ec) : UniqueFd();
    if (fd.valid()) {
        (void)RemoveStaleTemporariesAt(
            fd.get(), [](std::string_view name) { return name == CalibInfoPref::kFileName; },
            kStaleTemporaryAge);
    }
}

void ClbFileModel::finishPairs(std::string_view pref, std::string_view serial,
                               std::string_view folderColon, const std::vector<Accepted>& accepted,
                               const std::vector<int32_t>& indexes, const IndexTable& facts) {
    for (const int32_t index : indexes) {
        const std::optional<int32_t>& partner = facts.at(index).partner;
        removeStalePointerTemporaries(pref, serial, index);
        removeStalePointerTemporaries(pref, serial, partner.value_or(index));
        if (!partner) {
            continue;
        }
        (void)CalibInfoPref::finishPairedPointer(
            pref, serial, index, *partner, [&](std::string_view colon) {
                return std::any_of(accepted.begin(), accepted.end(), [&](const Accepted& b) {
                    return b.index == index && RecordColonPath(folderColon, b.name) == colon;
                });
            });
    }
}

void ClbFileModel::finishDeletes(std::string_view model, std::string_view pref,
                                 std::string_view serial, const fs::path& serialFolder,
                                 std::string_view folderColon, const NameBook& book) {
    if (folderColon.empty()) {
        return;
    }
    for (const int32_t index : CalibInfoPref::pointerIndexes(pref, serial)) {
        const auto folder = CalibInfoPref::prefFolder(pref, serial, index);
        const auto pointer = folder ? CalibInfoPref::readPointer(*folder) : std::nullopt;
        // The delete withdraws the pointer files of an applied record only.
        if (!pointer || pointer->apply != 1) {
            continue;
        }
        const std::string_view path = pointer->path;
        if (path.size() <= folderColon.size() || !path.starts_with(folderColon) ||
            path[folderColon.size()] != ':') {
            continue;
        }
        const std::string_view name = path.substr(folderColon.size() + 1);
        const auto n = RecordNumber(name);
        if (!n || book.taken[static_cast<size_t>(*n)]) {
            continue;
        }
        (void)calibInfoPrefProcess(serialFolder / std::string(name), model, serial, index, pref,
                                   -1);
    }
}

bool ClbFileModel::readClbFile(std::optional<int32_t> dryTime) {
    m_cleanedFolders.clear();
    const fs::path dataFolder = paths::DataFolder();
    std::error_code ec;
    const UniqueFd data = dataroot::OpenFolder(dataFolder.filename(), false, ec);
    if (ec) {
        if (ec != std::errc::no_such_file_or_directory) {
            m_lastError = dataroot::FolderError(dataFolder, ec);
        }
        return false;
    }
    // Folders below the data root that are links are refused, never scanned:
    // the store would not write through them either.
    std::vector<std::string> linked;
    auto refuseLinked = [&](const fs::path& parent) {
        for (const std::string& name : linked) {
            m_lastError = dataroot::FolderError(
                parent / name, std::make_error_code(std::errc::too_many_symbolic_link_levels));
        }
        linked.clear();
    };
    const std::vector<std::string> models = ListSorted(data.get(), EntryKind::Folder, ec, &linked);
    refuseLinked(dataFolder);
    if (ec || models.empty()) {
        return false;
    }
    const std::vector<std::string> instruments = GetSpectrometerNameArray();
    // The zone's setting is read once for all the records' dates.
    const LocalZone zone;
    int64_t next = 0;
    for (const std::string& model : models) {
        const fs::path modelFolder = dataFolder / model;
        const bool allPaper = IsFunctionFlagAllPaperDisp(model) != 0;
        // The printer driver's model name: that of every record kept below,
        // whose model is the folder's.
        const auto pref = prefModelNameOf(model);
        const UniqueFd modelFd = OpenFolderBeneath(data.get(), model, false, ec);
        const std::vector<std::string> serials =
            modelFd.valid() ? ListSorted(modelFd.get(), EntryKind::Folder, ec, &linked)
                            : std::vector<std::string>();
        refuseLinked(modelFolder);
        for (const std::string& serial : serials) {
            const fs::path serialFolder = modelFolder / serial;
            const std::string key0 = PrinterKey(next);
            const std::string key1 = PrinterKey(next + 1);
            Value lists[2] = {Value::dictionary(), Value::dictionary()};
            int64_t counts[2] = {0, 0};
            std::error_code listEc;
            const UniqueFd serialFd = OpenFolderBeneath(modelFd.get(), serial, false, listEc);
            // The record files, and whether a temporary of the atomic
            // writers for a record name lies beside them.
            std::vector<std::string> names;
            bool temporaries = false;
            NameBook& book = m_names[serialFolder.string()];
            for (const FolderEntry& e : serialFd.valid() ? ListFolderAt(serialFd.get(), listEc)
                                                         : std::vector<FolderEntry>()) {
                // Every record name in use is taken, listed or not.
                const auto n = RecordNumber(e.name);
                if (n) {
                    book.take(*n);
                }
                if (e.kind != EntryKind::File) {
                    continue;
                }
                if (n) {
                    names.push_back(e.name);
                } else if (const auto target = AtomicWriteTarget(e.name); target && !temporaries) {
                    temporaries = IsRecordName(AsciiLower(*target));
                }
            }
            std::sort(names.begin(), names.end());
            if (listEc) {
                m_lastError = dataroot::FolderError(serialFolder, listEc);
            }
            // The folder is looked through for stale temporaries only when
            // its listing shows one or was cut short: a temporary made since
            // the listing is too young to be stale.
            if (serialFd.valid() && (temporaries || listEc)) {
                (void)RemoveStaleTemporariesAt(
                    serialFd.get(),
                    [](std::string_view name) { return IsRecordName(AsciiLower(name)); },
                    kStaleTemporaryAge);
            }
            // First every check, then the pointer files of paired indexes
            // are mended, and only then does each record take its flag from
            // them.
            std::vector<Accepted> accepted;
            accepted.reserve(names.size());
            // The settings' answers and the pointer folder of each index
            // the folder's records name (the same for all its records).
            IndexTable facts;
            std::vector<int32_t> indexes;
            // Decoded in memory first: an old-layout file is rewritten in the
            // current layout only once it passed every check below. Read
            // beneath the open folder: a link put under the name since the
            // listing is refused, not followed.
            std::vector<std::optional<ClbCodec::RecordFile>> reads =
                ReadRecordsAt(serialFd.get(), names, zone);
            for (size_t n = 0; n < names.size(); ++n) {
                const std::string& name = names[n];
                std::optional<ClbCodec::RecordFile>& read = reads[n];
                if (!read) {
                    continue;
                }
                const ClbCodec::LaunchFields& fields = read->fields;
                if (fields.status == clb::kStatusMeasured &&
                    fields.headerVersion != kCalibHeaderVersion) {
                    continue;
                }
                if (fields.modelName != model || fields.serialNo != serial) {
                    continue;
                }
                if (std::find(instruments.begin(), instruments.end(), fields.instrument) ==
                    instruments.end()) {
                    continue;
                }
                const auto index = static_cast<int32_t>(fields.calibIndex);
                auto [known, added] = facts.try_emplace(index);
                IndexFacts& fact = known->second;
                if (added) {
                    fact.listed = CheckCalibIndexFromPrinterDriverIni(model, index) != 0;
                    if (fact.listed) {
                        fact.inkSet = GetCalibIndexInkSetFromPrinterDriverIni(model, index);
                        fact.partner =
                            GetApplyOtherCalibIndexFromPrinterNameCalibIndex(model, index);
                        fact.prefFolder =
                            pref ? CalibInfoPref::prefFolder(*pref, serial, index) : std::nullopt;
                    }
                }
                if (!fact.listed) {
                    continue;
                }
                // A record of neither black ink is not listed; it is left out
                // before the reconciliation so that its file is not touched.
                int list = -1;
                if (allPaper || fact.inkSet == 0) {
                    list = 0;
                } else if (fact.inkSet == 1) {
                    list = 1;
                }
                if (list < 0) {
                    continue;
                }
                if (!read->upgraded.empty()) {
                    // A failed rewrite is silent: the next launch tries again.
                    (void)writeClbFile(Value(Data(std::move(read->upgraded))), serialFolder / name,
                                       kWriteBytes);
                }
                if (std::find(indexes.begin(), indexes.end(), index) == indexes.end()) {
                    indexes.push_back(index);
                }
                accepted.push_back({name, std::move(read->record), list, index,
                                    fields.status, fields.apply, fields.confirmStatus});
            }
            const std::string folderColon = CalibInfoPref::colonPath(serialFolder);
            const std::string serialFolderText = serialFolder.string();
            // Only a folder listed whole tells which record names are gone.
            if (pref && serialFd.valid() && !listEc) {
                finishDeletes(model, *pref, serial, serialFolder, folderColon, book);
            }
            if (pref) {
                finishPairs(*pref, serial, folderColon, accepted, indexes, facts);
            }
            // The records of a printer share a few indexes: each pointer file
            // is read once (nothing below writes one).
            std::unordered_map<int32_t, std::optional<calibinfo::Pointer>> pointers;
            Dictionary* listed[2] = {lists[0].asDictionary(), lists[1].asDictionary()};
            for (Accepted& a : accepted) {
                Value record = std::move(a.record);
                const int list = a.list;
                // serialFolder / name, without taking the path apart again.
                std::string file = serialFolderText + '/' + a.name;
                if (const auto& folder = facts.at(a.index).prefFolder) {
                    auto [it, added] = pointers.try_emplace(a.index);
                    if (added) {
                        it->second = CalibInfoPref::readPointer(*folder);
                    }
                    const std::string colon =
                        it->second ? RecordColonPath(folderColon, a.name) : std::string();
                    if (applyPointerFlag(colon, record, a.apply, it->second)) {
                        // The store shows the pointer file's state even when
                        // the rewrite failed.
                        (void)writeClbFile(record, file, kWriteApply);
                    }
                }

                Value entry = Value::dictionary();
                if (dryTime) {
                    if (a.status == clb::kStatusPrinted) {
                        entry[kDryTime] = *dryTime;
                    }
                    if (a.confirmStatus == clb::kConfirmPrinted) {
                        entry[kDryTimeConfirm] = *dryTime;
                    }
                }
                entry[kClbData] = std::move(record);
                entry[kClbPath] = std::move(file);
                const std::string& key = list == 0 ? key0 : key1;
                // The keys grow with the count: each goes in at the end.
                listed[list]->emplace_hint(listed[list]->end(), ClbKey(key, counts[list]++),
                                           std::move(entry));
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
    return true;
}

// ------------------------------------------------------------------ naming

void ClbFileModel::NameBook::take(int32_t n) {
    if (n < 0 || n >= kMaxRecordsPerPrinter) {
        return;
    }
    taken[static_cast<size_t>(n)] = true;
    while (firstFree < kMaxRecordsPerPrinter && taken[static_cast<size_t>(firstFree)]) {
        ++firstFree;
    }
}

void ClbFileModel::NameBook::release(int32_t n) {
    if (n < 0 || n >= kMaxRecordsPerPrinter) {
        return;
    }
    taken[static_cast<size_t>(n)] = false;
    firstFree = std::min(firstFree, n);
}

ClbFileModel::NameBook& ClbFileModel::namesOf(const fs::path& serialFolder) const {
    const auto [it, added] = m_names.try_emplace(serialFolder.string());
    if (added) {
        std::error_code ec;
        const auto relative = dataroot::Beneath(serialFolder);
        const UniqueFd folder = relative ? dataroot::OpenFolder(*relative, false, ec) : UniqueFd();
        for (const FolderEntry& e :
             folder.valid() ? ListFolderAt(folder.get(), ec) : std::vector<FolderEntry>()) {
            if (const auto n = RecordNumber(e.name)) {
                it->second.take(*n);
            }
        }
    }
    return it->second;
}

std::optional<fs::path> ClbFileModel::makeNewFilePathString(std::string_view modelName,
                                                            std::string_view serialNo) const {
    if (!IsSafePathComponent(modelName) || !IsSafePathComponent(serialNo)) {
        return std::nullopt;
    }
    const fs::path folder = paths::DataFolder() / std::string(modelName) / std::string(serialNo);
    const NameBook& book = namesOf(folder);
    if (book.firstFree >= kMaxRecordsPerPrinter) {
        return std::nullopt;
    }
    return folder / RecordName(book.firstFree);
}

std::optional<fs::path> ClbFileModel::createRecordFile(std::span<const uint8_t> bytes,
                                                       std::string_view modelName,
                                                       std::string_view serialNo,
                                                       const Value& record) {
    const auto first = makeNewFilePathString(modelName, serialNo);
    if (!first) {
        return std::nullopt;
    }
    const fs::path folder = first->parent_path();
    std::error_code ec;
    std::string name;
    const UniqueFd folderFd = dataroot::OpenParent(*first, true, name, ec);
    if (ec) {
        m_lastError = dataroot::FolderError(folder, ec);
        return std::nullopt;
    }
    // A name found taken (by another process, or a file made since the folder
    // was listed) is remembered as such, and the next free one is tried.
    NameBook& book = namesOf(folder);
    std::optional<int32_t> tried;
    auto nextName = [&]() -> std::optional<std::string> {
        if (tried) {
            book.take(*tried);
        }
        int32_t n = tried ? *tried + 1 : book.firstFree;
        while (n < kMaxRecordsPerPrinter && book.taken[static_cast<size_t>(n)]) {
            ++n;
        }
        if (n >= kMaxRecordsPerPrinter) {
            return std::nullopt;
        }
        tried = n;
        const std::string candidate = RecordName(n);
        writeClbFilePrepareProc(record, folder / candidate);
        return candidate;
    };
    std::string created;
    ec = CreateFileExclusivelyAt(folderFd.get(), bytes, kSharedFileMode, nextName, created);
    if (ec) {
        m_lastError = dataroot::FolderError(folder, ec);
        return std::nullopt;
    }
    book.take(*RecordNumber(created));
    return folder / created;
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

bool ClbFileModel::writeClbFile(const Value& value, const fs::path& filePath, int32_t mode) {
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
        return false;
    }
    if (!bytes || bytes->size() <= clb::kMinRejectedSize || !filePath.has_filename()) {
        return false;
    }
    std::error_code ec;
    if (dataroot::Beneath(filePath)) {
        // Beneath the data root nothing is written through a symbolic link.
        std::string name;
        const UniqueFd folder = dataroot::OpenParent(filePath, true, name, ec);
        if (!ec) {
            ec = WriteFileAtomicallyAt(folder.get(), name, *bytes, kSharedFileMode);
        }
    } else if (!(ec = MakeSharedFolders(filePath.parent_path()))) {
        ec = WriteFileAtomically(filePath, *bytes, kSharedFileMode);
    }
    if (ec) {
        m_lastError = dataroot::FolderError(filePath.parent_path(), ec);
        return false;
    }
    return true;
}

bool ClbFileModel::deleteClbFile(const fs::path& filePath) {
    std::error_code ec;
    if (!dataroot::Beneath(filePath)) {
        return fs::remove(filePath, ec) && !ec;
    }
    // The file itself only: never a folder, never through a link.
    std::string name;
    const UniqueFd folder = dataroot::OpenParent(filePath, false, name, ec);
    if (!ec && ::unlinkat(folder.get(), name.c_str(), 0) != 0) {
        ec = {errno, std::generic_category()};
    }
    if (ec) {
        m_lastError = dataroot::FolderError(filePath.parent_path(), ec);
        return false;
    }
    if (const auto it = m_names.find(filePath.parent_path().string()); it != m_names.end()) {
        if (const auto n = RecordNumber(name)) {
            it->second.release(*n);
        }
    }
    return true;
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
    Value copy = record;
    if (applyPointerFlag(CalibInfoPref::colonPath(filePath), copy, NumberAt(copy, clb::kApply),
                         CalibInfoPref::readPointer(*folder))) {
        // The store shows the pointer file's state even when the rewrite failed.
        (void)writeClbFile(copy, filePath, kWriteApply);
    }
    return copy;
}

bool ClbFileModel::applyPointerFlag(std::string_view colon, Value& record, int64_t flag,
                                    const std::optional<calibinfo::Pointer>& pointer) {
    std::optional<int64_t> wanted;
    if (pointer && pointer->path == colon) {
        if (flag != static_cast<int64_t>(pointer->apply)) {
            wanted = static_cast<int64_t>(pointer->apply);
        }
    } else if (flag == 1) {
        wanted = 0;
    }
    if (!wanted) {
        return false;
    }
    record[Field(clb::kApply)] = *wanted;
    return true;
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

bool ClbFileModel::calibInfoPrefProcess(const fs::path& filePath, std::string_view modelName,
                                        std::string_view serialNo, int32_t calibIndex,
                                        std::string_view prefModelName, int32_t apply) {
    return CalibInfoPref::calibInfoPrefProcess(
        filePath, modelName, serialNo, calibIndex, prefModelName, apply,
        GetApplyOtherCalibIndexFromPrinterNameCalibIndex(modelName, calibIndex));
}

void SendNotification(std::string_view name, int32_t number) {
    NotificationCenter::defaultCenter().post(name, number);
}

} // namespace hl
