#include "gen-a/omvo/OmvoKernelsA.h"

#include "OmvoKernelRecordA.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace hl::genA {
namespace {

using omvotest::OmvoKernelRecordA;

struct Module {
    const char* name;
    OmvoKernelA kernel;
    int32_t planes;
};
const Module kTwoBit[] = {{"1x1 COLOR_8", omvo_4i_D_MODE1x1_COLOR_8, 8},
                          {"1x1 COLOR_10", omvo_4i_D_MODE1x1_COLOR_10, 10},
                          {"2x1 COLOR_8", omvo_4i_D_MODE2x1_COLOR_8, 8},
                          {"2x1 COLOR_10", omvo_4i_D_MODE2x1_COLOR_10, 10},
                          {"4x1 COLOR_8", omvo_4i_D_MODE4x1_COLOR_8, 8},
                          {"4x1 COLOR_10", omvo_4i_D_MODE4x1_COLOR_10, 10},
                          {"1x2 COLOR_8", omvo_4i_D_MODE1x2_COLOR_8, 8},
                          {"1x2 COLOR_10", omvo_4i_D_MODE1x2_COLOR_10, 10}};

int32_t gray(const uint8_t* px) {
    return (30 * px[0] + 59 * px[1] + 11 * px[2]) / 100;
}

// The value of an ink-direct pixel that feeds plane p (values go to planes 0, 4, 1, 5, 2, 3, 6,
// 7, 8, 9).
constexpr int32_t kValueOfPlane[10] = {0, 2, 4, 5, 1, 3, 6, 7, 8, 9};

struct Band {
    int32_t first_dot;
    uint32_t dots, x, lines;
    int32_t inks; // 0 RGB, else 8 or 10 ink-direct values a pixel
    uint32_t line_y = 0;
};

// The output every plane should hold after a band in which every plane is dithered, worked out
// pixel by pixel: the band's cells from the one holding its first dot, cell c at mask index
// offset + 4c (the values of its left column at i, i + 1 on lines 0 and 1, of its right column
// at i + 2, i + 3, the index wrapping over the mask), each pixel's code the largest whose
// threshold of the normal row the mask value is below; the positions in front of the band keep
// what the output held; the rest of the last byte is empty.
// `row(column, start)`: the table row of a page column (`start`: of the band's start cell);
// without one, the normal row throughout.
using RowOf = int32_t (*)(int32_t column, bool start);
int32_t normalRow(int32_t, bool) {
    return 1;
}
std::vector<uint8_t> oracle(const OmvoKernelRecordA& rec, const std::vector<uint8_t>& before,
                            const Band& b, int32_t planes, int32_t line, RowOf row_of = normalRow) {
    const OMVO_HT_STRUCT_tag& h = *rec.ht;
    std::vector<uint8_t> want = before;
    const int32_t a = b.first_dot, n = int32_t(b.dots);
    const int32_t bytes = (a + n + 3) / 4;
    const int32_t wrap = 16 * 16 - 1;
    const int32_t in_line = b.lines == 2 ? line : 0;
    for (int32_t p = 0; p < 8; ++p) {
        const int32_t off =
            genB::omvo_get_offset(int32_t(b.x), int32_t(b.line_y), 16, 16, h.dm.shift[p]);
        const int32_t slot = kOmvoPlaneSlot[p];
        uint8_t* row = want.data() + size_t(p) * rec.stride;
        for (int32_t q = a; q < 4 * bytes; ++q) {
            int32_t code = 0;
            if (q < a + n) {
                const int32_t c = (q - (a & ~1)) / 2, right = (q - (a & ~1)) % 2;
                const int32_t m = rec.mask[size_t((off + 4 * c + 2 * right + line) & wrap)];
                const int32_t px = std::clamp(q - a, 0, n - 1);
                const int32_t row = row_of(int32_t(b.x) + q - a, a % 2 == 1 && q <= a);
                OMVO_SMB_STRUCT_tag e{};
                if (b.inks == 0) {
                    e = h.smb256[slot][row][gray(rec.in[size_t(in_line)].data() + 3 * (b.x + px))];
                } else {
                    const uint8_t* v = rec.in[size_t(in_line)].data() +
                                       2 * (size_t(b.inks) * size_t(px) + size_t(kValueOfPlane[p]));
                    const int32_t level = std::min(v[0] | v[1] << 8, 65534);
                    e = h.smb65535[slot][row][level];
                }
                code = m < e.b ? 3 : m < e.m ? 2 : m < e.s ? 1 : 0;
            }
            uint8_t& byte = row[q / 4];
            const int32_t shift = 6 - 2 * (q % 4);
            byte = uint8_t((byte & ~(3 << shift)) | code << shift);
        }
    }
    if (planes == 10) {
        const size_t clear = (2 * size_t(a + n) + 7) / 8;
        for (int32_t p = 8; p < 10; ++p) {
            std::fill_n(want.begin() + std::ptrdiff_t(size_t(p) * rec.stride), clear, 0);
        }
    }
    return want;
}

// Every two-bit module, with every plane dithered, against the pixel-by-pixel oracle: starts at
// each first dot, band ends that leave an odd remainder, 15 and 0 in the last word, one-line
// bands (line 0 stands), empty bands, ink-direct input of eight and ten values (levels of
// 65,535 among them), and bands long enough to wrap the mask.
TEST(OmvoKernelsA, TwoBitModulesMatchThePerPixelOracle) {
    const Band kBands[] = {
        {0, 64, 0, 2, 0},  {1, 30, 5, 2, 0},  {2, 37, 3, 2, 0},   {3, 44, 10, 2, 0},
        {3, 1, 7, 2, 0},   {1, 0, 4, 2, 0},   {0, 0, 0, 2, 0},    {2, 14, 0, 1, 0},
        {1, 21, 2, 1, 0},  {0, 150, 0, 2, 0}, {3, 150, 40, 2, 0}, {0, 40, 0, 2, 8},
        {2, 30, 0, 2, 10}, {0, 34, 0, 1, 8},  {0, 150, 0, 2, 10}, {2, 15, 1, 2, 0},
    };
    for (const Module& mod : kTwoBit) {
        for (const Band& b : kBands) {
            SCOPED_TRACE(testing::Message()
                         << mod.name << " first dot " << b.first_dot << " dots " << b.dots << " x "
                         << b.x << " lines " << b.lines << " inks " << b.inks);
            OmvoKernelRecordA rec(200);
            if (b.inks == 0) {
                rec.rgbInput(200);
            } else {
                rec.directInput(200, b.inks);
            }
            const std::vector<uint8_t> before[2] = {rec.out[0], rec.out[1]};
            ASSERT_EQ(rec.band(mod.kernel, b.first_dot, b.dots, b.x, b.lines), 0);
            EXPECT_EQ(rec.out[0], oracle(rec, before[0], b, mod.planes, 0));
            if (b.lines == 2) {
                EXPECT_EQ(rec.out[1], oracle(rec, before[1], b, mod.planes, 1));
            } else {
                EXPECT_EQ(rec.out[1], before[1]);
            }
        }
    }
}

// With border and transition areas on the line and the line in a vertical transition, the
// leading border, the leading transition and the trailing border read row 0, the body and the
// trailing transition the line's row, each as the table holds it (no blend); the start cell
// reads the line's row even in the border. A normal line reads row 1 in the body.
TEST(OmvoKernelsA, RowsByAreaWithoutBlend) {
    struct Case {
        int32_t line_y, first_dot;
        uint32_t dots, x;
        RowOf row;
    };
    // Areas of the 64-column line: border 0-7, transition 8-15, body 16-47, transition 48-55,
    // border 56-63.
    const RowOf transition_line = [](int32_t col, bool start) {
        return start ? 2 : col < 16 || col >= 56 ? 0 : 2;
    };
    const RowOf normal_line = [](int32_t col, bool start) {
        return start ? 1 : col < 16 || col >= 56 ? 0 : 1;
    };
    const Case kCases[] = {{5, 0, 64, 0, transition_line},
                           {5, 1, 61, 3, transition_line},
                           {5, 3, 20, 41, transition_line},
                           {20, 0, 64, 0, normal_line},
                           {20, 1, 45, 15, normal_line}};
    for (const Module& mod : kTwoBit) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(testing::Message() << mod.name << " line " << c.line_y << " first dot "
                                            << c.first_dot << " x " << c.x);
            OmvoKernelRecordA rec(64);
            rec.rgbInput(64);
            OMVO_HT_STRUCT_tag& h = *rec.ht;
            for (OMVO_RECTANGLE_STRUCT_tag& r : h.border) {
                r.v[2] = r.v[3] = 8;
            }
            // Lines 0-9 are a transition, from 10 on normal lines.
            h.v_border.c[2] = h.v_border.v[2] = 10;
            h.v_border.c[3] = h.v_border.v[3] = 1000;
            const std::vector<uint8_t> before[2] = {rec.out[0], rec.out[1]};
            const Band b{c.first_dot, c.dots, c.x, 2, 0, uint32_t(c.line_y)};
            ASSERT_EQ(rec.band(mod.kernel, b.first_dot, b.dots, b.x, 2, b.line_y), 0);
            for (int32_t l = 0; l < 2; ++l) {
                EXPECT_EQ(rec.out[size_t(l)], oracle(rec, before[l], b, mod.planes, l, c.row))
                    << "line " << l;
            }
        }
    }
}

