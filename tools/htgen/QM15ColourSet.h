// The colour half of the authored resource set of the generation-D print-data plug-in QM15HT:
// what its colour management (printdata/gen-d/colour) reads. The files are
// "HT/PK/Ruf<n>.bin" (photo black) and "HT/MK/Ruf<n>.bin" (matte black) below the bundle's
// Resources/ (n as three digits), read whole when the engine asks for resource n. Each folder is
// a whole set; they differ in their LUTs' black ink and their rows' ink-set text.
//
// The rows cover every print mode of the plug-in's compiled table: halftone method 3 ("HT_FINE",
// the fourth name of list A), document kind 0, sub-type 0, two bits per dot, output type 9
// (eight inks), each colour-management media number at each of its resolutions:
//  - 0: the LUT-ID table (version 521: source-profile, SMB-ID, ink-set and ubec columns);
//  - 400: the source profile of the glossy papers' rows: an identity RGB profile (lut16Type,
//    17 points) with its private grid tag ("grdi", the LUT's own 17 levels) and gray-enable tag
//    ("iptg": the gray axis rebuilt on its own, the extra gray table kept);
//  - one LUT per media family (tagged format '5', 17 points, the eight inks in the order the UBEC
//    kernels read them, "encd" block);
//  - 502, 503, 504: the dot-size tables of 1440 x 720, 1440 x 1440 and 2880 x 1440;
//  - 600: the halftone resource every row names (HT-ID), which the colour management never reads;
//  - 701 to 703: the UBEC dither mask, extra table and dither offsets the rows name (the halftone
//    half of the set); no temporary resource (-1);
//  - 902, 903, 904: the dot-rate resources of the dot-size calibration, one per resolution (the
//    rows' calibration column);
//  - 980, 990: the ink order and the ID data of the ink-ID conversion;
//  - 991: the calibration configuration (eight ID values per dot size, one row, three sizes).
// Everything is computed from constants: the same bytes every build.
#pragma once

#include "htgen/QM04HalftoneSet.h"
#include "htgen/QM15UbecSet.h"

#include <array>
#include <cstdint>
#include <vector>

namespace hl::res {

inline constexpr const char* kQM15PhotoPattern = "HT/PK/Ruf%03d.bin";
inline constexpr const char* kQM15MattePattern = "HT/MK/Ruf%03d.bin";

// One media family: the colour-management media numbers of its print modes, its LUT, its total
// ink limit, the tone of its grey axis and whether its rows name the source profile.
struct QM15ColourTable {
    std::vector<int32_t> media;
    int32_t lut;
    int32_t inkLimit;
    double gamma;
    bool profile;
};
const std::vector<QM15ColourTable>& QM15ColourTables();

// A resolution of the print modes with its dot-size table and dot-rate resource.
struct QM15Resolution {
    int32_t h, v;
    int32_t smb;
    int32_t rateResource;
    int32_t dotScale; // relative dot volume (percent)
};
const std::vector<QM15Resolution>& QM15Resolutions();
// Whether the print-mode table offers the media number at the resolution.
bool QM15Offers(int32_t media, int32_t h, int32_t v);

// The values of the job that select the rows, besides media number and resolution.
inline constexpr int32_t kQM15Method = 3;     // HT_INFO word 0
inline constexpr int32_t kQM15SubType = 0;    // CMM_INFO word 7
inline constexpr int32_t kQM15BitsPerDot = 2; // HT_INFO word 6
inline constexpr int32_t kQM15OutputType = 9; // eight inks

inline constexpr int32_t kQM15SourceProfile = 400;
inline constexpr int32_t kQM15HalftoneResource = kHalftoneId;  // 600
inline constexpr int32_t kQM15UbecDither = kQM15UbecMask;      // 701
inline constexpr int32_t kQM15UbecExtraTable = kQM15UbecExtra; // 702
// kQM15UbecOffsets (703) is the UBEC half's.
inline constexpr int32_t kQM15InkOrder = 980;
inline constexpr int32_t kQM15IdData = 990;
inline constexpr int32_t kQM15Config = kConfigResource; // 991

// The colour codes of the LUT's eight channels in node byte order: the order in which the
// halftone set-up packs a node into two words that the UBEC kernels read back by ink slot.
inline constexpr std::array<uint8_t, 8> kQM15LutInkCodes = {1, 4, 2, 5, 3, 0, 7, 11};
// The colour-identification data the configuration expects: per dot size one block of eight
// values (one per ink of output type 9, in plane order), one row, three dot sizes.
inline constexpr std::array<uint8_t, 8> kQM15PlaneCodes = {1, 2, 3, 0, 4, 5, 7, 11};
inline constexpr int32_t kQM15IdDotSizes = 3;
// The ID value at which the dot rates are the nominal ones (rate 1.0).
inline constexpr int32_t kQM15NominalId = 50;

// The colour files of one folder's set (matte: the "MK" folder), as they stand.
std::vector<PackFile> QM15ColourFiles(bool matte);
// The whole pack: both folders' colour files and the UBEC half (QM15UbecSet.h).
std::vector<PackFile> QM15Pack();

} // namespace hl::res
