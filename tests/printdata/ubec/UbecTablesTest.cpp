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


// ---- Generation E's blocks: one block from its thresholds and ranks --------------------------

class UbecBlockE : public ::testing::Test {
protected:
    int32_t Build(const UbecSizeTable& t, const std::vector<uint32_t>& thresholds,
                  const std::vector<uint32_t>& ranks) {
        m_row.assign(256, 0xEE);
        m_patterns.assign(64, 0xDEADBEEF);
        return ubec_build_block(thresholds.data(), ranks.data(), t, m_row.data(),
                                m_patterns.data());
    }
    std::vector<uint8_t> m_row;
    std::vector<uint32_t> m_patterns;
};

const std::vector<uint32_t> kStepsE{100, 600, 1100, 1600, 2100, 2600, 3100, 3600};
const std::vector<uint32_t> kRanksE{0, 4, 2, 6, 1, 5, 3, 7};

// One size whose A0 is 0 below level `rise` and 4080 from it on: every threshold counts at once.
UbecSizeTable RiseAt(int32_t rise) {
    return SizeTable(1, [rise](int32_t k, int32_t l) { return k == 0 && l >= rise ? 4080 : 0; });
}

// The scan looks at levels 2, 4, ..., 254, then 255, and at the level below a checked level
// whose count rose. Boundary = last level of the empty pattern:
//   rise at 101: seen at 102, already there at 101 -> boundary 100 (L - 2 for L = 102);
//   rise at 102: seen at 102, not at 101 -> boundary 101 (L - 1);
//   rise at 254: seen at 254, not at 253 -> 253; rise at 253: seen at 254 and 253 -> 252;
//   rise at 255: seen only at the last level -> 254;
//   rise at 0 or 1: seen at 2 and at 1 -> boundary 0 (level 0 is never looked at).
TEST_F(UbecBlockE, ScanFindsEachRiseAtItsLevel) {
    const struct {
        int32_t rise;
        int32_t boundary;
    } cases[] = {{101, 100}, {102, 101}, {254, 253}, {253, 252}, {255, 254}, {1, 0}, {0, 0}, {2, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rise);
        ASSERT_EQ(Build(RiseAt(c.rise), kStepsE, kRanksE), kStatusOk);
        std::vector<uint8_t> expected(256, 0);
        std::fill(expected.begin() + c.boundary + 1, expected.end(), uint8_t{1});
        EXPECT_EQ(m_row, expected);
        EXPECT_EQ(m_patterns[0], 0u);
        EXPECT_EQ(m_patterns[1], 0xFFu); // all eight cells
        EXPECT_EQ(m_patterns[2], 0u);    // unused slots of the capacity are 0
        EXPECT_EQ(m_patterns[31], 0u);
        EXPECT_EQ(m_patterns[32], 0xDEADBEEFu); // nothing past the capacity of 32
    }
    // Two thresholds passing at 101 and 102 (between two checked levels): both found exactly.
    const UbecSizeTable two = SizeTable(1, [](int32_t k, int32_t l) {
        return k != 0 ? 0 : l >= 102 ? 700 : l >= 101 ? 300 : 0;
    });
    ASSERT_EQ(Build(two, kStepsE, kRanksE), kStatusOk);
    EXPECT_EQ(m_row[100], 0);
    EXPECT_EQ(m_row[101], 1);
    EXPECT_EQ(m_row[102], 2);
    EXPECT_EQ(m_row[255], 2);
    EXPECT_EQ(m_patterns[1], 0x80u); // rank 0: cell 0
    EXPECT_EQ(m_patterns[2], 0x88u); // ranks 0, 1: cells 0 and 4
}

