// The QM17HT bundle of the application tree on the cases every generation's models share
// (ModelJobTest.cpp: loading with its print settings, halftone set, microweave set and
// nozzle-check pattern; the entry against the generation-E job road; golden jobs; calibration
// records; colour-identification data; each ink channel alone; failing stages), and generation
// E's own: its resources are the pack as the generator writes it; every print mode of the
// definition, on each of its paper paths and super mode included, prints, decoded as the printer
// reads it into the planes the library handed to the writer; a mode the job controller cannot
// serve is refused before anything is written; split bands and long jobs are the same at every
// thread count.
#include "gen-e/job/CHTMW.h"

#include "gen-e/engine/ImagingEngine.h"

#include "CalibrationRecords.h"
#include "ChartJobFixture.h"
#include "ChartTiff.h"
#include "HalftoneThreads.h"
#include "JobPlanes.h"
#include "ModelDefinitions.h"
#include "htgen/QM17BundleSet.h"
#include "htgen/QM17HalftoneSet.h"
#include "jobdecode/JobDecoder.h"
#include "mwgen/QM17Weaves.h"
#include "ModelJobTest.h"
#include "road/CCreatePrnIrac.h"
#include "road/JobRequest.h"
#include "support/Golden.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>

namespace hl {
namespace {

namespace fs = std::filesystem;
using pd::PdCode;
using enum pd::PdCode;

constexpr uint32_t kPlanes = 8;
constexpr uint32_t kSheetPath = 1;
using test::kRollPath;

// One print mode of the definition on one of its paper paths, as the application's record
// carries it: the sheet id on path 1, the roll id on path 3.
struct PrintJob {
    test::DefinitionMode mode;
    uint32_t path;
    uint32_t media() const { return path == kRollPath ? mode.roll : mode.media; }
    std::string name() const { return mode.index + (path == kRollPath ? " roll" : " sheet"); }
};

// Every [CalibIndex] row of the definition on each of its paper paths.
std::vector<PrintJob> DefinitionJobs() {
    std::vector<PrintJob> jobs;
    for (const test::DefinitionMode& m : test::DefinitionModesOf("QM17")) {
        for (const uint32_t path : test::PaperPathsOf("QM17")) {
            jobs.push_back({m, path});
        }
    }
    return jobs;
}

using road::test::GoldenJob;
using road::test::ModelInkJobTest;
using road::test::ModelJobTest;
using road::test::NamedChart;

// The generation-E library with what it did kept.
using WatchedLibrary = road::test::WatchedEngineOf<genE::ImagingEngine, kPlanes>;

// The bundle's print-mode row of a record, as the job controller picks it from `resources`.
std::optional<genE::PRINT_MODE> RowOf(const fs::path& resources, const HTMW_INFO_EX& r) {
    std::vector<genE::PRINT_MODE> table;
    road::JobRequest request;
    if (genE::CreatePrintModeTable(resources / genE::kPrintSettingsName, table) != kPdOk ||
        road::ParseJobRequest(r, request) != kPdOk) {
        return std::nullopt;
    }
    return genE::FindPrintMode(table, request);
}

// The golden file of a print job: its calibration index and paper path.
std::string GoldenName(const PrintJob& j) {
    return "gen-e/" + j.mode.index + (j.path == kRollPath ? "-roll" : "-sheet") + ".prn";
}

// Generation E's model on the shared cases: every print mode of the definition on each paper
// path prints, at the writer's dummy rasters below the page's top.
class GenE final : public road::test::ModelGeneration {
public:
    std::string name() const override { return "gene"; }
    uint32_t planes() const override { return kPlanes; }
    std::unique_ptr<road::test::WatchedEngine> watchedEngine() const override {
        return std::make_unique<WatchedLibrary>();
    }
    // One job on the road with the case's fixed clock.
    PdCode run(const ModelJobTest& t, const HTMW_INFO_EX& r, road::EngineInterface& library,
               const fs::path& resources, uint64_t freeSpace) const override {
        return genE::RunGenEJob(
            &r, library, road::test::FixedJobSetup<genE::JobSetup>(t, resources, freeSpace));
    }
    // No decoding error, the record's resolutions, one page, and each dot the library handed on
    // once at its place: below the page format's top margin by the writer's top dummy rasters
    // and the weave's first line, and from the record's left margin.
    void expectThePlanesOnThePage(const ModelJobTest& t, const std::vector<uint8_t>& bytes,
                                  const HTMW_INFO_EX& r,
                                  const road::test::WatchedEngine& library) const override {
        jobdecode::DecodedJob d = t.Decoded(bytes);
        ModelJobTest::ExpectTheRecordsResolutionsOnOnePage(d, r);
        ASSERT_FALSE(library.planes.lines.empty());
        const std::optional<genE::PRINT_MODE> row = RowOf(t.resources(), r);
        ASSERT_TRUE(row.has_value());
        const res::QM17WeaveMode* weave = nullptr;
        for (const res::QM17WeaveMode& w : res::QM17WeaveModes()) {
            if (w.key == uint8_t(row->rcgModeKey)) {
                weave = &w;
            }
        }
        ASSERT_NE(weave, nullptr) << "no weave of key " << int(row->rcgModeKey);
        EXPECT_EQ(weave->hRes, int16_t(r.h_res));
        EXPECT_EQ(weave->vRes, int16_t(r.v_res));
        const int32_t below = res::QM17WeaveUnit(*weave).weave_modes[0].position_base;
        hl::test::ExpectPlanesOnThePage(d, library.planes, row->bitMode,
                                        int32_t(float(r.h_res * r.left_margin) / 25.4f),
                                        hl::test::kEightInkColours,
                                        road::DummyRasters(r.v_res)[0] + below);
    }
    // Print settings, the halftone set, the microweave set, the nozzle-check pattern.
    void expectItsResources(const fs::path& res) const override {
        for (const char* file :
             {"PrintSettings.ini", "HT/Rufe000.bin", "MW/Ruf100.bin", "NozzlePattern.prn"}) {
            EXPECT_TRUE(fs::is_regular_file(res / file)) << file;
        }
    }
    // An older record version, a record without its chart, one of 2880 x 720 and every print
    // mode of the definition on each paper path.
    std::vector<HTMW_INFO_EX> entryRecords(const ModelJobTest& t) const override {
        std::vector<HTMW_INFO_EX> records =
            t.refusedRecords(t.record(2, 0, 1440, 720, kSheetPath));
        records.push_back(t.record(2, 0, 2880, 720, kSheetPath));
        for (const PrintJob& m : DefinitionJobs()) {
            records.push_back(t.record(m.mode, m.path));
        }
        return records;
    }
    // What the road refuses, it refuses with kHTMWInvalid before anything is written.
    int32_t roadAnswer(const ModelJobTest& t, const HTMW_INFO_EX& r,
                       const fs::path& resources) const override {
        const int32_t road = ModelGeneration::roadAnswer(t, r, resources);
        if (road != kHTMWOK) {
            EXPECT_EQ(road, kHTMWInvalid);
        }
        return road;
    }
    // Every print mode of the definition on each paper path.
    std::vector<GoldenJob> goldenJobs(const ModelJobTest& t) const override {
        std::vector<GoldenJob> jobs;
        for (const PrintJob& m : DefinitionJobs()) {
            jobs.push_back({GoldenName(m), t.record(m.mode, m.path)});
        }
        return jobs;
    }
    HTMW_INFO_EX printingRecord(const ModelJobTest& t) const override {
        return t.record(2, 0, 1440, 720, kSheetPath);
    }
    // At each resolution of the job-size table that prints a page of its own.
    std::vector<HTMW_INFO_EX> fullDiskRecords(const ModelJobTest& t) const override {
        return {t.record(2, 0, 1440, 720, kSheetPath), t.record(2, 0, 2880, 1440, kSheetPath)};
    }
    bool ignoresOtherRecordVersions() const override { return true; }
    // The record's ink order is the job's plane order.
    int32_t planeOfRecordInk(int32_t code) const override {
        const auto* at = std::find(std::begin(hl::test::kRecordInkCodes),
                                   std::end(hl::test::kRecordInkCodes), code);
        return int32_t(at - std::begin(hl::test::kRecordInkCodes));
    }
    // The plug-in's channel of the ink: the chart's channel c is the job's plane c.
    int32_t planeOfChartInk(int32_t code, const std::vector<int32_t>& reads) const override {
        return int32_t(std::find(reads.begin(), reads.end(), code) - reads.begin());
    }
    // The print settings, a halftone resource (one the library does not get is one of its
    // positive codes) and the microweave set.
    std::vector<road::test::FailingStage> resourceStages(const ModelJobTest&,
                                                         const fs::path& pack) const override {
        return {
            {"no print settings",
             [pack](HTMW_INFO_EX&) { fs::remove(pack / genE::kPrintSettingsName); },
             kPdMissingResource},
            {"no print-mode resource",
             [pack](HTMW_INFO_EX&) { fs::remove(pack / "HT/Rufe000.bin"); }, kPdFailure},
            {"no microweave directory",
             [pack](HTMW_INFO_EX&) { fs::remove(pack / "MW/Ruf100.bin"); }, kPdMissingResource},
        };
    }
    // Each resolution of the glossy paper.
    std::vector<HTMW_INFO_EX> inkChannelRecords(const ModelJobTest& t) const override {
        std::vector<HTMW_INFO_EX> records;
        for (const PrintJob& m : DefinitionJobs()) {
            if (m.media() == 2) {
                records.push_back(t.record(m.mode, m.path));
            }
        }
        return records;
    }
    // Eight inks x the pack's dot sizes, nominal kQM17NominalId.
    ColourIds colourIds() const override {
        return {uint8_t(res::kQM17NominalId), uint8_t(2 * res::kQM17NominalId),
                uint8_t(res::kQM17NominalId / 2)};
    }
    size_t colourIdValues() const override {
        return res::kQM17PlaneCodes.size() * res::kQM17IdDotSizes;
    }
    // The golden jobs' chart.
    std::vector<NamedChart> colourIdCharts() const override {
        hl::test::ChartForm form;
        form.width = ModelJobTest::kGoldenWidth;
        form.length = ModelJobTest::kGoldenLength;
        return {{"the golden chart", form, hl::test::PatchesAndRamp(form.width, form.length)}};
    }
};
const GenE kGenE;

// Generation E's own cases on the shared fixture.
class GenEModelsJobTest : public ModelJobTest {
protected:
    using ModelJobTest::record;
    HTMW_INFO_EX record(const PrintJob& j) const { return record(j.mode, j.path); }
    std::optional<genE::PRINT_MODE> rowOf(const HTMW_INFO_EX& r) const {
        return RowOf(resources(), r);
    }
    // A copy of the bundle's resources in `folder`.
    void copyResources(const fs::path& folder) const {
        fs::remove_all(folder);
        fs::copy(resources(), folder, fs::copy_options::recursive);
    }
};
// The bundle holds the pack as the generator writes it.
TEST_P(GenEModelsJobTest, TheBundlesResourcesAreThePack) {
    for (const res::PackFile& f : res::QM17BundleFiles()) {
        EXPECT_EQ(hl::test::ReadFileBytes(resources() / f.path), f.bytes) << f.path;
    }
}

// Every print mode of the definition on each of its paper paths prints, decoded into the planes
// the library made. A super mode (option flag 0x20) takes the row of the super-mode weave, the
// same mode without the flag the row of the plain 1440 x 720 weave.
TEST_P(GenEModelsJobTest, EveryPrintModeOfTheDefinitionPrints) {
    const std::vector<PrintJob> jobs = DefinitionJobs();
    ASSERT_EQ(jobs.size(), 2 * 22u);
    std::set<std::string> printed;
    int32_t supers = 0;
    for (const PrintJob& m : jobs) {
        SCOPED_TRACE(m.name());
        fs::remove(job());
        const HTMW_INFO_EX r = record(m);
        WatchedLibrary library;
        ASSERT_EQ(run(r, library), kPdOk);
        printed.insert(m.name());
        const std::vector<uint8_t> bytes = hl::test::ReadFileBytes(job());
        expectThePlanesOnThePage(bytes, r, library);
        EXPECT_EQ(library.planes.lines.size(), size_t(kChartLength) * (r.v_res / 360));
        EXPECT_GT(hl::test::InkedPlanes(library.planes), 0);
        if (m.mode.super) {
            ++supers;
            HTMW_INFO_EX plain = r;
            plain.extension_param &= ~kHTMWSuperMode;
            EXPECT_EQ(rowOf(r)->rcgModeKey, res::kQM17WeaveSuper);
            EXPECT_EQ(rowOf(plain)->rcgModeKey, res::kQM17Weave1440);
        }
    }
    EXPECT_EQ(printed.size(), jobs.size());
    EXPECT_EQ(supers, 2 * 3);
}

// What the job controller cannot serve is refused with its code before a job file is made:
// a pair of resolutions outside its size table (2880 x 720), a medium, black ink or resolution
// without a print-mode row (kPdInvalid, before the library is set up), and a row of colour mode
// 7, whose monochrome-photo path the library refuses without a tone record (its code arrives as
// kPdFailure).
TEST_P(GenEModelsJobTest, AModeTheControllerCannotServeIsRefusedBeforeAnythingIsWritten) {
    hl::test::ScratchDir pack("hl-gene-pack");
    const fs::path mono = pack / "Mono";
    copyResources(mono);
    {
        // Every print-mode row with colour mode 7 (its seventh number).
        std::ifstream in(resources() / genE::kPrintSettingsName, std::ios::binary);
        std::string changed;
        int32_t rows = 0;
        bool printMode = false;
        for (std::string line; std::getline(in, line);) {
            if (line.starts_with("[")) {
                printMode = line.starts_with("[PrintMode]");
            } else if (printMode && line.starts_with("Table")) {
                size_t at = line.find('=');
                for (int32_t comma = 0; comma < 6 && at != std::string::npos; ++comma) {
                    at = line.find(',', at + 1);
                }
                ASSERT_NE(at, std::string::npos) << line;
                const size_t end = line.find(',', at + 1);
                line.replace(at + 1, end - at - 1, "7");
                ++rows;
            }
            changed += line + "\n";
        }
        ASSERT_GT(rows, 0);
        hl::test::WriteFileText(mono / genE::kPrintSettingsName, changed);
    }
    struct Case {
        const char* what;
        uint32_t media, ink, h, v, path;
        PdCode code;
        bool librarySetUp = false;
        fs::path folder = {};
    };
    const Case cases[] = {
        {"2880 x 720, outside the size table", 2, 0, 2880, 720, kSheetPath, kPdInvalid},
        {"720 x 1440, which no row has", 2, 0, 720, 1440, kSheetPath, kPdInvalid},
        {"matte black on a photo-black medium", 2, 1, 1440, 720, kSheetPath, kPdInvalid},
        {"a medium without rows", 99, 0, 1440, 720, kSheetPath, kPdInvalid},
        {"a sheet id on the roll path", 2, 0, 1440, 720, kRollPath, kPdInvalid},
        {"colour mode 7", 2, 0, 1440, 720, kSheetPath, kPdFailure, true, mono},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(job());
        WatchedLibrary library;
        const PdCode code = run(record(c.media, c.ink, c.h, c.v, c.path), library, c.folder);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(library.inits > 0, c.librarySetUp);
        EXPECT_TRUE(library.planes.lines.empty());
        EXPECT_TRUE(noJobFiles());
    }
}


// Over the library's own split bands (each band's ink planes on the road's workers) every print
// mode's job is its golden job at every thread count, in line included.
TEST_P(GenEModelsJobTest, SplitBandsGiveTheGoldenJobOfEveryPrintModeAtEveryThreadCount) {
    writeGoldenChart();
    const std::vector<PrintJob> jobs = DefinitionJobs();
    ASSERT_FALSE(jobs.empty());
    for (const PrintJob& m : jobs) {
        SCOPED_TRACE(m.name());
        hl::test::AtEveryHalftoneThreadCount([&] {
            fs::remove(job());
            genE::ImagingEngine engine;
            ASSERT_EQ(run(record(m), engine), kPdOk);
            hl::test::ExpectMatchesGolden("gen-e/" + m.mode.index +
                                              (m.path == kRollPath ? "-roll" : "-sheet") + ".prn",
                                          hl::test::ReadFileBytes(job()));
        });
    }
}

// A chart long enough for many groups of bands in flight gives the in-line job at every thread
// count over the library's split bands, and again a second time, in a mode of each resolution.
TEST_P(GenEModelsJobTest, ALongJobIsTheSameOnEveryThreadCount) {
    const std::vector<PrintJob> jobs = DefinitionJobs();
    hl::test::ChartForm form;
    form.width = 96;
    form.length = 300;
    std::vector<uint8_t> pixels(size_t(form.width) * form.length * form.samples);
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = uint8_t((i * 37 + (i / 800) * 11) & 0xFF);
    }
    ASSERT_TRUE(hl::test::WriteChart(chart(), form, pixels));
    std::map<uint32_t, PrintJob> byResolution;
    for (const PrintJob& m : jobs) {
        if (m.path == kSheetPath && !m.mode.super) {
            byResolution.emplace(m.mode.h * 10000 + m.mode.v, m);
        }
    }
    ASSERT_EQ(byResolution.size(), 3u);
    for (const auto& byRes : byResolution) {
        const PrintJob& m = byRes.second; // a lambda cannot capture a structured binding
        SCOPED_TRACE(m.name());
        auto runJob = [&] {
            fs::remove(job());
            genE::ImagingEngine engine;
            EXPECT_EQ(run(record(m), engine), kPdOk);
            return hl::test::ReadFileBytes(job());
        };
        const std::vector<uint8_t> inLine = hl::test::ExpectTheSameJobAtEveryThreadCount(runJob);
        EXPECT_TRUE(runJob() == inLine) << "a second job at the default cap differs";
    }
}







INSTANTIATE_TEST_SUITE_P(GenE, ModelJobTest, road::test::ModelCases(kGenE, {"QM17"}),
                         road::test::ModelCaseName);
INSTANTIATE_TEST_SUITE_P(GenE, ModelInkJobTest, road::test::ModelCases(kGenE, {"QM17"}),
                         road::test::ModelCaseName);
INSTANTIATE_TEST_SUITE_P(GenE, GenEModelsJobTest, road::test::ModelCases(kGenE, {"QM17"}),
                         road::test::ModelCaseName);

} // namespace
} // namespace hl
