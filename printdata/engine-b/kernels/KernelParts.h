// The parts every colour kernel is built from, written once and parameterised by bits per dot
// (1 or 2) and ink count (4 or 8): input conversion over 2x2 cells, the line areas and their
// clipping to a band, the vertical table blend, the start cell, the ordered dither of a plane and
// the merge of a band's first output byte with what the caller's buffer already holds.
//
// Scales: input levels 0..255; dot-size rates and dither-mask values on the 4080 scale; every
// division truncates toward zero, every division by a power of two of an error is a shift.
#pragma once

#include "common/Status.h"
#include "engine-b/halftone/ColorHalftone.h"
#include "engine-b/kernels/BandAreas.h"
#include "engine-b/kernels/CellBlock.h"
#include "engine-b/kernels/DitherBlock.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>

// The kernels' hot steps are forced inline into one walk per plane, so carries and output words
// stay in registers. Instrumented builds (sanitizers, fuzzing) leave inlining to the compiler:
// forced there, this one translation unit takes many minutes to compile.
#ifdef HL_NO_FORCED_INLINE
#define HL_KERNEL_INLINE
#else
#define HL_KERNEL_INLINE __attribute__((always_inline))
#endif

namespace hl::genB {

using pd::kStatusBadArgument;
using pd::kStatusBadResource;
using pd::kStatusOk;

// Dot-history masks of the error diffusions: bit of cell position p (0 upper left, 1 upper
// right, 2 lower left, 3 lower right) in each of the n newest recorded cells.
inline constexpr uint32_t REPEAT_MASK_01 = 0x1, REPEAT_MASK_02 = 0x11, REPEAT_MASK_03 = 0x111,
                          REPEAT_MASK_04 = 0x1111, REPEAT_MASK_05 = 0x11111;
inline constexpr uint32_t REPEAT_MASK_11 = 0x2, REPEAT_MASK_12 = 0x22, REPEAT_MASK_13 = 0x222,
                          REPEAT_MASK_14 = 0x2222, REPEAT_MASK_15 = 0x22222;
inline constexpr uint32_t REPEAT_MASK_21 = 0x4, REPEAT_MASK_22 = 0x44, REPEAT_MASK_23 = 0x444,
                          REPEAT_MASK_24 = 0x4444, REPEAT_MASK_25 = 0x44444;
inline constexpr uint32_t REPEAT_MASK_31 = 0x8, REPEAT_MASK_32 = 0x88, REPEAT_MASK_33 = 0x888,
                          REPEAT_MASK_34 = 0x8888, REPEAT_MASK_35 = 0x88888;
inline constexpr uint32_t REPEAT_MASK_X1 = 0xF, REPEAT_MASK_X2 = 0xFF, REPEAT_MASK_X3 = 0xFFF,
                          REPEAT_MASK_X4 = 0xFFFF;

// The first output words of a band: word 2k + j is row j of ink plane k.
struct RE_STRUCT0_tag {
    uint32_t word[16];
};

// The levels of one start-cell pixel, plane by plane, doubled (0..510).
struct CMYK2_STRUCT_tag {
    int32_t level[8];
};

// The start cell's pixels in cell order (upper left, upper right, lower left, lower right).
struct COLOR_RGB_STRUCT_tag {
    int32_t r[4];
    int32_t g[4];
    int32_t b[4];
    int32_t select[4]; // 0x55 picks the first LUT, anything else the second
};

namespace kern {

// --- Constant tables --------------------------------------------------------------------------

// Bit position of pixel i of a 32-bit output word (stored least significant byte first, so the
// first pixel sits in the top bits of the first byte), then -1.
template <int Bits>
inline constexpr std::array<int32_t, 33> pixel_shift = [] {
    std::array<int32_t, 33> t{};
    const int32_t n = 32 / Bits;
    for (int32_t i = 0; i < 33; ++i) {
        t[i] = i < n ? 8 * (i / (8 / Bits)) + (8 - Bits) - Bits * (i % (8 / Bits)) : -1;
    }
    return t;
}();

// Dot bit tables: code << pixel_shift[i], followed by zero words (entries up to 40 are read
// past the last pixel of a word).
struct DotTables {
    uint32_t s[40];
    uint32_t m[40];
    uint32_t b[40];
};
template <int Bits>
inline constexpr DotTables dot_tables = [] {
    DotTables t{};
    for (int32_t i = 0; pixel_shift<Bits>[i] >= 0; ++i) {
        t.s[i] = uint32_t(S_DOT_ON) << pixel_shift<Bits>[i];
        t.m[i] = uint32_t(M_DOT_ON) << pixel_shift<Bits>[i];
        t.b[i] = uint32_t(B_DOT_ON) << pixel_shift<Bits>[i];
    }
    return t;
}();

// 1 << k for k = 0..31, then 0.
inline constexpr std::array<uint32_t, 33> edge_flag_mask = [] {
    std::array<uint32_t, 33> t{};
    for (int32_t k = 0; k < 32; ++k) {
        t[k] = 1u << k;
    }
    return t;
}();

// Dot-size slot of each ink plane.
inline constexpr int32_t smb_slot[8] = {1, 2, 3, 0, 4, 5, 6, 7};

// Where each plane's level sits in a LUT entry (word, bit shift). The second word of an 8-ink
// entry holds the fifth resource byte in bits 24-31 and the fourth in bits 16-23.
template <int Inks>
struct PlaneBytes;
template <>
struct PlaneBytes<4> {
    static constexpr int32_t word[4] = {0, 0, 0, 0};
    static constexpr int32_t shift[4] = {24, 16, 8, 0};
};
template <>
struct PlaneBytes<8> {
    static constexpr int32_t word[8] = {0, 0, 1, 1, 0, 0, 1, 1};
    static constexpr int32_t shift[8] = {24, 8, 16, 24, 16, 0, 8, 0};
};

template <int Inks>
inline uint32_t planeByte(const uint32_t* entry, int32_t j) {
    return (entry[PlaneBytes<Inks>::word[j]] >> PlaneBytes<Inks>::shift[j]) & 0xFF;
}

// --- Input conversion -------------------------------------------------------------------------

struct Px {
    int32_t r, g, b, sel;
};

// The LUT entry of an RGB triple: each axis takes the grid node (grid position + noise) >> 8.
template <int Inks>
inline const uint32_t* lutEntry(const int32_t* grid_pos, const uint32_t* const* luts, const Px& p,
                                int32_t noise) {
    const int32_t idx = ((grid_pos[p.r] + noise) >> 8) * 4096 +
                        ((grid_pos[p.g] + noise) >> 8) * 64 + ((grid_pos[p.b] + noise) >> 8);
    return (p.sel == 0x55 ? luts[0] : luts[1]) + static_cast<size_t>(idx) * (Inks / 4);
}

inline Px readPx(const uint8_t* rgb, const uint8_t* sel) {
    return Px{rgb[INPUT_OFF0], rgb[INPUT_OFF1], rgb[INPUT_OFF2], *sel};
}

// Of two neighbouring pixels the one with the smaller 8 G + 4 R + B (the first on a tie).
inline Px reducePair(const uint8_t* rgb, const uint8_t* sel) {
    const Px a = readPx(rgb, sel);
    const Px b = readPx(rgb + SRC_ADR_INC, sel + 1);
    return 8 * b.g + 4 * b.r + b.b < 8 * a.g + 4 * a.r + a.b ? b : a;
}

// |a - b| > limit, as one unsigned comparison (1 or 0, to be combined without branches).
inline uint32_t farApart(int32_t a, int32_t b, int32_t limit) {
    return uint32_t(uint32_t(a - b + limit) > uint32_t(2 * limit));
}

// All nine differences are taken (one branch for the cell, not one per difference).
inline bool edgeCell(const Px& ul, const Px& ur, const Px& ll, const Px& lr) {
    auto far = farApart;
    return (far(ul.r, lr.r, EDGE_CHECK_R) | far(ur.r, ul.r, EDGE_CHECK_R) |
            far(ur.r, ll.r, EDGE_CHECK_R) | far(ul.g, lr.g, EDGE_CHECK_G) |
            far(ur.g, ul.g, EDGE_CHECK_G) | far(ur.g, ll.g, EDGE_CHECK_G) |
            far(ul.b, lr.b, EDGE_CHECK_B) | far(ur.b, ul.b, EDGE_CHECK_B) |
            far(ur.b, ll.b, EDGE_CHECK_B)) != 0;
}

// How a conversion reads its input per cell: two pixels reduced to one per column (h_conv -1),
// one pixel per column (0), or one pixel for both columns (1, 3, 7, 15).
enum class Fetch { Pair, OneToOne, Replicate };

// The band's four input pointers (RGB rows 0 and 1, selector rows 0 and 1).
struct InputRows {
    const uint8_t* rgb[2];
    const uint8_t* sel[2];
};

// Plane j's byte of every packed word of a cell, one cell word per plane (the planes unrolled
// at compile time, so the packed words stay in registers).
template <int Inks>
HL_KERNEL_INLINE inline void storeCellLevels(uint32_t* const* cells, int32_t k,
                                             const uint32_t* packed) {
    [&]<size_t... J>(std::index_sequence<J...>) HL_KERNEL_INLINE {
        ((cells[J][k] = planeByte<Inks>(packed, int32_t(J))), ...);
    }(std::make_index_sequence<size_t(Inks)>{});
}
template <int Inks>
HL_KERNEL_INLINE inline void storeCellLevels(uint8_t* const* cells, int32_t k,
                                             const uint32_t* packed) {
    [&]<size_t... J>(std::index_sequence<J...>) HL_KERNEL_INLINE {
        ((cells[J][k] = uint8_t(planeByte<Inks>(packed, int32_t(J)))), ...);
    }(std::make_index_sequence<size_t(Inks)>{});
}
template <int Inks>
HL_KERNEL_INLINE inline void storeEdgeLevels(uint32_t* const* cells, int32_t k, const uint32_t* e0,
                                             const uint32_t* e1, const uint32_t* e2,
                                             const uint32_t* e3) {
    [&]<size_t... J>(std::index_sequence<J...>) HL_KERNEL_INLINE {
        ((cells[J][k] = planeByte<Inks>(e0, int32_t(J)) << 24 |
                        planeByte<Inks>(e1, int32_t(J)) << 16 |
                        planeByte<Inks>(e2, int32_t(J)) << 8 | planeByte<Inks>(e3, int32_t(J))),
         ...);
    }(std::make_index_sequence<size_t(Inks)>{});
}

// Everything a band's conversion reads besides its input rows' bytes, taken from the state when
// the band starts: a split band converts later, on another thread, with the noise word that its
// ordered step drew from the generator.
struct ConvertArgs {
    int32_t end = 0; // the band's end column
    int32_t h_conv_mode = 0;
    int32_t step_index = 0;
    int32_t x = 0;      // the first column
    uint32_t noise = 0; // the generator's word for the band's noise
    InputRows in{};
    const int32_t* grid = nullptr;
    const uint32_t* luts[2] = {};
    uint32_t* cells[8] = {};
    // Cells kept as their level bytes (BandJobs.h): every cell but the edge cells, which keep
    // their word in `cells`. Null: every cell's word in `cells`.
    uint8_t* level_bytes[8] = {};
    uint32_t* edges = nullptr;
};

// What a counting run counts instead of storing cells: for each error-diffused plane (ink
// `ink[i]`), the cells below `total` that are edge cells or of a level other than 0, the cells
// its error diffusion draws random words for.
struct DrawCounts {
    int32_t planes = 0;
    int32_t ink[3] = {};
    int64_t total = 0;
    int64_t count[3] = {};
};

// Plane 2 is never smoothed: its byte of the packed entry.
template <int Inks>
inline constexpr int32_t keep_word = PlaneBytes<Inks>::word[2];
template <int Inks>
inline constexpr uint32_t keep_bytes = 0xFFu << PlaneBytes<Inks>::shift[2];

// The flat block (CellBlock.h) of cells of the pixel mean `mean` for the stores: the carries of
// its grid positions and its whole entries, of which plane 2's byte never smooths.
template <int Inks>
FlatEntries flatEntries(const int32_t* grid, const uint32_t* const* luts, const Px& mean) {
    FlatEntries f{};
    const int32_t at[3] = {grid[mean.r], grid[mean.g], grid[mean.b]};
    for (int32_t c = 0; c < 3; ++c) {
        f.carry_from[c] = 256 - (at[c] & 0xFF);
    }
    f.planes = Inks;
    f.fixed_plane = 2;
    std::fill_n(f.byte_of, 8, int8_t(-1));
    std::fill_n(f.plane_at, 8, int8_t(-1));
    for (int32_t j = 0; j < Inks; ++j) {
        const int32_t b = 4 * PlaneBytes<Inks>::word[j] + PlaneBytes<Inks>::shift[j] / 8;
        f.byte_of[j] = int8_t(b);
        f.plane_at[b] = int8_t(j);
    }
    // Each set of axes some noise reaches starts at noise 0 or at the first (even) noise from
    // which an axis carries.
    for (int32_t c = -1; c < 3; ++c) {
        const int32_t noise = c < 0 ? 0 : (f.carry_from[c] + 1) & ~1;
        if (noise > 254) {
            continue;
        }
        const uint32_t* e = lutEntry<Inks>(grid, luts, mean, noise);
        std::copy_n(e, Inks / 4,
                    f.entry[uint32_t(noise >= f.carry_from[0]) << 2 |
                            uint32_t(noise >= f.carry_from[1]) << 1 |
                            uint32_t(noise >= f.carry_from[2])]);
    }
    return f;
}

// The flat block of the same cells for a count: each entry's counted bytes, gathered into one
// word as the count walk does.
template <int Inks>
FlatBlock flatBlock(const int32_t* grid, const uint32_t* const* luts, const Px& mean,
                    const uint32_t* counted_bytes) {
    const FlatEntries e = flatEntries<Inks>(grid, luts, mean);
    FlatBlock f{};
    std::copy_n(e.carry_from, 3, f.carry_from);
    for (int32_t i = 0; i < 8; ++i) {
        f.counted[i] = e.entry[i][0] & counted_bytes[0];
        if constexpr (Inks == 8) {
            f.counted[i] |= e.entry[i][1] & counted_bytes[1];
        }
    }
    return f;
}

// --- A conversion run, stage by stage ----------------------------------------------------------
//
// A run opens (its input steps, noise word and targets), converts whole blocks of cells while
// they fit, converts the rest cell by cell, and closes (the last edge word, the count, the input
// rows handed back). Every stage is forced inline into the run, so that its state stays in
// registers as in one function.

// What a run reads from and stores to: the input steps, the input rows (moved past what the run
// reads), the grid, the LUTs and the ink cells (or their level bytes). The block steps of
// CellBlock.h take their addresses, so they stand apart from the run's state.
template <int Inks>
struct RunTargets {
    int32_t step[9];
    InputRows in;
    const int32_t* grid;
    const uint32_t* luts[2];
    uint32_t* cells[Inks];
    uint8_t* level_bytes[Inks];
    bool to_bytes; // the level bytes (ConvertArgs::level_bytes) are set
};

// Where a run stands and what it carries from cell to cell: its column, cell, input step and
// noise word; the smoothing chain (whether the previous cell smoothed, its levels packed as in
// the LUT, its upper-left pixel); and the edge word being filled, a bit a cell.
template <int Inks>
struct RunState {
    int32_t x = 0;
    int32_t k = 0;
    int32_t step_index = 0;
    uint32_t n = 0;
    bool prev_smooth = false;
    uint32_t prev[Inks / 4] = {};
    Px prev_ul{};
    uint32_t* edge_out = nullptr;
    uint32_t edge_word = 0;
    int32_t bit = 0;
};

// What a count tallies as it goes: each counted plane's byte of a packed entry (the planes past
// the count's read 0 and count nothing), its drawing cells, and the edge cells, which draw in
// every counted plane.
struct CountTally {
    int64_t total = 0;
    int64_t edge_cells = 0;
    int32_t word[3] = {};
    int32_t shift[3] = {};
    uint32_t mask[3] = {};
    int64_t counted[3] = {};
};

// The four pixels of a cell.
struct CellPx {
    Px ul, ur, ll, lr;
};

template <int Inks>
HL_KERNEL_INLINE inline RunTargets<Inks> openTargets(const ConvertArgs& a) {
    RunTargets<Inks> t;
    get_input_step(a.h_conv_mode, t.step);
    t.in = a.in;
    t.grid = a.grid;
    t.luts[0] = a.luts[0];
    t.luts[1] = a.luts[1];
    for (int32_t j = 0; j < Inks; ++j) {
        t.cells[j] = a.cells[j];
        t.level_bytes[j] = a.level_bytes[j];
    }
    t.to_bytes = t.level_bytes[0] != nullptr;
    return t;
}

// The run starts at the band's first column and step, its noise word the generator's word moved
// on until it reaches 0x1000000.
template <int Inks>
HL_KERNEL_INLINE inline RunState<Inks> openState(const ConvertArgs& a) {
    RunState<Inks> s;
    s.x = a.x;
    s.step_index = a.step_index;
    s.n = a.noise;
    while (s.n < 0x1000000u) {
        s.n = s.n * 17u - 1u;
    }
    s.edge_out = a.edges;
    return s;
}

template <int Inks>
HL_KERNEL_INLINE inline CountTally openCount(const DrawCounts& counts) {
    CountTally c;
    c.total = counts.total;
    for (int32_t i = 0; i < counts.planes; ++i) {
        c.word[i] = PlaneBytes<Inks>::word[counts.ink[i]];
        c.shift[i] = PlaneBytes<Inks>::shift[counts.ink[i]];
        c.mask[i] = 0xFF;
    }
    return c;
}

// Adds, per counted plane, its byte of `bytes` (a count of cells in each byte).
HL_KERNEL_INLINE inline void tallyBytes(CountTally& c, uint32_t bytes) {
    for (int32_t i = 0; i < 3; ++i) {
        c.counted[i] += (bytes >> c.shift[i]) & c.mask[i];
    }
}

// Adds, per counted plane, one cell when its level in `levels` (packed as in the LUT) is not 0.
template <int Inks>
HL_KERNEL_INLINE inline void tallyCell(CountTally& c, const uint32_t* levels) {
    for (int32_t i = 0; i < 3; ++i) {
        const uint32_t w = c.word[i] != 0 ? levels[Inks / 4 - 1] : levels[0];
        c.counted[i] += ((w >> c.shift[i]) & c.mask[i]) != 0 ? 1 : 0;
    }
}

HL_KERNEL_INLINE inline void closeCount(const CountTally& c, DrawCounts& counts) {
    for (int32_t i = 0; i < counts.planes; ++i) {
        counts.count[i] += c.counted[i] + c.edge_cells;
    }
}

// Whether the chain of smooth cells goes on into a cell of upper-left pixel `ul`: the previous
// cell smoothed and its upper-left pixel is near.
HL_KERNEL_INLINE inline bool chainGoesOn(bool prev_smooth, const Px& prev_ul, const Px& ul) {
    return prev_smooth && (farApart(ul.r, prev_ul.r, EDGE_CHECK_W) |
                           farApart(ul.g, prev_ul.g, EDGE_CHECK_W) |
                           farApart(ul.b, prev_ul.b, EDGE_CHECK_WB)) == 0;
}

// The mean of a cell's four pixels, with the upper-left pixel's selector.
HL_KERNEL_INLINE inline Px cellMean(const Px& ul, const Px& ur, const Px& ll, const Px& lr) {
    return Px{(ul.r + ur.r + ll.r + lr.r) >> 2, (ul.g + ur.g + ll.g + lr.g) >> 2,
              (ul.b + ur.b + ll.b + lr.b) >> 2, ul.sel};
}

// --- Blocks: 32 cells at a time ---

// How a run's blocks read their pixels, worked out once per run: the step after each step;
// for one pixel per cell, either the step a block moves on to when every cell reads the next
// pixel (the whole block's pixels lie in a row) or, else, as the steps of every mode repeat every
// eight cells (or four), the pixel each of eight cells reads from the group's first and the
// group's moves.
struct BlockPlan {
    int32_t next_step[9];
    bool in_a_row = false;
    int32_t after_block[9];
    int32_t offset[8] = {};
    int32_t moves = 0;
    bool patterned = false;
};

template <bool Two>
HL_KERNEL_INLINE inline BlockPlan blockPlan(const int32_t* step, int32_t step_index) {
    BlockPlan p;
    for (int32_t i = 0; i < 9; ++i) {
        p.next_step[i] = i + 1 >= 9 || step[i + 1] < 0 ? 0 : i + 1;
    }
    p.in_a_row = Two && std::none_of(step, step + 9, [](int32_t v) { return v == 0; });
    for (int32_t i = 0; i < 9 && p.in_a_row; ++i) {
        p.after_block[i] = i;
        for (int32_t c = 0; c < CellBlock::kCells; ++c) {
            p.after_block[i] = p.next_step[p.after_block[i]];
        }
    }
    if (Two && !p.in_a_row) {
        int32_t s = step_index;
        for (int32_t& o : p.offset) {
            o = p.moves;
            p.moves += step[s] != 0 ? 1 : 0;
            s = p.next_step[s];
        }
        p.patterned = s == step_index;
    }
    return p;
}

// What a count's blocks look up. A count smooths only the counted planes' bytes, gathered into
// one word when they sit in different bytes of the entry (so always but for a count of a plane
// twice). It takes a block of one pixel (a flat patch of the page) as a whole, unless it counts
// the plane that is never smoothed; the last such block's mean and entries.
template <int Inks>
struct BlockCount {
    uint32_t counted_bytes[Inks / 4] = {};
    bool gathered = true;
    bool flat_counts = false;
    Px flat_mean{-1, -1, -1, -1};
    FlatBlock flat{};
};

template <int Inks, bool Count>
HL_KERNEL_INLINE inline BlockCount<Inks> blockCount(const DrawCounts* counts,
                                                    const CountTally& tally) {
    BlockCount<Inks> bc;
    if constexpr (Count) {
        for (int32_t i = 0; i < counts->planes; ++i) {
            bc.counted_bytes[tally.word[i] != 0 ? Inks / 4 - 1 : 0] |= 0xFFu << tally.shift[i];
        }
    }
    bc.gathered = Inks == 4 || (bc.counted_bytes[0] & bc.counted_bytes[Inks / 4 - 1]) == 0;
    bc.flat_counts = (keep_bytes<Inks> & bc.counted_bytes[keep_word<Inks>]) == 0;
    return bc;
}

HL_KERNEL_INLINE inline void putPx(CellBlock& blk, int32_t p, int32_t slot, const Px& v) {
    blk.px[0][p][slot] = v.r;
    blk.px[1][p][slot] = v.g;
    blk.px[2][p][slot] = v.b;
    blk.px[3][p][slot] = v.sel;
}

HL_KERNEL_INLINE inline Px blockPx(const CellBlock& blk, int32_t p, int32_t slot) {
    return Px{blk.px[0][p][slot], blk.px[1][p][slot], blk.px[2][p][slot], blk.px[3][p][slot]};
}

HL_KERNEL_INLINE inline void advanceRows(InputRows& in, int32_t pixels) {
    for (int32_t j = 0; j < 2; ++j) {
        in.rgb[j] += pixels * SRC_ADR_INC;
        in.sel[j] += pixels;
    }
}

// The block's pixels, in slots 1 to 32 after the previous cell's upper-left pixel in slot 0:
// a row's at once, by the run's eight-cell pattern, or cell by cell by the fetch mode; the input
// rows and the step move past them.
template <Fetch F>
HL_KERNEL_INLINE inline void gatherBlock(CellBlock& blk, const BlockPlan& plan, InputRows& in,
                                         const int32_t* step, int32_t& step_index,
                                         const Px& prev_ul) {
    constexpr int32_t kCells = CellBlock::kCells;
    putPx(blk, 0, 0, prev_ul);
    if (plan.in_a_row) {
        fillCellBlock(blk, in.rgb, in.sel, true);
        advanceRows(in, kCells);
        step_index = plan.after_block[step_index];
    } else if (plan.patterned) {
        fillCellBlockPattern(blk, in.rgb, in.sel, plan.offset, plan.moves);
        advanceRows(in, kCells / 8 * plan.moves);
    } else {
        // The pointers move in a copy that no call outside sees, so they stay in registers.
        InputRows at = in;
        for (int32_t slot = 1; slot <= kCells; ++slot) {
            if constexpr (F == Fetch::Pair) {
                putPx(blk, 0, slot, reducePair(at.rgb[0], at.sel[0]));
                putPx(blk, 1, slot, reducePair(at.rgb[0] + 2 * SRC_ADR_INC, at.sel[0] + 2));
                putPx(blk, 2, slot, reducePair(at.rgb[1], at.sel[1]));
                putPx(blk, 3, slot, reducePair(at.rgb[1] + 2 * SRC_ADR_INC, at.sel[1] + 2));
                advanceRows(at, 4);
            } else if constexpr (F == Fetch::OneToOne) {
                putPx(blk, 0, slot, readPx(at.rgb[0], at.sel[0]));
                putPx(blk, 1, slot, readPx(at.rgb[0] + SRC_ADR_INC, at.sel[0] + 1));
                putPx(blk, 2, slot, readPx(at.rgb[1], at.sel[1]));
                putPx(blk, 3, slot, readPx(at.rgb[1] + SRC_ADR_INC, at.sel[1] + 1));
                advanceRows(at, 2);
            } else {
                putPx(blk, 0, slot, readPx(at.rgb[0], at.sel[0]));
                putPx(blk, 2, slot, readPx(at.rgb[1], at.sel[1]));
                advanceRows(at, step[step_index] != 0 ? 1 : 0);
                step_index = plan.next_step[step_index];
            }
        }
        in = at;
    }
}

// A count's block of one pixel as a whole: every cell an edge cell (each draws; the levels
// stay), or every cell smooth on the same mean, whose entries are looked up once while the mean
// stays.
template <int Inks, bool Two>
HL_KERNEL_INLINE inline void countFlatPatch(const CellBlock& blk, const RunTargets<Inks>& t,
                                            RunState<Inks>& s, BlockCount<Inks>& bc,
                                            CountTally& tally) {
    constexpr int32_t kUR = Two ? 0 : 1, kLR = Two ? 2 : 3;
    const Px ul = blockPx(blk, 0, 1), ur = blockPx(blk, kUR, 1), ll = blockPx(blk, 2, 1),
             lr = blockPx(blk, kLR, 1);
    if (edgeCell(ul, ur, ll, lr)) {
        tally.edge_cells += CellBlock::kCells;
        s.prev_smooth = false;
    } else {
        const Px mean = cellMean(ul, ur, ll, lr);
        if (mean.r != bc.flat_mean.r || mean.g != bc.flat_mean.g || mean.b != bc.flat_mean.b ||
            (mean.sel == 0x55) != (bc.flat_mean.sel == 0x55)) {
            bc.flat = flatBlock<Inks>(t.grid, t.luts, mean, bc.counted_bytes);
            bc.flat_mean = mean;
        }
        uint32_t level = s.prev[0];
        const uint32_t bytes =
            countFlatBlock(bc.flat, s.n, chainGoesOn(s.prev_smooth, s.prev_ul, ul), level);
        for (uint32_t& w : s.prev) {
            w = level;
        }
        tallyBytes(tally, bytes);
        s.prev_smooth = true;
    }
    s.prev_ul = ul;
}

template <int Inks>
inline constexpr PlaneLayout plane_layout = [] {
    PlaneLayout l{Inks, {}, {}};
    for (int32_t j = 0; j < Inks; ++j) {
        l.word[j] = PlaneBytes<Inks>::word[j];
        l.shift[j] = PlaneBytes<Inks>::shift[j];
    }
    return l;
}();

// What a run's stores keep of the last block of one pixel they took as a whole: its mean and
// entries (none yet).
struct FlatStore {
    Px mean{-1, -1, -1, -1};
    FlatEntries entries{};
};

// A block of one pixel (`c`, in every cell) stored as a whole: every cell smooth on the same
// mean, whose entries are looked up once while the mean stays. False, nothing done, when its
// cells are edge cells.
template <int Inks>
HL_KERNEL_INLINE inline bool storeFlatPatch(const CellPx& c, RunTargets<Inks>& t,
                                            RunState<Inks>& s, FlatStore& fs) {
    const Px& ul = c.ul;
    const Px &ur = c.ur, &ll = c.ll, &lr = c.lr;
    if (edgeCell(ul, ur, ll, lr)) {
        return false;
    }
    const Px mean = cellMean(ul, ur, ll, lr);
    if (mean.r != fs.mean.r || mean.g != fs.mean.g || mean.b != fs.mean.b ||
        (mean.sel == 0x55) != (fs.mean.sel == 0x55)) {
        fs.entries = flatEntries<Inks>(t.grid, t.luts, mean);
        fs.mean = mean;
    }
    *s.edge_out++ = 0;
    const bool smooth_first = chainGoesOn(s.prev_smooth, s.prev_ul, ul);
    if (t.to_bytes) {
        smoothFlatBlock(fs.entries, s.n, smooth_first, s.prev, t.level_bytes, s.k);
    } else {
        smoothFlatBlock(fs.entries, s.n, smooth_first, s.prev, t.cells, s.k);
    }
    s.prev_smooth = true;
    s.prev_ul = ul;
    return true;
}

// (previous & level) + half their difference + the rounding bit, in every byte: the floor or the
// ceiling of the two bytes' mean, taken where the cell smooths.
HL_KERNEL_INLINE inline uint32_t smoothedBytes(uint32_t before, uint32_t cur, uint32_t up,
                                               uint32_t keep) {
    const uint32_t diff = before ^ cur;
    const uint32_t mean = (before & cur) + ((diff >> 1) & 0x7F7F7F7Fu) + (diff & up);
    return cur ^ ((mean ^ cur) & keep);
}

// A computed block counted: its edge cells below the total, then the smooth ones, looked up and
// smoothed one after another on the counted bytes only.
template <int Inks>
HL_KERNEL_INLINE inline void countBlock(const CellBlock& blk, const RunTargets<Inks>& t,
                                        RunState<Inks>& s, const BlockCount<Inks>& bc,
                                        CountTally& tally) {
    constexpr int32_t kCells = CellBlock::kCells;
    const uint32_t below = s.k + kCells <= tally.total ? ~0u
                           : s.k >= tally.total        ? 0u
                                                       : (1u << (tally.total - s.k)) - 1u;
    tally.edge_cells += std::popcount(blk.edge & below);
    const uint32_t* const tables[2] = {t.luts[0], t.luts[1]};
    const uint32_t keep_two = ~(keep_bytes<Inks> & bc.counted_bytes[keep_word<Inks>]);
    uint32_t level = s.prev[0];
    alignas(32) uint32_t levels[kCells] = {}; // of the counted cells, else 0
    for (uint32_t m = ~blk.edge & below; m != 0; m &= m - 1) {
        const int32_t i = std::countr_zero(m);
        const uint32_t* e =
            tables[(blk.second >> i) & 1] + static_cast<size_t>(blk.node[i]) * (Inks / 4);
        uint32_t cur = e[0] & bc.counted_bytes[0];
        if constexpr (Inks == 8) {
            cur |= e[1] & bc.counted_bytes[1];
        }
        level = smoothedBytes(level, cur, blk.up[i], blk.keep[i] & keep_two);
        levels[i] = level;
    }
    const uint32_t bytes = nonZeroBytes(levels); // per byte, the cells not 0 there
    for (uint32_t& w : s.prev) {
        w = level;
    }
    tallyBytes(tally, bytes);
}

// A computed block stored: its edge word; the levels of the other cells, looked up, smoothed
// and packed, then spread to the planes; then the edge cells' words over them.
template <int Inks, bool Two>
HL_KERNEL_INLINE inline void storeBlock(const CellBlock& blk, RunTargets<Inks>& t,
                                        RunState<Inks>& s) {
    constexpr int32_t kCells = CellBlock::kCells;
    constexpr int32_t kUR = Two ? 0 : 1, kLR = Two ? 2 : 3;
    *s.edge_out++ = blk.edge;
    alignas(32) uint32_t packed[Inks / 4][kCells] = {};
    const uint32_t* const tables[2] = {t.luts[0], t.luts[1]};
    uint32_t prev[Inks / 4]; // the chain's levels, in registers while the block's cells smooth
    std::copy_n(s.prev, Inks / 4, prev);
    for (uint32_t m = ~blk.edge; m != 0; m &= m - 1) {
        const int32_t i = std::countr_zero(m);
        const uint32_t* e =
            tables[(blk.second >> i) & 1] + static_cast<size_t>(blk.node[i]) * (Inks / 4);
        for (int32_t w = 0; w < Inks / 4; ++w) {
            prev[w] = smoothedBytes(prev[w], e[w], blk.up[i],
                                    w == keep_word<Inks> ? blk.keep[i] & ~keep_bytes<Inks>
                                                         : blk.keep[i]);
            packed[w][i] = prev[w];
        }
    }
    std::copy_n(prev, Inks / 4, s.prev);
    if (t.to_bytes) {
        storePlaneLevels(packed, plane_layout<Inks>, t.level_bytes, s.k);
    } else {
        storePlaneLevels(packed, plane_layout<Inks>, t.cells, s.k);
    }
    for (uint32_t m = blk.edge; m != 0; m &= m - 1) {
        const int32_t i = std::countr_zero(m);
        const int32_t noise = blk.noise[i];
        storeEdgeLevels<Inks>(t.cells, s.k + i,
                              lutEntry<Inks>(t.grid, t.luts, blockPx(blk, 0, i + 1), noise),
                              lutEntry<Inks>(t.grid, t.luts, blockPx(blk, kUR, i + 1), noise),
                              lutEntry<Inks>(t.grid, t.luts, blockPx(blk, 2, i + 1), noise),
                              lutEntry<Inks>(t.grid, t.luts, blockPx(blk, kLR, i + 1), noise));
    }
}

// Whole edge words of cells short of the band's end, 32 cells at a time: their pixels are
// gathered, their per-cell arithmetic runs side by side (CellBlock.h), and only the smoothing
// chain and the stores or counts go cell by cell; a stored block of one pixel (a flat patch of
// the page) that holds no edge cells goes as a whole (storeFlatPatch), found from the rows' bytes
// before any gathering where the cells read their pixels in a row. Only for the mask table of
// whole words, and for a count whose planes' bytes gather into one word.
template <int Inks, Fetch F, bool Count>
HL_KERNEL_INLINE inline void convertBlocks(RunTargets<Inks>& t, RunState<Inks>& s, int32_t end,
                                           const uint32_t* flag_mask, const DrawCounts* counts,
                                           CountTally& tally) {
    constexpr int32_t kCells = CellBlock::kCells;
    constexpr bool kTwo = F == Fetch::Replicate; // one pixel for both columns
    constexpr NoiseJump kJump = noiseJump(kCells);
    const BlockPlan plan = blockPlan<kTwo>(t.step, s.step_index);
    BlockCount<Inks> bc = blockCount<Inks, Count>(counts, tally);
    FlatStore fs;
    const bool usable = flag_mask == edge_flag_mask.data() && (!Count || bc.gathered);
    CellBlock blk;
    constexpr int32_t kUR = kTwo ? 0 : 1, kLR = kTwo ? 2 : 3;
    while (usable && s.x + 2 * kCells <= end) {
        // Rows whose next pixels are one pixel need no gathering to be stored as a whole.
        if (!Count && plan.in_a_row && sameRowPixels(t.in.rgb, t.in.sel) &&
            storeFlatPatch<Inks>(CellPx{readPx(t.in.rgb[0], t.in.sel[0]),
                                        readPx(t.in.rgb[0], t.in.sel[0]),
                                        readPx(t.in.rgb[1], t.in.sel[1]),
                                        readPx(t.in.rgb[1], t.in.sel[1])},
                                 t, s, fs)) {
            advanceRows(t.in, kCells);
            s.step_index = plan.after_block[s.step_index];
        } else {
            gatherBlock<F>(blk, plan, t.in, t.step, s.step_index, s.prev_ul);
            if (Count && bc.flat_counts && s.k + kCells <= tally.total &&
                sameCellPixels(blk, kTwo)) {
                countFlatPatch<Inks, kTwo>(blk, t, s, bc, tally);
            } else if (Count || !sameCellPixels(blk, kTwo) ||
                       !storeFlatPatch<Inks>(CellPx{blockPx(blk, 0, 1), blockPx(blk, kUR, 1),
                                                    blockPx(blk, 2, 1), blockPx(blk, kLR, 1)},
                                             t, s, fs)) {
                computeCellBlock(blk, t.grid, s.n, s.prev_smooth, kTwo);
                if constexpr (Count) {
                    countBlock<Inks>(blk, t, s, bc, tally);
                } else {
                    storeBlock<Inks, kTwo>(blk, t, s);
                }
                s.prev_smooth = ((blk.edge >> (kCells - 1)) & 1) == 0;
                s.prev_ul = blockPx(blk, 0, kCells);
            }
        }
        s.n = kJump.mul * s.n + kJump.add;
        s.x += 2 * kCells;
        s.k += kCells;
    }
}

// --- Cells: one at a time ---

// One pixel for both columns of a cell; the rows move on when the step says so, and the step
// moves on.
HL_KERNEL_INLINE inline void replicateCell(InputRows& in, const int32_t* step,
                                           int32_t& step_index, CellPx& c) {
    c.ul = c.ur = readPx(in.rgb[0], in.sel[0]);
    c.ll = c.lr = readPx(in.rgb[1], in.sel[1]);
    if (step[step_index] != 0) {
        advanceRows(in, 1);
    }
    ++step_index;
    if (step_index >= 9 || step[step_index] < 0) {
        step_index = 0;
    }
}

// The cell's four pixels by the fetch mode, the band's last column replicated (or, reduced two
// to one on two bits per dot, paired with white); the input rows move past them. False for any
// other column of a band reduced two to one on one bit per dot, which has no such reduction.
template <int Bits, Fetch F>
HL_KERNEL_INLINE inline bool fetchCell(InputRows& in, const int32_t* step, int32_t& step_index,
                                       bool last, CellPx& c) {
    if constexpr (F == Fetch::Pair) {
        if (last && Bits == 2) {
            c.ul = reducePair(in.rgb[0], in.sel[0]);
            c.ll = reducePair(in.rgb[1], in.sel[1]);
            c.ur = Px{255, 255, 255, c.ul.sel};
            c.lr = Px{255, 255, 255, c.ll.sel};
            advanceRows(in, 2);
        } else if (last) {
            replicateCell(in, step, step_index, c);
        } else if constexpr (Bits == 1) {
            return false;
        } else {
            c.ul = reducePair(in.rgb[0], in.sel[0]);
            c.ur = reducePair(in.rgb[0] + 2 * SRC_ADR_INC, in.sel[0] + 2);
            c.ll = reducePair(in.rgb[1], in.sel[1]);
            c.lr = reducePair(in.rgb[1] + 2 * SRC_ADR_INC, in.sel[1] + 2);
            advanceRows(in, 4);
        }
    } else if constexpr (F == Fetch::OneToOne) {
        if (last) {
            replicateCell(in, step, step_index, c);
        } else {
            c.ul = readPx(in.rgb[0], in.sel[0]);
            c.ur = readPx(in.rgb[0] + SRC_ADR_INC, in.sel[0] + 1);
            c.ll = readPx(in.rgb[1], in.sel[1]);
            c.lr = readPx(in.rgb[1] + SRC_ADR_INC, in.sel[1] + 1);
            advanceRows(in, 2);
        }
    } else {
        replicateCell(in, step, step_index, c);
    }
    return true;
}

// An edge cell: the levels of its four pixels in its word and its bit in the edge word (or, in
// a count, one more drawing cell when below the total); the smoothing chain breaks.
template <int Inks, bool Count>
HL_KERNEL_INLINE inline void edgeCellOut(const CellPx& c, int32_t noise, RunTargets<Inks>& t,
                                         RunState<Inks>& s, const uint32_t* flag_mask,
                                         CountTally& tally) {
    if constexpr (Count) {
        tally.edge_cells += s.k < tally.total ? 1 : 0;
    } else {
        s.edge_word |= flag_mask[s.bit];
        storeEdgeLevels<Inks>(t.cells, s.k, lutEntry<Inks>(t.grid, t.luts, c.ul, noise),
                              lutEntry<Inks>(t.grid, t.luts, c.ur, noise),
                              lutEntry<Inks>(t.grid, t.luts, c.ll, noise),
                              lutEntry<Inks>(t.grid, t.luts, c.lr, noise));
    }
    s.prev_smooth = false;
}

// A smooth cell: the entry of its pixels' mean, blended byte by byte with the previous cell's
// levels where the chain goes on, (previous + level + rounding bit) >> 1 in every byte at once
// (the floor or the ceiling of the two bytes' mean), then stored or counted.
template <int Inks, bool Count>
HL_KERNEL_INLINE inline void smoothCellOut(const CellPx& c, int32_t noise, uint32_t round,
                                           RunTargets<Inks>& t, RunState<Inks>& s,
                                           CountTally& tally) {
    const uint32_t* e = lutEntry<Inks>(t.grid, t.luts, cellMean(c.ul, c.ur, c.ll, c.lr), noise);
    const bool smooth = chainGoesOn(s.prev_smooth, s.prev_ul, c.ul);
    for (int32_t i = 0; i < Inks / 4; ++i) {
        const uint32_t cur = e[i];
        uint32_t level = cur;
        if (smooth) {
            const uint32_t half = ((s.prev[i] ^ cur) >> 1) & 0x7F7F7F7Fu;
            level = round != 0 ? (s.prev[i] | cur) - half : (s.prev[i] & cur) + half;
            if (i == keep_word<Inks>) {
                level = (level & ~keep_bytes<Inks>) | (cur & keep_bytes<Inks>);
            }
        }
        s.prev[i] = level;
    }
    if constexpr (Count) {
        if (s.k < tally.total) {
            tallyCell<Inks>(tally, s.prev);
        }
    } else if (t.to_bytes) {
        storeCellLevels<Inks>(t.level_bytes, s.k, s.prev);
    } else {
        storeCellLevels<Inks>(t.cells, s.k, s.prev);
    }
    s.prev_ul = c.ul;
    s.prev_smooth = true;
}

// The cells from the run's column to the band's end, one at a time, each edge word stored once
// its 32 cells are done; false as fetchCell.
template <int Inks, int Bits, Fetch F, bool Count>
HL_KERNEL_INLINE inline bool convertCells(RunTargets<Inks>& t, RunState<Inks>& s, int32_t end,
                                          const uint32_t* flag_mask, CountTally& tally) {
    InputRows in = t.in; // moved in a copy that no call outside sees, so in registers
    for (; s.x < end; s.x += 2, ++s.k) {
        const int32_t noise = static_cast<int32_t>((s.n >> (RAND_BIT - PRE_NOISE_BIT)) & 0xFE);
        const uint32_t round = (s.n >> 1) & 1;
        CellPx c;
        if (!fetchCell<Bits, F>(in, t.step, s.step_index, s.x == end - 1, c)) {
            t.in = in;
            return false;
        }
        if (edgeCell(c.ul, c.ur, c.ll, c.lr)) {
            edgeCellOut<Inks, Count>(c, noise, t, s, flag_mask, tally);
        } else {
            smoothCellOut<Inks, Count>(c, noise, round, t, s, tally);
        }
        if (++s.bit == 32) { // the mask table ends after 32 cells
            if constexpr (!Count) {
                *s.edge_out++ = s.edge_word;
            }
            s.edge_word = 0;
            s.bit = 0;
        }
        s.n = s.n * 17u - 1u;
    }
    t.in = in;
    return true;
}

// The conversion of a band from column a.x to its end into the ink cells and edge words, moving
// a.in past what it reads; or (Count) the same walk that only counts each error-diffused plane's
// drawing cells, storing nothing: an edge cell draws whatever its levels, so it is not looked up.
// With Blocks, whole edge words of cells short of the band's last column go 32 at a time
// (convertBlocks); the rest cell by cell. kStatusBadResource for a band reduced two to one on
// one bit per dot.
template <int Inks, int Bits, Fetch F, bool Count, bool Blocks = true>
int32_t convertRun(ConvertArgs& a, const uint32_t* flag_mask, DrawCounts* counts) {
    const int32_t end = a.end;
    RunTargets<Inks> t = openTargets<Inks>(a);
    RunState<Inks> s = openState<Inks>(a);
    CountTally tally;
    if constexpr (Count) {
        tally = openCount<Inks>(*counts);
    }
    if constexpr (Blocks && (F != Fetch::Pair || Bits == 2)) {
        convertBlocks<Inks, F, Count>(t, s, end, flag_mask, counts, tally);
    }
    if (!convertCells<Inks, Bits, F, Count>(t, s, end, flag_mask, tally)) {
        a.in = t.in;
        return kStatusBadResource;
    }
    if (!Count && s.bit != 0) {
        *s.edge_out = s.edge_word;
    }
    if constexpr (Count) {
        closeCount(tally, *counts);
    }
    a.in = t.in;
    return kStatusOk;
}

// The conversion (or count, with `counts`) of a band by its horizontal conversion mode;
// kStatusBadResource for a 2:1 band on one bit per dot.
template <int Inks, int Bits>
int32_t convertBand(ConvertArgs& a, const uint32_t* flag_mask, DrawCounts* counts = nullptr) {
    switch (a.h_conv_mode) {
    case -1:
        return counts != nullptr
                   ? convertRun<Inks, Bits, Fetch::Pair, true>(a, flag_mask, counts)
                   : convertRun<Inks, Bits, Fetch::Pair, false>(a, flag_mask, nullptr);
    case 0:
        return counts != nullptr
                   ? convertRun<Inks, Bits, Fetch::OneToOne, true>(a, flag_mask, counts)
                   : convertRun<Inks, Bits, Fetch::OneToOne, false>(a, flag_mask, nullptr);
    default:
        return counts != nullptr
                   ? convertRun<Inks, Bits, Fetch::Replicate, true>(a, flag_mask, counts)
                   : convertRun<Inks, Bits, Fetch::Replicate, false>(a, flag_mask, nullptr);
    }
}

// The conversion's arguments for the band from column x, its noise word not yet drawn.
inline ConvertArgs convertArgs(const COLOR_HT_STRUCT_tag* st, int32_t step_index, int32_t x,
                               const InputRows& in, uint32_t* const* cells, uint32_t* edges) {
    ConvertArgs a;
    a.end = st->band_end;
    a.h_conv_mode = st->h_conv_mode;
    a.step_index = step_index;
    a.x = x;
    a.in = in;
    a.grid = st->pre_tbl_thresh;
    a.luts[0] = st->lut[0];
    a.luts[1] = st->lut[1];
    std::copy(cells, cells + 8, a.cells);
    a.edges = edges;
    return a;
}

// Converts the band from column x to its end into the state's ink cells and edge words, moving
// the input pointers past what it reads; kStatusBadResource for a 2:1 band on one bit per dot.
template <int Inks, int Bits>
int32_t rgb2_cmyk(COLOR_HT_STRUCT_tag* st, int32_t step_index, int32_t x, InputRows& in,
                  const uint32_t* flag_mask) {
    ConvertArgs a = convertArgs(st, step_index, x, in, st->ink_cells, st->edge_flags);
    a.noise = RAND(&st->mt);
    const int32_t rc = convertBand<Inks, Bits>(a, flag_mask);
    in = a.in;
    return rc;
}

// The start cell's per-pixel levels (doubled), each pixel through its own LUT.
template <int Inks>
void get_cmyk_with_edge(COLOR_RGB_STRUCT_tag px, const int32_t* grid_pos,
                        const uint32_t* const* luts, int32_t noise, CMYK2_STRUCT_tag out[2][2]) {
    for (int32_t p = 0; p < 4; ++p) {
        const uint32_t* e =
            lutEntry<Inks>(grid_pos, luts, Px{px.r[p], px.g[p], px.b[p], px.select[p]}, noise);
        for (int32_t j = 0; j < Inks; ++j) {
            out[p / 2][p % 2].level[j] = 2 * static_cast<int32_t>(planeByte<Inks>(e, j));
        }
    }
}

// --- Areas ------------------------------------------------------------------------------------

inline int32_t evenWidth(const COLOR_HT_STRUCT_tag* st) {
    return st->width + (st->width & 1);
}

// The line's five areas from the border and transition widths (left words 3, right words 2),
// into `a`, or into the state's `h_area`.
inline void build_line_areas(const COLOR_HT_STRUCT_tag* st, AREA_STRUCT_tag* a) {
    build_line_areas(evenWidth(st), st->border_info[BORDER_AREA][3],
                     st->border_info[TRANSITION_AREA][3], st->border_info[TRANSITION_AREA][2],
                     st->border_info[BORDER_AREA][2], a);
}
inline void build_line_areas(COLOR_HT_STRUCT_tag* st) {
    build_line_areas(st, st->h_area);
}

// The line areas clipped to the band (BandAreas.h, the colour engine's traits).
inline int32_t set_real_ht_area(const COLOR_HT_STRUCT_tag* st, int32_t x, AREA_STRUCT_tag* out) {
    return clip_band_areas(st->h_area, x, st->band_end, evenWidth(st), kColourAreaClip, out);
}

// The area slot of the band's rows (0 border, 1 normal, 2 the blend written here for a row in a
// vertical transition); kStatusBadArgument for a row at or beyond the last zone limit. A
// transition whose two blend rows coincide blends with weight 0. One bit per dot blends only
// the big-dot field, the only one those kernels read.
template <int Bits>
int32_t vertical_table(COLOR_HT_STRUCT_tag* st, int32_t* row_slot) {
    VerticalPlace place{};
    const int32_t rc =
        vertical_place(st->line_no, st->v_border.line[1], st->v_border.line[0], &place);
    if (rc != kStatusOk) {
        return rc;
    }
    if (place.slot == 2) {
        const int32_t m = place.weight;
        for (auto& slot : st->smb) {
            for (int32_t i = 0; i < 512; ++i) {
                const SMB_STRUCT_tag& a = slot[place.to][i];
                const SMB_STRUCT_tag& b = slot[place.from][i];
                SMB_STRUCT_tag& o = slot[2][i];
                o.b = blend_entry(a.b, b.b, m);
                if constexpr (Bits == 2) {
                    o.s = blend_entry(a.s, b.s, m);
                    o.m = blend_entry(a.m, b.m, m);
                }
            }
        }
    }
    *row_slot = place.slot;
    return kStatusOk;
}

// --- Dot-size rates along a band ----------------------------------------------------------------

// The tables one area of a band reads: `to` is the table a transition blends towards.
struct AreaRates {
    const SMB_STRUCT_tag* from;
    const SMB_STRUCT_tag* to;
    bool single;
    int32_t origin; // the area's start on the whole line
    int32_t length;
};

inline AreaRates areaRates(const SMB_STRUCT_tag (*tables)[512], int32_t row_slot, int32_t a,
                           const AREA_STRUCT_tag& area, const AREA_STRUCT_tag& line_area) {
    static constexpr bool kFromRow[5] = {false, false, true, true, false};
    static constexpr bool kToRow[5] = {false, true, true, false, false};
    return AreaRates{tables[kFromRow[a] ? row_slot : 0], tables[kToRow[a] ? row_slot : 0],
                     area.single_table != 0, line_area.start, area.length};
}

// The rates of level L at weight w (0 outside transitions).
template <int Bits>
inline SMB_STRUCT_tag rateAt(const AreaRates& ar, int32_t w, uint32_t level) {
    const SMB_STRUCT_tag& f = ar.from[2 * level];
    if (ar.single) {
        return f;
    }
    const SMB_STRUCT_tag& t = ar.to[2 * level];
    SMB_STRUCT_tag r{};
    r.b = ((AREA_STEP - w) * f.b + w * t.b) / AREA_STEP;
    if constexpr (Bits == 2) {
        r.s = ((AREA_STEP - w) * f.s + w * t.s) / AREA_STEP;
        r.m = ((AREA_STEP - w) * f.m + w * t.m) / AREA_STEP;
    }
    return r;
}

// The dot code of a mask value against a pixel's rates: big below b, else medium below m, else
// small below s (two bits per dot). Selected without branches: the mask values are noise.
// rateAt into three words (one bit per dot: only the big-dot rate, in `b`). Kind 1: the area
// reads one table, 0: it blends, -1: as the area says.
template <int Bits, int Kind = -1>
HL_KERNEL_INLINE inline void rateInto(const AreaRates& ar, int32_t w, uint32_t level, int32_t& b,
                                      int32_t& m, int32_t& s) {
    const SMB_STRUCT_tag& f = ar.from[2 * level];
    if (Kind == 1 || (Kind == -1 && ar.single)) {
        b = f.b;
        m = f.m;
        s = f.s;
        return;
    }
    const SMB_STRUCT_tag& t = ar.to[2 * level];
    b = ((AREA_STEP - w) * f.b + w * t.b) / AREA_STEP;
    if constexpr (Bits == 2) {
        s = ((AREA_STEP - w) * f.s + w * t.s) / AREA_STEP;
        m = ((AREA_STEP - w) * f.m + w * t.m) / AREA_STEP;
    } else {
        s = m = 0;
    }
}

// Whether a table entry gives no dot of any size (one bit per dot reads only the big-dot rate).
template <int Bits>
inline bool zeroRates(const SMB_STRUCT_tag& e) {
    return e.b == 0 && (Bits == 1 || (e.m == 0 && e.s == 0));
}

template <int Bits>
HL_KERNEL_INLINE inline uint32_t ditherCode(int32_t mask, int32_t b, int32_t m, int32_t s) {
    if constexpr (Bits == 1) {
        return uint32_t(mask < b);
    } else {
        uint32_t code = uint32_t(mask < s);
        code = mask < m ? 2u : code;
        return mask < b ? 3u : code;
    }
}
template <int Bits>
inline uint32_t ditherCode(int32_t mask, const SMB_STRUCT_tag& r) {
    return ditherCode<Bits>(mask, r.b, r.m, r.s);
}

inline void storeLE(uint8_t* at, uint32_t w, int32_t bytes) {
    for (int32_t i = 0; i < bytes; ++i) {
        at[i] = static_cast<uint8_t>(w >> (8 * i));
    }
}
// A whole output word, least significant byte first (one store on a little-endian machine).
inline void storeWordLE(uint8_t* at, uint32_t w) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(at, &w, 4);
    } else {
        storeLE(at, w, 4);
    }
}

