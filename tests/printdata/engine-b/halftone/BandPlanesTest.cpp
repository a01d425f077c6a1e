// Bands halftoned in two steps (the ordered step, then the planes in any order) against the
// whole band call: the same dots, error rows and generator position for every top, with the
// planes run out of order and the ordered steps of later bands run before earlier planes; the
// bands that must wait for the planes before them say so and change nothing.
#include "engine-b/halftone/BandPlanes.h"

#include "KernelFixture.h"
#include "engine-b/kernels/BandJobs.h"
#include "engine-b/kernels/ColorKernels.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace hl::genB {
namespace {

using test::Chained;
using test::KernelEngine;

struct Top {
    const char* name;
    int32_t bits, inks, mode, method;
};
// Every top with the error diffusion its dot mode runs (the one-bit 1x1 tops dither only), and
// one top dithering every plane.
const Top kTops[] = {
    {"ked2i6d_D_MODE1x1_COLOR_4", 1, 4, D_MODE1x1, 3},
    {"ked2i6d_D_MODE1x1_COLOR_8", 1, 8, D_MODE1x1, 3},
    {"ked2i6d_D_MODE2x1_COLOR_4", 1, 4, D_MODE2x1, 1},
    {"ked2i6d_D_MODE2x1_COLOR_8", 1, 8, D_MODE2x1, 1},
    {"ked4i6d_D_MODE1x1_COLOR_4", 2, 4, D_MODE1x1, 1},
    {"ked4i6d_D_MODE1x1_COLOR_8", 2, 8, D_MODE1x1, 1},
    {"ked4i6d_D_MODE1x2_COLOR_4", 2, 4, D_MODE1x2, 1},
    {"ked4i6d_D_MODE1x2_COLOR_8", 2, 8, D_MODE1x2, 1},
    {"ked4i6d_D_MODE2x1_COLOR_4", 2, 4, D_MODE2x1, 1},
    {"ked4i6d_D_MODE2x1_COLOR_8", 2, 8, D_MODE2x1, 1},
    {"ked4i6d_D_MODE4x1_COLOR_4", 2, 4, D_MODE4x1, 1},
    {"ked4i6d_D_MODE4x1_COLOR_8", 2, 8, D_MODE4x1, 1},
    {"ked4i6d_D_MODE1x1_COLOR_8 dithered", 2, 8, D_MODE1x1, 3},
};

constexpr int32_t kWidth = 200;

std::vector<uint8_t> imageRow(int32_t y) {
    return test::TestImageRow(kWidth, y);
}
std::vector<uint8_t> inkRow(int32_t y) {
    return test::TestInkRow(kWidth, y);
}

// The generator's position: its words and where it stands in them.
std::vector<uint32_t> generator(const COLOR_HT_STRUCT_tag& s) {
    std::vector<uint32_t> g(s.mt.state, s.mt.state + pd::kMtWords);
    g.push_back(uint32_t(s.mt.left));
    g.push_back(s.mt.next == nullptr ? 0xFFFFFFFFu : uint32_t(s.mt.next - s.mt.state));
    return g;
}

struct Page {
    std::vector<std::vector<uint8_t>> bands; // each band's output rows, one after the other
    std::vector<int32_t> errors;
    std::vector<uint32_t> generator;
};

// A band's input rows (`row` of each line) and the pointers the engine takes.
struct BandInput {
    std::vector<std::vector<uint8_t>> rows;
    std::vector<const uint8_t*> in;
};
BandInput bandInput(int32_t y, int32_t rows, std::vector<uint8_t> (*row)(int32_t y)) {
    BandInput b;
    for (int32_t r = 0; r < rows; ++r) {
        b.rows.push_back(row(y + r));
    }
    for (const auto& s : b.rows) {
        b.in.push_back(s.data());
    }
    return b;
}

// A band's output rows, one after the other.
std::vector<uint8_t> joined(const std::vector<std::vector<uint8_t>>& out) {
    std::vector<uint8_t> all;
    for (const auto& o : out) {
        all.insert(all.end(), o.begin(), o.end());
    }
    return all;
}

// `lines` rows in bands of `rows`, each band through the whole band call; RGB input (the rows
// `row` gives), or direct ink input (`direct`, eight inks) in horizontal-conversion mode `hmode`.
Page whole(const Top& t, int32_t lines, int32_t rows, bool direct = false, int32_t hmode = 0,
           std::vector<uint8_t> (*row)(int32_t y) = imageRow) {
    KernelEngine eng(kWidth, t.inks, t.bits, t.mode, t.method);
    eng.state->input_type = direct ? 9 : 1;
    eng.state->h_conv_mode = hmode;
    Page page;
    for (int32_t y = 0; y < lines; y += rows) {
        const BandInput src = bandInput(y, rows, direct ? &inkRow : row);
        auto out = eng.outRows(rows);
        EXPECT_EQ(eng.run(src.in, out, 0, kWidth, 0, y), 0);
        page.bands.push_back(joined(out));
    }
    page.errors = eng.errors;
    page.generator = generator(*eng.state);
    return page;
}

// The same page in two steps: every band's ordered step first (the first one only once it is
// told that no plane runs), then the bands' conversions, last band first, then the planes that
// carry no error rows from the last band to the first, then the others band after band, their
// planes in reverse order, or as a wave. With `convertEvery` n > 0, the ordered step converts
// every n-th band itself.
Page split(const Top& t, int32_t lines, int32_t rows, bool direct = false,
           Chained chained = Chained::InOrder, int32_t pixels = kWidth, int32_t convertEvery = 0,
           int32_t hmode = 0) {
    KernelEngine eng(kWidth, t.inks, t.bits, t.mode, t.method);
    eng.state->input_type = direct ? 9 : 1;
    eng.state->h_conv_mode = hmode;
    std::vector<BandInput> srcs; // the input rows stay until the bands' conversions have run
    std::vector<std::vector<std::vector<uint8_t>>> outs;
    std::vector<std::unique_ptr<HtBandPlanes>> planes;
    for (int32_t y = 0; y < lines; y += rows) {
        srcs.push_back(bandInput(y, rows, direct ? &inkRow : &imageRow));
        const std::vector<const uint8_t*>& in = srcs.back().in;
        outs.push_back(eng.outRows(rows));
        uint8_t* dst[2] = {outs.back()[0].data(), rows > 1 ? outs.back()[1].data() : nullptr};
        planes.push_back(std::make_unique<HtBandPlanes>());
        const bool here = convertEvery > 0 && (y / rows) % convertEvery == 0;
        planes.back()->ConvertInOrderedStep(here);
        auto call = [&](bool idle) {
            return Refine_HalftoneSplit(eng.ht.get(), in.data(), dst, uint32_t(eng.planeBytes()), 0,
                                        uint32_t(pixels), 0, uint32_t(rows), uint32_t(y), idle,
                                        *planes.back());
        };
        int32_t rc = call(false);
        if (y == 0) {
            // The page's first band clears every error row: it waits, having changed nothing.
            const auto before = generator(*eng.state);
            EXPECT_EQ(rc, kStatusWaitForPlanes);
            EXPECT_EQ(generator(*eng.state), before);
            EXPECT_EQ(eng.state->line_no, -4);
            rc = call(true);
        }
        EXPECT_EQ(rc, 0) << "line " << y;
        EXPECT_EQ(planes.back()->Count(), t.inks);
        // RGB input leaves its conversion to run later unless told otherwise; direct ink input
        // is converted here.
        EXPECT_EQ(planes.back()->Converts(), !direct && !here);
    }
    Page page;
    page.generator = generator(*eng.state); // the ordered steps alone move it to the end
    // The conversions the ordered steps put off, with the noise they drew, last band first.
    test::RunSplitBands(planes, chained, [](int32_t) {
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    });
    for (const auto& out : outs) {
        page.bands.push_back(joined(out));
    }
    page.errors = eng.errors;
    return page;
}

// The same page through one set of split planes used again for every band, as the loop's slots
// are: each band's conversion and planes run before the next band's ordered step. The ordered
// step converts every `convertEvery`-th band itself (every band: 1).
Page splitReusing(const Top& t, int32_t lines, int32_t rows, std::vector<uint8_t> (*row)(int32_t y),
                  int32_t convertEvery) {
    KernelEngine eng(kWidth, t.inks, t.bits, t.mode, t.method);
    eng.state->input_type = 1;
    std::vector<std::unique_ptr<HtBandPlanes>> planes;
    planes.push_back(std::make_unique<HtBandPlanes>());
    Page page;
    for (int32_t y = 0; y < lines; y += rows) {
        const BandInput src = bandInput(y, rows, row);
        const std::vector<const uint8_t*>& in = src.in;
        auto out = eng.outRows(rows);
        uint8_t* dst[2] = {out[0].data(), rows > 1 ? out[1].data() : nullptr};
        planes[0]->ConvertInOrderedStep((y / rows) % convertEvery == 0);
        auto call = [&](bool idle) {
            return Refine_HalftoneSplit(eng.ht.get(), in.data(), dst, uint32_t(eng.planeBytes()), 0,
                                        uint32_t(kWidth), 0, uint32_t(rows), uint32_t(y), idle,
                                        *planes[0]);
        };
        int32_t rc = call(false);
        if (rc == kStatusWaitForPlanes) {
            rc = call(true);
        }
        EXPECT_EQ(rc, 0) << "line " << y;
        test::RunSplitBands(planes, Chained::InOrder, nullptr);
        page.bands.push_back(joined(out));
    }
    page.errors = eng.errors;
    page.generator = generator(*eng.state);
    return page;
}

class SplitTop : public ::testing::TestWithParam<Top> {};

// Rows of the test image, every other band of two rows turned white: where a block of a band is
// blank in a plane that the band before inked.
std::vector<uint8_t> stripedRow(int32_t y) {
    std::vector<uint8_t> rgb = imageRow(y);
    if ((y / 2) % 2 == 1) {
        std::fill(rgb.begin(), rgb.end(), uint8_t(255));
    }
    return rgb;
}

// A band's planes, and the ordered step's count of what they draw, read nothing that the band
// before left in the same planes' cells: the dots, error rows and generator of one set of split
// planes used again for every band are the whole band call's, on the test image (whose zones
// move down the page) and on the striped one, with every band or every other one converted in
// the ordered step.
TEST_P(SplitTop, ReusedPlanesKeepNothingOfTheBandBefore) {
    const Top& t = GetParam();
    for (const auto& [row, convertEvery] :
         {std::pair(&imageRow, 1), std::pair(&stripedRow, 1), std::pair(&stripedRow, 2)}) {
        SCOPED_TRACE(testing::Message() << (row == &imageRow ? "test image" : "striped")
                                        << ", converted here every " << convertEvery);
        const Page a = whole(t, 40, 2, false, 0, row);
        const Page b = splitReusing(t, 40, 2, row, convertEvery);
        ASSERT_EQ(a.bands.size(), b.bands.size());
        for (size_t i = 0; i < a.bands.size(); ++i) {
            EXPECT_EQ(a.bands[i], b.bands[i]) << "band " << i;
        }
        EXPECT_EQ(a.errors, b.errors);
        EXPECT_EQ(a.generator, b.generator);
    }
}

TEST_P(SplitTop, SameDotsErrorRowsAndGeneratorAsTheWholeBand) {
    const Top& t = GetParam();
    // Two-row bands, and row by row (the periodic clear of the rows right of the band); the
    // conversions all put off, every other one done in the ordered step, or all of them.
    for (const int32_t rows : {2, 1}) {
        const Page a = whole(t, 40, rows);
        for (const int32_t convertEvery : {0, 2, 1}) {
            SCOPED_TRACE(testing::Message()
                         << rows << " rows, converted here every " << convertEvery);
            const Page b = split(t, 40, rows, false, Chained::InOrder, kWidth, convertEvery);
            ASSERT_EQ(a.bands.size(), b.bands.size());
            for (size_t i = 0; i < a.bands.size(); ++i) {
                EXPECT_EQ(a.bands[i], b.bands[i]) << "band " << i;
            }
            EXPECT_EQ(a.errors, b.errors);
            EXPECT_EQ(a.generator, b.generator);
        }
        // The page draws noise at all, and the error diffusion more than the bands' own two
        // words each.
        KernelEngine fresh(kWidth, t.inks, t.bits, t.mode, t.method);
        EXPECT_NE(a.generator, generator(*fresh.state));
    }
}

// The planes that carry error rows of all bands at once, each band walking behind the one above
// as closely as it may: the same dots and error rows as band after band (the walks' distance
// covers every column a cell reads or writes). Row by row on bands narrower than the line, the
// periodic clear of the error rows right of the band waits for the band above too.
TEST_P(SplitTop, WaveOfBandsAsBandAfterBand) {
    const Top& t = GetParam();
    struct Case {
        int32_t rows, pixels;
    };
    for (const Case c : {Case{2, kWidth}, Case{1, kWidth}, Case{1, kWidth - 40}}) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows, " << c.pixels << " pixels");
        const Page a = split(t, 40, c.rows, false, Chained::InOrder, c.pixels);
        const Page b = split(t, 40, c.rows, false, Chained::Wave, c.pixels);
        ASSERT_EQ(a.bands.size(), b.bands.size());
        for (size_t i = 0; i < a.bands.size(); ++i) {
            EXPECT_EQ(a.bands[i], b.bands[i]) << "band " << i;
        }
        EXPECT_EQ(a.errors, b.errors);
    }
}

