// The UBEC ink halftone: mask placement, flat and edge words, and the three output forms.
#include "UbecFixture.h"
#include "htgen/QM15UbecSet.h"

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


// Pixel words of chart-like bands and their two forms: in `runs` a flat patch is a run of blocks
// whose words are one and the same word of four equal bytes (flagged at random, as the flag does
// not matter for such a word), in `flat` the same patch is flat words (flag 0) with other bits
// above the level. Between patches, blocks of single words: four equal bytes, edge words and
// flat words, the same in both forms.
struct ChartWords {
    std::vector<uint32_t> runs, flat;
    std::vector<uint32_t> runFlags, flatFlags;
};

ChartWords MakeChartWords(int32_t blocks, uint32_t seed) {
    ChartWords w;
    uint32_t r = seed;
    auto next = [&] {
        r = r * 1103515245u + 12345u;
        return r >> 8;
    };
    auto push = [&](uint32_t run, uint32_t flat, bool runEdge, bool flatEdge) {
        w.runs.push_back(run);
        w.flat.push_back(flat);
        w.runFlags.push_back(runEdge ? 1 : 0);
        w.flatFlags.push_back(flatEdge ? 1 : 0);
    };
    while (static_cast<int32_t>(w.runs.size()) < 2 * blocks) {
        const uint32_t length = 1 + next() % 40;
        if (next() % 2 == 0) {
            const uint32_t level = next() % 256;
            for (uint32_t k = 0; k < 2 * length; ++k) {
                push(level * 0x01010101u, level | (((level + 1 + k) & 0xFF) << 8),
                     next() % 2 == 0, false);
            }
        } else {
            for (uint32_t k = 0; k < 2 * length; ++k) {
                const uint32_t v = next();
                switch (v % 3) {
                case 0: push((v >> 8 & 0xFF) * 0x01010101u, (v >> 8 & 0xFF) * 0x01010101u, true, true); break;
                case 1: push(v | 0x01000000u, v | 0x01000000u, true, true); break;
                default: push(v, v, false, false); break;
                }
            }
        }
    }
    for (auto* words : {&w.runs, &w.flat, &w.runFlags, &w.flatFlags}) {
        words->resize(size_t(2 * blocks));
    }
    return w;
}

std::vector<uint32_t> FlagWords(const std::vector<uint32_t>& flags) {
    std::vector<uint32_t> words(flags.size() / 32 + 1, 0);
    for (size_t k = 0; k < flags.size(); ++k) {
        words[k / 32] |= flags[k] << (k % 32);
    }
    return words;
}

