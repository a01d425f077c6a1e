// The QM13HT and QM14HT bundles: each loads through the application's plug-in loader with its
// principal class, and every print mode of its definition runs the generation-C job road over
// the bundle's own resource pack and the real engine. A mode the compiled print-mode table lacks
// is refused before the engine is made; every other sets the engine up from the pack and
// halftones its first band. A job whose band the engine refuses fails with the mapped code and
// leaves no job file; a job that halftones decodes as the printer reads it. The bundle's own
// entry answers what the road answers.
#include "gen-c/engine/ImagingEngine.h"
#include "gen-c/job/CHTMW.h"

#include "CalibrationRecords.h"
#include "ChartTiff.h"
#include "HalftoneThreads.h"
#include "JobPlanes.h"
#include "DefinitionModes.h"
#include "common/PdError.h"
#include "common/Status.h"
#include "road/ModelTable.h"
#include "jobdecode/JobDecoder.h"
#include "plugins/PlugInLoader.h"
#include "support/Golden.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <optional>

namespace hl::genC {
namespace {

namespace fs = std::filesystem;

// The real engine, watched: whether it was made and what its first band answered.
class WatchedEngine final : public EngineInterface {
public:
    int32_t MrhtInit(MrhtCommonHandle** handle, int32_t version,
                     const MRHT_INIT_INFO& param) override {
        ++inits;
        initCode = m_engine.MrhtInit(handle, version, param);
        return initCode;
    }
    int32_t Halftone(MrhtCommonHandle* handle, const uint8_t* const* in, uint8_t* const* out,
                     uint32_t planeBytes, uint32_t dots, uint32_t lines, uint32_t lineNo) override {
        const int32_t rc = m_engine.Halftone(handle, in, out, planeBytes, dots, lines, lineNo);
        planes.Add(out, lines, planeBytes);
        calls.push_back({dots, lines});
        if (!firstBand) {
            firstBand = rc;
        }
        return rc;
    }
    int32_t HalftonePageEnd(MrhtCommonHandle* handle) override {
        return m_engine.HalftonePageEnd(handle);
    }
    int32_t MrhtEnd(MrhtCommonHandle* handle) override { return m_engine.MrhtEnd(handle); }

    int32_t inits = 0;
    int32_t initCode = -1;
    std::optional<int32_t> firstBand;
    hl::test::PlaneCapture planes; // every output line the engine handed on
    std::vector<std::pair<uint32_t, uint32_t>> calls; // the pixels and lines of each band call

private:
    ImagingEngine m_engine;
};

constexpr uint32_t kSheetPath = 1;
constexpr uint32_t kManualFeedPath = 2;
constexpr uint32_t kRollPath = 3;

class GenCModelsJobTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        hl::test::ChartForm form;
        form.width = 24;
        form.length = 12;
        ASSERT_TRUE(hl::test::WriteChart(chart(), form, hl::test::ChartPixels(form)));
    }

    std::string bundleName() const { return std::string(GetParam()) + "HT"; }
    fs::path bundle() const {
        return fs::path(HL_TREE_DIR) / "PlugIns/HTMW" / (bundleName() + ".bundle");
    }
    fs::path chart() const { return m_dir / "chart.tif"; }
    fs::path job() const { return m_dir / "Chart.prn"; }
    // Nothing named after the job is left in its folder: neither the job nor a staged file.
    bool noJobFiles() const {
        for (const auto& e : fs::directory_iterator(m_dir.path())) {
            if (e.path().filename().string().starts_with("Chart.prn")) {
                return false;
            }
        }
        return true;
    }
    // The record the application fills for a mode on a paper path.
    HTMW_INFO_EX record(const PrintModeKey& key, uint32_t paperPath) const {
        HTMW_INFO_EX r;
        std::memset(&r, 0, sizeof r);
        std::strcpy(r.tiff_path, chart().c_str());
        std::strcpy(r.prn_path, job().c_str());
        r.h_res = key.hRes;
        r.v_res = key.vRes;
        r.media = key.media;
        r.ink_mode = key.inkMode;
        r.expand = std::min(key.hRes, key.vRes) / 180;
        r.h_conversion = key.hRes != key.vRes ? 1 : 0;
        r.p_path = paperPath;
        r.top_margin = 3;
        r.left_margin = 3;
        r.extension_param = key.flagBit5 ? kHTMWSuperMode : 0;
        r.version = kHTMWInfoVersion;
        std::strcpy(r.app_name, "HueLedger");
        return r;
    }
    PdCode run(const HTMW_INFO_EX& r, EngineInterface& engine) const {
        const road::FreeSpaceQuery space = [](const fs::path&) {
            return std::optional<uint64_t>(uint64_t(1) << 40);
        };
        return RunGenCJob(&r, bundle() / "Resources", engine, &space);
    }

