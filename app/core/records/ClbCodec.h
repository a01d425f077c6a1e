// The calibration record file (".clb") and its dictionary form.
//
// A record file is, little-endian throughout:
//   0    160 bytes   calibration header CALIB_DATA (40 words, calib/CalibData.h)
//   160  350 bytes   information block (model, serial, status, dates, comment, ...)
//   510  24 x n      measured Lab values, three doubles per patch
//   ...  512 x inks  one table of 256 unsigned 16-bit entries per ink
// A record printed but not yet measured is the first 510 bytes with a zero
// header. Files written before block version 512 had a 192-byte block (160 to
// 351) and are brought up to date when read.
//
// In the dictionary form every header word is keyed "d1_" and every block field
// "d2_", each followed by its byte offset in four lower-case hex digits. Dates
// are six numbers in local time in the dictionary and in GMT in the file.
//
// The printer driver and the print-data plug-ins read the same bytes, so every
// offset here is binding. Every read is bounds-checked: damaged or hostile
// files are refused, never read past their end.
#pragma once

#include "calib/CalibData.h"
#include "foundation/DateTime.h"
#include "foundation/SafeFiles.h"
#include "foundation/Value.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace hl {

// Layout of the information block: offsets from the start of the file.
namespace clb {

inline constexpr size_t kBlockOffset = 0xa0;
inline constexpr size_t kBlockSize = 350;
inline constexpr size_t kRecordSize = kBlockOffset + kBlockSize; // 510, an unmeasured record
inline constexpr size_t kOldBlockSize = 192;
inline constexpr size_t kOldRecordSize = kBlockOffset + kOldBlockSize; // 352
// Growth of the block from the old to the current version.
inline constexpr uint32_t kBlockGrowth = kBlockSize - kOldBlockSize; // 158
// Files of this size or smaller are never records.
inline constexpr size_t kMinRejectedSize = 351;
inline constexpr uint16_t kBlockVersion = 512;
inline constexpr size_t kTableBytes = 512; // 256 unsigned 16-bit entries
inline constexpr size_t kLabBytesPerPatch = 24;

inline constexpr size_t kVersion = 0x0a0;            // u16
inline constexpr size_t kModelName = 0x0a2;          // text 34
inline constexpr size_t kSerialNo = 0x0c4;           // text 12
inline constexpr size_t kStatus = 0x0d0;             // u16
inline constexpr size_t kApply = 0x0d2;              // u32
inline constexpr size_t kInstrument = 0x0d6;         // text 66
inline constexpr size_t kPrintDate = 0x118;          // 6 x u16
inline constexpr size_t kMeasureDate = 0x124;        // 6 x u16
inline constexpr size_t kCalibIndex = 0x130;         // u32
inline constexpr size_t kTemperature = 0x134;        // u16
inline constexpr size_t kHumidity = 0x136;           // u16
inline constexpr size_t kComment = 0x138;            // text 34
inline constexpr size_t kReserved = 0x15a;           // u16
inline constexpr size_t kPatchCount = 0x15c;         // u32
inline constexpr size_t kMeasFilter = 0x160;         // u16
inline constexpr size_t kConfirmStatus = 0x162;      // u16
inline constexpr size_t kConfirmPrecision = 0x164;   // u16
inline constexpr size_t kConfirmPrintDate = 0x166;   // 6 x u16
inline constexpr size_t kConfirmMeasureDate = 0x172; // 6 x u16
inline constexpr size_t kReservedText = 0x17e;       // text 128

inline constexpr size_t kModelNameWidth = 34;
inline constexpr size_t kSerialNoWidth = 12;
inline constexpr size_t kInstrumentWidth = 66;
inline constexpr size_t kCommentWidth = 34;
inline constexpr size_t kReservedTextWidth = 128;

// Record status ("d2_00d0") and confirmation status ("d2_0162").
inline constexpr uint16_t kStatusPrinted = 0;
inline constexpr uint16_t kStatusDry = 1;
inline constexpr uint16_t kStatusMeasured = 2;
inline constexpr uint16_t kConfirmNone = 0;
inline constexpr uint16_t kConfirmPrinted = 3;
inline constexpr uint16_t kConfirmDry = 4;
inline constexpr uint16_t kConfirmMeasured = 5;

// "d1_" / "d2_" plus the offset (below 0x10000) in four lower-case hex digits.
std::string HeaderKey(size_t offset);
std::string BlockKey(size_t offset);

// The largest record: a chart of 65 535 patches measured with 16 inks (the
// header has room for no more). A larger file is no record and is refused
// before it is read (ReadRegularFile's cap).
inline constexpr size_t kMaxPatches = 65535;
inline constexpr size_t kMaxRecordSize =
    kRecordSize + kLabBytesPerPatch * kMaxPatches + kTableBytes * CALIB_DATA::kMaxInks;
static_assert(kMaxRecordSize == 1581542);
static_assert(kMaxRecordSize == calibrecord::kMaxRecordBytes);
inline constexpr size_t kRecordFileReadLimit = kMaxRecordSize;

} // namespace clb

