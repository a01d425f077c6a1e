// A benchmark run's private folder for the files it makes (charts, jobs).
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

} // namespace hl::bench