// The plane walk in the unblended form writes the same bytes cell by cell as through its blocks
// of eight cells (which the modules take where the processor has them), in every area.
TEST(OmvoKernelsA, DitherBlocksEqualCellByCell) {
    for (const bool direct : {false, true}) {
        SCOPED_TRACE(direct ? "ink-direct" : "gray");
        OmvoKernelRecordA rec(200);
        OMVO_HT_STRUCT_tag& h = *rec.ht;
        for (OMVO_RECTANGLE_STRUCT_tag& r : h.border) {
            r.v[2] = r.v[3] = 24;
        }
        genB::omvo_set_h_area(&h);
        h.px_offset = 0;
        h.px_count = 198;
        h.out_shift = 2;
        OMVO_AREA_STRUCT_tag areas[5];
        ASSERT_EQ(genB::omvo_set_real_ht_area(&h, 0, areas), 0);
        std::vector<uint32_t> cells(2 * 100);
        for (size_t i = 0; i < cells.size(); ++i) {
            cells[i] = uint32_t(i * 0x9E3779B9u);
        }
        std::vector<uint8_t> rows[2][2];
        for (int32_t k = 0; k < 2; ++k) {
            for (auto& r : rows[k]) {
                r.assign(64, 0x33);
            }
            static constexpr genB::OmvoDotMasks<2> kMasks{};
            const genB::OmvoPlaneOut out{{rows[k][0].data(), rows[k][1].data()}, kMasks.s};
            const int32_t index = 4 * 37 - 4;
            if (direct) {
                k == 0 ? genB::omvo_ordered_dither<2, true, false>(
                             &h, areas, 0x40, 0x80, h.smb65535[2], 2, index, cells.data(), out, 2)
                       : genB::omvo_ordered_dither<2, true, true>(
                             &h, areas, 0x40, 0x80, h.smb65535[2], 2, index, cells.data(), out, 2);
            } else {
                k == 0
                    ? genB::omvo_ordered_dither<2, false, false>(&h, areas, 0x40, 0x80, h.smb256[2],
                                                                 2, index, cells.data(), out, 2)
                    : genB::omvo_ordered_dither<2, false, true>(&h, areas, 0x40, 0x80, h.smb256[2],
                                                                2, index, cells.data(), out, 2);
            }
        }
        EXPECT_EQ(rows[0][0], rows[1][0]);
        EXPECT_EQ(rows[0][1], rows[1][1]);
        EXPECT_NE(rows[0][0], std::vector<uint8_t>(64, 0x33));
    }
}

