// Dot-size tables: every resource version through the writer, the refusals, the output
// adaptations, the lookups and the halftone thresholds.
#include "engine-b/halftone/DotSize.h"

#include "common/MemoryManager.h"
#include "engine-b/colour/Preview.h"
#include "engine-b/halftone/ColorHalftone.h"
#include "reswriter/DotSizeWriter.h"

#include <cmath>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace hl::genB {
namespace {

using Bytes = std::vector<uint8_t>;

// The output arrays of alt_set_color_smb_tbl. The first holds thresholds by plane, set and entry,
// with 512 entries for 256 levels; the second holds single rates by plane, level and size slot.
// They are large, so the fixture keeps them on the heap.
struct Planes {
    SMB_STRUCT_tag smb[9][3][512];
    uint32_t dot_rate[8][256][8];
};

class DotSizeTest : public ::testing::Test {
protected:
    void SetUp() override { m_info = std::make_unique<SmbTotalInfo>(); }
    // Reads into a new info, so that nothing from an earlier resource in the same test can hide a
    // field the reader failed to set. Pointers into the previous info become invalid.
    int read(const Bytes& res) {
        m_info = std::make_unique<SmbTotalInfo>();
        return get_smb_from_resource(m_info.get(), res.data(), res.size());
    }
    // The planes are created anew and zeroed for each call, which is why tests can expect 0 in
    // places the function does not fill. It works on the current m_info, so a test has to read a
    // resource first and normally split the shared record too.
    int thresholds(int32_t type, int32_t bits) {
        m_planes = std::make_unique<Planes>();
        return alt_set_color_smb_tbl(m_planes->smb, m_planes->dot_rate, m_info.get(), type, bits);
    }
    Ht2MemchkCL m_mem;
    std::unique_ptr<SmbTotalInfo> m_info;
    std::unique_ptr<Planes> m_planes;
};

// A 4080-scale single table (version 3, shift 4, form 0).
Bytes v3Table(const res::DotRateTable& t) {
    return res::WriteSmbV3(t, 16, 4, 0);
}

TEST_F(DotSizeTest, VersionDetection) {
    struct Case {
        Bytes head;
        int32_t version;
    };
    // Without a tag, data counts as the old form (-1) when its first three bytes are 0 and the
    // fourth is at most 0x14; otherwise it is unrecognised (-10). A tagged resource has its tag at
    // byte 4 and the version at byte 8, low byte first, and the first four bytes do not matter.
    const Case cases[] = {
        {{0, 0, 0, 0x14}, -1},
        {{0, 0, 0, 0x15}, -10},
        {{0, 0, 1, 0x00}, -10},
        {{0, 0, 0}, -10},
        {{9, 9, 9, 9, 0xFB, 0x69, 0xF7, 0xDC, 4, 0, 0, 0}, 4},
        {{9, 9, 9, 9, 0xFB, 0x69, 0xF7, 0xDC, 4, 0, 0}, -10}, // version word cut off
    };
    for (const Case& c : cases) {
        EXPECT_EQ(get_smb_resource_version(c.head.data(), c.head.size()), c.version);
    }
    // Unhandled versions and unrecognised data are 992 before anything is read.
    for (uint32_t v : {1u, 6u, 0xFFFFFFFEu}) {
        Bytes r = res::WriteSmbV0(res::FlatTable({1, 2, 3}, {1, 2, 3}));
        r[8] = uint8_t(v), r[9] = uint8_t(v >> 8), r[10] = uint8_t(v >> 16),
        r[11] = uint8_t(v >> 24);
        EXPECT_EQ(read(r), kStatusSmbForm) << v;
    }
    // 768 bytes are 256 rows of three one-byte rates. The fourth byte is the first rate of row 1
    // and decides alone here: 0x15 is refused, 0x14 is read.
    Bytes untagged(768, 0);
    untagged[3] = 0x15;
    EXPECT_EQ(read(untagged), kStatusSmbForm);
    untagged[3] = 0x14;
    EXPECT_EQ(read(untagged), 0);
}

TEST_F(DotSizeTest, UntaggedAndVersion0ReadOneTableForEveryColour) {
    // The untagged form is recognised by its first row (0, 0, 0) and a small second rate.
    res::DotRateTable t = res::RampTable({1, 0, 0}, {11, 22, 33});
    // Starts at 1 so that row 0 keeps its zeros, without which the untagged form would not be
    // recognised. Row 1 begins with 1, well below the limit of 0x14.
    for (int r = 1; r < 256; ++r) {
        t.rows[size_t(r)] = {uint8_t(r), uint8_t(255 - r), uint8_t(r / 2)};
    }
    for (const Bytes& res : {res::WriteSmbUntagged(t), res::WriteSmbV0(t)}) {
        ASSERT_EQ(read(res), 0);
        EXPECT_EQ(m_info->table_num, 1);
        EXPECT_EQ(m_info->cc_num, 1);
        EXPECT_EQ(m_info->cc2smb[0].code, kSmbOtherColours);
        const SmbDotRateData& d = m_info->dot_rate[0];
        EXPECT_EQ(d.size_num, 3);
        EXPECT_EQ(d.max_value, 255);
        EXPECT_EQ(d.rate[200][0], 200);
        EXPECT_EQ(d.rate[200][1], 55);
        EXPECT_EQ(d.rate[201][2], 100);
        // Slot 5 lies beyond the single record in use and still has to hold identity codes,
        // because records added later start from them.
        EXPECT_EQ(m_info->cc2smb[5].level_code[3], 3 * 256); // every slot starts at identity
    }
    // Relies on the order of the list above: m_info now holds the version 0 resource, which was
    // read last.
    EXPECT_EQ(m_info->dot_rate[0].dot_size[2], 33); // version 0 stores the sizes
}

TEST_F(DotSizeTest, Version3FullScaleAnd512Rows) {
    const res::DotRateTable t = res::RampTable({2, 3, 5}, {7, 8, 9}, 512);
    struct Case {
        int32_t shift, form, max;
    };
    // Form 0 scales 255 up by the shift, 255 x 16 = 4080 for shift 4. Form 1 uses the full range
    // of the bits instead, 2^12 - 1 = 4095 for shift 4 and 2^16 - 1 = 65535 for shift 8.
    for (const Case c : {Case{0, 0, 255}, Case{4, 0, 4080}, Case{4, 1, 4095}, Case{8, 1, 65535}}) {
        ASSERT_EQ(read(res::WriteSmbV3(t, 16, c.shift, c.form)), 0);
        EXPECT_EQ(m_info->dot_rate[0].max_value, c.max);
        // The 512 stored rows are reduced to 256 by taking every second one. The ramp rises by 5
        // per kept row in the third size, hence 100 x 5.
        EXPECT_EQ(m_info->dot_rate[0].rate[100][2], 500); // row 100 is stored row 200
        EXPECT_EQ(m_info->dot_rate[0].dot_size[1], 8);
    }
}

TEST_F(DotSizeTest, Version2GivesBlackItsOwnTable) {
    const res::DotRateTable other = res::FlatTable({300, 200, 100}, {});
    const res::DotRateTable black = res::FlatTable({40}, {});
    // The last two arguments are the bytes per rate. The other colours need two, since 300 does
    // not fit in one byte, and so get full scale 65535; black uses one byte and gets 255. Each
    // table keeps its own scale.
    ASSERT_EQ(read(res::WriteSmbV2(other, black, 2, 1)), 0);
    EXPECT_EQ(m_info->table_num, 2);
    // Black comes first in the info, as record 0 and table 0, although it is passed second to the
    // writer.
    EXPECT_EQ(m_info->cc2smb[0].code, 0);
    EXPECT_EQ(m_info->cc2smb[0].table, 0);
    EXPECT_EQ(m_info->cc2smb[1].code, kSmbOtherColours);
    EXPECT_EQ(m_info->dot_rate[0].rate[9][0], 40);
    EXPECT_EQ(m_info->dot_rate[0].max_value, 255);
    EXPECT_EQ(m_info->dot_rate[1].rate[9][2], 100);
    EXPECT_EQ(m_info->dot_rate[1].max_value, 65535);
}

TEST_F(DotSizeTest, Version4SharesTablesByBlockAndClosesWithTheOtherColours) {
    res::SmbV4 v;
    v.shift = 4;
    v.rows = 512;
    // Pairs of colour code and table number: colours 1 and 2 share the first table, and the last
    // two entries share the second. Four colours must therefore give just two tables.
    v.colours = {{1, 0}, {2, 0}, {0, 1}, {99, 1}};
    v.tables = {res::FlatTable({10, 20, 30}, {1, 2, 3}, 512),
                res::RampTable({1, 2, 4}, {5, 6, 7}, 512)};
    ASSERT_EQ(read(res::WriteSmbV4(v)), 0);
    EXPECT_EQ(m_info->table_num, 2);
    EXPECT_EQ(m_info->cc_num, 4);
    const int32_t codes[5] = {1, 2, 0, kSmbOtherColours, kSmbOtherColours};
    const int32_t tables[5] = {0, 0, 1, 1, 0};
    // Runs one slot past cc_num = 4 on purpose: the slot behind the last record must also carry
    // the code for the other colours, with table 0.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(m_info->cc2smb[i].code, codes[i]) << i;
        EXPECT_EQ(m_info->cc2smb[i].table, tables[i]) << i;
    }
    EXPECT_EQ(m_info->dot_rate[0].rate[3][1], 20);
    EXPECT_EQ(m_info->dot_rate[1].rate[3][2], 12);
    EXPECT_EQ(m_info->dot_rate[1].dot_size[2], 7);
    EXPECT_EQ(m_info->dot_rate[1].max_value, 4080);
}


