#include "rcg/Mle.h"

#include "RcgTestHost.h"
#include "mwgen/RcgWeaves.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace hl::rcg;
using hl::rcg::test::TestHost;
using hl::res::RcgWeave;

namespace {

// A layer over arrays the test owns.
struct OwnedLayer {
    std::vector<int16_t> feeds, ranges, masks, overlaps;
    RSC_MLE_LAYER layer{};
    OwnedLayer(int16_t kind, int32_t start, int32_t end, std::vector<int16_t> f,
               std::vector<int16_t> r, std::vector<int16_t> m = {1}, std::vector<int16_t> o = {1})
        : feeds(std::move(f)), ranges(std::move(r)), masks(std::move(m)), overlaps(std::move(o)) {
        layer.kind = kind;
        layer.start = start;
        layer.end = end;
        layer.feed_count = static_cast<int16_t>(feeds.size());
        layer.feeds = feeds.data();
        layer.nozzle_ranges = ranges.data();
        layer.mask_count = static_cast<int16_t>(masks.size());
        layer.mask_numbers = masks.data();
        layer.overlap_count = static_cast<int16_t>(overlaps.size());
        layer.overlap_numbers = overlaps.data();
        int32_t sum = 0;
        for (int16_t x : feeds) {
            sum += x;
        }
        layer.feed_sum = static_cast<int16_t>(sum);
    }
};

// A schedule of one normal layer, looked up directly.
struct HandSchedule {
    OwnedLayer normal;
    MleSchedule s{};
    MleScheduleInfo info{};
    std::vector<int32_t> index;
    std::vector<uint8_t> state;
    std::vector<int16_t> value;
    explicit HandSchedule(OwnedLayer l, int16_t pitch, int32_t passes, int16_t nozzles)
        : normal(std::move(l)), index(static_cast<size_t>(nozzles)),
          state(static_cast<size_t>(nozzles)), value(static_cast<size_t>(nozzles)) {
        s.table.nozzle_pitch = pitch;
        s.table.layer_count = 1;
        s.table.layers = &normal.layer;
        s.normal_count = passes;
        s.nozzle_max = nozzles;
        s.print_from = INT32_MIN / 2;
        s.print_to = INT32_MAX / 2;
        info.nozzle_index = index.data();
        info.nozzle_state = state.data();
        info.nozzle_value = value.data();
    }
};

TEST(MleScheduleTest, PassPositionsFollowTheFeedCycleFromItsPhase) {
    OwnedLayer l(1, 10, 1000, {3, 5}, {0, 2, 2, 4});
    l.layer.feed_phase = 1;
    HandSchedule h(std::move(l), 1, 5, 4);
    const int32_t positions[] = {10, 15, 18, 23, 26};
    for (int32_t n = 0; n < 5; ++n) {
        ASSERT_TRUE(GetSchedule(h.s, h.info, 0, n, 1));
        EXPECT_EQ(h.info.head_position, positions[n]) << n;
        // Pass 0 uses the second nozzle range, pass 1 the first.
        const bool second = n % 2 == 0;
        EXPECT_EQ(h.state[0], second ? 0 : 1);
        EXPECT_EQ(h.state[2], second ? 1 : 0);
        EXPECT_EQ(h.index[3], second ? 1 : 0);
    }
    EXPECT_FALSE(GetSchedule(h.s, h.info, 0, 5, 1));
    // The row offset moves the head; lines outside the print band are idle whatever the layers.
    h.s.print_from = 13;
    h.s.print_to = 14;
    ASSERT_TRUE(GetSchedule(h.s, h.info, 0, 1, 1));
    EXPECT_EQ(h.info.head_position, 15);
    ASSERT_TRUE(GetSchedule(h.s, h.info, -3, 3, 1)); // head at 20: nozzles 0..1 on 20, 21
    EXPECT_EQ(h.info.head_position, 20);
    EXPECT_EQ(h.state[0] + h.state[1] + h.state[2] + h.state[3], 0);
    h.s.print_from = 11;
    h.s.print_to = 1000;
    ASSERT_TRUE(GetSchedule(h.s, h.info, 0, 0, 1)); // nozzles 2, 3 on lines 12, 13
    EXPECT_EQ(h.state[2], 1);
    ASSERT_TRUE(GetSchedule(h.s, h.info, -1, 0, 1)); // on lines 11, 12
    EXPECT_EQ(h.state[2], 1);
    ASSERT_TRUE(GetSchedule(h.s, h.info, -2, 0, 1)); // on lines 10, 11: nozzle 2 idle
    EXPECT_EQ(h.state[2], 0);
    EXPECT_EQ(h.state[3], 1);
}

TEST(MleScheduleTest, NormalPassParityAndPolPassNumbers) {
    HandSchedule h(OwnedLayer(1, 0, 1000, {4}, {0, 4}), 1, 20, 4);
    const int16_t parity[] = {0, 1, 0, 1, 1, 0, 1, 0};
    for (int32_t n = 0; n < 8; ++n) {
        ASSERT_TRUE(GetSchedule(h.s, h.info, 0, n, 4));
        EXPECT_EQ(h.info.parity, parity[n]) << n;
        EXPECT_EQ(h.info.pol_pass_first, n);
        EXPECT_EQ(h.info.pol_pass_second, n + 4);
    }
}

// The footer layer's count starts from whole cycles (end 24: one cycle, at 18) and walks on.
TEST(MleScheduleTest, RegionCountSkipsWholeCyclesAndWalksTheRest) {
    TestHost host;
    OwnedLayer normal(1, 0, 5, {4}, {0, 4});
    OwnedLayer footer(2, 10, 24, {3, 5}, {0, 4, 0, 4});
    std::vector<int16_t> cycle = {1}, follow = {0}, offset = {0}, phase = {1};
    RSC_MLE_LAYER layers[] = {normal.layer, footer.layer};
    RSC_MLE_TABLE t{};
    t.nozzle_pitch = 1;
    t.layer_count = 2;
    t.layers = layers;
    t.footer_cycle_count = 1;
    t.footer_cycle = cycle.data();
    t.footer_follow = follow.data();
    t.footer_offset = offset.data();
    t.footer_phase = phase.data(); // the footer layer takes phase 1
    RSC_MLE_DATA rsc{};
    rsc.table_count = 1;
    rsc.tables = &t;
    rsc.table_select[0] = 0;
    rsc.pass_cycle = 1;
    rsc.head.nozzles_per_row = 4;
    MleSchedule s{};
    MleScheduleInfo info{};
    Host h(host.callbacks());
    ASSERT_EQ(GetResouceData(s, rsc, h, 0), RcgCode::Ok);
    ASSERT_EQ(CreateSchedule(s, h, 100, 0, info, rsc, false), RcgCode::Ok);
    EXPECT_EQ(s.footer_count, 4); // 10, 15, 18, 23
    EXPECT_EQ(s.normal_count, 2);
    EXPECT_EQ(s.table.layers[1].feed_phase, 1);
    // Without the allocate flag nothing but the layer copy is held.
    EXPECT_EQ(host.heldBlocks(), 1u);
    FreeSchedule(s, info, h);
    EXPECT_EQ(host.heldBlocks(), 0u);
    // Nothing else is refused: a table whose cycles would divide by 0 or never end.
    struct Broken {
        const char* what;
        int16_t* field;
        int16_t value;
    };
    const Broken broken[] = {{"footer cycle summing to 0", &cycle[0], 0},
                             {"feeds summing to 0", &footer.feeds[0], -5},
                             {"pitch 0", &t.nozzle_pitch, 0}};
    for (const Broken& b : broken) {
        const int16_t keep = *b.field;
        *b.field = b.value;
        MleSchedule bs{};
        ASSERT_EQ(GetResouceData(bs, rsc, h, 0), RcgCode::Ok);
        EXPECT_EQ(CreateSchedule(bs, h, 100, 0, info, rsc, true), RcgCode::BadScheduleTable) << b.what;
        FreeSchedule(bs, info, h);
        *b.field = keep;
    }
    layers[0].mask_count = 0; // an empty mask cycle
    MleSchedule bs{};
    ASSERT_EQ(GetResouceData(bs, rsc, h, 0), RcgCode::Ok);
    EXPECT_EQ(CreateSchedule(bs, h, 100, 0, info, rsc, true), RcgCode::BadScheduleTable);
    FreeSchedule(bs, info, h);
    layers[0].mask_count = 1;
    layers[0].kind = 5; // no normal layer before the tail
    ASSERT_EQ(GetResouceData(bs, rsc, h, 0), RcgCode::Ok);
    EXPECT_EQ(CreateSchedule(bs, h, 100, 0, info, rsc, true), RcgCode::BadScheduleTable);
    FreeSchedule(bs, info, h);
    EXPECT_EQ(host.heldBlocks(), 0u);
    rsc.table_select[0] = -1;
    EXPECT_EQ(GetResouceData(bs, rsc, h, 0), RcgCode::LogicWithoutTable);
}

// The parsed resources of one authored weave and its microweave logic.
class WeaveLogic {
public:
    explicit WeaveLogic(RcgWeave w, int16_t tilt = 0) : m_tilt(tilt) {
        for (auto& [number, bytes] : hl::res::RcgWeaveResources()) {
            host.resources[number] = bytes;
        }
        edit = [](hl::res::RcgPrintMode&) {};
        m_weave = w;
    }
    ~WeaveLogic() {
        MLE_Destructor(mle);
        RSC_Destructor(rsc);
    }
    RcgCode open(const std::function<void(hl::res::RcgPrintMode&)>& change = {},
                 const std::function<void(hl::res::RcgDirectory&)>& changeDir = {}) {
        hl::res::RcgPrintMode p = hl::res::RcgWeavePrintMode(m_weave);
        if (change) {
            change(p);
        }
        host.resources[hl::res::RcgPrintModeNumber(m_weave)] = hl::res::WriteRcgPrintMode(p);
        if (changeDir) {
            hl::res::RcgDirectory d = hl::res::RcgWeaveDirectory();
            changeDir(d);
            host.resources[256] = hl::res::WriteRcgDirectory(d);
        }
        IRACS_MODE mode{static_cast<int32_t>(m_weave), 0};
        if (RcgCode c = RSC_Constructor(&rsc, &mode, host.callbacks()); c != RcgCode::Ok) {
            return c;
        }
        RSC_MLE_DATA* data = nullptr;
        RSC_GetMLEResourceData(rsc, &data);
        return MLE_Constructor(&mle, &m_tilt, host.callbacks(), data);
    }
    RcgCode startPage(int32_t L, std::vector<uint8_t> codes, uint32_t mask = 0xFFFF) {
        int32_t top = 0;
        RcgCode c = MLE_StartPage(mle, L, static_cast<int32_t>(codes.size()), codes.data(), mask, &top);
        topOffset = top;
        if (c != RcgCode::Ok) {
            return c;
        }
        int32_t head = 0;
        return MLE_CreateSchedulingTable(mle, 0, &head);
    }

