// The QM01HT, QM02HT and QM03HT bundles of the application tree: each loads with its principal
// class, finds its own resource folder and PrintSettings.ini, and its entry answers what the
// generation-A job road answers for the same record over the same resources and the same
// engine, writing the same job, and leaving no job file when the job fails. Every print mode of
// each definition either prints, decoded as the printer reads it into the planes the engine
// handed to the writer, or (while the kernel module of its bits per dot and dot mode is not
// built) is refused before anything is written; and the road makes the same job with its
// halftone stages in line and on threads.
#include "gen-a/job/CHTMW.h"

#include "gen-a/engine/EngineEntry.h"
#include "gen-a/kernels/ColorKernelsA.h"

#include "CalibrationRecords.h"
#include "ChartJobFixture.h"
#include "ChartTiff.h"
#include "HalftoneThreads.h"
#include "JobPlanes.h"
#include "ModelDefinitions.h"
#include "chart/PrintDataChart.h"
#include "engine-b/halftone/ColorHalftone.h"
#include "gen-a/job/PrintSettings.h"
#include "jobdecode/JobDecoder.h"
#include "plugins/PlugInLoader.h"
#include "roadtest/ModelJobFixture.h"
#include "road/EngineLink.h"
#include "road/JobRequest.h"
#include "road/ModelTable.h"
#include "support/Golden.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>

namespace hl {
namespace {

namespace fs = std::filesystem;
using pd::PdCode;
using enum pd::PdCode;

// The raster commands' colour codes of the road's ten planes (C, M, Y, K, c, m, lk, llk and the
// two further inks).
constexpr int32_t kTenInkColours[10] = {0x02, 0x01, 0x04, 0x00, 0x12, 0x11, 0x10, 0x30, 0x0A, 0x0B};
constexpr int32_t kPlanes = genA::kPlanes;

// The colour codes of the ten planes (output type 16), in plane order.
std::vector<int32_t> PlaneCodes() {
    std::vector<int32_t> codes(17);
    codes.resize(size_t(std::max(0, genA::GetHtOutColor(codes.data(), 17, 16))));
    return codes;
}

constexpr uint32_t kSheetPath = 1;
constexpr uint32_t kManualFeedPath = 2;
using test::kRollPath;

using test::DefinitionCodes;
using test::DefinitionMode;
using test::DefinitionModesOf;

// Whether the kernel module of the job's print mode (the bundle's settings row for the record:
// its bits per dot, the dot mode of its resolutions, ten planes) halftones; a record without a
// row counts as built (its refusal is the settings').
bool ModuleBuilt(const fs::path& resources, const HTMW_INFO_EX& r) {
    road::JobRequest request;
    std::vector<genA::PRINT_MODE> table;
    genA::PRINT_MODE mode{};
    if (road::ParseJobRequest(r, request) != pd::kPdOk ||
        genA::CreatePrintModeTable(resources / "PrintSettings.ini", table) != pd::kPdOk ||
        genA::getPrintMode(table, request, mode) != pd::kPdOk) {
        return true;
    }
    return genA::color_kernel_built(mode.dot_bits, genB::get_mode(mode.h_res, mode.v_res),
                                    kPlanes);
}

// Generation A's engine with what it did kept.
using WatchedEngine = road::test::WatchedEngineOf<genA::ImagingEngine, kPlanes>;

// The golden jobs' ten-channel chart as the application composes it (the channels after the
// fourth are extra samples, which hold the complement): in each of the first ten rows one
// channel alone as a ramp, below them a ramp of all channels together.
std::vector<uint8_t> TenChannelPatchesAndRamp(uint32_t width, uint32_t length) {
    std::vector<uint8_t> pixels(size_t(width) * length * kPlanes);
    for (uint32_t y = 0; y < length; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* px = &pixels[(size_t(y) * width + x) * kPlanes];
            for (int32_t c = 0; c < kPlanes; ++c) {
                const bool inked = y >= uint32_t(kPlanes) || y == uint32_t(c);
                const uint8_t ink = inked ? uint8_t(y < uint32_t(kPlanes) ? 40 + x * 9 : x * 10)
                                          : uint8_t(0);
                px[c] = c < 4 ? ink : uint8_t(255 - ink);
            }
        }
    }
    return pixels;
}

hl::test::ChartForm TenChannelForm(uint32_t width, uint32_t length) {
    hl::test::ChartForm form;
    form.width = width;
    form.length = length;
    form.samples = 10;
    form.extraSamples = 6;
    form.xRes = form.yRes = 360.0f;
    return form;
}

using ModelFixture = road::test::ModelJobFixture<::testing::TestWithParam<const char*>>;

// The road's model-job fixture with generation A's ten-channel chart.
class GenAModelsJobTest : public ModelFixture {
protected:
    GenAModelsJobTest() : ModelFixture("hl-gena-models") {}
    void SetUp() override {
        const hl::test::ChartForm form = TenChannelForm(12, kChartLength);
        ASSERT_TRUE(hl::test::WriteChart(chart(), form, hl::test::ChartPixels(form)));
    }
    std::string bundleName() const { return std::string(GetParam()) + "HT"; }
    fs::path bundle() const {
        return fs::path(HL_TREE_DIR) / "PlugIns/HTMW" / (bundleName() + ".bundle");
    }
    using ModelFixture::record;

