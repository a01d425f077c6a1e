// The UBEC resource readers: the accepted forms, every refusal, and what lands in the record.
#include "UbecFixture.h"
#include "ubec/UbecLayout.h"

#include <functional>
#include <string>

namespace hl::ubec::test {
namespace {

using pd::kStatusBadResource;
using pd::kStatusOk;

res::UbecMaskRes TwoBlocks() {
    return MaskOf({{kSteps, kRanks}, {kNever, kReversed}}, 2);
}

TEST_F(UbecRecord, InitialisingClearsTheFieldsTheCheckReads) {
    rec->ubec_mode = 3;
    rec->mask_option = 1;
    rec->max_level = 7;
    EXPECT_EQ(ubec_info_initialize(rec.get()), kStatusOk);
    EXPECT_EQ(rec->ubec_mode, 0);
    EXPECT_EQ(rec->mask_option, 0);
    EXPECT_EQ(rec->max_level, 255);
    EXPECT_EQ(rec->extra_info, nullptr);
    EXPECT_EQ(rec->dither_offset, nullptr);
}

TEST_F(UbecRecord, VersionOneMaskIsReadWhateverItsSizeWord) {
    res::UbecMaskRes m = TwoBlocks();
    m.total = 12345; // not the size: version 1 ignores it
    ASSERT_EQ(ReadMask(m), kStatusOk);
    EXPECT_EQ(rec->mask_max, 4080);
    EXPECT_EQ(rec->mask_width, 8);
    EXPECT_EQ(rec->mask_height, 2);
    EXPECT_EQ(rec->block_cells, 8);
    EXPECT_EQ(rec->block_count, 2);
    EXPECT_EQ(rec->blocks_per_row, 2);
    EXPECT_EQ(rec->mask_shift_x, 0);
    EXPECT_EQ(rec->mask_shift_y, 0);
    // Value 1 of block 0: threshold 600, and cell 1 has rank 4.
    EXPECT_EQ(rec->dither_mask[1], 600 | 4 << 12);
    // Value 15 (block 1, cell 7): 4080 with rank 0.
    EXPECT_EQ(rec->dither_mask[15], 4080);
}

TEST_F(UbecRecord, VersionTwoTakesItsShiftsMaxAndOption) {
    res::UbecMaskRes m = TwoBlocks();
    m.version = 2;
    m.header_size = 72;
    m.mask_max = 4095;
    m.shift_y = 1;
    m.option = 5;
    ASSERT_EQ(ReadMask(m), kStatusOk);
    EXPECT_EQ(rec->mask_max, 4095);
    EXPECT_EQ(rec->mask_shift_y, 1);
    EXPECT_EQ(rec->mask_option, 5);
    EXPECT_EQ(rec->dither_mask[1], 600 | 4 << 12);
}

// Rank bits: 2, plus one per doubling from 4 that stays below the block's cells.
TEST_F(UbecRecord, RankBitsFollowTheCellsOfABlock) {
    struct Case {
        int32_t bw, bh, rankBits;
    };
    for (const Case c : {Case{4, 1, 2}, Case{2, 2, 2}, Case{4, 2, 3}, Case{4, 4, 4}}) {
        res::UbecMaskRes m;
        m.block_width = c.bw;
        m.block_height = c.bh;
        m.mask_width = 2 * c.bw;
        m.mask_height = c.bh;
        m.values.assign(static_cast<size_t>(2 * c.bw * c.bh), 0);
        work[COLOR_WORK_UBEC_DITHER_MASK] = {};
        ASSERT_EQ(ReadMask(m), kStatusOk) << c.bw << "x" << c.bh;
        EXPECT_EQ(rec->rank_bits, c.rankBits) << c.bw << "x" << c.bh;
        ASSERT_EQ(pd::free_all_work_mem(work), kStatusOk);
    }
}

TEST_F(UbecRecord, MasksThatDoNotFitAreRefused) {
    struct Case {
        std::string name;
        std::function<void(res::UbecMaskRes&)> change;
        std::function<void(Bytes&)> patch;
    };
    const std::vector<Case> cases = {
        {"kind id", {}, [](Bytes& b) { b[layout::kKindId + 3] = 31; }},
        {"version 3", [](res::UbecMaskRes& m) { m.version = 3; }, {}},
        {"both shifts",
         [](res::UbecMaskRes& m) { m.version = 2, m.shift_x = 4, m.shift_y = 2; },
         {}},
        {"negative shift", [](res::UbecMaskRes& m) { m.version = 2, m.shift_x = -4; }, {}},
        {"shift of a whole tile", [](res::UbecMaskRes& m) { m.version = 2, m.shift_y = 2; }, {}},
        {"v2 size word", [](res::UbecMaskRes& m) { m.version = 2, m.total = 64 + 32 + 2; }, {}},
        {"cells not width x height", [](res::UbecMaskRes& m) { m.block_cells = 6; }, {}},
        {"block count", [](res::UbecMaskRes& m) { m.block_count = 3; }, {}},
        // 3 blocks a row: the ink halftone wraps a block row with a bit mask.
        {"blocks per row",
         [](res::UbecMaskRes& m) { m.mask_width = 12, m.mask_height = 2, m.values.resize(24); },
         {}},
        {"more than 16 cells",
         [](res::UbecMaskRes& m) {
             m.block_width = 8, m.block_height = 4, m.mask_width = 16, m.mask_height = 4;
             m.values.assign(64, 0);
         },
         {}},
        {"height off the block grid",
         [](res::UbecMaskRes& m) { m.mask_height = 3, m.values.resize(24); },
         {}},
        {"values past the end", {}, [](Bytes& b) { b.resize(b.size() - 2); }},
        {"header past the end", {}, [](Bytes& b) { b.resize(30); }},
    };
    for (const Case& c : cases) {
        res::UbecMaskRes m = TwoBlocks();
        if (c.change) {
            c.change(m);
        }
        Bytes b = res::WriteUbecMask(m);
        if (c.patch) {
            c.patch(b);
        }
        work[COLOR_WORK_UBEC_DITHER_MASK] = {};
        EXPECT_EQ(set_ubec_dither_mask(rec.get(), work, View(b)), kStatusBadResource) << c.name;
        EXPECT_EQ(pd::free_all_work_mem(work), kStatusOk);
    }
}

TEST_F(UbecRecord, OneShiftAloneIsAccepted) {
    for (const auto& shift : {std::pair{4, 0}, std::pair{0, 1}}) {
        res::UbecMaskRes m = TwoBlocks();
        m.version = 2;
        m.shift_x = shift.first;
        m.shift_y = shift.second;
        work[COLOR_WORK_UBEC_DITHER_MASK] = {};
        EXPECT_EQ(ReadMask(m), kStatusOk);
        ASSERT_EQ(pd::free_all_work_mem(work), kStatusOk);
    }
}

TEST_F(UbecRecord, FailedWorkMemoryReportsItsCode) {
    struct Case {
        const char* call;
        int32_t result;
    };
    for (const Case c :
         {Case{"alloc", pd::kStatusAllocFailed}, Case{"lock", pd::kStatusLockFailed}}) {
        pd::SetUsrErr("clear", 0);
        pd::SetUsrErr(c.call, 0);
        EXPECT_EQ(ReadOffsets(ZeroOffsets(1)), c.result) << c.call;
        EXPECT_EQ(rec->dither_offset, nullptr) << c.call;
        pd::Ht2MemchkCL reset;
    }
}

TEST_F(UbecRecord, OffsetsAreCopiedUnchanged) {
    res::UbecOffsetRes o;
    o.data_offset = 24;
    o.entries = {{1, 2, 4, 0, 0, 2}, {9, 8, 7, 6, 5, 4}};
    ASSERT_EQ(ReadOffsets(o), kStatusOk);
    EXPECT_EQ(rec->offset_count, 2);
    EXPECT_EQ(std::vector<uint8_t>(rec->dither_offset, rec->dither_offset + 12),
              (std::vector<uint8_t>{1, 2, 4, 0, 0, 2, 9, 8, 7, 6, 5, 4}));
}

TEST_F(UbecRecord, OffsetsThatDoNotFitAreRefused) {
    struct Case {
        std::string name;
        std::function<void(res::UbecOffsetRes&)> change;
        std::function<void(Bytes&)> patch;
    };
    const std::vector<Case> cases = {
        {"kind id", {}, [](Bytes& b) { b[layout::kKindId + 3] = 30; }},
        {"version", [](res::UbecOffsetRes& o) { o.version = 2; }, {}},
        {"size word", [](res::UbecOffsetRes& o) { o.total = 20 + 6; }, {}},
        {"entries past the end", [](res::UbecOffsetRes& o) { o.count = 9, o.total = 20 + 54; }, {}},
        {"short header", {}, [](Bytes& b) { b.resize(14); }},
    };
    for (const Case& c : cases) {
        res::UbecOffsetRes o = ZeroOffsets(2);
        if (c.change) {
            c.change(o);
        }
        Bytes b = res::WriteUbecOffsets(o);
        if (c.patch) {
            c.patch(b);
        }
        work[COLOR_WORK_UBEC_DITHER_OFFSET] = {};
        EXPECT_EQ(set_ubec_dither_offset(rec.get(), work, View(b)), kStatusBadResource) << c.name;
        EXPECT_EQ(pd::free_all_work_mem(work), kStatusOk);
    }
}

// An extra table for the two-block mask: one extra threshold above rank 0 and two above rank 7,
// so 8 + 3 words per block.
res::UbecExtraRes ThreeExtras() {
    res::UbecExtraRes e;
    e.counts = {1, 0, 0, 0, 0, 0, 0, 2};
    for (uint32_t i = 0; i < 22; ++i) {
        e.words.push_back(0xABCD00u + i);
    }
    return e;
}

TEST_F(UbecRecord, ExtraTableGivesCountsAndWords) {
    ASSERT_EQ(ReadMask(TwoBlocks()), kStatusOk);
    ASSERT_EQ(ReadExtra(ThreeExtras()), kStatusOk);
    EXPECT_EQ(rec->extra_total, 3);
    EXPECT_EQ(rec->extra_count[0], 1);
    EXPECT_EQ(rec->extra_count[7], 2);
    ASSERT_NE(rec->extra_info, nullptr);
    EXPECT_EQ(rec->extra_info[0], 0xABCD00u);
    EXPECT_EQ(rec->extra_info[21], 0xABCD15u);
}

TEST_F(UbecRecord, ExtraTablesThatDoNotFitAreRefused) {
    struct Case {
        std::string name;
        std::function<void(res::UbecExtraRes&)> change;
        std::function<void(Bytes&)> patch;
    };
    const std::vector<Case> cases = {
        {"kind id", {}, [](Bytes& b) { b[layout::kKindId + 3] = 30; }},
        {"version", [](res::UbecExtraRes& e) { e.version = 2; }, {}},
        {"rank bits word", [](res::UbecExtraRes& e) { e.rank_bits = 4; }, {}},
        {"sum word", [](res::UbecExtraRes& e) { e.sum = 4; }, {}},
        {"size word", [](res::UbecExtraRes& e) { e.total = 84 + 3; }, {}},
        {"words past the end", {}, [](Bytes& b) { b.resize(b.size() - 3); }},
    };
    ASSERT_EQ(ReadMask(TwoBlocks()), kStatusOk);
    for (const Case& c : cases) {
        res::UbecExtraRes e = ThreeExtras();
        if (c.change) {
            c.change(e);
        }
        Bytes b = res::WriteUbecExtra(e);
        if (c.patch) {
            c.patch(b);
        }
        work[COLOR_WORK_UBEC_EXTRA_INFO] = {};
        EXPECT_EQ(set_ubec_x_extra_resource(rec.get(), work, View(b)), kStatusBadResource)
            << c.name;
        EXPECT_EQ(pd::free_all_work_mem(work), kStatusOk);
        ASSERT_EQ(ReadMask(TwoBlocks()), kStatusOk);
    }
}

// Blocks of 4 cells have 2 rank bits; an extra table that says so and adds up is still refused.
TEST_F(UbecRecord, ExtraTableNeedsThreeRankBits) {
    res::UbecMaskRes m;
    m.block_width = 4;
    m.block_height = 1;
    m.mask_width = 4;
    m.mask_height = 1;
    m.values.assign(4, 0);
    ASSERT_EQ(ReadMask(m), kStatusOk);
    res::UbecExtraRes e;
    e.rank_bits = 2;
    e.counts = {0, 0, 0, 0};
    e.words = {1, 2, 3, 4};
    e.total = 84 + 4 * 2; // (cells + extras) x blocks x rank bits
    EXPECT_EQ(ReadExtra(e), kStatusBadResource);
}

TEST_F(UbecRecord, ExtraTableNeedsTheMaskFirst) {
    EXPECT_EQ(ReadExtra(ThreeExtras()), kStatusBadResource);
}

TEST_F(UbecRecord, ResourceSetNeedsMaskAndOffsets) {
    struct Case {
        UbecResourceNumbers numbers;
        int32_t mode;
        int32_t result;
    };
    const Case cases[] = {
        {{3, 4, 5}, 0, kStatusOk},
        {{3, -1, 5}, 0, kStatusOk},
        {{0, 0, 0}, 0, kStatusOk},
        {{3, -1, -1}, 0, kStatusBadResource},
        {{3, 4, -1}, 0, kStatusBadResource},
        {{-1, 4, 5}, 0, kStatusBadResource},
        {{-1, -1, 5}, 0, kStatusBadResource},
        {{3, 4, 5}, 1, kStatusBadResource},
    };
    for (const Case& c : cases) {
        rec->ubec_mode = c.mode;
        EXPECT_EQ(chk_ubec_resource_set(rec.get(), c.numbers), c.result)
            << c.numbers.dither << " " << c.numbers.extra << " " << c.numbers.offsets << " mode "
            << c.mode;
    }
}

} // namespace
} // namespace hl::ubec::test
