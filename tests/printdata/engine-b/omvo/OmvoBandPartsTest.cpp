// The monochrome-photo kernels' band parts: matrix start indices against the matrix's own
// geometry, the area clipping on hand-worked bands, the input-step walk and the gray cells.
#include "engine-b/kernels/BandAreas.h"
#include "engine-b/kernels/CellBlock.h"
#include "engine-b/kernels/KernelParts.h"
#include "engine-b/omvo/OmvoBandParts.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <random>
#include <tuple>
#include <vector>

namespace hl::genB {
namespace {

// The matrix is stored row-pair interleaved, so a column step right moves two values and one
// matrix width right continues two rows further down: the start of column c >= 0 in row r is
// the linear position w * (r made even) + 2c, wrapped to the matrix.
int32_t walkedIndex(int32_t x, int32_t y, int32_t w, int32_t h, OMVO_HV_STRUCT_tag s) {
    // The horizontal shift is added without wrapping, so this walk holds for columns from 0 on.
    // Column -1 in row 0 would give -2 & 63 = 62 in an 8 x 8 matrix, where omvo_get_offset is
    // expected to answer 14.
    const int32_t col = x + s.h;
    // The remainder is taken twice because % keeps the sign of its left operand: with h = 8, row
    // -9 gives -1, then 7. Since % binds tighter than &, the low bit is dropped last, and row 7
    // reads the pair that starts at row 6.
    const int32_t row = (((y + s.v) % h) + h) % h & ~1;
    // The mask acts as a modulus just for a w * h that is a power of two. Column 3, row 5 of an 8
    // x 8 matrix gives 8 * 4 + 2 * 3 = 38.
    return (w * row + 2 * col) & (w * h - 1);
}

TEST(OmvoBandParts, MatrixStartFollowsTheMatrixGeometry) {
    struct Case {
        int32_t x, y, expect;
    };
    // Literal indices that do not depend on walkedIndex. Column 11 is one width right of column 3
    // and gives 32 + 22 = 54, not 38 again, because it continues in the next row pair. Column -1
    // gives 14, the place of column 7 in row 0.
    for (const Case& c : {Case{3, 5, 38}, Case{11, 5, 54}, Case{-1, 0, 14}}) {
        EXPECT_EQ(omvo_get_offset(c.x, c.y, 8, 8, {0, 0}), c.expect) << c.x << "," << c.y;
    }
    struct Size {
        int32_t w, h;
    };
    // Each product w * h is a power of two, as the mask needs. 16 x 2 holds a single row pair, so
    // the row drops out of the index; in 1 x 4 one column step of two values is already wider than
    // the matrix.
    for (const Size sz : {Size{8, 8}, Size{4, 16}, Size{16, 2}, Size{1, 4}}) {
        for (const OMVO_HV_STRUCT_tag s :
             {OMVO_HV_STRUCT_tag{0, 0}, OMVO_HV_STRUCT_tag{5, 3}, OMVO_HV_STRUCT_tag{0, -7}}) {
            // Lines below 0 reach the wrap of negative rows, down to -9 - 7 = -16 with the last
            // shift. Columns start at 0 because walkedIndex does not cover negative ones.
            for (int32_t y = -9; y < 20; ++y) {
                for (int32_t x = 0; x < 40; ++x) {
                    ASSERT_EQ(omvo_get_offset(x, y, sz.w, sz.h, s),
                              walkedIndex(x, y, sz.w, sz.h, s))
                        << sz.w << "x" << sz.h << " shift " << s.h << "," << s.v << " at " << x
                        << "," << y;
                }
            }
        }
    }
}

// The offsets use the convention the plane kernels take, which is why the dither tests further
// down pass start - 4. An offset can therefore be negative: an index of 2 would be stored as -2.
TEST(OmvoBandParts, PlaneStartsAreFourBeforeEachPlanesIndex) {
    OMVO_DITHER_MASK_PROPERTY_STRUCT_tag p{};
    p.width = 8;
    p.height = 8;
    for (int32_t k = 0; k < 8; ++k) {
        // Each plane gets its own shift, with values from -3 up, so a plane that used its
        // neighbour's shift, or a shift that failed to wrap below 0, would show in the comparison.
        p.shift[k] = {k, 2 * k - 3};
    }
    const OMVO_DITHER_MASK_OFFSEST_STRUCT_tag o = omvo_init_dither_mask_offset(p, 6, 9);
    for (int32_t k = 0; k < 8; ++k) {
        EXPECT_EQ(o.offset[k], walkedIndex(6, 9, 8, 8, p.shift[k]) - 4) << k;
    }
}

TEST(OmvoBandParts, InputStepRows) {
    // Indexed by mode; each entry is the number of input pixels to advance after one output cell
    // of two columns. Mode 2 therefore uses two pixels over three cells, mode 7 one pixel over
    // four and mode 15 one over eight. An empty row marks a mode that has no steps.
    const std::array<std::vector<int32_t>, 16> rows = {{{2, 2, 2, 2}, {1, 1, 1, 1}, {0, 1, 1},
                                                        {0, 1, 0, 1}, {}, {}, {}, {0, 0, 0, 1},
                                                        {}, {}, {}, {}, {}, {}, {},
                                                        {0, 0, 0, 0, 0, 0, 0, 1}}};
    for (int32_t mode = 0; mode < 16; ++mode) {
        int32_t out[9];
        omvo_get_input_step(mode, out);
        for (int32_t i = 0; i < 9; ++i) {
            // Entries past a row's own length must be -1, which is the end mark that sends a step
            // cursor back to the first entry. The longest row has eight entries, so the ninth is
            // -1 in every mode.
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
    // The clipping starts at x, while the band's end comes from px_offset + px_count. The two
    // starts differ by one column once the start cell has been handled separately: x = 21 with
    // offset 20 and count 10 still ends at 30.
    int32_t x, px_offset, px_count;
    int32_t rc;
    // Compared just when rc is 0, so the refused cases leave it empty.
    std::array<std::array<int32_t, 2>, 5> expect; // start, end
};
// The fields are start, end, width and kind, in the order left border, left transition, normal,
// right transition, right border. Kind is 1 for the flat areas and 0 for the two transitions where
// thresholds are blended.
constexpr std::array<OMVO_AREA_STRUCT_tag, 5> kPage = {
    {{0, 8, 8, 1}, {8, 16, 8, 0}, {16, 48, 32, 1}, {48, 56, 8, 0}, {56, 64, 8, 1}}};
// Transitions of 16 on a 30-column page overlap; they meet at 15, made even.
constexpr std::array<OMVO_AREA_STRUCT_tag, 5> kNarrow = {
    {{0, 4, 4, 1}, {4, 20, 16, 0}, {16, 16, 0, 1}, {10, 26, 16, 0}, {26, 30, 4, 1}}};

// make_unique value-initialises the record, so the fields not set here are zero. It lives on the
// heap because the record holds the large threshold tables.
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
    // In the odd-length case the band runs from 3 to 13. The left border part 3..8 is 5 columns
    // long and grows to 6, so it ends at 9, and the transition must start at 9 instead of 8. Its
    // own part grows as well but is cut at 13. Even lengths keep every area made of whole
    // two-column cells.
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
        // After a refusal the areas are not looked at, so a caller can rely on them just when the
        // call returned 0.
        if (c.rc != 0) {
            continue;
        }
        for (int32_t k = 0; k < 5; ++k) {
            EXPECT_EQ(a[k].start, c.expect[k][0]) << c.what << ", area " << k;
            EXPECT_EQ(a[k].end, c.expect[k][1]) << c.what << ", area " << k;
            // Width and kind stay those of the page area, even where start and end are clipped.
            // The blend weight divides by this width, so a band that begins inside a transition
            // goes on with the page's ramp instead of starting a new one.
            EXPECT_EQ(a[k].width, c.page[k].width) << c.what << ", area " << k;
            EXPECT_EQ(a[k].kind, c.page[k].kind) << c.what << ", area " << k;
        }
    }
}

// The colour kernels keep an end the even-length step moved past the band, and leave the ends
// of a band at the line end; this engine cuts and empties them.
TEST(OmvoBandParts, ColourAreaClippingKeepsItsOwnRules) {
    // The same five areas are reused for the three calls, each of which overwrites the entries
    // checked after it. The arguments after the page are the first column, the band's end and the
    // line's end.
    OMVO_AREA_STRUCT_tag a[5]{};
    ASSERT_EQ(kern::clip_band_areas(kPage.data(), 3, 13, 64, kern::kColourAreaClip, a), 0);
    // The transition part 8..13 has 5 columns, grows to 6 and starts at 9 after the move, hence 9
    // + 6 = 15, two columns past the band.
    EXPECT_EQ(a[1].end, 15);
    ASSERT_EQ(kern::clip_band_areas(kPage.data(), 3, 13, 64, kern::kOmvoAreaClip, a), 0);
    EXPECT_EQ(a[1].end, 13);
    ASSERT_EQ(kern::clip_band_areas(kPage.data(), 64, 64, 64, kern::kColourAreaClip, a), 0);
    EXPECT_EQ(a[0].start, 64);
    // Start 64 with end 8 is an area turned inside out. A test for x >= start and x < end finds
    // nothing in it, but end - start is negative and must not be used as a length.
    EXPECT_EQ(a[0].end, 8);
}

TEST(OmvoBandParts, GrayLevels) {
    struct Case {
        int32_t r, g, b, gray;
    };
    // The single-channel levels 28, 76 and 150 add up to 254, while white gives 255. The gray of a
    // colour can therefore not be had by adding separately computed channel grays; the weighted
    // sum has to be formed before it is cut to a level.
    for (const Case& c : {Case{255, 255, 255, 255}, Case{1, 1, 1, 1}, Case{0, 0, 255, 28},
                          Case{255, 0, 0, 76}, Case{0, 255, 0, 150}, Case{0, 0, 0, 0}}) {
        EXPECT_EQ(omvo_gray(c.r, c.g, c.b), c.gray) << c.r << "," << c.g << "," << c.b;
    }
}

// Input pixel p of row 0 is gray 2p + 10, of row 1 gray 2p + 100 (R = G = B).
struct GrayBand {
    // The largest values are 2 * 39 + 10 = 88 and 2 * 39 + 100 = 178, so no byte overflows, and
    // within a row each pixel has its own gray. A cell's bytes thus tell which input pixels went
    // into it.
    std::vector<uint8_t> rgb0, rgb1, attr0, attr1;
    // The fill value marks words that were not written, which lets a test see a store past the
    // last cell.
    std::vector<uint32_t> cells = std::vector<uint32_t>(32, 0xDEADBEEF);
    std::unique_ptr<OMVO_HT_STRUCT_tag> ht = std::make_unique<OMVO_HT_STRUCT_tag>();
    // Cursors in the order RGB row 0, RGB row 1, attributes row 0, attributes row 1. The
    // conversion moves them forward, so they serve one call; a second call on the same object
    // would start where the first stopped.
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
        // The record borrows the cell buffer and does not own it. The vector must keep its size
        // while the record is in use, or this pointer would dangle.
        ht->ink_buf.plane[0] = cells.data();
        rows[0] = rgb0.data();
        rows[1] = rgb1.data();
        rows[2] = attr0.data();
        rows[3] = attr1.data();
    }
    // One word holds a cell of two columns by two rows: row 0 left in the top byte, then row 0
    // right, row 1 left and row 1 right. cell(0, 1) is made of 10, 12, 100 and 102, which is
    // 0x0A0C6466.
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
    // In mode 3 the step row is 0, 1, 0, 1. Starting at step 1, the four cells advance by 1, 0, 1,
    // 0 and so read pixels 0, 1, 1, 2 and consume 2. With an odd count in mode 0 the last cell
    // consumes one pixel, not two, so 5 columns advance by 5. A lone column needs no step entry
    // and is accepted even in mode 4.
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
        // The word behind the last cell must still hold the fill value; a conversion that rounded
        // up to a further cell would overwrite it.
        EXPECT_EQ(band.cells[c.pixels.size()], 0xDEADBEEFu) << c.what << ": one word a cell";
        // RGB cursors move three bytes per consumed pixel, attribute cursors one. The caller
        // continues from these positions, so they have to match the pixels consumed and not the
        // cells written.
        EXPECT_EQ(band.rows[0] - band.rgb0.data(), 3 * c.advanced) << c.what;
        EXPECT_EQ(band.rows[1] - band.rgb1.data(), 3 * c.advanced) << c.what;
        EXPECT_EQ(band.rows[2] - band.attr0.data(), c.advanced) << c.what;
        EXPECT_EQ(band.rows[3] - band.attr1.data(), c.advanced) << c.what;
    }
}

