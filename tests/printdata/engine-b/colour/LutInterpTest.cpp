// Colour translation (LutInterp.cpp): tetrahedral interpolation against a floating-point oracle;
// the table-driven cell lookup (the cell tables built when a table's axes are set give, for every
// input level, what a search along the axis gives, and the translation through them equals the
// translation that searches per pixel); the matrix path and the option lookup.
#include "CmTestSupport.h"
#include "engine-b/colour/ColorConversion.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace hl::genB::test {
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

std::vector<uint8_t> randomAxis(std::mt19937& rng, int n) {
    std::vector<int> pool(254);
    for (int i = 0; i < 254; ++i) {
        pool[i] = i + 1;
    }
    std::shuffle(pool.begin(), pool.end(), rng);
    std::vector<uint8_t> a{0, 255};
    for (int i = 0; i < n - 2; ++i) {
        a.push_back(uint8_t(pool[i]));
    }
    std::sort(a.begin(), a.end());
    return a;
}

// Random data on random axes, or on evenly spaced axes (every cell the same width).
PlainLut randomTable(std::mt19937& rng, bool even) {
    PlainLut t;
    static const int kEven[] = {2, 4, 6, 16, 18}; // 255 divisible by n - 1
    const int n = even ? kEven[rng() % 5] : std::uniform_int_distribution<int>(2, 17)(rng);
    const int outputs = std::uniform_int_distribution<int>(1, 8)(rng);
    std::vector<uint8_t> ar, ag, ab;
    if (even) {
        for (int i = 0; i < n; ++i) {
            ar.push_back(uint8_t(i * 255 / (n - 1)));
        }
        ag = ab = ar;
    } else {
        ar = randomAxis(rng, n);
        ag = randomAxis(rng, n);
        ab = randomAxis(rng, n);
    }
    t.lut->grid_r = t.lut->grid_g = t.lut->grid_b = n;
    t.lut->grid_k = 1;
    t.lut->outputs = outputs;
    std::copy(ar.begin(), ar.end(), t.lut->axis_r);
    std::copy(ag.begin(), ag.end(), t.lut->axis_g);
    std::copy(ab.begin(), ab.end(), t.lut->axis_b);
    cmBuildAxisCells(t.lut.get()); // as the LUT readers do
    t.data.resize(size_t(n) * n * n * outputs);
    for (auto& v : t.data) {
        v = uint8_t(rng());
    }
    t.lut->data = t.data.data();
    return t;
}

// Floating-point tetrahedral oracle: walk from the low corner along the axes in decreasing
// order of their fractions.
double oracle(const PlainLut& t, int r, int g, int b, int o) {
    const uint8_t* axes[3] = {t.lut->axis_r, t.lut->axis_g, t.lut->axis_b};
    const int v[3] = {r, g, b};
    int lo[3];
    double f[3];
    for (int ax = 0; ax < 3; ++ax) {
        int m = 1;
        while (axes[ax][m] < v[ax]) {
            ++m;
        }
        lo[ax] = m - 1;
        f[ax] = double(v[ax] - axes[ax][m - 1]) / double(axes[ax][m] - axes[ax][m - 1]);
    }
    int order[3] = {0, 1, 2};
    std::stable_sort(order, order + 3, [&](int x, int y) { return f[x] > f[y]; });
    int idx[3] = {lo[0], lo[1], lo[2]};
    double prev = 1.0, sum = 0.0;
    for (int step = 0; step <= 3; ++step) {
        const double next = step < 3 ? f[order[step]] : 0.0;
        sum += (prev - next) * t.node(idx[0], idx[1], idx[2], o);
        if (step < 3) {
            ++idx[order[step]];
        }
        prev = next;
    }
    return sum;
}