    hl::test::ScratchDir m_dir{"hl-genc-models"};
};

TEST_P(GenCModelsJobTest, TheBundleLoadsWithItsPrincipalClass) {
    const PlugInLoadResult loaded = LoadPlugInBundle(bundle());
    ASSERT_EQ(loaded.status, PlugInLoadStatus::Loaded) << loaded.message;
    EXPECT_EQ(loaded.plugIn->Name(), bundleName());
    EXPECT_EQ(loaded.plugIn->ClassName(), bundleName() + "Object");
    EXPECT_TRUE(fs::is_regular_file(NobResources(loaded.plugIn->ResourcesPath()).PathOf(0)));
    const std::unique_ptr<HTMWProtocol> entry(CreateInstance<HTMWProtocol>(*loaded.plugIn));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->InitHTMW(nullptr, bundle().c_str()), kHTMWOK);
}

// Every mode of the definition on the sheet feeder, the manual feed and the roll.
TEST_P(GenCModelsJobTest, EveryPrintModeRunsOnTheRoadOrIsRefusedByTheTable) {
    const std::vector<test::DefinitionMode> modes =
        test::DefinitionAndRefusedModesOf(fs::path(HL_SOURCE_DIR) / "resources", GetParam());
    ASSERT_EQ(modes.size(), 20u);
    int32_t halftoned = 0;
    for (const test::DefinitionMode& m : modes) {
        for (const auto& [key, path] : {std::pair{m.sheet, kSheetPath},
                                        {m.sheet, kManualFeedPath},
                                        {m.roll, kRollPath}}) {
            SCOPED_TRACE(m.index + " media " + std::to_string(key.media) + " path " +
                         std::to_string(path));
            WatchedEngine engine;
            const PdCode code = run(record(key, path), engine);
            if (test::kRefusedModes.contains(m.index.substr(2))) {
                EXPECT_EQ(code, kPdInvalid);
                EXPECT_EQ(engine.inits, 0);
                EXPECT_TRUE(noJobFiles());
                continue;
            }
            ASSERT_EQ(engine.inits, 1);
            EXPECT_EQ(engine.initCode, pd::kStatusOk);
            if (path == kSheetPath && test::kNotOnTheSheetFeeder.contains(m.index.substr(2, 2))) {
                // The writer refuses the job header, before any band.
                EXPECT_EQ(code, kPdInvalid);
                EXPECT_FALSE(engine.firstBand.has_value());
                EXPECT_TRUE(noJobFiles());
                continue;
            }
            ASSERT_TRUE(engine.firstBand.has_value()) << int(code);
            if (*engine.firstBand != pd::kStatusOk) {
                // A band the engine refuses ends the job with its code, mapped.
                EXPECT_EQ(code, road::EngineCodeToPdCode(*engine.firstBand));
                EXPECT_NE(code, kPdOk);
                EXPECT_TRUE(noJobFiles());
                continue;
            }
            ASSERT_EQ(code, kPdOk);
            const jobdecode::DecodedJob d = jobdecode::DecodeJob(hl::test::ReadFileBytes(job()));
            for (const auto& e : d.errors) {
                ADD_FAILURE() << e.offset << ": " << e.message;
            }
            EXPECT_EQ(d.h_res, int32_t(key.hRes));
            EXPECT_EQ(d.v_res, int32_t(key.vRes));
            EXPECT_FALSE(d.planes.empty());
            fs::remove(job());
            ++halftoned;
        }
    }
    if (halftoned == 0) {
        GTEST_SKIP() << "the engine's colour kernels refuse every band: no job was written";
    }
}