    TestHost host;
    RSC_OBJ* rsc = nullptr;
    MleObject* mle = nullptr;
    int32_t topOffset = 0;
    std::function<void(hl::res::RcgPrintMode&)> edit;

private:
    int16_t m_tilt;
    RcgWeave m_weave;
};

// Every line of the page is printed exactly once per mask number, by every weave and every
// page length (so every place of the page end in the footer cycle), and no line outside it.
TEST(MleWeaveTest, EveryLineIsPrintedOncePerMaskInEveryAuthoredWeave) {
    struct Case {
        RcgWeave weave;
        std::vector<int16_t> masks;
    };
    const Case cases[] = {{RcgWeave::SingleRow, {1}},
                          {RcgWeave::Interleave2, {1, 2}},
                          {RcgWeave::Pitch2Footer, {1}}};
    for (const Case& c : cases) {
        for (int32_t L = 40; L < 90; ++L) {
            WeaveLogic w(c.weave);
            ASSERT_EQ(w.open(), RcgCode::Ok);
            ASSERT_EQ(w.startPage(L, {0x02}), RcgCode::Ok);
            std::map<std::pair<int32_t, int16_t>, int> printed;
            bool end = false;
            int32_t passes = 0;
            int32_t lastHead = INT32_MIN;
            while (!end) {
                MleScheduleInfo* info = nullptr;
                int32_t nozzles = 0;
                int32_t pitch = 0;
                ASSERT_EQ(MLE_GetScheduleInfo(w.mle, 0, &info, &nozzles, &pitch), RcgCode::Ok);
                EXPECT_GE(info->head_position, lastHead) << "the head never moves back";
                lastHead = info->head_position;
                for (int32_t i = 0; i < nozzles; ++i) {
                    if (info->nozzle_state[i] != 0) {
                        ++printed[{info->head_position + i * pitch, info->mask_number}];
                    }
                }
                int32_t head = 0;
                ASSERT_EQ(MLE_Next(w.mle, &head, &end), RcgCode::Ok);
                ASSERT_LT(++passes, 1000);
            }
            for (auto [key, count] : printed) {
                EXPECT_TRUE(key.first >= 0 && key.first < L) << "line " << key.first;
                EXPECT_EQ(count, 1) << "weave " << int(c.weave) << " L " << L << " line " << key.first;
            }
            EXPECT_EQ(printed.size(), static_cast<size_t>(L) * c.masks.size())
                << "weave " << int(c.weave) << " L " << L;
            MLE_EndPage(w.mle);
        }
    }
}

TEST(MleWeaveTest, FooterPassesTakeTheirNozzlesFromTheFooterTableWithoutAnIndex) {
    WeaveLogic w(RcgWeave::Pitch2Footer);
    ASSERT_EQ(w.open(), RcgCode::Ok);
    ASSERT_EQ(w.startPage(64, {0x02}), RcgCode::Ok);
    const MleSchedule& s = w.mle->schedule;
    ASSERT_GT(s.footer_count, 0);
    w.mle->pass_number = s.upper_count + s.normal_count + 1;
    MleScheduleInfo* info = nullptr;
    int32_t nozzles = 0, pitch = 0;
    ASSERT_EQ(MLE_GetScheduleInfo(w.mle, 0, &info, &nozzles, &pitch), RcgCode::Ok);
    int32_t printing = 0;
    for (int32_t i = 0; i < nozzles; ++i) {
        printing += info->nozzle_state[i] != 0;
        EXPECT_EQ(info->nozzle_index[i], 0);
    }
    EXPECT_GT(printing, 0);
}

TEST(MleTest, RowOffsetsAndRanks) {
    struct Case {
        std::vector<int16_t> offsets;
        std::vector<int16_t> rowOffset;
        int16_t maxRow, minRow;
        std::vector<int16_t> rank;
    };
    const Case cases[] = {{{0, 4, 2}, {0, -4, -2}, 0, 1, {0, 2, 1}},
                          {{3, 5, 3}, {0, -2, 0}, 0, 1, {0, 1, 0}}};
    for (const Case& c : cases) {
        WeaveLogic w(RcgWeave::SingleRow);
        ASSERT_EQ(w.open([&](hl::res::RcgPrintMode& p) {
            p.row_codes = {0x02, 0x01, 0x04};
            p.row_offsets = c.offsets;
        }),
                  RcgCode::Ok);
        ASSERT_EQ(w.startPage(100, {0x02, 0x01, 0x04}), RcgCode::Ok);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(MLE_GetOffsetNozzle(w.mle, i), c.rowOffset[i]);
            EXPECT_EQ(MLE_GetIndexNozzle(w.mle, i), c.rank[i]);
        }
        EXPECT_EQ(MLE_GetCurrentIndex(w.mle), c.maxRow);
        EXPECT_EQ(w.mle->min_row, c.minRow);
        EXPECT_EQ(MLE_GetOffsetNozzleMax(w.mle), c.rowOffset[c.minRow]);
    }
}

