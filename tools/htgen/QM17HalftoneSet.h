// The generation-E halftone resource set of QM17HT ("HT/Rufe%03d.bin", packed): the print-mode
// table of resource 0, one colour LUT per media family, one dot-size table and one rate resource
// per resolution, the dot-size configuration (991), the UBEC matrix and its offsets. The
// print-mode rows cover output type 9 (eight inks), halftone method 1 (UBEC), two bits per dot,
// the line-B keys 1 to 4 (plain, matte, photo and proofing papers), the modes 0 to 4 and the
// resolutions 720 x 720, 1440 x 720 and 2880 x 1440; every row names the resources below.
// The monochrome-photo rows (mode 7, "mono", for each halftone name, media key 1 to 3 and
// 720 or 1440 x 720) name the tone LUT, its dot-size table, the dither matrix and the offsets.
// Computed from constants: the same bytes every build.
#pragma once

#include "htgen/QM04HalftoneSet.h"
#include "reswriter/LutWriter.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace hl::res {

// The photo papers' LUT (and the plain-paper rows'); the other families' follow in QM17Families.
inline constexpr int32_t kQM17Lut = 100;
// The 720 x 720 dot-size table and rate resource; the others follow in QM17Resolutions.
inline constexpr int32_t kQM17Smb = 500;
inline constexpr int32_t kQM17Rate = 900;
inline constexpr int32_t kQM17Ubec = 700;
inline constexpr int32_t kQM17Offsets = 701;
inline constexpr int32_t kQM17UbecWidth = 64;
inline constexpr int32_t kQM17UbecHeight = 32;
inline constexpr int32_t kQM17Config = kConfigResource; // 991

// The values of a job that select the rows, besides media key and resolution.
inline constexpr int32_t kQM17Method = 1;     // HT_INFO word 0: "ubec", word 1 of line A
inline constexpr int32_t kQM17SubType = 0;    // CMM_INFO word 7
inline constexpr int32_t kQM17BitsPerDot = 2; // HT_INFO word 6
inline constexpr int32_t kQM17OutputType = 9; // eight inks
inline constexpr int32_t kQM17Modes = 5;      // line C: std natural graph photo vivid

// A media family: its line-B key (CMM_INFO word 8), its name there, its LUT, its black ink and
// the total ink limit and grey-axis tone of its LUT.
struct QM17Family {
    int32_t key;
    const char* name;
    int32_t lut;
    bool matte;
    int32_t inkLimit;
    double gamma;
};
std::span<const QM17Family> QM17Families();

// A resolution of the rows with its dot-size table, its rate resource and the relative dot
// volume. The rows' first name is "0K" (black-ink code 0: the model changes its black ink by
// cleaning) and their second name, which keys the configuration's slot, the family's name.
struct QM17Resolution {
    int32_t h, v;
    int32_t smb;
    int32_t rate;
    int32_t dotScale;
};
std::span<const QM17Resolution> QM17Resolutions();

// The colour codes of the LUT's eight channels in node byte order: channel c reaches the ink
// buffer k for which the ink-direct order (0, 2, 4, 5, 1, 3, 6, 7) names c, so that the output
// colours of type 9 (C, M, Y, K, LC, LM, LK, LLK) each get their ink.
inline constexpr std::array<uint8_t, 8> kQM17LutInkCodes = {1, 4, 2, 5, 3, 0, 7, 11};
// The output colours of type 9 in plane order, as the rate resources and the configuration
// name them.
inline constexpr std::array<uint8_t, 8> kQM17PlaneCodes = {1, 2, 3, 0, 4, 5, 7, 11};
inline constexpr int32_t kQM17IdDotSizes = 3;
// The ID value at which the dot rates are the nominal ones (rate 1.0).
inline constexpr int32_t kQM17NominalId = 50;
inline constexpr int32_t kQM17ToneLut = 110;
inline constexpr int32_t kQM17MonoSmb = 510;
inline constexpr int32_t kQM17Dither = 710;
inline constexpr int32_t kQM17DitherSize = 64;

// The resources, unpacked.
std::vector<uint8_t> QM17PrintModeText();
// The family's LUT: 17 points per axis from RGB to the eight inks of output type 9 (channels
// in kQM17LutInkCodes order, the separation of the authored eight-ink sets), the eight inks of a
// node adding up to at most the family's limit, with its "encd" block and its grey axis as the
// gray table; and the same LUT before it is written.
std::vector<uint8_t> QM17ColourLut(const QM17Family& family);
Lut2 QM17ColourLut2(const QM17Family& family);
// The LUT kQM17Lut (the photo papers' and the plain-paper rows').
std::vector<uint8_t> QM17ColourLut();
Lut2 QM17ColourLut2();
std::vector<uint8_t> QM17DotSizeResource(const QM17Resolution& resolution);
// The 720 x 720 table.
std::vector<uint8_t> QM17DotSizeResource();
std::vector<uint8_t> QM17RateResource(const QM17Resolution& resolution);
std::vector<uint8_t> QM17ConfigResource();
// The dot-size table of the monochrome-photo rows: version 5 (256 steps, which that path spreads
// over its 511), the three dot sizes of QM17DotSizeResource's table for every ink of output type 9.
std::vector<uint8_t> QM17MonoDotSizeResource();
// The tone LUT of the monochrome-photo rows: 256 gray levels (0 black) to the eight inks of
// output type 9 in the LUT's ink order (C, LC, M, LM, Y, K, LK, LLK), on the scale 65280: the
// light-light black carries the highlights, the light black the middle tones, the black the shadows, and the colour inks a
// trace that keeps the gray neutral; target gamma 2.2, ink-limit item 20.
std::vector<uint8_t> QM17ToneLut();
// The ordered dither matrix of the monochrome-photo rows: 64 x 64 values of a recursive
// (Bayer) order on the scale 4080.
std::vector<uint8_t> QM17DitherResource();
std::vector<uint8_t> QM17UbecResource();
std::vector<uint8_t> QM17OffsetResource();

// The packed files of the set.
std::vector<PackFile> QM17HalftoneFiles();

} // namespace hl::res
