// The frame every generation-A kernel module shares, on the ten-plane two-bit module of dot mode
// 1x1: the line's areas and their clipping to a call, the vertical slot, the ordered dither of a
// ten-plane ink-direct band against a pixel-by-pixel statement of its rules, the start cell and
// the separation's table routing.
#include "KernelStateA.h"

#include "common/Status.h"
#include "gen-a/kernels/BandServices.h"
#include "gen-a/kernels/KernelPartsA.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace hl::genA {
namespace {

using test::KernelStateA;

// --- Areas ------------------------------------------------------------------------------------

std::array<int32_t, 4> Rec(const AREA_STRUCT_tag& a) {
    return {a.start, a.end, a.length, a.constant};
}

TEST(KernelFrame, DefaultLineAreasPutTheWholeLineInTheBody) {
    for (int32_t width : {100, 101}) {
        KernelStateA k(width, 10, 2);
        kern::build_line_area(k.st.get());
        const int32_t W = width + (width & 1);
        const std::array<std::array<int32_t, 4>, 5> want = {
            {{0, 0, 0, 1}, {0, 0, 0, 0}, {0, W, W, 1}, {W, W, 0, 0}, {W, W, 0, 1}}};
        for (int32_t a = 0; a < 5; ++a) {
            EXPECT_EQ(Rec(k.st->area[a]), want[size_t(a)]) << "width " << width << " area " << a;
        }
    }
}

// The clipping of the line's areas to a call, stated step by step: overlapping transitions cut
// at their even midpoint, the start and end areas found, odd lengths made even by moving the
// later areas on, ends clamped to the run's end, and no column left to an empty run.
int32_t ClipOracle(const AREA_STRUCT_tag* line, int32_t x, int32_t E, int32_t W,
                   AREA_STRUCT_tag* R) {
    AREA_STRUCT_tag A[5];
    std::copy(line, line + 5, A);
    if (A[3].start < A[1].end) {
        int32_t m = (A[3].start + A[1].end) / 2;
        if (m % 2 != 0) {
            m += 1;
        }
        A[1].end = A[3].start = m;
    }
    std::copy(A, A + 5, R);
    int32_t k = 0;
    for (; k < 5 && !(A[k].start <= x && x < A[k].end); ++k) {
    }
    if (k == 5) {
        if (x != W) {
            return 768;
        }
        for (int32_t i = 0; i < 5; ++i) {
            R[i].start = R[i].end = E;
        }
    } else {
        R[k].start = x;
        for (int32_t i = 0; i < k; ++i) {
            R[i].start = R[i].end = 0;
        }
    }
    for (k = 0; k < 5 && !(A[k].start < E && E <= A[k].end); ++k) {
    }
    if (k == 5) {
        if (E != 0) {
            return 768;
        }
        for (int32_t i = 0; i < 5; ++i) {
            R[i].start = R[i].end = 0;
        }
    } else {
        R[k].end = E;
        for (int32_t i = k + 1; i < 5; ++i) {
            R[i].start = R[i].end = 0;
        }
    }
    for (k = 0; k < 5; ++k) {
        if ((R[k].end - R[k].start) % 2 != 0) {
            R[k].end += 1;
            for (int32_t i = k + 1; i < 5; ++i) {
                if (R[i].start != R[i].end) {
                    R[i].start += 1;
                    R[i].end += 1;
                }
            }
        }
    }
    for (k = 0; k < 5; ++k) {
        R[k].end = std::min(R[k].end, E);
    }
    // A run with nothing left (x at or past its end) holds no column in any record; without
    // this, an x that opens a later area leaves the area before it spanning 0 to E.
    for (k = 0; x >= E && k < 5; ++k) {
        if (R[k].end > R[k].start) {
            R[k].start = R[k].end = E;
        }
    }
    return 0;
}

TEST(KernelFrame, SetRealHtAreaFollowsItsStepsForEveryRun) {
    struct Borders {
        int32_t width, lb, lt, rt, rb;
    };
    const Borders cases[] = {
        {40, 0, 0, 0, 0},   // the job road's areas
        {41, 3, 5, 7, 2},   // odd widths everywhere
        {40, 4, 20, 18, 4}, // overlapping transitions, even midpoint 22
        {40, 3, 20, 15, 3}, // overlapping transitions, odd midpoint 21 moved to 22
        {30, 10, 0, 0, 10}, // borders only
    };
    for (const Borders& b : cases) {
        KernelStateA k(b.width, 10, 2);
        COLOR_HT_STRUCT_tag& st = *k.st;
        st.h_border[BORDER_AREA][3] = b.lb;
        st.h_border[TRANSITION_AREA][3] = b.lt;
        st.h_border[TRANSITION_AREA][2] = b.rt;
        st.h_border[BORDER_AREA][2] = b.rb;
        kern::build_line_area(&st);
        const int32_t W = b.width + (b.width & 1);
        int32_t ok = 0;
        for (int32_t x = 0; x <= W; ++x) {
            for (int32_t e = x; e <= b.width; ++e) {
                st.run_x = uint32_t(x);
                st.run_pixels = uint32_t(e - x);
                AREA_STRUCT_tag got[5]{}, want[5]{};
                const int32_t rc = set_real_ht_area(&st, x, got);
                ASSERT_EQ(rc, ClipOracle(st.area, x, e, W, want)) << x << ".." << e;
                if (rc == 0) {
                    ++ok;
                    for (int32_t a = 0; a < 5; ++a) {
                        ASSERT_EQ(Rec(got[a]), Rec(want[a])) << x << ".." << e << " area " << a;
                    }
                }
            }
        }
        EXPECT_GT(ok, W); // not every run refused
    }
    // An empty run at the even line end succeeds with every area empty.
    KernelStateA k(40, 10, 2, 0);
    EXPECT_EQ(k.band(0, 40, 0), 0);
}

TEST(KernelFrame, ALineAtTheLastVerticalBoundIsRefusedUntouched) {
    KernelStateA k(32, 10, 2);
    k.inkInput([](int32_t) { return 200; });
    for (int32_t b = 3; b < 6; ++b) {
        k.st->v_border.zone[b] = k.st->v_border.blend[b] = 10;
    }
    for (auto& o : k.out) {
        std::fill(o.begin(), o.end(), uint8_t(0x5A));
    }
    EXPECT_EQ(k.band(10, 0, 32), pd::kStatusBadArgument);
    for (const auto& o : k.out) {
        for (uint8_t b : o) {
            ASSERT_EQ(b, 0x5A);
        }
    }
    EXPECT_EQ(k.band(8, 0, 32), 0);
}

// A line inside the upper vertical transition blends slot 2 of every table from the border
// table to the body table, all three thresholds of the two-bit tables.
TEST(KernelFrame, VerticalTransitionBlendsAllThreeThresholds) {
    KernelStateA k(32, 10, 2);
    for (auto& slot : k.st->smb) {
        slot[0][100] = {1000, 800, 400};
        slot[1][100] = {3000, 2000, 1000};
        slot[2][100] = {7, 7, 7};
    }
    V_BORDER_INFO_STRUCT_tag& v = k.st->v_border;
    v.blend[1] = v.zone[1] = 0;
    v.blend[2] = v.zone[2] = 64;
    k.inkInput([](int32_t) { return 100; });
    ASSERT_EQ(k.band(16, 0, 32), 0);
    // w = (64 - 16) x 32 / 64 = 24: (8 x body + 24 x border) / 32.
    for (const auto& slot : k.st->smb) {
        EXPECT_EQ(slot[2][100].s, (8 * 3000 + 24 * 1000) / 32);
        EXPECT_EQ(slot[2][100].m, (8 * 2000 + 24 * 800) / 32);
        EXPECT_EQ(slot[2][100].b, (8 * 1000 + 24 * 400) / 32);
    }
}

// --- Ordered dither of a ten-plane band ---------------------------------------------------------

// The input byte of each plane in ten-ink direct input.
constexpr int32_t kByteOfPlane[kPlanes] = {0, 2, 4, 5, 1, 3, 6, 7, 8, 9};

// Dot-size tables with three distinct cumulative rates.
void DitherTables(KernelStateA& k) {
    for (int32_t slot = 0; slot < kSmbSlots; ++slot) {
        for (int32_t v = 0; v < 256; ++v) {
            const SMB_STRUCT_tag e{std::min(4080, 16 * v + slot), 9 * v, 4 * v};
            k.st->smb[slot][0][v] = k.st->smb[slot][1][v] = e;
        }
    }
}

// Every pixel of a ten-plane ink-direct band with every plane dithered, stated on its own: the
// plane's mask index at the band's start moved by one cell per two columns, the sub-pixel's
// mask value read at +0, +2, +1, +3, the code by the three rates of its level, placed by the
// two-bit byte layout; the bytes after the run's end are 0. The same in dot modes 1x1 and 4x1.
TEST(KernelFrame, TenPlaneDitherMatchesEveryPixel) {
    struct Case {
        int32_t width, y, lines, mode;
    };
    for (const Case c : {Case{100, 6, 2, D_MODE1x1}, Case{64, 3, 2, D_MODE1x1},
                         Case{36, 0, 1, D_MODE1x1}, Case{100, 6, 2, D_MODE4x1},
                         Case{36, 0, 1, D_MODE4x1}}) {
        SCOPED_TRACE(testing::Message() << c.width << " wide, line " << c.y << ", " << c.lines
                                        << " lines, dot mode " << c.mode);
        KernelStateA k(c.width, 10, 2);
        k.st->dot_mode = c.mode;
        DitherTables(k);
        for (int32_t& a : k.st->algo) {
            a = HT_ALGO_DITHER;
        }
        std::mt19937 g(uint32_t(c.width + c.y));
        for (auto& l : k.in) {
            for (auto& b : l) {
                b = uint8_t(g() % 4 == 0 ? 0 : g() % 256);
            }
        }
        for (auto& o : k.out) {
            std::fill(o.begin(), o.end(), uint8_t(0xA5));
        }
        ASSERT_EQ(k.band(c.y, 0, c.width, 0, c.lines), 0);
        const COLOR_HT_STRUCT_tag& st = *k.st;
        const DITHER_MASK_OFFSEST_STRUCT_tag start =
            init_dither_mask_offset(st.dither_prop, 0, c.y);
        const int32_t wrap = 64 * 64 - 1;
        static constexpr int32_t kRead[4] = {0, 2, 1, 3};
        for (int32_t p = 0; p < kPlanes; ++p) {
            const size_t base = k.planeBytes() * size_t(p);
            for (int32_t x = 0; x < c.width; ++x) {
                const int32_t idx = (start.offset[p] + 4 * (x / 2 + 1)) & wrap;
                // With one line both lines are stored at line 0, line 0 last.
                const int32_t from = c.lines == 1 ? 1 : 2;
                for (int32_t l = 0; l < from; ++l) {
                    const int32_t j = 2 * l + (x & 1);
                    const int32_t v = k.in[size_t(l)][size_t(x) * 10 + size_t(kByteOfPlane[p])];
                    const SMB_STRUCT_tag& e = st.smb[HT_COLOR_ORDER[p]][1][v];
                    const int32_t m = k.mask[size_t(idx + kRead[j])];
                    const uint32_t want = e.b > m ? 3 : e.m > m ? 2 : e.s > m ? 1 : 0;
                    ASSERT_EQ(k.dot(l, p, x), want) << "plane " << p << " x " << x << " line " << l;
                }
            }
            // The last byte is written whole; the bytes behind it are not touched.
            const size_t used = size_t(c.width + 3) / 4;
            for (int32_t l = 0; l < c.lines; ++l) {
                EXPECT_EQ(k.out[size_t(l)][base + used], 0xA5) << "plane " << p;
            }
            if (c.lines == 1) {
                EXPECT_EQ(k.out[1][base], 0xA5) << "a one-line band writes no second line";
            }
        }
    }
}

// With every plane dithered the diffusion of the dot mode takes no part, so the two-bit 2x1 and
// 4x1 members of one plane count give the same bytes, band after band: ten and eight planes, RGB
// input in both conversion forms with a run starting on an odd pixel (a start cell), and
// ink-direct input; horizontal and vertical transitions on, so that blended tables are read.
TEST(KernelFrame, AllDitherBandsAreTheSameIn2x1And4x1) {
    struct Case {
        int32_t inks, input_type, inline_convert, run_x, start_bit;
    };
    const Case cases[] = {
        {10, 0, 0, 1, 1}, {10, 0, 1, 3, 3}, {8, 0, 0, 5, 1}, {8, 0, 1, 1, 1},
        {10, 10, 0, 0, 0}, {8, 9, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inks << " planes, input " << c.input_type
                                        << ", pre-twice " << c.inline_convert << ", run at "
                                        << c.run_x);
        constexpr int32_t kW = 120;
        auto bands = [&](int32_t mode, int32_t* dots) {
            KernelStateA k(kW, c.inks, 2, c.input_type);
            COLOR_HT_STRUCT_tag& st = *k.st;
            st.dot_mode = mode;
            st.inline_convert = c.inline_convert;
            st.h_border[BORDER_AREA][3] = 6;
            st.h_border[BORDER_AREA][2] = 8;
            st.h_border[TRANSITION_AREA][3] = 16;
            st.h_border[TRANSITION_AREA][2] = 20;
            const int32_t blend[6] = {0, 2, 8, 100, 120, 0};
            const int32_t zone[6] = {0, 2, 8, 100, 120, V_SIZE_MAX};
            std::memcpy(st.v_border.blend, blend, sizeof blend);
            std::memcpy(st.v_border.zone, zone, sizeof zone);
            DitherTables(k);
            for (auto& slot : st.smb) {
                for (int32_t v = 0; v < 256; ++v) {
                    slot[0][v] = {12 * v, 7 * v, 3 * v};
                }
            }
            for (int32_t& a : st.algo) {
                a = HT_ALGO_DITHER;
            }
            std::mt19937 g(uint32_t(c.inks * 31 + c.run_x));
            std::vector<uint8_t> all;
            for (int32_t y = 0; y < 12; y += 2) {
                for (auto& l : k.in) {
                    for (auto& b : l) {
                        b = uint8_t(g() % 5 == 0 ? 255 : g() % 256);
                    }
                }
                EXPECT_EQ(k.band(y, c.run_x, kW - c.run_x, c.start_bit), 0) << "line " << y;
                for (const auto& line : k.out) {
                    all.insert(all.end(), line.begin(), line.end());
                }
            }
            *dots = int32_t(std::count_if(all.begin(), all.end(), [](uint8_t b) { return b; }));
            return all;
        };
        int32_t dots2x1 = 0, dots4x1 = 0;
        EXPECT_EQ(bands(D_MODE2x1, &dots2x1), bands(D_MODE4x1, &dots4x1));
        EXPECT_GT(dots2x1, 200);
    }
}

// Halftoning one uniform band whole or as two calls split at an even column gives the same
// bytes (RGB input on grid nodes, so that no noise can move a level).
TEST(KernelFrame, AUniformBandSplitAtAnEvenColumnGivesTheSameBytes) {
    auto split = [](int32_t cut) {
        KernelStateA k(96, 10, 2, 0);
        DitherTables(k);
        for (int32_t& a : k.st->algo) {
            a = HT_ALGO_DITHER;
        }
        for (auto& l : k.in) {
            for (size_t i = 0; i < l.size(); ++i) {
                l[i] = i % 3 == 1 ? 0 : 255;
            }
        }
        COLOR_HT_STRUCT_tag& st = *k.st;
        const int32_t runs[2][2] = {{0, cut}, {cut, 96 - cut}};
        for (const auto& r : runs) {
            if (r[1] == 0) {
                continue;
            }
            const int32_t x = r[0];
            k.lines[0] = k.in[0].data() + size_t(x) * 3;
            k.lines[1] = k.in[1].data() + size_t(x) * 3;
            k.lines[2] = k.sel[0].data() + x;
            k.lines[3] = k.sel[1].data() + x;
            k.outs[0] = k.out[0].data() + x / 4;
            k.outs[1] = k.out[1].data() + x / 4;
            st.in_lines = k.lines;
            st.out_lines = k.outs;
            st.out_bytes = uint32_t(k.planeBytes());
            st.start_bit = x % 4;
            st.run_pixels = uint32_t(r[1]);
            st.run_x = uint32_t(x);
            st.in_line_num = 2;
            st.line_y = 4;
            std::memset(st.smb_cell, 0, sizeof st.smb_cell);
            EXPECT_EQ(run_color_kernel(&st), 0) << x;
        }
        return std::array<std::vector<uint8_t>, 2>{k.out[0], k.out[1]};
    };
    const auto whole = split(96);
    for (int32_t cut : {2, 16, 30, 64}) {
        EXPECT_EQ(split(cut), whole) << "split at " << cut;
    }
}

// Seven-ink direct input (type 8) in an eight-plane module: plane 7 has no ink of its own and
// gets none, whatever an earlier band left in its words; the input's planes are filled.
TEST(KernelFrame, SevenInkDirectInputLeavesNoStaleInkInPlaneSeven) {
    KernelStateA k(16, 8, 2, 8);
    COLOR_HT_STRUCT_tag& st = *k.st;
    for (int32_t p = 0; p < kPlanes; ++p) {
        std::fill(st.ink_line[p], st.ink_line[p] + 9, 0xDEADBEEFu);
    }
    k.inkInput([](int32_t b) { return 10 + b; }, 8);
    const uint8_t* lines[4] = {k.in[0].data(), k.in[1].data(), nullptr, nullptr};
    st.in_lines = lines;
    st.run_x = 0;
    st.run_pixels = 16;
    ASSERT_EQ(input_ink_direct(&st), 0);
    static constexpr int32_t kPlaneOfByte[7] = {0, 4, 1, 5, 2, 3, 6};
    for (int32_t c = 0; c < 8; ++c) {
        for (int32_t b = 0; b < 7; ++b) {
            EXPECT_EQ(st.ink_line[kPlaneOfByte[b]][c], uint32_t(10 + b) * 0x01010101u);
        }
        EXPECT_EQ(st.ink_line[7][c], 0u) << "cell " << c;
    }
    EXPECT_EQ(st.ink_line[7][8], 0xDEADBEEFu) << "nothing past the run";
}

// --- Start cell ---------------------------------------------------------------------------------

// A start cell inside the left transition, 10 columns past its start of a 64-column transition:
// weight 5 of 32, so slot 0's 100 and the body's 200 give (100 x 27 + 200 x 5) / 32 = 115.
TEST(KernelFrame, StartCellBlendsItsThresholdsAcrossTheTransition) {
    KernelStateA k(200, 10, 2, 0);
    COLOR_HT_STRUCT_tag& st = *k.st;
    st.h_border[BORDER_AREA][3] = 4;
    st.h_border[TRANSITION_AREA][3] = 64;
    for (auto& slot : st.smb) {
        for (int32_t v = 0; v < 256; ++v) {
            slot[0][v] = {100, 100, 100};
            slot[1][v] = {200, 200, 200};
        }
    }
    kern::build_line_area(&st);
    st.run_x = 14;
    st.run_pixels = 20;
    AREA_STRUCT_tag band[5];
    ASSERT_EQ(set_real_ht_area(&st, 14, band), 0);
    const uint8_t* in[4] = {k.in[0].data(), k.in[1].data(), k.sel[0].data(), k.sel[1].data()};
    kern::rgb2smb_2x2<10, 2>(&st, in, 0, 14, band, 1);
    for (int32_t p = 0; p < kPlanes; ++p) {
        for (const auto& row : st.smb_cell[HT_COLOR_ORDER[p]]) {
            for (const SMB_STRUCT_tag& t : row) {
                EXPECT_EQ(t.s, 115);
                EXPECT_EQ(t.m, 115);
                EXPECT_EQ(t.b, 115);
            }
        }
    }
}

// Phase 1 with every mask value below the big-dot rate: the start cell's big dots in columns 0
// and 1, column 0 then taken back from the output byte: (old AND 0xC0) OR 0x30 in every plane
// of both lines (the run's own cells are of level 0 and add nothing).
TEST(KernelFrame, PhaseOneStartCellByte) {
    for (const uint8_t old : {uint8_t(0x5A), uint8_t(0xFF), uint8_t(0x00)}) {
        KernelStateA k(64, 10, 2, 0);
        k.tables([](int32_t) { return SMB_STRUCT_tag{4080, 4080, 4080}; });
        for (int32_t& a : k.st->algo) {
            a = HT_ALGO_DITHER;
        }
        for (auto& o : k.out) {
            std::fill(o.begin(), o.end(), old);
        }
        ASSERT_EQ(k.band(0, 0, 7, 1), 0);
        for (int32_t p = 0; p < kPlanes; ++p) {
            for (int32_t l = 0; l < 2; ++l) {
                EXPECT_EQ(k.out[size_t(l)][k.planeBytes() * size_t(p)], (old & 0xC0) | 0x30)
                    << "plane " << p << " line " << l;
                EXPECT_EQ(k.out[size_t(l)][k.planeBytes() * size_t(p) + 1], 0);
            }
        }
    }
}

// --- Separation's tables -----------------------------------------------------------------------

// Tag 0x55 sends a pixel (an edge cell's) or a flat cell (by its upper-left pixel) to the first
// table, any other tag to the second; the inline form's flat cells always read the first.
TEST(KernelFrame, SeparationTagRouting) {
    struct Case {
        uint8_t tag;
        bool edge, inline_form;
        uint32_t level; // plane 0 of the first pixel: 4 x grid 50 from the first table, 0x77
    };
    const Case cases[] = {{0x55, false, false, 200}, {0x54, false, false, 0x77},
                          {0x54, false, true, 200},  {0x55, true, false, 200},
                          {0x56, true, false, 0x77}, {0x56, true, true, 0x77}};
    for (const Case& c : cases) {
        KernelStateA k(16, 10, 2, 0);
        COLOR_HT_STRUCT_tag& st = *k.st;
        std::vector<uint32_t> second(k.lut.size(), 0x77777777u);
        st.lut_3d[1] = second.data();
        // Level 200 sits on grid node 50 (3200 / 256 = 12.5 is not a node; set the map).
        st.level_to_grid[200] = 50 * 256;
        st.level_to_grid[20] = 5 * 256;
        for (int32_t l = 0; l < 2; ++l) {
            for (int32_t x = 0; x < 2; ++x) {
                const bool far = c.edge && l == 1;
                for (int32_t ch = 0; ch < 3; ++ch) {
                    k.in[size_t(l)][size_t(x) * 3 + size_t(ch)] = uint8_t(far ? 20 : 200);
                }
                k.sel[size_t(l)][size_t(x)] = c.tag;
            }
        }
        st.run_x = 0;
        st.run_pixels = 2;
        const uint8_t* in[4] = {k.in[0].data(), k.in[1].data(), k.sel[0].data(), k.sel[1].data()};
        const int32_t rc = c.inline_form
                               ? kern::rgb2_cmyk<10, kern::MinusOne::Reduce, true>(&st, 0, 0, in)
                               : kern::rgb2_cmyk<10, kern::MinusOne::Reduce, false>(&st, 0, 0, in);
        ASSERT_EQ(rc, 0);
        ASSERT_EQ(st.edge_flags[0] & 1, c.edge ? 1u : 0u);
        const uint32_t w = st.ink_line[0][0];
        EXPECT_EQ(c.edge ? w >> 24 : w, c.level)
            << "tag " << int(c.tag) << (c.inline_form ? " inline" : "") << std::hex << " " << w;
    }
}

} // namespace
} // namespace hl::genA
