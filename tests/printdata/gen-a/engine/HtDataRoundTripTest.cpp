// The halftone-data export and import of generation A's engines over QM01HT's authored resource
// set: an engine made from the block its job exported halftones every band exactly as the job's
// own engine does, in every colour dot mode and on the monochrome-photo path; measured patch
// values handed to the import move the dots as the dot-size calibration of the job's own
// colour-identification data does; and blocks that are cut short or altered are refused with
// nothing left.
#include "gen-a/engine/EngineEntry.h"

#include "GenCFixture.h"
#include "common/MemoryManager.h"
#include "foundation/ByteOrder.h"
#include "gen-a/halftone/ColorHalftone.h"
#include "gen-a/halftone/HtDataA.h"
#include "gen-a/omvo/OmvoKernelsA.h"
#include "htgen/GenAMonoPhotoSet.h"
#include "htgen/QM01HalftoneSet.h"
#include "road/ResourceAccess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace hl::genA {
namespace {

namespace fs = std::filesystem;
using genC::test::LiveBlocks;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kWidth = 96;
constexpr uint32_t kLines = 12;

// A QM01 job of the authored set: plain paper, the given method, bits, resolution and input.
struct ColourJob {
    pd::CMM_INFO cmm{};
    pd::HT_INFO ht{};
    pd::CMM_OPTION_ENTRY entry{};
    pd::CMM_OPTION_LIST list{};
    Bytes option;
    MrhtInitParam init{};

