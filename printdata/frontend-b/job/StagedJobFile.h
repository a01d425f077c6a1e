// The job file being written: a fresh file "<job path>.XXXXXX" in the job's folder, removed
// unless Commit renamed it to the job path. It stays locked (flock) while the job runs, so
// that a later start can tell the file of a killed job (RemoveUnheldPrivateFiles) from one
// in use. Both front ends write their jobs through it: a job that fails leaves no job file.
#pragma once

#include "common/PdError.h"
#include "foundation/SafeFiles.h"

#include <fcntl.h>
#include <stdlib.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace hl::genB {

class StagedJobFile {
public:
    ~StagedJobFile() {
        if (!m_path.empty()) {
            ::unlink(m_path.c_str());
        }
    }
    // Creates and locks the file: kPdOk, kPdWriteFailed when the folder does not take it.
    pd::PdCode Create(const std::string& jobPath) {
        std::string name = jobPath + ".XXXXXX";
        UniqueFd fd(::mkostemp(name.data(), O_CLOEXEC));
        if (!fd.valid()) {
            return pd::kPdWriteFailed;
        }
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            ::unlink(name.c_str());
            return pd::kPdWriteFailed;
        }
        m_lock = std::move(fd);
        m_path = std::move(name);
        return pd::kPdOk;
    }
    const std::string& path() const { return m_path; }
    // Gives the complete file the job's name: kPdOk or kPdWriteFailed.
    pd::PdCode Commit(const std::string& jobPath) {
        if (::rename(m_path.c_str(), jobPath.c_str()) != 0) {
            return pd::kPdWriteFailed;
        }
        m_path.clear();
        return pd::kPdOk;
    }

private:
    // Declared first so that it goes last: the file is unlinked while still locked.
    UniqueFd m_lock;
    std::string m_path;
};

} // namespace hl::genB
