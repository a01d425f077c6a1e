// The dot-size tables as this generation reads them: every resource version, the refusals, the
// completion for the output type, the lookups and the scaling of the thresholds.
#include "gen-c/engine/DotSize.h"

#include "common/MemoryManager.h"
#include "engine-b/halftone/ColorHalftone.h"
#include "reswriter/DotSizeWriter.h"

#include <gtest/gtest.h>
#include <array>
#include <cstring>
#include <memory>

namespace hl::genC {
namespace {

using Bytes = std::vector<uint8_t>;

res::SmbV4 sampleV4() {
    res::SmbV4 v4;
    v4.colours = {{1, 0}, {0, 1}, {14, 0}};
    v4.tables = {res::FlatTable({1, 2, 3}, {1, 2, 3}), res::FlatTable({4}, {9})};
    return v4;
}

// The v5 directory starts at byte 32: its block count, then per block kind, count and size.
constexpr size_t kV5Directory = 32;

Bytes withByte(Bytes b, size_t at, uint8_t value) {
    b[at] = value;
    return b;
}

class DotSizeTest : public ::testing::Test {
protected:
    int read(const Bytes& res) {
        m_info = std::make_unique<SmbTotalInfo>();
        return genC::get_smb_from_resource(m_info.get(), res.data(), res.size());
    }