// The sample's first plane carries size 30 under size index 2 and rates equal to the row; the
// second carries size 10 under index 0 and rates of 1000 plus the row. With rc_type 0 a plane goes
// to the slot of its size index, with rc_type 1 the planes fill the slots in their stored order.
TEST_F(DotSizeTest, Version5ChunksPlaceSizesBySlotOrIndex) {
    for (int32_t rc_type : {0, 1}) {
        ASSERT_EQ(read(res::WriteSmbV5(res::SampleSmbV5(rc_type))), 0);
        EXPECT_EQ(m_info->rc_type, rc_type);
        EXPECT_EQ(m_info->table_num, 1);
        EXPECT_EQ(m_info->cc_num, 2);
        const SmbDotRateData& d = m_info->dot_rate[0];
        const int first_slot = rc_type == 0 ? 2 : 0; // size index 2 of the first plane
        EXPECT_EQ(d.dot_size[first_slot], 30);
        EXPECT_EQ(d.rate[7][first_slot], 7);
        EXPECT_EQ(d.dot_size[rc_type == 0 ? 0 : 1], 10);
        EXPECT_EQ(d.rate[7][rc_type == 0 ? 0 : 1], 1007);
        // The first colour uses a code table that sends level 10 to row 5, 5 x 256 = 1280. The
        // second has 255 in place of a code table number and so keeps 10 x 256.
        EXPECT_EQ(m_info->cc2smb[0].level_code[10], 1280); // from the code table
        EXPECT_EQ(m_info->cc2smb[1].level_code[10], 2560); // 255: identity kept
    }
}

