// Ink-ID conversion through the colour engine's pull: mounted IDs, ink order, ink-ID data in
// byte and text form, the weighted kinds and the ID table applied to the LUT.
#include "engine-b/halftone/InkId.h"

#include "CmTestSupport.h"
#include "engine-b/halftone/DotSizeCalib.h"
#include "reswriter/DotSizeWriter.h"

#include <set>

namespace hl::genB::test {
namespace {

using Bytes = std::vector<uint8_t>;

// The shift added to every ID is the sum of (50 - ID) plus half the count, divided by the count
// and truncated. For 40, 42, 44 that is (24 + 1) / 3 = 8. For 48, 50, 55 it is (-3 + 1) / 3 = 0,
// so the row stays as it is although its mean is 51.
TEST(InkIdRows, AverageFifty) {
    struct Case {
        std::vector<uint8_t> in, out;
    };
    const Case cases[] = {{{40, 42, 44}, {48, 50, 52}},
                          {{48, 50, 55}, {48, 50, 55}}, // -2/3 truncates to 0
                          {{60}, {50}}};
    for (const Case& c : cases) {
        std::vector<uint8_t> out(c.in.size());
        set_id_agv50(out.data(), c.in.data(), int32_t(c.in.size()));
        EXPECT_EQ(out, c.out);
    }
}

TEST(InkIdRows, ScaleAroundTheMean) {
    const uint8_t in[2] = {50, 70}; // mean 60: a = 10, spread scaled by 110 %
    uint8_t out[2];
    set_id_im(out, in, 2);
    // 60 - 10 x 1.1 = 49, and below 60 + 10 x 1.1 = 71: the mean stays in place and both ends move
    // out by one.
    EXPECT_EQ(out[0], 49);
    EXPECT_EQ(out[1], 71);
}

// ID table whose row r maps every value to r: the LUT then shows the row each ink used.
Bytes rowTable(int rows = 21) {
    // One row is 256 bytes, one for each LUT value. The row number has to fit a byte, which holds
    // for the 20, 21 and 51 rows used here.
    Bytes t(size_t(rows) * 256);
    for (int r = 0; r < rows; ++r) {
        std::fill(t.begin() + r * 256, t.begin() + (r + 1) * 256, uint8_t(r));
    }
    return t;
}

// Fixture for whole pulls: a test mounts IDs, creates the engine, feeds it a resource map and then
// reads the rows back out of the LUT. The looping tests call SetUp and TearDown themselves, on top
// of the framework's own calls, so both have to stand being run twice in a row.
class InkIdPullTest : public CmEngineTest {
protected:
    void SetUp() override {
        CmEngineTest::SetUp();
        m_stage = DotSizeStage();
    }
    // Goes before create(), as the IDs travel in the options. The default ink set 7 has to match
    // an entry of the ink-order resource, which lists its orders by set.
    void mount(std::vector<std::vector<uint8_t>> rows, uint8_t set = 7) {
        m_options.addBytes(kTagInkIds, res::MountedIds(set, rows));
    }
    // LUT-ID text (calibration id 50: ID table 2050), an identity LUT of three inks, dot sizes,
    // ink order and the given ink-ID data.
    std::map<int32_t, Bytes> resources(Bytes ids, Bytes order = {}) {
        // The map's keys are the resource IDs the engine asks for, so a test can swap a single
        // resource by assigning to its key after this call.
        res::LutIdText t = oneRowText();
        t.rows[0].calib_id = 50;
        t.rows[0].micro = "MW1";
        const std::string s = res::WriteLutIdText(t);
        std::map<int32_t, Bytes> r;
        r[0] = {s.begin(), s.end()};
        r[2001] = res::WriteLut2(identityLut2());
        r[2500] = res::WriteSmbV3(res::RampTable({1, 2, 3}, {1, 2, 3}), 16, 4, 0);
        // Set 9 comes first with the reverse order, so taking the first entry instead of the
        // mounted set's would swap the rows of inks 0 and 2. An empty `order` means this default,
        // not an empty resource.
        r[980] = order.empty() ? res::WriteInkOrder({{9, {2, 1, 0}}, {7, {0, 1, 2}}}) : order;
        r[990] = std::move(ids);
        // 21 rows reach row 20, the highest that the step-2 geometry picks. Kinds with higher rows
        // need a longer table.
        r[2050] = rowTable();
        return r;
    }
    // The distinct values of each output byte over the whole grid.
    std::vector<std::set<int>> lutValues() {
        const LUT_STRUCT* lut = OrgCmGetLut(m_cm);
        std::vector<std::set<int>> v(size_t(lut->outputs));
        // The first factor is widened so that the whole product is taken in size_t.
        const size_t nodes = size_t(lut->grid_r) * lut->grid_g * lut->grid_b * lut->grid_k;
        for (size_t i = 0; i < nodes; ++i) {
            for (int32_t k = 0; k < lut->outputs; ++k) {
                // Outputs are interleaved: node i holds its bytes at i x outputs. After a
                // conversion with rowTable() each set shrinks to one row number, while an
                // untouched identity LUT keeps nine values.
                v[size_t(k)].insert(lut->data[i * size_t(lut->outputs) + size_t(k)]);
            }
        }
        return v;
    }
    // Expected form of lutValues() for one table row per output. Sets of one value also demand
    // that every grid node went through the same row.
    static std::vector<std::set<int>> rows(std::vector<int> r) {
        std::vector<std::set<int>> v;
        for (int x : r) {
            v.push_back({x});
        }
        return v;
    }
};

// LUT-ID text, LUT, dot sizes, ink order, ink-ID data, ID table, and -1 for the end of a pull that
// succeeds.
const std::vector<int32_t> kSingleSequence = {0, 2001, 2500, 980, 990, 2050, -1};

TEST_F(InkIdPullTest, ByteFormPicksTheRowOfEachInksDifference) {
    mount({{54, 50, 50}}); // ink 0 is 4 above the standard
    create();
    std::vector<int32_t> asked;
    ASSERT_EQ(pull(resources(res::WriteInkIdBytes(-1, {50, 50, 50})), &asked), 0);
    EXPECT_EQ(asked, kSingleSequence);
    // Step 2 from 30: (4 - 30 + 50) / 2 = 12; no difference: row 10.
    EXPECT_EQ(lutValues(), rows({12, 10, 10}));
    // No calibration state may be left on the engine after the pull; the refused pulls below check
    // the same.
    EXPECT_EQ(m_cm->calib, nullptr);
}

TEST_F(InkIdPullTest, InkOrderPlacesTheCurves) {
    mount({{54, 50, 50}});
    create();
    ASSERT_EQ(pull(resources(res::WriteInkIdBytes(-1, {50, 50, 50}),
                             res::WriteInkOrder({{7, {2, 1, 0}}, {9, {5, 4, 3, 2, 1, 0}}})),
                   nullptr),
              0);
    // The order of set 7 sends ink 0, the one that differs, to output 2, so row 12 moves from the
    // first place to the last. The six-ink order of set 9 plays no part.
    EXPECT_EQ(lutValues(), rows({10, 10, 12}));
}

TEST_F(InkIdPullTest, KindByteChoosesTheTableGeometry) {
    struct Case {
        int32_t kind;
        std::vector<int> rows; // mounted 40, 50, 80 against 50, 50, 50
    };
    // The differences are -10, 0 and 30. Kind 2 gives 8, 18 and 48, the last held at 36; kind 3
    // gives 15, 25 and 55, held at 50; kind 0 gives 5, 10 and 25, held at 20.
    const Case cases[] = {
        {2, {8, 18, 36}},  // step 1 from 32, rows up to 36
        {3, {15, 25, 50}}, // step 1 from 25, rows up to 50
        {0, {5, 10, 20}},  // step 2 from 30, rows up to 20
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        SetUp();
        // Starts from empty options, so that no ID tag of the case before is mounted beside the
        // new one.
        m_options = Options{};
        mount({{40, 50, 80}});
        create();
        auto r = resources(res::WriteInkIdBytes(c.kind, {50, 50, 50}));
        // Kind 3 goes up to row 50, so the table needs 51 rows; the default 21 would be too few
        // for kind 2 as well.
        r[2050] = rowTable(51);
        ASSERT_EQ(pull(r, nullptr), 0);
        EXPECT_EQ(lutValues(), rows(c.rows));
        TearDown();
    }
}

TEST_F(InkIdPullTest, DifferencesWithinTheRangeLeaveTheLutAlone) {
    mount({{52, 48, 50}}); // |difference| below 3 everywhere
    create();
    auto r = resources(res::WriteInkIdBytes(-1, {50, 50, 50}));
    std::vector<int32_t> asked;
    ASSERT_EQ(pull(r, &asked), 0);
    // The ID table is still asked for; the small differences only keep it from being applied.
    EXPECT_EQ(asked, kSingleSequence);
    EXPECT_EQ(lutValues()[0].size(), 9u); // the identity grid's nine levels
}

TEST_F(InkIdPullTest, MountedIdListsThatDoNotQualifyMeanNoConversion) {
    // A group is the prefix, the ink set, the IDs and 254; the list of groups ends with 255.
    // Building the bytes by hand allows lists that break one rule at a time.
    auto group = [](std::string prefix, uint8_t set, std::vector<uint8_t> ids) {
        Bytes b(prefix.begin(), prefix.end());
        b.push_back(set);
        b.insert(b.end(), ids.begin(), ids.end());
        b.push_back(254);
        return b;
    };
    auto list = [](std::vector<Bytes> groups) {
        Bytes b;
        for (const Bytes& g : groups) {
            b.insert(b.end(), g.begin(), g.end());
        }
        b.push_back(255);
        return b;
    };
    const Bytes g = group("CW:", 7, {54, 50, 50});
    struct Case {
        const char* name;
        Bytes tag;
    };
    const Case cases[] = {
        {"other prefix", list({group("CX:", 7, {54, 50, 50})})},
        {"ID of 128", list({group("CW:", 7, {128, 50, 50})})},
        {"21 IDs", list({group("CW:", 7, Bytes(21, 50))})},
        {"five groups", list({g, g, g, g, g})},
        {"group of another length", list({g, group("CW:", 7, {50, 50})})},
        {"group of another ink set", list({g, group("CW:", 8, {54, 50, 50})})},
        {"no IDs", list({group("CW:", 7, {})})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        m_options = Options{};
        m_options.addBytes(kTagInkIds, c.tag);
        create();
        std::vector<int32_t> asked;
        ASSERT_EQ(pull(resources(res::WriteInkIdBytes(-1, {50, 50, 50})), &asked), 0);
        // The pull succeeds and ends after the dot sizes: a mounted list that does not qualify is
        // no error, and neither ink order nor ink-ID data is asked for.
        EXPECT_EQ(asked, (std::vector<int32_t>{0, 2001, 2500, -1}));
        TearDown();
    }
    // Four groups qualify; a weight count above five drops the conversion.
    SetUp();
    m_options = Options{};
    m_options.addBytes(kTagInkIds, list({g, g, g, g}));
    // The first byte is the count and six weights follow it, so the data is complete and the count
    // alone is out of range.
    m_options.addBytes(kTagInkIdWeights, {6, 1, 2, 3, 4, 5, 6});
    create();
    std::vector<int32_t> asked;
    ASSERT_EQ(pull(resources(res::WriteInkIdBytes(-1, {50, 50, 50})), &asked), 0);
    EXPECT_EQ(asked, (std::vector<int32_t>{0, 2001, 2500, -1}));
}

TEST_F(InkIdPullTest, RefusedResources) {
    const Bytes std3 = res::WriteInkIdBytes(-1, {50, 50, 50});
    struct Case {
        const char* name;
        Bytes order;
        Bytes ids;
        Bytes table;
        int32_t last_asked;
    };
    // Each case spoils one resource, and the last ID asked shows that it is refused on arrival,
    // before the next one is requested. The 20-row table is refused although this job would use
    // just rows 10 and 12.
    const Case cases[] = {
        {"ink-ID data starting with 25", {}, Bytes{25, 50, 50, 50}, {}, 990},
        {"ink-ID data cut short", {}, Bytes{50, 50}, {}, 990},
        {"order naming ink 3", res::WriteInkOrder({{7, {0, 1, 3}}}), std3, {}, 980},
        {"order of 21 inks", res::WriteInkOrder({{7, Bytes(21, 0)}}), std3, {}, 980},
        {"order without its end", Bytes{7, 0, 1, 2}, std3, {}, 980},
        {"ID table of 20 rows", {}, std3, rowTable(20), 2050},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        m_options = Options{};
        mount({{54, 50, 50}});
        create();
        auto r = resources(c.ids, c.order);
        // An empty table in a case stands for the good default one, as an empty order does in
        // resources().
        if (!c.table.empty()) {
            r[2050] = c.table;
        }
        std::vector<int32_t> asked;
        EXPECT_EQ(pull(r, &asked), kStatusBadResource);
        EXPECT_EQ(asked.back(), c.last_asked);
        EXPECT_EQ(m_cm->calib, nullptr);
        TearDown();
    }
}

TEST_F(InkIdPullTest, StandardInkCountUnlikeTheMountedMeansNoConversion) {
    mount({{54, 50, 50, 50}});
    create();
    std::vector<int32_t> asked;
    ASSERT_EQ(pull(resources(res::WriteInkIdBytes(-1, {50, 50, 50})), &asked), 0);
    // The counts can be compared only once the ink-ID data is there, so 980 and 990 are still
    // asked for, but not the ID table.
    EXPECT_EQ(asked, (std::vector<int32_t>{0, 2001, 2500, 980, 990, -1}));
    EXPECT_EQ(lutValues()[0].size(), 9u);
}

res::InkIdText textIds(std::string mode) {
    // Same geometry as the byte form without a kind: step 2 from 30, rows 0 to 20, range 3. A
    // difference of 4 therefore gives row 12 in both forms.
    res::InkIdText t;
    t.ink_num = 3;
    t.id_row = 1;
    t.ids = {{50, 50, 50}};
    t.fids = {50, 60};
    t.id_step = 2;
    t.lowest = 30;
    t.lower = 0;
    t.upper = 20;
    t.nc_range = 3;
    t.mode = std::move(mode);
    return t;
}

TEST_F(InkIdPullTest, TextFormChoosesTheRowOfThePrintMode) {
    mount({{54, 50, 52}});
    create();
    // 720 x 720 job: the second row applies; "a1" moves both ID rows to average 50.
    const res::InkIdText t =
        textIds("h_res v_res mode & 360 * single n1 & 720 720 single a1 & * * single n1");
    std::vector<int32_t> asked;
    ASSERT_EQ(pull(resources(res::WriteInkIdText(t)), &asked), 0);
    EXPECT_EQ(asked, kSingleSequence);
    // Mounted 53, 49, 51 after the move: differences 3, -1, 1.
    EXPECT_EQ(lutValues(), rows({11, 9, 10}));
}

TEST_F(InkIdPullTest, WeightedKindsReadTheDotSizesFirst) {
    struct Case {
        const char* mode;
    };
    // With equal rows and equal weights every weighted kind gives the single kind's rows.
    for (const char* mode :
         {"mode & dual n1 n1 n1", "mode & smbrate n1 100 100 100", "mode & smbrate2 n1 n1 n1"}) {
        SCOPED_TRACE(mode);
        SetUp();
        m_options = Options{};
        mount({{54, 50, 50}});
        create();
        std::vector<int32_t> asked;
        ASSERT_EQ(pull(resources(res::WriteInkIdText(textIds(mode))), &asked), 0);
        // The dot sizes are asked for a second time, after the ink-ID data has named a weighted
        // kind and before the ID table.
        EXPECT_EQ(asked, (std::vector<int32_t>{0, 2001, 2500, 980, 990, 2500, 2050, -1}));
        EXPECT_EQ(lutValues(), rows({12, 10, 10}));
        TearDown();
    }
}

TEST_F(InkIdPullTest, ColourMappingRebuildsTheRows) {
    mount({{54, 50, 52}});
    create();
    res::InkIdText t = textIds("mode & single n1");
    // The last three fields name the mounted inks that make up each output ink, and "1,2" averages
    // two of them. Using the mapping for type 5 would put ink 0 everywhere and give row 12 three
    // times.
    t.color_cnv = {"5::0:0:0", "1::0:1,2:2"}; // the first is for another output type
    ASSERT_EQ(pull(resources(res::WriteInkIdText(t)), nullptr), 0);
    // Inks: 54, (50 + 52) >> 1 = 51, 52 against 50: differences 4, 1, 2.
    EXPECT_EQ(lutValues(), rows({12, 10, 11}));
}

TEST_F(InkIdPullTest, MalformedTextIsRefused) {
    // Every case starts from a text that is accepted and edits one thing, so the refusal can be
    // put down to that edit.
    auto text = [](auto edit) {
        res::InkIdText t = textIds("mode & single n1");
        edit(t);
        return res::WriteInkIdText(t);
    };
    using T = res::InkIdText;
    Bytes no_end = res::WriteInkIdText(textIds("mode & single n1"));
    no_end.resize(no_end.size() - 8);
    const std::pair<const char*, Bytes> cases[] = {
        {"no matching mode row", text([](T& t) { t.mode = "h_res mode & 360 single n1"; })},
        {"unknown condition", text([](T& t) { t.mode = "speed mode & * single n1"; })},
        {"unknown kind", text([](T& t) { t.mode = "mode & triple n1"; })},
        {"f outside smbrate2", text([](T& t) { t.mode = "mode & single f1"; })},
        {"row beyond the ID rows", text([](T& t) { t.mode = "mode & single n2"; })},
        {"unknown letter", text([](T& t) { t.mode = "mode & single q1"; })},
        {"unknown key", text([](T& t) { t.extra = "<colour=1>"; })},
        {"ID row 4", text([](T& t) { t.extra = "<id=4:50-50-50>"; })},
        {"ID of 256", text([](T& t) { t.extra = "<id=1:50-256-50>"; })},
        {"version text", text([](T& t) { t.extra = "<version=\"9_00\">"; })},
        {"second colour mapping", text([](T& t) {
             // Two mappings for the same output type are refused, whereas mappings for different
             // types may stand side by side, as in the test above.
             t.color_cnv = {"1::0:1:2", "1::0:1:2"};
         })},
        {"mapping ink 20", text([](T& t) { t.color_cnv = {"1::0:20:2"}; })},
        {"mapping ink beyond the mounted", text([](T& t) { t.color_cnv = {"1::0:1:5"}; })},
        {"11-digit number", text([](T& t) { t.extra = "<default_nc_range=12345678901>"; })},
        {"no closing element", no_end},
        {"not text", Bytes{'z', 'z', 'z', 'y'}},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        SetUp();
        m_options = Options{};
        mount({{54, 50, 50}});
        create();
        std::vector<int32_t> asked;
        EXPECT_EQ(pull(resources(bytes), &asked), kStatusBadResource);
        // The text is checked whole when it arrives: the ID table is not asked for after a bad
        // one.
        EXPECT_EQ(asked.back(), 990);
        TearDown();
    }
}

} // namespace
} // namespace hl::genB::test

namespace hl::genB::test {
namespace {

// Before version 500 the ID table is named by a second LUT-ID text (LUT base + 900). Rows of
// such texts carry no dot-size resource, so the engine is marked as older once the ink-ID step
// has begun.
TEST_F(InkIdPullTest, OlderLutIdTextNamesTheIdTableThroughASecondText) {
    mount({{54, 50, 50}});
    create();
    auto r = resources(res::WriteInkIdBytes(-1, {50, 50, 50}));
    // The second text names the ID table by its full resource ID, 2060, whereas the newer text
    // gives calibration id 50 and leads to 2050.
    res::LutIdText second = oneRowText(2060);
    second.version = 420;
    second.custom_offsets.clear();
    const std::string s = res::WriteLutIdText(second);
    r[2900] = {s.begin(), s.end()};
    r[2060] = rowTable();
    std::vector<int32_t> asked;
    int32_t next = 0;
    // The pull is stepped by hand because the version has to change halfway. The loop ends before
    // -1 is recorded, so the expected list has no -1 at its end.
    while (next != -1) {
        asked.push_back(next);
        // Checked first, since r[next] would otherwise insert an empty resource for an unexpected
        // ID.
        ASSERT_EQ(r.count(next), 1u) << next;
        // The first LUT-ID text, with its dot sizes, has been taken in as a newer one by now; from
        // here on the engine looks for the ID table the older way.
        if (next == 990) {
            m_cm->version = 420;
        }
        ASSERT_EQ(OrgCmSetResource(m_cm, r[next].data(), r[next].size(), &next), 0) << asked.back();
    }
    EXPECT_EQ(asked, (std::vector<int32_t>{0, 2001, 2500, 980, 990, 2900, 2060}));
    EXPECT_EQ(lutValues(), rows({12, 10, 10}));
}

TEST_F(InkIdPullTest, RowWithoutCalibrationIdAsksForNoIdTable) {
    mount({{54, 50, 50}});
    create();
    auto r = resources(res::WriteInkIdBytes(-1, {50, 50, 50}));
    res::LutIdText t = oneRowText(); // calibration id -1
    const std::string s = res::WriteLutIdText(t);
    // Replaces the text with calibration id 50. Ink 0 differs by 4, enough for a conversion, yet
    // without a table to name the pull ends after 990 and the LUT keeps its nine levels.
    r[0] = {s.begin(), s.end()};
    std::vector<int32_t> asked;
    ASSERT_EQ(pull(r, &asked), 0);
    EXPECT_EQ(asked, (std::vector<int32_t>{0, 2001, 2500, 980, 990, -1}));
    EXPECT_EQ(lutValues()[0].size(), 9u);
}

} // namespace
} // namespace hl::genB::test
