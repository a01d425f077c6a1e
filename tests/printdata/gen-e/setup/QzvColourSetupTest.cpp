// The colour path set-up: the LUT resource read by its tag directory (colour and black-only
// output, the refusals), the colour-management object of one CMM_INFO and the whole set-up over
// the QM17 resource set with a colour LUT written here, through to a band and a page end.
#include "gen-e/setup/QzvColourSetup.h"

#include "../library/GenEResources.h"
#include "../../CalibrationRecords.h"

#include "gen-e/colour/QzvHtCore.h"
#include "gen-e/setup/QzvCmykPath.h"
#include "htgen/QM17HalftoneSet.h"
#include "reswriter/DotSizeWriter.h"
#include "reswriter/LutWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace hl::genE::test {
namespace {

constexpr int32_t kLutRes = 100;

// A colour LUT of 3 points per axis for the four colours C M Y K (codes 1, 2, 3, 0).
res::Lut2 FourColourLut() {
    res::Lut2 l;
    l.grid = res::NearIdentityGrid(3, 4);
    l.ink_codes = {1, 2, 3, 0};
    l.with_encd = true;
    l.gamma_a = 180;
    l.gamma_b = 120;
    l.preview_gamma = 220;
    return l;
}

// Tags by hand: "encd", a black-only curve of three points (0, 128, 255 -> 10, 20, 30), a "clut"
// and a "cdbg" that black-only output ignores, and its own "mdbg".
std::vector<uint8_t> BlackOnlyLut(bool withCurve) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> tags;
    tags.push_back({"encd", {0, 0, 0, 0, 1, 0, 0, 0}});
    if (withCurve) {
        tags.push_back({"mlut", {0, 0, 0, 0, 0, 0, 0, 3, 0, 128, 255, 10, 20, 30}});
    }
    tags.push_back({"cdbg", {0, 0, 0, 0, 180, 0, 120, 0}});
    tags.push_back({"mdbg", {0, 0, 0, 0, 150, 0, 110, 0}});
    tags.push_back({"clut", {0, 0, 0, 0, 3, 4, 1, 2, 2, 2, 1, 2, 3, 0}});
    return res::WriteTagged('5', tags);
}

class ColourSetup : public GenEResources {
protected:
    LutInfo* Create(const std::vector<uint8_t>& bytes, int32_t output_type, ADJUST_INFO* adjust,
                    int32_t* error) {
        writeResource(kLutRes, bytes);
        return QZVLUTCreate(adjust, kLutRes, output_type, m_memory, m_resources, error);
    }
};

TEST_F(ColourSetup, ColourLutIsReadByItsTags) {
    res::Lut2 l = FourColourLut();
    l.egry = true;
    l.egry_channels = 2;
    l.egry_axis = {0, 255};
    l.egry_values = {1, 2, 4000, 4079};
    l.encd = {0, 0, 1, 0}; // extended gray values of 8 bits
    ADJUST_INFO adjust{};
    int32_t error = -1;
    LutInfo* lut = Create(res::WriteLut2(l), 1, &adjust, &error);
    ASSERT_EQ(error, kQzvOk);
    EXPECT_EQ(lut->kind, kLutKind3d);
    EXPECT_EQ(lut->channels, 4);
    EXPECT_EQ(lut->grid_count[0], 3);
    EXPECT_EQ(std::vector<uint8_t>(lut->grid[2], lut->grid[2] + 3), res::EvenAxis(3));
    EXPECT_EQ(std::vector<int32_t>(lut->channel_codes, lut->channel_codes + 4),
              (std::vector<int32_t>{1, 2, 3, 0}));
    EXPECT_EQ(std::vector<uint8_t>(lut->data, lut->data + l.grid.data.size()), l.grid.data);
    EXPECT_EQ(lut->double_gamma[0], 180);
    EXPECT_EQ(lut->double_gamma[1], 120);
    EXPECT_EQ(lut->target_gamma, 220);
    ASSERT_NE(lut->ext_gray, nullptr);
    EXPECT_EQ(lut->ext_gray->grid_count, 2);
    EXPECT_EQ(lut->ext_gray->channels, 2);
    EXPECT_EQ(lut->ext_gray->kind, 8);
    EXPECT_EQ(lut->ext_gray->target_gamma, 150);
    EXPECT_EQ(lut->ext_gray->value_encoding, 1);
    EXPECT_EQ(std::vector<uint32_t>(lut->ext_gray->values, lut->ext_gray->values + 4),
              (std::vector<uint32_t>{1, 2, 4000, 4079}));
    EXPECT_EQ(adjust.graph, nullptr);
}

