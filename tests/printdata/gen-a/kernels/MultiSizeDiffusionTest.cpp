// The ten-plane two-bit module of dot mode 1x1 against independent statements of its rules: the
// multi-size error diffusion cell by cell (MultiSizeOracle.h) and the ordered dither pixel by
// pixel, on small hand-filled states.
#include "KernelStateA.h"
#include "MultiSizeOracle.h"

#include "common/Status.h"
#include "gen-a/kernels/KernelPartsA.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace hl::genA {
namespace {

using test::KernelStateA;

// Distinct border and body tables, cumulative (b <= m <= s), the body reaching a full medium
// cell at 255 so that every case of the case table is reachable.
void MultiSizeTables(KernelStateA& k) {
    for (auto& slot : k.st->smb) {
        for (int32_t v = 0; v < 256; ++v) {
            slot[0][v] = {std::min(4080, 12 * v), 7 * v, 3 * v};
            slot[1][v] = {std::min(4080, 16 * v), v == 255 ? 4080 : 10 * v, 4 * v};
        }
    }
}

// One plane of one state: cells, edge bits and output lines of its own.
struct EdPlane {
    KernelStateA k;
    std::vector<uint32_t> cells, edges;
    std::vector<uint8_t> line[2];
    AREA_STRUCT_tag band[5]{};
    EdPlane(int32_t w, int32_t lt, int32_t rt) : k(w, 10, 2) {
        MultiSizeTables(k);
        COLOR_HT_STRUCT_tag& st = *k.st;
        st.h_border[TRANSITION_AREA][3] = lt;
        st.h_border[TRANSITION_AREA][2] = rt;
        st.h_border[BORDER_AREA][3] = 4;
        st.h_border[BORDER_AREA][2] = 6;
        cells.assign(size_t(w) / 2 + 2, 0);
        edges.assign(size_t(w) / 64 + 2, 0);
        for (auto& l : line) {
            l.assign(size_t(w) / 4 + 16, 0xA5);
        }
    }
    kern::PlaneArgs args(int32_t x, int32_t n, int32_t phase, uint32_t w0, uint32_t w1) {
        COLOR_HT_STRUCT_tag& st = *k.st;
        st.run_x = uint32_t(x);
        st.run_pixels = uint32_t(n);
        st.start_bit = phase;
        kern::build_line_area(&st);
        EXPECT_EQ(set_real_ht_area(&st, x, band), 0);
        return kern::PlaneArgs{&st,
                               band,
                               {w0, w1},
                               st.smb[1],
                               1,
                               (phase + 1) & ~1,
                               36,
                               cells.data(),
                               edges.data(),
                               {line[0].data() + 4, line[1].data() + 4},
                               {st.err_row_a[0], st.err_row_b[0]}};
    }
};

// Tone classes whose cell totals fall into each case of the table.
enum class Tone { Light, Heavier, Mid, Dense, Mixed, Gaps };

uint32_t RandomCell(std::mt19937& g, Tone tone, bool edge) {
    auto level = [&]() -> uint32_t {
        switch (tone) {
        case Tone::Light:
            return g() % 11; // 4 x 10 v up to 400
        case Tone::Heavier:
            return 8 + g() % 14; // 320 .. 840
        case Tone::Mid:
            return 18 + g() % 70; // forms C and D
        case Tone::Dense:
            return 80 + g() % 176; // form E and the full cell
        case Tone::Mixed:
            return g() % 4 == 0 ? 0 : g() % 256;
        case Tone::Gaps:
            return g() % 8 != 0 ? 0 : g() % 120;
        }
        return 0;
    };
    if (!edge) {
        return g() % 9 == 0 ? 0 : level();
    }
    return level() << 24 | level() << 16 | level() << 8 | level();
}

// The kernel's diffusion and the oracle on identical states over three line pairs: the same
// dots, the same error rows and the same random stream.
TEST(MultiSizeDiffusion, MatchesTheCellRulesOverSeveralLinePairs) {
    struct Case {
        const char* name;
        Tone tone;
        int32_t width, x, n, phase, lt, rt;
    };
    const Case cases[] = {
        {"light, whole line", Tone::Light, 160, 0, 160, 0, 0, 0},
        {"heavier, transitions", Tone::Heavier, 160, 0, 160, 0, 20, 14},
        {"mid, overlapping transitions", Tone::Mid, 96, 0, 96, 0, 60, 50},
        {"dense, run inside the line", Tone::Dense, 200, 30, 130, 2, 10, 10},
        {"mixed, 15 remainder", Tone::Mixed, 160, 0, 143, 0, 8, 8},
        {"mixed, odd end inside a word", Tone::Mixed, 160, 4, 37, 0, 0, 0},
        {"mixed, end on a stored word with 15 remainder", Tone::Mixed, 160, 2, 15, 2, 0, 0},
        {"idle stretches", Tone::Gaps, 256, 0, 256, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EdPlane kernel(c.width, c.lt, c.rt), oracle(c.width, c.lt, c.rt);
        std::mt19937 g(uint32_t(c.width * 31 + c.n));
        for (int32_t pair = 0; pair < 3; ++pair) {
            for (size_t i = 0; i < kernel.cells.size(); ++i) {
                const bool edge = g() % 3 == 0;
                kernel.cells[i] = oracle.cells[i] = RandomCell(g, c.tone, edge);
                if (edge) {
                    kernel.edges[i / 32] |= 1u << (i % 32);
                } else {
                    kernel.edges[i / 32] &= ~(1u << (i % 32));
                }
            }
            oracle.edges = kernel.edges;
            const uint32_t w0 = c.phase == 0 ? 0 : 0x40, w1 = c.phase == 0 ? 0 : 0x80;
            kern::ink_halftone_ed2<kern::ModuleOptions<2, 10>::ed>(
                kernel.args(c.x, c.n, c.phase, w0, w1));
            test::oracleEdMS(oracle.args(c.x, c.n, c.phase, w0, w1));
            for (int32_t l = 0; l < 2; ++l) {
                ASSERT_EQ(kernel.line[l], oracle.line[l]) << "line pair " << pair << " line " << l;
            }
            ASSERT_EQ(kernel.k.err, oracle.k.err) << "error rows after line pair " << pair;
            ASSERT_EQ(kernel.k.st->rand.s0, oracle.k.st->rand.s0);
        }
    }
}

// Cells whose totals sit on both sides of every edge of the case table (64, 128, 384, 576, 768,
// 1536, 3392, 6529 and 10240 and the full 16320), flat and as edge cells of four rates, in both
// passes: the kernel and the oracle agree on every dot and error entry.
TEST(MultiSizeDiffusion, TotalsOnEveryCaseEdge) {
    // Level v of the tables has the rate kRate[v] in both passes (no big dots).
    static constexpr int32_t kRate[] = {0,    16,   17,   32,   33,   96,  97,  144,
                                        145,  192,  193,  384,  385,  848, 849, 1632,
                                        1633, 2560, 2561, 4079, 4080, 1,   2,   3};
    constexpr int32_t kCount = int32_t(sizeof kRate / sizeof kRate[0]);
    auto fill = [&](EdPlane& e) {
        for (auto& slot : e.k.st->smb) {
            for (int32_t t = 0; t < 2; ++t) {
                for (int32_t v = 0; v < 256; ++v) {
                    const int32_t r = kRate[v % kCount];
                    slot[t][v] = {r, r, 0};
                }
            }
        }
    };
    EdPlane kernel(960, 0, 0), oracle(960, 0, 0);
    fill(kernel);
    fill(oracle);
    // Flat cells of each level, then edge cells whose four rates add to 6528, 6529, 10240,
    // 10241, 16319 and the light edges 64/65 and 128/129 off the multiples of four.
    std::vector<uint32_t> cells;
    std::vector<bool> edge;
    for (int32_t v = 1; v < 21; ++v) {
        cells.push_back(uint32_t(v));
        edge.push_back(false);
    }
    auto four = [](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        return a << 24 | b << 16 | c << 8 | d;
    };
    const uint32_t edges[] = {four(15, 15, 15, 15), four(15, 15, 15, 16), four(17, 17, 17, 17),
                              four(17, 17, 17, 18), four(19, 20, 20, 20), four(1, 1, 1, 1),
                              four(1, 1, 1, 21),    four(3, 3, 3, 3),     four(3, 3, 3, 21),
                              four(20, 20, 20, 20), four(0, 0, 0, 0)};
    for (uint32_t w : edges) {
        cells.push_back(w);
        edge.push_back(true);
    }
    for (int32_t pair = 0; pair < 8; ++pair) {
        std::fill(kernel.edges.begin(), kernel.edges.end(), 0u);
        for (size_t i = 0; i < kernel.cells.size(); ++i) {
            const size_t j = ((i / 6) * 7 + size_t(pair) * 3) % cells.size(); // runs of six
            kernel.cells[i] = oracle.cells[i] = cells[j];
            if (edge[j]) {
                kernel.edges[i / 32] |= 1u << (i % 32);
            }
        }
        oracle.edges = kernel.edges;
        kern::ink_halftone_ed2<kern::ModuleOptions<2, 10>::ed>(kernel.args(0, 960, 0, 0, 0));
        test::oracleEdMS(oracle.args(0, 960, 0, 0, 0));
        for (int32_t l = 0; l < 2; ++l) {
            ASSERT_EQ(kernel.line[l], oracle.line[l]) << "line pair " << pair << " line " << l;
        }
        ASSERT_EQ(kernel.k.err, oracle.k.err) << "error rows after line pair " << pair;
    }
}

// A call without cells (an empty run at the line's even end) leaves both error rows as the line
// pair above left them, in the one- and the two-bit diffusions and the hybrid.
TEST(MultiSizeDiffusion, CallWithoutCellsLeavesTheRows) {
    EdPlane plane(64, 0, 0);
    for (size_t i = 0; i < plane.k.err.size(); ++i) {
        plane.k.err[i] = int32_t(i % 97) - 40;
    }
    const std::vector<int32_t> before = plane.k.err;
    kern::ink_halftone_ed2<kern::ModuleOptions<2, 10>::ed>(plane.args(64, 0, 0, 0, 0));
    kern::ink_halftone_ed1<kern::EdRuleSet::Gated, false>(plane.args(64, 0, 0, 0, 0));
    kern::ink_halftone_ed1<kern::EdRuleSet::Plain, true>(plane.args(64, 0, 0, 0, 0));
    EXPECT_EQ(plane.k.err, before);
}

} // namespace
} // namespace hl::genA