// --- Start cell -----------------------------------------------------------------------------

inline void get_smb2_2x2_const(const CMYK2_STRUCT_tag lv[2][2], const SMB_STRUCT_tag (*smb)[3][512],
                               int32_t table, int32_t inks, SMB_STRUCT_tag out[9][2][2]) {
    for (int32_t j = 0; j < inks; ++j) {
        const int32_t slot = smb_slot[j];
        for (int32_t p = 0; p < 4; ++p) {
            out[slot][p / 2][p % 2] = smb[slot][table][lv[p / 2][p % 2].level[j]];
        }
    }
}

template <int Bits>
void calculate_smb2_2x2(const int32_t lv[2][2], const int32_t w[2], int32_t ta, int32_t tb,
                        const SMB_STRUCT_tag (*tables)[512], SMB_STRUCT_tag out[2][2]) {
    for (int32_t p = 0; p < 4; ++p) {
        const SMB_STRUCT_tag& a = tables[ta][lv[p / 2][p % 2]];
        const SMB_STRUCT_tag& b = tables[tb][lv[p / 2][p % 2]];
        SMB_STRUCT_tag& o = out[p / 2][p % 2];
        o.b = (a.b * w[0] + b.b * w[1]) / AREA_STEP;
        if constexpr (Bits == 2) {
            o.s = (a.s * w[0] + b.s * w[1]) / AREA_STEP;
            o.m = (a.m * w[0] + b.m * w[1]) / AREA_STEP;
        }
    }
}