// The loaded bundle's entry gives what the road gives for the same record (each bundle's own
// row leads to this road, not to a layer "not built"), and refuses the older record versions.
TEST_P(GenCModelsJobTest, TheBundlesEntryAnswersAsTheRoad) {
    const PlugInLoadResult loaded = LoadPlugInBundle(bundle());
    ASSERT_EQ(loaded.status, PlugInLoadStatus::Loaded) << loaded.message;
    const std::unique_ptr<HTMWProtocol> entry(CreateInstance<HTMWProtocol>(*loaded.plugIn));
    ASSERT_NE(entry, nullptr);
    const std::vector<test::DefinitionMode> modes =
        test::DefinitionAndRefusedModesOf(fs::path(HL_SOURCE_DIR) / "resources", GetParam());
    ASSERT_FALSE(modes.empty());
    HTMW_INFO_EX noChart = record(modes[0].sheet, kSheetPath);
    std::strcpy(noChart.tiff_path, (m_dir / "missing.tif").c_str());
    HTMW_INFO_EX oldVersion = record(modes[0].sheet, kSheetPath);
    oldVersion.version = 0x110;
    std::vector<HTMW_INFO_EX> records = {noChart, oldVersion};
    for (const test::DefinitionMode& m : modes) {
        records.push_back(record(m.sheet, kSheetPath));
    }
    for (const HTMW_INFO_EX& r : records) {
        SCOPED_TRACE(std::to_string(r.media) + " " + std::to_string(r.h_res) + "x" +
                     std::to_string(r.v_res) + " version " + std::to_string(r.version));
        WatchedEngine engine;
        const int32_t road = pd::ToJobResult(run(r, engine));
        fs::remove(job());
        EXPECT_NE(road, kHTMWFailure);
        EXPECT_EQ(entry->MakePrnFileEx(&r), road);
        if (road != kHTMWOK) {
            EXPECT_TRUE(noJobFiles());
        }
        fs::remove(job());
    }
    EXPECT_EQ(entry->MakePrnFile(nullptr), kHTMWInvalid);
    EXPECT_EQ(entry->MakePrnFileEx(nullptr), kHTMWInvalid);
}

// The raster commands' colour codes of the engine's eight planes; plane 3 is named 0x40 when
// the job prints with matte black.
void ColoursOf(uint32_t inkMode, int32_t (&colour)[8]) {
    constexpr int32_t kPhoto[8] = {0x02, 0x01, 0x04, 0x00, 0x12, 0x11, 0x10, 0x30};
    std::copy(std::begin(kPhoto), std::end(kPhoto), colour);
    if (inkMode == 1) {
        colour[3] = 0x40;
    }
}

// QM14 runs QM13's code over the same pack: its jobs are QM13's, byte for byte, so they are
// checked against QM13's golden file of the same mode (the index after the model digits).
std::string GoldenNameOf(const std::string& index) {
    return "gen-c/QM13/13" + index.substr(2) + ".prn";
}