// The authored set's tables (16 x 16 blocks, every ink on three dot sizes) under bands of
// chart-like words: a flat patch given as a run of equal words of four equal bytes dots as the
// same patch given as flat words, for every output form, both flag readers, band starts that
// begin mid-row and lines whose tile rows wrap.
TEST_F(UbecRecord, RunsOfEqualWordsDotAsTheirFlatWords) {
    const Bytes mask = res::QM15UbecMaskResource();
    const Bytes offsets = res::QM15UbecOffsetResource();
    ASSERT_EQ(set_ubec_dither_mask(rec.get(), work, View(mask)), kStatusOk);
    ASSERT_EQ(set_ubec_dither_offset(rec.get(), work, View(offsets)), kStatusOk);
    const auto three = SizeTable(3, [](int32_t k, int32_t l) { return (16 - 5 * k) * l; });
    ASSERT_EQ(Initialize({three}, std::vector<int32_t>(8, 0)), kStatusOk);

    enum class Form { TwoBit, TwoPlanes, OneBit };
    const struct {
        std::string name;
        Form form;
        int32_t x, y, phase, slot;
        bool maskCopy; // a copy of edge_flag_mask: the table-reading flags
    } cases[] = {
        {"two bits", Form::TwoBit, 0, 0, 0, 0, false},
        {"two bits mid-row, slot 3", Form::TwoBit, 36, 6, 0, 3, false},
        {"two bits, mask table", Form::TwoBit, 8, 30, 0, 5, true},
        {"two planes", Form::TwoPlanes, 12, 3, 0, 1, false},
        {"two planes, mask table", Form::TwoPlanes, 0, 17, 0, 2, true},
        {"one bit", Form::OneBit, 4, 1, 0, 6, false},
        {"one bit from phase 4", Form::OneBit, 20, 9, 4, 7, false},
        {"one bit, mask table", Form::OneBit, 0, 2, 4, 4, true},
    };
    constexpr int32_t kBlocks = 700;
    const std::vector<uint32_t> maskCopy(std::begin(edge_flag_mask), std::end(edge_flag_mask));
    uint32_t seed = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ChartWords w = MakeChartWords(kBlocks, seed++);
        const uint32_t* maskTbl = c.maskCopy ? maskCopy.data() : edge_flag_mask;
        auto dots = [&](const std::vector<uint32_t>& pix, const std::vector<uint32_t>& flags) {
            const std::vector<uint32_t> fw = FlagWords(flags);
            std::vector<uint8_t> out(4 * kBlocks, 0x5A);
            const UbecPlane a{out.data(), out.data() + kBlocks};
            const UbecPlane b{out.data() + 2 * kBlocks, out.data() + 3 * kBlocks};
            const auto ink = rec->ink[c.slot];
            switch (c.form) {
            case Form::TwoBit:
                ubec_ink_halftone(rec.get(), 4 * kBlocks, c.x, c.y, pix.data(), fw.data(), maskTbl,
                                  a, ink);
                break;
            case Form::TwoPlanes:
                ubec_ink_halftone_v6(rec.get(), 4 * kBlocks, c.x, c.y, pix.data(), fw.data(),
                                     maskTbl, a, b, ink);
                break;
            case Form::OneBit:
                ubec_ink_halftone_1bit(rec.get(), 4 * kBlocks, c.x, c.y, c.phase, pix.data(),
                                       fw.data(), maskTbl, a, ink);
                break;
            }
            return out;
        };
        const std::vector<uint8_t> runs = dots(w.runs, w.runFlags);
        EXPECT_EQ(runs, dots(w.flat, w.flatFlags));
        EXPECT_NE(runs, std::vector<uint8_t>(runs.size(), 0x5A));
    }
}

// The same for generation E's noisy levels: a level table that rounds with the noise, reaches
// above 65279 and leaves some values without noise; both vertical shifts.
TEST_F(UbecRecord, NoisyRunsOfEqualWordsDotAsTheirFlatWords) {
    const Bytes mask = res::QM15UbecMaskResource();
    const Bytes offsets = res::QM15UbecOffsetResource();
    ASSERT_EQ(set_ubec_dither_mask(rec.get(), work, View(mask)), kStatusOk);
    ASSERT_EQ(set_ubec_dither_offset(rec.get(), work, View(offsets)), kStatusOk);
    const auto three = SizeTable(3, [](int32_t k, int32_t l) { return (16 - 5 * k) * l; });
    ASSERT_EQ(Initialize({three}, std::vector<int32_t>(8, 0)), kStatusOk);
    std::vector<int32_t> levels(256);
    for (int32_t v = 0; v < 256; ++v) {
        levels[size_t(v)] = v % 5 == 0 ? 256 * v : 263 * v + 97;
    }
    const UBEC_TABLE_STRUCT_tag& t = rec->table[0];
    const int32_t across = rec->blocks_per_row, down = rec->block_count / across;
    const struct {
        UbecOutput output;
        int32_t shiftV, start;
        uint32_t seed;
    } cases[] = {
        {UbecOutput::TwoBit, 0, 0, 1},        {UbecOutput::TwoBit, 4, 37, 0x9E3779B9u},
        {UbecOutput::TwoPlanes, 6, 200, 77u}, {UbecOutput::TwoPlanes, 0, 15, 5u},
        {UbecOutput::OneBit, 2, 3, 12345u},   {UbecOutput::OneBit, 0, 250, 0xFFFFFFFFu},
    };
    constexpr int32_t kBlocks = 700;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.output) * 100 + c.shiftV);
        const ChartWords w = MakeChartWords(kBlocks, c.seed);
        const UbecBlockGrid grid{t.encode, t.decode, t.decode_stride, across, down, c.shiftV};
        auto dots = [&](const std::vector<uint32_t>& pix, const std::vector<uint32_t>& flags) {
            const std::vector<uint32_t> fw = FlagWords(flags);
            std::vector<uint8_t> out(4 * kBlocks, 0x5A);
            const UbecPlane a{out.data(), out.data() + kBlocks};
            const UbecPlane b{out.data() + 2 * kBlocks, out.data() + 3 * kBlocks};
            ubec_ink_halftone_noisy(c.output, grid, 4 * kBlocks, c.start, pix.data(), fw.data(),
                                    levels.data(), c.seed, a, b);
            return out;
        };
        const std::vector<uint8_t> runs = dots(w.runs, w.runFlags);
        EXPECT_EQ(runs, dots(w.flat, w.flatFlags));
        EXPECT_NE(runs, std::vector<uint8_t>(runs.size(), 0x5A));
    }
}


