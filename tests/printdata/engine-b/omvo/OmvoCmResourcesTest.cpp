/*
 * Tests the LUT side of the set-up at three depths: the reader of the LUT-ID text alone, the
 * reader of the binary LUT alone, and the whole chain, in which one resource decides which is
 * asked for next. The reader tests begin with an authored resource that passes, change a field or
 * two and compare the status. The chain tests give OmvoSetUp a job and a map of resources, then
 * compare the numbers asked for, the step after each resource and the finished tone table.
 */
#include "OmvoFixture.h"

#include <gtest/gtest.h>

namespace hl::genB {
namespace {

using namespace omvotest;

// Gives one row of 13 fields in column order, from CMM-ID, ink ID, SMB ID and dither ID to output
// bits, ink set and micro. The defaults match the record that CmRecord sets up, so a row made from
// a CMM-ID alone is a match.
std::vector<std::string> row(std::string cmm, std::string halftone = "HT1",
                             std::string media = "PHOTO") {
    return {cmm, "60", "30", "40", halftone, media, "720", "720", "MONO", "0", "2", "PK", "M1"};
}

TEST(OmvoLutIdText, TakesTheFirstMatchingRowWithALut) {
    struct Case {
        const char* name;
        res::OmvoLutIdText text;
        int32_t rc;
        int32_t lut_rc;
    };
    res::OmvoLutIdText base = lutIdText();
    std::vector<Case> cases;
    cases.push_back({"authored", base, kStatusOk, kLutRes});
    auto t = base;
    t.version = 499;
    cases.push_back({"version 499", t, kStatusBadResource, 0});
    t.version = 500;
    cases.push_back({"version 500", t, kStatusOk, kLutRes});
    t = base;
    // Both rows match the record, but the first has CMM-ID 0, so the search goes on and takes 5.
    t.rows = {row("0"), row("5")};
    cases.push_back({"CMM-ID 0 passed over", t, kStatusOk, 5});
    // A name missing from the halftone list fails the read once the search gets to it, even with a
    // good row behind it.
    t.rows = {row("5", "HT9"), row("6")};
    cases.push_back({"unknown halftone name", t, kStatusBadResource, 0});
    // The same bad name does no harm behind the match, because the search stops at the row it
    // takes.
    t.rows = {row("5"), row("6", "HT9")};
    cases.push_back({"rows behind the taken one", t, kStatusOk, 5});
    t.rows = {row("5", "HT0")};
    cases.push_back({"no match", t, kStatusBadResource, 0});
    t = base;
    // PHOTO is at index 1, so a base of 100 turns it into 101, which is no longer the record's
    // media number.
    t.media_base = "100";
    t.media = {"PLAIN", "PHOTO"};
    cases.push_back({"media base 100: PHOTO is 101", t, kStatusBadResource, 0});
    t = base;
    t.halftones.resize(13, "HTX");
    cases.push_back({"13 halftone names", t, kStatusBadResource, 0});
    t = base;
    t.media.resize(257, "MX");
    cases.push_back({"257 media names", t, kStatusBadResource, 0});
    t = base;
    // The two lengths lie on either side of the limit. Entry 0 can be renamed because the row that
    // is taken uses another halftone name.
    t.halftones[0] = std::string(32, 'h');
    cases.push_back({"32-character name", t, kStatusOk, kLutRes});
    t.halftones[0] = std::string(33, 'h');
    cases.push_back({"33-character name", t, kStatusBadResource, 0});
    t = base;
    std::swap(t.columns[11], t.columns[12]); // ink_set two columns behind OUT_BIT
    cases.push_back({"ink_set misplaced", t, kStatusBadResource, 0});
    for (const Case& c : cases) {
        // A new record for each case keeps values stored by an earlier one from satisfying the
        // checks. The lut_rc of 0 listed with refused cases is never compared.
        CmRecord r;
        EXPECT_EQ(r.lutId(c.text), c.rc) << c.name;
        if (c.rc == kStatusOk) {
            EXPECT_EQ(r.cm->lut_rc, c.lut_rc) << c.name;
            EXPECT_EQ(r.cm->lut.lut.smb_rc, 30) << c.name;
            EXPECT_EQ(r.cm->lut.lut.dither_rc, 40) << c.name;
            EXPECT_STREQ(r.cm->ink_set, "PK") << c.name;
            EXPECT_STREQ(r.cm->micro, "M1") << c.name;
        }
    }
}

TEST(OmvoLutIdText, MediaBaseIsAddedToTheIndex) {
    CmRecord r;
    // The job word and the record must both carry the full number, base 100 plus index 1. With
    // them the text that was refused above for its media base is accepted.
    r.job.cmm.word[kCmmMediaType] = 101;
    r.cm->media = 101;
    auto t = lutIdText();
    t.media_base = "100";
    EXPECT_EQ(r.lutId(t), kStatusOk);
    EXPECT_EQ(r.cm->media_base, 100);
}

TEST(OmvoLutIdText, RecordsJoinAtTheAtSignAndTheVersionMayEndTheRecord) {
    CmRecord r;
    // The @ joins its line to the next and drops the comment behind it, so the 13 column names
    // form one record, split at tabs and runs of blanks. The lone // closes the rows; halftone,
    // media and document type names follow, one record each.
    const std::string text =
        "//520\nskipped\nCMM-ID   INK-ID\tSMB-ID ubec_dither Halftone @ comment\n"
        "  media H-RES V-RES DocType subType OUT_BIT ink_set Micro\n"
        "7 60 30 40 HT1 PHOTO 720 720 MONO 0 2 PK M1\n//\nHT0 HT1\nPLAIN PHOTO\n"
        "D0 D1 D2 D3 D4 D5 D6 MONO\n";
    EXPECT_EQ(omvo_cm_get_lut_id(reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                                 r.cm),
              kStatusOk);
    EXPECT_EQ(r.cm->lut_id_version, 520);
    EXPECT_EQ(r.cm->lut_rc, 7);
    // This text stops right after a row, with no closing // and no name lists.
    const std::string unended = "//520\nx\nCMM-ID\n7\n";
    EXPECT_EQ(omvo_cm_get_lut_id(reinterpret_cast<const uint8_t*>(unended.data()),
                                 unended.size(), r.cm),
              kStatusBadResource);
}

TEST(OmvoLutResource, ReadsEveryBlockAndRefusesBadOnes) {
    struct Case {
        const char* name;
        void (*edit)(res::OmvoLut&);
        int32_t rc;
    };
    // The nine-ink case widens the rows as well, so that codes and columns still agree in number.
    // With ctcn form 3 the reader stops before the rate unit and never sees the 9; under the
    // authored form a rate unit of 3 is refused.
    const Case cases[] = {
        {"authored", [](res::OmvoLut&) {}, kStatusOk},
        {"resource type 7", [](res::OmvoLut& l) { l.resource_type = 7; }, kStatusBadResource},
        {"nine inks", [](res::OmvoLut& l) { l.ink_codes.push_back(6); for (auto& r : l.rows) r.push_back(0); }, kStatusBadResource},
        {"second ink code 20", [](res::OmvoLut& l) { l.ink_codes[1] = 20; }, kStatusBadResource},
        {"colour count 0", [](res::OmvoLut& l) { l.color_count = 0; }, kStatusBadResource},
        {"base gamma 0", [](res::OmvoLut& l) { l.base_gamma = 0; }, kStatusBadResource},
        {"max value 4", [](res::OmvoLut& l) { l.max_sel = 4; }, kStatusBadResource},
        {"encd 4", [](res::OmvoLut& l) { l.encd[2] = 4; }, kStatusBadResource},
        {"ctcn count 7", [](res::OmvoLut& l) { l.ctcn_count = 7; }, kStatusBadResource},
        {"ctcn form 3 reads no more", [](res::OmvoLut& l) { l.ctcn_form = 3; l.rate_unit = 9; }, kStatusOk},
        {"rate unit 3", [](res::OmvoLut& l) { l.rate_unit = 3; }, kStatusBadResource},
        {"range max 74", [](res::OmvoLut& l) { l.ranges[1][0] = 74; }, kStatusBadResource},
        {"position outside", [](res::OmvoLut& l) { l.positions[3][0] = -76; }, kStatusBadResource},
        {"third rate set", [](res::OmvoLut& l) { l.rates[0][2] = 1; }, kStatusBadResource},
        {"ctcn code 6", [](res::OmvoLut& l) { l.ctcn_codes[7] = 6; }, kStatusBadResource},
    };
    for (const Case& c : cases) {
        res::OmvoLut l = lut();
        c.edit(l);
        const Bytes b = res::WriteOmvoLut(l);
        OMVO_LUT_STRUCT_tag out{};
        EXPECT_EQ(omvo_cm_set_lut(b.data(), b.size(), &out), c.rc) << c.name;
        if (c.rc == kStatusOk) {
            EXPECT_EQ(out.levels, 256) << c.name;
            EXPECT_EQ(out.max_value, 65280) << c.name;
            // Right after reading, slot 0 of row 10 holds 400, the first column of the resource.
            // Once the chain has packed the rows, the same slot holds 200, as a test below shows.
            EXPECT_EQ(out.tone_table[8 * 10 + 0], 400) << c.name;
            EXPECT_EQ(out.duty_ext[4], 255) << c.name;
        }
    }
    // Cut anywhere, the resource is refused, never read past its end.
    const Bytes whole = res::WriteOmvoLut(lut());
    // The odd step of 97 makes the cuts fall on even and odd offsets in turn. The longest prefix
    // tried is at least two bytes short.
    for (size_t n = 0; n + 1 < whole.size(); n += 97) {
        OMVO_LUT_STRUCT_tag out{};
        EXPECT_EQ(omvo_cm_set_lut(whole.data(), n, &out), kStatusBadResource) << n;
    }
}

TEST(OmvoCmChain, RunsToTheEndOnAuthoredResources) {
    OmvoJob job;
    // Amounts are scaled by duty / 1024, so this value leaves them as they are.
    int32_t duty = 1024;
    job.addOption(OMVO_DUTY_FACTOR, &duty);
    Bytes cw = res::OmvoInkIdOption('A', {{50, 52, 50, 50, 50, 50, 50, 50}});
    job.addOption(OMVO_INK_ID, cw.data());
    OmvoSetUp s(job, resources());
    ASSERT_EQ(s.cm_rc, kStatusOk);
    EXPECT_EQ(s.cm_run.rc, kStatusOk);
    EXPECT_EQ(s.cm_run.asked,
              (std::vector<int32_t>{0, kLutRes, OMVO_LUT_ID, kSmbRes, kInkIdRes, -1}));
    // One step is recorded after each of the five resources; -999 is the value left by the last.
    EXPECT_EQ(s.cm_run.steps, (std::vector<int32_t>{2, 3, 4, 5, -999}));
}

TEST(OmvoCmChain, AFailingStepStaysWhereItWas) {
    OmvoJob job;
    auto res = resources();
    // Cuts the LUT resource to 30 bytes, so the second resource of the chain fails.
    res[kLutRes].resize(30);
    OmvoSetUp s(job, res);
    EXPECT_EQ(s.cm_run.rc, kStatusBadResource);
    // The LUT-ID text moved the chain to step 2, and the refused LUT leaves it there.
    EXPECT_EQ(s.cm_run.steps, (std::vector<int32_t>{2, 2}));
}

TEST(OmvoCmChain, EndsAfterTheLutWithoutInkIdsAndPacksTheRows) {
    OmvoJob job;
    OmvoSetUp s(job, resources());
    EXPECT_EQ(s.cm_run.asked, (std::vector<int32_t>{0, kLutRes, -1}));
    // In row 10 each amount is ten times its step. OmvoPackedAmount finds an amount by ink code,
    // while the loop below pins the slots themselves: code 2 with step 20 gives 200 in slot 0,
    // code 1 with step 40 gives 400 in slot 1.
    const uint16_t* row = &s.cm->lut.lut.tone_table[8 * 10];
    // Steps {40, 30, 20, 10, 8, 6, 4, 2} for codes {1, 4, 2, 5, 3, 0, 7, 11}.
    EXPECT_EQ(OmvoPackedAmount(row, 1), 400);
    EXPECT_EQ(OmvoPackedAmount(row, 11), 20);
    const uint16_t expect[8] = {200, 400, 60, 80, 100, 300, 20, 40}; // codes 2 1 0 3 5 4 11 7
    for (int32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(row[i], expect[i]) << i;
    }
}

TEST(OmvoCmChain, DutyScaleRoundsAndCaps) {
    for (const int32_t scale : {512, 2048}) {
        OmvoJob job;
        int32_t duty = scale;
        job.addOption(OMVO_DUTY_FACTOR, &duty);
        // The variable does not hide the namespace res: a name in front of :: is looked up among
        // namespaces and types, so res::OmvoLut still works below.
        auto res = resources();
        res::OmvoLut l = lut();
        // Code 1 rises by 200 per level and the other inks by 1, which gives round products: level
        // 200 holds 40,000 and is halved to 20,000.
        l.rows = res::OmvoRampRows({200, 1, 1, 1, 1, 1, 1, 1}); // under the duty limit
        l.rows[3][0] = 3; // 3 x 512 / 1024 rounds to 2
        res[kLutRes] = res::WriteOmvoLut(l);
        OmvoSetUp s(job, res);
        ASSERT_EQ(s.cm_run.rc, kStatusOk) << scale;
        const OMVO_LUT_STRUCT_tag& out = s.cm->lut.lut;
        if (scale == 512) {
            EXPECT_EQ(OmvoPackedAmount(&out.tone_table[8 * 3], 1), 2);
            EXPECT_EQ(OmvoPackedAmount(&out.tone_table[8 * 200], 1), 20000);
            EXPECT_EQ(OmvoPackedAmount(&out.tone_table[8 * 3], 4), 2); // (3 x 512 + 512) >> 10
        } else {
            EXPECT_EQ(OmvoPackedAmount(&out.tone_table[8 * 100], 1), 40000);
            // Level 250 holds 50,000; doubled it would be 100,000, which no longer fits 16 bits,
            // so it is capped at the table's maximum, 65,280.
            EXPECT_EQ(OmvoPackedAmount(&out.tone_table[8 * 250], 1), 65280);
        }
    }
}

TEST(OmvoCmChain, TheTableNeedsEightKnownInks) {
    OmvoJob job;
    auto res = resources();
    res::OmvoLut l = lut();
    // Code 12 replaces 11, so one of the eight codes that have a slot in the packed row is left
    // without a column.
    l.ink_codes[7] = 12;
    res[kLutRes] = res::WriteOmvoLut(l);
    OmvoSetUp s(job, res);
    EXPECT_EQ(s.cm_run.rc, kStatusBadResource);
}

} // namespace
} // namespace hl::genB
