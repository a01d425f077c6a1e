// The table-driven cell lookup of the colour translation: the cell tables built when a table's
// axes are set give, for every input level, what a search along the axis gives, and the
// translation through them equals the translation that searches per pixel.
#include "engine-b/colour/ColorConversion.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace hl::genB {
namespace {

// Smallest m >= 1 with axis[m] >= v: the search the tables replace.
int32_t searchCell(const uint8_t* axis, int32_t n, int32_t v) {
    int32_t m = 1;
    while (m < n - 1 && axis[m] < v) {
        ++m;
    }
    return m;
}

// Tetrahedral interpolation of one pixel with a search per axis (the former per-pixel path).
void translateBySearch(const LUT_STRUCT& lut, int32_t r, int32_t g, int32_t b, uint8_t* out) {
    const int32_t m = searchCell(lut.axis_r, lut.grid_r, r);
    const int32_t n = searchCell(lut.axis_g, lut.grid_g, g);
    const int32_t p = searchCell(lut.axis_b, lut.grid_b, b);
    const uint32_t D = uint32_t(lut.axis_r[m] - lut.axis_r[m - 1]);
    const uint32_t f[3] = {
        uint32_t(r - lut.axis_r[m - 1]),
        D * uint32_t(g - lut.axis_g[n - 1]) / uint32_t(lut.axis_g[n] - lut.axis_g[n - 1]),
        D * uint32_t(b - lut.axis_b[p - 1]) / uint32_t(lut.axis_b[p] - lut.axis_b[p - 1])};
    // Walk from the low corner along the axes in decreasing order of their fractions (red
    // before green before blue on ties, as the engine's weights do).
    int order[3] = {0, 1, 2};
    std::stable_sort(order, order + 3, [&](int x, int y) { return f[x] > f[y]; });
    int idx[3] = {m - 1, n - 1, p - 1};
    uint32_t prev = D;
    std::vector<uint32_t> sums(size_t(lut.outputs), 0);
    for (int step = 0; step <= 3; ++step) {
        const uint32_t next = step < 3 ? f[order[step]] : 0;
        const uint8_t* node =
            lut.data + ((size_t(idx[0]) * lut.grid_g + idx[1]) * lut.grid_b + idx[2]) *
                           size_t(lut.grid_k) * size_t(lut.outputs);
        for (int o = 0; o < lut.outputs; ++o) {
            sums[size_t(o)] += (prev - next) * node[o];
        }
        if (step < 3) {
            ++idx[order[step]];
        }
        prev = next;
    }
    for (int o = 0; o < lut.outputs; ++o) {
        out[o] = static_cast<uint8_t>(sums[size_t(o)] / D);
    }
}

struct IrregularGrid {
    const char* name;
    std::vector<uint8_t> r, g, b;
};

// Uneven axes: dense dark ends, single wide cells, the smallest grid, unequal point counts.
const IrregularGrid kGrids[] = {
    {"DarkDense",
     {0, 1, 3, 6, 10, 16, 25, 40, 64, 100, 160, 255},
     {0, 1, 3, 6, 10, 16, 25, 40, 64, 100, 160, 255},
     {0, 1, 3, 6, 10, 16, 25, 40, 64, 100, 160, 255}},
    {"TwoPoints", {0, 255}, {0, 255}, {0, 255}},
    {"Unequal", {0, 7, 128, 129, 254, 255}, {0, 200, 255}, {0, 1, 2, 3, 90, 91, 250, 255}},
};

class LutInterpTest : public ::testing::TestWithParam<IrregularGrid> {};

TEST_P(LutInterpTest, CellTablesMatchTheSearchAtEveryLevel) {
    const IrregularGrid& grid = GetParam();
    auto lut = std::make_unique<LUT_STRUCT>();
    lut->grid_r = int32_t(grid.r.size());
    lut->grid_g = int32_t(grid.g.size());
    lut->grid_b = int32_t(grid.b.size());
    std::copy(grid.r.begin(), grid.r.end(), lut->axis_r);
    std::copy(grid.g.begin(), grid.g.end(), lut->axis_g);
    std::copy(grid.b.begin(), grid.b.end(), lut->axis_b);
    cmBuildAxisCells(lut.get());
    const struct {
        const uint8_t* axis;
        int32_t n;
        const AxisCells& cells;
    } axes[] = {{lut->axis_r, lut->grid_r, lut->cells_r},
                {lut->axis_g, lut->grid_g, lut->cells_g},
                {lut->axis_b, lut->grid_b, lut->cells_b}};
    for (const auto& a : axes) {
        for (int32_t v = 0; v < 256; ++v) {
            ASSERT_EQ(a.cells.cell[v], searchCell(a.axis, a.n, v)) << "level " << v;
        }
    }
}

TEST_P(LutInterpTest, TranslationEqualsTheSearchingPathOnEveryLevel) {
    const IrregularGrid& grid = GetParam();
    auto cm = std::make_unique<CM_STRUCT>();
    auto lut = std::make_unique<LUT_STRUCT>();
    cm->lut = lut.get();
    cm->pixel_stride = 3;
    cm->r_offset = 0;
    cm->g_offset = 1;
    cm->b_offset = 2;
    lut->grid_r = int32_t(grid.r.size());
    lut->grid_g = int32_t(grid.g.size());
    lut->grid_b = int32_t(grid.b.size());
    lut->grid_k = 1;
    lut->outputs = 6;
    std::copy(grid.r.begin(), grid.r.end(), lut->axis_r);
    std::copy(grid.g.begin(), grid.g.end(), lut->axis_g);
    std::copy(grid.b.begin(), grid.b.end(), lut->axis_b);
    std::vector<uint8_t> data(grid.r.size() * grid.g.size() * grid.b.size() * 6);
    std::mt19937 rng(11);
    for (auto& v : data) {
        v = uint8_t(rng());
    }
    lut->data = data.data();
    cmBuildAxisCells(lut.get());
    // Every red level against every green level, blue walking through all levels as well.
    std::vector<uint8_t> px(256 * 3), out(256 * 6);
    for (int32_t r = 0; r < 256; ++r) {
        for (int32_t g = 0; g < 256; ++g) {
            px[size_t(g) * 3] = uint8_t(r);
            px[size_t(g) * 3 + 1] = uint8_t(g);
            px[size_t(g) * 3 + 2] = uint8_t((r * 31 + g * 17) & 255);
        }
        CmTranslateColors(cm.get(), 256, px.data(), out.data());
        for (int32_t g = 0; g < 256; ++g) {
            uint8_t want[6];
            translateBySearch(*lut, px[size_t(g) * 3], px[size_t(g) * 3 + 1], px[size_t(g) * 3 + 2],
                              want);
            for (int o = 0; o < 6; ++o) {
                ASSERT_EQ(out[size_t(g) * 6 + o], want[o]) << "r " << r << " g " << g;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Grids, LutInterpTest, ::testing::ValuesIn(kGrids),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace hl::genB
