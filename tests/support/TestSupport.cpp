/*
 * Gives tests scratch folders, temporary environment changes, whole-file reading and writing, and
 * two ways to run code under restrictions: as an unprivileged user and under a file-size limit.
 * The folder, the environment and the limit are put back by destructors, so an early return or a
 * caught exception restores them too. The unprivileged run forks, drops its rights in the child
 * alone and sends the outcome back through a pipe as one note byte followed by the payload.
 */
#include "TestSupport.h"

#include <cctype>
#include <csignal>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <grp.h>
#include <iterator>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace hl::test {

namespace fs = std::filesystem;

ScratchDir::ScratchDir(std::string_view prefix) {
    // mkdtemp overwrites the six X characters in place, so the pattern must be a writable string,
    // and afterwards it holds the real path.
    std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) {
        throw std::runtime_error("cannot make a scratch folder");
    }
    m_path = pattern;
}

ScratchDir::~ScratchDir() {
    if (m_keep) {
        return;
    }
    std::error_code ec;
    // Tests may leave read-only folders behind; open them up so removal works.
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ec);
    // Each folder is opened up before the iterator steps on, because that step is what descends
    // into it. Links are left out since changing permissions follows them and could alter a target
    // outside the scratch folder.
    for (auto it = fs::recursive_directory_iterator(m_path, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec)) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
    }
    fs::remove_all(m_path, ec);
}

ScopedEnv::~ScopedEnv() {
    for (const auto& [name, value] : m_saved) {
        // No stored value means the variable did not exist before, so it is removed rather than
        // set to empty text.
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }
    if (m_saved.count("TZ")) {
        ::tzset();
    }
}

void ScopedEnv::Set(const std::string& name, const char* value) {
    // Only the first change of a name saves the old value. With TZ at "UTC", setting it to "A" and
    // then "B" still restores "UTC".
    if (!m_saved.count(name)) {
        const char* old = std::getenv(name.c_str());
        m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
        ::setenv(name.c_str(), value, 1);
    } else {
        ::unsetenv(name.c_str());
    }
    if (name == "TZ") {
        ::tzset();
    }
}

