// The data remover's report is read from a child process's standard output: any bytes must be
// refused or decoded, and a decoded report must encode back to exactly the bytes read.
#include "remover/RemoverReport.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A private copy of exactly the bytes given, so any over-read is caught.
    const std::vector<std::uint8_t> bytes(data, data + size);
    const auto report = hl::uninstall::DecodeRemoverReport(bytes);
    if (report.has_value() != (bytes.size() == hl::uninstall::kReportSize)) {
        std::abort();
    }
    if (report) {
        const auto again = hl::uninstall::EncodeRemoverReport(*report);
        if (!std::equal(again.begin(), again.end(), bytes.begin(), bytes.end())) {
            std::abort();
        }
    }
    return 0;
}
