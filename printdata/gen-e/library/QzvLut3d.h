// Resampling of the colour LUT onto the kernels' grid of 32 (or 64) points per axis: each new
// grid point is interpolated tetrahedrally in the linear (double-gamma decoded) space and stored
// as packed 8-bit ink values, several inks to a 32-bit word, with the pre-table that turns an
// input level into a grid position.
#pragma once

#include "gen-e/library/QzvMemory.h"
#include "gen-e/library/QzvRecords.h"

#include <cstdint>

namespace hl::genE {

extern const int32_t COLOR_GRID_32[32];
extern const int32_t COLOR_GRID_64[64];

struct HT_LUT_STRUCT_TAG {
    int32_t pre_table[256]; // grid position of each level in 1/256 grid steps
    uint32_t* packed;       // g x g x g cells of W words, third axis fastest
    uint32_t* packed3;      // the same table
};

// The cell of one input level of the resource LUT: index and fraction in 1/128.
struct GRID_POS_STRUCT {
    int32_t cell;
    int32_t fraction;
};

// The double-gamma decode table (256 levels to the linear scale 0..65280) and its inverse (257
// entries, codes up to 8160) of a pair first >= second > 0. kQzvBadArgument when the inverse
// search passes 8160.
int32_t qzv_double_gamma_tables(uint32_t first, uint32_t second, uint32_t* decode,
                                uint32_t* encode);
// Words per cell: 1 for one channel, (n + 3) / 4 otherwise; -1 below 1 or above 2147483644.
int32_t get_mod_unit_size_u32(int32_t channels);
void set_regrid_pos32(int64_t* positions);
void set_regrid_pos64(int64_t* positions);
void modify_unit1(uint32_t* cell, const uint8_t* c);
void modify_unit4(uint32_t* cell, const uint8_t* c);
void modify_unit5(uint32_t* cell, const uint8_t* c);
void modify_unit6(uint32_t* cell, const uint8_t* c);
void modify_unit7(uint32_t* cell, const uint8_t* c);
void modify_unit8(uint32_t* cell, const uint8_t* c);
void modify_unit10(uint32_t* cell, const uint8_t* c);

// The channel values of the point at the three levels: per-axis cell tables (256 entries each),
// four tetrahedral corners in the decoded space, encoded back to 8 bits.
void interp3d(uint8_t* values, const int32_t levels[3], const GRID_POS_STRUCT* const cells[3],
              const LutInfo* lut, const uint32_t* decode, const uint32_t* encode);

// kQzvBadArgument for missing arguments, a grid size other than 32 or 64, a double-gamma pair
// whose first value is below the second or whose second is 0, an encode search beyond 8160, a
// bad extended gray table; kQzvChannelMismatch when the channels do not fit the ink count (7
// inks take an 8-channel LUT); kQzvBadLut for a grid that does not rise strictly from 0 to 255;
// memory codes.
int32_t QZVSetLut3d(HT_LUT_STRUCT_TAG* table, const LutInfo* lut, int32_t ink_count,
                    const LutColorCode* codes, int32_t grid, MemManageBlock* manager);

} // namespace hl::genE
