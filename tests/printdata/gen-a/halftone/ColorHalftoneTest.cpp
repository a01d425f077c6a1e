// The colour engine of generation A: its creation and resource pull (the working state, packed
// LUTs, buffers, dot mode, thresholds, plane algorithms) and its handle operations (the band
// entry's checks and dispatch, page end, delete).
#include "gen-a/halftone/ColorHalftone.h"

#include "ColorEngineFixture.h"
#include "gen-a/halftone/SetupParts.h"
#include "gen-a/kernels/ColorKernelsA.h"

#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace hl::genA {
namespace {

using test::ColorEngineFixture;
using test::TenInkJob;

using ColorSetupTest = ColorEngineFixture;

TEST_F(ColorSetupTest, PullsTheLutStepTheDefaultMatrixAndTheOffsets) {
    HT_STRUCT_tag* e = nullptr;
    std::vector<int32_t> asked;
    ASSERT_EQ(build(TenInkJob(), makeLut(), nullptr, &e, &asked), 0);
    // The whole request list is compared, so a repeated, extra or reordered resource request fails
    // here as well as a missing one.
    EXPECT_EQ(asked, (std::vector<int32_t>{600, 701, res::kGenADitherOffset}));
    EXPECT_EQ(e->ht_kind, kHtKindOneBit);
    const COLOR_HT_STRUCT_tag& st = *e->color_ht;
    EXPECT_EQ(st.ink_num, 10);
    EXPECT_EQ(st.prev_line_y, -4); // the page end after the LUT step
    // Only one LUT record was passed, so both table slots share a single packed table, and the
    // second grid description is filled in to match the first.
    EXPECT_EQ(st.lut_3d[0], st.lut_3d[1]);
    EXPECT_EQ(e->lut[1].grid_r, 64);
    EXPECT_EQ(e->lut[0].grid_r, 64);
    EXPECT_EQ(st.ed_thresh[0], 356);
    EXPECT_EQ(st.ed_thresh[255], 2568);
    // The top level lands exactly on the last of the 64 grid points: index 63 scaled by 256, or
    // 16128, with no fraction left over.
    EXPECT_EQ(st.level_to_grid[255], 63 * 256);
    EXPECT_EQ(st.dither_prop.width, 64);
    EXPECT_EQ(st.inline_convert, 1);
    EXPECT_EQ(st.v_border.zone[5], V_SIZE_MAX);
    // Ten inks, sub-type 0: planes 0, 4, 5 and 6 diffuse, the others dither.
    EXPECT_EQ(std::vector<int32_t>(st.algo, st.algo + 10),
              (std::vector<int32_t>{0, 1, 1, 1, 0, 0, 0, 1, 1, 1}));
    // Threshold tables are indexed by slot, not by plane, so plane 0 goes through HT_COLOR_ORDER
    // first. 4080 is the ceiling to which the thresholds are held.
    EXPECT_EQ(st.smb[HT_COLOR_ORDER[0]][1][255].s, 4080);
}

TEST(ColorSetup, PointsPackIntoWords) {
    // 2^18 points is a 64 x 64 x 64 grid, the size the engine's own tables have.
    constexpr size_t kPoints = size_t(1) << 18;
    const struct {
        int32_t inks;
        std::vector<uint32_t> words;
    } cases[] = {
        {10, {0x01020304u, 0x05060708u, 0x09000A00u}},
        {8, {0x01020304u, 0x05060708u}},
        {4, {0x01020304u}},
        {1, {0x01000000u}},
    };
    for (const auto& c : cases) {
        // Packing happens in place. Ten inks grow from 10 bytes a point to 12 and one ink from 1
        // to 4, so a plain ascending pass would overwrite source bytes not yet read. The buffer is
        // sized for the largest result, three words a point, plus one spare word.
        std::vector<uint32_t> lut(kPoints * 3 + 1);
        auto* bytes = reinterpret_cast<uint8_t*>(lut.data());
        for (size_t i = 0; i < kPoints * size_t(c.inks); ++i) {
            // Channel k of each point holds k + 1, so the packed words show where each channel
            // went: with ten inks, channels 8 and 9 (values 9 and 10) give 0x09000A00.
            bytes[i] = uint8_t(1 + i % size_t(c.inks));
        }
        ASSERT_EQ(pack_lut_points(lut.data(), c.inks), 0);
        const size_t n = c.words.size();
        // The first point, one inside the grid and the very last; the last one shows whether the
        // size change was carried through to the end of the table.
        for (size_t point : {size_t(0), size_t(4097), kPoints - 1}) {
            EXPECT_EQ(std::vector<uint32_t>(lut.begin() + long(point * n),
                                            lut.begin() + long(point * n + n)),
                      c.words)
                << c.inks << " inks, point " << point;
        }
    }
    // Six inks have to be turned down before any point is touched, because this buffer holds only
    // three words.
    std::vector<uint32_t> lut(3);
    EXPECT_EQ(pack_lut_points(lut.data(), 6), pd::kStatusBadArgument);
}

TEST_F(ColorSetupTest, EveryPointOfAFlatTableIsTheSame) {
    HT_STRUCT_tag* e = nullptr;
    ASSERT_EQ(
        build(TenInkJob(), makeLut({0, 40, 80, 120, 160, 200, 240, 255, 30, 90}), nullptr, &e), 0);
    const uint32_t* lut = e->color_ht->lut_3d[0];
    // 4097 is 4096 + 1, so it is one step along two axes of the 64-point grid; the other index is
    // the far corner. Both must repeat the three words of point 0.
    for (size_t point : {size_t(4097), size_t((1 << 18) - 1)}) {
        for (size_t w = 0; w < 3; ++w) {
            EXPECT_EQ(lut[3 * point + w], lut[w]) << point;
        }
    }
    EXPECT_EQ(lut[2] & 0x00FF00FFu, 0u); // bytes 8 and 9 only in bits 31..24 and 15..8
    // The first channel (0) sits in the top byte of word 0 and the eighth (255) in the low byte of
    // word 1, which fixes the byte order within a word.
    EXPECT_EQ(lut[0] >> 24, 0u);
    EXPECT_EQ(lut[1] & 0xFF, 255u);
}

TEST_F(ColorSetupTest, ErrorRowStrideByLineWidth) {
    // The stride is the width plus 64, rounded down to a multiple of four: 101 + 64 = 165 becomes
    // 164, the same as for 100, while 104 gives 168. It counts 32-bit cells, hence the factor 4 in
    // the byte size.
    for (auto [width, stride] : {std::pair{100, 164}, {101, 164}, {104, 168}}) {
        HT_STRUCT_tag* e = nullptr;
        ASSERT_EQ(build(TenInkJob(1, width), makeLut(), nullptr, &e), 0) << width;
        const COLOR_HT_STRUCT_tag& st = *e->color_ht;
        EXPECT_EQ(st.err_row_b[0] - st.err_row_a[0], stride) << width;
        EXPECT_EQ(st.err_size, uint32_t(ED_COL_N * stride * 4)) << width;
        // The first row starts a margin's width into the block, which leaves cells in front of
        // column 0.
        EXPECT_EQ(st.err_row_a[0] - static_cast<int32_t*>(st.err_base), COLOR_ED_SIDE_MARGIN);
        EXPECT_EQ(st.ink_line[1] - st.ink_line[0], width / 2 + 1);
        // Edge flags and ink lines are measured by pointer difference, so they must lie in one
        // block with the flags first. For width 100 that is 4 elements of flags, then 51 for the
        // first ink line.
        EXPECT_EQ(st.ink_line[0] - st.edge_flags, width / 32 + 1);
    }
}

TEST_F(ColorSetupTest, DotModeByResolution) {
    // The mode follows the ratio of the two resolutions: 720 to 360 is 2x1 and 1080 to 360 is 3x1.
    // 720 to 480 is 3 to 2, which has no mode; its -1 is a filler that is not compared.
    const struct {
        int32_t h, v, rc, mode;
    } cases[] = {{720, 360, 0, D_MODE2x1},
                 {360, 720, 0, D_MODE1x2},
                 {1080, 360, 0, D_MODE3x1},
                 {720, 480, pd::kStatusBadResource, -1}};
    for (const auto& c : cases) {
        LUT_STRUCT* lut = makeLut();
        lut->ubec_ids[0] = 701; // a named matrix, so that every mode gets as far as the LUT step
        HT_STRUCT_tag* e = nullptr;
        EXPECT_EQ(build(TenInkJob(2, 64, c.h, c.v), lut, nullptr, &e), c.rc) << c.h << "x" << c.v;
        if (c.rc == 0) {
            EXPECT_EQ(e->color_ht->dot_mode, c.mode) << c.h << "x" << c.v;
        }
    }
}

TEST_F(ColorSetupTest, CreationRefusals) {
    HT_STRUCT_tag* e = nullptr;
    // No default matrix for 3x1.
    EXPECT_EQ(build(TenInkJob(2, 64, 1080, 360), makeLut(), nullptr, &e), pd::kStatusBadResource);
    EXPECT_EQ(e, nullptr);
    // The first argument of the job is the bit depth. Three bits is an argument error, whereas the
    // missing matrix above is a resource error.
    EXPECT_EQ(build(TenInkJob(3), makeLut(), nullptr, &e), pd::kStatusBadArgument);
    EXPECT_EQ(test::LiveBlocks(), 0); // nothing left behind
    // A LUT record of eight channels does not fit ten inks.
    LUT_STRUCT* eight = makeLut();
    eight->outputs = 8;
    EXPECT_EQ(build(TenInkJob(), eight, nullptr, &e), pd::kStatusBadResource);
}

TEST_F(ColorSetupTest, TwoLutRecordsGetTwoTables) {
    HT_STRUCT_tag* e = nullptr;
    ASSERT_EQ(build(TenInkJob(), makeLut(), makeLut({9, 9, 9, 9, 9, 9, 9, 9, 9, 9}), &e), 0);
    const COLOR_HT_STRUCT_tag& st = *e->color_ht;
    // The distance is counted in 32-bit words: 3 x 2^18 + 1 = 786433. The two tables therefore
    // stand back to back, each with one spare word after its last point.
    EXPECT_EQ(st.lut_3d[1] - st.lut_3d[0], 3145732 / 4);
    EXPECT_EQ(st.lut_3d[1][0], 0x09090909u);
}

TEST(ColorSetup, PlaneAlgorithms) {
    // Number of dot sizes for each slot, read in slot order and not in plane order. Under kind 5,
    // plane 0 takes slot 1 (one size) and gets algorithm 1, while plane 3 takes slot 0 (two sizes)
    // and gets 2.
    const int32_t two[kSmbSlots] = {2, 1, 2, 1, 2, 2, 1, 1, 2, 1, 0};
    const struct {
        int32_t bits, o_type, ht_type, sub, kind;
        std::array<int32_t, 10> algo;
    } cases[] = {
        {1, 16, 1, 1, 0, {0, 0, 1, 0, 1, 1, 0, 1, 1, 1}},
        {1, 16, 3, 0, 0, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {1, 9, 1, 7, 0, {0, 1, 1, 1, 0, 0, 0, 1, 0, 0}}, // any sub-type but 1 reads table 0
        {1, 1, 1, 0, 0, {0, 0, 1, 1, 0, 0, 0, 0, 0, 0}},
        {1, 0, 1, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {1, 0, 3, 0, 0, {0, 0, 0, 1, 0, 0, 0, 0, 0, 0}}, // one ink: only plane 3
        // Dot-size kind 5: dither then diffusion where the plane's slot has two sizes.
        {1, 16, 1, 0, 5, {1, 2, 1, 2, 2, 2, 1, 1, 2, 1}},
        {1, 0, 1, 0, 5, {0, 0, 0, 2, 0, 0, 0, 0, 0, 0}},
        {2, 16, 1, 0, 5, {0, 1, 1, 1, 0, 0, 0, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        // Cleared for each case, because the one-ink types are expected to leave 0 in every plane
        // but 3.
        int32_t algo[kPlanes] = {};
        ASSERT_EQ(set_color_ht_algo_type(c.bits, c.o_type, c.ht_type, c.sub, 10, two, c.kind, algo),
                  0);
        EXPECT_EQ(std::vector<int32_t>(algo, algo + 10),
                  std::vector<int32_t>(c.algo.begin(), c.algo.end()))
            << c.o_type << " ht " << c.ht_type << " sub " << c.sub << " kind " << c.kind;
    }
    int32_t algo[kPlanes] = {};
    // An output type outside the table is refused, and on the next line so is halftone type 2,
    // although its neighbours 1 and 3 are accepted.
    EXPECT_EQ(set_color_ht_algo_type(1, 4, 1, 0, 7, two, 0, algo), pd::kStatusBadArgument);
    EXPECT_EQ(set_color_ht_algo_type(1, 16, 2, 0, 10, two, 0, algo), pd::kStatusBadArgument);
}

// --- The band entry ---------------------------------------------------------------------------

class BandEntryTest : public ColorEngineFixture {
protected:
    // A band of `pixels` ten-ink pixels of `level` on two lines, into two output lines.
    int32_t band(HT_STRUCT_tag* e, uint32_t x, uint32_t pixels, uint8_t level,
                 int32_t start_bit = 0, uint32_t lines = 2, uint32_t line_no = 0) {
        // Input is ten bytes a pixel, and the rows are sized by the engine's full line width
        // instead of `pixels`, so they do not shrink with a short band.
        m_in[0].assign(size_t(e->color_ht->h_size_max) * 10, level);
        m_in[1] = m_in[0];
        // Output holds ten planes one after another, m_planeBytes each. It is zeroed on every
        // call, which lets a test tell that a refused band wrote no dots.
        m_out[0].assign(size_t(m_planeBytes) * 10, 0);
        m_out[1] = m_out[0];
        const uint8_t* src[4] = {m_in[0].data(), m_in[1].data(), nullptr, nullptr};
        uint8_t* dst[2] = {m_out[0].data(), m_out[1].data()};
        return Refine_Halftone(e, src, dst, m_planeBytes, start_bit, pixels, x, lines, line_no, 0,
                               nullptr);
    }
    // 16 bytes hold 128 one-bit dots or 64 two-bit ones.
    uint32_t m_planeBytes = 16;
    std::vector<uint8_t> m_in[2], m_out[2];
};

TEST_F(BandEntryTest, FullInkGivesEveryDotOfTheRun) {
    HT_STRUCT_tag* e = ready(TenInkJob(1, 128));
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(band(e, 0, 128, 255), 0);
    for (int32_t l = 0; l < 2; ++l) {
        EXPECT_EQ(m_out[l], std::vector<uint8_t>(m_out[l].size(), 0xFF)) << l;
    }
    // The blank band runs on the same engine straight after the full one, so nothing left over
    // from full ink may put a dot into level 0.
    ASSERT_EQ(band(e, 0, 128, 0), 0);
    EXPECT_EQ(m_out[0], std::vector<uint8_t>(m_out[0].size(), 0));
    EXPECT_EQ(e->color_ht->in_lines, e->band_lines);
}

TEST_F(BandEntryTest, PagesRepeatTheirDots) {
    HT_STRUCT_tag* e = ready(TenInkJob(1, 128));
    ASSERT_NE(e, nullptr);
    std::vector<uint8_t> pages[2];
    for (auto& page : pages) {
        for (uint32_t y = 0; y < 8; y += 2) {
            ASSERT_EQ(band(e, 0, 128, 90, 0, 2, y), 0);
            page.insert(page.end(), m_out[0].begin(), m_out[0].end());
            page.insert(page.end(), m_out[1].begin(), m_out[1].end());
        }
        // The page end has to put back whatever the dots depend on, such as carried error;
        // otherwise the second page would start from the state of the first and the comparison
        // below would fail.
        ASSERT_EQ(Refine_HalftonePageEnd(e), 0);
        EXPECT_EQ(e->color_ht->prev_line_y, -4);
    }
    EXPECT_EQ(pages[0], pages[1]);
    // Guards the equality above: two blank pages would also be equal.
    EXPECT_NE(pages[0], std::vector<uint8_t>(pages[0].size(), 0));
}

TEST_F(BandEntryTest, OneInputRowFeedsAllFourKernelRows) {
    HT_STRUCT_tag* e = ready(TenInkJob(1, 128));
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(band(e, 0, 128, 40, 0, 1), 0);
    // Pointers are compared, not contents, since both input rows hold the same level. With one
    // line given, all the kernel rows must point at the first row and none at the second.
    for (const uint8_t* row : e->band_lines) {
        EXPECT_EQ(row, m_in[0].data());
    }
}

TEST_F(BandEntryTest, RefusedBands) {
    const struct {
        const char* what;
        int32_t bits, h_conv, dot_mode, algo0;
        uint32_t x, pixels;
        int32_t start_bit;
        int32_t rc;
    } cases[] = {
        {"x 2 under repeat code 3", 1, 3, D_MODE1x1, 1, 2, 64, 0, pd::kStatusBadArgument},
        // These two pass the band's checks; the ink-direct stage then refuses a band that does not
        // start at column 0.
        {"x 4, two bits, start 0", 2, 3, D_MODE1x1, 1, 4, 64, 0, pd::kStatusBadResource},
        {"x 4, two bits, start 2", 2, 3, D_MODE1x1, 1, 4, 64, 2, pd::kStatusBadArgument},
        {"x 4, one bit, start 4", 1, 3, D_MODE1x1, 1, 4, 60, 4, pd::kStatusBadResource},
        {"repeat code 5", 1, 5, D_MODE1x1, 1, 0, 64, 0, pd::kStatusBadArgument},
        {"past the line", 1, 0, D_MODE1x1, 1, 100, 30, 0, pd::kStatusBadArgument},
        {"two bits in 3x1", 2, 0, D_MODE3x1, 1, 0, 64, 0, pd::kStatusBadArgument},
        {"one bit in 1x2", 1, 0, D_MODE1x2, 1, 0, 64, 0, pd::kStatusBadArgument},
        {"algorithm 2 with two bits", 2, 0, D_MODE1x1, 2, 0, 64, 0, pd::kStatusBadArgument},
        {"start beyond the byte", 2, 0, D_MODE1x1, 1, 0, 64, 4, pd::kStatusBadArgument},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh engine because its fields are overwritten below, which reaches
        // combinations without building a job for each.
        HT_STRUCT_tag* e = ready(TenInkJob(c.bits, 128));
        ASSERT_NE(e, nullptr) << c.what;
        COLOR_HT_STRUCT_tag& st = *e->color_ht;
        st.h_conversion = c.h_conv;
        st.dot_mode = c.dot_mode;
        st.algo[0] = c.algo0;
        // The status tells how far the band came: an argument error is raised by the band's own
        // checks, a resource error by the later stage. For "past the line", 100 + 30 = 130 exceeds
        // the 128 pixels. In every case the zeroed output must stay zero.
        EXPECT_EQ(band(e, c.x, c.pixels, 100, c.start_bit, 1), c.rc) << c.what;
        { EXPECT_EQ(m_out[0], std::vector<uint8_t>(m_out[0].size(), 0)) << c.what; }
    }
}

// Bands whose ordered steps all run before any of their planes (the diffused planes still band
// after band, the others last plane first), on a second engine of the same job: the dots and
// the error rows of the bands run whole, although every later step has changed the state the
// earlier bands' planes would read.
TEST_F(BandEntryTest, SplitBandsGiveTheWholeBandsDots) {
    for (const int32_t bits : {1, 2}) {
        SCOPED_TRACE(bits);
        // Two engines from the same job start in the same state; one runs whole bands as the
        // reference, the other is split.
        HT_STRUCT_tag* whole = ready(TenInkJob(bits, 128));
        HT_STRUCT_tag* split = ready(TenInkJob(bits, 128));
        ASSERT_NE(whole, nullptr);
        ASSERT_NE(split, nullptr);
        constexpr int32_t kBands = 6;
        constexpr uint32_t kPlaneBytes = 32; // 128 pixels of two bits
        // Buffers are kept per band and outlive the loop that fills them, because the planes write
        // their dots only when Run is called later.
        std::vector<uint8_t> wholeOut[kBands][2], splitOut[kBands][2], in[kBands][2];
        genB::HtBandPlanes planes[kBands];
        // The planes that carry error rows come first.
        auto chained = [](const genB::HtBandPlanes& band) {
            int32_t n = 0;
            while (n < band.Count() && band.CarriesError(n)) {
                ++n;
            }
            return n;
        };
        const uint32_t width = uint32_t(whole->color_ht->h_size_max);
        for (int32_t b = 0; b < kBands; ++b) {
            for (int32_t l = 0; l < 2; ++l) {
                in[b][l].resize(size_t(width) * 10);
                for (size_t i = 0; i < in[b][l].size(); ++i) {
                    in[b][l][i] = uint8_t((i * 7 + size_t(b) * 41 + size_t(l) * 13) % 251);
                }
                wholeOut[b][l].assign(size_t(kPlaneBytes) * 10, 0);
                splitOut[b][l] = wholeOut[b][l];
            }
            const uint8_t* src[4] = {in[b][0].data(), in[b][1].data(), nullptr, nullptr};
            uint8_t* dw[2] = {wholeOut[b][0].data(), wholeOut[b][1].data()};
            uint8_t* ds[2] = {splitOut[b][0].data(), splitOut[b][1].data()};
            const uint32_t y = uint32_t(2 * b);
            ASSERT_EQ(Refine_Halftone(whole, src, dw, kPlaneBytes, 0, 128, 0, 2, y, 0, nullptr), 0);
            // Does the ordered step now and leaves the plane work in planes[b]; the output must
            // still be blank when it returns.
            ASSERT_EQ(Refine_HalftoneSplit(split, src, ds, kPlaneBytes, 0, 128, 0, 2, y, planes[b]),
                      0);
            EXPECT_EQ(planes[b].Count(), 10);
            // Both kinds of plane must be present, or one of the two run orders below would test
            // nothing.
            EXPECT_GT(planes[b].Count(), chained(planes[b]));
            EXPECT_GT(chained(planes[b]), 0);
            EXPECT_EQ(splitOut[b][0], std::vector<uint8_t>(splitOut[b][0].size(), 0))
                << "the ordered step wrote dots";
        }
        // Planes with error rows go in band order, since each band continues from the error the
        // previous one left behind.
        for (int32_t b = 0; b < kBands; ++b) {
            for (int32_t i = 0; i < chained(planes[b]); ++i) {
                planes[b].Run(i);
            }
        }
        // The remaining planes run backwards through bands and planes, which can only match if
        // each depends solely on what its own band kept.
        for (int32_t b = kBands - 1; b >= 0; --b) {
            for (int32_t i = planes[b].Count() - 1; i >= chained(planes[b]); --i) {
                planes[b].Run(i);
            }
        }
        for (int32_t b = 0; b < kBands; ++b) {
            EXPECT_EQ(splitOut[b][0], wholeOut[b][0]) << "band " << b;
            EXPECT_EQ(splitOut[b][1], wholeOut[b][1]) << "band " << b;
        }
        EXPECT_EQ(std::memcmp(split->color_ht->err_base, whole->color_ht->err_base,
                              whole->color_ht->err_size),
                  0);
        // The random state must agree too, or the next band would differ even though these dots
        // match.
        EXPECT_EQ(std::memcmp(&split->color_ht->rand, &whole->color_ht->rand,
                              sizeof whole->color_ht->rand),
                  0);
        EXPECT_EQ(split->color_ht->split, nullptr);
        // A refused band leaves no plane.
        const uint8_t* src[4] = {in[0][0].data(), in[0][1].data(), nullptr, nullptr};
        uint8_t* ds[2] = {splitOut[0][0].data(), splitOut[0][1].data()};
        // 100 + 30 runs past the 128-pixel line. planes[0] still holds the ten planes of band 0,
        // so the refusal has to empty it; otherwise the caller could run old work again.
        EXPECT_EQ(Refine_HalftoneSplit(split, src, ds, kPlaneBytes, 0, 30, 100, 2, 12, planes[0]),
                  pd::kStatusBadArgument);
        EXPECT_EQ(planes[0].Count(), 0);
    }
}

TEST_F(BandEntryTest, EngineStatesThatRefuseEveryBand) {
    HT_STRUCT_tag* e = nullptr;
    ASSERT_EQ(build(TenInkJob(1, 128), makeLut(), nullptr, &e), 0);
    EXPECT_EQ(band(e, 0, 64, 100), pd::kStatusBadArgument); // no brightness-correction record
    // Null records are accepted and are enough to make the engine ready: the same band that was
    // refused above now passes.
    ASSERT_EQ(set_gmd_params_to_ht_handle(e, nullptr, nullptr), 0);
    ASSERT_EQ(band(e, 0, 64, 100), 0);
    e->color_ht->ink_num = 7; // one bit, 1x1: no module for seven planes
    EXPECT_EQ(band(e, 0, 64, 100), pd::kStatusBadArgument);
    // Each altered field is put back before the next is changed, so that every refusal has a
    // single cause.
    e->color_ht->ink_num = 10;
    e->lut_num = 3;
    EXPECT_EQ(band(e, 0, 64, 100), pd::kStatusBadResource);
    e->lut_num = 1;
    e->ht_kind = 10; // takes bands without halftoning them
    // Success with full ink and a blank output shows that the band was skipped, not halftoned.
    EXPECT_EQ(band(e, 0, 64, 255), 0);
    EXPECT_EQ(m_out[0], std::vector<uint8_t>(m_out[0].size(), 0));
    e->ht_kind = 5;
    EXPECT_EQ(band(e, 0, 64, 255), pd::kStatusBadResource);
    e->ht_kind = kHtKindOneBit;
}

TEST_F(BandEntryTest, DeleteReleasesEverything) {
    HT_STRUCT_tag* e = ready(TenInkJob(1, 128));
    ASSERT_NE(e, nullptr);
    // The packed ten-ink table alone takes 2^18 x 12 + 4 = 3145732 bytes, so the total including
    // the other buffers must be larger.
    EXPECT_GT(Refine_HalftoneWorkSize(e), 3145732);
    // The engine is taken off the fixture's list first, because this test deletes it itself and it
    // must not be deleted a second time.
    m_engines.clear();
    EXPECT_EQ(Refine_HalftoneDelete(e), 0);
    EXPECT_EQ(test::LiveBlocks(), 0);
    // Null is a successful no-op for delete but an argument error for page end.
    EXPECT_EQ(Refine_HalftoneDelete(nullptr), 0);
    EXPECT_EQ(Refine_HalftonePageEnd(nullptr), pd::kStatusBadArgument);
}

TEST_F(BandEntryTest, PageGeometryFromOutside) {
    HT_STRUCT_tag* e = ready(TenInkJob(1, 128));
    ASSERT_NE(e, nullptr);
    // The call lays out an existing engine anew: 1440 to 720 selects 2x1, and width 256 gives
    // error rows of 256 + 64 = 320 cells. The line counter also goes back to its page-start value.
    ASSERT_EQ(RefSetRRhHtData(e, 1440, 720, 0, 0, 256, 1, 0, 10), 0);
    const COLOR_HT_STRUCT_tag& st = *e->color_ht;
    EXPECT_EQ(st.dot_mode, D_MODE2x1);
    EXPECT_EQ(st.h_size_max, 256);
    EXPECT_EQ(st.err_row_b[0] - st.err_row_a[0], 320);
    EXPECT_EQ(st.prev_line_y, -4);
    EXPECT_EQ(RefSetRRhHtData(nullptr, 720, 720, 0, 0, 64, 1, 0, 10), pd::kStatusBadArgument);
}

} // namespace
} // namespace hl::genA