TEST_F(DotSizeTest, EveryShortenedResourceIsRefused) {
    res::SmbV4 v4;
    v4.colours = {{1, 0}, {0, 1}};
    v4.tables = {res::FlatTable({1, 2, 3}, {1, 2, 3}), res::FlatTable({4}, {9})};
    res::DotRateTable t = res::FlatTable({9, 8, 7}, {1, 2, 3});
    // The untagged form needs zeros in row 0. Row 1 then begins with 9, which is below the limit
    // for recognition.
    t.rows[0] = {};
    const Bytes full[] = {res::WriteSmbUntagged(t),
                          res::WriteSmbV0(t),
                          v3Table(t),
                          res::WriteSmbV2(t, res::FlatTable({5}, {}), 1, 1),
                          res::WriteSmbV4(v4),
                          res::WriteSmbV5(res::SampleSmbV5(1))};
    for (const Bytes& r : full) {
        ASSERT_EQ(read(r), 0);
        for (size_t len = 0; len < r.size(); ++len) {
            // A copy of exactly len bytes, and not the full resource with a smaller length, so
            // that reading too far leaves the buffer instead of finding the valid rest.
            const Bytes cut(r.begin(), r.begin() + long(len));
            const int result = read(cut);
            // From 12 bytes on, tag and version word are complete and the body is found too short,
            // a bad resource. With fewer bytes the version cannot be told and another status comes
            // back. Untagged data has no 0xFB at byte 4 and always takes the second branch.
            if (len >= 12 && r[4] == 0xFB) {
                ASSERT_EQ(result, kStatusBadResource) << "version " << int(r[8]) << " len " << len;
            } else {
                ASSERT_NE(result, 0) << len;
            }
        }
    }
}

