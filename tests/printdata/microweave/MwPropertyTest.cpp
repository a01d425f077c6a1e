// Whole pages planned over the authored print modes: every raster of the page is printed by
// exactly `overlap` passes whose masks are disjoint and together cover all 16 mask bits, and a
// second page plans as the first.
#include "MwTestSupport.h"

#include <gtest/gtest.h>

namespace hl::mw::test {
namespace {

// Plans a 2000-raster page for each listed mode and tallies, raster by raster, which passes print
// it and with which mask bits. SimulatePage runs the started page against a PageBuffer that the
// engine reaches through raster_index, and returns the passes and their prints. The same engine
// and buffer then plan a second page, which needs the buffer freed and MwStartPage called again.
struct ModeCase {
    const char* name;
    uint16_t h_res, v_res;
    uint32_t flags;
    int32_t overlap;
    int32_t pitch;
};

class MwWholePage : public ::testing::TestWithParam<ModeCase> {};

TEST_P(MwWholePage, EveryRasterIsCoveredByOverlapComplementaryPasses) {
    const ModeCase& c = GetParam();
    MemorySet set;
    DRVDEP ctx = set.context();
    constexpr int32_t kRasters = 2000;
    PageBuffer buffer(kRasters);
    UNI_MW_GLOBAL* g = nullptr;
    ASSERT_EQ(MwInit2(&g, 8, c.h_res, c.v_res, 16, c.flags, 0, 400, kRasters, &ctx, nullptr), 1);
    g->raster_index = &buffer;
    ASSERT_EQ(MwStartPage(g), pd::kPdOk);
    EXPECT_EQ(g->data[kStatusMicroweave].overlap, c.overlap);
    EXPECT_EQ(g->init.nozzle_pitch, c.pitch);

    PageRun first = SimulatePage(g, buffer);
    EXPECT_TRUE(first.assigned);
    // Running out of passes is the expected end of a page, so this error word marks a complete
    // run.
    EXPECT_EQ(first.end_error, pd::kMwErrNoPass);
    std::vector<int32_t> count(kRasters, 0);
    std::vector<uint16_t> fill(kRasters, 0);
    int32_t overlaps = 0;
    for (const Print& p : first.prints) {
        ASSERT_GE(p.raster, 0);
        ASSERT_LT(p.raster, kRasters);
        // Must come before the mask is merged in, or every print with a nonzero mask would collide
        // with itself.
        overlaps += (fill[size_t(p.raster)] & p.mask) != 0 ? 1 : 0;
        fill[size_t(p.raster)] |= p.mask;
        ++count[size_t(p.raster)];
    }
    EXPECT_EQ(overlaps, 0);
    int32_t wrong = 0;
    for (int32_t r = 0; r < kRasters; ++r) {
        // Both tests are needed: four passes may still leave mask bits open, and a full mask may
        // come from too few passes.
        if (count[size_t(r)] != c.overlap || fill[size_t(r)] != 0xFFFF) {
            // Every bad raster is counted, but only the first five are reported.
            if (wrong++ < 5) {
                ADD_FAILURE() << "raster " << r << ": " << count[size_t(r)] << " passes, masks 0x"
                              << std::hex << fill[size_t(r)];
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    // The header, the microweave and the footer all print on a woven page.
    std::vector<int32_t> printsOf(kStatusCount, 0);
    for (const Print& p : first.prints) {
        ++printsOf[size_t(first.passes[size_t(p.pass)].status)];
    }
    if (c.overlap > 1) {
        EXPECT_GT(printsOf[kStatusHeader], 0);
        EXPECT_GT(printsOf[kStatusMicroweave], 0);
        EXPECT_GT(printsOf[kStatusFooter], 0);
    }

    buffer.markAllFree();
    ASSERT_EQ(MwStartPage(g), pd::kPdOk);
    PageRun second = SimulatePage(g, buffer);
    // Passes are compared one by one, prints only by their number.
    EXPECT_EQ(second.passes, first.passes);
    EXPECT_EQ(second.prints.size(), first.prints.size());
    MwEnd(g);
}

// The overlap and pitch columns are expectations checked against the engine, not inputs to it. At
// 1440 x 720, flags 0x90 expect 4 and 8, while 0x80 expects 1 and 1. The name becomes part of the
// test's name, so it must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(AuthoredModes, MwWholePage,
                         ::testing::Values(ModeCase{"Speed720", 720, 720, 0x90, 1, 1},
                                           ModeCase{"Fine1440x720", 1440, 720, 0x90, 4, 8},
                                           ModeCase{"Fine1440x720Roll", 1440, 720, 0x2090, 4, 8},
                                           ModeCase{"Fine1440x720Variant", 1440, 720, 0x91, 4, 8},
                                           ModeCase{"SuperFine2880x1440", 2880, 1440, 0x90, 8, 8},
                                           ModeCase{"Fine1Bit", 1440, 720, 0x10, 4, 8},
                                           ModeCase{"SuperFine1Bit", 2880, 1440, 0x10, 8, 8},
                                           ModeCase{"NoMicroweave", 1440, 720, 0x80, 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace hl::mw::test