// The ink-direct input stage: each plane's cells from the value of the pixels that feeds it,
// two pixels a cell at magnification 0, else one pixel over (m + 1) / 2 cells; planes 8 and 9
// only from ten values; the edge flags all set. Bands of an even and an odd number of cells.
TEST(OmvoKernelsA, InkDirectCells) {
    for (const uint32_t dots : {48u, 46u}) {
        for (const int32_t inks : {8, 10}) {
            for (const int32_t m : {0, 1, 3, 7, 15}) {
                SCOPED_TRACE(testing::Message() << inks << " inks, mask " << m << ", " << dots
                                                << " dots");
                OmvoKernelRecordA rec(64);
                rec.directInput(64, inks);
                OMVO_HT_STRUCT_tag& h = *rec.ht;
                h.expand_mask = m;
                const uint8_t* rows[4] = {rec.in[0].data(), rec.in[1].data(), rec.in[0].data(),
                                          rec.in[1].data()};
                h.in_rows = rows;
                h.px_offset = 0;
                h.px_count = dots;
                ASSERT_EQ(omvo_input_ink_direct(&h), 0);
                const auto value = [&](int32_t l, uint32_t px, int32_t v) {
                    const uint8_t* at =
                        rec.in[size_t(l)].data() + 2 * (size_t(inks) * px + size_t(v));
                    return uint32_t(at[0] | at[1] << 8);
                };
                for (int32_t p = 0; p < 10; ++p) {
                    for (uint32_t k = 0; k < dots / 2; ++k) {
                        const uint32_t left = m == 0 ? 2 * k : k / uint32_t((m + 1) / 2);
                        const uint32_t right = m == 0 ? left + 1 : left;
                        for (int32_t l = 0; l < 2; ++l) {
                            const uint32_t want =
                                p >= inks ? 0
                                          : value(l, left, kValueOfPlane[p]) << 16 |
                                                value(l, right, kValueOfPlane[p]);
                            EXPECT_EQ(h.ink_buf.plane[p][2 * k + uint32_t(l)], want)
                                << "plane " << p << " cell " << k << " line " << l;
                        }
                    }
                }
                EXPECT_TRUE(std::all_of(rec.flags.begin(), rec.flags.end(),
                                        [](uint8_t f) { return f == 0xFF; }));
            }
        }
    }
}