// With four columns there is a full cell, so the step row is needed and its first entry of -1
// leads to a refusal. The lone-column case above shows that the same mode passes when no full cell
// is read.
TEST(OmvoBandParts, GrayCellsRefuseAModeWithoutARow) {
    for (const int32_t mode : {4, 5, 6, 8, 14}) {
        GrayBand band(mode, 4);
        EXPECT_EQ(omvo_rgb2cmyk(band.ht.get(), 0, 0, band.rows), kStatusBadResource) << mode;
    }
}

// Row pixels of random RGB for columns x .. end - 1, each row exactly as long as the band reads
// (so that a read past it is caught where reads are checked), through both roads.
struct RandomGrayBand {
    std::vector<uint8_t> rgb[2], attr[2];
    // Borrowed from the caller, which must keep it alive. Each new band redirects the shared
    // record to its own buffers, so just the latest band built on a record may be run.
    OMVO_HT_STRUCT_tag* ht;
    std::vector<uint32_t> cells;
    RandomGrayBand(OMVO_HT_STRUCT_tag* record, int32_t mode, int32_t x, int32_t end,
                   std::mt19937& rng)
        : ht(record) {
        // The buffers start at column x, not at column 0, so the row pointers given to the
        // conversion already stand on the first pixel of the band.
        const auto pixels = size_t(end - x);
        for (int32_t r = 0; r < 2; ++r) {
            for (size_t i = 0; i < 3 * pixels; ++i) {
                // One pixel in four gray at an end of the scale.
                rgb[r].push_back(rng() % 4 == 0 ? uint8_t(rng() % 2 * 255) : uint8_t(rng()));
            }
            attr[r].resize(pixels);
        }
        ht->expand_mask = mode;
        ht->px_offset = 0;
        // With px_offset 0 the count is the band's end column. The conversion gets x separately
        // and has end - x columns left to do.
        ht->px_count = static_cast<uint32_t>(end);
        // Leaves at least one word behind the last cell: 17 pixels make 9 cells and get 17 / 2 + 2
        // = 10 words. The whole vector is compared afterwards, so a block store that runs past the
        // cells is noticed.
        cells.assign(pixels / 2 + 2, 0xDEADBEEF);
        ht->ink_buf.plane[0] = cells.data();
    }
    struct Result {
        int32_t rc;
        std::vector<uint32_t> cells;
        // Distances are kept instead of pointers, so results can be compared by value.
        std::array<ptrdiff_t, 4> advanced;
        bool operator==(const Result&) const = default;
    };
    template <bool Blocks>
    Result run(int32_t step_index, int32_t x) {
        // Refilled before each run, because words left by the run before would hide a cell that
        // this one failed to write.
        std::fill(cells.begin(), cells.end(), 0xDEADBEEF);
        const uint8_t* start[4] = {rgb[0].data(), rgb[1].data(), attr[0].data(), attr[1].data()};
        const uint8_t* rows[4] = {start[0], start[1], start[2], start[3]};
        // Braced initialisers are evaluated from left to right, so the conversion has finished
        // before cells is copied into the result. Swapping the two members of Result would store
        // the buffer as it was before the call.
        Result r{omvo_rgb2cmyk<Blocks>(ht, step_index, x, rows), cells, {}};
        for (size_t k = 0; k < 4; ++k) {
            r.advanced[k] = rows[k] - start[k];
        }
        return r;
    }
};

