// The UBEC pattern tables, checked against rows derived by hand from the thresholds and amounts.
#include "UbecFixture.h"

#include <set>
#include <string>

namespace hl::ubec::test {
namespace {

using pd::kStatusBadArgument;
using pd::kStatusBadResource;
using pd::kStatusOk;

// One dot size, A0 = 16 L: threshold t is counted from level floor(t / 16) + 1 on.
UbecSizeTable OneSize16() {
    return SizeTable(1, [](int32_t k, int32_t l) { return k == 0 ? 16 * l : 0; });
}

// The encode row that runs pattern k from starts[k - 1] (pattern 0 from level 0) to the next start.
std::vector<uint8_t> RowFromStarts(const std::vector<int32_t>& starts) {
    std::vector<uint8_t> row(256, 0);
    for (size_t k = 0; k < starts.size(); ++k) {
        for (int32_t l = starts[k]; l < 256; ++l) {
            row[l] = static_cast<uint8_t>(k + 1);
        }
    }
    return row;
}

std::vector<uint8_t> EncodeRow(const uint8_t* e) {
    return {e, e + 256};
}

// Thresholds 100 + 500 q pass A0 = 16 L at levels 7, 38, 69, 101, 132, 163, 194, 226 (the first
// L with 16 L > t). The scan steps two levels at a time and looks back one: each of these levels
// is found exactly. Pattern k dots the cells of ranks below k; with ranks 0 4 2 6 1 5 3 7 the
// cells come in the order 0, 4, 2, 6, 1, 5, 3, 7 (bits 0x80 >> cell).
TEST_F(UbecRecord, OneSizeBlockGetsItsRowsByHand) {
    ASSERT_EQ(Build(MaskOf({{kSteps, kRanks}, {kNever, kReversed}}, 2), {OneSize16()}), kStatusOk);
    EXPECT_EQ(rec->table[0].kind, static_cast<int32_t>(UbecKind::OneSize));
    EXPECT_EQ(rec->table[0].pattern_limit, 32);
    EXPECT_EQ(EncodeRow(Encode(0, 0)), RowFromStarts({7, 38, 69, 101, 132, 163, 194, 226}));
    const uint32_t expected[] = {0x00, 0x80, 0x88, 0xA8, 0xAA, 0xEA, 0xEE, 0xFE, 0xFF};
    EXPECT_EQ(std::vector<uint32_t>(Decode(0, 0), Decode(0, 0) + 9),
              std::vector<uint32_t>(std::begin(expected), std::end(expected)));
    // Block 1's thresholds are all 4080, which no A0 exceeds: one empty pattern.
    EXPECT_EQ(EncodeRow(Encode(0, 1)), std::vector<uint8_t>(256, 0));
    EXPECT_EQ(Decode(0, 1)[0], 0u);
}

// Three sizes with A0 = 16 L, A1 = 8 L, A2 = 4 L at level 150 (2400, 1200, 600): threshold 100
// is below A2 (size 3), 600 and 1100 below A1 (size 2), 1600 and 2100 below A0 (size 1), 2600
// ends the count. Ranks 0 -> code 3, 1-2 -> 2, 3-4 -> 1: cells 0:3 1:1 2:2 4:2 6:1, i.e.
// 0xC000 | 0x1000 | 0x0800 | 0x0080 | 0x0004.
TEST_F(UbecRecord, ThreeSizePatternAtOneLevelByHand) {
    const auto sizes = SizeTable(3, [](int32_t k, int32_t l) { return k < 3 ? (16 >> k) * l : 0; });
    ASSERT_EQ(Build(MaskOf({{kSteps, kRanks}, {kNever, kReversed}}, 2), {sizes}), kStatusOk);
    EXPECT_EQ(Decode(0, 0)[Encode(0, 0)[150]], 0xD884u);
    EXPECT_EQ(Decode(0, 0)[Encode(0, 0)[0]], 0u);
}

// Five sizes, every amount 16 L: a counted cell gets size 5, low code 3 and high code 2.
TEST_F(UbecRecord, FiveSizeDotIsLowThreeHighTwo) {
    const auto sizes = SizeTable(5, [](int32_t k, int32_t l) { return k < 5 ? 16 * l : 0; });
    ASSERT_EQ(Build(MaskOf({{kSteps, kRanks}, {kNever, kReversed}}, 2), {sizes}), kStatusOk);
    EXPECT_EQ(rec->table[0].decode_stride, 48);
    EXPECT_EQ(Decode(0, 0)[Encode(0, 0)[7]], 0x8000C000u);  // cell 0
    EXPECT_EQ(Decode(0, 0)[Encode(0, 0)[38]], 0x8080C0C0u); // cells 0 and 4
}

// One extra threshold above rank 0: (100 + 600) / 2 = 350, below A0 from level 22 on. There the
// count grows by one without a new dot, and the permutation becomes word 1 of the block's extra
// row. Words: word 0 keeps the block's ranks, word 1 gives cell 7 rank 0, word 2 gives cells 7
// and 6 ranks 0 and 1; the rest give cell s rank s.
TEST_F(UbecRecord, ExtraThresholdChangesTheArrangement) {
    auto ranksWord = [](const std::vector<uint8_t>& r) {
        uint32_t w = 0;
        for (size_t s = 0; s < 8; ++s) {
            w |= uint32_t{r[s]} << (3 * s);
        }
        return w;
    };
    const uint32_t identity = ranksWord({0, 1, 2, 3, 4, 5, 6, 7});
    std::vector<uint32_t> row = {ranksWord(kRanks), ranksWord({1, 2, 3, 4, 5, 6, 7, 0}),
                                 ranksWord({2, 3, 4, 5, 6, 7, 1, 0})};
    row.resize(9, identity);
    res::UbecExtraRes extra;
    extra.counts = {1, 0, 0, 0, 0, 0, 0, 0};
    extra.words = row;
    extra.words.insert(extra.words.end(), row.begin(), row.end()); // block 1
    ASSERT_EQ(ReadMask(MaskOf({{kSteps, kRanks}, {kNever, kReversed}}, 2)), kStatusOk);
    ASSERT_EQ(ReadExtra(extra), kStatusOk);
    ASSERT_EQ(ReadOffsets(ZeroOffsets(1)), kStatusOk);
    ASSERT_EQ(Initialize({OneSize16()}, {0}), kStatusOk);
    EXPECT_EQ(EncodeRow(Encode(0, 0)), RowFromStarts({7, 22, 38, 69, 101, 132, 163, 194, 226}));
    const uint32_t* d = Decode(0, 0);
    EXPECT_EQ(d[1], 0x80u); // level 7: one dot, word 0: cell 0
    EXPECT_EQ(d[2], 0x01u); // level 22: still one dot, word 1: cell 7
    EXPECT_EQ(d[3], 0x03u); // level 38: two dots, word 2: cells 7 and 6
    EXPECT_EQ(d[4], 0xE0u); // level 69: three dots, word 3 (identity): cells 0, 1, 2
    EXPECT_EQ(EncodeRow(Encode(0, 1)), std::vector<uint8_t>(256, 0));
}

// 33 patterns for a limit of 32. Thresholds 16 k - 8 (k = 1..8) pass A0 = 16 L at L = k,
// A1 = 16 (L - 50) at L = k + 50 and A2 = 16 (L - 130) at L = k + 130; eight extra thresholds
// above rank 7, ((9 - j) 120 + j 4079) / 9 = 559, 999, 1439, 1879, 2319, 2759, 3199, 3639, pass
// at 35, 63, 90, 118, 145, 173, 200, 228. Patterns start at 1..8, 35, 51..58, 63, 90, 118,
// 131..138, 145, 173, 200, 228. Merging: 2 x 32 - 33 - 1 = 30 slots of one pattern, then one slot
// for patterns 30 and 31 (ending at 199 and 227), which ends at ceil((199 + 227) / 2) = 213, and
// the last pattern alone to 255.
TEST_F(UbecRecord, MergingStopsAtThePatternLimit) {
    std::vector<uint16_t> t;
    for (int32_t k = 1; k <= 8; ++k) {
        t.push_back(static_cast<uint16_t>(16 * k - 8));
    }
    const std::vector<uint8_t> identity{0, 1, 2, 3, 4, 5, 6, 7};
    res::UbecExtraRes extra;
    extra.counts = {0, 0, 0, 0, 0, 0, 0, 8};
    uint32_t idWord = 0;
    for (uint32_t s = 0; s < 8; ++s) {
        idWord |= s << (3 * s);
    }
    extra.words.assign(16, idWord);
    const auto sizes = SizeTable(3, [](int32_t k, int32_t l) {
        return k == 0 ? 16 * l : k == 1 ? 16 * (l - 50) : k == 2 ? 16 * (l - 130) : 0;
    });
    res::UbecMaskRes mask = MaskOf({{t, identity}}, 1);
    ASSERT_EQ(ReadMask(mask), kStatusOk);
    ASSERT_EQ(ReadExtra(extra), kStatusOk);
    ASSERT_EQ(ReadOffsets(ZeroOffsets(1)), kStatusOk);
    ASSERT_EQ(Initialize({sizes}, {0}), kStatusOk);

    std::vector<int32_t> starts = {1,   2,   3,   4,   5,   6,   7,   8,   35,  51,
                                   52,  53,  54,  55,  56,  57,  58,  63,  90,  118,
                                   131, 132, 133, 134, 135, 136, 137, 138, 145, 173};
    std::vector<uint8_t> expected = RowFromStarts(starts);
    for (int32_t l = 214; l < 256; ++l) {
        expected[l] = 31;
    }
    const std::vector<uint8_t> row = EncodeRow(Encode(0, 0));
    EXPECT_EQ(row, expected);
    EXPECT_EQ(std::set<uint8_t>(row.begin(), row.end()).size(), 32u);
    EXPECT_EQ(row[255], 31);
    const uint32_t* d = Decode(0, 0);
    EXPECT_EQ(d[9], 0x5555u);  // 35..50: every cell size 1
    EXPECT_EQ(d[10], 0x9555u); // 51: the cell of rank 0 grows to size 2
    EXPECT_EQ(d[17], 0xAAAAu); // 58..62: every cell size 2
    EXPECT_EQ(d[31], 0xFFFFu); // the last pattern: every cell size 3
}

// Each ink slot takes its table and the offsets of its entry; the tables lie one after another.
TEST_F(UbecRecord, InksTakeTheirTablesAndOffsets) {
    res::UbecOffsetRes o;
    o.entries = {{1, 2, 4, 0, 0, 2}, {0, 0, 0, 1, 1, 0}};
    ASSERT_EQ(ReadMask(MaskOf({{kSteps, kRanks}, {kNever, kReversed}}, 2)), kStatusOk);
    ASSERT_EQ(ReadOffsets(o), kStatusOk);
    ASSERT_EQ(Initialize({OneSize16(), OneSize16()}, {1, 0}), kStatusOk);
    EXPECT_EQ(rec->ink_count, 2);
    EXPECT_EQ(rec->table_count, 2);
    EXPECT_EQ(rec->ink[0].table_index, 1);
    EXPECT_EQ(rec->ink[0].offset_x, 8); // 1 x 8 / 2 + 4
    EXPECT_EQ(rec->ink[0].offset_y, 2);
    EXPECT_EQ(rec->ink[1].offset_y, 2); // 1 x 2 / 1
    EXPECT_EQ(rec->table[1].encode, rec->table[0].encode + 2 * 256);
    EXPECT_EQ(EncodeRow(Encode(1, 0)), EncodeRow(Encode(0, 0)));
}

TEST_F(UbecRecord, SetUpsTheTablesCannotServeAreRefused) {
    struct Case {
        std::string name;
        int32_t result;
        std::function<void(res::UbecMaskRes&, res::UbecOffsetRes&, std::vector<UbecSizeTable>&,
                           std::vector<int32_t>&)>
            change;
    };
    using M = res::UbecMaskRes;
    using O = res::UbecOffsetRes;
    using T = std::vector<UbecSizeTable>;
    using I = std::vector<int32_t>;
    const std::vector<Case> cases = {
        {"offsets of 0", kStatusOk, [](M&, O&, T&, I&) {}},
        {"6 dots", kStatusBadResource, [](M&, O& o, T&, I&) { o.entries[0][2] = 6; }},
        {"3 lines", kStatusBadResource, [](M&, O& o, T&, I&) { o.entries[0][5] = 3; }},
        {"blocks of 2 x 4", kStatusBadResource,
         [](M& m, O&, T&, I&) {
             m.block_width = 2, m.block_height = 4, m.mask_width = 4, m.mask_height = 4;
         }},
        {"option word", kStatusBadResource, [](M& m, O&, T&, I&) { m.version = 2, m.option = 1; }},
        {"rank of 8", kStatusBadResource,
         [](M& m, O&, T&, I&) { m.values[3] = static_cast<uint16_t>(m.values[3] | 8 << 12); }},
        {"two dot sizes", kStatusBadArgument, [](M&, O&, T& t, I&) { t[0].sizes = 2; }},
        {"ink without a table", kStatusBadArgument, [](M&, O&, T&, I& i) { i[0] = 1; }},
        {"more inks than offsets", kStatusBadArgument,
         [](M&, O& o, T&, I&) { o.entries.pop_back(); }},
        {"nine tables", kStatusBadResource, [](M&, O&, T& t, I&) { t.resize(9, t[0]); }},
        {"nine inks", kStatusBadResource,
         [](M&, O& o, T&, I& i) { i.resize(9, 0), o.entries.resize(9); }},
    };
    for (const Case& c : cases) {
        M m = MaskOf({{kSteps, kRanks}, {kNever, kReversed}}, 2);
        O o = ZeroOffsets(2);
        T t = {OneSize16()};
        I i = {0, 0};
        c.change(m, o, t, i);
        ASSERT_EQ(ReadMask(m), kStatusOk) << c.name;
        ASSERT_EQ(ReadOffsets(o), kStatusOk) << c.name;
        EXPECT_EQ(Initialize(t, i), c.result) << c.name;
        ASSERT_EQ(pd::free_all_work_mem(work), kStatusOk);
        ubec_info_initialize(rec.get());
    }
}

} // namespace
} // namespace hl::ubec::test
