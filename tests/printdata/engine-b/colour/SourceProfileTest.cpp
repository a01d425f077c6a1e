// Source profile (SourceProfile.cpp): its arithmetic, its reading, and the rebuild of the table
// through the engine.
#include "CmTestSupport.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace hl::genB::test {
namespace {

// reduce() hands back the greatest common divisor and divides both numbers by it in place, so 12
// and 18 give 6 and become 2 and 3. A zero on either side has to be watched: with 0 and 18 the
// result is 0 and the 18 stays as it was.
TEST(SourceProfileMath, ReduceAndDecode) {
    uint32_t a = 12, b = 18;
    EXPECT_EQ(reduce(&a, &b), 6u);
    EXPECT_EQ(a, 2u);
    EXPECT_EQ(b, 3u);
    a = 0, b = 18;
    EXPECT_EQ(reduce(&a, &b), 0u);
    EXPECT_EQ(b, 18u);
    for (uint32_t v = 0; v < 256; ++v) {
        // With both gammas equal the decode is a straight line that multiplies by 8, so 32 * 255 =
        // 8160 must come out as exactly 65280, without rounding.
        ASSERT_EQ(cmm_dbg_gamma_decode_core(100, 100, 32 * v), 256 * v);
    }
    EXPECT_LT(cmm_dbg_gamma_decode_core(200, 100, 32 * 16), 256u * 16); // bends the dark end
}

// ---- Source profile through the engine ---------------------------------------------------------

class SourceProfileTest : public CmEngineTest {
protected:
    // The engine is created here, after the base fixture is ready, so every test of this class
    // starts with a live m_cm that has read no profile yet.
    void SetUp() override {
        CmEngineTest::SetUp();
        create();
    }
    int read(const std::vector<uint8_t>& p) { return cmSetSourceProfile(m_cm, p.data(), p.size()); }
};

TEST_F(SourceProfileTest, Mft1ValuesAreScaledBy257) {
    res::SourceProfile p;
    p.points = 2;
    p.grid = res::IdentityProfileGrid(2);
    // 128 * 257 = 32896 is a 16-bit value that fits in one byte as 128, so it survives the 8-bit
    // table unchanged and the reader's scaling by 257 can be checked exactly.
    p.grid[3] = 128 * 257;
    ASSERT_EQ(read(res::WriteSourceProfile(p)), 0);
    EXPECT_EQ(m_cm->src.kind, 2);
    EXPECT_EQ(m_cm->src.grid[3], 32896);
    // A two-point grid has 8 nodes of three values, so index 21 is the first value of the last
    // node: byte 255 scaled to 255 * 257 = 65535.
    EXPECT_EQ(m_cm->src.grid[21], 65535);
    EXPECT_EQ(m_cm->src.pos_r[1], 65535);
}

TEST_F(SourceProfileTest, Mft2AndPrivateTags) {
    res::SourceProfile p;
    p.mft2 = true;
    p.points = 3;
    p.grid = res::IdentityProfileGrid(3);
    p.iptg = true;
    p.iptg_words = {7, 1, 0};
    ASSERT_EQ(read(res::WriteSourceProfile(p)), 0);
    // Node 13 is 1 * 9 + 1 * 3 + 1, the middle of the 27 nodes. Its value is half of 65535 rounded
    // up, and as the table is 16 bits wide no scaling by 257 may touch it.
    EXPECT_EQ(m_cm->src.grid[3 * 13], 32768); // centre node
    EXPECT_EQ(m_cm->src.gray_axis, 1);
    EXPECT_EQ(m_cm->src.gray_enable, 0);
}

TEST_F(SourceProfileTest, GridTagAloneGivesPositionsOnly) {
    res::SourceProfile p;
    p.a2b = false;
    p.grdi = true;
    // With a scale of 0x00FF the positions are 8-bit numbers, which the reader widens by 257: 128
    // becomes 32896 and 255 becomes 65535.
    p.grdi_scale = 0x00FF;
    p.grdi_positions = {0, 128, 255};
    ASSERT_EQ(read(res::WriteSourceProfile(p)), 0);
    EXPECT_EQ(m_cm->src.kind, 3);
    EXPECT_EQ(m_cm->src.pos_r[0], 0);
    EXPECT_EQ(m_cm->src.pos_r[1], 32896);
    EXPECT_EQ(m_cm->src.pos_r[2], 65535);
}

TEST_F(SourceProfileTest, RefusedProfiles) {
    // Each case takes a fresh three-point profile from here and spoils one property, so that the
    // refusal can be put down to that property.
    auto base = [] {
        res::SourceProfile p;
        p.points = 3;
        p.grid = res::IdentityProfileGrid(3);
        return p;
    };
    std::vector<std::pair<const char*, std::vector<uint8_t>>> cases;
    {
        auto p = base();
        p.grdi = true;
        p.grdi_positions = {0, 65535}; // count differs from the grid's
        cases.push_back({"grdi count", res::WriteSourceProfile(p)});
    }
    {
        auto p = base();
        p.grdi = true;
        p.grdi_version = 2;
        p.grdi_positions = {0, 30000, 65535};
        cases.push_back({"grdi version", res::WriteSourceProfile(p)});
    }
    {
        auto p = base();
        p.grdi = true;
        p.grdi_scale = 0x0FFF;
        p.grdi_positions = {0, 30000, 65535};
        cases.push_back({"grdi scale", res::WriteSourceProfile(p)});
    }
    {
        auto p = base();
        p.grdi = true;
        // Two equal neighbours are enough for a refusal: positions have to rise strictly.
        p.grdi_positions = {0, 30000, 30000};
        cases.push_back({"grdi positions not rising", res::WriteSourceProfile(p)});
    }
    {
        auto p = base();
        p.a2b = false;
        cases.push_back({"neither grid nor positions", res::WriteSourceProfile(p)});
    }
    {
        auto p = base();
        p.connection = "XYZ ";
        cases.push_back({"connection space", res::WriteSourceProfile(p)});
    }
    {
        auto p = base();
        p.intent = 10;
        cases.push_back({"rendering intent", res::WriteSourceProfile(p)});
    }
    {
        auto bytes = res::WriteSourceProfile(base());
        // The buffer keeps its full length and only the size written in the header shrinks by 10
        // bytes. The reader must therefore hold its tables against the declared size, not just
        // against the length it was handed.
        const auto declared = uint32_t(bytes.size() - 10);
        for (int k = 0; k < 4; ++k) {
            // The size field is big-endian: k = 0 stores the top byte (shift 24) and k = 3 the
            // lowest (shift 0).
            bytes[k] = uint8_t(declared >> (24 - 8 * k));
        }
        cases.push_back({"grid past the declared size", bytes});
    }
    {
        auto bytes = res::WriteSourceProfile(base());
        bytes[131] = 200; // tag count past the end
        cases.push_back({"tag count", bytes});
    }
    {
        auto bytes = res::WriteSourceProfile(base());
        bytes[36] = 'x';
        cases.push_back({"signature", bytes});
    }
    {
        auto bytes = res::WriteSourceProfile(base());
        // An ICC header takes 128 bytes and the tag count four more, so a declared size of 131 is
        // one byte short of the smallest profile that could hold its count.
        bytes[0] = bytes[1] = bytes[2] = 0;
        bytes[3] = 131;
        cases.push_back({"size 131", bytes});
    }
    {
        auto p = base();
        p.points = 1;
        p.grid = res::IdentityProfileGrid(2);
        // Three values are the one node that a single grid point calls for, so the table's length
        // agrees with the count and only the count itself is at fault.
        p.grid.resize(3);
        cases.push_back({"one grid point", res::WriteSourceProfile(p)});
    }
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        // Each case gets a newly created engine, so nothing kept from the profile before can
        // decide the result.
        SetUp();
        EXPECT_EQ(read(bytes), kStatusBadResource);
        TearDown();
    }
}

