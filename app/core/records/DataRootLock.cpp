#include "records/DataRootLock.h"

#include "foundation/DateTime.h"
#include "foundation/IniText.h"
#include "foundation/StringUtil.h"
#include "settings/DateStyle.h"
#include "settings/Localize.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace hl {

namespace {

// A lock file larger than this is no holder record: only its front is read.
constexpr std::size_t kMaxLockText = 4096;
// Takings of a stale file that another start took over first, before giving up.
constexpr int kTakeAttempts = 3;
// A start that judges our fresh file holds its flock for a moment: how long we wait for it.
constexpr int kFlockTries = 50;
constexpr std::chrono::milliseconds kFlockRetry{10};

std::error_code LastError() {
    return {errno, std::generic_category()};
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::int64_t NumberOf(std::string_view text) {
    std::int64_t out = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    return r.ec == std::errc() ? out : 0;
}

bool ProcessRuns(std::int64_t pid) {
    if (pid <= 0 || pid != static_cast<pid_t>(pid)) {
        return false;
    }
    // EPERM: it runs, as another user.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

// The front of the open file, as the holder wrote it.
std::string ReadLockText(int fd) {
    std::string text(kMaxLockText, '\0');
    ssize_t n = 0;
    do {
        n = ::pread(fd, text.data(), text.size(), 0);
    } while (n < 0 && errno == EINTR);
    text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return text;
}

bool Stale(const DataRootHolder& found, const DataRootHolder& self, const struct stat& st) {
    if (found.host == self.host && (found.pid == self.pid || !ProcessRuns(found.pid))) {
        return true;
    }
    const auto touched = std::chrono::system_clock::time_point(
        std::chrono::seconds(st.st_mtim.tv_sec) +
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    return std::chrono::system_clock::now() - touched > kDataRootStaleAfter;
}

// flock on the file, tried for a moment when another start holds it: true when ours.
bool FlockSoon(int fd) {
    for (int i = 0; i < kFlockTries; ++i) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            return true;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            // A share that passes no flock on: the record and the heartbeat decide alone.
            return true;
        }
        std::this_thread::sleep_for(kFlockRetry);
    }
    return false;
}

} // namespace

DataRootHolder ThisProcessAsHolder() {
    DataRootHolder self;
    std::array<char, 256> host{};
    if (::gethostname(host.data(), host.size() - 1) == 0) {
        self.host = host.data();
    }
    const uid_t uid = ::geteuid();
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_name && *found->pw_name) {
        self.user = found->pw_name;
    } else {
        self.user = std::to_string(uid);
    }
    self.pid = ::getpid();
    self.since = Date{static_cast<double>(std::chrono::duration_cast<std::chrono::seconds>(
                                              std::chrono::system_clock::now().time_since_epoch())
                                              .count())};
    return self;
}

std::string DataRootLockText(const DataRootHolder& holder) {
    std::string text = "host=" + holder.host + "\nuser=" + holder.user +
                       "\npid=" + std::to_string(holder.pid) + "\n";
    if (holder.since) {
        text += "since=" +
                std::to_string(static_cast<std::int64_t>(holder.since->secondsSince1970)) + "\n";
    }
    return text;
}

DataRootHolder ParseDataRootLockText(std::string_view text) {
    DataRootHolder holder;
    const std::optional<StringTable> keys = GetDictionary(text, "=");
    if (!keys) {
        return holder;
    }
    auto textOf = [&](std::string_view key) {
        const auto it = keys->find(key);
        return it != keys->end() && IsValidUtf8(it->second) ? it->second : std::string();
    };
    holder.host = textOf("host");
    holder.user = textOf("user");
    holder.pid = NumberOf(textOf("pid"));
    if (const std::string since = textOf("since"); !since.empty()) {
        holder.since = Date{static_cast<double>(NumberOf(since))};
    }
    return holder;
}

DataRootLock::DataRootLock(std::filesystem::path folder, DataRootHolder self)
    : m_folder(std::move(folder)), m_self(std::move(self)) {}

DataRootLock::~DataRootLock() {
    release();
}