// Horizontal-conversion modes of direct ink input: two pixels of both lines a cell (0), and
// modes whose cells repeat one byte of line 0, which a split band keeps as that byte (one pixel a
// cell, and steps that stay on a pixel for two, four or eight cells).
constexpr int32_t kDirectModes[] = {0, 1, 3, 7, 15};

// Direct ink input fills an edge flag per pixel, not per cell: the split band's own flags hold
// them as the engine's do, and its planes read the same cells however the band keeps them (the
// error-diffused planes draw as many words).
TEST(BandPlanes, DirectInkInputAsTheWholeBand) {
    const Top tops[] = {
        {"ked4i6d_D_MODE1x1_COLOR_8", 2, 8, D_MODE1x1, 1},
        {"ked4i6d_D_MODE2x1_COLOR_8 dithered", 2, 8, D_MODE2x1, 3},
    };
    for (const Top& t : tops) {
        for (const int32_t hmode : kDirectModes) {
            SCOPED_TRACE(testing::Message() << t.name << ", horizontal mode " << hmode);
            const Page a = whole(t, 24, 2, true, hmode);
            const Page b = split(t, 24, 2, true, Chained::InOrder, kWidth, 0, hmode);
            EXPECT_EQ(a.bands, b.bands);
            EXPECT_EQ(a.errors, b.errors);
            EXPECT_EQ(a.generator, b.generator);
        }
    }
}