// Output type 0 builds an n x n x n LUT of one channel (colour code 0) that is zero but on the
// diagonal; "clut", "cdbg" and "egry" are not read.
TEST_F(ColourSetup, BlackOnlyOutputBuildsTheDiagonal) {
    ADJUST_INFO adjust{};
    int32_t error = -1;
    LutInfo* lut = Create(BlackOnlyLut(true), 0, &adjust, &error);
    ASSERT_EQ(error, kQzvOk);
    EXPECT_EQ(lut->channels, 1);
    EXPECT_EQ(lut->channel_codes[0], 0);
    EXPECT_EQ(lut->grid_count[1], 3);
    EXPECT_EQ(lut->grid[1][1], 128);
    EXPECT_EQ(lut->double_gamma[0], 150);
    std::vector<uint8_t> expected(27, 0);
    expected[0] = 10;           // (0, 0, 0)
    expected[(1 * 3 + 1) * 3 + 1] = 20;
    expected[26] = 30;          // (2, 2, 2)
    EXPECT_EQ(std::vector<uint8_t>(lut->data, lut->data + 27), expected);
    EXPECT_EQ(lut->ext_gray, nullptr);
}

// Refusals of the LUT resource: 14 for another version (before any tag is read), no "encd", a
// channel count above 16 or a grid count above 64, black-only output without "mlut", a
// directory or a table past the resource's end; a colour intent of 2 without a gray table is
// 14 and with one while the graph switch is on 18.
TEST_F(ColourSetup, LutRefusals) {
    auto patched = [](std::vector<uint8_t> b, size_t at, uint8_t v) {
        b[at] = v;
        return b;
    };
    const std::vector<uint8_t> good = res::WriteLut2(FourColourLut());
    res::Lut2 noEncd = FourColourLut();
    noEncd.with_encd = false;
    // Offset of the "clut" body: the last directory entry of the writer's order.
    auto clutBody = [](const std::vector<uint8_t>& b) {
        const uint32_t n = b[20];
        for (uint32_t i = 0; i < n; ++i) {
            if (std::memcmp(&b[24 + 8 * i], "clut", 4) == 0) {
                return size_t(b[28 + 8 * i]) | size_t(b[29 + 8 * i]) << 8;
            }
        }
        return size_t(0);
    };
    std::vector<uint8_t> cut = good;
    cut.resize(cut.size() - 1); // the last byte of the table is missing
    res::Lut2 gray = FourColourLut();
    gray.cgry = std::vector<uint8_t>(12, 7);
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t output_type;
        int32_t intent;
        int32_t graph_switch;
        int32_t code;
    } cases[] = {
        {"version 4", patched(good, 15, '4'), 1, 0, 0, kQzvBadLut},
        {"no encd", res::WriteLut2(noEncd), 1, 0, 0, kQzvBadLut},
        {"17 channels", patched(good, clutBody(good) + 5, 17), 1, 0, 0, kQzvBadLut},
        {"grid of 65", patched(good, clutBody(good) + 8, 65), 1, 0, 0, kQzvBadLut},
        {"no mlut", BlackOnlyLut(false), 0, 0, 0, kQzvBadLut},
        {"directory past the end", patched(good, 20, 200), 1, 0, 0, kQzvBadLut},
        {"table cut short", cut, 1, 0, 0, kQzvBadLut},
        {"graph without gray table", good, 1, 2, 0, kQzvBadLut},
        {"gray table, switch on", res::WriteLut2(gray), 1, 2, 1, kQzvNoPrintMode},
        {"gray table, switch off", res::WriteLut2(gray), 1, 2, 0, kQzvOk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ADJUST_INFO adjust{};
        adjust.colour_intent = c.intent;
        adjust.graph_switch = c.graph_switch;
        int32_t error = -1;
        LutInfo* lut = Create(c.bytes, c.output_type, &adjust, &error);
        EXPECT_EQ(error, c.code);
        EXPECT_EQ(lut == nullptr, c.code != kQzvOk);
        if (c.code == kQzvOk) {
            ASSERT_NE(adjust.graph, nullptr);
            EXPECT_EQ(std::vector<uint8_t>(adjust.graph->gray_table, adjust.graph->gray_table + 12),
                      std::vector<uint8_t>(12, 7));
            EXPECT_EQ(adjust.graph->gamma_table[0], 255); // no "gmcn"
            EXPECT_EQ(adjust.graph->colour, 1);
        }
        QZVFreeResource(m_resources); // a refused resource stays held
    }
}

