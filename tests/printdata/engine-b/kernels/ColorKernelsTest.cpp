// Colour halftone kernels: hand-worked cell vectors of the parts, the error-diffusion rule
// tables' structure, whole bands of every top through the engine's band entry (properties and
// frozen outputs).
#include "engine-b/kernels/ColorKernels.h"

#include "KernelFixture.h"
#include "engine-b/kernels/ErrorDiffusion.h"
#include "engine-b/kernels/KernelParts.h"
#include "support/Golden.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace hl::genB {
namespace {

using kern::Terms;
using test::KernelEngine;

// --- Tables -------------------------------------------------------------------------------------

TEST(KernelTables, PixelShiftsDotTablesAndEdgeMasks) {
    EXPECT_EQ(kern::pixel_shift<2>[0], 6);
    EXPECT_EQ(kern::pixel_shift<2>[4], 14);
    EXPECT_EQ(kern::pixel_shift<2>[15], 24);
    EXPECT_EQ(kern::pixel_shift<2>[16], -1);
    EXPECT_EQ(kern::pixel_shift<1>[0], 7);
    EXPECT_EQ(kern::pixel_shift<1>[8], 15);
    EXPECT_EQ(kern::pixel_shift<1>[31], 24);
    EXPECT_EQ(kern::pixel_shift<1>[32], -1);
    // The tables end in zero words that the walks read past the last pixel of a word.
    for (int32_t i = 16; i < 40; ++i) {
        EXPECT_EQ(kern::dot_tables<2>.s[i], 0u) << i;
        EXPECT_EQ(kern::dot_tables<2>.b[i], 0u) << i;
    }
    EXPECT_EQ(kern::dot_tables<1>.s[33], 0u);
    EXPECT_EQ(kern::dot_tables<2>.b[1], 3u << 4);
    EXPECT_EQ(kern::edge_flag_mask[31], 1u << 31);
    EXPECT_EQ(kern::edge_flag_mask[32], 0u);
}

// Weight of a term per unit of its source (shifts taken exactly).
double weight(const kern::Term& t) {
    double w = std::ldexp(1.0, -t.a);
    if (t.b >= 0) {
        w += std::ldexp(1.0, -t.b);
    }
    w = std::ldexp(w, -t.post);
    return t.neg != 0 ? -w : w;
}
double sumOf(Terms terms, int32_t src) {
    double s = 0;
    for (int32_t i = 0; i < terms.n; ++i) {
        if (terms.p[i].src == src) {
            s += weight(terms.p[i]);
        }
    }
    return s;
}

// Every error is handed on whole: the weights of each source over the later pixels' values and
// the shares add up to exactly one, in every light column, pass-on and dense band.
TEST(EdRuleTables, EveryErrorTermSumsToOne) {
    using namespace kern;
    struct Single {
        const char* name;
        std::vector<Terms> parts;
    };
    const std::vector<Single> singles = {
        {"1x1 pass-on", {of(kA_PassOn)}},
        {"1x1 light 0", {of(kA_LightCommon), kA_LightRows[0]}},
        {"1x1 light 1", {of(kA_LightCommon), kA_LightRows[1]}},
        {"1x1 light 2", {of(kA_LightCommon), kA_LightRows[2]}},
        {"1x1 light 3", {of(kA_LightCommon), kA_LightRows[3]}},
        {"1x1 medium-light far", {of(kA_MediumLight), of(kA_MediumLightFar)}},
        {"1x1 medium-light near", {of(kA_MediumLight), of(kA_MediumLightNear)}},
        {"1x2 pass-on", {of(kB_PassOn)}},
        {"1x2 light narrow", {of(kB_LightCommon), of(kB_LightNarrow)}},
        {"1x2 light wide", {of(kB_LightCommon), of(kB_LightWide)}},
        {"1x2 medium-light", {of(kB_MediumLightPick)}},
        {"1x2 medium-light pick 0", {of(kB_MediumLightPick0)}},
        {"1x2 gated no dot", {of(kB_GatedNoDot)}},
        {"2x1 pass-on", {of(kC_PassOn)}},
        {"4x1 pass-on", {of(kD_PassOn)}},
    };
    std::vector<Single> all = singles;
    for (int32_t c = 0; c < 4; ++c) {
        all.push_back({"2x1 light column", {kC_Light[c]}});
    }
    for (int32_t c = 0; c < 7; ++c) {
        all.push_back({"4x1 light column", {kD_Light[c]}});
    }
    for (const Single& s : all) {
        double w = 0;
        for (Terms t : s.parts) {
            w += sumOf(t, SE);
        }
        // The 4x1 column 448 < G <= 640 hands on 63/64 of a light dot's error, as its rule
        // table is given (its weights are kept so that the dots stay the specified ones).
        const bool short_column = s.parts.size() == 1 && s.parts[0].p == kD_Light[6].p;
        EXPECT_EQ(w, short_column ? 63.0 / 64 : 1.0) << s.name << " " << (&s - all.data());
    }

    struct Dense {
        const char* name;
        const DenseBand* band;
    };
    const std::vector<Dense> dense = {
        {"1x1 <=1536", &kA_B1},      {"1x1 <=3392", &kA_B2},    {"1x1 >3392", &kA_B3},
        {"1x2 gated", &kB_Gated},    {"1x2 P", &kB_P},          {"1x2 Q", &kB_QLow},
        {"2x1 light-dense", &kC_LD}, {"2x1 <=2560", &kC_D1Low}, {"2x1 <=3072", &kC_D2},
        {"2x1 >3072", &kC_D3},       {"4x1 0", &kD_D1},         {"4x1 1", &kD_D2},
        {"4x1 2", &kD_D3},           {"4x1 3", &kD_D4},         {"4x1 4", &kD_D5},
        {"4x1 5", &kD_D6},
    };
    for (const Dense& d : dense) {
        const DenseBand& b = *d.band;
        for (int32_t variant = 0; variant < 3; ++variant) {
            if (b.share[variant].p == nullptr) {
                continue;
            }
            const bool alt = b.alt == Alt::CSetR2 && variant == 1;
            const Terms vd = alt ? b.vd_alt : b.vd;
            for (int32_t src = E1; src <= E4; ++src) {
                const double w = sumOf(b.vb, src) + sumOf(b.vc, src) + sumOf(vd, src) +
                                 sumOf(b.share[variant], src);
                EXPECT_EQ(w, 1.0) << d.name << " variant " << variant << " e" << src;
            }
        }
    }
}

TEST(EdRuleTables, RepeatMasks) {
    EXPECT_EQ(REPEAT_MASK_05 | REPEAT_MASK_15, 0x33333u);
    EXPECT_EQ(REPEAT_MASK_02 | REPEAT_MASK_11 | REPEAT_MASK_X1, 0x1Fu);
    EXPECT_EQ(REPEAT_MASK_32 | REPEAT_MASK_22 | REPEAT_MASK_X1, 0xCFu);
    EXPECT_EQ(REPEAT_MASK_X4, 0xFFFFu);
}

// --- Input conversion -----------------------------------------------------------------------

TEST(KernelInput, GridPositionAndNode) {
    KernelEngine eng(64, 4, 2, D_MODE1x1, 3);
    EXPECT_EQ(eng.state->pre_tbl_thresh[1], 52);
    EXPECT_EQ((eng.state->pre_tbl_thresh[1] + 204) >> 8, 1);
    EXPECT_EQ((eng.state->pre_tbl_thresh[1] + 202) >> 8, 0);
    EXPECT_EQ((eng.state->pre_tbl_thresh[5] + 254) >> 8, 1); // a node level stays on its node
    EXPECT_EQ((eng.state->pre_tbl_thresh[255] + 254) >> 8, 63);
}

// Converts one band of `cells` cells of pixels into the fixture's buffers.
struct ConvertCase {
    KernelEngine eng{128, 8, 2, D_MODE1x1, 3};
    std::vector<uint8_t> row0, row1;
    int32_t convert(int32_t columns) {
        COLOR_HT_STRUCT_tag* s = eng.state.get();
        s->start_pixel = 0;
        s->pixel_count = columns;
        s->band_end = columns;
        kern::InputRows in{{row0.data(), row1.data()}, {row0.data(), row1.data()}};
        return kern::rgb2_cmyk<8, 2>(s, 0, 0, in, kern::edge_flag_mask.data());
    }
    void fill(int32_t pixels, uint8_t v) {
        row0.assign(size_t(pixels) * 3 + 12, v);
        row1.assign(size_t(pixels) * 3 + 12, v);
    }
    bool edge(int32_t cell) const {
        return (eng.state->edge_flags[cell / 32] >> (cell % 32) & 1u) != 0;
    }
};

TEST(KernelInput, EdgeTestAt25And26OnlyOverTheThreePairs) {
    ConvertCase t;
    t.fill(4, 100);
    // Selector rows are the RGB rows: 100 is not 0x55, so both pixels use the second LUT (the
    // same as the first here).
    t.row1[3] = 125; // LR red 125
    t.row1[9] = 126; // second cell: LR red 126
    ASSERT_EQ(t.convert(4), 0);
    EXPECT_FALSE(t.edge(0));
    EXPECT_TRUE(t.edge(1));
    // Reds UL 0, UR 20, LL 40, LR 20: UL and LL differ by 40 but are not compared.
    t.fill(2, 0);
    t.row0[3] = 20;
    t.row1[0] = 40;
    t.row1[3] = 20;
    ASSERT_EQ(t.convert(2), 0);
    EXPECT_FALSE(t.edge(0));
}

TEST(KernelInput, SmoothingWithinEightAndNeverPlaneTwo) {
    ConvertCase t;
    t.fill(6, 100);
    // Cell 1 has UL red 108 (smoothed), cell 2 UL red 117 (9 from 108: not smoothed).
    for (int32_t r = 0; r < 2; ++r) {
        auto& row = r == 0 ? t.row0 : t.row1;
        for (int32_t p = 2; p < 4; ++p) {
            row[size_t(p) * 3] = 108;
        }
        for (int32_t p = 4; p < 6; ++p) {
            row[size_t(p) * 3] = 117;
        }
    }
    ASSERT_EQ(t.convert(6), 0);
    COLOR_HT_STRUCT_tag* s = t.eng.state.get();
    // Plane 0 follows red (axis 0), plane 2 follows blue (never smoothed), plane 3 red again.
    auto level = [&](int32_t plane, int32_t cell) { return s->ink_cells[plane][cell]; };
    const uint32_t l100 = level(0, 0);
    const uint32_t l108 = level(2, 0); // blue stays 100 everywhere: plane 2 = 255 - node(100)
    EXPECT_EQ(level(2, 1), l108);
    EXPECT_EQ(level(2, 2), l108);
    // Cell 1 is the mean of cell 0 and its own lookup (+ rounding bit); cell 2 its own lookup.
    EXPECT_LE(level(0, 1), l100);
    EXPECT_GE(level(0, 1) + 1, (l100 + (255 - 105)) / 2);
    EXPECT_LE(level(0, 1), (l100 + (255 - 105)) / 2 + 2);
    EXPECT_TRUE(level(0, 2) == 255u - 113 || level(0, 2) == 255u - 117 || level(0, 2) == 255u - 122)
        << level(0, 2);
}

// A smooth cell next to a smooth cell of a close colour takes, in every plane but plane 2, the
// mean of the two cells' levels plus the cell's rounding bit, halved. The two cells read
// different LUTs (by selector) whose levels differ in every plane and add up to odd sums.
TEST(KernelInput, SmoothingAveragesEveryPlaneButTwoWithTheRoundingBit) {
    for (int32_t inks : {4, 8}) {
        KernelEngine eng(16, inks, 2, D_MODE1x1, 3);
        COLOR_HT_STRUCT_tag* s = eng.state.get();
        const uint32_t a[2] = {0x10305070u, 0x90B0D0F0u}; // even bytes
        const uint32_t b[2] = {0x21436587u, 0xA9CBED0Fu}; // odd bytes
        const size_t words = size_t(64 * 64 * 64) * (inks / 4);
        std::vector<uint32_t> lut_a(words), lut_b(words);
        for (size_t i = 0; i < words; ++i) {
            lut_a[i] = a[i % (inks / 4)];
            lut_b[i] = b[i % (inks / 4)];
        }
        s->lut[0] = lut_a.data();
        s->lut[1] = lut_b.data();
        std::vector<uint8_t> rgb(4 * 3 + 12, 100);
        const uint8_t sel[8] = {0x55, 0x55, 0x54, 0x54, 0, 0, 0, 0};
        s->start_pixel = 0;
        s->pixel_count = 4;
        s->band_end = 4;
        // The second cell's rounding bit: bit 1 of the conversion's generator after one step.
        MT_STRUCT_tag copy = s->mt;
        uint32_t n = RAND(&copy);
        while (n < 0x1000000u) {
            n = n * 17u - 1u;
        }
        const uint32_t round = ((n * 17u - 1u) >> 1) & 1;
        kern::InputRows in{{rgb.data(), rgb.data()}, {sel, sel}};
        const uint32_t* mask = kern::edge_flag_mask.data();
        const int32_t rc = inks == 4 ? kern::rgb2_cmyk<4, 2>(s, 0, 0, in, mask)
                                     : kern::rgb2_cmyk<8, 2>(s, 0, 0, in, mask);
        ASSERT_EQ(rc, 0);
        EXPECT_EQ(s->edge_flags[0], 0u);
        for (int32_t j = 0; j < inks; ++j) {
            const uint32_t pa = inks == 4 ? kern::planeByte<4>(a, j) : kern::planeByte<8>(a, j);
            const uint32_t pb = inks == 4 ? kern::planeByte<4>(b, j) : kern::planeByte<8>(b, j);
            EXPECT_EQ(s->ink_cells[j][0], pa) << inks << " inks, plane " << j;
            EXPECT_EQ(s->ink_cells[j][1], j == 2 ? pb : (pa + pb + round) >> 1)
                << inks << " inks, plane " << j << ", rounding bit " << round;
        }
    }
}

TEST(KernelInput, ThirtyThreeCellsWriteTwoEdgeWords) {
    ConvertCase t;
    t.fill(66, 200);
    t.eng.state->edge_flags[1] = 0xDEADBEEF;
    t.eng.state->edge_flags[2] = 0xDEADBEEF;
    ASSERT_EQ(t.convert(66), 0);
    EXPECT_EQ(t.eng.state->edge_flags[0], 0u);
    EXPECT_EQ(t.eng.state->edge_flags[1], 0u); // written although its one bit is 0
    EXPECT_EQ(t.eng.state->edge_flags[2], 0xDEADBEEFu);
}

TEST(KernelInput, PairModeKeepsTheDarkerAndFirstOnATie) {
    const uint8_t red_green[6] = {255, 0, 0, 0, 255, 0};
    const uint8_t sel[2] = {1, 2};
    EXPECT_EQ(kern::reducePair(red_green, sel).r, 255);
    const uint8_t red_blue[6] = {255, 0, 0, 0, 0, 255};
    EXPECT_EQ(kern::reducePair(red_blue, sel).b, 255);
    const uint8_t tie[6] = {1, 2, 3, 1, 2, 3};
    EXPECT_EQ(kern::reducePair(tie, sel).sel, 1);
}

TEST(KernelInput, EightInkByteToPlaneMap) {
    uint32_t entry[2] = {0x00112233u, 0x44556677u};
    const uint32_t expect[8] = {0x00, 0x22, 0x55, 0x44, 0x11, 0x33, 0x66, 0x77};
    for (int32_t j = 0; j < 8; ++j) {
        EXPECT_EQ(kern::planeByte<8>(entry, j), expect[j]) << j;
    }
    for (int32_t j = 0; j < 4; ++j) {
        EXPECT_EQ(kern::planeByte<4>(entry, j), uint32_t(0x11 * j)) << j;
    }
}

// --- Areas ------------------------------------------------------------------------------------

TEST(KernelAreas, MidpointsWidthsAndRefusals) {
    KernelEngine eng(200, 4, 2, D_MODE1x1, 3);
    COLOR_HT_STRUCT_tag* s = eng.state.get();
    struct Case {
        int32_t left_end, right_start, mid;
    };
    for (const Case& c : {Case{100, 90, 96}, Case{12, 9, 10}, Case{14, 9, 12}}) {
        std::memset(s->border_info, 0, sizeof(s->border_info));
        s->border_info[TRANSITION_AREA][3] = c.left_end;
        s->border_info[TRANSITION_AREA][2] = 200 - c.right_start;
        kern::build_line_areas(s);
        EXPECT_EQ(s->h_area[2].end, 0); // overlapping transitions leave no normal area
        s->band_end = 200;
        AREA_STRUCT_tag out[5];
        ASSERT_EQ(kern::set_real_ht_area(s, 0, out), 0);
        EXPECT_EQ(out[1].end, c.mid);
        EXPECT_EQ(out[3].start, c.mid);
        EXPECT_EQ(out[1].length, c.left_end); // lengths stay as built
    }
    // Default borders: one normal area across the even width; x = W is accepted.
    std::memset(s->border_info, 0, sizeof(s->border_info));
    s->width = 99;
    kern::build_line_areas(s);
    s->band_end = 99;
    AREA_STRUCT_tag out[5];
    ASSERT_EQ(kern::set_real_ht_area(s, 1, out), 0);
    EXPECT_EQ(out[2].start, 1);
    EXPECT_EQ(out[2].end, 99); // 98 columns: even already
    ASSERT_EQ(kern::set_real_ht_area(s, 0, out), 0);
    EXPECT_EQ(out[2].end, 100); // 99 columns: widened by one
    ASSERT_EQ(kern::set_real_ht_area(s, 100, out), 0);
    EXPECT_EQ(out[0].start, 99);
    EXPECT_EQ(kern::set_real_ht_area(s, 101, out), kStatusBadResource);
}

TEST(KernelAreas, StartCellBlendWeightEightAtColumn116) {
    KernelEngine eng(400, 4, 2, D_MODE1x1, 3);
    COLOR_HT_STRUCT_tag* s = eng.state.get();
    s->border_info[BORDER_AREA][3] = 100;
    s->border_info[TRANSITION_AREA][3] = 64;
    kern::build_line_areas(s);
    s->band_end = 400;
    AREA_STRUCT_tag real[5];
    ASSERT_EQ(kern::set_real_ht_area(s, 116, real), 0);
    for (int32_t e = 0; e < 512; ++e) {
        s->smb[1][0][e] = {800, 800, 800};
        s->smb[1][1][e] = {1600, 1600, 1600};
    }
    CMYK2_STRUCT_tag lv[2][2]{};
    SMB_STRUCT_tag out[9][2][2]{};
    kern::get_smb2_2x2<4, 2>(116, lv, real, s->h_area, 1, s->smb, out);
    EXPECT_EQ(out[1][0][0].b, (24 * 800 + 8 * 1600) / 32);
    // One bit per dot blends only the big-dot field.
    SMB_STRUCT_tag one[9][2][2]{};
    kern::get_smb2_2x2<4, 1>(116, lv, real, s->h_area, 1, s->smb, one);
    EXPECT_EQ(one[1][1][1].b, 1000);
    EXPECT_EQ(one[1][1][1].s, 0);
}

TEST(KernelAreas, VerticalBlendOneBitTouchesOnlyBigAndEqualEndsWeighZero) {
    KernelEngine eng(64, 4, 1, D_MODE2x1, 3);
    COLOR_HT_STRUCT_tag* s = eng.state.get();
    for (auto& slot : s->smb) {
        for (int32_t e = 0; e < 512; ++e) {
            slot[0][e] = {320, 320, 320};
            slot[1][e] = {640, 640, 640};
            slot[2][e] = {7, 7, 7};
        }
    }
    int32_t* weight = s->v_border.line[0];
    int32_t* area = s->v_border.line[1];
    area[1] = 10;
    area[2] = 20;
    weight[1] = 10;
    weight[2] = 20;
    s->line_no = 10;
    int32_t slot = -1;
    ASSERT_EQ(kern::vertical_table<1>(s, &slot), 0);
    EXPECT_EQ(slot, 2);
    EXPECT_EQ(s->smb[0][2][0].b, 320); // at the first blend row: the border table
    EXPECT_EQ(s->smb[0][2][0].s, 7);
    s->line_no = 15;
    ASSERT_EQ(kern::vertical_table<2>(s, &slot), 0);
    EXPECT_EQ(s->smb[8][2][511].m, (16 * 640 + 16 * 320) / 32);
    weight[2] = weight[1]; // a transition of no rows
    ASSERT_EQ(kern::vertical_table<2>(s, &slot), 0);
    EXPECT_EQ(s->smb[8][2][0].m, 640);
    s->line_no = V_SIZE_MAX;
    EXPECT_EQ(kern::vertical_table<2>(s, &slot), kStatusBadArgument);
}

// --- One-level edge cells -----------------------------------------------------------------------

// The two-bit diffusion's walk that looks at edge cells for one level (direct ink input) places
// the same dots, leaves the same error rows and takes the same random words as the walk that
// looks every pixel up, in every dot mode, on edge cells of one level (white, light, mid, full)
// and of differing levels side by side, and on runs of equal edge cells (white ones and full
// ones of more or fewer big dots, dense ones, ones of every lighter band, ones whose small layer
// alone is dense; short and long runs, across output words, past the empty-cell countdown) with
// either random pool; also where mask values below 0 would put big dots into white cells, and
// where level 0 has a rate of its own.
struct OneLevelCase {
    const char* name;
    std::vector<uint32_t> cells; // the band's cells (every one an edge cell)
    SMB_STRUCT_tag level0;       // the rates of level 0
    std::vector<int32_t> below0; // mask values set to -1 (all others lie in 0..4079)
    std::vector<std::pair<uint32_t, SMB_STRUCT_tag>> entries = {}; // levels of rates of their own
};

// One error-diffused plane walk's results: both output rows, both error rows and the pools'
// source after the walk.
struct Walked {
    std::vector<uint8_t> row0, row1;
    std::vector<int32_t> medium, small;
    uint32_t next_word;
};

// A band of `cells` cells of eight inks in one dot mode on hand-filled tables (level 0 of the
// given rates, full cells of several kinds near 255), mask values below 0 at `below0`, walked
// by any plane routine from the same generators each time.
class EdPlaneBand {
public:
    EdPlaneBand(size_t cells, int32_t dot_mode, SMB_STRUCT_tag level0,
                const std::vector<int32_t>& below0,
                const std::vector<std::pair<uint32_t, SMB_STRUCT_tag>>& entries = {})
        : width_(int32_t(cells) * 2), eng_(width_, 8, 2, dot_mode, 1) {
        COLOR_HT_STRUCT_tag* s = eng_.state.get();
        for (auto& table : s->smb[1]) {
            for (int32_t e = 0; e < 512; ++e) {
                table[e] = {int16_t(std::min(4080, e * 4)), int16_t(std::min(4080, e * 8)),
                            int16_t(std::min(4080, e * 16))};
            }
            table[0] = level0;
            // Full cells: of big dots only, of big dots on half the mask, of medium dots only;
            // and one short of full.
            table[2 * 255] = {.s = 4080, .m = 4080, .b = 4080};
            table[2 * 254] = {.s = 4080, .m = 4080, .b = 2040};
            table[2 * 253] = {.s = 4080, .m = 4080, .b = 0};
            table[2 * 252] = {.s = 4080, .m = 4079, .b = 4079};
            for (const auto& [level, rates] : entries) {
                table[2 * level] = rates;
            }
        }
        for (const int32_t at : below0) {
            eng_.mask[size_t(at)] = -1;
        }
        s->width = width_;
        s->pixel_count = width_;
        s->first_bit = 0;
        kern::build_line_areas(s);
        s->band_end = width_;
        EXPECT_EQ(kern::set_real_ht_area(s, 0, areas_), 0);
        pd::init_mps_rand(&s->mps_rand);
        mt_ = s->mt;
        mps_ = s->mps_rand;
    }
    // `run(job, medium, small)` over the cells' words (or, given `level_bytes`, the smooth
    // cells' levels as bytes) and edge bits.
    template <class Run>
    Walked walk(const std::vector<uint32_t>& cells, const std::vector<uint32_t>& edges,
                const uint8_t* level_bytes, Run run) {
        COLOR_HT_STRUCT_tag* s = eng_.state.get();
        s->mt = mt_;
        s->mps_rand = mps_;
        Walked w{std::vector<uint8_t>(size_t(width_) / 4 + 8),
                 std::vector<uint8_t>(size_t(width_) / 4 + 8),
                 std::vector<int32_t>(size_t(width_) + 16),
                 std::vector<int32_t>(size_t(width_) + 16), 0};
        kern::PlaneJob job{s,           areas_,        {0, 0},
                           s->smb[1],   1,             0,
                           0,           cells.data(),  edges.data(),
                           {w.row0.data(), w.row1.data()}};
        job.level_bytes = level_bytes;
        // The walk writes its error rows from two columns before the band.
        run(job, w.medium.data() + 4, w.small.data() + 4);
        w.next_word = RAND(&s->mt) ^ pd::get_mps_rand_int32(&s->mps_rand);
        return w;
    }

private:
    int32_t width_;
    KernelEngine eng_;
    AREA_STRUCT_tag areas_[5];
    MT_STRUCT_tag mt_;
    pd::MPS_RAND_STRUCT_tag mps_;
};

void expectSameWalk(const Walked& got, const Walked& want) {
    EXPECT_NE(want.row0, std::vector<uint8_t>(want.row0.size())) << "the cells place dots";
    EXPECT_EQ(got.row0, want.row0);
    EXPECT_EQ(got.row1, want.row1);
    EXPECT_EQ(got.medium, want.medium);
    EXPECT_EQ(got.small, want.small);
    EXPECT_EQ(got.next_word, want.next_word);
}

template <kern::EdFamily Fam, template <class> class Pool>
void expectOneLevelWalk(const OneLevelCase& c, int32_t dot_mode) {
    SCOPED_TRACE(c.name);
    SCOPED_TRACE(dot_mode);
    EdPlaneBand band(c.cells.size(), dot_mode, c.level0, c.below0, c.entries);
    const std::vector<uint32_t> edges((c.cells.size() + 31) / 32 + 1, 0xFFFFFFFFu);
    const Walked four =
        band.walk(c.cells, edges, nullptr, [](const kern::PlaneJob& job, int32_t* m, int32_t* sm) {
            kern::ink_halftone_ed<Fam, 2, 8, false, Pool, false>(job, m, sm);
        });
    const Walked one =
        band.walk(c.cells, edges, nullptr, [](const kern::PlaneJob& job, int32_t* m, int32_t* sm) {
            kern::ink_halftone_ed<Fam, 2, 8, false, Pool, true>(job, m, sm);
        });
    expectSameWalk(one, four);
}

TEST(KernelDiffusion, OneLevelEdgeCellsDiffuseAsFourLookups) {
    const uint32_t levels[] = {0x00000000u, 0x01010101u, 0x40404040u, 0xFFFFFFFFu,
                               0x40404041u, 0xFF000000u, 0x000000FFu, 0x80808080u,
                               0xFEFEFEFEu, 0xFDFDFDFDu, 0xFCFCFCFCu, 0xFFFFFFFEu};
    std::vector<uint32_t> mixed(32);
    for (size_t c = 0; c < mixed.size(); ++c) {
        mixed[c] = levels[(c * 3) % std::size(levels)];
    }
    // Runs of 1, 2, 3, 6, 7, 8, 13, 17 and 40 white cells between inked ones of several levels,
    // then runs of full cells of each kind between white and light ones.
    std::vector<uint32_t> runs;
    const int32_t lengths[] = {1, 2, 3, 6, 7, 8, 13, 17, 40};
    for (size_t i = 0; i < std::size(lengths); ++i) {
        runs.push_back(levels[1 + i % (std::size(levels) - 1)]);
        runs.push_back(0x30303030u);
        runs.insert(runs.end(), size_t(lengths[i]), 0u);
    }
    runs.insert(runs.end(), {0x20202020u, 0x60606060u, 0u, 0u});
    for (size_t i = 0; i < std::size(lengths); ++i) {
        runs.insert(runs.end(), size_t(lengths[i]), 0xFFFFFFFFu - (i % 4) * 0x01010101u);
        runs.push_back(i % 2 == 0 ? 0u : 0x10101010u);
        runs.insert(runs.end(), size_t(lengths[i] % 5), 0xFEFEFEFEu);
    }
    // Runs of dense cells (both layers in the densest bands, of either band).
    const uint32_t dense[] = {0x80808080u, 0xC8C8C8C8u, 0xE0E0E0E0u};
    for (size_t i = 0; i < std::size(lengths); ++i) {
        runs.insert(runs.end(), size_t(lengths[i]), dense[i % std::size(dense)]);
        runs.push_back(i % 2 == 0 ? 0u : 0x10101010u);
    }
    // Runs of equal cells whose layers fall in lighter bands, or whose small layer alone falls
    // in the densest ones (dot mode 2x1, small / medium amount: 8 light / light, 16 light /
    // 832..1600, 22 576..832 / 832..1600, 40 832..1600 / 1600..2560, 48 832..1600 / 2560..3072,
    // 64 1600..2560 / dense, 90 2560..3072 / dense, 100 dense / dense).
    const uint32_t lighter[] = {0x08080808u, 0x10101010u, 0x16161616u, 0x28282828u,
                                0x30303030u, 0x40404040u, 0x5A5A5A5Au, 0x64646464u};
    for (size_t i = 0; i < std::size(lighter); ++i) {
        runs.insert(runs.end(), size_t(lengths[(i + 4) % std::size(lengths)]), lighter[i]);
        runs.push_back(i % 2 == 0 ? 0u : 0xC8C8C8C8u);
    }
    // Mask values below 0 at the upper left pixels of cells inside the runs (the mask is walked
    // from offset 4, four values a cell).
    std::vector<int32_t> below0;
    for (const int32_t cell : {17, 45, 46, 100}) {
        below0.push_back(4 * (cell + 1));
    }
    // Runs of dense cells whose big dots leave pixels free for the layers' own decisions: each
    // layer in either of the densest bands, back to back (each run taking over the layers as
    // the run before left them) and between white and lighter cells. Levels 0x70 to 0x75 take
    // rates of their own (small, medium, big); in dot mode 2x1 the layers' bands (medium / small)
    // are: 3073..6528 / 3073..6528, 6529..11520 / 3073..6528, 3073..6528 / 6529..11520,
    // 6529..11520 / 6529..11520, above 11520 / above 11520, and above 11520 / 3073..6528.
    const std::vector<std::pair<uint32_t, SMB_STRUCT_tag>> dense_entries = {
        {0x70, {.s = 1000, .m = 1000, .b = 0}},    {0x71, {.s = 1000, .m = 2000, .b = 500}},
        {0x72, {.s = 2000, .m = 1000, .b = 1500}}, {0x73, {.s = 2500, .m = 2000, .b = 0}},
        {0x74, {.s = 3000, .m = 3500, .b = 2500}}, {0x75, {.s = 900, .m = 4000, .b = 100}}};
    std::vector<uint32_t> dense_runs;
    for (size_t i = 0; i < 4 * std::size(lengths); ++i) {
        dense_runs.insert(dense_runs.end(), size_t(lengths[i % std::size(lengths)]),
                          (0x70u + uint32_t(i % 6)) * 0x01010101u);
        if (i % 3 == 1) {
            dense_runs.push_back(i % 2 == 0 ? 0u : 0x10101010u);
        }
    }
    // Long runs of full cells of each kind (9 to 79 cells, ending at every place in an output
    // word), past the stretches the layers' turns take at a time and across the mask's end (the
    // mask wraps every 1024 cells), each layer taking over the errors of lighter cells before it.
    std::vector<uint32_t> long_full;
    for (size_t i = 0; long_full.size() < 900; ++i) {
        long_full.insert(long_full.end(), 1 + i % 3, 0x30303030u + uint32_t(i % 5) * 0x10101010u);
        long_full.insert(long_full.end(), 9 + 7 * (i % 11),
                         0xFFFFFFFFu - uint32_t(i % 4) * 0x01010101u);
    }
    // Cells 988 to 1137 full of big dots on half the mask, across the mask's end.
    long_full.resize(985, 0xFEFEFEFEu);
    long_full.insert(long_full.end(), 3, 0x40404040u);
    long_full.insert(long_full.end(), 150, 0xFEFEFEFEu);
    long_full.insert(long_full.end(), 5, 0x20202020u);
    const std::vector<OneLevelCase> cases = {
        {"mixed levels", mixed, {0, 0, 0}, {}},
        {"long full runs", long_full, {0, 0, 0}, {}},
        {"dense runs of free pixels", dense_runs, {0, 0, 0}, {}, dense_entries},
        {"white runs", runs, {0, 0, 0}, {}},
        {"white runs over mask values below 0", runs, {0, 0, 0}, below0},
        {"level 0 with a small-dot rate", runs, {.s = 600, .m = 0, .b = 0}, {}},
        {"level 0 with a medium-dot rate", runs, {.s = 0, .m = 500, .b = 0}, {}},
        {"level 0 with a big-dot rate", runs, {.s = 0, .m = 0, .b = 300}, {}},
        // A small layer in the densest bands over a medium layer of nothing or of a lighter band.
        {"level 0 with a dense small-dot rate", runs, {.s = 1000, .m = 0, .b = 0}, {}},
        {"level 0 with dense small and light medium rates", runs, {.s = 2000, .m = 300, .b = 0},
         {}},
    };
    using kern::EdFamily;
    for (const OneLevelCase& c : cases) {
        expectOneLevelWalk<EdFamily::Mode1x1, kern::MtPool>(c, D_MODE1x1);
        expectOneLevelWalk<EdFamily::Mode1x2, kern::MtPool>(c, D_MODE1x2);
        expectOneLevelWalk<EdFamily::Mode2x1, kern::MtPool>(c, D_MODE2x1);
        expectOneLevelWalk<EdFamily::Mode4x1, kern::MtPool>(c, D_MODE4x1);
        expectOneLevelWalk<EdFamily::Mode2x1, kern::MpsPool>(c, D_MODE2x1);
    }
}

// --- Smooth cells -------------------------------------------------------------------------------

// The walk over RGB input takes each run of smooth cells (up to the next edge or white cell)
// whole; it places the same dots, leaves the same error rows and takes the same random words as
// the cell step over the same cells given as edge cells of four equal levels (which the walk
// steps one by one), in every dot mode, with either random pool and with the smooth cells'
// levels as words or as bytes: runs of every band's levels, of levels changing from cell to cell
// and of full cells, short and long, across output words, broken by white cells (past the
// empty-cell countdown or not) and by edge cells of differing levels.
template <kern::EdFamily Fam, template <class> class Pool>
void expectSmoothRunWalk(const std::vector<uint32_t>& levels, const std::vector<bool>& edge,
                         int32_t dot_mode) {
    SCOPED_TRACE(dot_mode);
    EdPlaneBand band(levels.size(), dot_mode, {0, 0, 0}, {});
    // The smooth cells as the walk reads them, and the same cells as edge cells of four equal
    // levels; the edge cells themselves alike in both.
    std::vector<uint32_t> smooth(levels.size()), stepped(levels.size());
    std::vector<uint8_t> bytes(levels.size());
    std::vector<uint32_t> smooth_edges((levels.size() + 31) / 32 + 1, 0);
    std::vector<uint32_t> stepped_edges = smooth_edges;
    for (size_t c = 0; c < levels.size(); ++c) {
        const uint32_t bit = 1u << (c % 32);
        if (edge[c]) {
            smooth[c] = stepped[c] = levels[c];
            smooth_edges[c / 32] |= bit;
            stepped_edges[c / 32] |= bit;
        } else {
            ASSERT_LT(levels[c], 256u);
            smooth[c] = levels[c];
            bytes[c] = uint8_t(levels[c]);
            stepped[c] = levels[c] * 0x01010101u;
            if (levels[c] != 0) { // white cells stay smooth: the walk passes them over at once
                stepped_edges[c / 32] |= bit;
            }
        }
    }
    const auto ed = [](const kern::PlaneJob& job, int32_t* m, int32_t* sm) {
        kern::ink_halftone_ed<Fam, 2, 8, false, Pool, false>(job, m, sm);
    };
    const Walked want = band.walk(stepped, stepped_edges, nullptr, ed);
    expectSameWalk(band.walk(smooth, smooth_edges, nullptr, ed), want);
    expectSameWalk(band.walk(smooth, smooth_edges, bytes.data(),
                             [](const kern::PlaneJob& job, int32_t* m, int32_t* sm) {
                                 kern::ink_halftone_ed<Fam, 2, 8, false, Pool, false, true>(
                                     job, m, sm);
                             }),
                   want);
}

TEST(KernelDiffusion, SmoothRunsDiffuseAsCellByCell) {
    std::vector<uint32_t> levels;
    std::vector<bool> edge;
    auto add = [&](uint32_t level, size_t n, bool is_edge = false) {
        levels.insert(levels.end(), n, level);
        edge.insert(edge.end(), n, is_edge);
    };
    // Runs of one level in every band of every dot mode (light to dense, the full cells near
    // 255), of 1, 2, 3, 7, 8, 9 and 40 cells, each followed by white cells or an edge cell.
    const uint32_t bands[] = {2, 8, 16, 22, 40, 48, 64, 90, 100, 140, 200, 252, 253, 254, 255};
    const size_t lengths[] = {1, 2, 3, 7, 8, 9, 40};
    for (size_t i = 0; i < std::size(bands); ++i) {
        add(bands[i], lengths[i % std::size(lengths)]);
        switch (i % 3) {
        case 0:
            add(0, 1 + i % 9); // white, within or past the countdown
            break;
        case 1:
            add(0x20406080u, 1, true); // an edge cell of differing levels
            break;
        default:
            add(0xFFFFFFFFu, 2, true); // edge cells of one level
            break;
        }
    }
    // Levels changing from cell to cell: a ramp through every band, and noise about a level.
    for (uint32_t v = 1; v < 256; v += 3) {
        add(v, 1);
    }
    add(0, 3);
    for (uint32_t c = 0; c < 70; ++c) {
        add(120 + (c * 7919) % 11, 1);
    }
    add(0x00FF00FFu, 1, true);
    for (uint32_t c = 0; c < 33; ++c) {
        add(c % 2 == 0 ? 255 : 254, 1);
    }
    using kern::EdFamily;
    expectSmoothRunWalk<EdFamily::Mode1x1, kern::MtPool>(levels, edge, D_MODE1x1);
    expectSmoothRunWalk<EdFamily::Mode1x2, kern::MtPool>(levels, edge, D_MODE1x2);
    expectSmoothRunWalk<EdFamily::Mode2x1, kern::MtPool>(levels, edge, D_MODE2x1);
    expectSmoothRunWalk<EdFamily::Mode4x1, kern::MtPool>(levels, edge, D_MODE4x1);
    expectSmoothRunWalk<EdFamily::Mode2x1, kern::MpsPool>(levels, edge, D_MODE2x1);
}

// --- Dither and start words -------------------------------------------------------------------

TEST(KernelDither, TwoBitCodesPackTheFirstByte) {
    KernelEngine eng(8, 4, 2, D_MODE1x1, 3);
    COLOR_HT_STRUCT_tag* s = eng.state.get();
    // One edge cell whose upper pixels want big then none, another with small then medium.
    std::fill(eng.mask.begin(), eng.mask.end(), int16_t{2000});
    for (auto& table : s->smb[1]) {
        for (int32_t e = 0; e < 512; ++e) {
            table[e] = {0, 0, 0};
        }
        table[2 * 3] = {4000, 4000, 4000}; // level 3: big
        table[2 * 1] = {4000, 0, 0};       // level 1: small
        table[2 * 2] = {4000, 4000, 0};    // level 2: medium
    }
    uint32_t cells[2] = {3u << 24 | 0u << 16, 1u << 24 | 2u << 16};
    uint32_t edges[1] = {3};
    s->width = 4;
    s->pixel_count = 4;
    s->first_bit = 0;
    kern::build_line_areas(s);
    s->band_end = 4;
    AREA_STRUCT_tag areas[5];
    ASSERT_EQ(kern::set_real_ht_area(s, 0, areas), 0);
    uint8_t row0[4] = {}, row1[4] = {};
    kern::PlaneJob job{s, areas, {0, 0}, s->smb[1], 1, 0, -4, cells, edges, {row0, row1}};
    kern::ink_halftone<2>(job);
    EXPECT_EQ(row0[0], 0xC6);
    EXPECT_EQ(row1[0], 0x00);
}

TEST(KernelDither, StartWordsKeepTheCallersFirstPositions) {
    uint8_t plane[8][2] = {};
    DBUFF_STRUCT_tag out{};
    for (int32_t k = 0; k < 8; ++k) {
        plane[k][0] = 0xFF;
        out.plane[2 * k] = out.plane[2 * k + 1] = &plane[k][0];
    }
    RE_STRUCT0_tag words{};
    for (uint32_t& w : words.word) {
        w = 0x12345600;
    }
    kern::init_re0_struct<8, 2>(out, 1, kern::pixel_shift<2>.data(), 1, &words);
    EXPECT_EQ(words.word[0], 0xC0u); // bits 6 and 7 from the buffer
    EXPECT_EQ(words.word[1], 0x00u); // row 1 of a one-row band is only reduced
    kern::init_re0_struct<4, 1>(out, 3, kern::pixel_shift<1>.data(), 2, &words);
    EXPECT_EQ(words.word[0], 0xE0u);
    EXPECT_EQ(words.word[1], 0xE0u);
    EXPECT_EQ(words.word[8], 0xC0u); // the 4-ink form leaves planes 4 to 7 as they were
}

// --- Error diffusion cells ----------------------------------------------------------------------

struct EdCellCase {
    std::vector<int32_t> row = std::vector<int32_t>(64, 0);
    kern::EdLayer layer{row.data() + 30};
    kern::EdCell cell{0}; // no pixel on; `placed` collects the layer's dots (bit 0 A .. 3 D)
};

TEST(EdCells, LightCellOf64PassesSixteenEachWay) {
    int32_t thr[256];
    set_color_adapted_thresh(D_MODE1x1, 2, thr);
    EdCellCase t;
    t.cell.x = 4;
    const int32_t amt[4] = {16, 16, 16, 16};
    using R = kern::EdRules<kern::EdFamily::Mode1x1, 2, 4>;
    kern::layerStep<R, 2>(t.layer, t.cell, amt, thr, 15, false);
    EXPECT_EQ(t.cell.placed, 0u);
    EXPECT_EQ(t.layer.E[3], 16); // E[x-1]
    EXPECT_EQ(t.layer.U, 16);
    EXPECT_EQ(t.layer.W, 16); // column x
    EXPECT_EQ(t.layer.V, 16); // column x + 2
    EXPECT_EQ(t.layer.R, 0);
    EXPECT_EQ(t.layer.S, 0);
}

TEST(EdCells, FullCellFillsAndPassesTheIncomingError) {
    int32_t thr[256];
    set_color_adapted_thresh(D_MODE1x1, 2, thr);
    EdCellCase t;
    t.cell.x = 4;
    t.layer.E[4] = 100;
    t.layer.E[5] = 60;
    t.layer.U = 80;
    const int32_t amt[4] = {4080, 4080, 4080, 4080};
    using R = kern::EdRules<kern::EdFamily::Mode1x1, 2, 4>;
    kern::layerStep<R, 2>(t.layer, t.cell, amt, thr, 15, false);
    EXPECT_EQ(t.cell.placed, 0xFu); // the layer's dot on all four pixels
    EXPECT_EQ(t.layer.U, 60);       // (100 + 60 + 80) / 4
}

// Empty cells pass the incoming error on `countdown` times, then write zeros.
TEST(EdCells, EmptyCellsResetAfterTheirCountdown) {
    struct Case {
        const char* name;
        int32_t countdown;
        void (*step)(kern::EdLayer&, kern::EdCell&, const int32_t*, const int32_t*);
    };
    auto run2x1 = [](kern::EdLayer& L, kern::EdCell& c, const int32_t* a, const int32_t* t) {
        kern::layerStep<kern::EdRules<kern::EdFamily::Mode2x1, 2, 8>, 2>(L, c, a, t, 1, false);
    };
    auto run4x1 = [](kern::EdLayer& L, kern::EdCell& c, const int32_t* a, const int32_t* t) {
        kern::layerStep<kern::EdRules<kern::EdFamily::Mode4x1, 2, 8>, 2>(L, c, a, t, 1, false);
    };
    for (const Case& c : {Case{"2x1", 7, run2x1}, Case{"4x1", 12, run4x1}}) {
        std::vector<int32_t> row(200, 1000); // error from the strip above everywhere
        kern::EdLayer L{row.data() + 30};
        L.countdown = c.countdown;
        uint32_t placed = 0;
        int32_t thr[256] = {};
        const int32_t zero[4] = {};
        int32_t x = 4;
        for (int32_t i = 0; i < c.countdown; ++i, x += 2) {
            kern::EdCell cell{x};
            c.step(L, cell, zero, thr);
            placed |= cell.placed;
            EXPECT_NE(L.E[x - 2] + L.E[x - 1], 0) << c.name << " cell " << i;
        }
        kern::EdCell cell{x};
        c.step(L, cell, zero, thr);
        placed |= cell.placed;
        EXPECT_EQ(L.E[x - 2], 0) << c.name;
        EXPECT_EQ(L.E[x - 1], 0) << c.name;
        EXPECT_EQ(L.U, 0) << c.name;
        EXPECT_EQ(placed, 0u);
    }
}

// --- Band and case limits of the error diffusions --------------------------------------------

// One layer step on a cell of summed amount G (pixel A takes the remainder of G / 4), a flat
// threshold table, the strip-above error at columns x and x + 1, a dot history and a random
// word.
using LayerRun = void (*)(kern::EdLayer&, kern::EdCell&, const int32_t*, const int32_t*, uint32_t);
template <kern::EdFamily F, int Bits, int Inks>
void runLayer(kern::EdLayer& L, kern::EdCell& c, const int32_t* amt, const int32_t* thr,
              uint32_t r) {
    kern::layerStep<kern::EdRules<F, Bits, Inks>, Bits>(L, c, amt, thr, r, false);
}

// Each row is worked by hand from the band rules; the neighbouring rows sit on either side of
// one band limit, so moving that limit by one turns one of them over. -1: not looked at.
TEST(EdBands, LimitsOfTheBandsAndCases) {
    using kern::EdFamily;
    struct Case {
        const char* name;
        LayerRun run;
        int32_t G, thr, e0, e1;
        uint32_t hist, r;
        int32_t dot_a, dot_b, hist_kept;
    };
    const LayerRun k1x1 = runLayer<EdFamily::Mode1x1, 2, 8>;
    const LayerRun k1x2 = runLayer<EdFamily::Mode1x2, 2, 8>;
    const LayerRun k2x1one = runLayer<EdFamily::Mode2x1, 1, 4>;
    const LayerRun k2x1four = runLayer<EdFamily::Mode2x1, 2, 4>;
    const LayerRun k2x1eight = runLayer<EdFamily::Mode2x1, 2, 8>;
    const LayerRun k4x1 = runLayer<EdFamily::Mode4x1, 2, 8>;
    const Case cases[] = {
        // 1x1: A was set three recorded cells back; only the densest band's middle (two-cell
        // masks) leaves A's threshold unraised (1700 + 192 otherwise). vA = a + 100.
        {"1x1 6528: three-cell masks", k1x1, 6528, 1700, 100, 0, 0x100, 0, 0, -1, -1},
        {"1x1 6529: two-cell masks", k1x1, 6529, 1700, 100, 0, 0x100, 0, 1, -1, -1},
        {"1x1 10240: two-cell masks", k1x1, 10240, 2600, 100, 0, 0x100, 0, 1, -1, -1},
        {"1x1 10241: three-cell masks", k1x1, 10241, 2600, 100, 0, 0x100, 0, 0, -1, -1},
        // 1x2, 832 | 833: the medium-light cell keeps the history, the gated cell records.
        {"1x2 832: medium-light", k1x2, 832, 0, 0, 0, 1, 0, 1, -1, 1},
        {"1x2 833: gated", k1x2, 833, 0, 0, 0, 1, 0, -1, -1, 0},
        // 1280 | 1281: with r & 1 the gated cell raises A by 1920; filter P does not.
        {"1x2 1280: gated", k1x2, 1280, 0, 0, 0, 0, 1, 0, -1, -1},
        {"1x2 1281: filter P", k1x2, 1281, 0, 0, 0, 0, 1, 1, -1, -1},
        // 2048 | 2049: r = 8 opens the r & 12 gate (filter Q low) but not r & 6 (filter P);
        // raise 192 + 32 x 8.
        {"1x2 2048: filter P", k1x2, 2048, 600, 200, 0, 1, 8, 1, -1, -1},
        {"1x2 2049: filter Q, gated", k1x2, 2049, 600, 200, 0, 1, 8, 0, -1, -1},
        // 2688 | 2689: three-cell masks with the r & 12 gate, then two-cell masks.
        {"1x2 2688: three-cell masks", k1x2, 2688, 700, 100, 0, 0x100, 8, 0, -1, -1},
        {"1x2 2689: two-cell masks", k1x2, 2689, 700, 100, 0, 0x100, 8, 1, -1, -1},
        // 6528 | 6529 and 11520 | 11521: B takes eA/4 under filter Q, eA/4 + eA/8 in the
        // middle band: vB = b + e1 + those.
        {"1x2 6528: filter Q", k1x2, 6528, 2000, 0, -100, 0, 0, 0, 0, -1},
        {"1x2 6529: middle band", k1x2, 6529, 2000, 0, -100, 0, 0, 0, 1, -1},
        {"1x2 11520: middle band", k1x2, 11520, 3500, 0, -200, 0, 0, 0, 1, -1},
        {"1x2 11521: filter Q", k1x2, 11521, 3500, 0, -200, 0, 0, 0, 0, -1},
        // Light cells (one dot at A, history kept) against the first per-position case.
        {"2x1 1-bit 575: light", k2x1one, 575, 0, 0, 0, 1, 0, 1, -1, 1},
        {"2x1 1-bit 576: light-dense", k2x1one, 576, 0, 0, 0, 1, 0, -1, -1, 0},
        {"2x1 2-bit 4 inks 576: light", k2x1four, 576, 0, 0, 0, 1, 0, 1, -1, 1},
        {"2x1 2-bit 4 inks 577: light-dense", k2x1four, 577, 0, 0, 0, 1, 0, -1, -1, 0},
        {"2x1 2-bit 8 inks 576: light", k2x1eight, 576, 0, 0, 0, 1, 0, 1, -1, 1},
        {"2x1 2-bit 8 inks 577: light-dense", k2x1eight, 577, 0, 0, 0, 1, 0, -1, -1, 0},
        {"4x1 640: light", k4x1, 640, 0, 0, 0, 1, 0, 1, -1, 1},
        {"4x1 641: dense", k4x1, 641, 0, 0, 0, 1, 0, -1, -1, 0},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> row(80, 0);
        kern::EdLayer L{row.data() + 30};
        L.hist = c.hist;
        const int32_t x = 4;
        L.E[x] = c.e0;
        L.E[x + 1] = c.e1;
        std::vector<int32_t> thr(256, c.thr);
        const int32_t quarter = c.G / 4;
        const int32_t amt[4] = {c.G - 3 * quarter, quarter, quarter, quarter};
        kern::EdCell cell{x};
        c.run(L, cell, amt, thr.data(), c.r);
        if (c.dot_a >= 0) {
            EXPECT_EQ((cell.placed & 1) != 0, c.dot_a != 0) << c.name;
        }
        if (c.dot_b >= 0) {
            EXPECT_EQ((cell.placed & 2) != 0, c.dot_b != 0) << c.name;
        }
        if (c.hist_kept >= 0) {
            EXPECT_EQ(L.hist == c.hist, c.hist_kept != 0) << c.name << " history " << L.hist;
        }
    }
}

// --- Error rows between bands -------------------------------------------------------------------

// Before a band: every error row after skipped lines and on the first band of a page; on every
// sixteenth line of a row-by-row run the entries right of the band, in the module's planes only.
TEST(KernelErrorRows, ClearingSchedule) {
    enum class Cleared { Nothing, RightOfBand, All };
    struct Band {
        int32_t line, rows;
    };
    struct Case {
        const char* name;
        std::vector<Band> before;
        bool page_end; // the engine's page end before the band looked at
        Band band;
        Cleared expect;
    };
    const Case cases[] = {
        {"first band after set-up", {}, false, {0, 1}, Cleared::All},
        {"line 1 after 0", {{0, 1}}, false, {1, 1}, Cleared::Nothing},
        {"line 14 after 13", {{13, 1}}, false, {14, 1}, Cleared::Nothing},
        {"line 15 after 14", {{14, 1}}, false, {15, 1}, Cleared::RightOfBand},
        {"line 16 after 15", {{15, 1}}, false, {16, 1}, Cleared::Nothing},
        {"line 31 after 30", {{30, 1}}, false, {31, 1}, Cleared::RightOfBand},
        {"line 47 after 46", {{46, 1}}, false, {47, 1}, Cleared::RightOfBand},
        {"line 15 again", {{15, 1}}, false, {15, 1}, Cleared::Nothing},
        {"two-row bands: 15 after 13", {{13, 2}}, false, {15, 2}, Cleared::Nothing},
        {"two-row bands: 16 after 14", {{14, 2}}, false, {16, 2}, Cleared::Nothing},
        {"two lines on: 12 after 10", {{10, 1}}, false, {12, 1}, Cleared::Nothing},
        {"a jump over two lines: 13 after 10", {{10, 1}}, false, {13, 1}, Cleared::All},
        {"a jump onto line 31: 31 after 27", {{27, 1}}, false, {31, 1}, Cleared::All},
        {"back to 15 after 20", {{20, 1}}, false, {15, 1}, Cleared::Nothing},
        {"line 0 after a page end", {{40, 1}}, true, {0, 1}, Cleared::All},
        {"line 1 after a page end", {{0, 1}}, true, {1, 1}, Cleared::All},
        {"line 15 after a page end", {{14, 1}}, true, {15, 1}, Cleared::All},
    };
    constexpr int32_t kWidth = 128;
    constexpr int32_t kBandEnd = 64;
    constexpr int32_t kMark = 7;
    std::vector<uint8_t> rgb(kWidth * 3 + 12, 128);
    for (int32_t inks : {4, 8}) {
        for (const Case& c : cases) {
            // Ordered dither only, so that nothing but the clearing touches the error rows.
            KernelEngine eng(kWidth, inks, 2, D_MODE1x1, 3);
            auto out = eng.outRows(2);
            auto run = [&](Band b) {
                const std::vector<const uint8_t*> rows(size_t(b.rows), rgb.data());
                ASSERT_EQ(eng.run(rows, out, 0, kBandEnd, 0, b.line), 0) << c.name;
            };
            for (Band b : c.before) {
                run(b);
            }
            if (c.page_end) {
                ASSERT_EQ(Refine_HalftonePageEnd(eng.ht.get()), 0);
            }
            std::fill(eng.errors.begin(), eng.errors.end(), kMark);
            run(c.band);
            COLOR_HT_STRUCT_tag* s = eng.state.get();
            int32_t wrong = 0;
            std::string first;
            for (int32_t k = 0; k < 8; ++k) {
                for (int32_t* E : {s->ebuf_even[k], s->ebuf_odd[k]}) {
                    for (int32_t col = -1; col <= kWidth; ++col) {
                        const bool margin = col < 0 || col == kWidth;
                        const bool cleared =
                            c.expect == Cleared::All || (c.expect == Cleared::RightOfBand &&
                                                         !margin && col >= kBandEnd && k < inks);
                        if (E[col] != (cleared ? 0 : kMark) && wrong++ == 0) {
                            first = "plane " + std::to_string(k) + " column " +
                                    std::to_string(col) + " holds " + std::to_string(E[col]);
                        }
                    }
                }
            }
            EXPECT_EQ(wrong, 0) << c.name << ", " << inks << " inks: first " << first;
        }
    }
}

// --- Whole bands of every top ------------------------------------------------------------------

using test::Top;
using test::kTops;

int32_t methodOf(const Top& t) {
    return t.bits == 1 && t.mode == D_MODE1x1 ? 3 : 1; // 1-bit 1x1 is dithered only
}

// A page of `lines` rows of a horizontal grey ramp (or a flat level), two rows per band.
std::vector<uint8_t> page(KernelEngine& eng, int32_t lines, int32_t level = -1) {
    int32_t rc = 0;
    std::vector<uint8_t> all = eng.page(lines, level, &rc);
    EXPECT_EQ(rc, 0);
    return all;
}

// Dots of plane k (any size) in one output row.
int32_t dots(const KernelEngine& eng, const std::vector<uint8_t>& row, int32_t k, int32_t from,
             int32_t to) {
    int32_t n = 0;
    for (int32_t x = from; x < to; ++x) {
        const int32_t per_byte = 8 / eng.bits;
        const uint8_t byte = row[size_t(k) * eng.planeBytes() + x / per_byte];
        const int32_t shift = 8 - eng.bits * (x % per_byte + 1);
        n += ((byte >> shift) & ((1 << eng.bits) - 1)) != 0;
    }
    return n;
}

class EveryTop : public ::testing::TestWithParam<Top> {};

TEST_P(EveryTop, GoldenGradientAndDeterministicAcrossPages) {
    const Top& t = GetParam();
    KernelEngine eng(96, t.inks, t.bits, t.mode, methodOf(t));
    const std::vector<uint8_t> first = page(eng, 8);
    ASSERT_EQ(Refine_HalftonePageEnd(eng.ht.get()), 0);
    const std::vector<uint8_t> second = page(eng, 8);
    EXPECT_EQ(first, second) << "the next page draws the same dots";
    KernelEngine again(96, t.inks, t.bits, t.mode, methodOf(t));
    EXPECT_EQ(page(again, 8), first);
    hl::test::ExpectMatchesGolden(std::string("kernels/") + t.name + ".bin", first);
}

TEST_P(EveryTop, CoverageFollowsTheLevel) {
    const Top& t = GetParam();
    const int32_t w = 256;
    for (int32_t method : {1, 3}) {
        if (method == 1 && methodOf(t) == 3) {
            continue;
        }
        int32_t previous_total = -1;
        for (int32_t level : {255, 192, 128, 64, 0}) { // white to black: ink 0 .. 255
            KernelEngine eng(w, t.inks, t.bits, t.mode, method);
            const std::vector<uint8_t> all = page(eng, 16, level);
            const int32_t ink = 255 - level;
            const size_t row_bytes = size_t(eng.planeBytes()) * t.inks;
            int32_t total = 0;
            for (int32_t k = 0; k < t.inks; ++k) {
                int32_t n = 0;
                for (size_t r = 0; r < all.size() / row_bytes; ++r) {
                    const std::vector<uint8_t> row(all.begin() + r * row_bytes,
                                                   all.begin() + (r + 1) * row_bytes);
                    n += dots(eng, row, k, 0, w);
                }
                const double coverage = double(n) / (16.0 * w);
                // Any-dot rate of the fixture is 16 x ink / 4080 = ink / 255.
                EXPECT_NEAR(coverage, ink / 255.0, 0.06)
                    << t.name << " method " << method << " level " << level << " plane " << k;
                total += n;
            }
            EXPECT_GT(total, previous_total) << t.name << " level " << level;
            previous_total = total;
            if (level == 0) {
                // Full rate: every dot is big (1 bit: every dot set).
                const std::vector<uint8_t> row(all.begin(), all.begin() + row_bytes);
                for (int32_t k = 0; k < t.inks; ++k) {
                    for (int32_t i = 0; i < w * t.bits / 8; ++i) {
                        ASSERT_EQ(row[size_t(k) * eng.planeBytes() + i], 0xFF)
                            << t.name << " plane " << k;
                    }
                }
            }
            if (level == 255) {
                EXPECT_EQ(total, 0) << t.name << ": white gives no dot";
            }
        }
    }
}

TEST_P(EveryTop, StartPhasesKeepTheCallersBitsAndPlaceTheStartCell) {
    const Top& t = GetParam();
    KernelEngine eng(64, t.inks, t.bits, t.mode, methodOf(t));
    std::vector<uint8_t> black(64 * 3 + 12, 0);
    for (int32_t s : {1, 3, 7}) {
        if (s >= 8 / t.bits) {
            continue;
        }
        auto out = eng.outRows(2);
        for (auto& row : out) {
            std::fill(row.begin(), row.end(), uint8_t{0x00});
            for (int32_t k = 0; k < t.inks; ++k) {
                row[size_t(k) * eng.planeBytes()] = 0xFF; // the caller's dots before the start
            }
        }
        ASSERT_EQ(eng.run({black.data(), black.data()}, out, 2, 9, s, 0), 0) << s;
        // Positions before s keep the caller's bits; position s (start cell) and the rest of
        // the run are full dots of black.
        for (int32_t k = 0; k < t.inks; ++k) {
            const uint8_t first = out[0][size_t(k) * eng.planeBytes()];
            EXPECT_EQ(first, 0xFF) << t.name << " start " << s << " plane " << k;
        }
        EXPECT_EQ(dots(eng, out[1], 0, 0, s + 9), s + 9) << t.name << " start " << s;
    }
}

// A horizontal grey ramp from white to black: in every plane, each stretch of 32 columns gets
// more dots than the stretch left of it.
TEST_P(EveryTop, GreyRampCoverageRisesInEveryPlane) {
    const Top& t = GetParam();
    constexpr int32_t kWidth = 256;
    constexpr int32_t kStretch = 32;
    for (int32_t method : {1, 3}) {
        if (method == 1 && methodOf(t) == 3) {
            continue;
        }
        KernelEngine eng(kWidth, t.inks, t.bits, t.mode, method);
        const std::vector<uint8_t> all = page(eng, 16);
        const size_t row_bytes = size_t(eng.planeBytes()) * t.inks;
        for (int32_t k = 0; k < t.inks; ++k) {
            int32_t previous = -1;
            for (int32_t from = 0; from < kWidth; from += kStretch) {
                int32_t n = 0;
                for (size_t r = 0; r < all.size() / row_bytes; ++r) {
                    const std::vector<uint8_t> row(all.begin() + r * row_bytes,
                                                   all.begin() + (r + 1) * row_bytes);
                    n += dots(eng, row, k, from, from + kStretch);
                }
                EXPECT_GT(n, previous)
                    << t.name << " method " << method << " plane " << k << " from " << from;
                previous = n;
            }
        }
    }
}

// Direct ink input has no start cell: an odd start is refused with the resource code before
// the ink cells or any output byte is written; an even start is screened.
TEST_P(EveryTop, DirectInkWithAnOddStartIsRefusedBeforeWriting) {
    const Top& t = GetParam();
    constexpr int32_t kCount = 16;
    std::vector<uint8_t> inks(kCount * 8 + 16, 0x80);
    for (int32_t s = 0; s < 8 / t.bits; ++s) {
        KernelEngine eng(64, t.inks, t.bits, t.mode, methodOf(t));
        eng.state->input_type = t.inks == 4 ? 4 : 9;
        std::fill(eng.cells.begin(), eng.cells.end(), 0x5A5A5A5Au);
        const std::vector<uint32_t> cells_before = eng.cells;
        auto out = eng.outRows(2);
        for (auto& row : out) {
            std::fill(row.begin(), row.end(), uint8_t{0xA5});
        }
        const auto out_before = out;
        const int32_t rc = eng.run({inks.data(), inks.data()}, out, 0, kCount, s, 0);
        if ((s & 1) != 0) {
            EXPECT_EQ(rc, kStatusBadResource) << t.name << " start " << s;
            EXPECT_EQ(rc, 768);
            EXPECT_EQ(out, out_before) << t.name << " start " << s;
            EXPECT_EQ(eng.cells, cells_before) << t.name << " start " << s;
        } else {
            EXPECT_EQ(rc, 0) << t.name << " start " << s;
            EXPECT_NE(out, out_before) << t.name << " start " << s;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, EveryTop, ::testing::ValuesIn(kTops),
                         [](const ::testing::TestParamInfo<Top>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace hl::genB