TEST(OmvoBandParts, GrayBlocksGiveTheCellLoopsCells) {
    // Without the vector instructions there is no second road to compare with, so the test is
    // skipped instead of passing without having checked anything.
    if (!kern::hasVector256()) {
        GTEST_SKIP() << "no 256-bit integer vectors: the blocks road is not taken";
    }
    struct Span {
        const char* what;
        int32_t x, end;
    };
    // A block is 16 pixels or 8 cells, and the spans lie on both sides of its multiples. The part
    // after the last whole block has to be finished by the cell loop, including a lone last
    // column, and an empty band must leave the buffer and the cursors alone.
    const std::vector<Span> spans = {
        {"a lone column", 0, 1},
        {"one cell", 0, 2},
        {"one pixel short of a block", 0, 15},
        {"one block", 0, 16},
        {"one block and a lone column", 0, 17},
        {"one block and a cell", 0, 18},
        {"two blocks less a pixel", 0, 31},
        {"many blocks and a lone column", 0, 161},
        {"many blocks and a part block", 0, 190},
        {"from an odd column", 3, 100},
        {"from an odd column, blocks to the end", 5, 37},
        {"from an odd column, a lone column after the blocks", 1, 34},
        {"far into the line", 1000, 1337},
        {"an empty band", 40, 40},
    };
    // A fixed seed gives the same pixels on each run, so a failure can be repeated.
    std::mt19937 rng(20261220);
    auto ht = std::make_unique<OMVO_HT_STRUCT_tag>(); // large: one for every case
    for (const Span& s : spans) {
        // Modes -1 and 16 lie just outside the 16 step rows, and steps up to 8 reach the -1
        // entries. No expected result is written down for them: both roads merely have to agree on
        // the status, the cells and the cursors.
        for (int32_t mode = -1; mode <= 16; ++mode) {
            RandomGrayBand band(ht.get(), mode, s.x, s.end, rng);
            for (int32_t step = 0; step < 9; ++step) {
                EXPECT_EQ(band.run<true>(step, s.x), band.run<false>(step, s.x))
                    << s.what << ", mode " << mode << ", step " << step;
            }
        }
    }
}

// Every RGB colour through the blocks, row 0 from black up and row 1 from white down.
TEST(OmvoBandParts, GrayBlocksGiveEveryColoursLevel) {
    if (!kern::hasVector256()) {
        GTEST_SKIP() << "no 256-bit integer vectors: the blocks road is not taken";
    }
    // The 2^24 colours are passed in 4096 calls of 4096 pixels each, which keeps the buffers
    // small.
    constexpr int32_t kPixels = 4096;
    std::vector<uint8_t> rgb[2] = {std::vector<uint8_t>(3 * kPixels),
                                   std::vector<uint8_t>(3 * kPixels)};
    // Both rows share one attribute buffer, which is possible because the conversion takes the
    // rows as const data.
    const std::vector<uint8_t> attr(kPixels);
    std::vector<uint32_t> cells(kPixels / 2);
    auto ht = std::make_unique<OMVO_HT_STRUCT_tag>();
    ht->expand_mask = 0;
    ht->px_count = kPixels;
    ht->ink_buf.plane[0] = cells.data();
    // Row 1 holds the complement of row 0, so the two rows differ at each pixel and each still
    // runs through all colours once. In the first call row 0 starts at 0x000000 and row 1 at
    // 0xFFFFFF.
    const auto colour = [](uint32_t row, uint32_t c) { return row == 0 ? c : 0xFFFFFFu - c; };
    // Both loops stop at ten wrong cells; a broken weight could otherwise report millions of
    // failures.
    int32_t wrong = 0;
    for (uint32_t first = 0; first < (1u << 24) && wrong < 10; first += kPixels) {
        for (uint32_t row = 0; row < 2; ++row) {
            for (uint32_t p = 0; p < kPixels; ++p) {
                const uint32_t c = colour(row, first + p);
                rgb[row][3 * p] = uint8_t(c >> 16);
                rgb[row][3 * p + 1] = uint8_t(c >> 8);
                rgb[row][3 * p + 2] = uint8_t(c);
            }
        }
        // The cursors are set anew for each call because the conversion moves them forward.
        const uint8_t* rows[4] = {rgb[0].data(), rgb[1].data(), attr.data(), attr.data()};
        ASSERT_EQ(omvo_rgb2cmyk(ht.get(), 0, 0, rows), kStatusOk);
        // The expected level comes from the one-pixel function, computed again from the colour
        // number and not from the buffers, so a mistake in filling them would show as well.
        const auto gray = [&](uint32_t row, uint32_t p) {
            const uint32_t c = colour(row, first + p);
            return uint32_t(omvo_gray(int32_t(c >> 16), int32_t(c >> 8 & 255), int32_t(c & 255)));
        };
        for (uint32_t k = 0; k < kPixels / 2 && wrong < 10; ++k) {
            const uint32_t expect = gray(0, 2 * k) << 24 | gray(0, 2 * k + 1) << 16 |
                                    gray(1, 2 * k) << 8 | gray(1, 2 * k + 1);
            if (cells[k] != expect) {
                ++wrong;
                ADD_FAILURE() << "colours from " << first + 2 * k << ": " << std::hex << cells[k]
                              << " for " << expect;
            }
        }
    }
}

