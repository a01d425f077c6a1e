// The authored halftone resource pack of the print-data plug-in QM04HT and its nozzle-check
// pattern, written by tools/htgen into the bundle's Resources/ at build time.
//
// The pack agrees with the model's compiled print-mode table: one LUT-ID row per media code and
// resolution of that table (2 bits per dot, output type 9: C, M, Y, K, c, m, lk, ll), one
// colour LUT per media family and black ink, one dot-size table per resolution and the dither
// masks of every dot mode. Everything is computed from constants: the same bytes every build.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace hl::res {

struct PackFile {
    std::filesystem::path path; // relative to the bundle's Resources/
    std::vector<uint8_t> bytes;
};

// Ink order of the LUT entries: the byte position of each output plane's level in a LUT entry
// (planes in the order of output type 9). The kernels read the packed entry in this order.
inline constexpr int32_t kLutBytesOfPlane[8] = {0, 2, 4, 5, 1, 3, 6, 7};

// One LUT entry (eight ink bytes in LUT order) for an RGB colour; `matte` selects the matte
// black ink set. Exposed so that tests can check the separation without the engine.
void SeparateRgb(uint8_t r, uint8_t g, uint8_t b, bool matte, int32_t inkLimit, uint8_t out[8]);

// The resource numbers of the pack.
inline constexpr int32_t kLutIdText = 0;
inline constexpr int32_t kHalftoneId = 600;
inline constexpr int32_t kConfigResource = 991;

// Every file of the pack: HT/PK/Pyr<n>.bin and HT/MK/Pyr<n>.bin (photo and matte black), and
// NozzlePattern.prn.
std::vector<PackFile> QM04HalftonePack();

// The nozzle-check pattern: a raster stream of one staircase of nozzle lines per ink, ending in
// CR FF.
std::vector<uint8_t> NozzlePatternJob();

// Writes the pack below `resources`; an empty text, or the message of the first failure.
std::string WriteQM04HalftonePack(const std::filesystem::path& resources);

} // namespace hl::res