// At first dot 1 and 3 the band's first dot is the right column of a cell screened by the
// dither before the planes' methods run; the positions in front of it keep the output's codes,
// and at first dot 2 no cell is screened in front.
TEST(OmvoKernelsA, BandStartCellIsDitheredOnEveryPlane) {
    for (const Module& mod : kTwoBit) {
        for (const int32_t a : {1, 2, 3}) {
            SCOPED_TRACE(testing::Message() << mod.name << " first dot " << a);
            OmvoKernelRecordA rec(64);
            rec.rgbInput(64);
            const std::vector<uint8_t> before = rec.out[0];
            const Band b{a, 20, 6, 2, 0};
            ASSERT_EQ(rec.band(mod.kernel, a, b.dots, b.x, b.lines), 0);
            const std::vector<uint8_t> want = oracle(rec, before, b, mod.planes, 0);
            for (int32_t p = 0; p < 8; ++p) {
                const uint8_t* got = rec.out[0].data() + size_t(p) * rec.stride;
                const uint8_t* exp = want.data() + size_t(p) * rec.stride;
                for (int32_t q = 0; q < a; ++q) {
                    EXPECT_EQ((got[0] >> (6 - 2 * q)) & 3,
                              (before[size_t(p) * rec.stride] >> (6 - 2 * q)) & 3)
                        << "plane " << p << " position " << q;
                }
                if (a % 2 == 1) {
                    EXPECT_EQ((got[0] >> (6 - 2 * a)) & 3, (exp[0] >> (6 - 2 * a)) & 3)
                        << "plane " << p;
                }
            }
        }
    }
}