    fs::path resources() const { return bundle() / "Resources"; }
    const genA::GenAModel& model() const { return *genA::FindGenAModel(GetParam()); }
    // The record the application fills for a definition's mode on a paper path (the roll id on
    // the roll), with its margins.
    HTMW_INFO_EX record(const DefinitionMode& m, uint32_t path) const {
        HTMW_INFO_EX r = record(path == kRollPath ? m.roll : m.media, m.ink, m.h, m.v, path);
        r.extension_param = m.super ? kHTMWSuperMode : 0;
        return r;
    }
    // One job on the road over `resources` (the bundle's when empty) with `engine` behind the
    // engine link and `freeSpace` as the volume's free space.
    PdCode run(const HTMW_INFO_EX& r, WatchedEngine& engine, const fs::path& resources = {},
               uint64_t freeSpace = uint64_t(1) << 40) const {
        genA::JobSetup setup;
        setup.makeLink = [&engine](const road::ResourceTemplate& t) {
            return std::make_unique<genA::CMRHTLink>(engine, t);
        };
        setup.freeSpace = [freeSpace](const fs::path&) {
            return std::optional<uint64_t>(freeSpace);
        };
        return genA::RunGenAJob(model(), &r, resources.empty() ? this->resources() : resources,
                                &setup);
    }
    // Decodes the job as the printer reads it and checks it against the planes the engine
    // handed on: no error, the record's resolutions, each dot once at its place from the page
    // format's top margin and the record's left margin.
    void expectThePlanesOnThePage(const std::vector<uint8_t>& bytes, const HTMW_INFO_EX& r,
                                  const WatchedEngine& engine) const {
        const jobdecode::DecodedJob d = Decoded(bytes);
        EXPECT_EQ(d.h_res, int32_t(r.h_res));
        EXPECT_EQ(d.v_res, int32_t(r.v_res));
        EXPECT_EQ(d.pages, 1);
        ASSERT_FALSE(engine.planes.lines.empty());
        const int32_t bits = r.h_res == 2880 ? 1 : 2;
        hl::test::ExpectPlanesOnThePage(d, engine.planes, bits,
                                        int32_t(float(r.h_res * r.left_margin) / 25.4f),
                                        kTenInkColours,
                                        int32_t(float(r.v_res * r.top_margin) / 25.4f));
    }
    void writeGoldenChart() {
        const hl::test::ChartForm form = TenChannelForm(kGoldenWidth, kGoldenLength);
        ASSERT_TRUE(hl::test::WriteChart(chart(), form,
                                         TenChannelPatchesAndRamp(form.width, form.length)));
    }
};

TEST_P(GenAModelsJobTest, TheBundleLoadsWithItsPrincipalClassAndSettings) {
    const PlugInLoadResult loaded = LoadPlugInBundle(bundle());
    ASSERT_EQ(loaded.status, PlugInLoadStatus::Loaded) << loaded.message;
    EXPECT_EQ(loaded.plugIn->Name(), bundleName());
    EXPECT_EQ(loaded.plugIn->ClassName(), bundleName() + "Object");
    std::vector<genA::PRINT_MODE> modes;
    EXPECT_EQ(
        genA::CreatePrintModeTable(loaded.plugIn->ResourcesPath() / "PrintSettings.ini", modes),
        pd::kPdOk);
    const std::unique_ptr<HTMWProtocol> entry(CreateInstance<HTMWProtocol>(*loaded.plugIn));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->InitHTMW(nullptr, bundle().c_str()), kHTMWOK);
}

