// Masking of the second resource format: the per-page jump tables (the normal table and, per mask
// value, a table ANDed with the value and one with its complement), the pass-mask and half-pass
// pattern rows, and the twenty masking kernels (repeat 1, 2, 4, 8, 16 x four kinds) made from one
// template. A kernel turns the bytes of one ring line into one raster: per group of `repeat`
// input bytes it ORs the group's table entries, puts the entry's high byte into the output byte
// and starts the next output byte with its low byte, thinning both by the kind's mask.
#pragma once

#include "rcg/RcgCode.h"
#include "rcg/RcgHost.h"
#include "rcg/Rsc.h"

#include <cstdint>

namespace hl::rcg {

// One row set of a mask entry: rows of row_size bytes, pattern a and its complement b.
struct ICM_PASSMASK_PATTERN {
    int32_t row_size;
    int32_t rows;
    uint8_t* a;
    uint8_t* b;
};

struct ICM_MASKING_E {
    int16_t repeat;          // input bytes ORed into one output byte
    int16_t phases;          // bit phases of a table
    int32_t table_entries;   // repeat x phases x 256: one table
    uint16_t* normal;        // one block: the normal table, then the A tables, then the B tables
    uint16_t* table_a;       // mask_count tables
    uint16_t* table_b;       // mask_count tables
    int16_t mask_count;
    const int16_t* mask_values; // the resource's, not owned
    int16_t* mask_complements;
    bool not_aligned; // the page's start is not on a byte boundary
    int32_t pattern_count;
    ICM_PASSMASK_PATTERN* patterns;
    // What the kernels read for the raster at hand.
    const uint16_t* table;    // at the pass's phase: byte position k of a group at k x 256
    const uint8_t* pattern1;  // 64-byte rows
    const uint8_t* pattern2;
    int32_t phase1, phase2;
    uint8_t constant; // the constant mask byte of the pol-pol kernels
    // Set by ICM_Make_jumptable when every table of the block is (v & a) << (8 - table_shift)
    // for one byte a per table (one phase, one input byte per output byte): the repeat-1
    // kernels then shift the raster a word at a time instead of looking up each byte.
    bool shift_tables;
    int8_t table_shift;
};

using MaskKernelE = void (*)(const uint8_t* in, int32_t length, const ICM_MASKING_E& m, uint8_t* out);

// The four kernel kinds: no mask, a constant byte, one pattern row, two pattern rows ANDed.
enum class MaskKernelKind : int { Normal, PolPol, DisPolPol, DisPolPolPol };

// The kernel of that repeat and kind; null for a repeat other than 1, 2, 4, 8 or 16.
MaskKernelE ICM_MaskingKernel(int32_t repeat, MaskKernelKind kind);

// The repeat (input resolution / output divisor), kernel slots 0-5 (normal, normal, pattern,
// constant, pattern, two patterns; empty for an unsupported repeat) and the mask values: the list
// of the first mask entry whose flags have bit 4 or 5.
void ICM_Set_MaskingRasterdata(ICM_MASKING_E& m, MaskKernelE slots[6], const RSC_ICM_DATA& icm,
                               const RSC_ICM_EXTRA& extra);
// The table block, cleared (NoMemoryJumpTable), and the complements (NoMemoryMaskComplements).
RcgCode ICM_Alloc_Jumptable(ICM_MASKING_E& m, const RSC_ICM_DATA& icm, const Host& host);
// The page's tables for repeat n, b bits per dot and a start `r` dots into the alignment unit.
void ICM_Make_jumptable(int32_t n, int32_t b, int32_t r, ICM_MASKING_E& m);
// The pattern table: one entry per mask entry up to the first without flags bits 0-3
// (NoMemoryPatternTable); pass-mask rows for bits 0 and 1 (NoMemoryPattern), half-pass rows for
// bits 2 and 3 (NoMemoryHalfPassPattern).
RcgCode ICM_Alloc_POLMaskPattern(ICM_MASKING_E& m, const RSC_ICM_DATA& icm,
                                 const RSC_ICM_EXTRA& extra, const Host& host);
// Rows of a half-pass pattern for multiplier m, limit k and a rotation sequence of L steps.
int32_t ICM_Get_DisPOLMaskPatternHeight(int32_t m, int32_t k, int32_t L, const uint8_t* sequence);
// The half-pass read position (0-60, a multiple of 4) of nozzle row index i in phase number q.
int32_t ICM_Get_DisPOLMaskReadPositionE(const RSC_ICM_DATA& icm, int32_t i, int32_t q);
// Releases the tables, complements and patterns.
void ICM_Free_Masking(ICM_MASKING_E& m, const Host& host);

} // namespace hl::rcg
