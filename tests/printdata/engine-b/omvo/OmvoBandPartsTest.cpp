// The monochrome-photo kernels' band parts: matrix start indices against the matrix's own
// geometry, the area clipping on hand-worked bands, the input-step walk and the gray cells.
#include "engine-b/kernels/BandAreas.h"
#include "engine-b/omvo/OmvoBandParts.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace hl::genB {
namespace {

// The matrix is stored row-pair interleaved, so a column step right moves two values and one
// matrix width right continues two rows further down: the start of column c >= 0 in row r is
// the linear position w * (r made even) + 2c, wrapped to the matrix.
int32_t walkedIndex(int32_t x, int32_t y, int32_t w, int32_t h, OMVO_HV_STRUCT_tag s) {
    const int32_t col = x + s.h;
    const int32_t row = (((y + s.v) % h) + h) % h & ~1;
    return (w * row + 2 * col) & (w * h - 1);
}

TEST(OmvoBandParts, MatrixStartFollowsTheMatrixGeometry) {
    struct Case {
        int32_t x, y, expect;
    };
    for (const Case& c : {Case{3, 5, 38}, Case{11, 5, 54}, Case{-1, 0, 14}}) {
        EXPECT_EQ(omvo_get_offset(c.x, c.y, 8, 8, {0, 0}), c.expect) << c.x << "," << c.y;
    }
    struct Size {
        int32_t w, h;
    };
    for (const Size sz : {Size{8, 8}, Size{4, 16}, Size{16, 2}, Size{1, 4}}) {
        for (const OMVO_HV_STRUCT_tag s :
             {OMVO_HV_STRUCT_tag{0, 0}, OMVO_HV_STRUCT_tag{5, 3}, OMVO_HV_STRUCT_tag{0, -7}}) {
            for (int32_t y = -9; y < 20; ++y) {
                for (int32_t x = 0; x < 40; ++x) {
                    ASSERT_EQ(omvo_get_offset(x, y, sz.w, sz.h, s), walkedIndex(x, y, sz.w, sz.h, s))
                        << sz.w << "x" << sz.h << " shift " << s.h << "," << s.v << " at " << x
                        << "," << y;
                }
            }
        }
    }
}

TEST(OmvoBandParts, PlaneStartsAreFourBeforeEachPlanesIndex) {
    OMVO_DITHER_MASK_PROPERTY_STRUCT_tag p{};
    p.width = 8;
    p.height = 8;
    for (int32_t k = 0; k < 8; ++k) {
        p.shift[k] = {k, 2 * k - 3};
    }
    const OMVO_DITHER_MASK_OFFSEST_STRUCT_tag o = omvo_init_dither_mask_offset(p, 6, 9);
    for (int32_t k = 0; k < 8; ++k) {
        EXPECT_EQ(o.offset[k], walkedIndex(6, 9, 8, 8, p.shift[k]) - 4) << k;
    }
}

TEST(OmvoBandParts, InputStepRows) {
    const std::array<std::vector<int32_t>, 16> rows = {{{2, 2, 2, 2}, {1, 1, 1, 1}, {0, 1, 1},
                                                        {0, 1, 0, 1}, {}, {}, {}, {0, 0, 0, 1},
                                                        {}, {}, {}, {}, {}, {}, {},
                                                        {0, 0, 0, 0, 0, 0, 0, 1}}};
    for (int32_t mode = 0; mode < 16; ++mode) {
        int32_t out[9];
        omvo_get_input_step(mode, out);
        for (int32_t i = 0; i < 9; ++i) {
            const int32_t expect = i < static_cast<int32_t>(rows[mode].size()) ? rows[mode][i] : -1;
            EXPECT_EQ(out[i], expect) << "mode " << mode << " entry " << i;
        }
    }
}

// A 64-column page: borders of 8, transitions of 8, the normal area between.
struct AreaCase {
    const char* what;
    int32_t max_width;
    std::array<OMVO_AREA_STRUCT_tag, 5> page;
    int32_t x, px_offset, px_count;
    int32_t rc;
    std::array<std::array<int32_t, 2>, 5> expect; // start, end
};
constexpr std::array<OMVO_AREA_STRUCT_tag, 5> kPage = {
    {{0, 8, 8, 1}, {8, 16, 8, 0}, {16, 48, 32, 1}, {48, 56, 8, 0}, {56, 64, 8, 1}}};
// Transitions of 16 on a 30-column page overlap; they meet at 15, made even.
constexpr std::array<OMVO_AREA_STRUCT_tag, 5> kNarrow = {
    {{0, 4, 4, 1}, {4, 20, 16, 0}, {16, 16, 0, 1}, {10, 26, 16, 0}, {26, 30, 4, 1}}};

std::unique_ptr<OMVO_HT_STRUCT_tag> areaRecord(const AreaCase& c) {
    auto ht = std::make_unique<OMVO_HT_STRUCT_tag>();
    ht->max_width = c.max_width;
    ht->px_offset = static_cast<uint32_t>(c.px_offset);
    ht->px_count = static_cast<uint32_t>(c.px_count);
    for (int32_t k = 0; k < 5; ++k) {
        ht->h_area[k] = c.page[k];
    }
    return ht;
}

TEST(OmvoBandParts, BandAreasClipThePageAreas) {
    const std::vector<AreaCase> cases = {
        {"inside the normal area", 64, kPage, 20, 20, 10, 0,
         {{{0, 0}, {0, 0}, {20, 30}, {0, 0}, {0, 0}}}},
        {"left border into the left transition", 64, kPage, 2, 2, 10, 0,
         {{{2, 8}, {8, 12}, {0, 0}, {0, 0}, {0, 0}}}},
        {"odd lengths grow, later areas move, no end passes the band", 64, kPage, 3, 3, 10, 0,
         {{{3, 9}, {9, 13}, {0, 0}, {0, 0}, {0, 0}}}},
        {"start cell taken: the band continues one column on", 64, kPage, 21, 20, 10, 0,
         {{{0, 0}, {0, 0}, {21, 30}, {0, 0}, {0, 0}}}},
        {"whole page", 64, kPage, 0, 0, 64, 0,
         {{{0, 8}, {8, 16}, {16, 48}, {48, 56}, {56, 64}}}},
        {"overlapping transitions meet at the even midpoint", 30, kNarrow, 0, 0, 30, 0,
         {{{0, 4}, {4, 16}, {16, 16}, {16, 26}, {26, 30}}}},
        {"a band across the meeting point", 30, kNarrow, 14, 14, 4, 0,
         {{{0, 0}, {14, 16}, {16, 16}, {16, 18}, {0, 0}}}},
        {"empty band at the even line end", 64, kPage, 64, 64, 0, 0,
         {{{64, 64}, {64, 64}, {64, 64}, {64, 64}, {64, 64}}}},
        {"empty band at an odd line's end made even", 63, kPage, 64, 60, 4, 0,
         {{{64, 64}, {64, 64}, {64, 64}, {64, 64}, {64, 64}}}},
        {"a band ending at column 0", 64, kPage, 0, 0, 0, 0,
         {{{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}}},
        {"start in no area", 64, kPage, 70, 60, 4, kStatusBadResource, {}},
        {"band end beyond the page", 64, kPage, 60, 60, 10, kStatusBadResource, {}},
    };
    for (const AreaCase& c : cases) {
        const auto ht = areaRecord(c);
        OMVO_AREA_STRUCT_tag a[5]{};
        ASSERT_EQ(omvo_set_real_ht_area(ht.get(), c.x, a), c.rc) << c.what;
        if (c.rc != 0) {
            continue;
        }
        for (int32_t k = 0; k < 5; ++k) {
            EXPECT_EQ(a[k].start, c.expect[k][0]) << c.what << ", area " << k;
            EXPECT_EQ(a[k].end, c.expect[k][1]) << c.what << ", area " << k;
            EXPECT_EQ(a[k].width, c.page[k].width) << c.what << ", area " << k;
            EXPECT_EQ(a[k].kind, c.page[k].kind) << c.what << ", area " << k;
        }
    }
}

// The colour kernels keep an end the even-length step moved past the band, and leave the ends
// of a band at the line end; this engine cuts and empties them.
TEST(OmvoBandParts, ColourAreaClippingKeepsItsOwnRules) {
    OMVO_AREA_STRUCT_tag a[5]{};
    ASSERT_EQ(kern::clip_band_areas(kPage.data(), 3, 13, 64, kern::kColourAreaClip, a), 0);
    EXPECT_EQ(a[1].end, 15);
    ASSERT_EQ(kern::clip_band_areas(kPage.data(), 3, 13, 64, kern::kOmvoAreaClip, a), 0);
    EXPECT_EQ(a[1].end, 13);
    ASSERT_EQ(kern::clip_band_areas(kPage.data(), 64, 64, 64, kern::kColourAreaClip, a), 0);
    EXPECT_EQ(a[0].start, 64);
    EXPECT_EQ(a[0].end, 8);
}

TEST(OmvoBandParts, GrayLevels) {
    struct Case {
        int32_t r, g, b, gray;
    };
    for (const Case& c : {Case{255, 255, 255, 255}, Case{1, 1, 1, 1}, Case{0, 0, 255, 28},
                          Case{255, 0, 0, 76}, Case{0, 255, 0, 150}, Case{0, 0, 0, 0}}) {
        EXPECT_EQ(omvo_gray(c.r, c.g, c.b), c.gray) << c.r << "," << c.g << "," << c.b;
    }
}

// Input pixel p of row 0 is gray 2p + 10, of row 1 gray 2p + 100 (R = G = B).
struct GrayBand {
    std::vector<uint8_t> rgb0, rgb1, attr0, attr1;
    std::vector<uint32_t> cells = std::vector<uint32_t>(32, 0xDEADBEEF);
    std::unique_ptr<OMVO_HT_STRUCT_tag> ht = std::make_unique<OMVO_HT_STRUCT_tag>();
    const uint8_t* rows[4];
    explicit GrayBand(int32_t mode, int32_t count) {
        for (int32_t p = 0; p < 40; ++p) {
            for (int32_t c = 0; c < 3; ++c) {
                rgb0.push_back(static_cast<uint8_t>(2 * p + 10));
                rgb1.push_back(static_cast<uint8_t>(2 * p + 100));
            }
            attr0.push_back(0);
            attr1.push_back(0);
        }
        ht->expand_mask = mode;
        ht->px_offset = 0;
        ht->px_count = static_cast<uint32_t>(count);
        ht->ink_buf.plane[0] = cells.data();
        rows[0] = rgb0.data();
        rows[1] = rgb1.data();
        rows[2] = attr0.data();
        rows[3] = attr1.data();
    }
    static uint32_t cell(int32_t left, int32_t right) {
        return uint32_t(2 * left + 10) << 24 | uint32_t(2 * right + 10) << 16 |
               uint32_t(2 * left + 100) << 8 | uint32_t(2 * right + 100);
    }
};

TEST(OmvoBandParts, GrayCellsFollowTheInputStep) {
    struct Case {
        const char* what;
        int32_t mode, step_index, count;
        std::vector<std::array<int32_t, 2>> pixels; // left, right input pixel of each cell
        int32_t advanced;                            // input pixels consumed
    };
    const std::vector<Case> cases = {
        {"two pixels a cell", 0, 0, 8, {{0, 1}, {2, 3}, {4, 5}, {6, 7}}, 8},
        {"odd count: the last cell repeats its pixel", 0, 0, 5, {{0, 1}, {2, 3}, {4, 4}}, 5},
        {"mode 1: one pixel a cell", 1, 0, 6, {{0, 0}, {1, 1}, {2, 2}}, 3},
        {"mode 3 advances after cells 1, 3, 5", 3, 0, 12,
         {{0, 0}, {0, 0}, {1, 1}, {1, 1}, {2, 2}, {2, 2}}, 3},
        {"mode 3 from step 1", 3, 1, 8, {{0, 0}, {1, 1}, {1, 1}, {2, 2}}, 2},
        {"mode 2 advances after cells 1 and 2 of three", 2, 0, 12,
         {{0, 0}, {0, 0}, {1, 1}, {2, 2}, {2, 2}, {3, 3}}, 4},
        {"mode 7", 7, 0, 16, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 1}, {1, 1}, {1, 1}, {1, 1}}, 2},
        {"a lone column in a mode without a row", 4, 0, 1, {{0, 0}}, 1},
    };
    for (const Case& c : cases) {
        GrayBand band(c.mode, c.count);
        ASSERT_EQ(omvo_rgb2cmyk(band.ht.get(), c.step_index, 0, band.rows), 0) << c.what;
        for (size_t k = 0; k < c.pixels.size(); ++k) {
            EXPECT_EQ(band.cells[k], GrayBand::cell(c.pixels[k][0], c.pixels[k][1]))
                << c.what << ", cell " << k;
        }
        EXPECT_EQ(band.cells[c.pixels.size()], 0xDEADBEEFu) << c.what << ": one word a cell";
        EXPECT_EQ(band.rows[0] - band.rgb0.data(), 3 * c.advanced) << c.what;
        EXPECT_EQ(band.rows[1] - band.rgb1.data(), 3 * c.advanced) << c.what;
        EXPECT_EQ(band.rows[2] - band.attr0.data(), c.advanced) << c.what;
        EXPECT_EQ(band.rows[3] - band.attr1.data(), c.advanced) << c.what;
    }
}

TEST(OmvoBandParts, GrayCellsRefuseAModeWithoutARow) {
    for (const int32_t mode : {4, 5, 6, 8, 14}) {
        GrayBand band(mode, 4);
        EXPECT_EQ(omvo_rgb2cmyk(band.ht.get(), 0, 0, band.rows), kStatusBadResource) << mode;
    }
}

} // namespace
} // namespace hl::genB
