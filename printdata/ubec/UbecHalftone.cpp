// The UBEC ink halftone: one ink over one band of one or two lines, two table look-ups per
// block where each pixel word's cells share a level and one per cell where they do not. The
// three output forms share one skeleton.
#include "ubec/Ubec.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>

namespace hl::ubec {

const uint32_t edge_flag_mask[33] = {
    1u << 0,  1u << 1,  1u << 2,  1u << 3,  1u << 4,  1u << 5,  1u << 6,  1u << 7,  1u << 8,
    1u << 9,  1u << 10, 1u << 11, 1u << 12, 1u << 13, 1u << 14, 1u << 15, 1u << 16, 1u << 17,
    1u << 18, 1u << 19, 1u << 20, 1u << 21, 1u << 22, 1u << 23, 1u << 24, 1u << 25, 1u << 26,
    1u << 27, 1u << 28, 1u << 29, 1u << 30, 1u << 31, 0};

namespace {

// The two generations' ink halftones differ where levels come from, how the tile's start is
// found and what happens at the band's ends; both are named choices over one block loop.
enum class LevelSource {
    PixelWords,  // the band kernel hands over finished levels (flat or per dot)
    NoisyLevels, // 8-bit ink values through a 16-bit level table with noise per pixel word
};
enum class StartBlock {
    OneShiftAxis, // the tile shifts along one axis only, chosen by which shift is positive
    BothAxes,     // both shifts apply at once
};
enum class BandEdges {
    WholeBytes, // the band starts and ends on whole output bytes; nothing outside is kept
    KeepOutside, // whole blocks are written and the pixels outside the band restored
};
struct UbecInkRules {
    LevelSource levels;
    StartBlock start;
    BandEdges edges;
};
constexpr UbecInkRules kUbecInkRulesD{LevelSource::PixelWords, StartBlock::OneShiftAxis,
                                      BandEdges::WholeBytes};
constexpr UbecInkRules kUbecInkRulesE{LevelSource::NoisyLevels, StartBlock::BothAxes,
                                      BandEdges::KeepOutside};

enum class Output { TwoBit, TwoPlanes, OneBit };

// The bits of each cell of a block, and of the cells a block's left and right word feed.
template <Output O>
struct CellBits;
template <>
struct CellBits<Output::TwoBit> {
    static constexpr uint32_t cell(int32_t c) { return 0xC000u >> (2 * c); }
    static constexpr uint32_t left = 0xF0F0, right = 0x0F0F;
};
template <>
struct CellBits<Output::TwoPlanes> {
    static constexpr uint32_t cell(int32_t c) { return 0xC000C000u >> (2 * c); }
    static constexpr uint32_t left = 0xF0F0F0F0u, right = 0x0F0F0F0Fu;
};
template <>
struct CellBits<Output::OneBit> {
    static constexpr uint32_t cell(int32_t c) { return 0x80u >> c; }
    static constexpr uint32_t left = 0xCC, right = 0x33;
};

// The four cells a pixel word feeds: word 0 of a block cells 0, 1, 4, 5; word 1 cells 2, 3, 6, 7.
constexpr int32_t kWordCells[2][4] = {{0, 1, 4, 5}, {2, 3, 6, 7}};

int32_t wrap(int64_t v, int32_t m) {
    const auto r = static_cast<int32_t>(v % m);
    return r < 0 ? r + m : r;
}

// Levels of the pixel words as they stand.
struct WordLevels {
    void nextBlock() {}
    uint32_t flat(uint32_t word, int32_t) const { return word; }
    uint32_t dot(uint32_t word, int32_t, int32_t i) const { return word >> (24 - 8 * i); }
    // A block of two equal one-level words: both halves take the same level, one look-up.
    struct Run {
        uint32_t level;
    };
    Run run(uint32_t word) const { return {word & 0xFFu}; }
    template <uint32_t Left, uint32_t Right, class LookUp>
    uint32_t runBlock(const Run& run, LookUp&& lookUp) const {
        return lookUp(run.level) & (Left | Right);
    }
};

// Levels through the ink's level table, with noise h1 for the block's first word and h3 for its
// second: 255 above 65279, else (T(v) + h) >> 8.
struct NoisyLevels {
    const int32_t* table;
    uint32_t r;
    uint32_t h[2] = {};
    // Three steps of x -> 17x - 1 for the block and a fourth for the next, each from r in one
    // multiplication (17^k x r less 17^(k-1) + ... + 1), so blocks do not wait on a chain of four.
    void nextBlock() {
        const uint32_t r1 = 17u * r - 1u;
        const uint32_t r3 = 4913u * r - 307u;
        h[0] = r1 >> 24;
        h[1] = r3 >> 24;
        r = 83521u * r - 5220u;
    }
    uint32_t level(uint32_t v, int32_t half) const {
        const int32_t t = table[v & 0xFFu];
        if (t > 65279) {
            return 255;
        }
        return static_cast<uint32_t>((t + static_cast<int32_t>(h[half])) >> 8) & 0xFFu;
    }
    uint32_t flat(uint32_t word, int32_t half) const { return level(word, half); }
    uint32_t dot(uint32_t word, int32_t half, int32_t i) const {
        return level(word >> (24 - 8 * i), half);
    }
    // A block of two equal one-level words: the table is read once for the run; each half
    // rounds with its own noise.
    struct Run {
        int32_t t;
        bool full;
    };
    Run run(uint32_t word) const {
        const int32_t t = table[word & 0xFFu];
        return {t, t > 65279};
    }
    template <uint32_t Left, uint32_t Right, class LookUp>
    uint32_t runBlock(const Run& run, LookUp&& lookUp) const {
        const auto rounded = [&](int32_t half) {
            return run.full ? 255u
                            : static_cast<uint32_t>((run.t + static_cast<int32_t>(h[half])) >> 8) &
                                  0xFFu;
        };
        return (lookUp(rounded(0)) & Left) | (lookUp(rounded(1)) & Right);
    }
};

// The tables one block loop reads.
struct Grid {
    const uint8_t* encode;
    const uint32_t* decode;
    size_t stride;
    int32_t perRow;
    int32_t blockCount;
    int32_t shiftV; // vertical shift in lines (rows of blocks x 2)
    int32_t blockHeight;
};

// The edge flag of each pixel word in turn: word k is tested against mask_tbl[k mod 32] in flag
// word k / 32, the table's closing 0 moving on to the next flag word.
struct MaskTableFlags {
    const uint32_t* flags;
    const uint32_t* mask_tbl;
    size_t at = 0;
    bool next() {
        const bool edge = (*flags & mask_tbl[at]) != 0;
        if (mask_tbl[++at] == 0) {
            at = 0;
            ++flags;
        }
        return edge;
    }
    void skip(int32_t words) {
        for (int32_t i = 0; i < words; ++i) {
            next();
        }
    }
};
// The same for edge_flag_mask itself: bit k mod 32 of flag word k / 32.
struct BitFlags {
    const uint32_t* flags;
    uint32_t k = 0;
    bool next() {
        const bool edge = ((flags[k >> 5] >> (k & 31u)) & 1u) != 0;
        ++k;
        return edge;
    }
    void skip(int32_t words) { k += static_cast<uint32_t>(words); }
};

// Whether a pixel word's four bytes are equal: its cells share that level whatever its edge flag.
[[gnu::always_inline]] inline bool uniformWord(uint32_t word) {
    return word == (word & 0xFFu) * 0x01010101u;
}

// A pixel word whose four levels come from one byte: a flat word, or an edge word of four equal
// bytes, whose cells all take the same level (the noise is per word, not per cell).
[[gnu::always_inline]] inline bool oneLevel(uint32_t word, bool edge) {
    return !edge || uniformWord(word);
}

// `blocks` blocks from block `block`: two pixel words per block, one look-up per word where its
// cells share a level and one per cell where they do not; the tile row wraps at its right edge.
// A run of blocks whose two words are one and the same uniform word (a chart's flat patch) goes
// through a loop of its own that reads neither edge flags nor the level's source again.
template <Output O, class Levels, class Flags>
void blockLoop(const Grid& g, int32_t blocks, int32_t block, const uint32_t* pix, Flags flags,
               Levels lv, bool lowHalf, UbecPlane a, UbecPlane b) {
    using Bits = CellBits<O>;
    const int32_t rowJump = g.shiftV > 0 ? (g.shiftV / g.blockHeight - 1) * g.perRow : -g.perRow;
    int32_t column = block % g.perRow;
    constexpr uint32_t kHalf[2] = {Bits::left, Bits::right};

    size_t byteAt = 0;
    auto emit = [&](int32_t j, uint32_t result) {
        if constexpr (O == Output::OneBit) {
            const uint8_t lowerNibble = result & 0x0F, upperNibble = (result >> 4) & 0x0F;
            if (lowHalf) {
                a.lower[byteAt] = static_cast<uint8_t>((a.lower[byteAt] & 0xF0) | lowerNibble);
                a.upper[byteAt] = static_cast<uint8_t>((a.upper[byteAt] & 0xF0) | upperNibble);
                ++byteAt;
            } else {
                a.lower[byteAt] = static_cast<uint8_t>(lowerNibble << 4);
                a.upper[byteAt] = static_cast<uint8_t>(upperNibble << 4);
            }
            lowHalf = !lowHalf;
        } else {
            a.lower[j] = static_cast<uint8_t>(result);
            a.upper[j] = static_cast<uint8_t>(result >> 8);
            if constexpr (O == Output::TwoPlanes) {
                b.lower[j] = static_cast<uint8_t>(result >> 16);
                b.upper[j] = static_cast<uint8_t>(result >> 24);
            }
        }
    };
    auto nextBlock = [&] {
        ++block;
        if (++column == g.perRow) {
            column = 0;
            block = g.shiftV > 0 ? (rowJump + block) % g.blockCount : block + rowJump;
        }
    };
    auto pairAt = [&](int32_t j) {
        uint64_t v;
        std::memcpy(&v, pix + 2 * static_cast<ptrdiff_t>(j), sizeof v);
        return v;
    };

    int32_t j = 0;
    while (j < blocks) {
        const uint32_t words[2] = {pix[2 * j], pix[2 * j + 1]};
        if (words[0] == words[1] && uniformWord(words[0])) {
            const uint64_t same = pairAt(j);
            int32_t n = 1;
            while (j + n < blocks && pairAt(j + n) == same) {
                ++n;
            }
            flags.skip(2 * n);
            const typename Levels::Run run = lv.run(words[0]);
            // Up to the end of the tile row at a time, the tables' rows read one after another.
            while (n > 0) {
                const int32_t part = std::min(n, g.perRow - column);
                const uint8_t* encode = g.encode + static_cast<size_t>(block) * kUbecLevels;
                const uint32_t* decode = g.decode + static_cast<size_t>(block) * g.stride;
                for (const int32_t last = j + part; j < last; ++j) {
                    lv.nextBlock();
                    emit(j, lv.template runBlock<Bits::left, Bits::right>(
                                run, [&](uint32_t level) { return decode[encode[level & 0xFFu]]; }));
                    encode += kUbecLevels;
                    decode += g.stride;
                }
                n -= part;
                block += part - 1;
                column += part - 1;
                nextBlock();
            }
            continue;
        }
        const bool edges[2] = {flags.next(), flags.next()};
        lv.nextBlock();
        const size_t at = static_cast<size_t>(block);
        const uint8_t* const encode = g.encode + at * kUbecLevels;
        const uint32_t* const decode = g.decode + at * g.stride;
        auto lookUp = [&](uint32_t level) { return decode[encode[level & 0xFFu]]; };
        // The cells of word h; both words written out, so that their look-ups overlap.
        auto half = [&]<int32_t h>(std::integral_constant<int32_t, h>) {
            if (oneLevel(words[h], edges[h])) {
                return lookUp(lv.flat(words[h], h)) & kHalf[h];
            }
            uint32_t bits = 0;
            for (int32_t i = 0; i < 4; ++i) {
                bits |= lookUp(lv.dot(words[h], h, i)) & Bits::cell(kWordCells[h][i]);
            }
            return bits;
        };
        emit(j, half(std::integral_constant<int32_t, 0>{}) |
                    half(std::integral_constant<int32_t, 1>{}));
        nextBlock();
        ++j;
    }
}

template <Output O>
void halftone(const UBEC_STRUCT_tag* u, int32_t width, int32_t x, int32_t y, int32_t phase,
              const uint32_t* pix, const uint32_t* flags, const uint32_t* mask_tbl, UbecPlane a,
              UbecPlane b, UBEC_COLOR_INFO_STRUCT_tag ink) {
    const UBEC_TABLE_STRUCT_tag& t = u->table[ink.table_index];
    const int32_t mw = static_cast<int16_t>(u->mask_width);
    const int32_t mh = static_cast<int16_t>(u->mask_height);
    const int32_t bw = static_cast<uint8_t>(u->block_width);
    const int32_t bh = static_cast<uint8_t>(u->block_height);
    const int32_t perRow = u->blocks_per_row;
    const int32_t blocks = width / bw;

    static_assert(kUbecInkRulesD.levels == LevelSource::PixelWords &&
                  kUbecInkRulesD.start == StartBlock::OneShiftAxis &&
                  kUbecInkRulesD.edges == BandEdges::WholeBytes);
    const int64_t X = int64_t{x} + ink.offset_x;
    const int64_t Y = int64_t{y} + ink.offset_y;
    int32_t column = 0, row = 0;
    if (u->mask_shift_y > 0) {
        column = wrap(X, mw);
        row = wrap(Y + (X / mw) * u->mask_shift_y, mh);
    } else if (u->mask_shift_x > 0) {
        row = wrap(Y, mh);
        column = wrap(X + (Y / mh) * u->mask_shift_x, mw);
    } else {
        column = wrap(X, mw);
        row = wrap(Y, mh);
    }
    const int32_t block = column / bw + (row / bh) * perRow;
    const Grid g{t.encode, t.decode, static_cast<size_t>(t.decode_stride), perRow,
                 u->block_count, u->mask_shift_y, bh};
    const bool lowHalf = O == Output::OneBit && phase == 4;
    if (mask_tbl == edge_flag_mask) {
        blockLoop<O>(g, blocks, block, pix, BitFlags{flags}, WordLevels{}, lowHalf, a, b);
    } else {
        blockLoop<O>(g, blocks, block, pix, MaskTableFlags{flags, mask_tbl}, WordLevels{},
                     lowHalf, a, b);
    }
}

} // namespace

void ubec_ink_halftone(const UBEC_STRUCT_tag* ubec, int32_t width, int32_t x, int32_t y,
                       const uint32_t* pix, const uint32_t* flags, const uint32_t* mask_tbl,
                       UbecPlane out, UBEC_COLOR_INFO_STRUCT_tag ink) {
    halftone<Output::TwoBit>(ubec, width, x, y, 0, pix, flags, mask_tbl, out, out, ink);
}

void ubec_ink_halftone_v6(const UBEC_STRUCT_tag* ubec, int32_t width, int32_t x, int32_t y,
                          const uint32_t* pix, const uint32_t* flags, const uint32_t* mask_tbl,
                          UbecPlane low, UbecPlane high, UBEC_COLOR_INFO_STRUCT_tag ink) {
    halftone<Output::TwoPlanes>(ubec, width, x, y, 0, pix, flags, mask_tbl, low, high, ink);
}

void ubec_ink_halftone_1bit(const UBEC_STRUCT_tag* ubec, int32_t width, int32_t x, int32_t y,
                            int32_t phase, const uint32_t* pix, const uint32_t* flags,
                            const uint32_t* mask_tbl, UbecPlane out,
                            UBEC_COLOR_INFO_STRUCT_tag ink) {
    halftone<Output::OneBit>(ubec, width, x, y, phase, pix, flags, mask_tbl, out, out, ink);
}

int32_t ubec_start_block(const UbecBlockGrid& grid, int32_t shift_h, int64_t x, int64_t y) {
    static_assert(kUbecInkRulesE.start == StartBlock::BothAxes);
    const int32_t w = 4 * grid.blocks_across;
    const int32_t h = 2 * grid.blocks_down;
    const int32_t tx = wrap(x + (y / h) * shift_h, w);
    const int32_t ty = wrap(y + (x / w) * grid.shift_v, h) & ~1;
    return tx / 4 + (ty / 2) * grid.blocks_across;
}

void ubec_ink_halftone_noisy(UbecOutput output, const UbecBlockGrid& grid, int32_t span,
                             int32_t start_block, const uint32_t* ink, const uint32_t* edge,
                             const int32_t* levels, uint32_t seed, UbecPlane a, UbecPlane b) {
    static_assert(kUbecInkRulesE.levels == LevelSource::NoisyLevels &&
                  kUbecInkRulesE.edges == BandEdges::KeepOutside);
    const Grid g{grid.encode, grid.decode, static_cast<size_t>(grid.stride), grid.blocks_across,
                 grid.blocks_across * grid.blocks_down, grid.shift_v, 2};
    const int32_t blocks = (span + 3) / 4;
    const NoisyLevels lv{levels, seed};
    switch (output) {
    case UbecOutput::OneBit:
        blockLoop<Output::OneBit>(g, blocks, start_block, ink, BitFlags{edge}, lv, false, a, a);
        break;
    case UbecOutput::TwoBit:
        blockLoop<Output::TwoBit>(g, blocks, start_block, ink, BitFlags{edge}, lv, false, a, a);
        break;
    case UbecOutput::TwoPlanes:
        blockLoop<Output::TwoPlanes>(g, blocks, start_block, ink, BitFlags{edge}, lv, false, b,
                                     a);
        break;
    }
}

namespace {

// The bits of the pixels from `first` on in an output byte.
uint8_t pixelsFrom(int32_t first, int32_t pixels_per_byte) {
    const int32_t bits = 8 / pixels_per_byte;
    return static_cast<uint8_t>(0xFFu >> (first * bits));
}

} // namespace

bool ubec_save_band_edges(UbecBandEdges* saved, const UbecPlane* planes, int32_t plane_count,
                          int32_t count, int32_t phase, int32_t pixels_per_byte) {
    if (plane_count < 0 || plane_count > 16 || (pixels_per_byte != 8 && pixels_per_byte != 4)) {
        return false;
    }
    const int32_t end = count + phase;
    for (int32_t p = 0; p < plane_count; ++p) {
        uint8_t* lines[2] = {planes[p].upper, planes[p].lower};
        for (int32_t l = 0; l < 2; ++l) {
            if (phase > 0) {
                saved->head[l][p] = lines[l][0];
            }
            if (end % pixels_per_byte != 0) {
                saved->tail[l][p] = lines[l][end / pixels_per_byte];
            }
        }
    }
    return true;
}

bool ubec_merge_band_edges(const UbecBandEdges* saved, const UbecPlane* planes,
                           int32_t plane_count, int32_t count, int32_t phase,
                           int32_t pixels_per_byte) {
    if (plane_count < 0 || plane_count > 16 || (pixels_per_byte != 8 && pixels_per_byte != 4)) {
        return false;
    }
    const int32_t end = count + phase;
    const uint8_t headKeep = static_cast<uint8_t>(~pixelsFrom(phase, pixels_per_byte));
    const uint8_t tailKeep = pixelsFrom(end % pixels_per_byte, pixels_per_byte);
    for (int32_t p = 0; p < plane_count; ++p) {
        uint8_t* lines[2] = {planes[p].upper, planes[p].lower};
        for (int32_t l = 0; l < 2; ++l) {
            if (phase > 0) {
                lines[l][0] = static_cast<uint8_t>((saved->head[l][p] & headKeep) |
                                                   (lines[l][0] & ~headKeep));
            }
            if (end % pixels_per_byte != 0) {
                uint8_t& last = lines[l][end / pixels_per_byte];
                last = static_cast<uint8_t>((saved->tail[l][p] & tailKeep) | (last & ~tailKeep));
            }
        }
    }
    return true;
}

} // namespace hl::ubec
