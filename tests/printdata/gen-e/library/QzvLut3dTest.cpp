/*
 * A colour LUT with a coarse grid is resampled to a regular one and packed into 32-bit words, and
 * these tests check the packing, the interpolation and the refusals. TestLut builds a source LUT
 * from a formula, so its grid values can be recomputed at will. The interpolation test compares
 * the packed bytes with a slower calculation in double precision, made of reference and decoded.
 * The remaining tests cover the memory used, the special handling of light inks and the gray table
 * that replaces the LUT on the diagonal.
 */
#include "gen-e/library/QzvLut3d.h"

#include "GenEResources.h"

#include "gen-e/library/QzvPrintMode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace hl::genE::test {
namespace {

TEST(LutPacking, WordsPerCell) {
    struct Case {
        int32_t channels, words;
    };
    // Four channels fill a word and the count is rounded up, so 5 takes 2 words and 10 takes 3.
    // 2147483645 is refused because adding the 3 for rounding up would exceed the largest int32_t.
    for (const Case c : {Case{1, 1}, Case{2, 1}, Case{4, 1}, Case{5, 2}, Case{8, 2}, Case{10, 3},
                         Case{0, -1}, Case{2147483645, -1}}) {
        EXPECT_EQ(get_mod_unit_size_u32(c.channels), c.words) << c.channels;
    }
}

TEST(LutPacking, ChannelLayouts) {
    const uint8_t c[10] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19};
    struct Case {
        void (*packer)(uint32_t*, const uint8_t*);
        std::vector<uint32_t> words;
    };
    // The low digit of an input byte is its channel number, so the words can be read as a map.
    // From six channels on, the second word holds channels 4, 6, 5, 7 in that order, with 0 for
    // those that do not exist. Five channels have a layout of their own, with channel 4 right
    // after channel 0.
    const Case cases[] = {
        {modify_unit1, {0x10000000}},
        {modify_unit4, {0x10111213}},
        {modify_unit5, {0x10141100, 0x12001300}},
        {modify_unit6, {0x10111213, 0x14001500}},
        {modify_unit7, {0x10111213, 0x14161500}},
        {modify_unit8, {0x10111213, 0x14161517}},
        {modify_unit10, {0x10111213, 0x14161517, 0x18001900}},
    };
    for (const Case& k : cases) {
        std::vector<uint32_t> out(k.words.size());
        k.packer(out.data(), c);
        EXPECT_EQ(out, k.words);
    }
    // One array serves both calls. The 32-point call overwrites the first entries, so positions[1]
    // is 8 afterwards.
    int64_t positions[64];
    set_regrid_pos64(positions);
    EXPECT_EQ(positions[63], 255);
    set_regrid_pos32(positions);
    EXPECT_EQ(positions[1], 8);
}

// A LUT whose channel k at grid point (r, g, b) is a smooth function of the point, rising at
// most one level per input level (the grid fractions are in 1/128 of a cell).
struct TestLut {
    LutInfo info{};
    std::vector<uint8_t> data;
    static uint8_t valueAt(int32_t k, int32_t r, int32_t g, int32_t b) {
        // The three weights add up to 7 for any k, so white gives 255 x 7 / 10 = 178 and the cast
        // to a byte loses nothing.
        return static_cast<uint8_t>((r * (k % 4 + 1) + 2 * g + b * (4 - k % 4)) / 10);
    }
    TestLut(int32_t channels, std::vector<std::vector<uint8_t>> grids) {
        info.kind = kLutKind3d;
        info.channels = channels;
        info.double_gamma[0] = 100;
        info.double_gamma[1] = 100;
        for (int32_t a = 0; a < 3; ++a) {
            info.grid_count[a] = static_cast<int32_t>(grids[a].size());
            std::copy(grids[a].begin(), grids[a].end(), info.grid[a]);
        }
        // The nesting fixes the cell order: blue runs fastest, red slowest, and the channels of a
        // cell lie together.
        for (uint8_t r : grids[0]) {
            for (uint8_t g : grids[1]) {
                for (uint8_t b : grids[2]) {
                    for (int32_t k = 0; k < channels; ++k) {
                        data.push_back(valueAt(k, r, g, b));
                    }
                }
            }
        }
        // Taken after the last push_back, because growing the vector would move its storage. A
        // copied TestLut would still point at the bytes of the one it was copied from.
        info.data = data.data();
    }
};

const std::vector<uint8_t> kGrid = {0, 64, 128, 192, 255};
const LutColorCode kCodes[10] = {1, 2, 3, 0, 4, 5, 7, 11, 14, 15};

using LutResampling = GenEResources;