TEST(MleTest, FourColourRowMaskTakesOnlyItsRows) {
    WeaveLogic w(RcgWeave::SingleRow);
    ASSERT_EQ(w.open([](hl::res::RcgPrintMode& p) {
        p.four_color = 1;
        p.row_codes = {0x02, 0x01, 0x04, 0x00};
        p.row_offsets = {1, 2, 3, 4};
    }),
              RcgCode::Ok);
    ASSERT_EQ(w.startPage(100, {0x02, 0x01, 0x04, 0x00}, 0b0101), RcgCode::Ok);
    EXPECT_EQ(w.mle->row_count, 2);
    EXPECT_EQ(MLE_GetOffsetNozzle(w.mle, 0), 0);  // -1 - (-1)
    EXPECT_EQ(MLE_GetOffsetNozzle(w.mle, 1), -2); // -3 - (-1)
    EXPECT_EQ(MLE_StartPage(w.mle, 100, 1, std::vector<uint8_t>{0x55}.data(), 1, &w.topOffset),
              RcgCode::RowCodeUnknown);
}

TEST(MleTest, TiltCorrectionOnlyWithANonZeroTiltAndRowPositions) {
    auto offsets = [](int16_t tilt, std::vector<int16_t> positions) {
        WeaveLogic w(RcgWeave::SingleRow, tilt);
        EXPECT_EQ(w.open([](hl::res::RcgPrintMode& p) {
            p.tilt_enable = 1;
            p.row_codes = {0x02, 0x01};
            p.row_offsets = {0, 0};
        }, [&](hl::res::RcgDirectory& d) { d.row_positions = positions; }),
                  RcgCode::Ok);
        RcgCode c = w.startPage(100, {0x02, 0x01});
        return std::make_pair(c, c == RcgCode::Ok ? MLE_GetOffsetNozzle(w.mle, 1) -
                                                        MLE_GetOffsetNozzle(w.mle, 0)
                                                  : 0);
    };
    // tilt 100 over rows 25400 apart at 720 dpi: ((25400 - 0) x 100 x 10 / 25400) x 720 / 25400
    // = 28, (28 + 5) / 10 = 3 lines for row 0; row 1 gets (0 + 5) / 10 = 0.
    EXPECT_EQ(offsets(100, {0, 25400}), std::make_pair(RcgCode::Ok, -3));
    EXPECT_EQ(offsets(0, {0, 25400}), std::make_pair(RcgCode::Ok, 0));
    // Row positions all 0 would divide by 0: refused. Positions are read only up to their count:
    // row 1, past it, stands at 0 and takes the whole correction.
    EXPECT_EQ(offsets(100, {0, 0}).first, RcgCode::BadScheduleTable);
    EXPECT_EQ(offsets(100, {25400}), std::make_pair(RcgCode::Ok, 3));
}

