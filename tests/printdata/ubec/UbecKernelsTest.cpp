// The UBEC band kernels: which LUT byte feeds which ink, edges and sampling, the output kinds, the
// random sources across pages, and dot coverage against the ink level.
#include "ubec/UbecKernels.h"

#include "UbecFixture.h"

#include <memory>
#include <numeric>
#include <string>

namespace hl::ubec::test {
namespace {

using pd::kStatusBadArgument;
using pd::kStatusOk;

using KernelFn = int32_t (*)(UbecBand*);

struct KernelCase {
    std::string name;
    KernelFn fn;
    int32_t inks;
    int32_t entryBytes;
};
const KernelCase kKernels[] = {
    {"mono", ubec_halftone_mono, 1, 1}, {"4ink", ubec_halftone_4ink, 4, 4},
    {"6ink", ubec_halftone_6ink, 6, 8}, {"7ink", ubec_halftone_7ink, 7, 8},
    {"8ink", ubec_halftone_8ink, 8, 8},
};

// The buffers of one band of `width` dots on a 2-point grid (level_to_grid[v] = v, so every
// position stays within the two grid points). Pixels are RGB (grey for the mono kernel).
class Band {
public:
    Band(const UBEC_STRUCT_tag* u, UbecRandom* rand, int32_t width, int32_t entryBytes)
        : m_entryBytes(entryBytes) {
        const size_t pixels = 4 * static_cast<size_t>(width) + 8;
        image[0].assign(3 * pixels, 0);
        image[1].assign(3 * pixels, 0);
        tag[0].assign(pixels, 0x55);
        tag[1].assign(pixels, 0x55);
        lut1d.assign(2, 0);
        for (auto& l : lut3d) {
            l.assign(8 * static_cast<size_t>(entryBytes), 0);
        }
        for (uint32_t v = 0; v < 256; ++v) {
            grid[v] = v;
        }
        for (auto& t : inkTable) {
            for (uint32_t a = 0; a < 256; ++a) {
                t[a] = 256 * a; // the output level is the amount whatever the random byte
            }
        }
        const size_t pairs = static_cast<size_t>(width + 1) / 2;
        for (auto& p : pix) {
            p.assign(pairs, 0xDEADBEEF);
        }
        edges.assign(pairs / 32 + 2, 0xDEADBEEF);
        stride = (width + 3) / 4 + 1;
        out.assign(2 * 8 * static_cast<size_t>(stride), 0xEE);

        b = UbecBand{};
        b.x_start = 0;
        b.width = width;
        b.line_no = 0;
        b.lines = 2;
        b.output_kind = kUbecOutTwoBit;
        b.input_step_kind = 0;
        b.out_upper = out.data();
        b.out_lower = out.data() + 8 * stride;
        b.out_stride = stride;
        b.grid_num = 2;
        b.level_to_grid = grid;
        b.ink_level_tbl = inkTable;
        b.rand = rand;
        b.edge_buf = edges.data();
        b.ubec = u;
        refresh();
    }
    void refresh() {
        for (int32_t i = 0; i < 2; ++i) {
            b.in_image[i] = image[i].data();
            b.in_tag[i] = tag[i].data();
            b.lut_3d[i] = lut3d[i].data();
        }
        b.lut_1d = lut1d.data();
        for (int32_t p = 0; p < 8; ++p) {
            b.pix_buf[p] = pix[p].data();
        }
    }
    // Every LUT entry (both LUTs, or the grey LUT) the same bytes.
    void fillLut(int32_t lut, const std::vector<uint8_t>& entry) {
        for (size_t i = 0; i < lut3d[lut].size(); ++i) {
            lut3d[lut][i] = entry[i % static_cast<size_t>(m_entryBytes)];
        }
        if (lut == 0) {
            lut1d.assign(2, entry[0]);
        }
    }
    void setPixel(int32_t line, size_t p, std::array<uint8_t, 3> rgb, uint8_t t = 0x55) {
        if (m_entryBytes == 1) {
            image[line][p] = rgb[0];
        } else {
            std::copy(rgb.begin(), rgb.end(), image[line].begin() + 3 * static_cast<long>(p));
        }
        tag[line][p] = t;
    }
    std::vector<uint8_t> image[2], tag[2], lut1d, lut3d[2], out;
    uint32_t grid[256];
    uint32_t inkTable[8][256];
    std::vector<uint32_t> pix[8], edges;
    int32_t stride;
    UbecBand b;

private:
    int32_t m_entryBytes;
};

class UbecKernel : public UbecRecord {
protected:
    // Eight ink slots on one three-size table (A0 = 16 L, A1 = 8 L, A2 = 4 L) over a 16 x 4 mask
    // of distinct thresholds.
    void SetUp() override {
        UbecRecord::SetUp();
        std::vector<uint16_t> rows(64);
        for (int32_t i = 0; i < 64; ++i) {
            rows[i] = static_cast<uint16_t>(((i * 37) % 64) * 63 + 20);
        }
        res::UbecMaskRes m;
        m.mask_width = 16;
        m.mask_height = 4;
        m.values = res::UbecValuesFromMask(rows, 16, 4, 4, 2);
        ASSERT_EQ(ReadMask(m), kStatusOk);
        ASSERT_EQ(ReadOffsets(ZeroOffsets(8)), kStatusOk);
        const auto sizes =
            SizeTable(3, [](int32_t k, int32_t l) { return k < 3 ? (16 >> k) * l : 0; });
        ASSERT_EQ(Initialize({sizes}, std::vector<int32_t>(8, 0)), kStatusOk);
        init_halftone_rand(&rand);
    }
    UbecRandom rand{};
};

// Entry bytes 10, 20, ... in memory order; ink slot k's pixel words go to plane (slot 1 -> 0,
// 2 -> 1, 3 -> 2, 0 -> 3, k -> k from 4 on) and carry the byte the slot table names.
TEST_F(UbecKernel, EntryBytesFeedTheirSlots) {
    struct Case {
        KernelFn fn;
        int32_t entryBytes;
        std::vector<uint32_t> planes; // the level of each plane's pixel words
    };
    const Case cases[] = {
        // slot 0 <- byte 0, slot 1 <- byte 3, slot 2 <- byte 2, slot 3 <- byte 1
        {ubec_halftone_4ink, 4, {40, 30, 20, 10}},
        // slots 0..5 <- bytes 7, 3, 1, 6, 2, 0 (bytes 4 and 5 unread)
        {ubec_halftone_6ink, 8, {40, 20, 70, 80, 30, 10}},
        {ubec_halftone_7ink, 8, {40, 20, 70, 80, 30, 10, 60}},
        {ubec_halftone_8ink, 8, {40, 20, 70, 80, 30, 10, 60, 50}},
    };
    for (const Case& c : cases) {
        Band band(rec.get(), &rand, 8, c.entryBytes);
        band.fillLut(0, {10, 20, 30, 40, 50, 60, 70, 80});
        ASSERT_EQ(c.fn(&band.b), kStatusOk) << c.planes.size();
        for (size_t p = 0; p < c.planes.size(); ++p) {
            EXPECT_EQ(band.pix[p], std::vector<uint32_t>(4, c.planes[p]))
                << c.planes.size() << " inks, plane " << p;
        }
    }
}

TEST_F(UbecKernel, MonoWordsGoToBufferThree) {
    Band band(rec.get(), &rand, 8, 1);
    band.fillLut(0, {77});
    ASSERT_EQ(ubec_halftone_mono(&band.b), kStatusOk);
    EXPECT_EQ(band.pix[3], std::vector<uint32_t>(4, 77));
}

// A table value above 0xFEFF is 255 whatever the random byte; below, the byte only rounds.
TEST_F(UbecKernel, TableValuesAboveFEFFGiveFullLevel) {
    struct Case {
        uint32_t value;
        uint32_t level;
    };
    for (const Case c :
         {Case{0xFF00, 255}, Case{0xFFFFFF, 255}, Case{0xFE00, 254}, Case{0x0000, 0}}) {
        Band band(rec.get(), &rand, 8, 8);
        band.fillLut(0, {9, 9, 9, 9, 9, 9, 9, 9});
        for (auto& t : band.inkTable) {
            t[9] = c.value;
        }
        ASSERT_EQ(ubec_halftone_8ink(&band.b), kStatusOk);
        EXPECT_EQ(band.pix[0], std::vector<uint32_t>(4, c.level)) << std::hex << c.value;
    }
}

// Pairs of step 2 (two pixels each): which become edges. Channel differences of 25 stay flat.
TEST_F(UbecKernel, EdgesNeedOneChannelBeyondTwentyFive) {
    struct Case {
        std::string name;
        std::array<uint8_t, 3> ul, ur, ll, lr;
        std::array<uint8_t, 4> tags;
        bool edge;
    };
    const std::vector<Case> cases = {
        {"equal, mixed tags",
         {50, 60, 70},
         {50, 60, 70},
         {50, 60, 70},
         {50, 60, 70},
         {0x55, 1, 2, 3},
         false},
        {"25 apart",
         {50, 60, 70},
         {75, 60, 70},
         {50, 35, 70},
         {50, 60, 95},
         {0x55, 0x55, 0x55, 0x55},
         false},
        {"UL - LR 26 in blue",
         {50, 60, 96},
         {50, 60, 70},
         {50, 60, 70},
         {50, 60, 70},
         {0x55, 0x55, 0x55, 0x55},
         true},
        {"UR - UL 26 in green",
         {50, 60, 70},
         {50, 86, 70},
         {50, 86, 70},
         {50, 86, 70},
         {0x55, 0x55, 0x55, 0x55},
         true},
        {"UR - LL -26 in red",
         {30, 60, 70},
         {30, 60, 70},
         {56, 60, 70},
         {30, 60, 70},
         {0x55, 0x55, 0x55, 0x55},
         true},
    };
    for (const Case& c : cases) {
        Band band(rec.get(), &rand, 4, 8);
        for (size_t pair = 0; pair < 2; ++pair) {
            band.setPixel(0, 2 * pair, c.ul, c.tags[0]);
            band.setPixel(0, 2 * pair + 1, c.ur, c.tags[1]);
            band.setPixel(1, 2 * pair, c.ll, c.tags[2]);
            band.setPixel(1, 2 * pair + 1, c.lr, c.tags[3]);
        }
        ASSERT_EQ(ubec_halftone_8ink(&band.b), kStatusOk) << c.name;
        EXPECT_EQ(band.edges[0], c.edge ? 3u : 0u) << c.name;
    }
}

// Smoothing of flat pairs. The grid positions put channel values below 128 on grid point 0 and
// the rest on point 1 whatever the noise (at most 126), and the LUT gives amount 10 at entry 0 and
// 90 elsewhere; a smoothed amount is (previous + own + b1) >> 1, which is 50 after 10 and 90
// and 70 after 50 and 90 whatever the bit.
TEST_F(UbecKernel, FlatPairsSmoothWithTheirFlatNeighbour) {
    struct Pair {
        std::array<uint8_t, 3> rgb;
        bool edge = false; // the pair's right pixels at R 200
        uint8_t tag = 0x55;
    };
    struct Case {
        std::string name;
        KernelFn fn;
        bool twoLuts; // LUT 1 a second copy, so the two LUTs differ
        std::vector<Pair> pairs;
        std::vector<uint32_t> plane0; // flat pairs only
    };
    const std::vector<Case> cases = {
        {"first pair", ubec_halftone_8ink, false, {{{130, 0, 0}}}, {90}},
        {"neighbours",
         ubec_halftone_8ink,
         false,
         {{{124, 0, 0}}, {{130, 0, 0}}, {{130, 0, 0}}},
         {10, 50, 70}},
        {"after an edge",
         ubec_halftone_8ink,
         false,
         {{{124, 0, 0}}, {{124, 0, 0}, true}, {{130, 0, 0}}},
         {10, 0, 90}},
        {"red 30 apart", ubec_halftone_8ink, false, {{{100, 0, 0}}, {{130, 0, 0}}}, {10, 90}},
        {"blue 20 apart", ubec_halftone_8ink, false, {{{0, 0, 120}}, {{0, 0, 140}}}, {10, 50}},
        {"blue 21 apart", ubec_halftone_8ink, false, {{{0, 0, 119}}, {{0, 0, 140}}}, {10, 90}},
        {"tag changes, one LUT",
         ubec_halftone_8ink,
         false,
         {{{124, 0, 0}, false, 0x55}, {{130, 0, 0}, false, 1}},
         {10, 50}},
        {"tag changes, two LUTs",
         ubec_halftone_8ink,
         true,
         {{{124, 0, 0}, false, 0x55}, {{130, 0, 0}, false, 1}},
         {10, 90}},
        {"same tag, two LUTs",
         ubec_halftone_8ink,
         true,
         {{{124, 0, 0}, false, 1}, {{130, 0, 0}, false, 1}},
         {10, 50}},
        {"six inks, two LUTs",
         ubec_halftone_6ink,
         true,
         {{{124, 0, 0}, false, 0x55}, {{130, 0, 0}, false, 1}},
         {10, 50}},
        {"four inks, tag not 0",
         ubec_halftone_4ink,
         true,
         {{{124, 0, 0}, false, 1}, {{130, 0, 0}, false, 1}},
         {10, 90}},
        {"four inks, tag 0",
         ubec_halftone_4ink,
         true,
         {{{124, 0, 0}, false, 0}, {{130, 0, 0}, false, 0}},
         {10, 50}},
    };
    for (const Case& c : cases) {
        const int32_t bytes = c.fn == ubec_halftone_4ink ? 4 : 8;
        Band band(rec.get(), &rand, 2 * static_cast<int32_t>(c.pairs.size()), bytes);
        for (uint32_t v = 0; v < 256; ++v) {
            band.grid[v] = v < 128 ? 0 : 256;
        }
        for (int32_t l = 0; l < 2; ++l) {
            band.lut3d[l].assign(8 * static_cast<size_t>(bytes), 90);
            std::fill_n(band.lut3d[l].begin(), bytes, 10);
        }
        if (!c.twoLuts) {
            band.lut3d[1].clear();
        }
        for (size_t k = 0; k < c.pairs.size(); ++k) {
            const Pair& p = c.pairs[k];
            const std::array<uint8_t, 3> right = p.edge ? std::array<uint8_t, 3>{200, 0, 0} : p.rgb;
            for (int32_t l = 0; l < 2; ++l) {
                band.setPixel(l, 2 * k, p.rgb, p.tag);
                band.setPixel(l, 2 * k + 1, right, p.tag);
            }
        }
        band.refresh();
        if (!c.twoLuts) {
            band.b.lut_3d[1] = band.b.lut_3d[0];
        }
        ASSERT_EQ(c.fn(&band.b), kStatusOk) << c.name;
        for (size_t k = 0; k < c.pairs.size(); ++k) {
            if (!c.pairs[k].edge) {
                EXPECT_EQ(band.pix[0][k], c.plane0[k]) << c.name << ", pair " << k;
            }
        }
    }
}

// Ink-direct input on each kernel's own input kind: its code ends the band before any output; on
// success the words it filled are halftoned. The mono kernel has no such kind.
TEST_F(UbecKernel, InkDirectInputReplacesTheSeparation) {
    struct Case {
        int32_t kernel; // index into kKernels
        int32_t inputKind;
        int32_t directResult;
        int32_t result;
        bool called;
    };
    const Case cases[] = {
        {1, 4, 768, 768, true},        {2, 6, 768, 768, true},     {3, 8, 768, 768, true},
        {4, 9, 768, 768, true},        {4, 9, 0, kStatusOk, true}, {4, 4, 0, kStatusOk, false},
        {0, 4, 768, kStatusOk, false},
    };
    static bool called = false;
    static int32_t directResult = 0;
    for (const Case& c : cases) {
        const KernelCase& k = kKernels[c.kernel];
        Band band(rec.get(), &rand, 8, k.entryBytes);
        band.b.input_kind = c.inputKind;
        called = false;
        directResult = c.directResult;
        band.b.ink_direct = [](UbecBand* b) {
            called = true;
            for (auto* p : b->pix_buf) {
                std::fill_n(p, 4, 255u); // flat words at level 255
            }
            std::fill_n(b->edge_buf, 1, 0u);
            return directResult;
        };
        EXPECT_EQ(k.fn(&band.b), c.result) << k.name << " kind " << c.inputKind;
        EXPECT_EQ(called, c.called) << k.name << " kind " << c.inputKind;
        // Level 255 dots every cell; the separated black input dots none.
        const bool written = band.out[0] != 0xEE && band.out[0] != 0;
        EXPECT_EQ(written, c.called && c.result == kStatusOk) << k.name << " kind " << c.inputKind;
    }
}

// 35 edge pairs: one full flag word, then a partial one of three bits.
TEST_F(UbecKernel, PartialFlagWordIsStored) {
    Band band(rec.get(), &rand, 70, 8);
    for (size_t p = 0; p < 70; ++p) {
        band.setPixel(0, p, {static_cast<uint8_t>(p % 2 == 0 ? 0 : 200), 0, 0});
    }
    ASSERT_EQ(ubec_halftone_8ink(&band.b), kStatusOk);
    EXPECT_EQ(band.edges[0], 0xFFFFFFFFu);
    EXPECT_EQ(band.edges[1], 0x7u);
}

// Four pixels per pair: of two pixels with equal weighted sums (4 R + 8 G + B) the left one is
// taken with its tag. Left tag 0x55 selects LUT 0 (amount 10), the right pixel's LUT 1 (90).
TEST_F(UbecKernel, FourPixelStepTakesTheLeftOnATie) {
    Band band(rec.get(), &rand, 2, 8);
    band.b.input_step_kind = kUbecStepFourPixels;
    band.fillLut(0, std::vector<uint8_t>(8, 10));
    band.fillLut(1, std::vector<uint8_t>(8, 90));
    for (int32_t line = 0; line < 2; ++line) {
        band.setPixel(line, 0, {2, 0, 0}, 0x55); // weight 8
        band.setPixel(line, 1, {0, 1, 0}, 0x01); // weight 8
        band.setPixel(line, 2, {2, 0, 0}, 0x55);
        band.setPixel(line, 3, {0, 1, 0}, 0x01);
    }
    ASSERT_EQ(ubec_halftone_8ink(&band.b), kStatusOk);
    EXPECT_EQ(band.pix[0][0], 10u);
}

// Output kinds: the five-size kind belongs to the four-ink kernel, and the mono kernel takes it as
// the two-bit kind; other kernels refuse it after building their pixel words, leaving the planes.
TEST_F(UbecKernel, OutputKindsEachKernelServes) {
    struct Case {
        int32_t kernel; // index into kKernels
        int32_t kind;
        int32_t result;
    };
    const Case cases[] = {
        {0, 34, kStatusOk},          {1, 34, kStatusOk},          {2, 34, kStatusBadArgument},
        {3, 34, kStatusBadArgument}, {4, 34, kStatusBadArgument}, {4, 3, kStatusBadArgument},
        {0, 1, kStatusOk},           {4, 1, kStatusOk},
    };
    for (const Case& c : cases) {
        const KernelCase& k = kKernels[c.kernel];
        Band band(rec.get(), &rand, 8, k.entryBytes);
        band.fillLut(0, std::vector<uint8_t>(8, 255));
        band.b.output_kind = c.kind;
        EXPECT_EQ(k.fn(&band.b), c.result) << k.name << " kind " << c.kind;
        const bool untouched =
            std::all_of(band.out.begin(), band.out.end(), [](uint8_t v) { return v == 0xEE; });
        EXPECT_EQ(untouched, c.result != kStatusOk) << k.name << " kind " << c.kind;
        EXPECT_NE(band.pix[k.inks == 1 ? 3 : 0][0], 0xDEADBEEFu) << k.name << " kind " << c.kind;
    }
}

// The mono kernel at kind 34 writes the same plane as at kind 2.
TEST_F(UbecKernel, MonoTakesFiveSizeKindAsTwoBit) {
    std::vector<uint8_t> outs[2];
    const int32_t kinds[2] = {kUbecOutTwoBit, kUbecOutFiveSizes};
    for (int32_t i = 0; i < 2; ++i) {
        init_halftone_rand(&rand);
        Band band(rec.get(), &rand, 16, 1);
        band.fillLut(0, {120});
        band.b.output_kind = kinds[i];
        ASSERT_EQ(ubec_halftone_mono(&band.b), kStatusOk);
        outs[i] = band.out;
    }
    EXPECT_EQ(outs[0], outs[1]);
    EXPECT_NE(outs[0][0], 0xEE);
}

// Every kernel in two steps, at each output kind: the pixel step gives the whole kernel's result
// and writes no output; its planes, run last to first, then give the whole kernel's bytes, and
// the random state has moved on as far. A ramp with a sharp step makes both edge and flat pairs.
TEST_F(UbecKernel, TwoStepsGiveTheWholeKernelsBytes) {
    for (const KernelCase& k : kKernels) {
        for (const int32_t kind : {kUbecOutOneBit, kUbecOutTwoBit, kUbecOutFiveSizes}) {
            SCOPED_TRACE(k.name + " kind " + std::to_string(kind));
            auto band = [&](UbecRandom* r) {
                auto b = std::make_unique<Band>(rec.get(), r, 48, k.entryBytes);
                b->fillLut(0, {40, 60, 80, 100, 120, 140, 160, 180});
                b->fillLut(1, {40, 60, 80, 100, 120, 140, 160, 180});
                for (auto& t : b->inkTable) {
                    for (uint32_t a = 0; a < 256; ++a) {
                        t[a] = 256 * a + 128;
                    }
                }
                for (size_t p = 0; p < 48; ++p) {
                    const auto v = static_cast<uint8_t>(p < 24 ? p * 3 : 200 + p);
                    b->setPixel(0, p, {v, 128, 64});
                    b->setPixel(1, p, {static_cast<uint8_t>(v + 1), 128, 64});
                }
                b->b.output_kind = kind;
                b->b.line_no = 2;
                return b;
            };
            UbecRandom wholeRand = rand;
            UbecRandom splitRand = rand;
            auto whole = band(&wholeRand);
            auto split = band(&splitRand);
            const int32_t want = k.fn(&whole->b);
            const auto untouched = split->out;
            ASSERT_EQ(ubec_band_pixels(k.inks, &split->b), want);
            EXPECT_EQ(split->out, untouched);
            EXPECT_EQ(splitRand.rand_word[0], wholeRand.rand_word[0]);
            EXPECT_EQ(splitRand.rand_word[1], wholeRand.rand_word[1]);
            EXPECT_EQ(splitRand.rand_bits[0], wholeRand.rand_bits[0]);
            EXPECT_EQ(splitRand.rand_bits[1], wholeRand.rand_bits[1]);
            EXPECT_EQ(init_rand_num(&splitRand.mt), init_rand_num(&wholeRand.mt));
            if (want != kStatusOk) {
                continue;
            }
            for (int32_t p = k.inks - 1; p >= 0; --p) {
                ubec_band_plane(k.inks, &split->b, p);
            }
            EXPECT_EQ(split->out, whole->out);
            EXPECT_NE(split->out, untouched);
        }
    }
}

// A page of bands at levels that the random bytes round up or down: after the page-end reseed the
// next page is the same; without it, it is not.
TEST_F(UbecKernel, PageEndReseedRepeatsThePage) {
    auto page = [&]() {
        std::vector<uint8_t> all;
        for (int32_t line = 0; line < 8; line += 2) {
            Band band(rec.get(), &rand, 64, 8);
            band.fillLut(0, {100, 110, 120, 130, 140, 150, 160, 170});
            band.fillLut(1, {101, 111, 121, 131, 141, 151, 161, 171});
            for (auto& t : band.inkTable) {
                for (uint32_t a = 0; a < 256; ++a) {
                    t[a] = 256 * a + 128;
                }
            }
            for (size_t p = 0; p < 64; ++p) {
                band.setPixel(0, p, {static_cast<uint8_t>(p * 4), 128, 64});
                band.setPixel(1, p, {static_cast<uint8_t>(p * 4 + 1), 128, 64});
            }
            band.b.line_no = line;
            EXPECT_EQ(ubec_halftone_8ink(&band.b), kStatusOk);
            all.insert(all.end(), band.out.begin(), band.out.end());
        }
        return all;
    };
    const auto first = page();
    const auto unseeded = page();
    init_halftone_rand(&rand);
    const auto reseeded = page();
    EXPECT_EQ(reseeded, first);
    EXPECT_NE(unseeded, first);
}

// Dots of a flat band (two-bit codes summed) for every ink amount: never fewer at a higher
// amount, none at 0, and at 255 a dot in every cell (every threshold, at most 63 x 63 + 20, lies
// below A0 = 4080).
TEST_F(UbecKernel, CoverageGrowsWithTheInkLevel) {
    int32_t dotted = 0;
    auto dots = [&](uint8_t amount) {
        dotted = 0;
        Band band(rec.get(), &rand, 64, 8);
        band.fillLut(0, std::vector<uint8_t>(8, amount));
        EXPECT_EQ(ubec_halftone_8ink(&band.b), kStatusOk);
        int32_t sum = 0;
        for (int32_t line = 0; line < 2; ++line) {
            const uint8_t* plane = band.out.data() + line * 8 * band.stride; // plane 0
            for (int32_t i = 0; i < 16; ++i) {
                for (int32_t d = 0; d < 4; ++d) {
                    sum += (plane[i] >> (2 * d)) & 3;
                    dotted += ((plane[i] >> (2 * d)) & 3) != 0 ? 1 : 0;
                }
            }
        }
        return sum;
    };
    int32_t last = dots(0);
    EXPECT_EQ(last, 0);
    for (int32_t a = 1; a < 256; ++a) {
        const int32_t now = dots(static_cast<uint8_t>(a));
        EXPECT_GE(now, last) << "amount " << a;
        last = now;
    }
    EXPECT_EQ(dotted, 128);
}

// Which input each kernel takes as ink-direct input and which pixel buffer each of its planes
// reads: channel k of ink-direct input is buffer k and prints on plane k; the grey kernel's one
// plane reads the buffer of slot 0.
TEST(UbecSplitRows, InkDirectInputAndThePlanesBuffers) {
    struct Case {
        int32_t inks, inkDirectKind;
        std::vector<int32_t> buffers; // of planes 0, 1, ...
    };
    const Case cases[] = {
        {1, -1, {kUbecSlotBuffer[0]}},
        {4, 4, {0, 1, 2, 3}},
        {6, 6, {0, 1, 2, 3, 4, 5}},
        {7, 8, {0, 1, 2, 3, 4, 5, 6}},
        {8, 9, {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inks);
        for (const int32_t kind : {1, 4, 6, 8, 9}) {
            EXPECT_EQ(ubec_ink_direct_input(c.inks, kind), kind == c.inkDirectKind) << kind;
        }
        for (int32_t p = 0; p < c.inks; ++p) {
            EXPECT_EQ(ubec_plane_pixels(c.inks, p), c.buffers[size_t(p)]) << p;
        }
        EXPECT_EQ(ubec_plane_pixels(c.inks, c.inks), -1);
        EXPECT_EQ(ubec_plane_pixels(c.inks, -1), -1);
    }
    EXPECT_FALSE(ubec_ink_direct_input(5, 4));
    EXPECT_EQ(ubec_plane_pixels(5, 0), -1);
}

} // namespace
} // namespace hl::ubec::test