// --- The band driver's shared steps -------------------------------------------------------------

TEST(OmvoBandParts, PageAreasFromTheRectangles) {
    // Three calls on one record follow each other, and each must derive the areas afresh from the
    // rectangles. The results are copied out in between, because the next call overwrites h_area.
    auto ht = std::make_unique<OMVO_HT_STRUCT_tag>();
    // An odd width on purpose: the areas are expected to reach 64, the width made even.
    ht->max_width = 63;
    omvo_set_h_area(ht.get());
    const std::array<OMVO_AREA_STRUCT_tag, 5> setup = {
        {{0, 0, 0, 1}, {0, 0, 0, 0}, {0, 64, 64, 1}, {64, 64, 0, 0}, {64, 64, 0, 1}}};
    // Third word: the width at the line's end; fourth: at its start.
    ht->border[OMVO_BORDER_AREA] = {{0, 0, 6, 4}};
    // From the left, 4 columns of border and 8 of transition end at 12. From the right, 64 - 6 =
    // 58 starts the border and 58 - 10 = 48 the transition, which leaves 12..48 to the normal
    // area.
    ht->border[OMVO_TRANSITION_AREA] = {{0, 0, 10, 8}};
    std::array<OMVO_AREA_STRUCT_tag, 5> got{};
    std::copy(ht->h_area, ht->h_area + 5, got.begin());
    omvo_set_h_area(ht.get());
    const std::array<OMVO_AREA_STRUCT_tag, 5> bordered = {
        {{0, 4, 4, 1}, {4, 12, 8, 0}, {12, 48, 36, 1}, {48, 58, 10, 0}, {58, 64, 6, 1}}};
    // Now the left side ends at 30 + 8 = 38 and the right side starts at 64 - 30 - 10 = 24. The
    // normal area would be negative, so it becomes 0, 0 with width 0, while the transitions keep
    // their places and overlap.
    ht->border[OMVO_BORDER_AREA] = {{0, 0, 30, 30}};
    std::array<OMVO_AREA_STRUCT_tag, 5> bordered_got{};
    std::copy(ht->h_area, ht->h_area + 5, bordered_got.begin());
    omvo_set_h_area(ht.get());
    const std::array<OMVO_AREA_STRUCT_tag, 5> squeezed = {
        {{0, 30, 30, 1}, {30, 38, 8, 0}, {0, 0, 0, 1}, {24, 34, 10, 0}, {34, 64, 30, 1}}};
    for (int32_t k = 0; k < 5; ++k) {
        for (const auto& [g, e, what] :
             {std::tuple{got[k], setup[k], "set-up"},
              std::tuple{bordered_got[k], bordered[k], "bordered"},
              std::tuple{ht->h_area[k], squeezed[k], "no room for the normal area"}}) {
            EXPECT_EQ(g.start, e.start) << what << ", area " << k;
            EXPECT_EQ(g.end, e.end) << what << ", area " << k;
            EXPECT_EQ(g.width, e.width) << what << ", area " << k;
            EXPECT_EQ(g.kind, e.kind) << what << ", area " << k;
        }
    }
}

// Tables 0 (border) and 1 (normal) of every colour hold distinct values per entry.
std::unique_ptr<OMVO_HT_STRUCT_tag> blendRecord() {
    // Table 2 is where a blend is written. It starts at -1, a value that neither source table
    // holds, so an untouched entry can be told from a blended one.
    auto ht = std::make_unique<OMVO_HT_STRUCT_tag>();
    omvo_init_border_info_struct(ht.get());
    for (int32_t c = 0; c < 9; ++c) {
        for (int32_t i = 0; i < 256; ++i) {
            // Two of the border's three thresholds fall with the level while the normal ones rise,
            // so exchanged weights would give other values. Adding the colour number to some
            // fields also reveals a blend that read a neighbouring colour.
            ht->smb256[c][0][i] = {4000 - 7 * i, 3000 - 5 * i, 2000 + 3 * i + c};
            ht->smb256[c][1][i] = {11 * i, 13 * i + 1, 17 * i + c};
            ht->smb256[c][2][i] = {-1, -1, -1};
            ht->smb1bit[c][0][i] = 4000 - 9 * i;
            ht->smb1bit[c][1][i] = 15 * i + c;
            ht->smb1bit[c][2][i] = -1;
        }
    }
    return ht;
}

void setBounds(OMVO_HT_STRUCT_tag* ht, std::array<int32_t, 6> v, std::array<int32_t, 6> c) {
    std::copy(v.begin(), v.end(), ht->v_border.v);
    std::copy(c.begin(), c.end(), ht->v_border.c);
}