TEST(MleTest, NextStopsAtTheLastPassAndAPageLengthChangeKeepsThePass) {
    WeaveLogic w(RcgWeave::SingleRow);
    ASSERT_EQ(w.open(), RcgCode::Ok);
    ASSERT_EQ(w.startPage(64, {0x02}), RcgCode::Ok); // passes at 0, 8, ..., 56
    bool end = false;
    int32_t head = 0;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(MLE_Next(w.mle, &head, &end), RcgCode::Ok);
    }
    EXPECT_EQ(head, 24);
    ASSERT_EQ(MLE_ChangeMicroWeaveLogic(w.mle, -1, 128, &head), RcgCode::Ok);
    EXPECT_EQ(head, 24);
    EXPECT_EQ(w.mle->pass_number, 3);
    int32_t passes = 3;
    while (!end) {
        ASSERT_EQ(MLE_Next(w.mle, &head, &end), RcgCode::Ok);
        passes += end ? 0 : 1;
    }
    EXPECT_EQ(passes, 15);
    EXPECT_EQ(head, 120);
    EXPECT_EQ(MLE_GetVPos(w.mle), 120);
    ASSERT_EQ(MLE_Next(w.mle, &head, &end), RcgCode::Ok);
    EXPECT_TRUE(end);
    EXPECT_EQ(head, 120);
    // A restart at line 40 starts the weave there.
    ASSERT_EQ(MLE_ChangeMicroWeaveLogic(w.mle, 2, 40, &head), RcgCode::LogicWithoutTable);
    ASSERT_EQ(MLE_ChangeMicroWeaveLogic(w.mle, 0, 40, &head), RcgCode::Ok);
    EXPECT_EQ(head, 40);
    EXPECT_EQ(w.mle->pass_number, 0);
}

