// The QM17HT bundle of the application tree: it loads with its principal class and its own
// Resources/ (print settings, the halftone set, the microweave set, the nozzle-check pattern, as
// the generator writes them), and its entry answers what the generation-E job road answers over
// the same resources. Every
// print mode of the definition, on each of its paper paths and super mode included, prints,
// decoded as the printer reads it into the planes the library handed to the writer; a mode the
// job controller cannot serve is refused before anything is written; the jobs are golden; a
// calibration record and colour-identification data change the dots as their tables say; a job
// failing at any stage leaves no job file.
#include "gen-e/job/CHTMW.h"

#include "gen-e/engine/ImagingEngine.h"
#include "interfaces/CalibRecordLayout.h"

#include "CalibrationRecords.h"
#include "ChartJobFixture.h"
#include "ChartTiff.h"
#include "HalftoneThreads.h"
#include "JobPlanes.h"
#include "ModelDefinitions.h"
#include "foundation/ByteOrder.h"
#include "foundation/Clock.h"
#include "htgen/QM17BundleSet.h"
#include "htgen/QM17HalftoneSet.h"
#include "jobdecode/JobDecoder.h"
#include "mwgen/QM17Weaves.h"
#include "plugins/PlugInLoader.h"
#include "roadtest/ModelJobFixture.h"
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

// The generation-E library with what it did kept.
using WatchedLibrary = road::test::WatchedEngineOf<genE::ImagingEngine, kPlanes>;

int64_t AllDots(const WatchedLibrary& library) {
    int64_t n = 0;
    for (size_t p = 0; p < kPlanes; ++p) {
        n += hl::test::DotsOfPlane(library.planes, p);
    }
    return n;
}

using ModelFixture = road::test::ModelJobFixture<::testing::Test>;

class GenEModelsJobTest : public ModelFixture {
protected:
    GenEModelsJobTest() : ModelFixture("hl-gene-models") {}
    static fs::path bundle() { return fs::path(HL_TREE_DIR) / "PlugIns/HTMW/QM17HT.bundle"; }
    static fs::path resources() { return bundle() / "Resources"; }

    using ModelFixture::record;
    HTMW_INFO_EX record(const PrintJob& j) const {
        HTMW_INFO_EX r = record(j.media(), j.mode.ink, j.mode.h, j.mode.v, j.path);
        r.extension_param |= j.mode.super ? kHTMWSuperMode : 0;
        return r;
    }
    // One job on the road over `resources` (the bundle's when empty) with a fixed clock.
    PdCode run(const HTMW_INFO_EX& r, road::EngineInterface& library, const fs::path& resources = {},
               uint64_t freeSpace = uint64_t(1) << 40) const {
        genE::JobSetup setup;
        setup.resourceFolder = resources.empty() ? this->resources() : resources;
        setup.clock = &m_clock;
        setup.freeSpace = [freeSpace](const fs::path&) {
            return std::optional<uint64_t>(freeSpace);
        };
        return genE::RunGenEJob(&r, library, setup);
    }
    // The bundle's print-mode row of a record, as the job controller picks it.
    static std::optional<genE::PRINT_MODE> RowOf(const HTMW_INFO_EX& r) {
        std::vector<genE::PRINT_MODE> table;
        road::JobRequest request;
        if (genE::CreatePrintModeTable(resources() / genE::kPrintSettingsName, table) != kPdOk ||
            road::ParseJobRequest(r, request) != kPdOk) {
            return std::nullopt;
        }
        return genE::FindPrintMode(table, request);
    }
    // Decodes the job as the printer reads it: no error, the record's resolutions, one page,
    // and each dot the library handed on once at its place: below the page format's top margin
    // by the writer's top dummy rasters and the weave's first line, and from the record's left
    // margin.
    void expectThePlanesOnThePage(const std::vector<uint8_t>& bytes, const HTMW_INFO_EX& r,
                                  const WatchedLibrary& library) const {
        jobdecode::DecodedJob d = Decoded(bytes);
        ExpectTheRecordsResolutionsOnOnePage(d, r);
        ASSERT_FALSE(library.planes.lines.empty());
        const std::optional<genE::PRINT_MODE> row = RowOf(r);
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
    // A copy of the bundle's resources in `folder`.
    static void CopyResources(const fs::path& folder) {
        fs::remove_all(folder);
        fs::copy(resources(), folder, fs::copy_options::recursive);
    }
};

TEST_F(GenEModelsJobTest, TheBundleLoadsWithItsPrincipalClassAndResources) {
    const PlugInLoadResult loaded = LoadPlugInBundle(bundle());
    ASSERT_EQ(loaded.status, PlugInLoadStatus::Loaded) << loaded.message;
    EXPECT_EQ(loaded.plugIn->Name(), "QM17HT");
    EXPECT_EQ(loaded.plugIn->ClassName(), "QM17HTObject");
    const fs::path res = loaded.plugIn->ResourcesPath();
    for (const char* file :
         {"PrintSettings.ini", "HT/Rufe000.bin", "MW/Ruf100.bin", "NozzlePattern.prn"}) {
        EXPECT_TRUE(fs::is_regular_file(res / file)) << file;
    }
    const std::unique_ptr<HTMWProtocol> entry(CreateInstance<HTMWProtocol>(*loaded.plugIn));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->InitHTMW(nullptr, bundle().c_str()), kHTMWOK);
}

