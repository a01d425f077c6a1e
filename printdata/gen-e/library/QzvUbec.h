// The UBEC halftone of the colour path: per pair of dot-size table and matrix, block patterns of
// 4 x 2 cells for every level, built once per job (QZVInitUbec); per band every ink value is
// corrected to a 16-bit level, rounded to 8 bits with noise and looked up (QZVDoUbec). The
// block tables, the scan over levels and the ink kernels are those of ubec/ (generation E's
// options); this unit reads the library's matrices and dot-size tables into them.
#pragma once

#include "gen-e/library/QzvColours.h"
#include "gen-e/library/QzvDither.h"
#include "gen-e/library/QzvDotSize.h"
#include "gen-e/library/QzvInk.h"
#include "gen-e/library/QzvMemory.h"
#include "gen-e/library/QzvPrintMode.h"

#include "ubec/Ubec.h"

#include <cstdint>

namespace hl::genE {

inline constexpr int32_t kUbecInfos = 10;

// Output bit modes of HT_INFO word 6.
inline constexpr int32_t kBitMode1 = 1;
inline constexpr int32_t kBitMode2 = 2;
inline constexpr int32_t kBitMode34 = 34; // inks 0 and 1 in six-level form, an extra plane each
inline constexpr int32_t kBitMode66 = 66;

struct UBEC_INFO_STRUCT_TAG {
    uint8_t* level_table; // blocks x 256: pattern index of block b and level v at b x 256 + v
    int32_t capacity;     // patterns per block: 32 (kinds 1, 3), 48 (kind 5), 56 (kind 6)
    uint32_t* patterns;   // blocks x capacity pattern words
    int32_t blocks_across;
    int32_t blocks_down;
    int32_t block_width;  // 4
    int32_t block_height; // 2
    int32_t shift_h;
    int32_t shift_v;
};

// One ink over one band: its plane lines, its extra-plane lines (bit modes 34 and 66), the
// UBEC's own random state, its info, its 256-entry level table (16-bit scale), its ink line, the
// edge buffer, the start block and the span in pixels. 0, or 1 for a missing line pointer. A
// kernel draws one start value from the random state (QZVGetHtStartRand) and nothing more.
using UbecKernel = int32_t (*)(uint8_t* const planes[2], uint8_t* const extra[2],
                               MPS_RAND_STRUCT* rand, const UBEC_INFO_STRUCT_TAG* info,
                               const int32_t* levels, const uint32_t* ink, const uint32_t* edge,
                               int32_t start_block, int32_t span);

struct UBEC_TOTAL_INFO_STRUCT_TAG {
    UBEC_INFO_STRUCT_TAG infos[kUbecInfos];
    int32_t info_count;
    int32_t info_of_ink[kMaxInks];
    HV_STRUCT_TAG offsets[kMaxInks];
    UbecKernel kernels[kMaxInks];
    int32_t bit_mode;
    MPS_RAND_STRUCT* rand;
};

// Null for a null error pointer; kQzvBadArgument (null arguments, colours that do not match the
// dot-size set, a table of another kind, too many level changes for a block, no info),
// kQzvUnsupported (bit mode not 1, 2, 34, 66; 34 or 66 with fewer than 2 inks), kQzvBadUbec (a
// matrix without ranks, of other blocks or off the block grid), the readers' and managers' codes.
UBEC_TOTAL_INFO_STRUCT_TAG* QZVInitUbec(const HtResNo* numbers, int32_t bit_mode,
                                        const SmbTotalInfo* total, int32_t ink_count,
                                        const LutColorCode* codes, MemManageBlock* memory,
                                        ResManageInfo* resources, int32_t* error);
// One band (output line l's plane k at out[l] + k x plane_bytes). 0; kQzvBadBand for a phase
// above 7 (bit mode 1) or 3; kQzvBadArgument for null parts or a failing kernel.
int32_t QZVDoUbec(uint8_t** out, UBEC_TOTAL_INFO_STRUCT_TAG* ubec, MPS_RAND_STRUCT* band_rand,
                  INK_INFO* inks, const int32_t (*levels)[kSmbLevels], int32_t start, int32_t count,
                  int32_t lines, int32_t phase, int32_t line_number, uint32_t plane_bytes);

// The same band in two steps, with the same dots: QZVDoUbecPrepare checks the band as QZVDoUbec
// does (the same codes) and takes, ink after ink, the random state each ink's kernel draws its
// start value from, so that the job's UBEC state ends as QZVDoUbec leaves it; then
// QZVDoUbecPlane runs one ink, in any order and on any thread, reading only the job's UBEC
// tables, the ink's buffer, the edge buffer and the ink's level table the preparation was given
// (which must stay unchanged until the ink has run) and writing only the ink's own planes.
struct QzvUbecInk {
    UbecKernel kernel;
    MPS_RAND_STRUCT rand; // the state the kernel draws its start value from
    const UBEC_INFO_STRUCT_TAG* info;
    const int32_t* levels;
    const uint32_t* ink;
    int32_t start_block;
    int32_t plane_count;     // 1, or 2 with the ink's extra plane
    ubec::UbecPlane planes[2]; // the ink's plane, then its extra plane
};
struct QzvUbecBand {
    QzvUbecInk inks[kMaxInks];
    int32_t ink_count;
    const uint32_t* edge;
    int32_t count;
    int32_t phase;
    int32_t pixels_per_byte;
};
int32_t QZVDoUbecPrepare(QzvUbecBand* band, uint8_t** out, UBEC_TOTAL_INFO_STRUCT_TAG* ubec,
                         MPS_RAND_STRUCT* band_rand, INK_INFO* inks,
                         const int32_t (*levels)[kSmbLevels], int32_t start, int32_t count,
                         int32_t lines, int32_t phase, int32_t line_number, uint32_t plane_bytes);
// 0, or kQzvBadArgument for an ink outside the band or a failing kernel.
int32_t QZVDoUbecPlane(const QzvUbecBand* band, int32_t ink);

int32_t ubec_halftone_1bit(uint8_t* const planes[2], uint8_t* const extra[2],
                           MPS_RAND_STRUCT* rand, const UBEC_INFO_STRUCT_TAG* info,
                           const int32_t* levels, const uint32_t* ink, const uint32_t* edge,
                           int32_t start_block, int32_t span);
int32_t ubec_halftone_2bit(uint8_t* const planes[2], uint8_t* const extra[2],
                           MPS_RAND_STRUCT* rand, const UBEC_INFO_STRUCT_TAG* info,
                           const int32_t* levels, const uint32_t* ink, const uint32_t* edge,
                           int32_t start_block, int32_t span);
int32_t ubec_halftone_v6(uint8_t* const planes[2], uint8_t* const extra[2],
                         MPS_RAND_STRUCT* rand, const UBEC_INFO_STRUCT_TAG* info,
                         const int32_t* levels, const uint32_t* ink, const uint32_t* edge,
                         int32_t start_block, int32_t span);

// The error-diffusion parameter set of halftone method 1: 1 to 10 by resolution ratio, bit
// mode and ink count, 0 when there is none.
using ED_PARAM_NO = int32_t;
inline constexpr ED_PARAM_NO kEdParamOtherMethod = 11;
ED_PARAM_NO QZVGetEdParaNo(int32_t horizontal, int32_t vertical, int32_t bit_mode,
                           int32_t ink_count);

} // namespace hl::genE
