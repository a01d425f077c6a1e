#include "remover/RemoverReport.h"

#include "foundation/SafeFiles.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace hl::uninstall {
namespace {

void StoreNative32(std::uint8_t* p, std::int32_t v) {
    std::memcpy(p, &v, sizeof v);
}
std::int32_t LoadNative32(const std::uint8_t* p) {
    std::int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::error_code LastError() {
    return {errno, std::generic_category()};
}

} // namespace

bool SendResult(std::int32_t value) {
    std::uint8_t bytes[4];
    StoreNative32(bytes, value);
    return !WriteAll(STDOUT_FILENO, bytes);
}

std::array<std::uint8_t, kReportSize> EncodeRemoverReport(const RemoverReport& report) {
    std::array<std::uint8_t, kReportSize> bytes{};
    StoreNative32(bytes.data() + kReportProcessId, report.processId);
    StoreNative32(bytes.data() + kReportResult, report.result);
    return bytes;
}

std::optional<RemoverReport> DecodeRemoverReport(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != kReportSize) {
        return std::nullopt;
    }
    return RemoverReport{LoadNative32(bytes.data() + kReportProcessId),
                         LoadNative32(bytes.data() + kReportResult)};
}

RemoverRun RunDataRemover(const std::filesystem::path& program) {
    RemoverRun run;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        run.error = LastError();
        return run;
    }
    UniqueFd readEnd(pipeFds[0]);
    UniqueFd writeEnd(pipeFds[1]);

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the pipe (dup2 clears close-on-exec).
    ::posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), STDOUT_FILENO);
    const std::string path = program.string();
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    pid_t child = -1;
    const int spawnError = ::posix_spawn(&child, path.c_str(), &actions, nullptr, argv, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    writeEnd.reset();
    if (spawnError != 0) {
        run.error = {spawnError, std::generic_category()};
        return run;
    }
    run.childId = child;

    // Keep one byte more than a report, so an over-long one is seen; read to
    // the end all the same, so the child never blocks on a full pipe.
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[256];
    for (;;) {
        const ssize_t n = ::read(readEnd.get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            run.error = LastError();
            break;
        }
        if (n == 0) {
            break;
        }
        const std::size_t keep = std::min(
            static_cast<std::size_t>(n), kReportSize + 1 - std::min(bytes.size(), kReportSize + 1));
        bytes.insert(bytes.end(), chunk, chunk + keep);
    }
    readEnd.reset();

    int status = 0;
    pid_t waited;
    do {
        waited = ::waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited != child) {
        run.error = LastError();
        run.outcome = RemoverOutcome::BadReport;
        return run;
    }

    run.report = DecodeRemoverReport(bytes);
    const bool exited = WIFEXITED(status);
    if (!run.report || run.report->processId != child ||
        (run.report->result != kRemoverSucceeded && run.report->result != kRemoverFailed) ||
        !exited || WEXITSTATUS(status) != run.report->result) {
        run.outcome = RemoverOutcome::BadReport;
        return run;
    }
    run.outcome = run.report->result == kRemoverSucceeded ? RemoverOutcome::Removed
                                                          : RemoverOutcome::NotAllRemoved;
    return run;
}

} // namespace hl::uninstall