TEST_F(LutResampling, PreTableAndTableSize) {
    TestLut lut(8, {kGrid, kGrid, kGrid});
    HT_LUT_STRUCT_TAG table{};
    const int64_t before = QZVMemCount(m_memory);
    ASSERT_EQ(QZVSetLut3d(&table, &lut.info, 8, kCodes, 32, m_memory), kQzvOk);
    // 32 x 32 x 32 cells of two words, since eight channels need two, at 4 bytes a word.
    EXPECT_EQ(QZVMemCount(m_memory) - before, 32 * 32 * 32 * 2 * 4);
    // Positions are in 1/256 of a grid cell. Level 1 is an eighth of the first cell, 32; level 8
    // is grid point 1, 256; level 255 is the last point, 31 x 256 = 7936.
    EXPECT_EQ(table.pre_table[0], 0);
    EXPECT_EQ(table.pre_table[1], 32);
    EXPECT_EQ(table.pre_table[8], 256);
    EXPECT_EQ(table.pre_table[255], 7936);
    EXPECT_EQ(table.packed, table.packed3);
    // Seven inks take the 8-channel LUT; a 7-channel LUT is always refused.
    EXPECT_EQ(QZVSetLut3d(&table, &lut.info, 7, kCodes, 32, m_memory), kQzvOk);
    TestLut seven(7, {kGrid, kGrid, kGrid});
    EXPECT_EQ(QZVSetLut3d(&table, &seven.info, 7, kCodes, 32, m_memory), kQzvChannelMismatch);
    EXPECT_EQ(QZVSetLut3d(&table, &lut.info, 6, kCodes, 32, m_memory), kQzvChannelMismatch);
}

// Tetrahedral interpolation in the decoded space, in double precision, encoded back to a level
// by searching the code whose decoded value is nearest.
double decoded(double a, double b, double c) {
    // c counts in 1/32 of a level, so 255 is 8160. With a equal to b at 100 the squared term drops
    // out and the result is 8c, which makes the interpolation linear. A larger a raises the
    // divisor most at small c and so lowers the dark values.
    return c * 65280.0 / (b * 81.6 + (8160.0 - c) * (a - b) * (8160.0 - c) / 816000.0);
}
double reference(const TestLut& lut, int32_t k, const int32_t level[3]) {
    const LutInfo& l = lut.info;
    int32_t cell[3];
    double f[3];
    for (int32_t a = 0; a < 3; ++a) {
        cell[a] = 0;
        // A level on a grid point belongs to the cell that starts there, and the search stops at
        // the last cell. With kGrid, level 64 gives cell 1 and fraction 0, while 255 gives cell 3
        // and fraction 1.
        while (cell[a] + 2 < l.grid_count[a] && l.grid[a][cell[a] + 1] <= level[a]) {
            ++cell[a];
        }
        const double low = l.grid[a][cell[a]];
        const double high = l.grid[a][cell[a] + 1];
        f[a] = (level[a] - low) / (high - low);
    }
    auto at = [&](int32_t dr, int32_t dg, int32_t db) {
        const uint8_t v = TestLut::valueAt(k, l.grid[0][cell[0] + dr], l.grid[1][cell[1] + dg],
                                           l.grid[2][cell[2] + db]);
        return decoded(l.double_gamma[0], l.double_gamma[1], 32.0 * v);
    };
    // The path from the low to the high corner takes the axis with the largest fraction first. For
    // fractions 0.5, 0.25 and 0.75 it goes blue, red, green, and the four corners weigh 0.25 each.
    // The weights add up to 1 and none is negative, thanks to the sorting.
    int32_t o[3] = {0, 1, 2};
    std::sort(o, o + 3, [&](int32_t p, int32_t q) { return f[p] > f[q]; });
    int32_t step[3] = {0, 0, 0};
    double sum = (1 - f[o[0]]) * at(0, 0, 0);
    step[o[0]] = 1;
    sum += (f[o[0]] - f[o[1]]) * at(step[0], step[1], step[2]);
    step[o[1]] = 1;
    sum += (f[o[1]] - f[o[2]]) * at(step[0], step[1], step[2]);
    sum += f[o[2]] * at(1, 1, 1);
    // Halving the interval works because decoded rises with c when a is not below b. Sixty
    // halvings of 8160 leave an error far below one level.
    double lo = 0, hi = 8160;
    for (int32_t i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2;
        (decoded(l.double_gamma[0], l.double_gamma[1], mid) < sum ? lo : hi) = mid;
    }
    return lo / 32.0;
}

