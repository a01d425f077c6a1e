// The QM01HT, QM02HT and QM03HT bundles of the application tree on the cases every
// generation's models share (ModelJobTest.cpp: loading with their settings; the entry against
// the generation-A job road over the bundles' resources and the same engine, writing the same
// job; golden jobs; calibration records; failing stages), and generation A's own: the chart's
// channels are the road's ten planes, each ink of the application's chart prints on its plane
// alone; every print mode of each definition either prints, decoded as the printer reads it into
// the planes the engine handed to the writer, or (while the kernel module of its bits per dot and
// dot mode is not built) is refused before anything is written; the entry answers each failure's
// code; QM03's dots are QM01's; and the road makes the same job with its halftone stages in line
// and on threads.
#include "gen-a/job/CHTMW.h"

#include "gen-a/engine/EngineEntry.h"
#include "gen-a/kernels/ColorKernelsA.h"

#include "CalibrationRecords.h"
#include "ChartJobFixture.h"
#include "ChartTiff.h"
#include "HalftoneThreads.h"
#include "JobPlanes.h"
#include "ModelDefinitions.h"
#include "engine-b/halftone/ColorHalftone.h"
#include "gen-a/job/PrintSettings.h"
#include "jobdecode/JobDecoder.h"
#include "plugins/PlugInLoader.h"
#include "ModelJobTest.h"
#include "road/EngineLink.h"
#include "road/JobRequest.h"
#include "road/ModelTable.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <set>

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

using road::test::GoldenJob;
using road::test::ModelJobTest;

// Print modes of each dot mode and depth.
struct Mode {
    uint32_t media, ink, h, v;
};
constexpr Mode kModesOfEachDotModeAndDepth[] = {
    {2, 0, 720, 720}, {12, 0, 1440, 720}, {4, 1, 2880, 1440}, {7, 1, 720, 720}};

// The model's row of the road's model table.
const genA::GenAModel& GenAModelOf(const ModelJobTest& t) {
    return *genA::FindGenAModel(t.model());
}
// The file-name prefix of the model's halftone resources ("HT/<prefix>000.bin").
std::string ResourcePrefix(const genA::GenAModel& m) {
    return std::string(m.resourceName.substr(0, m.resourceName.find('%')));
}

