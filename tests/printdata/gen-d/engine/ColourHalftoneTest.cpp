// The colour halftone object's tables and resources that the whole-job tests do not reach: the
// colours of each output type, the code-one rule of the LUT re-sampling by output type, the
// default grid and the rebuild-grid resource. Expected values come from the rules by hand.
#include "gen-d/engine/ColourHalftone.h"

#include "common/MemoryManager.h"
#include "foundation/ByteOrder.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace hl::genD {
namespace {

using Bytes = std::vector<uint8_t>;

// Type 11 reads row 3 (six inks, where get_ink_num gives four); the rows get_ink_num refuses
// (2, 4, 5, 6) still answer; above 14 nothing.
TEST(OutputTypeColours, GivesEveryRowAndReadsTypeElevenAsThree) {
    struct Case {
        uint32_t type;
        std::vector<int32_t> codes;
    };
    const Case cases[] = {
        {0, {0}},
        {2, {1, 2, 3}},
        {4, {1, 2, 3, 0, 4, 5, 6}},
        {9, {1, 2, 3, 0, 4, 5, 7, 11}},
        {11, {1, 2, 3, 0, 4, 5}},
        {14, {1, 2, 3, 12, 8, 14, 10, 13}},
        {15, {}},
        {0xFFFFFFFFu, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        int32_t codes[8] = {};
        const int32_t n = output_type_colours(c.type, codes);
        EXPECT_EQ(std::vector<int32_t>(codes, codes + n), c.codes);
        EXPECT_EQ(output_type_colours(c.type, nullptr), n);
    }
}

// A LUT of two levels a side (0 and 255) whose every byte is 1, gains 100 and 100 (code 1 decodes
// to 256 and encodes back to 1), re-sampled onto the same two levels: output types 3 and 9 turn
// code 1 into 0 on channels 0, 2 and 5; types 7 and 8 (eight and six channels) and monochrome
// output over an eight-channel LUT keep every 1.
TEST(ColorRebuildLut3d, ClearsCodeOneForTheOutputTypesThatAskForIt) {
    struct Case {
        int32_t type, inks, channels;
        std::vector<uint8_t> node;
    };
    const Case cases[] = {
        {9, 8, 8, {0, 1, 0, 1, 1, 0, 1, 1}},
        {3, 6, 6, {0, 1, 0, 1, 1, 0}},
        {7, 7, 8, {1, 1, 1, 1, 1, 1, 1, 1}},
        {8, 6, 6, {1, 1, 1, 1, 1, 1}},
        {0, 1, 8, {1, 1, 1, 1, 1, 1, 1, 1}},
    };
    Ht2MemchkCL mem;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto ht = std::make_unique<HT_STRUCT_tag>();
        auto st = std::make_unique<COLOR_HT_STRUCT_tag>();
        ht->color_ht = st.get();
        ht->info.word[pd::kHtOutputType] = c.type;
        st->ink_num = c.inks;
        st->grid_num = 2;
        st->grid[0] = 0;
        st->grid[1] = 255;
        Bytes nodes(size_t(8) * size_t(c.channels), 1);
        LUT_STRUCT& l = ht->lut[0];
        l.outputs = c.channels;
        l.gamma_a = l.gamma_b = 100;
        for (int32_t k = 0; k < c.channels; ++k) {
            l.ink_codes[k] = uint8_t(k);
        }
        l.grid_r = l.grid_g = l.grid_b = 2;
        l.axis_r[1] = l.axis_g[1] = l.axis_b[1] = 255;
        l.data = nodes.data();
        const size_t stride = lut_node_stride(c.channels);
        Bytes out(8 * stride, 0xEE);
        st->lut_3d[0] = out.data();
        ASSERT_EQ(color_rebuild_lut_3d(ht.get(), 0), kStatusOk);
        for (size_t n = 0; n < 8; ++n) {
            EXPECT_EQ(Bytes(out.begin() + long(n * stride),
                            out.begin() + long(n * stride) + c.channels),
                      c.node)
                << "node " << n;
        }
    }
}

TEST(SetColorRebuildGrid, GivesTheThirtyTwoLevelsOfTheDefaultGrid) {
    int32_t levels[kGridMax] = {};
    int32_t count = 0;
    set_color_rebuild_grid(levels, &count);
    ASSERT_EQ(count, 32);
    EXPECT_EQ(std::vector<int32_t>(levels, levels + 5), (std::vector<int32_t>{0, 8, 17, 26, 35}));
    EXPECT_EQ(std::vector<int32_t>(levels + 26, levels + 32),
              (std::vector<int32_t>{233, 239, 244, 248, 252, 255}));
}

// A rebuild-grid resource: "grid", total size, version, entries {flags, offset}, and at each
// entry's offset "info", a count byte and the levels.
struct GridRes {
    uint32_t version = 1;
    std::vector<std::pair<uint32_t, uint32_t>> entries; // flags, offset (0: the info block)
    std::vector<uint8_t> levels;
    int32_t count = -1; // -1: levels.size()
    const char* tag = "info";
    int32_t totalCut = 0; // bytes the total size word leaves out