// Every print mode the table has a row for, on the sheet feeder (the manual feed for media the
// sheet feeder refuses), with a chart of each channel alone and all together: the job byte for
// byte against its golden file, decoded as the printer reads it, and the decoded planes against
// the lines the engine handed on in the same run.
TEST_P(GenCModelsJobTest, GoldenJobOfEveryPrintMode) {
    hl::test::ChartForm form;
    form.width = 24;
    form.length = 12;
    ASSERT_TRUE(hl::test::WriteChart(chart(), form,
                                         hl::test::PatchesAndRamp(form.width, form.length)));
    const std::vector<test::DefinitionMode> modes =
        test::DefinitionModesOf(fs::path(HL_SOURCE_DIR) / "resources", GetParam());
    ASSERT_FALSE(modes.empty());
    for (const test::DefinitionMode& m : modes) {
        if (test::kRefusedModes.contains(m.index.substr(2))) {
            continue;
        }
        SCOPED_TRACE(m.index);
        fs::remove(job());
        const uint32_t path = test::kNotOnTheSheetFeeder.contains(m.index.substr(2, 2))
                                  ? kManualFeedPath
                                  : kSheetPath;
        WatchedEngine engine;
        ASSERT_EQ(run(record(m.sheet, path), engine), kPdOk);
        const std::vector<uint8_t> bytes = hl::test::ReadFileBytes(job());
        hl::test::ExpectMatchesGolden(GoldenNameOf(m.index), bytes);
        const jobdecode::DecodedJob d = jobdecode::DecodeJob(bytes);
        for (const auto& e : d.errors) {
            ADD_FAILURE() << e.offset << ": " << e.message;
        }
        EXPECT_EQ(d.h_res, int32_t(m.sheet.hRes));
        EXPECT_EQ(d.v_res, int32_t(m.sheet.vRes));
        ASSERT_FALSE(engine.planes.lines.empty());
        EXPECT_EQ(engine.planes.lines.size(), size_t(form.length) * (m.sheet.vRes / 360));
        int32_t colour[8];
        ColoursOf(m.sheet.inkMode, colour);
        hl::test::ExpectPlanesOnThePage(d, engine.planes, m.sheet.hRes == 2880 ? 1 : 2,
                                        int32_t(float(m.sheet.hRes * 3) / 25.4f), colour);
        // Every channel of the chart is inked somewhere.
        EXPECT_EQ(hl::test::InkedPlanes(engine.planes), 8);
        // The same file over the real engine's split bands, with the bands' ink planes on other
        // threads at the default cap ("1") and capped at two and six threads, and in line ("0").
        hl::test::AtEveryHalftoneThreadCount([&] {
            fs::remove(job());
            ImagingEngine real;
            ASSERT_EQ(run(record(m.sheet, path), real), kPdOk);
            hl::test::ExpectMatchesGolden(GoldenNameOf(m.index), hl::test::ReadFileBytes(job()));
        });
    }
}

// With the bands' ink planes on other threads the job is the in-line job, byte for byte, over
// the real engine's split bands: a chart long enough for many groups of bands in flight, in a
// mode of each resolution, with the loop in line ("0"), at the default cap ("1") and capped at
// two and six threads; the same job twice in one process is the same; a chart whose last lines
// cannot be read fails the same way on threads, many bands after the first ones went to the
// planes' workers, and leaves no job file.
TEST_P(GenCModelsJobTest, JobIsTheSameOnEveryThreadCount) {
    hl::test::ChartForm form;
    form.width = 96;
    form.length = 300;
    std::vector<uint8_t> pixels(size_t(form.width) * form.length * 8);
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = uint8_t((i * 37 + (i / 800) * 11) & 0xFF);
    }
    ASSERT_TRUE(hl::test::WriteChart(chart(), form, pixels));
    const std::vector<test::DefinitionMode> modes =
        test::DefinitionModesOf(fs::path(HL_SOURCE_DIR) / "resources", GetParam());
    std::map<uint32_t, test::DefinitionMode> byResolution;
    for (const test::DefinitionMode& m : modes) {
        if (!test::kRefusedModes.contains(m.index.substr(2)) &&
            !test::kNotOnTheSheetFeeder.contains(m.index.substr(2, 2))) {
            byResolution.emplace(m.sheet.hRes * 10000 + m.sheet.vRes, m);
        }
    }
    ASSERT_EQ(byResolution.size(), 3u);
    for (const auto& byRes : byResolution) {
        const test::DefinitionMode& m = byRes.second; // a lambda cannot capture a structured binding
        SCOPED_TRACE(m.index);
        auto runJob = [&] {
            fs::remove(job());
            ImagingEngine engine;
            EXPECT_EQ(run(record(m.sheet, kSheetPath), engine), kPdOk);
            return hl::test::ReadFileBytes(job());
        };
        const std::vector<uint8_t> inLine = hl::test::ExpectTheSameJobAtEveryThreadCount(runJob);
        EXPECT_TRUE(runJob() == inLine) << "a second job at the default cap differs";
    }
    const fs::path cut = m_dir / "cut.tif";
    ASSERT_TRUE(hl::test::WriteChartWithoutItsLastStrip(cut, form, pixels));
    HTMW_INFO_EX r = record(byResolution.begin()->second.sheet, kSheetPath);
    std::strcpy(r.tiff_path, cut.c_str());
    hl::test::AtEveryHalftoneThreadCount([&] {
        fs::remove(job());
        ImagingEngine engine;
        EXPECT_EQ(run(r, engine), kPdReadFailed);
        EXPECT_TRUE(noJobFiles());
    });
}