TEST(MleTest, HeadHeightAndMemorySizing) {
    WeaveLogic w(RcgWeave::Pitch2Footer);
    ASSERT_EQ(w.open([](hl::res::RcgPrintMode& p) { p.row_offsets = {0, 0, 0, 0, 6, 6, 6, 6}; }),
              RcgCode::Ok);
    EXPECT_EQ(MLE_GetHeadheight(w.mle), 2 * 7 + 6 + 1);
    uint32_t bytes = 0;
    ASSERT_EQ(MLE_SumAllocateMemorySize(w.mle, 200, 8, &bytes), RcgCode::Ok);
    // Three layers, the footer passes before trimming, one index and one state per nozzle.
    ASSERT_EQ(w.startPage(200, std::vector<uint8_t>(std::begin(hl::res::kRcgPrinterCodes),
                                                    std::end(hl::res::kRcgPrinterCodes))),
              RcgCode::Ok);
    const uint32_t expected = 3 * sizeof(RSC_MLE_LAYER) +
                              static_cast<uint32_t>(w.mle->schedule.footer_allocated) * sizeof(MleFooterEntry) +
                              8 * 5 + sizeof(MleObject);
    EXPECT_EQ(bytes, expected);
}

// The head position of pass n for row 0 through the pass lookup.
int32_t HeadOfPass(MleObject* mle, int32_t n) {
    const int32_t saved = mle->pass_number;
    mle->pass_number = n;
    MleScheduleInfo* info = nullptr;
    int32_t nozzles = 0, pitch = 0;
    EXPECT_EQ(MLE_GetScheduleInfo(mle, 0, &info, &nozzles, &pitch), RcgCode::Ok);
    mle->pass_number = saved;
    return info != nullptr ? info->head_position : INT32_MIN;
}