TEST_F(SourceProfileTest, LinearInterpolationNeedsAnRgbGrid) {
    uint16_t rgb[3];
    // No profile has been read at this point, so there is no grid to interpolate in and the call
    // must refuse whatever the input value is.
    EXPECT_EQ(LinearInterporate_source_16bit(&m_cm->src, 100, rgb), kStatusBadResource);
    res::SourceProfile p;
    p.mft2 = true;
    p.points = 3;
    p.grid = res::IdentityProfileGrid(3);
    ASSERT_EQ(read(res::WriteSourceProfile(p)), 0);
    ASSERT_EQ(LinearInterporate_source_16bit(&m_cm->src, 16384, rgb), 0);
    EXPECT_EQ(rgb[0], 16384); // halfway between the black node and the centre node
}

TEST_F(SourceProfileTest, PositionsOnlyRebuildGivesA32PointGrid) {
    res::SourceProfile p;
    p.a2b = false;
    p.grdi = true;
    for (int i = 0; i < 9; ++i) {
        // The ninth position would be 8 * 8192 = 65536, which wraps to 0 in 16 bits and would
        // break the rising order, so the last one is written as 65535.
        p.grdi_positions.push_back(uint16_t(i == 8 ? 65535 : i * 8192));
    }
    ASSERT_EQ(read(res::WriteSourceProfile(p)), 0);
    ASSERT_EQ(dlp_grid_to_rebuild_grid_position(m_cm), 0);
    const LUT_STRUCT* lut = m_cm->lut;
    EXPECT_EQ(lut->rebuilt_grid_count, 32);
    EXPECT_EQ(lut->rebuilt, 1);
    EXPECT_EQ(lut->rebuilt_grid[0], 0);
    EXPECT_EQ(lut->rebuilt_grid[29], 247);
    EXPECT_EQ(lut->rebuilt_grid[30], 251);
    EXPECT_EQ(lut->rebuilt_grid[31], 255);
    // The entry after the 32 rebuilt points stays zero, which shows that the rebuild stops at its
    // count.
    EXPECT_EQ(lut->rebuilt_grid[32], 0);
    for (int i = 1; i < 30; ++i) {
        // Equal neighbours are allowed here, unlike in the profile's own positions. Entries 30 and
        // 31 are left out because they are pinned by value above.
        EXPECT_LE(lut->rebuilt_grid[i - 1], lut->rebuilt_grid[i]) << i;
    }
    EXPECT_EQ(make_grid_value_smartis(m_cm, 65), kStatusBadArgument);
}

