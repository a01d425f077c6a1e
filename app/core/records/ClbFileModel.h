// The record store: every calibration record file under the data folder, held
// in memory grouped by printer, and the only writer of record files.
//
// Printers are keyed "%05d" in the order the entries were made; records of a
// printer are keyed "<printer key>_%05d", dense in list order. A record file
// lies in "<data folder>/<model name>/<serial number>/dat%05d.clb".
//
// Every change goes through one pattern: copy the record dictionary, change
// the copy, write the file through writeClbFile with the mode that suits the
// change, and change the in-memory record only when the write succeeded. The
// applied state of a record is mirrored in the printer driver's pointer files
// ("CalibInfo pref"), which decide the apply flags at every launch scan.
//
// The printer list (model name, serial number, black-ink set, driver model
// name) comes from the printer host, the instrument names and the measurement
// results from the instrument host, the calibration indexes and function
// flags from the settings model.
//
// Threads: the store holds no lock. It is used on the main thread only (the
// screens, the drying timer and the hand-back of a finished print). The launch
// scan shares the reading and decoding of the record files out to the
// module's worker pool and waits for them; nothing else runs there.
#pragma once

#include "foundation/CalibInfoPrefFormat.h"
#include "foundation/Value.h"
#include "records/ClbCodec.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace hl {

// Notification names and the numbers they carry.
inline constexpr char kListUpdateNotification[] = "ListUpdateNotification";
inline constexpr char kList2UpdateNotification[] = "List2UpdateNotification";
inline constexpr int32_t kListUpdateDeleted = 0;
inline constexpr int32_t kListUpdateRecord = -1;
inline constexpr int32_t kListUpdateImported = -2;
inline constexpr int32_t kListUpdateDried = -3;

// Column identifiers of the record and remote lists.
inline constexpr char kListPaper[] = "list_paper";
inline constexpr char kListQuality[] = "list_quality";
inline constexpr char kListApply[] = "list_apply";
inline constexpr char kListStatus[] = "list_status";
inline constexpr char kListComment[] = "list_comment";
inline constexpr char kListFileName[] = "list_filename";
inline constexpr char kListFileDate[] = "list_filedate";

// Write modes of writeClbFile.
enum ClbWriteMode : int32_t {
    kWritePrint = 0,          // dictionary, built unmeasured
    kWriteMeasurement = 1,    // dictionary plus the instrument host's results
    kWriteApply = 2,          // dictionary, apply word patched into the file
    kWriteBytes = 3,          // bytes, unchanged
    kWriteComment = 4,        // dictionary, comment patched
    kWriteCopy = 5,           // bytes, unchanged (export, import)
    kWritePrintConfirm = 6,   // dictionary, confirmation print fields patched
    kWriteMeasureConfirm = 7, // dictionary, confirmation result patched
};

// A serial folder holds at most this many record files.
inline constexpr int32_t kMaxRecordsPerPrinter = 100000;

class ClbFileModel {
public:
    // The results of the last measurement and table generation; none when the
    // instrument host holds none.
    using MeasurementSource = std::function<std::optional<ClbMeasurement>()>;
    // The current moment.
    using Clock = std::function<Date()>;

    ClbFileModel();

    // The shared store, made on first use.
    static ClbFileModel& defaultClbFileModel();

    // ---- Scan, naming and lookups ----

