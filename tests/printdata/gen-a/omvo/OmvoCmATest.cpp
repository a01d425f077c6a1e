#include "common/Status.h"
#include "engine-b/colour/ColorConversion.h"
#include "engine-b/halftone/DotSizeCalib.h"
#include "foundation/ByteOrder.h"
#include "gen-a/omvo/OmvoEngineA.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace hl::genA {
namespace {

using namespace hl::pd;
using Bytes = std::vector<uint8_t>;

struct Block {
    std::string tag;
    Bytes body; // after the tag
};

// A LUT resource: the version text at 16, the block count at 20, the directory from 24, then
// the blocks, each opening with its tag.
Bytes LutResource(const std::string& version, const std::vector<Block>& blocks) {
    Bytes b(24 + 8 * blocks.size(), 0);
    std::copy(version.begin(), version.end(), b.begin() + 16);
    hl::StoreLE32(b.data() + 20, uint32_t(blocks.size()));
    for (size_t k = 0; k < blocks.size(); ++k) {
        std::copy(blocks[k].tag.begin(), blocks[k].tag.end(), b.begin() + 24 + 8 * long(k));
        hl::StoreLE32(b.data() + 24 + 8 * k + 4, uint32_t(b.size()));
        b.insert(b.end(), blocks[k].tag.begin(), blocks[k].tag.end());
        b.insert(b.end(), blocks[k].body.begin(), blocks[k].body.end());
    }
    return b;
}

// An "omvo" block body (after its tag): kind 0, `inks` inks of codes 0, 1, ..., two levels at
// positions 0 and 255, gamma `gamma`, ink-limit entry 3; level l, ink i = 100 l + i.
Bytes OmvoBody(int32_t inks, int32_t gamma = 22) {
    Bytes b = {0, uint8_t(inks), 1, 2, 0, uint8_t(gamma), 0, 7, 3, 0, 0};
    for (int32_t i = 0; i < inks; ++i) {
        b.push_back(uint8_t(i));
    }
    b.push_back(0);
    b.push_back(255);
    for (int32_t l = 0; l < 2; ++l) {
        for (int32_t i = 0; i < inks; ++i) {
            const uint16_t v = uint16_t(100 * l + i);
            b.push_back(uint8_t(v));
            b.push_back(uint8_t(v >> 8));
        }
    }
    return b;
}

TEST(OmvoCmA, TheLutResourceIsReadByVersionAndBlock) {
    struct Case {
        const char* what;
        Bytes res;
        int32_t rc;
    };
    // Version 5100 "inkd": count 2, items 20 and 0, values 300 and 9.
    const Bytes inkd5100 = {0, 2, 20, 0, 44, 1, 9, 0};
    const Case cases[] = {
        {"version 5050", LutResource("5050", {{"omvo", OmvoBody(8)}}), kStatusBadResource},
        {"version 5000", LutResource("5000", {{"omvo", OmvoBody(8)}}), kStatusOk},
        {"version 5100", LutResource("5100", {{"inkd", inkd5100}, {"omvo", OmvoBody(10)}}),
         kStatusOk},
        {"an item id of 24", LutResource("5100", {{"inkd", {0, 1, 24, 1, 0}}}), kStatusBadResource},
        {"eleven inks", LutResource("5000", {{"omvo", OmvoBody(11)}}), kStatusBadResource},
        {"gamma 0", LutResource("5000", {{"omvo", OmvoBody(8, 0)}}), kStatusBadResource},
        {"a cut block",
         [] {
             Bytes r = LutResource("5000", {{"omvo", OmvoBody(8)}});
             r.resize(r.size() - 1);
             return r;
         }(),
         kStatusBadResource},
        {"an unknown block", LutResource("5000", {{"xxxx", {1, 2}}}), kStatusOk},
    };
    for (const Case& c : cases) {
        auto lut = std::make_unique<OMVO_LUT_STRUCT_tag>();
        EXPECT_EQ(omvo_cm_set_lut(c.res.data(), c.res.size(), lut.get()), c.rc) << c.what;
    }
    auto lut = std::make_unique<OMVO_LUT_STRUCT_tag>();
    const Bytes r = cases[2].res;
    ASSERT_EQ(omvo_cm_set_lut(r.data(), r.size(), lut.get()), kStatusOk);
    EXPECT_EQ(lut->ink_duty[13], 300); // item 20
    EXPECT_EQ(lut->ink_duty[1], 9);    // item 0
    EXPECT_EQ(lut->ink_num, 10);
    EXPECT_EQ(lut->level_num, 2);
    EXPECT_EQ(lut->target_gamma, 22);
    EXPECT_EQ(lut->ink_limit_index, 3);
    EXPECT_EQ(lut->level_pos[1], 255);
    EXPECT_EQ(lut->level_pos[2], -999);
    EXPECT_EQ(lut->tone_lut[10 + 9], 109); // level 1, ink 9
}

// A calibration record (option 560) of `codes`, ink k's row k x 256 + level, each row at the
// offset the pair names; `cut` bytes short.
Bytes CalibRecord(const std::vector<int32_t>& codes, size_t cut = 0) {
    Bytes b(32 + 8 * codes.size(), 0);
    hl::StoreLE32(b.data() + 24, uint32_t(codes.size()));
    for (size_t k = 0; k < codes.size(); ++k) {
        hl::StoreLE32(b.data() + 32 + 8 * k, uint32_t(b.size()));
        hl::StoreLE32(b.data() + 32 + 8 * k + 4, uint32_t(codes[k]));
        for (int32_t l = 0; l < 256; ++l) {
            const uint16_t v = uint16_t(k * 256 + size_t(l));
            b.push_back(uint8_t(v));
            b.push_back(uint8_t(v >> 8));
        }
    }
    b.resize(b.size() - cut);
    return b;
}

TEST(OmvoCmA, CalibrationSetUpChecksTheDutyAndBoundsTheRecord) {
    struct Case {
        const char* what;
        int32_t duty; // 0: no duty option
        Bytes record; // empty: no record
        int32_t rc;
    };
    const std::vector<int32_t> type9 = {0, 1, 2, 3, 4, 5, 7, 11};
    const Case cases[] = {
        {"no options", 0, {}, kStatusOk},
        {"duty 100", 100, {}, kStatusBadArgument},
        {"duty 128", 128, {}, kStatusOk},
        {"duty 8193", 8193, {}, kStatusBadArgument},
        {"a full record", 0, CalibRecord(type9), kStatusOk},
        {"a record without code 11", 0, CalibRecord({0, 1, 2, 3, 4, 5, 7}), kStatusBadArgument},
        {"a row past the record's end", 0, CalibRecord(type9, 2), kStatusBadResource},
    };
    for (const Case& c : cases) {
        int32_t duty = c.duty;
        Bytes record = c.record;
        std::vector<pd::CMM_OPTION_ENTRY> entries;
        if (c.duty != 0) {
            entries.push_back({genB::kTagDutyControl, &duty, sizeof duty});
        }
        if (!record.empty()) {
            entries.push_back({genB::kTagCalibRecord, record.data(), record.size()});
        }
        pd::CMM_OPTION_LIST list{int32_t(entries.size()), entries.data()};
        auto calib = std::make_unique<OmvoCmCalib>();
        auto info = std::make_unique<OMVO_SMB_ID_RC_INFO_STRCT_tag>();
        EXPECT_EQ(omvo_ic_new(&list, 9, calib.get(), info.get()), c.rc) << c.what;
        if (c.rc == kStatusOk) {
            EXPECT_EQ(calib->duty, c.duty == 0 ? 1024 : c.duty) << c.what;
            EXPECT_EQ(calib->calib_kind, record.empty() ? 0 : 2) << c.what;
        }
        if (c.rc == kStatusOk && !record.empty()) {
            // Ink 7 (code 11) takes the eighth row: 7 x 256 + level.
            EXPECT_EQ(calib->ink_table[7][5], 7 * 256 + 5);
        }
    }
}

TEST(OmvoCmA, InkLimitScalesTheInksOfTheHeaviestLevelOnly) {
    struct Case {
        const char* what;
        uint16_t c4, c5, c3, c1;
        uint16_t out4, out5, out3, out1;
    };
    // Limit 255 / 255 x 1,400. Row sum 2,100, excess 700: codes 4 and 5 x (1 - 300 / 700),
    // code 3 x (1 - 100 / 700); code 1 follows code 4.
    // A row whose code-4, -5 and -3 amounts are 0 has nothing to scale: it stays.
    const Case cases[] = {
        {"three inks over", 700, 700, 700, 0, 400, 400, 600, 0},
        {"no light or dark ink", 0, 0, 0, 2000, 0, 0, 0, 2000},
    };
    for (const Case& c : cases) {
        auto lut = std::make_unique<OMVO_LUT_STRUCT_tag>();
        lut->ink_num = 8;
        lut->level_num = 2;
        const int32_t codes[8] = {1, 4, 2, 5, 3, 0, 7, 11};
        std::copy(codes, codes + 8, lut->ink_codes);
        lut->ink_duty[13] = 255;
        lut->ink_limit = 1400;
        uint16_t* row1 = lut->tone_lut + 8;
        row1[0] = c.c1;
        row1[1] = c.c4;
        row1[3] = c.c5;
        row1[4] = c.c3;
        lut->tone_lut[2 * 8 + 1] = 5000; // level 2 lies beyond the tone block's levels
        EXPECT_EQ(omvo_limit_ink_duty(lut.get()), kStatusOk) << c.what;
        EXPECT_EQ(row1[1], c.out4) << c.what;
        EXPECT_EQ(row1[3], c.out5) << c.what;
        EXPECT_EQ(row1[4], c.out3) << c.what;
        EXPECT_EQ(row1[0], c.out1) << c.what;
        EXPECT_EQ(lut->tone_lut[2 * 8 + 1], 5000) << c.what;
    }
}

} // namespace
} // namespace hl::genA
