// The process's peak resident memory and processor time, and the host's load, for benchmarks that
// report what a run takes.
#pragma once

#include <ctime>
#include <fstream>
#include <string>

namespace hl::bench {

// The process's peak resident memory in KiB (VmHWM); -1 when it cannot be read.
inline long PeakKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

// Resets the peak to the current resident size.
inline void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The processor time the process has used, every thread's together (user and system), in
// seconds.
inline double ProcessCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The host's one-minute load average (the first field of /proc/loadavg); -1 when it cannot be
// read. Benchmarks report it beside their figures: on a shared host only same-run ratios hold,
// and a round's load tells which rounds ran quiet.
inline double HostLoad() {
    std::ifstream loadavg("/proc/loadavg");
    double load = -1;
    return loadavg >> load ? load : -1;
}

} // namespace hl::bench