TEST_F(CmEngineTest, IdentityProfileAndEncodedIdentityLutSurviveTheRebuild) {
    m_options.add<int32_t>(kTagPreviewGamma, 150);
    FakeStage::calib_pulls = 0;
    create();
    res::LutIdText t = oneRowText();
    // The row names its source profile by resource number, so the profile has to sit in the set
    // under the same 2400 for the pull to find it.
    t.rows[0].src_profile_res = 2400;
    res::SourceProfile p;
    p.points = 9;
    p.mft2 = true;
    p.grid = res::IdentityProfileGrid(9);
    res::Lut2 lut = identityLut2();
    std::map<int32_t, std::vector<uint8_t>> set;
    const std::string s = res::WriteLutIdText(t);
    set[0] = {s.begin(), s.end()};
    set[2400] = res::WriteSourceProfile(p);
    set[2001] = res::WriteLut2(lut);
    set[2500] = {1};
    ASSERT_EQ(pull(set, nullptr), 0);
    const LUT_STRUCT* out = OrgCmGetLut(m_cm);
    EXPECT_EQ(out->encode_info[0], 1);
    // An identity profile moves no colour, so the table must come back byte for byte although the
    // rebuilt flag below says that it went through the rebuild.
    EXPECT_EQ(0, std::memcmp(out->data, lut.grid.data.data(), lut.grid.data.size()));
    EXPECT_EQ(out->rebuilt, 1);
}

TEST_F(CmEngineTest, LabProfileIsRefusedAtTheRebuild) {
    FakeStage::calib_pulls = 0;
    create();
    res::LutIdText t = oneRowText();
    t.rows[0].src_profile_res = 2400;
    res::SourceProfile p;
    // The set differs from the identity test above mainly in this connection space, and the pull
    // as a whole must end in a refusal instead of leaving a table made from Lab values.
    p.connection = "Lab ";
    p.points = 3;
    p.grid = res::IdentityProfileGrid(3);
    std::map<int32_t, std::vector<uint8_t>> set;
    const std::string s = res::WriteLutIdText(t);
    set[0] = {s.begin(), s.end()};
    set[2400] = res::WriteSourceProfile(p);
    set[2001] = res::WriteLut2(identityLut2());
    EXPECT_EQ(pull(set, nullptr), kStatusBadResource);
}

} // namespace
} // namespace hl::genB::test
