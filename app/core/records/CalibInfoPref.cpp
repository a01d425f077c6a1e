/*
 * Keeps the pointer files on disk: prefFolder turns a printer and index into a folder, and the
 * other functions read, write or remove the file there. Writing and removing go through folder
 * descriptors opened beneath the data root, not through plain paths. calibInfoPrefProcess runs
 * doCalibInfoPrefProcess for one index or a pair, and finishPairedPointer depends on the order in
 * which it writes a pair. Nothing is kept in memory between calls, so the files are the only
 * shared state.
 */
#include "records/CalibInfoPref.h"

#include "foundation/Paths.h"
#include "foundation/SafeFiles.h"
#include "records/ClbCodec.h"
#include "records/DataRootFolders.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>

namespace hl {

std::optional<CalibInfoPref::Pointer> CalibInfoPref::readPointer(const std::filesystem::path& folder) {
    std::error_code ec;
    std::optional<std::vector<uint8_t>> bytes;
    if (const auto relative = dataroot::Beneath(folder)) {
        // Beneath the data root a pointer folder or file reached through a
        // symbolic link counts as none: the store writes and removes none
        // through one either.
        const UniqueFd own = dataroot::OpenFolder(*relative, false, ec);
        if (own.valid()) {
            bytes =
                ReadRegularFileAt(own.get(), CalibInfoPref::kFileName, calibinfo::kMaxFileSize, ec);
        }
    } else {
        // A folder outside the data root can still be read, by its plain path; the writing and
        // removing helpers below refuse such a folder.
        bytes = ReadRegularFile(folder / CalibInfoPref::kFileName, calibinfo::kMaxFileSize);
    }
    // The error code is not looked at: a missing, unreadable or refused file all end up as no
    // pointer.
    if (!bytes) {
        return std::nullopt;
    }
    return CalibInfoPref::decode(*bytes);
}

std::string CalibInfoPref::colonPath(const std::filesystem::path& recordPath) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(recordPath, ec);
    if (ec) {
        absolute = recordPath;
    }
    // Resolves "." and ".." by text alone, without touching the disk, so that they do not end up
    // as components of the stored path.
    absolute = absolute.lexically_normal();
    const std::string anchor = paths::DataRoot().filename().string();

    std::string result;
    bool found = false;
    // With a data root folder named "Root", "/srv/Root/M/a.clb" becomes "Root:M:a.clb". Components
    // before the anchor are skipped, and the anchor itself gets no colon in front. Only the first
    // match counts, so a deeper folder of the same name is an ordinary component.
    for (const auto& part : absolute) {
        const std::string name = part.string();
        if (!found) {
            found = (name == anchor);
            if (!found) {
                continue;
            }
        } else {
            result += ':';
        }
        result += name;
    }
    return result;
}

std::optional<std::filesystem::path> CalibInfoPref::prefFolder(std::string_view prefModelName,
                                                               std::string_view serialNo,
                                                               int32_t calibIndex) {
    // Both names become single path components, so a separator or ".." in them must not get
    // through and lead to another folder.
    if (!IsSafePathComponent(prefModelName) || !IsSafePathComponent(serialNo)) {
        return std::nullopt;
    }
    char index[16];
    // Index 7 gives "000007". Six is the least width, not a limit: 1234567 is written in full, and
    // the longest int32_t, "-2147483648", still fits the buffer with its zero byte.
    std::snprintf(index, sizeof index, "%06d", calibIndex);
    return CCreateCalibPath::GetInstance().GetClbRootPath() / std::string(prefModelName) /
           std::string(serialNo) / index;
}

namespace {

// The index a pointer folder's name gives: the name must be the index written
// "%06d", as prefFolder writes it.
std::optional<int32_t> IndexOfFolder(std::string_view name) {
    int32_t index = 0;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), index);
    // The number must take up the whole name: "000007x" parses as 7 but stops before the "x" and
    // is refused.
    if (ec != std::errc() || end != name.data() + name.size()) {
        return std::nullopt;
    }
    char written[16];
    // Writing the number back catches other spellings: "7" parses as 7, yet its written form is
    // "000007", so the folder is not counted. Each index therefore has just one folder name.
    std::snprintf(written, sizeof written, "%06d", index);
    return name == written ? std::optional<int32_t>(index) : std::nullopt;
}

} // namespace