// What the instrument host holds after a measurement and a table generation:
// the header of the last generation, the measured values and the tables.
struct ClbMeasurement {
    CALIB_DATA header;                 // as the generator left it
    int32_t numOfSets = 0;             // patch count (m_lNumOfSets)
    uint16_t measFilter = 0;           // measurement filter code (m_usMeasFilter)
    int32_t inkType = 0;               // ink type (m_lInkType); gives the ink count
    std::span<const double> sampleLab; // 3 x numOfSets, as measured
    std::span<const uint16_t> tables;  // 256 x inks
};

// The record codec. The record store forwards to these; the names are the
// store's method names.
class ClbCodec {
public:
    using Bytes = std::vector<uint8_t>;

    // Decodes a record file. Older files are brought up to date first
    // (isOlderVersion to 512); when that changed the bytes and a path is given,
    // the file at the path is replaced atomically (a failed rewrite is silent:
    // the decoded dictionary is still answered). Null when the bytes are no
    // record: 351 bytes or fewer, a current-version block cut short, or a
    // measured record that is not complete (isComplete).
    static Value clbBinToXml(std::span<const uint8_t> bytes,
                             const std::optional<std::filesystem::path>& path);

    // The fields of a decoded record that the launch scan checks, as its
    // dictionary holds them, so that they are not looked up there.
    struct LaunchFields {
        int64_t headerVersion = 0; // the header's version word
        int64_t status = 0;        // kStatus
        int64_t apply = 0;         // kApply
        int64_t calibIndex = 0;    // kCalibIndex
        int64_t confirmStatus = 0; // kConfirmStatus
        std::string modelName;     // kModelName
        std::string serialNo;      // kSerialNo
        std::string instrument;    // kInstrument
    };
    // A record file as read: its decoded dictionary, the launch scan's fields
    // of it and, for a file of an older layout, its bytes brought up to date
    // (isOlderVersion to 512), to be written back; empty for a current file.
    struct RecordFile {
        Value record;
        LaunchFields fields;
        Bytes upgraded;
    };
    // Reads and decodes the record file at `file` in memory only: an older
    // file is brought up to date in the dictionary, the file is not written.
    // None when it is no regular file that can be read, is larger than any
    // record, or holds no record (clbBinToXml).
    static std::optional<RecordFile> readClbFile(const std::filesystem::path& file);
    // The same for the entry `name` of the open folder `folderFd`: a symbolic
    // link under the name is refused (none), never followed. Dates are
    // converted in `zone` (one for a whole scan). The file is read into
    // `buffer`, which the caller keeps from one file to the next.
    static std::optional<RecordFile> readClbFileAt(int folderFd, const std::filesystem::path& name,
                                                   const LocalZone& zone, Bytes& buffer);

    // The bytes brought up to the target block version: unchanged unless the
    // stored version is below both the target and 512.
    static Bytes isOlderVersion(std::span<const uint8_t> bytes, uint16_t targetVersion);
    // True when isOlderVersion(bytes, 512) changes the bytes: they hold at
    // least the old block and its version word is below 512.
    static bool isOlderLayout(std::span<const uint8_t> bytes);

    // An unmeasured record: 160 zero bytes and the block built from the
    // dictionary (write mode 0).
    static Bytes xmlToClbBin(const Value& record);

    // A measured record from the dictionary and the host's results (write
    // mode 1). None when the results do not fit together: too few Lab values or
    // table entries, or a header whose size word differs from the file built.
    static std::optional<Bytes> generateDataOfMeasurement(const Value& record,
                                                          const ClbMeasurement& measurement);

    // The stored file with a few fields replaced (write modes 2, 4, 6, 7). None
    // when the file cannot be read or is no record. A stored file of an older
    // version is brought up to date before it is changed.
    static std::optional<Bytes> generateDataOfApply(const Value& record,
                                                    const std::filesystem::path& filePath);
    static std::optional<Bytes> generateDataOfComment(const Value& record,
                                                      const std::filesystem::path& filePath);
    static std::optional<Bytes> generateDataOfPrintConfirm(const Value& record,
                                                           const std::filesystem::path& filePath);
    static std::optional<Bytes>
    generateDataOfMeasurementConfirm(const Value& record, const std::filesystem::path& filePath);

    // The patches on bytes already in memory (the builders above read the
    // stored file and call these).
    static std::optional<Bytes> patchApply(std::span<const uint8_t> stored, const Value& record);
    static std::optional<Bytes> patchComment(std::span<const uint8_t> stored, const Value& record);
    static std::optional<Bytes> patchPrintConfirm(std::span<const uint8_t> stored,
                                                  const Value& record);
    static std::optional<Bytes> patchMeasurementConfirm(std::span<const uint8_t> stored,
                                                        const Value& record);

    // True when a measured record holds everything its header promises: the
    // size word, the ink count (at most 16) and every ink table lie within the
    // bytes. An unmeasured record (status below 2) always passes.
    static bool isComplete(std::span<const uint8_t> bytes);
};

} // namespace hl
