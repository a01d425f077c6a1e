// The scratch folder of a fuzz target whose parser reads files by name.
//
// The folder is made once, inside the private temporary folder, and reused by every input. It
// is removed when the run ends normally (an exit handler) and also when it ends through a
// crash, a sanitizer report, a timeout or a kill: libFuzzer leaves those with _Exit, which runs
// no exit handlers, so a guardian process made here waits for the target to end and removes
// the folder then.
#pragma once

#include "foundation/SafeFiles.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace hl::fuzz {

inline std::filesystem::path& ScratchFolderPath() {
    static std::filesystem::path folder;
    return folder;
}

inline void RemoveScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(ScratchFolderPath(), ec);
}

// Ends the run, with a message that names what failed, when the scratch cannot be made or used
// (its folder removed by someone else meanwhile, the disk full): no input is at fault, so the
// target leaves with status 1 without the report of a crash and without keeping the input.
[[noreturn]] inline void ScratchFailed(std::string_view what, const std::filesystem::path& path,
                                       std::error_code ec) {
    std::fprintf(stderr, "fuzz target: %.*s %s failed: %s (was the scratch folder %s removed?)\n",
                 int(what.size()), what.data(), path.c_str(),
                 ec ? ec.message().c_str() : "unknown error", ScratchFolderPath().c_str());
    std::fflush(stderr);
    std::_Exit(1);
}
inline std::error_code LastScratchError() {
    return {errno, std::generic_category()};
}

// Makes the folder "<private temporary folder>/<name>-XXXXXX" and answers it; ends the run
// (ScratchFailed) when it cannot. Call from LLVMFuzzerInitialize, before any thread starts.
inline std::filesystem::path MakeScratchFolder(std::string_view name) {
    std::error_code ec;
    const std::filesystem::path base = PrivateTempFolder(ec);
    if (ec) {
        ScratchFailed("opening the private temporary folder", "", ec);
    }
    std::string folder = (base / (std::string(name) + "-XXXXXX")).string();
    if (::mkdtemp(folder.data()) == nullptr) {
        ScratchFailed("making", folder, LastScratchError());
    }
    ScratchFolderPath() = folder;

    // The guardian reads a pipe whose only writer is this process: end of file means it ended.
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        ScratchFailed("a pipe for the guardian of", folder, LastScratchError());
    }
    const pid_t guardian = ::fork();
    if (guardian < 0) {
        ScratchFailed("starting the guardian of", folder, LastScratchError());
    }
    if (guardian == 0) {
        // An interrupt of the whole run reaches the guardian too: it still waits for the end.
        std::signal(SIGINT, SIG_IGN);
        std::signal(SIGTERM, SIG_IGN);
        ::close(ends[1]);
        const int quiet = ::open("/dev/null", O_RDWR);
        for (int fd = 0; fd <= 2 && quiet >= 0; ++fd) {
            ::dup2(quiet, fd);
        }
        char byte = 0;
        while (::read(ends[0], &byte, 1) < 0 && errno == EINTR) {
        }
        RemoveScratchFolder();
        ::_exit(0);
    }
    ::close(ends[0]); // the writing end stays open, unused, until this process ends
    std::atexit(RemoveScratchFolder);
    return ScratchFolderPath();
}

// Writes the bytes as the file (replacing it); ends the run (ScratchFailed) when it cannot. The
// old file is removed rather than truncated: rewriting a truncated file makes some file systems
// flush it to disk at every close, which would slow each input down to a disk write.
inline void WriteScratchFile(const std::filesystem::path& file, std::span<const uint8_t> bytes) {
    ::unlink(file.c_str());
    UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd) {
        ScratchFailed("creating", file, LastScratchError());
    }
    if (const std::error_code ec = WriteAll(fd.get(), bytes)) {
        ScratchFailed("writing", file, ec);
    }
}

} // namespace hl::fuzz
