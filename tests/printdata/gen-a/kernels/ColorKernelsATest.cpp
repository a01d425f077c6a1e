// Generation-A colour kernels of dot mode 1x1 on hand-filled working states: the band areas,
// the ordered dither and the error diffusions of one plane, the start cell and its first-byte
// merge, the separation in both forms, the ink-direct stage, the module table, and the
// refusals that guard the output lines.
#include "gen-a/kernels/ColorKernelsA.h"

#include "FrozenBands.h"
#include "KernelStateA.h"
#include "gen-a/kernels/BandServices.h"
#include "gen-a/kernels/KernelPartsA.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <random>
#include <cstring>
#include <vector>

namespace hl::genA {
namespace {

using test::Frozen;
using test::FrozenDigest;
using test::KernelStateA;

// Draws for the tests' random cases: pick(lo, hi) an integer from lo to hi, `rng` the source.
struct RandomPicks {
    std::mt19937 rng;
    explicit RandomPicks(uint32_t seed) : rng(seed) {}
    int32_t operator()(int32_t lo, int32_t hi) {
        return std::uniform_int_distribution<int32_t>(lo, hi)(rng);
    }
};

// --- Areas ---------------------------------------------------------------------------------------

TEST(SetRealHtArea, ZeroBordersGiveTheRunAsTheNormalArea) {
    KernelStateA k(100, 4, 1);
    COLOR_HT_STRUCT_tag& st = *k.st;
    kern::build_line_area(&st);
    struct Case {
        int32_t x, n, x_at;
        std::array<int32_t, 2> normal; // start, end of area 2
    };
    // An odd run [11, 18) is extended to 19 by the even-length rule and clamped back to 18.
    const Case cases[] = {{10, 20, 10, {10, 30}}, {11, 7, 11, {11, 18}}, {0, 100, 0, {0, 100}}};
    for (const Case& c : cases) {
        st.run_x = uint32_t(c.x);
        st.run_pixels = uint32_t(c.n);
        AREA_STRUCT_tag band[5];
        ASSERT_EQ(set_real_ht_area(&st, c.x_at, band), 0);
        EXPECT_EQ(band[2].start, c.normal[0]);
        EXPECT_EQ(band[2].end, c.normal[1]);
        for (int32_t a : {0, 1, 3, 4}) {
            EXPECT_EQ(band[a].start, band[a].end) << "area " << a << " empty";
        }
    }
}

TEST(SetRealHtArea, RunAtTheLineEnd) {
    KernelStateA k(100, 4, 1);
    COLOR_HT_STRUCT_tag& st = *k.st;
    kern::build_line_area(&st);
    st.run_x = 100;
    st.run_pixels = 0;
    AREA_STRUCT_tag band[5];
    ASSERT_EQ(set_real_ht_area(&st, 100, band), 0);
    for (int32_t a = 0; a < 3; ++a) {
        EXPECT_EQ(band[a].start, 100);
        EXPECT_EQ(band[a].end, 100);
    }
    EXPECT_EQ(band[3].end, 0);
    EXPECT_EQ(band[4].end, 0);
    st.run_pixels = 2; // an end in no area
    EXPECT_EQ(set_real_ht_area(&st, 100, band), pd::kStatusBadResource);
}

// --- Plane routines ------------------------------------------------------------------------------

// One plane of `cells` (edge bits all clear unless `edges` says), on a state of width w.
struct PlaneRun {
    KernelStateA k;
    std::vector<uint32_t> cells;
    std::vector<uint32_t> edges;
    std::vector<uint8_t> line[2];
    AREA_STRUCT_tag band[5];
    explicit PlaneRun(int32_t w, int32_t bits = 1) : k(w, 10, bits) {
        cells.assign(size_t(w) / 2 + 2, 0);
        edges.assign(size_t(w) / 64 + 2, 0);
        line[0].assign(size_t(w) + 16, 0);
        line[1].assign(size_t(w) + 16, 0);
        COLOR_HT_STRUCT_tag& st = *k.st;
        st.run_x = 0;
        st.run_pixels = uint32_t(w);
        kern::build_line_area(&st);
        EXPECT_EQ(set_real_ht_area(&st, 0, band), 0);
    }
    kern::PlaneArgs args(int32_t plane = 0) {
        COLOR_HT_STRUCT_tag& st = *k.st;
        return kern::PlaneArgs{&st,
                               band,
                               {0, 0},
                               st.smb[HT_COLOR_ORDER[plane]],
                               1,
                               0,
                               -4,
                               cells.data(),
                               edges.data(),
                               {line[0].data() + 8, line[1].data() + 8},
                               {k.output_bits() == 1 ? st.err_row_b[plane] : st.err_row_a[plane],
                                st.err_row_b[plane]}};
    }
    int32_t dots() const {
        int32_t n = 0;
        for (const auto& l : line) {
            for (uint8_t b : l) {
                n += __builtin_popcount(b);
            }
        }
        return n;
    }
};

TEST(PlaneRoutines, LevelZeroSetsNoDotAndIncomingErrorDiesAfterFiveEmptyCells) {
    PlaneRun run(128);
    int32_t* e = run.k.st->err_row_b[0];
    for (int32_t c = 0; c < 128; ++c) {
        e[c] = 3000; // error from the band above
    }
    kern::ink_halftone_ed1<kern::EdRuleSet::Gated, false>(run.args());
    EXPECT_EQ(run.dots(), 0);
    // Five cells (x = 0 .. 8) pass the error on; from the sixth on every cell clears the two
    // entries behind it.
    EXPECT_NE(e[7], 0) << "the fifth cell (x = 8) still passes error to column 7";
    for (int32_t c = 8; c < 128; ++c) {
        EXPECT_EQ(e[c], 0) << "column " << c;
    }
}

TEST(PlaneRoutines, FullLevelGivesEveryDot) {
    for (int32_t bits : {1, 2}) {
        for (int32_t algo : {0, 1, 2}) {
            if (bits == 2 && algo == 2) {
                continue;
            }
            PlaneRun run(96, bits);
            std::fill(run.cells.begin(), run.cells.end(), 255u); // amounts 4080
            const kern::PlaneArgs a = run.args();
            if (algo == 1) {
                bits == 1 ? kern::ink_halftone<1>(a) : kern::ink_halftone<2>(a);
            } else if (bits == 2) {
                kern::ink_halftone_ed2<kern::EdRuleSet::Plain>(a);
            } else if (algo == 0) {
                kern::ink_halftone_ed1<kern::EdRuleSet::Gated, false>(a);
            } else {
                kern::ink_halftone_ed1<kern::EdRuleSet::Plain, true>(a);
            }
            for (int32_t l = 0; l < 2; ++l) {
                for (int32_t b = 0; b < 96 * bits / 8; ++b) {
                    EXPECT_EQ(run.line[l][8 + size_t(b)], 0xFF)
                        << "bits " << bits << " algo " << algo << " byte " << b;
                }
            }
        }
    }
}

TEST(PlaneRoutines, AMaskCellEqualToTheThresholdSetsNoDot) {
    for (int32_t b : {1000, 1001}) {
        PlaneRun run(64);
        std::fill(run.k.mask.begin(), run.k.mask.end(), int16_t(1000));
        run.k.tables([b](int32_t) { return SMB_STRUCT_tag{b, b, b}; });
        std::fill(run.cells.begin(), run.cells.end(), 100u);
        kern::ink_halftone<1>(run.args());
        EXPECT_EQ(run.dots(), b == 1000 ? 0 : 2 * 64) << b;
    }
}

// The ordered dither's blocks of eight cells give the dots and stores of the cell-by-cell walk:
// patches of white, smooth (also with stray upper bytes), one-level edge and mixed edge cells,
// rates beyond 16 bits and below 0, level 0 with and without dots, negative mask values, every
// area kind (borders and transitions around the normal area) and runs that start inside a
// word over words already holding dots.
TEST(PlaneRoutines, OrderedDitherBlocksGiveTheCellByCellDots) {
    struct Case {
        int32_t width, border, lt, rt, position;
        uint32_t start;
        bool blank_zero; // level 0 has no rate and the mask no value below 0
    };
    const Case cases[] = {{256, 0, 0, 0, 0, 0, true},          {250, 0, 0, 0, 0, 0, false},
                          {300, 12, 40, 52, 0, 0, true},        {298, 6, 30, 18, 6, 0x0Fu, false},
                          {512, 34, 100, 150, 2, 0xC0000003u, true}, {66, 2, 10, 10, 4, 0, false}};
    RandomPicks pick{20240611};
    for (int32_t bits : {1, 2}) {
        for (const Case& c : cases) {
            for (int32_t round = 0; round < 4; ++round) {
                KernelStateA k(c.width, 10, bits);
                COLOR_HT_STRUCT_tag& st = *k.st;
                for (auto& slot : st.smb) {
                    for (auto& table : slot) {
                        for (SMB_STRUCT_tag& e : table) {
                            const bool wide = pick(0, 15) == 0;
                            e = {wide ? pick(-40000, 40000) : pick(0, 4080),
                                 wide ? pick(-40000, 40000) : pick(0, 4080),
                                 wide ? pick(-40000, 40000) : pick(0, 4080)};
                        }
                        if (c.blank_zero) {
                            table[0] = {0, 0, 0};
                        }
                    }
                }
                for (size_t i = 0; i < 64 * 64; ++i) {
                    k.mask[i] = int16_t(c.blank_zero ? pick(0, 4079) : pick(-300, 4079));
                }
                k.mask[64 * 64] = k.mask[0];
                k.mask[64 * 64 + 1] = k.mask[1];
                st.h_border[BORDER_AREA][3] = c.border;
                st.h_border[BORDER_AREA][2] = c.border + (c.border > 0 ? 2 : 0);
                st.h_border[TRANSITION_AREA][3] = c.lt;
                st.h_border[TRANSITION_AREA][2] = c.rt;
                st.run_x = 0;
                st.run_pixels = uint32_t(c.width);
                kern::build_line_area(&st);
                AREA_STRUCT_tag band[5];
                ASSERT_EQ(set_real_ht_area(&st, 0, band), 0);
                // Patches of one cell word, of random kinds and lengths.
                const size_t n = size_t(c.width) / 2 + 2;
                std::vector<uint32_t> cells(n, 0);
                std::vector<uint32_t> edges(n / 32 + 2, 0);
                for (size_t i = 0; i < n;) {
                    const auto level = uint32_t(pick(0, 255));
                    uint32_t word = 0;
                    bool edge = false;
                    switch (pick(0, 5)) {
                    case 0: word = 0; break;
                    case 1: word = level; break;
                    case 2: word = level | uint32_t(pick(1, 255)) << 8; break;
                    case 3: word = level * 0x01010101u, edge = true; break;
                    case 4: word = uint32_t(pick(0, INT32_MAX)), edge = true; break;
                    default: word = 0, edge = true; break;
                    }
                    for (size_t end = std::min(n, i + size_t(pick(1, 40))); i < end; ++i) {
                        cells[i] = word;
                        edges[i / 32] |= uint32_t(edge) << (i % 32);
                    }
                }
                std::vector<uint8_t> lines[2][2];
                for (auto& side : lines) {
                    for (auto& l : side) {
                        l.assign(size_t(c.width) * size_t(bits) / 8 + 24, 0x5A);
                    }
                }
                const int32_t mask_index = 2 * pick(-2, 2047);
                const int32_t table = pick(0, 2);
                auto args = [&](std::vector<uint8_t>* out) {
                    return kern::PlaneArgs{&st,
                                           band,
                                           {c.start, c.start >> 1},
                                           st.smb[HT_COLOR_ORDER[1]],
                                           table,
                                           c.position,
                                           mask_index,
                                           cells.data(),
                                           edges.data(),
                                           {out[0].data() + 8, out[1].data() + 8},
                                           {st.err_row_a[1], st.err_row_b[1]}};
                };
                const kern::PlaneArgs blocks = args(lines[0]);
                const kern::PlaneArgs cellwise = args(lines[1]);
                if (bits == 1) {
                    kern::ink_halftone<1>(blocks);
                    kern::ink_halftone<1, false>(cellwise);
                } else {
                    kern::ink_halftone<2>(blocks);
                    kern::ink_halftone<2, false>(cellwise);
                }
                for (int32_t l = 0; l < 2; ++l) {
                    EXPECT_EQ(lines[0][l], lines[1][l])
                        << "bits " << bits << ", width " << c.width << ", round " << round
                        << ", line " << l;
                }
            }
        }
    }
}

// A band of plane 0 for the two-bit diffusion's walk tests: `width` pixels over areas of every
// kind (border and transition areas in the rounds that `round` picks), its cells and edge words,
// rows of error from the band above, a table, a mask place and a seed; Diffuse gives the dots
// and error rows one walk makes of it.
struct DiffusionBand {
    static constexpr int32_t kMargin = 16;
    struct Result {
        std::vector<uint8_t> line[2];
        std::vector<int32_t> err[2];
    };
    KernelStateA k;
    AREA_STRUCT_tag band[5];
    std::vector<uint32_t> cells, edges;
    std::vector<int32_t> errors;
    int32_t width, table = 0, mask_index = 0;
    uint32_t seed = 0;