// The start cell's thresholds per plane by the cell's column x: border table, a blend across a
// transition, or the row's table.
template <int Inks, int Bits>
void get_smb2_2x2(int32_t x, const CMYK2_STRUCT_tag lv[2][2], const AREA_STRUCT_tag* real,
                  const AREA_STRUCT_tag* line, int32_t row_slot,
                  const SMB_STRUCT_tag (*smb)[3][512], SMB_STRUCT_tag out[9][2][2]) {
    auto blend = [&](int32_t a, int32_t ta, int32_t tb) {
        const int32_t o = (x - line[a].start) * AREA_STEP / real[a].length;
        const int32_t w[2] = {AREA_STEP - o, o};
        for (int32_t j = 0; j < Inks; ++j) {
            const int32_t l[2][2] = {{lv[0][0].level[j], lv[0][1].level[j]},
                                     {lv[1][0].level[j], lv[1][1].level[j]}};
            calculate_smb2_2x2<Bits>(l, w, ta, tb, smb[smb_slot[j]], out[smb_slot[j]]);
        }
    };
    if (x < real[0].end) {
        get_smb2_2x2_const(lv, smb, 0, Inks, out);
    } else if (x < real[1].end) {
        blend(1, 0, row_slot);
    } else if (x < real[2].end) {
        get_smb2_2x2_const(lv, smb, row_slot, Inks, out);
    } else if (x < real[3].end) {
        blend(3, row_slot, 0);
    } else if (x < real[4].end) {
        get_smb2_2x2_const(lv, smb, 0, Inks, out);
    }
}

