// Generation A's print-settings tables: the rows as the file gives them, the refusals of a table
// and the choice of the job's rows.
#include "gen-a/job/PrintSettings.h"

#include "htgen/GenAHalftoneSet.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace hl::genA {
namespace {

namespace fs = std::filesystem;

// Checks how a print-settings text becomes mode and header rows, and how one row of each is picked
// for a job. A test writes the text to a scratch folder, has CreatePrintModeTable and
// CreatePrintHeaderTable each read their own section of that one file into a vector, and compares
// fields or return codes. The choice tests go on to hand those vectors with a JobRequest to
// getPrintMode and GetPrintHeader. The two tables are read independently, so one may be refused
// while the other loads.
class GenAPrintSettingsTest : public ::testing::Test {
protected:
    // The file name is fixed, so a second call in one test aims at the same path: read the tables
    // before writing the next text, as the loop in TableRefusals does.
    fs::path write(const std::string& text) {
        const fs::path path = m_dir / "PrintSettings.ini";
        hl::test::WriteFileText(path, text);
        return path;
    }
    hl::test::ScratchDir m_dir{"hl-gena-settings"};
};

// A header section that reads, for files whose print-mode section is under test, and the same
// the other way round.
constexpr const char* kHeaders =
    "[PrintHeader]\nNum=1\nTable1=2 1 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18\n";
// Thirteen integers are the fewest a mode row may hold; TableRefusals drops the last one and
// expects a refusal. Header rows need eighteen, as kHeaders has.
constexpr const char* kModes = "[PrintMode]\nNum=1\nTable1=2,0,144,720,720,0,0,1,0,2,16,-1,0\n";

TEST_F(GenAPrintSettingsTest, RowFieldsInFileOrder) {
    // Line ends are CR LF here, and the two mode rows use different separators, commas in one and
    // spaces in the other, so both forms have to parse alike.
    const fs::path file = write(std::string("[PrintMode]\r\nNum=2\r\n"
                                            "Table1=1,2,3,4,5,6,7,8,9,10,11,12,13,14\r\n"
                                            "Table2=70000 0 0 0 0 0 0 0 0 0 65535 -1 300\r\n") +
                                "[PrintHeader]\r\nNum=1\r\n"
                                "Table1=2 1 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 65538\r\n");
    std::vector<PRINT_MODE> modes;
    ASSERT_EQ(CreatePrintModeTable(file, modes), kPdOk);
    // An assertion that stops the test, because modes[0] and modes[1] are indexed below.
    ASSERT_EQ(modes.size(), 2u);
    const PRINT_MODE& m = modes[0]; // the 14th integer is ignored; dot size = 11th + 100
    // The row counts upward from 1, so a field read from the wrong column shows up as a wrong
    // number; the eleventh value, 11, becomes 111.
    EXPECT_EQ(std::make_tuple(m.paper_id, m.ink_info, m.media_class, m.h_res, m.v_res, m.cm_sub,
                              m.color_class, m.ht_method, m.ht_sub, m.dot_bits, m.dot_size,
                              m.flag_match, m.interlace),
              std::make_tuple(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 111, 12, 13));
    // Truncated to the field: 70000 to 16 bits, 65535 + 100 kept in 16 bits, 300 to 8 bits.
    EXPECT_EQ(modes[1].paper_id, 70000 % 65536);
    // 65635 wraps to 99; a reader that clamped to the field's maximum would fail here.
    EXPECT_EQ(modes[1].dot_size, (65535 + 100) % 65536);
    // The field is signed: -1 must survive as -1, since the choice of rows uses it for "any job".
    EXPECT_EQ(modes[1].flag_match, -1);
    EXPECT_EQ(modes[1].interlace, 300 % 256);

    std::vector<PRINT_HEADER> headers;
    ASSERT_EQ(CreatePrintHeaderTable(file, headers), kPdOk);
    ASSERT_EQ(headers.size(), 1u);
    const PRINT_HEADER& h = headers[0];
    // From the third column on, a value equals its position, so the expected numbers name the
    // columns read: 3, 6, 7, 8, 12, 13, 15 and 17. The eighteenth, 65538, is cut to the field and
    // leaves 2.
    EXPECT_EQ(std::make_tuple(h.paper_id, h.paper_path, h.sn_gap, h.sn_paper_feed, h.sn_vacuum,
                              h.sn_top_margin, h.sn_feed_offset, h.sn_cutter_margin,
                              h.sn_roll_tension, h.ph_value, h.dr_pass),
              std::make_tuple(2, 1, 3, 6, 7, 8, 12, 13, 15, 17, 2));
}

TEST_F(GenAPrintSettingsTest, TableRefusals) {
    struct Case {
        const char* name;
        std::string text;
        PdCode modes;
        PdCode headers;
    };
    // Each case spoils one section and keeps the other valid, which shows that a refusal in one
    // table does not spill into the other.
    const Case cases[] = {
        {"Num 0", std::string("[PrintMode]\nNum=0\n") + kHeaders, kPdInvalid, kPdOk},
        {"no Num",
         std::string("[PrintMode]\nTable1=2,0,144,720,720,0,0,1,0,2,16,-1,0\n") + kHeaders,
         kPdInvalid, kPdOk},
        {"Num not a number", std::string("[PrintMode]\nNum=two\n") + kHeaders, kPdInvalid, kPdOk},
        {"mode row of 12",
         std::string("[PrintMode]\nNum=1\nTable1=2,0,144,720,720,0,0,1,0,2,16,-1\n") + kHeaders,
         kPdInvalid, kPdOk},
        {"mode row missing",
         std::string("[PrintMode]\nNum=2\nTable1=2,0,144,720,720,0,0,1,0,2,16,-1,0\n") + kHeaders,
         kPdInvalid, kPdOk},
        {"mode row without a number", std::string("[PrintMode]\nNum=1\nTable1=a b c\n") + kHeaders,
         kPdInvalid, kPdOk},
        {"header row of 16",
         std::string(kModes) +
             "[PrintHeader]\nNum=1\nTable1=1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n",
         kPdOk, kPdInvalid},
        {"header row of 17",
         std::string(kModes) +
             "[PrintHeader]\nNum=1\nTable1=1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17\n",
         kPdOk, kPdInvalid},
        {"no header section", std::string(kModes), kPdOk, kPdInvalid},
    };
    for (const Case& c : cases) {
        const fs::path file = write(c.text);
        // Both vectors start with three entries, so finding them empty after a refusal proves that
        // they were cleared and not merely left unfilled.
        std::vector<PRINT_MODE> modes(3);
        std::vector<PRINT_HEADER> headers(3);
        EXPECT_EQ(CreatePrintModeTable(file, modes), c.modes) << c.name;
        EXPECT_EQ(CreatePrintHeaderTable(file, headers), c.headers) << c.name;
        // A refused table leaves none.
        EXPECT_EQ(modes.empty(), c.modes != kPdOk) << c.name;
        // Comparing two booleans checks both directions: a refused table is empty and an accepted
        // one has rows.
        EXPECT_EQ(headers.empty(), c.headers != kPdOk) << c.name;
    }
    std::vector<PRINT_MODE> modes(1);
    // A file that cannot be opened has its own code, apart from kPdInvalid for a bad table, and
    // also empties the vector.
    EXPECT_EQ(CreatePrintModeTable(m_dir / "missing.ini", modes), kPdMissingResource);
    EXPECT_TRUE(modes.empty());
    std::vector<PRINT_HEADER> headers;
    // A path that exists but is no regular file gets the same code as an absent one.
    EXPECT_EQ(CreatePrintHeaderTable(m_dir.path(), headers), kPdMissingResource); // a folder
}

TEST_F(GenAPrintSettingsTest, TokensThatAreNotIntegersAreSkipped) {
    // "360, 360,x,5" gives three integers; with ten more the row reads.
    const fs::path file = write(
        std::string("[PrintMode]\nNum=1\nTable1=360, 360,x,5 1 2 3 4 5 6 7 8 9 10\n") + kHeaders);
    std::vector<PRINT_MODE> modes;
    ASSERT_EQ(CreatePrintModeTable(file, modes), kPdOk);
    // The x leaves no gap and no zero: 5 moves up into the third field and the following 1 into
    // h_res.
    EXPECT_EQ(
        std::make_tuple(modes[0].paper_id, modes[0].ink_info, modes[0].media_class, modes[0].h_res),
        std::make_tuple(360, 360, 5, 1));
}

TEST_F(GenAPrintSettingsTest, ChoiceOfTheJobsRows) {
    // The ninth integer, ht_sub, numbers the mode rows 0 to 4, so it tells which row was chosen.
    // In the header rows the third integer, sn_gap, does the same.
    const fs::path file =
        write("[PrintMode]\nNum=5\n"
              "Table1=2,0,144,1440,720,0,0,1,0,2,18,1,0\n"  // only with the selector bit
              "Table2=2,0,144,1440,720,0,0,1,1,2,18,0,0\n"  // only without it
              "Table3=2,0,144,1440,720,0,0,1,2,2,18,-1,0\n" // any job, after both
              "Table4=2,0,144,720,720,0,0,1,3,2,16,2,0\n"   // flag 2 matches no job
              "Table5=4,1,124,720,720,0,0,1,4,2,16,-1,0\n"
              "[PrintHeader]\nNum=3\n"
              "Table1=2 1 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1\n"
              "Table2=2 3 2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 2\n"
              "Table3=2 3 3 0 0 0 0 0 0 0 0 0 0 0 0 0 0 3\n");
    std::vector<PRINT_MODE> modes;
    std::vector<PRINT_HEADER> headers;
    ASSERT_EQ(CreatePrintModeTable(file, modes), kPdOk);
    ASSERT_EQ(CreatePrintHeaderTable(file, headers), kPdOk);
    struct Case {
        // Held in 32 bits so that a case can carry 1440 + 65536 = 66976, which would pass for 1440
        // if it were cut to 16 bits before the comparison.
        uint32_t media, ink, h, v, flags;
        PdCode code;
        uint16_t htSub; // of the row chosen
    };
    // The first match in file order wins. With 0x20 set, rows 1 and 3 both fit and row 1 gives 0;
    // without it row 1 is passed over and row 2 gives 1, again ahead of row 3.
    const Case cases[] = {
        {2, 0, 1440, 720, 0x20, kPdOk, 0},
        {2, 0, 1440, 720, 0, kPdOk, 1},
        {2, 0, 720, 720, 0x20, kPdInvalid, 0},
        {4, 1, 720, 720, 0, kPdOk, 4},
        {4, 0, 720, 720, 0, kPdInvalid, 0},
        {2, 0, 1440 + 65536, 720, 0, kPdInvalid, 0}, // 16-bit fields never match 65,536 or more
    };
    for (const Case& c : cases) {
        road::JobRequest r;
        r.media = c.media;
        r.inkMode = static_cast<road::InkMode>(c.ink);
        r.hRes = c.h;
        r.vRes = c.v;
        r.optionFlags = c.flags;
        PRINT_MODE chosen{};
        EXPECT_EQ(getPrintMode(modes, r, chosen), c.code) << c.media << " " << c.h;
        // The row is compared on success alone; htSub is a mere filler in the refused cases.
        if (c.code == kPdOk) {
            EXPECT_EQ(chosen.ht_sub, c.htSub) << c.media << " " << c.h;
        }
    }
    PRINT_MODE none{};
    // An empty table is refused like one without a matching row.
    EXPECT_EQ(getPrintMode({}, road::JobRequest{}, none), kPdInvalid);

    road::JobRequest r;
    r.media = 2;
    r.paperPath = static_cast<road::PaperPath>(3);
    PRINT_HEADER chosen{};
    ASSERT_EQ(GetPrintHeader(headers, r, chosen), kPdOk);
    EXPECT_EQ(chosen.sn_gap, 2); // the first of two matching rows
    r.paperPath = static_cast<road::PaperPath>(2);
    // Medium 2 has header rows for paths 1 and 3 but none for 2, so a matching medium is not
    // enough.
    EXPECT_EQ(GetPrintHeader(headers, r, chosen), kPdInvalid);
}

TEST_F(GenAPrintSettingsTest, AuthoredFileHasARowForEveryModeOfTheDefinitions) {
    const fs::path file = write(hl::res::GenAPrintSettings());
    std::vector<PRINT_MODE> modes;
    std::vector<PRINT_HEADER> headers;
    ASSERT_EQ(CreatePrintModeTable(file, modes), kPdOk);
    ASSERT_EQ(CreatePrintHeaderTable(file, headers), kPdOk);
    // The media of the QM01 to QM03 definitions at their resolutions and paper sources.
    struct Mode {
        uint32_t media, ink, h, v;
    };
    for (const Mode m : {Mode{2, 0, 720, 720},
                         {12, 0, 2880, 1440},
                         {38, 0, 1440, 720},
                         {72, 1, 2880, 1440},
                         {4, 1, 720, 720},
                         {13, 1, 1440, 720},
                         {5, 1, 2880, 1440},
                         {14, 1, 720, 720},
                         {7, 0, 720, 720},
                         {61, 1, 1440, 720}}) {
        road::JobRequest r;
        r.media = m.media;
        r.inkMode = static_cast<road::InkMode>(m.ink);
        r.hRes = m.h;
        r.vRes = m.v;
        PRINT_MODE chosen{};
        EXPECT_EQ(getPrintMode(modes, r, chosen), kPdOk) << m.media << " " << m.h;
        // The file pairs 2880 across with one-bit dots, and 720 and 1440 with two-bit dots.
        EXPECT_EQ(chosen.dot_bits, m.h == 2880 ? 1 : 2);
        // The mode does not depend on the paper path in this test, but the header does, so each
        // medium needs a header row for paths 1, 2 and 3.
        for (uint32_t path = 1; path <= 3; ++path) {
            r.paperPath = static_cast<road::PaperPath>(path);
            PRINT_HEADER header{};
            EXPECT_EQ(GetPrintHeader(headers, r, header), kPdOk) << m.media << " " << path;
        }
    }
}

} // namespace
} // namespace hl::genA
