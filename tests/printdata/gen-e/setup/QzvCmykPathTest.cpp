// The CMYK-input path: the 32^4 table build (channel checks, the duty factor's overshoot, the
// light-ink floor) and the twelve kernels (edge threshold, smoothing of flat cells, halving,
// edge words), checked against values worked by hand from the path's rules or against each other.
#include "gen-e/setup/QzvCmykPath.h"

#include "../library/GenEResources.h"

#include "gen-e/library/QzvPrintMode.h"

#include <gtest/gtest.h>

#include <vector>

namespace hl::genE::test {
namespace {

// A four-axis source table of two points per axis (0, 255) whose every node holds `value(k)`
// in channel k.
struct SourceTable {
    LutInfo info{};
    std::vector<uint8_t> data;
    template <class F>
    SourceTable(int32_t channels, F value) {
        info.kind = kLutKind4d;
        info.channels = channels;
        info.double_gamma[0] = info.double_gamma[1] = 100;
        info.duty_factor_4d = -1;
        for (int32_t a = 0; a < 3; ++a) {
            info.grid_count[a] = 2;
            info.grid[a][0] = 0;
            info.grid[a][1] = 255;
        }
        for (int32_t n = 0; n < 16; ++n) {
            for (int32_t k = 0; k < channels; ++k) {
                data.push_back(uint8_t(value(n, k)));
            }
        }
        info.data = data.data();
    }
};

class CmykPath : public GenEResources {
protected:
    int32_t Build(HT_LUT_STRUCT_TAG* t, const LutInfo& lut, int32_t inks, int32_t grid = 32) {
        std::vector<LutColorCode> codes(size_t(inks), 1);
        return QZVSetLut4d(t, &lut, inks, codes.data(), grid, m_memory);
    }
    static const uint32_t* Node(const HT_LUT_STRUCT_TAG& t, int32_t i0, int32_t i1, int32_t i2,
                                int32_t i3, int32_t words) {
        return t.packed + size_t(((i0 * 32 + i1) * 32 + i2) * 32 + i3) * size_t(words);
    }
};

TEST_F(CmykPath, TableChecks) {
    const SourceTable four(4, [](int32_t, int32_t k) { return 40 + 20 * k; });
    HT_LUT_STRUCT_TAG t{};
    EXPECT_EQ(Build(&t, four.info, 4, 64), kQzvBadArgument);
    EXPECT_EQ(Build(&t, four.info, 5), kQzvChannelMismatch);
    const SourceTable eight(8, [](int32_t, int32_t) { return 7; });
    EXPECT_EQ(Build(&t, eight.info, 7), kQzvOk);
    const SourceTable seven(7, [](int32_t, int32_t) { return 7; });
    EXPECT_EQ(Build(&t, seven.info, 7), kQzvChannelMismatch);
    for (int32_t channels : {2, 3, 9}) {
        const SourceTable odd(channels, [](int32_t, int32_t) { return 99; });
        HT_LUT_STRUCT_TAG z{};
        ASSERT_EQ(Build(&z, odd.info, channels), kQzvOk) << channels;
        const int32_t words = (channels + 3) / 4;
        EXPECT_TRUE(std::all_of(z.packed, z.packed + size_t(1 << 20) * words,
                                [](uint32_t w) { return w == 0; }))
            << channels;
    }
    SourceTable falling = four;
    falling.info.double_gamma[0] = 90;
    EXPECT_EQ(Build(&t, falling.info, 4), kQzvBadArgument);
    EXPECT_EQ(QZVSetLut4d(nullptr, &four.info, 4, nullptr, 32, m_memory), kQzvBadArgument);
    // The grid-coordinate table of the 32 levels: level 255 is cell 31.
    ASSERT_EQ(Build(&t, four.info, 4), kQzvOk);
    EXPECT_EQ(t.pre_table[0], 0);
    EXPECT_EQ(t.pre_table[255], 31 * 256);
    EXPECT_EQ(t.pre_table[4], 256);
    EXPECT_EQ(t.packed3, t.packed);
}

// Duty factor 1152: the top level 255 becomes (1152 x 255 + 512) >> 10 = 287; at the node of
// four levels 287 the overshoot P is 4 x 32^2 = 4096, r = 64, so channels 0, 2, 4, 5 (all four of
// a four-channel table) become (64 + 255) x v / 255, 255 above 254; channels 1 and 3 of a
// six-channel table keep the value of the table without the factor. Factors -1 and 1024 build
// the same table.
TEST_F(CmykPath, DutyFactorOvershootScalesTheTopNode) {
    for (int32_t channels : {4, 6}) {
        SCOPED_TRACE(channels);
        SourceTable src(channels, [](int32_t, int32_t k) { return 40 + 40 * k; });
        const int32_t words = (channels + 3) / 4;
        HT_LUT_STRUCT_TAG plain{}, unit{}, duty{};
        ASSERT_EQ(Build(&plain, src.info, channels), kQzvOk);
        src.info.duty_factor_4d = 1024;
        ASSERT_EQ(Build(&unit, src.info, channels), kQzvOk);
        EXPECT_TRUE(std::equal(plain.packed, plain.packed + size_t(1 << 20) * words, unit.packed));
        src.info.duty_factor_4d = 1152;
        ASSERT_EQ(Build(&duty, src.info, channels), kQzvOk);
        uint8_t before[8], after[8];
        // Node values through the 3D layout's packers (QzvLut3d.h): channels in bytes.
        auto bytes = [&](const uint32_t* w, uint8_t* c) {
            if (channels == 4) {
                for (int32_t k = 0; k < 4; ++k) {
                    c[k] = uint8_t(w[0] >> (24 - 8 * k));
                }
            } else {
                for (int32_t k = 0; k < 4; ++k) {
                    c[k] = uint8_t(w[0] >> (24 - 8 * k));
                }
                c[4] = uint8_t(w[1] >> 24);
                c[5] = uint8_t(w[1] >> 8);
            }
        };
        bytes(Node(plain, 31, 31, 31, 31, words), before);
        bytes(Node(duty, 31, 31, 31, 31, words), after);
        for (int32_t k = 0; k < channels; ++k) {
            const bool scaled = channels == 4 || k == 0 || k == 2 || k == 4 || k == 5;
            const uint32_t s = 319u * before[k] / 255u;
            EXPECT_EQ(after[k], scaled ? (s > 254 ? 255 : s) : before[k]) << k;
        }
    }
}

// Five inks with a light ink (code 4): a node value of exactly 1 in byte 0 or byte 2 of the first
// word or byte 2 of the second becomes 0; a 2 stays.
TEST_F(CmykPath, LoneLevelOneOfLightInksIsCleared) {
    for (int32_t v : {1, 2}) {
        const SourceTable src(5, [v](int32_t, int32_t) { return v; });
        HT_LUT_STRUCT_TAG plain{}, light{};
        std::vector<LutColorCode> dark(5, 1), withLight = {1, 2, 3, 0, 4};
        ASSERT_EQ(QZVSetLut4d(&plain, &src.info, 5, dark.data(), 32, m_memory), kQzvOk);
        ASSERT_EQ(QZVSetLut4d(&light, &src.info, 5, withLight.data(), 32, m_memory), kQzvOk);
        const uint32_t* p = Node(plain, 3, 5, 7, 9, 2);
        const uint32_t* l = Node(light, 3, 5, 7, 9, 2);
        // modify_unit5: word 0 = (c0, c4, c1, 0), word 1 = (c2, 0, c3, 0).
        const uint32_t b = uint32_t(p[0] >> 24);
        ASSERT_EQ(b, uint32_t(v)); // a constant table keeps its value
        if (v == 1) {
            EXPECT_EQ(l[0], p[0] & 0x00FF00FFu);
            EXPECT_EQ(l[1], p[1] & 0xFFFF00FFu);
        } else {
            EXPECT_EQ(l[0], p[0]);
            EXPECT_EQ(l[1], p[1]);
        }
    }
}

// ---- Kernels ------------------------------------------------------------------------------------

// A synthetic 32^4 table of four channels: node (i0, i1, i2, i3) holds 4 i0 + 2 i2 in every
// channel, and the grid-coordinate table of the 32 levels.
class CmykKernels : public CmykPath {
protected:
    void SetUp() override {
        CmykPath::SetUp();
        m_nodes.resize(size_t(1) << 20);
        for (int32_t i0 = 0; i0 < 32; ++i0) {
            for (int32_t i1 = 0; i1 < 32; ++i1) {
                for (int32_t i2 = 0; i2 < 32; ++i2) {
                    for (int32_t i3 = 0; i3 < 32; ++i3) {
                        const uint32_t v = uint32_t(4 * i0 + 2 * i2);
                        m_nodes[size_t(((i0 * 32 + i1) * 32 + i2) * 32 + i3)] =
                            v << 24 | v << 16 | v << 8 | v;
                    }
                }
            }
        }
        m_lut.packed = m_lut.packed3 = m_nodes.data();
        ASSERT_EQ(QZVGetPreTable(m_lut.pre_table, CMYK_GRID_32, 32), 0);
        int32_t error = -1;
        m_ink = QZVInitInkInfo(128, 4, m_memory, &error);
        ASSERT_EQ(error, kQzvOk);
    }
    // Cells from column 0 over rows of pixels given as (c, m, y, k) quadruples.
    void Run(bool reduce, const std::vector<std::array<uint8_t, 4>>& row0,
             const std::vector<std::array<uint8_t, 4>>& row1, int32_t cells, uint32_t random,
             const H_CONV_STRUCT_TAG& conv) {
        m_in[0].clear();
        m_in[1].clear();
        for (const auto& p : row0) {
            m_in[0].insert(m_in[0].end(), p.begin(), p.end());
        }
        for (const auto& p : row1) {
            m_in[1].insert(m_in[1].end(), p.begin(), p.end());
        }
        std::fill(QZVGetEdgeBuffer(m_ink), QZVGetEdgeBuffer(m_ink) + QZVEdgeWordCount(m_ink), 0u);
        const uint8_t* cursors[2] = {m_in[0].data(), m_in[1].data()};
        uint32_t state = random;
        (reduce ? qzv_cmyk2_cmyk_pre_quad_c4_reduce : qzv_cmyk2_cmyk_pre_quad_c4_expand)(
            m_ink, &state, cursors, &conv, &m_lut, 0, 2 * cells);
        EXPECT_EQ(state, [&] {
            uint32_t r = random;
            for (int32_t i = 0; i < cells; ++i) {
                r = 17 * r - 1;
            }
            return r;
        }());
    }
    uint32_t Word(int32_t ink, int32_t cell) { return QZVGetInkBuffer(m_ink, ink)[cell]; }
    bool Edge(int32_t cell) { return (QZVGetEdgeBuffer(m_ink)[cell / 32] >> (cell % 32)) & 1u; }