// ---- Generation E's ink halftone --------------------------------------------------------------

// Tables over a grid of blocks: every block's level row maps level v to `row[v]` and its decode
// row holds `decode(block, index)`.
struct GridTables {
    int32_t across, down, stride;
    std::vector<uint8_t> encode;
    std::vector<uint32_t> decode;
    template <class Row, class Decode>
    GridTables(int32_t a, int32_t d, Row row, Decode dec) : across(a), down(d), stride(32) {
        for (int32_t b = 0; b < a * d; ++b) {
            for (int32_t v = 0; v < 256; ++v) {
                encode.push_back(uint8_t(row(v)));
            }
            for (int32_t k = 0; k < stride; ++k) {
                decode.push_back(dec(b, k));
            }
        }
    }
    UbecBlockGrid grid(int32_t shift_v = 0) const {
        return {encode.data(), decode.data(), stride, across, down, shift_v};
    }
};

std::vector<int32_t> LevelsTimes256() {
    std::vector<int32_t> t(256);
    for (int32_t v = 0; v < 256; ++v) {
        t[size_t(v)] = 256 * v;
    }
    return t;
}

struct Lines {
    std::vector<uint8_t> l0 = std::vector<uint8_t>(8, 0x5A), l1 = std::vector<uint8_t>(8, 0x5A);
    UbecPlane plane() { return {l0.data(), l1.data()}; }
};

// Noise: with seed 1 the block's values 17 x 1 - 1 = 16 and 17 (17 x 16 - 1) - 1 = 4606 give
// h1 = h3 = 0; with seed 2^32 - 1 they are 2^32 - 18 and 2^32 - 5220, h1 = h3 = 255. Level 255
// selects the full pattern (code 3 in every cell), any other level the empty one.
TEST_F(UbecInk, NoisyLevelsRoundWithTheBlocksNoise) {
    const GridTables t(1, 1, [](int32_t v) { return v == 255 ? 1 : 0; },
                       [](int32_t, int32_t k) { return k == 1 ? 0xFFFFu : 0u; });
    const struct {
        int32_t level16;
        uint32_t seed;
        uint8_t byte;
    } cases[] = {
        {65280, 1, 0xFF},          // above 65279: 255 whatever the noise
        {65280, 0xFFFFFFFFu, 0xFF},
        {65279, 0xFFFFFFFFu, 0xFF}, // (65279 + 255) >> 8 = 255
        {65279, 1, 0x00},           // 65279 >> 8 = 254
        {70000, 1, 0xFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level16);
        std::vector<int32_t> levels(256, 0);
        levels[7] = c.level16;
        const uint32_t ink[2] = {7, 7};
        const uint32_t edge[1] = {0};
        Lines out;
        ubec_ink_halftone_noisy(UbecOutput::TwoBit, t.grid(), 4, 0, ink, edge, levels.data(),
                                c.seed, out.plane(), out.plane());
        EXPECT_EQ(out.l0[0], c.byte);
        EXPECT_EQ(out.l1[0], c.byte);
        EXPECT_EQ(out.l0[1], 0x5A); // one block: one byte per line
    }
}

