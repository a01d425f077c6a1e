// The UBEC band kernels, one per ink count: they turn one band of one or two printer lines into a
// pixel word per ink and 2 x 2 group of dots (colour separation through the LUT with a little
// noise, per-ink tone tables with random rounding, edge-preserving sampling) and then halftone
// every ink with the ink halftone of Ubec.h.
#pragma once

#include "common/Mt19937.h"
#include "ubec/Ubec.h"

#include <cstdint>

namespace hl::ubec {

// The kernels' random sources: the Mersenne twister that seeds each band, and two 32-bit words
// with their bit positions that run on across bands.
struct UbecRandom {
    pd::MT_STRUCT_tag mt;
    uint32_t rand_word[2];
    int32_t rand_bits[2];
};

// Seeds the twister with kMtReferenceKey and restarts both words (27428237 and 34174285, bit
// positions 32): at set-up and at every page end, so every page starts from the same state.
void init_halftone_rand(UbecRandom* rand);
// The seed of one band: the next twister output, multiplied by 17 less 1 while below 2^24.
uint32_t init_rand_num(pd::MT_STRUCT_tag* mt);

// Output kinds of a band.
inline constexpr int32_t kUbecOutOneBit = 1;
inline constexpr int32_t kUbecOutTwoBit = 2;
inline constexpr int32_t kUbecOutFiveSizes = 34; // four inks: two of them in low and high planes

// Horizontal input steps: each row lists, per cell pair, how the pair samples the input
// (2: two pixels, next pair two on; 3: two pixels, one on; 0, 1: one pixel, 0 or 1 on), cycling.
inline constexpr int32_t kUbecStepFourPixels = -1; // every pair from four pixels (the darker)
struct UbecStepRow {
    int32_t kind;
    int32_t steps[8];
    int32_t count;
};
// The row of an input-step kind; null for kUbecStepFourPixels and kinds without a row.
const UbecStepRow* ubec_input_step_row(int32_t kind);

// The byte of a little-endian LUT entry that each ink slot reads: four inks (4-byte entries),
// six inks and seven or eight inks (8-byte entries; seven read the first seven).
inline constexpr int32_t kUbecSlotByte4[4] = {0, 3, 2, 1};
inline constexpr int32_t kUbecSlotByte6[6] = {7, 3, 1, 6, 2, 0};
inline constexpr int32_t kUbecSlotByte8[8] = {7, 3, 1, 6, 2, 0, 5, 4};
// The pixel buffer (UbecBand::pix_buf index) of each ink slot: slots 1, 2, 3, 0 print on planes
// 0 to 3, slots 4 to 7 on planes 4 to 7.
inline constexpr int32_t kUbecSlotBuffer[8] = {3, 0, 1, 2, 4, 5, 6, 7};

// One band: everything a kernel reads and writes. With P = (width + 1) / 2 cell pairs, the caller
// provides P words in each pix_buf the kernel uses, P / 32 + 1 words of edge_buf, and input lines
// of as many pixels as the step row reads (at most 4 P: four a pair in the four-pixel step).
struct UbecBand {
    int32_t x_start; // first dot
    int32_t width;   // dots
    int32_t line_no; // line of the band's upper row
    int32_t lines;   // 1 or 2
    int32_t output_kind;
    int32_t input_kind;
    int32_t input_step_kind;
    int32_t out_phase;  // start phase of one-bit packing
    uint8_t* out_upper; // plane 0 of the upper line; plane p is out_stride x p further
    uint8_t* out_lower; // the same for the lower line (equal to out_upper for one line)
    int32_t out_stride;
    const uint8_t* in_image[2]; // upper and lower input line (3 bytes a pixel, 1 for grey)
    const uint8_t* in_tag[2];   // a LUT selector byte per pixel (0x55: LUT 0)
    const uint8_t* lut_1d;      // grid_num ink amounts (grey kernel)
    const uint8_t* lut_3d[2];   // grid_num^3 entries of 4 or 8 ink amounts
    int32_t grid_num;
    const uint32_t* level_to_grid;        // [256] grid position x 256
    const uint32_t (*ink_level_tbl)[256]; // [8][256] ink amount -> output level x 256
    UbecRandom* rand;
    uint32_t* edge_buf;   // one flag word per 32 pairs
    uint32_t* pix_buf[8]; // one pixel word per pair, per plane
    const UBEC_STRUCT_tag* ubec;
    // Ink-direct input: fills pix_buf and edge_buf for the band; 0 or a code. Null: not offered.
    int32_t (*ink_direct)(UbecBand* band);
};

// 0 when the band is done; kStatusBadArgument for an output kind the kernel does not serve (the
// pixel words are built first, the planes are not touched), a band that does not fit (lines not 1
// or 2, missing buffers, an unknown input step, a grid position table that leads outside the
// LUT); for ink-direct input the ink_direct code.
int32_t ubec_halftone_mono(UbecBand* band);
int32_t ubec_halftone_4ink(UbecBand* band);
int32_t ubec_halftone_6ink(UbecBand* band);
int32_t ubec_halftone_7ink(UbecBand* band);
int32_t ubec_halftone_8ink(UbecBand* band);

// The kernel of `inks` inks (1, 4, 6, 7 or 8) in two steps, with the same dots: the band's pixel
// words and edge flags into its buffers, drawing every random number the band takes (the results
// above, before any plane is written); then each of its `inks` ink planes, in any order and on any
// thread, reading only the band's buffers, its UBEC tables and the output bytes of its own plane.
int32_t ubec_band_pixels(int32_t inks, UbecBand* band);
void ubec_band_plane(int32_t inks, const UbecBand* band, int32_t plane);
// Whether the kernel of `inks` inks takes input of `input_kind` as ink-direct input (its pixel
// words made by the band's ink_direct).
bool ubec_ink_direct_input(int32_t inks, int32_t input_kind);
// The pixel buffer (pix_buf index) that ink plane `plane` of the kernel of `inks` inks reads; -1
// for a plane or an ink count the kernels do not have.
int32_t ubec_plane_pixels(int32_t inks, int32_t plane);

} // namespace hl::ubec
