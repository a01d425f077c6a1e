// Pins every thread of the process to one processor while it lives and gives each thread its
// mask back after, so that a benchmark's one-processor case can run in the same program run as
// its cases on all processors. Threads started meanwhile inherit the pinned mask; they get the
// mask the pinning thread had.
#pragma once

#include <dirent.h>
#include <sched.h>
#include <sys/types.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace hl::bench {

// The processor that HL_BENCH_ONE_CPU names, or -1 when it is unset or not a number.
inline int OneProcessorFromEnvironment() {
    const char* text = std::getenv("HL_BENCH_ONE_CPU");
    if (text == nullptr || *text == 0) {
        return -1;
    }
    char* end = nullptr;
    const long cpu = std::strtol(text, &end, 10);
    return *end == 0 && cpu >= 0 && cpu < CPU_SETSIZE ? int(cpu) : -1;
}

class OneProcessor {
public:
    // Pins nothing when `cpu` is negative.
    explicit OneProcessor(int cpu) {
        if (cpu < 0) {
            return;
        }
        if (sched_getaffinity(0, sizeof m_own, &m_own) != 0) {
            return;
        }
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        for (const pid_t tid : Threads()) {
            cpu_set_t before;
            if (sched_getaffinity(tid, sizeof before, &before) == 0 &&
                sched_setaffinity(tid, sizeof one, &one) == 0) {
                m_masks.emplace_back(tid, before);
            }
        }
    }
    ~OneProcessor() {
        if (m_masks.empty()) {
            return;
        }
        for (const pid_t tid : Threads()) {
            const cpu_set_t* mask = &m_own;
            for (const auto& [pinned, before] : m_masks) {
                if (pinned == tid) {
                    mask = &before;
                }
            }
            sched_setaffinity(tid, sizeof *mask, mask);
        }
    }
    OneProcessor(const OneProcessor&) = delete;
    OneProcessor& operator=(const OneProcessor&) = delete;

    bool pinned() const { return !m_masks.empty(); }

private:
    static std::vector<pid_t> Threads() {
        std::vector<pid_t> out;
        if (DIR* dir = ::opendir("/proc/self/task")) {
            while (const dirent* e = ::readdir(dir)) {
                if (e->d_name[0] != '.') {
                    out.push_back(pid_t(std::atoi(e->d_name)));
                }
            }
            ::closedir(dir);
        }
        return out;
    }

    cpu_set_t m_own{};
    std::vector<std::pair<pid_t, cpu_set_t>> m_masks;
};

} // namespace hl::bench