    ColourJob(int32_t bits, int32_t h_res, int32_t v_res, int32_t input_type, int32_t method) {
        cmm.word[pd::kCmmMediaType] = 107;
        cmm.word[pd::kCmmColourMode] = res::kQM01ColourClass;
        ht.word[pd::kHtMethod] = method;
        ht.word[pd::kHtInputType] = input_type;
        ht.word[pd::kHtOutputType] = res::kQM01OutputType;
        ht.word[pd::kHtHRes] = h_res;
        ht.word[pd::kHtVRes] = v_res;
        ht.word[pd::kHtBitsPerDot] = bits;
        ht.word[pd::kHtMaxWidth] = int32_t(kWidth);
        init.cmm_info1 = &cmm;
        init.ht_info = &ht;
        init.resource_access = &init;
    }
    ColourJob(const ColourJob&) = delete;
    void withColourId(Bytes values) {
        option = std::move(values);
        entry = {genA::kTagColourId, option.data(), option.size()};
        list = {1, &entry};
        cmm.options = &list;
    }
};

// Colour-identification data of the set's configuration (ten values per dot size, three sizes,
// one row): every value `v`, or the values `per_size` by dot size.
Bytes ColourIdValues(std::array<uint8_t, 3> per_size) {
    const int32_t per = res::kQM01IdValuesPerBlock * res::kQM01IdRows;
    Bytes d = {0, uint8_t(per * res::kQM01IdDotSizes + 1), 0};
    for (const uint8_t v : per_size) {
        d.insert(d.end(), size_t(per), v);
    }
    return d;
}

// Input lines of `bpp` bytes a pixel, the same for every engine of a case.
std::vector<Bytes> InputLines(int32_t bpp, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<Bytes> lines(kLines, Bytes(size_t(kWidth) * size_t(bpp)));
    for (Bytes& line : lines) {
        for (uint8_t& b : line) {
            b = uint8_t(rng() >> 24);
        }
    }
    // A few flat runs, so that the ordered dither and the diffusion both show.
    for (uint32_t x = 0; x < kWidth / 4; ++x) {
        for (int32_t k = 0; k < bpp; ++k) {
            lines[2][size_t(x) * size_t(bpp) + size_t(k)] = uint8_t(40 * k);
        }
    }
    return lines;
}

// The output of every band (two lines a band) of one engine, planes one after another.
Bytes HalftoneAll(MrhtCommonHandle* handle, const std::vector<Bytes>& lines, int32_t planes) {
    const uint32_t plane_bytes = kWidth / 2 + 8;
    Bytes all;
    for (uint32_t y = 0; y + 1 < kLines; y += 2) {
        Bytes out0(size_t(plane_bytes) * size_t(planes)), out1(out0.size());
        const uint8_t* in[4] = {lines[y].data(), lines[y + 1].data(), lines[y].data(),
                                lines[y + 1].data()};
        uint8_t* out[2] = {out0.data(), out1.data()};
        EXPECT_EQ(kEngineSelectorA.halftone(handle->halftone, in, out, plane_bytes, 0, kWidth, 0,
                                            2, y, 0, nullptr),
                  kStatusOk)
            << "line " << y;
        all.insert(all.end(), out0.begin(), out0.end());
        all.insert(all.end(), out1.begin(), out1.end());
    }
    EXPECT_EQ(kEngineSelectorA.page_end(handle->halftone), kStatusOk);
    return all;
}

int32_t CountDots(const Bytes& out) {
    int32_t n = 0;
    for (const uint8_t b : out) {
        n += std::popcount(b);
    }
    return n;
}

class HtDataRoundTrip : public ::testing::Test {
protected:
    void SetUp() override {
        m_mem.reset();
        m_mem = std::make_unique<pd::Ht2MemchkCL>();
        road::SetResourcePath({fs::path(HL_QM01_RESOURCES) / "HT", "KitE%3.3d.bin"});
    }
    void TearDown() override { EXPECT_EQ(LiveBlocks(), 0); }
    std::unique_ptr<pd::Ht2MemchkCL> m_mem;
};

const HT_STRUCT_tag& ColourEngine(const MrhtCommonHandle* handle) {
    const auto* sel = static_cast<const HtSelector*>(handle->halftone);
    EXPECT_EQ(sel->kind, HtKind::Colour);
    return *static_cast<const HT_STRUCT_tag*>(sel->engine);
}

// Every colour dot mode: the modes the set has rows for are the jobs' own; 1x2 and 4x1 are the
// 720 x 720 job's engine re-shaped to their resolutions, the import re-shaped alike. Ink-direct
// input (the job road's) and RGB input through the exported LUT.
TEST_F(HtDataRoundTrip, AnImportedExportHalftonesAsTheJobsOwnEngine) {
    struct Case {
        const char* what;
        int32_t bits, h_res, v_res; // the job's
        int32_t shape_h, shape_v;   // the page geometry both engines get (0: the job's)
        int32_t input_type, bpp, method;
        int32_t dot_mode;
    };
    const Case cases[] = {
        {"1 bit 1x1, ink direct", 1, 720, 720, 0, 0, 10, 10, 1, D_MODE1x1},
        {"1 bit 1x1, RGB, fine", 1, 720, 720, 0, 0, 1, 3, 3, D_MODE1x1},
        {"1 bit 2x1", 1, 1440, 720, 0, 0, 10, 10, 1, D_MODE2x1},
        {"2 bits 1x1, ink direct", 2, 720, 720, 0, 0, 10, 10, 1, D_MODE1x1},
        {"2 bits 1x1, RGB", 2, 720, 720, 0, 0, 1, 3, 1, D_MODE1x1},
        {"2 bits 2x1", 2, 1440, 720, 0, 0, 10, 10, 3, D_MODE2x1},
        {"2 bits 1x2", 2, 720, 720, 720, 1440, 10, 10, 1, D_MODE1x2},
        {"2 bits 4x1", 2, 720, 720, 2880, 720, 10, 10, 1, D_MODE4x1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_mem.reset();
        m_mem = std::make_unique<pd::Ht2MemchkCL>();
        ColourJob job(c.bits, c.h_res, c.v_res, c.input_type, c.method);
        MrhtCommonHandle* own = nullptr;
        ASSERT_EQ(MrhtInit(&own, 1, &job.init), kStatusOk);
        MrhtCommonHandle* exporter = nullptr;
        const void* data = nullptr;
        uint32_t size = 0;
        ASSERT_EQ(MrhtGetE3Slut(&exporter, &data, &size, 1, &job.init), kStatusOk);
        ASSERT_NE(data, nullptr);
        const Bytes block(static_cast<const uint8_t*>(data),
                          static_cast<const uint8_t*>(data) + size);
        EXPECT_EQ(road::MrhtEnd(exporter), kStatusOk);

        MrhtCommonHandle* imported = nullptr;
        ASSERT_EQ(InitFromHtData2(&imported, block.data(), block.size(), nullptr, 0, nullptr,
                                  nullptr),
                  kStatusOk);
        ASSERT_NE(imported, nullptr);
        const int32_t h = c.shape_h != 0 ? c.shape_h : c.h_res;
        const int32_t v = c.shape_v != 0 ? c.shape_v : c.v_res;
        if (c.shape_h != 0) {
            ASSERT_EQ(road::SetRRhHtData(own, h, v, 0, 0, int32_t(kWidth), c.method, 0,
                                         c.input_type),
                      kStatusOk);
        }
        ASSERT_EQ(road::SetRRhHtData(imported, h, v, 0, 0, int32_t(kWidth), c.method, 0,
                                     c.input_type),
                  kStatusOk);
        const HT_STRUCT_tag& a = ColourEngine(own);
        const HT_STRUCT_tag& b = ColourEngine(imported);
        EXPECT_EQ(b.color_ht->dot_mode, c.dot_mode);
        EXPECT_EQ(b.ht_kind, a.ht_kind);
        EXPECT_EQ(b.color_ht->output_bit_per_color, c.bits);
        EXPECT_EQ(std::vector<int32_t>(b.color_ht->algo, b.color_ht->algo + 10),
                  std::vector<int32_t>(a.color_ht->algo, a.color_ht->algo + 10));

        const std::vector<Bytes> lines = InputLines(c.bpp, 7u + uint32_t(c.bits));
        const Bytes mine = HalftoneAll(own, lines, 10);
        const Bytes theirs = HalftoneAll(imported, lines, 10);
        EXPECT_GT(CountDots(mine), 0);
        EXPECT_EQ(theirs, mine);
        EXPECT_EQ(road::MrhtEnd(imported), kStatusOk);
        EXPECT_EQ(road::MrhtEnd(own), kStatusOk);
        EXPECT_EQ(LiveBlocks(), 0);
    }
}

// The export set-up keeps each ink's colour-identification selections and rates with its table;
// an import given measured values moves the table positions as the job's own calibration of the
// same values moves its level codes (within the rounding of the two computations), so the dots
// are the job's own: values above the nominal ID print more ink, below it less; nominal values
// and values all 0 leave the dots as they are.
TEST_F(HtDataRoundTrip, MeasuredValuesMoveTheDotsAsTheDotSizeCalibrationSays) {
    for (const int32_t bits : {1, 2}) {
        SCOPED_TRACE(bits);
        m_mem.reset();
        m_mem = std::make_unique<pd::Ht2MemchkCL>();
        ColourJob job(bits, 720, 720, 10, 1);
        MrhtCommonHandle* exporter = nullptr;
        const void* data = nullptr;
        uint32_t size = 0;
        ASSERT_EQ(MrhtGetE3Slut(&exporter, &data, &size, 1, &job.init), kStatusOk);
        const Bytes block(static_cast<const uint8_t*>(data),
                          static_cast<const uint8_t*>(data) + size);
        // The export's own tables stay uncalibrated.
        EXPECT_EQ(ColourEngine(exporter).lut[0].calib_applied, 0);
        EXPECT_EQ(road::MrhtEnd(exporter), kStatusOk);
        SlutData slut{};
        ASSERT_EQ(ReadE3Slut(&slut, block.data(), block.size()), kStatusOk);
        for (int32_t i = 0; i < 10; ++i) {
            ASSERT_NE(slut.sml[i].chosen, nullptr) << i;
            ASSERT_NE(slut.sml[i].rates, nullptr) << i;
            EXPECT_EQ(slut.sml[i].rate_kind, 1) << i;
        }

        const std::vector<Bytes> lines = InputLines(10, 3);
        auto importWith = [&](const Bytes& measured, Bytes* out, std::vector<int32_t>* rows) {
            MrhtCommonHandle* h = nullptr;
            ASSERT_EQ(InitFromHtData2(&h, block.data(), block.size(),
                                      measured.empty() ? nullptr : measured.data(),
                                      measured.size(), nullptr, nullptr),
                      kStatusOk);
            ASSERT_EQ(road::SetRRhHtData(h, 720, 720, 0, 0, int32_t(kWidth), 1, 0, 10),
                      kStatusOk);
            const genB::BrsInfData* brs = ColourEngine(h).color_ht->brs;
            ASSERT_NE(brs, nullptr);
            rows->assign(brs->rows, brs->rows + 256 * brs->count);
            *out = HalftoneAll(h, lines, 10);
            EXPECT_EQ(road::MrhtEnd(h), kStatusOk);
        };
        auto ownWith = [&](const Bytes& measured, Bytes* out, std::vector<int32_t>* rows) {
            ColourJob calibrated(bits, 720, 720, 10, 1);
            calibrated.withColourId(measured);
            MrhtCommonHandle* h = nullptr;
            ASSERT_EQ(MrhtInit(&h, 1, &calibrated.init), kStatusOk);
            const genB::BrsInfData* brs = ColourEngine(h).color_ht->brs;
            ASSERT_NE(brs, nullptr);
            rows->assign(brs->rows, brs->rows + 256 * brs->count);
            *out = HalftoneAll(h, lines, 10);
            EXPECT_EQ(road::MrhtEnd(h), kStatusOk);
        };

        Bytes plain, nominal, zeros, heavy, light, own_heavy;
        std::vector<int32_t> rows_plain, rows_nominal, rows_zeros, rows_heavy, rows_light,
            rows_own;
        importWith({}, &plain, &rows_plain);
        importWith(ColourIdValues({50, 50, 50}), &nominal, &rows_nominal);
        importWith(ColourIdValues({0, 0, 0}), &zeros, &rows_zeros);
        importWith(ColourIdValues({90, 80, 70}), &heavy, &rows_heavy);
        importWith(ColourIdValues({10, 20, 30}), &light, &rows_light);
        ownWith(ColourIdValues({90, 80, 70}), &own_heavy, &rows_own);

        EXPECT_EQ(zeros, plain);
        EXPECT_EQ(rows_zeros, rows_plain);
        EXPECT_EQ(nominal, plain);
        for (int32_t j = 0; j < 256; ++j) {
            EXPECT_EQ(rows_plain[size_t(j)], j << 8);
        }
        // The job's own calibration of the same values and the import agree level by level.
        ASSERT_EQ(rows_heavy.size(), rows_own.size());
        int32_t moved = 0;
        for (size_t k = 0; k < rows_own.size(); ++k) {
            EXPECT_NEAR(rows_heavy[k], rows_own[k], 2) << "table " << k / 256 << " level "
                                                       << k % 256;
            moved += rows_heavy[k] != rows_nominal[k] ? 1 : 0;
        }
        EXPECT_GT(moved, 1000);
        EXPECT_NE(heavy, plain);
        // The two computations round apart by at most 2/256 of a table step: a few dots.
        EXPECT_NEAR(CountDots(heavy), CountDots(own_heavy), CountDots(own_heavy) / 50);
        // The rate lines rise with the ID: the levels move up the table above the nominal ID
        // and down below it.
        EXPECT_GT(CountDots(heavy), CountDots(plain));
        EXPECT_LT(CountDots(light), CountDots(plain));
    }
}

// A monochrome-photo job of the authored set (two bits, ordered dither at 720 x 720 unless told)
// over the set written to a scratch folder, with the band kernels installed.
struct MonoJob {
    pd::OmvoToneParams tone = {0, 0, 220, 0, 0, 0, 0, 0, 0};
    pd::CMM_INFO cmm{};
    pd::HT_INFO ht{};
    pd::CMM_OPTION_ENTRY entry{};
    pd::CMM_OPTION_LIST list{};
    Bytes ids;
    MrhtInitParam init{};

    explicit MonoJob(int32_t bits = 2, int32_t h_res = 720, int32_t method = 3) {
        cmm.word[pd::kCmmColourMode] = pd::kCmmColourModeMonoPhoto;
        cmm.tone_params = &tone;
        ht.word[pd::kHtHRes] = h_res;
        ht.word[pd::kHtVRes] = 720;
        ht.word[pd::kHtMethod] = method;
        ht.word[pd::kHtBitsPerDot] = bits;
        ht.word[pd::kHtInputType] = 1;
        ht.word[pd::kHtOutputType] = 16;
        ht.word[pd::kHtMaxWidth] = int32_t(kWidth);
        init.cmm_info1 = &cmm;
        init.ht_info = &ht;
        init.resource_access = &init;
    }
    MonoJob(const MonoJob&) = delete;
    // The job's measured ink-ID values (byte 1 their count + 1, the values from byte 3).
    void withInkIds(Bytes values) {
        ids = std::move(values);
        entry = {genB::kTagDotSizeIndex, ids.data(), ids.size()};
        list = {1, &entry};
        cmm.options = &list;
    }
};

class HtDataRoundTripMono : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto& [number, bytes] : res::GenAMonoPhotoResources()) {
            char name[32];
            std::snprintf(name, sizeof name, "Mono%03d.bin", number);
            test::WriteFileBytes(m_dir / name, bytes);
        }
        road::SetResourcePath({m_dir.path(), "Mono%3.3d.bin"});
        OmvoSetKernelsA(&kOmvoKernelsA);
    }
    void TearDown() override { OmvoSetKernelsA(nullptr); }

    test::ScratchDir m_dir{"hl-gena-htdata-mono"};
    std::unique_ptr<pd::Ht2MemchkCL> m_mem;
};