// The BRS positioning gap and lower position over the footer weave: the figures only where the
// mode positions by BRS, the gap from the normal layer's next feed and the passes on either side
// of the normal region's end, the lower position at the first pass after it (or the one before
// without BRS positioning) raised to even.
TEST(MleTest, BrsPositioningGapAndLowerPosition) {
    struct Case {
        const char* what;
        uint8_t positioning;
        int16_t flags;
        bool autoBottom;
        bool gapFigured; // else 0
        int32_t lowerPass; // pass after the normal region + this, or none (INT32_MIN: line 0)
    };
    const Case cases[] = {
        {"positioned by BRS", 1, 0, false, true, 0},
        {"not positioned: the pass before", 0, 0, false, false, -1},
        {"flag bit 0 set", 1, 1, false, false, INT32_MIN},
        {"an automatic-bottom logic", 1, 0, true, false, INT32_MIN},
    };
    for (const Case& c : cases) {
        WeaveLogic w(RcgWeave::Pitch2Footer);
        hl::res::RcgPrintMode mode = hl::res::RcgWeavePrintMode(RcgWeave::Pitch2Footer);
        ASSERT_EQ(w.open([&](hl::res::RcgPrintMode& p) {
            p.tables[0].brs = 3;
            p.tables[0].brs_positioning = c.positioning;
            p.tables[0].brs_flags = c.flags;
            if (c.autoBottom) {
                p.modes[0].table_select[3] = 0;
            }
            mode = p;
        }),
                  RcgCode::Ok)
            << c.what;
        ASSERT_EQ(w.startPage(64, {0x02}), RcgCode::Ok) << c.what;
        const MleSchedule& s = w.mle->schedule;
        ASSERT_GT(s.footer_count, 0);
        const int32_t after = s.upper_count + s.normal_count;
        int32_t expectGap = 0;
        if (c.gapFigured) {
            const hl::res::RcgLayer* normal = nullptr;
            for (const auto& l : mode.tables[0].layers) {
                if (l.kind == 1 && normal == nullptr) {
                    normal = &l;
                }
            }
            ASSERT_NE(normal, nullptr);
            const size_t n = normal->feeds.size();
            const int32_t f = normal->feeds[(static_cast<size_t>(s.normal_count) + normal->feed_phase) % n];
            expectGap = f + HeadOfPass(w.mle, after - 1) - HeadOfPass(w.mle, after);
        }
        int32_t expectLine = 0;
        if (c.lowerPass != INT32_MIN) {
            expectLine = HeadOfPass(w.mle, after + c.lowerPass);
            expectLine += expectLine > 0 && expectLine % 2 != 0 ? 1 : 0;
        }
        int32_t gap = -99;
        int32_t line = -99;
        const RcgCode gapCode = MLE_BRSPositioningGap(w.mle, &gap);
        EXPECT_EQ(gapCode, expectGap < 0 ? RcgCode::BrsNegativeGap : RcgCode::Ok) << c.what;
        EXPECT_EQ(gap, expectGap) << c.what;
        EXPECT_EQ(MLE_BRSCorrectLowerPosition(w.mle, &line), RcgCode::Ok) << c.what;
        EXPECT_EQ(line, expectLine) << c.what;
        EXPECT_EQ(line % 2, 0) << c.what;
        MLE_EndPage(w.mle);
    }
}

