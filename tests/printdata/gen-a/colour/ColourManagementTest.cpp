// The generation-A colour management: its resource pull and each of its rules against core B's,
// over resources made with the resource writer.
#include "gen-a/colour/ColourManagement.h"

#include "common/MemoryManager.h"
#include "reswriter/DotSizeWriter.h"
#include "reswriter/LutWriter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace hl::genA {
namespace {

using Resources = std::map<int32_t, std::vector<uint8_t>>;

// A colour job on "HT_DITHER", media 0, 720 x 720 dpi, one bit, CMYK output.
HT_INFO colourJob() {
    HT_INFO ht{};
    ht.word[pd::kHtMethod] = 1;
    ht.word[pd::kHtInputType] = 1;
    ht.word[pd::kHtOutputType] = 1;
    ht.word[pd::kHtHRes] = 720;
    ht.word[pd::kHtVRes] = 720;
    ht.word[pd::kHtBitsPerDot] = 1;
    return ht;
}

res::LutIdText oneRowText() {
    res::LutIdText t;
    t.version = 520;
    res::LutIdRow r;
    r.lut_id = 2001;
    r.smb_a = 2500;
    r.smb_b = 2600;
    r.ht_id = 7;
    r.halftone = "HT_DITHER";
    r.media = "PLAIN";
    r.h_res = 720;
    r.v_res = 720;
    r.doc_type = "DOC0";
    r.out_bit = 1;
    t.rows.push_back(r);
    return t;
}

std::vector<uint8_t> bytesOf(const std::string& s) {
    return {s.begin(), s.end()};
}

Resources resourcesOf(const res::LutIdText& t) {
    Resources set;
    set[0] = bytesOf(res::WriteLutIdText(t));
    res::Lut2 lut;
    lut.grid = res::IdentityRgbGrid(9);
    lut.ink_codes = {1, 2, 3};
    lut.encode = 1;
    lut.with_encd = true;
    lut.encd = {1, 1, 1, 1};
    set[2001] = res::WriteLut2(lut);
    set[2500] = res::WriteSmbV0(res::RampTable({1, 0, 0}, {10, 20, 30}));
    return set;
}

// One calibration record of the four inks of output type 1; cyan's table lightens by half.
std::vector<uint8_t> halfCyanRecord() {
    std::vector<res::CalibInk> inks;
    for (uint32_t code : {1u, 2u, 3u, 0u}) {
        inks.push_back({code, res::IdentityCalibTable()});
    }
    for (int32_t i = 0; i < 256; ++i) {
        inks[0].values[size_t(i)] = uint16_t(i * 8);
    }
    return res::WriteCalibRecord(inks);
}

class ColourManagementTest : public ::testing::Test {
protected:
    void TearDown() override { release(); }

    void release() {
        if (m_cm != nullptr) {
            EXPECT_EQ(m_delete(m_cm), 0);
            m_cm = nullptr;
        }
    }

    // Adds an option entry that carries `length` bytes of `data` (all of it when negative).
    void addOption(int32_t tag, std::vector<uint8_t> data, int64_t length = -1) {
        m_store.push_back(std::make_unique<std::vector<uint8_t>>(std::move(data)));
        const size_t n = length < 0 ? m_store.back()->size() : size_t(length);
        m_entries.push_back({tag, m_store.back()->data(), n});
        m_list.count = int32_t(m_entries.size());
        m_list.entries = m_entries.data();
        m_cmm.options = &m_list;
    }

    // Generation A's object, or with `coreB` core B's from the same records.
    void create(bool coreB = false) {
        int32_t next = -2;
        if (coreB) {
            ASSERT_EQ(genB::OrgCmNew(&m_cmm, &m_ht, nullptr, &next, &m_cm), 0);
            m_set = genB::OrgCmSetResource;
            m_delete = genB::OrgCmDelete;
        } else {
            ASSERT_EQ(genA::OrgCmNew(&m_cmm, &m_ht, nullptr, &next, &m_cm, 0), 0);
            m_set = genA::OrgCmSetResource;
            m_delete = genA::OrgCmDelete;
        }
        ASSERT_EQ(next, 0);
    }

    // Runs the pull; the numbers asked for go to `asked`. The first error, or 0.
    int pull(const Resources& set, std::vector<int32_t>* asked = nullptr) {
        int32_t next = 0;
        while (next != -1) {
            if (asked != nullptr) {
                asked->push_back(next);
            }
            const auto it = set.find(next);
            const uint8_t* data = it == set.end() ? nullptr : it->second.data();
            const size_t len = it == set.end() ? 0 : it->second.size();
            if (const int r = m_set(m_cm, data, len, &next); r != 0) {
                return r;
            }
        }
        return 0;
    }