TEST_P(GenAModelsJobTest, TheBundlesEntryAnswersAsTheRoad) {
    const PlugInLoadResult loaded = LoadPlugInBundle(bundle());
    ASSERT_EQ(loaded.status, PlugInLoadStatus::Loaded) << loaded.message;
    const std::unique_ptr<HTMWProtocol> entry(CreateInstance<HTMWProtocol>(*loaded.plugIn));
    ASSERT_NE(entry, nullptr);
    const genA::GenAModel* model = genA::FindGenAModel(GetParam());
    ASSERT_NE(model, nullptr);

    std::vector<HTMW_INFO_EX> records = refusedRecords(record(2, 0, 720, 720, 1));
    for (const HTMW_INFO_EX& r :
         {record(99, 0, 720, 720, 1), record(2, 0, 720, 720, 0), record(2, 0, 720, 720, 4)}) {
        records.push_back(r);
    }
    struct Mode {
        uint32_t media, ink, h, v;
    };
    for (const Mode m :
         {Mode{2, 0, 720, 720}, {12, 0, 1440, 720}, {4, 1, 2880, 1440}, {7, 1, 720, 720}}) {
        for (const uint32_t path : {1u, 2u, 3u}) {
            records.push_back(record(m.media, m.ink, m.h, m.v, path));
        }
    }
    expectTheEntryAnswersAsTheRoad(
        *entry, records,
        [&](const HTMW_INFO_EX& r) {
            genA::JobSetup setup;
            setup.makeLink = genA::MakeEngineLink; // the bundle's engine link
            const int32_t road = pd::ToJobResult(
                genA::RunGenAJob(*model, &r, loaded.plugIn->ResourcesPath(), &setup));
            if (r.media == 99) {
                // Refused by the bundle's settings for want of a print-mode row, so they were
                // read.
                EXPECT_EQ(road, kHTMWInvalid);
            }
            return road;
        },
        // The same job byte for byte: the bundle's own copy of the road and of the kernels (for
        // QM03HT the kernels built with the separation out of line) gives this process's dots.
        [](const std::vector<uint8_t>& mine, const std::vector<uint8_t>& theirs) {
            EXPECT_EQ(mine, theirs);
        });
}

// The chart the application hands the plug-in (the definition's "HTMWChartInks", else the
// model's inks) has the road's ten channels, channel p read into plane p: every plane whose
// ink (the engine's colour code of output type 16) the model has reads that ink's channel, each
// of the model's inks is read into exactly one plane, and a code the model lacks is a blank
// channel. The calibration record's tables go to the inks by the same codes, so the model's ink
// codes are the engine's.
TEST_P(GenAModelsJobTest, TheChartsChannelsAreTheRoadsTenPlanes) {
    const std::vector<int32_t> inks = DefinitionCodes(GetParam(), "InkCode");
    std::vector<int32_t> reads = DefinitionCodes(GetParam(), "HTMWChartInks");
    if (reads.empty()) {
        reads = inks;
    }
    ASSERT_EQ(reads.size(), size_t(kPlanes));
    const std::vector<int32_t> codes = PlaneCodes();
    ASSERT_EQ(codes.size(), size_t(kPlanes));
    const std::set<int32_t> has(inks.begin(), inks.end());
    for (int32_t p = 0; p < kPlanes; ++p) {
        if (has.contains(codes[size_t(p)])) {
            EXPECT_EQ(reads[size_t(p)], codes[size_t(p)]) << "plane " << p;
        }
    }
    for (const int32_t ink : inks) {
        EXPECT_EQ(std::count(reads.begin(), reads.end(), ink), 1) << "ink " << ink;
    }
    // The eight inks the pack's colour tables print are the model's.
    for (size_t p = 0; p < 8; ++p) {
        EXPECT_TRUE(has.contains(codes[p])) << "plane " << p;
    }
}

