// The pointer file "CalibInfo pref" that tells the printer driver which record
// file holds the calibration to use for a printer and calibration index, and
// whether it is applied.
//
// It lies in "<data root>/<driver model name>/<serial number>/<index %06d>/";
// its bytes are those of foundation/CalibInfoPrefFormat.h.
#pragma once

#include "foundation/CalibInfoPrefFormat.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace hl {

class CalibInfoPref {
public:
    static constexpr const char* kFileName = calibinfo::kFileName;

    using Pointer = calibinfo::Pointer;

    // The colon form of a record path: the components from the first one
    // named like the data root's folder on, joined with ':'. Empty when the
    // path has no such component.
    static std::string colonPath(const std::filesystem::path& recordPath);

    // The folder of the pointer file of a printer and calibration index. None
    // when the driver model name or the serial number cannot serve as a folder
    // name (empty, ".", "..", or holding '/').
    static std::optional<std::filesystem::path>
    prefFolder(std::string_view prefModelName, std::string_view serialNo, int32_t calibIndex);

    // The file bytes, and their reading. decode refuses fewer than 8 bytes and a
    // length that runs past the end; the path ends at its first zero byte.
    static std::vector<uint8_t> encode(uint32_t apply, std::string_view colonPath) {
        return calibinfo::Encode(apply, colonPath);
    }
    static std::optional<Pointer> decode(std::span<const uint8_t> bytes) {
        return calibinfo::Decode(bytes);
    }

    // The work for one index: apply -1 removes the pointer file's folder (when
    // the file exists); 1 or 0 writes the file, making missing folders. The
    // model name plays no part. Failures leave things as they were; the result
    // says whether the work was done (callers may ignore it).
    static bool doCalibInfoPrefProcess(const std::filesystem::path& recordPath,
                                       std::string_view modelName, std::string_view serialNo,
                                       int32_t calibIndex, std::string_view prefModelName,
                                       int32_t apply);

    // The work for the index and, when the model's settings pair it with
    // another index, for that one too, with the same contents. A pair is
    // written partner first and the index's own file last; when that last
    // write fails the partner's file gets back what it held (or, failing
    // that, is removed). True when all the work was done.
    static bool calibInfoPrefProcess(const std::filesystem::path& recordPath,
                                     std::string_view modelName, std::string_view serialNo,
                                     int32_t calibIndex, std::string_view prefModelName,
                                     int32_t apply, std::optional<int32_t> otherCalibIndex);

    // The launch's repair of a pair whose writing was cut between its two
    // files: when the partner index's pointer file leads to a record of the
    // index (`ofIndex` answers that for a colon path) and the index's own
    // file differs from it (or is missing), the own file is made equal to it,
    // finishing the apply or withdrawal. A partner leading to a record of its
    // own index is legitimate and left alone. True when a file was written.
    static bool finishPairedPointer(std::string_view prefModelName, std::string_view serialNo,
                                    int32_t calibIndex, int32_t otherCalibIndex,
                                    const std::function<bool(std::string_view colonPath)>& ofIndex);

    // The calibration indexes of the printer that have a pointer folder: the
    // folders (never a symbolic link) of its serial-number folder named as
    // prefFolder names an index, in ascending order. Empty when there are
    // none or the folder cannot be read.
    static std::vector<int32_t> pointerIndexes(std::string_view prefModelName,
                                               std::string_view serialNo);

    // Whether the pointer folder of the printer and index can be worked on:
    // none of the folders on its way below the data root is a symbolic link
    // or something other than a folder (a missing folder is no obstacle).
    static std::error_code checkPrefFolder(std::string_view prefModelName,
                                           std::string_view serialNo, int32_t calibIndex);

    // The stored colon path and the apply word of the pointer file in the
    // folder; none when it is missing, shorter than 8 bytes, or its length runs
    // past its end.
    static std::optional<std::string> getCalibInfoPrefFilePath(const std::filesystem::path& folder);
    static std::optional<uint32_t> getCalibInfoPrefApply(const std::filesystem::path& folder);
    // Both at once, from one read of the file; none as for the two above.
    static std::optional<Pointer> readPointer(const std::filesystem::path& folder);
};

} // namespace hl