// ORs the start cell's dots into the start words; `s`, `m`, `b` point at the dot tables' entry of
// the cell's left column.
template <int Inks, int Bits>
void ht_dither_with_edge(const int16_t* mask, const DITHER_MASK_OFFSEST_STRUCT_tag& offsets,
                         RE_STRUCT0_tag* words, const uint32_t* s,
                         const SMB_STRUCT_tag thr[9][2][2]) {
    static constexpr int32_t kMaskAt[4] = {0, 2, 1, 3}; // UL, UR, LL, LR
    for (int32_t j = 0; j < Inks; ++j) {
        const int32_t o = offsets.offset[j];
        for (int32_t p = 0; p < 4; ++p) {
            const uint32_t code =
                ditherCode<Bits>(mask[o + kMaskAt[p]], thr[smb_slot[j]][p / 2][p % 2]);
            // code x single-dot bit = the code's bits at the pixel
            words->word[2 * j + p / 2] |= code * s[p % 2];
        }
    }
}

// Keeps the first `count` pixel positions of every plane's first output byte from the buffer
// and reduces every start word to its low byte.
template <int Inks, int Bits>
void init_re0_struct(const DBUFF_STRUCT_tag& out, int32_t count, const int32_t* shift, int32_t rows,
                     RE_STRUCT0_tag* words) {
    uint32_t keep = 0;
    for (int32_t i = 0; i < count; ++i) {
        keep |= uint32_t((1 << Bits) - 1) << shift[i];
    }
    keep &= 0xFF;
    for (int32_t k = 0; k < 2 * Inks; ++k) {
        words->word[k] &= 0xFF;
    }
    for (int32_t k = 0; k < Inks; ++k) {
        for (int32_t j = 0; j < rows; ++j) {
            uint32_t& w = words->word[2 * k + j];
            w = (w & ~keep) | (*out.plane[2 * k + j] & keep);
        }
    }
}