// The lower position of a table with MWSW passes, worked by hand. Normal layer: start 0, feed
// 7, end 16 lines before the MWSW anchor (the page end: switch and footer cycles of 1); MWSW
// layer second, feeds 3, 5, 8 from 15 lines before the page end: 3 passes. A page of L lines has
// (L - 16) div 7 + 1 normal passes at 0, 7, 14, ...; the lower position is the head of normal
// pass normal - ((normal - 1) mod 3) - 1 (the MWSW layer's three feeds), raised to even.
TEST(MleTest, BrsLowerPositionWithMwswPasses) {
    struct Case {
        int32_t L;
        int32_t normal;
        int32_t line;
    };
    const Case cases[] = {
        {40, 4, 22}, // pass 3 at 21, raised
        {47, 5, 22}, // (5 - 1) mod 3 = 1: pass 3
        {54, 6, 22}, // 5 mod 3 = 2: pass 3
        {61, 7, 42}, // 6 mod 3 = 0: pass 6 at 42
        {68, 8, 42},
    };
    for (const Case& c : cases) {
        WeaveLogic w(RcgWeave::SingleRow);
        ASSERT_EQ(w.open([](hl::res::RcgPrintMode& p) {
            hl::res::RcgTable& t = p.tables[0];
            hl::res::RcgLayer normal;
            normal.kind = 1;
            normal.start = 0;
            normal.end = -16;
            normal.feeds = {7};
            normal.nozzle_ranges = {{0, 8}};
            normal.mask_numbers = {1};
            normal.overlap_numbers = {1};
            hl::res::RcgLayer mwsw = normal;
            mwsw.kind = 6;
            mwsw.start = -16;
            mwsw.end = 0;
            mwsw.feeds = {3, 5, 8};
            mwsw.nozzle_ranges.assign(3, {0, 8});
            t.layers = {normal, mwsw};
            t.switch_cycle = {1};
            t.switch_shift = {1};
            t.switch_phase = {0};
            t.brs = 3;
        }),
                  RcgCode::Ok)
            << c.L;
        ASSERT_EQ(w.startPage(c.L, {0x02}), RcgCode::Ok) << c.L;
        const MleSchedule& s = w.mle->schedule;
        ASSERT_EQ(s.normal_count, c.normal) << c.L;
        ASSERT_EQ(s.mwsw_count, 3) << c.L;
        int32_t line = -1;
        EXPECT_EQ(MLE_BRSCorrectLowerPosition(w.mle, &line), RcgCode::Ok) << c.L;
        EXPECT_EQ(line, c.line) << c.L;
        MLE_EndPage(w.mle);
    }
}

} // namespace