// Every diffused plane's method draws exactly one word of the object's generator, at any first
// dot and also in a band without dots; dithered planes draw none, and a refused band draws none.
TEST(OmvoKernelsA, OneDrawPerDiffusedPlane) {
    struct Case {
        uint8_t diffused; // bit p: plane p diffused
        int32_t first_dot;
        uint32_t dots;
        uint32_t line_y;
        int32_t want;
    };
    const uint32_t kPastLast = uint32_t(genB::OMVO_V_SIZE_MAX);
    const Case kCases[] = {{0x00, 0, 40, 0, 0},  {0x70, 0, 40, 0, 0}, {0x70, 1, 20, 0, 0},
                           {0x70, 0, 0, 0, 0},   {0xFF, 3, 24, 0, 0}, {0x81, 0, 2, 0, 0},
                           {0x01, 2, 0, 0, 0},   {0xFF, 1, 0, 0, 0},
                           {0xFF, 0, 16, kPastLast, 512}};
    for (const Module& mod : kTwoBit) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(testing::Message() << mod.name << " planes " << int(c.diffused)
                                            << " first dot " << c.first_dot << " dots " << c.dots);
            OmvoKernelRecordA rec(64);
            rec.rgbInput(64);
            int32_t draws = 0;
            for (int32_t p = 0; p < 8; ++p) {
                if ((c.diffused >> p & 1) != 0) {
                    rec.ht->algo[p] = OMVO_HT_ALGO_ED;
                    ++draws;
                }
            }
            OMVO_MPS_RAND_STRUCT_tag want = rec.ht->rand;
            for (int32_t k = 0; c.want == 0 && k < draws; ++k) {
                pd::get_mps_rand_int32(&want);
            }
            EXPECT_EQ(rec.band(mod.kernel, c.first_dot, c.dots, 0, 2, c.line_y), c.want);
            const OMVO_MPS_RAND_STRUCT_tag& got = rec.ht->rand;
            EXPECT_TRUE(got.s0 == want.s0 && got.s1 == want.s1 && got.s2 == want.s2 &&
                        got.s3 == want.s3);
        }
    }
}

// Ten-plane members clear planes 8 and 9 over (2 (a + n) + 7) / 8 bytes of both lines, the
// codes in front of the first dot included, and leave the bytes after them; eight-plane members
// do not touch them.
TEST(OmvoKernelsA, TenPlaneMembersClearPlanesEightAndNine) {
    struct Case {
        int32_t a;
        uint32_t n;
        int32_t inks;
    };
    for (const Module& mod : kTwoBit) {
        for (const Case c : {Case{3, 10, 0}, Case{1, 1, 0}, Case{0, 18, 10}, Case{2, 6, 8}}) {
            SCOPED_TRACE(testing::Message() << mod.name << " a " << c.a << " n " << c.n);
            OmvoKernelRecordA rec(64);
            if (c.inks == 0) {
                rec.rgbInput(64);
            } else {
                rec.directInput(64, c.inks);
            }
            const std::vector<uint8_t> before[2] = {rec.out[0], rec.out[1]};
            ASSERT_EQ(rec.band(mod.kernel, c.a, c.n, 0, 2), 0);
            const size_t clear = (2 * size_t(c.a + int32_t(c.n)) + 7) / 8;
            for (int32_t l = 0; l < 2; ++l) {
                for (int32_t p = 8; p < 10; ++p) {
                    for (size_t i = 0; i < clear + 2; ++i) {
                        const size_t at = size_t(p) * rec.stride + i;
                        const uint8_t want = mod.planes == 10 && i < clear ? 0 : before[l][at];
                        EXPECT_EQ(rec.out[size_t(l)][at], want)
                            << "line " << l << " plane " << p << " byte " << i;
                    }
                }
            }
        }
    }
}