// --- Ordered dither of one plane ----------------------------------------------------------------

// What a plane routine gets: the band areas, the plane's tables, its first output words, its
// mask offset before the first cell, its cells and output rows.
struct PlaneJob {
    const COLOR_HT_STRUCT_tag* st;
    const AREA_STRUCT_tag* areas;
    uint32_t start[2];
    const SMB_STRUCT_tag (*tables)[512];
    int32_t row_slot;
    int32_t position; // pixel position of the first cell's left column in the first word
    int32_t offset;
    // Each cell's word, or, with `level_bytes`, only the edge cells' words.
    const uint32_t* cells;
    const uint32_t* edge_words;
    uint8_t* out[2];
    // The generator an error-diffused plane draws from: the state's own when null (a plane run
    // on another thread gets a copy that stands where the state's sequence reaches the plane).
    MT_STRUCT_tag* mt = nullptr;
    // The MPS word a generation-C error-diffused plane run on another thread seeds its pool with,
    // drawn for it by the band's ordered step.
    uint32_t seed = 0;
    // A split band of RGB input: each smooth cell's level as a byte, which the walks that take
    // them (LevelBytes) read in place of its word; null: `cells` holds every cell.
    const uint8_t* level_bytes = nullptr;
};

// Writes the partly filled last words (lower row first, so a one-row band keeps row 0's).
template <int Bits>
inline void storeTail(const PlaneJob& job, int32_t pos, int32_t at, uint32_t w0, uint32_t w1) {
    constexpr int32_t kPerWord = 32 / Bits;
    constexpr int32_t kPerByte = 8 / Bits;
    const int32_t n =
        ((job.st->pixel_count + job.st->first_bit) % kPerWord + kPerByte - 1) / kPerByte;
    if (n > 0 && pos != 0) {
        storeLE(job.out[1] + at, w1, n);
        storeLE(job.out[0] + at, w0, n);
    }
}