    Ht2MemchkCL m_mem;
    CMM_INFO m_cmm{};
    HT_INFO m_ht = colourJob();
    CM_STRUCT* m_cm = nullptr;
    int (*m_set)(CM_STRUCT*, const uint8_t*, size_t, int32_t*) = nullptr;
    int (*m_delete)(CM_STRUCT*) = nullptr;
    std::vector<std::unique_ptr<std::vector<uint8_t>>> m_store;
    std::vector<CMM_OPTION_ENTRY> m_entries;
    CMM_OPTION_LIST m_list{};
};

TEST_F(ColourManagementTest, PullWithACalibrationRecordAsksForTheTextTheLutAndTheDotSizes) {
    addOption(kTagCalibRecord, halfCyanRecord());
    create();
    std::vector<int32_t> asked;
    ASSERT_EQ(pull(resourcesOf(oneRowText()), &asked), 0);
    EXPECT_EQ(asked, (std::vector<int32_t>{0, 2001, 2500}));
    EXPECT_EQ(m_cm->calib, nullptr);
    const LUT_STRUCT* lut = genA::OrgCmGetLut(m_cm);
    ASSERT_NE(lut, nullptr);
    EXPECT_EQ(lut->calib_applied, 1);
    EXPECT_EQ(lut->lut_id, 2001);
    EXPECT_EQ(m_cm->lut_base, 2000);
    // Cyan's levels now use the positions of half their level; magenta's are unchanged.
    auto* info = reinterpret_cast<SmbTotalInfo*>(genA::OrgCmGetLut(m_cm)->smb_info);
    const genB::CC2SmbData* cyan = genB::GetCC2SmbInfo(info, 1);
    const genB::CC2SmbData* magenta = genB::GetCC2SmbInfo(info, 2);
    ASSERT_NE(cyan, nullptr);
    ASSERT_NE(magenta, nullptr);
    EXPECT_EQ(cyan->level_code[200], 100 * 256);
    EXPECT_EQ(magenta->level_code[200], 200 * 256);
}

TEST_F(ColourManagementTest, StepsAreNamedByTheValuesTheRecordKeeps) {
    create();
    EXPECT_EQ(genA::OrgCmStep(m_cm), CmStep::LutIdTable);
    res::LutIdText t = oneRowText();
    t.rows[0].src_profile_res = 2400;
    Resources set = resourcesOf(t);
    int32_t next = 0;
    ASSERT_EQ(genA::OrgCmSetResource(m_cm, set[0].data(), set[0].size(), &next), 0);
    EXPECT_EQ(next, 2400);
    EXPECT_EQ(genA::OrgCmStep(m_cm), CmStep::SourceProfile);
}

// A calibration record given with tag 560 that cannot be used fails the set-up instead of
// leaving the job uncalibrated; core B, given the same record without a length, goes on.
TEST_F(ColourManagementTest, AnUnusableCalibrationRecordFailsTheSetUp) {
    const std::vector<uint8_t> good = halfCyanRecord();
    std::vector<uint8_t> v300 = good;
    v300[8] = 300 & 0xFF;
    v300[9] = 300 >> 8;
    std::vector<uint8_t> farTable = good;
    farTable[32] = 0xF0; // ink 0's table offset lies past the record
    farTable[33] = 0xFF;
    struct Case {
        const char* what;
        std::vector<uint8_t> record;
        int64_t length;
        int a;
    } cases[] = {
        {"whole record", good, -1, 0},
        {"version 300", v300, -1, kStatusBadResource},
        {"table offset past the record", farTable, -1, kStatusBadResource},
        {"entry shorter than the last table", good, int64_t(good.size()) - 1, kStatusBadResource},
        {"entry without a length", good, 0, kStatusBadResource},
        {"entry shorter than the ink entries", good, 40, kStatusBadResource},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_entries.clear();
        m_store.clear();
        addOption(kTagCalibRecord, c.record, c.length);
        create();
        EXPECT_EQ(pull(resourcesOf(oneRowText())), c.a);
        release();
    }
    m_entries.clear();
    m_store.clear();
    addOption(kTagCalibRecord, v300);
    create(true);
    EXPECT_EQ(pull(resourcesOf(oneRowText())), 0);
    EXPECT_EQ(genA::OrgCmGetLut(m_cm)->calib_applied, 0);
}

// The LUT-ID rules where generation A parts from core B: a table below version 500, a row that
// names a resource in the three columns after its LUT number, and the source-profile column in
// a version-500 table.
TEST_F(ColourManagementTest, LutIdTextRulesOfThisGeneration) {
    auto withVersion = [](int32_t v) {
        res::LutIdText t = oneRowText();
        t.version = v;
        t.src_profile_column = v >= 520;
        return t;
    };
    res::LutIdText custom = oneRowText();
    custom.rows[0].custom_lut_res = 2100;
    res::LutIdText matrix = oneRowText();
    matrix.rows[0].matrix_res = 2300;
    res::LutIdText profile500 = oneRowText();
    profile500.version = 500;
    std::string blank = res::WriteLutIdText(oneRowText());
    blank.replace(blank.find("//") + 2, 3, "   "); // "// " : version 200
    struct Case {
        const char* what;
        std::vector<uint8_t> text;
        int a;
        int b;
    } cases[] = {
        {"version 520", bytesOf(res::WriteLutIdText(withVersion(520))), 0, 0},
        {"version 450", bytesOf(res::WriteLutIdText(withVersion(450))), kStatusBadResource, 0},
        {"blank after //", bytesOf(blank), kStatusBadResource, kStatusBadResource},
        {"custom LUT column", bytesOf(res::WriteLutIdText(custom)), kStatusBadResource, 0},
        {"matrix column", bytesOf(res::WriteLutIdText(matrix)), kStatusBadResource, 0},
        {"srcProf-ID in version 500", bytesOf(res::WriteLutIdText(profile500)), 0,
         kStatusBadResource},
    };
    for (const Case& c : cases) {
        for (const bool coreB : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (coreB ? ", core B" : ", generation A"));
            create(coreB);
            int32_t next = 0;
            EXPECT_EQ(m_set(m_cm, c.text.data(), c.text.size(), &next), coreB ? c.b : c.a);
            release();
        }
    }
}

