// The authored halftone resource pack of the generation-C print-data plug-ins QM13HT and QM14HT
// (the same pack in both bundles), written by tools/htgen at build time.
//
// The files are "Resources/Nob<n>.bin" below the bundle's Resources/ (n as at least three
// digits), read whole by the engine when it asks for resource n:
//  - 0: the LUT-ID table, one row for every colour-table key, bidirectional key, halftone
//    method and resolution the compiled print-mode table can ask for (output type 9, two bits
//    per dot at 720 x 720 and 1440 x 720, one at 2880 x 1440);
//  - one colour LUT per colour-table key (the key is the LUT's resource number), the matte
//    black ink set for the keys of black ink 1, each with its own total-ink limit and tone;
//  - 600: the first halftone resource, which has to arrive but is not read;
//  - 501, 502, 504: the dot-size tables of 720 x 720, 1440 x 720 and 2880 x 1440;
//  - 701 to 704: the dither masks of the dot modes 1x1, 2x1, 4x1 and 1x2;
//  - 991: the calibration configuration of the colour-identification calibration (eight
//    ID values per dot size, one row, three dot sizes);
//  - 901, 902, 904: the dot-rate resources the LUT-ID rows name, one per resolution.
// Everything is computed from constants: the same bytes every build.
#pragma once

#include "htgen/QM04HalftoneSet.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace hl::res {

// The name of resource n below the bundle's Resources/.
inline constexpr const char* kQM13ResourcePattern = "Resources/Nob%03d.bin";

// One colour table of the pack: its key (CMM_INFO word 8; also its LUT resource number), the
// black ink it prints with, its total-ink limit (sum of the eight levels, 0 to 8 x 255) and the
// tone of its grey axis.
struct QM13ColourTable {
    int32_t key;
    bool matte;
    int32_t inkLimit;
    double gamma;
};

// The colour tables, in key order.
const std::vector<QM13ColourTable>& QM13ColourTables();
// The resolutions (dot-size table, bits per dot) and the dot-rate resource of each.
struct QM13Resolution {
    PackResolution res;
    int32_t rateResource;
};
const std::vector<QM13Resolution>& QM13Resolutions();

// The resource numbers of the pack.
inline constexpr int32_t kQM13HalftoneResource = kHalftoneId;
inline constexpr int32_t kQM13Config = kConfigResource;

// The ID values the configuration expects with the colour-identification data: per dot size
// one block of eight values (one per ink), one row, three dot sizes.
inline constexpr int32_t kQM13IdValuesPerBlock = 8;
inline constexpr int32_t kQM13IdRows = 1;
inline constexpr int32_t kQM13IdDotSizes = 3;

// Every file of the pack.
std::vector<PackFile> QM13HalftonePack();

// Writes the pack below `resources` (the bundle's Resources/); an empty text, or the message of
// the first failure.
std::string WriteQM13HalftonePack(const std::filesystem::path& resources);

} // namespace hl::res
