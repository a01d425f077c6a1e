// The generation-D colour management: its resource pull over the colour half of QM15HT's
// authored set, each of its rules against core B's, and the resources it refuses. Expected
// values are worked out from the rules by hand (each case says how), never taken from a run.
#include "gen-d/colour/ColourManagement.h"

#include "common/MemoryManager.h"
#include "engine-b/halftone/InkId.h"
#include "foundation/ByteOrder.h"
#include "gen-d/engine/ColourHalftone.h"
#include "htgen/QM15ColourSet.h"
#include "reswriter/DotSizeWriter.h"
#include "reswriter/LutWriter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace hl::genD {
namespace {

using Bytes = std::vector<uint8_t>;
using Resources = std::map<int32_t, Bytes>;

Bytes bytesOf(const std::string& s) {
    return {s.begin(), s.end()};
}

// The files of one folder of the authored set by resource number ("Ruf<n>.bin").
Resources qm15Set(bool matte) {
    Resources set;
    for (const res::PackFile& f : res::QM15ColourFiles(matte)) {
        const std::string stem = f.path.stem().string();
        set[std::stoi(stem.substr(3))] = f.bytes;
    }
    return set;
}

// The job of a print mode as the plug-in's job controller fills it: method 3, HT_INFO word 1
// 0, RGB input, output type 9, two bits per dot; sub-type 0 and the print mode's media number.
HT_INFO qm15Job(int32_t h, int32_t v) {
    HT_INFO ht{};
    ht.word[pd::kHtMethod] = res::kQM15Method;
    ht.word[pd::kHtInputType] = 1;
    ht.word[pd::kHtOutputType] = res::kQM15OutputType;
    ht.word[pd::kHtHRes] = h;
    ht.word[pd::kHtVRes] = v;
    ht.word[pd::kHtBitsPerDot] = res::kQM15BitsPerDot;
    return ht;
}

// The blocks of the memory manager that are still held.
int32_t liveBlocks() {
    int32_t live = 0;
    for (int32_t i = 0; i < MemCkAllocCount(); ++i) {
        const MemCkSlot* s = MemCkSlotAt(i);
        live += s != nullptr && s->state != kMemFreed && s->state != kMemEmpty ? 1 : 0;
    }
    return live;
}

// The offset of a tagged LUT's block (directory count at 20, entries {tag, offset} from 24).
size_t blockOf(const Bytes& lut, const char* tag) {
    const uint32_t count = LoadLE32(lut.data() + 20);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* e = lut.data() + 24 + 8 * size_t(i);
        if (std::memcmp(e, tag, 4) == 0) {
            return LoadLE32(e + 4);
        }
    }
    ADD_FAILURE() << "no block " << tag;
    return 0;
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

    // Adds an option entry that carries `length` bytes of `data` (all of them when negative).
    void addOption(int32_t tag, Bytes data, int64_t length = -1) {
        m_store.push_back(std::make_unique<Bytes>(std::move(data)));
        const size_t n = length < 0 ? m_store.back()->size() : size_t(length);
        m_entries.push_back({tag, m_store.back()->data(), n});
        m_list.count = int32_t(m_entries.size());
        m_list.entries = m_entries.data();
        m_cmm.options = &m_list;
    }
    template <typename T>
    void addValue(int32_t tag, T value) {
        Bytes b(sizeof(T));
        std::memcpy(b.data(), &value, sizeof(T));
        addOption(tag, b);
    }
    void clearOptions() {
        m_store.clear();
        m_entries.clear();
        m_list = {};
        m_cmm.options = nullptr;
    }