// The application's chart of one channel per ink of the model, laid out by its print step for
// the plug-in's channels: each ink alone prints on its plane alone, the engine's plane of that
// ink (for an ink the engine has no code for, the plane of its place in the channels the
// definition names).
TEST_P(GenAModelsJobTest, EachInkOfTheApplicationsChartPrintsOnItsPlaneAlone) {
    const std::vector<int32_t> inks = DefinitionCodes(GetParam(), "InkCode");
    std::vector<int32_t> reads = DefinitionCodes(GetParam(), "HTMWChartInks");
    if (reads.empty()) {
        reads = inks;
    }
    hl::test::ChartForm form = TenChannelForm(8, 4);
    form.samples = uint16_t(inks.size());
    form.extraSamples = uint16_t(inks.size() - 4);
    const fs::path application = m_dir / "application.tif";
    const HTMW_INFO_EX r = record(DefinitionModesOf(GetParam()).at(0), kSheetPath);
    for (size_t k = 0; k < inks.size(); ++k) {
        SCOPED_TRACE("ink " + std::to_string(inks[k]));
        std::vector<uint8_t> pixels(size_t(form.width) * form.length * inks.size());
        for (size_t i = 0; i < pixels.size(); ++i) {
            const size_t c = i % inks.size();
            const uint8_t ink = c == k ? 200 : 0;
            pixels[i] = c < 4 ? ink : uint8_t(255 - ink);
        }
        ASSERT_TRUE(hl::test::WriteChart(application, form, pixels));
        fs::remove(chart());
        ASSERT_EQ(WriteChartForPrintData(application, inks, reads, chart()), kCoreOK);
        fs::remove(job());
        WatchedEngine engine;
        ASSERT_EQ(run(r, engine), kPdOk);
        // The engine's plane of that ink, else (an ink the engine has no code for) the plane
        // of its place in the channels.
        const std::vector<int32_t> codes = PlaneCodes();
        const auto own = std::find(codes.begin(), codes.begin() + kPlanes, inks[k]);
        const size_t plane =
            own != codes.begin() + kPlanes
                ? size_t(own - codes.begin())
                : size_t(std::find(reads.begin(), reads.end(), inks[k]) - reads.begin());
        ASSERT_LT(plane, size_t(kPlanes));
        EXPECT_GT(hl::test::DotsOfPlane(engine.planes, plane), 0);
        EXPECT_EQ(hl::test::InkedPlanes(engine.planes), 1);
    }
}

// Every print mode of the definition on the sheet feeder, the manual feed and the roll: a mode
// whose kernel module halftones prints the chart, decoded as the printer reads it into the
// planes the engine handed on, each chart line once per 360 dpi of the vertical resolution; a
// mode whose module is not built yet (color_kernel_built) is refused at its first band with the
// engine's code mapped, no line handed to the writer, and leaves neither the job nor its staged
// file.
TEST_P(GenAModelsJobTest, EveryPrintModeOfTheDefinitionPrintsOrIsRefusedLeavingNoJob) {
    const std::vector<DefinitionMode> modes = DefinitionModesOf(GetParam());
    ASSERT_FALSE(modes.empty());
    std::set<std::string> printed, refused;
    for (const DefinitionMode& m : modes) {
        for (const uint32_t path : {kSheetPath, kManualFeedPath, kRollPath}) {
            SCOPED_TRACE(m.index + " path " + std::to_string(path));
            fs::remove(job());
            const HTMW_INFO_EX r = record(m, path);
            WatchedEngine engine;
            const PdCode code = run(r, engine);
            EXPECT_EQ(engine.inits, 1);
            if (!ModuleBuilt(resources(), r)) {
                refused.insert(m.index);
                ASSERT_TRUE(engine.refusal.has_value()) << int(code);
                EXPECT_EQ(code, road::EngineCodeToPdCode(*engine.refusal));
                EXPECT_EQ(code, kPdInvalid);
                EXPECT_EQ(engine.bands, 1);
                EXPECT_TRUE(engine.planes.lines.empty());
                EXPECT_TRUE(noJobFiles());
                continue;
            }
            printed.insert(m.index);
            ASSERT_EQ(code, kPdOk);
            EXPECT_FALSE(engine.refusal.has_value());
            EXPECT_EQ(engine.planes.lines.size(), size_t(kChartLength) * (r.v_res / 360));
            expectThePlanesOnThePage(hl::test::ReadFileBytes(job()), r, engine);
        }
    }
    EXPECT_FALSE(printed.empty());
    std::string list;
    for (const std::string& index : refused) {
        list += " " + index;
    }
    std::cout << GetParam() << ": " << printed.size() << " modes print, " << refused.size()
              << " wait for their kernel module:" << list << "\n";
}