TEST(OmvoBandParts, VerticalTableBlendsTransitionLines) {
    struct Case {
        const char* what;
        std::array<int32_t, 6> v, c;
        uint32_t line;
        int32_t rc, table_sel;
        // Weight 32 is the plain border table and weight 0 the plain normal table. Both are still
        // real blends that fill table 2, unlike -1, where table 2 must stay as it was.
        int32_t weight_of_border; // of 32; -1: no blend
    };
    const std::vector<Case> cases = {
        {"set-up bounds: line 0", {0, 0, 0, OMVO_V_SIZE_MAX, OMVO_V_SIZE_MAX, OMVO_V_SIZE_MAX},
         {0, 0, 0, OMVO_V_SIZE_MAX, OMVO_V_SIZE_MAX, OMVO_V_SIZE_MAX}, 0, 0, 1, -1},
        {"set-up bounds: the last normal line",
         {0, 0, 0, OMVO_V_SIZE_MAX, OMVO_V_SIZE_MAX, OMVO_V_SIZE_MAX},
         {0, 0, 0, OMVO_V_SIZE_MAX, OMVO_V_SIZE_MAX, OMVO_V_SIZE_MAX}, 2147483645, 0, 1, -1},
        {"top border", {0, 10, 42, 100, 132, 200}, {0, 10, 42, 100, 132, 200}, 9, 0, 0, -1},
        // w = (42 - 26) * 32 / 32 = 16: the truncated mean of the two tables.
        {"top transition, w 16", {0, 10, 42, 100, 132, 200}, {0, 10, 42, 100, 132, 200}, 26, 0, 2,
         16},
        {"top transition starts on the border table", {0, 10, 42, 100, 132, 200},
         {0, 10, 42, 100, 132, 200}, 10, 0, 2, 32},
        {"normal line", {0, 10, 42, 100, 132, 200}, {0, 10, 42, 100, 132, 200}, 42, 0, 1, -1},
        // Bottom: the border table takes 32 - w with w = (132 - 110) * 32 / 32 = 22.
        {"bottom transition", {0, 10, 42, 100, 132, 200}, {0, 10, 42, 100, 132, 200}, 110, 0, 2,
         32 - 22},
        {"bottom border", {0, 10, 42, 100, 132, 200}, {0, 10, 42, 100, 132, 200}, 199, 0, 0, -1},
        {"blend bounds of width 0 give weight 0", {0, 15, 15, 100, 132, 200},
         {0, 10, 20, 100, 132, 200}, 12, 0, 2, 0},
        {"beyond the last bound", {0, 10, 42, 100, 132, 200}, {0, 10, 42, 100, 132, 200}, 200,
         kStatusBadArgument, -1, -1},
    };
    for (const Case& c : cases) {
        for (const int32_t bits : {1, 2}) {
            // A fresh record for each depth, since a blend leaves its result in table 2 and the
            // checks for untouched entries need the original -1.
            const auto ht = blendRecord();
            setBounds(ht.get(), c.v, c.c);
            ht->line_no = c.line;
            // A refused line must leave the selection unwritten, so -1 is the expected value in
            // that case.
            int32_t sel = -1;
            ASSERT_EQ(omvo_vertical_table(ht.get(), bits, &sel), c.rc) << c.what;
            EXPECT_EQ(sel, c.table_sel) << c.what;
            const int32_t wb = c.weight_of_border;
            // The weight here belongs to the border table; the helper mixed further down gives it
            // to its second set instead. The division truncates after the sum, so rounding each
            // product on its own would not match.
            auto mix = [wb](int32_t border, int32_t normal) {
                return (wb * border + (32 - wb) * normal) / 32;
            };
            for (int32_t col = 0; col < 9; ++col) {
                // Steps of 15 take 18 of the 256 entries and include both ends, 0 and 255.
                for (int32_t i = 0; i < 256; i += 15) {
                    const OMVO_SMB_STRUCT_tag& b = ht->smb256[col][0][i];
                    const OMVO_SMB_STRUCT_tag& n = ht->smb256[col][1][i];
                    const OMVO_SMB_STRUCT_tag& o = ht->smb256[col][2][i];
                    const int32_t o1 = ht->smb1bit[col][2][i];
                    // Colour 8 is never blended; the other tables of the other depth neither.
                    if (wb < 0 || col == 8 || bits == 1) {
                        EXPECT_EQ(o.s, -1) << c.what << " " << col << "/" << i;
                        EXPECT_EQ(o.b, -1) << c.what << " " << col << "/" << i;
                    } else {
                        EXPECT_EQ(o.s, mix(b.s, n.s)) << c.what << " " << col << "/" << i;
                        EXPECT_EQ(o.m, mix(b.m, n.m)) << c.what << " " << col << "/" << i;
                        EXPECT_EQ(o.b, mix(b.b, n.b)) << c.what << " " << col << "/" << i;
                    }
                    if (wb < 0 || col == 8 || bits == 2) {
                        EXPECT_EQ(o1, -1) << c.what << " " << col << "/" << i;
                    } else {
                        EXPECT_EQ(o1, mix(ht->smb1bit[col][0][i], ht->smb1bit[col][1][i]))
                            << c.what << " " << col << "/" << i;
                    }
                }
            }
        }
    }
    // w = 16 is the truncated mean.
    EXPECT_EQ(kern::blend_entry(7, 2, 16), 4);
}

TEST(OmvoBandParts, ErrorLinesKeptOrClearedBetweenBands) {
    // The block has 80 values per line: 40 columns with a margin of 20 on each side. The margins
    // let a test tell a clear of the columns from a clear of the whole line.
    constexpr int32_t kWidth = 40, kMargin = 20, kStride = kWidth + 2 * kMargin;
    struct Case {
        const char* what;
        uint32_t prev, line;
        int32_t px_end;
        enum { Kept, All, Tail } effect;
    };
    const std::vector<Case> cases = {
        {"three lines on: the whole block", 10, 13, 40, Case::All},
        {"two lines on: kept", 10, 12, 40, Case::Kept},
        {"line 31 after 30: the tail of every line", 30, 31, 24, Case::Tail},
        {"line 47 after 46: the tail", 46, 47, 10, Case::Tail},
        {"line 30 after 29: kept", 29, 30, 24, Case::Kept},
        {"line 31 after 30, band end 0: kept", 30, 31, 0, Case::Kept},
        {"the same line again: kept", 31, 31, 24, Case::Kept},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> block(16 * kStride, 7);
        auto ht = std::make_unique<OMVO_HT_STRUCT_tag>();
        ht->ebuf = block.data();
        // This size is in bytes, 16 * 80 * 4 = 5120, whereas the strides and pointers count
        // values.
        ht->ebuf_size = static_cast<int32_t>(block.size() * sizeof(int32_t));
        for (int32_t p = 0; p < 8; ++p) {
            ht->ebuf_row0[p] = block.data() + (2 * p) * kStride + kMargin;
            ht->ebuf_row1[p] = block.data() + (2 * p + 1) * kStride + kMargin;
        }
        ht->max_width = kWidth;
        ht->prev_line_no = c.prev;
        ht->line_no = c.line;
        ht->px_end = c.px_end;
        omvo_update_error_lines(ht.get());
        for (int32_t r = 0; r < 16; ++r) {
            for (int32_t e = 0; e < kStride; ++e) {
                const int32_t x = e - kMargin;
                // For a tail with band end 24, columns 24 to 39 become 0 in all sixteen lines,
                // while the band's own columns and both margins keep 7. A full clear takes the
                // margins too.
                const bool cleared = c.effect == Case::All ||
                                     (c.effect == Case::Tail && x >= c.px_end && x < kWidth);
                ASSERT_EQ(block[r * kStride + e], cleared ? 0 : 7)
                    << c.what << ", line " << r << ", x " << x;
            }
        }
    }
}

TEST(OmvoBandParts, FirstPixelFromTheOutputShift) {
    int32_t mode0[9];
    omvo_get_input_step(0, mode0);
    struct Row {
        bool edge;
        int32_t bit, step_cursor, column;
    };
    // An odd shift means that the first pixel is the right column of a cell whose left column lies
    // before the band, so edge and column are set. The bit is the shift made even, because the
    // cell is completed first: shift 3 continues at 4. In this table the step cursor stays at 2
    // from shift 3 on.
    const Row rows[8] = {{false, 0, 0, 0}, {true, 2, 1, 1}, {false, 2, 1, 0}, {true, 4, 2, 1},
                         {false, 4, 2, 0}, {true, 6, 2, 1}, {false, 6, 2, 0}, {true, 8, 2, 1}};
    for (int32_t p = 0; p < 8; ++p) {
        const OmvoFirstPixel f = omvo_first_pixel(p, mode0);
        EXPECT_EQ(f.edge, rows[p].edge) << p;
        EXPECT_EQ(f.bit, rows[p].bit) << p;
        EXPECT_EQ(f.step_cursor, rows[p].step_cursor) << p;
        EXPECT_EQ(f.column, rows[p].column) << p;
    }
    // A start on a -1 entry of the step row falls back to its first entry.
    const int32_t short_row[9] = {0, 1, -1, -1, -1, -1, -1, -1, -1};
    // Shift 2 lands on entry 1, which holds a step. Shift 4 would land on entry 2, which is -1, so
    // the cursor goes back to 0.
    EXPECT_EQ(omvo_first_pixel(2, short_row).step_cursor, 1);
    EXPECT_EQ(omvo_first_pixel(4, short_row).step_cursor, 0);
}

