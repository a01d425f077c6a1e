// The one-bit modules of generation A: the band driver at one bit per dot, error diffusion,
// ordered dither and dither then diffusion of one plane.
#include "gen-a/omvo/OmvoKernelsA.h"

#include "OmvoKernelRecordA.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace hl::genA {
namespace {

using omvotest::OmvoKernelRecordA;

struct Module {
    const char* name;
    OmvoKernelA kernel;
    int32_t mode; // 1 dot mode 1x1, 2 dot mode 2x1
    int32_t planes;
};
const Module kOneBit[] = {{"1x1 COLOR_8", omvo_2i_D_MODE1x1_COLOR_8, 1, 8},
                          {"1x1 COLOR_10", omvo_2i_D_MODE1x1_COLOR_10, 1, 10},
                          {"2x1 COLOR_8", omvo_2i_D_MODE2x1_COLOR_8, 2, 8},
                          {"2x1 COLOR_10", omvo_2i_D_MODE2x1_COLOR_10, 2, 10}};

// The inverse of 17 modulo 2^32 (Newton's steps from 17, which is its own inverse modulo 16).
constexpr uint32_t kInverse17 = [] {
    uint32_t v = 17;
    for (int i = 0; i < 5; ++i) {
        v *= 2 - 17 * v;
    }
    return v;
}();
static_assert(kInverse17 * 17u == 1u);

// The generator's state whose next word w makes the first refill of a call w x 17 - 1 =
// (bits << 16) | 0x1234: the first cell's random bits are `bits`. The generator's next word is
// ((s1 << 3) | (s0 >> 29)) ^ ((s3 << 1) | (s2 >> 31)), so s0 = s1 = 0 leaves w in s2, s3.
void nextCellBits(OMVO_HT_STRUCT_tag& h, uint32_t bits) {
    const uint32_t w = ((bits << 16 | 0x1234u) + 1u) * kInverse17;
    h.rand.s0 = 0;
    h.rand.s1 = 0;
    h.rand.s2 = (w & 1u) << 31;
    h.rand.s3 = w >> 1;
}

bool sameRand(const OMVO_MPS_RAND_STRUCT_tag& a, const OMVO_MPS_RAND_STRUCT_tag& b) {
    return a.s0 == b.s0 && a.s1 == b.s1 && a.s2 == b.s2 && a.s3 == b.s3;
}

// A record at one bit per dot, RGB input of gray pixels (every byte of a pixel its level, so its
// gray is the level), every plane dithered.
struct OneBitRecord : OmvoKernelRecordA {
    explicit OneBitRecord(int32_t w) : OmvoKernelRecordA(w) {
        ht->bit_per_dot = 1;
        for (int32_t l = 0; l < 2; ++l) {
            in[l].assign(3 * size_t(w), 0);
        }
        ht->input_kind = 0;
    }
    void grayPixel(int32_t line, int32_t x, int32_t level) {
        std::fill_n(in[size_t(line)].begin() + 3 * x, 3, uint8_t(level));
    }
    // Column c of plane p's error row (err_a).
    int32_t& errAt(int32_t p, int32_t c) { return ht->ebuf_row0[p][c]; }
    int32_t bit(int32_t p, int32_t l, int32_t q) const {
        return out[size_t(l)][size_t(p) * stride + size_t(q / 8)] >> (7 - q % 8) & 1;
    }
};

// Cells of one band, each on its own, worked out from the rules: the cell at page column x with
// the amounts f of pixels 0 to 3 (top left, top right, bottom left, bottom right), the threshold
// th at every sum, the random bits of the cell, the pixels the dither gave (dither then
// diffusion only) and the error at x + 1 before the band; want: the cell's dots and the error
// row from x - 11 to x + 16 after the call (the pending values stored at x and x + 1). Random
// lifts: 192 + 32 (R & 31); single dots at R & 3 when V > th + 4 (R & 15).
struct CellVector {
    int32_t mode;
    int32_t f[4];
    int32_t th;
    uint32_t bits;
    uint32_t held;
    bool dither_first;
    int32_t in1;
    uint32_t dots;
    int32_t err[28];
};
const CellVector kCellVectors[] = {
        // case 1, S 64 (far columns), k 0
        {1, {64, 0, 0, 0}, 0, 0x0010, 0x0, false, 0, 0x1,
         {0, 0, -126, 0, -251, 0, -251, 0, -502, 0, -502, -502, 0, 0,
          0, -251, 0, -251, 0, -251, 0, -126, 0, 0, 0, 0, 0, 0}},
        // case 1, S 65, k 1 (near)
        {1, {65, 0, 0, 0}, 0, 0x0011, 0x0, false, 0, 0x2,
         {0, 0, 0, 0, -251, 0, -251, 0, -502, 0, -502, -502, -251, 0,
          0, -251, 0, -251, 0, -251, 0, 0, 0, 0, 0, 0, 0, 0}},
        // case 1, S 128, k 0 (far)
        {1, {100, 28, 0, 0}, 0, 0x0010, 0x0, false, 0, 0x1,
         {0, 0, -124, 0, -247, 0, -247, 0, -494, 0, -494, -494, 0, 0,
          0, -247, 0, -247, 0, -247, 0, -124, 0, 0, 0, 0, 0, 0}},
        // case 1, S 129, k 2 (wide)
        {1, {100, 29, 0, 0}, 0, 0x0012, 0x0, false, 0, 0x4,
         {0, 0, 0, 0, 0, 0, -247, 0, -494, 0, -494, -494, -494, 0,
          0, -247, 0, -247, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // case 1, V equal to its limit: no dot
        {1, {300, 0, 0, 0}, 288, 0x0013, 0x0, false, 0, 0x0,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 75, 75, 0, 0,
          0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // case 1, S 384, k 3
        {1, {200, 184, 0, 0}, 0, 0x0013, 0x0, false, 0, 0x8,
         {0, 0, 0, 0, 0, 0, -231, 0, -462, 0, -462, -462, -462, 0,
          0, -231, 0, -231, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // case 2, S 385, k 1
        {1, {200, 185, 0, 0}, 0, 0x0011, 0x0, false, 0, 0x2,
         {0, 0, 0, 0, 0, 0, 0, 0, -231, 0, -462, -924, 0, 0,
          0, -462, 0, -231, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // case 2, S 576, k 2
        {1, {300, 276, 0, 0}, 0, 0x0012, 0x0, false, 0, 0x4,
         {0, 0, 0, 0, 0, 0, 0, 0, -219, 0, -438, -876, 0, 0,
          0, -438, 0, -219, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // case 2, S 577, k 2
        {1, {300, 277, 0, 0}, 0, 0x0012, 0x0, false, 0, 0x4,
         {0, 0, 0, 0, 0, 0, 0, 0, -219, 0, -438, -1095, 0, 0,
          0, -438, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // case 2, S 768, k 0
        {1, {400, 368, 0, 0}, 0, 0x0010, 0x0, false, 0, 0x1,
         {0, 0, 0, 0, 0, 0, 0, 0, -207, 0, -414, -828, 0, 0,
          0, -414, 0, -207, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // case 3, S 769
        {1, {400, 369, 0, 0}, 100, 0x0002, 0x0, false, 0, 0x1,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, -147, -244, -391, -538, 0,
          -244, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // case 3, S 1536
        {1, {1000, 536, 0, 0}, 300, 0x0004, 0x0, false, 0, 0x1,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, -116, -198, -314, -430, 0,
          -198, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // case 4, S 1537
        {1, {1000, 537, 0, 0}, 300, 0x0004, 0x0, false, 0, 0x1,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -641, -384, -256, 0,
          0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // case 4, S 3392
        {1, {2000, 1000, 392, 0}, 1500, 0x0016, 0x0, false, 0, 0x1,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -295, -102, -60, 0,
          0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // case 5, S 3393
        {1, {2000, 1000, 393, 0}, 1500, 0x0016, 0x0, false, 0, 0x1,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -72, -164, -212, 0,
          0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // full cell
        {1, {4080, 4080, 4080, 4080}, 0, 0x0005, 0x0, false, 0, 0xF,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
          0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // case 1, S 64, k 1
        {2, {64, 0, 0, 0}, 0, 0x0011, 0x0, false, 0, 0x2,
         {-251, 0, -251, 0, -251, 0, -251, 0, -251, 0, -251, -251, 0, 0,
          0, -251, 0, -251, 0, -251, 0, -251, 0, -251, 0, -251, 0, -251}},
        // case 1, S 65, k 1
        {2, {65, 0, 0, 0}, 0, 0x0011, 0x0, false, 0, 0x2,
         {-251, 0, -251, 0, -251, 0, -251, 0, -251, 0, -251, -251, -251, 0,
          0, -251, 0, -251, 0, -251, 0, -251, 0, -251, 0, 0, 0, 0}},
        // case 1, S 65, k 0
        {2, {65, 0, 0, 0}, 0, 0x0010, 0x0, false, 0, 0x1,
         {-251, 0, -251, 0, -251, 0, -251, 0, -251, 0, -251, -251, 0, 0,
          0, -251, 0, -251, 0, -251, 0, -251, 0, -251, 0, -251, 0, -251}},
        // case 1, S 129, k 3
        {2, {100, 29, 0, 0}, 0, 0x0013, 0x0, false, 0, 0x8,
         {0, 0, 0, 0, -247, 0, -494, 0, -247, 0, -494, -247, -247, 0,
          0, -494, 0, -247, 0, -247, 0, 0, 0, 0, 0, 0, 0, 0}},
        // case 1, S 129, k 0
        {2, {100, 29, 0, 0}, 0, 0x0010, 0x0, false, 0, 0x1,
         {-247, 0, -247, 0, -247, 0, -247, 0, -247, 0, -247, -247, -247, 0,
          0, -247, 0, -247, 0, -247, 0, -247, 0, -247, 0, 0, 0, 0}},
        // case 1, S 321, k 2
        {2, {300, 21, 0, 0}, 0, 0x0012, 0x0, false, 0, 0x4,
         {0, 0, 0, 0, 0, 0, -235, 0, -470, 0, -470, -470, 0, 0,
          0, -1880, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // case 1, S 575, k 0
        {2, {300, 275, 0, 0}, 0, 0x0010, 0x0, false, 0, 0x1,
         {0, 0, 0, 0, -220, 0, -439, 0, -220, 0, -439, -220, -220, 0,
          0, -439, 0, -220, 0, -220, 0, 0, 0, 0, 0, 0, 0, 0}},
        // case M, S 576
        {2, {300, 276, 0, 0}, 100, 0x0006, 0x0, false, 0, 0x1,
         {0, 0, 0, 0, 0, 0, 0, -154, 0, -154, -262, -262, -570, 0,
          -262, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // case M, S 832
        {2, {500, 332, 0, 0}, 100, 0x0006, 0x0, false, 0, 0x1,
         {0, 0, 0, 0, 0, 0, 0, -144, 0, -144, -246, -246, -533, 0,
          -246, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // case 3, S 833
        {2, {500, 333, 0, 0}, 100, 0x0006, 0x0, false, 0, 0x1,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, -144, -238, -382, -525, 0,
          -238, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // case 3, S 2560
        {2, {1500, 1060, 0, 0}, 400, 0x0001, 0x0, false, 0, 0x1,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, -78, -149, -227, -305, 0,
          -149, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // case 4, S 2561
        {2, {1500, 1061, 0, 0}, 400, 0x0001, 0x0, false, 0, 0x1,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -499, -264, -176, 0,
          0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // case 4, S 3072
        {2, {2000, 1072, 0, 0}, 400, 0x0003, 0x0, false, 0, 0x1,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -388, -192, -128, 0,
          0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // case 5, S 3073
        {2, {2000, 1073, 0, 0}, 400, 0x0003, 0x0, false, 0, 0x1,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -154, -281, -316, 0,
          0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // dither then diffusion: S 576 is case 1
        {2, {300, 276, 0, 0}, 0, 0x0012, 0x0, true, 0, 0x4,
         {0, 0, 0, 0, 0, 0, -219, 0, -438, 0, -438, -438, 0, 0,
          0, -1752, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // held dots at p0 and p2: V lowered once, k 1 placed
        {1, {200, 100, 0, 0}, -10000, 0x0011, 0x5, true, 0, 0x7,
         {0, 0, 0, 0, 0, 0, -492, 0, -983, 0, -983, -983, -983, 0,
          0, -492, 0, -492, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // held dot at the picked pixel k 2: no dot added
        {1, {200, 100, 0, 0}, -10000, 0x0012, 0x4, true, 0, 0x4,
         {0, 0, 0, 0, 0, 0, -492, 0, -983, 0, -983, -983, -983, 0,
          0, -492, 0, -492, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // case M, held p0 fails its limit: kept uncharged
        {2, {0, 600, 0, 0}, 100, 0x0006, 0x1, true, 5000, 0x7,
         {0, 0, 0, 0, 0, 0, 0, -463, 0, -463, -138, -138, -1063, 0,
          -138, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // case 3, held p1 charged without its test
        {1, {500, 400, 0, 0}, 100, 0x0002, 0x2, true, 0, 0x3,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, -269, -348, -617, -886, 0,
          -348, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // case 4, held p2 with (R & 2): the swapped shares
        {1, {2000, 1000, 392, 0}, 1500, 0x0016, 0x4, true, 0, 0x5,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1843, -990, -759, 0,
          0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
};

// Every cell vector through both input forms of its dot mode's eight-plane module: RGB input at
// column 20 (amounts and dither thresholds in rows 0 and 1 of the plane's one-bit table) and
// ink-direct input at column 0 (amounts in `b`, or in `s` with the dither threshold in `m`, of
// the normal row). The rest of the error row, its 30 spare words on either side included,
// stays 0.
TEST(OmvoOneBitA, SingleCellsAtEveryCaseBound) {
    for (const CellVector& v : kCellVectors) {
        for (const bool direct : {false, true}) {
            SCOPED_TRACE(testing::Message() << "dot mode " << v.mode << " amounts " << v.f[0] << " "
                                            << v.f[1] << " " << v.f[2] << " " << v.f[3] << " th "
                                            << v.th << (direct ? " direct" : " RGB"));
            OneBitRecord rec(64);
            OMVO_HT_STRUCT_tag& h = *rec.ht;
            const int32_t x = direct ? 0 : 20;
            const int32_t slot = kOmvoPlaneSlot[0];
            if (direct) {
                for (int32_t l = 0; l < 2; ++l) {
                    rec.in[l].assign(2 * 8 * 64, 0);
                    for (int32_t q = 0; q < 2; ++q) {
                        // Value 0 of a pixel feeds plane 0.
                        const int32_t level = 1000 + 2 * l + q;
                        rec.in[l][size_t(16 * q)] = uint8_t(level);
                        rec.in[l][size_t(16 * q + 1)] = uint8_t(level >> 8);
                    }
                }
                h.input_kind = genB::OMVO_INPUT_DIRECT;
            }
            for (int32_t q = 0; q < 4; ++q) {
                const int32_t dither = (v.held >> q & 1) != 0 ? 5000 : -1;
                if (direct) {
                    h.smb65535[slot][1][1000 + q] = {v.f[q], dither, v.f[q]};
                } else {
                    rec.grayPixel(q / 2, x + q % 2, 10 + q);
                    h.one_bit_thresh[slot][0][10 + q] = v.f[q];
                    h.one_bit_thresh[slot][1][10 + q] = dither;
                }
            }
            std::fill_n(h.thresh, 256, v.th);
            h.algo[0] = v.dither_first ? OMVO_HT_ALGO_DITHER_ED : OMVO_HT_ALGO_ED;
            nextCellBits(h, v.bits);
            rec.errAt(0, x + 1) = v.in1;
            const OmvoKernelA module = v.mode == 1 ? omvo_2i_D_MODE1x1_COLOR_8
                                                   : omvo_2i_D_MODE2x1_COLOR_8;
            ASSERT_EQ(rec.band(module, 0, 2, uint32_t(x), 2), 0);
            EXPECT_EQ(rec.out[0][0], (v.dots & 1) << 7 | (v.dots & 2) << 5);
            EXPECT_EQ(rec.out[1][0], (v.dots & 4) << 5 | (v.dots & 8) << 3);
            for (int32_t c = -30; c < 64 + 30; ++c) {
                const int32_t want = c >= x - 11 && c <= x + 16 ? v.err[c - x + 11] : 0;
                EXPECT_EQ(rec.errAt(0, c), want) << "column " << c;
            }
        }
    }
}

// Amounts above the dot unit (a table outside 0 to 4,080) make sums past 16,320; their
// threshold is the last of `ed_thresh`, never an entry past it: with the last threshold above
// every value and all others below, no pixel gets a dot, in either method and dot mode.
TEST(OmvoOneBitA, SumsPastAFullCellReadTheLastThreshold) {
    for (const Module& mod : {kOneBit[0], kOneBit[2]}) {
        for (const int32_t algo : {OMVO_HT_ALGO_ED, OMVO_HT_ALGO_DITHER_ED}) {
            SCOPED_TRACE(testing::Message() << mod.name << " method " << algo);
            OneBitRecord rec(64);
            OMVO_HT_STRUCT_tag& h = *rec.ht;
            for (int32_t x = 0; x < 64; ++x) {
                rec.grayPixel(0, x, 9);
                rec.grayPixel(1, x, 9);
            }
            h.one_bit_thresh[kOmvoPlaneSlot[0]][0][9] = 5000;
            h.one_bit_thresh[kOmvoPlaneSlot[0]][1][9] = -1;
            std::fill_n(h.thresh, 255, -1000000);
            h.thresh[255] = 1000000;
            h.algo[0] = algo;
            ASSERT_EQ(rec.band(mod.kernel, 0, 16, 0, 2), 0);
            EXPECT_EQ(rec.out[0][0], 0);
            EXPECT_EQ(rec.out[0][1], 0);
            EXPECT_EQ(rec.out[1][0], 0);
            EXPECT_EQ(rec.out[1][1], 0);
        }
    }
}

// The diffusions share the rule tables of generation B's error diffusion: the two-bit dot mode
// 1x1 rules and the one-bit dot mode 2x1 rules, and for dither then diffusion at dot mode 2x1
// the two-bit rules, whose single-dot cells end at 576.
TEST(OmvoOneBitA, RulesAreGenerationBsTables) {
    EXPECT_EQ((kOmvoRulesA<1, genB::OMVO_D_MODE1x1>), &genB::kOmvoRules1x1);
    EXPECT_EQ((kOmvoRulesA<1, genB::OMVO_D_MODE2x1>), &genB::kOmvoRules2x1OneBit);
    EXPECT_EQ(kOmvoDitherEdRulesA<genB::OMVO_D_MODE1x1>, &genB::kOmvoRules1x1);
    EXPECT_EQ(kOmvoDitherEdRulesA<genB::OMVO_D_MODE2x1>, &genB::kOmvoRules2x1);
}

// A run of empty cells under an incoming error of 64 in every column (x = 20 on): the first five
// (dot mode 2x1: seven) spread the error, 1x1 by quarters (t = V >> 2: E[x-2] = P0, E[x-1] = t,
// P0 = P2 + t, P2 = Ct = t, V = 128 + Ct), 2x1 by eighths (t = V >> 3, t3 = (V >> 2) + (V >> 3):
// E[x-1] = t3, Ct = t3, P0 = P2 + t); every cell after them clears its two columns, and the
// pending zeros are stored at the last cell. Columns after the band keep their 64.
TEST(OmvoOneBitA, ZeroRunsSpreadThenClear) {
    struct Case {
        const Module* mod;
        std::vector<int32_t> want; // columns 18 to 43
    };
    const Case kCases[] = {
        {&kOneBit[0], {0, 32, 32, 40, 72, 42, 82, 42, 84, 42, 0, 0, 0,
                       0, 0,  0,  0,  0,  0,  0,  0,  0,  0,  0, 0, 0}},
        {&kOneBit[2], {0, 48, 16, 66, 38, 72, 46, 75, 49, 75, 50, 75, 50,
                       75, 0, 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.mod->name);
        OneBitRecord rec(64);
        rec.ht->algo[0] = OMVO_HT_ALGO_ED;
        for (int32_t col = 20; col < 64; ++col) {
            rec.errAt(0, col) = 64;
        }
        ASSERT_EQ(rec.band(c.mod->kernel, 0, 24, 20, 2), 0);
        for (int32_t col = 18; col < 44; ++col) {
            EXPECT_EQ(rec.errAt(0, col), c.want[size_t(col - 18)]) << "column " << col;
        }
        for (int32_t col = 44; col < 64; ++col) {
            EXPECT_EQ(rec.errAt(0, col), 64) << "column " << col;
        }
    }
}

// Every diffused plane (error diffusion or dither then diffusion) draws exactly one word of the
// object's generator a band, also a band without cells and one whose only dot is the start
// cell's; dithered planes draw none. Error-row writes of a band of dense and light cells stay
// within the first cell's column - 9 to the last's + 10 (dot mode 2x1: - 11, + 16), which the
// sentinels around them show; a band without cells writes no entry.
TEST(OmvoOneBitA, OneDrawPerDiffusedPlaneAndErrorWithinItsColumns) {
    struct Case {
        uint8_t ed, dt; // bit p: plane p diffused, or dithered then diffused
        int32_t first_dot;
        uint32_t dots, x;
    };
    const Case kCases[] = {{0x00, 0x00, 0, 40, 20}, {0x01, 0x00, 0, 40, 20},
                           {0x11, 0x22, 0, 40, 20}, {0x0F, 0xF0, 3, 41, 21},
                           {0xFF, 0x00, 0, 0, 20},  {0x00, 0xFF, 1, 1, 21},
                           {0x81, 0x18, 7, 33, 31}};
    constexpr int32_t kSentinel = 1234567;
    for (const Module& mod : kOneBit) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(testing::Message() << mod.name << " ed " << int(c.ed) << " dt "
                                            << int(c.dt) << " first dot " << c.first_dot);
            OneBitRecord rec(96);
            OMVO_HT_STRUCT_tag& h = *rec.ht;
            int32_t draws = 0;
            for (int32_t p = 0; p < 8; ++p) {
                const bool ed = (c.ed >> p & 1) != 0, dt = (c.dt >> p & 1) != 0;
                h.algo[p] = ed   ? OMVO_HT_ALGO_ED
                            : dt ? OMVO_HT_ALGO_DITHER_ED
                                 : OMVO_HT_ALGO_DITHER;
                draws += ed || dt ? 1 : 0;
            }
            for (int32_t x = 0; x < 96; ++x) {
                rec.grayPixel(0, x, (x * 37) & 255);
                rec.grayPixel(1, x, (x * 91 + 50) & 255);
            }
            for (int32_t s = 0; s < kOmvoMaxPlanes; ++s) {
                for (int32_t l = 0; l < 256; ++l) {
                    h.one_bit_thresh[s][0][l] = l * 16;
                    h.one_bit_thresh[s][1][l] = l * 8 - 600;
                }
            }
            for (int32_t i = 0; i < 256; ++i) {
                h.thresh[i] = 1500 + 4 * i;
            }
            // The cells from the first full one: the start cell's column is passed over.
            const int32_t first = int32_t(c.x) + (c.first_dot % 2), end = int32_t(c.x + c.dots);
            const int32_t last = first + ((end - first - 1) & ~1);
            const int32_t lo = first - (mod.mode == 1 ? 9 : 11);
            const int32_t hi = last + (mod.mode == 1 ? 10 : 16);
            for (int32_t p = 0; p < 8; ++p) {
                for (int32_t col = -30; col < 96 + 30; ++col) {
                    rec.errAt(p, col) = col >= lo && col <= hi ? 0 : kSentinel;
                }
            }
            OMVO_MPS_RAND_STRUCT_tag want = h.rand;
            for (int32_t i = 0; i < draws; ++i) {
                pd::get_mps_rand_int32(&want);
            }
            ASSERT_EQ(rec.band(mod.kernel, c.first_dot, c.dots, c.x, 2), 0);
            EXPECT_TRUE(sameRand(h.rand, want));
            for (int32_t p = 0; p < 8; ++p) {
                for (int32_t col = -30; col < 96 + 30; ++col) {
                    if (end <= first) {
                        // A call without cells leaves the rows, columns 0 and 1 too.
                        ASSERT_EQ(rec.errAt(p, col), col >= lo && col <= hi ? 0 : kSentinel)
                            << "plane " << p << " col " << col;
                    } else if (col < lo || col > hi) {
                        ASSERT_EQ(rec.errAt(p, col), kSentinel) << "plane " << p << " col " << col;
                    }
                }
            }
        }
    }
}

// The band's last word with full cells (every pixel a dot): an odd tail clears the pixel after
// the band before the partial byte goes out; a tail of 31 with the word gone out full clears
// bit 0 of its last byte; a tail of 0 writes nothing after the full words. The pixels in front
// of the first dot keep the output's bits; the byte after the band keeps its own.
TEST(OmvoOneBitA, TailsOfTheLastWord) {
    struct Case {
        int32_t first_dot;
        uint32_t dots;
        std::vector<uint8_t> want; // both lines from the first byte
        uint8_t keep;              // bits of the first byte kept from the output
    };
    const Case kCases[] = {
        {0, 5, {0xF8}, 0x00},
        {0, 31, {0xFF, 0xFF, 0xFF, 0xFE}, 0x00},
        {0, 32, {0xFF, 0xFF, 0xFF, 0xFF}, 0x00},
        {2, 30, {0x3F, 0xFF, 0xFF, 0xFF}, 0xC0},
        {2, 35, {0x3F, 0xFF, 0xFF, 0xFF, 0xF8}, 0xC0},
    };
    for (const Module& mod : kOneBit) {
        for (const Case& c : kCases) {
            for (const int32_t algo : {OMVO_HT_ALGO_ED, OMVO_HT_ALGO_DITHER_ED}) {
                SCOPED_TRACE(testing::Message() << mod.name << " first dot " << c.first_dot
                                                << " dots " << c.dots << " method " << algo);
                OneBitRecord rec(64);
                OMVO_HT_STRUCT_tag& h = *rec.ht;
                for (int32_t x = 0; x < 64; ++x) {
                    rec.grayPixel(0, x, 200);
                    rec.grayPixel(1, x, 200);
                }
                h.one_bit_thresh[kOmvoPlaneSlot[0]][0][200] = 4080;
                h.one_bit_thresh[kOmvoPlaneSlot[0]][1][200] = -1;
                h.algo[0] = algo;
                const std::vector<uint8_t> before[2] = {rec.out[0], rec.out[1]};
                ASSERT_EQ(rec.band(mod.kernel, c.first_dot, c.dots, 0, 2), 0);
                for (size_t l = 0; l < 2; ++l) {
                    for (size_t i = 0; i < c.want.size(); ++i) {
                        const uint8_t keep = i == 0 ? c.keep : 0;
                        EXPECT_EQ(rec.out[l][i], (before[l][i] & keep) | c.want[i])
                            << "line " << l << " byte " << i;
                    }
                    EXPECT_EQ(rec.out[l][c.want.size()], before[l][c.want.size()]) << "line " << l;
                }
            }
        }
    }
}

// A dither threshold below every matrix value never gives a dot, and then dither then
// diffusion places the dots and leaves the error rows of error diffusion fed the same amounts
// (no cell of the band sums to 576, where dot mode 2x1 takes case 1 against case M).
TEST(OmvoOneBitA, DitherThatNeverFiresIsErrorDiffusion) {
    for (const Module& mod : kOneBit) {
        for (const bool direct : {false, true}) {
            SCOPED_TRACE(testing::Message() << mod.name << (direct ? " direct" : " RGB"));
            std::vector<uint8_t> out[2][2];
            std::vector<int32_t> err[2];
            for (const int32_t algo : {OMVO_HT_ALGO_ED, OMVO_HT_ALGO_DITHER_ED}) {
                OneBitRecord rec(128);
                OMVO_HT_STRUCT_tag& h = *rec.ht;
                if (direct) {
                    rec.directInput(128, 8);
                } else {
                    for (int32_t x = 0; x < 128; ++x) {
                        rec.grayPixel(0, x, (x * 37 + 11) & 255);
                        rec.grayPixel(1, x, (x * 53 + 3) & 255);
                    }
                }
                for (int32_t s = 0; s < kOmvoMaxPlanes; ++s) {
                    for (int32_t l = 0; l < 256; ++l) {
                        // Amounts of 16 l + 1 (4080 at 255): a cell sums to 16 k + j with j
                        // its levels below 255, so 576 would need four levels of 255.
                        h.one_bit_thresh[s][0][l] = 16 * l + (l == 255 ? 0 : 1);
                        h.one_bit_thresh[s][1][l] = -1;
                    }
                    for (int32_t r = 0; r < 3; ++r) {
                        for (int32_t l = 0; l < kOmvoDirectLevels; ++l) {
                            const int32_t amount = 16 * (l >> 8) + ((l >> 8) == 255 ? 0 : 1);
                            h.smb65535[s][r][l] = {amount, -1, amount};
                        }
                    }
                }
                for (int32_t i = 0; i < 256; ++i) {
                    h.thresh[i] = 1000 + 8 * i;
                }
                for (int32_t p = 0; p < 8; ++p) {
                    h.algo[p] = p % 3 == 1 ? OMVO_HT_ALGO_DITHER : algo;
                }
                ASSERT_EQ(rec.band(mod.kernel, 0, 120, 0, 2), 0);
                const size_t k = algo == OMVO_HT_ALGO_ED ? 0 : 1;
                out[k][0] = rec.out[0];
                out[k][1] = rec.out[1];
                err[k] = rec.err;
            }
            EXPECT_EQ(out[0][0], out[1][0]);
            EXPECT_EQ(out[0][1], out[1][1]);
            EXPECT_EQ(err[0], err[1]);
        }
    }
}

// The output of a band whose planes are all dithered, worked out pixel by pixel: the cells from
// the one holding the first dot, cell c at mask index offset + 4c (left column at i, i + 1 on
// lines 0 and 1, right column at i + 2, i + 3, wrapping), a dot where the mask value lies below
// the threshold of the pixel's level (RGB: row 0 of the plane's one-bit table; ink-direct: `b` of
// the normal row); the input pixel of a column: at full resolution its distance from the band's
// first dot (the first column of an odd start: pixel 0), magnified (even first dots) its
// position in the first byte's input-step pattern, which starts at the byte (step position 1
// or 2 for the first dot's cell) and moves on a pixel every magnify + 1 columns. Pixels in
// front of the band keep the output; the rest of the last byte is empty; ten-plane members
// clear planes 8 and 9 over (a + n + 7) / 8 bytes.
struct Band {
    int32_t first_dot;
    uint32_t dots, x, lines;
    int32_t magnify = 0;
    bool direct = false;
    uint32_t line_y = 0;
};
constexpr int32_t kValueOfPlane[10] = {0, 2, 4, 5, 1, 3, 6, 7, 8, 9};
// `direct_threshold(slot, column, level)`: the ink-direct threshold of a page column, by
// default `b` of the normal row.
using DirectThreshold = std::function<int32_t(int32_t slot, int32_t column, int32_t level)>;
std::vector<uint8_t> oneBitOracle(const OneBitRecord& rec, const std::vector<uint8_t>& before,
                                  const Band& b, int32_t planes, int32_t line,
                                  const DirectThreshold& direct_threshold = {}) {
    const OMVO_HT_STRUCT_tag& h = *rec.ht;
    std::vector<uint8_t> want = before;
    const int32_t a = b.first_dot, n = int32_t(b.dots);
    const int32_t bytes = (a + n + 7) / 8;
    const int32_t in_line = b.lines == 2 ? line : 0;
    for (int32_t p = 0; p < 8; ++p) {
        const int32_t off =
            genB::omvo_get_offset(int32_t(b.x), int32_t(b.line_y), 16, 16, h.dm.shift[p]);
        const int32_t slot = kOmvoPlaneSlot[p];
        uint8_t* row = want.data() + size_t(p) * rec.stride;
        for (int32_t q = a; q < 8 * bytes; ++q) {
            int32_t dot = 0;
            if (q < a + n) {
                const int32_t c = (q - (a & ~1)) / 2, right = (q - (a & ~1)) % 2;
                const int32_t m = rec.mask[size_t((off + 4 * c + 2 * right + line) & 255)];
                const int32_t px = b.magnify == 0 ? std::max(q - a, 0)
                                                  : q / (b.magnify + 1) - a / (b.magnify + 1);
                const size_t at = b.magnify == 0 ? b.x + size_t(px) : size_t(px);
                int32_t t = 0;
                if (b.direct) {
                    const uint8_t* v = rec.in[size_t(in_line)].data() +
                                       2 * (8 * at + size_t(kValueOfPlane[p]));
                    const int32_t level = std::min(v[0] | v[1] << 8, 65534);
                    t = direct_threshold ? direct_threshold(slot, int32_t(b.x) + q - a, level)
                                         : h.smb65535[slot][1][level].b;
                } else {
                    t = h.one_bit_thresh[slot][0][rec.in[size_t(in_line)][3 * at]];
                }
                dot = m < t ? 1 : 0;
            }
            uint8_t& byte = row[q / 8];
            const int32_t shift = 7 - q % 8;
            byte = uint8_t((byte & ~(1 << shift)) | dot << shift);
        }
    }
    if (planes == 10) {
        for (int32_t p = 8; p < 10; ++p) {
            std::fill_n(want.begin() + std::ptrdiff_t(size_t(p) * rec.stride), bytes, 0);
        }
    }
    return want;
}

// Every one-bit module, its planes dithered, against the oracle: first dot 3 and 7 at full
// resolution (the start cell dithered on row 0 of the one-bit table, the first full cell one
// column on, the methods from bit 4 and 8), first dot 4 at magnify 3 (no start cell, the input
// steps from position 2 of its row), one-line bands (line 0 stands), odd ends, ink-direct input
// of eight values, and a band that wraps the mask.
TEST(OmvoOneBitA, DriverMatchesThePerPixelOracle) {
    const Band kBands[] = {
        {0, 64, 0, 2},       {3, 20, 5, 2},       {7, 30, 9, 2},        {4, 33, 0, 2, 3},
        {4, 40, 0, 2, 1},    {0, 31, 0, 2},       {2, 14, 0, 1},        {5, 21, 3, 1},
        {1, 150, 40, 2},     {0, 40, 0, 2, 0, true}, {6, 34, 0, 1, 0, true}, {4, 40, 0, 2, 15},
    };
    for (const Module& mod : kOneBit) {
        for (const Band& b : kBands) {
            SCOPED_TRACE(testing::Message() << mod.name << " first dot " << b.first_dot << " dots "
                                            << b.dots << " x " << b.x << " lines " << b.lines
                                            << " magnify " << b.magnify);
            OneBitRecord rec(200);
            OMVO_HT_STRUCT_tag& h = *rec.ht;
            if (b.direct) {
                rec.directInput(200, 8);
            } else {
                for (int32_t x = 0; x < 200; ++x) {
                    rec.grayPixel(0, x, (x * 41 + 7) & 255);
                    rec.grayPixel(1, x, (x * 29 + 100) & 255);
                }
            }
            for (int32_t s = 0; s < kOmvoMaxPlanes; ++s) {
                for (int32_t l = 0; l < 256; ++l) {
                    h.one_bit_thresh[s][0][l] = (l * 16 + s * 400) % 4100;
                    // Row 1 is the dither-then-diffusion threshold: not read by ordered dither.
                    h.one_bit_thresh[s][1][l] = 5000;
                }
            }
            h.expand_mask = b.magnify;
            const std::vector<uint8_t> before[2] = {rec.out[0], rec.out[1]};
            ASSERT_EQ(rec.band(mod.kernel, b.first_dot, b.dots, b.x, b.lines), 0);
            EXPECT_EQ(rec.out[0], oneBitOracle(rec, before[0], b, mod.planes, 0));
            if (b.lines == 2) {
                EXPECT_EQ(rec.out[1], oneBitOracle(rec, before[1], b, mod.planes, 1));
            } else {
                EXPECT_EQ(rec.out[1], before[1]);
            }
        }
    }
}

// The start cell is dithered whatever the plane's method, on row 0 of the one-bit table: a
// diffused plane's pixel at an odd first dot equals the dithered plane's.
TEST(OmvoOneBitA, StartCellIsDitheredForDiffusedPlanes) {
    for (const Module& mod : kOneBit) {
        for (const int32_t a : {1, 3, 5, 7}) {
            SCOPED_TRACE(testing::Message() << mod.name << " first dot " << a);
            std::vector<uint8_t> got[3];
            for (const int32_t algo :
                 {OMVO_HT_ALGO_DITHER, OMVO_HT_ALGO_ED, OMVO_HT_ALGO_DITHER_ED}) {
                OneBitRecord rec(64);
                OMVO_HT_STRUCT_tag& h = *rec.ht;
                for (int32_t x = 0; x < 64; ++x) {
                    rec.grayPixel(0, x, (x * 41 + 7) & 255);
                    rec.grayPixel(1, x, (x * 29 + 100) & 255);
                }
                for (int32_t s = 0; s < kOmvoMaxPlanes; ++s) {
                    for (int32_t l = 0; l < 256; ++l) {
                        h.one_bit_thresh[s][0][l] = (l * 16 + s * 400) % 4100;
                        h.one_bit_thresh[s][1][l] = 2000;
                    }
                }
                for (int32_t p = 0; p < 8; ++p) {
                    h.algo[p] = algo;
                }
                ASSERT_EQ(rec.band(mod.kernel, a, 20, 6, 2), 0);
                got[algo] = {};
                for (int32_t p = 0; p < 8; ++p) {
                    for (int32_t l = 0; l < 2; ++l) {
                        got[algo].push_back(uint8_t(rec.bit(p, l, a)));
                    }
                }
            }
            EXPECT_EQ(got[OMVO_HT_ALGO_ED], got[OMVO_HT_ALGO_DITHER]);
            EXPECT_EQ(got[OMVO_HT_ALGO_DITHER_ED], got[OMVO_HT_ALGO_DITHER]);
        }
    }
}

// Ink-direct input across border and transition areas (line of 64: border 0-7, transition
// 8-15, body 16-47, transition 48-55, border 56-63), on a normal line (row 1) and in a vertical
// transition (row 2). Ordered dither reads `b` from row 0 in the borders and the band's row in
// the body, blended across each transition from its leading side's row to its trailing side's
// by the weight ((x - 8 or 48) x 32) / 8 of the cell's column x. Dither then diffusion with no
// amounts (`s` 0: every cell empty, so the dots are the dither's) reads `m` of row 0 in the
// leading border, the leading transition and the trailing border, and of the band's row in the
// body and the trailing transition, unblended.
TEST(OmvoOneBitA, InkDirectRowsByArea) {
    const auto areaOf = [](int32_t col) {
        return col < 8 ? 0 : col < 16 ? 1 : col < 48 ? 2 : col < 56 ? 3 : 4;
    };
    for (const Module& mod : kOneBit) {
        for (const int32_t line_y : {20, 5}) {
            for (const int32_t algo : {OMVO_HT_ALGO_DITHER, OMVO_HT_ALGO_DITHER_ED}) {
                SCOPED_TRACE(testing::Message()
                             << mod.name << " line " << line_y << " method " << algo);
                OneBitRecord rec(64);
                OMVO_HT_STRUCT_tag& h = *rec.ht;
                rec.directInput(64, 8);
                for (OMVO_RECTANGLE_STRUCT_tag& r : h.border) {
                    r.v[2] = r.v[3] = 8;
                }
                h.v_border.c[2] = h.v_border.v[2] = 10;
                h.v_border.c[3] = h.v_border.v[3] = 1000;
                const int32_t row = line_y < 10 ? 2 : 1;
                if (algo == OMVO_HT_ALGO_DITHER_ED) {
                    for (auto& slot : h.smb65535) {
                        for (auto& r : slot) {
                            for (OMVO_SMB_STRUCT_tag& e : r) {
                                e.s = 0;
                            }
                        }
                    }
                }
                for (int32_t p = 0; p < 8; ++p) {
                    h.algo[p] = algo;
                }
                const DirectThreshold threshold = [&h, row, algo, &areaOf](int32_t slot,
                                                                           int32_t col,
                                                                           int32_t level) {
                    const int32_t k = areaOf(col);
                    const int32_t from[5] = {0, 0, row, row, 0};
                    const int32_t to[5] = {0, row, row, 0, 0};
                    const auto& rows = h.smb65535[slot];
                    if (algo == OMVO_HT_ALGO_DITHER_ED) {
                        return rows[from[k]][level].m;
                    }
                    if (k != 1 && k != 3) {
                        return rows[from[k]][level].b;
                    }
                    const int32_t wt = ((col & ~1) - (k == 1 ? 8 : 48)) * 32 / 8;
                    return ((32 - wt) * rows[from[k]][level].b + wt * rows[to[k]][level].b) / 32;
                };
                const Band b{0, 64, 0, 2, 0, true, uint32_t(line_y)};
                const std::vector<uint8_t> before[2] = {rec.out[0], rec.out[1]};
                ASSERT_EQ(rec.band(mod.kernel, 0, 64, 0, 2, uint32_t(line_y)), 0);
                for (int32_t l = 0; l < 2; ++l) {
                    EXPECT_EQ(rec.out[size_t(l)],
                              oneBitOracle(rec, before[l], b, mod.planes, l, threshold))
                        << "line " << l;
                }
            }
        }
    }
}

// A one-line band writes both lines through one row, line 1 first: line 0's dots stand, as a
// two-line band with the same input on both lines places them on line 0, and the second
// output row is not touched; the error rows are the same.
TEST(OmvoOneBitA, OneLineBandKeepsLineZero) {
    for (const Module& mod : kOneBit) {
        for (const int32_t algo : {OMVO_HT_ALGO_ED, OMVO_HT_ALGO_DITHER_ED}) {
            SCOPED_TRACE(testing::Message() << mod.name << " method " << algo);
            std::vector<uint8_t> line0[2];
            std::vector<int32_t> err[2];
            for (const uint32_t lines : {1u, 2u}) {
                OneBitRecord rec(96);
                OMVO_HT_STRUCT_tag& h = *rec.ht;
                for (int32_t x = 0; x < 96; ++x) {
                    rec.grayPixel(0, x, (x * 37 + 11) & 255);
                    rec.grayPixel(1, x, (x * 37 + 11) & 255);
                }
                for (int32_t s = 0; s < kOmvoMaxPlanes; ++s) {
                    for (int32_t l = 0; l < 256; ++l) {
                        h.one_bit_thresh[s][0][l] = l * 16;
                        h.one_bit_thresh[s][1][l] = l * 8 - 600;
                    }
                }
                for (int32_t i = 0; i < 256; ++i) {
                    h.thresh[i] = 1500 + 4 * i;
                }
                for (int32_t p = 0; p < 8; ++p) {
                    h.algo[p] = algo;
                }
                const std::vector<uint8_t> before = rec.out[1];
                ASSERT_EQ(rec.band(mod.kernel, 3, 77, 9, lines), 0);
                if (lines == 1) {
                    EXPECT_EQ(rec.out[1], before);
                }
                line0[lines - 1] = rec.out[0];
                err[lines - 1] = rec.err;
            }
            EXPECT_EQ(line0[0], line0[1]);
            EXPECT_EQ(err[0], err[1]);
        }
    }
}

} // namespace
} // namespace hl::genA