// A file that cannot be opened gives an empty result, the same as an empty file.
std::vector<std::uint8_t> ReadFileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFileBytes(const fs::path& path, std::span<const std::uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

void WriteFileText(const fs::path& path, std::string_view text) {
    WriteFileBytes(path,
                   std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

namespace {

// The first byte a child sends back: what follows is the body's answer or a reason.
enum class ChildNote : std::uint8_t { Ran = 'R', Unsupported = 'U', Failed = 'F' };

// One write may take only part of the data: if 4 of 10 bytes go through, the pointer moves by 4
// and the loop sends the other 6. A signal interruption is retried.
bool WriteAll(int fd, const void* data, size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        p += n;
        size -= size_t(n);
    }
    return true;
}

// Leaves through _exit so that the child does not run the exit handlers and static destructors it
// copied from the parent. A failed send gives status 1, which the parent reports as an abnormal
// end.
[[noreturn]] void EndChild(int fd, ChildNote note, std::span<const std::uint8_t> bytes) {
    const bool sent = WriteAll(fd, &note, 1) && WriteAll(fd, bytes.data(), bytes.size());
    ::_exit(sent ? 0 : 1);
}

[[noreturn]] void EndChild(int fd, ChildNote note, const std::string& text) {
    EndChild(fd, note, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// Gives the folder and everything in it to the ordinary user; the reason when it cannot.
std::string HandOver(const fs::path& folder) {
    auto give = [](const fs::path& p) {
        // lchown changes a link itself, so a link's target outside the folder keeps its owner.
        return ::lchown(p.c_str(), kOrdinaryUserId, kOrdinaryUserId) == 0
                   ? std::string()
                   : "cannot give " + p.string() + " to user " + std::to_string(kOrdinaryUserId) +
                         ": " + std::strerror(errno);
    };
    // The recursive iterator does not yield its starting folder, so that one is handed over first.
    if (std::string why = give(folder); !why.empty()) {
        return why;
    }
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (std::string why = give(it->path()); !why.empty()) {
            return why;
        }
    }
    return ec ? "cannot list " + folder.string() + ": " + ec.message() : std::string();
}

} // namespace

// Only a root process hands folders over and drops rights; any other user's child runs the body as
// that same user. What the body changes in memory stays in the child, so results come back only as
// the returned bytes.
OrdinaryUserRun RunAsOrdinaryUserBytes(const std::vector<fs::path>& handOver,
                                       const std::function<std::vector<std::uint8_t>()>& body) {
    OrdinaryUserRun run;
    const bool root = ::geteuid() == 0;
    if (root) {
        for (const fs::path& folder : handOver) {
            if (std::string why = HandOver(folder); !why.empty()) {
                run.unsupported = true;
                run.why = "running as root, and " + why;
                return run;
            }
        }
    }
    int fds[2];
    if (::pipe(fds) != 0) {
        run.why = std::string("no pipe: ") + std::strerror(errno);
        return run;
    }
    std::fflush(nullptr); // nothing buffered is written twice
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        if (root) {
            // Groups first: once the user is dropped, the groups can no longer be changed.
            const gid_t group = kOrdinaryUserId;
            if (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 ||
                ::setuid(kOrdinaryUserId) != 0) {
                EndChild(fds[1], ChildNote::Unsupported,
                         "running as root, and the child cannot drop to user and group " +
                             std::to_string(kOrdinaryUserId) + ": " + std::strerror(errno));
            }
            for (const fs::path& folder : handOver) {
                // access tests the real user, which setuid has changed along with the effective
                // one, so this checks the ordinary user's reach.
                if (::access(folder.c_str(), R_OK | W_OK | X_OK) != 0) {
                    EndChild(fds[1], ChildNote::Unsupported,
                             "running as root, and " + folder.string() +
                                 " is out of reach of user " + std::to_string(kOrdinaryUserId) +
                                 " (a parent folder is closed)");
                }
            }
        }
        try {
            // The body finishes before anything is sent, so an exception it throws still reaches
            // the handlers below with the pipe empty.
            EndChild(fds[1], ChildNote::Ran, body());
        } catch (const std::exception& e) {
            EndChild(fds[1], ChildNote::Failed, std::string("the body threw: ") + e.what());
        } catch (...) {
            EndChild(fds[1], ChildNote::Failed, "the body threw");
        }
    }
    ::close(fds[1]);
    if (child < 0) {
        ::close(fds[0]);
        run.why = std::string("cannot fork: ") + std::strerror(errno);
        return run;
    }
    // The pipe is drained before waiting for the child: a message larger than the pipe's buffer
    // would otherwise block the child's write while the parent waits for it to exit. The end is
    // seen because the parent has closed its own write end.
    std::vector<std::uint8_t> message;
    std::uint8_t buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        message.insert(message.end(), buffer, buffer + n);
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || message.empty()) {
        run.why = "the child ended abnormally (wait status " + std::to_string(status) + ")";
        return run;
    }
    // The first byte picks the outcome and the rest is its payload: 'R', 1, 2 becomes the bytes 1,
    // 2, while after 'U' or 'F' the rest is the reason text.
    const auto note = ChildNote(message[0]);
    message.erase(message.begin());
    if (note == ChildNote::Ran) {
        run.bytes = std::move(message);
    } else {
        run.unsupported = note == ChildNote::Unsupported;
        run.why.assign(message.begin(), message.end());
    }
    return run;
}

// The limit holds for the whole process while the callback runs, so other threads' file writes
// fall under it too.
int32_t WithFileSizeLimit(uintmax_t bytes, const std::function<int32_t()>& run) {
    struct rlimit old {};
    if (::getrlimit(RLIMIT_FSIZE, &old) != 0) {
        throw std::runtime_error("cannot read the file-size limit");
    }
    struct rlimit limit = old;
    // Only the soft limit is lowered, since an unprivileged process could not raise a lowered hard
    // limit again.
    limit.rlim_cur = bytes;
    // Writing past the limit raises SIGXFSZ, which by default ends the process; ignored, it lets
    // the write fail with EFBIG so the callback can handle it.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        std::signal(SIGXFSZ, previous);
        throw std::runtime_error("cannot set the file-size limit");
    }
    struct Restore {
        const struct rlimit& old;
        void (*previous)(int);
        // The limit is lifted before the signal handler returns, so no write meets the low limit
        // with the default action in force.
        ~Restore() {
            ::setrlimit(RLIMIT_FSIZE, &old);
            std::signal(SIGXFSZ, previous);
        }
    } restore{old, previous};
    return run();
}

} // namespace hl::test
