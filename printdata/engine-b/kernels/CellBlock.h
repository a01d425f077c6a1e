// The input conversion's per-cell arithmetic for 32 cells at once (one edge word): the edge
// test, the means, the LUT nodes with their noise, the rounding bits and which cells smooth with
// the cell before them. Everything here depends only on a cell's own pixels, the previous cell's
// upper-left pixel and the noise generator's position, so it runs side by side over the cells;
// only the smoothing of each cell's levels with the previous cell's stays a serial walk
// (KernelParts.h convertRun).
#pragma once

#include <cstddef>
#include <cstdint>

namespace hl::genB::kern {

struct CellBlock {
    static constexpr int32_t kCells = 32;
    // Input, per channel (r, g, b, selector) and pixel (UL, UR, LL, LR): slot 0 of UL holds the
    // previous cell's upper-left pixel, cell i sits in slot i + 1. With `two` (one pixel for both
    // columns) UR and LR are not read: they equal UL and LL.
    alignas(32) int32_t px[4][4][kCells + 8];
    // Output: the LUT node (r 4096 + g 64 + b) of each cell's mean (of its pixels when it is not
    // an edge cell; left as computed for edge cells) and each cell's noise.
    alignas(32) uint32_t node[kCells];
    alignas(32) int32_t noise[kCells];
    // Per cell, all ones when it smooths with the cell before (else 0), and 1 in every byte
    // when its rounding bit is set (else 0).
    alignas(32) uint32_t keep[kCells];
    alignas(32) uint32_t up[kCells];
    uint32_t edge = 0;   // bit i: cell i is an edge cell
    uint32_t smooth = 0; // bit i: cell i smooths with the cell before it
    uint32_t round = 0;  // bit i: cell i's rounding bit
    uint32_t second = 0; // bit i: cell i's upper-left selector picks the second LUT
};

// Fills the block's outputs for the cells whose noise generator starts at `n` (the generator
// word of cell 0, already past its start-up), `prev_smooth` telling whether the cell before cell
// 0 was converted as a smooth cell (its upper-left pixel in slot 0). On x86-64 processors with
// 256-bit integer vectors the work runs eight cells at a time, chosen once at load time; same
// outputs either way.
void computeCellBlock(CellBlock& b, const int32_t* grid, uint32_t n, bool prev_smooth, bool two);

// Fills the block's input slots 1 to 32 from rows whose cells read pixels in a row: with `two`
// one pixel per cell from each RGB row (and its selector row), else two.
void fillCellBlock(CellBlock& b, const uint8_t* const* rgb, const uint8_t* const* sel, bool two);

// Fills the block's UL and LL input slots from rows whose cells read one pixel for both
// columns by a pattern that repeats every eight cells: cell 8q + i reads pixel
// q moves + offset[i] (moves <= 8, offsets rising from 0 by at most 1 a cell, within the moves
// of a group and one more).
void fillCellBlockPattern(CellBlock& b, const uint8_t* const* rgb, const uint8_t* const* sel,
                          const int32_t* offset, int32_t moves);

// For each byte position of a 32-bit word, how many of the block's 32 words have a byte other
// than 0 there (one count per byte of the result).
uint32_t nonZeroBytes(const uint32_t* words);

// Stores the block's packed levels into the ink cells: plane j's word of cell i is byte
// `shift[j] / 8` of `words[word[j]][i]`, for the `planes` planes, at cells[j][at + i].
struct PlaneLayout {
    int32_t planes;
    int32_t word[8];
    int32_t shift[8];
};
void storePlaneLevels(const uint32_t (*words)[CellBlock::kCells], const PlaneLayout& layout,
                      uint32_t* const* cells, int32_t at);
// The same into cells kept as their level bytes.
void storePlaneLevels(const uint32_t (*words)[CellBlock::kCells], const PlaneLayout& layout,
                      uint8_t* const* cells, int32_t at);

// The cell words of `count` cells kept as level bytes, whose edge cells (a bit per cell in
// `edges`, cell 32 w + i at bit i of word w) keep their four levels in `edge_cells` instead:
// each other cell's word is its byte.
void widenLevelBytes(const uint8_t* bytes, const uint32_t* edge_cells, const uint32_t* edges,
                     uint32_t* words, size_t count);

// Whether the block's 32 cells read the same pixels, as far as their conversion tells: slots 1
// to 32 alike in r, g and b in the pixels the block reads (UL and LL with `two`, else all four),
// and their upper-left selectors picking the same LUT.
bool sameCellPixels(const CellBlock& b, bool two);

// Whether the next 32 pixels of each of the two rows (`rgb` three bytes a pixel) are one pixel
// throughout and the first row's selectors (`sel[0]`, a byte a pixel) all pick the same LUT:
// then a block that reads one pixel a cell from those rows reads the same pixels in every cell,
// as sameCellPixels tells.
bool sameRowPixels(const uint8_t* const* rgb, const uint8_t* const* sel);

// A block of 32 cells that read the same pixels and are no edge cells, for a count of the cells
// an error diffusion draws for: their LUT nodes differ only by the axes (r, g, b) on which a
// cell's noise reaches the next node, which it does from noise `carry_from[axis]` on (1 to 256).
// `counted[r 4 + g 2 + b 1]`: the counted bytes of the entry of each set of axes that some noise
// (even, 0 to 254) reaches, as the count walk gathers them into one word.
struct FlatBlock {
    int32_t carry_from[3];
    uint32_t counted[8];
};

// Smooths `level` (the counted bytes of the levels of the cell before the block) through the
// block's cells, whose noise generator starts at `n`, as the conversion does (the first cell
// smooths with the one before only when `smooth_first`); leaves the last cell's in `level`.
// Returns, for each byte position of the word, how many of the 32 cells have a byte other than
// 0 there.
uint32_t countFlatBlock(const FlatBlock& f, uint32_t n, bool smooth_first, uint32_t& level);

// A block of 32 cells that read the same pixels and are no edge cells, for the conversion's
// stores: as FlatBlock, but `entry[r 4 + g 2 + b 1]` holds the whole LUT entry (one word for four
// inks, two for eight) of each set of axes that some noise reaches. Plane j's level is byte
// `byte_of[j]` of an entry (bytes counted from the first word's lowest), for the `planes`
// planes, and `plane_at[b]` is the plane of byte b (-1 for none); the level of plane
// `fixed_plane` is never smoothed.
struct FlatEntries {
    int32_t carry_from[3];
    int32_t planes;
    int32_t fixed_plane;
    int8_t byte_of[8];
    int8_t plane_at[8];
    uint32_t entry[8][2];
};

// Smooths `level` (the packed levels of the cell before the block, as an entry) through the
// block's cells, whose noise generator starts at `n`, as the conversion does (the first cell
// smooths with the one before only when `smooth_first`), storing plane j's level of cell i at
// cells[j][at + i]; leaves the last cell's packed levels in `level`.
void smoothFlatBlock(const FlatEntries& f, uint32_t n, bool smooth_first, uint32_t* level,
                     uint32_t* const* cells, int32_t at);
// The same into cells kept as their level bytes.
void smoothFlatBlock(const FlatEntries& f, uint32_t n, bool smooth_first, uint32_t* level,
                     uint8_t* const* cells, int32_t at);

// The two forms apart, for their tests: the one for any processor, and the vector form
// (false, nothing done, where the processor lacks it).
void computeCellBlockBase(CellBlock& b, const int32_t* grid, uint32_t n, bool prev_smooth,
                          bool two);
bool computeCellBlockVector(CellBlock& b, const int32_t* grid, uint32_t n, bool prev_smooth,
                            bool two);
void fillCellBlockBase(CellBlock& b, const uint8_t* const* rgb, const uint8_t* const* sel,
                       bool two);
bool fillCellBlockVector(CellBlock& b, const uint8_t* const* rgb, const uint8_t* const* sel,
                         bool two);
uint32_t nonZeroBytesBase(const uint32_t* words);
bool sameCellPixelsBase(const CellBlock& b, bool two);
bool sameRowPixelsBase(const uint8_t* const* rgb, const uint8_t* const* sel);
bool sameRowPixelsVector(const uint8_t* const* rgb, const uint8_t* const* sel, bool& same);
bool sameCellPixelsVector(const CellBlock& b, bool two, bool& same);
uint32_t countFlatBlockBase(const FlatBlock& f, uint32_t n, bool smooth_first, uint32_t& level);
bool countFlatBlockVector(const FlatBlock& f, uint32_t n, bool smooth_first, uint32_t& level,
                          uint32_t& drawing);
void smoothFlatBlockBase(const FlatEntries& f, uint32_t n, bool smooth_first, uint32_t* level,
                         uint32_t* const* cells, int32_t at);
bool smoothFlatBlockVector(const FlatEntries& f, uint32_t n, bool smooth_first, uint32_t* level,
                           uint32_t* const* cells, int32_t at);
void smoothFlatBlockBase(const FlatEntries& f, uint32_t n, bool smooth_first, uint32_t* level,
                         uint8_t* const* cells, int32_t at);
bool smoothFlatBlockVector(const FlatEntries& f, uint32_t n, bool smooth_first, uint32_t* level,
                           uint8_t* const* cells, int32_t at);
void fillCellBlockPatternBase(CellBlock& b, const uint8_t* const* rgb, const uint8_t* const* sel,
                              const int32_t* offset, int32_t moves);
bool fillCellBlockPatternVector(CellBlock& b, const uint8_t* const* rgb,
                                const uint8_t* const* sel, const int32_t* offset, int32_t moves);
void storePlaneLevelsBase(const uint32_t (*words)[CellBlock::kCells], const PlaneLayout& layout,
                          uint32_t* const* cells, int32_t at);
bool storePlaneLevelsVector(const uint32_t (*words)[CellBlock::kCells], const PlaneLayout& layout,
                            uint32_t* const* cells, int32_t at);
void storePlaneLevelsBase(const uint32_t (*words)[CellBlock::kCells], const PlaneLayout& layout,
                          uint8_t* const* cells, int32_t at);
bool storePlaneLevelsVector(const uint32_t (*words)[CellBlock::kCells], const PlaneLayout& layout,
                            uint8_t* const* cells, int32_t at);
void widenLevelBytesBase(const uint8_t* bytes, const uint32_t* edge_cells, const uint32_t* edges,
                         uint32_t* words, size_t count, size_t from);
// Widens whole edge words of cells (from cell 0); returns the cells done (0 without vectors).
size_t widenLevelBytesVector(const uint8_t* bytes, const uint32_t* edge_cells,
                             const uint32_t* edges, uint32_t* words, size_t count);
bool nonZeroBytesVector(const uint32_t* words, uint32_t& counts);

// Whether the processor has 256-bit integer vectors (x86-64 AVX2): the common check
// (common/CpuFeatures.h).
bool hasVector256();

// The generator n -> 17 n - 1 taken `steps` times at once: n' = mul n + add.
struct NoiseJump {
    uint32_t mul;
    uint32_t add;
};
constexpr NoiseJump noiseJump(int32_t steps) {
    NoiseJump j{1, 0};
    for (int32_t i = 0; i < steps; ++i) {
        j = NoiseJump{j.mul * 17u, j.add * 17u - 1u};
    }
    return j;
}

} // namespace hl::genB::kern
