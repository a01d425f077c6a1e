#include "htgen/QM15BundleSet.h"

#include "htgen/QM15ColourSet.h"
#include "mwgen/RufWeaves.h"

#include <array>
#include <cstdio>

namespace hl::res {

std::vector<uint8_t> RufNozzlePattern() {
    // The writer moves the paper to the pattern's length and leaves a page of ten rasters below:
    // four rows two rasters apart, each row every ink side by side (ink k from column k x 120),
    // a dash of 48 dots of the largest size shifted 16 columns to the right from row to row, so
    // that a missing nozzle leaves a gap in its row. Per row ESC ( v 2 units, then per ink
    // ESC ( $ the column, ESC i one uncompressed line of two bits per dot, CR.
    std::vector<uint8_t> job;
    auto put = [&](std::initializer_list<uint8_t> b) { job.insert(job.end(), b); };
    auto put32 = [&](uint32_t v) {
        put({uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
    };
    // The printer codes of the eight inks: C, M, Y, K, light cyan, light magenta, light black,
    // light-light black.
    constexpr std::array<uint8_t, 8> kColourCodes = {0x02, 0x01, 0x04, 0x00,
                                                     0x12, 0x11, 0x10, 0x30};
    constexpr uint8_t kDashBytes = 48 * 2 / 8;
    for (uint32_t row = 0; row < 4; ++row) {
        put({0x1B, '(', 'v', 4, 0});
        put32(2);
        for (size_t ink = 0; ink < kColourCodes.size(); ++ink) {
            put({0x1B, '(', '$', 4, 0});
            put32(uint32_t(ink) * 120 + row * 16);
            put({0x1B, 'i', kColourCodes[ink], 0, 2, kDashBytes, 0, 1, 0});
            job.insert(job.end(), size_t(kDashBytes), uint8_t(0xFF));
            put({0x0D});
        }
    }
    put({0x0D, 0x0C});
    return job;
}

std::vector<PackFile> QM15BundleFiles() {
    std::vector<PackFile> files = QM15Pack();
    for (auto& [number, bytes] : RufWeaveResources()) {
        char name[16];
        std::snprintf(name, sizeof name, "%x.bin", number);
        files.push_back({std::filesystem::path("MW") / name, std::move(bytes)});
    }
    files.push_back({"NozzlePattern.prn", RufNozzlePattern()});
    return files;
}

} // namespace hl::res