// Every print mode that prints, on the sheet feeder, with a chart of each channel alone and all
// together: the job byte for byte against its golden file, decoded into the planes the engine
// handed on. The three models run one code over one pack, and a mode has the same media ids on
// every model: their jobs of a mode are one golden file (named by the calibration index after
// the model's digits), so QM02's and QM03's jobs are QM01's.
TEST_P(GenAModelsJobTest, GoldenJobOfEveryPrintMode) {
    writeGoldenChart();
    int32_t golden = 0;
    for (const DefinitionMode& m : DefinitionModesOf(GetParam())) {
        const HTMW_INFO_EX r = record(m, kSheetPath);
        if (!ModuleBuilt(resources(), r)) {
            continue;
        }
        SCOPED_TRACE(m.index);
        fs::remove(job());
        WatchedEngine engine;
        ASSERT_EQ(run(r, engine), kPdOk);
        const std::vector<uint8_t> bytes = hl::test::ReadFileBytes(job());
        hl::test::ExpectMatchesGolden("gen-a/" + m.index.substr(2) + ".prn", bytes);
        expectThePlanesOnThePage(bytes, r, engine);
        EXPECT_EQ(engine.planes.lines.size(), size_t(kGoldenLength) * (r.v_res / 360));
        // Every channel of the chart is inked somewhere.
        EXPECT_EQ(hl::test::InkedPlanes(engine.planes), kPlanes);
        ++golden;
    }
    EXPECT_GT(golden, 0);
}

// QM03HT runs QM01HT's code with the colour kernels' RGB-to-ink separation out of line (its
// bundle when HL_QM03_OUT_OF_LINE_SEPARATION is on; this test's own road otherwise): on the same
// chart over the same resources (QM03's pack is QM01's under its own names) its jobs are QM01HT's
// byte for byte, and so are the jobs of this process's road with the other form of the kernels.
class GenAQM03JobTest : public GenAModelsJobTest {};

TEST_P(GenAQM03JobTest, QM03sDotsAreQM01sWithAndWithoutTheOutOfLineSeparation) {
    writeGoldenChart();
    std::vector<std::unique_ptr<HTMWProtocol>> entries;
    std::vector<PlugInLoadResult> loaded;
    const fs::path plugIns = fs::path(HL_TREE_DIR) / "PlugIns/HTMW";
    for (const std::string name : {"QM01HT", "QM03HT"}) {
        loaded.push_back(LoadPlugInBundle(plugIns / (name + ".bundle")));
        ASSERT_EQ(loaded.back().status, PlugInLoadStatus::Loaded) << loaded.back().message;
        entries.emplace_back(CreateInstance<HTMWProtocol>(*loaded.back().plugIn));
        ASSERT_NE(entries.back(), nullptr);
    }
    int32_t compared = 0;
    for (const DefinitionMode& m : DefinitionModesOf("QM03")) {
        const HTMW_INFO_EX r = record(m, kSheetPath);
        if (!ModuleBuilt(resources(), r)) {
            continue;
        }
        SCOPED_TRACE(m.index);
        std::vector<std::vector<uint8_t>> jobs;
        for (const auto& entry : entries) {
            fs::remove(job());
            ASSERT_EQ(entry->MakePrnFileEx(&r), kHTMWOK);
            jobs.push_back(hl::test::ReadFileBytes(job()));
        }
        fs::remove(job());
        WatchedEngine engine;
        ASSERT_EQ(run(r, engine), kPdOk);
        const std::vector<uint8_t> road = hl::test::ReadFileBytes(job());
        EXPECT_TRUE(jobs[1] == jobs[0]) << "QM03HT's job differs from QM01HT's";
        EXPECT_TRUE(road == jobs[0]) << "the road's job with the other kernels differs";
        EXPECT_EQ(hl::test::InkedPlanes(engine.planes), kPlanes);
        ++compared;
    }
    EXPECT_GT(compared, 0);
}