// Every refused band leaves the output as it was: the line at the last vertical bound (and one
// past it), a plane method the modules do not have, a band outside the laid-out areas, a mask
// without its guard cells, an input-step mode outside 0..15 or without a row, and ink-direct
// input not at column 0, of an odd dot count or at an odd first dot.
TEST(OmvoKernelsA, RefusedBandsLeaveTheOutput) {
    struct Case {
        const char* name;
        int32_t want;
        int32_t first_dot;
        uint32_t dots, x, line_y;
        int32_t inks;
        void (*spoil)(OmvoKernelRecordA&);
    };
    const Case kCases[] = {
        {"line at the last bound", 512, 0, 16, 0, uint32_t(genB::OMVO_V_SIZE_MAX), 0, nullptr},
        {"line past the last bound", 512, 0, 16, 0, uint32_t(genB::OMVO_V_SIZE_MAX) + 1, 0,
         nullptr},
        {"line at a lowered last bound", 512, 2, 16, 0, 40, 0,
         [](OmvoKernelRecordA& r) {
             for (int32_t k = 3; k < 6; ++k) {
                 r.ht->v_border.c[k] = r.ht->v_border.v[k] = 40;
             }
         }},
        {"plane method 2", 512, 0, 16, 0, 0, 0,
         [](OmvoKernelRecordA& r) { r.ht->algo[6] = OMVO_HT_ALGO_DITHER_ED; }},
        {"plane method -1", 512, 0, 16, 0, 0, 0, [](OmvoKernelRecordA& r) { r.ht->algo[0] = -1; }},
        {"plane method 3", 512, 1, 16, 0, 0, 0, [](OmvoKernelRecordA& r) { r.ht->algo[7] = 3; }},
        {"band from the line's end", 768, 0, 2, 64, 0, 0, nullptr},
        {"mask guard changed", 768, 0, 16, 0, 0, 0,
         [](OmvoKernelRecordA& r) { r.mask[257] = int16_t(r.mask[1] + 16); }},
        {"input step mode 16", 768, 0, 16, 0, 0, 0,
         [](OmvoKernelRecordA& r) { r.ht->expand_mask = 16; }},
        {"input step mode -1", 768, 0, 16, 0, 0, 0,
         [](OmvoKernelRecordA& r) { r.ht->expand_mask = -1; }},
        {"input step mode 5", 768, 0, 16, 0, 0, 0,
         [](OmvoKernelRecordA& r) { r.ht->expand_mask = 5; }},
        {"ink-direct at column 2", 768, 0, 16, 2, 0, 8, nullptr},
        {"ink-direct odd dot count", 768, 0, 15, 0, 0, 8, nullptr},
        {"ink-direct first dot 1", 768, 1, 16, 0, 0, 10, nullptr},
        {"ink-direct first dot 3", 768, 3, 16, 0, 0, 8, nullptr},
    };
    for (const Module& mod : kTwoBit) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(testing::Message() << mod.name << ": " << c.name);
            OmvoKernelRecordA rec(64);
            if (c.inks == 0) {
                rec.rgbInput(64);
            } else {
                rec.directInput(64, c.inks);
            }
            if (c.spoil != nullptr) {
                c.spoil(rec);
            }
            const std::vector<uint8_t> before[2] = {rec.out[0], rec.out[1]};
            EXPECT_EQ(rec.band(mod.kernel, c.first_dot, c.dots, c.x, 2, c.line_y), c.want);
            EXPECT_EQ(rec.out[0], before[0]);
            EXPECT_EQ(rec.out[1], before[1]);
        }
    }
}

// A band without dots at an odd first dot screens no start cell: it reads no input pixel (the
// input lines may be absent) and keeps the positions in front of it.
TEST(OmvoKernelsA, EmptyBandAtAnOddFirstDotReadsNoInput) {
    for (const Module& mod : kTwoBit) {
        for (const int32_t a : {1, 3}) {
            SCOPED_TRACE(testing::Message() << mod.name << " first dot " << a);
            OmvoKernelRecordA rec(64);
            rec.rgbInput(64);
            rec.in[0].clear();
            rec.in[1].clear();
            rec.in[0].shrink_to_fit();
            rec.in[1].shrink_to_fit();
            const std::vector<uint8_t> before = rec.out[0];
            ASSERT_EQ(rec.band(mod.kernel, a, 0, 6, 2), 0);
            for (int32_t p = 0; p < 8; ++p) {
                const uint8_t got = rec.out[0][size_t(p) * rec.stride];
                const uint8_t head = uint8_t(0xFF << (8 - 2 * a));
                EXPECT_EQ(got, before[size_t(p) * rec.stride] & head) << "plane " << p;
            }
        }
    }
}

