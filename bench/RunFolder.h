// A benchmark run's private folder for the files it makes (charts, jobs), and the job file's
// removal before each job.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace hl::bench {

namespace detail {
inline std::filesystem::path& MadeRunFolder() {
    static std::filesystem::path folder;
    return folder;
}
} // namespace detail

// The folder "/tmp/<prefix>-XXXXXX", made (mode 0700, unpredictable name) on first use and
// removed with everything in it when the run ends; a run that cannot make it stops.
inline const std::filesystem::path& RunFolder(const char* prefix) {
    static const bool made = [prefix] {
        std::string name = std::string("/tmp/") + prefix + "-XXXXXX";
        if (::mkdtemp(name.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        detail::MadeRunFolder() = name;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(detail::MadeRunFolder(), ec);
        });
        return true;
    }();
    (void)made;
    return detail::MadeRunFolder();
}

// Removes the job file of the run's previous job, as the application does before every job: the
// new job never replaces a file (a rename over one makes ext4 write the data out at once).
inline void RemoveEarlierJob(const std::filesystem::path& job) {
    std::error_code ec;
    std::filesystem::remove(job, ec);
}

} // namespace hl::bench
