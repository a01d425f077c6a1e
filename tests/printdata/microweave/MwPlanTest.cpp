// Feed rules and positions of the pass planner, over hand-built engine states.
#include "MwTestSupport.h"
#include "microweave/MwInternal.h"
#include "microweave/MwLayout.h"
#include "reswriter/MicroweaveWriter.h"

#include <gtest/gtest.h>

namespace hl::mw::test {
namespace {

// Checks the pass planner at two levels. The feed rule tests fill proc and data of a local
// UNI_MW_GLOBAL by hand and ask for one pass's feed or for the sum over a range of passes, so no
// table is loaded. The plan tests build an engine with MwInit2 over a MemorySet, read the start
// positions it worked out or step it with MWSetNextHead2, and release it with MwEnd.
std::vector<int32_t> feeds(UNI_MW_GLOBAL& g, int32_t status, int32_t n) {
    std::vector<int32_t> out;
    for (int32_t a = 0; a < n; ++a) {
        int32_t f = -1;
        EXPECT_EQ(MwTGet1Move(&g, a, status, &f), 1);
        out.push_back(f);
    }
    return out;
}

TEST(MwFeedRules, OverlapStep) {
    UNI_MW_GLOBAL g;
    for (int32_t s : {kStatusHeader, kStatusMicroweave}) {
        g.proc[size_t(s)].feed_kind = kFeedOverlapStep;
        g.data[size_t(s)].overlap = 4;
    }
    // The step falls at opposite ends of a group of `overlap` passes: with 4, the microweave feeds
    // 1 at passes 0 and 4, the header at pass 3.
    EXPECT_EQ(feeds(g, kStatusMicroweave, 6), (std::vector<int32_t>{1, 0, 0, 0, 1, 0}));
    EXPECT_EQ(feeds(g, kStatusHeader, 6), (std::vector<int32_t>{0, 0, 0, 1, 0, 0}));
}

TEST(MwFeedRules, PatternAndSums) {
    UNI_MW_GLOBAL g;
    MWTPROC_REC& p = g.proc[kStatusMicroweave];
    p.feed_kind = kFeedPattern;
    p.feed_pattern.count = 3;
    p.feed_pattern.values = {5, 3, 4};
    EXPECT_EQ(feeds(g, kStatusMicroweave, 5), (std::vector<int32_t>{5, 3, 4, 5, 3}));
    int32_t sum = -1;
    // The end pass is excluded: passes 0, 1 and 2 give 5 + 3 + 4 = 12.
    EXPECT_EQ(MwTGetMove(&g, 0, 3, kStatusMicroweave, &sum), 1);
    EXPECT_EQ(sum, 12);
    // A start behind the end is an empty range, not a failure: the call succeeds and overwrites
    // the earlier 12 with 0.
    EXPECT_EQ(MwTGetMove(&g, 4, 2, kStatusMicroweave, &sum), 1);
    EXPECT_EQ(sum, 0);
    // The footer following the microweave takes its feeds.
    g.proc[kStatusFooter].feed_kind = kFeedMicroweave;
    EXPECT_EQ(MwTGetMove(&g, 1, 4, kStatusFooter, &sum), 1);
    EXPECT_EQ(sum, 12);
}

TEST(MwFeedRules, FixedKindsAndFailures) {
    struct Case {
        int32_t kind;
        int32_t feed; // -1: the rule fails with error 8
    } cases[] = {{kFeedOne, 1},
                 {kFeedThree, 3},
                 {kFeedFive, 5},
                 {kFeedNozzleMain, 7},
                 {kFeedNone, 0},
                 {kFeedNoneAlt, 0},
                 {kFeedPattern, -1},
                 {kFeedEarlier, -1},
                 {kFeedLater, -1},
                 {-10, -1},
                 {3, -1}};
    for (const Case& c : cases) {
        // A new state for each case keeps the error word of one failing kind from satisfying the
        // check of the next.
        UNI_MW_GLOBAL g;
        g.proc[kStatusFooter].feed_kind = c.kind;
        g.data[kStatusFooter].nzl_main = 7;
        int32_t f = -1;
        EXPECT_EQ(MwTGet1Move(&g, 2, kStatusFooter, &f), c.feed >= 0 ? 1 : 0) << c.kind;
        if (c.feed >= 0) {
            EXPECT_EQ(f, c.feed);
        } else {
            EXPECT_EQ(g.status.error, pd::kMwErrFeed);
        }
    }
    UNI_MW_GLOBAL g;
    int32_t f = 0;
    EXPECT_EQ(MwTGet1Move(&g, 0, 6, &f), 0);
    // Earlier and later statuses borrow from the nearest one with passes; a loop is refused.
    g.proc[kStatusHeader].pass_count = 2;
    g.proc[kStatusHeader].feed_kind = kFeedThree;
    g.proc[kStatusFooter].feed_kind = kFeedEarlier;
    EXPECT_EQ(MwTGet1Move(&g, 0, kStatusFooter, &f), 1);
    EXPECT_EQ(f, 3);
    // Header and footer now both have passes and each borrows from the other, so following the
    // rule would never reach a feed.
    g.proc[kStatusHeader].feed_kind = kFeedLater;
    g.proc[kStatusFooter].pass_count = 2;
    EXPECT_EQ(MwTGet1Move(&g, 0, kStatusFooter, &f), 0);
}

TEST(MwPositions, PhaseOfNegativePositions) {
    // The phase stays in 0 to 7 below zero too, where the % of C++ would give -3.
    EXPECT_EQ(PositionPhase(-3, 8), 5);
    EXPECT_EQ(PositionPhase(-8, 8), 0);
    EXPECT_EQ(PositionPhase(13, 8), 5);
}

// A header whose feed kind is -9 has no passes; the band range then starts at the microweave.
TEST(MwPlan, HeaderWithoutPassesStartsTheBandAtTheMicroweave) {
    MemorySet set;
    hl::res::MwModeRow r;
    r.nzl_main = 45;
    r.nzl_pol = 135;
    r.header_feed = -9;
    r.microweave_mask = 1;
    r.footer_feed = 1;
    std::vector<hl::res::MwRow> rows(2, hl::res::MwModeRowValues(r));
    set.files()[layout::kModeTable] = hl::res::WriteMwTable(layout::kModeFullRowLength, rows);
    DRVDEP ctx = set.context();
    UNI_MW_GLOBAL* g = nullptr;
    ASSERT_EQ(MwInit2(&g, 8, 1440, 720, 16, 0x90, 0, 400, 2000, &ctx, nullptr), 1);
    EXPECT_EQ(g->proc[kStatusHeader].pass_count, 0);
    EXPECT_EQ(g->proc[kStatusFooter].pass_count, 0);
    EXPECT_EQ(g->status.cur_status, kStatusMicroweave);
    EXPECT_EQ(g->band.first_pos, g->proc[kStatusMicroweave].start_pos);
    MwEnd(g);
}

// The microweave with pass count 0xFFFFFF hands over at the first pass whose next position
// reaches the footer start.
TEST(MwPlan, MicroweaveEndsBeforeTheFooterStart) {
    MemorySet set;
    DRVDEP ctx = set.context();
    UNI_MW_GLOBAL* g = nullptr;
    ASSERT_EQ(MwInit2(&g, 8, 1440, 720, 16, 0x90, 0, 400, 2000, &ctx, nullptr), 1);
    const int32_t footerStart = g->proc[kStatusFooter].start_pos;
    int32_t last = 0;
    while (g->status.cur_status <= kStatusMicroweave) {
        // Read before the step: once the loop ends, head is already the first footer pass, and
        // `last` must still hold the final microweave position.
        last = g->head->position;
        ASSERT_EQ(MWSetNextHead2(g), 1);
    }
    constexpr int32_t kFineFeed = 25; // the authored weave of 1440 x 720
    // Together the two bounds pin the handover to one pass: for a footer start of 1000, `last`
    // would have to lie between 975 and 999.
    EXPECT_LT(last, footerStart);
    EXPECT_GE(last + kFineFeed, footerStart);
    EXPECT_EQ(g->status.cur_status, kStatusFooter);
    EXPECT_EQ(g->head->position, last + kFineFeed);
    MwEnd(g);
}

} // namespace
} // namespace hl::mw::test