// The monochrome-photo path: the engine imported from its job's export halftones as the job's
// own, for each bit depth and method of the monochrome-photo set.
TEST_F(HtDataRoundTripMono, AnImportedExportHalftonesAsTheJobsOwnEngine) {
    struct Case {
        int32_t bits, h_res, method;
    };
    // The set's rows: two bits dithered and diffused in 1x1 and 2x1 and diffused in 4x1; one
    // bit diffused in 1x1 and 2x1.
    for (const Case c : {Case{2, 720, 3}, Case{2, 1440, 3}, Case{2, 720, 1}, Case{2, 1440, 1},
                         Case{2, 2880, 1}, Case{1, 720, 1}, Case{1, 1440, 1}}) {
        SCOPED_TRACE(testing::Message()
                     << c.bits << " bits, " << c.h_res << ", method " << c.method);
        m_mem.reset();
        m_mem = std::make_unique<pd::Ht2MemchkCL>();
        MonoJob job(c.bits, c.h_res, c.method);
        MrhtCommonHandle* own = nullptr;
        ASSERT_EQ(MrhtInit(&own, 1, &job.init), kStatusOk);
        MrhtCommonHandle* exporter = nullptr;
        const void* data = nullptr;
        uint32_t size = 0;
        ASSERT_EQ(MrhtGetE3Slut(&exporter, &data, &size, 1, &job.init), kStatusOk);
        const Bytes block(static_cast<const uint8_t*>(data),
                          static_cast<const uint8_t*>(data) + size);
        EXPECT_EQ(road::MrhtEnd(exporter), kStatusOk);
        MrhtCommonHandle* imported = nullptr;
        ASSERT_EQ(InitFromHtData2(&imported, block.data(), block.size(), nullptr, 0, nullptr,
                                  nullptr),
                  kStatusOk);
        ASSERT_EQ(
            road::SetRRhHtData(imported, c.h_res, 720, 0, 0, int32_t(kWidth), c.method, 0, 1),
            kStatusOk);
        const std::vector<Bytes> lines = InputLines(3, 11);
        const Bytes mine = HalftoneAll(own, lines, 10);
        EXPECT_GT(CountDots(mine), 0);
        EXPECT_EQ(HalftoneAll(imported, lines, 10), mine);
        EXPECT_EQ(road::MrhtEnd(imported), kStatusOk);
        EXPECT_EQ(road::MrhtEnd(own), kStatusOk);
        EXPECT_EQ(LiveBlocks(), 0);
    }
}

