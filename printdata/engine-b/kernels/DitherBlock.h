// The ordered dither of a plane eight cells at a time, in an area that reads one table: the
// eight cells' mask values are compared against their rates side by side and the output words
// built from the compares' bits. An edge cell (a level per pixel) whose four levels are one goes
// as a smooth cell of that level; other edge cells and blocks whose rates lie beyond 16 bits go
// cell by cell inside the block; a block of white cells (smooth, level 0), or of level 0
// throughout where level 0 can place no dot, only moves the walk on; a block the same as the one
// before (a patch of one colour) reuses its sorting and rates. Same dots and same stores as the
// cell-by-cell walk (KernelParts.h ink_halftone).
#pragma once

#include "engine-b/halftone/ColorHalftone.h"

#include <cstdint>

namespace hl::genB::kern {

inline constexpr int32_t kDitherBlockCells = 8;

// Where a plane's walk stands when a run of blocks takes over, and where the run leaves it.
struct DitherWalk {
    const uint32_t* cells; // the next cell
    const uint32_t* edge;  // the edge word holding its bit
    int32_t bit;           // its bit there
    int32_t offset;        // the mask offset of the cell before it
    int32_t pos;           // the pixel position of its left column in the words (below a word)
    int32_t at;            // the words' byte offset in the output rows
    uint32_t w0, w1;       // the words being filled, rows 0 and 1
    // The smooth cells' levels as bytes, beside `cells`, which then hold only the edge cells'
    // words (KernelParts.h walkPlane, LevelBytes); null: `cells` holds every cell.
    const uint8_t* levels = nullptr;
};

// How the blocks find a cell's rates: those of level L at `rates[stride L]` (the colour engine's
// tables hold two entries a level, a table of one entry a level has stride 1), and whether a
// smooth cell's level is its word's low byte (`level_byte`: the other bytes are ignored, though
// a word other than 0 is not white) or its whole word.
struct BlockRates {
    int32_t stride;
    bool level_byte;
};
inline constexpr BlockRates kPairedRates{2, false};
inline constexpr BlockRates kSingleByteRates{1, true};

// Dithers `blocks` blocks of eight cells from `walk` on, at `Bits` (1 or 2) bits per dot, against
// `mask` (wrap + 1 values, a power of two, each cell's four from its offset), each cell's rates
// those of its level as `Rates` finds them in `rates` (no entry after the last level is read).
// Every word filled goes to `out` (row 1, then row 0). False, nothing done, where the processor
// lacks 256-bit integer vectors.
template <int Bits, BlockRates Rates = kPairedRates>
bool ditherBlocks(DitherWalk& walk, int32_t blocks, const int16_t* mask, int32_t wrap,
                  const SMB_STRUCT_tag* rates, uint8_t* const* out);

} // namespace hl::genB::kern