    DiffusionBand(int32_t w, int32_t round) : k(w, 10, 2), width(w) {
        COLOR_HT_STRUCT_tag& st = *k.st;
        st.h_border[BORDER_AREA][3] = round % 2 == 0 ? 0 : 20;
        st.h_border[BORDER_AREA][2] = round % 2 == 0 ? 0 : 22;
        st.h_border[TRANSITION_AREA][3] = round % 3 == 0 ? 0 : 90;
        st.h_border[TRANSITION_AREA][2] = round % 3 == 0 ? 0 : 60;
        st.run_x = 0;
        st.run_pixels = uint32_t(w);
        const size_t n = size_t(w) / 2 + 2;
        cells.assign(n, 0);
        edges.assign(n / 32 + 2, 0);
    }
    // The areas, once the tables are set; the errors, table, mask place and seed from `pick`.
    template <class Pick>
    void prepare(Pick&& pick) {
        kern::build_line_area(k.st.get());
        ASSERT_EQ(set_real_ht_area(k.st.get(), 0, band), 0);
        errors.resize(size_t(width) + 2 * kMargin);
        for (int32_t& e : errors) {
            e = pick(-2000, 2000);
        }
        table = pick(0, 2);
        mask_index = 2 * pick(-2, 2047);
        seed = uint32_t(pick(0, INT32_MAX));
    }
    Result Diffuse(void (*diffuse)(const kern::PlaneArgs&)) {
        Result r;
        for (auto& l : r.line) {
            l.assign(size_t(width) / 4 + 24, 0);
        }
        r.err[0] = r.err[1] = errors;
        COLOR_HT_STRUCT_tag& st = *k.st;
        kern::PlaneArgs a{&st,
                          band,
                          {0, 0},
                          st.smb[HT_COLOR_ORDER[0]],
                          table,
                          0,
                          mask_index,
                          cells.data(),
                          edges.data(),
                          {r.line[0].data() + 8, r.line[1].data() + 8},
                          {r.err[0].data() + kMargin, r.err[1].data() + kMargin}};
        a.seed = &seed;
        diffuse(a);
        return r;
    }
};

// The two-bit diffusion's stretches of one cell word join its run walk as the cell-by-cell
// visit joins them: patches of white, smooth and edge cells (of one level and mixed) of random
// lengths, some longer than the run buffer, in every area kind, over rows of error from the
// band above; the dots and the error rows left for the next band are the same.
TEST(PlaneRoutines, DiffusionStretchesOfOneWordGiveTheCellByCellDots) {
    constexpr int32_t kW = 1400;
    RandomPicks pick{7130};
    using Diffuse = void (*)(const kern::PlaneArgs&);
    const struct {
        Diffuse runs, cellwise;
    } walks[] = {
        {kern::diffuse2<kern::MultiPlaneRules2x1<2>>,
         kern::diffuse2<kern::MultiPlaneRules2x1<2>, false>},
        {kern::diffuse2<kern::EdRulesOf<kern::EdRuleSet::Plain>>,
         kern::diffuse2<kern::EdRulesOf<kern::EdRuleSet::Plain>, false>},
    };
    for (int32_t rules = 0; rules < 2; ++rules) {
        for (int32_t round = 0; round < 6; ++round) {
            DiffusionBand b(kW, round);
            b.k.tables([&](int32_t v) {
                return v == 0 ? SMB_STRUCT_tag{0, 0, 0}
                              : SMB_STRUCT_tag{pick(0, 4080), pick(0, 4080), pick(0, 4080)};
            });
            const size_t n = b.cells.size();
            for (size_t i = 0; i < n;) {
                const auto level = uint32_t(pick(0, 255));
                uint32_t word = 0;
                bool edge = false;
                switch (pick(0, 4)) {
                case 0: word = 0; break;
                case 1: word = level; break;
                case 2: word = level * 0x01010101u, edge = true; break;
                case 3: word = uint32_t(pick(0, INT32_MAX)), edge = true; break;
                default: word = level, edge = pick(0, 1) == 0; break;
                }
                const int32_t length = pick(0, 3) == 0 ? pick(200, 320) : pick(1, 12);
                for (size_t end = std::min(n, i + size_t(length)); i < end; ++i) {
                    b.cells[i] = word;
                    b.edges[i / 32] |= uint32_t(edge) << (i % 32);
                }
            }
            ASSERT_NO_FATAL_FAILURE(b.prepare(pick));
            const DiffusionBand::Result runs = b.Diffuse(walks[rules].runs);
            const DiffusionBand::Result cellwise = b.Diffuse(walks[rules].cellwise);
            for (int32_t l = 0; l < 2; ++l) {
                EXPECT_EQ(runs.line[l], cellwise.line[l])
                    << "rules " << rules << ", round " << round << ", line " << l;
                EXPECT_EQ(runs.err[l], cellwise.err[l])
                    << "rules " << rules << ", round " << round << ", error row " << l;
            }
        }
    }
}

// The two-bit diffusion's runs of one table entry give the dots and error rows of the same runs
// walked with both layer steps on every cell, for every rule family the modules diffuse with:
// runs of full cells (in both layers or the medium one), of cells with nothing for either layer
// to place, with nothing for the medium layer, with either layer in the densest bands (both
// dense bands) or in the lighter ones, of random lengths (some longer than the run buffer)
// between edge and white cells, in every area kind, over rows of error from the band above.
template <class Rules>
void ExpectSettledRunsAsSteppedRuns(int32_t seed_base) {
    constexpr int32_t kW = 1400;
    RandomPicks pick{uint32_t(seed_base)};
    enum Entry {
        Full,
        FullMedium,
        Blank,
        SmallOnly,
        BothDense,
        MidDense,
        LightMediumDenseSmall,
        Light,
        Any
    };
    for (int32_t round = 0; round < 8; ++round) {
        DiffusionBand d(kW, round);
        d.k.tables([&](int32_t v) {
            const int32_t b = pick(0, 3) == 0 ? 0 : pick(0, 4080);
            const int32_t light = pick(1, 192), dense = pick(769, 4079), mid = pick(1633, 2880);
            switch (v == 0 ? -1 : pick(Full, Any)) {
            case -1: return SMB_STRUCT_tag{0, 0, 0};
            case Full: return SMB_STRUCT_tag{4080, 4080, b};
            case FullMedium: return SMB_STRUCT_tag{dense, 4080, b};
            case Blank: return SMB_STRUCT_tag{0, 0, b};
            case SmallOnly: return SMB_STRUCT_tag{dense, 0, b};
            case BothDense: return SMB_STRUCT_tag{pick(769, 4079), dense, b};
            case MidDense: return SMB_STRUCT_tag{pick(0, 1) == 0 ? mid : dense, mid, b};
            case LightMediumDenseSmall:
                return SMB_STRUCT_tag{dense, pick(0, 1) == 0 ? light : pick(193, 768), b};
            case Light: return SMB_STRUCT_tag{light, pick(1, light), b};
            default: return SMB_STRUCT_tag{pick(0, 4080), pick(0, 4080), pick(0, 4080)};
            }
        });
        const size_t n = d.cells.size();
        for (size_t i = 0; i < n;) {
            // Mostly uniform runs of one level, broken by white and edge cells.
            const int32_t kind = pick(0, 7);
            const uint32_t word = kind == 0 ? 0u : kind == 1 ? uint32_t(pick(0, INT32_MAX))
                                                            : uint32_t(pick(1, 255));
            const int32_t length = kind <= 1 ? pick(1, 3) : pick(0, 2) == 0 ? pick(200, 300)
                                                                           : pick(2, 40);
            for (size_t end = std::min(n, i + size_t(length)); i < end; ++i) {
                d.cells[i] = word;
                d.edges[i / 32] |= uint32_t(kind == 1) << (i % 32);
            }
        }
        ASSERT_NO_FATAL_FAILURE(d.prepare(pick));
        const struct {
            const char* name;
            void (*diffuse)(const kern::PlaneArgs&);
        } walks[] = {{"stepped runs", kern::diffuse2<Rules, true, false>},
                     {"settled runs", kern::diffuse2<Rules>},
                     {"settled runs, cells visited", kern::diffuse2<Rules, false>}};
        std::vector<DiffusionBand::Result> results;
        for (const auto& w : walks) {
            results.push_back(d.Diffuse(w.diffuse));
        }
        for (size_t i = 1; i < results.size(); ++i) {
            for (int32_t l = 0; l < 2; ++l) {
                EXPECT_EQ(results[i].line[l], results[0].line[l])
                    << walks[i].name << ", round " << round << ", line " << l;
                EXPECT_EQ(results[i].err[l], results[0].err[l])
                    << walks[i].name << ", round " << round << ", error row " << l;
            }
        }
    }
    // Random values almost never land on a threshold, so a threshold one off would pass the
    // rounds above. A run of one entry at the band's start begins with carries of zero: its
    // first pixel's value in a layer is the layer's amount and the row value from the band above,
    // set here to sit exactly on the layer's threshold or one above it. Amounts at the dense
    // bands' bounds (the lowest dense amount, the middle band's ends, a cell below full); the
    // small layer's cases keep its first pixel free of a medium dot (a lower medium amount).
    struct Landing {
        int32_t s, m; // the entry's amounts
        bool small;   // whose first value lands
        int32_t above; // 0 on the threshold (no dot), 1 one above (a dot)
    };
    static constexpr int32_t kPairs[][2] = {{770, 769},   {1633, 1632}, {1634, 1633},
                                            {2881, 2880}, {2880, 1633}, {4079, 2881},
                                            {4079, 769},  {1632, 769}};
    std::vector<Landing> landings;
    for (const auto& pair : kPairs) {
        for (const bool small : {false, true}) {
            for (const int32_t above : {0, 1}) {
                landings.push_back({pair[0], pair[1], small, above});
            }
        }
    }
    for (const Landing& c : landings) {
        DiffusionBand d(64, 0); // one area of one table over the band
        d.k.tables([&](int32_t v) {
            return v == 0 ? SMB_STRUCT_tag{0, 0, 0} : SMB_STRUCT_tag{c.s, c.m, 0};
        });
        std::fill(d.cells.begin(), d.cells.end(), 7u);
        ASSERT_NO_FATAL_FAILURE(d.prepare(pick));
        d.table = 0;
        const int32_t amount = c.small ? c.s : c.m;
        const int32_t threshold = d.k.st->ed_thresh[(4 * amount) >> 6];
        d.errors[DiffusionBand::kMargin] = threshold + c.above - amount;
        const DiffusionBand::Result stepped = d.Diffuse(kern::diffuse2<Rules, true, false>);
        const DiffusionBand::Result settled = d.Diffuse(kern::diffuse2<Rules>);
        if constexpr (requires { Rules::kDenseFrom; }) {
            // The families of the shared dense lanes decide the first pixel by its value alone:
            // the case lands (the first pixel's code, in the byte's top bits: medium bit 1,
            // small bit 0).
            const uint32_t code = stepped.line[0][8] >> 6;
            EXPECT_EQ(c.small ? code : code >> 1, uint32_t(c.above))
                << "amounts " << c.s << "/" << c.m << (c.small ? ", small" : ", medium")
                << " layer +" << c.above;
        }
        for (int32_t l = 0; l < 2; ++l) {
            EXPECT_EQ(settled.line[l], stepped.line[l])
                << "amounts " << c.s << "/" << c.m << (c.small ? ", small" : ", medium")
                << " layer +" << c.above << ", line " << l;
            EXPECT_EQ(settled.err[l], stepped.err[l])
                << "amounts " << c.s << "/" << c.m << (c.small ? ", small" : ", medium")
                << " layer +" << c.above << ", error row " << l;
        }
    }
}

TEST(PlaneRoutines, SettledRunsOfOneEntryGiveTheSteppedRunsDots) {
    using genB::kern::EdFamily;
    ExpectSettledRunsAsSteppedRuns<kern::MultiPlaneRules2x1<2>>(401);
    ExpectSettledRunsAsSteppedRuns<genB::kern::EdRules<EdFamily::Mode2x1, 2, 4>>(402);
    ExpectSettledRunsAsSteppedRuns<kern::EdRulesOf<kern::EdRuleSet::Plain>>(403);
    ExpectSettledRunsAsSteppedRuns<kern::EdRulesOf<kern::EdRuleSet::Gated>>(404);
    ExpectSettledRunsAsSteppedRuns<genB::kern::EdRules<EdFamily::Mode1x2, 2, 10>>(405);
    ExpectSettledRunsAsSteppedRuns<genB::kern::EdRules<EdFamily::Mode4x1, 2, 10>>(406);
}

// The two-bit diffusion's runs of several table entries, whose cells' layers walk side by side in
// vector lanes where both fall in the densest bands, give the dots and error rows of the same
// runs walked with both layer steps on every cell, for every rule family with such bands: cells
// whose entries change from cell to cell or every few cells, at the bands' bounds (the lowest
// dense amount, the middle band's ends, the full cell) and between them, broken by lighter,
// full, white and edge cells, in every area kind, over rows of error from the band above.
template <class Rules>
void ExpectDenseLanesAsCellSteps(int32_t seed_base) {
    constexpr int32_t kW = 1400;
    RandomPicks pick{uint32_t(seed_base)};
    // Amounts a pixel at and about the bands' bounds (x 4 the cell's summed amount).
    static constexpr int32_t kBounds[] = {768,  769,  770,  848,  849,  850,  1632,
                                          1633, 2560, 2561, 2880, 2881, 4079, 4080};
    const auto dense = [&]() {
        return pick(0, 1) == 0 ? kBounds[pick(0, int32_t(std::size(kBounds)) - 1)]
                               : pick(769, 4079);
    };
    for (int32_t round = 0; round < 8; ++round) {
        DiffusionBand d(kW, round);
        d.k.tables([&](int32_t v) {
            const int32_t b = pick(0, 3) == 0 ? 0 : pick(0, 4080);
            switch (v == 0 ? -1 : pick(0, 9)) {
            case -1: return SMB_STRUCT_tag{0, 0, 0};
            case 0: return SMB_STRUCT_tag{dense(), pick(1, 768), b};
            case 1: return SMB_STRUCT_tag{4080, 4080, b};
            case 2: return SMB_STRUCT_tag{pick(0, 4080), pick(0, 4080), b};
            default: return SMB_STRUCT_tag{dense(), dense(), b};
            }
        });
        const size_t n = d.cells.size();
        for (size_t i = 0; i < n;) {
            // Mostly uniform cells of levels that change every one to six cells.
            const int32_t kind = pick(0, 15);
            const uint32_t word = kind == 0 ? 0u : kind == 1 ? uint32_t(pick(0, INT32_MAX))
                                                            : uint32_t(pick(1, 255));
            const int32_t length = kind <= 1 ? pick(1, 3) : pick(0, 5) == 0 ? pick(1, 6) : 1;
            for (size_t end = std::min(n, i + size_t(length)); i < end; ++i) {
                d.cells[i] = word;
                d.edges[i / 32] |= uint32_t(kind == 1) << (i % 32);
            }
        }
        ASSERT_NO_FATAL_FAILURE(d.prepare(pick));
        const DiffusionBand::Result lanes = d.Diffuse(kern::diffuse2<Rules>);
        const DiffusionBand::Result steps = d.Diffuse(kern::diffuse2<Rules, true, true, false>);
        for (int32_t l = 0; l < 2; ++l) {
            EXPECT_EQ(lanes.line[l], steps.line[l]) << "round " << round << ", line " << l;
            EXPECT_EQ(lanes.err[l], steps.err[l]) << "round " << round << ", error row " << l;
        }
    }
}

TEST(PlaneRoutines, DenseLanesOfSeveralEntriesGiveTheCellStepsDots) {
    using genB::kern::EdFamily;
    ExpectDenseLanesAsCellSteps<kern::MultiPlaneRules2x1<2>>(501);
    ExpectDenseLanesAsCellSteps<genB::kern::EdRules<EdFamily::Mode2x1, 2, 4>>(502);
    ExpectDenseLanesAsCellSteps<kern::EdRulesOf<kern::EdRuleSet::Plain>>(503);
    ExpectDenseLanesAsCellSteps<kern::EdRulesOf<kern::EdRuleSet::Gated>>(504);
}

// A flat patch's dot share is its amount / 4080 (error diffusion over many bands, one-bit and
// two-bit, and the ordered dither).
TEST(PlaneRoutines, FlatPatchDensityFollowsTheAmount) {
    constexpr int32_t kW = 512, kBands = 48;
    for (int32_t level : {20, 64, 128, 200}) {
        for (int32_t form = 0; form < 3; ++form) {
            const int32_t bits = form == 2 ? 2 : 1;
            PlaneRun run(kW, bits);
            std::fill(run.cells.begin(), run.cells.end(), uint32_t(level));
            int64_t dots = 0;
            for (int32_t band = 0; band < kBands; ++band) {
                run.line[0].assign(run.line[0].size(), 0);
                run.line[1].assign(run.line[1].size(), 0);
                const kern::PlaneArgs a = run.args();
                if (form == 0) {
                    kern::ink_halftone_ed1<kern::EdRuleSet::Gated, false>(a);
                } else if (form == 1) {
                    kern::ink_halftone<1>(a);
                } else {
                    kern::ink_halftone_ed2<kern::EdRuleSet::Gated>(a);
                }
                for (int32_t l = 0; l < 2; ++l) {
                    for (int32_t x = 0; x < kW; ++x) {
                        const uint8_t byte = run.line[l][8 + size_t(x * bits / 8)];
                        const int32_t shift = 8 - bits - (x % (8 / bits)) * bits;
                        dots += ((byte >> shift) & ((1 << bits) - 1)) != 0;
                    }
                }
            }
            const double share = double(dots) / (2.0 * kW * kBands);
            EXPECT_NEAR(share, 16.0 * level / 4080.0, 0.01)
                << "level " << level << " form " << form;
        }
    }
}

// Uniform level-0 cells draw nothing: a band led by 16 of them places the dots of the same band
// without them 32 pixels later (the lead's empty cells drop the error they meet, so the layer
// starts the same). Edge cells of four zero levels do draw.
TEST(PlaneRoutines, UniformLevelZeroCellsDoNotMoveTheRandomStream) {
    auto place = [](int32_t lead, bool lead_edges) {
        PlaneRun run(256);
        for (int32_t c = lead; c < 128; ++c) {
            run.cells[size_t(c)] = 5; // sparse band: the pick and threshold noise draw
        }
        for (int32_t c = 0; c < 256; ++c) {
            run.k.st->err_row_b[0][c] = 400; // enough error from above to place dots
        }
        if (lead_edges) {
            run.edges[0] = 0xFFFFu; // cells 0..15: four levels of 0
        }
        kern::ink_halftone_ed1<kern::EdRuleSet::Gated, false>(run.args());
        return run;
    };
    const PlaneRun plain = place(0, false);
    const PlaneRun led = place(16, false);
    const PlaneRun edged = place(16, true);
    auto same = [&](const PlaneRun& r) {
        return std::equal(plain.line[0].begin() + 8, plain.line[0].begin() + 8 + 24,
                          r.line[0].begin() + 8 + 4) &&
               std::equal(plain.line[1].begin() + 8, plain.line[1].begin() + 8 + 24,
                          r.line[1].begin() + 8 + 4);
    };
    EXPECT_GT(plain.dots(), 0);
    EXPECT_TRUE(same(led));
    EXPECT_FALSE(same(edged));
}

// With no cell to decide and a run that leaves the 32nd pixel of a word odd, nothing is stored,
// also not the fix of the byte before the line.
TEST(PlaneRoutines, NoByteBeforeTheLine) {
    PlaneRun run(64);
    run.k.st->start_bit = 0;
    run.k.st->run_pixels = 31;
    for (auto& a : run.band) {
        a.start = a.end = 0;
    }
    run.line[0][7] = run.line[1][7] = 0xFF;
    kern::ink_halftone<1>(run.args());
    kern::ink_halftone_ed1<kern::EdRuleSet::Gated, false>(run.args());
    EXPECT_EQ(run.line[0][7], 0xFF);
    EXPECT_EQ(run.line[1][7], 0xFF);
}

// --- Start cell and first-byte merge ------------------------------------------------------------

// RGB white input (no ink) over an output line of set bits: the first byte keeps the bits of the
// pixels before the run.
TEST(StartCell, FirstByteMergeKeepsThePixelsBeforeTheRun) {
    struct Case {
        int32_t bits, start_bit;
        uint8_t first;
    };
    for (const Case c : {Case{1, 3, 0xE0}, Case{1, 2, 0xC0}, Case{2, 1, 0xC0}}) {
        KernelStateA k(64, 4, c.bits, 0);
        for (auto& l : k.in) {
            std::fill(l.begin(), l.end(), uint8_t(0)); // grid 0: level 0 in every plane
        }
        for (auto& o : k.out) {
            std::fill(o.begin(), o.end(), uint8_t(0xFF));
        }
        ASSERT_EQ(k.band(0, 0, 40, c.start_bit), 0);
        for (int32_t p = 0; p < 4; ++p) {
            EXPECT_EQ(k.out[0][k.planeBytes() * size_t(p)], c.first) << p;
            EXPECT_EQ(k.out[0][k.planeBytes() * size_t(p) + 1], 0) << p;
        }
    }
}

TEST(StartCell, OddStartWithInkDirectInputIsRefused) {
    KernelStateA k(64, 10, 1, 10);
    k.inkInput([](int32_t) { return 255; });
    for (auto& o : k.out) {
        std::fill(o.begin(), o.end(), uint8_t(0x5A));
    }
    EXPECT_EQ(k.band(0, 0, 40, 1), pd::kStatusBadResource);
    for (const auto& o : k.out) {
        for (uint8_t b : o) {
            ASSERT_EQ(b, 0x5A);
        }
    }
}

// --- Separation ---------------------------------------------------------------------------------

struct Separation {
    KernelStateA k{64, 4, 2, 0};
    const uint8_t* in[4] = {};
    // Pixels of the two lines (RGB) from the given columns.
    void pixels(int32_t x, std::array<int32_t, 3> upper, std::array<int32_t, 3> lower) {
        for (int32_t c = 0; c < 3; ++c) {
            k.in[0][size_t(x) * 3 + size_t(c)] = uint8_t(upper[size_t(c)]);
            k.in[1][size_t(x) * 3 + size_t(c)] = uint8_t(lower[size_t(c)]);
        }
    }
    int32_t run(int32_t n, bool pre_twice = false) {
        COLOR_HT_STRUCT_tag& st = *k.st;
        st.run_x = 0;
        st.run_pixels = uint32_t(n);
        pd::init_mps_rand(&st.rand);
        in[0] = k.in[0].data();
        in[1] = k.in[1].data();
        in[2] = k.sel[0].data();
        in[3] = k.sel[1].data();
        return pre_twice ? kern::rgb2_cmyk<4, kern::MinusOne::Reduce, true>(&st, 0, 0, in)
                         : kern::rgb2_cmyk<4, kern::MinusOne::Reduce, false>(&st, 0, 0, in);
    }
    uint32_t edgeBit(int32_t cell) const { return (k.st->edge_flags[0] >> cell) & 1; }
};

TEST(Separation, DifferencesOf25AreUniformAnd26AnEdge) {
    for (int32_t d : {25, 26}) {
        Separation s;
        s.pixels(0, {100, 100, 100}, {100, 100, 100});
        s.pixels(1, {100 + d, 100, 100}, {100, 100, 100});
        ASSERT_EQ(s.run(2), 0);
        EXPECT_EQ(s.edgeBit(0), d == 25 ? 0u : 1u) << d;
    }
}

// A second uniform cell whose upper-left pixel lies within 8, 8 and 20 of the first's is
// smoothed: its plane byte differs from the one it gets after an edge cell.
TEST(Separation, SmoothingLimitsAre8And8And20) {
    struct Case {
        std::array<int32_t, 3> step;
        int32_t plane;
        bool smoothed;
    };
    const Case cases[] = {{{8, 0, 0}, 0, true},   {{9, 0, 0}, 0, false}, {{0, 8, 0}, 1, true},
                          {{0, 9, 0}, 1, false},  {{0, 0, 20}, 2, true}, {{0, 0, 21}, 2, false}};
    for (const Case& c : cases) {
        auto second = [&](bool edge_first) {
            Separation s;
            s.pixels(0, {100, 100, 100}, {100, 100, 100});
            s.pixels(1, {edge_first ? 200 : 100, 100, 100}, {100, 100, 100});
            const std::array<int32_t, 3> v = {100 + c.step[0], 100 + c.step[1], 100 + c.step[2]};
            s.pixels(2, v, v);
            s.pixels(3, v, v);
            EXPECT_EQ(s.run(4), 0);
            return s.k.st->ink_line[c.plane][1];
        };
        // Same noise, same table point: only the smoothing can make them differ.
        EXPECT_EQ(second(false) != second(true), c.smoothed)
            << c.step[0] << "/" << c.step[1] << "/" << c.step[2];
    }
}

// A smoothed cell takes (its level + the cell before's + r) >> 1, r bit 1 of its random word
// (the band's word moved on once): levels 11 (grid 5) and 20 (grid 6) give 15 or 16, and the
// generator states below give both.
TEST(Separation, SmoothingRoundsByTheCellsRandomBit) {
    int32_t seen[2] = {0, 0};
    for (uint32_t word = 1; word <= 16; ++word) {
        Separation s;
        COLOR_HT_STRUCT_tag& st = *s.k.st;
        st.level_to_grid[10] = 5 * 256; // grid 5 at every noise
        st.level_to_grid[14] = 6 * 256;
        for (const auto& [grid, level] : {std::pair{5, 11u}, std::pair{6, 20u}}) {
            uint32_t& point = s.k.lut[size_t(grid) << 12];
            point = (point & 0x00FFFFFFu) | level << 24;
        }
        for (int32_t x = 0; x < 4; ++x) {
            const int32_t r = x < 2 ? 10 : 14; // within 8: the second cell is smoothed
            s.pixels(x, {r, 0, 0}, {r, 0, 0});
        }
        st.run_x = 0;
        st.run_pixels = 4;
        st.rand = {0, 0, 0, word};
        MPS_RAND_STRUCT_tag drawn = st.rand;
        const uint32_t bit = ((init_rand_num(&drawn) * 17u - 1u) >> 1) & 1u;
        const uint8_t* in[4] = {s.k.in[0].data(), s.k.in[1].data(), s.k.sel[0].data(),
                                s.k.sel[1].data()};
        ASSERT_EQ((kern::rgb2_cmyk<4, kern::MinusOne::Reduce, false>(&st, 0, 0, in)), 0);
        ASSERT_EQ(st.edge_flags[0] & 3u, 0u);
        EXPECT_EQ(st.ink_line[0][0], 11u);
        EXPECT_EQ(st.ink_line[0][1], (31u + bit) >> 1) << std::hex << word;
        ++seen[bit];
    }
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
}

// The pre-twice noise of the cell at column 2 is the column-0 noise moved by 128: an edge cell
// there reads grid 6 at a level placed 118 (or 184) past grid 5, and grid 5 at 116 (182).
TEST(Separation, PreTwiceMovesTheSavedNoiseByHalfTheRange) {
    struct Case {
        uint32_t word; // the generator's next word: noise (word >> 24) at column 0
        int32_t up, stays;
    };
    for (const Case c : {Case{0x0A000000u, 118, 116}, Case{0xC8000000u, 184, 182}}) {
        Separation s;
        COLOR_HT_STRUCT_tag& st = *s.k.st;
        st.level_to_grid[10] = 5 * 256 + c.up;
        st.level_to_grid[20] = 5 * 256 + c.stays;
        s.pixels(2, {10, 0, 0}, {10, 0, 0});
        s.pixels(3, {20, 100, 0}, {20, 100, 0});
        st.run_x = 0;
        st.run_pixels = 4;
        st.rand = {0, 0, 0, c.word >> 1};
        const uint8_t* in[4] = {s.k.in[0].data(), s.k.in[1].data(), s.k.sel[0].data(),
                                s.k.sel[1].data()};
        ASSERT_EQ((kern::rgb2_cmyk<4, kern::MinusOne::Reduce, true>(&st, 0, 0, in)), 0);
        ASSERT_EQ(s.edgeBit(1), 1u);
        EXPECT_EQ(st.ink_line[0][1], 24u << 24 | 20u << 16 | 24u << 8 | 20u) << std::hex << c.word;
    }
}

// A uniform pre-twice cell takes the mean of the points at noise h and h + 127 (here grid 5 and
// grid 6 on the red axis, levels 11 and 20), rounded up when bit 5 of h is set; where both
// noises reach one point, that point's level, whatever bit 5.
TEST(Separation, PreTwiceUniformCellTakesTheRoundedMeanOfTwoPoints) {
    struct Case {
        uint32_t word; // the generator's next word: noise (word >> 24) at column 0, h its half
        int32_t place; // the red level's place past grid 5
        uint32_t level;
    };
    const Case cases[] = {{0x14000000u, 200, 15}, // h 10: grid 5 and 6, bit 5 clear
                          {0x50000000u, 200, 16}, // h 40: grid 5 and 6, bit 5 set
                          {0x50000000u, 60, 11}}; // h 40: grid 5 for both
    for (const Case& c : cases) {
        Separation s;
        COLOR_HT_STRUCT_tag& st = *s.k.st;
        st.level_to_grid[10] = 5 * 256 + c.place;
        for (const auto& [grid, level] : {std::pair{5, 11u}, std::pair{6, 20u}}) {
            uint32_t& point = s.k.lut[size_t(grid) << 12];
            point = (point & 0x00FFFFFFu) | level << 24;
        }
        s.pixels(0, {10, 0, 0}, {10, 0, 0});
        s.pixels(1, {10, 0, 0}, {10, 0, 0});
        st.run_x = 0;
        st.run_pixels = 2;
        st.rand = {0, 0, 0, c.word >> 1};
        const uint8_t* in[4] = {s.k.in[0].data(), s.k.in[1].data(), s.k.sel[0].data(),
                                s.k.sel[1].data()};
        ASSERT_EQ((kern::rgb2_cmyk<4, kern::MinusOne::Reduce, true>(&st, 0, 0, in)), 0);
        ASSERT_EQ(s.edgeBit(0), 0u);
        EXPECT_EQ(st.ink_line[0][0], c.level) << std::hex << c.word << " " << std::dec << c.place;
    }
}

// The separation's blocks of 32 cells give the cells of the cell-by-cell walk: plane words,
// edge words and the input read, for every plane count and input step, over rows of flat
// patches, near pixels (smoothing chains that go on and break), gradients and edges, with both
// LUTs picked by the selectors, a grid and LUT points drawn at random, runs that start on an
// odd column and end anywhere in a block.
template <int Inks>
void ExpectSeparationBlocksAsCells(uint32_t seed) {
    constexpr int32_t kW = 900;
    RandomPicks pick{seed};
    KernelStateA k(kW, Inks, 2, 0);
    COLOR_HT_STRUCT_tag& st = *k.st;
    std::vector<uint32_t> second(k.lut.size());
    for (size_t i = 0; i < k.lut.size(); ++i) {
        k.lut[i] = uint32_t(pick.rng());
        second[i] = uint32_t(pick.rng());
    }
    st.lut_3d[1] = second.data();
    // Input rows of two pixels a column (for input state -1), RGB and selectors.
    std::vector<uint8_t> rgb[2], sel[2];
    for (int32_t round = 0; round < 12; ++round) {
        for (int32_t& g : st.level_to_grid) {
            g = pick(0, 63 * 256);
        }
        for (int32_t l = 0; l < 2; ++l) {
            rgb[l].assign(size_t(2 * kW + 64) * 3, 0);
            sel[l].assign(size_t(2 * kW + 64), 0x55);
        }
        for (size_t x = 0; x < sel[0].size();) {
            const int32_t kind = pick(0, 4);
            const size_t end = std::min(sel[0].size(), x + size_t(pick(1, 200)));
            int32_t base[3] = {pick(0, 255), pick(0, 255), pick(0, 255)};
            const uint8_t selector = pick(0, 3) == 0 ? uint8_t(pick(0, 255)) : uint8_t{0x55};
            // The lower row far from the upper on some pixel pairs: edge cells among uniform
            // ones whose upper-left pixels stay near.
            const bool lower_apart = pick(0, 3) == 0;
            bool apart = false;
            for (; x < end; ++x) {
                if (x % 2 == 0) {
                    apart = lower_apart && pick(0, 2) == 0;
                }
                for (int32_t l = 0; l < 2; ++l) {
                    for (int32_t c = 0; c < 3; ++c) {
                        int32_t v = base[c];
                        if (kind == 1) { // near pixels
                            v += pick(-6, 6);
                        } else if (kind == 2) { // a gradient
                            v += 2 * int32_t(x % 64);
                        } else if (kind == 3) { // edges
                            v = pick(0, 255);
                        }
                        if (l == 1 && apart) {
                            v += 30;
                        }
                        rgb[l][x * 3 + size_t(c)] = uint8_t(std::clamp(v, 0, 255));
                    }
                    sel[l][x] = kind == 4 ? uint8_t(pick(0, 1) == 0 ? 0x55 : 0x11) : selector;
                }
            }
        }
        static constexpr int32_t kSteps[] = {-1, 0, 1, 2, 3, 7, 15};
        st.h_conversion = kSteps[round % int32_t(std::size(kSteps))];
        st.run_x = uint32_t(pick(0, 5));
        st.run_pixels = uint32_t(pick(60, kW - 10));
        const int32_t x0 = int32_t(st.run_x) + pick(0, 1);
        const int32_t q = st.h_conversion > 0 ? pick(0, 1) : 0;
        const uint32_t word = uint32_t(pick.rng());
        struct Out {
            int32_t rc;
            std::vector<uint32_t> words;
            std::array<const uint8_t*, 4> in;
        };
        const auto separate = [&](auto rgb2) {
            std::fill(k.ink.begin(), k.ink.end(), 0xA5A5A5A5u);
            st.rand = {0, 0, 0, word};
            const uint8_t* in[4] = {rgb[0].data(), rgb[1].data(), sel[0].data(), sel[1].data()};
            Out o{rgb2(&st, q, x0, in), k.ink, {in[0], in[1], in[2], in[3]}};
            return o;
        };
        const Out blocks = separate(kern::rgb2_cmyk<Inks, kern::MinusOne::Reduce, false>);
        const Out cells = separate(kern::rgb2_cmyk<Inks, kern::MinusOne::Reduce, false, false>);
        ASSERT_EQ(blocks.rc, 0);
        ASSERT_EQ(cells.rc, 0);
        EXPECT_EQ(blocks.in, cells.in) << "round " << round;
        const size_t n = size_t(int32_t(st.run_x + st.run_pixels) - x0 + 1) / 2;
        for (int32_t j = -1; j < Inks; ++j) {
            const size_t from = j < 0 ? 0 : size_t(st.ink_line[j] - k.ink.data());
            const size_t count = j < 0 ? (n + 31) / 32 : n;
            EXPECT_TRUE(std::equal(blocks.words.begin() + ptrdiff_t(from),
                                   blocks.words.begin() + ptrdiff_t(from + count),
                                   cells.words.begin() + ptrdiff_t(from)))
                << "round " << round << ", plane " << j << " (-1 the edge words), input step "
                << st.h_conversion;
        }
    }
}

TEST(Separation, BlocksOf32CellsGiveTheCellByCellCells) {
    ExpectSeparationBlocksAsCells<4>(61);
    ExpectSeparationBlocksAsCells<8>(62);
    ExpectSeparationBlocksAsCells<10>(63);
}

TEST(Separation, StateMinusOneByModule) {
    struct Case {
        ColorKernel top;
        int32_t bits, inks, pixels, rc;
    };
    const Case cases[] = {
        {ked2i6d_D_MODE1x1_COLOR_10, 1, 10, 4, pd::kStatusBadResource},
        {ked2i6d_D_MODE1x1_COLOR_10, 1, 10, 1, 0}, // one column: the one-pixel rule
        {ked2i6d_D_MODE1x1_COLOR_4, 1, 4, 4, pd::kStatusBadResource},
        {ked4i6d_D_MODE1x1_COLOR_10, 2, 10, 4, 0}, // two input pixels a column
        {ked4i6d_D_MODE1x1_COLOR_8, 2, 8, 4, 0},
    };
    for (const Case& c : cases) {
        KernelStateA k(64, c.inks, c.bits, 0);
        k.st->h_conversion = -1;
        EXPECT_EQ(k.band(0, 0, c.pixels), c.rc) << c.inks << " inks " << c.bits << " bits";
        EXPECT_EQ(color_kernel_for(c.bits, D_MODE1x1, c.inks), c.top);
    }
}

// --- Ink-direct input and band services ----------------------------------------------------------

TEST(InkDirect, TenInkPairsAndRefusals) {
    KernelStateA k(64, 10, 1, 10);
    for (int32_t x = 0; x < 2; ++x) {
        for (int32_t kk = 0; kk < 10; ++kk) {
            k.in[0][size_t(x) * 10 + size_t(kk)] = uint8_t(10 * kk + x);     // a, b
            k.in[1][size_t(x) * 10 + size_t(kk)] = uint8_t(10 * kk + x + 2); // c, d
        }
    }
    COLOR_HT_STRUCT_tag& st = *k.st;
    const uint8_t* lines[4] = {k.in[0].data(), k.in[1].data(), nullptr, nullptr};
    st.in_lines = lines;
    st.run_x = 0;
    st.run_pixels = 2;
    ASSERT_EQ(input_ink_direct(&st), 0);
    static constexpr int32_t kPlaneOfByte[10] = {0, 4, 1, 5, 2, 3, 6, 7, 8, 9};
    for (int32_t kk = 0; kk < 10; ++kk) {
        const uint32_t a = uint32_t(10 * kk);
        EXPECT_EQ(st.ink_line[kPlaneOfByte[kk]][0],
                  a << 24 | (a + 1) << 16 | (a + 2) << 8 | (a + 3));
    }
    EXPECT_EQ(st.edge_flags[0] & 1, 1u);
    for (auto [x, n] : {std::pair{2u, 100u}, std::pair{0u, 101u}}) {
        st.run_x = x;
        st.run_pixels = n;
        EXPECT_EQ(input_ink_direct(&st), pd::kStatusBadResource) << x << "/" << n;
    }
    st.run_x = 0;
    st.run_pixels = 2;
    st.h_conversion = 5; // no step row: the input would move backwards
    EXPECT_EQ(input_ink_direct(&st), pd::kStatusBadResource);
    EXPECT_EQ(lift_rand_num(0), 0xFFFFFFFFu);
}

// The horizontal conversion modes whose step row repeats every four cells (1: one input pixel a
// cell, 3: one for two cells, 7: one for four): each cell's word of an ink is line 0's byte of
// the cell's pixel four times, over runs whose last cells pass the groups of four (ten inks, and
// eight of input type 9), on lines that end at the last cell's pixel.
TEST(InkDirect, RepeatingStepsRepeatLineZerosByte) {
    struct Mode {
        int32_t mode;
        int32_t step[4];
    };
    constexpr Mode kModes[] = {{1, {1, 1, 1, 1}}, {3, {0, 1, 0, 1}}, {7, {0, 0, 0, 1}}};
    for (const Mode& m : kModes) {
        for (const auto& [inks, type] : {std::pair{10, 10}, std::pair{8, 9}}) {
            for (const int32_t cells : {3, 4, 9, 37}) {
                SCOPED_TRACE("mode " + std::to_string(m.mode) + ", " + std::to_string(inks) +
                             " inks, " + std::to_string(cells) + " cells");
                KernelStateA k(2 * cells, inks, 2, type);
                COLOR_HT_STRUCT_tag& st = *k.st;
                const size_t bpp = size_t(ink_direct_bytes(type));
                std::vector<size_t> pixelOf(static_cast<size_t>(cells));
                for (size_t n = 0, p = 0; n < pixelOf.size(); p += size_t(m.step[n % 4]), ++n) {
                    pixelOf[n] = p;
                }
                // The line holds the cells' pixels and no more, so that no read may pass it.
                std::vector<uint8_t> l0((pixelOf.back() + 1) * bpp), l1(l0.size(), 0xEE);
                for (size_t b = 0; b < l0.size(); ++b) {
                    l0[b] = uint8_t(b * 29 + 7);
                }
                const uint8_t* lines[4] = {l0.data(), l1.data(), nullptr, nullptr};
                st.in_lines = lines;
                st.h_conversion = m.mode;
                st.run_x = 0;
                st.run_pixels = uint32_t(2 * cells);
                ASSERT_EQ(input_ink_direct(&st), 0);
                static constexpr int32_t kPlaneOfByte[10] = {0, 4, 1, 5, 2, 3, 6, 7, 8, 9};
                for (int32_t n = 0; n < cells; ++n) {
                    for (int32_t kk = 0; kk < inks; ++kk) {
                        ASSERT_EQ(st.ink_line[kPlaneOfByte[kk]][n],
                                  uint32_t(l0[pixelOf[size_t(n)] * bpp + size_t(kk)]) *
                                      0x01010101u)
                            << "cell " << n << " ink " << kk;
                    }
                }
            }
        }
    }
}

// --- Modules -------------------------------------------------------------------------------------

// The modules that halftone, by (bits, dot mode, planes); every other entry answers 512.
bool BuiltModule(int32_t bits, int32_t mode, int32_t planes) {
    struct Row {
        int32_t bits, mode;
        std::initializer_list<int32_t> planes;
    };
    const Row rows[] = {{1, D_MODE1x1, {10, 8, 4, 1}}, {2, D_MODE1x1, {10, 8, 4, 1}},
                        {2, D_MODE1x2, {10, 8, 4, 1}}, {2, D_MODE2x1, {10, 8, 4, 1}},
                        {1, D_MODE2x1, {10, 8, 4, 1}}, {2, D_MODE4x1, {10, 8, 4, 1}}};
    for (const Row& r : rows) {
        if (r.bits == bits && r.mode == mode &&
            std::find(r.planes.begin(), r.planes.end(), planes) != r.planes.end()) {
            return true;
        }
    }
    return false;
}

TEST(Modules, TableHasTheBuiltModulesAndRefusesTheRest) {
    int32_t built = 0;
    KernelStateA k(64, 4, 1);
    for (int32_t bits : {1, 2}) {
        for (int32_t mode = 0; mode < 4; ++mode) {
            for (int32_t planes : {10, 8, 7, 6, 4, 1}) {
                const ColorKernel top = color_kernel_for(bits, mode, planes);
                if ((bits == 1 && (mode == 1 || mode == 3))) {
                    EXPECT_EQ(top, nullptr);
                    EXPECT_FALSE(color_kernel_built(bits, mode, planes));
                    continue;
                }
                ASSERT_NE(top, nullptr);
                const bool real = BuiltModule(bits, mode, planes);
                EXPECT_EQ(color_kernel_built(bits, mode, planes), real) << bits << mode << planes;
                if (real) {
                    ++built;
                } else {
                    EXPECT_EQ(top(k.st.get()), pd::kStatusBadArgument) << bits << mode << planes;
                }
            }
        }
    }
    EXPECT_EQ(built, 24);
    for (int32_t planes : {0, 2, 3, 5, 9, 11}) {
        KernelStateA other(64, planes, 1);
        EXPECT_EQ(other.band(0, 0, 64), pd::kStatusBadArgument) << planes;
    }
}

// Full level on every ink through the band entry: every plane of both lines is all dots, and
// the byte after the last plane is untouched; a plane line one byte short of the run is refused.
TEST(Modules, FullInkGivesAllDotsWithinTheLines) {
    for (int32_t bits : {1, 2}) {
        for (int32_t inks : {10, 8, 4}) {
            KernelStateA k(128, inks, bits, 10);
            k.st->input_type = inks == 10 ? 10 : inks == 8 ? 9 : 4;
            k.inkInput([](int32_t) { return 255; }, inks == 10 ? 10 : inks == 8 ? 8 : 4);
            for (int32_t p = 0; p < kPlanes; ++p) {
                k.st->algo[p] = p % 2; // diffusion and dither
            }
            ASSERT_EQ(k.band(0, 0, 128), 0);
            for (int32_t l = 0; l < 2; ++l) {
                for (int32_t p = 0; p < inks; ++p) {
                    for (int32_t x = 0; x < 128; ++x) {
                        ASSERT_EQ(k.dot(l, p, x), bits == 1 ? 1u : 3u)
                            << bits << "/" << inks << " plane " << p << " x " << x;
                    }
                }
                EXPECT_EQ(k.out[l][k.planeBytes() * size_t(inks - 1) + 128 * size_t(bits) / 8], 0);
            }
            k.st->out_bytes = 128 * uint32_t(bits) / 8 - 1;
            COLOR_HT_STRUCT_tag& st = *k.st;
            st.line_y = 2;
            EXPECT_EQ(run_color_kernel(&st), pd::kStatusBadArgument);
        }
    }
}

// The vertical blend weight is taken in 64 bits and clamped: at the first blend bound of a
// transition spanning the whole number range table 2 is table 0, and a line above the bound
// (inside the zone) also takes table 0 instead of an extrapolation.
TEST(Modules, VerticalBlendWeightIsClampedIn64Bits) {
    for (auto [a1, a2, y] : {std::array{0, 2147483600, 0}, std::array{1000, 1010, 900}}) {
        KernelStateA k(64, 4, 2);
        k.st->smb[0][0][100] = {1000, 800, 400};
        k.st->smb[0][1][100] = {3000, 2000, 1000};
        V_BORDER_INFO_STRUCT_tag& v = k.st->v_border;
        v.blend[1] = a1;
        v.blend[2] = a2;
        v.zone[1] = -100000;
        v.zone[2] = 2147483600;
        k.st->line_y = y;
        int32_t index = -1;
        ASSERT_EQ(kern::line_table_index(k.st.get(), 2, &index), 0);
        EXPECT_EQ(index, 2);
        const SMB_STRUCT_tag& t = k.st->smb[0][2][100];
        EXPECT_EQ(t.s, 1000);
        EXPECT_EQ(t.m, 800);
        EXPECT_EQ(t.b, 400);
    }
    KernelStateA k(64, 4, 1);
    k.st->line_y = V_SIZE_MAX;
    int32_t index = 0;
    EXPECT_EQ(kern::line_table_index(k.st.get(), 1, &index), pd::kStatusBadArgument);
}

// Two pages from the same seed give the same dots (ten inks, one bit, ink-direct input).
TEST(Modules, TwoPagesGiveIdenticalDots) {
    auto page = []() {
        KernelStateA k(256, 10, 1, 10);
        std::vector<uint8_t> dots;
        for (int32_t y = 0; y < 16; y += 2) {
            k.inkInput([y](int32_t kk) { return (37 * kk + 11 * y) % 256; });
            EXPECT_EQ(k.band(y, 0, 256), 0);
            dots.insert(dots.end(), k.out[0].begin(), k.out[0].end());
            dots.insert(dots.end(), k.out[1].begin(), k.out[1].end());
        }
        return dots;
    };
    const std::vector<uint8_t> first = page();
    EXPECT_EQ(first, page());
    EXPECT_NE(std::count(first.begin(), first.end(), uint8_t(0)), ptrdiff_t(first.size()));
}

} // namespace
} // namespace hl::genA