// A cell's rates per pixel (A, B, C, D): big, medium-or-big and any dot.
struct CellRates {
    int32_t b[4];
    int32_t m[4];
    int32_t s[4];
    // Each rate summed over the cell's four pixels (the error diffusion's cell amounts).
    int32_t sum_b, sum_m, sum_s;
};

// A plane's mask offset n cells on: each cell moves it by 4 and wraps it with the mask size
// less one, which is a power of two less one for every mask the engine loads.
inline int32_t advanceOffset(int32_t offset, int32_t n, int32_t wrap) {
    if ((wrap & (wrap + 1)) == 0) {
        return (offset + 4 * n) & wrap;
    }
    for (int32_t i = 0; i < n; ++i) {
        offset = (offset + 4) & wrap;
    }
    return offset;
}

// The length (1 to `left`) of the run of cells from edge bit `bit` of `*edge` whose edge bits
// equal that of the first (given as `flip`: 0 for a smooth cell, ~0u for an edge cell), found a
// word of edge bits at a time.
inline int32_t edgeBitRun(const uint32_t* edge, int32_t bit, int32_t left, uint32_t flip) {
    int32_t limit = 1;
    while (limit < left) {
        const int32_t at = bit + limit;
        const uint32_t flags = (edge[at >> 5] ^ flip) >> (at & 31);
        if (flags != 0) {
            limit += std::countr_zero(flags);
            break;
        }
        limit += 32 - (at & 31);
    }
    return std::min(limit, left);
}

