// The per-plane kernels of generation E's monochrome-photo band: the dither kernels, their
// first-byte companions, the dither-matrix walk and the ink-direct level correction. The error
// diffusion kernels (OmvoEdE.h) take the same arguments and use the same first-byte kernels.
//
// Output: two lines a plane, pixels most significant bit first (1 bit per dot: position p at bit
// 7 - p mod 8 of byte p / 8; 2 bits: bits 7 - 2 (p mod 4) and 6 - 2 (p mod 4) of byte p / 4);
// position 0 is the first pixel of byte 0 of the lines handed in. A kernel halftones positions
// phase .. phase + count - 1; the positions before the phase in the first byte keep what the
// lines hold, those after the run in the last written byte are 0.
#pragma once

#include "gen-e/library/QzvDither.h"
#include "gen-e/library/QzvInk.h"

#include <cstdint>

namespace hl::genE {

struct OMVO_ERROR_DIFFUSION_STRUCT;

// One row of a level table: the dot rates of up to six sizes on the scale 0..4080; with 2 bits
// per dot cumulative (value 0 all sizes, value 1 medium and large, value 2 large), with 1 bit
// only value 0 (the one dot).
using OmvoLevelRow = uint32_t[6];
inline constexpr int32_t kOmvoGrayLevels = 256;
inline constexpr int32_t kOmvoDirectLevels = 65535;

// Kernel arguments: the plane's output pair (line 0, line 1), its level table (256 rows for gray
// input, 65,535 for ink-direct), the input buffer (gray: one word a pixel pair, bytes TL, TR, BL,
// BR from the top; ink-direct: two words a pair, line 0 then line 1, first pixel in the high
// half), the plane's matrix, the left position (error column of the first pixel), the pixel
// count, the phase, the start index in the matrix, the band's random state, the error-diffusion
// record, the plane's correction table (ink-direct; null for gray) and the plane index.
using OmvoKernelFn = void (*)(uint8_t* const* out, const OmvoLevelRow* table,
                              const uint32_t* input, const DITHER_MATRIX_INFO_STRUCT_TAG* matrix,
                              int32_t left, int32_t count, int32_t phase, int32_t start,
                              MPS_RAND_STRUCT* rand, OMVO_ERROR_DIFFUSION_STRUCT* ed,
                              const int32_t* correction, int32_t plane);

// The matrix index of the cell of column x, line y: the row pair of (y + (x / W) vs) mod H and
// the column (x + (y / H) hs) mod W, each remainder taken non-negative.
int32_t omvo_dither_start_index(const DITHER_MATRIX_INFO_STRUCT_TAG& m, int32_t x, int32_t y);
// The index one cell on: 4 words, a further (vs - 2) rows at each crossing of the matrix width,
// wrapped into the matrix.
inline int32_t omvo_dither_next(int32_t s, int32_t w, int32_t cells, int32_t vs) {
    s += 4;
    if (vs != 2) {
        const int32_t at = s % (2 * w);
        if (at == 0 || at == 2) {
            s += (vs - 2) * w;
        }
    }
    // A plain step passes the end by less than a matrix; only a shifted one needs the remainder.
    if (s >= cells) {
        s -= cells;
    }
    if (s >= cells || s < 0) {
        s %= cells;
        if (s < 0) {
            s += cells;
        }
    }
    return s;
}

// The level of a 16-bit ink amount through the plane's correction table e (256 non-decreasing
// 16-bit levels): e[hi] + (lo (e[hi + 1] - e[hi])) / 256, and e[255] for hi 255; at most the
// last row of the 65,535-row tables.
inline int32_t omvo_direct_level(const int32_t* e, uint32_t amount) {
    const uint32_t hi = (amount >> 8) & 0xFF, lo = amount & 0xFF;
    int32_t level = e[hi];
    if (hi != 255) {
        level += static_cast<int32_t>((lo * static_cast<uint32_t>(e[hi + 1] - e[hi])) >> 8);
    }
    return level < 0 ? 0 : level > kOmvoDirectLevels - 1 ? kOmvoDirectLevels - 1 : level;
}

// The first byte of a run: with an odd phase the pair (phase - 1, phase) is dithered at the start
// index into the accumulators (most significant position first) and the index moves on a cell;
// then, for a phase above 0, the positions before the phase are taken from the lines' first
// bytes and the rest of the accumulators cleared. Returns the index of the first full pair.
template <int Bits, bool Direct>
int32_t omvo_first_byte(uint32_t* acc, uint8_t* const* out, const OmvoLevelRow* table,
                        const uint32_t* input, const DITHER_MATRIX_INFO_STRUCT_TAG& matrix,
                        int32_t phase, int32_t start, const int32_t* correction);

// The dither kernels: gray (`omvo_halftone_dt_*`) and ink-direct (`omvo_drt_halftone_dt_*`),
// 1 and 2 bits per dot. The error-diffusion record and the random state are not read.
void omvo_halftone_dt_1bit(uint8_t* const* out, const OmvoLevelRow* table, const uint32_t* input,
                           const DITHER_MATRIX_INFO_STRUCT_TAG* matrix, int32_t left,
                           int32_t count, int32_t phase, int32_t start, MPS_RAND_STRUCT* rand,
                           OMVO_ERROR_DIFFUSION_STRUCT* ed, const int32_t* correction,
                           int32_t plane);
void omvo_halftone_dt_2bit(uint8_t* const* out, const OmvoLevelRow* table, const uint32_t* input,
                           const DITHER_MATRIX_INFO_STRUCT_TAG* matrix, int32_t left,
                           int32_t count, int32_t phase, int32_t start, MPS_RAND_STRUCT* rand,
                           OMVO_ERROR_DIFFUSION_STRUCT* ed, const int32_t* correction,
                           int32_t plane);
void omvo_drt_halftone_dt_1bit(uint8_t* const* out, const OmvoLevelRow* table,
                               const uint32_t* input, const DITHER_MATRIX_INFO_STRUCT_TAG* matrix,
                               int32_t left, int32_t count, int32_t phase, int32_t start,
                               MPS_RAND_STRUCT* rand, OMVO_ERROR_DIFFUSION_STRUCT* ed,
                               const int32_t* correction, int32_t plane);
void omvo_drt_halftone_dt_2bit(uint8_t* const* out, const OmvoLevelRow* table,
                               const uint32_t* input, const DITHER_MATRIX_INFO_STRUCT_TAG* matrix,
                               int32_t left, int32_t count, int32_t phase, int32_t start,
                               MPS_RAND_STRUCT* rand, OMVO_ERROR_DIFFUSION_STRUCT* ed,
                               const int32_t* correction, int32_t plane);

} // namespace hl::genE