    // This generation's object, or with `coreB` core B's engine made from the same records.
    void create(bool coreB = false) {
        release();
        int32_t next = -2;
        if (coreB) {
            ASSERT_EQ(genB::OrgCmNewWith(genB::kCmRulesB, genB::DotSizeStage(), &m_cmm, &m_ht,
                                         &next, &m_cm),
                      0);
            m_set = genB::OrgCmSetResource;
            m_delete = genB::OrgCmDelete;
        } else {
            ASSERT_EQ(genD::OrgCmNew(&m_cmm, &m_ht, nullptr, &next, &m_cm), 0);
            m_set = genD::OrgCmSetResource;
            m_delete = genD::OrgCmDelete;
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

    LUT_STRUCT* lut() { return genD::OrgCmGetLut(m_cm); }

    Ht2MemchkCL m_mem;
    CMM_INFO m_cmm{};
    HT_INFO m_ht = qm15Job(1440, 1440);
    CM_STRUCT* m_cm = nullptr;
    int (*m_set)(CM_STRUCT*, const uint8_t*, size_t, int32_t*) = nullptr;
    int (*m_delete)(CM_STRUCT*) = nullptr;
    std::vector<std::unique_ptr<Bytes>> m_store;
    std::vector<CMM_OPTION_ENTRY> m_entries;
    CMM_OPTION_LIST m_list{};
};

// The rebuild grid of a 17-point grid at the levels of an even axis (0, 15, 31, ..., 239, 255),
// worked by hand through the spline's rule: i1 = 6 (95), i2 = 14 (223), a = 6 x 32 / 17 = 11,
// c = 14 x 32 / 17 = 26; control points x = 0, 5, 11, 18, 28, 29 and y = 0, 50, 95, 148, 240,
// 247; every mu is 0, so c[j] = z[j]; the values are the segments' cubics at 0..28, then 247,
// 251, 255.
constexpr std::array<int32_t, 32> kEvenGrid17 = {
    0,   10,  20,  31,  40,  50,  58,  66,  73,  80,  87,  95,  101, 109, 116, 123,
    131, 139, 148, 157, 167, 177, 187, 196, 206, 215, 224, 232, 240, 247, 251, 255};

TEST_F(ColourManagementTest, TheAuthoredSetSetsUpEveryPrintModeOfBothInks) {
    addValue<int32_t>(kTagPreviewGamma, 220);
    for (const bool matte : {false, true}) {
        const Resources set = qm15Set(matte);
        for (const res::QM15ColourTable& c : res::QM15ColourTables()) {
            for (const int32_t media : c.media) {
                for (const res::QM15Resolution& r : res::QM15Resolutions()) {
                    if (!res::QM15Offers(media, r.h, r.v)) {
                        continue;
                    }
                    SCOPED_TRACE(testing::Message()
                                 << (matte ? "MK " : "PK ") << media << " " << r.h << "x" << r.v);
                    Ht2MemchkCL job; // one job's handles
                    m_ht = qm15Job(r.h, r.v);
                    m_cmm.word[pd::kCmmSubType] = res::kQM15SubType;
                    m_cmm.word[pd::kCmmMediaType] = media;
                    create();
                    std::vector<int32_t> asked;
                    ASSERT_EQ(pull(set, &asked), 0);
                    std::vector<int32_t> want{0};
                    if (c.profile) {
                        want.push_back(res::kQM15SourceProfile);
                    }
                    want.push_back(c.lut);
                    want.push_back(r.smb);
                    EXPECT_EQ(asked, want);
                    const LUT_STRUCT* l = lut();
                    EXPECT_EQ(l->lut_id, c.lut);
                    EXPECT_EQ(l->ht_id, res::kQM15HalftoneResource);
                    EXPECT_EQ(l->smb_ids[0], r.smb);
                    EXPECT_EQ(l->version, 521);
                    EXPECT_EQ(l->ubec_ids[0], res::kQM15UbecDither);
                    EXPECT_EQ(l->ubec_ids[1], res::kQM15UbecExtraTable);
                    EXPECT_EQ(l->ubec_ids[2], res::kQM15UbecOffsets);
                    EXPECT_EQ(l->ubec_ids[3], -1);
                    EXPECT_EQ(l->outputs, 8);
                    EXPECT_EQ(l->calib_applied, 0);
                    EXPECT_TRUE(std::equal(res::kQM15LutInkCodes.begin(),
                                           res::kQM15LutInkCodes.end(), l->ink_codes));
                    EXPECT_EQ(std::string(m_cm->ink_set), matte ? "MK" : "PK");
                    EXPECT_EQ(l->rebuilt, c.profile ? 1 : 0);
                    if (c.profile) {
                        EXPECT_EQ(l->rebuilt_grid_count, 32);
                        EXPECT_TRUE(
                            std::equal(kEvenGrid17.begin(), kEvenGrid17.end(), l->rebuilt_grid));
                        EXPECT_TRUE(std::all_of(l->rebuilt_grid + 32, l->rebuilt_grid + 64,
                                                [](int32_t v) { return v == 0; }));
                    }
                    release();
                    EXPECT_EQ(liveBlocks(), 0);
                }
            }
        }
    }
}

// The halftone set-up packs an eight-channel node (genD::pack_lut_nodes) and the eight-ink UBEC
// kernel reads ink slot k from the byte its table names (ubec::kUbecSlotByte8); slot k prints the
// ink of colour code 0, 1, 2, 3, 4, 5, 7, 11 (slots 1, 2, 3, 0 on planes 0 to 3 of output type 9,
// slots 4 to 7 on planes 4 to 7). Packing a node of the LUT's channel codes shows each slot its
// own ink.
TEST_F(ColourManagementTest, LutChannelsPackIntoTheBytesTheUbecKernelsReadPerSlot) {
    m_cmm.word[pd::kCmmMediaType] = 107;
    create();
    ASSERT_EQ(pull(qm15Set(false)), 0);
    uint8_t node[8];
    std::copy_n(lut()->ink_codes, 8, node);
    genD::pack_lut_nodes(node, 1, 8, genD::lut_node_stride(8));
    constexpr uint8_t kCodeOfSlot[8] = {0, 1, 2, 3, 4, 5, 7, 11};
    for (int slot = 0; slot < 8; ++slot) {
        EXPECT_EQ(node[ubec::kUbecSlotByte8[slot]], kCodeOfSlot[slot]) << "slot " << slot;
    }
}

// ---- LUT-ID table ---------------------------------------------------------------------------

// A table of one row for the job of the fixture (media 107, 1440 x 1440), its LUT and dot sizes.
res::LutIdText oneRowText() {
    res::LutIdText t;
    t.version = 521;
    t.src_profile_column = false;
    t.media_base_present = true;
    t.media_base = 107;
    t.media = {"M107", "M108"};
    res::LutIdRow r;
    r.lut_id = 2001;
    r.calib_id = 40;
    r.smb_a = 2500;
    r.smb_b = 2600;
    r.ht_id = 600;
    r.halftone = "HT_FINE";
    r.media = "M107";
    r.h_res = 1440;
    r.v_res = 1440;
    r.doc_type = "DOC0";
    r.out_bit = 2;
    r.micro = "MW1";
    t.rows.push_back(r);
    return t;
}

// A three-input LUT of 9 points: C, M, Y = 255 - R, G, B and K = 255 - max(R, G, B).
res::Lut2 identityLut() {
    res::Lut2 l;
    l.grid = res::NearIdentityGrid(9, 4);
    l.ink_codes = {1, 2, 3, 0};
    l.encode = 1;
    l.with_encd = true;
    l.encd = {1, 1, 1, 1};
    return l;
}

Resources resourcesOf(const res::LutIdText& t, const res::Lut2& l = identityLut()) {
    Resources set;
    set[0] = bytesOf(res::WriteLutIdText(t));
    set[2001] = res::WriteLut2(l);
    set[2600] = set[2500] = res::WriteSmbV3(res::RampTable({1, 2, 3}, {1, 2, 3}), 16, 4, 0);
    return set;
}

class LutIdTest : public ColourManagementTest {
protected:
    void SetUp() override {
        m_ht.word[pd::kHtOutputType] = 1; // four inks
        m_cmm.word[pd::kCmmMediaType] = 107;
    }
};

// The columns a table may carry by its version: the SMB-ID columns (with the four area
// columns) from 510, "srcProf-ID" from 520, the ubec columns from 521; a version below 500 is
// refused here, while core B reads it.
TEST_F(LutIdTest, ColumnsBelongToTheVersionThatBroughtThem) {
    struct Case {
        const char* what;
        int32_t version;
        bool smb_id, src_profile, ubec;
        int d, b;
    } cases[] = {
        {"499, plain", 499, false, false, false, kStatusBadResource, 0},
        {"500, plain", 500, false, false, false, 0, 0},
        {"500, SMB-ID", 500, true, false, false, kStatusBadResource, kStatusBadResource},
        {"510, SMB-ID", 510, true, false, false, 0, 0},
        {"510, srcProf-ID", 510, true, true, false, kStatusBadResource, kStatusBadResource},
        {"520, srcProf-ID", 520, true, true, false, 0, 0},
        {"520, ubec", 520, true, true, true, kStatusBadResource, kStatusBadResource},
        {"521, ubec", 521, true, true, true, 0, 0},
        {"521, ubec without SMB-ID", 521, false, false, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        res::LutIdText t = oneRowText();
        t.version = c.version;
        t.smb_id_columns = c.smb_id;
        t.src_profile_column = c.src_profile;
        t.ubec_columns = c.ubec;
        t.rows[0].areas = {1, 2, 3, 4};
        for (const bool coreB : {false, true}) {
            create(coreB);
            int32_t next = 0;
            const Bytes text = bytesOf(res::WriteLutIdText(t));
            EXPECT_EQ(m_set(m_cm, text.data(), text.size(), &next), coreB ? c.b : c.d)
                << (coreB ? "core B" : "this generation");
        }
    }
}

TEST_F(LutIdTest, RowChoiceAndTextLimits) {
    const res::LutIdText base = oneRowText();
    auto edited = [&](auto edit) {
        res::LutIdText t = base;
        edit(t);
        return bytesOf(res::WriteLutIdText(t));
    };
    std::string noMarker = res::WriteLutIdText(base);
    std::replace(noMarker.begin(), noMarker.end(), '/', '-'); // not one "//" in the text
    std::string lowVersion = res::WriteLutIdText(base);
    lowVersion[2] = '2'; // "//221": a version text below '3' is version 200
    res::LutIdText many = base;
    many.rows.assign(301, base.rows[0]);
    res::LutIdText atLimit = base;
    atLimit.rows.assign(300, base.rows[0]);
    atLimit.rows.back().lut_id = 2002;
    struct Case {
        const char* what;
        Bytes text;
        int result;
        int32_t lut; // the LUT asked for next
        int32_t media = 107;
    } cases[] = {
        {"one row", edited([](res::LutIdText&) {}), 0, 2001},
        {"two matching rows: the later", edited([](res::LutIdText& t) {
             t.rows.push_back(t.rows[0]);
             t.rows[1].lut_id = 3001;
         }),
         0, 3001},
        {"a later row of another media", edited([](res::LutIdText& t) {
             t.rows.push_back(t.rows[0]);
             t.rows[1].lut_id = 3001;
             t.rows[1].media = "M108";
         }),
         0, 2001},
        {"media list without base: 'P' names from 0", edited([](res::LutIdText& t) {
             t.media_base_present = false;
             t.media = {"PLAIN", "P107"};
             t.rows[0].media = "P107";
         }),
         0, 2001, 1}, // "P107" stands at 1
        {"300 rows", bytesOf(res::WriteLutIdText(atLimit)), 0, 2002},
        {"301 rows", bytesOf(res::WriteLutIdText(many)), kStatusBadResource, 0},
        {"no \"//\"", bytesOf(noMarker), kStatusBadResource, 0},
        {"version text below '3'", bytesOf(lowVersion), kStatusBadResource, 0},
        {"no matching row", edited([](res::LutIdText& t) { t.rows[0].h_res = 720; }),
         kStatusBadResource, 0},
        {"a reserved column used", edited([](res::LutIdText& t) { t.rows[0].add_lut_res = 5; }),
         kStatusBadResource, 0},
        {"ink set of 16 characters", edited([](res::LutIdText& t) {
             t.ink_set_column = true;
             t.rows[0].ink_set = std::string(16, 'I');
         }),
         kStatusBadResource, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_cmm.word[pd::kCmmMediaType] = c.media;
        create();
        int32_t next = -2;
        EXPECT_EQ(m_set(m_cm, c.text.data(), c.text.size(), &next), c.result);
        if (c.result == 0) {
            EXPECT_EQ(next, c.lut);
        }
    }
}

TEST_F(LutIdTest, RowValuesReachTheLutRecord) {
    res::LutIdText t = oneRowText();
    t.rows[0].ht_id = 0;
    t.smb_id_columns = true;
    t.rows[0].areas = {1, 2, 3, 4};
    create();
    ASSERT_EQ(pull(resourcesOf(t)), 0);
    EXPECT_EQ(lut()->ht_id, -1); // HT-ID 0 is stored as -1
    EXPECT_EQ(lut()->smb_ids[0], 2500);
    EXPECT_EQ(lut()->smb_ids[1], 2600);
    EXPECT_EQ(lut()->smb_ids[2], 1);
    EXPECT_EQ(lut()->smb_ids[5], 4);
    EXPECT_EQ(m_cm->lut_base, 2000);
}

TEST_F(LutIdTest, HalftoneIdsOf300To399RefuseMethod3WithWord1AtMostOne) {
    struct Case {
        int32_t ht_id, word1, method;
        int result;
    } cases[] = {
        {350, 1, 3, kStatusBadArgument},
        {350, 0, 3, kStatusBadArgument},
        {350, 2, 3, 0},
        {400, 1, 3, 0},
        {299, 0, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ht_id * 100 + c.word1);
        res::LutIdText t = oneRowText();
        t.rows[0].ht_id = c.ht_id;
        m_ht.word[pd::kHtSubMethod] = c.word1;
        m_ht.word[pd::kHtMethod] = c.method;
        create();
        std::vector<int32_t> asked;
        EXPECT_EQ(pull(resourcesOf(t), &asked), c.result);
        EXPECT_EQ(asked.size(), c.result == 0 ? 3u : 2u); // refused after the LUT
    }
}

// ---- Source profile and rebuild grid -----------------------------------------------------------

TEST_F(ColourManagementTest, SourceProfileGridAndPositions) {
    create();
    auto read = [&](const Bytes& p) { return genB::cmSetSourceProfile(m_cm, p.data(), p.size()); };
    // 8-bit positions stored in 16 bits are multiplied by 257: 0x0080 gives 0x8080.
    res::SourceProfile grdi;
    grdi.a2b = false;
    grdi.grdi = true;
    grdi.grdi_scale = 0x00FF;
    grdi.grdi_positions = {0, 0x0080, 0x00FF};
    ASSERT_EQ(read(res::WriteSourceProfile(grdi)), 0);
    EXPECT_EQ(m_cm->src.pos_r[1], 0x8080);
    EXPECT_EQ(m_cm->src.kind, 3); // a grid tag without a 3D LUT
    // A 17-point lut16Type: position i x 65536 / 16 = 4096 i, the last 65535.
    create();
    res::SourceProfile lut16;
    lut16.mft2 = true;
    lut16.points = 17;
    lut16.grid = res::IdentityProfileGrid(17);
    ASSERT_EQ(read(res::WriteSourceProfile(lut16)), 0);
    for (int32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(m_cm->src.pos_r[i], 4096 * i) << i;
        EXPECT_EQ(m_cm->src.pos_b[i], 4096 * i) << i;
    }
    EXPECT_EQ(m_cm->src.pos_r[16], 65535);
    EXPECT_EQ(m_cm->src.channels, 3);
}

// Grid and point counts that would leave the 64-entry axes or divide by zero are refused.
TEST_F(ColourManagementTest, SourceProfileCountsOutsideTheAxesAreRefused) {
    auto withGridCount = [](bool mft2, uint8_t g) {
        res::SourceProfile p;
        p.mft2 = mft2;
        p.points = 2;
        p.grid = res::IdentityProfileGrid(2);
        Bytes b = res::WriteSourceProfile(p);
        const char* sig = mft2 ? "mft2" : "mft1";
        const auto at = std::search(b.begin(), b.end(), sig, sig + 4);
        EXPECT_NE(at, b.end());
        at[10] = g;
        return b;
    };
    auto withPoints = [](int32_t n) {
        res::SourceProfile p;
        p.a2b = false;
        p.grdi = true;
        for (int32_t i = 0; i < n; ++i) {
            p.grdi_positions.push_back(uint16_t(n == 1 ? 0 : i * 65535 / (n - 1)));
        }
        return res::WriteSourceProfile(p);
    };
    struct Case {
        const char* what;
        Bytes profile;
        int result;
    } cases[] = {
        {"lut8 grid 2", withGridCount(false, 2), 0},
        {"lut8 grid 65", withGridCount(false, 65), kStatusBadResource},
        {"lut16 grid 65", withGridCount(true, 65), kStatusBadResource},
        {"lut16 grid 1", withGridCount(true, 1), kStatusBadResource},
        {"lut8 grid 1", withGridCount(false, 1), kStatusBadResource},
        {"grdi 64 points", withPoints(64), 0},
        {"grdi 65 points", withPoints(65), kStatusBadResource},
        {"grdi 1 point", withPoints(1), kStatusBadResource},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        create();
        EXPECT_EQ(genB::cmSetSourceProfile(m_cm, c.profile.data(), c.profile.size()), c.result);
    }
}

// The rebuild grid of 32 points from 8-bit grid levels, worked by hand through the spline's
// rule (anchors, control points, integer coefficients):
//  - 17 levels 16 i (last 255): i1 = 6, i2 = 14, x = 0, 5, 11, 18, 28, 29, y = 0, 50, 96, 149,
//    240, 247: the same for both rule sets;
//  - 64 levels 255 i / 63: the first level above 209 stands at 52, past the first 32 points, so
//    this generation refuses it; core B anchors at 52 (c = 26): x = 0, 5, 10, 18, 28, 29;
//  - 17 levels 13 i (last 255): only the last lies above 209 (c = 30), so the fifth control
//    point (x 30) passes the sixth (x 29); this generation keeps that falling step
//    (y = 0, 48, 91, 159, 250, 247), core B refuses every step that does not rise.
TEST_F(ColourManagementTest, RebuildGridOfThisGenerationAndOfCoreB) {
    auto levels = [](int32_t n, auto f) {
        std::vector<int32_t> p;
        for (int32_t i = 0; i < n; ++i) {
            p.push_back(i == n - 1 ? 255 : f(i));
        }
        return p;
    };
    using Grid = std::vector<int32_t>;
    const Grid even16 = {0,   10,  20,  31,  40,  50,  58,  66,  74,  81,  88,
                         96,  103, 110, 117, 125, 132, 140, 149, 158, 168, 177,
                         187, 197, 206, 215, 224, 232, 240, 247, 251, 255};
    const Grid fine64 = {0,   9,   18,  27,  36,  45,  53,  61,  69,  77,  85,
                         91,  97,  103, 109, 115, 122, 129, 137, 145, 153, 162,
                         172, 182, 192, 203, 214, 225, 236, 247, 251, 255};
    const Grid tail = {0,   8,   16,  24,  32,  40,  48,  54,  60,  66,  71,
                       77,  84,  91,  98,  105, 113, 122, 130, 140, 149, 159,
                       172, 186, 199, 211, 223, 232, 240, 247, 251, 255};
    struct Case {
        const char* what;
        std::vector<int32_t> levels;
        Grid d, b; // empty: refused
    } cases[] = {
        {"17 levels of 16", levels(17, [](int32_t i) { return 16 * i; }), even16, even16},
        {"64 levels", levels(64, [](int32_t i) { return 255 * i / 63; }), {}, fine64},
        {"top level alone above 209", levels(17, [](int32_t i) { return 13 * i; }), tail, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool coreB : {false, true}) {
            create(coreB);
            genB::SOURCE_PROFILE_INFO& s = m_cm->src;
            s.points_r = s.points_g = s.points_b = int32_t(c.levels.size());
            std::copy(c.levels.begin(), c.levels.end(), s.pos_r);
            const Grid& want = coreB ? c.b : c.d;
            const int r = genB::make_grid_value_smartis(m_cm, 32);
            EXPECT_EQ(r, want.empty() ? kStatusBadResource : 0) << coreB;
            if (r == 0) {
                EXPECT_EQ(Grid(lut()->rebuilt_grid, lut()->rebuilt_grid + 32), want) << coreB;
                EXPECT_TRUE(std::all_of(lut()->rebuilt_grid + 32, lut()->rebuilt_grid + 64,
                                        [](int32_t v) { return v == 0; }));
                EXPECT_EQ(Grid(s.pos_g, s.pos_g + 32), want);
            }
        }
    }
    create();
    EXPECT_EQ(genB::make_grid_value_smartis(m_cm, 65), kStatusBadArgument);
}

// ---- Translation, monochrome table, ink amount -----------------------------------------------

// Over the authored plain-paper LUT (17 levels 0, 15, 31, ... per axis; input type 1: three
// bytes per pixel): a pixel on a node gives the node; a pixel 5 into the 16-wide cells 1, 2, 3
// of the three axes has three equal fractions, so whichever tetrahedron is taken only the low
// and the high corner weigh: (11 x node(1, 2, 3) + 5 x node(2, 3, 4)) / 16 per channel.
TEST_F(ColourManagementTest, TetrahedralTranslationOnNodesAndEqualFractions) {
    m_cmm.word[pd::kCmmMediaType] = 107;
    create();
    ASSERT_EQ(pull(qm15Set(false)), 0);
    const LUT_STRUCT* l = lut();
    ASSERT_EQ(l->grid_r, 17);
    auto node = [&](int32_t x, int32_t y, int32_t z) {
        return l->data + ((size_t(x) * 17 + size_t(y)) * 17 + size_t(z)) * 8;
    };
    uint8_t out[8];
    for (const auto& [x, y, z] : {std::array<int32_t, 3>{0, 0, 0}, {16, 16, 16}, {3, 9, 14}}) {
        const uint8_t px[3] = {l->axis_r[x], l->axis_g[y], l->axis_b[z]};
        CmTranslateColors(m_cm, 1, px, out);
        EXPECT_EQ(std::memcmp(out, node(x, y, z), 8), 0) << x << " " << y << " " << z;
    }
    ASSERT_EQ(l->axis_r[1], 15);
    const uint8_t px[3] = {20, 36, 52};
    CmTranslateColors(m_cm, 1, px, out);
    for (int ch = 0; ch < 8; ++ch) {
        EXPECT_EQ(out[ch], (11 * node(1, 2, 3)[ch] + 5 * node(2, 3, 4)[ch]) / 16) << ch;
    }
}

// A LUT whose key channel is 255 at every node: with encode type 0 the monochrome table holds
// 254 below index 255 and 255 only there, and the ink-amount step refuses the LUT, with or
// without an amount given; with encode type 1 the table is 255 throughout and the pull ends well.
TEST_F(LutIdTest, MonochromeTableAndTheInkAmountRefusalOfEncodeType0) {
    struct Case {
        const char* what;
        uint8_t encode;
        bool amount;
        int result;
        uint8_t below255;
    } cases[] = {
        {"encode 0", 0, false, kStatusBadResource, 254},
        {"encode 0, amount 512", 0, true, kStatusBadResource, 254},
        {"encode 1", 1, false, 0, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearOptions();
        if (c.amount) {
            addValue<int32_t>(kTagDutyControl, 512);
        }
        res::Lut2 l = identityLut();
        l.encode = c.encode;
        l.with_encd = c.encode != 0;
        for (size_t n = 3; n < l.grid.data.size(); n += 4) {
            l.grid.data[n] = 255;
        }
        create();
        EXPECT_EQ(pull(resourcesOf(oneRowText(), l)), c.result);
        for (int32_t i = 0; i < 255; ++i) {
            ASSERT_EQ(lut()->mono_table[i], c.below255) << i;
        }
        EXPECT_EQ(lut()->mono_table[255], 255);
    }
}

// The ink amount (option 768, in 1/1024): every node byte v becomes min(255, (f v + 512) >> 10).
TEST_F(LutIdTest, InkAmountScalesTheNodes) {
    create();
    ASSERT_EQ(pull(resourcesOf(oneRowText())), 0);
    const size_t bytes = size_t(lut()->grid_r) * lut()->grid_g * lut()->grid_b * 4;
    const Bytes plain(lut()->data, lut()->data + bytes);
    for (const int32_t factor : {1024, 512, 1536}) {
        SCOPED_TRACE(factor);
        clearOptions();
        addValue<int32_t>(kTagDutyControl, factor);
        create();
        ASSERT_EQ(pull(resourcesOf(oneRowText())), 0);
        for (size_t i = 0; i < bytes; ++i) {
            ASSERT_EQ(lut()->data[i], std::min(255, (factor * plain[i] + 512) >> 10)) << i;
        }
    }
}

// ---- Dot-size calibration ---------------------------------------------------------------------

// Dot sizes of every ink code used below, one table: row r holds r, 2r, 3r of sizes 1, 2, 3,
// so an ink's amount at level L is 14 L and R is linear.
Bytes allInkDotSizes(const std::vector<uint8_t>& codes) {
    res::SmbV4 v;
    v.tables.push_back(res::RampTable({1, 2, 3}, {1, 2, 3}));
    for (const uint8_t c : codes) {
        v.colours.push_back({c, 0});
    }
    return res::WriteSmbV4(v);
}

class CalibrationTest : public LutIdTest {
protected:
    // Option 514: a byte, the value count + 1, a byte, the values.
    void indexValues(const std::vector<uint8_t>& values, int64_t length = -1) {
        Bytes d{0, uint8_t(values.size() + 1), 0};
        d.insert(d.end(), values.begin(), values.end());
        addOption(kTagDotSizeIndex, d, length);
    }
    const genB::CC2SmbData* record(int32_t code) {
        return genB::GetCC2SmbInfo(reinterpret_cast<SmbTotalInfo*>(lut()->smb_info), code);
    }
};

// Configuration (991): A = one ID value per configured ink, B = one row, C = three dot sizes,
// the row's weave "MW1" selecting row 0; rate resource 40 (the row's calibration column):
// per ink the same rate at every ID and size (the column's number as it stands, not added to the
// LUT's base). With the amount linear in the level, a rate m
// puts level L at m x L: level code 256 m L, 65280 from the level where m L reaches 255. An
// ink configured without 12 beside 13 (or the other way) and without black lends black its
// table; a correction of twelve inks has no room for that thirteenth entry.
TEST_F(CalibrationTest, CorrectionOfAConfigurationAndRatesAsComputedByHand) {
    const std::vector<uint8_t> twelve = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13};
    struct Ink {
        uint8_t code;
        uint16_t stored; // rate = stored / 256 + 0.5
    };
    struct Case {
        const char* what;
        std::vector<Ink> inks;
        int result;
        std::vector<std::pair<int32_t, int32_t>> perLevel; // code, 256 m
    } cases[] = {
        {"cyan 1.5, 13 at 1.25, no black: black takes 13's",
         {{1, 256}, {13, 192}},
         0,
         {{1, 384}, {13, 320}, {0, 320}, {12, 256}, {2, 256}}},
        {"12 and 13 both: black unchanged", {{12, 128}, {13, 192}}, 0, {{13, 320}, {0, 256}}},
        {"13 and black", {{13, 192}, {0, 128}}, 0, {{13, 320}, {0, 256}}},
        {"twelve inks and 13's black copy", {}, kStatusBadResource, {}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.inks.empty()) {
            for (const uint8_t code : twelve) {
                c.inks.push_back({code, 128});
            }
        }
        std::vector<std::vector<uint8_t>> configured;
        std::vector<res::RateEntry> rates;
        std::vector<uint8_t> values;
        for (size_t i = 0; i < c.inks.size(); ++i) {
            configured.push_back({c.inks[i].code, uint8_t(i)});
            std::array<uint16_t, 256> t{};
            t.fill(c.inks[i].stored);
            rates.push_back({c.inks[i].code, {t, t, t}, {}});
        }
        for (int size = 0; size < 3; ++size) {
            for (size_t i = 0; i < c.inks.size(); ++i) {
                values.push_back(uint8_t(10 + i));
            }
        }
        Resources set = resourcesOf(oneRowText());
        std::vector<uint8_t> codes = {0, 1, 2, 3, 12};
        codes.insert(codes.end(), twelve.begin(), twelve.end());
        std::sort(codes.begin(), codes.end());
        codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
        set[2500] = allInkDotSizes(codes);
        set[991] =
            res::WriteConfigV1({res::ConfigSizes(uint8_t(c.inks.size()), 1, 3), res::ConfigFixed(),
                                res::ConfigSizeList(3), res::ConfigInks(1, "", 1, configured),
                                res::ConfigModes({{"MW1", 0x20}}), res::ConfigEnd()});
        set[40] = res::WriteRateResource(0, 3, rates);
        clearOptions();
        indexValues(values);
        create();
        std::vector<int32_t> asked;
        EXPECT_EQ(pull(set, &asked), c.result);
        EXPECT_EQ(asked, (std::vector<int32_t>{0, 2001, 2500, 991, 40}));
        if (c.result != 0) {
            continue;
        }
        EXPECT_EQ(lut()->calib_applied, 1);
        for (const auto& [code, m] : c.perLevel) {
            const genB::CC2SmbData* r = record(code);
            ASSERT_NE(r, nullptr) << code;
            for (const int32_t L : {0, 1, 100, 169, 170, 203, 204, 255}) {
                EXPECT_EQ(r->level_code[L], std::min(m * L, 65280)) << code << " at " << L;
            }
        }
    }
}

// The authored configuration and rates at the nominal ID 50 of every ink and dot size: every
// rate is 1.0, so the ink curve equals the reference curve and each level L keeps its own
// position, level code 256 L; the calibration counts as applied.
TEST_F(CalibrationTest, AuthoredCalibrationAtTheNominalIdsKeepsEveryLevel) {
    m_ht = qm15Job(1440, 1440);
    m_cmm.word[pd::kCmmMediaType] = 107;
    indexValues(std::vector<uint8_t>(3 * res::kQM15PlaneCodes.size(), res::kQM15NominalId));
    create();
    std::vector<int32_t> asked;
    ASSERT_EQ(pull(qm15Set(false), &asked), 0);
    EXPECT_EQ(asked, (std::vector<int32_t>{0, 207, 503, res::kQM15Config, 903}));
    EXPECT_EQ(lut()->calib_applied, 1);
    for (const uint8_t code : res::kQM15PlaneCodes) {
        const genB::CC2SmbData* r = record(code);
        ASSERT_NE(r, nullptr) << int(code);
        for (int32_t L = 0; L < 256; ++L) {
            ASSERT_EQ(r->level_code[L], 256 * L) << int(code) << " at " << L;
        }
    }
}

// A calibration record (option 560) is merged at the dot-size step when its entry holds it
// whole (cyan's table raised by half a level: level L at 256 L + 128); a record its entry cuts
// short, or one without a length, leaves the job uncalibrated; core B reads the record by its
// own size word.
TEST_F(CalibrationTest, CalibrationRecordIsReadWithinItsEntry) {
    std::array<uint16_t, 256> half{};
    for (int32_t L = 0; L < 256; ++L) {
        half[size_t(L)] = uint16_t(L * 16 + 8);
    }
    const Bytes calib = res::WriteCalibRecord({{1, half}});
    struct Case {
        const char* what;
        int64_t length;
        bool coreB;
        int32_t applied;
    } cases[] = {
        {"whole", -1, false, 1},
        {"cut short", int64_t(calib.size()) - 1, false, 0},
        {"no length", 0, false, 0},
        {"no length, core B", 0, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearOptions();
        addOption(kTagCalibRecord, calib, c.length);
        create(c.coreB);
        std::vector<int32_t> asked;
        ASSERT_EQ(pull(resourcesOf(oneRowText()), &asked), 0);
        EXPECT_EQ(asked, (std::vector<int32_t>{0, 2001, 2500}));
        EXPECT_EQ(lut()->calib_applied, c.applied);
        EXPECT_EQ(record(1)->level_code[100], c.applied == 1 ? 100 * 256 + 128 : 100 * 256);
    }
}

// Index data (option 514) are read within their entry: a count byte that claims more values
// than the entry holds is refused before anything is read; a count of 0 values too. Good data,
// of 1 to 254 values, go on to the configuration (991), which is absent here: a calibration
// step without its resource is a bad argument.
TEST_F(CalibrationTest, IndexDataOutsideTheirEntryAreRefused) {
    struct Case {
        const char* what;
        std::vector<uint8_t> values;
        int64_t length;
        bool read;
    } cases[] = {
        {"whole", {10, 20, 30}, -1, true},
        {"one value short", {10, 20, 30}, 5, false},
        {"no count byte", {10, 20, 30}, 1, false},
        {"no values", {}, -1, false},
        // 1 to 254 values: as many as the count byte can state.
        {"129 values", std::vector<uint8_t>(129, 10), -1, true},
        {"254 values", std::vector<uint8_t>(254, 10), -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearOptions();
        indexValues(c.values, c.length);
        create();
        std::vector<int32_t> asked;
        EXPECT_EQ(pull(resourcesOf(oneRowText()), &asked), kStatusBadArgument);
        if (c.read) {
            EXPECT_EQ(asked.back(), 991);
        } else {
            EXPECT_EQ(asked, (std::vector<int32_t>{0, 2001, 2500}));
            EXPECT_EQ(m_cm->calib, nullptr);
        }
    }
}

// ---- Ink-ID conversion -------------------------------------------------------------------------

// A conversion table whose row r maps every level to r: the LUT then shows the row of each ink.
Bytes rowTable(int32_t rows) {
    Bytes t(size_t(rows) * 256);
    for (int32_t r = 0; r < rows; ++r) {
        std::fill(t.begin() + r * 256, t.begin() + (r + 1) * 256, uint8_t(r));
    }
    return t;
}

// Mounted IDs 54, 50, 50, 50 (option 512, ink set 7) against the ID data 50, 50, 50, 50 (990,
// the first byte within 30..70: ID step 2 from 30, rows 0..20, threshold 3): ink 0 differs by 4,
// so every ink takes row (difference - 30 + 50) / 2 of the conversion table (resource base 2000
// + calibration column 40): 12 for ink 0, 10 for the others. A table of 20 rows lacks row 20;
// mounted IDs cut short by their entry convert nothing.
TEST_F(CalibrationTest, InkIdConversionTakesTheRowOfEachInksDifference) {
    const Bytes mounted = res::MountedIds(7, {{54, 50, 50, 50}});
    struct Case {
        const char* what;
        int64_t length;
        int32_t rows;
        int result;
        std::vector<int32_t> asked;
        std::array<int, 4> values; // every node's channel value; -1: the LUT as it was
    } cases[] = {
        {"21 rows", -1, 21, 0, {0, 2001, 2500, 980, 990, 2040}, {12, 10, 10, 10}},
        {"20 rows", -1, 20, kStatusBadResource, {0, 2001, 2500, 980, 990, 2040}, {}},
        {"IDs cut short", int64_t(mounted.size()) - 1, 21, 0, {0, 2001, 2500}, {-1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearOptions();
        addOption(genB::kTagInkIds, mounted, c.length);
        Resources set = resourcesOf(oneRowText());
        set[980] = res::WriteInkOrder({{9, {3, 2, 1, 0}}, {7, {0, 1, 2, 3}}});
        set[990] = res::WriteInkIdBytes(-1, {50, 50, 50, 50});
        set[2040] = rowTable(c.rows);
        create();
        std::vector<int32_t> asked;
        EXPECT_EQ(pull(set, &asked), c.result);
        EXPECT_EQ(asked, c.asked);
        if (c.result != 0) {
            continue;
        }
        const LUT_STRUCT* l = lut();
        const size_t nodes = size_t(l->grid_r) * l->grid_g * l->grid_b;
        for (size_t n = 0; n < nodes; ++n) {
            for (int ch = 0; ch < 4; ++ch) {
                if (c.values[size_t(ch)] >= 0) {
                    ASSERT_EQ(l->data[n * 4 + size_t(ch)], c.values[size_t(ch)]) << n << " " << ch;
                }
            }
        }
        if (c.values[0] < 0) { // unconverted: the near-identity nodes, C = 255 - R at R = 255
            EXPECT_EQ(l->data[(nodes - 1) * 4], 0);
        }
    }
}

// ---- Malformed resources ----------------------------------------------------------------------

TEST_F(CalibrationTest, MalformedResourcesAreRefusedWithinTheirLength) {
    const Resources good = resourcesOf(oneRowText());
    const Bytes lutBytes = good.at(2001);
    const size_t clut = blockOf(lutBytes, "clut");
    auto lutWith = [&](size_t at, uint8_t v) {
        Resources r = good;
        r[2001][clut + at] = v;
        return r;
    };
    // A type-4 record whose weave name runs 32 characters without its terminator to the end of
    // the record.
    res::ConfigRecord unended{4, {1, 0}};
    unended.data.insert(unended.data.end(), 32, 'W');
    Bytes config =
        res::WriteConfigV1({res::ConfigSizes(1, 1, 3), res::ConfigFixed(), res::ConfigSizeList(3),
                            res::ConfigInks(1, "", 1, {{1, 0}}), unended, res::ConfigEnd()});
    Resources unendedName = good;
    unendedName[991] = config;
    Resources cutLut = good;
    cutLut[2001].resize(clut + 40);
    Resources format1 = good;
    res::Lut1 fixed;
    fixed.grid = res::NearIdentityGrid(9, 4);
    format1[2001] = res::WriteLut1(fixed); // the fixed-header format core B also reads
    struct Case {
        const char* what;
        Resources set;
        size_t steps; // resources handed over, the failing one included
    } cases[] = {
        {"clut grid of 65 points", lutWith(7, 65), 2},
        {"clut grid of 1 point", lutWith(8, 1), 2},
        {"clut of 17 channels", lutWith(5, 17), 2},
        {"LUT cut inside its nodes", cutLut, 2},
        {"LUT of the fixed-header format", format1, 2},
        {"weave name without terminator", unendedName, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearOptions();
        indexValues({10, 20, 30});
        create();
        std::vector<int32_t> asked;
        EXPECT_EQ(pull(c.set, &asked), kStatusBadResource);
        EXPECT_EQ(asked.size(), c.steps);
    }
}

TEST_F(ColourManagementTest, AMissingResourceIsRefusedAndTheObjectReleasedWhole) {
    m_cmm.word[pd::kCmmMediaType] = 144;
    const Resources full = qm15Set(false);
    for (const int32_t missing : {0, res::kQM15SourceProfile, 102, 503}) {
        SCOPED_TRACE(missing);
        Resources set = full;
        set.erase(missing);
        create();
        EXPECT_EQ(pull(set), kStatusBadResource);
        release();
        EXPECT_EQ(liveBlocks(), 0);
    }
}

} // namespace
} // namespace hl::genD