// An engine whose tables the ink-id step corrected exports them as read with its configuration's
// channels as patch selections and its ink-ID records as rates: imported with the job's measured
// values, the block halftones every band as the corrected engine does; imported without them,
// as the uncorrected tables do. Every row of the set, at one and two bits per dot.
TEST_F(HtDataRoundTripMono, AnEngineCorrectedByItsInkIdsExportsAndImportsAsTheJobsOwn) {
    for (const auto& [number, bytes] : res::GenAMonoPhotoInkIdResources()) {
        char name[32];
        std::snprintf(name, sizeof name, "Mono%03d.bin", number);
        test::WriteFileBytes(m_dir / name, bytes);
    }
    // Channel 3 x position + size: the black inks (positions 0, 6 and 7) well off the nominal
    // 128, the others near it.
    Bytes ids = {0, uint8_t(10 * res::kGenAMonoIdSizes + 1), 0};
    for (int32_t ink = 0; ink < 10; ++ink) {
        for (int32_t z = 0; z < res::kGenAMonoIdSizes; ++z) {
            const bool black = ink == 0 || ink == 6 || ink == 7;
            ids.push_back(uint8_t(black ? 60 + 50 * z + 10 * ink : 120 + 4 * z));
        }
    }
    struct Case {
        int32_t bits, h_res, method;
    };
    for (const Case c : {Case{2, 720, 3}, Case{2, 1440, 3}, Case{2, 720, 1}, Case{2, 2880, 1},
                         Case{1, 720, 1}, Case{1, 1440, 1}}) {
        SCOPED_TRACE(testing::Message()
                     << c.bits << " bits, " << c.h_res << ", method " << c.method);
        m_mem.reset();
        m_mem = std::make_unique<pd::Ht2MemchkCL>();
        MonoJob job(c.bits, c.h_res, c.method);
        job.withInkIds(ids);
        MrhtCommonHandle* own = nullptr;
        ASSERT_EQ(MrhtInit(&own, 1, &job.init), kStatusOk);
        const auto* engine =
            static_cast<const OMVO_HT_STRUCT_tag*>(static_cast<HtSelector*>(own->halftone)->engine);
        ASSERT_EQ(engine->smb_in_use, engine->smb512[2]); // corrected
        MrhtCommonHandle* exporter = nullptr;
        const void* data = nullptr;
        uint32_t size = 0;
        ASSERT_EQ(MrhtGetE3Slut(&exporter, &data, &size, 1, &job.init), kStatusOk);
        const Bytes block(static_cast<const uint8_t*>(data),
                          static_cast<const uint8_t*>(data) + size);
        EXPECT_EQ(road::MrhtEnd(exporter), kStatusOk);

        const std::vector<Bytes> lines = InputLines(3, 11);
        const Bytes mine = HalftoneAll(own, lines, 10);
        EXPECT_GT(CountDots(mine), 0);
        auto imported = [&](const Bytes& measured) {
            MrhtCommonHandle* h = nullptr;
            EXPECT_EQ(InitFromHtData2(&h, block.data(), block.size(),
                                      measured.empty() ? nullptr : measured.data(),
                                      measured.size(), nullptr, nullptr),
                      kStatusOk);
            if (h == nullptr) {
                return Bytes{};
            }
            EXPECT_EQ(
                road::SetRRhHtData(h, c.h_res, 720, 0, 0, int32_t(kWidth), c.method, 0, 1),
                kStatusOk);
            Bytes out = HalftoneAll(h, lines, 10);
            EXPECT_EQ(road::MrhtEnd(h), kStatusOk);
            return out;
        };
        EXPECT_EQ(imported(ids), mine);
        EXPECT_NE(imported({}), mine);
        EXPECT_EQ(road::MrhtEnd(own), kStatusOk);
        EXPECT_EQ(LiveBlocks(), 0);
    }
}