TEST_F(DotSizeTest, MalformedFieldsAreRefused) {
    const res::DotRateTable t = res::FlatTable({9, 8, 7}, {1, 2, 3});
    // Takes the bytes by value, so the base resource stays valid for the next case. Version 3
    // keeps its fields as 16-bit words from byte 16: sizes, rows, bits per rate, shift, form.
    auto put16 = [](Bytes b, size_t off, uint16_t v) {
        b[off] = uint8_t(v), b[off + 1] = uint8_t(v >> 8);
        return b;
    };
    const Bytes v3 = v3Table(t);
    res::SmbV4 v4;
    v4.colours = {{1, 0}, {0, 1}};
    v4.tables = {t, res::FlatTable({4}, {9})};
    const Bytes b4 = res::WriteSmbV4(v4);
    const Bytes b2 = res::WriteSmbV2(t, res::FlatTable({5}, {}), 1, 1);
    std::vector<std::pair<const char*, Bytes>> cases = {
        {"v3 24-bit rates", put16(v3, 20, 24)},
        {"v3 shift 23", put16(v3, 22, 23)},
        {"v3 form 2", put16(v3, 24, 2)},
        {"v3 300 rows", put16(v3, 18, 300)},
        {"v3 no sizes", put16(v3, 16, 0)},
        {"v3 eight sizes", put16(v3, 16, 8)},
        {"v2 black with more sizes",
         [&] {
             Bytes b = b2;
             b[17] = 4;
             return b;
         }()},
        {"v2 three bytes per rate",
         [&] {
             Bytes b = b2;
             b[20] = 3;
             return b;
         }()},
        {"v4 12-bit rates", put16(b4, 20, 12)},
        {"v4 table count 16", put16(b4, 32, 16)},
        {"v4 table count unlike the blocks", put16(b4, 32, 1)},
        {"v4 17 colours", put16(b4, 34, 17)},
        {"v4 block past the end",
         [&] {
             Bytes b = b4;
             b[52] = 0x7F;
             return b;
         }()},
    };
    // Changes the sample before it is written, so the writer lays out chunks that fit together and
    // one value alone is wrong. The byte patches below act on the finished resource instead.
    auto v5 = [](auto edit) {
        res::SmbV5 v = res::SampleSmbV5(1);
        edit(v);
        return res::WriteSmbV5(v);
    };
    const Bytes good5 = res::WriteSmbV5(res::SampleSmbV5(1));
    cases.push_back({"v5 rows", put16(good5, 16, 512)});
    cases.push_back({"v5 rc_type 6", [&] {
                         Bytes b = good5;
                         b[18] = 6;
                         return b;
                     }()});
    cases.push_back({"v5 three chunks", [&] {
                         Bytes b = good5;
                         b[32] = 3;
                         return b;
                     }()});
    cases.push_back({"v5 target", v5([](res::SmbV5& v) { v.target = 2; })});
    cases.push_back({"v5 code stride", v5([](res::SmbV5& v) { v.code_stride = 1; })});
    cases.push_back({"v5 code bits", v5([](res::SmbV5& v) { v.code_bits = 16; })});
    cases.push_back(
        {"v5 code table of another table", v5([](res::SmbV5& v) { v.code_tables[0].table = 1; })});
    // The sample has one rate table and one code table, so number 1 is already past the end for
    // both. For the code table 255 is allowed and means none.
    cases.push_back({"v5 table index", v5([](res::SmbV5& v) { v.colours[1].table = 1; })});
    cases.push_back(
        {"v5 code table index", v5([](res::SmbV5& v) { v.colours[1].code_table = 1; })});
    cases.push_back({"v5 size index", v5([](res::SmbV5& v) { v.tables[0].size_index[0] = 3; })});
    cases.push_back({"v5 value format", v5([](res::SmbV5& v) { v.tables[0].format = 1; })});
    cases.push_back(
        {"v5 eight size entries", v5([](res::SmbV5& v) { v.formats[0].sizes.assign(8, 1); })});
    cases.push_back({"v5 17 tables", v5([](res::SmbV5& v) { v.tables.resize(17, v.tables[0]); })});
    // Directory: a chunk with the wrong element size, and a repeated chunk.
    {
        Bytes b = good5;
        b[32 + 1 + 2] = 4; // chunk 0 elements of 4 bytes
        cases.push_back({"v5 element size", b});
        Bytes d = good5;
        d[32 + 1 + 3 + 2 * 5] = 3; // chunk 0 renamed 3: chunk 3 twice, chunk 0 missing
        cases.push_back({"v5 repeated chunk", d});
    }
    for (const auto& [name, bytes] : cases) {
        EXPECT_EQ(read(bytes), kStatusBadResource) << name;
    }
}

