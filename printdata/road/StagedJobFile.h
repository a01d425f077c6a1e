#pragma once

#include "common/PdError.h"
#include "foundation/SafeFiles.h"

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hl::road {

// The job file being written: a fresh file "<job name>.XXXXXX" made in the job's folder, opened
// once; every part of the job is written through that one descriptor, and Commit gives the
// file the job's name in the same folder. Whatever is done meanwhile to the folder's path (the
// folder removed and made again, or swapped for a link) cannot send a part of the job elsewhere
// or have the job's name given to a part of it: Commit refuses then, and the file is removed
// unless Commit named it, so a job that fails leaves no job file. The file is locked (flock)
// before its name appears and stays locked while the job runs, so that the file of a killed job
// can be told from one in use (RemoveUnheldFilesAt): every job first removes the staged files of
// its job's name that no live process holds, so a host that runs many jobs, or is killed
// during them, collects none. Both front ends write their jobs through it.
class StagedJobFile {
public:
    ~StagedJobFile() {
        if (!m_name.empty()) {
            ::unlinkat(m_folder.get(), m_name.c_str(), 0);
        }
    }
    // Opens the job's folder, removes the staged files of the job's name left by killed jobs,
    // creates and locks the file: kPdOk, kPdWriteFailed when the folder does not open or take
    // the file.
    pd::PdCode Create(const std::filesystem::path& jobPath) {
        m_folderPath = jobPath.parent_path();
        m_target = jobPath.filename().string();
        m_folder.reset(::open(FolderPath().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!m_folder.valid() || ::fstat(m_folder.get(), &m_folderId) != 0) {
            return pd::kPdWriteFailed;
        }
        const std::string prefix = m_target + ".";
        RemoveUnheldFilesAt(m_folder.get(),
                            [&](std::string_view name) { return IsUniqueFileName(prefix, name); });
        std::error_code ec;
        std::string name;
        UniqueFd file = CreateHeldUniqueFileAt(m_folder.get(), prefix, name, ec);
        if (!file.valid()) {
            return pd::kPdWriteFailed;
        }
        m_name = std::move(name);
        m_file = std::move(file);
        return pd::kPdOk;
    }
    // The open file, written from its start.
    int fd() const { return m_file.get(); }
    // Its path, which the halftone tool's "out" names.
    std::string path() const { return (m_folderPath / m_name).string(); }
    // Gives the complete file the job's name: kPdOk, or kPdWriteFailed when the job's folder
    // path no longer leads to the folder the file was made in, or the rename fails.
    pd::PdCode Commit() {
        // Followed through links, as the job path was when the folder was opened.
        struct stat now {};
        if (::stat(FolderPath().c_str(), &now) != 0 || now.st_dev != m_folderId.st_dev ||
            now.st_ino != m_folderId.st_ino) {
            return pd::kPdWriteFailed;
        }
        if (::renameat(m_folder.get(), m_name.c_str(), m_folder.get(), m_target.c_str()) != 0) {
            return pd::kPdWriteFailed;
        }
        m_name.clear();
        return pd::kPdOk;
    }

private:
    std::filesystem::path FolderPath() const {
        return m_folderPath.empty() ? std::filesystem::path(".") : m_folderPath;
    }

    // Declared first so that they go last: the file is unlinked while still locked.
    UniqueFd m_folder;
    UniqueFd m_file;
    struct stat m_folderId {};
    std::filesystem::path m_folderPath; // as the job path gives it (empty: the current folder)
    std::string m_target;  // the job's name
    std::string m_name;    // the file's name while it is staged; empty once named or never made
};

} // namespace hl::road