// The whole set-up on the QM17 set (output type 9, eight colours) with a colour LUT of eight
// channels in the table's colour order.
class ColourPath : public GenEResources {
protected:
    void SetUp() override {
        GenEResources::SetUp();
        for (const res::PackFile& f : res::QM17HalftoneFiles()) {
            std::filesystem::create_directories((m_dir / f.path).parent_path());
            std::ofstream out(m_dir / f.path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(f.bytes.data()),
                      static_cast<std::streamsize>(f.bytes.size()));
        }
        road::SetResourcePath({m_dir / "HT", "Rufe%3.3d.bin"});
        WriteLut(false);

        const SEARCH_PRINT_MODE_INFO key{0, 1, 0, 1, 9, 720, 720, 2};
        int32_t error = -1;
        m_row = QZVPMCreate(m_memory, m_resources, &key, &error);
        ASSERT_EQ(error, kQzvOk);
        ASSERT_EQ(QZVFreeResource(m_resources), kQzvOk);
        ASSERT_EQ(QZVOutputColorCreate(&m_colours, 9, 0, 0), kQzvOk);
        m_ht.word[pd::kHtMethod] = 3;
        m_ht.word[pd::kHtInputType] = 1;
        m_ht.word[pd::kHtOutputType] = 9;
        m_ht.word[pd::kHtHRes] = 720;
        m_ht.word[pd::kHtVRes] = 720;
        m_ht.word[pd::kHtBitsPerDot] = 2;
        m_ht.word[pd::kHtMaxWidth] = 64;
        m_cmm.options = &m_list;
    }
    // The LUT of the rows (resource 100): eight channels in output type 9's colour order, three
    // axes (RGB input) or four (CMYK input).
    void WriteLut(bool four) {
        res::Lut2 l;
        l.grid = four ? res::NearIdentityGrid4(3, 8) : res::NearIdentityGrid(5, 8);
        l.ink_codes = {1, 2, 3, 0, 4, 5, 7, 11};
        l.with_encd = true;
        const std::vector<uint8_t> lut = res::WriteLut2(l);
        std::ofstream out(m_dir / "HT" / "Rufe100.bin", std::ios::binary);
        out.write(reinterpret_cast<const char*>(lut.data()), std::streamsize(lut.size()));
    }
    Color3dInfo* Init(const pd::CMM_INFO* second, int32_t* error) {
        return QZVInitColor3d(&m_cmm, second, &m_ht, 0, 0, &m_brs, m_row, &m_colours, m_memory,
                              m_resources, error);
    }
    void Options(std::vector<pd::CMM_OPTION_ENTRY> entries) {
        m_entries = std::move(entries);
        m_list.count = int32_t(m_entries.size());
        m_list.entries = m_entries.data();
    }
    // One band of two lines of 16 pixels of one colour (`bytes` per pixel); the eight planes of
    // both lines.
    std::vector<uint8_t> Band(Color3dInfo* info, std::vector<uint8_t> pixel, int32_t* rc) {
        std::vector<uint8_t> in;
        for (int32_t p = 0; p < 16; ++p) {
            in.insert(in.end(), pixel.begin(), pixel.end());
        }
        const uint8_t* lines[4] = {in.data(), in.data(), nullptr, nullptr};
        std::vector<uint8_t> out0(8 * 4, 0), out1(8 * 4, 0);
        uint8_t* out[2] = {out0.data(), out1.data()};
        *rc = QZVHtColor3d(info, lines, out, 4, 0, 16, 0, 2, 0, 0, nullptr);
        out0.insert(out0.end(), out1.begin(), out1.end());
        return out0;
    }

