// The UBEC ink halftone: mask placement, flat and edge words, and the three output forms.
#include "UbecFixture.h"

#include <string>

namespace hl::ubec::test {
namespace {

using pd::kStatusOk;

// A mask of 2 x 2 blocks: block 0 with the stepped thresholds and ranks 0 4 2 6 1 5 3 7,
// block 2 the same thresholds with ranks reversed, blocks 1 and 3 never dotted.
res::UbecMaskRes FourBlocks() {
    return MaskOf({{kSteps, kRanks}, {kNever, kRanks}, {kSteps, kReversed}, {kNever, kRanks}}, 2);
}

// Tables: 0 three sizes with only size 1 (A0 = 16 L), 1 one size (A0 = 16 L), 2 five sizes
// with every amount 16 L. Level 69 passes the three lowest thresholds (100, 600, 1100).
std::vector<UbecSizeTable> Tables() {
    return {SizeTable(3, [](int32_t k, int32_t l) { return k == 0 ? 16 * l : 0; }),
            SizeTable(1, [](int32_t k, int32_t l) { return k == 0 ? 16 * l : 0; }),
            SizeTable(5, [](int32_t k, int32_t l) { return k < 5 ? 16 * l : 0; })};
}

class UbecInk : public UbecRecord {
protected:
    void Load(const res::UbecMaskRes& m) {
        ASSERT_EQ(ReadMask(m), kStatusOk);
        ASSERT_EQ(ReadOffsets(ZeroOffsets(3)), kStatusOk);
        ASSERT_EQ(Initialize(Tables(), {0, 1, 2}), kStatusOk);
    }
};

// At level 69 block 0 dots the cells of ranks 0-2, cells 0, 4 and 2: upper line 0x44 (cells 0
// and 2, code 1), lower 0x40 (cell 4); block 2 dots cells 7, 6, 5: lower 0x15.
TEST_F(UbecInk, TwoBitBlocksFollowTheMask) {
    struct Case {
        std::string name;
        int32_t shiftY, x, y, width, offsetX;
        bool oneLine;
        std::vector<uint32_t> pix;
        uint32_t flags;
        std::vector<uint8_t> upper, lower;
    };
    const std::vector<uint32_t> flat69(16, 69);
    const std::vector<Case> cases = {
        {"row 0",
         0,
         0,
         0,
         16,
         0,
         false,
         flat69,
         0,
         {0x44, 0, 0x44, 0, 0xEE},
         {0x40, 0, 0x40, 0, 0xEE}},
        {"row 1", 0, 0, 2, 16, 0, false, flat69, 0, {0, 0, 0, 0, 0xEE}, {0x15, 0, 0x15, 0, 0xEE}},
        {"line 4 wraps to row 0",
         0,
         0,
         4,
         16,
         0,
         false,
         flat69,
         0,
         {0x44, 0, 0x44, 0, 0xEE},
         {0x40, 0, 0x40, 0, 0xEE}},
        {"ink offset",
         0,
         0,
         0,
         16,
         4,
         false,
         flat69,
         0,
         {0, 0x44, 0, 0x44, 0xEE},
         {0, 0x40, 0, 0x40, 0xEE}},
        {"band start",
         0,
         12,
         0,
         16,
         0,
         false,
         flat69,
         0,
         {0, 0x44, 0, 0x44, 0xEE},
         {0, 0x40, 0, 0x40, 0xEE}},
        // The lower byte is written first, the upper last: the line keeps the upper row.
        {"one line",
         0,
         0,
         0,
         16,
         0,
         true,
         flat69,
         0,
         {0x44, 0, 0x44, 0, 0xEE},
         {0x44, 0, 0x44, 0, 0xEE}},
        {"partial block dropped",
         0,
         0,
         0,
         14,
         0,
         false,
         flat69,
         0,
         {0x44, 0, 0x44, 0xEE, 0xEE},
         {0x40, 0, 0x40, 0xEE, 0xEE}},
        {"flat ignores bits 8-31",
         0,
         0,
         0,
         4,
         0,
         false,
         {0xABCDEF00u | 69, 0x12345600u | 69},
         0,
         {0x44, 0xEE},
         {0x40, 0xEE}},
        // Word 0 an edge: UL at 255 dots cell 0 (its pattern at 255 dots all eight, cell 0 is
        // taken); UR, LL, LR at 0; word 1 flat at level 0 whatever its high bits.
        {"edge word",
         0,
         0,
         0,
         4,
         0,
         false,
         {0xFF000000u, 0xFFFFFF00u},
         1,
         {0x40, 0xEE},
         {0x00, 0xEE}},
        // Word 1 an edge with LR at 69: cell 7 takes its own bits of the level-69 pattern (none:
        // only ranks 0-2, cells 0, 4, 2, are dotted); word 0 flat at 69 keeps its own cells.
        {"edge next to flat", 0, 0, 0, 4, 0, false, {69, 69}, 2, {0x40, 0xEE}, {0x40, 0xEE}},
        // A vertical shift of 2 lines per horizontal repetition: the next tile starts one block
        // row down, so block 1 is followed by block 2.
        {"vertical shift",
         2,
         0,
         0,
         32,
         0,
         false,
         std::vector<uint32_t>(16, 69),
         0,
         {0x44, 0, 0, 0, 0x44, 0, 0, 0, 0xEE},
         {0x40, 0, 0x15, 0, 0x40, 0, 0x15, 0, 0xEE}},
    };
    for (const Case& c : cases) {
        res::UbecMaskRes m = FourBlocks();
        if (c.shiftY != 0) {
            m.version = 2;
            m.shift_y = c.shiftY;
        }
        Load(m);
        std::vector<uint8_t> upper(c.upper.size(), 0xEE), lower(c.lower.size(), 0xEE);
        UbecPlane plane{upper.data(), c.oneLine ? upper.data() : lower.data()};
        UBEC_COLOR_INFO_STRUCT_tag ink = rec->ink[0];
        ink.offset_x = c.offsetX;
        const uint32_t flags[1] = {c.flags};
        ubec_ink_halftone(rec.get(), c.width, c.x, c.y, c.pix.data(), flags, edge_flag_mask, plane,
                          ink);
        EXPECT_EQ(upper, c.upper) << c.name;
        if (!c.oneLine) {
            EXPECT_EQ(lower, c.lower) << c.name;
        }
        ASSERT_EQ(pd::free_all_work_mem(work), kStatusOk);
        ubec_info_initialize(rec.get());
    }
}

// One dot size at level 69: block 0 is 0xA8 (upper nibble 0xA, lower 0x8), blocks 1 and 3 empty.
TEST_F(UbecInk, OneBitPacksTwoBlocksPerByteFromThePhase) {
    struct Case {
        int32_t phase;
        std::vector<uint8_t> upper, lower;
    };
    const Case cases[] = {
        {0, {0xA0, 0xA0, 0x55}, {0x80, 0x80, 0x55}},
        // Phase 4: block 0 into the low half of byte 0, keeping its high half; block 1 starts
        // byte 1 and clears it; block 3 starts byte 2.
        {4, {0x5A, 0x0A, 0x00}, {0x58, 0x08, 0x00}},
    };
    Load(FourBlocks());
    const std::vector<uint32_t> pix(8, 69);
    const uint32_t flags[1] = {0};
    for (const Case& c : cases) {
        std::vector<uint8_t> upper(3, 0x55), lower(3, 0x55);
        ubec_ink_halftone_1bit(rec.get(), 16, 0, 0, c.phase, pix.data(), flags, edge_flag_mask,
                               {upper.data(), lower.data()}, rec->ink[1]);
        EXPECT_EQ(upper, c.upper) << c.phase;
        EXPECT_EQ(lower, c.lower) << c.phase;
    }
}

// Five sizes at level 38: cells 0 and 4 get size 5, low code 3 and high code 2.
TEST_F(UbecInk, FiveSizesSplitIntoLowAndHighPlanes) {
    Load(FourBlocks());
    const std::vector<uint32_t> pix(2, 38);
    const uint32_t flags[1] = {0};
    std::vector<uint8_t> lowUp(1), lowDown(1), highUp(1), highDown(1);
    ubec_ink_halftone_v6(rec.get(), 4, 0, 0, pix.data(), flags, edge_flag_mask,
                         {lowUp.data(), lowDown.data()}, {highUp.data(), highDown.data()},
                         rec->ink[2]);
    EXPECT_EQ(lowUp[0], 0xC0);
    EXPECT_EQ(lowDown[0], 0xC0);
    EXPECT_EQ(highUp[0], 0x80);
    EXPECT_EQ(highDown[0], 0x80);
}

// Flags of the 33rd word on come from the second flag word.
TEST_F(UbecInk, EdgeFlagsMoveToTheNextWordAfterThirtyTwo) {
    Load(FourBlocks());
    std::vector<uint32_t> pix(34, 69);
    pix[32] = 0xFF000000u; // block 16 (block 0 of the mask again), edge: only cell 0 at 255
    const uint32_t flags[2] = {0, 1};
    std::vector<uint8_t> upper(17), lower(17);
    ubec_ink_halftone(rec.get(), 68, 0, 0, pix.data(), flags, edge_flag_mask,
                      {upper.data(), lower.data()}, rec->ink[0]);
    EXPECT_EQ(upper[0], 0x44);
    // Cell 0 from level 255, cells 1, 4, 5 from level 0; cells 2, 3, 6, 7 from word 33 at 69.
    EXPECT_EQ(upper[16], 0x44);
    EXPECT_EQ(lower[16], 0x00);
}

} // namespace
} // namespace hl::ubec::test
