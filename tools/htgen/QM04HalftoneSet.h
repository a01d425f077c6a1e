// The authored halftone resource pack of the print-data plug-in QM04HT and its nozzle-check
// pattern, written by tools/htgen into the bundle's Resources/ at build time.
//
// The pack agrees with the model's compiled print-mode table: one LUT-ID row per media code and
// resolution of that table (2 bits per dot, output type 9: C, M, Y, K, c, m, lk, ll), one
// colour LUT per media family and black ink, one dot-size table per resolution and the dither
// masks of every dot mode. Everything is computed from constants: the same bytes every build.
#pragma once

#include "reswriter/DotSizeWriter.h"
#include "reswriter/PackWriter.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace hl::res {

struct Lut2; // reswriter/LutWriter.h

struct PackFile {
    std::filesystem::path path; // relative to the bundle's Resources/
    std::vector<uint8_t> bytes;
};

// Ink order of the LUT entries: the byte position of each output plane's level in a LUT entry
// (planes in the order of output type 9). The kernels read the packed entry in this order.
inline constexpr int32_t kLutBytesOfPlane[8] = {0, 2, 4, 5, 1, 3, 6, 7};

// One LUT entry (eight ink bytes in LUT order) for an RGB colour; `matte` selects the matte
// black ink set. Without light blacks (a six-ink model) the grey is printed with black alone and
// the two light-black bytes stay 0. Exposed so that tests can check the separation without the
// engine.
void SeparateRgb(uint8_t r, uint8_t g, uint8_t b, bool matte, int32_t inkLimit, uint8_t out[8],
                 bool lightBlacks = true);

// What a pack is made of: the media families (each with its LUT), the resolutions (each with its
// dot-size table and the bits per dot of its rows), and the ink sets written (folder, file-name
// pattern with one "%03d", matte black or not).
struct MediaFamily {
    std::vector<int32_t> codes; // the media codes of the LUT-ID rows
    int32_t lut;                // LUT resource number (the LUT id; below 1000, so its base is 0)
    int32_t inkLimit;           // largest sum of the eight ink levels of one colour, 0 to 8 x 255
    double gamma;               // tone of the grey axis: ink = level ^ gamma
};
struct PackResolution {
    int32_t h, v;
    int32_t smb;      // dot-size table resource
    int32_t dotScale; // relative dot volume of the resolution (percent)
    int32_t outBit = 2;
};
struct InkSet {
    std::filesystem::path folder;
    const char* namePattern; // a constant with one "%03d"
    bool matte;
};
struct PackSpec {
    std::vector<MediaFamily> families;
    std::vector<PackResolution> resolutions;
    std::vector<InkSet> sets;
    bool lightBlacks = true;
    const char* microName = "QM04MW";
};

// The resource files of a pack (no nozzle pattern).
std::vector<PackFile> HalftonePack(const PackSpec& spec);
// Writes files below `resources`; an empty text, or the message of the first failure.
std::string WritePackFiles(const std::filesystem::path& resources,
                           const std::vector<PackFile>& files);

// Pieces of the pack that the model's other sets and the packs of other models reuse.
// The format-2 LUT of one media family and black ink (17 points per axis, the eight inks in LUT
// order, the total ink limited to the family's limit).
std::vector<uint8_t> ColourLut(bool matte, const MediaFamily& f, bool lightBlacks);
// The same LUT before it is written.
Lut2 ColourLut2(bool matte, const MediaFamily& f, bool lightBlacks);
// Dot rates of a resolution over `levels` levels (the last one full coverage).
DotRateTable DotRates(const PackResolution& res, int32_t levels = 256);
// An ordered dither matrix (version 2, paired rows) of w x h values on the 4080 scale, with
// plane start positions that depend on `seed`.
std::vector<uint8_t> DitherMask(int32_t w, int32_t h, int32_t seed);
// Packs a resource (the colour tables plane by plane); the raw bytes when packing fails.
std::vector<uint8_t> Packed(const std::vector<uint8_t>& raw,
                            PackLayout layout = PackLayout::Plain);
// A file name from a pattern with one "%03d".
std::string NumberedName(const char* pattern, int32_t n);

// The resource numbers of the pack.
inline constexpr int32_t kLutIdText = 0;
inline constexpr int32_t kHalftoneId = 600;
inline constexpr int32_t kConfigResource = 991;
// The dither masks by dot mode: 1x1, 2x1, 4x1, 1x2.
inline constexpr int32_t kMask1x1 = 701, kMask2x1 = 702, kMask4x1 = 703, kMask1x2 = 704;

// Every file of the pack: HT/PK/Pyr<n>.bin and HT/MK/Pyr<n>.bin (photo and matte black), the
// monochrome-photo set HT/MO/Pyr<n>.bin (QM04MonoPhotoSet.h), and NozzlePattern.prn.
std::vector<PackFile> QM04HalftonePack();

// The nozzle-check pattern for pages of `bitsPerDot` bits per dot (1 or 2): a raster stream of
// one staircase of nozzle lines per ink, ending in CR FF. It is appended whole after a page's
// raster and prints in that page's units and raster resolution (it sends no ESC ( D), in the
// colour codes of the raster table of the eight-ink models.
std::vector<uint8_t> NozzlePatternJob(int32_t bitsPerDot = 2);

// Writes the pack below `resources`; an empty text, or the message of the first failure.
std::string WriteQM04HalftonePack(const std::filesystem::path& resources);

} // namespace hl::res