// A block whose every dot-size record carries, besides its table, a patch-selection block (one
// patch a size: patch k for size k) and a rate block of lines through (0, 0) and (255, 255), so
// that a size's new dot value is its patch's value (128 nominal).
Bytes WithSelectionsAndRates(const Bytes& block) {
    Bytes out;
    for (size_t p = 0; p + 8 <= block.size();) {
        const uint32_t kind = hl::LoadLE32(block.data() + p);
        const uint32_t length = hl::LoadLE32(block.data() + p + 4);
        Bytes body(block.begin() + std::ptrdiff_t(p + 8),
                   block.begin() + std::ptrdiff_t(p + 8 + length));
        if (kind >= 0x10001 && kind <= 0x1000A) {
            const uint8_t sizes = body[smb2::kSizes];
            body.resize((body.size() + 1) & ~size_t{1});
            hl::StoreLE32(body.data() + smb2::kPatchAt, uint32_t(body.size()));
            body.push_back(1);
            body.push_back(0);
            for (uint8_t k = 0; k < sizes; ++k) {
                body.push_back(k);
            }
            body.resize((body.size() + 1) & ~size_t{1});
            hl::StoreLE32(body.data() + smb2::kRateAt, uint32_t(body.size()));
            body.push_back(1);
            body.push_back(0);
            for (uint8_t k = 0; k < sizes; ++k) {
                for (const uint16_t v : {0, 0, 255, 255}) {
                    body.push_back(uint8_t(v));
                    body.push_back(uint8_t(v >> 8));
                }
            }
            body.resize((body.size() + 3) & ~size_t{3});
        }
        uint8_t head[8];
        hl::StoreLE32(head, kind);
        hl::StoreLE32(head + 4, uint32_t(body.size()));
        out.insert(out.end(), head, head + 8);
        out.insert(out.end(), body.begin(), body.end());
        if (kind == 0) {
            break;
        }
        p += 8 + length;
    }
    return out;
}