// With one bit a dot is either there or not, so the last of the three sizes moves to slot 0 with
// its rate of 25, and the other slots are cleared. Success is 1 here and 0 is a refusal: two sizes
// cannot be reduced this way. With two bits the table stays as it is.
TEST_F(DotSizeTest, OneBitPerDotKeepsTheBigDot) {
    ASSERT_EQ(read(v3Table(res::FlatTable({100, 50, 25}, {1, 2, 3}))), 0);
    ASSERT_EQ(trans_dotrate_to_output_bit_per_color(m_info.get(), 1), 1);
    const SmbDotRateData& d = m_info->dot_rate[0];
    EXPECT_EQ(d.size_num, 1);
    EXPECT_EQ(d.rate[40][0], 25);
    EXPECT_EQ(d.rate[40][1], 0);
    EXPECT_EQ(d.rate[40][2], 0);
    EXPECT_EQ(d.dot_size[0], 3);
    EXPECT_EQ(d.dot_size[2], 0);
    ASSERT_EQ(read(v3Table(res::FlatTable({100, 50}, {1, 2}))), 0);
    EXPECT_EQ(trans_dotrate_to_output_bit_per_color(m_info.get(), 1), 0); // two sizes
    EXPECT_EQ(trans_dotrate_to_output_bit_per_color(m_info.get(), 2), 1); // untouched
    EXPECT_EQ(m_info->dot_rate[0].size_num, 2);
}

TEST_F(DotSizeTest, OtherColoursTakeOverTheSharedRecord) {
    ASSERT_EQ(read(res::WriteSmbV2(res::FlatTable({3, 2, 1}, {}), res::FlatTable({7}, {}), 1, 1)),
              0);
    // The shared record itself becomes colour 1, and colours 2 and 3 are appended with the same
    // table 1. Black already has a record and keeps table 0, so it is not added again.
    ASSERT_EQ(trans_other_color(m_info.get(), 1), 1); // colours 1, 2, 3, 0
    EXPECT_EQ(m_info->cc_num, 4);
    const int32_t codes[4] = {0, 1, 2, 3};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(m_info->cc2smb[i].code, codes[i]);
        EXPECT_EQ(m_info->cc2smb[i].table, i == 0 ? 0 : 1);
    }
    EXPECT_EQ(trans_other_color(m_info.get(), 17), 0);
    // Two shared records, and a full record table.
    SmbTotalInfo two{};
    two.cc_num = 2;
    two.cc2smb[0].code = two.cc2smb[1].code = kSmbOtherColours;
    EXPECT_EQ(trans_other_color(&two, 1), 0);
    auto full = std::make_unique<SmbTotalInfo>();
    full->cc_num = kSmbMaxRecords;
    full->cc2smb[0].code = kSmbOtherColours;
    // Fills the remaining slots with codes that no output uses. The shared record could still turn
    // into one colour, but there is no room for the others.
    for (int i = 1; i < kSmbMaxRecords; ++i) {
        full->cc2smb[i].code = 100 + i;
    }
    EXPECT_EQ(trans_other_color(full.get(), 1), 0);
}