    // The launch scan: adds every listed record of the data folder. dryTime is
    // the drying time (minutes) given to charts still drying. True when the
    // data folder holds at least one model folder.
    bool readClbFile(std::optional<int32_t> dryTime);
    // The first free "dat%05d.clb" of the printer's serial folder; none when
    // all 100 000 are taken or the names cannot serve as folder names. The
    // names in use are those the launch scan found, those the store made or
    // deleted since, and those a creation found taken; a folder the scan did
    // not see is listed once, at its first new name.
    std::optional<std::filesystem::path> makeNewFilePathString(std::string_view modelName,
                                                               std::string_view serialNo) const;
    // The key of the printer's entry, or the key a new entry would get.
    std::string getPrinterKeyFromName(std::string_view printerName) const;
    std::optional<std::string> getPrinterKeyFromSerial(std::string_view printerName,
                                                       std::string_view serialNo,
                                                       int32_t inkSet) const;
    std::optional<std::string> getPrinterNameFromKey(std::string_view printerKey) const;
    // The number of printer models the settings define.
    int32_t getPrinterListCount() const;
    int32_t getClbListCount(std::string_view printerKey) const;
    std::optional<std::filesystem::path> getClbFilePath(std::string_view clbKey) const;
    // The record entry ("clb_data", "clb_path", drying times), a copy.
    std::optional<Value> getClbDic(std::string_view clbKey) const;
    std::optional<std::string> getClbKeyFromFilePath(const std::filesystem::path& path) const;
    std::optional<std::filesystem::path> getClbFilePathFromListIndex(std::string_view printerName,
                                                                     int32_t row);
    int32_t getCalibIndexFromPrinterNameAndListIndex(std::string_view printerName, int32_t row);

    // ---- Writing ----

    // The only way a record file is written. `value` is a record dictionary, or
    // the file bytes (a data value) for modes 3 and 5. Missing folders are
    // made; the file is replaced atomically with the shared file mode. True
    // written, false failed (unknown mode, no bytes or too few, failed write).
    bool writeClbFile(const Value& value, const std::filesystem::path& filePath, int32_t mode);
    bool deleteClbFile(const std::filesystem::path& filePath);

    // ---- Pointer files ----

    // The launch reconciliation: the record dictionary to keep, with the apply
    // flag the pointer file gives (the file is rewritten when it changes).
    Value checkPreferencFile(const std::filesystem::path& filePath, const Value& record);
    // Before a record file is made anew: an applied pointer file that leads to
    // it is rewritten as not applied.
    void writeClbFilePrepareProc(const Value& record, const std::filesystem::path& filePath);
    // Writes (apply 1 or 0) or removes (-1) the pointer files of the index and
    // of the index the model's settings pair with it (CalibInfoPref says in
    // which order). True when all the work was done.
    bool calibInfoPrefProcess(const std::filesystem::path& filePath, std::string_view modelName,
                              std::string_view serialNo, int32_t calibIndex,
                              std::string_view prefModelName, int32_t apply);

    // ---- Lists of the screens ----

    void setCurrentMode(int32_t mode);
    void setFilteringWizardConfirmStart(uint16_t start);
    int32_t currentMode() const { return m_currentMode; }
    Value getFilteredClbDic(std::string_view printerKey);
    Value getFilteredClbDicWithStatus(std::string_view printerKey, int32_t status) const;
    int32_t getFilteredClbListCount(std::string_view printerKey);
    std::string getClbKeyFromListIndex(std::string_view printerKey, int32_t row);
    int32_t getListIndexFromClbKey(std::string_view printerKey, std::string_view clbKey);
    int32_t getListIndexFromFilePath(std::string_view printerKey,
                                     const std::filesystem::path& filePath);
    Value getCompensationListItem(std::string_view printerName, std::string_view identifier,
                                  int32_t row);
    std::string getPrintedDryTime(std::string_view printerKey, int32_t row);
    std::string getPrintedDryTime_confirm(std::string_view printerKey, int32_t row);
    Value getInformationListItemDic(std::string_view printerName, int32_t row);
    Value getApplyPanelItemDic(std::string_view modelName, int32_t calibIndex, int32_t apply) const;
    int32_t clbDicSort(std::string_view printerName, bool ascending, std::string_view sortKind,
                       int32_t row);

    // ---- Remote-measurement list ----

