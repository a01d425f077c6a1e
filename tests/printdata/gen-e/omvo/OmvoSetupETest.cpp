// The monochrome-photo path set up from a print-mode row of the authored QM17 set and its real
// resources (tone LUT, version-5 dot-size table, dither matrix, offsets), through to pages.
#include "gen-e/omvo/OmvoSetupE.h"

#include "gen-e/library/QzvCodes.h"
#include "gen-e/library/QzvRecords.h"
#include "htgen/QM17HalftoneSet.h"

#include "../../CalibrationRecords.h"
#include "../library/GenEResources.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace hl::genE::test {
namespace {

constexpr int32_t kWidth = 64;
constexpr int32_t kPlanes = 8;
constexpr int32_t kBlack = 3, kLightBlack = 6, kLightLightBlack = 7; // codes 0, 7, 11

class OmvoSetup : public GenEResources {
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
        m_cmm.word[pd::kCmmMediaType] = 3;
        m_cmm.word[pd::kCmmColourMode] = pd::kCmmColourModeMonoPhoto;
        m_cmm.tone_params = &m_tone;
        m_ht.word[pd::kHtMethod] = 1;
        m_ht.word[pd::kHtInputType] = 1;
        m_ht.word[pd::kHtOutputType] = 9;
        m_ht.word[pd::kHtHRes] = 720;
        m_ht.word[pd::kHtVRes] = 720;
        m_ht.word[pd::kHtBitsPerDot] = 2;
        m_ht.word[pd::kHtMaxWidth] = kWidth;
    }

    // The job's row and colours, then the path, on fresh managers and a fresh handle table as
    // every job has them.
    OmvoInfo* init(int32_t* error) {
        EXPECT_EQ(QZVDeleteResMgr(m_resources), kQzvOk);
        EXPECT_EQ(QZVDeleteMemMgr(m_memory), kQzvOk);
        pd::Ht2MemchkCL job; // resets the handle table
        m_memory = QZVCreateMemMgr(error);
        m_resources = QZVCreateResMgr(m_memory, this, error);
        SEARCH_PRINT_MODE_INFO key{};
        QZVGetSearchPrintModeInfo(&key, &m_cmm, &m_ht);
        const PRINT_MODE_STRUCT* row = QZVPMCreate(m_memory, m_resources, &key, error);
        if (row == nullptr) {
            return nullptr;
        }
        m_row = *row;
        EXPECT_EQ(QZVOutputColorCreate(&m_colours, 9, QZVGetBkInkCodeFromPrintMode(row), 0),
                  kQzvOk);
        return QZVInitOmvo(&m_cmm, &m_ht, &m_brs, row, &m_colours, m_memory, m_resources, error);
    }

    // A gray ramp across the band, shifted by the line.
    static std::vector<uint8_t> rgbLine(int32_t line) {
        std::vector<uint8_t> l(size_t(kWidth) * 3);
        for (int32_t i = 0; i < kWidth; ++i) {
            const auto v = uint8_t((i * 4 + line * 3) & 0xFF);
            l[size_t(i) * 3] = l[size_t(i) * 3 + 1] = l[size_t(i) * 3 + 2] = v;
        }
        return l;
    }
    // A page of two-line bands through the path's band entry, the bytes of every band appended,
    // then the page end.
    static std::vector<uint8_t> page(OmvoInfo* info, int32_t bands) {
        std::vector<uint8_t> bytes;
        const uint32_t stride = kWidth / 4;
        for (int32_t b = 0; b < bands; ++b) {
            const auto l0 = rgbLine(2 * b), l1 = rgbLine(2 * b + 1);
            const uint8_t* in[2] = {l0.data(), l1.data()};
            std::vector<uint8_t> o0(size_t(stride) * kPlanes), o1(o0.size());
            uint8_t* out[2] = {o0.data(), o1.data()};
            EXPECT_EQ(QZVHtOmvo(info, in, out, stride, 0, kWidth, 0, 2, uint32_t(2 * b), 0,
                                nullptr),
                      kQzvOk);
            bytes.insert(bytes.end(), o0.begin(), o0.end());
            bytes.insert(bytes.end(), o1.begin(), o1.end());
        }
        EXPECT_EQ(QZVHtPageEndOmvo(info), kQzvOk);
        return bytes;
    }

    ORNATE_MONO_VIEW_OUTPUT_PARAMS_STRUCT_tag m_tone{0, 0, 220, 0, 0, 0, 0, 0, 0};
    pd::CMM_INFO m_cmm{};
    pd::HT_INFO m_ht{};
    BrsParam m_brs{};
    QzvColorInfo m_colours{};
    PRINT_MODE_STRUCT m_row{};
};

using Row = std::array<uint32_t, 3>;
Row levelRow(const OmvoInfo* info, int32_t plane, int32_t gray) {
    const OmvoLevelRow& r = info->ht->ht->level[plane][gray];
    return {r[0], r[1], r[2]};
}

