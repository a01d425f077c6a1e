// The two-bit error diffusion of generation A's modules (dot modes 1x1, 2x1, 4x1 and 1x2) against
// the rules: the worked example of dot mode 4x1 by hand, every case boundary and mixed bands
// against the case-by-case statement of OmvoDiffusionOracleA.h, zero runs, the columns a cell
// may write, one generator word per call, and 1x2 and ten-plane modules against 1x1 and
// eight-plane ones.
#include "gen-a/omvo/OmvoKernelsA.h"

#include "OmvoDiffusionOracleA.h"
#include "OmvoKernelRecordA.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace hl::genA {
namespace {

using omvotest::EdCell;
using omvotest::EdMode;
using omvotest::OmvoKernelRecordA;

struct EdModule {
    const char* name;
    OmvoKernelA kernel;
    EdMode mode;
};
const EdModule kEdModules[] = {
    {"1x1 COLOR_8", omvo_4i_D_MODE1x1_COLOR_8, EdMode::k1x1},
    {"1x1 COLOR_10", omvo_4i_D_MODE1x1_COLOR_10, EdMode::k1x1},
    {"2x1 COLOR_8", omvo_4i_D_MODE2x1_COLOR_8, EdMode::k2x1},
    {"2x1 COLOR_10", omvo_4i_D_MODE2x1_COLOR_10, EdMode::k2x1},
    {"4x1 COLOR_8", omvo_4i_D_MODE4x1_COLOR_8, EdMode::k4x1},
    {"4x1 COLOR_10", omvo_4i_D_MODE4x1_COLOR_10, EdMode::k4x1},
    {"1x2 COLOR_8", omvo_4i_D_MODE1x2_COLOR_8, EdMode::k1x1},
    {"1x2 COLOR_10", omvo_4i_D_MODE1x2_COLOR_10, EdMode::k1x1},
};
OmvoKernelA moduleOf(EdMode m) {
    return m == EdMode::k1x1   ? omvo_4i_D_MODE1x1_COLOR_8
           : m == EdMode::k2x1 ? omvo_4i_D_MODE2x1_COLOR_8
                               : omvo_4i_D_MODE4x1_COLOR_8;
}

constexpr int32_t kWidth = 160;

struct Band {
    int32_t first_dot;
    uint32_t dots, x, lines;
};
constexpr int32_t kSlot = 1; // plane 0's table slot

// A record whose plane 0 is diffused (the others dithered) over RGB input of gray pixels, each
// pixel's level chosen by the test, and the dot-size entries of plane 0's normal row set by it.
struct EdRecord {
    OmvoKernelRecordA rec{kWidth};
    EdRecord() {
        rec.rgbInput(kWidth);
        for (auto& l : rec.in) {
            std::fill(l.begin(), l.end(), 0);
        }
        rec.ht->algo[0] = OMVO_HT_ALGO_ED;
        for (int32_t l = 0; l < 256; ++l) {
            rec.ht->smb256[kSlot][1][l] = {0, 0, -1};
        }
        std::fill(std::begin(rec.ht->thresh), std::end(rec.ht->thresh), 0);
    }
    OMVO_HT_STRUCT_tag& ht() { return *rec.ht; }
    void level(int32_t column, int32_t line, int32_t l) {
        std::fill_n(rec.in[size_t(line)].begin() + 3 * column, 3, uint8_t(l));
    }
    // Cell c of a band from x0 takes levels 1 + 4c + q with the entries given (p0 .. p3).
    void cell(int32_t x0, int32_t c, const std::array<OMVO_SMB_STRUCT_tag, 4>& e) {
        for (int32_t q = 0; q < 4; ++q) {
            const int32_t l = 1 + 4 * c + q;
            rec.ht->smb256[kSlot][1][l] = e[size_t(q)];
            level(x0 + 2 * c + (q & 1), q >> 1, l);
        }
    }
    int32_t* medium() { return rec.ht->ebuf_row1[0]; }
    int32_t* small() { return rec.ht->ebuf_row0[0]; }
    // The generator state whose next word, stepped by x17 - 1, has `bits` in its top half: the
    // medium pass's random bits of the call's first cell.
    void firstBits(uint32_t bits) {
        uint32_t seed = bits << 16;
        while ((seed + 1) % 17 != 0) {
            ++seed;
        }
        const uint32_t word = (seed + 1) / 17;
        OMVO_MPS_RAND_STRUCT_tag& r = rec.ht->rand;
        r.s1 = r.s2 = 0;
        r.s0 = (word & 1) << 29; // (s0 >> 29) supplies the low bit
        r.s3 = word >> 1;
    }
    // The cells of `dots` columns from x0 as the oracle takes them: the entries of plane 0 at
    // each pixel's level and the mask values of plane 0's walk, for a band from column x
    // (x0 = x + 1 after a start cell, which takes a cell's mask values).
    std::vector<EdCell> cells(int32_t x, int32_t x0, int32_t dots, bool direct) {
        const OMVO_HT_STRUCT_tag& h = *rec.ht;
        const int32_t off = genB::omvo_get_offset(x, 0, 16, 16, h.dm.shift[0]) + 4 * (x0 - x);
        std::vector<EdCell> out;
        for (int32_t c = 0; 2 * c < dots; ++c) {
            EdCell cell{};
            const int32_t i = (off + 4 * c) & 255;
            const int32_t at[4] = {i, i + 2, i + 1, i + 3};
            for (int32_t q = 0; q < 4; ++q) {
                // A lone last column repeats its pixel in the cell's right column.
                const int32_t col = std::min(x0 + 2 * c + (q & 1), x0 + dots - 1), line = q >> 1;
                if (direct) {
                    const uint8_t* v = rec.in[size_t(line)].data() + 2 * 8 * size_t(col);
                    const int32_t lv = std::min(v[0] | v[1] << 8, 65534);
                    cell.e[size_t(q)] = h.smb65535[kSlot][1][lv];
                } else {
                    cell.e[size_t(q)] = h.smb256[kSlot][1][rec.in[size_t(line)][3 * size_t(col)]];
                }
                cell.m[size_t(q)] = rec.mask[size_t(at[q])];
            }
            out.push_back(cell);
        }
        return out;
    }
};

// Both rows of plane 0 from column -30 to kWidth + 29.
std::vector<int32_t> rowCopy(const int32_t* r) {
    return {r - 30, r + kWidth + 30};
}

// The oracle's expectation for one band of plane 0 from the record as it stands, then the module
// on it; compares codes, both rows and the generator. At an odd first dot a the driver screens
// the start cell and the method's cells start at column x + 1, position a + 1; a pixel past an
// odd band end is cleared.
void expectOracle(EdRecord& r, OmvoKernelA module, EdMode mode, int32_t x, int32_t dots,
                  bool direct = false, int32_t first_dot = 0) {
    std::vector<int32_t> medium = rowCopy(r.medium()), small = rowCopy(r.small());
    OMVO_MPS_RAND_STRUCT_tag rand = r.ht().rand;
    const int32_t x0 = x + (first_dot & 1), pos = (first_dot + 1) & ~1;
    const auto codes =
        omvotest::edBand(mode, r.cells(x, x0, x + dots - x0, direct), x0, r.ht().thresh, &rand,
                         medium.data() + 30, small.data() + 30);
    ASSERT_EQ(r.rec.band(module, first_dot, uint32_t(dots), uint32_t(x), 2), 0);
    for (int32_t c = 0; c < int32_t(codes.size()); ++c) {
        for (int32_t q = 0; q < 4; ++q) {
            const int32_t at = pos + 2 * c + (q & 1);
            const int32_t want = at < first_dot + dots ? codes[size_t(c)][size_t(q)] : 0;
            EXPECT_EQ(r.rec.code(0, q >> 1, at), want) << "cell " << c << " pixel " << q;
        }
    }
    EXPECT_EQ(rowCopy(r.medium()), medium);
    EXPECT_EQ(rowCopy(r.small()), small);
    const OMVO_MPS_RAND_STRUCT_tag& got = r.ht().rand;
    EXPECT_TRUE(got.s0 == rand.s0 && got.s1 == rand.s1 && got.s2 == rand.s2 && got.s3 == rand.s3);
}

// Generation A's rule sets are generation B's arrays in every two-bit dot mode (its 1x2 modules
// run the 1x1 module), and its one-bit modules have none of these.
TEST(OmvoDiffusionA, RuleSetsAreGenerationBsArrays) {
    EXPECT_EQ((kOmvoRulesA<2, genB::OMVO_D_MODE1x1>), &genB::kOmvoRules1x1);
    EXPECT_EQ((kOmvoRulesA<2, genB::OMVO_D_MODE2x1>), &genB::kOmvoRules2x1);
    EXPECT_EQ((kOmvoRulesA<2, genB::OMVO_D_MODE4x1>), &genB::kOmvoRules4x1);
    EXPECT_EQ((kOmvoRulesA<2, genB::OMVO_D_MODE1x2>), &genB::kOmvoRules1x1);
    EXPECT_EQ((OmvoGenA::kRules<2, genB::OMVO_D_MODE2x1>), &genB::kOmvoRules2x1);
    EXPECT_NE((OmvoGenA::kRules<2, genB::OMVO_D_MODE2x1>), &genB::kOmvoRules2x1C);
}

// The worked example of dot mode 4x1, medium pass, case 1a, by hand: f = 12 at every pixel
// (S = 48), zero rows and state, th = 0 and random bits 0x10, so the limit is 0 and p0 gets the
// medium code; e = 48 - 4080 = -4032 (e>>3 -504, e>>4 -252, e>>5 -126, e>>6 -63). A second,
// empty cell at x + 2 (case D) then spreads carry_a + carry_b = -252 - 189 = -441 with the
// wide step: t3 = -56, t4 = -28, t = -84 into x - 2 (= x' - 4) and x + 6 (= x' + 4), and
// R[x] = pend_left - 84 = -336, R[x + 1] = pend_right = -189; the call's end stores
// pend_left = pend_next - 56 = -308 and pend_right = 0 at x + 2, x + 3.
TEST(OmvoDiffusionA, WorkedExampleOfDotMode4x1) {
    for (const OmvoKernelA module : {omvo_4i_D_MODE4x1_COLOR_8, omvo_4i_D_MODE4x1_COLOR_10}) {
        EdRecord r;
        const int32_t x = 40;
        r.cell(x, 0, {{{0, 12, -1}, {0, 12, -1}, {0, 12, -1}, {0, 12, -1}}});
        r.firstBits(0x10);
        ASSERT_EQ(r.rec.band(module, 0, 4, uint32_t(x), 2), 0);
        std::vector<int32_t> want(kWidth + 60, 0);
        int32_t* w = want.data() + 30;
        for (const int32_t c : {-17, -15, -13, 14, 16, 18}) {
            w[x + c] = -126;
        }
        for (const int32_t c : {-11, -9, 10, 12}) {
            w[x + c] = -158;
        }
        for (const int32_t c : {-7, -5, -3, 8}) {
            w[x + c] = -189;
        }
        w[x + 4] = -252;
        w[x + 6] = -252 - 84;
        w[x - 2] = 0 - 84;
        w[x - 1] = -252;
        w[x] = -336;
        w[x + 1] = -189;
        w[x + 2] = -308;
        w[x + 3] = 0;
        EXPECT_EQ(rowCopy(r.medium()), want);
        EXPECT_EQ(rowCopy(r.small()), std::vector<int32_t>(kWidth + 60, 0));
        const int32_t codes[2][4] = {{2, 0, 0, 0}, {0, 0, 0, 0}};
        for (int32_t l = 0; l < 2; ++l) {
            for (int32_t q = 0; q < 4; ++q) {
                EXPECT_EQ(r.rec.code(0, l, q), codes[l][q]) << "line " << l << " position " << q;
            }
        }
        // The statement of the rules gives the same.
        EdRecord again;
        again.cell(x, 0, {{{0, 12, -1}, {0, 12, -1}, {0, 12, -1}, {0, 12, -1}}});
        again.firstBits(0x10);
        expectOracle(again, module, EdMode::k4x1, x, 4);
    }
}

// Every boundary between two cases, on both sides, in both passes: the cell (its medium values
// summing to S, its small values to S as well, less a large dot's share when it has one) after
// a lead cell that leaves carries and pending values, under thresholds that give every pixel a
// dot, none, or some, and three draws; against the statement of the rules.
TEST(OmvoDiffusionA, CaseBoundariesMatchTheRules) {
    struct Boundaries {
        EdMode mode;
        std::vector<int32_t> sums;
    };
    const Boundaries kBounds[] = {
        {EdMode::k1x1, {384, 385, 768, 769, 1536, 1537, 3392, 3393, 16320, 16319, 64, 65, 128,
                        129, 576, 577}},
        {EdMode::k2x1, {576, 577, 832, 833, 2560, 2561, 3072, 3073, 16320, 64, 65, 128, 129, 320,
                        321}},
        {EdMode::k4x1, {64,   65,   128,  129,  192,  193,  256,  257,   320,   321,  448,
                        449,  640,  641,  1472, 1473, 1792, 1793, 2880,  2881,  5440, 5441,
                        11520, 11521, 16320, 16319}},
    };
    const int32_t kThresholds[] = {-30000, 0, 900, 2500, 30000};
    const uint32_t kBits[] = {0x10, 0x7F3, 0xA9C6};
    EdRecord r; // one record throughout: each case sets its cells, rows and draw
    for (const Boundaries& b : kBounds) {
        for (const int32_t S : b.sums) {
            for (const int32_t th : kThresholds) {
                for (const uint32_t bits : kBits) {
                    for (const bool big : {false, true}) {
                        SCOPED_TRACE(testing::Message() << "mode " << int(b.mode) << " S " << S
                                                        << " th " << th << " bits " << bits
                                                        << (big ? " with a large dot" : ""));
                        std::fill(r.rec.err.begin(), r.rec.err.end(), 0);
                        const int32_t x0 = 50;
                        const int32_t q0 = (S + 3) / 4;
                        const int32_t f[4] = {S - 3 * q0, q0, q0, q0};
                        r.cell(x0, 0, {{{900, 700, -1}, {1500, 300, -1}, {0, 0, -1},
                                        {2500, 2100, -1}}});
                        std::array<OMVO_SMB_STRUCT_tag, 4> e{};
                        for (int32_t q = 0; q < 4; ++q) {
                            e[size_t(q)] = {f[q], f[q], -1};
                        }
                        if (big) {
                            e[2].b = 32767; // a large dot at p2 from the mask
                        }
                        r.cell(x0, 1, e);
                        std::fill(std::begin(r.ht().thresh), std::end(r.ht().thresh), th);
                        r.firstBits(bits);
                        expectOracle(r, moduleOf(b.mode), b.mode, x0, 6);
                    }
                }
            }
        }
    }
}

// A limit equal to the value gives no dot, one below it a dot, by hand on a lone cell with zero
// rows and state (medium pass, p0; the small values 0): a single-dot cell of S = 100 (bits 0x10:
// no random lift, k = 0) against V = 100; a dense cell (1x1 S = 2000, case 4; 4x1 S = 1600, case
// 3; bits 0x12 lift nothing without history) against u0 = f0; the 2x1 cell of S = 700 (case 2)
// spreads when V = 700 is not above th, else decides p0 against u0 = 175.
TEST(OmvoDiffusionA, ALimitEqualToTheValueGivesNoDot) {
    struct Case {
        EdMode mode;
        int32_t f; // every pixel's medium value
        uint32_t bits;
        int32_t th;
        int32_t p0; // p0's code
    };
    const Case kCases[] = {
        {EdMode::k1x1, 25, 0x10, 100, 0},  {EdMode::k1x1, 25, 0x10, 99, 2},
        {EdMode::k2x1, 25, 0x10, 100, 0},  {EdMode::k2x1, 25, 0x10, 99, 2},
        {EdMode::k4x1, 25, 0x10, 100, 0},  {EdMode::k4x1, 25, 0x10, 99, 2},
        {EdMode::k1x1, 500, 0x12, 500, 0}, {EdMode::k1x1, 500, 0x12, 499, 2},
        {EdMode::k4x1, 400, 0x12, 400, 0}, {EdMode::k4x1, 400, 0x12, 399, 2},
        {EdMode::k2x1, 175, 0x12, 175, 0}, {EdMode::k2x1, 175, 0x12, 174, 2},
        {EdMode::k2x1, 175, 0x12, 700, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " f " << c.f << " th " << c.th);
        EdRecord r;
        const OMVO_SMB_STRUCT_tag e{0, c.f, -1};
        r.cell(20, 0, {{e, e, e, e}});
        std::fill(std::begin(r.ht().thresh), std::end(r.ht().thresh), c.th);
        r.firstBits(c.bits);
        ASSERT_EQ(r.rec.band(moduleOf(c.mode), 0, 2, 20, 2), 0);
        EXPECT_EQ(r.rec.code(0, 0, 0), c.p0);
    }
}

// Amounts outside 0 to 4,080 (which the set-up refuses, so only a hand-filled record has them)
// read the threshold table at its ends: a cell of S = 20,000 (dense) reads entry 255, which
// here keeps every pixel without a medium dot; a cell of S = -400 (single-dot) reads entry 0,
// which here lets it place its dot (k = 0: p0).
TEST(OmvoDiffusionA, AmountsOutsideTheDotUnitReadTheTableEnds) {
    struct Case {
        int32_t f;
        int32_t p0;
    };
    for (const Case c : {Case{5000, 0}, Case{-100, 2}}) {
        for (const EdMode mode : {EdMode::k1x1, EdMode::k2x1, EdMode::k4x1}) {
            SCOPED_TRACE(testing::Message() << "mode " << int(mode) << " f " << c.f);
            EdRecord r;
            const OMVO_SMB_STRUCT_tag e{0, c.f, -1};
            r.cell(20, 0, {{e, e, e, e}});
            std::fill(std::begin(r.ht().thresh), std::end(r.ht().thresh), 0);
            r.ht().thresh[0] = -1000000;
            r.ht().thresh[255] = 1000000;
            r.firstBits(0x10);
            ASSERT_EQ(r.rec.band(moduleOf(mode), 0, 2, 20, 2), 0);
            EXPECT_EQ(r.rec.code(0, 0, 0), c.p0);
            if (c.f > 0) {
                for (const int32_t q : {1, 2, 3}) {
                    EXPECT_EQ(r.rec.code(0, q >> 1, q & 1), 0) << "pixel " << q;
                }
            }
        }
    }
}

// Mixed bands of every kind of cell (empty runs, full cells, light and dense cells, large dots
// from the mask), RGB and ink-direct (levels of 65,535 among them), one after another on the
// same rows so the error carries from band to band, at several starts and first dots (odd ones
// put the cells on odd columns) and odd ends, in every module.
TEST(OmvoDiffusionA, MixedBandsMatchTheRules) {
    for (const EdModule& mod : kEdModules) {
        for (const bool direct : {false, true}) {
            SCOPED_TRACE(testing::Message() << mod.name << (direct ? " ink-direct" : " RGB"));
            EdRecord r;
            std::mt19937 gen(direct ? 11u : 7u);
            // Entries by level: zero at 0, full at the top, else cumulative amounts.
            const auto entryOf = [](uint32_t v) -> OMVO_SMB_STRUCT_tag {
                const int32_t m = int32_t(v % 4081), s = std::min(4080, m + int32_t(v >> 13) % 2000);
                const int32_t b = (v >> 7) % 3 == 0 ? int32_t(v >> 20) % 4096 : -1;
                return {s, m, b};
            };
            for (int32_t l = 1; l < 255; ++l) {
                r.ht().smb256[kSlot][1][l] = entryOf(gen());
            }
            r.ht().smb256[kSlot][1][255] = {4080, 4080, -1};
            if (direct) {
                r.rec.directInput(kWidth, 8);
                for (int32_t l = 0; l < kOmvoDirectLevels; ++l) {
                    r.ht().smb65535[kSlot][1][l] = l == 0 ? OMVO_SMB_STRUCT_tag{0, 0, -1}
                                                   : l >= 65000
                                                       ? OMVO_SMB_STRUCT_tag{4080, 4080, -1}
                                                       : entryOf(uint32_t(l) * 2654435761u);
                }
            }
            for (int32_t i = 0; i < 256; ++i) {
                r.ht().thresh[i] = int32_t(gen() % 3000) - 400;
            }
            for (int32_t band = 0; band < 4; ++band) {
                // Runs of one level (0 and 255 among them) of random lengths.
                for (int32_t x = 0; x < kWidth;) {
                    const int32_t run = 1 + int32_t(gen() % 18);
                    const uint32_t pick = gen() % 4;
                    const int32_t l = pick == 0 ? 0 : pick == 1 ? 255 : int32_t(gen() % 256);
                    for (int32_t k = 0; k < run && x < kWidth; ++k, ++x) {
                        for (int32_t line = 0; line < 2; ++line) {
                            if (direct) {
                                const uint32_t v = pick == 0   ? 0u
                                                   : pick == 1 ? 65535u
                                                               : uint32_t(l) * 257u;
                                uint8_t* at = r.rec.in[size_t(line)].data() + 16 * size_t(x);
                                at[0] = uint8_t(v);
                                at[1] = uint8_t(v >> 8);
                            } else {
                                r.level(x, line, k % 3 == 2 && pick > 1 ? (l + 40) % 256 : l);
                            }
                        }
                    }
                }
                // RGB bands start at any column and first dot and end on odd counts too.
                const int32_t x0 = direct ? 0 : int32_t(gen() % 20);
                const int32_t a = direct ? 0 : int32_t(gen() % 4);
                const int32_t dots = direct ? 120 : 40 + int32_t(gen() % 80);
                SCOPED_TRACE(testing::Message() << "band " << band << " x " << x0 << " first dot "
                                                << a << " dots " << dots);
                expectOracle(r, mod.kernel, mod.mode, x0, dots, direct, a);
            }
        }
    }
}

// Empty cells after a dotted one: the first 5 (1x1), 7 (2x1) or 12 (4x1) spread the incoming
// error, which stays negative (an arithmetic shift of a negative value stays at or below -1), so
// they write negative values into their columns x - 2; from the next one on every cell clears
// its columns x - 2 and x - 1, and the call stores zero pending values, so the rows are 0 from
// the first clearing cell's x - 2 to the end. A dotted cell then restarts the count.
TEST(OmvoDiffusionA, ZeroRunsSpreadThenClear) {
    for (const EdMode mode : {EdMode::k1x1, EdMode::k2x1, EdMode::k4x1}) {
        const int32_t run = mode == EdMode::k1x1 ? 5 : mode == EdMode::k2x1 ? 7 : 12;
        SCOPED_TRACE(run);
        EdRecord r;
        const int32_t x0 = 4;
        // Cell 0 dotted everywhere (a very low threshold), 20 empty cells, cell 21 dotted, 20
        // empty cells.
        const std::array<OMVO_SMB_STRUCT_tag, 4> dotted = {
            {{3000, 2000, -1}, {3000, 2000, -1}, {3000, 2000, -1}, {3000, 2000, -1}}};
        r.cell(x0, 0, dotted);
        r.cell(x0, 21, dotted);
        std::fill(std::begin(r.ht().thresh), std::end(r.ht().thresh), -20000);
        ASSERT_EQ(r.rec.band(moduleOf(mode), 0, 84, uint32_t(x0), 2), 0);
        for (int32_t* row : {r.medium(), r.small()}) {
            for (const int32_t first : {1, 22}) {
                const int32_t spread_last = x0 + 2 * (first + run - 1);
                EXPECT_LT(row[spread_last - 2], 0) << "cell " << first + run - 1;
                const int32_t clear_from = x0 + 2 * (first + run) - 2;
                const int32_t clear_to = first == 1 ? x0 + 2 * 21 - 3 : x0 + 84 + 1;
                for (int32_t c = clear_from; c <= clear_to; ++c) {
                    EXPECT_EQ(row[c], 0) << "column " << c;
                }
            }
        }
        // The same by the statement of the rules.
        EdRecord again;
        again.cell(x0, 0, dotted);
        again.cell(x0, 21, dotted);
        std::fill(std::begin(again.ht().thresh), std::end(again.ht().thresh), -20000);
        expectOracle(again, moduleOf(mode), mode, x0, 84);
    }
}

// A call writes the rows only from its first cell's column - 9 to its last cell's column + 10
// (1x1), - 11 to + 16 (2x1) or - 17 to + 18 (4x1): every other column keeps its sentinel, with
// the widest-reaching light cells at both ends of the band.
TEST(OmvoDiffusionA, RowWritesStayWithinTheirReach) {
    struct Reach {
        EdMode mode;
        int32_t left, right;
    };
    for (const Reach re : {Reach{EdMode::k1x1, 9, 10}, Reach{EdMode::k2x1, 11, 16},
                           Reach{EdMode::k4x1, 17, 18}}) {
        for (const int32_t x0 : {0, 40}) {
            SCOPED_TRACE(testing::Message() << "mode " << int(re.mode) << " x " << x0);
            EdRecord r;
            const int32_t dots = 60, last = x0 + dots - 2;
            for (int32_t c = 0; 2 * c < dots; ++c) {
                const int32_t v = c % 5 == 2 ? 1500 : 8; // S = 32 (widest) and 6000
                r.cell(x0, c, {{{v, v, -1}, {v, v, -1}, {v, v, -1}, {v, v, -1}}});
            }
            std::fill(std::begin(r.ht().thresh), std::end(r.ht().thresh), -30000);
            constexpr int32_t kSentinel = 0x5EA7;
            for (int32_t* row : {r.medium(), r.small()}) {
                for (int32_t c = -30; c < kWidth + 30; ++c) {
                    row[c] = c >= x0 - re.left && c <= last + re.right ? 0 : kSentinel;
                }
            }
            ASSERT_EQ(r.rec.band(moduleOf(re.mode), 0, uint32_t(dots), uint32_t(x0), 2), 0);
            for (int32_t* row : {r.medium(), r.small()}) {
                for (int32_t c = -30; c < kWidth + 30; ++c) {
                    if (c < x0 - re.left || c > last + re.right) {
                        EXPECT_EQ(row[c], kSentinel) << "column " << c;
                    }
                }
                // The reach is used: the first cell's farthest column on the left.
                EXPECT_NE(row[x0 - re.left], 0);
            }
        }
    }
}

// A call without a cell (a band of no dots) leaves both error rows as the bands above left them,
// the error carried at columns 0 and 1 too, as the colour kernels do.
TEST(OmvoDiffusionA, CallWithoutCellsLeavesTheRows) {
    for (const EdModule& mod : kEdModules) {
        SCOPED_TRACE(mod.name);
        EdRecord r;
        for (int32_t* row : {r.medium(), r.small()}) {
            for (int32_t c = -30; c < kWidth + 30; ++c) {
                row[c] = 100 + c;
            }
        }
        const std::vector<int32_t> before = rowCopy(r.medium());
        ASSERT_EQ(r.rec.band(mod.kernel, 0, 0, 40, 2), 0);
        for (int32_t* row : {r.medium(), r.small()}) {
            EXPECT_EQ(rowCopy(row), before);
        }
    }
}

// The 1x2 modules give the 1x1 modules' output bytes, error rows, generator state and areas for
// the same record and bands (whatever the records' dot mode and halftone type); the ten-plane modules give the eight-plane modules' planes 0 to 7,
// error rows and generator state.
TEST(OmvoDiffusionA, OneByTwoAndTenPlanesAsOneByOneAndEight) {
    struct Pair {
        const char* name;
        OmvoKernelA a, b;
        int32_t planes; // planes compared
    };
    const Pair kPairs[] = {
        {"1x2/1x1 COLOR_8", omvo_4i_D_MODE1x2_COLOR_8, omvo_4i_D_MODE1x1_COLOR_8, 10},
        {"1x2/1x1 COLOR_10", omvo_4i_D_MODE1x2_COLOR_10, omvo_4i_D_MODE1x1_COLOR_10, 10},
        {"1x1 10/8", omvo_4i_D_MODE1x1_COLOR_10, omvo_4i_D_MODE1x1_COLOR_8, 8},
        {"2x1 10/8", omvo_4i_D_MODE2x1_COLOR_10, omvo_4i_D_MODE2x1_COLOR_8, 8},
        {"4x1 10/8", omvo_4i_D_MODE4x1_COLOR_10, omvo_4i_D_MODE4x1_COLOR_8, 8},
        {"1x2 10/8", omvo_4i_D_MODE1x2_COLOR_10, omvo_4i_D_MODE1x2_COLOR_8, 8},
    };
    for (const Pair& p : kPairs) {
        for (const int32_t inks : {0, 10}) {
            SCOPED_TRACE(testing::Message() << p.name << " inks " << inks);
            OmvoKernelRecordA ra(96), rb(96);
            for (OmvoKernelRecordA* rec : {&ra, &rb}) {
                if (inks == 0) {
                    rec->rgbInput(96);
                } else {
                    rec->directInput(96, inks);
                }
                OMVO_HT_STRUCT_tag& h = *rec->ht;
                for (int32_t s = 0; s < kOmvoMaxPlanes; ++s) {
                    for (int32_t l = 0; l < 256; ++l) {
                        const int32_t m = (l * 16 + 37 * s) % 4081;
                        h.smb256[s][1][l] = {std::min(4080, m + 300), m, m - 3000};
                    }
                    for (int32_t l = 0; l < kOmvoDirectLevels; l += 1) {
                        const int32_t m = (l / 16 + 37 * s) % 4081;
                        h.smb65535[s][1][l] = {std::min(4080, m + 300), m, m - 3000};
                    }
                }
                for (int32_t i = 0; i < 256; ++i) {
                    h.thresh[i] = 1800 + 3 * i;
                }
                for (const int32_t q : {0, 2, 4, 5, 6}) {
                    h.algo[q] = OMVO_HT_ALGO_ED;
                }
            }
            // The modules read neither the dot mode nor the halftone type.
            ra.ht->dot_mode = genB::OMVO_D_MODE1x2;
            ra.ht->ht_type = 1;
            rb.ht->dot_mode = genB::OMVO_D_MODE1x1;
            rb.ht->ht_type = 3;
            for (const Band b : {Band{0, 64, 0, 2}, Band{1, 30, 5, 2}, Band{3, 44, 10, 1},
                                 Band{2, 0, 4, 2}, Band{0, 96, 0, 2}}) {
                if (inks != 0 && (b.x != 0 || b.first_dot % 2 != 0 || b.dots % 2 != 0)) {
                    continue;
                }
                EXPECT_EQ(ra.band(p.a, b.first_dot, b.dots, b.x, b.lines),
                          rb.band(p.b, b.first_dot, b.dots, b.x, b.lines));
                for (int32_t l = 0; l < 2; ++l) {
                    EXPECT_TRUE(std::equal(ra.out[size_t(l)].begin(),
                                           ra.out[size_t(l)].begin() + p.planes * ra.stride,
                                           rb.out[size_t(l)].begin()))
                        << "line " << l;
                }
                EXPECT_EQ(ra.err, rb.err);
                const OMVO_MPS_RAND_STRUCT_tag &x = ra.ht->rand, &y = rb.ht->rand;
                EXPECT_TRUE(x.s0 == y.s0 && x.s1 == y.s1 && x.s2 == y.s2 && x.s3 == y.s3);
                for (int32_t k = 0; k < 5; ++k) {
                    EXPECT_EQ(ra.ht->h_area[k].start, rb.ht->h_area[k].start);
                    EXPECT_EQ(ra.ht->h_area[k].end, rb.ht->h_area[k].end);
                    EXPECT_EQ(ra.ht->h_area[k].width, rb.ht->h_area[k].width);
                }
            }
        }
    }
}

} // namespace
} // namespace hl::genA