// A calibration record (option tag 560) made by the application's record codec, on the first
// mode that prints: an identity record changes nothing; a record that lightens cyan takes cyan
// dots away (all of them when it maps every level to 0) and leaves the other inks as they were,
// the record's tables corrected into the dot-size index conversions by ink code, each table on
// the plane of its ink.
TEST_P(GenAModelsJobTest, CalibrationRecordChangesTheDotsAsTheDotSizeCalibrationSays) {
    writeGoldenChart();
    std::optional<DefinitionMode> mode;
    for (const DefinitionMode& m : DefinitionModesOf(GetParam())) {
        if (!mode && ModuleBuilt(resources(), record(m, kSheetPath))) {
            mode = m;
        }
    }
    ASSERT_TRUE(mode.has_value());
    WatchedEngine plainRun;
    ASSERT_EQ(run(record(*mode, kSheetPath), plainRun), kPdOk);
    const std::vector<uint8_t> plain = hl::test::ReadFileBytes(job());
    std::optional<WatchedEngine> engine;
    auto runWith = [&](const std::vector<uint8_t>& data) {
        const fs::path path = m_dir / "dat00001.clb";
        hl::test::WriteFileBytes(path, data);
        HTMW_INFO_EX r = record(*mode, kSheetPath);
        r.extension_param |= kHTMWCalibRecordPath;
        std::strcpy(r.data_path, path.c_str());
        engine.emplace();
        return run(r, *engine);
    };
    const std::vector<std::array<uint16_t, 256>> identity(8, hl::test::Scaled(1.0));
    ASSERT_EQ(runWith(hl::test::CalibrationRecord(identity)), kPdOk);
    EXPECT_EQ(hl::test::ReadFileBytes(job()), plain);
    EXPECT_EQ(engine->planes.lines, plainRun.planes.lines);
    hl::test::ExpectCyanRecordsLightenOnlyCyan(
        [&](const std::vector<uint8_t>& data) { return runWith(data) == kPdOk; },
        [&](int32_t p) { return hl::test::DotsOfPlane(plainRun.planes, size_t(p)); },
        [&](int32_t p) { return hl::test::DotsOfPlane(engine->planes, size_t(p)); });
    // The record's eight tables reach the ten planes by ink code: a table that lightens one ink
    // takes dots from the engine's plane of that code alone.
    const std::vector<int32_t> codes = PlaneCodes();
    for (size_t i = 0; i < std::size(hl::test::kRecordInkCodes); ++i) {
        SCOPED_TRACE("ink " + std::to_string(hl::test::kRecordInkCodes[i]));
        const auto plane = std::find(codes.begin(), codes.begin() + kPlanes,
                                     hl::test::kRecordInkCodes[i]) - codes.begin();
        ASSERT_LT(plane, kPlanes);
        std::vector<std::array<uint16_t, 256>> tables = identity;
        tables[i] = hl::test::Scaled(0.5);
        ASSERT_EQ(runWith(hl::test::CalibrationRecord(tables)), kPdOk);
        hl::test::ExpectOnlyPlaneLightened(
            0.5, int32_t(plane), kPlanes,
            [&](int32_t p) { return hl::test::DotsOfPlane(plainRun.planes, size_t(p)); },
            [&](int32_t p) { return hl::test::DotsOfPlane(engine->planes, size_t(p)); });
    }
}