    const PRINT_MODE_STRUCT* m_row = nullptr;
    QzvColorInfo m_colours{};
    pd::HT_INFO m_ht{};
    pd::CMM_INFO m_cmm{};
    pd::CMM_OPTION_LIST m_list{0, nullptr};
    std::vector<pd::CMM_OPTION_ENTRY> m_entries;
    BrsParam m_brs{};
};

TEST_F(ColourPath, SetUpBandsAndPageEnd) {
    int32_t error = -1;
    Color3dInfo* info = Init(nullptr, &error);
    ASSERT_EQ(error, kQzvOk);
    ASSERT_NE(info, nullptr);
    int32_t rc = -1;
    const std::vector<uint8_t> white = Band(info, {255, 255, 255}, &rc);
    ASSERT_EQ(rc, kQzvOk);
    EXPECT_EQ(white, std::vector<uint8_t>(white.size(), 0)); // white: no ink
    const std::vector<uint8_t> black = Band(info, {0, 0, 0}, &rc);
    ASSERT_EQ(rc, kQzvOk);
    EXPECT_NE(black, std::vector<uint8_t>(black.size(), 0));
    // The page end restores the random state: the next page's first band repeats this page's.
    ASSERT_EQ(QZVHtPageEndColor3d(info), kQzvOk);
    const std::vector<uint8_t> again = Band(info, {255, 255, 255}, &rc);
    EXPECT_EQ(again, white);
    EXPECT_EQ(Band(info, {0, 0, 0}, &rc), black);

    EXPECT_EQ(QZVHtColor3d(nullptr, nullptr, nullptr, 0, 0, 0, 0, 1, 0, 0, nullptr),
              kQzvNoBandObject);
    Color3dInfo empty{};
    EXPECT_EQ(QZVHtColor3d(&empty, nullptr, nullptr, 0, 0, 0, 0, 1, 0, 0, nullptr),
              kQzvNoBandObject);
    EXPECT_EQ(QZVHtPageEndColor3d(nullptr), kQzvNoPageObject);
    EXPECT_EQ(QZVHtPageEndColor3d(&empty), kQzvNoPageObject);

    // A second CMM_INFO on the same LUT resource.
    pd::CMM_INFO second = m_cmm;
    second.word[pd::kCmmBrightness] = 10;
    EXPECT_NE(Init(&second, &error), nullptr);
    EXPECT_EQ(error, kQzvOk);
}

// CMYK input (kind 4) with a four-axis LUT runs the CMYK path: the 32^4 table and the
// eight-ink members; four bytes a pixel. A three-axis LUT, or kind 5, is refused with 20.
TEST_F(ColourPath, CmykInputRunsTheCmykPath) {
    WriteLut(true);
    m_ht.word[pd::kHtInputType] = 4;
    int32_t error = -1;
    Color3dInfo* info = Init(nullptr, &error);
    ASSERT_EQ(error, kQzvOk);
    EXPECT_EQ(info->halftone->colour->func.line, &qzv_cmyk2_cmyk_pre_quad_c8_expand);
    EXPECT_EQ(info->halftone->colour->func.one_pixel, &qzv_cmyk2_cmyk_1pix);
    int32_t rc = -1;
    const std::vector<uint8_t> white = Band(info, {255, 255, 255, 0}, &rc);
    ASSERT_EQ(rc, kQzvOk);
    EXPECT_EQ(white, std::vector<uint8_t>(white.size(), 0));
    const std::vector<uint8_t> black = Band(info, {0, 0, 0, 255}, &rc);
    ASSERT_EQ(rc, kQzvOk);
    EXPECT_NE(black, std::vector<uint8_t>(black.size(), 0));
    ASSERT_EQ(QZVHtPageEndColor3d(info), kQzvOk);
    EXPECT_EQ(Band(info, {0, 0, 0, 255}, &rc), black);

    WriteLut(false);
    EXPECT_EQ(Init(nullptr, &error), nullptr);
    EXPECT_EQ(error, kQzvUnsupported);
    m_ht.word[pd::kHtInputType] = 5;
    EXPECT_EQ(Init(nullptr, &error), nullptr);
    EXPECT_EQ(error, kQzvUnsupported);
}

