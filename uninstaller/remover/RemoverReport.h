// The data remover's report on its standard output, and the running of the
// remover as a child process that reads it.
//
// The report is 8 bytes: the remover's process id, written before any work,
// then its result (0 success, 1 failure), each a 4-byte integer in the
// machine's own byte order, each written at once. The exit status equals the
// result.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <sys/types.h>
#include <system_error>

namespace hl::uninstall {

inline constexpr std::size_t kReportProcessId = 0; // int32, native order
inline constexpr std::size_t kReportResult = 4;    // int32, native order: 0 or 1
inline constexpr std::size_t kReportSize = 8;

inline constexpr std::int32_t kRemoverSucceeded = 0;
inline constexpr std::int32_t kRemoverFailed = 1;

// Writes the 4 bytes of the value to the standard output, unbuffered, so the
// reader has each number as soon as it is known. False when it could not be
// written (the reader went away).
bool SendResult(std::int32_t value);

struct RemoverReport {
    std::int32_t processId = 0;
    std::int32_t result = 0;
};

std::array<std::uint8_t, kReportSize> EncodeRemoverReport(const RemoverReport& report);
// None unless exactly 8 bytes.
std::optional<RemoverReport> DecodeRemoverReport(std::span<const std::uint8_t> bytes);

enum class RemoverOutcome {
    Removed,       // the remover reported success
    NotAllRemoved, // the remover ran and reported failure
    NotRun,        // the remover could not be started
    BadReport,     // no report, a short or long one, a foreign process id, a
                   // result other than 0 or 1, or an exit status that differs
};

struct RemoverRun {
    RemoverOutcome outcome = RemoverOutcome::NotRun;
    pid_t childId = -1;
    std::optional<RemoverReport> report;
    std::error_code error; // why it could not be started or read
};

// Runs the remover program at the path as a child process with the caller's
// environment, reads its report from its standard output (at most a few bytes
// are kept; anything beyond 8 makes the report bad), waits for it to end and
// checks the report against the child: its process id, a result of 0 or 1,
// and an exit status equal to the result. Blocks until the child has ended.
RemoverRun RunDataRemover(const std::filesystem::path& program);

} // namespace hl::uninstall