DataRootLock::Outcome DataRootLock::acquire(std::error_code& ec) {
    ec.clear();
    if (m_lock) {
        return Outcome::Taken;
    }
    if ((ec = MakeSharedFolders(m_folder))) {
        return Outcome::Unavailable;
    }
    // The data folder itself may be a link (a shared installation's); its lock file never is.
    m_folderFd.reset(::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!m_folderFd) {
        ec = LastError();
        return Outcome::Unavailable;
    }
    const int folder = m_folderFd.get();
    const std::string record = DataRootLockText(m_self);
    // The stale file judged last, whose flock is kept until its successor is ours.
    UniqueFd judged;
    for (int attempt = 0; attempt < kTakeAttempts; ++attempt) {
        std::string created;
        bool offered = false;
        ec = CreateFileExclusivelyAt(
            folder,
            std::span(reinterpret_cast<const std::uint8_t*>(record.data()), record.size()),
            kSharedFileMode,
            [&]() -> std::optional<std::string> {
                if (offered) {
                    return std::nullopt;
                }
                offered = true;
                return std::string(kDataRootLockName);
            },
            created);
        if (!ec) {
            UniqueFd fd(::openat(folder, kDataRootLockName, O_RDWR | O_NOFOLLOW | O_CLOEXEC));
            if (!fd) {
                ec = LastError();
                return Outcome::Unavailable;
            }
            if (!FlockSoon(fd.get()) || ReadLockText(fd.get()) != record) {
                // Another start took the name between our link and our open.
                continue;
            }
            m_lock = std::move(fd);
            return Outcome::Taken;
        }
        if (ec != std::errc::file_exists) {
            return Outcome::Unavailable;
        }
        // O_NONBLOCK: a pipe planted under the name never hangs the start.
        UniqueFd fd(::openat(folder, kDataRootLockName,
                             O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
        if (!fd && errno == EACCES) {
            // A holder's file we may not write: flock needs no write access on a local folder.
            fd.reset(::openat(folder, kDataRootLockName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC |
                                                             O_NONBLOCK));
        }
        if (!fd) {
            if (errno == ENOENT) {
                continue; // its holder let it go just now
            }
            ec = LastError();
            return Outcome::Unavailable;
        }
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
            ec = std::make_error_code(std::errc::invalid_argument);
            return Outcome::Unavailable;
        }
        m_holder = ParseDataRootLockText(ReadLockText(fd.get()));
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            return Outcome::HeldElsewhere;
        }
        if (!Stale(m_holder, m_self, st)) {
            return Outcome::HeldElsewhere;
        }
        // Removed only while the name still names the file judged (and flocked) here.
        struct stat named {};
        if (::fstatat(folder, kDataRootLockName, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            SameFile(named, st)) {
            ::unlinkat(folder, kDataRootLockName, 0);
        }
        judged = std::move(fd);
    }
    ec = std::make_error_code(std::errc::device_or_resource_busy);
    return Outcome::Unavailable;
}

std::error_code DataRootLock::heartbeat() {
    if (!m_lock) {
        return std::make_error_code(std::errc::bad_file_descriptor);
    }
    return ::futimens(m_lock.get(), nullptr) == 0 ? std::error_code() : LastError();
}

void DataRootLock::release() {
    if (!m_lock) {
        return;
    }
    struct stat ours {};
    struct stat named {};
    if (::fstat(m_lock.get(), &ours) == 0 &&
        ::fstatat(m_folderFd.get(), kDataRootLockName, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameFile(ours, named)) {
        ::unlinkat(m_folderFd.get(), kDataRootLockName, 0);
    }
    m_lock.reset();
    m_folderFd.reset();
}

std::string DataRootInUseMessage(const DataRootHolder& holder, const Value* table) {
    auto orUnknown = [](const std::string& text) { return text.empty() ? std::string("?") : text; };
    const std::string since = ShownDateTime(holder.since);
    return FillTextMarkers(GetLocalizeStringFromDic("Alert_dataInUse msg", table),
                           {orUnknown(holder.host), orUnknown(holder.user), orUnknown(since)});
}

} // namespace hl