TEST_F(DotSizeTest, LookupFallbacks) {
    ASSERT_EQ(read(res::WriteSmbV2(res::FlatTable({3, 2, 1}, {}), res::FlatTable({7}, {}), 1, 1)),
              0);
    EXPECT_EQ(GetCC2SmbInfo(m_info.get(), 0), &m_info->cc2smb[0]);
    // Codes 12 and 13 fall back to black's record if there is one, ahead of the shared record.
    // Other unknown codes such as 5 get the shared one. Without a black record, code 12 gets the
    // shared one as well.
    EXPECT_EQ(GetCC2SmbInfo(m_info.get(), 12), &m_info->cc2smb[0]); // black, not the shared one
    EXPECT_EQ(GetCC2SmbInfo(m_info.get(), 13), &m_info->cc2smb[0]);
    EXPECT_EQ(GetCC2SmbInfo(m_info.get(), 5), &m_info->cc2smb[1]);
    EXPECT_EQ(GetSmbInfo(m_info.get(), 5), &m_info->dot_rate[1]);
    ASSERT_EQ(read(res::WriteSmbV0(res::FlatTable({3, 2, 1}, {}))), 0);
    EXPECT_EQ(GetCC2SmbInfo(m_info.get(), 12), &m_info->cc2smb[0]); // the shared one
    SmbTotalInfo none{};
    // Zeroed records would carry code 0, which is black, and so could serve as a fallback. Code 7
    // everywhere leaves neither black nor a shared record for colour 5 to fall back to.
    for (CC2SmbData& cc : none.cc2smb) {
        cc.code = 7;
    }
    EXPECT_EQ(GetCC2SmbInfo(&none, 5), nullptr);
    // A record whose table number is negative has no rate data, so the table lookup must answer
    // null instead of indexing with it.
    none.cc2smb[0].table = -1;
    EXPECT_EQ(GetSmbInfo(&none, 7), nullptr);
}

TEST_F(DotSizeTest, ThresholdsAreCumulativeWithTwoBits) {
    ASSERT_EQ(read(v3Table(res::FlatTable({100, 50, 25}, {1, 2, 3}))), 0);
    ASSERT_EQ(trans_other_color(m_info.get(), 1), 1);
    ASSERT_EQ(thresholds(1, 2), 0);
    for (int plane = 0; plane < 4; ++plane) {
        for (int e : {0, 1, 300, 511}) {
            const SMB_STRUCT_tag& s = m_planes->smb[plane][1][e];
            // Each threshold adds the rates of its own size and the larger ones: s = 100 + 50 + 25
            // = 175, m = 50 + 25 = 75, b = 25. The dot_rate array keeps the single rates, 100 for
            // the first size.
            EXPECT_EQ(s.s, 175);
            EXPECT_EQ(s.m, 75);
            EXPECT_EQ(s.b, 25);
        }
        EXPECT_EQ(m_planes->dot_rate[plane][9][0], 100u);
        EXPECT_EQ(m_planes->dot_rate[plane][9][3], 0u);
    }
    EXPECT_EQ(m_planes->smb[4][1][0].s, 0); // not listed for this output type
    EXPECT_EQ(m_planes->smb[0][0][0].s, 0); // only set 1 is filled
    // With one bit there is a single size to decide on, and the thresholds take the rate of the
    // first slot, 100, without adding the others. The table was not reduced beforehand, so 50 and
    // 25 are still in it.
    ASSERT_EQ(thresholds(1, 1), 0);
    EXPECT_EQ(m_planes->smb[2][1][7].m, 100);
    EXPECT_EQ(m_planes->smb[2][1][7].b, 100);
}

