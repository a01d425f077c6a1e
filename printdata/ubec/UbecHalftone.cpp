// The UBEC ink halftone: one ink over one band of one or two lines, two table look-ups per
// block in flat areas and one per cell at edges. The three output forms share one skeleton.
#include "ubec/Ubec.h"

namespace hl::ubec {

const uint32_t edge_flag_mask[33] = {
    1u << 0,  1u << 1,  1u << 2,  1u << 3,  1u << 4,  1u << 5,  1u << 6,  1u << 7,  1u << 8,
    1u << 9,  1u << 10, 1u << 11, 1u << 12, 1u << 13, 1u << 14, 1u << 15, 1u << 16, 1u << 17,
    1u << 18, 1u << 19, 1u << 20, 1u << 21, 1u << 22, 1u << 23, 1u << 24, 1u << 25, 1u << 26,
    1u << 27, 1u << 28, 1u << 29, 1u << 30, 1u << 31, 0};

namespace {

// Where another generation's ink halftone differs, as named choices; only this generation's
// values are built.
enum class LevelSource {
    PixelWords, // the band kernel hands over finished levels (flat or per dot)
};
enum class StartBlock {
    OneShiftAxis, // the tile shifts along one axis only, chosen by which shift is positive
};
enum class BandEdges {
    WholeBytes, // the band starts and ends on whole output bytes; nothing outside is kept
};
struct UbecInkRules {
    LevelSource levels;
    StartBlock start;
    BandEdges edges;
};
constexpr UbecInkRules kUbecInkRules{LevelSource::PixelWords, StartBlock::OneShiftAxis,
                                     BandEdges::WholeBytes};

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

template <Output O>
void halftone(const UBEC_STRUCT_tag* u, int32_t width, int32_t x, int32_t y, int32_t phase,
              const uint32_t* pix, const uint32_t* flags, const uint32_t* mask_tbl, UbecPlane a,
              UbecPlane b, UBEC_COLOR_INFO_STRUCT_tag ink) {
    using Bits = CellBits<O>;
    const UBEC_TABLE_STRUCT_tag& t = u->table[ink.table_index];
    const size_t stride = static_cast<size_t>(t.decode_stride);
    const int32_t mw = static_cast<int16_t>(u->mask_width);
    const int32_t mh = static_cast<int16_t>(u->mask_height);
    const int32_t bw = static_cast<uint8_t>(u->block_width);
    const int32_t bh = static_cast<uint8_t>(u->block_height);
    const int32_t perRow = u->blocks_per_row;
    const int32_t blocks = width / bw;

    static_assert(kUbecInkRules.levels == LevelSource::PixelWords &&
                  kUbecInkRules.start == StartBlock::OneShiftAxis &&
                  kUbecInkRules.edges == BandEdges::WholeBytes);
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
    int32_t block = column / bw + (row / bh) * perRow;
    const int32_t rowJump = u->mask_shift_y > 0 ? (u->mask_shift_y / bh - 1) * perRow : -perRow;

    auto lookUp = [&](uint32_t level) {
        const size_t at = static_cast<size_t>(block);
        return t.decode[at * stride + t.encode[at * kUbecLevels + (level & 0xFFu)]];
    };
    size_t maskAt = 0;
    auto nextFlag = [&]() {
        const bool edge = (*flags & mask_tbl[maskAt]) != 0;
        if (mask_tbl[++maskAt] == 0) {
            maskAt = 0;
            ++flags;
        }
        return edge;
    };

    bool lowHalf = O == Output::OneBit && phase == 4;
    size_t byteAt = 0;
    for (int32_t j = 0; j < blocks; ++j) {
        const uint32_t w0 = pix[2 * j], w1 = pix[2 * j + 1];
        const bool e0 = nextFlag();
        const bool e1 = nextFlag();
        uint32_t result = 0;
        if (!e0 && !e1) {
            result = (lookUp(w0) & Bits::left) | (lookUp(w1) & Bits::right);
        } else {
            const uint32_t words[2] = {w0, w1};
            const bool edges[2] = {e0, e1};
            for (int32_t h = 0; h < 2; ++h) {
                for (int32_t i = 0; i < 4; ++i) {
                    const uint32_t level = edges[h] ? words[h] >> (24 - 8 * i) : words[h];
                    result |= lookUp(level) & Bits::cell(kWordCells[h][i]);
                }
            }
        }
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
        ++block;
        if ((block & (perRow - 1)) == 0) {
            block = u->mask_shift_y > 0 ? (rowJump + block) % u->block_count : block + rowJump;
        }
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

} // namespace hl::ubec
