// Nozzle masking: every raster a nozzle prints goes through one masking routine, which keeps the
// dots of the pass's mask row, reduces the ring line from the pixel resolution to the mask
// resolution (repeat R source bytes per output byte), moves the dots to the sub-byte phase of the
// page's left edge and, for nozzles that share their line with another pass, thins the dots
// further by the jump table's extension sets (POL) or by 64-byte rotating patterns (DisPOL,
// MWSW), one pass taking a pattern and the other its complement. All bit work goes through
// 256-entry tables built once per page.
#pragma once

#include "rcg/RcgCode.h"
#include "rcg/RcgHost.h"
#include "rcg/Rsc.h"

#include <cstdint>

namespace hl::rcg {

// One 64-bit mask word as 8 pattern bytes, most significant first, and its complement.
inline void StoreMaskWord(uint64_t w, uint8_t* pattern, uint8_t* inverted) {
    for (int b = 0; b < 8; ++b) {
        const uint8_t v = static_cast<uint8_t>(w >> (56 - 8 * b));
        pattern[b] = v;
        inverted[b] = static_cast<uint8_t>(~v);
    }
}

// The jump-table state of a job, handed to the routines as one group.
struct ICM_JUMP_STATE {
    int16_t repeat;
    int32_t line_bytes;
    uint16_t* jump_table; // base set, then extension set 1, then extension set 2
    uint16_t* ext1;
    uint16_t* ext2;
    int32_t extra_byte;
    int32_t set1_size;
    uint8_t* set1;
    uint8_t* set1_inv;
    int32_t set2_size;
    uint8_t* set2;
    uint8_t* set2_inv;
    int32_t mask_value;  // the nozzle's index in its range: the pattern block
    int16_t mask_nozzle; // the row's rank: the pattern row
    int16_t read_pos1;
    int16_t read_pos2;
};

// A masking routine: mask row m, the source (ring line + start), its first ring byte, the number
// of source bytes (a multiple of R); the destination receives count / R + 1 bytes.
using MaskRoutine = void (*)(int32_t m, const uint8_t* src, int32_t start, int32_t count,
                             const ICM_JUMP_STATE& js, const RSC_ICM_DATA& jt, uint8_t* dst);
// A four-colour merging routine over one to three sources, each already at its line + start.
using MergeRoutine = void (*)(const uint8_t* const* sources, int32_t start, int32_t count,
                              const ICM_JUMP_STATE& js, const RSC_ICM_DATA& jt, uint8_t* dst);

// The seven members of a routine family.
enum class MaskMember : int { Normal, Pol1, Pol2, DisPol1, DisPol2, Mwsw1, Mwsw2 };
inline constexpr int kMaskMembers = 7;

// The routine of repeat R (1, 2, 4, 8 or 16; any other repeat takes the repeat-1 family).
MaskRoutine ICM_MaskingRoutine(int32_t repeat, MaskMember member);
MergeRoutine ICM_MergeRoutine(int32_t sources);

// Fills the job's routine slots 0 to 6 for the resource's repeat: 0 normal, 1 and 2 POL,
// 3 and 4 DisPOL (mask_kind not 0), 5 and 6 MWSW (mwsw set); unset slots stay null.
void ICM_Set_Mask_info(ICM_JUMP_STATE& js, MaskRoutine slots[7], const RSC_ICM_DATA& icm);
// (2 x jt_ext_count + 1) x jt_table_bytes bytes, zeroed (NoMemoryJumpTable).
RcgCode ICM_Alloc_Jumptable(ICM_JUMP_STATE& js, const RSC_ICM_DATA& icm, const Host& host);
// One set (jt_phases x R blocks) for a left edge `phase` dots into a byte, keeping bits `k`.
void ICM_Make_jumptable(const RSC_ICM_DATA& jt, int32_t bits_per_dot, uint16_t k, int32_t phase,
                        const ICM_JUMP_STATE& js, uint16_t* dest);
// The base set and both extension sets for the page's phase.
void ICM_Make_jumptable_area(const RSC_ICM_DATA& jt, int32_t phase, int32_t bits_per_dot,
                             ICM_JUMP_STATE& js);
// Gradient pattern set of `rows` rows of count x 64 bytes (NoMemoryPattern).
RcgCode ICM_Alloc_GradDisPOLMaskPattern(int32_t rows, int32_t count, const int16_t* values,
                                        int32_t* size, uint8_t** patterns, uint8_t** inverted,
                                        const RSC_ICM_DATA& icm, const Host& host);
// Dispersed pattern set of one row of count x 64 bytes (NoMemoryPattern).
RcgCode ICM_Alloc_DisPOLMaskPattern(int32_t count, int32_t* size, uint8_t** patterns,
                                    uint8_t** inverted, const RSC_ICM_DATA& icm, const Host& host);
// The dispersed-mask read position for a row rank and POL pass number: a multiple of 4 in
// -60 to 60, 0 without read positions.
int16_t ICM_Get_DisPOLMask_ReadPosition(const RSC_ICM_DATA& icm, int32_t rank, int32_t pol_pass);

} // namespace hl::rcg