namespace hl::genA {
namespace {

TEST(Modules, FrozenOutputs) {
    const Frozen cases[] = {
        {1, 10, 10, 0, 0, 0, 3169673583u},
        {2, 10, 10, 0, 0, 0, 4039829900u},
        {1, 8, 9, 0, 0, 0, 783973384u},
        {2, 8, 9, 0, 0, 0, 57902802u},
        {1, 4, 4, 0, 0, 0, 3449621509u},
        {2, 4, 4, 0, 0, 0, 568873710u},
        {1, 1, 4, 0, 0, 0, 2058635430u},
        {2, 1, 4, 0, 0, 0, 3713553780u},
        {1, 1, 0, 0, 3, 3, 4001638633u},
        {2, 1, 0, 1, 1, 1, 2061175772u},
        {1, 10, 0, 0, 3, 3, 2570906139u},
        {1, 10, 0, 1, 3, 3, 2870557618u},
        {2, 10, 0, 0, 1, 1, 3425071559u},
        {2, 10, 0, 1, 1, 1, 730542299u},
        {1, 8, 0, 0, 3, 3, 2315186828u},
        {2, 8, 0, 1, 1, 1, 3791831027u},
        {1, 4, 0, 1, 3, 3, 595516292u},
        {2, 4, 0, 0, 1, 1, 2653452373u},
    };
    for (const Frozen& f : cases) {
        EXPECT_EQ(FrozenDigest(f), f.digest)
            << f.bits << " bits " << f.inks << " inks input " << f.input_type << " pre-twice "
            << f.inline_convert << " x " << f.run_x;
    }
}

} // namespace
} // namespace hl::genA