TEST_F(OmvoSetup, RowsOfTheSetBuildThePath) {
    // Both resolutions of each medium: 720 x 720 diffuses with the 1x1 engine, 1440 x 720 with
    // the 2x1 engine, on planes 4, 5 and 6.
    for (int32_t media = 1; media <= 3; ++media) {
        for (const int32_t h : {720, 1440}) {
            SCOPED_TRACE(testing::Message() << media << " " << h);
            m_cmm.word[pd::kCmmMediaType] = media;
            m_ht.word[pd::kHtHRes] = h;
            int32_t error = -1;
            OmvoInfo* info = init(&error);
            ASSERT_NE(info, nullptr) << error;
            EXPECT_EQ(error, kQzvOk);
            EXPECT_EQ(m_row.lut, res::kQM17ToneLut);
            EXPECT_EQ(m_row.smb, res::kQM17MonoSmb);
            EXPECT_EQ(m_row.ubec_dither, res::kQM17Dither);
            const OMVO_DO_HALFTONE_STRUCT* ht = info->ht->ht;
            EXPECT_EQ(ht->kernels[5], h == 720 ? omvo_halftone_ed_2bit_mode1x1
                                               : omvo_halftone_ed_2bit_mode2x1);
            EXPECT_EQ(ht->kernels[kBlack], omvo_halftone_dt_2bit);
            EXPECT_EQ(ht->dither->matrices[0].width, res::kQM17DitherSize);
        }
    }
}

TEST_F(OmvoSetup, TheDotSizeTableHasItsFiveHundredElevenSteps) {
    // The set's version-5 table, row r of level v = 16 r: small v below row 128, else 4080 - v;
    // medium (v - 2048) / 2 from row 128; large v - 3072 from row 192. Spread over 511 steps:
    // step 2r is row r, step 2r + 1 the floor mean of rows r and r + 1. Step 100 (row 50):
    // (800, 0, 0); step 300 (row 150, v 2400): (1680, 176, 0); step 301, the mean of rows 150
    // and 151 (v 2416: 1664, 184, 0): (1672, 180, 0), total 1852, not one below 1856, so kept;
    // step 510 repeats row 255 (v 4080): (0, 1016, 1008).
    int32_t error = -1;
    OmvoInfo* info = init(&error);
    ASSERT_NE(info, nullptr) << error;
    const OMVO_SML_TABLE_INFO_STRUCT_TAG* sml = info->ht->ht->sml;
    ASSERT_EQ(sml->table_count, 1);
    const OmvoSmlTable& t = sml->tables[0];
    EXPECT_EQ(t.sizes, 3);
    struct Want {
        int32_t step;
        Row rates;
    };
    for (const Want w : {Want{100, {800, 0, 0}}, Want{300, {1680, 176, 0}},
                         Want{301, {1672, 180, 0}}, Want{510, {0, 1016, 1008}}}) {
        EXPECT_EQ((Row{t.rates[w.step][0], t.rates[w.step][1], t.rates[w.step][2]}), w.rates)
            << w.step;
    }
}

TEST_F(OmvoSetup, CalibrationRecordChangesTheLevelTables) {
    // The tone record {0, 0, 220, ...} leaves the set's LUT as authored (its gamma is the LUT's;
    // the ink limit touches only the colour inks). Black at gray 0 (darkness 1): 65280, through
    // the identity correction 65280, step 510: (0, 1016, 1008), cumulative (2024, 2024, 1008).
    // Black at gray 51 (darkness 0.8): 0.6 x 65280 = 39168 = 153 x 256, step 306 (row 153, v
    // 2448): (1632, 200, 0), cumulative (1832, 200, 0). The light black at gray 51: 0.8 x
    // (1 - 0.75^2)^2 x 65280 = 9996 = 39 x 256 + 12, step 78 fraction 12: 624 + ((632 - 624) x
    // 12 + 64) / 128 = 625.
    // A record that halves black's levels (8 k a level in 1/16) makes black's index k x 128:
    // 65280 reads 255 x 128 = 32640, step 255 (the mean of rows 127 and 128): (2032, 0, 0);
    // 39168 reads 153 x 128 = 19584, step 153 (the mean of rows 76 and 77): (1224, 0, 0). The
    // light black keeps its table. An identity record (16 k) changes nothing.
    struct Case {
        const char* what;
        double black_factor; // 0: no record
        Row black0, black51;
    };
    const Case cases[] = {
        {"no record", 0, {2024, 2024, 1008}, {1832, 200, 0}},
        {"identity record", 1.0, {2024, 2024, 1008}, {1832, 200, 0}},
        {"black halved", 0.5, {2032, 0, 0}, {1224, 0, 0}},
    };
    std::vector<uint8_t> unchanged;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> record;
        pd::CMM_OPTION_ENTRY entry{kOptionCalibration, nullptr, 0};
        pd::CMM_OPTION_LIST options{1, &entry};
        m_cmm.options = nullptr;
        if (c.black_factor != 0) {
            std::vector<std::array<uint16_t, 256>> tables(8, hl::test::Scaled(1.0));
            tables[3] = hl::test::Scaled(c.black_factor); // the record's fourth ink is black
            record = hl::test::CalibrationRecord(tables);
            entry.data = record.data();
            entry.length = record.size();
            m_cmm.options = &options;
        }
        int32_t error = -1;
        OmvoInfo* info = init(&error);
        ASSERT_NE(info, nullptr) << error;
        const std::vector<uint8_t> bytes = page(info, 1); // the first band builds the tables
        EXPECT_EQ(levelRow(info, kBlack, 0), c.black0);
        EXPECT_EQ(levelRow(info, kBlack, 51), c.black51);
        EXPECT_EQ(levelRow(info, kLightBlack, 51), (Row{625, 0, 0}));
        if (c.black_factor == 0) {
            unchanged = bytes;
        } else if (c.black_factor == 1.0) {
            EXPECT_EQ(bytes, unchanged);
        } else {
            EXPECT_NE(bytes, unchanged);
        }
    }
}

