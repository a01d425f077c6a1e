/*
 * Runs the print-mode and header table readers, the row lookups, the compiled model table and the
 * print-size estimate against small known inputs. The reader tests write an ini text into a
 * scratch folder, build a table from it and compare single fields, so a shifted column shows up as
 * a wrong value. The lookup tests skip the file and search rows built in memory or the compiled
 * table with a key. Failures are told apart by code: kPdMissingResource when there is no file to
 * read, kPdInvalid when the content is refused or no row fits.
 */
#include "frontend-a/settings/PrintSettings.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <utility>

namespace hl::frontA {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;
using Pair = std::pair<int16_t, int16_t>;
// std::make_pair(720, 720) would give a pair of int; going through int16_t parameters yields the
// same type as the pairs built from the row fields.
constexpr Pair P(int16_t a, int16_t b) { return {a, b}; }

// The fixture object is new for each test, so a file written by one test is not there for the
// next; the missing-file test relies on this.
class PrintSettingsTest : public ::testing::Test {
protected:
    // Uses one fixed name, so a second call in the same test replaces the first text. The stream
    // is a temporary that is flushed and closed at the end of its statement, before the path is
    // returned. Binary mode keeps CR LF as written.
    fs::path write(const std::string& text) {
        const fs::path path = m_dir / "PrintSettings.ini";
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    ScratchDir m_dir{"hl-printsettings"};
};

// An authored file of the layout: two print modes and two headers.
constexpr const char* kAuthored =
    "; print settings\r\n"
    "[PrintMode]\r\n"
    "Num=3\r\n"
    "Table1=2, 0, 144, 1440, 720, 1, 0, 3, 1, 2, 18, -1, 0\r\n"
    "Table2=2, 1, 145, 1440, 720, 1, 0, 3, 1, 2, 18, 1, 4\r\n"
    "Table3=1,2,3,4,5,6,7,8,9,10,11,12,13,14\r\n"
    "[PrintHeader]\r\n"
    "Num=2\r\n"
    "Table1=2 1 5 6 7 8 0 120 0 0 0 9 0 10 0 0 2 300\r\n"
    "Table2=12,3,5,6,7,8,0,120,0,0,0,9,0,10,0,0,12,-2\r\n";

// Both readers take their own section from the same file, although each section has keys named Num
// and Table1. The header rows also show that blanks and commas both separate numbers.
TEST_F(PrintSettingsTest, RowsOfAnAuthoredFile) {
    const fs::path file = write(kAuthored);
    std::vector<PRINT_MODE> modes;
    ASSERT_EQ(CreatePrintModeTable(file, modes), kPdOk);
    ASSERT_EQ(modes.size(), 3u);
    EXPECT_EQ(modes[0].media_type, 144);
    EXPECT_EQ(modes[0].dot_size, 118); // the file's number plus 100
    EXPECT_EQ(modes[0].super_mode, -1);
    // 1 to 13 (a 14th number is ignored): dot_size 111, super_mode 12, mw_option 13.
    const PRINT_MODE& r = modes[2];
    EXPECT_EQ(std::make_tuple(r.media_id, r.ink_mode, r.media_type, r.h_res, r.v_res, r.cm_option,
                              r.color_mode, r.ht_type, r.ht_sub_type, r.output_bit, r.dot_size,
                              r.super_mode, r.mw_option),
              std::make_tuple(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 111, 12, 13));

    std::vector<PRINT_HEADER> headers;
    ASSERT_EQ(CreatePrintHeaderTable(file, headers), kPdOk);
    ASSERT_EQ(headers.size(), 2u);
    // Counting from 1, the header fields checked here are numbers 3, 8, 12, 14, 17 and 18 of the
    // row; 18 numbers make a complete row.
    EXPECT_EQ(headers[0].gap, 5);
    EXPECT_EQ(headers[0].top_margin, 120);
    EXPECT_EQ(headers[0].paper_feed_offset, 9);
    EXPECT_EQ(headers[0].dp_value, 10);
    EXPECT_EQ(headers[0].ph_value, 2);
    EXPECT_EQ(headers[0].dr_pass, 300);
    EXPECT_EQ(headers[1].dr_pass, -2);
}

// Each text has one section only, so the other reader finds no Num and refuses as well; that is
// why both columns expect kPdInvalid. A mode row needs 13 numbers and a header row 18, and the
// short rows have one fewer. Num=65536 is 0x10000, which leaves 0 in 16 bits and is refused like
// Num=0.
TEST_F(PrintSettingsTest, RefusedTables) {
    struct Case {
        const char* name;
        std::string text;
        PdCode mode;
        PdCode header;
    } cases[] = {
        {"short mode row", "[PrintMode]\nNum=1\nTable1=1,2,3,4,5,6,7,8,9,10,11,12\n", kPdInvalid,
         kPdInvalid},
        {"short header row (17)", "[PrintHeader]\nNum=1\nTable1=1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17\n",
         kPdInvalid, kPdInvalid},
        {"Num 0 with rows", "[PrintMode]\nNum=0\nTable1=1,2,3,4,5,6,7,8,9,10,11,12,13\n", kPdInvalid,
         kPdInvalid},
        {"Num 65536 is 0", "[PrintMode]\nNum=65536\nTable1=1,2,3,4,5,6,7,8,9,10,11,12,13\n",
         kPdInvalid, kPdInvalid},
        {"Num not a number", "[PrintMode]\nNum=x\n", kPdInvalid, kPdInvalid},
        {"row missing", "[PrintMode]\nNum=2\nTable1=1,2,3,4,5,6,7,8,9,10,11,12,13\n", kPdInvalid,
         kPdInvalid},
        {"row without numbers", "[PrintMode]\nNum=1\nTable1=, ,\n", kPdInvalid, kPdInvalid},
    };
    for (const Case& c : cases) {
        const fs::path file = write(c.text);
        // Starts with two rows, so an empty vector afterwards proves that the reader cleared it
        // and did not merely leave it alone.
        std::vector<PRINT_MODE> modes(2);
        EXPECT_EQ(CreatePrintModeTable(file, modes), c.mode) << c.name;
        EXPECT_TRUE(modes.empty()) << c.name; // a refused table is not kept
        std::vector<PRINT_HEADER> headers(2);
        EXPECT_EQ(CreatePrintHeaderTable(file, headers), c.header) << c.name;
        EXPECT_TRUE(headers.empty()) << c.name;
    }
}

TEST_F(PrintSettingsTest, MissingFileIsMissingResource) {
    std::vector<PRINT_MODE> modes;
    EXPECT_EQ(CreatePrintModeTable(m_dir / "PrintSettings.ini", modes), kPdMissingResource);
    std::vector<PRINT_HEADER> headers;
    EXPECT_EQ(CreatePrintHeaderTable(m_dir / "PrintSettings.ini", headers), kPdMissingResource);
    // The path exists here but names a folder, which is reported in the same way as a missing
    // file.
    EXPECT_EQ(CreatePrintModeTable(m_dir.path(), modes), kPdMissingResource); // a folder
}

TEST_F(PrintSettingsTest, TokensThatAreNotNumbersAreSkipped) {
    // Fourteen tokens but thirteen numbers: x takes up no column, so the 2 after it lands in
    // ink_mode and the row is still complete.
    const fs::path file = write("[PrintMode]\nNum=1\nTable1=1, x, 2,3,4,5,6,7,8,9,10,11,12,13\n");
    std::vector<PRINT_MODE> modes;
    ASSERT_EQ(CreatePrintModeTable(file, modes), kPdOk);
    EXPECT_EQ(modes[0].ink_mode, 2);
    EXPECT_EQ(modes[0].mw_option, 13);
}

TEST_F(PrintSettingsTest, NumbersAreTruncatedToTheirFields) {
    // 65538 is 65536 + 2, so 16 bits keep 2. The last two fields keep 8 signed bits: 255 becomes
    // -1, and 384 is 256 + 128, which leaves 128 and reads as -128.
    const fs::path file = write("[PrintMode]\nNum=1\nTable1=65538,0,0,0,0,0,0,0,0,0,0,255,384\n");
    std::vector<PRINT_MODE> modes;
    ASSERT_EQ(CreatePrintModeTable(file, modes), kPdOk);
    EXPECT_EQ(modes[0].media_id, 2);
    EXPECT_EQ(modes[0].super_mode, -1);
    EXPECT_EQ(modes[0].mw_option, -128);
}

// A super_mode of 1 limits a row to keys with superMode set, while the rows with -1 also serve a
// key without it. The row order matters: two rows fit the first key and the earlier one is taken.
TEST(PrintModeLookup, FileFormMatchesSuperModeAndTakesTheFirstRow) {
    const PRINT_MODE any{2, 0, 144, 1440, 720, 0, 0, 0, 0, 2, 118, -1, 0};
    PRINT_MODE onlySuper = any;
    onlySuper.super_mode = 1;
    onlySuper.media_type = 200;
    PRINT_MODE second = any;
    second.media_type = 150;
    const std::vector<PRINT_MODE> table = {onlySuper, any, second};
    PRINT_MODE selected;
    // The key holds media, ink mode, horizontal and vertical resolution, paper path and superMode,
    // in that order.
    PrintKey key{2, 0, 1440, 720, 1, false};
    ASSERT_EQ(GetPrintMode(table, key, selected), kPdOk);
    EXPECT_EQ(selected.media_type, 144); // the super row is passed, the first other wins
    key.superMode = true;
    ASSERT_EQ(GetPrintMode(table, key, selected), kPdOk);
    EXPECT_EQ(selected.media_type, 200);
    // No row has ink mode 1, so the file form, unlike the compiled one, refuses the key.
    key.inkMode = 1;
    EXPECT_EQ(GetPrintMode(table, key, selected), kPdInvalid);
    EXPECT_EQ(GetPrintMode(std::span<const PRINT_MODE>{}, key, selected), kPdInvalid);
}

// The two rows share a media id and differ in paper path, so only the path can decide between
// them. Path 2 lies between the stored 1 and 3 and finds nothing, as the match is exact.
TEST(PrintModeLookup, HeaderByMediaAndPaperPath) {
    PRINT_HEADER a{};
    a.media_id = 2;
    a.paper_path = 1;
    a.gap = 5;
    PRINT_HEADER b = a;
    b.paper_path = 3;
    b.gap = 6;
    const std::vector<PRINT_HEADER> table = {a, b};
    PRINT_HEADER selected;
    EXPECT_EQ(GetPrintHeader(table, {2, 0, 720, 720, 3, false}, selected), kPdOk);
    EXPECT_EQ(selected.gap, 6);
    EXPECT_EQ(GetPrintHeader(table, {2, 0, 720, 720, 2, false}, selected), kPdInvalid);
    EXPECT_EQ(GetPrintHeader({}, {2, 0, 720, 720, 1, false}, selected), kPdInvalid);
}

TEST(PrintDefo, EightyOneRowsOfTheModelTable) {
    const auto defo = PrintDefo();
    ASSERT_EQ(defo.size(), 81u);
    std::set<std::pair<int16_t, std::pair<int16_t, int16_t>>> keys;
    // The resolution alone fixes output_bit and dot_size: there are three allowed combinations,
    // and a row with another resolution fails in the last branch.
    for (const PRINT_MODE_C& row : defo) {
        EXPECT_EQ(row.fifth, 9);
        const auto res = std::make_pair(row.h_res, row.v_res);
        if (res == P(720, 720)) {
            EXPECT_EQ(std::make_pair(row.output_bit, row.dot_size), P(2, 116));
        } else if (res == P(1440, 720)) {
            EXPECT_EQ(std::make_pair(row.output_bit, row.dot_size), P(2, 118));
        } else {
            EXPECT_EQ(res, P(2880, 1440));
            EXPECT_EQ(std::make_pair(row.output_bit, row.dot_size), P(1, 105));
        }
        // insert reports false for a key that is already present, so a second row with the same
        // media and resolution fails here.
        EXPECT_TRUE(keys.insert({row.media_id, res}).second) << row.media_id;
    }
    // First rows and the groups' boundaries in table order.
    EXPECT_EQ(defo[0].media_id, 2);
    EXPECT_EQ(defo[3].media_id, 12);
    EXPECT_EQ(defo[6].media_id, 38);
    EXPECT_EQ(defo[6].media_type, 124);
    EXPECT_EQ(defo[54].media_id, 56);
    EXPECT_EQ(defo[54].media_type, 173);
    EXPECT_EQ(defo[57].media_type, 171);
    // Media 10 starts at 1440 because it has no 720 x 720 row, which the first entry of the misses
    // below confirms.
    EXPECT_EQ(defo[69].media_id, 10);
    EXPECT_EQ(defo[69].h_res, 1440);
    EXPECT_EQ(defo[80].media_id, 52);
    EXPECT_EQ(defo[80].media_type, 153);

    // Keys that must find nothing. Some media lack just one resolution: 7 has a row for 1440 x
    // 720, found further down, but none for 2880 x 1440. 720 x 1440 is in no row, so swapped
    // resolutions do not match.
    struct Miss {
        uint32_t media, h, v;
    } misses[] = {{10, 720, 720}, {63, 720, 720}, {55, 720, 720}, {52, 720, 720},
                  {7, 2880, 1440}, {61, 2880, 1440}, {2, 720, 1440}, {1, 1440, 720}};
    PRINT_MODE_C selected;
    for (const Miss& m : misses) {
        EXPECT_EQ(GetPrintMode(defo, {m.media, 0, m.h, m.v, 0, false}, selected), kPdInvalid)
            << m.media;
    }
    // The ink mode takes no part in the compiled lookup.
    ASSERT_EQ(GetPrintMode(defo, {7, 5, 1440, 720, 0, false}, selected), kPdOk);
    EXPECT_EQ(selected.media_type, 107);
}

TEST(PrnSize, EstimateFromTheSizeTable) {
    // The arguments after the table are width and height in pixels, their two resolutions, then
    // the two print resolutions.
    uint32_t size = 0;
    // 720 x 360 pixels at 360 dpi printed at 1440 x 720: 2880 x 720 dots, 2 bytes, 70 %.
    ASSERT_EQ(EstimatePrnSize(PrnFileSizeSettingsFile(), 720, 360, 360, 360, 1440, 720, size), kPdOk);
    // 720 / 360 * 1440 gives 2880 dots across and 360 / 360 * 720 gives 720 down, so the expected
    // size is 2903040.
    EXPECT_EQ(size, static_cast<uint32_t>(2.0 * 2880 * 720 * 70 / 100));
    // QM09 has a row for 720 x 1440, QM10 none.
    EXPECT_EQ(EstimatePrnSize(PrnFileSizeSettingsFile(), 720, 360, 360, 360, 720, 1440, size), kPdOk);
    EXPECT_EQ(EstimatePrnSize(PrnFileSizeCompiledTable(), 720, 360, 360, 360, 720, 1440, size), kPdInvalid);
    // A width of 0, a source resolution of 0 and a table row with 0 percent are each refused, so
    // none of them yields an estimate of 0 with kPdOk.
    EXPECT_EQ(EstimatePrnSize(PrnFileSizeCompiledTable(), 0, 360, 360, 360, 720, 720, size), kPdInvalid);
    EXPECT_EQ(EstimatePrnSize(PrnFileSizeCompiledTable(), 720, 360, 0, 360, 720, 720, size), kPdInvalid);
    const PrnFileSizeRow zero[] = {{720, 720, 0}};
    EXPECT_EQ(EstimatePrnSize(zero, 720, 360, 360, 360, 720, 720, size), kPdInvalid);
    // A huge estimate saturates.
    const PrnFileSizeRow all[] = {{2880, 1440, 100}};
    // 4000000 pixels at 1 dpi become 11520000000 by 5760000000 dots. That product exceeds even 64
    // bits, so the limit has to be applied before the value is converted to an integer.
    ASSERT_EQ(EstimatePrnSize(all, 4000000, 4000000, 1, 1, 2880, 1440, size), kPdOk);
    EXPECT_EQ(size, 4294967295u);
}

} // namespace
} // namespace hl::frontA