    bool readClb2File(const std::filesystem::path& folder);
    const Value& getClb2Dic() const { return m_centerClbDic; }
    std::optional<Value> getClb2DicFromListIndex(int32_t row) const;
    int32_t getClb2ListCount() const;
    Value getCompensationList2Item(std::string_view identifier, int32_t row) const;
    bool writeClb2Dic(const Value& measurement, const std::filesystem::path& filePath);
    int32_t clb2DicSort(bool ascending, std::string_view sortKind, int32_t row);

    // ---- Record events ----

    // Null on failure, else the new (changed) record dictionary.
    Value updateClbDicOfPrint(int32_t row, const Value& job);
    Value updateClbDicOfPrint_confirm(int32_t row, const Value& job);
    bool updateClbDicOfMeasurement(int32_t row, const Value& item);
    bool updateClbDicOfMeasurement_confirm(int32_t row, const Value& item);
    // Null on failure, else the apply panel dictionary.
    Value updateClbDicOfApply(int32_t row, const Value& item);
    // `cleared`, when given, receives the keys of the records it cleared.
    bool applyExclusiveOperation(std::string_view clbKey, std::string_view printerKey,
                                 std::vector<std::string>* cleared = nullptr);
    bool updateClbDicOfDelete(std::string_view printerName, int32_t row);
    bool updateClbDicOfCommentEdit(int32_t row, const Value& item);
    bool writeClbDicOfWriteData(std::string_view printerName, int32_t row,
                                const std::filesystem::path& filePath);
    // Import of a record file for the printer: none on success, else the
    // message key of the first check that failed ("ERR0032" when the write
    // failed); errDic is filled as ClbImport says.
    std::optional<std::string> updateClbDicOfReadData(std::string_view printerName,
                                                      const std::filesystem::path& filePath,
                                                      Value& errDic,
                                                      std::optional<int32_t> dryTime);
    void updateClbDicOfDryTimeCountDown(int32_t unused = 0);
    void updateClbDicOfDryTimeCountDown_confirm(int32_t unused = 0);
    // One tick of the 5-second drying timer: both countdowns, the plain first.
    // False when a chart whose drying time is over stays drying because its
    // record file could not be written (lastError says why).
    bool dryTimeTick();

    // ---- Seams ----
    void setMeasurementSource(MeasurementSource source);
    void setClock(Clock clock);
    // Empties the store (a test relaunches the scan on a fresh store state).
    void reset();

    const Value& commonClbDic() const { return m_commonClbDic; }
    // Why the last write, delete or launch scan refused a folder; empty when
    // none was refused.
    const std::string& lastError() const { return m_lastError; }

private:
    struct RowRecord {
        std::string printerKey;
        std::string clbKey;
        std::filesystem::path path;
        Value* entry = nullptr; // in m_commonClbDic
    };

    // The record names in use in one serial folder: taken[n] for
    // "dat%05d.clb" of n (compared without regard to case), and the lowest
    // number not known to be taken.
    struct NameBook {
        std::vector<bool> taken = std::vector<bool>(kMaxRecordsPerPrinter, false);
        int32_t firstFree = 0;
        void take(int32_t n);
        void release(int32_t n);
    };
    // The book of the serial folder, listed once when the store holds none.
    NameBook& namesOf(const std::filesystem::path& serialFolder) const;