    std::vector<uint32_t> m_nodes;
    HT_LUT_STRUCT_TAG m_lut{};
    INK_INFO* m_ink = nullptr;
    std::vector<uint8_t> m_in[2];
};

const H_CONV_STRUCT_TAG kTwoPixels{kHConvCopy, 0x22222222u, 0x22222222u, 1};

// A cell whose channel 1 differs by 25 between pixels (0, 0) and (1, 1) stays flat; by 26 it is
// an edge cell. One pixel per row (read nibble 1) compares the two rows' pixels only.
TEST_F(CmykKernels, EdgeThresholdIs25) {
    const struct {
        int32_t diff;
        bool edge;
    } cases[] = {{25, false}, {26, true}};
    for (const auto& c : cases) {
        const std::array<uint8_t, 4> a{100, 100, 100, 100};
        std::array<uint8_t, 4> b = a;
        b[1] = uint8_t(100 + c.diff);
        Run(false, {a, a}, {a, b}, 1, 0x12345678u, kTwoPixels);
        EXPECT_EQ(Edge(0), c.edge) << c.diff;
        const H_CONV_STRUCT_TAG one{kHConvTwice, 0x11111111u, 0x11111111u, 1};
        Run(false, {a, b}, {b, b}, 1, 0x12345678u, one); // pixel (0, 1) is never read
        EXPECT_EQ(Edge(0), c.edge) << c.diff;
    }
}

// Flat cells: the second of two flat cells is averaged with the first ((v + prev + bit) >> 1,
// bit = (random >> 20) & 1 of its own random word) when pixel (0, 0) lies within 8, 8, 20, 8 of
// the first's; channel 0 differing by 9 keeps it apart, channel 2 differing by 20 does not.
// Each cell alone (the first of a run) gives the unaveraged values.
TEST_F(CmykKernels, NeighbouringFlatCellsAreSmoothed) {
    const uint32_t r = 0x9E3779B9u;
    const uint32_t r2 = 17 * r - 1;
    const std::array<uint8_t, 4> a{60, 60, 60, 60};
    const struct {
        std::array<uint8_t, 4> b;
        bool averaged;
    } cases[] = {{{69, 60, 60, 60}, false}, {{60, 60, 80, 60}, true}, {{60, 68, 40, 52}, true}};
    for (const auto& c : cases) {
        Run(false, {a, a, c.b, c.b}, {a, a, c.b, c.b}, 2, r, kTwoPixels);
        ASSERT_FALSE(Edge(0));
        ASSERT_FALSE(Edge(1));
        const uint32_t pairFirst = Word(0, 0), pairSecond = Word(0, 1);
        Run(false, {a, a}, {a, a}, 1, r, kTwoPixels);
        EXPECT_EQ(Word(0, 0), pairFirst);
        Run(false, {c.b, c.b}, {c.b, c.b}, 1, r2, kTwoPixels);
        const uint32_t alone = Word(0, 0);
        const uint32_t expected = c.averaged ? (alone + pairFirst + ((r2 >> 20) & 1u)) >> 1 : alone;
        EXPECT_EQ(pairSecond, expected) << int(c.b[0]) << " " << int(c.b[2]);
        EXPECT_NE(alone, pairFirst); // the two cells read different nodes
    }
}

// Halving: every output pixel is the average (p + q) >> 1 of two input pixels in all four
// channels, so a reduce run equals an expand run (two pixels a cell) over the averaged pixels;
// the run reads 16 bytes a cell. A run of 3 cells stores its partial edge word.
TEST_F(CmykKernels, ReduceAveragesPixelPairs) {
    std::vector<std::array<uint8_t, 4>> row0, row1, half0, half1;
    for (int32_t p = 0; p < 12; ++p) {
        row0.push_back({uint8_t(20 * p), uint8_t(255 - 9 * p), uint8_t(p % 2 ? 200 : 3),
                        uint8_t(7 * p + 1)});
        row1.push_back({uint8_t(5 * p), uint8_t(p % 3 ? 90 : 10), uint8_t(11 * p), 200});
    }
    auto avg = [](const std::array<uint8_t, 4>& p, const std::array<uint8_t, 4>& q) {
        std::array<uint8_t, 4> r{};
        for (int32_t k = 0; k < 4; ++k) {
            r[size_t(k)] = uint8_t((p[size_t(k)] + q[size_t(k)]) >> 1);
        }
        return r;
    };
    for (size_t p = 0; p < 12; p += 2) {
        half0.push_back(avg(row0[p], row0[p + 1]));
        half1.push_back(avg(row1[p], row1[p + 1]));
    }
    Run(true, row0, row1, 3, 77, kTwoPixels);
    std::vector<uint32_t> reduced;
    for (int32_t cell = 0; cell < 3; ++cell) {
        for (int32_t i = 0; i < 4; ++i) {
            reduced.push_back(Word(i, cell));
        }
    }
    const uint32_t edges = QZVGetEdgeBuffer(m_ink)[0];
    EXPECT_NE(edges, 0u); // the ramps make edge cells
    Run(false, half0, half1, 3, 77, kTwoPixels);
    std::vector<uint32_t> expanded;
    for (int32_t cell = 0; cell < 3; ++cell) {
        for (int32_t i = 0; i < 4; ++i) {
            expanded.push_back(Word(i, cell));
        }
    }
    EXPECT_EQ(reduced, expanded);
    EXPECT_EQ(QZVGetEdgeBuffer(m_ink)[0], edges);
}

// An edge pixel reads the nodes of (T[v] + J) >> 8 and (T[v] + J + 128) >> 8 on every axis, J =
// random >> 25, and averages them with e = (random >> 22) & 1. With random 0: J = 0, e = 0. Level
// 4 is grid level 1 (T = 256) and level 2 lies half way in cell 0 (T = 128): the pixel (2, 0, 4,
// 0) reads nodes (0, 0, 1, 0) and (1, 0, 1, 0), values 2 and 6, average 4; pixel (4, 0, 4, 0)
// reads (1, 0, 1, 0) and (1, 0, 1, 0): 6.
TEST_F(CmykKernels, OnePixelReadsAsAnEdgeCell) {
    const uint8_t row0[8] = {2, 0, 4, 0, 99, 99, 99, 99};
    const uint8_t row1[8] = {4, 0, 4, 0, 98, 98, 98, 98};
    const uint8_t* const cursors[2] = {row0, row1};
    uint32_t out[10] = {};
    EXPECT_EQ(qzv_cmyk2_cmyk_1pix(out, cursors, 0, 4, &m_lut, 0), 4);
    EXPECT_EQ(out[0], 0x04040606u);
    EXPECT_EQ(out[3], 0x04040606u);
    std::fill(out, out + 10, 0xABu);
    EXPECT_EQ(qzv_cmyk2_cmyk_1pix(out, cursors, 0, 9, &m_lut, 0), 4);
    EXPECT_EQ(out[0], 0xABu); // no member for 9 inks: nothing written
    EXPECT_EQ(qzv_cmyk2_cmyk_1pix(out, cursors, 3, 4, &m_lut, 0), 0);
    EXPECT_EQ(std::vector<uint32_t>(out, out + 5), (std::vector<uint32_t>{0, 0, 0, 0, 0xAB}));
    EXPECT_EQ(qzv_cmyk2_cmyk_1pix(out, cursors, -1, 4, &m_lut, 0), 8);
}

} // namespace
} // namespace hl::genE::test