// The length (1 to `left`) of the run of smooth cells of level 0 that starts with the cell at
// `cells` (words, or the smooth cells' level bytes), whose edge bit is `bit` of `*edge`: up to
// the next edge cell, found a word of edge bits at a time, and the next non-zero cell, found four
// cells at a time.
template <class Cell>
inline int32_t zeroRun(const Cell* cells, const uint32_t* edge, int32_t bit, int32_t left) {
    const int32_t limit = edgeBitRun(edge, bit, left, 0);
    int32_t n = 1;
    while (n + 4 <= limit && (cells[n] | cells[n + 1] | cells[n + 2] | cells[n + 3]) == 0) {
        n += 4;
    }
    while (n < limit && cells[n] == 0) {
        ++n;
    }
    return n;
}

// The length (0 to `left`) of the run of edge cells of level 0 that starts with the cell at
// `cells`, whose edge bit is `bit` of `*edge`, and whose mask values from `offset` on (moved by 4
// and wrapped with `wrap` before each cell, as the walk moves it) are none below 0.
inline int32_t whiteEdgeRun(const uint32_t* cells, const uint32_t* edge, int32_t bit, int32_t left,
                            const int16_t* mask, int32_t offset, int32_t wrap) {
    int32_t n = 0;
    for (; n < left; ++n) {
        const int32_t at = bit + n;
        offset = (offset + 4) & wrap;
        uint64_t m;
        std::memcpy(&m, mask + offset, sizeof m);
        if (cells[n] != 0 || ((edge[at >> 5] >> (at & 31)) & 1) == 0 ||
            (m & 0x8000800080008000u) != 0) {
            break;
        }
    }
    return n;
}

// The length (1 to `left`) of the run of edge cells that all hold the word `d` of the cell at
// `cells` (an edge cell whose edge bit is `bit` of `*edge`).
inline int32_t equalEdgeRun(const uint32_t* cells, const uint32_t* edge, int32_t bit,
                            int32_t left, uint32_t d) {
    const int32_t limit = edgeBitRun(edge, bit, left, ~0u);
    int32_t n = 1;
    while (n < limit && cells[n] == d) {
        ++n;
    }
    return n;
}

// A run of equal cells as the walk hands it over whole: the run's first column and length, the
// mask offset before its first cell, and the output words with their position, which the step
// that takes the run moves past it (storing each word that fills, as the walk would).
struct WalkRun {
    int32_t x;
    int32_t n;
    int32_t offset;
    int32_t wrap;
    int32_t pos;
    int32_t at;
    uint32_t w0, w1;
    uint8_t* out[2];
};

// The length (1 to `left`) of the run of smooth cells of a level other than 0 that starts with
// such a cell at `cells` (words, or the smooth cells' level bytes), whose edge bit is `bit` of
// `*edge`: up to the next edge cell or the next cell of level 0.
template <class Cell>
inline int32_t plainRun(const Cell* cells, const uint32_t* edge, int32_t bit, int32_t left) {
    const int32_t limit = edgeBitRun(edge, bit, left, 0);
    int32_t n = 1;
    while (n < limit && cells[n] != 0) {
        ++n;
    }
    return n;
}

// The smooth cells of a run in an area that reads one table, as the walk reads them from the
// run's first cell: cell i's table entry (its rates, one a dot size on every pixel).
template <class Cell>
struct PlainCells {
    const Cell* cells;
    const SMB_STRUCT_tag* table;
    HL_KERNEL_INLINE const SMB_STRUCT_tag& at(int32_t i) const { return table[2 * cells[i]]; }
};

// A walk without runs of white edge cells, of equal edge cells, or of smooth cells.
struct NoWhiteRuns {
    void operator()(int32_t, int32_t) const {}
};
struct NoEqualRuns {
    template <class Loop>
    bool operator()(const CellRates&, Loop&&, WalkRun&) const {
        return false;
    }
};
struct NoPlainRuns {
    template <class Cells>
    void operator()(WalkRun&, const Cells&) const {}
};

// The walk both plane routines share: the band's cells area by area, each cell's mask offset,
// edge bit and pixel rates, and the two output words, stored whenever they are full and as the
// tail at the end. `empty(x, n)` takes a run of n smooth cells of level 0 from column x;
// `cell(x, offset, pos, w0, w1,
// rates)` any other cell at pixel position pos of the words. Returns the largest area end.
// With Blocks (an ordered dither, whose `cell` is ink_halftone's), an area that reads one table
// goes eight cells at a time from its first cell that is not white (DitherBlock.h), where the
// processor has the vectors for it. With OneLevel, an edge cell whose four levels are equal
// takes the rates of a plain cell of that level (the same values), and still goes to `cell`;
// where level 0 has no rate at all, a run of edge cells of level 0 whose mask values are none
// below 0 (so no cell of it holds a dot) goes to `white(x, n)` at once instead; and in an area
// that reads one table, a run of equal edge cells of one level goes to `equal(rates, loop, run)`,
// which either calls `loop(step)` with a cell step of the signature of `cell` but for the rates,
// made for those rates (loop steps each cell of the run in turn, as the walk would), and answers
// false, or walks the run itself from `run`, leaves `run` as the walk stands after it and
// answers true. With LevelBytes, a smooth cell's level is its byte of `job.level_bytes`, and only
// an edge cell reads its word (RGB input, whose edge cells never look at one level). Given
// `plain` (not with Blocks), in an area that reads one table a run of smooth cells of levels
// other than 0 (up to the next edge cell, white cell or the area's end) goes to
// `plain(run, cells)` whole instead of cell by cell (`cells` a PlainCells from the run's first
// cell), which walks it from `run` as the walk would and leaves `run` as the walk stands after it.
template <int Bits, bool Blocks = false, bool OneLevel = false, bool LevelBytes = false,
          class Empty, class Cell, class White = NoWhiteRuns, class Equal = NoEqualRuns,
          class Plain = NoPlainRuns>