// Sizes by threshold, cells by rank (ranks 0 4 2 6 1 5 3 7: rank 0 cell 0, 1 cell 4, 2 cell 2):
// - three sizes, R2 = 700, R1 = R0 = 1200: thresholds 100 and 600 are large, 1100 medium, 1600
//   stops; ranks 0, 1 get code 3 (cells 0, 4), rank 2 code 2 (cell 2): 0xC000 | 0x00C0 | 0x0800;
// - six sizes, R5 = 500, R4 = 1000, R3 = R2 = R1 = R0 = 1500: sizes 6, 5, 4 to cells 0, 4, 2,
//   as (low, high) (3, 3), (3, 2), (3, 1): low 0xC000 | 0x00C0 | 0x0C00, high 0xC000 << 16 |
//   0x0080 << 16 | 0x0400 << 16;
// - five sizes, R4 = 1000, R3 = ... = R0 = 1500: sizes 5, 5, 4 to cells 0, 4, 2: high halves
//   2 << 30, 2 << 22, 1 << 26.
TEST_F(UbecBlockE, PatternsGiveTheLargestSizesToTheLowestRanks) {
    const struct {
        int32_t sizes;
        std::vector<uint32_t> r;
        uint32_t pattern;
        int32_t capacity;
    } cases[] = {
        {3, {1200, 1200, 700}, 0xC8C0u, 32},
        {6, {1500, 1500, 1500, 1500, 1000, 500}, 0xC480CCC0u, 56},
        {5, {1500, 1500, 1500, 1500, 1000}, 0x8480CCC0u, 48},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sizes);
        const UbecSizeTable t = SizeTable(c.sizes, [&](int32_t k, int32_t) {
            return k < int32_t(c.r.size()) ? int32_t(c.r[size_t(k)]) : 0;
        });
        ASSERT_EQ(Build(t, kStepsE, kRanksE), kStatusOk);
        EXPECT_EQ(m_row[0], 0);
        EXPECT_EQ(m_row[1], 1);
        EXPECT_EQ(m_patterns[1], c.pattern);
        EXPECT_EQ(ubec_block_capacity(c.sizes), c.capacity);
    }
    EXPECT_EQ(ubec_block_capacity(2), -1);
    EXPECT_EQ(ubec_block_capacity(4), -1);
    EXPECT_EQ(Build(SizeTable(2, [](int32_t, int32_t) { return 0; }), kStepsE, kRanksE),
                    kStatusBadArgument);
    EXPECT_EQ(Build(RiseAt(9), kStepsE, {0, 1, 2, 3, 4, 5, 6, 8}), kStatusBadArgument);
}

// Counts compare as n + d1 x 16 + d2 x 256 + d3 x 4096, so (d3, d2, d1) rising in this order is a
// new pattern each time: d1 = 1..8, then d2 = 1 with d1 = 0..7, d2 = 2 with d1 = 0..6, ... Change
// j holds from level 4j + 4 on. 31 changes fill the 32 patterns of a three-size block; a 32nd
// change is refused.
TEST_F(UbecBlockE, BlockBeyondItsCapacityIsRefused) {
    std::vector<std::array<int32_t, 3>> chain; // (d3, d2, d1)
    for (int32_t d2 = 0; d2 <= 4; ++d2) {
        for (int32_t d1 = d2 == 0 ? 1 : 0; d2 + d1 <= 8; ++d1) {
            chain.push_back({0, d2, d1});
        }
    }
    ASSERT_GE(chain.size(), 32u);
    auto threshold = [](int32_t q) { return q < 8 ? int32_t(kStepsE[size_t(q)]) : 4080; };
    auto table = [&](int32_t changes) {
        return SizeTable(3, [&, changes](int32_t k, int32_t l) {
            if (l < 4 || k > 2) {
                return 0;
            }
            const auto& c = chain[size_t(std::min((l - 4) / 4, changes - 1))];
            const int32_t large = c[0], medium = c[1], small = c[2];
            const int32_t ends[3] = {large + medium + small, large + medium, large};
            return threshold(ends[k]);
        });
    };
    ASSERT_EQ(Build(table(31), kStepsE, kRanksE), kStatusOk);
    for (int32_t l = 0; l < 256; ++l) {
        EXPECT_EQ(m_row[size_t(l)], l < 4 ? 0 : std::min((l - 4) / 4, 30) + 1) << l;
    }
    EXPECT_EQ(Build(table(32), kStepsE, kRanksE), kStatusBadArgument);
}

} // namespace
} // namespace hl::ubec::test
