// The data remover: takes this system's calibrations away from the printer
// driver when the system is uninstalled.
//
// Under the data root it deletes every "CalibInfo pref" pointer file whose
// stored path begins with the product folder name (the data root's own folder
// name), then every folder under the root, the root included, that is left
// holding nothing but ".DS_Store" files. Everything else stays: calibration
// records, the preference list, pointer files that point elsewhere and the
// folders that hold them.
//
// The data root may be shared by a printing group, so nothing under it is
// followed through a symbolic link: the walk, the reads and every removal go
// folder by folder from the root without following links, and a link is an
// entry like any other, which keeps its folder. Only the root itself is taken
// as the paths module gives it.
#pragma once

#include "foundation/Paths.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace hl::uninstall {

// The remover's root rule is the application's.
using CCreateUninstallPath = CCreateCalibPath;

inline constexpr char kFinderInfoName[] = ".DS_Store";

// Folders deeper than this under the root are not entered (they keep their
// parents): the data root's own layout is three folders deep.
inline constexpr int kMaxFolderDepth = 32;

enum class RemoverResult : std::int32_t {
    Success = 0,
    EmptyArgument = 1,   // a name or path given to the remover was empty
    PointerFileKept = 2, // a pointer file could not be removed
    FolderKept = 3,      // a folder could not be removed (and no pointer file failed)
    OtherFailure = 4,    // anything else went wrong (memory, the system library)
};

// Raised by every operation below that is given an empty name or path.
class CLBOPParameterExeption : public std::invalid_argument {
public:
    CLBOPParameterExeption() : std::invalid_argument("CLBOPParameterExeption") {}
};

// True when the bytes of a pointer file decode, hold a valid UTF-8 path, and
// that path begins with the product folder name (a prefix test: a longer
// folder name that begins with it counts too).
bool PointsIntoProduct(std::span<const std::uint8_t> pointerFile,
                       std::string_view productFolderName);

// One pass over a root: collect, choose, delete, prune. Use an object once.
class ClsClbPrefFileOperation {
public:
    // The whole pass for the product folder name and the root. Answers its
    // result; an empty argument gives EmptyArgument before anything is
    // removed; a missing root is no error (nothing is found).
    RemoverResult delPrefFileInputParam(std::string_view productFolderName,
                                        const std::filesystem::path& root);

    // Collects, below the folder (the root of the pass), every folder (each
    // after the folders inside it) and every regular file named "CalibInfo
    // pref". Answers the number of pointer files found. A folder that does not
    // exist or cannot be listed contributes nothing.
    int setAllPathToArrayData(const std::filesystem::path& folder);

    // Chooses, of the pointer files found, those that belong to the product.
    // Answers how many were chosen.
    int setDelPrefPathToArrayData(std::string_view productFolderName);

    // True when the pointer file (under the root of the pass) can be read,
    // decodes, holds a valid UTF-8 path, and that path begins with the name.
    // Throws std::bad_alloc when memory runs out while it is read.
    bool isDeletableFile(const std::filesystem::path& file,
                         std::string_view productFolderName) const;

    // Deletes the chosen pointer files, then removes, inner folders first and
    // the root last, every folder that holds nothing but ".DS_Store" files.
    // A failure does not stop the pass. Answers Success, PointerFileKept or
    // FolderKept.
    RemoverResult deleteTrgFile(const std::filesystem::path& root);

    const std::vector<std::filesystem::path>& allPrefFiles() const { return m_maAllPrefFilePath; }
    const std::vector<std::filesystem::path>& prefFilesToDelete() const {
        return m_maForDelPrefFilePath;
    }
    const std::vector<std::filesystem::path>& allFolders() const { return m_maAllPrefDirPath; }

private:
    int collect(int folderFd, const std::filesystem::path& folder, int depth);

    std::filesystem::path m_root;
    std::vector<std::filesystem::path> m_maAllPrefFilePath;
    std::vector<std::filesystem::path> m_maForDelPrefFilePath;
    std::vector<std::filesystem::path> m_maAllPrefDirPath;
};

// The remover's work on this system's data root: 0 when the pass succeeded,
// else 1.
std::int32_t QHUninstall();

} // namespace hl::uninstall