TEST_F(ColourManagementTest, TheLutMustBeTheTaggedFormat) {
    Resources set = resourcesOf(oneRowText());
    res::Lut1 fixed;
    fixed.grid = res::IdentityRgbGrid(5);
    set[2001] = res::WriteLut1(fixed);
    ASSERT_NE(set[2001][15], '5');
    create();
    EXPECT_EQ(pull(set), kStatusBadResource);
    release();
    create(true);
    EXPECT_EQ(pull(set), 0);
}

// A numbered resource that did not arrive (nothing or no bytes) is a missing resource at every
// step, never a success.
TEST_F(ColourManagementTest, AMissingResourceIsBadResourceAtEveryStep) {
    for (const int32_t missing : {0, 2001, 2500}) {
        SCOPED_TRACE(missing);
        Resources set = resourcesOf(oneRowText());
        set.erase(missing);
        create();
        EXPECT_EQ(pull(set), kStatusBadResource);
        release();
    }
}

TEST_F(ColourManagementTest, ColourIdentificationDataMustHoldTheCountTheyState) {
    // Byte 1 = 5: four values from byte 3, so the entry must hold 7 bytes.
    for (const int64_t length : {7, 6}) {
        SCOPED_TRACE(length);
        m_entries.clear();
        m_store.clear();
        addOption(kTagColourId, {0, 5, 0, 0, 0, 0, 0}, length);
        create();
        // All values 0: nothing to calibrate, the object ends at once.
        EXPECT_EQ(pull(resourcesOf(oneRowText())), length == 7 ? 0 : kStatusBadArgument);
        release();
    }
}

// Colour-identification data of 1 to 254 values are taken (here all 0: nothing to calibrate);
// no value, or a count byte that states none, is refused.
TEST_F(ColourManagementTest, ColourIdentificationDataHoldOneTo254Values) {
    struct Case {
        int32_t values;
        int rc;
    };
    for (const Case c : {Case{1, 0}, Case{129, 0}, Case{254, 0}, Case{0, kStatusBadArgument},
                         Case{-1, kStatusBadArgument}}) {
        SCOPED_TRACE(c.values);
        m_entries.clear();
        m_store.clear();
        std::vector<uint8_t> data(size_t(std::max(c.values, 0)) + 3, 0);
        data[1] = uint8_t(c.values + 1);
        addOption(kTagColourId, data, int64_t(data.size()));
        create();
        EXPECT_EQ(pull(resourcesOf(oneRowText())), c.rc);
        release();
    }
}

// The set-up for an export keeps the flag and, without colour-identification data, still asks
// for the calibration configuration of its row (whose selections the export carries); the job's
// own set-up without the data does not.
TEST_F(ColourManagementTest, TheExportSetUpAsksForTheCalibrationConfiguration) {
    for (const int32_t flag : {1, 0}) {
        SCOPED_TRACE(flag);
        int32_t next = -2;
        ASSERT_EQ(genA::OrgCmNew(&m_cmm, &m_ht, nullptr, &next, &m_cm, flag), kStatusOk);
        ASSERT_NE(m_cm, nullptr);
        EXPECT_EQ(next, 0);
        EXPECT_EQ(m_cm->export_flag, flag);
        m_set = genA::OrgCmSetResource;
        m_delete = genA::OrgCmDelete;
        std::vector<int32_t> asked;
        // The set has no configuration: the export's pull stops there.
        EXPECT_EQ(pull(resourcesOf(oneRowText()), &asked), flag == 1 ? kStatusBadResource : 0);
        const std::vector<int32_t> expected =
            flag == 1 ? std::vector<int32_t>{0, 2001, 2500, 991}
                      : std::vector<int32_t>{0, 2001, 2500};
        EXPECT_EQ(asked, expected);
        EXPECT_EQ(genA::OrgCmGetLut(m_cm)->calib_export, nullptr);
        release();
    }
}


// ---- LUT-ID text -----------------------------------------------------------------------------