// Generation A's models on the shared cases: the road's ten-channel chart, the bundle's settings
// file, a golden file for each mode of the definition whose kernel module halftones.
class GenA final : public road::test::ModelGeneration {
public:
    std::string name() const override { return "gena"; }
    uint32_t planes() const override { return kPlanes; }
    std::optional<hl::test::ChartForm> chartForm(uint32_t width, uint32_t length) const override {
        return TenChannelForm(width, length);
    }
    std::optional<std::vector<uint8_t>> goldenPixels(
        const hl::test::ChartForm& form) const override {
        return TenChannelPatchesAndRamp(form.width, form.length);
    }
    std::unique_ptr<road::test::WatchedEngine> watchedEngine() const override {
        return std::make_unique<WatchedEngine>();
    }
    // One job on the road with `engine` behind the engine link.
    PdCode run(const ModelJobTest& t, const HTMW_INFO_EX& r, road::EngineInterface& engine,
               const fs::path& resources, uint64_t freeSpace) const override {
        genA::JobSetup setup;
        setup.makeLink = [&engine](const road::ResourceTemplate& templ) {
            return std::make_unique<genA::CMRHTLink>(engine, templ);
        };
        setup.freeSpace = [freeSpace](const fs::path&) {
            return std::optional<uint64_t>(freeSpace);
        };
        return genA::RunGenAJob(GenAModelOf(t), &r, resources, &setup);
    }
    // No decoding error, the record's resolutions, one page, each dot once at its place from the
    // page format's top margin and the record's left margin.
    void expectThePlanesOnThePage(const ModelJobTest& t, const std::vector<uint8_t>& bytes,
                                  const HTMW_INFO_EX& r,
                                  const road::test::WatchedEngine& engine) const override {
        const jobdecode::DecodedJob d = t.Decoded(bytes);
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
    // Its settings file, whose print-mode table reads.
    void expectItsResources(const fs::path& res) const override {
        std::vector<genA::PRINT_MODE> modes;
        EXPECT_EQ(genA::CreatePrintModeTable(res / "PrintSettings.ini", modes), pd::kPdOk);
    }
    // The older record version and a record without its chart; a medium without a print-mode
    // row, paper paths 0 and 4; modes of each dot mode and depth on the three paper paths.
    std::vector<HTMW_INFO_EX> entryRecords(const ModelJobTest& t) const override {
        std::vector<HTMW_INFO_EX> records = t.refusedRecords(t.record(2, 0, 720, 720, 1));
        for (const HTMW_INFO_EX& r : {t.record(99, 0, 720, 720, 1), t.record(2, 0, 720, 720, 0),
                                      t.record(2, 0, 720, 720, 4)}) {
            records.push_back(r);
        }
        for (const Mode m : kModesOfEachDotModeAndDepth) {
            for (const uint32_t path : {1u, 2u, 3u}) {
                records.push_back(t.record(m.media, m.ink, m.h, m.v, path));
            }
        }
        return records;
    }
    // The job with the bundle's engine link over the loaded bundle's resources; the medium
    // without a row is refused by the bundle's settings for want of a print-mode row, so they
    // were read.
    int32_t roadAnswer(const ModelJobTest& t, const HTMW_INFO_EX& r,
                       const fs::path& resources) const override {
        genA::JobSetup setup;
        setup.makeLink = genA::MakeEngineLink;
        const int32_t road =
            pd::ToJobResult(genA::RunGenAJob(GenAModelOf(t), &r, resources, &setup));
        if (r.media == 99) {
            EXPECT_EQ(road, kHTMWInvalid);
        }
        return road;
    }
    // The same job byte for byte: the bundle's own copy of the road and of the kernels (for
    // QM03HT the kernels built with the separation out of line) gives this process's dots.
    bool entryJobIsTheRoadsBytes() const override { return true; }
    // Every mode whose kernel module halftones, on the sheet feeder. The three models run one
    // code over one pack, and a mode has the same media ids on every model: their jobs of a mode
    // are one golden file (named by the calibration index after the model's digits), so QM02's
    // and QM03's jobs are QM01's.
    std::vector<GoldenJob> goldenJobs(const ModelJobTest& t) const override {
        std::vector<GoldenJob> jobs;
        for (const DefinitionMode& m : DefinitionModesOf(t.model())) {
            const HTMW_INFO_EX r = t.record(m, kSheetPath);
            if (ModuleBuilt(t.resources(), r)) {
                jobs.push_back({"gen-a/" + m.index.substr(2) + ".prn", r});
            }
        }
        return jobs;
    }
    // The first mode of the definition whose kernel module halftones, on the sheet feeder.
    HTMW_INFO_EX printingRecord(const ModelJobTest& t) const override {
        for (const DefinitionMode& m : DefinitionModesOf(t.model())) {
            const HTMW_INFO_EX r = t.record(m, kSheetPath);
            if (ModuleBuilt(t.resources(), r)) {
                return r;
            }
        }
        ADD_FAILURE() << "no mode of the definition prints";
        return t.record(2, 0, 720, 720, kSheetPath);
    }
    // The record's eight tables reach the ten planes by ink code: the engine's plane of that
    // code.
    int32_t planeOfRecordInk(int32_t code) const override {
        const std::vector<int32_t> codes = PlaneCodes();
        return int32_t(std::find(codes.begin(), codes.begin() + kPlanes, code) - codes.begin());
    }
    // The engine's plane of that ink, else (an ink the engine has no code for) the plane of its
    // place in the channels.
    int32_t planeOfChartInk(int32_t code, const std::vector<int32_t>& reads) const override {
        const std::vector<int32_t> codes = PlaneCodes();
        const auto own = std::find(codes.begin(), codes.begin() + kPlanes, code);
        return own != codes.begin() + kPlanes
                   ? int32_t(own - codes.begin())
                   : int32_t(std::find(reads.begin(), reads.end(), code) - reads.begin());
    }
    int32_t printerColour(int32_t plane) const override { return kTenInkColours[plane]; }
    // On the glossy 720 x 720 mode: the settings, a resource the colour management asks for (the
    // LUT-ID table; a halftone resource the engine does not get is its kStatusNothingDone:
    // kPdFailure) and one the halftone engine asks for (the 1 x 1 dither mask).
    std::vector<road::test::FailingStage> resourceStages(const ModelJobTest& t,
                                                         const fs::path& pack) const override {
        EXPECT_EQ(printingRecord(t).h_res, 720u);
        const std::string prefix = "HT/" + ResourcePrefix(GenAModelOf(t));
        const std::string lutId = prefix + "000.bin";
        const std::string mask1x1 = prefix + "701.bin";
        EXPECT_TRUE(fs::exists(t.resources() / lutId)) << lutId;
        EXPECT_TRUE(fs::exists(t.resources() / mask1x1)) << mask1x1;
        return {
            {"no settings", [pack](HTMW_INFO_EX&) { fs::remove(pack / "PrintSettings.ini"); },
             kPdMissingResource},
            {"no LUT-ID table", [pack, lutId](HTMW_INFO_EX&) { fs::remove(pack / lutId); },
             kPdFailure},
            {"no dither mask", [pack, mask1x1](HTMW_INFO_EX&) { fs::remove(pack / mask1x1); },
             kPdFailure},
        };
    }
};
const GenA kGenA;

// Generation A's own cases on the shared fixture.
class GenAModelsJobTest : public ModelJobTest {
protected:
    const genA::GenAModel& genAModel() const { return GenAModelOf(*this); }
};



// The chart the application hands the plug-in (the definition's "HTMWChartInks", else the
// model's inks) has the road's ten channels, channel p read into plane p: every plane whose
// ink (the engine's colour code of output type 16) the model has reads that ink's channel, each
// of the model's inks is read into exactly one plane, and a code the model lacks is a blank
// channel. The calibration record's tables go to the inks by the same codes, so the model's ink
// codes are the engine's.
TEST_P(GenAModelsJobTest, TheChartsChannelsAreTheRoadsTenPlanes) {
    const std::vector<int32_t> inks = DefinitionCodes(model(), "InkCode");
    std::vector<int32_t> reads = DefinitionCodes(model(), "HTMWChartInks");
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

// Every print mode of the definition on the sheet feeder, the manual feed and the roll: a mode
// whose kernel module halftones prints the chart, decoded as the printer reads it into the
// planes the engine handed on, each chart line once per 360 dpi of the vertical resolution; a
// mode whose module is not built yet (color_kernel_built) is refused at its first band with the
// engine's code mapped, no line handed to the writer, and leaves neither the job nor its staged
// file.
TEST_P(GenAModelsJobTest, EveryPrintModeOfTheDefinitionPrintsOrIsRefusedLeavingNoJob) {
    const std::vector<DefinitionMode> modes = DefinitionModesOf(model());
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
    std::cout << model() << ": " << printed.size() << " modes print, " << refused.size()
              << " wait for their kernel module:" << list << "\n";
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

    const auto models = genA::GenAModels();
    const genA::GenAModel& other = models[size_t(&genAModel() - models.data() + 1) % models.size()];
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
                 const std::string own = ResourcePrefix(genAModel());
                 ASSERT_TRUE(name.starts_with(own)) << name;
                 fs::rename(f.path(), res / "HT" / (ResourcePrefix(other) + name.substr(own.size())));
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
    const genA::GenAModel* model = genA::FindGenAModel(this->model());
    ASSERT_NE(model, nullptr);
    for (const Mode m : kModesOfEachDotModeAndDepth) {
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

INSTANTIATE_TEST_SUITE_P(GenA, ModelJobTest,
                         road::test::ModelCases(kGenA, {"QM01", "QM02", "QM03"}),
                         road::test::ModelCaseName);
INSTANTIATE_TEST_SUITE_P(GenA, GenAModelsJobTest,
                         road::test::ModelCases(kGenA, {"QM01", "QM02", "QM03"}),
                         road::test::ModelCaseName);
INSTANTIATE_TEST_SUITE_P(GenA, GenAQM03JobTest, road::test::ModelCases(kGenA, {"QM03"}),
                         road::test::ModelCaseName);

} // namespace
} // namespace hl