// A failure at any stage of the job answers its code and leaves no job file: the chart, the
// settings, a resource the colour management asks for and one the halftone engine asks for,
// the chart's last lines (read during the raster), a job folder that is a plain file and too
// little space on the volume.
TEST_P(GenAModelsJobTest, FailingStagesLeaveNoJobFile) {
    const hl::test::ChartForm form = TenChannelForm(16, 12);
    const fs::path cut =
        writeChartAndItsCut(form, TenChannelPatchesAndRamp(form.width, form.length));
    const DefinitionMode glossy720 = DefinitionModesOf(GetParam()).at(0);
    ASSERT_EQ(glossy720.h, 720u);
    hl::test::ScratchDir pack("hl-gena-pack");
    const std::string prefix =
        "HT/" + std::string(model().resourceName.substr(0, model().resourceName.find('%')));
    const std::string lutId = prefix + "000.bin";
    const std::string mask1x1 = prefix + "701.bin";
    ASSERT_TRUE(fs::exists(resources() / lutId)) << lutId;
    ASSERT_TRUE(fs::exists(resources() / mask1x1)) << mask1x1;
    const std::vector<FailingStage> stages = failingStages(
        {
            {"no settings", [&](HTMW_INFO_EX&) { fs::remove(pack.path() / "PrintSettings.ini"); },
             kPdMissingResource},
            // A halftone resource the engine does not get is its kStatusNothingDone: kPdFailure.
            {"no LUT-ID table", [&](HTMW_INFO_EX&) { fs::remove(pack.path() / lutId); },
             kPdFailure},
            {"no dither mask", [&](HTMW_INFO_EX&) { fs::remove(pack.path() / mask1x1); },
             kPdFailure},
        },
        cut);
    expectFailingStages(stages, resources(), pack.path(), record(glossy720, kSheetPath),
                        [&](const HTMW_INFO_EX& r, const fs::path& res, uint64_t freeSpace) {
                            WatchedEngine engine;
                            return run(r, engine, res, freeSpace);
                        });
}

