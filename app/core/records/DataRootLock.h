// One running application per data folder, also across users and computers.
//
// The per-user lock of the private temporary folder keeps one user from running two
// applications; a data folder shared by a printing group (or by several computers through
// HUELEDGER_ROOT on a network share) needs a lock of its own there. It is the file
// kDataRootLockName in the data folder, made exclusively (a hard link, atomic also on a network
// share) with the whole holder record in it, mode kSharedFileMode, never opened through a
// symbolic link. Its holder keeps an advisory lock (flock) on it and touches its modification
// time every kDataRootHeartbeat while it runs; it removes the file when it lets go.
//
// A lock file found under the name is the holder's, unless it is stale:
//  - somebody holds its flock: held (a local folder, or a share that passes flock on);
//  - else, recorded on this computer (the same host name) for a process that no longer runs,
//    or for this very process: stale (a killed holder);
//  - else, not touched for kDataRootStaleAfter (the holder's heartbeat stopped: a holder on
//    another computer that died, where neither flock nor the process id can be seen): stale;
//  - else held.
// A stale file is taken over while its flock is held, and only when the name still names it,
// so two starts on one computer never both take it. Two computers that judge one stale file at
// the same moment on a share without flock could; the bound is far longer than any start.
// Clocks of computers sharing a folder are assumed to agree to well within the bound.
#pragma once

#include "foundation/SafeFiles.h"
#include "foundation/Value.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace hl {

inline constexpr const char* kDataRootLockName = "com.miral.HueLedger.lock";
inline constexpr std::chrono::seconds kDataRootHeartbeat{60};
inline constexpr std::chrono::seconds kDataRootStaleAfter{10 * 60};

// Who holds a data folder, as its lock file records it. Texts read from the file are valid
// UTF-8 (else empty); a missing field is empty, 0 or none.
struct DataRootHolder {
    std::string host;
    std::string user;
    std::int64_t pid = 0;
    std::optional<Date> since;
};

// This process: the host name, the user's login name (the user id in digits when it has
// none), the process id and now.
DataRootHolder ThisProcessAsHolder();

// The lock file's text for the holder ("host=", "user=", "pid=", "since=" seconds since 1970,
// one per line) and the holder a text records (fields it lacks stay empty).
std::string DataRootLockText(const DataRootHolder& holder);
DataRootHolder ParseDataRootLockText(std::string_view text);

class DataRootLock {
public:
    enum class Outcome { Taken, HeldElsewhere, Unavailable };

    // The lock of the data folder `folder` (made with the shared folder mode when missing),
    // taken as `self` records it (this process unless a test says otherwise).
    explicit DataRootLock(std::filesystem::path folder, DataRootHolder self = ThisProcessAsHolder());
    ~DataRootLock();
    DataRootLock(const DataRootLock&) = delete;
    DataRootLock& operator=(const DataRootLock&) = delete;

    // Taken (held from now on, until release or the object goes), HeldElsewhere (holder()
    // says by whom) or Unavailable (the folder or the lock file cannot be used; ec says why).
    // Taking it again while held answers Taken.
    Outcome acquire(std::error_code& ec);

    // After HeldElsewhere: the holder the lock file records.
    const DataRootHolder& holder() const { return m_holder; }

    // While held: touches the lock file, so that it does not become stale. Call it every
    // kDataRootHeartbeat. The system's error when the file cannot be touched.
    std::error_code heartbeat();

    // Removes the lock file when it is still ours and lets the flock go.
    void release();

private:
    std::filesystem::path m_folder;
    DataRootHolder m_self;
    DataRootHolder m_holder;
    UniqueFd m_folderFd;
    UniqueFd m_lock;
};

// The text of the alert "Alert_dataInUse" that tells a second operator who holds the data
// folder: its message filled with the holder's host, user and since when ("?" for what the
// lock file does not say), from the localisation table.
std::string DataRootInUseMessage(const DataRootHolder& holder, const Value* table);

} // namespace hl