// CMM_INFO word 0 or 11 other than 0: 6; a missing part: 19.
TEST_F(ColourPath, CmmWordsAndArguments) {
    for (int32_t word : {0, 11}) {
        pd::CMM_INFO bad = m_cmm;
        bad.word[word] = 1;
        int32_t error = -1;
        EXPECT_EQ(QZVInitColor3d(&bad, nullptr, &m_ht, 0, 0, &m_brs, m_row, &m_colours, m_memory,
                                 m_resources, &error),
                  nullptr);
        EXPECT_EQ(error, kQzvBadParameter) << word;
    }
    int32_t error = -1;
    CmmResNo numbers{};
    EXPECT_EQ(QZVCmm(m_memory, m_resources, &numbers, nullptr, &m_ht, 0, &m_colours, &error),
              nullptr);
    EXPECT_EQ(error, kQzvBadArgument);
    EXPECT_EQ(QZVInitColor3d(&m_cmm, nullptr, &m_ht, 0, 0, &m_brs, nullptr, &m_colours, m_memory,
                             m_resources, &error),
              nullptr);
    EXPECT_EQ(error, kQzvBadArgument);
    EXPECT_EQ(QZVGetLutStruct(nullptr, &error), nullptr);
    EXPECT_EQ(error, kQzvBadArgument);
    EXPECT_EQ(QZVGetSmbTotalInfo(nullptr, &error), nullptr);
    EXPECT_EQ(error, kQzvBadArgument);
}

// A calibration record of the codec (tag 560) reaches the halftone's dot-size tables: cyan's
// table of level x 0.5 makes its index 128 k (QzvCalibrationTest derives it), the others stay
// 256 k; an identity record changes nothing, nor does a record of another version; a record cut
// short fails the set-up.
TEST_F(ColourPath, CalibrationRecordReachesTheHalftone) {
    const std::array<uint16_t, 256> identity = hl::test::Scaled(1.0);
    std::vector tables(8, identity);
    tables[0] = hl::test::Scaled(0.5);
    const struct {
        std::vector<uint8_t> record;
        int32_t cyanStep;
    } cases[] = {{hl::test::CalibrationRecord(tables), 128},
                 {hl::test::CalibrationRecord(std::vector(8, identity)), 256}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cyanStep);
        std::vector<uint8_t> record = c.record;
        Options({{kOptionCalibration, record.data(), record.size()}});
        int32_t error = -1;
        Color3dInfo* info = Init(nullptr, &error);
        ASSERT_EQ(error, kQzvOk);
        const BrsInfData* brs = info->halftone->halftone->correct->brs;
        ASSERT_EQ(brs->count, 8);
        for (int32_t k = 0; k < 256; ++k) {
            ASSERT_EQ(brs->tables[0][k], c.cyanStep * k) << k;
            ASSERT_EQ(brs->tables[1][k], 256 * k) << k;
        }
    }
    // A record of another version is ignored: the set-up goes on and no table is corrected.
    std::vector<uint8_t> other = hl::test::CalibrationRecord(tables);
    other[8] = 0x91; // version 401
    Options({{kOptionCalibration, other.data(), other.size()}});
    int32_t error = -1;
    Color3dInfo* info = Init(nullptr, &error);
    ASSERT_EQ(error, kQzvOk);
    ASSERT_NE(info, nullptr);
    const BrsInfData* brs = info->halftone->halftone->correct->brs;
    ASSERT_NE(brs, nullptr);
    ASSERT_EQ(brs->count, 8);
    for (int32_t k = 0; k < 256; ++k) {
        ASSERT_EQ(brs->tables[0][k], 256 * k) << k;
    }
    // A record cut short of its own size fails the set-up.
    std::vector<uint8_t> cut = hl::test::CalibrationRecord(tables);
    cut.pop_back();
    Options({{kOptionCalibration, cut.data(), cut.size()}});
    error = -1;
    EXPECT_EQ(Init(nullptr, &error), nullptr);
    EXPECT_EQ(error, kQzvBadParameter);
}