namespace hl::genA {
namespace {

// The gated set spreads a sparse-1 dot on p0 of a cell of sum 200 as the next lighter range,
// out to column x - 7; on p1, and in the plain set, it stops at x - 5. The pixel is the pool's
// first value (seed x 17 - 1) >> 16, AND 3.
TEST(PlaneRoutines, GatedSparseDotOnTheFirstPixelSpreadsFurther) {
    struct Case {
        kern::EdRuleSet set;
        uint32_t pick;
        bool far;
    };
    const Case cases[] = {{kern::EdRuleSet::Gated, 0, true},
                          {kern::EdRuleSet::Gated, 1, false},
                          {kern::EdRuleSet::Plain, 0, false}};
    for (const Case& c : cases) {
        uint32_t seed = 2;
        while ((((seed * 17u - 1u) >> 16) & 3u) != c.pick) {
            seed += 2;
        }
        PlaneRun run(64);
        run.k.tables([](int32_t v) { return SMB_STRUCT_tag{50 * v, 50 * v, 50 * v}; });
        constexpr int32_t x = 20;
        run.cells[x / 2] = 1; // amounts 50, sum 200
        int32_t* e = run.k.st->err_row_b[0];
        e[x] = e[x + 1] = 2000; // from the band above: the cell places its dot
        run.k.st->rand = {0, 0, 0, seed >> 1};
        const kern::PlaneArgs a = run.args();
        c.set == kern::EdRuleSet::Gated ? kern::ink_halftone_ed1<kern::EdRuleSet::Gated, false>(a)
                                        : kern::ink_halftone_ed1<kern::EdRuleSet::Plain, false>(a);
        EXPECT_EQ(run.dots(), 1);
        const int32_t pixel = c.pick == 0 ? x : x + 1;
        EXPECT_EQ(run.line[0][8 + pixel / 8], 0x80 >> (pixel % 8)) << "pick " << c.pick;
        // e = 4200 - 4080 = 120: E[x - 5] gains e >> 4 in every case, E[x - 7] only in the
        // further spread.
        EXPECT_EQ(e[x - 5], 7);
        EXPECT_EQ(e[x - 7], c.far ? 7 : 0) << "pick " << c.pick;
    }
}

} // namespace
} // namespace hl::genA

