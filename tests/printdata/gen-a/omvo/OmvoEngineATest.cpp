#include "common/MemoryManager.h"
#include "common/Status.h"
#include "foundation/ByteOrder.h"
#include "gen-a/engine/EngineEntry.h"
#include "gen-a/omvo/OmvoEngineA.h"
#include "reswriter/DotSizeWriter.h"
#include "reswriter/HalftoneWriter.h"
#include "reswriter/OmvoWriter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <vector>

namespace hl::genA {
namespace {

using namespace hl::pd;
using Bytes = std::vector<uint8_t>;

constexpr int32_t kSmbRc = 10;
constexpr int32_t kOffsetRc = 20;
constexpr int32_t kWidth = 64;

// A tone LUT record whose level l, column k holds 256 l + k, with identity level tables.
std::unique_ptr<OMVO_LUT_STRUCT_tag> Lut(int32_t inks, int32_t dither_offset_rc = -1) {
    auto lut = std::make_unique<OMVO_LUT_STRUCT_tag>();
    lut->smb_rc = kSmbRc;
    lut->dither_rc = -1;
    lut->dither_offset_rc = dither_offset_rc;
    lut->ink_num = inks;
    for (int32_t l = 0; l < 256; ++l) {
        for (int32_t k = 0; k < inks; ++k) {
            lut->tone_lut[l * inks + k] = uint16_t(256 * l + k);
        }
        for (auto& row : lut->level_table) {
            row[l] = uint16_t(l);
        }
    }
    return lut;
}

HT_INFO Info(int32_t h_res, int32_t v_res, int32_t bits, int32_t o_type = 9, int32_t input = 1) {
    HT_INFO info{};
    info.word[pd::kHtHRes] = h_res;
    info.word[pd::kHtVRes] = v_res;
    info.word[pd::kHtMethod] = 1;
    info.word[pd::kHtBitsPerDot] = bits;
    info.word[pd::kHtInputType] = input;
    info.word[pd::kHtOutputType] = o_type;
    info.word[pd::kHtMaxWidth] = kWidth;
    return info;
}

// Row r of 512: small r / 4, medium r / 8, big r / 16 (bytes; full scale 255).
res::DotRateTable Ramp512() {
    res::DotRateTable t = res::FlatTable({0, 0, 0}, {10, 20, 30}, 512);
    for (int32_t r = 0; r < 512; ++r) {
        t.rows[size_t(r)][0] = uint16_t(r / 4);
        t.rows[size_t(r)][1] = uint16_t(r / 8);
        t.rows[size_t(r)][2] = uint16_t(r / 16);
    }
    return t;
}

// A 4 x 4 mask, cell i row after row = 10 i + 1, plane p starting at (p, 2p).
res::DitherMaskRes Mask(int32_t w = 4, int32_t h = 4) {
    res::DitherMaskRes m;
    m.width = w;
    m.height = h;
    for (int32_t i = 0; i < w * h; ++i) {
        m.rows.push_back(int16_t(10 * i + 1));
    }
    for (int16_t p = 0; p < 8; ++p) {
        m.starts8.push_back({p, int16_t(2 * p)});
    }
    return m;
}

std::map<int32_t, Bytes> Resources(int32_t dither_rc) {
    std::map<int32_t, Bytes> r;
    r[kSmbRc] = res::WriteSmbV3(Ramp512(), 8, 0, 1);
    r[dither_rc] = res::WriteDitherMask(Mask());
    res::DitherOffsetRes off;
    for (uint8_t k = 0; k < 10; ++k) {
        off.records.push_back({1, 4, k, 0, 0, uint8_t(2 * k)}); // h = k + W / 4, v = 2k
    }
    r[kOffsetRc] = res::WriteDitherOffset(off);
    return r;
}

// An engine created from a record and HT_INFO; Run feeds it the plan's resources.
struct Engine {
    std::unique_ptr<OMVO_LUT_STRUCT_tag> lut;
    OMVO_HT_STRUCT_tag* ht = nullptr;
    int32_t next = -2;
    int32_t rc = -1;