// Identification data (tag 514) through the set-up: configuration 991 for output type 9 (eight
// inks, one slot, three sizes, ink c at base c, the row's second name "plain" selecting slot 0)
// and the row's rate resource (kQM17Rate) with one segment per size, over a dot-size table
// of whole-level steps written here. The correction keeps each level's
// ink amount times the factor: a factor of 1 (segment (0, 128, 255, 128)) keeps every level's
// amount, one half (0, 0, 255, 0) halves it (within the rounding of the position). The option
// must carry its byte count: without one the data is refused (6).
TEST_F(ColourPath, IdentificationDataCorrectsThroughTheRateResource) {
    ASSERT_STREQ(m_row->second_name, "plain");
    std::vector<std::vector<uint8_t>> inks;
    const uint8_t codes[8] = {1, 2, 3, 0, 4, 5, 7, 11};
    for (uint8_t c = 0; c < 8; ++c) {
        inks.push_back({codes[c], c});
    }
    const std::vector<uint8_t> config =
        res::WriteConfigV1({res::ConfigSizes(8, 1, 3), res::ConfigFixed(), res::ConfigSizeList(3),
                            res::ConfigInks(9, "", 1, inks), res::ConfigModes({{"plain", 0}}),
                            res::ConfigEnd()});
    auto write = [&](int32_t number, const std::vector<uint8_t>& b) {
        std::ofstream out(m_dir / "HT" / ("Rufe" + std::to_string(number) + ".bin"),
                          std::ios::binary);
        out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    };
    write(kIdConfigResource, config);
    // A dot-size table whose rates step by whole levels of the scale 4080 (16 a level), so that
    // a position's amount is exact within one row: small dots to level 128 and back, medium
    // dots from 128, large dots from 192.
    res::DotRateTable ramp = res::FlatTable({0, 0, 0}, {10, 25, 40});
    for (int32_t r = 0; r < 256; ++r) {
        const uint16_t level = static_cast<uint16_t>(r * 16);
        ramp.rows[size_t(r)][0] = static_cast<uint16_t>(r < 128 ? level : 4080 - level);
        ramp.rows[size_t(r)][1] = static_cast<uint16_t>(r < 128 ? 0 : (level - 2048) / 2);
        ramp.rows[size_t(r)][2] = static_cast<uint16_t>(r < 192 ? 0 : level - 3072);
    }
    write(res::kQM17Smb, res::WriteSmbV3(ramp, 16, 4, 0));
    std::vector<uint8_t> id = {0, 25, 0};
    for (int32_t i = 0; i < 24; ++i) {
        id.push_back(uint8_t(40 + i));
    }
    // The nominal amount of an 8.8 level, from the set's own dot-size table.
    int32_t error = -1;
    const SmbTotalInfo* nominal =
        QZVSMBCreate(res::kQM17Smb, &m_colours, 2, m_memory, m_resources, &error);
    ASSERT_EQ(error, kQzvOk);
    const int32_t unit[6] = {65536, 65536, 65536, 65536, 65536, 65536};
    auto amount = [&](int32_t level) {
        return int64_t{calc_smb_weight(level, &nominal->tables[0], unit, 256)};
    };
    for (const bool half : {false, true}) {
        SCOPED_TRACE(half);
        std::vector<res::RateEntry> entries;
        const std::array<uint16_t, 4> segment =
            half ? std::array<uint16_t, 4>{0, 0, 255, 0} : std::array<uint16_t, 4>{0, 128, 255, 128};
        for (uint8_t c : codes) {
            entries.push_back({c, {}, {segment, segment, segment}});
        }
        write(res::kQM17Rate, res::WriteRateResource(1, 3, entries));
        Options({{kOptionColourId, id.data(), id.size()}});
        Color3dInfo* info = Init(nullptr, &error);
        ASSERT_EQ(error, kQzvOk);
        const BrsInfData* brs = info->halftone->halftone->correct->brs;
        for (int32_t c = 0; c < 8; ++c) {
            for (int32_t k = 0; k < 256; ++k) {
                const int64_t want = half ? amount(256 * k) / 2 : amount(256 * k);
                const int64_t got = amount(brs->tables[c][k]);
                ASSERT_LE(std::abs(got - want), want / 100 + 400) << c << " " << k;
            }
        }
    }
    Options({{kOptionColourId, id.data(), 0}});
    EXPECT_EQ(Init(nullptr, &error), nullptr);
    EXPECT_EQ(error, kQzvBadParameter);
}

} // namespace
} // namespace hl::genE::test