namespace hl::genA {
namespace {

// Full ink over runs that end on an odd pixel: the pixel after the run is empty in both lines
// and every pixel of the run keeps its dot, also where the run's last word was stored already
// (31 pixels at one bit, 15 at two).
TEST(PlaneRoutines, RunEndingOnAnOddPixel) {
    struct Case {
        int32_t bits, pixels;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {1, 37, {0xFF, 0xFF, 0xFF, 0xFF, 0xF8, 0x00}},
        {1, 31, {0xFF, 0xFF, 0xFF, 0xFE, 0x00}},
        {1, 33, {0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0x00}},
        {2, 37, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xC0, 0x00}},
        {2, 15, {0xFF, 0xFF, 0xFF, 0xFC, 0x00}},
    };
    for (const Case& c : cases) {
        for (int32_t algo : {0, 1}) {
            PlaneRun run(64, c.bits);
            std::fill(run.cells.begin(), run.cells.end(), 255u);
            COLOR_HT_STRUCT_tag& st = *run.k.st;
            st.run_pixels = uint32_t(c.pixels);
            ASSERT_EQ(set_real_ht_area(&st, 0, run.band), 0);
            const kern::PlaneArgs a = run.args();
            if (algo == 1) {
                c.bits == 1 ? kern::ink_halftone<1>(a) : kern::ink_halftone<2>(a);
            } else {
                c.bits == 1 ? kern::ink_halftone_ed1<kern::EdRuleSet::Gated, false>(a)
                            : kern::ink_halftone_ed2<kern::EdRuleSet::Plain>(a);
            }
            for (int32_t l = 0; l < 2; ++l) {
                const std::vector<uint8_t> got(run.line[l].begin() + 8,
                                               run.line[l].begin() + 8 + long(c.bytes.size()));
                EXPECT_EQ(got, c.bytes) << c.bits << " bits, " << c.pixels << " pixels, algo "
                                        << algo << ", line " << l;
            }
        }
    }
}

} // namespace
} // namespace hl::genA