// The dot sizes of the pack's colour-identification configuration.
constexpr int32_t kIdDotSizes = 3;

// The glossy 1440 x 720 photo-black mode with the third path naming a calibration record
// (option tag 560) or colour-identification data (tag 514), which the colour engine of these
// plug-ins reads as the dot-size calibration's ID values with the pack's configuration (991)
// and dot-rate resources.
TEST_P(GenCModelsJobTest, CalibrationRecordChangesTheDotsAsTheDotSizeCalibrationSays) {
    const test::DefinitionMode mode =
        test::DefinitionModesOf(fs::path(HL_SOURCE_DIR) / "resources", GetParam()).at(1);
    ASSERT_EQ(mode.sheet.hRes, 1440u);
    ASSERT_EQ(mode.sheet.inkMode, 0u);
    constexpr int32_t kCyanPlane = 0; // the engine's first plane, colour code 0x02
    WatchedEngine plainRun;
    ASSERT_EQ(run(record(mode.sheet, kSheetPath), plainRun), kPdOk);
    const std::vector<uint8_t> plain = hl::test::ReadFileBytes(job());
    std::optional<WatchedEngine> engine;
    auto runWith = [&](const std::vector<uint8_t>& data, uint32_t flag) {
        const fs::path path = m_dir / "dat00001.clb";
        hl::test::WriteFileBytes(path, data);
        HTMW_INFO_EX r = record(mode.sheet, kSheetPath);
        r.extension_param |= flag;
        std::strcpy(r.data_path, path.c_str());
        engine.emplace();
        return run(r, *engine);
    };

    // An identity record changes nothing.
    std::vector<std::array<uint16_t, 256>> tables(8, hl::test::Scaled(1.0));
    ASSERT_EQ(runWith(hl::test::CalibrationRecord(tables), kHTMWCalibRecordPath), kPdOk);
    EXPECT_EQ(hl::test::ReadFileBytes(job()), plain);
    // Colour-identification data go to the colour engine as option 514 (a kind byte, the
    // count + 1, a reserved byte, then per dot size one ID value per ink in the record's ink
    // order): without a measured ID (all 0) the job is as without them.
    auto idData = [](uint8_t id, uint8_t cyanId) {
        std::vector<uint8_t> tag(3, 0);
        tag[1] = uint8_t(kIdDotSizes * 8 + 1);
        tag.resize(3 + size_t(kIdDotSizes) * 8, id);
        for (int32_t size = 0; size < kIdDotSizes; ++size) {
            tag[3 + size_t(size) * 8] = cyanId;
        }
        return tag;
    };
    ASSERT_EQ(runWith(idData(0, 0), kHTMWColorIDPath), kPdOk);
    EXPECT_EQ(hl::test::ReadFileBytes(job()), plain);
    // The nominal ID (50) on every ink changes nothing either; a cyan ID below it takes cyan
    // dots away, one above it adds cyan dots, and the other inks stay as they were.
    struct IdCase {
        uint8_t cyanId;
        int32_t cyanChange; // the sign of the cyan dots' change
    };
    for (const IdCase c : {IdCase{50, 0}, IdCase{20, -1}, IdCase{80, +1}, IdCase{100, +1}}) {
        SCOPED_TRACE("cyan ID " + std::to_string(c.cyanId));
        ASSERT_EQ(runWith(idData(50, c.cyanId), kHTMWColorIDPath), kPdOk);
        EXPECT_EQ(hl::test::ReadFileBytes(job()) == plain, c.cyanChange == 0);
        for (int32_t p = 0; p < 8; ++p) {
            const int64_t before = hl::test::DotsOfPlane(plainRun.planes, size_t(p));
            const int64_t after = hl::test::DotsOfPlane(engine->planes, size_t(p));
            const int32_t change = p == kCyanPlane ? c.cyanChange : 0;
            EXPECT_EQ((after > before) - (after < before), change) << "plane " << p;
        }
    }

    // A record that lightens cyan takes cyan dots away (all of them when it maps every level
    // to 0) and leaves the other inks as they were.
    hl::test::ExpectCyanRecordsLightenOnlyCyan(
        [&](const std::vector<uint8_t>& data) {
            return runWith(data, kHTMWCalibRecordPath) == kPdOk;
        },
        [&](int32_t p) { return hl::test::DotsOfPlane(plainRun.planes, size_t(p)); },
        [&](int32_t p) { return hl::test::DotsOfPlane(engine->planes, size_t(p)); });
}

