// The authored halftone resource set of the generation-A print-data plug-in QM01HT, written by
// tools/htgen at build time, packed (what a bundle carries) and uncompressed (the same content
// readable as it stands).
//
// The files are "HT/KitE<n>.bin" below the bundle's Resources/ (n as at least three digits),
// read whole by the engine when it asks for resource n. The colour management of
// printdata/gen-a/colour sets up over it for every colour-table key, colour-management sub-type
// (0, 1), halftone method (1 dither, 3 fine), resolution and bits per dot (1, 2) below; ten-ink
// output (output type 16: C, M, Y, K, c, m, lk, llk and two unused planes, codes 14 and 15):
//  - 0: the LUT-ID table (version 520), one row per combination;
//  - 400: the source profile of the photo papers' rows (an identity RGB profile);
//  - one colour LUT per colour-table key (tagged format, ten outputs, "encd" block);
//  - 501, 502, 504: the dot-size tables of 720 x 720, 1440 x 720 and 2880 x 1440;
//  - 600: the first halftone resource, which has to arrive but is not read;
//  - 701 to 704: the dither masks of the dot modes 1x1, 2x1, 4x1 and 1x2 (every row leaves the
//    dither-matrix column at -1, so the halftone engine takes the mask of its dot mode);
//  - 705: the dither offsets every row names (one record per plane of the ten);
//    masks and offsets are generation A's one dither set (htgen/GenADitherSet.h);
//  - 901, 902, 904: the dot-rate resources of the colour-identification calibration, one per
//    resolution (the rows' calibration column);
//  - 980, 990: the ink order and the ink-conversion data of the ink-ID conversion;
//  - 991: the calibration configuration (ten ID values per dot size, one row, three dot sizes).
// The ink-ID conversion's rank table would be the row's calibration resource too, which is the
// dot-rate resource here: the set serves the colour-identification calibration and the
// calibration record, not an ink-ID conversion with printer IDs (option tag 512).
// Everything is computed from constants: the same bytes every build.
#pragma once

#include "htgen/GenADitherSet.h"
#include "htgen/QM04HalftoneSet.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace hl::res {

// The name of resource n below the bundle's Resources/ (the plug-in's "/HT/KitE%3.3d.bin").
inline constexpr const char* kQM01ResourcePattern = "HT/KitE%03d.bin";

// The colour-management sub-types of the print modes (CMM_INFO cm_sub_type): the semigloss
// class holds the photo papers (sub-type 0) and the matte papers (sub-type 1), each with a table
// of its own; the other classes have one table for both.
inline constexpr int32_t kQM01PhotoPapers = 0, kQM01MattePapers = 1;
inline constexpr int32_t kQM01EverySubType = -1;

// One colour table: its key (CMM_INFO media_type, the print-mode row's media class), the
// sub-type it serves (kQM01EverySubType: both), its LUT resource, the black ink it prints with,
// its total-ink limit (sum of the eight levels), the tone of its grey axis, whether its rows go
// up to 2880 x 1440 and whether they name the source profile.
struct QM01ColourTable {
    int32_t key;
    int32_t subType;
    int32_t lut;
    bool matte;
    int32_t inkLimit;
    double gamma;
    bool superFine;
    bool profile;
};
// The keys are the media classes of the print modes ("PrintSettings.ini", third column), which
// the job controller hands on as CMM_INFO media_type: glossy, semigloss (the semigloss and luster
// papers, and by sub-type 1 the matte and fine art papers) and plain paper, each one table
// whatever the black ink.
inline constexpr int32_t kQM01Glossy = 144, kQM01Semigloss = 124, kQM01Plain = 107;
const std::vector<QM01ColourTable>& QM01ColourTables();

struct QM01Resolution {
    PackResolution res;
    int32_t rateResource;
};
const std::vector<QM01Resolution>& QM01Resolutions();

// The values the LUT-ID rows are selected by, besides key and resolution.
inline constexpr int32_t kQM01SubTypes[] = {kQM01PhotoPapers, kQM01MattePapers};
inline constexpr int32_t kQM01Methods[] = {1, 3};      // HT_INFO ht_type
inline constexpr int32_t kQM01BitsPerDot[] = {1, 2};   // HT_INFO output_bit_per_color
inline constexpr int32_t kQM01ColourClass = 0;         // CMM_INFO color_mode ("DOC0")
inline constexpr int32_t kQM01OutputType = 16;         // ten inks

inline constexpr int32_t kQM01SourceProfile = 400;
inline constexpr int32_t kQM01HalftoneResource = kHalftoneId;
inline constexpr int32_t kQM01DitherOffsets = kGenADitherOffset;
inline constexpr int32_t kQM01InkOrder = 980;
inline constexpr int32_t kQM01InkConversion = 990;
inline constexpr int32_t kQM01Config = kConfigResource;

// The colour codes of the ten outputs, in the order of output type 16.
inline constexpr uint8_t kQM01InkCodes[10] = {1, 2, 3, 0, 4, 5, 7, 11, 14, 15};
// The colour-identification data the configuration expects: per dot size one block of ten
// values (one per output), one row, three dot sizes.
inline constexpr int32_t kQM01IdValuesPerBlock = 10;
inline constexpr int32_t kQM01IdRows = 1;
inline constexpr int32_t kQM01IdDotSizes = 3;

// Every file of the set, packed or as it stands (the LUT-ID text is never packed).
std::vector<PackFile> QM01HalftonePack(bool packed = true);

} // namespace hl::res