// The bundle as the application calls it (a copy of it in a plug-ins folder of its own, whose
// resources each case changes), on a sheet-feeder job at 720 x 720: a job path under a plain
// file is a job file that cannot be opened; a halftone resource the engine asks for and does
// not get (an empty HT folder, or the pack under another model's file names) stops the engine's
// set-up as an internal failure; a print-mode row of 3 bits per dot is a parameter the engine
// refuses. None leaves a job file.
TEST_P(GenAModelsJobTest, TheBundlesEntryAnswersEachFailuresCode) {
    const hl::test::ChartForm form = TenChannelForm(48, 24);
    ASSERT_TRUE(hl::test::WriteChart(chart(), form, hl::test::ChartPixels(form)));
    hl::test::ScratchDir plugIns("hl-gena-bundle");
    const fs::path copy = plugIns.path() / "HTMW" / (bundleName() + ".bundle");
    const fs::path res = copy / "Resources";
    fs::create_directories(copy);
    fs::copy_file(bundle() / (bundleName() + ".so"), copy / (bundleName() + ".so"));
    fs::copy(resources(), res, fs::copy_options::recursive);
    const PlugInLoadResult loaded = LoadPlugInBundle(copy);
    ASSERT_EQ(loaded.status, PlugInLoadStatus::Loaded) << loaded.message;
    ASSERT_EQ(loaded.plugIn->ResourcesPath(), res);
    const std::unique_ptr<HTMWProtocol> entry(CreateInstance<HTMWProtocol>(*loaded.plugIn));
    ASSERT_NE(entry, nullptr);

    auto prefixOf = [](const genA::GenAModel& m) {
        return std::string(m.resourceName.substr(0, m.resourceName.find('%')));
    };
    const auto models = genA::GenAModels();
    const genA::GenAModel& other = models[size_t(&model() - models.data() + 1) % models.size()];
    const fs::path plain = m_dir / "plain";
    hl::test::WriteFileText(plain, "not a folder");
    const std::string row = "Table1=2, 0, 144, 720, 720, 0, 0, 1, 0, 2, 16, -1, 0";
    struct Case {
        const char* name;
        std::function<void(HTMW_INFO_EX&)> change;
        int32_t result;
    };
    const Case cases[] = {
        {"the job under a plain file",
         [&](HTMW_INFO_EX& r) { std::strcpy(r.prn_path, (plain / "job.prn").c_str()); },
         kHTMWOpenFailed},
        {"an empty HT folder",
         [&](HTMW_INFO_EX&) {
             fs::remove_all(res / "HT");
             fs::create_directory(res / "HT");
         },
         kHTMWFailure},
        {"the pack under another model's names",
         [&](HTMW_INFO_EX&) {
             for (const auto& f : std::vector<fs::directory_entry>(
                      fs::directory_iterator(res / "HT"), fs::directory_iterator())) {
                 const std::string name = f.path().filename().string();
                 ASSERT_TRUE(name.starts_with(prefixOf(model()))) << name;
                 fs::rename(f.path(),
                            res / "HT" / (prefixOf(other) + name.substr(prefixOf(model()).size())));
             }
         },
         kHTMWFailure},
        {"a print-mode row of 3 bits per dot",
         [&](HTMW_INFO_EX&) {
             const std::vector<uint8_t> bytes = hl::test::ReadFileBytes(res / "PrintSettings.ini");
             std::string ini(bytes.begin(), bytes.end());
             const size_t at = ini.find(row);
             ASSERT_NE(at, std::string::npos);
             ini.replace(at, row.size(), "Table1=2, 0, 144, 720, 720, 0, 0, 1, 0, 3, 16, -1, 0");
             hl::test::WriteFileText(res / "PrintSettings.ini", ini);
         },
         kHTMWInvalid},
        {"the mode's record", [](HTMW_INFO_EX&) {}, kHTMWOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(res);
        fs::copy(resources(), res, fs::copy_options::recursive);
        HTMW_INFO_EX r = record(2, 0, 720, 720, kSheetPath);
        c.change(r);
        EXPECT_EQ(entry->MakePrnFileEx(&r), c.result);
        EXPECT_EQ(noJobFiles(), c.result != kHTMWOK);
        fs::remove(job());
    }
}

// A disk that fills while the page's last raster lines are written fails the job as a failed
// write and leaves no job file; the same job without the limit is complete.
TEST_P(GenAModelsJobTest, FullDiskAtTheLastLinesFailsTheJob) {
    writeGoldenChart();
    const HTMW_INFO_EX r = record(DefinitionModesOf(GetParam()).at(0), kSheetPath);
    expectAFullDiskInTheLastLineToFail([&] {
        WatchedEngine engine;
        return run(r, engine);
    });
}

// A chart long enough for many groups of bands in flight on the halftone loop's threads, in print
// modes of each dot mode and depth: the job of every thread count is the in-line job, byte for
// byte (the bands' planes, run apart from their ordered steps, make the same dots).
TEST_P(GenAModelsJobTest, EveryThreadCountMakesTheInLineJob) {
    hl::test::ChartForm form;
    form.width = 301;
    form.length = 330;
    form.samples = 10;
    form.extraSamples = 6;
    form.xRes = form.yRes = 360.0f;
    ASSERT_TRUE(hl::test::WriteChart(chart(), form, hl::test::ChartPixels(form)));
    const genA::GenAModel* model = genA::FindGenAModel(GetParam());
    ASSERT_NE(model, nullptr);
    struct Mode {
        uint32_t media, ink, h, v;
    };
    for (const Mode m :
         {Mode{2, 0, 720, 720}, {12, 0, 1440, 720}, {4, 1, 2880, 1440}, {7, 1, 720, 720}}) {
        SCOPED_TRACE(std::to_string(m.media) + " " + std::to_string(m.h) + "x" +
                     std::to_string(m.v));
        const HTMW_INFO_EX r = record(m.media, m.ink, m.h, m.v, 1);
        hl::test::ExpectTheSameJobAtEveryThreadCount([&] {
            genA::JobSetup setup;
            setup.makeLink = genA::MakeEngineLink;
            fs::remove(job());
            const pd::PdCode code = genA::RunGenAJob(*model, &r, bundle() / "Resources", &setup);
            EXPECT_EQ(code, pd::kPdOk);
            return code == pd::kPdOk ? hl::test::ReadFileBytes(job()) : std::vector<uint8_t>{};
        });
    }
}

INSTANTIATE_TEST_SUITE_P(Models, GenAModelsJobTest, ::testing::Values("QM01", "QM02", "QM03"));
INSTANTIATE_TEST_SUITE_P(Models, GenAQM03JobTest, ::testing::Values("QM03"));

} // namespace
} // namespace hl