HL_KERNEL_INLINE inline int32_t walkPlane(const PlaneJob& job, Empty&& empty, Cell&& cell,
                                          White&& white = White{}, Equal&& equal = Equal{},
                                          Plain&& plain = Plain{}) {
    constexpr bool kPlainRuns = !std::is_same_v<std::remove_cvref_t<Plain>, NoPlainRuns>;
    static_assert(!(kPlainRuns && Blocks), "an ordered dither walks its smooth cells in blocks");
    constexpr int32_t kPerWord = 32 / Bits;
    const COLOR_HT_STRUCT_tag* st = job.st;
    const int32_t wrap = st->dither_prop.mask_w * st->dither_prop.mask_h - 1;
    bool blocks = Blocks && (wrap & (wrap + 1)) == 0;
    uint32_t w0 = job.start[0], w1 = job.start[1];
    int32_t pos = job.position, at = 0, bit = 0, end = 0;
    int32_t offset = job.offset;
    static_assert(!(LevelBytes && OneLevel), "level bytes are RGB input's");
    const uint32_t* cells = job.cells;
    const uint8_t* levels = job.level_bytes; // with LevelBytes, beside `cells`
    const uint32_t* edge = job.edge_words;
    for (int32_t a = 0; a < 5; ++a) {
        const AREA_STRUCT_tag& area = job.areas[a];
        end = std::max(end, area.end);
        const AreaRates ar = areaRates(job.tables, job.row_slot, a, area, st->h_area[a]);
        // Level 0 without any rate (blended or not) makes its edge cells blank but for the
        // mask values below 0, which whiteEdgeRun looks for.
        const bool white_runs =
            OneLevel && !std::is_same_v<std::remove_cvref_t<White>, NoWhiteRuns> &&
            zeroRates<Bits>(ar.from[0]) && (ar.single || zeroRates<Bits>(ar.to[0]));
        // Moves the walk past n cells that place no dot.
        // Moves the cells, their levels and edge bits past n cells.
        auto passCells = [&](int32_t n) HL_KERNEL_INLINE {
            cells += n;
            if constexpr (LevelBytes) {
                levels += n;
            }
            bit += n;
            edge += bit >> 5;
            bit &= 31;
        };
        // Takes over the walk's place from a run a step walked whole.
        auto takeRun = [&](const WalkRun& run) HL_KERNEL_INLINE {
            offset = run.offset;
            pos = run.pos;
            at = run.at;
            w0 = run.w0;
            w1 = run.w1;
        };
        auto skip = [&](int32_t n) HL_KERNEL_INLINE {
            passCells(n);
            offset = advanceOffset(offset, n, wrap);
            pos += 2 * n;
            while (pos >= kPerWord) {
                storeWordLE(job.out[1] + at, w1);
                storeWordLE(job.out[0] + at, w0);
                at += 4;
                w0 = w1 = 0;
                pos -= kPerWord;
            }
        };
        // The rates of a cell whose four pixels have one level, at weight w.
        auto plainRates = [&]<int Kind>(uint32_t level, int32_t w) HL_KERNEL_INLINE {
            CellRates r;
            rateInto<Bits, Kind>(ar, w, level, r.b[0], r.m[0], r.s[0]);
            r.b[1] = r.b[2] = r.b[3] = r.b[0];
            r.m[1] = r.m[2] = r.m[3] = r.m[0];
            r.s[1] = r.s[2] = r.s[3] = r.s[0];
            r.sum_b = 4 * r.b[0];
            r.sum_m = 4 * r.m[0];
            r.sum_s = 4 * r.s[0];
            return r;
        };
        // Moves the words' position past a cell, storing them when they are full.
        auto nextPosition = [&]() HL_KERNEL_INLINE {
            pos += 2;
            if (pos == kPerWord) {
                storeWordLE(job.out[1] + at, w1);
                storeWordLE(job.out[0] + at, w0);
                at += 4;
                w0 = w1 = 0;
                pos = 0;
            }
        };
        // Whether the area blends is settled once for its whole run of cells (inlined, so the
        // walk's state stays in registers).
        auto walk = [&]<int Kind>() HL_KERNEL_INLINE {
            for (int32_t x = area.start; x < area.end; x += 2) {
                const bool is_edge = ((*edge >> bit) & 1) != 0;
                // Only an edge cell reads its word where the levels are bytes.
                uint32_t d;
                if (!LevelBytes || is_edge) {
                    d = *cells;
                } else {
                    d = *levels;
                }
                const bool one_level = OneLevel && is_edge && d == (d & 0xFF) * 0x01010101u;
                if (!is_edge && d == 0) {
                    // A run of smooth cells of level 0 (white) goes over at once: its length is
                    // counted here and the mask offset, edge bit and words move past it.
                    const int32_t left = (area.end - x + 1) / 2;
                    const int32_t n = LevelBytes ? zeroRun(levels, edge, bit, left)
                                                 : zeroRun(cells, edge, bit, left);
                    empty(x, n);
                    skip(n);
                    x += 2 * (n - 1);
                    continue;
                }
                if constexpr (kPlainRuns && Kind == 1) {
                    if (!is_edge) {
                        const int32_t left = (area.end - x + 1) / 2;
                        const int32_t n = LevelBytes ? plainRun(levels, edge, bit, left)
                                                     : plainRun(cells, edge, bit, left);
                        WalkRun run{x, n, offset, wrap, pos, at, w0, w1, {job.out[0], job.out[1]}};
                        if constexpr (LevelBytes) {
                            plain(run, PlainCells<uint8_t>{levels, ar.from});
                        } else {
                            plain(run, PlainCells<uint32_t>{cells, ar.from});
                        }
                        takeRun(run);
                        passCells(n);
                        x += 2 * (n - 1);
                        continue;
                    }
                }
                if (white_runs && d == 0) {
                    const int32_t n = whiteEdgeRun(cells, edge, bit, (area.end - x + 1) / 2,
                                                   st->dither_mask, offset, wrap);
                    if (n > 0) {
                        white(x, n);
                        skip(n);
                        x += 2 * (n - 1);
                        continue;
                    }
                }
                if constexpr (OneLevel && Kind == 1 &&
                              !std::is_same_v<std::remove_cvref_t<Equal>, NoEqualRuns>) {
                    if (one_level) {
                        const int32_t n =
                            equalEdgeRun(cells, edge, bit, (area.end - x + 1) / 2, d);
                        const CellRates r = plainRates.template operator()<Kind>(d & 0xFF, 0);
                        WalkRun run{x, n, offset, wrap, pos, at, w0, w1, {job.out[0], job.out[1]}};
                        const bool whole = equal(
                            r,
                            [&](auto&& step) HL_KERNEL_INLINE {
                                for (int32_t i = 0; i < n; ++i, x += 2) {
                                    offset = (offset + 4) & wrap;
                                    step(x, offset, pos, w0, w1);
                                    nextPosition();
                                }
                            },
                            run);
                        if (whole) {
                            x += 2 * n;
                            takeRun(run);
                        }
                        passCells(n);
                        x -= 2; // the loop's own step follows
                        continue;
                    }
                }
                if constexpr (Blocks && Kind == 1) {
                    const int32_t runs = (area.end - x + 1) / 2 / kDitherBlockCells;
                    if (blocks && runs > 0) {
                        DitherWalk dw{cells, edge, bit, offset, pos, at, w0, w1, levels};
                        blocks =
                            ditherBlocks<Bits>(dw, runs, st->dither_mask, wrap, ar.from, job.out);
                        if (blocks) {
                            cells = dw.cells;
                            levels = dw.levels;
                            edge = dw.edge;
                            bit = dw.bit;
                            offset = dw.offset;
                            pos = dw.pos;
                            at = dw.at;
                            w0 = dw.w0;
                            w1 = dw.w1;
                            x += 2 * kDitherBlockCells * runs - 2;
                            continue;
                        }
                    }
                }
                ++cells;
                if constexpr (LevelBytes) {
                    ++levels;
                }
                if (++bit == 32) {
                    bit = 0;
                    ++edge;
                }
                offset = (offset + 4) & wrap;
                const int32_t w = Kind == 1 ? 0 : (x - ar.origin) * AREA_STEP / ar.length;
                CellRates r;
                if (is_edge && !one_level) {
                    rateInto<Bits, Kind>(ar, w, d >> 24, r.b[0], r.m[0], r.s[0]);
                    rateInto<Bits, Kind>(ar, w, (d >> 16) & 0xFF, r.b[1], r.m[1], r.s[1]);
                    rateInto<Bits, Kind>(ar, w, (d >> 8) & 0xFF, r.b[2], r.m[2], r.s[2]);
                    rateInto<Bits, Kind>(ar, w, d & 0xFF, r.b[3], r.m[3], r.s[3]);
                    r.sum_b = r.b[0] + r.b[1] + r.b[2] + r.b[3];
                    r.sum_m = r.m[0] + r.m[1] + r.m[2] + r.m[3];
                    r.sum_s = r.s[0] + r.s[1] + r.s[2] + r.s[3];
                } else {
                    r = plainRates.template operator()<Kind>(one_level ? d & 0xFF : d, w);
                }
                cell(x, offset, pos, w0, w1, r);
                nextPosition();
            }
        };
        if (ar.single) {
            walk.template operator()<1>();
        } else {
            walk.template operator()<0>();
        }
    }
    storeTail<Bits>(job, pos, at, w0, w1);
    return end;
}

// Four 32-bit lanes (one per pixel of a cell), compared and combined side by side.
using CellLanes = int32_t __attribute__((vector_size(16)));
// A cell's four mask values, as they lie in the mask (one load).
using MaskLanes = int16_t __attribute__((vector_size(8)));

// ditherCode of four pixels at once: lanes of -1 or 0 from the compares, code bit 1 where the
// mask lies below the big or the medium rate, bit 0 below the big rate, or below the small rate
// but not the medium one (the same codes as the selection big, else medium, else small).
template <int Bits>
HL_KERNEL_INLINE inline CellLanes ditherCodes(CellLanes mask, CellLanes b, CellLanes m,
                                              CellLanes s) {
    const CellLanes lb = mask < b;
    if constexpr (Bits == 1) {
        return lb & 1;
    } else {
        const CellLanes lm = mask < m;
        return ((lb | lm) & 2) | ((lb | (~lm & (mask < s))) & 1);
    }
}

// The ordered dither of a plane; cell by cell throughout without Blocks (as the blocks' tests
// compare).
template <int Bits, bool Blocks = true>
void ink_halftone(const PlaneJob& job) {
    const int16_t* mask = job.st->dither_mask;
    // The right column's code sits Bits below the left column's (positions come in pairs).
    const int32_t* shift = pixel_shift<Bits>.data();
    const auto empty = [](int32_t, int32_t) HL_KERNEL_INLINE {}; // smooth cells of level 0: no dot
    const auto dither =
        [&](int32_t, int32_t offset, int32_t pos, uint32_t& w0, uint32_t& w1, const CellRates& r)
            HL_KERNEL_INLINE {
                // Lanes in the mask's order: A, C, B, D.
                MaskLanes m;
                std::memcpy(&m, mask + offset, sizeof m);
                const CellLanes mk = __builtin_convertvector(m, CellLanes);
                const CellLanes codes =
                    ditherCodes<Bits>(mk, CellLanes{r.b[0], r.b[2], r.b[1], r.b[3]},
                                      CellLanes{r.m[0], r.m[2], r.m[1], r.m[3]},
                                      CellLanes{r.s[0], r.s[2], r.s[1], r.s[3]});
                const CellLanes left = codes << CellLanes{Bits, Bits, 0, 0};
                const int32_t at = shift[pos + 1];
                w0 |= uint32_t(left[0] | left[2]) << at;
                w1 |= uint32_t(left[1] | left[3]) << at;
            };
    if (job.level_bytes != nullptr) {
        walkPlane<Bits, Blocks, false, true>(job, empty, dither);
    } else {
        walkPlane<Bits, Blocks>(job, empty, dither);
    }
}

} // namespace kern
} // namespace hl::genB