TEST(LutInterpolation, MatchesTheFloatingPointOracleOnRandomGrids) {
    std::mt19937 rng(20261217);
    for (int trial = 0; trial < 40; ++trial) {
        // Even axes: the fractions are exact, so the result is the oracle rounded down.
        PlainLut t = randomTable(rng, true);
        std::vector<uint8_t> px(3 * 200), out(size_t(t.lut->outputs) * 200);
        for (auto& v : px) {
            v = uint8_t(rng());
        }
        CmTranslateColors(t.cm.get(), 200, px.data(), out.data());
        for (int n = 0; n < 200; ++n) {
            for (int o = 0; o < t.lut->outputs; ++o) {
                const double want = oracle(t, px[n * 3], px[n * 3 + 1], px[n * 3 + 2], o);
                ASSERT_EQ(out[size_t(n) * t.lut->outputs + o], int(std::floor(want + 1e-9)))
                    << "trial " << trial << " pixel " << n;
            }
        }
    }
    for (int trial = 0; trial < 40; ++trial) {
        // Random axes: green and blue fractions are truncated to units of the red cell, each
        // truncation moving the result by at most one corner step over D.
        PlainLut t = randomTable(rng, false);
        std::vector<uint8_t> px(3 * 200), out(size_t(t.lut->outputs) * 200);
        for (auto& v : px) {
            v = uint8_t(rng());
        }
        CmTranslateColors(t.cm.get(), 200, px.data(), out.data());
        for (int n = 0; n < 200; ++n) {
            int m = 1;
            while (t.lut->axis_r[m] < px[n * 3]) {
                ++m;
            }
            const double D = t.lut->axis_r[m] - t.lut->axis_r[m - 1];
            for (int o = 0; o < t.lut->outputs; ++o) {
                const double want = oracle(t, px[n * 3], px[n * 3 + 1], px[n * 3 + 2], o);
                ASSERT_NEAR(out[size_t(n) * t.lut->outputs + o], want, 1.0 + 2 * 255.0 / D);
            }
        }
    }
}

TEST(LutInterpolation, PixelOnANodeReturnsTheNode) {
    std::mt19937 rng(7);
    PlainLut t = randomTable(rng, false);
    const int n = t.lut->grid_r;
    for (int i = 0; i < n; ++i) {
        const uint8_t px[3] = {t.lut->axis_r[i], t.lut->axis_g[n - 1 - i], t.lut->axis_b[i]};
        uint8_t out[8];
        CmTranslateColors(t.cm.get(), 1, px, out);
        for (int o = 0; o < t.lut->outputs; ++o) {
            EXPECT_EQ(out[o], t.node(i, n - 1 - i, i, o));
        }
    }
}

TEST(LutMatrix, RowsAreBalancedTo4096) {
    PlainLut t;
    const int32_t space[9] = {16384, 0, 0, 0, 16384, 0, 0, 0, 16384};
    const int32_t user[9] = {4096, 0, 0, 1366, 1366, 1367, 1000, 1000, 1000};
    std::copy(space, space + 9, t.cm->space_matrix);
    std::copy(user, user + 9, t.cm->user_matrix);
    int32_t m[9];
    cmCalcMatrix(t.cm.get(), m);
    EXPECT_EQ(m[0], 4096); // sums to 4096: unchanged
    EXPECT_EQ(m[1], 0);
    EXPECT_EQ(m[3], 1365); // sums to 4099: each element loses 1
    EXPECT_EQ(m[4], 1365);
    EXPECT_EQ(m[5], 1366);
    EXPECT_EQ(m[6], 1365); // sums to 3000: (1096 / 3 + 0.5) = 365 added
}

TEST(LutMatrix, TranslationClampsTheIndex) {
    int32_t t256[256], t512[512];
    cmMakeGammaTbl(t256, t512, 100, 100);
    for (int l = 0; l < 256; ++l) {
        ASSERT_EQ(t256[l], l);
    }
    for (int l = 0; l < 512; ++l) {
        ASSERT_EQ(t512[l], l);
    }
    const int32_t m[9] = {-5, 0, 0, 7843, 0, 0, 4096, 0, 0};
    uint8_t px[4] = {0, 1, 0, 0};
    cmTranslateMatrix(nullptr, px, t256, t512, m, 1);
    EXPECT_EQ(px[1], 0); // h = -5: index 0
    EXPECT_EQ(px[2], 1); // h = 7843: index 3, halved
    uint8_t white[4] = {0, 255, 0, 0};
    cmTranslateMatrix(nullptr, white, t256, t512, m, 1);
    EXPECT_EQ(white[2], 255); // h = 1,999,965: index 511
    EXPECT_EQ(white[3], 255); // identity row: 4096 x 255 >> 11 = 510
}

TEST(Misc, OptionLookupWithoutAList) {
    CMM_INFO cmm{};
    EXPECT_EQ(getColorControlTagPointer(&cmm, 1), nullptr);
    EXPECT_EQ(getColorControlTagPointer(nullptr, 1), nullptr);
}

} // namespace
} // namespace hl::genB::test