// The inked dots of all planes in chart column `column` (`perPixel` dots of `bits` each).
int64_t InkedDotsOfColumn(const hl::test::PlaneCapture& c, int32_t bits, uint32_t perPixel,
                          uint32_t column) {
    const uint32_t perByte = 8 / uint32_t(bits);
    int64_t n = 0;
    for (const auto& line : c.lines) {
        for (size_t p = 0; p < 8; ++p) {
            for (uint32_t k = column * perPixel; k < (column + 1) * perPixel; ++k) {
                const uint8_t b = line[p * c.planeBytes + k / perByte];
                const uint32_t shift = 8 - uint32_t(bits) * (k % perByte + 1);
                n += ((b >> shift) & ((1u << bits) - 1)) != 0 ? 1 : 0;
            }
        }
    }
    return n;
}

// Charts of an odd pixel count across or an odd number of lines, at each resolution of the
// glossy media: the job prints every pixel, with the engine given whole two-pixel cells and
// line pairs, and nothing past the chart's last line and column.
TEST_P(GenCModelsJobTest, ChartsOfOddWidthOrLengthPrintWhole) {
    const std::vector<test::DefinitionMode> modes =
        test::DefinitionModesOf(fs::path(HL_SOURCE_DIR) / "resources", GetParam());
    struct Size {
        uint32_t width, length;
    };
    for (const Size size : {Size{23, 12}, Size{24, 11}, Size{1, 1}, Size{25, 9}}) {
        hl::test::ChartForm form;
        form.width = size.width;
        form.length = size.length;
        ASSERT_TRUE(hl::test::WriteChart(chart(), form,
                                             hl::test::PatchesAndRamp(form.width, form.length)));
        for (size_t i = 0; i < 3; ++i) {
            const test::DefinitionMode& m = modes.at(i);
            SCOPED_TRACE(m.index + ", " + std::to_string(size.width) + " x " +
                         std::to_string(size.length));
            fs::remove(job());
            WatchedEngine engine;
            ASSERT_EQ(run(record(m.sheet, kSheetPath), engine), kPdOk);
            const jobdecode::DecodedJob d = jobdecode::DecodeJob(hl::test::ReadFileBytes(job()));
            for (const auto& e : d.errors) {
                ADD_FAILURE() << e.offset << ": " << e.message;
            }
            int32_t colour[8];
            ColoursOf(m.sheet.inkMode, colour);
            // The engine gets whole line pairs and an even dot count (the chart's pixels times
            // the resolution's horizontal expansion, at least 2), and the chart's last column is
            // inked like the rest of its ramp.
            const int32_t bits = m.sheet.hRes == 2880 ? 1 : 2;
            ASSERT_FALSE(engine.calls.empty());
            const uint32_t dots = engine.calls[0].first;
            for (const auto& [callDots, lines] : engine.calls) {
                EXPECT_EQ(callDots, dots);
                EXPECT_EQ(lines, 2u);
            }
            EXPECT_EQ(dots % 2, 0u);
            EXPECT_EQ(dots % size.width, 0u);
            EXPECT_GT(InkedDotsOfColumn(engine.planes, bits, dots / size.width, size.width - 1),
                      0);
            hl::test::ExpectPlanesOnThePage(d, engine.planes, m.sheet.hRes == 2880 ? 1 : 2,
                                            int32_t(float(m.sheet.hRes * 3) / 25.4f), colour);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Models, GenCModelsJobTest, ::testing::Values("QM13", "QM14"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
} // namespace hl::genC
