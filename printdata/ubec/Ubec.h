// The UBEC block-pattern halftone: every ink is rendered with a tiled dither mask cut into
// blocks of 4 x 2 dots; for every block and input level a pattern, built once per job, says which
// of the block's eight cells get which dot size. No error diffusion: the dots depend only on the
// level, the position and the ink's mask offset.
//
// This header holds the working record, its resource readers (UbecResources.cpp), the pattern-table
// set-up (UbecTables.cpp) and the ink halftone (UbecHalftone.cpp). The record is filled once per
// halftone handle and only read while bands are halftoned.
#pragma once

#include "common/ByteView.h"
#include "common/WorkMem.h"

#include <array>
#include <cstdint>
#include <span>

namespace hl::ubec {

inline constexpr int32_t kUbecMaxTables = 8;
inline constexpr int32_t kUbecMaxInks = 8;
inline constexpr int32_t kUbecMaxCells = 16; // entries of extra_count
inline constexpr int32_t kUbecLevels = 256;

// Work slots of the colour halftone object that the UBEC tables live in (the object has at least
// kUbecWorkSlots of them).
inline constexpr int32_t COLOR_WORK_UBEC_ENCODE_TBL = 6;
inline constexpr int32_t COLOR_WORK_UBEC_DECODE_TBL = 7;
inline constexpr int32_t COLOR_WORK_UBEC_DITHER_OFFSET = 8;
inline constexpr int32_t COLOR_WORK_UBEC_DITHER_MASK = 9;
inline constexpr int32_t COLOR_WORK_UBEC_EXTRA_INFO = 10;
inline constexpr int32_t kUbecWorkSlots = 11;

// Kinds of dot-size table.
enum class UbecKind : int32_t { ThreeSizes = 0, FiveSizes = 1, OneSize = 2, SixSizes = 3 };

// One dot-size table's pattern tables.
struct UBEC_TABLE_STRUCT_tag {
    int32_t kind;          // UbecKind
    int32_t decode_stride; // decode words per block
    int32_t pattern_limit; // patterns a block may keep
    uint8_t* encode;       // [block_count][256] pattern index per level
    uint32_t* decode;      // [block_count][decode_stride] pattern words
};

// One ink slot (passed by value to the ink halftone).
struct UBEC_COLOR_INFO_STRUCT_tag {
    int32_t table_index; // the dot-size table the ink uses
    int32_t offset_x;    // horizontal mask offset, dots
    int32_t offset_y;    // vertical mask offset, lines
};

// One 256-wide segment of linear values: the level (1/32 level) where it starts and the next
// segment's base minus this one.
struct UBEC_LINEAR_SEGMENT_tag {
    uint32_t base;
    uint32_t slope;
};

struct UBEC_STRUCT_tag {
    int32_t ubec_mode;      // 0 after ubec_info_initialize; set-up refuses anything else
    uint16_t* dither_mask;  // block_count x block_cells values (work slot 9)
    uint32_t* extra_info;   // block_count rows of block_cells + extra_total words; may be null
    uint8_t* dither_offset; // offset_count entries of 6 bytes (work slot 8)
    int32_t mask_option;    // version-2 option word; must be 0
    int32_t offset_count;
    int32_t extra_count[kUbecMaxCells]; // extra thresholds above each rank
    int32_t extra_total;
    int32_t rank_bits; // bits per cell field of a permutation word
    uint32_t level_to_linear[kUbecLevels];
    UBEC_LINEAR_SEGMENT_tag linear_to_level[kUbecLevels];
    int32_t max_level; // 255
    int32_t mask_width;
    int32_t mask_height;
    int32_t mask_shift_x;
    int32_t mask_shift_y;
    int32_t mask_max;
    int32_t block_width;
    int32_t block_height;
    int32_t block_cells;
    int32_t block_count;
    int32_t blocks_per_row;
    int32_t table_count;
    UBEC_TABLE_STRUCT_tag table[kUbecMaxTables];
    int32_t ink_count;
    UBEC_COLOR_INFO_STRUCT_tag ink[kUbecMaxInks];
};

// ---- Resources ----------------------------------------------------------------------------------
// Each reader takes the record, the object's work slots (at least kUbecWorkSlots) and one whole
// resource. 0; kStatusBadResource for a resource that is malformed, does not fit its own length or
// does not fit the record; get_work_mem's code when the slot cannot be had. A failed reader leaves
// what it read so far in place.

// Clears ubec_mode, extra_info, dither_offset and mask_option and sets max_level to 255; 0.
int32_t ubec_info_initialize(UBEC_STRUCT_tag* ubec);
// The dither mask (versions 1 and 2). Besides the format's own checks it refuses geometry the
// tables cannot index: non-positive sizes, more than kUbecMaxCells cells per block, a mask wider
// or higher than 32767 or blocks wider or higher than 255, negative shifts or shifts of a whole
// tile or more, a mask of partial blocks, and a blocks_per_row that is not a power of two (the
// ink halftone wraps a block row with a bit mask).
int32_t set_ubec_dither_mask(UBEC_STRUCT_tag* ubec, std::span<pd::WORK_STRUCT_tag> work,
                             pd::ByteView res);
// The dither offsets (version 1).
int32_t set_ubec_dither_offset(UBEC_STRUCT_tag* ubec, std::span<pd::WORK_STRUCT_tag> work,
                               pd::ByteView res);
// The extra table (version 1); needs the mask read first (kStatusBadResource without it).
int32_t set_ubec_x_extra_resource(UBEC_STRUCT_tag* ubec, std::span<pd::WORK_STRUCT_tag> work,
                                  pd::ByteView res);

// The resource numbers the LUT record names for the UBEC resources (-1 or below: none).
struct UbecResourceNumbers {
    int32_t dither;
    int32_t extra;
    int32_t offsets;
};
// The set is complete when a dither mask and dither offsets are named (the extra table is
// optional) and ubec_mode is 0; 0 or kStatusBadResource.
int32_t chk_ubec_resource_set(const UBEC_STRUCT_tag* ubec, UbecResourceNumbers numbers);

// ---- Pattern tables -----------------------------------------------------------------------------
// The dot-size information the tables are built from, already rescaled to mask_max: per table its
// number of dot sizes (1, 3 or 5) and for every level eight cumulative amounts A0 >= A1 >= ...
// (Ak: the share of dots of size k + 1 or larger); per ink slot its table.
struct UbecSizeTable {
    int32_t sizes;
    std::array<std::array<uint32_t, 8>, kUbecLevels> amount;
};
struct UbecDotSizeInfo {
    std::span<const UbecSizeTable> tables;
    std::span<const int32_t> ink_table;
};

// Builds the encode and decode tables of every dot-size table into work slots 6 and 7 and the ink
// entries. 0; kStatusBadArgument for a table of another number of dot sizes, an ink naming no
// table, or fewer dither-offset entries than inks; kStatusBadResource for blocks other than 4 x 2,
// ink offsets off the block grid, ubec_mode or mask_option not 0, too many extra thresholds, more
// than kUbecMaxTables tables or kUbecMaxInks inks, a mask rank of 8 or more, or a block with more
// patterns than merging two at a time can fit; get_work_mem's code when a table cannot be had.
int32_t ubec_x_initialize(UBEC_STRUCT_tag* ubec, std::span<pd::WORK_STRUCT_tag> work,
                          const UbecDotSizeInfo& smb);

// Generation E's tables, one block at a time: from the block's eight thresholds (ascending) and
// the rank of each cell, for a table of 1, 3, 5 or 6 sizes, the pattern index of each of the 256
// levels (`level_row`) and ubec_block_capacity(sizes) pattern words (`patterns`; index 0 empty,
// unused ones 0). Counts compare as one number n + sum of d(s) x 16^s (n for one size); a block
// with more patterns than its capacity is refused. 0; kStatusBadArgument for another number of
// sizes, a rank of 8 or more, or too many patterns.
int32_t ubec_build_block(const uint32_t* thresholds, const uint32_t* ranks,
                         const UbecSizeTable& table, uint8_t* level_row, uint32_t* patterns);
// Patterns per block: 32 for 1 and 3 sizes, 48 for 5, 56 for 6; -1 for another count.
int32_t ubec_block_capacity(int32_t sizes);

// ---- Ink halftone -------------------------------------------------------------------------------
// One output plane: its upper and lower line (the same line for a band of one line).
struct UbecPlane {
    uint8_t* upper;
    uint8_t* lower;
};

// The 32 single-bit masks and a closing 0: word k of a band is tested against entry k mod 32.
extern const uint32_t edge_flag_mask[33];

// One ink over one band: `width` dots from dot x of line y; pixel words (one per 2 x 2 group of
// dots: a flat word's level in bits 0-7, an edge word's four levels UL, UR, LL, LR from bit 24
// down) and their edge flags (bit k mod 32 of word k / 32). Writes one byte per block and line.
void ubec_ink_halftone(const UBEC_STRUCT_tag* ubec, int32_t width, int32_t x, int32_t y,
                       const uint32_t* pix, const uint32_t* flags, const uint32_t* mask_tbl,
                       UbecPlane out, UBEC_COLOR_INFO_STRUCT_tag ink);
// The same for tables of five dot sizes: low codes into `low`, high codes into `high`.
void ubec_ink_halftone_v6(const UBEC_STRUCT_tag* ubec, int32_t width, int32_t x, int32_t y,
                          const uint32_t* pix, const uint32_t* flags, const uint32_t* mask_tbl,
                          UbecPlane low, UbecPlane high, UBEC_COLOR_INFO_STRUCT_tag ink);
// The same for tables of one dot size, four bits per block and line; `phase` 4 puts the first
// block into the low half of the first byte (keeping its high half), any other value into the
// high half.
void ubec_ink_halftone_1bit(const UBEC_STRUCT_tag* ubec, int32_t width, int32_t x, int32_t y,
                            int32_t phase, const uint32_t* pix, const uint32_t* flags,
                            const uint32_t* mask_tbl, UbecPlane out,
                            UBEC_COLOR_INFO_STRUCT_tag ink);

// ---- Generation E's ink halftone ----------------------------------------------------------------
// The same skeleton with E's options: the pixel words hold 8-bit ink values that the ink's
// 256-entry level table (16-bit scale) turns into levels with 8 bits of noise per pixel word
// (level 255 above 65279), the blocks cover the span rounded up to whole blocks, the tile may
// shift along both axes, and the pixels of the first and last output byte outside the band are
// kept by the caller (ubec_save_band_edges, ubec_merge_band_edges).
enum class UbecOutput : int32_t { OneBit, TwoBit, TwoPlanes };

// One ink's tables over its matrix: encode (blocks x 256 pattern indexes), decode (blocks x
// stride words), blocks across and down, and the matrix's vertical shift.
struct UbecBlockGrid {
    const uint8_t* encode;
    const uint32_t* decode;
    int32_t stride;
    int32_t blocks_across;
    int32_t blocks_down;
    int32_t shift_v;
};

// The block of the matrix that pixel (x, y) lies in, the tile moving by shift_h for each matrix
// height passed and by shift_v for each matrix width passed (negative positions wrap).
int32_t ubec_start_block(const UbecBlockGrid& grid, int32_t shift_h, int64_t x, int64_t y);

// `span` pixels from block `start_block`: ink words (two per block) and their edge bits (bit k
// mod 32 of word k / 32), levels through `levels`, noise from `seed` (advanced per block by
// x -> 17x - 1 three times, the first and third value giving the noise of the block's two
// words). TwoPlanes writes the high halves of the pattern words to `a` and the low halves to `b`.
void ubec_ink_halftone_noisy(UbecOutput output, const UbecBlockGrid& grid, int32_t span,
                             int32_t start_block, const uint32_t* ink, const uint32_t* edge,
                             const int32_t* levels, uint32_t seed, UbecPlane a, UbecPlane b);

// The bytes of a band's planes that hold pixels outside the band: byte 0 when `phase` > 0 and
// the byte of pixel count + phase when that is not on a byte boundary (`pixels_per_byte` 8 or
// 4), for both lines of every plane.
struct UbecBandEdges {
    uint8_t head[2][16];
    uint8_t tail[2][16];
};
// False for more than 16 planes or another number of pixels per byte.
bool ubec_save_band_edges(UbecBandEdges* saved, const UbecPlane* planes, int32_t plane_count,
                          int32_t count, int32_t phase, int32_t pixels_per_byte);
// Puts the saved pixels outside the band back: the first `phase` pixels of byte 0 and the
// pixels from count + phase on in the last byte.
bool ubec_merge_band_edges(const UbecBandEdges* saved, const UbecPlane* planes,
                           int32_t plane_count, int32_t count, int32_t phase,
                           int32_t pixels_per_byte);

} // namespace hl::ubec