// The engine's module table holds each module by bits per dot, dot mode and plane count; the
// modules all screen a band.
TEST(OmvoKernelsA, ModuleTable) {
    struct Entry {
        OmvoKernelA in_table;
        OmvoKernelA kernel;
        bool built;
    };
    const OmvoKernelsA& t = kOmvoKernelsA;
    const Entry kEntries[] = {
        {t.one_bit[0][0], omvo_2i_D_MODE1x1_COLOR_8, true},
        {t.one_bit[0][1], omvo_2i_D_MODE1x1_COLOR_10, true},
        {t.one_bit[1][0], omvo_2i_D_MODE2x1_COLOR_8, true},
        {t.one_bit[1][1], omvo_2i_D_MODE2x1_COLOR_10, true},
        {t.two_bit[0][0], omvo_4i_D_MODE1x1_COLOR_8, true},
        {t.two_bit[0][1], omvo_4i_D_MODE1x1_COLOR_10, true},
        {t.two_bit[1][0], omvo_4i_D_MODE2x1_COLOR_8, true},
        {t.two_bit[1][1], omvo_4i_D_MODE2x1_COLOR_10, true},
        {t.two_bit[2][0], omvo_4i_D_MODE4x1_COLOR_8, true},
        {t.two_bit[2][1], omvo_4i_D_MODE4x1_COLOR_10, true},
        {t.two_bit[3][0], omvo_4i_D_MODE1x2_COLOR_8, true},
        {t.two_bit[3][1], omvo_4i_D_MODE1x2_COLOR_10, true},
    };
    for (const Entry& e : kEntries) {
        EXPECT_EQ(e.in_table, e.kernel);
        OmvoKernelRecordA rec(32);
        rec.rgbInput(32);
        const std::vector<uint8_t> before = rec.out[0];
        EXPECT_EQ(rec.band(e.kernel, 0, 16, 0, 2), e.built ? 0 : 512);
        EXPECT_EQ(rec.out[0] == before, !e.built);
    }
}

// The gray cells of RGB input: (30 c0 + 59 c1 + 11 c2) / 100 of each pixel, four to a word
// (line 0 left and right in bits 31-16, line 1 below), for the colour extremes.
TEST(OmvoKernelsA, GrayCellsPackFourLevels) {
    OmvoKernelRecordA rec(8);
    OMVO_HT_STRUCT_tag& h = *rec.ht;
    const uint8_t line0[] = {255, 0, 0, 0, 255, 0, 1, 1, 1, 200, 100, 50};
    const uint8_t line1[] = {0, 0, 255, 255, 255, 255, 0, 0, 0, 9, 9, 10};
    const uint8_t* rows[4] = {line0, line1, line0, line1};
    h.px_offset = 0;
    h.px_count = 4;
    h.expand_mask = 0;
    for (const bool blocks : {false, true}) {
        const uint8_t* r[4] = {rows[0], rows[1], rows[2], rows[3]};
        ASSERT_EQ(blocks ? genB::omvo_rgb2cmyk<true>(&h, 0, 0, r)
                         : genB::omvo_rgb2cmyk<false>(&h, 0, 0, r),
                  0);
        // 76, 150 over 28, 255; then 1, 124 over 0, 9.
        EXPECT_EQ(h.ink_buf.plane[0][0], 0x4C961CFFu);
        EXPECT_EQ(h.ink_buf.plane[0][1], 0x017C0009u);
        EXPECT_EQ(r[0], line0 + 12);
        EXPECT_EQ(r[1], line1 + 12);
    }
}

// Each magnification repeats input pixels over (m + 1) / 2 cells from the step cursor 0 (mode 0:
// two pixels a cell), and an odd column count ends with a lone column that repeats the current
// pixel; mode 1 from cursor 1 takes one pixel a cell as from 0.
TEST(OmvoKernelsA, GrayCellsFollowTheMagnification) {
    struct Case {
        int32_t mask, cursor;
        uint32_t columns;
    };
    const Case kCases[] = {{0, 0, 33}, {0, 0, 32}, {1, 0, 31},  {1, 1, 31},
                           {3, 0, 29}, {7, 0, 35}, {15, 0, 37}, {15, 0, 64}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message()
                     << "mask " << c.mask << " cursor " << c.cursor << " columns " << c.columns);
        OmvoKernelRecordA rec(80);
        rec.rgbInput(80);
        OMVO_HT_STRUCT_tag& h = *rec.ht;
        h.px_offset = 4;
        h.px_count = c.columns;
        h.expand_mask = c.mask;
        const std::vector<uint8_t> tags(160, 0); // the tag lines the conversion steps past
        const uint8_t* rows[4] = {rec.in[0].data(), rec.in[1].data(), tags.data(), tags.data()};
        ASSERT_EQ(genB::omvo_rgb2cmyk<false>(&h, c.cursor, 4, rows), 0);
        const auto g = [&](int32_t l, uint32_t px) {
            return uint32_t(gray(rec.in[size_t(l)].data() + 3 * px));
        };
        const uint32_t cells = (c.columns + 1) / 2;
        for (uint32_t k = 0; k < cells; ++k) {
            uint32_t left = 0, right = 0;
            if (c.mask == 0) {
                left = 2 * k;
                right = 2 * k + 1 < c.columns ? 2 * k + 1 : left;
            } else {
                left = right = k / uint32_t((c.mask + 1) / 2);
            }
            const uint32_t want =
                g(0, left) << 24 | g(0, right) << 16 | g(1, left) << 8 | g(1, right);
            EXPECT_EQ(h.ink_buf.plane[0][k], want) << "cell " << k;
        }
    }
}