// Pattern index i has code i (0..3) in every cell. An edge word gives cells 0, 1, 4, 5 the
// levels of its bytes 3, 2, 1, 0; once either word of a block is an edge, every cell reads its
// own word's level; a flat block takes cells 0, 1, 4, 5 from word 0 and 2, 3, 6, 7 from word 1.
TEST_F(UbecInk, NoisyEdgeCellsTakeTheirOwnLevels) {
    const GridTables t(1, 1, [](int32_t v) { return v < 4 ? v : 0; },
                       [](int32_t, int32_t k) { return uint32_t(k & 3) * 0x5555u; });
    const std::vector<int32_t> levels = LevelsTimes256();
    const struct {
        uint32_t w0, w1, edge;
        uint8_t l0, l1;
    } cases[] = {
        // cells 0..3: 3, 2, 2, 2 -> 11 10 10 10; cells 4..7: 1, 0, 2, 2 -> 01 00 10 10
        {0x03020100u, 2, 1, 0xEA, 0x4A},
        // flat: word 0 level 3 (left half), word 1 level 1 (right half), on both lines
        {3, 1, 0, 0xF5, 0xF5},
        // edge bit of word 1 only: word 0 flat (cells 0, 1, 4, 5 level 3), word 1's bytes 3..0
        // (0, 1, 2, 3) to cells 2, 3, 6, 7: 11 11 00 01 and 11 11 10 11
        {3, 0x00010203u, 2, 0xF1, 0xFB},
        // both edges, each of four equal bytes: level 2 in cells 0, 1, 4, 5, level 1 in cells
        // 2, 3, 6, 7: 10 10 01 01 on both lines
        {0x02020202u, 0x01010101u, 3, 0xA5, 0xA5},
        // both edges, word 0 of four equal bytes (level 2), word 1's bytes 3..0 (0, 1, 2, 3) to
        // cells 2, 3, 6, 7: 10 10 00 01 and 10 10 10 11
        {0x02020202u, 0x00010203u, 3, 0xA1, 0xAB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edge);
        const uint32_t ink[2] = {c.w0, c.w1};
        const uint32_t edge[1] = {c.edge};
        Lines out;
        ubec_ink_halftone_noisy(UbecOutput::TwoBit, t.grid(), 4, 0, ink, edge, levels.data(), 1,
                                out.plane(), out.plane());
        EXPECT_EQ(out.l0[0], c.l0);
        EXPECT_EQ(out.l1[0], c.l1);
    }
}

// Block b's pattern 1 holds b in its low byte (line 1) and 0x11223344-like halves elsewhere.
// A matrix 4 blocks across and 8 down: after block 3 (row 0, last column) a vertical shift of 4
// goes on at block (4 + (4 / 2 - 1) x 4) mod 32 = 8, a shift of 0 at block 0.
TEST_F(UbecInk, NoisyRowsWrapByTheVerticalShift) {
    const GridTables t(4, 8, [](int32_t) { return 1; },
                       [](int32_t b, int32_t k) { return k == 1 ? uint32_t(b) : 0u; });
    const std::vector<int32_t> levels = LevelsTimes256();
    const uint32_t ink[10] = {};
    const uint32_t edge[1] = {0};
    const struct {
        int32_t shift_v;
        std::vector<uint8_t> blocks;
    } cases[] = {{4, {2, 3, 8, 9, 10}}, {0, {2, 3, 0, 1, 2}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shift_v);
        Lines out;
        ubec_ink_halftone_noisy(UbecOutput::TwoBit, t.grid(c.shift_v), 17, 2, ink, edge,
                                levels.data(), 1, out.plane(), out.plane());
        EXPECT_EQ(std::vector<uint8_t>(out.l1.begin(), out.l1.begin() + 5), c.blocks);
        EXPECT_EQ(out.l1[5], 0x5A); // (17 + 3) / 4 = 5 blocks
    }
}

// The start block of pixel (x, y) on a 16 x 16 matrix (4 x 8 blocks): the column moves by the
// horizontal shift per matrix height passed, the row by the vertical shift per matrix width,
// rounded down to an even row.
TEST_F(UbecInk, StartBlockUsesBothShifts) {
    const GridTables t(4, 8, [](int32_t) { return 0; }, [](int32_t, int32_t) { return 0u; });
    const struct {
        int32_t shift_h, shift_v;
        int64_t x, y;
        int32_t block;
    } cases[] = {
        {4, 0, 5, 20, 10},  // tx = (5 + 1 x 4) mod 16 = 9, ty = 20 mod 16 = 4: 2 + 2 x 4
        {0, 2, 21, 3, 9},   // tx = 21 mod 16 = 5, ty = (3 + 1 x 2) mod 16 = 5 -> 4: 1 + 2 x 4
        {4, 2, 21, 20, 14}, // tx = (21 + 4) mod 16 = 9, ty = (20 + 2) mod 16 = 6: 2 + 3 x 4
        {0, 0, -3, -1, 31}, // before the start: wraps to (13, 15 -> 14): 3 + 7 x 4
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ubec_start_block(t.grid(c.shift_v), c.shift_h, c.x, c.y), c.block);
    }
}