std::vector<int32_t> CalibInfoPref::pointerIndexes(std::string_view prefModelName,
                                                   std::string_view serialNo) {
    std::vector<int32_t> indexes;
    // Index 0 serves only to build a path; its parent is the serial-number folder, which is the
    // same for every index.
    const auto any = prefFolder(prefModelName, serialNo, 0);
    const auto relative = any ? dataroot::Beneath(any->parent_path()) : std::nullopt;
    std::error_code ec;
    const UniqueFd printer = relative ? dataroot::OpenFolder(*relative, false, ec) : UniqueFd();
    if (!printer.valid()) {
        return indexes;
    }
    for (const FolderEntry& e : ListFolderAt(printer.get(), ec)) {
        if (e.kind != EntryKind::Folder) {
            continue;
        }
        if (const auto index = IndexOfFolder(e.name)) {
            indexes.push_back(*index);
        }
    }
    std::sort(indexes.begin(), indexes.end());
    return indexes;
}

namespace {

// Writes the bytes as the pointer file of the folder, making missing folders.
bool WritePointerBytes(const std::filesystem::path& folder, std::span<const uint8_t> bytes) {
    std::error_code ec;
    const auto relative = dataroot::Beneath(folder);
    const UniqueFd own = relative ? dataroot::OpenFolder(*relative, true, ec) : UniqueFd();
    // The write's result is negated because it reports an error, so false from it means success. A
    // folder outside the data root leaves the descriptor invalid and gives false here.
    return own.valid() && !WriteFileAtomicallyAt(own.get(), CalibInfoPref::kFileName, bytes);
}

// Removes the pointer file of the folder (the file only); a missing one is no
// error.
bool RemovePointerFile(const std::filesystem::path& folder) {
    std::error_code ec;
    const auto relative = dataroot::Beneath(folder);
    const UniqueFd own = relative ? dataroot::OpenFolder(*relative, false, ec) : UniqueFd();
    // Without the folder there is no file to remove, so the wanted state is already reached. Other
    // errors leave the descriptor invalid and fail below.
    if (ec == std::errc::no_such_file_or_directory) {
        return true;
    }
    return own.valid() && !RemoveAt(own.get(), CalibInfoPref::kFileName);
}

} // namespace