// The text's limits at and past their edge (names of 11 characters, 12 halftone and colour-class
// names, 256 media names, 300 rows), the last of two matching rows, a row naming LUT 0 and the
// media base, through this generation's pull; the LUT the pull asks for, or the refusal.
TEST_F(ColourManagementTest, LutIdTextLimitsAndRowChoice) {
    struct Case {
        const char* what;
        std::function<void(res::LutIdText&)> edit;
        int32_t mediaType;
        int32_t lut; // the LUT asked for; 0: refused with kStatusBadResource
    };
    auto names = [](size_t n, char first) {
        std::vector<std::string> v;
        for (size_t i = 0; i < n; ++i) {
            v.push_back(std::string(1, char(first + i % 11)));
        }
        return v;
    };
    const std::vector<Case> cases = {
        {"halftone name of 11", [](res::LutIdText& t) { t.halftones[1] = t.rows[0].halftone =
                                                            "HT_DITHER11"; }, 0, 2001},
        {"halftone name of 12", [](res::LutIdText& t) { t.halftones[1] = t.rows[0].halftone =
                                                            "HT_DITHER012"; }, 0, 0},
        {"12 halftone names", [](res::LutIdText& t) { t.halftones.resize(12, "HTX"); }, 0, 2001},
        {"13 halftone names", [](res::LutIdText& t) { t.halftones.resize(13, "HTX"); }, 0, 0},
        {"12 colour classes", [](res::LutIdText& t) { t.doc_types.resize(12, "DOCX"); }, 0, 2001},
        {"13 colour classes", [](res::LutIdText& t) { t.doc_types.resize(13, "DOCX"); }, 0, 0},
        // One-letter names keep the media line within its 511 characters; a name standing
        // more than once has the position of its last place.
        {"256 media",
         [&](res::LutIdText& t) {
             t.media = names(256, 'P');
             t.rows[0].media = t.media.back();
         },
         255, 2001},
        {"257 media",
         [&](res::LutIdText& t) {
             t.media = names(257, 'P');
             t.rows[0].media = t.media.back();
         },
         256, 0},
        {"300 rows", [](res::LutIdText& t) { t.rows.assign(300, t.rows[0]); }, 0, 2001},
        {"301 rows", [](res::LutIdText& t) { t.rows.assign(301, t.rows[0]); }, 0, 0},
        {"the later of two matching rows",
         [](res::LutIdText& t) {
             t.rows.push_back(t.rows[0]);
             t.rows[1].lut_id = 2002;
         },
         0, 2002},
        {"a matching row naming LUT 0", [](res::LutIdText& t) { t.rows[0].lut_id = 0; }, 0, 0},
        {"media base 5",
         [](res::LutIdText& t) {
             t.media_base_present = true;
             t.media_base = 5;
             t.media = {"M5", "M6"};
             t.rows[0].media = "M6";
         },
         6, 2001},
        {"media base 5, media 1",
         [](res::LutIdText& t) {
             t.media_base_present = true;
             t.media_base = 5;
             t.media = {"M5", "M6"};
             t.rows[0].media = "M6";
         },
         1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        res::LutIdText t = oneRowText();
        c.edit(t);
        const std::vector<uint8_t> text = bytesOf(res::WriteLutIdText(t));
        m_cmm.word[pd::kCmmMediaType] = c.mediaType;
        create();
        int32_t next = -2;
        EXPECT_EQ(genA::OrgCmSetResource(m_cm, text.data(), text.size(), &next),
                  c.lut == 0 ? kStatusBadResource : 0);
        if (c.lut != 0) {
            EXPECT_EQ(next, c.lut);
        }
        release();
    }
}

// ---- LUT blocks ------------------------------------------------------------------------------

// A tagged block: four bytes for its name (the writer fills them), then `body`.
std::pair<std::string, std::vector<uint8_t>> block(const char* name, std::vector<uint8_t> body) {
    std::vector<uint8_t> b(4, 0);
    b.insert(b.end(), body.begin(), body.end());
    return {name, b};
}
const auto kEncd = block("encd", {1, 1, 1, 1});
// A monochrome LUT block of n levels (evenly from 0 to 255) and the values 10, 20, ...
std::pair<std::string, std::vector<uint8_t>> monoBlock(int32_t n, int32_t stored = -1) {
    std::vector<uint8_t> body = {0, 0, 0, uint8_t(stored < 0 ? n : stored)};
    const std::vector<uint8_t> levels = res::EvenAxis(n);
    body.insert(body.end(), levels.begin(), levels.end());
    for (int32_t i = 0; i < n; ++i) {
        body.push_back(uint8_t(10 * (i + 1)));
    }
    return block("mlut", body);
}

// Where generation A reads a tagged LUT otherwise than core B: "encd" is required, and "mlut" is
// the monochrome LUT of output type 0 (2 to 64 levels) while "clut" is then disregarded. Counts
// and offsets that would run past the resource or a table are refused in both.
TEST_F(ColourManagementTest, LutBlockRules) {
    const Resources good = resourcesOf(oneRowText());
    const std::vector<uint8_t>& lut = good.at(2001);
    res::Lut2 plain;
    plain.grid = res::IdentityRgbGrid(9);
    plain.ink_codes = {1, 2, 3};
    const std::vector<uint8_t> noEncd = res::WriteLut2(plain);
    res::Lut2 wide = plain;
    wide.grid = res::NearIdentityGrid(3, 17); // seventeen outputs
    wide.ink_codes.assign(17, 1);
    wide.with_encd = true;
    std::vector<uint8_t> farBlock = lut;
    farBlock[24 + 4 + 3] = 0x7F; // the first block's offset lies past the resource
    const std::vector<uint8_t>& clutOnly = lut;
    // The "clut" block's first grid count (byte 7 of the block) says 65.
    std::vector<uint8_t> grid65 = lut;
    for (size_t e = 24; e + 8 <= 24 + 8 * size_t(lut[20]); e += 8) {
        if (std::memcmp(&lut[e], "clut", 4) == 0) {
            grid65[(size_t(lut[e + 4]) | size_t(lut[e + 5]) << 8) + 7] = 65;
        }
    }
    ASSERT_NE(grid65, lut);
    const std::vector<uint8_t> mono3 = res::WriteTagged('5', {kEncd, monoBlock(3)});
    const std::vector<uint8_t> mono64 = res::WriteTagged('5', {kEncd, monoBlock(64)});
    const std::vector<uint8_t> mono65 = res::WriteTagged('5', {kEncd, monoBlock(65)});
    const std::vector<uint8_t> mono1 = res::WriteTagged('5', {kEncd, monoBlock(1)});
    // The count says 64 levels; the block holds three levels and three values.
    const std::vector<uint8_t> monoShort = res::WriteTagged('5', {kEncd, monoBlock(3, 64)});
    const std::vector<uint8_t> monoNoEncd = res::WriteTagged('5', {monoBlock(3)});
    struct Case {
        const char* what;
        int32_t outputType;
        std::vector<uint8_t> lut;
        int a;
        int b;
    } cases[] = {
        {"colour LUT", 1, lut, 0, 0},
        {"no encd", 1, noEncd, kStatusBadResource, 0},
        {"seventeen outputs", 1, res::WriteLut2(wide), kStatusBadResource, kStatusBadResource},
        {"block offset past the resource", 1, farBlock, kStatusBadResource, kStatusBadResource},
        {"clut grid of 65 points", 1, grid65, kStatusBadResource, kStatusBadResource},
        {"output type 0, only clut", 0, clutOnly, kStatusBadResource, kStatusBadResource},
        {"output type 0, mlut of 3", 0, mono3, 0, kStatusBadResource},
        {"output type 0, mlut of 64", 0, mono64, 0, kStatusBadResource},
        {"output type 0, mlut of 65", 0, mono65, kStatusBadResource, kStatusBadResource},
        {"output type 0, mlut of 1", 0, mono1, kStatusBadResource, kStatusBadResource},
        {"output type 0, mlut past the resource", 0, monoShort, kStatusBadResource,
         kStatusBadResource},
        {"output type 0, mlut without encd", 0, monoNoEncd, kStatusBadResource,
         kStatusBadResource},
    };
    for (const Case& c : cases) {
        for (const bool coreB : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (coreB ? ", core B" : ", generation A"));
            m_ht.word[pd::kHtOutputType] = c.outputType;
            Resources set = good;
            set[2001] = c.lut;
            create(coreB);
            EXPECT_EQ(pull(set), coreB ? c.b : c.a);
            release();
        }
    }
    // The monochrome LUT: one output of code 0 on three equal axes, the block's values on the
    // cube's diagonal and 0 elsewhere.
    m_ht.word[pd::kHtOutputType] = 0;
    Resources set = good;
    set[2001] = mono3;
    create();
    ASSERT_EQ(pull(set), 0);
    const LUT_STRUCT* m = genA::OrgCmGetLut(m_cm);
    EXPECT_EQ(m->outputs, 1);
    EXPECT_EQ(m->ink_codes[0], 0);
    EXPECT_EQ(m->ink_codes[1], 255);
    EXPECT_EQ(m->grid_r, 3);
    EXPECT_EQ(m->grid_g, 3);
    EXPECT_EQ(m->grid_b, 3);
    EXPECT_EQ(m->grid_k, 1);
    EXPECT_EQ(m->axis_g[1], res::EvenAxis(3)[1]);
    for (int32_t i = 0; i < 27; ++i) {
        const bool diagonal = i == 0 || i == 13 || i == 26;
        EXPECT_EQ(m->data[i], diagonal ? 10 * (i / 13 + 1) : 0) << i;
    }
}

