// Generation D's OMVO readers on resources authored with the resource writer. The expected
// values are worked by hand from the formats: the LUT-ID rows and name lists, the ink-ID
// standard text's keys, the dither header bytes, the expansion of a 512-level table into
// 65,535 entries followed by the cumulation (a + b + c, b + c, c), and the input-step rows.
#include "OmvoFixture.h"

#include "gen-d/omvo/OmvoReaders.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace hl::genD {
namespace {

using namespace genB::omvotest;

// The optional media argument exists so that a row can miss the job on media alone. Columns 1 to 3
// (60, 30, 40) are what the first test expects back as ink_id_rc, smb_rc and dither_rc; column 11
// comes back as ink_set and column 12 as micro. A changed column order needs those checks changed
// too.
std::vector<std::string> row(std::string cmm, std::string media = "PHOTO") {
    return {cmm, "60", "30", "40", "HT1", media, "720", "720", "MONO", "0", "2", "PK", "M1"};
}

// Without rules the call goes through generation D's own entry point; with rules it goes to
// generation B's reader, which takes them as a parameter. That lets one test vary a single rule.
int32_t readLutId(const res::OmvoLutIdText& t, OMVO_CMM_STRUCT_tag* cm,
                  const genB::OmvoLutIdRules* rules = nullptr) {
    // The text must stay in a named local, because p points into its buffer and is valid only
    // until this function returns.
    const std::string s = res::WriteOmvoLutIdText(t);
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    return rules == nullptr ? genD::omvo_cm_get_lut_id(p, s.size(), cm)
                            : genB::omvo_cm_get_lut_id(p, s.size(), cm, *rules);
}

TEST(OmvoReadersD, LutIdTakesTheFirstSuitingRowAndLongerLists) {
    struct Case {
        const char* name;
        res::OmvoLutIdText text;
        int32_t rc;
        // Compared only when rc is kStatusOk, so the 0 in the refused cases is a filler.
        int32_t lut_rc;
    };
    const res::OmvoLutIdText base = lutIdText();
    std::vector<Case> cases;
    // t is edited step by step and carries its changes into the next case until it is set back to
    // base. A case added in between inherits whatever was changed last.
    auto t = base;
    t.rows = {row("5"), row("6"), row("0")};
    cases.push_back({"two suiting rows: the first", t, kStatusOk, 5});
    t.rows = {row("0"), row("7")};
    cases.push_back({"CMM-ID 0 never taken", t, kStatusOk, 7});
    t.rows = {row("5", "PLAIN")};
    cases.push_back({"no suiting row", t, kStatusBadResource, 0});
    t = base;
    t.version = 499;
    cases.push_back({"version 499", t, kStatusBadResource, 0});
    t = base;
    t.halftones.resize(13, "HTX");
    cases.push_back({"13 halftone names", t, kStatusOk, kLutRes});
    // Grows the 13-name list by one, so 13 and 14 names mark the two sides of the limit. The media
    // list (257 and 258) and the document list (13 and 14) are tested the same way.
    t.halftones.resize(14, "HTX");
    cases.push_back({"14 halftone names", t, kStatusBadResource, 0});
    t = base;
    t.media.resize(257, "MX");
    cases.push_back({"257 media names", t, kStatusOk, kLutRes});
    t.media.resize(258, "MX");
    cases.push_back({"258 media names", t, kStatusBadResource, 0});
    t = base;
    t.doc_types.resize(13, "DX");
    cases.push_back({"13 document names", t, kStatusOk, kLutRes});
    t.doc_types.resize(14, "DX");
    cases.push_back({"14 document names", t, kStatusBadResource, 0});
    t = base;
    // Column 11 is the ink-set name. The rest of the row is the authored one, so the length of
    // this name is the only difference from a text that is accepted.
    t.rows[0][11] = std::string(16, 'k');
    cases.push_back({"16-character ink set", t, kStatusBadResource, 0});
    for (const Case& c : cases) {
        // A fresh record for each case keeps the numbers and names read by one case from
        // satisfying the checks of the next.
        CmRecord r;
        EXPECT_EQ(readLutId(c.text, r.cm), c.rc) << c.name;
        if (c.rc == kStatusOk) {
            EXPECT_EQ(r.cm->lut_rc, c.lut_rc) << c.name;
            EXPECT_EQ(r.cm->ink_id_rc, 60) << c.name;
            EXPECT_EQ(r.cm->smb_rc, 30) << c.name;
            EXPECT_EQ(r.cm->dither_rc, 40) << c.name;
            EXPECT_STREQ(r.cm->ink_set, "PK") << c.name;
            EXPECT_STREQ(r.cm->micro, "M1") << c.name;
        }
    }
}

TEST(OmvoReadersD, LutIdRowRuleDecidesBetweenSuitingRows) {
    // Rows 5 and 6 suit the job, the third has no LUT: the first rule takes 5, the last 6.
    auto t = lutIdText();
    t.rows = {row("5"), row("6"), row("0")};
    struct Case {
        genB::OmvoLutIdRow rule;
        int32_t lut_rc;
    };
    for (const Case c : {Case{genB::OmvoLutIdRow::kFirstMatch, 5},
                         Case{genB::OmvoLutIdRow::kLastMatch, 6}}) {
        // Starts from generation D's rules and replaces only the row choice, so a different LUT
        // number can come only from that choice.
        genB::OmvoLutIdRules rules = kOmvoLutIdRulesD;
        rules.row = c.rule;
        CmRecord r;
        EXPECT_EQ(readLutId(t, r.cm, &rules), kStatusOk);
        EXPECT_EQ(r.cm->lut_rc, c.lut_rc);
    }
    // Generation B's lists stay 12 names long.
    auto longer = lutIdText();
    // The same 13 names are accepted under generation D's rules in the test above; here only the
    // rules passed in differ.
    longer.halftones.resize(13, "HTX");
    CmRecord r;
    EXPECT_EQ(readLutId(longer, r.cm, &genB::kOmvoLutIdRulesB), kStatusBadResource);
}

TEST(OmvoReadersD, InkIdentificationAndStandardText) {
    // The option list: a duty factor and "CW:" strings lead to the standard text (990).
    const std::vector<int8_t> ids8(8, 50);
    // One value just below the range 128 to 8192, one inside it and one just above.
    for (const int32_t duty : {127, 1024, 8193}) {
        OmvoJob job;
        int32_t d = duty;
        Bytes cw = res::OmvoInkIdOption('A', {ids8, ids8});
        // The resize comes before data() is taken below, since growing the vector may move its
        // buffer and leave the option with a stale pointer.
        cw.resize(cw.size() + 160, 0);
        job.addOption(OMVO_DUTY_FACTOR, &d);
        job.addOption(OMVO_INK_ID, cw.data());
        CmRecord r(job);
        int32_t next = 0;
        int32_t scale = 0;
        const bool in_range = duty >= 128 && duty <= 8192;
        EXPECT_EQ(omvo_ic_new(&r.cm->lut.smb_id_info, r.cm, &r.cm->id_data, &scale, &next),
                  in_range ? kStatusOk : kStatusBadArgument)
            << duty;
        if (in_range) {
            // OMVO_LUT_ID in next means that the search goes on from there; the dot-size ids below
            // give -1 instead, which ends it.
            EXPECT_EQ(next, OMVO_LUT_ID);
        }
    }
    // Dot-size ids (tag 514) end the chain; the calibrate flag follows any non-zero id. Byte 1
    // holds the count plus one: 127 ids give 128, 128 ids 129, which is refused.
    struct IdCase {
        std::vector<uint8_t> ids;
        int32_t rc;
        int32_t flag;
    };
    for (const IdCase& c : {IdCase{{0, 3, 0}, kStatusOk, 1}, IdCase{{0, 0}, kStatusOk, 0},
                            IdCase{std::vector<uint8_t>(127, 0), kStatusOk, 0},
                            IdCase{std::vector<uint8_t>(128, 0), kStatusBadResource, 0}}) {
        OmvoJob job;
        // The job is given a bare pointer into this buffer, so the buffer has to live until
        // omvo_ic_new has returned.
        Bytes ids = res::OmvoSmbIdxOption(c.ids);
        job.addOption(OMVO_CCT_SMBIDX_ID, ids.data());
        CmRecord r(job);
        int32_t next = 0;
        int32_t scale = 0;
        auto& info = r.cm->lut.smb_id_info;
        EXPECT_EQ(omvo_ic_new(&info, r.cm, &r.cm->id_data, &scale, &next), c.rc) << c.ids.size();
        if (c.rc == kStatusOk) {
            EXPECT_EQ(next, -1);
            // No duty factor is among the options here, and the scale comes out as 1024.
            EXPECT_EQ(scale, 1024);
            // raw_count is the plain number of ids, without the one added in the stored byte: ids
            // {0, 3, 0} are stored with a count byte of 4 and read back as 3.
            EXPECT_EQ(info.raw_count, static_cast<int32_t>(c.ids.size()));
            EXPECT_EQ(info.new_ink_id, c.flag);
        }
    }

    struct Case {
        const char* name;
        res::OmvoIcText text;
        int32_t rc;
        int32_t id_step; // the "default_id_step" read
    };
    const res::OmvoIcText base = icText();
    std::vector<Case> cases;
    auto t = base;
    t.id_step = 4;
    cases.push_back({"authored", t, kStatusOk, 4});
    t.std_ids.assign(4, std::vector<int32_t>(8, 50));
    // Four rows cannot be held (three at most): the text is refused, not taken as read.
    cases.push_back({"four rows refused", t, kStatusBadResource, -999});
    t = base;
    t.id_step = 4;
    // The job's output type is matched by the line starting with 9. The line starting with 3 is
    // passed over here, and when it stands alone in the next case the text is refused.
    t.color_cnv = {"3::0:1:2:3:4:5:6:7", "9::0:1:2:3:4:5:6:7"};
    cases.push_back({"another output type skipped", t, kStatusOk, 4});
    t.color_cnv = {"3::0:1:2:3:4:5:6:7"};
    cases.push_back({"no line for the output type", t, kStatusBadResource, -999});
    t = base;
    t.id_step = 4;
    t.modes = {"* 720 single n 1 &", "* * single n 1 &"};
    cases.push_back({"\"*\" reads as any resolution", t, kStatusOk, 4});
    // A wildcard covers its own axis only: the horizontal value fits anything, but 360 still has
    // to equal the job's vertical 720, and does not.
    t.modes = {"* 360 single n 1 &"};
    cases.push_back({"\"*\" with another vertical resolution", t, kStatusBadResource, 4});
    // A negative resolution matches every resolution, "-1" as "*" does.
    t.modes = {"-1 -1 single n 1 &"};
    cases.push_back({"\"-1\" reads as any resolution", t, kStatusOk, 4});
    t.modes = {"-1 360 single n 1 &"};
    cases.push_back({"\"-1\" with another vertical resolution", t, kStatusBadResource, 4});
    t.modes = {"720 -720 single n 1 &"};
    cases.push_back({"another negative value", t, kStatusOk, 4});
    // Each word is a near miss of a number: a lone sign, a doubled sign, trailing text and a plus
    // sign. The vertical 720 fits the job, so the refusal comes from the first word.
    for (const char* word : {"-", "--1", "-1x", "+720"}) {
        t.modes = {std::string(word) + " 720 single n 1 &"};
        cases.push_back({"not a resolution", t, kStatusBadResource, 4});
    }
    t.modes = {"360 360 single n 1 &"};
    cases.push_back({"no mode line for 720 x 720", t, kStatusBadResource, 4});
    // The 360 x 360 line alone was refused in the case before. Here it is passed over and the
    // search reaches the second line, which also shows "dual" as an accepted kind word.
    t.modes = {"360 360 single n 1 &", "720 720 dual n 1 a 2 m 3 &"};
    cases.push_back({"the 720 x 720 line", t, kStatusOk, 4});
    t.modes = {"720 720 double n 1 &"};
    cases.push_back({"unknown kind word", t, kStatusBadResource, 4});
    t = base;
    t.ink_num = 21;
    // The row of ids is lengthened along with ink_num, so the two agree and the ink count itself
    // is what gets refused.
    t.std_ids = {std::vector<int32_t>(21, 50)};
    cases.push_back({"21 inks", t, kStatusBadResource, -999});
    for (const Case& c : cases) {
        CmRecord r;
        const std::string s = res::WriteOmvoIcText(c.text);
        EXPECT_EQ(omvo_read_ic_std_id_rc(reinterpret_cast<const uint8_t*>(s.data()), s.size(),
                                         r.cm),
                  c.rc)
            << c.name;
        // On a refusal id_step is not compared, so neither -999 nor the 4 listed with refused
        // cases is a promise about what the reader leaves behind.
        if (c.rc == kStatusOk) {
            EXPECT_EQ(r.cm->ic.id_step, c.id_step) << c.name;
        }
    }
}

TEST(OmvoReadersD, DitherHeader) {
    res::DitherMaskRes two;
    two.width = two.height = 4;
    two.rows.assign(16, 1);
    // One start pair per ink for each supported ink count: 4, 6, 7 and 8. The kind 1 mask below
    // drops the 8-ink list, and is accepted for 6 inks but refused for 8.
    two.starts4.assign(4, {0, 0});
    two.starts6.assign(6, {0, 0});
    two.starts7.assign(7, {0, 0});
    two.starts8.assign(8, {0, 0});
    res::DitherMaskRes one = two;
    one.version = 1;
    one.starts8.clear();
    struct Case {
        const char* name;
        res::DitherMaskRes mask;
        int32_t inks;
        int32_t rc;
    };
    std::vector<Case> cases = {{"kind 2, 8 inks", two, 8, kStatusOk},
                               {"kind 1, 6 inks", one, 6, kStatusOk},
                               {"kind 1, 8 inks", one, 8, kStatusBadResource}};
    // Each case from here on spoils one header field of the accepted kind 2 mask, starting again
    // from a clean copy so that no two faults mix.
    auto m = two;
    m.byte25_v2 = 1;
    cases.push_back({"kind 2, byte 25 not 0", m, 8, kStatusBadResource});
    m = two;
    m.format = 4;
    cases.push_back({"byte 8 not 3", m, 8, kStatusBadResource});
    m = two;
    m.tag[3] = 0x48;
    cases.push_back({"another tag", m, 8, kStatusBadResource});
    m = two;
    m.version = 3;
    cases.push_back({"kind 3", m, 8, kStatusBadResource});
    for (const Case& c : cases) {
        const Bytes b = res::WriteDitherMask(c.mask);
        EXPECT_EQ(check_dither_mask_resource(b.data(), b.size(), c.inks), c.rc) << c.name;
    }
    // The tag the reader wants is CF F9 2E 47 at byte 4.
    const Bytes b = res::WriteDitherMask(two);
    // Has to be an assertion that stops the test, because the lines below index bytes 4 to 7 and
    // pass a length of 9 for this buffer.
    ASSERT_GT(b.size(), 26U);
    EXPECT_EQ((std::array<uint8_t, 4>{b[4], b[5], b[6], b[7]}),
              (std::array<uint8_t, 4>{0xCF, 0xF9, 0x2E, 0x47}));
    // The buffer is complete but its stated length ends right after byte 8, so the reader must go
    // by the length it is given.
    EXPECT_EQ(check_dither_mask_resource(b.data(), 9, 8), kStatusBadResource);
    EXPECT_EQ(check_dither_mask_resource(nullptr, 0, 8), kStatusBadResource);
}

// Export data of one colour: 512 rows of `shares` 16-bit little-endian values, row j holding
// (4j + 100, 2j, j) (one share: j).
Bytes exportRows(int32_t shares) {
    Bytes b;
    for (int32_t j = 0; j < 512; ++j) {
        const std::array<int32_t, 3> v{4 * j + 100, 2 * j, j};
        // Starts at the last share when only one is wanted: shares = 1 gives k = 2 and writes j
        // alone, shares = 3 writes all three. The output is 1,024 or 3,072 bytes.
        for (int32_t k = 3 - shares; k < 3; ++k) {
            b.push_back(static_cast<uint8_t>(v[k] & 0xFF));
            // Low byte first: the largest value, 4 x 511 + 100 = 2144, is written as 0x60, 0x08.
            b.push_back(static_cast<uint8_t>(v[k] >> 8));
        }
    }
    return b;
}

TEST(OmvoReadersD, DotSizesFromExportData) {
    using E = genB::OMVO_SMB_STRUCT_tag;
    struct Probe {
        size_t index;
        E expected;
    };
    // Entry 128 (j - 1) + 128 + c is v(j) + c (v(j) - v(j - 1)) / 128, then cumulated.
    // Three shares: entry 0 = v(1) - (v(1) - v(0)) = (100, 0, 0); entry 64 = (104 - 2, 2 - 1,
    // 1 - 0) -> (104, 2, 1); entry 127 = (104, 2, 1) -> (107, 3, 1); entry 128 = v(2) - (4, 2,
    // 1) -> (107, 3, 1); entry 65,407 = v(511) = (2144, 1022, 511) -> (3677, 1533, 511).
    // Entry 65,408 is not written: its (7, 7, 7) is only cumulated to (21, 14, 7).
    const std::vector<Probe> three = {{0, {100, 0, 0}},   {64, {104, 2, 1}},
                                      {127, {107, 3, 1}}, {128, {107, 3, 1}},
                                      {65407, {3677, 1533, 511}}, {65408, {21, 14, 7}}};
    // One share, the large one: entry 0 = 0; entry 64 = 1 - 0 = 1 -> (1, 1, 1); entry 65,407
    // = 511.
    const std::vector<Probe> one = {{0, {0, 0, 0}}, {64, {1, 1, 1}}, {65407, {511, 511, 511}}};
    struct Case {
        const char* name;
        int32_t type;
        int32_t rc;
        // Checked for refused types as well: types 0, 2 and 4 are expected to leave -1, types 6
        // and 255 to leave 0.
        int32_t bits;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        {"type 1", 1, kStatusOk, 1, one},
        {"type 3", 3, kStatusOk, 2, three},
        {"type 5: the record's own tables", 5, kStatusOk, 34, three},
        {"type 0", 0, kStatusBadArgument, -1, {}},
        {"type 2", 2, kStatusBadArgument, -1, {}},
        {"type 4", 4, kStatusBadArgument, -1, {}},
        {"type 6", 6, kStatusBadArgument, 0, {}},
        {"type 255", 255, kStatusBadArgument, 0, {}},
    };
    std::vector<uint16_t> tone(256 * 8, 0);
    for (const Case& c : cases) {
        // Allocated on the heap because the record holds tables of 65,535 entries, and made anew
        // for each case so no table carries over.
        auto ht = std::make_unique<OMVO_HT_STRUCT_tag>();
        ht->tone_lut = tone.data();
        // A marker just behind the expansion: 511 intervals of 128 entries fill 0 to 65,407. If
        // the expansion ran one entry too far the marker would be overwritten, and the probe would
        // not read (21, 14, 7).
        ht->smb65535[1][1][65408] = {7, 7, 7};
        const Bytes data = exportRows(c.type == 1 ? 1 : 3);
        if (c.type == 5) { // no values come with type 5: the record holds the 512 rows
            for (int32_t j = 0; j < 512; ++j) {
                // The same values as exportRows writes for three shares, which is why type 5 can
                // use the probes of type 3.
                ht->smb512[1][1][j] = {4 * j + 100, 2 * j, j};
            }
        }
        // The record keeps a raw pointer to the export bytes, so data must outlive the call.
        const genB::SlutSml sml{1, c.type, {}, data.data(), 512};
        const std::array<genB::SlutSml, 2> records{sml, sml};
        EXPECT_EQ(omvo_set_smb_from_e3data(ht.get(), records.data(), 2), c.rc) << c.name;
        EXPECT_EQ(ht->bit_per_dot, c.bits) << c.name;
        for (const Probe& p : c.probes) {
            const E& e = ht->smb65535[1][1][p.index];
            EXPECT_EQ((std::array<int32_t, 3>{e.s, e.m, e.b}),
                      (std::array<int32_t, 3>{p.expected.s, p.expected.m, p.expected.b}))
                << c.name << " entry " << p.index;
        }
        // A case expected to succeed must list entry 0 as its first probe, because the checks
        // below read probes[0].
        if (c.rc == kStatusOk) {
            // Every level of an all-zero tone table takes entry 0; 1 bit a dot keeps its last
            // share as the threshold.
            EXPECT_EQ(ht->smb256[1][1][200].s, c.probes[0].expected.s) << c.name;
            EXPECT_EQ(ht->smb1bit[1][1][200], c.bits == 1 ? c.probes[0].expected.b : 0)
                << c.name;
        }
    }
    auto ht = std::make_unique<OMVO_HT_STRUCT_tag>();
    const genB::SlutSml sml{1, 3, {}, nullptr, 512};
    // The refused arguments: a record count of 10, then null records, then a null target.
    EXPECT_EQ(omvo_set_smb_from_e3data(ht.get(), &sml, 10), kStatusBadArgument);
    EXPECT_EQ(omvo_set_smb_from_e3data(ht.get(), nullptr, 1), kStatusBadArgument);
    EXPECT_EQ(omvo_set_smb_from_e3data(nullptr, &sml, 1), kStatusBadArgument);
}

TEST(OmvoReadersD, InputStepTable) {
    // An empty row stands for a type that is accepted but has no steps, such as 4 or 8: the call
    // succeeds and all nine values are -1.
    const std::vector<int32_t> none;
    const std::vector<std::vector<int32_t>> rows = {
        {2, 2, 2, 2}, {1, 1, 1, 1}, {0, 1, 1}, {0, 1, 0, 1}, none, none, none, {0, 0, 0, 1},
        none,         none,         none,      none,         none, none, none,
        {0, 0, 0, 0, 0, 0, 0, 1}};
    for (int32_t type = -1; type <= 17; ++type) {
        std::array<int32_t, 9> out{};
        // Filled with a value that no row contains, so a slot the function leaves unwritten shows
        // up in the comparison.
        out.fill(99);
        const bool known = type >= 0 && type <= 15;
        EXPECT_EQ(omvo_get_input_step(type, out.data()), known ? kStatusOk : kStatusBadArgument)
            << type;
        std::array<int32_t, 9> want{};
        // Behind the steps of a row the rest is -1: type 2 gives 0, 1, 1 and then six times -1. A
        // refused type also has to clear all nine values.
        want.fill(-1);
        // The guard also keeps the index inside rows, which has entries for 0 to 15 while type
        // runs from -1 to 17.
        if (known) {
            std::copy(rows[type].begin(), rows[type].end(), want.begin());
        }
        EXPECT_EQ(out, want) << type;
    }
}

} // namespace
} // namespace hl::genD