TEST_F(DotSizeTest, LevelCodesInterpolateBetweenRows) {
    ASSERT_EQ(read(v3Table(res::RampTable({10, 6, 1}, {1, 2, 3}))), 0);
    ASSERT_EQ(trans_other_color(m_info.get(), 0), 1);
    struct Case {
        uint16_t code;
        int32_t s, m, b;
    };
    // Row 1 is (10, 6, 1), row 2 (20, 12, 2); the fraction is rounded with +127 before >> 8.
    const Case cases[] = {
        {0x0180, 15, 9, 1}, {0x01C0, 17, 10, 2}, {0x0100, 10, 6, 1}, {0xFF80, 2550, 1530, 255}};
    for (int i = 0; i < 4; ++i) {
        m_info->cc2smb[0].level_code[i] = cases[i].code;
    }
    ASSERT_EQ(thresholds(0, 2), 0);
    for (int i = 0; i < 4; ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(m_planes->dot_rate[0][i][0], uint32_t(c.s)) << i;
        EXPECT_EQ(m_planes->dot_rate[0][i][1], uint32_t(c.m)) << i;
        EXPECT_EQ(m_planes->dot_rate[0][i][2], uint32_t(c.b)) << i;
        // The last row's rates add up to more than a whole dot (4080): its threshold is held to
        // a dot, so the kernels' threshold tables are never read past their end.
        EXPECT_EQ(m_planes->smb[0][1][2 * i + 1].s, std::min(c.s + c.m + c.b, 4080)) << i;
    }
}

TEST_F(DotSizeTest, RatesAreScaledTo4080) {
    res::DotRateTable t = res::FlatTable({255, 128, 1}, {});
    t.rows[0] = {};
    ASSERT_EQ(read(res::WriteSmbV0(t)), 0);
    ASSERT_EQ(trans_other_color(m_info.get(), 0), 1);
    ASSERT_EQ(thresholds(0, 2), 0);
    EXPECT_EQ(m_planes->dot_rate[0][5][0], 4080u);
    // Half the old full scale is added before the division to round: (127 + 128 x 4080) / 255 =
    // 2048.
    EXPECT_EQ(m_planes->dot_rate[0][5][1], (255u / 2 + 128u * 4080) / 255);
    EXPECT_EQ(m_planes->dot_rate[0][5][2], 16u);
}

// The steps build on each other. As read, the resource has black and the shared record, and the
// thresholds do not accept the shared one in place of colour 1. After the split the same call
// works, as the last line shows once the full scale is restored.
TEST_F(DotSizeTest, ThresholdRefusals) {
    ASSERT_EQ(read(res::WriteSmbV2(res::FlatTable({3, 2, 1}, {}), res::FlatTable({7}, {}), 1, 1)),
              0);
    EXPECT_EQ(thresholds(1, 3), kStatusBadArgument);
    EXPECT_EQ(thresholds(12, 2), kStatusBadArgument); // no colour list
    EXPECT_EQ(thresholds(1, 2), kStatusBadResource);  // colour 1 has no record of its own
    ASSERT_EQ(trans_other_color(m_info.get(), 1), 1);
    // The full scale is the divisor when rates are brought to 4080, so 0 must be refused before
    // the division.
    m_info->dot_rate[1].max_value = 0;
    EXPECT_EQ(thresholds(1, 2), kStatusBadResource);
    m_info->dot_rate[1].max_value = 255;
    EXPECT_EQ(thresholds(1, 2), 0);
}

TEST_F(DotSizeTest, ReadDotRateBodyRefusesBadDescriptors) {
    // The body reader takes the number of sizes from the info, so these fields must be set before
    // the call. Three sizes in 256 rows with one byte each need exactly 768 bytes, and 767 are
    // refused. Here 1 is success and 0 a refusal.
    m_info->table_num = 1;
    m_info->dot_rate[0].size_num = 3;
    const Bytes data(768, 1);
    const SmbRcRdInfo ok{0, 1, data.data(), data.size()};
    EXPECT_EQ(read_dot_rate_body(m_info.get(), &ok, 256), 1);
    const SmbRcRdInfo bad[] = {{0, 1, nullptr, 768},
                               {2, 1, data.data(), 768},
                               {0, 3, data.data(), 768},
                               {0, 1, data.data(), 767},
                               {1, 2, data.data(), 768}};
    for (const SmbRcRdInfo& d : bad) {
        EXPECT_EQ(read_dot_rate_body(m_info.get(), &d, 256), 0);
    }
    // The same good data is refused for 300 rows.
    EXPECT_EQ(read_dot_rate_body(m_info.get(), &ok, 300), 0);
}