// ---- Source profile and dual LUT -------------------------------------------------------------

// The offset of the profile tag `sig` (its directory entry from byte 132, big-endian).
size_t profileTag(const std::vector<uint8_t>& p, const char* sig) {
    for (size_t e = 132; e + 12 <= p.size(); e += 12) {
        if (std::memcmp(&p[e], sig, 4) == 0) {
            return size_t(p[e + 4]) << 24 | size_t(p[e + 5]) << 16 | size_t(p[e + 6]) << 8 |
                   p[e + 7];
        }
    }
    return 0;
}
void setTagOffset(std::vector<uint8_t>& p, const char* sig, uint32_t offset) {
    for (size_t e = 132; e + 12 <= p.size(); e += 12) {
        if (std::memcmp(&p[e], sig, 4) == 0) {
            for (int k = 0; k < 4; ++k) {
                p[e + 4 + size_t(k)] = uint8_t(offset >> (24 - 8 * k));
            }
        }
    }
}

// A source profile's grid counts above 64 and tag offsets past the profile are refused; with a
// usable profile the LUT is rebuilt, and its 16-bit grey table is re-encoded only when it has
// one (and only for the grey kind the re-encoding reads).
TEST_F(ColourManagementTest, SourceProfileLimitsAndTheDualLutsGreyTable) {
    res::SourceProfile base;
    base.points = 3;
    base.grid = res::IdentityProfileGrid(3);
    base.grdi = true;
    base.grdi_version = 0; // positions of the profile's own grid, not the LUT's
    base.grdi_positions = {0, 30000, 65535};
    const std::vector<uint8_t> good = res::WriteSourceProfile(base);
    std::vector<uint8_t> a2b65 = good;
    a2b65[profileTag(good, "A2B0") + 10] = 65;
    std::vector<uint8_t> grdi65 = good;
    grdi65[profileTag(good, "grdi") + 12] = 0;
    grdi65[profileTag(good, "grdi") + 13] = 65;
    std::vector<uint8_t> a2bFar = good;
    setTagOffset(a2bFar, "A2B0", 0x7FFFFFF0u);
    std::vector<uint8_t> grdiFar = good;
    setTagOffset(grdiFar, "grdi", uint32_t(good.size()) - 4);
    res::LutIdText t = oneRowText();
    t.rows[0].src_profile_res = 2400;
    struct Case {
        const char* what;
        std::vector<uint8_t> profile;
        int a;
    } cases[] = {
        {"usable", good, 0},
        {"A2B0 grid of 65 points", a2b65, kStatusBadResource},
        {"grdi count of 65", grdi65, kStatusBadResource},
        {"A2B0 past the profile", a2bFar, kStatusBadResource},
        {"grdi past the profile", grdiFar, kStatusBadResource},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Resources set = resourcesOf(t);
        set[2400] = c.profile;
        create();
        EXPECT_EQ(pull(set), c.a);
        release();
    }

    // The grey table: without one the rebuild leaves none; with the re-encoded kind (8) its
    // values become 8-bit codes; another kind keeps them.
    auto lutWithGrey = [](bool grey, uint8_t kind) {
        res::Lut2 lut;
        lut.grid = res::IdentityRgbGrid(9);
        lut.ink_codes = {1, 2, 3};
        lut.with_encd = true;
        lut.encd = {1, 1, 1, 1};
        lut.egry = grey;
        lut.egry_kind = kind;
        lut.egry_channels = 3;
        lut.egry_axis = res::EvenAxis(5);
        for (int32_t i = 0; i < 15; ++i) {
            lut.egry_values.push_back(uint16_t(1000 * (i + 1)));
        }
        return res::WriteLut2(lut);
    };
    for (const auto& [grey, kind] : {std::pair{false, uint8_t(8)}, std::pair{true, uint8_t(8)},
                                     std::pair{true, uint8_t(7)}}) {
        SCOPED_TRACE(std::string(grey ? "grey table of kind " + std::to_string(kind)
                                      : "no grey table"));
        Resources set = resourcesOf(t);
        set[2400] = good;
        set[2001] = lutWithGrey(grey, kind);
        create();
        ASSERT_EQ(pull(set), 0);
        const LUT_STRUCT* lut = genA::OrgCmGetLut(m_cm);
        EXPECT_EQ(lut->rebuilt, 1);
        ASSERT_EQ(lut->gray16 != nullptr, grey);
        if (grey) {
            ASSERT_NE(lut->gray16->table, nullptr);
            for (int32_t i = 0; i < 15; ++i) {
                if (kind == 8) {
                    EXPECT_LE(lut->gray16->table[i], 255) << i;
                } else {
                    EXPECT_EQ(lut->gray16->table[i], 1000 * (i + 1)) << i;
                }
            }
        }
        release();
    }
}

