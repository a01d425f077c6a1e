// The generation-C resource pack: the engine sets up over it for every row of the compiled
// print-mode table and for every print mode of the QM13 and QM14 definitions, with the
// colour-identification calibration too, and gives every block back; its colour tables are
// plausible (monotone grey, total ink limited); its bytes are the same on every run and in
// every bundle's generated folder.
#include "htgen/QM13HalftoneSet.h"

#include "DefinitionModes.h"
#include "GenCFixture.h"
#include "engine-b/EngineHandles.h"
#include "engine-b/colour/ColorConversion.h"
#include "frontend-a/job/CHTMW.h"
#include "gen-c/engine/ImagingEngine.h"
#include "gen-c/job/CHTMW.h"
#include "gen-c/job/CMRHTLink.h"
#include "gen-c/job/PrintDefo.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace hl::res {
namespace {

namespace fs = std::filesystem;
// The file name the job road gives resource n.
std::string NobName(int32_t n) { return genC::NobResources("").PathOf(n).filename().string(); }

using genC::PRINT_MODE;

// The LUT record the engine's colour conversion chose.
const genB::LUT_STRUCT* LutOf(const genC::MrhtCommonHandle* engine) {
    return static_cast<const genB::LUT_STRUCT*>(genB::CmGetLut(engine->cm)->lut);
}

constexpr int32_t kLineDots = 256;
constexpr int32_t kTagColourId = 514; // the printer's colour-identification data

// The set-up words of one print mode, as the job road fills them from its row.
struct Settings {
    pd::CMM_INFO cmm{};
    pd::HT_INFO ht{};
};
Settings SettingsOf(const PRINT_MODE& row) {
    Settings s;
    s.cmm.word[pd::kCmmSubType] = row.bidirectional;
    s.cmm.word[pd::kCmmMediaType] = row.colourTable;
    s.ht.word[pd::kHtMethod] = row.htMethod;
    s.ht.word[pd::kHtSubMethod] = row.htTypeRow;
    s.ht.word[pd::kHtBitsPerDot] = row.bitsPerDot;
    road::JobRequest request;
    request.hRes = row.hRes;
    request.vRes = row.vRes;
    road::FillCommonHtInfo(s.ht, request, 1, kLineDots);
    return s;
}

std::string Describe(const PRINT_MODE& row) {
    std::ostringstream o;
    o << "media " << row.media << ", black ink " << row.inkMode << ", " << row.hRes << " x "
      << row.vRes << ", bidirectional " << row.bidirectional << ", flag bit 5 "
      << int(row.flagBit5);
    return o.str();
}

using genC::test::DefinitionMode;

class QM13PackTest : public ::testing::Test {
protected:
    void SetUp() override {
        newJob();
        ASSERT_EQ(WriteQM13HalftonePack(m_dir.path()), "");
        genC::SetResourcePath(genC::NobResources(m_dir.path()));
    }
    void TearDown() override { EXPECT_EQ(genC::test::LiveBlocks(), 0); }

    // The handle memory manager starts afresh with every job, as on the job road.
    void newJob() {
        m_mem.reset();
        m_mem = std::make_unique<pd::Ht2MemchkCL>();
    }

    // Sets the engine up for `row` with the option list `options` (may be null), checks what the
    // colour conversion chose, and ends it; the engine's code of the set-up.
    int32_t setUp(const PRINT_MODE& row, pd::CMM_OPTION_LIST* options = nullptr,
                  int32_t* calibrated = nullptr) {
        newJob();
        Settings s = SettingsOf(row);
        s.cmm.options = options;
        genC::MRHT_INIT_INFO info{};
        info.cmm_info1 = &s.cmm;
        info.ht_info = &s.ht;
        info.resource_access = &info;
        genC::MrhtCommonHandle* engine = nullptr;
        const int32_t rc = genC::MrhtInit(&engine, genC::kMrhtInterfaceVersion, &info);
        if (rc == pd::kStatusOk) {
            const genB::LUT_STRUCT* lut = LutOf(engine);
            EXPECT_EQ(lut->lut_id, row.colourTable);
            EXPECT_EQ(lut->ht_id, kQM13HalftoneResource);
            EXPECT_NE(engine->halftone, nullptr);
            if (calibrated != nullptr) {
                *calibrated = lut->calib_applied;
            }
        }
        EXPECT_EQ(genC::MrhtEnd(engine), pd::kStatusOk);
        EXPECT_EQ(genC::test::LiveBlocks(), 0);
        return rc;
    }

