// LUT-ID text parsing and row selection.
#include "CmTestSupport.h"

#include <string>

namespace hl::genB::test {
namespace {

class LutIdTest : public CmEngineTest {
protected:
    void SetUp() override {
        // The base set-up runs first, then create(), so the tests can change fields of m_cm before
        // they parse.
        CmEngineTest::SetUp();
        create();
    }
    int32_t parse(const std::string& s) {
        // The preset of -1 makes the later checks for 0 or a status prove that the parser wrote
        // m_err, and not that an earlier call left it there.
        m_err = -1;
        return cmGetLutID(m_cm, reinterpret_cast<const uint8_t*>(s.data()), s.size(), &m_err);
    }
    int32_t parse(const res::LutIdText& t) { return parse(res::WriteLutIdText(t)); }
    int m_err = 0;
};

std::string replaced(std::string s, const std::string& from, const std::string& to) {
    // The first occurrence is the one replaced. A pattern that is not found returns the text
    // unaltered, so an edit that stops matching shows up as a refusal test that no longer sees a
    // refusal.
    const size_t p = s.find(from);
    if (p != std::string::npos) {
        s.replace(p, from.size(), to);
    }
    return s;
}

TEST_F(LutIdTest, SelectsTheMatchingRowAndFillsBothRecords) {
    res::LutIdText t = oneRowText();
    t.rows[0].calib_id = 12;
    t.rows[0].c_mode_value = 5;
    t.rows[0].m_mode_value = 6;
    t.rows[0].micro = "MW4";
    // The second row differs in id and in horizontal resolution. It goes last on purpose: of two
    // matching rows the later wins, so getting 2001 proves that this one was rejected for its
    // resolution and not for its place.
    res::LutIdRow other = t.rows[0];
    other.lut_id = 3001;
    other.h_res = 360; // does not match
    t.rows.push_back(other);
    EXPECT_EQ(parse(t), 2001);
    EXPECT_EQ(m_err, 0);
    EXPECT_EQ(m_cm->version, 520);
    EXPECT_EQ(m_cm->lut_res, 2001);
    EXPECT_EQ(m_cm->calib_id, 12);
    EXPECT_EQ(m_cm->smb_res, 2500); // colour input: colour dot-size resource
    EXPECT_EQ(m_cm->mode_value, 5);
    EXPECT_STREQ(m_cm->micro, "MW4");
    // The row's custom group reads "3 0 5 6", a count of 3 followed by the offsets 0, 5 and 6, so
    // index 1 holds 5.
    EXPECT_EQ(m_cm->custom_offset[1], 5);
    EXPECT_EQ(m_cm->custom_count, 0);
    EXPECT_EQ(m_cm->lut->lut_id, 2001);
    EXPECT_EQ(m_cm->lut->ht_id, 7);
    EXPECT_EQ(m_cm->lut->smb_ids[0], 2500);
    EXPECT_EQ(m_cm->lut->version, 520);
    // The text has no ubec columns, and the ids then read -1.
    EXPECT_EQ(m_cm->lut->ubec_ids[0], -1);
}

TEST_F(LutIdTest, GrayInputUsesTheDefaultDocumentTypeAndMonochromeValues) {
    // Input type 0 makes the parser take the document type from the text's default line and the
    // monochrome columns: 2600 instead of 2500 for the dot sizes, and the m mode value. The row
    // must name the same default, DOC2, to match; its index in the list of document types is 2.
    m_cm->ht_info.word[kHtInputType] = 0;
    res::LutIdText t = oneRowText();
    t.default_doc = "DOC2";
    t.rows[0].doc_type = "DOC2";
    t.rows[0].m_mode_value = 6;
    EXPECT_EQ(parse(t), 2001);
    EXPECT_EQ(m_cm->doc_type, 2);
    EXPECT_EQ(m_cm->smb_res, 2600);
    EXPECT_EQ(m_cm->mode_value, 6);
}

TEST_F(LutIdTest, BlankAfterSlashesMeansVersion200) {
    // No digits follow the slashes, so the version falls back to 200, and the second line is
    // skipped. Rows run up to //END. After it come the halftone names, the media, the document
    // types and the default type, one line for each list.
    const std::string s = "// an old table\r\nnot read\r\n"
                          "1001 0 HT_DITHER PLAIN 720 720 DOC0 0\r\n"
                          "//END\r\nHT_ED HT_DITHER\r\nPLAIN\r\nDOC0\r\nDOC0\r\n";
    EXPECT_EQ(parse(s), 1001);
    EXPECT_EQ(m_cm->version, 200);
    EXPECT_EQ(m_cm->ht_id, -1); // halftone id 0 is stored as -1
    EXPECT_EQ(m_cm->src_profile_res, -1);
}

TEST_F(LutIdTest, LaterOfTwoMatchingRowsWins) {
    res::LutIdText t = oneRowText();
    // The rows are identical but for the id, so their order alone decides.
    t.rows.push_back(t.rows[0]);
    t.rows[1].lut_id = 2002;
    EXPECT_EQ(parse(t), 2002);
}

TEST_F(LutIdTest, MediaBaseNumberShiftsTheIndices) {
    // Names are numbered from the media base. With base 3, PA is 3 and PB is 4, which matches the
    // medium set here. Without the base PB is 1, so the same row stops matching until the medium
    // is set to 1 as well.
    m_cm->cmm_info.word[kCmmMediaType] = 4;
    res::LutIdText t = oneRowText();
    t.media = {"PA", "PB"};
    t.rows[0].media = "PB";
    t.media_base_present = true;
    t.media_base = 3;
    EXPECT_EQ(parse(t), 2001);
    t.media_base_present = false; // "PB" is now index 1
    EXPECT_EQ(parse(t), 0);
    EXPECT_EQ(m_err, kStatusBadResource);
    m_cm->cmm_info.word[kCmmMediaType] = 1;
    EXPECT_EQ(parse(t), 2001);
}

TEST_F(LutIdTest, CommentMarkEndsAWordAndTheRowGoesOnOnTheNextLine) {
    std::string s = res::WriteLutIdText(oneRowText());
    // The mark sits directly against the 7, so the word must end there for the halftone id to read
    // as 7. The rest of that line is dropped and the row picks up its next word, HT_DITHER, after
    // the line break.
    s = replaced(s, "2600 7 HT_DITHER", "2600 7@ a remark\r\nHT_DITHER");
    EXPECT_EQ(parse(s), 2001);
    EXPECT_EQ(m_cm->ht_id, 7);
}

TEST_F(LutIdTest, DotSizeIdColumnsAndUbecColumns) {
    res::LutIdText t = oneRowText();
    // The ubec columns are refused below version 521, so the version goes up along with them.
    t.version = 521;
    t.smb_id_columns = true;
    t.ubec_columns = true;
    t.ink_set_column = true;
    t.rows[0].ink_set = "CMYK";
    t.rows[0].smb_a = 700;
    t.rows[0].smb_b = 701;
    t.rows[0].areas = {11, 12, 13, 14};
    t.rows[0].ubec = {21, 22, 23, 24};
    EXPECT_EQ(parse(t), 2001);
    EXPECT_EQ(m_cm->smb_res, 700);
    EXPECT_STREQ(m_cm->ink_set, "CMYK");
    // The two dot-size ids come first and the four area ids follow them, in one array of six. For
    // colour input the first of them, 700, is also the dot-size resource.
    const int32_t smb[6] = {700, 701, 11, 12, 13, 14};
    const int32_t ubec[4] = {21, 22, 23, 24};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(m_cm->lut->smb_ids[i], smb[i]);
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(m_cm->lut->ubec_ids[i], ubec[i]);
    }
}

TEST_F(LutIdTest, DefaultLineRules) {
    res::LutIdText t = oneRowText();
    // CAT is added to the document types as well, so this refusal differs from the DOC9 case in
    // RefusedTexts, where the default is missing from the list.
    t.default_doc = "CAT";
    t.doc_types.push_back("CAT");
    EXPECT_EQ(parse(t), 0);
    EXPECT_EQ(m_err, kStatusBadResource);
    // Up to version 300 the default is index 0 whatever the line holds.
    const std::string s = "//300\r\nnot read\r\n"
                          "1001 5 HT_DITHER PLAIN 720 720 DOC0 0 1\r\n"
                          "//END\r\nHT_ED HT_DITHER\r\nPLAIN\r\nDOC0 DOC1\r\nDOC1\r\n";
    // Gray input makes the default matter. The line names DOC1, yet the DOC0 row is selected and
    // the document type is 0, which shows that the name was not used.
    m_cm->ht_info.word[kHtInputType] = 0;
    EXPECT_EQ(parse(s), 1001);
    EXPECT_EQ(m_cm->doc_type, 0);
}

// Every text the parser must refuse with 768.
TEST_F(LutIdTest, RefusedTexts) {
    const std::string good = res::WriteLutIdText(oneRowText());
    res::LutIdText many = oneRowText();
    many.rows.assign(301, many.rows[0]);
    res::LutIdText long_ink = oneRowText();
    long_ink.ink_set_column = true;
    long_ink.rows[0].ink_set = std::string(16, 'I');
    res::LutIdText long_micro = oneRowText();
    long_micro.rows[0].micro = std::string(16, 'M');
    res::LutIdText long_media = oneRowText();
    long_media.rows[0].media = std::string(52, 'P');
    // The version stays at 520 here, one below the first that accepts these columns.
    res::LutIdText ubec520 = oneRowText();
    ubec520.ubec_columns = true;
    res::LutIdText halftones = oneRowText();
    halftones.halftones.resize(13, "HTX");
    res::LutIdText bad_custom = oneRowText();
    bad_custom.custom_offsets = {1, 2, 3, 4};
    res::LutIdText old_smb = oneRowText();
    // The source-profile column is itself refused before 520, so it is switched off. That leaves
    // the dot-size id columns as the reason for refusing version 509.
    old_smb.version = 509;
    old_smb.src_profile_column = false;
    old_smb.smb_id_columns = true;
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"no slashes", "520 nothing\r\n"},
        {"no rows", replaced(good, "2001 -1", "//END2001 -1")},
        {"srcProf before 520", replaced(good, "//520", "//519")},
        {"neither SMB pair at 510", replaced(replaced(good, "//520", "//510"), "cSMB-ID", "X")},
        {"mSMB not after cSMB", replaced(good, "cSMB-ID mSMB-ID", "mSMB-ID cSMB-ID")},
        {"ink_set not after OUT_BIT", replaced(good, "OUT_BIT", "OUT_BIT X ink_set")},
        {"SMB-ID before 510", res::WriteLutIdText(old_smb)},
        {"ubec before 521", res::WriteLutIdText(ubec520)},
        {"301 rows", res::WriteLutIdText(many)},
        {"ink-set name too long", res::WriteLutIdText(long_ink)},
        {"Micro name too long", res::WriteLutIdText(long_micro)},
        {"media name too long", res::WriteLutIdText(long_media)},
        {"13 halftone names", res::WriteLutIdText(halftones)},
        {"custom count above 3", res::WriteLutIdText(bad_custom)},
        {"custom number missing", replaced(good, "3 0 5 6", "3 0 5")},
        {"word after the custom numbers", replaced(good, "3 0 5 6", "3 0 5 6 7")},
        {"default not a document type", replaced(good, "\r\nDOC0\r\n", "\r\nDOC9\r\n")},
        {"no matching row", replaced(good, "720 720", "360 720")},
        {"row for another medium", replaced(good, "PLAIN 720", "PHOTO 720")},
        {"word longer than the word buffer",
         replaced(good, "HT_DITHER PLAIN", std::string(300, 'x'))},
    };
    // The cases share one engine, but parse() resets m_err each time, so a status cannot carry
    // over from the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(parse(c.text), 0);
        EXPECT_EQ(m_err, kStatusBadResource);
    }
    // The text is bounded by its length: a cut text is refused, not read past.
    EXPECT_EQ(parse(std::string(good.data(), good.size() / 2)), 0);
    EXPECT_EQ(m_err, kStatusBadResource);
}

TEST_F(LutIdTest, SourceProfileColumnFromVersion520) {
    res::LutIdText t = oneRowText();
    t.rows[0].src_profile_res = 2400;
    EXPECT_EQ(parse(t), 2001);
    EXPECT_EQ(m_cm->src_profile_res, 2400);
}

TEST_F(LutIdTest, DetectItemListName) {
    // The result is the zero-based place of a whole word: OUT_BIT is third and gives 2. OUT is
    // just the start of that word and does not count. A null list gives -1, the same as a name
    // that is not found.
    EXPECT_EQ(detect_itemlist_name("A B OUT_BIT C", "OUT_BIT"), 2);
    EXPECT_EQ(detect_itemlist_name("A B OUT_BIT C", "OUT"), -1);
    EXPECT_EQ(detect_itemlist_name(nullptr, "OUT"), -1);
}

} // namespace
} // namespace hl::genB::test