// The bundle holds the pack as the generator writes it.
TEST_F(GenEModelsJobTest, TheBundlesResourcesAreThePack) {
    for (const res::PackFile& f : res::QM17BundleFiles()) {
        EXPECT_EQ(hl::test::ReadFileBytes(resources() / f.path), f.bytes) << f.path;
    }
}

// Every print mode of the definition on each of its paper paths prints, decoded into the planes
// the library made. A super mode (option flag 0x20) takes the row of the super-mode weave, the
// same mode without the flag the row of the plain 1440 x 720 weave.
TEST_F(GenEModelsJobTest, EveryPrintModeOfTheDefinitionPrints) {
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
            EXPECT_EQ(RowOf(r)->rcgModeKey, res::kQM17WeaveSuper);
            EXPECT_EQ(RowOf(plain)->rcgModeKey, res::kQM17Weave1440);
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
TEST_F(GenEModelsJobTest, AModeTheControllerCannotServeIsRefusedBeforeAnythingIsWritten) {
    hl::test::ScratchDir pack("hl-gene-pack");
    const fs::path mono = pack / "Mono";
    CopyResources(mono);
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

// Every print mode of the definition on each paper path, with a chart of each channel alone and
// all together: the job byte for byte against its golden file, decoded into the planes the
// library handed on, every plane inked.
TEST_F(GenEModelsJobTest, GoldenJobOfEveryPrintMode) {
    writeGoldenChart();
    const std::vector<PrintJob> jobs = DefinitionJobs();
    ASSERT_FALSE(jobs.empty());
    for (const PrintJob& m : jobs) {
        SCOPED_TRACE(m.name());
        const HTMW_INFO_EX r = record(m);
        fs::remove(job());
        WatchedLibrary library;
        ASSERT_EQ(run(r, library), kPdOk);
        const std::vector<uint8_t> bytes = hl::test::ReadFileBytes(job());
        hl::test::ExpectMatchesGolden(
            "gen-e/" + m.mode.index + (m.path == kRollPath ? "-roll" : "-sheet") + ".prn", bytes);
        expectThePlanesOnThePage(bytes, r, library);
        EXPECT_EQ(hl::test::InkedPlanes(library.planes), int32_t(kPlanes));
    }
}

// Over the library's own split bands (each band's ink planes on the road's workers) every print
// mode's job is its golden job at every thread count, in line included.
TEST_F(GenEModelsJobTest, SplitBandsGiveTheGoldenJobOfEveryPrintModeAtEveryThreadCount) {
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
TEST_F(GenEModelsJobTest, ALongJobIsTheSameOnEveryThreadCount) {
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

// The loaded bundle's entry gives what the road gives for the same record over the bundle's own
// resources: the same result, and for a job the same planes (the entry's TI record carries the
// time of its run), on every print mode of the definition and paper path; an older record
// version, a record without its chart, one of 2880 x 720 and a null record are refused with
// kHTMWInvalid before anything is written.
TEST_F(GenEModelsJobTest, TheBundlesEntryAnswersAsTheRoad) {
    const PlugInLoadResult loaded = LoadPlugInBundle(bundle());
    ASSERT_EQ(loaded.status, PlugInLoadStatus::Loaded) << loaded.message;
    EXPECT_EQ(loaded.plugIn->ClassName(), "QM17HTObject");
    const std::unique_ptr<HTMWProtocol> entry(CreateInstance<HTMWProtocol>(*loaded.plugIn));
    ASSERT_NE(entry, nullptr);
    std::vector<HTMW_INFO_EX> records = refusedRecords(record(2, 0, 1440, 720, kSheetPath));
    records.push_back(record(2, 0, 2880, 720, kSheetPath));
    for (const PrintJob& m : DefinitionJobs()) {
        records.push_back(record(m));
    }
    expectTheEntryAnswersAsTheRoad(
        *entry, records,
        [&](const HTMW_INFO_EX& r) {
            WatchedLibrary library;
            const int32_t road = pd::ToJobResult(run(r, library));
            if (road != kHTMWOK) {
                EXPECT_EQ(road, kHTMWInvalid);
            }
            return road;
        },
        ExpectThePlanesOf);
}

// A chart of one ink channel alone (channel c carries the definition's chart ink c: C, M, Y, K,
// light cyan, light magenta, light black, light-light black) prints, decoded as the printer
// reads it, with that ink's printer colour alone, at each resolution of the glossy paper.
TEST_F(GenEModelsJobTest, EachInkChannelOfTheChartPrintsWithItsInkAlone) {
    hl::test::ChartForm form;
    form.width = 8;
    form.length = 4;
    for (const PrintJob& m : DefinitionJobs()) {
        if (m.media() != 2) {
            continue;
        }
        for (uint32_t c = 0; c < kPlanes; ++c) {
            SCOPED_TRACE(m.name() + " channel " + std::to_string(c));
            std::vector<uint8_t> pixels(size_t(form.width) * form.length * kPlanes);
            for (size_t i = 0; i < pixels.size(); ++i) {
                const uint8_t ink = i % kPlanes == c ? 200 : 0;
                // Channels 4 to 7 are extra samples holding the complement.
                pixels[i] = i % kPlanes < 4 ? ink : uint8_t(255 - ink);
            }
            ASSERT_TRUE(hl::test::WriteChart(chart(), form, pixels));
            fs::remove(job());
            WatchedLibrary library;
            ASSERT_EQ(run(record(m), library), kPdOk);
            const std::map<int32_t, int64_t> dots =
                hl::test::DotsByColour(jobdecode::DecodeJob(hl::test::ReadFileBytes(job())));
            for (const auto& [colour, count] : dots) {
                EXPECT_EQ(count > 0, colour == hl::test::kEightInkColours[c]) << colour;
            }
            EXPECT_TRUE(dots.contains(hl::test::kEightInkColours[c]));
        }
    }
}

// A calibration record made by the application's record codec (option flag 0x08, option tag
// 560) is composed into each colour's dot-size index table: a record of identity tables (each
// level to level x 16) changes nothing; a record that lightens cyan takes cyan dots away (all of
// them when it maps every level to 0, which picks index 0, no dot) and leaves the other inks as
// they were; each of the record's eight tables reaches the plane of its ink code alone (the
// record's ink order is the job's plane order).
TEST_F(GenEModelsJobTest, CalibrationRecordChangesTheDotsOfItsInks) {
    writeGoldenChart();
    const HTMW_INFO_EX base = record(2, 0, 1440, 720, kSheetPath);
    WatchedLibrary plainRun;
    ASSERT_EQ(run(base, plainRun), kPdOk);
    const std::vector<uint8_t> plain = hl::test::ReadFileBytes(job());
    std::optional<WatchedLibrary> library;
    auto runWith = [&](const std::vector<uint8_t>& data) {
        const fs::path file = m_dir / "dat00001.clb";
        hl::test::WriteFileBytes(file, data);
        HTMW_INFO_EX r = base;
        r.extension_param |= kHTMWCalibRecordPath;
        std::strcpy(r.data_path, file.c_str());
        library.emplace();
        fs::remove(job());
        return run(r, *library);
    };
    const std::vector<std::array<uint16_t, 256>> identity(8, hl::test::Scaled(1.0));
    ASSERT_EQ(runWith(hl::test::CalibrationRecord(identity)), kPdOk);
    EXPECT_EQ(hl::test::ReadFileBytes(job()), plain);
    EXPECT_EQ(library->planes.lines, plainRun.planes.lines);
    {
        // A record of another version is ignored: the job prints as without one.
        std::vector<std::array<uint16_t, 256>> tables = identity;
        tables[0] = hl::test::Scaled(0.0);
        std::vector<uint8_t> v300 = hl::test::CalibrationRecord(tables);
        hl::StoreLE32(v300.data() + hl::calibrecord::kVersion, 300);
        ASSERT_EQ(runWith(v300), kPdOk);
        EXPECT_EQ(hl::test::ReadFileBytes(job()), plain);
        EXPECT_EQ(library->planes.lines, plainRun.planes.lines);
    }
    hl::test::ExpectCyanRecordsLightenOnlyCyan(
        [&](const std::vector<uint8_t>& data) { return runWith(data) == kPdOk; },
        [&](int32_t p) { return hl::test::DotsOfPlane(plainRun.planes, size_t(p)); },
        [&](int32_t p) { return hl::test::DotsOfPlane(library->planes, size_t(p)); });
    for (size_t i = 0; i < std::size(hl::test::kRecordInkCodes); ++i) {
        SCOPED_TRACE("ink " + std::to_string(hl::test::kRecordInkCodes[i]));
        std::vector<std::array<uint16_t, 256>> tables = identity;
        tables[i] = hl::test::Scaled(0.5);
        ASSERT_EQ(runWith(hl::test::CalibrationRecord(tables)), kPdOk);
        hl::test::ExpectOnlyPlaneLightened(
            0.5, int32_t(i), int32_t(kPlanes),
            [&](int32_t p) { return hl::test::DotsOfPlane(plainRun.planes, size_t(p)); },
            [&](int32_t p) { return hl::test::DotsOfPlane(library->planes, size_t(p)); });
    }
}

// Colour-identification data (option flag 0x10, option tag 514): byte 1 the value count plus 1,
// the values from byte 3, eight inks x the pack's dot sizes. Every value at the nominal ID (rate
// 1.0 at every size) and every value 0 (nothing to correct) leave the job as it is; IDs above
// the nominal one and IDs below it move the dots, the two ways apart.
TEST_F(GenEModelsJobTest, ColourIdentificationDataChangeTheDotSizes) {
    writeGoldenChart();
    const HTMW_INFO_EX base = record(2, 0, 1440, 720, kSheetPath);
    WatchedLibrary plainRun;
    ASSERT_EQ(run(base, plainRun), kPdOk);
    const std::vector<uint8_t> plain = hl::test::ReadFileBytes(job());
    auto runWith = [&](uint8_t id, WatchedLibrary& library) {
        const size_t values = res::kQM17PlaneCodes.size() * res::kQM17IdDotSizes;
        std::vector<uint8_t> data(3 + values, id);
        data[0] = 0;
        data[1] = uint8_t(values + 1);
        data[2] = 0;
        const fs::path file = m_dir / "colorid.dat";
        hl::test::WriteFileBytes(file, data);
        HTMW_INFO_EX r = base;
        r.extension_param |= kHTMWColorIDPath;
        std::strcpy(r.data_path, file.c_str());
        fs::remove(job());
        return run(r, library);
    };
    for (const uint8_t id : {uint8_t(res::kQM17NominalId), uint8_t(0)}) {
        SCOPED_TRACE(int(id));
        WatchedLibrary library;
        ASSERT_EQ(runWith(id, library), kPdOk);
        EXPECT_EQ(hl::test::ReadFileBytes(job()), plain);
    }
    WatchedLibrary above, below;
    ASSERT_EQ(runWith(uint8_t(2 * res::kQM17NominalId), above), kPdOk);
    ASSERT_EQ(runWith(uint8_t(res::kQM17NominalId / 2), below), kPdOk);
    const int64_t nominal = AllDots(plainRun);
    EXPECT_NE(AllDots(above), nominal);
    EXPECT_NE(AllDots(below), nominal);
    EXPECT_LT((AllDots(above) - nominal) * (AllDots(below) - nominal), 0);
}

// A failure at any stage of the job answers its code and leaves no job file: the chart, the
// print settings, a halftone resource, the microweave set, the chart's last lines (read during
// the raster) and too little space on the volume.
TEST_F(GenEModelsJobTest, FailingStagesLeaveNoJobFile) {
    const fs::path cut = writeGoldenChartAndItsCut();
    hl::test::ScratchDir pack("hl-gene-pack");
    const std::vector<FailingStage> stages = failingStages(
        {
            {"no print settings",
             [&](HTMW_INFO_EX&) { fs::remove(pack.path() / genE::kPrintSettingsName); },
             kPdMissingResource},
            // A halftone resource the library does not get is one of its positive codes.
            {"no print-mode resource",
             [&](HTMW_INFO_EX&) { fs::remove(pack.path() / "HT/Rufe000.bin"); }, kPdFailure},
            {"no microweave directory",
             [&](HTMW_INFO_EX&) { fs::remove(pack.path() / "MW/Ruf100.bin"); }, kPdMissingResource},
        },
        cut);
    expectFailingStages(stages, resources(), pack.path(), record(2, 0, 1440, 720, kSheetPath),
                        [&](const HTMW_INFO_EX& r, const fs::path& res, uint64_t freeSpace) {
                            WatchedLibrary library;
                            return run(r, library, res, freeSpace);
                        });
}

// A disk that fills while the generator writes the page's last passes fails the job as a failed
// write and leaves no job file; the same job without the limit is complete.
TEST_F(GenEModelsJobTest, FullDiskAtTheLastPassesFailsTheJob) {
    writeGoldenChart();
    for (const auto& [h, v] : {std::pair{1440u, 720u}, {2880u, 1440u}}) {
        SCOPED_TRACE(std::to_string(h) + "x" + std::to_string(v));
        const HTMW_INFO_EX r = record(2, 0, h, v, kSheetPath);
        fs::remove(job());
        expectAFullDiskInTheLastLineToFail([&] {
            WatchedLibrary library;
            return run(r, library);
        });
    }
}

} // namespace
} // namespace hl