    Engine(const HT_INFO& info, std::unique_ptr<OMVO_LUT_STRUCT_tag> record)
        : lut(std::move(record)) {
        void* luts[2] = {lut.get(), nullptr};
        rc = OmvoHalftoneNew(&info, luts, nullptr, &next, &ht);
    }
    ~Engine() { OmvoHalftoneDelete(ht); }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    int32_t Run(const std::map<int32_t, Bytes>& res) {
        while (next != -1) {
            const auto it = res.find(next);
            if (it == res.end()) {
                return -next;
            }
            const int32_t step =
                omvo_halftone_set_reource(ht, it->second.data(), it->second.size(), &next);
            if (step != kStatusOk) {
                return step;
            }
        }
        return kStatusOk;
    }
};

// --- Creation ---------------------------------------------------------------------------------

TEST(OmvoEngineA, CreationRefusalsLeaveNoEngine) {
    struct Case {
        const char* what;
        HT_INFO info;
        bool second_lut;
        int32_t rc;
    };
    const Case cases[] = {
        {"a second LUT", Info(720, 720, 2), true, kStatusBadResource},
        {"input type 0", Info(720, 720, 2, 9, 0), false, kStatusBadArgument},
        {"output type 5", Info(720, 720, 2, 5), false, kStatusBadArgument},
        {"three output bits", Info(720, 720, 3), false, kStatusBadArgument},
        {"resolutions 720 x 540", Info(720, 540, 2), false, kStatusBadResource},
    };
    for (const Case& c : cases) {
        auto lut = Lut(8);
        OMVO_LUT_STRUCT_tag other{};
        void* luts[2] = {lut.get(), c.second_lut ? &other : nullptr};
        OMVO_HT_STRUCT_tag* ht = reinterpret_cast<OMVO_HT_STRUCT_tag*>(&other);
        int32_t next = -2;
        EXPECT_EQ(OmvoHalftoneNew(&c.info, luts, nullptr, &next, &ht), c.rc) << c.what;
        EXPECT_EQ(ht, nullptr) << c.what;
    }
}

TEST(OmvoEngineA, DotModeAndPlanFollowTheResolutionsAndTheRecord) {
    struct Case {
        int32_t h, v;
        int32_t mode, dither;
    };
    const Case cases[] = {
        {720, 720, 0, 701}, {720, 360, 1, 702}, {1440, 360, 2, 703}, {360, 720, 3, 704}};
    for (const Case& c : cases) {
        Engine e(Info(c.h, c.v, 2), Lut(8, kOffsetRc));
        ASSERT_EQ(e.rc, kStatusOk);
        EXPECT_EQ(e.next, kSmbRc);
        EXPECT_EQ(e.ht->dot_mode, c.mode) << c.h << "x" << c.v;
        EXPECT_EQ(e.ht->plane_num, 8);
        EXPECT_EQ(e.ht->rc_table[1].kind, 3);
        EXPECT_EQ(e.ht->rc_table[1].number, c.dither);
        EXPECT_EQ(e.ht->rc_table[2].kind, 4);
        EXPECT_EQ(e.ht->rc_table[3].kind, 9);
        EXPECT_EQ(e.ht->rc_table[3].number, -1);
    }
    // A record naming its dither matrix and an ink calibration adds the two calibration steps.
    auto lut = Lut(10);
    lut->dither_rc = 777;
    lut->ink_calib_rc = 30;
    Engine e(Info(720, 720, 2, 16), std::move(lut));
    ASSERT_EQ(e.rc, kStatusOk);
    EXPECT_EQ(e.ht->plane_num, 10);
    const int32_t plan[5][2] = {{2, kSmbRc}, {3, 777}, {7, 991}, {8, 30}, {9, -1}};
    for (int32_t k = 0; k < 5; ++k) {
        EXPECT_EQ(e.ht->rc_table[k].kind, plan[k][0]) << k;
        EXPECT_EQ(e.ht->rc_table[k].number, plan[k][1]) << k;
    }
}

// --- Resources --------------------------------------------------------------------------------

TEST(OmvoEngineA, DotSizeVersion3ScalesAndValidatesItsAmounts) {
    struct Case {
        const char* what;
        res::DotRateTable table;
        int32_t bits, shift, form;
        int32_t rc;
        OMVO_SMB_STRUCT_tag level0;
    };
    const Case cases[] = {
        // (255 x 4080 + 127) / 255 = 4080, (128 x 4080 + 127) / 255 = 2048.
        {"scale flag 1",
         res::FlatTable({255, 128, 0}, {1, 2, 3}, 512),
         8,
         0,
         1,
         kStatusOk,
         {4080, 2048, 0}},
        // Flag 0 with shift 0: v << 4.
        {"scale flag 0",
         res::FlatTable({100, 7, 1}, {1, 2, 3}, 512),
         8,
         0,
         0,
         kStatusOk,
         {1600, 112, 16}},
        {"256 levels",
         res::FlatTable({255, 128, 0}, {1, 2, 3}, 256),
         8,
         0,
         1,
         kStatusBadResource,
         {}},
        // 65,535 << 4 lies far beyond the full scale of 4080.
        {"amounts above 4080",
         res::FlatTable({65535, 0, 0}, {1, 2, 3}, 512),
         16,
         0,
         0,
         kStatusBadResource,
         {}},
    };
    for (const Case& c : cases) {
        Engine e(Info(720, 720, 2), Lut(8));
        ASSERT_EQ(e.rc, kStatusOk);
        const Bytes r = res::WriteSmbV3(c.table, c.bits, c.shift, c.form);
        int32_t next = -2;
        EXPECT_EQ(omvo_halftone_set_reource(e.ht, r.data(), r.size(), &next), c.rc) << c.what;
        if (c.rc != kStatusOk) {
            continue;
        }
        EXPECT_EQ(next, 701) << c.what;
        for (int32_t t = 0; t < kOmvoMaxPlanes; ++t) {
            const OMVO_SMB_STRUCT_tag v = e.ht->smb512[0][t][0];
            EXPECT_EQ(v.s, c.level0.s) << c.what << " slot " << t;
            EXPECT_EQ(v.m, c.level0.m) << c.what << " slot " << t;
            EXPECT_EQ(v.b, c.level0.b) << c.what << " slot " << t;
            EXPECT_EQ(e.ht->smb_size_kind[t], 3);
        }
    }
}

// Version 4: block 0 (rates 10, 20, 30, drop sizes 50, 60, 70) and block 1 (rates 1, 2, 3, drop
// sizes 100, 110, 120); codes 1 and 4 name block 1, the other required codes block 0.
res::SmbV4 SmbV4(std::vector<std::pair<uint8_t, int32_t>> colours,
                 std::array<uint8_t, 3> present0 = {1, 1, 1}, int32_t rows = 512) {
    res::SmbV4 v;
    v.bits = 8;
    v.rows = rows;
    v.colours = std::move(colours);
    v.tables = {res::FlatTable({10, 20, 30}, {50, 60, 70}, rows),
                res::FlatTable({1, 2, 3}, {100, 110, 120}, rows)};
    v.tables[0].present = present0;
    v.tables[1].present = {1, 1, 1};
    return v;
}

TEST(OmvoEngineA, DotSizeVersion4ReadsTheOutputTypesColours) {
    const std::vector<std::pair<uint8_t, int32_t>> all = {{0, 0}, {1, 1}, {2, 0}, {3, 0},
                                                          {4, 1}, {5, 0}, {7, 0}, {11, 0}};
    std::vector<std::pair<uint8_t, int32_t>> no11 = all;
    no11.pop_back();
    std::vector<std::pair<uint8_t, int32_t>> zero_alone = all; // code 0 on a block without small
    zero_alone[0].second = 2;
    struct Case {
        const char* what;
        res::SmbV4 v;
        int32_t rc;
    };
    res::SmbV4 no_small_for_3 = SmbV4(all, {0, 1, 1});
    res::SmbV4 zero_without_small = SmbV4(zero_alone);
    zero_without_small.tables.push_back(res::FlatTable({10, 20, 30}, {50, 60, 70}, 512));
    zero_without_small.tables[2].present = {0, 1, 1};
    const Case cases[] = {
        {"every colour", SmbV4(all), kStatusOk},
        {"no code 11", SmbV4(no11), kStatusBadResource},
        {"code 3 without its small dots", no_small_for_3, kStatusBadResource},
        {"code 0 without its small dots", zero_without_small, kStatusOk},
        {"256 levels", SmbV4(all, {1, 1, 1}, 256), kStatusBadResource},
    };
    for (const Case& c : cases) {
        Engine e(Info(720, 720, 2, 16), Lut(10));
        ASSERT_EQ(e.rc, kStatusOk);
        const Bytes r = res::WriteSmbV4(c.v);
        int32_t next = -2;
        EXPECT_EQ(omvo_halftone_set_reource(e.ht, r.data(), r.size(), &next), c.rc) << c.what;
        if (c.rc != kStatusOk) {
            continue;
        }
        // Flag 0, shift 0: v << 4; weights / 10.
        const OMVO_SMB_STRUCT_tag one = e.ht->smb512[0][1][200], four = e.ht->smb512[0][4][7];
        EXPECT_EQ(one.s, 16);
        EXPECT_EQ(one.m, 32);
        EXPECT_EQ(one.b, 48);
        EXPECT_EQ(four.b, 48);
        EXPECT_EQ(e.ht->dot_weight[1].b, 12);
        const OMVO_SMB_STRUCT_tag zero = e.ht->smb512[0][0][511];
        EXPECT_EQ(zero.s, c.v.tables.size() == 3 ? 0 : 160) << c.what;
        EXPECT_EQ(zero.m, 320);
        EXPECT_EQ(e.ht->dot_weight[0].s, 5);
        EXPECT_EQ(e.ht->smb512[0][7][3].b, 480); // code 11
        EXPECT_EQ(e.ht->smb512[0][8][3].b, 0);   // no code 14 is read
        EXPECT_EQ(e.ht->smb_size_kind[8], 3);
    }
}

// A version-5 resource of one table for every colour of output type 9 (index mode `mode`):
// `sizes` sizes of drop sizes 100, 200, 300 on scale `max_value`; size z at entry k holds
// 10 z + k, except entries 10 and 11 of size 0 (100, 103) and entries 20 and 21 of sizes 0 and
// 1 ((10, 1) then (7, 4)). `level_map`: colour 1 carries an index conversion.
res::SmbV5 SmbV5(int32_t sizes, int32_t mode = 1, uint16_t max_value = 4080,
                 bool level_map = false) {
    res::SmbV5 v;
    v.rc_type = mode;
    v.formats = {{max_value, {100, 200, 300}}};
    res::SmbV5::Table t;
    t.planes.resize(size_t(sizes));
    for (int32_t z = 0; z < sizes; ++z) {
        for (int32_t k = 0; k < 256; ++k) {
            t.planes[size_t(z)][size_t(k)] = uint16_t(10 * z + k);
        }
        t.size_index.push_back(uint8_t(z));
    }
    t.planes[0][10] = 100;
    t.planes[0][11] = 103;
    if (sizes > 1) {
        t.planes[0][20] = 10;
        t.planes[1][20] = 1;
        t.planes[0][21] = 7;
        t.planes[1][21] = 4;
    }
    v.tables = {t};
    for (const uint8_t code : {0, 1, 2, 3, 4, 5, 7, 11}) {
        v.colours.push_back({code, 0, uint8_t(level_map && code == 1 ? 0 : 255)});
    }
    if (level_map) {
        res::SmbV5::CodeTable ct;
        for (int32_t l = 0; l < 256; ++l) {
            ct.codes[size_t(l)] = uint16_t(l * 128);
        }
        v.code_tables = {ct};
    }
    return v;
}

// Version 5: each 256-entry table widened to 512 levels (odd levels the means, an entry whose
// total is one above the means' total taken whole, the last two levels entry 255), rates of
// another scale rescaled to 4080, drop sizes / 10; the sizes must suit the output bits.
TEST(OmvoEngineA, DotSizeVersion5WidensTheTablesOfTheOutputTypesColours) {
    const Ht2MemchkCL memory; // a fresh allocation table
    struct Case {
        const char* what;
        int32_t bits;
        res::SmbV5 v;
        int32_t rc;
    };
    const Case cases[] = {
        {"three sizes, two bits", 2, SmbV5(3), kStatusOk},
        {"one size, one bit", 1, SmbV5(1), kStatusOk},
        {"two sizes, one bit, index mode 1", 1, SmbV5(2), kStatusOk},
        {"two sizes, one bit, index mode 0", 1, SmbV5(2, 0), kStatusBadResource},
        {"two sizes, two bits", 2, SmbV5(2), kStatusBadResource},
        {"three sizes, one bit", 1, SmbV5(3), kStatusBadResource},
        {"scale 65,280", 2, SmbV5(3, 1, 65280), kStatusOk},
        {"scale 1,000", 2, SmbV5(3, 1, 1000), kStatusBadResource},
        {"an index conversion", 2, SmbV5(3, 1, 4080, true), kStatusBadResource},
    };
    for (const Case& c : cases) {
        Engine e(Info(720, 720, c.bits), Lut(8));
        ASSERT_EQ(e.rc, kStatusOk);
        const Bytes r = res::WriteSmbV5(c.v);
        int32_t next = -2;
        EXPECT_EQ(omvo_halftone_set_reource(e.ht, r.data(), r.size(), &next), c.rc) << c.what;
        if (c.rc != kStatusOk) {
            continue;
        }
        const size_t sizes = c.v.tables[0].planes.size();
        const bool rescale = c.v.formats[0].max_value != 4080;
        const auto scaled = [&](int32_t v) { return rescale ? (v * 4080 + 32640) / 65280 : v; };
        // Code 3 (table 3): levels 20, 21, 22 from entries 10 and 11 of size 0.
        const OMVO_SMB_STRUCT_tag* t = e.ht->smb512[0][3];
        EXPECT_EQ(t[20].s, scaled(100)) << c.what;
        EXPECT_EQ(t[21].s, (scaled(100) + scaled(103)) / 2) << c.what;
        EXPECT_EQ(t[22].s, scaled(103)) << c.what;
        EXPECT_EQ(t[510].s, scaled(sizes == 1 ? 255 : 255)) << c.what;
        EXPECT_EQ(t[511].b, sizes == 3 ? scaled(275) : sizes == 1 ? scaled(255) : 0) << c.what;
        if (sizes == 1) {
            EXPECT_EQ(t[21].m, t[21].s) << c.what;
            EXPECT_EQ(t[21].b, t[21].s) << c.what;
            EXPECT_EQ(e.ht->dot_weight[3].b, 10) << c.what;
        }
        if (sizes == 3 && !rescale) {
            // Entries (10, 1, 40) then (7, 4, 41): means (8, 2, 40) total 50, one below the
            // entry's 51: level 41 repeats entry 20.
            EXPECT_EQ(t[41].s, 10) << c.what;
            EXPECT_EQ(t[41].m, 1) << c.what;
            EXPECT_EQ(t[41].b, 40) << c.what;
            // Entries 30 and 31: means size by size.
            EXPECT_EQ(t[61].m, 40) << c.what;
            EXPECT_EQ(e.ht->dot_weight[3].s, 10) << c.what;
            EXPECT_EQ(e.ht->dot_weight[3].m, 20) << c.what;
            EXPECT_EQ(e.ht->dot_weight[3].b, 30) << c.what;
        }
        EXPECT_EQ(e.ht->smb_size_kind[7], int32_t(sizes)) << c.what; // code 11
    }
}

TEST(OmvoEngineA, OneBitVersion3TablesKeepTheBigDotInEverySize) {
    Engine e(Info(720, 720, 1), Lut(8));
    ASSERT_EQ(e.rc, kStatusOk);
    const Bytes r = res::WriteSmbV3(res::FlatTable({10, 20, 30}, {4, 5, 6}, 512), 8, 0, 0);
    int32_t next = -2;
    ASSERT_EQ(omvo_halftone_set_reource(e.ht, r.data(), r.size(), &next), kStatusOk);
    const OMVO_SMB_STRUCT_tag v = e.ht->smb512[0][2][100];
    EXPECT_EQ(v.s, 480);
    EXPECT_EQ(v.m, 480);
    EXPECT_EQ(v.b, 480);
    EXPECT_EQ(e.ht->dot_weight[2].s, 6);
    EXPECT_EQ(e.ht->smb_size_kind[2], 1);
}

TEST(OmvoEngineA, DitherMatrixStoresItsGuardCellsAndRefusesUnusableSizes) {
    struct Case {
        int32_t w, h;
        int32_t rc;
    };
    const Case cases[] = {{4, 4, kStatusOk},
                          {0, 4, kStatusBadResource},
                          {4, 1, kStatusBadResource},
                          {3, 4, kStatusBadResource}};
    for (const Case& c : cases) {
        Engine e(Info(720, 720, 2), Lut(8));
        ASSERT_EQ(e.rc, kStatusOk);
        const Bytes smb = res::WriteSmbV3(Ramp512(), 8, 0, 1);
        ASSERT_EQ(omvo_halftone_set_reource(e.ht, smb.data(), smb.size(), &e.next), kStatusOk);
        const Bytes r = res::WriteDitherMask(Mask(c.w, c.h));
        EXPECT_EQ(omvo_halftone_set_reource(e.ht, r.data(), r.size(), &e.next), c.rc)
            << c.w << "x" << c.h;
        if (c.rc != kStatusOk) {
            EXPECT_EQ(e.ht->dither_mask, nullptr);
            continue;
        }
        // Cells in row pairs: row 0 column 0 (1), row 1 column 0 (41), ...; then 1 and 41 again.
        const int16_t* m = e.ht->dither_mask;
        EXPECT_EQ(m[0], 1);
        EXPECT_EQ(m[1], 41);
        EXPECT_EQ(m[16], m[0]);
        EXPECT_EQ(m[17], m[1]);
        EXPECT_EQ(e.ht->dm.shift[5].h, 5);
        EXPECT_EQ(e.ht->dm.shift[5].v, 10);
        EXPECT_EQ(e.next, -1);
    }
}

TEST(OmvoEngineA, DitherOffsetsGoToPlanesInSlotOrder) {
    Engine e(Info(720, 720, 2, 16), Lut(10, kOffsetRc));
    ASSERT_EQ(e.rc, kStatusOk);
    ASSERT_EQ(e.Run(Resources(701)), kStatusOk);
    // Record k: h = k + 4 x 1 / 4, v = 2k; record 0 sets plane 3, records 1..3 planes 0..2.
    const int32_t record_of_plane[10] = {1, 2, 3, 0, 4, 5, 6, 7, 8, 9};
    for (int32_t p = 0; p < 10; ++p) {
        const int32_t k = record_of_plane[p];
        EXPECT_EQ(e.ht->dm.shift[p].h, k + 1) << p;
        EXPECT_EQ(e.ht->dm.shift[p].v, 2 * k) << p;
    }
}

TEST(OmvoEngineA, EndOfPlanSetsAlgorithmsAndFillsTheWholeDirectRow) {
    Engine e(Info(720, 720, 2, 16), Lut(10));
    ASSERT_EQ(e.rc, kStatusOk);
    e.ht->algo[8] = 7; // planes 8 and 9 keep what they hold
    ASSERT_EQ(e.Run(Resources(701)), kStatusOk);
    const int32_t algo[10] = {1, 1, 1, 1, 0, 0, 0, 1, 7, 0};
    EXPECT_EQ(std::vector<int32_t>(e.ht->algo, e.ht->algo + 10),
              std::vector<int32_t>(algo, algo + 10));
    // Level 511 of the ramp: 127, 63, 31 x 16; cumulative s = S + M + B, m = M + B.
    const OMVO_SMB_STRUCT_tag last = {(127 + 63 + 31) * 16, (63 + 31) * 16, 31 * 16};
    for (int32_t t = 0; t < kOmvoMaxPlanes; ++t) {
        const OMVO_SMB_STRUCT_tag* row = e.ht->smb65535[t][1];
        for (int32_t i : {65408, 65500, 65534}) {
            EXPECT_EQ(row[i].s, last.s) << t << " " << i;
            EXPECT_EQ(row[i].m, last.m) << t << " " << i;
            EXPECT_EQ(row[i].b, last.b) << t << " " << i;
        }
        // Level 0 and 1 of the ramp are zero; level 4 has small 1: entry 128 x 4 = 16 x 1.
        EXPECT_EQ(row[512].s, 16);
        for (int32_t r : {0, 2}) {
            const OMVO_SMB_STRUCT_tag* other = e.ht->smb65535[t][r];
            EXPECT_TRUE(std::all_of(other, other + kOmvoDirectLevels, [](const auto& v) {
                return v.s == 0 && v.m == 0 && v.b == 0;
            }));
        }
    }
}

// The configuration (991) of two inks and a new ink-id resource of `ids` ids, each of three
// lines through (0, 0) and (255, 255).
std::map<int32_t, Bytes> CalibrationResources(int32_t ids) {
    std::map<int32_t, Bytes> r = Resources(701);
    r[991] = res::WriteConfigV1({res::ConfigSizes(2, 1, 3),
                                 {1, {2, 0, 1}},
                                 {2, {0, 1, 2}},
                                 res::ConfigInks(9, "", 1, {{1, 0}, {4, 1}}),
                                 res::ConfigModes({{"M0", 1}, {"M1", 0}}),
                                 res::ConfigEnd()});
    constexpr uint16_t kCodes[10] = {0, 1, 2, 3, 4, 5, 7, 11, 14, 15};
    std::vector<res::RateEntry> entries;
    for (int32_t i = 0; i < ids; ++i) {
        res::RateEntry e;
        e.code = i < 10 ? kCodes[i] : uint16_t(16 + i);
        e.lines.assign(3, {0, 0, 255, 255});
        entries.push_back(e);
    }
    r[30] = res::WriteOmvoNewInkId(1, entries);
    return r;
}

TEST(OmvoEngineA, InkIdResourcesAreCheckedAgainstThePlanes) {
    struct Case {
        int32_t ids;
        int32_t rc;
    };
    // 33 ids exceed the 32 records; 7 do not reach the 8 planes.
    const Case cases[] = {{8, kStatusOk}, {33, kStatusBadResource}, {7, kStatusBadResource}};
    for (const Case& c : cases) {
        auto lut = Lut(8);
        lut->ink_calib_rc = 30;
        lut->ink_calib.output_type = 9;
        std::strcpy(lut->ink_calib.micro, "M0");
        lut->ink_calib.raw_count = 2 * 1 * 3; // the configuration's patches, all 0
        Engine e(Info(720, 720, 2), std::move(lut));
        ASSERT_EQ(e.rc, kStatusOk);
        EXPECT_EQ(e.Run(CalibrationResources(c.ids)), c.rc) << c.ids;
        EXPECT_EQ(e.ht->rc_step, c.rc == kStatusOk ? 4 : 3) << c.ids;
        if (c.rc == kStatusOk) {
            // No measured values: the tables stay as read.
            EXPECT_EQ(e.ht->smb_in_use, e.ht->smb512[0]);
            EXPECT_EQ(e.ht->ink_calib.entry_count, 8);
        }
    }
}

// Measured patches of 128 leave every total ink weight as it was ((128 + 128) / 256 = 1); patches
// of 0 halve the totals of the two configured inks (codes 1 and 4: slots 1 and 4) and leave the
// other slots alone.
TEST(OmvoEngineA, MeasuredInkIdsReweighTheConfiguredInks) {
    for (const int32_t value : {128, 0}) {
        auto lut = Lut(8);
        lut->ink_calib_rc = 30;
        lut->ink_calib.output_type = 9;
        std::strcpy(lut->ink_calib.micro, "M1"); // the configuration's table 0
        lut->ink_calib.raw_count = 6;
        std::fill_n(lut->ink_calib.raw_ids, 6, value);
        lut->ink_calib.new_ink_id = 1;
        Engine e(Info(720, 720, 2), std::move(lut));
        ASSERT_EQ(e.rc, kStatusOk);
        ASSERT_EQ(e.Run(CalibrationResources(8)), kStatusOk) << value;
        ASSERT_EQ(e.ht->smb_in_use, e.ht->smb512[2]);
        // A configuration of version 1 keeps no channel lists to send with the tables: no export.
        uint32_t size = 7;
        EXPECT_EQ(OmvoGetHtData(e.ht, &size), nullptr);
        EXPECT_EQ(size, 0u);
        const auto total = [&](int32_t set, int32_t t, int32_t l) {
            const OMVO_SMB_STRUCT_tag v = e.ht->smb512[set][t][l];
            const OMVO_SMB_STRUCT_tag w = e.ht->dot_weight[t];
            return v.s * w.s + v.m * w.m + v.b * w.b;
        };
        for (int32_t t = 0; t < kOmvoMaxPlanes; ++t) {
            const bool configured = t == 1 || t == 4;
            for (int32_t l : {100, 300, 511}) {
                if (value == 128 || !configured) {
                    EXPECT_EQ(total(2, t, l), total(0, t, l)) << value << " " << t << " " << l;
                } else {
                    EXPECT_NEAR(total(2, t, l), total(0, t, l) / 2, total(0, t, l) / 16)
                        << t << " " << l;
                }
            }
        }
    }
}

// A configuration of version 2: micro names `micro` (the first table), no ink-set names, one
// selection entry of output type 9, two bits, micro number `no1` (255 any): two channels per
// ink and size, ink 1 (code 1) channels 4 and 5, ink 4 (code 4) channels 2 and 3, the others
// channels 0 and 1 (`far` moves ink 7's first channel to 6); the total length at byte 4.
Bytes ConfigV2(const std::vector<std::pair<std::string, uint8_t>>& micro, uint8_t no1,
               bool far = false) {
    res::ConfigV2Mode m{9, 2, no1, 255, 48, 2, {}};
    for (int32_t ink = 0; ink < 8; ++ink) {
        for (int32_t z = 0; z < 3; ++z) {
            const uint8_t first = ink == 1 ? 4 : ink == 4 ? 2 : far && ink == 7 ? 6 : 0;
            m.indices.push_back(first);
            m.indices.push_back(uint8_t(ink == 1 ? 5 : ink == 4 ? 3 : 1));
        }
    }
    Bytes r = res::WriteConfigV2(micro, {}, {m});
    hl::StoreLE32(r.data() + 4, uint32_t(r.size()));
    return r;
}

// Version 2: each ink takes the rounded mean of the measured values its channels name, and its
// totals scale by (mean + 128) / 256: 128 (channels 0, 1) keeps them, 0 (channels 2, 3) halves
// them, (64 + 200 + 1) / 2 = 132 (channels 4, 5) raises them. No matching entry (another micro
// number, one bit per dot, or an empty name table whose 255 the entry does not name) corrects
// nothing; a micro name without an entry, a name numbered 254 and a channel past the measured
// values are refused.
TEST(OmvoEngineA, ConfigurationVersion2CombinesTheMeasuredChannelsOfEachInk) {
    const Ht2MemchkCL memory; // a fresh allocation table
    struct Case {
        const char* what;
        Bytes config;
        int32_t bits;
        int32_t rc;
        bool corrected;
    };
    const Case cases[] = {
        {"the micro name's entry", ConfigV2({{"M1", 3}}, 3), 2, kStatusOk, true},
        {"an entry for any micro name", ConfigV2({{"M1", 3}}, 255), 2, kStatusOk, true},
        {"another micro number", ConfigV2({{"M1", 4}}, 3), 2, kStatusOk, false},
        {"an empty micro table", ConfigV2({}, 3), 2, kStatusOk, false},
        {"one bit per dot", ConfigV2({{"M1", 3}}, 3), 1, kStatusOk, false},
        {"no entry for the micro name", ConfigV2({{"M2", 3}}, 3), 2, kStatusBadResource, false},
        {"a name numbered 254", ConfigV2({{"M1", 254}}, 3), 2, kStatusBadResource, false},
        {"a channel past the values", ConfigV2({{"M1", 3}}, 3, true), 2, kStatusBadResource,
         false},
    };
    for (const Case& c : cases) {
        auto lut = Lut(8);
        lut->ink_calib_rc = 30;
        lut->ink_calib.output_type = 9;
        std::strcpy(lut->ink_calib.micro, "M1");
        const int32_t values[6] = {128, 128, 0, 0, 64, 200};
        std::copy_n(values, 6, lut->ink_calib.raw_ids);
        lut->ink_calib.raw_count = 6;
        lut->ink_calib.new_ink_id = 1;
        Engine e(Info(720, 720, c.bits), std::move(lut));
        ASSERT_EQ(e.rc, kStatusOk);
        std::map<int32_t, Bytes> r = CalibrationResources(8);
        r[991] = c.config;
        ASSERT_EQ(e.Run(r), c.rc) << c.what;
        if (c.rc != kStatusOk) {
            continue;
        }
        EXPECT_EQ(e.ht->smb_in_use, c.corrected ? e.ht->smb512[2] : e.ht->smb512[0]) << c.what;
        if (!c.corrected) {
            continue;
        }
        const auto total = [&](int32_t set, int32_t t, int32_t l) {
            const OMVO_SMB_STRUCT_tag v = e.ht->smb512[set][t][l];
            const OMVO_SMB_STRUCT_tag w = e.ht->dot_weight[t];
            return v.s * w.s + v.m * w.m + v.b * w.b;
        };
        for (const int32_t l : {100, 300}) {
            EXPECT_EQ(total(2, 0, l), total(0, 0, l)) << c.what << " level " << l;
            EXPECT_NEAR(total(2, 4, l), total(0, 4, l) / 2, total(0, 4, l) / 16)
                << c.what << " level " << l;
            EXPECT_GT(total(2, 1, l), total(0, 1, l)) << c.what << " level " << l;
        }
    }
}

// --- Band entry ---------------------------------------------------------------------------------

int32_t g_kernel_calls = 0;
int32_t CountingKernel(OMVO_HT_STRUCT_tag*) {
    ++g_kernel_calls;
    return kStatusOk;
}

struct KernelStub {
    OmvoKernelsA k{};
    KernelStub() {
        for (auto& m : k.one_bit) {
            m[0] = m[1] = CountingKernel;
        }
        for (auto& m : k.two_bit) {
            m[0] = m[1] = CountingKernel;
        }
        OmvoSetKernelsA(&k);
        g_kernel_calls = 0;
    }
    ~KernelStub() { OmvoSetKernelsA(nullptr); }
};

TEST(OmvoEngineA, BandChecksRefuseBeforeTheTablesAreRebuilt) {
    struct Case {
        const char* what;
        int32_t bits, h_conversion;
        uint32_t in_lines, run_x, run_pixels;
        int32_t start_bit;
        int32_t rc;
    };
    const Case cases[] = {
        {"a plain band", 2, 0, 2, 0, kWidth, 0, kStatusOk},
        {"three input lines", 2, 0, 3, 0, 8, 0, kStatusBadArgument},
        {"past the line's end", 2, 0, 2, 60, 8, 0, kStatusBadArgument},
        {"start bit 4 at two bits", 2, 0, 1, 0, 8, 4, kStatusBadArgument},
        {"conversion 3, start bit 4, one bit", 1, 3, 1, 4, 8, 4, kStatusOk},
        {"conversion 3, start bit 2, one bit", 1, 3, 1, 4, 8, 2, kStatusBadArgument},
        {"conversion 3, start bit 4, two bits", 2, 3, 1, 4, 8, 4, kStatusBadArgument},
        {"conversion 3, run x 2", 2, 3, 1, 2, 8, 0, kStatusBadArgument},
        {"conversion 1, odd start bit", 2, 1, 1, 0, 8, 1, kStatusBadArgument},
        {"conversion 15, run x 16", 2, 15, 1, 16, 8, 0, kStatusOk},
        {"conversion 2", 2, 2, 1, 0, 8, 0, kStatusBadArgument},
    };
    KernelStub stub;
    std::vector<uint8_t> in(3 * kWidth * 2), out(kWidth * 10);
    const uint8_t* src[2] = {in.data(), in.data() + 3 * kWidth};
    uint8_t* dst[2] = {out.data(), out.data() + 5 * kWidth};
    for (const Case& c : cases) {
        Engine e(Info(720, 720, c.bits), Lut(8));
        ASSERT_EQ(e.rc, kStatusOk);
        ASSERT_EQ(e.Run(Resources(701)), kStatusOk);
        e.ht->expand_mask = c.h_conversion;
        g_kernel_calls = 0;
        EXPECT_EQ(OmvoHalftone(e.ht, src, dst, 4, c.start_bit, c.run_pixels, c.run_x, c.in_lines, 0,
                               0, nullptr),
                  c.rc)
            << c.what;
        EXPECT_EQ(g_kernel_calls, c.rc == kStatusOk ? 1 : 0) << c.what;
        // The rebuild writes level 255 of every slot's normal row (the ramp is not zero there).
        const bool rebuilt = e.ht->smb256[1][1][255].b != 0 || e.ht->one_bit_thresh[1][0][255] != 0;
        EXPECT_EQ(rebuilt, c.rc == kStatusOk) << c.what;
    }
    // An engine whose plan has not run has no mask and no band buffers for the kernels.
    Engine bare(Info(720, 720, 2), Lut(8));
    ASSERT_EQ(bare.rc, kStatusOk);
    g_kernel_calls = 0;
    EXPECT_EQ(OmvoHalftone(bare.ht, src, dst, 4, 0, 8, 0, 1, 0, 0, nullptr), kStatusBadArgument);
    EXPECT_EQ(g_kernel_calls, 0);
}

TEST(OmvoEngineA, DotMode1x2TakesOnlyHalftoneType3) {
    KernelStub stub;
    std::vector<uint8_t> in(3 * kWidth), out(kWidth * 10);
    const uint8_t* src[2] = {in.data(), nullptr};
    uint8_t* dst[2] = {out.data(), nullptr};
    for (const int32_t type : {1, 3}) {
        Engine e(Info(360, 720, 2), Lut(8));
        ASSERT_EQ(e.rc, kStatusOk);
        ASSERT_EQ(e.Run(Resources(704)), kStatusOk);
        e.ht->ht_type = type;
        EXPECT_EQ(OmvoHalftone(e.ht, src, dst, 4, 0, 8, 0, 1, 0, 0, nullptr),
                  type == 3 ? kStatusOk : kStatusBadArgument);
        // One input line: all four band rows are that line.
        if (type == 3) {
            for (const uint8_t* row : e.ht->band_rows) {
                EXPECT_EQ(row, in.data());
            }
        }
    }
}

TEST(OmvoEngineA, RebuildTakesTheLevelOfTheRemappedToneEntry) {
    KernelStub stub;
    Engine e(Info(720, 720, 2), Lut(8));
    ASSERT_EQ(e.rc, kStatusOk);
    ASSERT_EQ(e.Run(Resources(701)), kStatusOk);
    // Column 0 (slot 1) at level 9 holds 65,535: with identity rows 65,280 = 510 x 128, level
    // 510 of the table: small 127, medium 63, big 31 (x 16), cumulative.
    e.ht->lut_1d[0][9 * 8 + 0] = 65535;
    // Column 2 (slot 2) at level 3 holds 1,000 = 7 x 128 + 104: level 8 (2, 1, 0) plus
    // (104 - 128) x (T[8] - T[7]) / 128 with T[8] = (32, 16, 0), T[7] = (16, 0, 0): small
    // 32 + (-24 x 16) / 128 = 29.
    e.ht->lut_1d[0][3 * 8 + 2] = 1000;
    ASSERT_EQ(omvo_rebuild_smb(e.ht), kStatusOk);
    EXPECT_EQ(e.ht->lut_1d[1][9 * 8 + 0], 65280);
    const OMVO_SMB_STRUCT_tag a = e.ht->smb256[1][1][9];
    EXPECT_EQ(a.b, 31 * 16);
    EXPECT_EQ(a.m, (63 + 31) * 16);
    EXPECT_EQ(a.s, (127 + 63 + 31) * 16);
    const OMVO_SMB_STRUCT_tag b = e.ht->smb256[2][1][3];
    // Medium 16 + (-24 x 16) / 128 = 13, big 0; cumulative small 29 + 13.
    EXPECT_EQ(b.b, 0);
    EXPECT_EQ(b.m, 13);
    EXPECT_EQ(b.s, 29 + 13);
}

TEST(OmvoEngineA, PageEndClearsTheErrorRowsAndRestartsTheRandomState) {
    Engine e(Info(720, 720, 2), Lut(8));
    ASSERT_EQ(e.rc, kStatusOk);
    ASSERT_EQ(e.Run(Resources(701)), kStatusOk);
    const OMVO_MPS_RAND_STRUCT_tag seeded = e.ht->rand;
    e.ht->ebuf_row0[3][5] = 77;
    e.ht->ebuf_row1[7][-30] = -5;
    get_mps_rand_int32(&e.ht->rand);
    ASSERT_EQ(OmvoHalftonePageEnd(e.ht), kStatusOk);
    EXPECT_EQ(e.ht->ebuf_row0[3][5], 0);
    EXPECT_EQ(e.ht->ebuf_row1[7][-30], 0);
    EXPECT_EQ(std::memcmp(&e.ht->rand, &seeded, sizeof seeded), 0);
}

// --- Export and import ------------------------------------------------------------------------

struct Record {
    uint32_t kind;
    Bytes data;
};

std::vector<Record> Split(const uint8_t* block, size_t len) {
    std::vector<Record> out;
    for (size_t pos = 0; pos + 8 <= len;) {
        const uint32_t kind = hl::LoadLE32(block + pos), size = hl::LoadLE32(block + pos + 4);
        if (kind == 0) {
            break;
        }
        out.push_back({kind, Bytes(block + pos + 8, block + pos + 8 + size)});
        pos += 8 + size;
    }
    return out;
}

Bytes Join(const std::vector<Record>& records) {
    Bytes b;
    for (const Record& r : records) {
        const size_t at = b.size();
        b.resize(at + 8);
        hl::StoreLE32(b.data() + at, r.kind);
        hl::StoreLE32(b.data() + at + 4, uint32_t(r.data.size()));
        b.insert(b.end(), r.data.begin(), r.data.end());
    }
    b.resize(b.size() + 8, 0);
    return b;
}

struct Exported {
    Engine e;
    Bytes block;
    explicit Exported(int32_t o_type = 16)
        : e(Info(720, 720, 2, o_type), Lut(o_type == 16 ? 10 : 8, kOffsetRc)) {
        if (e.rc != kStatusOk || e.Run(Resources(701)) != kStatusOk) {
            return;
        }
        uint32_t size = 0;
        const auto* p = static_cast<const uint8_t*>(OmvoGetHtData(e.ht, &size));
        if (p != nullptr) {
            block.assign(p, p + size);
        }
    }
};

void ExpectSameTables(const OMVO_HT_STRUCT_tag& a, const OMVO_HT_STRUCT_tag& b) {
    const int32_t n = a.plane_num;
    ASSERT_EQ(b.plane_num, n);
    EXPECT_EQ(std::memcmp(a.lut_1d[0], b.lut_1d[0], 256 * 2 * size_t(n)), 0);
    for (int32_t t = 0; t < n; ++t) {
        EXPECT_EQ(std::memcmp(a.smb_in_use[t], b.smb_in_use[t], sizeof(a.smb512[0][0])), 0) << t;
        EXPECT_EQ(std::memcmp(a.smb65535[t], b.smb65535[t], sizeof(a.smb65535[0])), 0) << t;
        EXPECT_EQ(a.smb_size_kind[t], b.smb_size_kind[t]) << t;
        EXPECT_EQ(a.dot_weight[t].s, b.dot_weight[t].s) << t;
        EXPECT_EQ(a.dot_weight[t].b, b.dot_weight[t].b) << t;
    }
    ASSERT_EQ(a.dm.width, b.dm.width);
    ASSERT_EQ(a.dm.height, b.dm.height);
    const size_t cells = size_t(a.dm.width) * size_t(a.dm.height) + 2;
    EXPECT_EQ(std::memcmp(a.dither_mask, b.dither_mask, 2 * cells), 0);
    for (int32_t p = 0; p < n; ++p) {
        EXPECT_EQ(a.dm.shift[p].h, b.dm.shift[p].h) << p;
        EXPECT_EQ(a.dm.shift[p].v, b.dm.shift[p].v) << p;
    }
}

TEST(OmvoEngineA, AnExportReadBackRebuildsTheEngineTables) {
    for (const int32_t o_type : {9, 16}) {
        Exported x(o_type);
        ASSERT_FALSE(x.block.empty()) << o_type;
        SlutData d{};
        ASSERT_EQ(ReadE3Slut(&d, x.block.data(), x.block.size()), kStatusOk);
        EXPECT_EQ(d.kind, 2);
        EXPECT_EQ(d.ink_num, omvo_get_ink_num(o_type));
        EXPECT_EQ(d.o_type, o_type);
        EXPECT_EQ(d.grid_points, 256);
        OMVO_HT_STRUCT_tag* ht = nullptr;
        ASSERT_EQ(OmvoInitFromHtData(&ht, &d, nullptr, 0), kStatusOk);
        ExpectSameTables(*x.e.ht, *ht);
        ASSERT_EQ(OmvoSetRRhHtData(ht, 720, 720, 0, 0, kWidth, 1, 1), kStatusOk);
        EXPECT_EQ(ht->algo[4], 0);
        EXPECT_EQ(ht->algo[0], 1);
        EXPECT_EQ(OmvoHalftoneDelete(ht), kStatusOk);
    }
}

// Tone kind 2 takes the tables through the level tables (x 16: conversion entry j = 16 j), and
// the conversions travel in the block.
TEST(OmvoEngineA, ToneKind2RemapsTheTablesAndTheBlockCarriesTheConversion) {
    auto lut = Lut(8);
    lut->tone_kind = 2;
    Engine e(Info(720, 720, 2), std::move(lut));
    ASSERT_EQ(e.rc, kStatusOk);
    ASSERT_EQ(e.Run(Resources(701)), kStatusOk);
    ASSERT_EQ(e.ht->smb_in_use, e.ht->smb512[1]);
    // Level 510: 16 x 255 = 4080 = 31 x 128 + 112: small 112 + (128 - 112) x 112 / 128 = 126.
    // Level 64: 16 x 32 = 512 = 4 x 128: level 4 exactly (small 16).
    for (int32_t t = 0; t < kOmvoMaxPlanes; ++t) {
        EXPECT_EQ(e.ht->smb512[1][t][510].s, 126) << t;
        EXPECT_EQ(e.ht->smb512[1][t][511].s, 126) << t;
        EXPECT_EQ(e.ht->smb512[1][t][64].s, 16) << t;
        EXPECT_EQ(e.ht->smb512[1][t][64].b, 0) << t;
    }
    uint32_t size = 0;
    const auto* p = static_cast<const uint8_t*>(OmvoGetHtData(e.ht, &size));
    ASSERT_NE(p, nullptr);
    SlutData d{};
    ASSERT_EQ(ReadE3Slut(&d, p, size), kStatusOk);
    EXPECT_EQ(d.sml[0].conv_count, 256);
    OMVO_HT_STRUCT_tag* ht = nullptr;
    ASSERT_EQ(OmvoInitFromHtData(&ht, &d, nullptr, 0), kStatusOk);
    ExpectSameTables(*e.ht, *ht);
    OmvoHalftoneDelete(ht);
}

TEST(OmvoEngineA, BlockRecordsReadTheSameInAnyOrder) {
    Exported x;
    ASSERT_FALSE(x.block.empty());
    std::vector<Record> records = Split(x.block.data(), x.block.size());
    std::reverse(records.begin(), records.end());
    records.insert(records.begin() + 3, Record{0x40001, Bytes(12, 0xAB)}); // unknown: skipped
    const Bytes shuffled = Join(records);
    SlutData d{};
    ASSERT_EQ(ReadE3Slut(&d, shuffled.data(), shuffled.size()), kStatusOk);
    OMVO_HT_STRUCT_tag* ht = nullptr;
    ASSERT_EQ(OmvoInitFromHtData(&ht, &d, nullptr, 0), kStatusOk);
    ExpectSameTables(*x.e.ht, *ht);
    OmvoHalftoneDelete(ht);
}

TEST(OmvoEngineA, BlocksWithMissingOrRepeatedRecordsAreRefused) {
    Exported x;
    ASSERT_FALSE(x.block.empty());
    const std::vector<Record> records = Split(x.block.data(), x.block.size());
    using Edit = std::function<void(std::vector<Record>&)>;
    struct Case {
        const char* what;
        Edit edit;
    };
    const auto first = [](std::vector<Record>& r, uint32_t kind) {
        return std::find_if(r.begin(), r.end(), [kind](const Record& x) { return x.kind == kind; });
    };
    const Case cases[] = {
        {"two headers", [&](auto& r) { r.push_back(*first(r, 2)); }},
        {"a version-1 dot-size record",
         [&](auto& r) { hl::StoreLE32(first(r, 0x10004)->data.data(), 1); }},
        {"no grid", [&](auto& r) { r.erase(first(r, 0x20001)); }},
        {"two masks", [&](auto& r) { r.push_back(*first(r, 0x30001)); }},
        {"no offset of plane 9", [&](auto& r) { r.erase(first(r, 0x3000C)); }},
        {"a dot-size record of 4095 full scale",
         [&](auto& r) { hl::StoreLE16(first(r, 0x10001)->data.data() + 8, 4095); }},
        {"a level table past its record",
         [&](auto& r) { hl::StoreLE32(first(r, 0x10002)->data.data() + 12, 4000); }},
    };
    for (const Case& c : cases) {
        std::vector<Record> r = records;
        c.edit(r);
        const Bytes b = Join(r);
        SlutData d{};
        EXPECT_EQ(ReadE3Slut(&d, b.data(), b.size()), kStatusBadResource) << c.what;
    }
    // A block cut short of its end record.
    SlutData d{};
    EXPECT_EQ(ReadE3Slut(&d, x.block.data(), x.block.size() - 8), kStatusBadResource);
}

TEST(OmvoEngineA, ImportRefusesOutputTypesAndMeasuredCorrection) {
    Exported x;
    ASSERT_FALSE(x.block.empty());
    SlutData d{};
    ASSERT_EQ(ReadE3Slut(&d, x.block.data(), x.block.size()), kStatusOk);
    OMVO_HT_STRUCT_tag* ht = nullptr;
    SlutData other = d;
    other.o_type = 5;
    EXPECT_EQ(OmvoInitFromHtData(&ht, &other, nullptr, 0), kStatusBadArgument);
    EXPECT_EQ(ht, nullptr);
    other = d;
    other.grid_num = 64;
    EXPECT_EQ(OmvoInitFromHtData(&ht, &other, nullptr, 0), kStatusBadArgument);
    // All-zero measured values import the tables unchanged.
    const uint8_t zeros[6] = {0, 4, 0, 0, 0, 0};
    ASSERT_EQ(OmvoInitFromHtData(&ht, &d, zeros, sizeof zeros), kStatusOk);
    ExpectSameTables(*x.e.ht, *ht);
    OmvoHalftoneDelete(ht);
}

// An engine that ran the configuration (version 2) and ink-id steps exports its tables as read,
// each with the configuration's channel lists of its ink as patch selections and the ink-id
// record of its colour as rates: imported with the channels' measured values the block gives the
// tables the ink-id step corrected with them, exactly, and without them the uncorrected ones;
// so does the block of the same engine given no measured values. Both curve kinds of the ink-id
// resource: lines rising from (0, 0) to (255, 255), and tables of the measured value.
TEST(OmvoEngineA, AnEngineThatRanTheInkIdStepsExportsItsSelectionsAndRates) {
    const Ht2MemchkCL memory;
    const int32_t values[6] = {128, 128, 0, 0, 64, 200};
    const uint8_t measured[9] = {0, 7, 0, 128, 128, 0, 0, 64, 200};
    struct Case {
        int32_t method;
        bool given;
    };
    for (const auto [method, given] :
         {Case{1, true}, Case{1, false}, Case{0, true}, Case{0, false}}) {
        SCOPED_TRACE(method == 1 ? "lines" : "tables");
        SCOPED_TRACE(given ? "measured values given" : "no measured values");
        const auto record = [&](bool with_values) {
            auto lut = Lut(8, kOffsetRc);
            lut->ink_calib_rc = 30;
            lut->ink_calib.output_type = 9;
            std::strcpy(lut->ink_calib.micro, "M1");
            if (with_values) {
                std::copy_n(values, 6, lut->ink_calib.raw_ids);
                lut->ink_calib.raw_count = 6;
                lut->ink_calib.new_ink_id = 1;
            }
            return lut;
        };
        Engine e(Info(720, 720, 2), record(true));
        Engine x(Info(720, 720, 2), record(given));
        ASSERT_EQ(e.rc, kStatusOk);
        ASSERT_EQ(x.rc, kStatusOk);
        std::map<int32_t, Bytes> r = CalibrationResources(8);
        r[991] = ConfigV2({{"M1", 3}}, 3);
        if (method == 0) {
            std::vector<res::RateEntry> entries;
            for (const uint16_t code : {0, 1, 2, 3, 4, 5, 7, 11}) {
                res::RateEntry en;
                en.code = code;
                std::array<uint16_t, 256> t{};
                for (int32_t v = 0; v < 256; ++v) {
                    t[size_t(v)] = uint16_t(std::min(255, v + code)); // a rate per colour
                }
                en.tables.assign(3, t);
                entries.push_back(en);
            }
            r[30] = res::WriteOmvoNewInkId(0, entries);
        }
        ASSERT_EQ(e.Run(r), kStatusOk);
        ASSERT_EQ(x.Run(r), kStatusOk);
        ASSERT_EQ(e.ht->smb_in_use, e.ht->smb512[2]);
        ASSERT_EQ(x.ht->smb_in_use, given ? x.ht->smb512[2] : x.ht->smb512[0]);
        ASSERT_NE(std::memcmp(e.ht->smb512[2][4], e.ht->smb512[0][4], sizeof e.ht->smb512[0][4]),
                  0);

        uint32_t size = 0;
        const auto* p = static_cast<const uint8_t*>(OmvoGetHtData(x.ht, &size));
        ASSERT_NE(p, nullptr);
        SlutData d{};
        ASSERT_EQ(ReadE3Slut(&d, p, size), kStatusOk);
        // Code 4 (slot 4) names channels 2 and 3 for each of its three sizes.
        const SlutSml& ink4 = d.sml[4];
        ASSERT_EQ(ink4.chosen_num, 2);
        ASSERT_EQ(ink4.dot_num, 3);
        for (int32_t z = 0; z < 3; ++z) {
            EXPECT_EQ(ink4.chosen[2 * z], 2) << z;
            EXPECT_EQ(ink4.chosen[2 * z + 1], 3) << z;
        }
        EXPECT_EQ(ink4.rate_kind, method);
        // The level tables travel as read.
        for (const int32_t l : {0, 100, 511}) {
            EXPECT_EQ(hl::LoadLE16(ink4.table + 6 * size_t(l)), e.ht->smb512[0][4][l].s) << l;
        }

        OMVO_HT_STRUCT_tag* ht = nullptr;
        ASSERT_EQ(OmvoInitFromHtData(&ht, &d, measured, sizeof measured), kStatusOk);
        ExpectSameTables(*e.ht, *ht);
        OmvoHalftoneDelete(ht);
        ht = nullptr;
        ASSERT_EQ(OmvoInitFromHtData(&ht, &d, nullptr, 0), kStatusOk);
        EXPECT_EQ(std::memcmp(ht->smb_in_use[4], e.ht->smb512[0][4], sizeof e.ht->smb512[0][4]),
                  0);
        OmvoHalftoneDelete(ht);
    }
}

// The engine selector imports a block into a monochrome-photo engine, whose own export then
// gives the same block again; its page end, size and delete reach that engine.
TEST(OmvoEngineA, TheEngineSelectorImportsAndExportsTheBlock) {
    Exported x;
    ASSERT_FALSE(x.block.empty());
    const road::EngineSelector& s = kEngineSelectorA;
    void* handle = nullptr;
    ASSERT_EQ(s.init_from_ht_data(&handle, x.block.data(), x.block.size()), kStatusOk);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(static_cast<HtSelector*>(handle)->kind, HtKind::MonoPhoto);
    uint32_t size = 0;
    const auto* again = static_cast<const uint8_t*>(s.get_ht_data(handle, &size));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Bytes(again, again + size), x.block);
    EXPECT_EQ(s.set_rrh_ht_data(handle, 720, 720, 0, 0, kWidth, 1, 0, 1), kStatusOk);
    EXPECT_GT(s.work_size(handle), int32_t(sizeof(OMVO_HT_STRUCT_tag)));
    EXPECT_EQ(s.page_end(handle), kStatusOk);
    EXPECT_EQ(s.destroy(handle), kStatusOk);
    // A block that does not read leaves no engine.
    handle = &size;
    EXPECT_EQ(s.init_from_ht_data(&handle, x.block.data(), x.block.size() - 8), kStatusBadResource);
    EXPECT_EQ(handle, nullptr);
}

} // namespace
} // namespace hl::genA