    std::unique_ptr<pd::Ht2MemchkCL> m_mem;
    hl::test::ScratchDir m_dir{"hl-qm13-pack"};
};

TEST_F(QM13PackTest, EveryRowOfThePrintModeTableSetsUp) {
    for (const PRINT_MODE& row : genC::PrintDefo()) {
        SCOPED_TRACE(Describe(row));
        EXPECT_EQ(setUp(row), pd::kStatusOk);
    }
}

TEST_F(QM13PackTest, EveryPrintModeOfTheDefinitionsSetsUpOrIsRefusedByTheTable) {
    for (const std::string model : {"QM13", "QM14"}) {
        const std::vector<DefinitionMode> modes =
            genC::test::DefinitionAndRefusedModesOf(fs::path(HL_SOURCE_DIR) / "resources", model);
        ASSERT_EQ(modes.size(), 20u) << model;
        for (const DefinitionMode& m : modes) {
            for (const genC::PrintModeKey& key : {m.sheet, m.roll}) {
                SCOPED_TRACE(model + " " + m.index + " media " + std::to_string(key.media));
                PRINT_MODE row{};
                const bool found = genC::GetPrintMode(genC::PrintDefo(), key, row) == genC::kPdOk;
                // A refused mode ends in kPdInvalid on the job road, before any engine.
                EXPECT_EQ(found, !genC::test::kRefusedModes.contains(m.index.substr(2)));
                if (found) {
                    EXPECT_EQ(setUp(row), pd::kStatusOk);
                }
            }
        }
    }
}

TEST_F(QM13PackTest, TheColourIdCalibrationReadsTheConfigurationAndTheRateOfEveryResolution) {
    // Tag data: a kind byte, the count + 1, a reserved byte, then one ID value per ink, dot size
    // and row; nominal IDs (50) and IDs off nominal both end in a calibrated table.
    for (const uint8_t id : {uint8_t(50), uint8_t(35), uint8_t(68)}) {
        std::vector<uint8_t> tag(3, 0);
        tag[1] = uint8_t(kQM13IdValuesPerBlock * kQM13IdRows * kQM13IdDotSizes + 1);
        tag.resize(3 + size_t(tag[1] - 1), id);
        pd::CMM_OPTION_ENTRY entry{kTagColourId, tag.data()};
        pd::CMM_OPTION_LIST options{1, &entry};
        for (const PRINT_MODE& row : genC::PrintDefo()) {
            SCOPED_TRACE(Describe(row) + ", ID " + std::to_string(id));
            int32_t calibrated = -1;
            EXPECT_EQ(setUp(row, &options, &calibrated), pd::kStatusOk);
            EXPECT_EQ(calibrated, 1);
        }
    }
}

TEST_F(QM13PackTest, ColourTablesKeepGreyMonotoneAndTotalInkLimited) {
    PRINT_MODE row = genC::PrintDefo()[0];
    for (const QM13ColourTable& table : QM13ColourTables()) {
        SCOPED_TRACE(table.key);
        newJob();
        Settings s = SettingsOf(row);
        s.cmm.word[pd::kCmmMediaType] = table.key;
        // Only the colour conversion: its LUT record holds the grid as read.
        genC::MRHT_INIT_INFO info{};
        info.cmm_info1 = &s.cmm;
        info.ht_info = &s.ht;
        info.resource_access = &info;
        genC::MrhtCommonHandle* engine = nullptr;
        ASSERT_EQ(genC::MrhtInit(&engine, genC::kMrhtInterfaceVersion, &info), pd::kStatusOk);
        const genB::LUT_STRUCT* lut = LutOf(engine);
        ASSERT_EQ(lut->outputs, 8);
        const int32_t n = lut->grid_r;
        ASSERT_EQ(lut->grid_g, n);
        ASSERT_EQ(lut->grid_b, n);
        auto node = [&](int32_t r, int32_t g, int32_t b) {
            return lut->data + ((size_t(r) * size_t(n) + size_t(g)) * size_t(n) + size_t(b)) * 8;
        };
        // White to black along the grey axis the print darkens at every node: the light inks
        // give way to darker ones, so the ink amount alone may fall, but the optical density
        // (each ink's level weighted by its strength) rises.
        constexpr double kStrength[8] = {1.0, 0.35, 1.0, 0.35, 1.0, 1.0, 0.45, 0.2}; // LUT order
        double previous = -1;
        for (int32_t i = n - 1; i >= 0; --i) {
            const uint8_t* e = node(i, i, i);
            double density = 0;
            for (int32_t k = 0; k < 8; ++k) {
                density += kStrength[k] * e[k];
            }
            EXPECT_GT(density, previous) << "grey node " << i;
            previous = density;
        }
        for (int32_t r = 0; r < n; ++r) {
            for (int32_t g = 0; g < n; ++g) {
                for (int32_t b = 0; b < n; ++b) {
                    const uint8_t* e = node(r, g, b);
                    int32_t sum = 0;
                    for (int32_t k = 0; k < 8; ++k) {
                        sum += e[k];
                    }
                    // Rounding of each of the eight levels may add up to 4.
                    ASSERT_LE(sum, table.inkLimit + 4) << r << " " << g << " " << b;
                }
            }
        }
        const uint8_t* white = node(n - 1, n - 1, n - 1);
        EXPECT_TRUE(std::all_of(white, white + 8, [](uint8_t v) { return v == 0; }));
        EXPECT_EQ(genC::MrhtEnd(engine), pd::kStatusOk);
    }
}

TEST(QM13Pack, DotRatesRiseSmoothlyFromNoneToEveryPixel) {
    // The rows hold the share of each dot size (small, medium, big on the 4080 scale); the
    // engine's thresholds are their running sums, which must rise with the level and never
    // jump.
    constexpr int32_t kFull = 4080, kLargestStep = 80;
    for (const QM13Resolution& r : QM13Resolutions()) {
        SCOPED_TRACE(r.res.h);
        const DotRateTable t = DotRates(r.res);
        ASSERT_EQ(t.rows.size(), 256u);
        std::array<int32_t, 3> previous{0, 0, 0};
        for (size_t level = 0; level < t.rows.size(); ++level) {
            const auto& row = t.rows[level];
            const std::array<int32_t, 3> sums = {row[2], row[1] + row[2], row[0] + row[1] + row[2]};
            for (size_t k = 0; k < 3; ++k) {
                EXPECT_GE(sums[k], previous[k]) << "level " << level << " sum " << k;
                EXPECT_LE(sums[k] - previous[k], kLargestStep) << "level " << level << " sum " << k;
                EXPECT_LE(sums[k], kFull);
            }
            previous = sums;
        }
        EXPECT_EQ(previous[2], kFull);
        EXPECT_LT(t.dot_size[0], t.dot_size[1]);
        EXPECT_LT(t.dot_size[1], t.dot_size[2]);
    }
}

TEST(QM13Pack, TheSameBytesOnEveryRunAndInEveryBundleFolder) {
    const std::vector<PackFile> pack = QM13HalftonePack();
    const std::vector<PackFile> again = QM13HalftonePack();
    ASSERT_EQ(pack.size(), again.size());
    for (size_t i = 0; i < pack.size(); ++i) {
        EXPECT_EQ(pack[i].path, again[i].path);
        EXPECT_TRUE(pack[i].bytes == again[i].bytes) << pack[i].path;
    }
    // What the build wrote for each bundle, by another run of the generator.
    for (const char* folder : {HL_QM13_RESOURCES, HL_QM14_RESOURCES}) {
        size_t files = 0;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            files += entry.is_regular_file() ? 1 : 0;
        }
        EXPECT_EQ(files, pack.size()) << folder;
        for (const PackFile& f : pack) {
            std::ifstream in(fs::path(folder) / f.path, std::ios::binary);
            const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
            EXPECT_TRUE(bytes == f.bytes) << folder << " " << f.path;
        }
    }
}

TEST(QM13Pack, ResourceNamesAndNumbers) {
    std::vector<std::string> names;
    for (const PackFile& f : QM13HalftonePack()) {
        names.push_back(f.path.string());
    }
    std::vector<std::string> expected = {"Resources/Nob000.bin", "Resources/Nob600.bin",
                                         "Resources/Nob701.bin", "Resources/Nob702.bin",
                                         "Resources/Nob703.bin", "Resources/Nob704.bin",
                                         "Resources/Nob991.bin"};
    for (const QM13ColourTable& t : QM13ColourTables()) {
        expected.push_back(NobName(t.key).insert(0, "Resources/"));
    }
    for (const QM13Resolution& r : QM13Resolutions()) {
        expected.push_back(NobName(r.res.smb).insert(0, "Resources/"));
        expected.push_back(NobName(r.rateResource).insert(0, "Resources/"));
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
}

} // namespace
} // namespace hl::res
