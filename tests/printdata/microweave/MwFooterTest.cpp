// Footer transition tables, over hand-built engine states.
#include "MwTestSupport.h"
#include "microweave/MwInternal.h"

#include <gtest/gtest.h>

namespace hl::mw::test {
namespace {

// A microweave of constant feed 45 at pitch 8 on a page of 1000 rasters, with a one-nozzle head
// so that the rest below the head is 999 - h.
std::unique_ptr<UNI_MW_GLOBAL> footerState(int32_t end_rule, int32_t mode_index) {
    auto g = std::make_unique<UNI_MW_GLOBAL>();
    g->init.nozzle_pitch = 8;
    g->init.raster_count = 1000;
    g->init.page_rasters = 1000;
    g->head = std::make_unique<HEAD_REC>();
    // With one nozzle the head reaches no further than its own raster, so a test picks the rest
    // alone by passing h = 999 - rest.
    g->head->nozzle_count = 1;
    for (int32_t s = 0; s < kStatusCount; ++s) {
        g->proc[size_t(s)].status = s;
        // Each status takes its feed from itself, so no test here depends on a feed borrowed from
        // another status.
        g->proc[size_t(s)].feed_source = s;
        g->data[size_t(s)].overlap = 4;
        g->data[size_t(s)].nzl_interval = 8;
    }
    // Statuses without passes have no nozzles, as the single-phase fill leaves them.
    g->data[kStatusSecondMicroweave].overlap = 0;
    g->proc[kStatusMicroweave].feed_kind = kFeedMicroweave;
    g->proc[kStatusMicroweave].pass_count = kPassesToPageEnd;
    g->data[kStatusMicroweave].nzl_main = 45;
    MWTPROC_REC& p3 = g->proc[kStatusFooter];
    p3.feed_kind = kFeedMicroweave;
    p3.end_rule = end_rule;
    p3.pass_count = 32;
    // None of the positions in the end rule test comes to 900, so its check of start_pos cannot
    // pass on the value set here.
    p3.start_pos = 900;
    g->data[kStatusFooter].mode_index = mode_index;
    // The state stands in the middle of the microweave, five passes in. A completed transition has
    // to move the status to the footer and set the pass counter back to 0.
    g->status.cur_status = kStatusMicroweave;
    g->status.pass_in_status = 5;
    return g;
}

struct Transition {
    int32_t position;
    int32_t footer_passes;
    int32_t feed;
};
// The transition, or nullopt with the reason of its failure in `code`.
std::optional<Transition> transition(UNI_MW_GLOBAL& g, int32_t h, pd::PdCode* code = nullptr) {
    int32_t position = 0;
    const pd::PdCode result = detail::FooterTransition(g, h, 45, position);
    if (code != nullptr) {
        *code = result;
    }
    if (result != pd::kPdOk) {
        return std::nullopt;
    }
    return Transition{position, g.proc[kStatusFooter].pass_count, position - h};
}

TEST(MwFooter, EndRules101To115) {
    // The feed depends on the rest as well as on the rule. Under rule 110 a rest of 83 feeds 82,
    // but a rest of 82 feeds 79. Rules 104, 105 and 106 feed 45, 37 and 46 at a rest of 10, well
    // past the last raster.
    struct Case {
        int32_t rule, rest, feed;
    } cases[] = {{112, 2, 3},   {112, 10, 9},  {113, 2, 3},   {113, 10, 9}, {110, 83, 82},
                 {110, 82, 79}, {110, 2, 1},   {110, 50, 48}, {109, 1, 1},  {109, 10, 9},
                 {111, 10, 10}, {105, 10, 37}, {104, 10, 45}, {106, 10, 46}};
    for (const Case& c : cases) {
        auto g = footerState(c.rule, 0);
        auto t = transition(*g, 999 - c.rest);
        ASSERT_TRUE(t) << c.rule;
        EXPECT_EQ(t->feed, c.feed) << c.rule << " with rest " << c.rest;
        EXPECT_EQ(g->proc[kStatusFooter].start_pos, t->position);
        EXPECT_EQ(g->status.cur_status, kStatusFooter);
        EXPECT_EQ(g->status.pass_in_status, 0);
    }
    // A rule just above the range must give no transition at all, not fall back to the constant
    // feed.
    auto g = footerState(116, 0);
    EXPECT_FALSE(transition(*g, 900));
}

TEST(MwFooter, ModeIndexTable) {
    // End rule 50 leaves the choice to the footer's mode index, which sets the pass count along
    // with the feed. The rest can matter to the count alone: mode 4 feeds 45 both times, with 31
    // passes at a rest of 5 and 34 at a rest of 10.
    struct Case {
        int32_t mode, rest, feed, passes;
    } cases[] = {{8, 5, 11, 16},   {76, 300, 11, 16}, {4, 5, 45, 31},  {4, 10, 45, 34},
                 {47, 0, 13, 16},  {62, 5, 45, 32},   {81, 5, 37, 32}, {30, 10, 45, 28},
                 {10, 91, 45, 18}, {3, 5, 39, 32}};
    for (const Case& c : cases) {
        auto g = footerState(50, c.mode);
        auto t = transition(*g, 999 - c.rest);
        ASSERT_TRUE(t) << c.mode;
        EXPECT_EQ(t->feed, c.feed) << "mode " << c.mode;
        EXPECT_EQ(t->footer_passes, c.passes) << "mode " << c.mode;
        // The limit counts 45 rasters for each footer pass, whatever the transition itself feeds.
        // Mode 8 at a rest of 5 goes from 994 by 11 to 1005, and its 16 passes put the limit at
        // 1725.
        EXPECT_EQ(g->proc[kStatusFooter].pos_limit, t->position + c.passes * 45);
    }
    pd::PdCode code = pd::kPdOk;
    auto g = footerState(50, 99);
    EXPECT_FALSE(transition(*g, 900, &code));
    EXPECT_EQ(code, pd::kPdMwFeed);
    // A footer without passes is refused with a code of its own, so a caller can tell it from a
    // mode that has no feed.
    auto none = footerState(104, 0);
    none->proc[kStatusFooter].pass_count = 0;
    EXPECT_FALSE(transition(*none, 900, &code));
    EXPECT_EQ(code, pd::kPdMwNoPass);
}

TEST(MwFooter, TwoFooterRule259) {
    // One odd and one even pass number, since this rule chooses its feed by the parity of the
    // passes already made in the microweave.
    for (int32_t p : {5, 6}) {
        auto g = footerState(-500, 259);
        g->status.pass_in_status = p;
        MWTPROC_REC& p3 = g->proc[kStatusFooter];
        MWTPROC_REC& p5 = g->proc[kStatusSecondMicroweave];
        p3.feed_kind = kFeedPattern;
        p3.feed_pattern.count = 3;
        p3.feed_pattern.values = {1, 2, 3};
        p5.feed_kind = kFeedPattern;
        p5.feed_pattern.count = 3;
        p5.feed_pattern.values = {4, 5, 6};
        p5.pass_count = 10;
        // The second microweave has passes here, so it needs the overlap that footerState took
        // away.
        g->data[kStatusSecondMicroweave].overlap = 1;
        auto t = transition(*g, 500);
        ASSERT_TRUE(t);
        // After an odd pass both feed lists turn left by one entry, so the next feed read from
        // them is the second of the old order. After an even pass the footer's list must stay as
        // it was.
        if (p % 2 != 0) {
            EXPECT_EQ(t->feed, 7);
            EXPECT_EQ(p3.feed_pattern.values, (std::vector<uint16_t>{2, 3, 1}));
            EXPECT_EQ(p5.feed_pattern.values, (std::vector<uint16_t>{5, 6, 4}));
        } else {
            EXPECT_EQ(t->feed, 8);
            EXPECT_EQ(p3.feed_pattern.values, (std::vector<uint16_t>{1, 2, 3}));
        }
    }
}

TEST(MwFooter, ExtendedFirstPass) {
    struct Case {
        int32_t rule, mode, rest, b;
    } cases[] = {{-3, 0, 10, 3},    {-30, 0, 10, 10}, {7, 0, 10, 7},
                 {-200, 1, 10, 6},  {-200, 1, 2, 3},  {-200, 24, 0, 5},
                 {-200, 24, 12, 7}, {-200, 26, 4, 4}, {-200, 29, 4, 6}};
    // The first position is the start of 100 plus b plus the 20 nozzles of nzl_main. Rule -3 gives
    // 100 + 3 + 20 = 123, and rule -30 at a rest of 10 gives a b of 10. Rule -200 goes by the mode
    // index and the rest.
    for (const Case& c : cases) {
        auto g = footerState(104, 0);
        g->proc[kStatusExtended].end_rule = c.rule;
        g->proc[kStatusExtended].feed_kind = kFeedMicroweave;
        g->data[kStatusExtended].mode_index = c.mode;
        g->data[kStatusExtended].nzl_main = 20;
        // The rest is given directly here, not derived from the head position as in the footer
        // tests.
        g->init.rest_rasters = c.rest;
        int32_t position = 0;
        ASSERT_EQ(detail::ExtendedFirstPass(*g, 100, position), pd::kPdOk)
            << c.rule << "/" << c.mode;
        EXPECT_EQ(position, 100 + c.b + 20) << c.rule << "/" << c.mode;
        EXPECT_EQ(g->proc[kStatusExtended].start_pos, position);
    }
    auto g = footerState(104, 0);
    g->proc[kStatusExtended].end_rule = -200;
    g->data[kStatusExtended].mode_index = 2;
    int32_t position = 0;
    EXPECT_EQ(detail::ExtendedFirstPass(*g, 100, position), pd::kPdMwFeed);
}

} // namespace
} // namespace hl::mw::test
