// The generation-A colour management: its resource pull and each of its rules against core B's,
// over resources made with the resource writer.
#include "gen-a/colour/ColourManagement.h"

#include "common/MemoryManager.h"
#include "reswriter/DotSizeWriter.h"
#include "reswriter/LutWriter.h"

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
    ht.word[genB::kHtMethod] = 1;
    ht.word[genB::kHtInputType] = 1;
    ht.word[genB::kHtOutputType] = 1;
    ht.word[genB::kHtHRes] = 720;
    ht.word[genB::kHtVRes] = 720;
    ht.word[genB::kHtBitsPerDot] = 1;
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

TEST_F(ColourManagementTest, TheExportOfHalftoneDataIsRefused) {
    int32_t next = -2;
    EXPECT_EQ(genA::OrgCmNew(&m_cmm, &m_ht, nullptr, &next, &m_cm, 1), kStatusBadArgument);
    EXPECT_EQ(m_cm, nullptr);
}

} // namespace
} // namespace hl::genA
