// The ordered dither eight cells at a time (DitherBlock.h) against the walk cell by cell: the
// same output bytes over random bands of white runs, full and random levels and edge cells, at
// one and two bits per dot, with border and transition areas, odd widths and starts, start
// words, one-row bands, masks that wrap inside a block and mask values and rates at the ends of
// their ranges.
#include "KernelFixture.h"
#include "engine-b/kernels/CellBlock.h"
#include "engine-b/kernels/KernelParts.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace hl::genB {
namespace {

using test::KernelEngine;

// A band's cells and edge words: runs of white cells (smooth, level 0, some longer than a
// block), full cells, random levels and edge cells (a level per pixel, some all 0), runs of
// edge cells whose four pixels mostly share one level (as direct ink input flags every cell),
// and patches: one cell repeated over several blocks (smooth, an edge cell of one level or of
// a level per pixel), with here and there a cell one level off or, for a level below 256, its
// edge bit turned (so a block may equal the one before but for one cell or its edge bits).
struct RandomCells {
    std::vector<uint32_t> cells;
    std::vector<uint32_t> edges;

    RandomCells(int32_t count, std::mt19937& gen) {
        cells.assign(size_t(count) + 16, 0);
        edges.assign(size_t(count) / 32 + 4, 0);
        int32_t left = 0;
        uint32_t kind = 0;
        uint32_t patch = 0;
        bool patch_edge = false;
        for (int32_t i = 0; i < count; ++i) {
            if (left-- == 0) {
                kind = gen() % 9;
                left = int32_t(gen() % (kind >= 7 ? 90 : 30));
                const uint32_t level = gen() % 4 == 0 ? 0u : gen() % 256;
                const uint32_t form = gen() % 3;
                patch = form == 0 ? level : form == 1 ? level * 0x01010101u : uint32_t(gen());
                patch_edge = form != 0 || gen() % 2 == 0;
            }
            if (kind >= 7) {
                uint32_t d = patch;
                bool edge = patch_edge;
                if (gen() % 24 == 0) {
                    if (d < 256 && gen() % 2 == 0) {
                        edge = !edge;
                    } else {
                        d = d < 256 ? (d + 1) & 0xFF : d ^ 1u;
                    }
                }
                cells[size_t(i)] = d;
                if (edge) {
                    edges[size_t(i) / 32] |= 1u << (i % 32);
                }
                continue;
            }
            const bool edge = kind == 6 || (kind == 4 ? gen() % 2 == 0 : gen() % 40 == 0);
            if (kind == 6) {
                const uint32_t level = gen() % 4 == 0 ? 0u : gen() % 256;
                cells[size_t(i)] = gen() % 6 == 0 ? uint32_t(gen()) : level * 0x01010101u;
                edges[size_t(i) / 32] |= 1u << (i % 32);
            } else if (edge) {
                edges[size_t(i) / 32] |= 1u << (i % 32);
                cells[size_t(i)] = gen() % 8 == 0 ? 0u : uint32_t(gen());
            } else {
                cells[size_t(i)] = kind <= 1 ? 0u : kind == 2 ? 255u : uint32_t(gen() % 256);
            }
        }
    }
};

enum class Rates { Rising, Random, Wide };

// Every table of the plane's slot: rates rising with the level (the fixture's), random within
// the mask's range, or random over 17 bits and below 0 (blocks beyond 16 bits go cell by cell).
void fillRates(COLOR_HT_STRUCT_tag* st, int32_t slot, Rates kind, std::mt19937& gen) {
    if (kind == Rates::Rising) {
        return;
    }
    for (auto& table : st->smb[slot]) {
        for (SMB_STRUCT_tag& r : table) {
            auto rate = [&] {
                return kind == Rates::Random ? int32_t(gen() % 4200) - 60
                       : gen() % 3 == 0      ? int32_t(gen() % 140000) - 70000
                                             : int32_t(gen() % 4100);
            };
            r = {rate(), rate(), rate()};
        }
    }
}

struct BandCase {
    int32_t width;         // the line's width
    int32_t x, end;        // the band's columns
    int32_t border, trans; // border and transition widths, both sides
    int32_t position;      // the first cell's pixel position in the first word
    int32_t rows;
};

template <int Bits>
void expectSameDots(KernelEngine& eng, const BandCase& bc, const RandomCells& rc, int32_t offset,
                    uint32_t start, const std::string& what) {
    COLOR_HT_STRUCT_tag* st = eng.state.get();
    st->width = bc.width;
    for (int32_t side : {2, 3}) {
        st->border_info[BORDER_AREA][side] = bc.border;
        st->border_info[TRANSITION_AREA][side] = bc.trans;
    }
    kern::build_line_areas(st);
    st->band_end = bc.end;
    st->first_bit = bc.position;
    st->pixel_count = bc.end - bc.x;
    AREA_STRUCT_tag areas[5];
    ASSERT_EQ(kern::set_real_ht_area(st, bc.x, areas), 0) << what;
    const size_t bytes = size_t(bc.width) / 4 + 16;
    std::vector<uint8_t> out[2][2];
    for (auto& rows : out) {
        for (auto& row : rows) {
            row.assign(bytes, 0x5A);
        }
    }
    for (int32_t v = 0; v < 2; ++v) {
        uint8_t* row1 = bc.rows == 2 ? out[v][1].data() : out[v][0].data();
        const kern::PlaneJob job{
            st,          areas,  {start, start >> 3}, st->smb[1],      int32_t(start % 3),
            bc.position, offset, rc.cells.data(),     rc.edges.data(), {out[v][0].data(), row1}};
        if (v == 0) {
            kern::ink_halftone<Bits, false>(job);
        } else {
            kern::ink_halftone<Bits, true>(job);
        }
    }
    EXPECT_EQ(out[1][0], out[0][0]) << what << ", row 0";
    EXPECT_EQ(out[1][1], out[0][1]) << what << ", row 1";
}

TEST(DitherBlocks, SameDotsAsCellByCell) {
    if (!kern::hasVector256()) {
        GTEST_SKIP() << "no vector form on this processor: the walk goes cell by cell";
    }
    std::mt19937 gen(4079);
    // Shorter than a block, blocks and a cell, odd widths and starts, a band inside a
    // transition, areas narrower than a block, a long band with transitions and borders.
    const BandCase bands[] = {
        {14, 0, 14, 0, 0, 0, 2},      {64, 0, 64, 0, 0, 0, 2},       {67, 0, 67, 0, 0, 2, 2},
        {99, 1, 99, 0, 0, 0, 2},      {333, 3, 333, 8, 40, 2, 2},    {200, 0, 200, 6, 10, 0, 1},
        {1001, 0, 1001, 0, 0, 0, 1},  {1000, 64, 700, 32, 96, 0, 2}, {2048, 0, 2048, 48, 200, 2, 2},
        {2050, 5, 1999, 18, 0, 2, 2}, {512, 100, 140, 0, 300, 0, 2},
    };
    struct MaskCase {
        int32_t w, h;
        bool extremes; // values at both ends of 16 bits
    };
    const MaskCase masks[] = {{64, 64, false}, {8, 4, false}, {16, 16, true}, {2, 2, true}};
    for (const MaskCase& mc : masks) {
        for (const int32_t bits : {1, 2}) {
            KernelEngine eng(4096, 8, bits, D_MODE1x1, 3);
            COLOR_HT_STRUCT_tag* st = eng.state.get();
            const int32_t size = mc.w * mc.h;
            st->dither_prop.mask_w = mc.w;
            st->dither_prop.mask_h = mc.h;
            for (int32_t i = 0; i < size; ++i) {
                const int32_t v =
                    mc.extremes && gen() % 4 == 0
                        ? (gen() % 2 == 0 ? -32768 : 32767)
                        : int32_t(gen() % (mc.extremes ? 65536 : 4080)) - (mc.extremes ? 32768 : 0);
                eng.mask[size_t(i)] = static_cast<int16_t>(v);
            }
            eng.mask[size_t(size)] = eng.mask[0];
            eng.mask[size_t(size) + 1] = eng.mask[1];
            for (const Rates rates : {Rates::Rising, Rates::Random, Rates::Wide}) {
                fillRates(st, 1, rates, gen);
                for (const BandCase& bc : bands) {
                    const RandomCells rc((bc.end - bc.x + 1) / 2, gen);
                    // Offsets are even, as the mask geometry makes them: a cell reads four
                    // values from its offset, and the mask holds two more than its size.
                    const int32_t offset = int32_t(gen() % uint32_t(size) & ~1u) - 4;
                    const uint32_t start = gen() & 0xFF;
                    const std::string what =
                        std::to_string(bits) + " bits, mask " + std::to_string(mc.w) + "x" +
                        std::to_string(mc.h) + ", rates " + std::to_string(int(rates)) +
                        ", columns " + std::to_string(bc.x) + " to " + std::to_string(bc.end) +
                        " of " + std::to_string(bc.width) + ", offset " + std::to_string(offset);
                    if (bits == 1) {
                        expectSameDots<1>(eng, bc, rc, offset, start, what);
                    } else {
                        expectSameDots<2>(eng, bc, rc, offset, start, what);
                    }
                }
            }
        }
    }
}

// Blocks of one cell kind each against dots worked out by hand: a full block of level 255
// (every pixel big) and a white block (none) in one word, behind a start cell.
TEST(DitherBlocks, FullAndWhiteBlocksFillTheirWords) {
    KernelEngine eng(64, 4, 2, D_MODE1x1, 3);
    COLOR_HT_STRUCT_tag* st = eng.state.get();
    std::vector<uint32_t> cells(40, 0);
    std::fill(cells.begin() + 1, cells.begin() + 9, 255u); // cells 1 to 8 full, 9 to 16 white
    cells[0] = 255u;
    uint32_t edges[4] = {};
    st->pixel_count = 64;
    kern::build_line_areas(st);
    st->band_end = 64;
    AREA_STRUCT_tag areas[5];
    ASSERT_EQ(kern::set_real_ht_area(st, 0, areas), 0);
    std::vector<uint8_t> row0(32, 0), row1(32, 0);
    const kern::PlaneJob job{st, areas, {0, 0},       st->smb[1], 1,
                             0,  -4,    cells.data(), edges,      {row0.data(), row1.data()}};
    kern::ink_halftone<2, true>(job);
    // Nine full cells: 18 pixels of code 3; then white.
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(row0[size_t(i)], 0xFF) << i;
        EXPECT_EQ(row1[size_t(i)], 0xFF) << i;
    }
    EXPECT_EQ(row0[4], 0xF0);
    EXPECT_EQ(row1[4], 0xF0);
    EXPECT_EQ(row0[5], 0x00);
    EXPECT_EQ(row0[8], 0x00);
}

} // namespace
} // namespace hl::genB