// ---- Dot-size resources ----------------------------------------------------------------------

// Every version of the dot-size resource is read through this generation's pull, and the
// ten-ink output type completes the colour records from the one serving all other colours.
TEST_F(ColourManagementTest, DotSizeResourcesOfEveryVersion) {
    const res::DotRateTable ramp = res::RampTable({1, 0, 0}, {10, 20, 30});
    const res::DotRateTable other = res::RampTable({0, 1, 0}, {11, 22, 33});
    res::SmbV4 v4;
    v4.colours = {{1, 0}, {2, 1}};
    v4.tables = {ramp, other};
    struct Case {
        const char* what;
        std::vector<uint8_t> resource;
        int32_t tables;
        int32_t maxValue;
    } cases[] = {
        {"untagged", res::WriteSmbUntagged(ramp), 1, 255},
        {"version 0", res::WriteSmbV0(ramp), 1, 255},
        {"version 2", res::WriteSmbV2(other, ramp, 1, 2), 2, 65535}, // table 0 of two bytes
        {"version 3", res::WriteSmbV3(ramp, 16, 4, 0), 1, 255 << 4},
        {"version 4", res::WriteSmbV4(v4), 2, 255},
        {"version 5", res::WriteSmbV5(res::SampleSmbV5(0)), 1, 4080},
    };
    m_ht.word[pd::kHtOutputType] = 16;
    m_ht.word[pd::kHtBitsPerDot] = 2;
    res::LutIdText twoBits = oneRowText();
    twoBits.rows[0].out_bit = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Resources set = resourcesOf(twoBits);
        set[2500] = c.resource;
        create();
        ASSERT_EQ(pull(set), 0);
        auto* info = reinterpret_cast<SmbTotalInfo*>(genA::OrgCmGetLut(m_cm)->smb_info);
        EXPECT_EQ(info->table_num, c.tables);
        EXPECT_EQ(info->dot_rate[0].max_value, c.maxValue);
        release();
    }
}