    // A record of a serial folder that passed the launch scan's checks.
    struct Accepted {
        std::string name; // its file name in the serial folder
        Value record;
        int list = 0; // the printer entry: 0 the first (or only), 1 the second
        int32_t index = 0;
        int64_t status = 0; // the record's status, apply flag and confirmation status
        int64_t apply = 0;
        int64_t confirmStatus = 0;
    };
    // What the launch scan needs of a calibration index of the serial folder
    // it scans, looked up once per index.
    struct IndexFacts {
        bool listed = false; // the model's settings list the index
        int32_t inkSet = 0;
        std::optional<int32_t> partner; // the index the settings pair with it
        std::optional<std::filesystem::path> prefFolder;
    };
    using IndexTable = std::unordered_map<int32_t, IndexFacts>;
    // Sets the record's apply flag (now `flag`) as the pointer file read from
    // the record's pointer folder says (`pointer`, none when there is none;
    // `colon` is the colon form of the record's path). True when the flag
    // changed: the caller rewrites the record file (mode 2).
    bool applyPointerFlag(std::string_view colon, Value& record, int64_t flag,
                          const std::optional<calibinfo::Pointer>& pointer);
    // Removes the stale temporaries of the pointer folder, once per scan.
    void removeStalePointerTemporaries(std::string_view pref, std::string_view serial,
                                       int32_t index);
    // Finishes a delete of an applied record of the serial folder that was cut
    // after the record file went: an applied pointer file of the printer that
    // leads to a record name of the folder under which the folder (`book`)
    // holds nothing has its pointer files removed as the delete removes them
    // (calibInfoPrefProcess with -1: the index's and the paired index's).
    void finishDeletes(std::string_view model, std::string_view pref, std::string_view serial,
                       const std::filesystem::path& serialFolder, std::string_view folderColon,
                       const NameBook& book);
    // Removes the stale temporaries of the accepted records' pointer folders
    // and mends the pointer files of their paired indexes
    // (CalibInfoPref::finishPairedPointer) before they decide the flags.
    // `indexes` are the accepted records' indexes, each once, in the order
    // the records were accepted; `folderColon` the serial folder's colon form.
    void finishPairs(std::string_view pref, std::string_view serial, std::string_view folderColon,
                     const std::vector<Accepted>& accepted, const std::vector<int32_t>& indexes,
                     const IndexTable& facts);

    Date now() const;
    Value* printerEntry(std::string_view printerKey);
    const Value* printerEntry(std::string_view printerKey) const;
    Value* recordEntry(std::string_view clbKey);
    const Value* recordEntry(std::string_view clbKey) const;
    // K's filtered entry ("clb_list", "clb_filter_index", names) by the mode.
    Value filteredEntry(std::string_view printerKey);
    // The list the running screen shows for K: the frozen one when any.
    Value shownList(std::string_view printerKey);
    std::optional<RowRecord> rowRecord(std::string_view printerName, int32_t row);
    std::optional<std::string> prefModelNameOf(std::string_view modelName) const;
    std::optional<std::filesystem::path> prefFolderOf(const Value& record) const;
    // Writes a new record file of the printer under the first record name that
    // nobody holds, from the name makeNewFilePathString gives on: a name is
    // taken only by the process that created the file. writeClbFilePrepareProc
    // runs with `record` for every name before it is tried. The path taken, or
    // none (lastError says why).
    std::optional<std::filesystem::path> createRecordFile(std::span<const uint8_t> bytes,
                                                          std::string_view modelName,
                                                          std::string_view serialNo,
                                                          const Value& record);
    // One countdown: records under dryKey whose status (at statusOffset) is
    // still dryingStatus get `status` once their time is over.
    // False when a record whose time is over could not be written.
    bool countDown(const char* dryKey, size_t dateOffset, size_t statusOffset,
                   uint16_t dryingStatus, uint16_t status, int32_t mode);
    void addRecord(const std::string& printerKey, const std::string& clbKey, const Value& entry,
                   std::string_view modelName, std::string_view serialNo, int32_t inkSet);

    Value m_commonClbDic = Value::dictionary();
    Value m_centerClbDic = Value::dictionary();
    Value m_lockedClbDic = Value::dictionary();
    int32_t m_currentMode = 9;
    uint16_t m_filteringWizardConfirmStart = 0;
    Value m_newIndexArr = Value::array();
    MeasurementSource m_measurementSource;
    Clock m_clock;
    std::string m_lastError;
    mutable std::unordered_map<std::string, NameBook> m_names; // by serial folder
    std::unordered_set<std::string> m_cleanedFolders;          // pointer folders, this scan
};

// Posts the notification with the number, synchronously, through the default
// notification centre.
void SendNotification(std::string_view name, int32_t number);

} // namespace hl