// --- Ordered dither of one plane --------------------------------------------------------------

// A plane's dots pixel by pixel, from the matrix geometry and the area rules: pixel X of the
// band reads the matrix two values per column on from the plane's start, its level from its
// cell, and its thresholds from its cell's area (blended in a transition by the cell's distance
// from the transition's page start).
struct DitherBand {
    // Both sizes are powers of two, which the masked index in value() needs.
    static constexpr int32_t kW = 8, kH = 8;
    std::unique_ptr<OMVO_HT_STRUCT_tag> ht = std::make_unique<OMVO_HT_STRUCT_tag>();
    // Two values longer than the matrix. The constructor repeats the first pair there, so a read
    // that runs over the end by one column sees the same values as one that wraps.
    std::vector<int16_t> mask = std::vector<int16_t>(kW * kH + 2);
    OMVO_AREA_STRUCT_tag areas[5]{};
    int32_t start = 0;

    DitherBand(int32_t px_offset, int32_t px_count, int32_t line) {
        for (int32_t i = 0; i < kW * kH; ++i) {
            // The factor is odd, so the 64 thresholds are all different. They lie between -8 and
            // 4087, which fits int16_t and makes a wrong matrix index likely to change a dot.
            mask[i] = static_cast<int16_t>((i * 1237 + 311) % 4096 - 8);
        }
        mask[kW * kH] = mask[0];
        mask[kW * kH + 1] = mask[1];
        ht->dm.width = kW;
        ht->dm.height = kH;
        ht->dither_mask = mask.data();
        ht->max_width = 64;
        ht->px_offset = static_cast<uint32_t>(px_offset);
        ht->px_count = static_cast<uint32_t>(px_count);
        std::copy(kPage.begin(), kPage.end(), ht->h_area);
        // EXPECT and not ASSERT, because a fatal assertion returns from the function and cannot be
        // used in a constructor.
        EXPECT_EQ(omvo_set_real_ht_area(ht.get(), px_offset, areas), 0);
        // A shift other than zero moves the start away from the plain column, so the kernel's wrap
        // comes at another place than the band's first pixel.
        start = omvo_get_offset(px_offset, line, kW, kH, {3, 1});
    }
    // The two rows of a column are neighbours in the matrix, so row is simply added. The start is
    // even, and the masked index is at most 62, so row 1 still lies inside the 64 values.
    int32_t value(int32_t n, int32_t row) const {
        return mask[((start + 2 * n) & (kW * kH - 1)) + row];
    }
    // The set blend of pixel n's cell: {from set, to set, weight of the to set}.
    std::array<int32_t, 3> blendOf(int32_t n, int32_t table_sel) const {
        // Both pixels of a cell take the weight of its left column. With offset 10, pixels 2 and 3
        // both use column 12, and the weight in the left transition is (12 - 8) * 32 / 8 = 16.
        const int32_t x = static_cast<int32_t>(ht->px_offset) + n - n % 2;
        for (int32_t k = 0; k < 5; ++k) {
            // The area is chosen from the clipped bounds, but the weight is measured from the
            // page's start and width. Using the clipped start would begin the ramp at 0 in a band
            // that starts in the middle of a transition.
            if (x >= areas[k].start && x < areas[k].end) {
                switch (k) {
                case 1:
                    return {0, table_sel, (x - kPage[1].start) * 32 / kPage[1].width};
                case 2:
                    return {table_sel, table_sel, 0};
                case 3:
                    // The right transition runs from the chosen table back to table 0, so the sets
                    // change places compared with the left one.
                    return {table_sel, 0, (x - kPage[3].start) * 32 / kPage[3].width};
                default:
                    return {0, 0, 0};
                }
            }
        }
        ADD_FAILURE() << "pixel " << n << " in no area";
        return {0, 0, 0};
    }
};

// e is the weight of g. With f = 40, g = 340 and e = 16 the result is (640 + 5440) / 32 = 190.
int32_t mixed(int32_t f, int32_t g, int32_t e) {
    return ((32 - e) * f + e * g) / 32;
}

// Byte and bit of pixel n of a row (two or one bits a pixel, first pixel in the top bits).
template <int Bits>
void setPixel(std::vector<uint8_t>& row, int32_t n, uint32_t code) {
    constexpr int32_t per_word = 32 / Bits;
    // The table gives the pixel's shift inside a 32-bit word, which is split here into a byte and
    // a bit position: a shift of 14 means byte 1, bit 6. The code is combined with OR, so the row
    // must start at zero and each pixel may be set once.
    const int32_t shift = kern::pixel_shift<Bits>[n % per_word];
    row[4 * (n / per_word) + shift / 8] |= static_cast<uint8_t>(code << (shift % 8));
}