// Output type 16 with one record for all other colours and only black listed: that record
// becomes cyan's and copies of it serve the other eight inks of the type.
TEST_F(ColourManagementTest, TheTenInkTypeCompletesTheRecordsFromTheWildcard) {
    m_ht.word[pd::kHtOutputType] = 16;
    m_ht.word[pd::kHtBitsPerDot] = 2;
    res::LutIdText twoBits = oneRowText();
    twoBits.rows[0].out_bit = 2;
    Resources set = resourcesOf(twoBits);
    const res::DotRateTable black = res::RampTable({1, 0, 0}, {10, 20, 30});
    const res::DotRateTable colours = res::RampTable({0, 1, 0}, {10, 20, 30});
    set[2500] = res::WriteSmbV2(colours, black, 1, 1); // record 0 black, record 1 the others
    create();
    ASSERT_EQ(pull(set), 0);
    auto* info = reinterpret_cast<SmbTotalInfo*>(genA::OrgCmGetLut(m_cm)->smb_info);
    ASSERT_EQ(info->cc_num, 10);
    const int32_t codes[10] = {0, 1, 2, 3, 4, 5, 7, 11, 14, 15};
    for (int32_t i = 0; i < 10; ++i) {
        EXPECT_EQ(info->cc2smb[i].code, codes[i]) << i;
        EXPECT_EQ(info->cc2smb[i].table, i == 0 ? 0 : 1) << i;
    }
}

// ---- Calibration record ----------------------------------------------------------------------