TEST_F(LutResampling, InterpolationFollowsAFloatingPointReference) {
    struct Case {
        int32_t first, second;
        std::vector<std::vector<uint8_t>> grids;
    };
    const Case cases[] = {
        {100, 100, {kGrid, kGrid, kGrid}},
        {220, 100, {kGrid, kGrid, kGrid}},
        // Axes with grids of their own sizes.
        {180, 120, {kGrid, {0, 100, 255}, {0, 30, 60, 90, 140, 200, 255}}},
    };
    for (const Case& c : cases) {
        TestLut lut(4, c.grids);
        lut.info.double_gamma[0] = c.first;
        lut.info.double_gamma[1] = c.second;
        HT_LUT_STRUCT_TAG table{};
        ASSERT_EQ(QZVSetLut3d(&table, &lut.info, 4, kCodes, 32, m_memory), kQzvOk);
        double worst = 0;
        // The uneven strides keep the run short while still mixing different positions on the
        // three axes: 11 x 7 x 16 = 1232 cells per case.
        for (int32_t a = 0; a < 32; a += 3) {
            for (int32_t b = 0; b < 32; b += 5) {
                for (int32_t d = 0; d < 32; d += 2) {
                    // Four channels fit one word, so the cell number is the word index, and
                    // channel 0 is the top byte.
                    const uint32_t word = table.packed[(a * 32 + b) * 32 + d];
                    const int32_t level[3] = {COLOR_GRID_32[a], COLOR_GRID_32[b], COLOR_GRID_32[d]};
                    for (int32_t k = 0; k < 4; ++k) {
                        const double got = (word >> (24 - 8 * k)) & 0xFF;
                        worst = std::max(worst, std::abs(got - reference(lut, k, level)));
                    }
                }
            }
        }
        EXPECT_LE(worst, 1.0) << c.first << "/" << c.second;
    }
}

TEST_F(LutResampling, LightInkFloorAndExtendedGray) {
    TestLut lut(6, {kGrid, kGrid, kGrid});
    std::fill(lut.data.begin(), lut.data.end(), 1);
    HT_LUT_STRUCT_TAG table{};
    ASSERT_EQ(QZVSetLut3d(&table, &lut.info, 6, kCodes, 32, m_memory), kQzvOk);
    // With codes 4 and 5 in the set, a stored 1 falls to 0 in the first and third byte here. With
    // 7 and 11 in their place the four bytes keep their 1.
    EXPECT_EQ(table.packed[0], 0x00010001u);
    EXPECT_EQ(table.packed[1], 0x01000000u);
    const LutColorCode no_light[6] = {1, 2, 3, 0, 7, 11};
    ASSERT_EQ(QZVSetLut3d(&table, &lut.info, 6, no_light, 32, m_memory), kQzvOk);
    EXPECT_EQ(table.packed[0], 0x01010101u);

    // The value 2 differs from both ends of the gray table, 0 and 200, so the source of a packed
    // byte can be told apart.
    std::fill(lut.data.begin(), lut.data.end(), 2);
    std::vector<uint32_t> gray_values = {0, 0, 0, 0, 0, 0, 200, 200, 200, 200, 200, 200};
    ExtGrayTable gray{};
    gray.kind = kExtGrayKind;
    gray.grid_count = 2;
    gray.channels = 6;
    gray.grid[1] = 255;
    gray.values = gray_values.data();
    lut.info.ext_gray = &gray;
    ASSERT_EQ(QZVSetLut3d(&table, &lut.info, 6, kCodes, 32, m_memory), kQzvOk);
    // Cell (31, 31, 31) at two words per cell. It is the white end of the diagonal and must show
    // 200, which is 0xC8.
    const size_t last = size_t(31) * (32 * 32 + 32 + 1) * 2;
    EXPECT_EQ(table.packed[last], 0xC8C8C8C8u);
    EXPECT_EQ(table.packed[2], 0x02020202u); // off the diagonal the LUT rules
    EXPECT_EQ(table.packed[0], 0u);
    gray.kind = 7;
    EXPECT_EQ(QZVSetLut3d(&table, &lut.info, 6, kCodes, 32, m_memory), kQzvBadArgument);
}

TEST_F(LutResampling, Refusals) {
    struct Case {
        const char* name;
        void (*change)(LutInfo&);
        int32_t grid, code;
    };
    // The last case makes the second blue grid point equal to the first. A cell of width 0 would
    // leave the interpolation dividing by 0.
    const Case cases[] = {
        {"grid 48", [](LutInfo&) {}, 48, kQzvBadArgument},
        {"second double gamma 0", [](LutInfo& l) { l.double_gamma[1] = l.double_gamma[0] = 0; },
         32, kQzvBadArgument},
        {"first below second", [](LutInfo& l) { l.double_gamma[0] = 90; }, 32, kQzvBadArgument},
        {"equal grid neighbours", [](LutInfo& l) { l.grid[2][1] = 0; }, 64, kQzvBadLut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestLut lut(4, {kGrid, kGrid, kGrid});
        c.change(lut.info);
        HT_LUT_STRUCT_TAG table{};
        EXPECT_EQ(QZVSetLut3d(&table, &lut.info, 4, kCodes, c.grid, m_memory), c.code);
    }
}

} // namespace
} // namespace hl::genE::test