// On the monochrome-photo path measured values re-weigh each plane's table through its
// selections and rates: the nominal values leave the dots as they are, values above it print
// more ink and below it less; values the selections cannot be read from are refused.
TEST_F(HtDataRoundTripMono, MeasuredValuesReweighTheTables) {
    m_mem = std::make_unique<pd::Ht2MemchkCL>();
    MonoJob job;
    MrhtCommonHandle* exporter = nullptr;
    const void* data = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(MrhtGetE3Slut(&exporter, &data, &size, 1, &job.init), kStatusOk);
    const Bytes block = WithSelectionsAndRates(
        Bytes(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size));
    EXPECT_EQ(road::MrhtEnd(exporter), kStatusOk);

    const std::vector<Bytes> lines = InputLines(3, 5);
    auto dotsWith = [&](const Bytes& measured, int32_t rc = kStatusOk) {
        MrhtCommonHandle* h = nullptr;
        EXPECT_EQ(InitFromHtData2(&h, block.data(), block.size(),
                                  measured.empty() ? nullptr : measured.data(), measured.size(),
                                  nullptr, nullptr),
                  rc);
        if (h == nullptr) {
            return Bytes{};
        }
        EXPECT_EQ(road::SetRRhHtData(h, 720, 720, 0, 0, int32_t(kWidth), 3, 0, 1), kStatusOk);
        Bytes out = HalftoneAll(h, lines, 10);
        EXPECT_EQ(road::MrhtEnd(h), kStatusOk);
        return out;
    };
    const Bytes plain = dotsWith({});
    ASSERT_GT(CountDots(plain), 0);
    EXPECT_EQ(dotsWith({0, 4, 0, 128, 128, 128}), plain);
    EXPECT_EQ(dotsWith({0, 4, 0, 0, 0, 0}), plain);
    EXPECT_GT(CountDots(dotsWith({0, 4, 0, 200, 200, 200})), CountDots(plain));
    EXPECT_LT(CountDots(dotsWith({0, 4, 0, 40, 40, 40})), CountDots(plain));
    // Patch 1 and 2 are past the one value given; values cut short by their length.
    EXPECT_TRUE(dotsWith({0, 2, 0, 90}, kStatusBadArgument).empty());
    EXPECT_TRUE(dotsWith({0, 4, 0, 90, 90}, kStatusBadResource).empty());
    EXPECT_EQ(LiveBlocks(), 0);
}

