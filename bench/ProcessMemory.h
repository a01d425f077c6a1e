// The process's peak resident memory, for benchmarks that report what a run takes.
#pragma once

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

} // namespace hl::bench