namespace hl::genA {
namespace {

TEST(BandServices, MaskIndicesAndOutputPointers) {
    // Column -1 is column 63 of the same row pair; column 64 is column 0 two rows down.
    EXPECT_EQ(get_offset(-1, 0, 64, 64, {0, 0}), 2 * 63);
    EXPECT_EQ(get_offset(64, 0, 64, 64, {0, 0}), 64 * 2);
    DITHER_MASK_OFFSEST_STRUCT_tag o{};
    o.offset[0] = 64 * 64 - 4; // the last block
    set_offset(&o, 64 * 64 - 1);
    EXPECT_EQ(o.offset[0], 0);

    uint8_t line[64] = {};
    uint8_t* lines[2] = {line, line + 32};
    // A gray module's one plane is the output line itself, on the black plane's entries.
    for (int32_t line_num : {1, 2}) {
        const DBUFF_STRUCT_tag gray = init_dbuff_struct(lines, 4, line_num, 1);
        for (int32_t e = 0; e < 2 * kPlanes; ++e) {
            EXPECT_EQ(gray.plane[e], e == 6                   ? line
                                     : e == 7 && line_num == 1 ? line
                                     : e == 7                 ? line + 32
                                                              : nullptr)
                << e;
        }
    }
    const DBUFF_STRUCT_tag ten = init_dbuff_struct(lines, 3, 2, 10);
    EXPECT_EQ(ten.plane[19], line + 32 + 27);
    EXPECT_EQ(init_dbuff_struct(lines, 3, 2, 5).plane[0], nullptr);
}

TEST(Modules, StartBitOutsideTheFirstByteIsRefused) {
    for (auto [bits, start_bit, rc] : {std::array{1, 7, 0}, std::array{1, 8, 512},
                                       std::array{2, 3, 0}, std::array{2, 4, 512}}) {
        KernelStateA k(64, 4, bits, 0);
        EXPECT_EQ(k.band(0, 0, 40, start_bit), rc) << bits << "/" << start_bit;
    }
}

} // namespace
} // namespace hl::genA