// A version-400 record corrects each ink's index conversion with shift 4: entry k becomes the
// old entry at value >> 4, interpolated by the low four bits; a value of 4080 or more (level
// 255 and above) takes the last old entry. An identity record changes nothing.
TEST_F(ColourManagementTest, CalibrationRecordCorrectsTheIndexConversion) {
    auto recordWith = [](auto cyanValue) {
        std::vector<res::CalibInk> inks;
        for (uint32_t code : {1u, 2u, 3u, 0u}) {
            inks.push_back({code, res::IdentityCalibTable()});
        }
        for (int32_t i = 0; i < 256; ++i) {
            inks[0].values[size_t(i)] = uint16_t(cyanValue(i));
        }
        return res::WriteCalibRecord(inks);
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> record;
        int32_t (*expected)(int32_t level);
    } cases[] = {
        {"identity", recordWith([](int32_t i) { return i << 4; }),
         [](int32_t i) { return i * 256; }},
        {"4080 everywhere", recordWith([](int32_t) { return 4080; }),
         [](int32_t) { return 255 * 256; }},
        {"4095 everywhere", recordWith([](int32_t) { return 4095; }),
         [](int32_t) { return 255 * 256; }},
        // Half a level above level i: old entries i and i + 1 mixed half and half.
        {"half steps", recordWith([](int32_t i) { return std::min(i, 254) * 16 + 8; }),
         [](int32_t i) { return std::min(i, 254) * 256 + 128; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_entries.clear();
        m_store.clear();
        addOption(kTagCalibRecord, c.record);
        create();
        ASSERT_EQ(pull(resourcesOf(oneRowText())), 0);
        auto* info = reinterpret_cast<SmbTotalInfo*>(genA::OrgCmGetLut(m_cm)->smb_info);
        const genB::CC2SmbData* cyan = genB::GetCC2SmbInfo(info, 1);
        const genB::CC2SmbData* magenta = genB::GetCC2SmbInfo(info, 2);
        ASSERT_NE(cyan, nullptr);
        ASSERT_NE(magenta, nullptr);
        for (int32_t level = 0; level < 256; ++level) {
            ASSERT_EQ(cyan->level_code[level], c.expected(level)) << level;
            ASSERT_EQ(magenta->level_code[level], level * 256) << level;
        }
        release();
    }
}

// ---- Finishing steps and translation ---------------------------------------------------------

// A colour LUT of nine points per axis whose nodes off the planes r = g and g = b carry other
// values when `skew` is set.
std::vector<uint8_t> skewedLut(bool skew, std::vector<uint8_t> codes = {1, 2, 3}) {
    res::Lut2 lut;
    lut.grid = res::NearIdentityGrid(9, int32_t(codes.size()));
    lut.ink_codes = std::move(codes);
    lut.with_encd = true;
    lut.encd = {1, 1, 1, 1};
    const size_t outputs = lut.ink_codes.size();
    for (size_t i = 0; i < 9; ++i) {
        for (size_t j = 0; j < 9; ++j) {
            for (size_t k = 0; k < 9; ++k) {
                uint8_t* node = &lut.grid.data[((i * 9 + j) * 9 + k) * outputs];
                for (size_t o = 0; o < outputs; ++o) {
                    node[o] = uint8_t(node[o] / 2 + 7 * o);
                    if (skew && i != j && j != k) {
                        node[o] = uint8_t(node[o] ^ 0x5A);
                    }
                }
            }
        }
    }
    return res::WriteLut2(lut);
}

// On the grey diagonal and on the tie planes r = g and g = b, tetrahedral translation uses only
// nodes on those planes: two LUTs that differ elsewhere give the same colours there, and on
// the diagonal's nodes the node itself.
TEST_F(ColourManagementTest, TranslationOnTheGreyDiagonalAndItsTies) {
    m_ht.word[pd::kHtInputType] = 10; // four bytes per pixel, components at 1, 2, 3
    std::vector<std::vector<uint8_t>> outs;
    std::vector<uint8_t> pixels;
    for (int32_t v = 0; v < 256; ++v) {
        const int32_t w = (v * 37 + 11) % 256;
        for (const auto& [r, g, b] : {std::array{v, v, v}, std::array{v, v, w},
                                      std::array{w, v, v}}) {
            pixels.insert(pixels.end(), {0, uint8_t(r), uint8_t(g), uint8_t(b)});
        }
    }
    const int32_t count = int32_t(pixels.size() / 4);
    for (const bool skew : {false, true}) {
        Resources set = resourcesOf(oneRowText());
        set[2001] = skewedLut(skew);
        create();
        ASSERT_EQ(pull(set), 0);
        std::vector<uint8_t> out(size_t(count) * 3);
        ASSERT_EQ(CmTranslateColors(m_cm, count, pixels.data(), out.data()), 0);
        if (!skew) {
            const LUT_STRUCT* lut = genA::OrgCmGetLut(m_cm);
            for (int32_t n = 0; n < 9; ++n) {
                const int32_t v = lut->axis_r[n];
                const uint8_t* node = lut->data + ((size_t(n) * 9 + n) * 9 + n) * 3;
                for (int32_t o = 0; o < 3; ++o) {
                    EXPECT_EQ(out[size_t(v) * 9 + o], node[o]) << v;
                }
            }
        }
        outs.push_back(std::move(out));
        release();
    }
    EXPECT_EQ(outs[0], outs[1]);
}

// The clear ink (code 10) is zeroed in every node when option 1024 holds 1; an ink-amount
// factor of 1024 (option 768) leaves the table as it is.
TEST_F(ColourManagementTest, ClearInkAndInkAmountOptions) {
    auto tableWith = [&](std::vector<std::pair<int32_t, std::vector<uint8_t>>> options) {
        m_entries.clear();
        m_store.clear();
        m_cmm.options = nullptr;
        for (auto& [tag, data] : options) {
            addOption(tag, std::move(data));
        }
        Resources set = resourcesOf(oneRowText());
        set[2001] = skewedLut(false, {1, 10, 3});
        create();
        EXPECT_EQ(pull(set), 0);
        const LUT_STRUCT* lut = genA::OrgCmGetLut(m_cm);
        std::vector<uint8_t> table(lut->data, lut->data + 9 * 9 * 9 * 3);
        release();
        return table;
    };
    const std::vector<uint8_t> plain = tableWith({});
    const std::vector<uint8_t> clearOff = tableWith({{kTagClearInkOff, {1}}});
    const std::vector<uint8_t> clearOn = tableWith({{kTagClearInkOff, {0}}});
    const std::vector<uint8_t> duty1024 = tableWith({{kTagDutyControl, {0, 4, 0, 0}}});
    const std::vector<uint8_t> duty512 = tableWith({{kTagDutyControl, {0, 2, 0, 0}}});
    EXPECT_EQ(clearOn, plain);
    EXPECT_EQ(duty1024, plain);
    EXPECT_NE(duty512, plain);
    bool clearInkPrinted = false;
    for (size_t i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(clearOff[i], i % 3 == 1 ? 0 : plain[i]) << i;
        clearInkPrinted |= i % 3 == 1 && plain[i] != 0;
    }
    EXPECT_TRUE(clearInkPrinted);
}

} // namespace
} // namespace hl::genA