TEST_F(OmvoSetup, TwoPagesGiveTheSameBytes) {
    struct Case {
        int32_t h;
        uint64_t digest; // frozen after the set-up's tables above held
    };
    for (const Case c : {Case{720, 0x7c8556371115716dull}, Case{1440, 0x3a5b746db89f034dull}}) {
        const int32_t h = c.h;
        m_ht.word[pd::kHtHRes] = h;
        int32_t error = -1;
        OmvoInfo* info = init(&error);
        ASSERT_NE(info, nullptr) << error;
        const std::vector<uint8_t> first = page(info, 6);
        EXPECT_EQ(page(info, 6), first) << h;
        uint64_t digest = 1469598103934665603ull;
        for (const uint8_t b : first) {
            digest = (digest ^ b) * 1099511628211ull;
        }
        EXPECT_EQ(digest, c.digest) << h;
        // The blacks print on the ramp; a plane whose LUT column holds no ink stays blank.
        const size_t stride = kWidth / 4;
        const uint32_t* ordered = info->ht->ht->ordered;
        for (int32_t j = 0; j < kPlanes; ++j) {
            bool any = false, inked = false;
            for (size_t i = 0; i < first.size(); i += stride * kPlanes) {
                for (size_t k = 0; k < stride; ++k) {
                    any = any || first[i + size_t(j) * stride + k] != 0;
                }
            }
            for (int32_t level = 0; level < 256; ++level) {
                inked = inked || ordered[level * kPlanes + j] != 0;
            }
            if (j == kBlack || j == kLightBlack || j == kLightLightBlack || !inked) {
                EXPECT_EQ(any, inked) << "plane " << j << " at " << h;
            }
        }
    }
}

TEST_F(OmvoSetup, RefusedSetUps) {
    struct Case {
        const char* what;
        void (*change)(pd::CMM_INFO&, pd::HT_INFO&);
        int32_t error;
    };
    const Case cases[] = {
        {"no tone record", [](pd::CMM_INFO& c, pd::HT_INFO&) { c.tone_params = nullptr; },
         kQzvBadParameter},
        {"word 11", [](pd::CMM_INFO& c, pd::HT_INFO&) { c.word[pd::kCmmNotColour] = 1; },
         kQzvBadParameter},
        {"CMYK input", [](pd::CMM_INFO&, pd::HT_INFO& h) { h.word[pd::kHtInputType] = 4; },
         kQzvUnsupported},
        {"dot-mode code 2", [](pd::CMM_INFO&, pd::HT_INFO& h) { h.word[pd::kHtExpansion] = 2; },
         kQzvUnsupported},
    };
    for (const Case& c : cases) {
        pd::CMM_INFO cmm = m_cmm;
        pd::HT_INFO ht = m_ht;
        c.change(m_cmm, m_ht);
        int32_t error = -1;
        EXPECT_EQ(init(&error), nullptr) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        m_cmm = cmm;
        m_ht = ht;
    }
    // Error diffusion has no engine for one bit at four times the vertical resolution, nor for
    // two bits at half of it.
    for (const auto& [bits, h, v] : {std::array<int32_t, 3>{1, 2880, 720},
                                     std::array<int32_t, 3>{2, 720, 1440}}) {
        pd::HT_INFO ht = m_ht;
        ht.word[pd::kHtBitsPerDot] = bits;
        ht.word[pd::kHtHRes] = h;
        ht.word[pd::kHtVRes] = v;
        const HtResNo res{res::kQM17Dither, -1, -1, 0};
        const OmvoLutInfo lut{};
        const SmbTotalInfo smb{};
        int32_t error = -1;
        EXPECT_EQ(QZVOmvoHtInit(m_memory, m_resources, &res, &ht, &lut, &smb, &m_brs, &m_colours,
                                &error),
                  nullptr);
        EXPECT_EQ(error, kQzvBadArgument) << bits << " bits at " << h << " x " << v;
    }
    int32_t error = -1;
    EXPECT_EQ(QZVInitOmvo(nullptr, &m_ht, &m_brs, &m_row, &m_colours, m_memory, m_resources,
                          &error),
              nullptr);
    EXPECT_EQ(error, kQzvBadArgument);
    EXPECT_EQ(QZVInitOmvo(&m_cmm, &m_ht, &m_brs, &m_row, &m_colours, m_memory, m_resources,
                          nullptr),
              nullptr);
}

} // namespace
} // namespace hl::genE::test
