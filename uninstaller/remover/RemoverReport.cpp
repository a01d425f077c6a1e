#include "remover/RemoverReport.h"

#include "foundation/SafeFiles.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <span>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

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

    // The report, then one byte more, so that an over-long one is seen; the rest
    // is read to the end all the same, so the child never blocks on a full pipe.
    // ReadAll answers io_error at the end of the output.
    std::array<std::uint8_t, kReportSize> bytes{};
    std::error_code ec = ReadAll(readEnd.get(), bytes);
    bool whole = !ec;
    std::uint8_t rest[256];
    if (whole && !(ec = ReadAll(readEnd.get(), std::span(rest, 1)))) {
        whole = false;
        do {
            ec = ReadAll(readEnd.get(), rest);
        } while (!ec);
    }
    if (ec != std::errc::io_error) {
        run.error = ec;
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

    run.report = whole ? DecodeRemoverReport(bytes) : std::nullopt;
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