    Bytes write() const {
        namespace g = grid_layout;
        const size_t info = g::kEntries + entries.size() * g::kEntryBytes;
        Bytes b(info + g::kInfoLevels + levels.size());
        std::copy(g::kGridTag.begin(), g::kGridTag.end(), b.begin());
        StoreLE32(b.data() + g::kTotalSize, uint32_t(b.size()) - uint32_t(totalCut));
        StoreLE32(b.data() + g::kVersion, version);
        StoreLE32(b.data() + g::kEntryCount, uint32_t(entries.size()));
        for (size_t i = 0; i < entries.size(); ++i) {
            uint8_t* e = b.data() + g::kEntries + i * g::kEntryBytes;
            StoreLE32(e + g::kEntryFlags, entries[i].first);
            StoreLE32(e + g::kEntryOffset, entries[i].second != 0 ? entries[i].second
                                                                  : uint32_t(info));
        }
        std::copy_n(tag, 4, b.begin() + long(info));
        b[info + g::kInfoCount] = uint8_t(count < 0 ? int32_t(levels.size()) : count);
        std::copy(levels.begin(), levels.end(), b.begin() + long(info + g::kInfoLevels));
        return b;
    }
};

std::vector<uint8_t> evenLevels(int32_t n) {
    std::vector<uint8_t> v;
    for (int32_t i = 0; i < n; ++i) {
        v.push_back(uint8_t(255 * i / (n - 1)));
    }
    return v;
}

TEST(GetLutRebuildGrid, TakesTheFirstFlaggedInfoEntryAndRefusesAnythingElse) {
    const std::vector<uint8_t> three{0, 100, 255};
    struct Case {
        const char* what;
        GridRes res;
        int32_t want;
        std::vector<uint8_t> grid;
    };
    const Case cases[] = {
        {"three levels", {.entries = {{1, 0}}, .levels = three}, kStatusOk, three},
        {"64 levels", {.entries = {{1, 0}}, .levels = evenLevels(64)}, kStatusOk, evenLevels(64)},
        // An unflagged entry and one past the total size are passed over.
        {"after two passed", {.entries = {{2, 0}, {1, 4000}, {3, 0}}, .levels = three}, kStatusOk,
         three},
        {"65 levels", {.entries = {{1, 0}}, .levels = evenLevels(65)}, kStatusBadResource, {}},
        {"version 2", {.version = 2, .entries = {{1, 0}}, .levels = three}, kStatusBadResource, {}},
        {"no flagged entry", {.entries = {{2, 0}}, .levels = three}, kStatusBadResource, {}},
        {"no info tag", {.entries = {{1, 0}}, .levels = three, .tag = "infx"}, kStatusBadResource,
         {}},
        {"count past the end", {.entries = {{1, 0}}, .levels = three, .count = 5},
         kStatusBadResource, {}},
        {"levels past the total size", {.entries = {{1, 0}}, .levels = three, .totalCut = 1},
         kStatusBadResource, {}},
        {"falling levels", {.entries = {{1, 0}}, .levels = {0, 200, 100, 255}},
         kStatusBadResource, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto ht = std::make_unique<HT_STRUCT_tag>();
        auto st = std::make_unique<COLOR_HT_STRUCT_tag>();
        ht->color_ht = st.get();
        st->grid_num = 7;
        const Bytes b = c.res.write();
        ASSERT_EQ(GetLutRebuildGrid(b.data(), b.size(), ht.get()), c.want);
        if (c.want != kStatusOk) {
            EXPECT_EQ(st->grid_num, 7); // untouched
            continue;
        }
        ASSERT_EQ(st->grid_num, int32_t(c.grid.size()));
        EXPECT_EQ(std::vector<int32_t>(st->grid, st->grid + st->grid_num),
                  std::vector<int32_t>(c.grid.begin(), c.grid.end()));
    }
    // Another tag, a resource cut inside its header, and a grid arriving after the LUT was
    // re-sampled on the old one.
    auto ht = std::make_unique<HT_STRUCT_tag>();
    auto st = std::make_unique<COLOR_HT_STRUCT_tag>();
    ht->color_ht = st.get();
    Bytes b = GridRes{.entries = {{1, 0}}, .levels = three}.write();
    EXPECT_EQ(GetLutRebuildGrid(b.data(), 12, ht.get()), kStatusBadResource);
    uint8_t node[8] = {};
    st->lut_3d[0] = node;
    EXPECT_EQ(GetLutRebuildGrid(b.data(), b.size(), ht.get()), kStatusBadResource);
    st->lut_3d[0] = nullptr;
    b[0] = 'G';
    EXPECT_EQ(GetLutRebuildGrid(b.data(), b.size(), ht.get()), kStatusBadResource);
}

} // namespace
} // namespace hl::genD