// The import takes a dither mask of property word 2 alone, so an engine whose mask resource gives
// another word exports no block (MrhtGetE3Slut then answers 512) rather than one that no engine
// can be made from; with word 2 the same engine's block imports.
TEST_F(HtDataRoundTrip, AMaskOfAnotherPropertyWordIsNotExported) {
    ColourJob job(2, 720, 720, 10, 1);
    MrhtCommonHandle* own = nullptr;
    ASSERT_EQ(MrhtInit(&own, 1, &job.init), kStatusOk);
    auto& engine = const_cast<HT_STRUCT_tag&>(ColourEngine(own));
    ASSERT_EQ(engine.color_ht->dither_prop.hdr_byte24, 2);
    for (const int32_t word : {0, 1, 3, 255}) {
        engine.color_ht->dither_prop.hdr_byte24 = word;
        uint32_t size = 7;
        EXPECT_EQ(RefGetHtData(&engine, &size), nullptr) << word;
        EXPECT_EQ(size, 0u) << word;
    }
    engine.color_ht->dither_prop.hdr_byte24 = 2;
    uint32_t size = 0;
    const auto* data = static_cast<const uint8_t*>(RefGetHtData(&engine, &size));
    ASSERT_NE(data, nullptr);
    SlutData d{};
    ASSERT_EQ(ReadE3Slut(&d, data, size), kStatusOk);
    EXPECT_EQ(d.dither_word, 2);
    HT_STRUCT_tag* imported = nullptr;
    ASSERT_EQ(RefInitFromHtData(&imported, &d, nullptr, 0, nullptr, nullptr), kStatusOk);
    EXPECT_EQ(Refine_HalftoneDelete(imported), kStatusOk);
    EXPECT_EQ(road::MrhtEnd(own), kStatusOk);
}

