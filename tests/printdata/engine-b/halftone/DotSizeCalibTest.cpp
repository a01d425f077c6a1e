// Dot-size calibration: calibration records, configuration 991 and rate resources, and the
// colour engine's pull loop through the real dot-size stage.
#include "engine-b/halftone/DotSizeCalib.h"

#include "CmTestSupport.h"
#include "calib/CalibData.h"
#include "calib/Gencal.h"
#include "reswriter/DotSizeWriter.h"

#include <cstring>

namespace hl::genB::test {
namespace {

using Bytes = std::vector<uint8_t>;

// Dot-size tables of a four-colour job: one ramp table (row r: r, 2r, 3r; sizes 1, 2, 3).
std::unique_ptr<SmbTotalInfo> cmykTables() {
    auto info = std::make_unique<SmbTotalInfo>();
    const Bytes r = res::WriteSmbV3(res::RampTable({1, 2, 3}, {1, 2, 3}), 16, 4, 0);
    // Success is reported differently by the two calls: get_smb_from_resource returns 0,
    // trans_other_color returns 1. The resource yields one record shared by the colours, and the
    // split gives cyan to black records of their own, so that a calibration table can move one
    // colour and leave the others alone.
    EXPECT_EQ(get_smb_from_resource(info.get(), r.data(), r.size()), 0);
    EXPECT_EQ(trans_other_color(info.get(), 1), 1); // records 1, 2, 3, 0
    return info;
}

// The lookup result is dereferenced without a test, so callers must ask for a colour the tables
// hold: 0 to 3 after cmykTables().
const CC2SmbData& record(SmbTotalInfo* info, int32_t code) {
    return *GetCC2SmbInfo(info, code);
}

class CalibRecordTest : public ::testing::Test {
protected:
    Ht2MemchkCL m_mem;
};

// A calibration entry is a target level in sixteenths and a level code is a row position in
// 256ths. Entry 100 x 16 + 8 = 1608 means level 100.5, so level 100 gets the code 100 x 256 + 128
// = 25728. Colour 3 has no table and must keep its identity codes.
TEST_F(CalibRecordTest, RecordMovesLevelCodesAsComputedByHand) {
    auto info = cmykTables();
    std::array<uint16_t, 256> half{}, top{};
    for (int L = 0; L < 256; ++L) {
        half[size_t(L)] = uint16_t(L * 16 + 8); // half a level up
        // 0x0FF8 is 255 x 16 + 8, half a level past the last row. The result is held at 255 x 256
        // = 65280 for each level checked.
        top[size_t(L)] = 0x0FF8;                // beyond the last level
    }
    // Ink 9 has no record of its own in the four-colour tables. Its table must not make the read
    // fail, nor move the codes of colour 3.
    const Bytes rec = res::WriteCalibRecord({{1, half}, {2, top}, {9, half}});
    ASSERT_EQ(read_calib_data_400(info.get(), rec.data(), rec.size()), 0);
    const CC2SmbData& c1 = record(info.get(), 1);
    EXPECT_EQ(c1.level_code[0], 128);
    EXPECT_EQ(c1.level_code[100], 100 * 256 + 128);
    EXPECT_EQ(c1.level_code[255], 65280); // level 255 has no next level to interpolate to
    for (int L : {0, 77, 255}) {
        EXPECT_EQ(record(info.get(), 2).level_code[L], 65280) << L;
        EXPECT_EQ(record(info.get(), 3).level_code[L], L * 256) << L; // not in the record
    }
    // A second record works on the moved codes: level L takes the old code of level L / 2.
    std::array<uint16_t, 256> down{};
    for (int L = 0; L < 256; ++L) {
        // Level 101 points at level 50, whose code the first record had moved to 50 x 256 + 128 =
        // 12928. A merge that started again from identity would give 12800, so this number shows
        // that records add up on the same info.
        down[size_t(L)] = uint16_t((L / 2) << 4);
    }
    const Bytes rec2 = res::WriteCalibRecord({{1, down}});
    ASSERT_EQ(read_calib_data_400(info.get(), rec2.data(), rec2.size()), 0);
    EXPECT_EQ(record(info.get(), 1).level_code[101], 50 * 256 + 128);
}

// An identity table maps level L to L x 16, which must come back as the same code L x 256,
// including at the ends. The whole structure is compared as bytes, so a side effect outside the
// level codes would show too.
TEST_F(CalibRecordTest, IdentityRecordChangesNothing) {
    auto info = cmykTables();
    // The copy has to be taken before the read, because read_calib_data_400 changes the info in
    // place.
    auto before = std::make_unique<SmbTotalInfo>(*info);
    const auto id = res::IdentityCalibTable();
    const Bytes rec = res::WriteCalibRecord({{0, id}, {1, id}, {2, id}, {3, id}});
    ASSERT_EQ(read_calib_data_400(info.get(), rec.data(), rec.size()), 0);
    EXPECT_EQ(std::memcmp(before.get(), info.get(), sizeof(SmbTotalInfo)), 0);
}

// The records the application keeps put an information block and the measured values between
// the header and the tables; the reader follows the header's table offsets. The header here is
// the table generator's own, for three inks and two patches.
TEST_F(CalibRecordTest, RecordFileLayoutFromTheGeneratorsHeader) {
    auto info = cmykTables();
    CGencal gencal;
    const int32_t codes[] = {1, 0, 2};
    ASSERT_EQ(gencal.Initialize(0, codes, kGenerationPrecision, 2), CGencal::kOk);
    CALIB_DATA header;
    ASSERT_EQ(gencal.GetCalibHeader(&header), CGencal::kOk);
    const uint32_t total = header.words[CALIB_DATA::kFileSize];
    // After the information block come 24 bytes for each of the two patches, then three tables of
    // 256 two-byte entries, 512 bytes each. If this sum did not hold, the offsets used below would
    // point to the wrong places.
    ASSERT_EQ(total, kCalibRecordLabOffset + 2 * 24 + 3 * 512);

    Bytes file(total, 0);
    const auto head = SerializeCalibHeader(header);
    std::copy(head.begin(), head.end(), file.begin());
    // The filler lies between the 160-byte header and the measured values. A reader that assumed
    // the tables start right behind the header would take 0x5A5A as entries, and the level checks
    // below would fail.
    std::fill(file.begin() + 160, file.begin() + kCalibRecordLabOffset, uint8_t{0x5A});
    // Writes the table of one ink at the offset the header gives for it and checks that the header
    // names the expected colour. The inks are stored as pairs of words, offset then colour code. A
    // failed ASSERT leaves this lambda, not the test.
    auto table = [&](int ink, auto value) {
        const uint32_t at = header.words[size_t(CALIB_DATA::kFirstInk + 2 * ink)];
        ASSERT_EQ(header.words[size_t(CALIB_DATA::kFirstInk + 2 * ink + 1)], uint32_t(codes[ink]));
        for (int L = 0; L < 256; ++L) {
            const uint16_t v = value(L);
            // Entries are stored low byte first, whatever the byte order of the machine running
            // the test.
            file[at + 2 * size_t(L)] = uint8_t(v);
            file[at + 2 * size_t(L) + 1] = uint8_t(v >> 8);
        }
    };
    table(0, [](int L) { return uint16_t(L * 16 + 8); }); // colour 1: half a level up
    table(1, [](int) { return uint16_t(0x0FF8); });       // black: the last level throughout
    table(2, [](int L) { return uint16_t(L * 16); });     // colour 2: identity

    ASSERT_EQ(read_calib_data_400(info.get(), file.data(), file.size()), 0);
    EXPECT_EQ(record(info.get(), 1).level_code[100], 100 * 256 + 128);
    // Tables are matched by colour code, not by position: the second table belongs to black
    // because codes[1] is 0. Colour 3 is not among the three inks and stays at identity.
    for (int L : {0, 77, 255}) {
        EXPECT_EQ(record(info.get(), 0).level_code[L], 65280) << L;
        EXPECT_EQ(record(info.get(), 2).level_code[L], L * 256) << L;
        EXPECT_EQ(record(info.get(), 3).level_code[L], L * 256) << L;
    }
    // The same file cut off inside its last table is refused and changes nothing.
    auto before = std::make_unique<SmbTotalInfo>(*info);
    // Two bytes less removes the last entry of the third table, while the first two tables are
    // still complete. Comparing with the state after the good read shows that nothing is merged
    // before the whole record has been checked; a partial merge would have moved colour 1 a second
    // time.
    EXPECT_EQ(read_calib_data_400(info.get(), file.data(), file.size() - 2), 2);
    EXPECT_EQ(std::memcmp(before.get(), info.get(), sizeof(SmbTotalInfo)), 0);
}

TEST_F(CalibRecordTest, RefusedRecords) {
    auto info = cmykTables();
    const auto id = res::IdentityCalibTable();
    const Bytes good = res::WriteCalibRecord({{1, id}, {2, id}});
    // Returns a copy of the good record with the 32-bit word at byte 4 x w replaced, low byte
    // first, so each case built with it differs from a valid record in one field.
    auto word = [&](int32_t w, uint32_t v) {
        Bytes b = good;
        for (int i = 0; i < 4; ++i) {
            b[size_t(4 * w + i)] = uint8_t(v >> (8 * i));
        }
        return b;
    };
    // The length is kept apart from the bytes so that the two cut cases can pass a full buffer
    // with a smaller size. Result 1 stands for a wrong version or a total too small for the
    // tables, 2 for the other malformed fields and for missing data.
    struct Case {
        const char* name;
        Bytes bytes;
        size_t len;
        int expected;
    };
    // Two of the values sit right at a limit. A table that starts 511 bytes before the end needs
    // 512 bytes and so runs one byte over. A length of 159 is one byte short of the 160-byte
    // header.
    const Case cases[] = {
        {"version", word(2, 401), good.size(), 1},
        {"entries", word(4, 255), good.size(), 2},
        {"13 inks", word(6, 13), good.size(), 2},
        {"total below the tables", word(0, 2 * 512 + 127), good.size(), 1},
        {"table type", word(5, 11), good.size(), 2},
        {"table past the end", word(10, uint32_t(good.size() - 511)), good.size(), 2},
        {"record cut short", good, good.size() - 1, 2},
        {"header cut short", good, 159, 2},
    };
    auto before = std::make_unique<SmbTotalInfo>(*info);
    for (const Case& c : cases) {
        EXPECT_EQ(read_calib_data_400(info.get(), c.bytes.data(), c.len), c.expected) << c.name;
    }
    EXPECT_EQ(std::memcmp(before.get(), info.get(), sizeof(SmbTotalInfo)), 0);
}

TEST_F(CalibRecordTest, MergeRefusesShiftAboveEight) {
    auto info = cmykTables();
    auto mod = std::make_unique<SmbIdxModData>();
    mod->count = 1;
    mod->shift = 9;
    EXPECT_EQ(marge_smbcalib2correct(mod.get(), info.get()), kStatusBadArgument);
}

TEST_F(CalibRecordTest, IndexModifyRowsForTheOtherLibrary) {
    auto info = cmykTables();
    // A marker that no identity table contains, placed in slot 1. It shows below that row 0 was
    // copied from the record of colour 2.
    info->cc2smb[1].level_code[5] = 999;
    const int32_t codes[2] = {2, 0};
    // err starts at -1 so that the 0 expected after the call proves that it was written.
    int32_t err = -1, size = 0;
    BrsInfData* d =
        BrsInfInitialize(&err, &size, codes, 2, info->cc2smb, info->cc_num, nullptr, nullptr);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(err, 0);
    // Two rows of 1028 bytes and 100 bytes more, 2156 in all.
    EXPECT_EQ(size, 2 * 1028 + 100);
    int32_t rows[2][256] = {};
    EXPECT_EQ(BrsInfGetModifyData(d, rows, 0), 1);
    ASSERT_EQ(info->cc2smb[1].code, 2);
    // Rows follow the order of the requested codes, not that of the records: row 0 is colour 2
    // with the marker, row 1 is colour 0 with identity codes, 7 x 256 = 1792 at level 7.
    EXPECT_EQ(rows[0][5], 999);
    EXPECT_EQ(rows[1][7], 7 * 256);
    EXPECT_EQ(BrsInfFree(d), 0);

    // Colour 9 has no record, so the call returns null and reports a bad resource, whereas a
    // record count of 0 is reported as a bad argument.
    const int32_t missing[1] = {9};
    EXPECT_EQ(
        BrsInfInitialize(&err, &size, missing, 1, info->cc2smb, info->cc_num, nullptr, nullptr),
        nullptr);
    EXPECT_EQ(err, kStatusBadResource);
    EXPECT_EQ(BrsInfInitialize(&err, &size, codes, 2, info->cc2smb, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(err, kStatusBadArgument);
    // A request for 17 colours returns null but leaves err at 0, so a caller must test the pointer
    // and not rely on err alone. The array holds two codes, which means the count has to be
    // refused before the codes are read.
    EXPECT_EQ(BrsInfInitialize(&err, &size, codes, 17, info->cc2smb, 4, nullptr, nullptr), nullptr);
    EXPECT_EQ(err, 0);
    for (int32_t i = 0; i < MemCkAllocCount(); ++i) { // every block was released again
        EXPECT_EQ(MemCkSlotAt(i)->block, nullptr) << i;
    }
}

// --- Configuration and rate resources ------------------------------------------------------

SmbIdRcInfo v1State() {
    SmbIdRcInfo cfg{};
    std::strcpy(cfg.name_a, "MW1");
    std::strcpy(cfg.name_b, "IS");
    cfg.out_type = 1;
    cfg.out_bits = 2;
    return cfg;
}

// A valid version 1 configuration with two index columns, one variant and three sizes. Ink 1 uses
// column 0 and ink 0 uses column 1. Other tests edit this list by position (0 sizes, 5 matching
// inks, 6 modes), so a record added or moved here changes what those tests alter.
std::vector<res::ConfigRecord> v1Records() {
    return {res::ConfigSizes(2, 1, 3),
            res::ConfigFixed(),
            res::ConfigSizeList(3),
            res::ConfigInks(5, "", 1, {{4, 0}}),      // another output type: skipped
            res::ConfigInks(1, "OTHER", 1, {{4, 0}}), // another ink set: skipped
            res::ConfigInks(1, "", 1, {{1, 0}, {0, 1}}),
            res::ConfigModes({{"MW0", 0x11}, {"MW1", 0x20}}),
            res::ConfigEnd()};
}

TEST(CalibConfig, Version1Reads) {
    SmbIdRcInfo cfg = v1State();
    const Bytes r = res::WriteConfigV1(v1Records());
    ASSERT_EQ(read_config_rc(&cfg, r.data(), r.size()), 0);
    EXPECT_EQ(cfg.version, 1);
    EXPECT_EQ(cfg.idx_cols, 2);
    EXPECT_EQ(cfg.variants, 1);
    EXPECT_EQ(cfg.sizes, 3);
    EXPECT_EQ(cfg.ink_num, 2);
    EXPECT_EQ(cfg.col_num, 1);
    EXPECT_EQ(cfg.ink_code[1], 0);
    EXPECT_EQ(cfg.cols[1][0], 1);
    // The mode byte 0x20 of MW1 splits into two halves: the low one is the variant, 0, and the
    // high one the size for one bit per dot, 2.
    EXPECT_EQ(cfg.variant, 0);
    EXPECT_EQ(cfg.one_bit_size, 2);
}

TEST(CalibConfig, Version1Refusals) {
    // Builds the valid record list, lets the caller change it and serialises the result, so a case
    // fails for its own change and not for a leftover of another case.
    auto with = [](auto edit) {
        std::vector<res::ConfigRecord> recs = v1Records();
        edit(recs);
        return res::WriteConfigV1(recs);
    };
    using Recs = std::vector<res::ConfigRecord>;
    Bytes wrong_tag = res::WriteConfigV1(v1Records());
    wrong_tag[0] = 0;
    Bytes version3 = res::WriteConfigV1(v1Records());
    version3[8] = 3;
    Bytes cut = res::WriteConfigV1(v1Records());
    cut.resize(cut.size() - 3);
    struct Case {
        const char* name;
        Bytes bytes;
        int expected;
    };
    // The results tell the kinds of refusal apart: 1 wrong tag, 4 unknown version, 3 an end record
    // before the last place, 2 malformed or inconsistent content. The -1 for mode byte 0xFF is no
    // error but means that this mode has no calibration; the pull then ends normally.
    const Case cases[] = {
        {"wrong tag", wrong_tag, 1},
        {"version 3", version3, 4},
        {"end not last", with([](Recs& r) { r.insert(r.begin() + 1, res::ConfigEnd()); }), 3},
        {"unknown record type", with([](Recs& r) {
             r.insert(r.begin(), {9, {}});
         }),
         2},
        {"micro-weave name missing", with([](Recs& r) {
             r[6] = res::ConfigModes({{"MW0", 0}});
         }),
         2},
        {"variant nibble 7", with([](Recs& r) {
             r[6] = res::ConfigModes({{"MW1", 0x07}});
         }),
         2},
        {"variant beyond the variants", with([](Recs& r) {
             r[6] = res::ConfigModes({{"MW1", 0x01}});
         }),
         2},
        {"no calibration for this mode", with([](Recs& r) {
             r[6] = res::ConfigModes({{"MW1", 0xFF}});
         }),
         -1},
        {"no index columns", with([](Recs& r) { r[0] = res::ConfigSizes(0, 1, 3); }), 2},
        {"seven sizes", with([](Recs& r) { r[0] = res::ConfigSizes(2, 1, 7); }), 2},
        {"sizes record length", with([](Recs& r) { r[0].data.push_back(0); }), 2},
        {"column 12", with([](Recs& r) {
             r[5] = res::ConfigInks(1, "", 1, {{1, 12}});
         }),
         2},
        {"three columns", with([](Recs& r) {
             r[5] = res::ConfigInks(1, "", 3, {{1, 0, 0, 0}});
         }),
         2},
        {"more inks than columns", with([](Recs& r) {
             r[5] = res::ConfigInks(1, "", 1, {{1, 0}, {2, 0}, {3, 0}});
         }),
         2},
        {"cut short", cut, 2},
    };
    for (const Case& c : cases) {
        // A new state for each case, since a read may have filled some fields before it refuses.
        SmbIdRcInfo cfg = v1State();
        EXPECT_EQ(read_config_rc(&cfg, c.bytes.data(), c.bytes.size()), c.expected) << c.name;
    }
}

// Version 2 names, for each colour and size, up to k positions in the job's index values, and the
// reader averages those in use. An entry of 255 marks an unused place, and a size without any used
// place gets 0.
TEST(CalibConfig, Version2AveragesTheUsedIndexValues) {
    SmbIdRcInfo cfg = v1State();
    cfg.tag_num = 4;
    const int32_t vals[4] = {10, 21, 30, 40};
    std::memcpy(cfg.tag_val, vals, sizeof vals);
    // This row belongs to output type 5 and comes first, so the reader has to pass over it to
    // reach the matching one.
    res::ConfigV2Mode other{5, 2, 255, 255, 0, 0, {}};
    // The row matches because MW1 has number 3 in the mode list; the 255 in the next field matches
    // although the ink set IS has number 5. The 12 is four colours times three sizes, and with two
    // places each that makes 24 indices.
    res::ConfigV2Mode mode{1, 2, 3, 255, 12, 2, std::vector<uint8_t>(24, 255)};
    mode.indices[0] = 0, mode.indices[1] = 1; // colour 0 level 0: (1 + 10 + 21) / 2
    mode.indices[2] = 3;                      // colour 0 level 1: (1 + 40) / 1
    const Bytes r = res::WriteConfigV2({{"MW0", 1}, {"MW1", 3}}, {{"IS", 5}}, {other, mode});
    ASSERT_EQ(read_config_rc(&cfg, r.data(), r.size()), 0);
    EXPECT_EQ(cfg.version, 2);
    EXPECT_EQ(cfg.ink_num, 4);
    EXPECT_EQ(cfg.sizes, 3);
    EXPECT_EQ(cfg.variants, 1);
    EXPECT_EQ(cfg.ink_code[0], 0); // the configuration's own colour order
    EXPECT_EQ(cfg.ink_code[3], 3);
    EXPECT_EQ(cfg.index[0][0][0], 16);
    EXPECT_EQ(cfg.index[0][0][1], 41);
    EXPECT_EQ(cfg.index[0][0][2], 0); // no index used
    // 254 is the answer for a name that is not in the list, distinct from the 255 that a mode row
    // uses to match whatever number it meets.
    EXPECT_EQ(read_config_rc_ver2_get_no(r.data(), r.size(), 32, "MW2"), 254);

    struct Case {
        const char* name;
        int32_t out_bits;
        uint8_t sum;
        uint8_t k;
        uint8_t index;
        int expected;
    };
    // The job has four tag values, so index 4 is the first one out of range. A level sum of 11
    // contradicts four colours times three sizes. A missing row or k = 0 gives -1, meaning no
    // calibration, and not an error.
    const Case cases[] = {{"no mode row", 1, 12, 2, 0, -1},
                          {"level sum", 2, 11, 2, 0, 2},
                          {"no columns", 2, 12, 0, 0, -1},
                          {"index beyond the tag values", 2, 12, 2, 4, 2}};
    for (const Case& c : cases) {
        SmbIdRcInfo s = v1State();
        s.tag_num = 4;
        s.out_bits = c.out_bits;
        res::ConfigV2Mode m{1, 2, 255, 255, c.sum, c.k, std::vector<uint8_t>(24, c.index)};
        const Bytes b = res::WriteConfigV2({{"MW1", 3}}, {}, {m});
        EXPECT_EQ(read_config_rc(&s, b.data(), b.size()), c.expected) << c.name;
    }
}

std::array<uint16_t, 256> filled(uint16_t v) {
    std::array<uint16_t, 256> t{};
    t.fill(v);
    return t;
}

// A stored weight v stands for 0.5 + v / 256, so 0 reads as 0.5 and 256 as 1.5. Form 0 carries a
// full table per size, form 1 a line of two points per size; x is kept as it is and y is converted
// like a weight.
TEST(CalibRate, ReadsTablesAndLines) {
    auto rate = std::make_unique<RateData>();
    const Bytes t = res::WriteRateResource(0, 2, {{7, {filled(256), filled(0)}, {}}});
    ASSERT_EQ(read_rate_resource(rate.get(), t.data(), t.size()), 0);
    EXPECT_EQ(rate->code[0], 7);
    EXPECT_DOUBLE_EQ(rate->table[0][0][9], 1.5);
    EXPECT_DOUBLE_EQ(rate->table[0][1][9], 0.5);
    const Bytes l = res::WriteRateResource(1, 1, {{3, {}, {{{0, 0, 100, 256}}}}});
    ASSERT_EQ(read_rate_resource(rate.get(), l.data(), l.size()), 0);
    EXPECT_EQ(rate->line[0][0].x1, 100);
    EXPECT_DOUBLE_EQ(rate->line[0][0].y1, 1.5);

    Bytes bad_tag = t;
    bad_tag[7] = 0;
    Bytes bad_word = t;
    bad_word[16] = 3;
    Bytes bad_form = t;
    bad_form[20] = 2;
    Bytes many = t;
    many[18] = 13;
    // Both points lie at x = 5, so no slope can be formed between them. This gets its own result,
    // 2, while the wrong form, entry count or length gives 1 and a wrong tag 3.
    const Bytes flat_line = res::WriteRateResource(1, 1, {{3, {}, {{{5, 0, 5, 256}}}}});
    const Bytes cut(t.begin(), t.end() - 1);
    struct Case {
        const char* name;
        // A reference, so the byte vectors must outlive the case table; here they are all locals
        // of the same test.
        const Bytes& bytes;
        int expected;
    };
    const Case cases[] = {{"tag", bad_tag, 3},       {"format word", bad_word, 1},
                          {"form", bad_form, 1},     {"13 entries", many, 1},
                          {"x0 = x1", flat_line, 2}, {"cut short", cut, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(read_rate_resource(rate.get(), c.bytes.data(), c.bytes.size()), c.expected)
            << c.name;
    }
}

// --- The colour engine's pull through the real stage --------------------------------------

class CalibPullTest : public CmEngineTest {
protected:
    // The base set-up runs first so that the stage and the dot depth chosen here stand. Two bits
    // per dot must agree with out_bit in the row that resources() writes, and with out_bits in the
    // configuration.
    void SetUp() override {
        CmEngineTest::SetUp();
        m_stage = DotSizeStage(); // the engine's own dot-size stage
        m_ht.word[kHtBitsPerDot] = 2;
    }

    // Resource set: LUT-ID text with calibration id 40, main LUT, dot sizes 2500.
    std::map<int32_t, Bytes> resources() {
        res::LutIdText t = oneRowText();
        t.rows[0].out_bit = 2;
        // Resource 40 is requested under this number. The name MW1 below is what the configuration
        // looks up in its modes.
        t.rows[0].calib_id = 40;
        t.rows[0].micro = "MW1";
        const std::string s = res::WriteLutIdText(t);
        std::map<int32_t, Bytes> r;
        r[0] = {s.begin(), s.end()};
        r[2001] = res::WriteLut2(identityLut2());
        r[2500] = res::WriteSmbV3(res::RampTable({1, 2, 3}, {1, 2, 3}), 16, 4, 0);
        return r;
    }
    // The block belongs to the engine's LUT, so the pointer is of no use after TearDown() has
    // deleted the engine.
    SmbTotalInfo* smb() { return reinterpret_cast<SmbTotalInfo*>(OrgCmGetLut(m_cm)->smb_info); }

    // Option tag 514: a byte, the value count + 1, a byte, the values.
    void indexTag(std::vector<uint8_t> values) {
        // Six values give the bytes 0, 7, 0 and then the values. The count is a single byte and
        // would wrap to 0 at 255 values.
        std::vector<uint8_t> d{0, uint8_t(values.size() + 1), 0};
        d.insert(d.end(), values.begin(), values.end());
        m_options.addBytes(kTagDotSizeIndex, d);
    }
};

TEST_F(CalibPullTest, WithoutCalibrationTheDotSizeStepEndsThePull) {
    create();
    std::vector<int32_t> asked;
    ASSERT_EQ(pull(resources(), &asked), 0);
    EXPECT_EQ(asked, (std::vector<int32_t>{0, 2001, 2500, -1})); // no ink IDs mounted
    EXPECT_EQ(OrgCmGetLut(m_cm)->calib_applied, 0);
    EXPECT_EQ(smb()->cc_num, 4);
    EXPECT_EQ(smb()->cc2smb[2].level_code[9], 9 * 256);
}

TEST_F(CalibPullTest, CalibrationRecordInTheJobIsMergedAtOnce) {
    std::array<uint16_t, 256> half{};
    for (int L = 0; L < 256; ++L) {
        half[size_t(L)] = uint16_t(L * 16 + 8);
    }
    m_options.addBytes(kTagCalibRecord, res::WriteCalibRecord({{3, half}}));
    create();
    std::vector<int32_t> asked;
    ASSERT_EQ(pull(resources(), &asked), 0);
    // The record is merged within the step that reads 2500, so the list of requests is the same as
    // without calibration: neither 991 nor 40 is asked for.
    EXPECT_EQ(asked, (std::vector<int32_t>{0, 2001, 2500, -1}));
    EXPECT_EQ(OrgCmGetLut(m_cm)->calib_applied, 1);
    EXPECT_EQ(GetCC2SmbInfo(smb(), 3)->level_code[10], 10 * 256 + 128);
    EXPECT_EQ(GetCC2SmbInfo(smb(), 1)->level_code[10], 10 * 256);
}

// Version 300 is refused by the reader. With the stage's default setting the pull still succeeds,
// and calib_applied is the one sign checked here that no calibration took place.
TEST_F(CalibPullTest, RefusedRecordLeavesTheJobUncalibrated) {
    m_options.addBytes(kTagCalibRecord,
                       res::WriteCalibRecord({{3, res::IdentityCalibTable()}}, 300));
    create();
    ASSERT_EQ(pull(resources(), nullptr), 0);
    EXPECT_EQ(OrgCmGetLut(m_cm)->calib_applied, 0);
}

// With the stage's option a refused record fails the step instead; an accepted one is merged
// either way.
TEST_F(CalibPullTest, RefusedRecordFailsTheStepWhenTheStageSaysSo) {
    struct Case {
        const char* name;
        uint32_t version;
        bool fails;
        int expected;
        int32_t applied;
    };
    const Case cases[] = {
        {"refused, option off", 300, false, 0, 0},
        {"refused, option on", 300, true, kStatusCalibRefused, 0},
        {"accepted, option on", 400, true, 0, 1},
    };
    for (const Case& c : cases) {
        SetUp();
        m_stage = DotSizeStage();
        m_stage.refused_record_fails = c.fails;
        // Without new options the record of the previous case would still be in the job beside the
        // one added next.
        m_options = Options{};
        m_options.addBytes(kTagCalibRecord,
                           res::WriteCalibRecord({{3, res::IdentityCalibTable()}}, c.version));
        create();
        EXPECT_EQ(pull(resources(), nullptr), c.expected) << c.name;
        EXPECT_EQ(OrgCmGetLut(m_cm)->calib_applied, c.applied) << c.name;
    }
}

// Index data for A = 2 columns, B = 1 variant, C = 3 sizes: value (m * 1 + 0) * 2 + c.
const std::vector<uint8_t> kIndexValues = {10, 20, 11, 21, 12, 22};

std::map<int32_t, Bytes> withCalibration(std::map<int32_t, Bytes> r, Bytes config, Bytes rate) {
    r[991] = std::move(config);
    r[40] = std::move(rate); // the row's calibration id as it stands
    return r;
}

// Index data without a record makes the stage ask for two more resources, first the configuration
// and then the rates, before the pull ends. Once the rates are merged, the intermediate state in
// m_cm->calib has been released.
TEST_F(CalibPullTest, IndexDataRunsConfigurationAndRateThroughTheRealStage) {
    indexTag(kIndexValues);
    create();
    // Cyan weighs 1.5 at every index (stored 256), black 1.0 (stored 128).
    const Bytes rate = res::WriteRateResource(0, 3,
                                              {{1, {filled(256), filled(256), filled(256)}, {}},
                                               {0, {filled(128), filled(128), filled(128)}, {}}});
    std::vector<int32_t> asked;
    ASSERT_EQ(pull(withCalibration(resources(), res::WriteConfigV1(v1Records()), rate), &asked), 0);
    EXPECT_EQ(asked, (std::vector<int32_t>{0, 2001, 2500, 991, 40, -1}));
    EXPECT_EQ(OrgCmGetLut(m_cm)->calib_applied, 1);
    EXPECT_EQ(m_cm->calib, nullptr);
    // The ink amount is proportional to the level, so 1.5 times the amount lies at 1.5 times
    // the level: level code 384 L, up to the last row.
    const CC2SmbData* cyan = GetCC2SmbInfo(smb(), 1);
    for (int L : {0, 1, 2, 101, 169}) {
        EXPECT_EQ(cyan->level_code[L], 384 * L) << L;
    }
    // 384 x 170 is exactly 65280, the last row. Higher levels would pass it and are held there.
    EXPECT_EQ(cyan->level_code[170], 65280);
    EXPECT_EQ(cyan->level_code[255], 65280);
    for (int L : {0, 1, 128, 255}) {
        EXPECT_EQ(GetCC2SmbInfo(smb(), 0)->level_code[L], L * 256) << L; // weight 1: unchanged
        EXPECT_EQ(GetCC2SmbInfo(smb(), 2)->level_code[L], L * 256) << L; // not configured
    }
}

// Rate lines: the multiplier read off the line at the index value is held to 0.5 .. 383/256, and
// the inverse lookup turns it into level codes of multiplier x 256 x L, 65280 once past the top.
TEST_F(CalibPullTest, RateLinesClampTheirMultipliers) {
    using Line = std::array<uint16_t, 4>; // x0, y0, x1, y1; y stored as (y - 0.5) x 256
    struct Case {
        const char* name;
        Line line;
        int32_t per_level; // level code of level L, 256ths
    };
    const Case cases[] = {
        {"falling line, far below 0.5", {0, 256, 1, 128}, 128},
        {"rising line, far above the top", {0, 0, 1, 256}, 383},
        {"flat line at 1.25", {0, 192, 1, 192}, 320},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        m_options = Options{};
        indexTag(kIndexValues);
        create();
        const Bytes rate = res::WriteRateResource(1, 3, {{1, {}, {c.line, c.line, c.line}}});
        const auto all = withCalibration(resources(), res::WriteConfigV1(v1Records()), rate);
        ASSERT_EQ(pull(all, nullptr), 0);
        EXPECT_EQ(OrgCmGetLut(m_cm)->calib_applied, 1);
        const CC2SmbData* cyan = GetCC2SmbInfo(smb(), 1);
        // Levels 170 and 171 lie on both sides of the limit for the rising line: 383 x 170 = 65110
        // still fits, 383 x 171 = 65493 is held to 65280.
        for (int32_t L : {0, 1, 100, 170, 171, 255}) {
            EXPECT_EQ(cyan->level_code[L], std::min(c.per_level * L, 65280)) << L;
        }
        // Each case needs a new engine. GoogleTest calls TearDown() once more after the loop, so
        // it has to cope with an engine that is already gone.
        TearDown();
    }
}

TEST_F(CalibPullTest, CalibrationEndsEarlyOrFails) {
    const Bytes rate =
        res::WriteRateResource(0, 3, {{1, {filled(256), filled(256), filled(256)}, {}}});
    const Bytes flat_line = res::WriteRateResource(1, 1, {{1, {}, {{{5, 0, 5, 256}}}}});
    std::vector<res::ConfigRecord> no_cal = v1Records();
    no_cal[6] = res::ConfigModes({{"MW1", 0xFF}});
    struct Case {
        const char* name;
        std::vector<uint8_t> values;
        Bytes config;
        Bytes rate;
        int expected;
        std::vector<int32_t> asked;
    };
    // The requests show how far the job came. Index values that are all 0 stop before 991 is asked
    // for and count as success, as does a mode without calibration. Three values against a
    // configuration for six fail on 991, and the unusable line fails on 40. After a failure the
    // closing -1 is missing.
    const Case cases[] = {
        {"all index values 0",
         {0, 0, 0, 0, 0, 0},
         res::WriteConfigV1(v1Records()),
         rate,
         0,
         {0, 2001, 2500, -1}},
        {"index count unlike the configuration",
         {1, 2, 3},
         res::WriteConfigV1(v1Records()),
         rate,
         kStatusBadResource,
         {0, 2001, 2500, 991}},
        {"configuration says no calibration",
         kIndexValues,
         res::WriteConfigV1(no_cal),
         rate,
         0,
         {0, 2001, 2500, 991, -1}},
        {"rate line with x0 = x1",
         kIndexValues,
         res::WriteConfigV1(v1Records()),
         flat_line,
         kStatusBadResource,
         {0, 2001, 2500, 991, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        m_options = Options{};
        indexTag(c.values);
        create();
        std::vector<int32_t> asked;
        EXPECT_EQ(pull(withCalibration(resources(), c.config, c.rate), &asked), c.expected);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(OrgCmGetLut(m_cm)->calib_applied, 0);
        // Five requests mean that 991 was followed either by the closing -1 or by 40.
        if (c.asked.size() > 4) { // a calibration resource was consumed: its state is gone
            EXPECT_EQ(m_cm->calib, nullptr);
        }
        TearDown(); // deletes the engine: a failed step must not leave a second release
    }
}

} // namespace
} // namespace hl::genB::test