TEST_F(DotSizeTest, RescaleToANewFullScale) {
    ASSERT_EQ(read(res::WriteSmbV0(res::FlatTable({255, 100, 0}, {}))), 0);
    ASSERT_EQ(trans_smb_info(m_info.get(), 0, 4080), 1);
    EXPECT_EQ(m_info->dot_rate[0].max_value, 4080);
    EXPECT_EQ(m_info->dot_rate[0].rate[0][0], 4080);
    // 100 x 4080 / 255 = 1600. A new full scale of 0 is refused.
    EXPECT_EQ(m_info->dot_rate[0].rate[0][1], 1600);
    EXPECT_EQ(trans_smb_info(m_info.get(), 0, 0), 0);
    // The largest 32-bit value times 8000 does not fit in 32 bits. The call must report this
    // rather than store a wrapped rate.
    m_info->dot_rate[0].rate[0][0] = 0x7FFFFFFF;
    EXPECT_EQ(trans_smb_info(m_info.get(), 0, 8000), 0); // overflow
}

// The logarithm table holds round(5000 ln p) for the primes up to 509; a number adds the entry of
// every prime factor, and a cofactor above 509 (a larger prime or a square such as 29 x 29) adds
// nothing.
TEST(IntegerLogarithm, PrimeTableAndFactorisation) {
    const struct {
        int32_t n, log;
    } listed[] = {{2, 3466}, {3, 5493}, {5, 8047}, {7, 9730}, {11, 11989}, {509, 31162}};
    for (const auto& c : listed) {
        EXPECT_EQ(LogInt(c.n), c.log) << c.n;
    }
    for (int32_t p : {13, 23, 29, 97, 251, 503}) {
        EXPECT_EQ(LogInt(p), std::lround(5000.0 * std::log(double(p)))) << p;
    }
    EXPECT_EQ(LogInt(1), 0);
    // The rounded entries are added up, so their errors add up too: ten times 3466 is 34660, while
    // 5000 ln 1024 is about 34657. Code that needs closer logarithms cannot use this function.
    EXPECT_EQ(LogInt(1024), 10 * 3466);
    EXPECT_EQ(LogInt(2 * 3 * 3 * 509), 3466 + 2 * 5493 + 31162);
    EXPECT_EQ(LogInt(521), 0);        // a prime above the table
    EXPECT_EQ(LogInt(2 * 521), 3466); // its factor 2 still counts
    EXPECT_EQ(LogInt(29 * 29), 0);    // the cofactor 841 is no listed prime
    EXPECT_EQ(LogInt(3 * 29 * 29), 5493);
}

// The function raises a / 255 to the power b / 100 and scales back to 0 .. 255. Both ends must map
// to themselves for each exponent tried, also for b = 0, where a = 0 still gives 0.
TEST(IntegerPower, EndsAndMidpoint) {
    for (int32_t b = 0; b <= 400; b += 25) {
        EXPECT_EQ(IPower(0, b), 0) << b;
        EXPECT_EQ(IPower(255, b), 255) << b;
    }
    EXPECT_EQ(IPower(128, 100), 128);
    // Everywhere close to 255 (a / 255)^(b / 100).
    for (int32_t a : {1, 17, 64, 128, 200, 254}) {
        for (int32_t b : {50, 100, 180, 250}) {
            const double want = 255.0 * std::pow(a / 255.0, b / 100.0);
            // The tolerance of 1.5 leaves room for the rounding of integer arithmetic; exact
            // results are required just at the ends and for 128 with exponent 100.
            EXPECT_NEAR(IPower(a, b), want, 1.5) << a << " ^ " << b;
        }
    }
}

} // namespace
} // namespace hl::genB