bool CalibInfoPref::doCalibInfoPrefProcess(const std::filesystem::path& recordPath,
                                           std::string_view /*modelName*/,
                                           std::string_view serialNo, int32_t calibIndex,
                                           std::string_view prefModelName, int32_t apply) {
    const auto folder = prefFolder(prefModelName, serialNo, calibIndex);
    if (!folder) {
        return false;
    }
    // Only -1 withdraws; any other value is stored as the apply word.
    if (apply != -1) {
        return WritePointerBytes(*folder,
                                 encode(static_cast<uint32_t>(apply), colonPath(recordPath)));
    }
    // Beneath the data root, one folder at a time and never through a link.
    std::error_code ec;
    std::string index;
    // The parent stays open because the folder is removed by its name within it; `index` receives
    // that name, such as "000007".
    const UniqueFd parent = dataroot::OpenParent(*folder, false, index, ec);
    if (ec == std::errc::no_such_file_or_directory) {
        return true; // nothing to withdraw
    }
    const UniqueFd own =
        parent.valid() ? OpenFolderBeneath(parent.get(), index, false, ec) : UniqueFd();
    if (ec == std::errc::no_such_file_or_directory) {
        return true;
    }
    struct stat st {};
    if (ec) {
        return false;
    }
    // Looks at the entry itself, so a symbolic link under the file's name counts as present even
    // when its target is missing. A folder without the entry is left in place.
    if (::fstatat(own.get(), kFileName, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT; // no file: nothing to withdraw
    }
    return !RemoveAt(parent.get(), index);
}

bool CalibInfoPref::calibInfoPrefProcess(const std::filesystem::path& recordPath,
                                         std::string_view modelName, std::string_view serialNo,
                                         int32_t calibIndex, std::string_view prefModelName,
                                         int32_t apply, std::optional<int32_t> otherCalibIndex) {
    const std::filesystem::path normal = recordPath.lexically_normal();
    auto work = [&](int32_t index) {
        return doCalibInfoPrefProcess(normal, modelName, serialNo, index, prefModelName, apply);
    };
    if (!otherCalibIndex || apply == -1) {
        // The first result is kept aside so that a failure for one index does not keep the other
        // from being worked on.
        const bool done = work(calibIndex);
        return (!otherCalibIndex || work(*otherCalibIndex)) && done;
    }
    // The partner first, the index's own file last: that write completes the
    // pair, and a launch after a stop between the two finishes it
    // (finishPairedPointer). When the last write fails, the partner gets back
    // what it held, so that nothing changed.
    const auto partnerFolder = prefFolder(prefModelName, serialNo, *otherCalibIndex);
    std::optional<std::vector<uint8_t>> previous;
    // Only a file that decodes is worth restoring, but its raw bytes are kept, so the partner gets
    // back exactly what it held.
    if (partnerFolder && readPointer(*partnerFolder)) {
        previous = ReadRegularFile(*partnerFolder / kFileName, calibinfo::kMaxFileSize);
    }
    if (!work(*otherCalibIndex)) {
        return false;
    }
    if (work(calibIndex)) {
        return true;
    }
    // With nothing to restore, or when restoring fails, the new partner file is removed: left
    // there, it would look like a pair cut short, and finishPairedPointer could later complete an
    // apply that was reported as failed.
    if (partnerFolder && !(previous && WritePointerBytes(*partnerFolder, *previous))) {
        (void)RemovePointerFile(*partnerFolder);
    }
    return false;
}

bool CalibInfoPref::finishPairedPointer(std::string_view prefModelName, std::string_view serialNo,
                                        int32_t calibIndex, int32_t otherCalibIndex,
                                        const std::function<bool(std::string_view)>& ofIndex) {
    const auto own = prefFolder(prefModelName, serialNo, calibIndex);
    const auto partner = prefFolder(prefModelName, serialNo, otherCalibIndex);
    if (!own || !partner) {
        return false;
    }
    const auto partnerPointer = readPointer(*partner);
    // Say index 1 is paired with 2. If 2's file leads to a record of index 1, a pair was being
    // written from 1, and 1's file should match it. If it leads to a record of 2, there is nothing
    // to finish.
    if (!partnerPointer || !ofIndex(partnerPointer->path)) {
        return false;
    }
    const auto ownPointer = readPointer(*own);
    // An equal pair is complete, so nothing is written. False thus covers both nothing to do and a
    // failed write.
    if (ownPointer && ownPointer->path == partnerPointer->path &&
        ownPointer->apply == partnerPointer->apply) {
        return false;
    }
    return WritePointerBytes(*own, encode(partnerPointer->apply, partnerPointer->path));
}

std::error_code CalibInfoPref::checkPrefFolder(std::string_view prefModelName,
                                               std::string_view serialNo, int32_t calibIndex) {
    const auto folder = prefFolder(prefModelName, serialNo, calibIndex);
    const auto relative = folder ? dataroot::Beneath(*folder) : std::nullopt;
    if (!relative) {
        return std::make_error_code(std::errc::invalid_argument);
    }
    std::error_code ec;
    (void)dataroot::OpenFolder(*relative, false, ec);
    // A missing folder counts as success because WritePointerBytes creates it when needed. The
    // folder is opened without creating it, so the check leaves the disk unchanged.
    return ec == std::errc::no_such_file_or_directory ? std::error_code() : ec;
}

std::optional<std::string>
CalibInfoPref::getCalibInfoPrefFilePath(const std::filesystem::path& folder) {
    auto p = readPointer(folder);
    if (!p) {
        return std::nullopt;
    }
    return std::move(p->path);
}

std::optional<uint32_t> CalibInfoPref::getCalibInfoPrefApply(const std::filesystem::path& folder) {
    // Each getter reads the file anew, so a path and an apply word fetched by two calls may come
    // from different writes; readPointer gives a matching pair.
    const auto p = readPointer(folder);
    if (!p) {
        return std::nullopt;
    }
    return p->apply;
}

} // namespace hl