TEST(OmvoBandParts, OrderedDitherOfAPlaneMatchesThePixelRules) {
    struct Case {
        const char* what;
        int32_t px_offset, px_count, table_sel;
    };
    const std::vector<Case> cases = {
        {"whole line", 0, 64, 1},
        {"a band starting inside the left transition continues its ramp", 10, 30, 1},
        {"blended normal table", 12, 40, 2},
        {"odd count across the right transition: tail bytes", 50, 13, 1},
        {"one word exactly", 16, 16, 1},
    };
    for (const Case& c : cases) {
        DitherBand band(c.px_offset, c.px_count, 5);
        auto sets = std::make_unique<OMVO_SMB_STRUCT_tag[][256]>(3);
        auto sets1 = std::make_unique<int32_t[][256]>(3);
        for (int32_t k = 0; k < 3; ++k) {
            for (int32_t l = 0; l < 256; ++l) {
                // The thresholds keep s > m > b at each level and table. They run from below the
                // smallest matrix value to above the largest, so all four codes can occur: b =
                // -100 lets no value pass, and s = 4720 lets every one pass.
                sets[k][l] = {16 * l + 300 * k + 40, 11 * l + 200 * k, 6 * l + 150 * k - 100};
                sets1[k][l] = 15 * l + 400 * k - 200;
            }
        }
        std::vector<uint32_t> gray(40);
        for (size_t i = 0; i < gray.size(); ++i) {
            // The product is cut to 32 bits, which gives four scattered but repeatable levels per
            // cell. The 40 words cover the widest case, which needs 32 cells.
            gray[i] = static_cast<uint32_t>(i * 2654435761u);
        }
        const int32_t cells = (c.px_count + 1) / 2;
        // An odd count still produces whole cells: 13 pixels make 7 cells and 14 dots, and the
        // extra dot counts as expected output.
        const int32_t pixels = 2 * cells;
        for (const int32_t bits : {2, 1}) {
            // The fill differs from zero, so the check can see both a byte that was not stored and
            // one stored past the band.
            std::vector<uint8_t> row0(64, 0xAA), row1(64, 0xAA);
            const auto& dt = bits == 2 ? kern::dot_tables<2> : kern::dot_tables<1>;
            const OmvoPlaneOut out{{row0.data(), row1.data()}, dt.s};
            if (bits == 2) {
                omvo_ink_halftone_2bit(band.ht.get(), band.areas, 0, 0, sets.get(), c.table_sel,
                                       band.start - 4, gray.data(), out, 0);
            } else {
                omvo_ink_halftone_1bit(band.ht.get(), band.areas, 0, 0, sets1.get(), c.table_sel,
                                       band.start - 4, gray.data(), out, 0);
            }
            const int32_t per_byte = 8 / bits;
            // 13 pixels take 4 bytes at two bits and 2 bytes at one bit. Bytes are written whole,
            // but the output must not be rounded up to a full 32-bit word.
            const size_t bytes = static_cast<size_t>((c.px_count + per_byte - 1) / per_byte);
            std::vector<uint8_t> e0(64, 0), e1(64, 0);
            for (int32_t n = 0; n < pixels; ++n) {
                for (int32_t r = 0; r < 2; ++r) {
                    // Picks the level from the cell word: shift 24 and 16 for the left and right
                    // pixel of row 0, 8 and 0 for row 1.
                    const int32_t level =
                        int32_t(gray[n / 2] >> (24 - 16 * r - 8 * (n % 2)) & 0xFF);
                    const auto [f, g, e] = band.blendOf(n, c.table_sel);
                    const int32_t d = band.value(n, r);
                    uint32_t code = 0;
                    if (bits == 2) {
                        const int32_t tb = mixed(sets[f][level].b, sets[g][level].b, e);
                        const int32_t tm = mixed(sets[f][level].m, sets[g][level].m, e);
                        const int32_t ts = mixed(sets[f][level].s, sets[g][level].s, e);
                        // The smallest threshold is tested first because it stands for the largest
                        // dot. A matrix value below tb is also below tm and ts, so the reverse
                        // order would make each dot a 1.
                        code = d < tb ? 3 : d < tm ? 2 : d < ts ? 1 : 0;
                    } else {
                        code = d < mixed(sets1[f][level], sets1[g][level], e) ? 1 : 0;
                    }
                    if (bits == 2) {
                        setPixel<2>(r == 0 ? e0 : e1, n, code);
                    } else {
                        setPixel<1>(r == 0 ? e0 : e1, n, code);
                    }
                }
            }
            for (size_t i = 0; i < 64; ++i) {
                EXPECT_EQ(row0[i], i < bytes ? e0[i] : 0xAA)
                    << c.what << ", " << bits << " bits, row 0 byte " << i;
                EXPECT_EQ(row1[i], i < bytes ? e1[i] : 0xAA)
                    << c.what << ", " << bits << " bits, row 1 byte " << i;
            }
        }
    }
}

// A direct level of 65,535 lies one past the 65,535-entry tables: it reads the last entry.
TEST(OmvoBandParts, DirectLevelOfFullScaleReadsTheLastEntry) {
    // Columns 16 to 32 lie wholly in the normal area, so the selected table is used without a
    // blend.
    DitherBand band(16, 16, 0);
    auto sets = std::make_unique<OMVO_SMB_STRUCT_tag[][65535]>(3);
    for (int32_t k = 0; k < 3; ++k) {
        for (int32_t l = 0; l < 65535; ++l) {
            // The matrix values lie between -8 and 4087, so -9000 can set no dot and 9000 sets one
            // at each position. The dots therefore tell whether the last entry was read.
            sets[k][l] = {-9000, -9000, -9000}; // no dot
        }
        sets[k][65534] = {9000, 9000, 9000}; // a big dot everywhere
    }
    // All bits set, so each 16-bit level taken from these words is 65,535.
    std::vector<uint32_t> cells(16, 0xFFFFFFFFu);
    for (const int32_t bits : {2, 1}) {
        std::vector<uint8_t> row0(8, 0), row1(8, 0);
        const auto& dt = bits == 2 ? kern::dot_tables<2> : kern::dot_tables<1>;
        const OmvoPlaneOut out{{row0.data(), row1.data()}, dt.s};
        if (bits == 2) {
            omvo_ink_direct_halftone_2bit(band.ht.get(), band.areas, 0, 0, sets.get(), 1,
                                          band.start - 4, cells.data(), out, 0);
        } else {
            omvo_ink_direct_halftone_1bit(band.ht.get(), band.areas, 0, 0, sets.get(), 1,
                                          band.start - 4, cells.data(), out, 0);
        }
        // 16 pixels need 4 bytes at two bits and 2 bytes at one bit; the bytes behind them must
        // stay 0.
        const size_t bytes = bits == 2 ? 4 : 2;
        for (size_t i = 0; i < 8; ++i) {
            EXPECT_EQ(row0[i], i < bytes ? 0xFF : 0) << bits << " bits, byte " << i;
            EXPECT_EQ(row1[i], i < bytes ? 0xFF : 0) << bits << " bits, byte " << i;
        }
    }
    // Just the top value is pulled back; 65,534 maps to itself, so the two highest levels share
    // one entry.
    EXPECT_EQ(omvo_direct_level(65535), 65534);
    EXPECT_EQ(omvo_direct_level(65534), 65534);
    EXPECT_EQ(omvo_direct_level(0), 0);
}

// Keeping the weight between 0 and 32 matters because the other set gets 32 - e: outside that
// range one of the two factors would be negative and the blended threshold would leave the span
// between its two sources.
TEST(OmvoBandParts, TransitionWeights) {
    EXPECT_EQ(omvo_transition_weight(8, 8, 8), 0);   // the transition's page start: the from set
    EXPECT_EQ(omvo_transition_weight(12, 8, 8), 16); // halfway: the mean
    EXPECT_EQ(omvo_transition_weight(12, 8, 0), 0);  // width 0: weight 0, no division
    EXPECT_EQ(omvo_transition_weight(16, 8, 8), 32); // the far edge: the to set
    EXPECT_EQ(omvo_transition_weight(4, 8, 8), 0);   // before the start: no weight below 0
    EXPECT_EQ(omvo_transition_weight(30, 8, 8), 32); // past the edge: no weight above 32
}

// --- The start cell ---------------------------------------------------------------------------