// The band's five areas: the line's layout from the border and transition widths, then clipped
// to the band, overlapping transitions meeting at their even midpoint, odd widths moving the
// later areas on, and bands outside the layout refused.
TEST(OmvoKernelsA, BandAreas) {
    struct Area {
        int32_t start, end;
    };
    struct Case {
        const char* name;
        int32_t width, lb, lt, rt, rb;
        uint32_t x, n;
        int32_t want;
        Area areas[5];
    };
    const Case kCases[] = {
        {"zero widths", 100, 0, 0, 0, 0, 10, 10, 0, {{0, 0}, {0, 0}, {10, 20}, {0, 0}, {0, 0}}},
        {"overlap midpoint",
         20,
         5,
         4,
         6,
         10,
         6,
         14,
         0,
         {{0, 0}, {0, 0}, {0, 0}, {6, 10}, {10, 20}}},
        {"odd widths shift",
         20,
         5,
         4,
         6,
         10,
         0,
         20,
         0,
         {{0, 6}, {6, 8}, {0, 0}, {8, 12}, {12, 20}}},
        {"odd start", 40, 4, 4, 0, 0, 3, 20, 0, {{3, 5}, {5, 9}, {9, 23}, {0, 0}, {0, 0}}},
        {"empty band at 0", 100, 0, 0, 0, 0, 0, 0, 0, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
        {"empty band at the line's end",
         99,
         0,
         0,
         0,
         0,
         100,
         0,
         0,
         {{100, 100}, {100, 100}, {100, 100}, {0, 0}, {0, 0}}},
        {"columns from the line's end", 100, 0, 0, 0, 0, 100, 2, 768, {}},
        {"start past the line's end", 100, 0, 0, 0, 0, 102, 0, 768, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        OmvoKernelRecordA rec(c.width);
        OMVO_HT_STRUCT_tag& h = *rec.ht;
        h.border[genB::OMVO_BORDER_AREA].v[3] = c.lb;
        h.border[genB::OMVO_BORDER_AREA].v[2] = c.rb;
        h.border[genB::OMVO_TRANSITION_AREA].v[3] = c.lt;
        h.border[genB::OMVO_TRANSITION_AREA].v[2] = c.rt;
        genB::omvo_set_h_area(&h);
        h.px_offset = c.x;
        h.px_count = c.n;
        OMVO_AREA_STRUCT_tag got[5] = {};
        ASSERT_EQ(genB::omvo_set_real_ht_area(&h, int32_t(c.x), got), c.want);
        if (c.want != 0) {
            continue;
        }
        for (int32_t k = 0; k < 5; ++k) {
            EXPECT_EQ(got[k].start, c.areas[k].start) << "area " << k;
            EXPECT_EQ(got[k].end, c.areas[k].end) << "area " << k;
            // The widths and kinds are the line's, unclipped.
            EXPECT_EQ(got[k].width, h.h_area[k].width) << "area " << k;
            EXPECT_EQ(got[k].kind, k % 2 == 0 ? 1 : 0) << "area " << k;
        }
    }
    // The line's layout: zero widths make the whole line (made even) the body.
    OmvoKernelRecordA rec(99);
    genB::omvo_set_h_area(rec.ht.get());
    const int32_t layout[5][3] = {
        {0, 0, 0}, {0, 0, 0}, {0, 100, 100}, {100, 100, 0}, {100, 100, 0}};
    for (int32_t k = 0; k < 5; ++k) {
        EXPECT_EQ(rec.ht->h_area[k].start, layout[k][0]);
        EXPECT_EQ(rec.ht->h_area[k].end, layout[k][1]);
        EXPECT_EQ(rec.ht->h_area[k].width, layout[k][2]);
    }
}

} // namespace
} // namespace hl::genA