// The output forms: two planes take the pattern's high half (line 0 bits 31-24, line 1 23-16)
// and the extra plane its low half; one bit per dot packs two blocks per byte, high nibble
// first, the last unpaired block leaving the low nibble 0.
TEST_F(UbecInk, NoisyOutputForms) {
    const GridTables t(2, 1, [](int32_t) { return 1; },
                       [](int32_t, int32_t k) { return k == 1 ? 0x11223344u : 0u; });
    const std::vector<int32_t> levels = LevelsTimes256();
    const uint32_t ink[6] = {};
    const uint32_t edge[1] = {0};
    Lines plane, extra;
    ubec_ink_halftone_noisy(UbecOutput::TwoPlanes, t.grid(), 8, 0, ink, edge, levels.data(), 1,
                            plane.plane(), extra.plane());
    EXPECT_EQ(plane.l0[0], 0x11);
    EXPECT_EQ(plane.l1[0], 0x22);
    EXPECT_EQ(extra.l0[0], 0x33);
    EXPECT_EQ(extra.l1[1], 0x44);

    const GridTables one(2, 1, [](int32_t) { return 1; },
                         [](int32_t, int32_t k) { return k == 1 ? 0xA5u : 0u; });
    Lines bits;
    ubec_ink_halftone_noisy(UbecOutput::OneBit, one.grid(), 12, 0, ink, edge, levels.data(), 1,
                            bits.plane(), bits.plane());
    EXPECT_EQ(bits.l0[0], 0xAA);
    EXPECT_EQ(bits.l1[0], 0x55);
    EXPECT_EQ(bits.l0[1], 0xA0);
    EXPECT_EQ(bits.l1[1], 0x50);
    EXPECT_EQ(bits.l0[2], 0x5A);
}

// The pixels outside a band in its first and last byte keep their values: phase 2 and count 5
// at four pixels per byte keep pixels 0, 1 of byte 0 and pixel 7 of byte 1; at eight pixels per
// byte phase 3 and count 6 keep pixels 0-2 of byte 0 and pixel 9 on of byte 1. A band inside
// one byte keeps both ends of it.
TEST_F(UbecInk, BandEdgesKeepThePixelsOutsideTheBand) {
    const struct {
        int32_t phase, count, perByte;
        std::vector<uint8_t> after;
    } cases[] = {
        {2, 5, 4, {0xAF, 0xFE, 0xFF}},  // 10 10 | 11 11; 11 11 11 | 10
        {3, 6, 8, {0xBF, 0xAA, 0xFF}},  // 101 | 11111; 1 | 0101010 (saved from pixel 9 on)
        {1, 2, 4, {0xBE, 0xFF, 0xFF}},  // 10 | 11 11 | 10
        {0, 8, 4, {0xFF, 0xFF, 0xFF}},  // whole bytes: nothing kept
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phase);
        std::vector<uint8_t> a(3, 0xAA), b(3, 0xAA);
        const UbecPlane planes[1] = {{a.data(), b.data()}};
        UbecBandEdges saved;
        ASSERT_TRUE(ubec_save_band_edges(&saved, planes, 1, c.count, c.phase, c.perByte));
        std::fill(a.begin(), a.end(), 0xFF);
        std::fill(b.begin(), b.end(), 0xFF);
        ASSERT_TRUE(ubec_merge_band_edges(&saved, planes, 1, c.count, c.phase, c.perByte));
        EXPECT_EQ(a, c.after);
        EXPECT_EQ(b, c.after);
    }
    UbecBandEdges saved;
    const UbecPlane none[1] = {};
    EXPECT_FALSE(ubec_save_band_edges(&saved, none, 1, 4, 0, 2));
    EXPECT_FALSE(ubec_save_band_edges(&saved, none, 17, 4, 0, 4));
}

} // namespace
} // namespace hl::ubec::test
