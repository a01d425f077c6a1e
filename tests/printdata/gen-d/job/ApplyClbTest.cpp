#include "gen-d/job/ApplyClb.h"

#include "GenDJobFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace hl::genD;

namespace {

using test::Flat;
using test::Record;
using test::RecordForm;
using test::Table;

// A row of 16 pixels of eight channels, channel `c` at `byte`, the others 0 (their ink amount
// is 0 in channels 0 to 3 and 255 in channels 4 to 7, none of which moves a phase).
std::vector<uint8_t> Row(uint32_t c, uint8_t byte, size_t pixels = 16) {
    std::vector<uint8_t> row(pixels * 8, 0);
    for (size_t k = 0; k < pixels; ++k) {
        row[k * 8 + c] = byte;
    }
    return row;
}

// One channel's 16 pixels after the curve, row 0: a table of 16 n gives n in every phase; one
// of 16 n + 8 gives n + 1 where the column's threshold is 8 or less. The expected runs are read
// off the threshold sequence by hand (ink position 0 starts at phase 0, position 5 at phase 5).
TEST(ApplyClbTest, CurveValuesAcrossAllSixteenPhases) {
    struct Case {
        uint32_t channel;
        uint16_t tableValue;
        std::array<uint8_t, 16> level; // the ink amount each pixel gets
    };
    const Case cases[] = {
        {0, 16 * 20, {20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20}},
        {0, 16 * 20 + 8, {21, 21, 20, 21, 21, 20, 20, 20, 20, 20, 21, 20, 21, 21, 21, 20}},
        // Inverted channel: the byte is 255 minus the amount, in and out.
        {5, 16 * 40 + 8, {40, 41, 40, 40, 40, 40, 40, 40, 41, 41, 41, 40, 41, 41, 41, 41}},
        {5, 16 * 40, {40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40}},
    };
    for (const Case& c : cases) {
        CApplyClbTiff clb;
        ASSERT_EQ(clb.ReadClbData(Record({}, {Flat(c.tableValue)})), kPdOk);
        EXPECT_EQ(clb.Steps(), 256u);
        EXPECT_EQ(clb.InkNum(), 8u);
        const bool inverted = c.channel >= 4;
        const uint8_t amount = 100;
        std::vector<uint8_t> row = Row(c.channel, inverted ? 255 - amount : amount);
        if (inverted) {
            for (size_t k = 0; k < 16; ++k) {
                for (uint32_t ch = 4; ch < 8; ++ch) {
                    row[k * 8 + ch] = ch == c.channel ? row[k * 8 + ch] : 255;
                }
            }
        }
        ASSERT_EQ(clb.ApplyData(row.data(), 0, row.size(), 8), kPdOk);
        for (size_t k = 0; k < 16; ++k) {
            const uint8_t want = inverted ? 255 - c.level[k] : c.level[k];
            EXPECT_EQ(row[k * 8 + c.channel], want)
                << "channel " << c.channel << " table " << c.tableValue << " pixel " << k;
        }
    }
}

// Through the row filter, which counts the rows: ink position 0 starts row r at phase
// (3 r) mod 16, so rows 0, 1, 5 and 6 start at phases 0, 3, 15 and 2 (thresholds 1, 8, 11, 10).
TEST(ApplyClbTest, EachRowStartsItsPhaseThreeFurther) {
    struct Case {
        uint16_t fraction;                // sixteenths above the level
        std::array<bool, 4> up;           // rows 0, 1, 5, 6: the pixel rounded up
    };
    const Case cases[] = {
        {8, {true, true, false, false}},
        {10, {true, true, false, true}},
        {0, {false, false, false, false}},
        {11, {true, true, true, true}},
    };
    for (const Case& c : cases) {
        CApplyClbTiff clb;
        ASSERT_EQ(clb.ReadClbData(Record({}, {Flat(uint16_t(16 * 30 + c.fraction))})), kPdOk);
        CDataModifyApplyClb filter(1, 8, 8, clb);
        const uint32_t rows[] = {0, 1, 5, 6};
        size_t checked = 0;
        for (uint32_t r = 0; r <= 6; ++r) {
            std::vector<uint8_t> row = Row(0, 50, 1);
            for (uint32_t ch = 4; ch < 8; ++ch) {
                row[ch] = 255;
            }
            ASSERT_EQ(filter.Modify(row.data()), kPdOk);
            if (checked < 4 && rows[checked] == r) {
                EXPECT_EQ(row[0], c.up[checked] ? 31 : 30) << "fraction " << c.fraction << " row " << r;
                ++checked;
            }
        }
    }
}

TEST(ApplyClbTest, NoInkStaysWhateverTheCurve) {
    CApplyClbTiff clb;
    ASSERT_EQ(clb.ReadClbData(Record({}, {Flat(16 * 77)})), kPdOk);
    std::vector<uint8_t> row(4 * 8);
    for (size_t k = 0; k < 4; ++k) {
        for (uint32_t c = 0; c < 8; ++c) {
            row[k * 8 + c] = c < 4 ? 0 : 255;
        }
    }
    const std::vector<uint8_t> before = row;
    ASSERT_EQ(clb.ApplyData(row.data(), 3, row.size(), 8), kPdOk);
    EXPECT_EQ(row, before);
}

TEST(ApplyClbTest, RefusedRecordsAndInks) {
    struct Case {
        const char* what;
        RecordForm form;
        PdCode read;  // ReadClbData
        PdCode apply; // ApplyData of a row, when the record was read
    };
    RecordForm v300;
    v300.version = 300;
    RecordForm v0;
    v0.version = 0;
    RecordForm steps512;
    steps512.steps = 512;
    RecordForm type11;
    type11.type = 11;
    RecordForm small;
    small.sizeDelta = -400; // 4608 - 400 is below 8 x 512 + 128
    RecordForm outside;
    outside.tableOffsetShift = 2; // the last table runs 2 bytes past the record
    RecordForm noLightLight;
    noLightLight.inkCodes = {1, 2, 3, 0, 4, 5, 7, 9};
    RecordForm ninth; // light-light black at position 8, which the sequence has no column for
    ninth.inkCodes = {1, 2, 3, 0, 4, 5, 7, 9, 11};
    RecordForm tooMany;
    tooMany.inkCodes.assign(17, 1);
    const Case cases[] = {
        {"version 400", {}, kPdOk, kPdOk},
        {"version 0", v0, kPdOk, kPdOk},
        {"version 300", v300, kPdMissingResource, kPdOk},
        {"512 steps", steps512, kPdMissingResource, kPdOk},
        {"type 11", type11, kPdMissingResource, kPdOk},
        {"size word too small", small, kPdMissingResource, kPdOk},
        {"table outside", outside, kPdMissingResource, kPdOk},
        {"17 inks", tooMany, kPdMissingResource, kPdOk},
        {"an ink missing", noLightLight, kPdOk, kPdMissingResource},
        {"an ink at position 8", ninth, kPdOk, kPdMissingResource},
    };
    for (const Case& c : cases) {
        CApplyClbTiff clb;
        ASSERT_EQ(clb.ReadClbData(Record(c.form, {Flat(16 * 3)})), c.read) << c.what;
        if (c.read != kPdOk) {
            continue;
        }
        std::vector<uint8_t> row = Row(7, 200);
        EXPECT_EQ(clb.ApplyData(row.data(), 0, row.size(), 8), c.apply) << c.what;
    }
    CApplyClbTiff clb;
    const std::vector<uint8_t> whole = Record({}, {Flat(0)});
    EXPECT_EQ(clb.ReadClbData(std::span(whole).first(509)), kPdMissingResource) << "short";
}

} // namespace