// Blocks that are cut short, repeat a part, or carry values the engine cannot take are refused
// with the import's code and leave nothing; so are measured values whose selections name
// patches they do not hold.
TEST_F(HtDataRoundTrip, HostileBlocksAreRefusedWithNothingLeft) {
    ColourJob job(2, 720, 720, 10, 1);
    MrhtCommonHandle* exporter = nullptr;
    const void* data = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(MrhtGetE3Slut(&exporter, &data, &size, 1, &job.init), kStatusOk);
    const Bytes block(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    EXPECT_EQ(road::MrhtEnd(exporter), kStatusOk);

    // Where the records lie: kind and data offset of each.
    struct Record {
        uint32_t kind;
        size_t at;
        uint32_t length;
    };
    std::vector<Record> records;
    for (size_t p = 0; p + 8 <= block.size();) {
        const uint32_t kind = hl::LoadLE32(block.data() + p);
        const uint32_t length = hl::LoadLE32(block.data() + p + 4);
        if (kind == 0) {
            break;
        }
        records.push_back({kind, p + 8, length});
        p += 8 + length;
    }
    auto at = [&](uint32_t kind) {
        for (const Record& r : records) {
            if (r.kind == kind) {
                return r;
            }
        }
        ADD_FAILURE() << "no record " << kind;
        return Record{};
    };
    using Edit = std::function<void(Bytes&)>;
    struct Case {
        const char* what;
        Edit edit;
        int32_t rc;
    };
    const Case cases[] = {
        {"cut inside the LUT", [](Bytes& b) { b.resize(b.size() - 100); }, kStatusBadResource},
        {"no end record", [](Bytes& b) { b.resize(b.size() - 8); }, kStatusBadResource},
        {"a record longer than the block",
         [&](Bytes& b) { hl::StoreLE32(b.data() + 4, uint32_t(b.size())); }, kStatusBadResource},
        {"a table of another version",
         [&](Bytes& b) { hl::StoreLE32(b.data() + at(0x10001).at, 1); }, kStatusBadResource},
        {"a table of four sizes",
         [&](Bytes& b) { b[at(0x10001).at + 4] = 4; }, kStatusBadResource},
        {"a mask word other than 2",
         [&](Bytes& b) { hl::StoreLE16(b.data() + at(0x30001).at + 10, 3); }, kStatusBadResource},
        {"a mask wider than its cells",
         [&](Bytes& b) { hl::StoreLE16(b.data() + at(0x30001).at + 4, 0x4000); },
         kStatusBadResource},
        {"a grid that falls",
         [&](Bytes& b) { b[at(0x20001).at + 6 + 10] = 0; }, kStatusBadResource},
        {"a header of another ink count",
         [&](Bytes& b) { b[at(1).at + 4] = 8; }, kStatusBadResource},
        {"a header of an output type without planes",
         [&](Bytes& b) { b[at(1).at + 5] = 17; }, kStatusBadArgument},
        {"a header of another kind", [&](Bytes& b) { hl::StoreLE32(b.data() + at(1).at - 8, 3); },
         kStatusBadResource},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes b = block;
        c.edit(b);
        MrhtCommonHandle* h = reinterpret_cast<MrhtCommonHandle*>(&b);
        EXPECT_EQ(InitFromHtData2(&h, b.data(), b.size(), nullptr, 0, nullptr, nullptr), c.rc);
        EXPECT_EQ(h, nullptr);
        EXPECT_EQ(LiveBlocks(), 0);
    }
    // Measured values fewer than the selections name, and values cut short by their length.
    Bytes few = {0, 11, 0};
    few.insert(few.end(), 10, 60);
    Bytes cut = ColourIdValues({60, 60, 60});
    MrhtCommonHandle* h = nullptr;
    EXPECT_EQ(InitFromHtData2(&h, block.data(), block.size(), few.data(), few.size(), nullptr,
                              nullptr),
              kStatusBadResource);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(InitFromHtData2(&h, block.data(), block.size(), cut.data(), cut.size() - 1,
                              nullptr, nullptr),
              kStatusBadResource);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(InitFromHtData2(&h, nullptr, 0, nullptr, 0, nullptr, nullptr), kStatusBadArgument);
    EXPECT_EQ(LiveBlocks(), 0);
}

} // namespace
} // namespace hl::genA
