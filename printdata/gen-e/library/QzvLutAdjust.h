// The job's rewrite of a three-axis colour LUT: the resource's graph adjustments, the user's
// brightness, contrast, saturation, colour strengths and gamma, the extended gray table and the
// duty factor. Every adjustment that moves colours resamples the whole LUT by tetrahedral
// interpolation at each grid point's transformed input colour.
#pragma once

#include "gen-e/library/QzvMemory.h"
#include "gen-e/library/QzvRecords.h"

#include <array>
#include <cstdint>

namespace hl::genE {

inline constexpr int32_t kLogPrimes = 97; // the primes 2 .. 509

// round(5000 ln p) for the 97 primes from 2 to 509, in increasing order (computed once, in
// double precision).
const std::array<int32_t, kLogPrimes>& LogTable();
// About 5000 ln n for n >= 1 from the prime factors up to 509; a factor above 509 adds nothing.
int32_t log_int(int32_t n);

// Three tone curves, 256 levels each.
struct LUT_ADJUST_STRUCT_tag {
    int32_t red[256];
    int32_t green[256];
    int32_t blue[256];
};

enum class ConvertKind : int32_t { Adjustment = 1, Graph = 2 };

struct CONVERT_INFO_tag {
    ConvertKind kind;
    int32_t parameter; // Adjustment: saturation; Graph: the graph switch
    const void* table; // Adjustment: LUT_ADJUST_STRUCT_tag; Graph: GRAPH_STRUCT
};

void adjust_brightness(int32_t* curve, int32_t value);
void adjust_contrast(int32_t* curve, int32_t value);
// The gamma offset p(i) - i of exponent gamma / target (0 when they are equal) and the three
// strengths, added to the curves at each index and clamped to 0..255.
void adjust_rgb_strength_gamma(LUT_ADJUST_STRUCT_tag* curves, int32_t red, int32_t green,
                               int32_t blue, int32_t gamma, int32_t target_gamma);
// The gamma curve p(i) for exponent gamma / target, within one level of 255 (i / 255)^exponent.
int32_t gamma_level(int32_t level, int32_t gamma, int32_t target_gamma);
// Writes a whole new LUT of n1 x n2 x n3 entries: each grid point's input colour is transformed
// by the conversion and the old LUT sampled there. The grids must rise strictly (QZVCheckLutGrid).
void convert_lut_color3d(uint8_t* out, const uint8_t* old, const CONVERT_INFO_tag& conversion,
                         const uint8_t* grid1, const uint8_t* grid2, const uint8_t* grid3,
                         int32_t n1, int32_t n2, int32_t n3, int32_t channels);
// Samples a LUT at (x, y, z) by tetrahedral interpolation in units of the axis-1 cell.
void sample_lut3d(uint8_t* values, const uint8_t* lut, const uint8_t* const grids[3],
                  const int32_t counts[3], int32_t channels, int32_t x, int32_t y, int32_t z);
// 0 when the LUT's grids have 2 to 64 points rising strictly from 0 to 255, its channel count is
// 1..16 and it has data; else kQzvBadLut.
int32_t QZVCheckLutGrid(const LutInfo* lut);

// kQzvBadLut for a LUT kind other than 3 or 4, a bad grid, a duty factor with an encoding kind
// above 1 or an extended gray encoding other than 0 or 1; kQzvBadParameter for an adjustment or
// gamma out of range; kQzvBadArgument for a graph intent without a graph record; memory codes.
int32_t QZVCmAdjustLut(LutInfo* lut, const ADJUST_INFO* adjust, int32_t duty_factor,
                       int32_t clear_ink, MemManageBlock* manager);

} // namespace hl::genE