    Ht2MemchkCL m_mem;
    std::unique_ptr<SmbTotalInfo> m_info = std::make_unique<SmbTotalInfo>();
};

TEST_F(DotSizeTest, EveryVersionIsReadOrRefused) {
    const res::DotRateTable t = res::FlatTable({9, 8, 7}, {1, 2, 3});
    // Untagged: bytes 0..2 (level 0) zero, byte 3 (level 1, small dot) at most 20.
    res::DotRateTable low = res::FlatTable({0, 0, 0}, {1, 2, 3});
    low.rows[1][0] = 20;
    const Bytes untagged = res::WriteSmbUntagged(low);
    const Bytes v0 = res::WriteSmbV0(t);
    const Bytes v5 = res::WriteSmbV5(res::SampleSmbV5(1));
    const Bytes v2 = res::WriteSmbV2(t, res::FlatTable({5}, {}), 1, 1);
    struct Case {
        const char* what;
        Bytes resource;
        int rc;
        int32_t tables, colours;
    };
    const Case cases[] = {
        {"untagged, byte 3 = 20", untagged, 0, 1, 1},
        {"untagged, byte 3 = 21", withByte(untagged, 3, 21), kStatusSmbForm, 0, 0},
        {"version 0", v0, 0, 1, 1},
        {"version 1", withByte(v0, 8, 1), kStatusSmbForm, 0, 0},
        {"version 6", withByte(v0, 8, 6), kStatusSmbForm, 0, 0},
        {"version 2", v2, 0, 2, 2},
        // Black's table may not have more dot sizes than the other colours' one.
        {"version 2, a < c", withByte(v2, 17, 4), kStatusBadResource, 0, 0},
        {"version 3", res::WriteSmbV3(t, 16, 4, 0), 0, 1, 1},
        {"version 4", res::WriteSmbV4(sampleV4()), 0, 2, 3},
        {"version 5", v5, 0, 1, 2},
        {"version 5, index mode 4", res::WriteSmbV5(res::SampleSmbV5(4)), 0, 1, 2},
        // This generation knows index modes up to 4 only.
        {"version 5, index mode 5", res::WriteSmbV5(res::SampleSmbV5(5)), kStatusBadResource, 0, 0},
        {"version 5, 3 blocks", withByte(v5, kV5Directory, 3), kStatusBadResource, 0, 0},
        {"version 5, 7 blocks", withByte(v5, kV5Directory, 7), kStatusBadResource, 0, 0},
        // The block after the colours (kind 0, 2 items of 5 bytes) renamed kind 0.
        {"version 5, kind 0 twice", withByte(v5, kV5Directory + 1 + 3 + 2 * 5, 0),
         kStatusBadResource, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(read(c.resource), c.rc);
        if (c.rc == 0) {
            EXPECT_EQ(m_info->table_num, c.tables);
            EXPECT_EQ(m_info->cc_num, c.colours);
        }
    }
}

TEST_F(DotSizeTest, InkCodesAboveThirteenServeTheOtherColours) {
    ASSERT_EQ(read(res::WriteSmbV4(sampleV4())), 0);
    EXPECT_EQ(m_info->cc2smb[0].code, 1);
    EXPECT_EQ(m_info->cc2smb[1].code, 0);
    EXPECT_EQ(m_info->cc2smb[2].code, genB::kSmbOtherColours); // ink code 14
    EXPECT_EQ(m_info->cc2smb[3].code, genB::kSmbOtherColours); // the closing record
    const std::pair<int32_t, int32_t> codes[] = {
        {0, 0}, {13, 13}, {14, 254}, {-1, 254}, {255, 254}};
    for (const auto& [code, colour] : codes) {
        EXPECT_EQ(genC::rc_ink_code_to_enum_color(code), colour) << code;
    }
}

TEST_F(DotSizeTest, CompletionForTheOutputType) {
    struct Case {
        int32_t output_type;
        int result;
        std::vector<int32_t> codes;
    };
    const Case cases[] = {
        {1, 1, {1, 2, 3, 0}}, {11, 1, {1, 2, 3, 0}}, {9, 1, {1, 2, 3, 0, 4, 5, 7, 11}},
        {12, 0, {254}}, // output types end at 11
        {-1, 0, {254}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output_type);
        ASSERT_EQ(read(res::WriteSmbV0(res::FlatTable({9, 8, 7}, {1, 2, 3}))), 0);
        ASSERT_EQ(genC::trans_other_color(m_info.get(), c.output_type), c.result);
        ASSERT_EQ(m_info->cc_num, static_cast<int32_t>(c.codes.size()));
        for (size_t i = 0; i < c.codes.size(); ++i) {
            EXPECT_EQ(m_info->cc2smb[i].code, c.codes[i]);
            EXPECT_EQ(m_info->cc2smb[i].table, 0);
        }
    }
}

TEST_F(DotSizeTest, ARecordOfTheOtherColoursStopsTheScan) {
    // Version 2: colour 0 on table 0, then the other colours on table 1.
    const res::DotRateTable t = res::FlatTable({9, 8, 7}, {1, 2, 3});
    ASSERT_EQ(read(res::WriteSmbV2(t, res::FlatTable({5}, {}), 1, 1)), 0);
    m_info->cc2smb[2] = m_info->cc2smb[0];
    m_info->cc2smb[2].code = 12; // after the record of the other colours
    for (int32_t code : {12, 13, 4}) {
        EXPECT_EQ(genC::GetCC2SmbInfo(m_info.get(), code), &m_info->cc2smb[1]) << code;
        EXPECT_EQ(genC::GetSmbInfo(m_info.get(), code), &m_info->dot_rate[1]) << code;
    }
    EXPECT_EQ(genC::GetSmbInfo(m_info.get(), 0), &m_info->dot_rate[0]);
    m_info->cc2smb[1].table = -1;
    EXPECT_EQ(genC::GetSmbInfo(m_info.get(), 5), nullptr);
}

struct Planes {
    genB::SMB_STRUCT_tag smb[9][3][512];
    uint32_t dot_rate[8][256][8];
};

TEST_F(DotSizeTest, ThresholdsAreOnTheScaleOf4080) {
    struct Case {
        const char* what;
        Bytes resource;
        int32_t output_type;
        int32_t rc;
        uint32_t small_at_1; // rate of the small dot at level 1
    };
    const res::DotRateTable ramp = res::RampTable({1, 2, 3}, {1, 2, 3});
    const Case cases[] = {
        {"full scale 255", res::WriteSmbV0(ramp), 1, kStatusOk, 16},
        {"full scale 4080", res::WriteSmbV3(ramp, 16, 4, 0), 1, kStatusOk, 1},
        // Colour 12 has no ink table index.
        {"output type 10", res::WriteSmbV0(ramp), 10, kStatusBadResource, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(read(c.resource), 0);
        ASSERT_EQ(genC::trans_other_color(m_info.get(), c.output_type), 1);
        auto planes = std::make_unique<Planes>();
        ASSERT_EQ(genB::alt_set_color_smb_tbl(planes->smb, planes->dot_rate, m_info.get(),
                                              c.output_type, 2),
                  c.rc);
        if (c.rc == kStatusOk) {
            EXPECT_EQ(planes->dot_rate[1][1][0], c.small_at_1);
            EXPECT_EQ(planes->dot_rate[1][1][2], 3 * c.small_at_1);
        }
    }
}

// Calibration records as this generation checks them, beside core B's answer to the same bytes
// where the two part: the fixed words are read in the order version, steps, ink count, size,
// format word, and only the words this generation reads need be present.
class CalibRecordCTest : public DotSizeTest {
protected:
    void SetUp() override {
        ASSERT_EQ(read(res::WriteSmbV3(res::RampTable({1, 2, 3}, {1, 2, 3}), 16, 4, 0)), 0);
        ASSERT_EQ(genC::trans_other_color(m_info.get(), 1), 1); // colours 0, 1, 2, 3
    }
};

Bytes putWord(Bytes b, size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) {
        b.at(at + i) = uint8_t(v >> (8 * i));
    }
    return b;
}

// A record of `inks` identity tables whose header ends after the ink entries (128 bytes for 12
// inks), so its size is exactly inks x 512 + 128.
Bytes tightRecord(int32_t inks) {
    std::vector<res::CalibInk> list;
    for (int32_t i = 0; i < inks; ++i) {
        list.push_back({uint32_t(i), res::IdentityCalibTable()});
    }
    const Bytes full = res::WriteCalibRecord(list);
    const size_t header = 128;
    Bytes b(full.begin(), full.begin() + header);
    b.insert(b.end(), full.begin() + genB::calibrec::kHeaderBytes, full.end());
    for (int32_t i = 0; i < inks; ++i) {
        b = putWord(b, genB::calibrec::kInks + genB::calibrec::kInkBytes * size_t(i),
                    uint32_t(header + 512 * size_t(i)));
    }
    return putWord(b, genB::calibrec::kSize, uint32_t(b.size()));
}

TEST_F(CalibRecordCTest, IdentityRecordLeavesTheLevelMapsUnchanged) {
    const auto before = std::make_unique<SmbTotalInfo>(*m_info);
    for (const Bytes& rec : {tightRecord(4), tightRecord(12)}) {
        ASSERT_EQ(genC::read_calib_data_400(m_info.get(), rec.data(), rec.size()), 0);
        EXPECT_EQ(std::memcmp(before.get(), m_info.get(), sizeof(SmbTotalInfo)), 0);
    }
    // A table that moves level L to L / 2 shows the reader did merge.
    std::array<uint16_t, 256> half{};
    for (int32_t L = 0; L < 256; ++L) {
        half[size_t(L)] = uint16_t(L * 8);
    }
    const Bytes rec = res::WriteCalibRecord({{2, half}});
    ASSERT_EQ(genC::read_calib_data_400(m_info.get(), rec.data(), rec.size()), 0);
    EXPECT_EQ(genC::GetCC2SmbInfo(m_info.get(), 2)->level_code[101], 50 * 256 + 128);
}

TEST_F(CalibRecordCTest, ChecksAndTheirOrder) {
    constexpr int kMerged = 0;
    const Bytes twelve = tightRecord(12);
    ASSERT_EQ(twelve.size(), 6272u);
    const Bytes two = res::WriteCalibRecord({{1, res::IdentityCalibTable()}});
    const size_t size = genB::calibrec::kSize, version = genB::calibrec::kVersion,
                 steps = genB::calibrec::kEntries, inks = genB::calibrec::kInkCount,
                 format = genB::calibrec::kTableType, table0 = genB::calibrec::kInks;
    Bytes allWrong = putWord(twelve, version, 399);
    allWrong = putWord(putWord(putWord(allWrong, steps, 255), inks, 13), format, 11);
    allWrong = putWord(allWrong, size, 3);
    Bytes grown = two; // a buffer longer than the record it holds
    grown.resize(two.size() + 1024);
    struct Case {
        const char* what;
        Bytes bytes;
        size_t len;
        int c;
        int b;
    };
    const Case cases[] = {
        {"12 inks in 6272 bytes", twelve, twelve.size(), kMerged, kMerged},
        {"size word 6271", putWord(twelve, size, 6271), twelve.size(), 1, 1},
        {"version 399 before everything", allWrong, allWrong.size(), 1, 1},
        {"steps before size", putWord(putWord(twelve, steps, 255), size, 3), twelve.size(), 2, 2},
        {"ink count before size", putWord(putWord(twelve, inks, 13), size, 3), twelve.size(), 2, 2},
        {"size before format word", putWord(putWord(twelve, format, 11), size, 3), twelve.size(),
         1, 1},
        {"format word", putWord(twelve, format, 11), twelve.size(), 2, 2},
        {"table past the size word, within the buffer",
         putWord(grown, table0, uint32_t(two.size() - 511)), grown.size(), 2, 2},
        {"table ending at the size word", putWord(grown, table0, uint32_t(two.size() - 512)),
         grown.size(), kMerged, kMerged},
        // Where the generations part.
        {"size word above the buffer", putWord(two, size, uint32_t(two.size() + 1)), two.size(), 1,
         kMerged},
        {"size word from 2^31", putWord(grown, size, 0x80000000u), grown.size(), 1, kMerged},
        {"header of 128 bytes, no ink", tightRecord(0), 128, kMerged, 2},
        {"buffer ending before the ink count", twelve, 27, 1, 2},
    };
    const auto before = std::make_unique<SmbTotalInfo>(*m_info);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(genC::read_calib_data_400(m_info.get(), c.bytes.data(), c.len), c.c);
        EXPECT_EQ(genB::read_calib_data_400(m_info.get(), c.bytes.data(), c.len), c.b);
    }
    // Identity tables only: refused or merged, the level maps are as they were.
    EXPECT_EQ(std::memcmp(before.get(), m_info.get(), sizeof(SmbTotalInfo)), 0);
}

} // namespace
} // namespace hl::genC