TEST(OmvoBandParts, StartCellThresholdsFollowTheBandAreas) {
    auto ht = std::make_unique<OMVO_HT_STRUCT_tag>();
    for (int32_t c = 0; c < 9; ++c) {
        for (int32_t k = 0; k < 3; ++k) {
            for (int32_t l = 0; l < 256; ++l) {
                // The thresholds differ by colour, table and level, and none is negative, so the
                // fill value -7 used below cannot be a computed result.
                ht->smb256[c][k][l] = {10 * l + 1000 * k + c, 7 * l + 500 * k, 3 * l + 300 * k};
                ht->smb1bit[c][k][l] = 9 * l + 800 * k + c;
            }
        }
    }
    // Indexed by row and then column. The four levels differ and include both ends of the table,
    // so swapped rows or columns would show.
    const int32_t level[2][2] = {{0, 255}, {17, 128}};
    struct Case {
        const char* what;
        int32_t x;
        int32_t from, to, e; // e: weight of the to set; -1: left unchanged
    };
    // Band from column 11 to 61 on kPage: areas 1 to 4 are not empty.
    const std::vector<Case> cases = {
        {"left transition, e = (11 - 8) * 32 / 8", 11, 0, 2, 12},
        {"left transition at e = 16", 12, 0, 2, 16},
        {"normal area", 30, 2, 2, 0},
        {"right transition: from the normal set back to set 0", 52, 2, 0, 16},
        {"right border", 58, 0, 0, 0},
        {"beyond the band", 62, 0, 0, -1},
    };
    ht->max_width = 64;
    // The band starts at an odd column inside the left transition, so the clipped transition
    // start, 11, differs from the page's start, 8.
    ht->px_offset = 11;
    ht->px_count = 50;
    std::copy(kPage.begin(), kPage.end(), ht->h_area);
    OMVO_AREA_STRUCT_tag areas[5]{};
    ASSERT_EQ(omvo_set_real_ht_area(ht.get(), 11, areas), 0);
    for (const Case& c : cases) {
        OMVO_SMB_STRUCT_tag out2[9][2][2];
        int32_t out1[9][2][2];
        for (int32_t col = 0; col < 9; ++col) {
            for (int32_t r = 0; r < 2; ++r) {
                for (int32_t q = 0; q < 2; ++q) {
                    out2[col][r][q] = {-7, -7, -7};
                    out1[col][r][q] = -7;
                }
            }
        }
        // Both area lists are needed: the band's areas decide where x lies, the page's areas give
        // the weight. At column 11 the page start gives (11 - 8) * 32 / 8 = 12, while the band's
        // own start would give 0.
        omvo_get_smb3_2x2(c.x, level, areas, ht->h_area, 2, ht->smb256, out2);
        // The same selection for one-bit output, with a single threshold per level in place of
        // three.
        omvo_get_smb3_2x2(c.x, level, areas, ht->h_area, 2, ht->smb1bit, out1);
        for (int32_t col = 0; col < 9; ++col) {
            for (int32_t r = 0; r < 2; ++r) {
                for (int32_t q = 0; q < 2; ++q) {
                    const int32_t l = level[r][q];
                    const OMVO_SMB_STRUCT_tag& f = ht->smb256[col][c.from][l];
                    const OMVO_SMB_STRUCT_tag& g = ht->smb256[col][c.to][l];
                    if (c.e < 0 || col == 8) { // colour 8 is not the start cell's
                        EXPECT_EQ(out2[col][r][q].b, -7) << c.what << ", colour " << col;
                        EXPECT_EQ(out1[col][r][q], -7) << c.what << ", colour " << col;
                        continue;
                    }
                    EXPECT_EQ(out2[col][r][q].s, mixed(f.s, g.s, c.e)) << c.what << " " << col;
                    EXPECT_EQ(out2[col][r][q].m, mixed(f.m, g.m, c.e)) << c.what << " " << col;
                    EXPECT_EQ(out2[col][r][q].b, mixed(f.b, g.b, c.e)) << c.what << " " << col;
                    EXPECT_EQ(out1[col][r][q], mixed(ht->smb1bit[col][c.from][l],
                                                     ht->smb1bit[col][c.to][l], c.e))
                        << c.what << " " << col;
                }
            }
        }
    }
}

TEST(OmvoBandParts, StartWordsKeepTheLeadingPixelsOfTheOutput) {
    uint8_t bytes[16];
    const uint8_t* first[16];
    for (int32_t i = 0; i < 16; ++i) {
        // Steps of 17 make all sixteen bytes different even after the cut to 8 bits, so a word
        // merged with another word's byte is noticed.
        bytes[i] = static_cast<uint8_t>(0x5A + 17 * i);
        first[i] = &bytes[i];
    }
    auto startWords = [] {
        OMVO_RE_STRUCT0_tag w{};
        for (int32_t i = 0; i < 16; ++i) {
            // The words carry bits above the low byte on purpose. The call must clear them even
            // when no output pixel is kept.
            w.word[i] = 0x1200u + static_cast<uint32_t>(0x0F + 0x20 * i);
        }
        return w;
    };
    struct Case {
        const char* what;
        int32_t bits, n, rows;
        uint32_t keep; // the bits taken from the output byte
    };
    const std::vector<Case> cases = {
        {"n 0 only cuts to the low byte", 2, 0, 2, 0x00},
        {"2 bits, shift 1: the first pixel is the output's", 2, 1, 2, 0xC0},
        {"2 bits, shift 2", 2, 2, 2, 0xF0},
        {"2 bits, shift 3, one input line", 2, 3, 1, 0xFC},
        {"1 bit, shift 7", 1, 7, 2, 0xFE},
        {"1 bit, shift 1", 1, 1, 2, 0x80},
    };
    for (const Case& c : cases) {
        OMVO_RE_STRUCT0_tag w = startWords();
        // The call changes the words in place, so the values from before are needed to work out
        // the expected merge.
        const OMVO_RE_STRUCT0_tag before = w;
        if (c.bits == 2) {
            omvo_init_re0_struct<2>(first, c.n, kern::pixel_shift<2>.data(), c.rows, &w);
        } else {
            omvo_init_re0_struct<1>(first, c.n, kern::pixel_shift<1>.data(), c.rows, &w);
        }
        for (int32_t i = 0; i < 16; ++i) {
            const uint32_t own = before.word[i] & 0xFF;
            // Words with an odd index belong to the second row. With one input line they take
            // nothing from the output and are just cut to their low byte.
            const uint32_t keep = i % 2 < c.rows ? c.keep : 0u;
            // For two bits and shift 1, word 0 has the low byte 0x0F and the output byte is 0x5A:
            // (0x0F & 0x3F) | (0x5A & 0xC0) = 0x4F. The first pixel comes from the output and the
            // other three from the word.
            EXPECT_EQ(w.word[i], (own & ~keep) | (bytes[i] & keep)) << c.what << ", word " << i;
        }
    }
}

} // namespace
} // namespace hl::genB