// Direct ink input walks its runs of equal cells in one piece (white, full and plain runs): as a
// wave, such a run, too, keeps behind the band above, cell by cell, with every other band walking
// slowly and the one below it catching up all the time (each band's planes widening their cells
// on threads of their own).
TEST(BandPlanes, DirectInkInputWaveAsBandAfterBand) {
    const Top tops[] = {
        {"ked4i6d_D_MODE1x1_COLOR_8", 2, 8, D_MODE1x1, 1},
        {"ked4i6d_D_MODE2x1_COLOR_8", 2, 8, D_MODE2x1, 1},
        {"ked4i6d_D_MODE4x1_COLOR_8", 2, 8, D_MODE4x1, 1},
    };
    for (const Top& t : tops) {
        for (const int32_t hmode : {0, 1}) {
            SCOPED_TRACE(testing::Message() << t.name << ", horizontal mode " << hmode);
            const Page a = whole(t, 40, 2, true, hmode); // direct input comes two lines a band
            const Page b =
                split(t, 40, 2, true, Chained::WaveBehindSlow, kWidth, 0, hmode);
            EXPECT_EQ(a.bands, b.bands);
            EXPECT_EQ(a.errors, b.errors);
            EXPECT_EQ(a.generator, b.generator);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryTop, SplitTop, ::testing::ValuesIn(kTops),
                         [](const ::testing::TestParamInfo<Top>& info) {
                             std::string name = info.param.name;
                             for (char& c : name) {
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

// What makes a band wait for the planes before it: lines skipped (every error row is cleared),
// another first bit or pixel count (the planes read them from the state). A band that waits has
// changed nothing; the next band in order does not wait.
TEST(BandPlanes, BandsThatChangeWhatEarlierPlanesReadWait) {
    KernelEngine eng(kWidth, 8, 2, D_MODE1x1, 1);
    const std::vector<uint8_t> row = imageRow(0);
    const uint8_t* in[2] = {row.data(), row.data()};
    auto out = eng.outRows(2);
    uint8_t* dst[2] = {out[0].data(), out[1].data()};
    HtBandPlanes planes;
    auto call = [&](uint32_t line, int32_t first_bit, uint32_t pixels, bool idle) {
        return Refine_HalftoneSplit(eng.ht.get(), in, dst, uint32_t(eng.planeBytes()), first_bit,
                                    pixels, 0, 2, line, idle, planes);
    };
    ASSERT_EQ(call(0, 0, kWidth, true), 0);
    ASSERT_EQ(call(2, 0, kWidth, false), 0);
    struct Case {
        const char* name;
        uint32_t line;
        int32_t first_bit;
        uint32_t pixels;
    };
    const Case cases[] = {
        {"lines skipped", 9, 0, kWidth},
        {"another first bit", 4, 2, kWidth},
        {"another pixel count", 4, 0, kWidth - 8},
    };
    for (const Case& c : cases) {
        const auto before = generator(*eng.state);
        EXPECT_EQ(call(c.line, c.first_bit, c.pixels, false), kStatusWaitForPlanes) << c.name;
        EXPECT_EQ(generator(*eng.state), before) << c.name;
        EXPECT_EQ(eng.state->line_no, 2) << c.name;
        EXPECT_EQ(planes.Count(), 0) << c.name;
    }
    EXPECT_EQ(call(4, 0, kWidth, false), 0);
    EXPECT_EQ(planes.Count(), 8);
    EXPECT_EQ(planes.CarriesError(2), true);
    EXPECT_EQ(planes.CarriesError(3), false);
}

} // namespace
} // namespace hl::genB

namespace hl::genB {
namespace {

// A band whose conversion refuses it (a 2:1 reduction on one bit per dot, which the engine's
// band check already refuses) fails in its ordered step, with the whole band's draws and no
// conversion or plane left; on two bits per dot the 2:1 band splits with its conversion put off
// and converts to the whole band's dots.
TEST(BandPlanes, ConversionThatRefusesFailsInTheOrderedStep) {
    const std::vector<uint8_t> left = imageRow(3), right = imageRow(4);
    std::vector<uint8_t> row(left.begin(), left.begin() + 3 * kWidth); // two pixels a column
    row.insert(row.end(), right.begin(), right.end());
    const uint8_t* in[2] = {row.data(), row.data()};
    for (const int32_t bits : {1, 2}) {
        SCOPED_TRACE(bits);
        KernelEngine whole(kWidth, 8, bits, D_MODE2x1, 1), split(kWidth, 8, bits, D_MODE2x1, 1);
        auto a = whole.outRows(2), b = split.outRows(2);
        uint8_t* dstA[2] = {a[0].data(), a[1].data()};
        uint8_t* dstB[2] = {b[0].data(), b[1].data()};
        const uint32_t bytes = uint32_t(whole.planeBytes());
        HtBandPlanes planes;
        if (bits == 2) {
            whole.state->h_conv_mode = split.state->h_conv_mode = -1;
        }
        // A first band through the engine (for one bit per dot, one the check lets through).
        ASSERT_EQ(Refine_Halftone(whole.ht.get(), in, dstA, bytes, 0, kWidth, 0, 2, 0, 0, nullptr),
                  0);
        ASSERT_EQ(
            Refine_HalftoneSplit(split.ht.get(), in, dstB, bytes, 0, kWidth, 0, 2, 0, true, planes),
            0);
        EXPECT_TRUE(planes.Converts());
        planes.Convert();
        for (int32_t i = 0; i < planes.Count(); ++i) {
            planes.Run(i);
        }
        EXPECT_EQ(a, b);
        EXPECT_EQ(generator(*split.state), generator(*whole.state));
        if (bits == 1) {
            // The same band again at the tops, 2:1.
            whole.state->h_conv_mode = split.state->h_conv_mode = -1;
            const auto before = generator(*split.state);
            EXPECT_EQ(ked2i6d_D_MODE2x1_COLOR_8(whole.state.get()), kStatusBadResource);
            EXPECT_EQ(ked2i6d_D_MODE2x1_COLOR_8_split(split.state.get(), planes.Jobs()),
                      kStatusBadResource);
            EXPECT_NE(generator(*split.state), before); // it drew the conversion's noise word
            EXPECT_EQ(generator(*split.state), generator(*whole.state));
            EXPECT_FALSE(planes.Converts());
            EXPECT_EQ(planes.Count(), 0);
        }
    }
}

} // namespace
} // namespace hl::genB
