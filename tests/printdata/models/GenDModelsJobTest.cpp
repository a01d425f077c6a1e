// The QM15HT and QM16HT bundles of the application tree: each loads with its principal class and
// its own Resources/ (the halftone set of both black inks, the microweave set, the nozzle-check
// pattern), and its entry answers what the generation-D job road answers over the same
// resources. Every print mode of each definition, on each of its paper sources, prints,
// decoded as the printer reads it into the planes the real engine handed to the writer; a mode
// outside the compiled print-mode table is refused before anything is made or written; every
// row of that table prints over the bundle's resources; the jobs are golden; a calibration record
// changes the dots as its tables say; a job failing at any stage leaves no job file.
#include "gen-d/job/CHTMW.h"

#include "gen-d/engine/ImagingEngine.h"

#include "CalibrationRecords.h"
#include "ChartJobFixture.h"
#include "ChartTiff.h"
#include "HalftoneThreads.h"
#include "JobPlanes.h"
#include "ModelDefinitions.h"
#include "chart/PrintDataChart.h"
#include "foundation/Clock.h"
#include "jobdecode/JobDecoder.h"
#include "mwgen/RufWeaves.h"
#include "plugins/PlugInLoader.h"
#include "roadtest/ModelJobFixture.h"
#include "support/Golden.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

namespace hl {
namespace {

namespace fs = std::filesystem;
using pd::PdCode;
using enum pd::PdCode;

constexpr uint32_t kPlanes = 8;

using hl::test::DefinitionCodes;
using hl::test::DefinitionLines;
using hl::test::DefinitionMode;
using hl::test::DefinitionModesOf;
using hl::test::FieldsOf;
using hl::test::kRollPath;
using hl::test::PaperPathsOf;

// The generation-D engine with what it did kept.
using WatchedEngine = road::test::WatchedEngineOf<genD::ImagingEngine, kPlanes>;

// The plane of an ink code: the page colours' order (C, M, Y, K, light cyan, light magenta,
// light black, light-light black).
int32_t PlaneOfInk(int32_t code) {
    const auto* at = std::find(std::begin(genD::kPageColors), std::end(genD::kPageColors), code);
    return at == std::end(genD::kPageColors) ? -1 : int32_t(at - std::begin(genD::kPageColors));
}

// The weave a microweave print-mode id prints with.
const res::RufWeaveMode& WeaveOf(uint16_t id) {
    for (const res::RufWeaveMode& m : res::RufWeaveModes()) {
        if (m.id == id) {
            return m;
        }
    }
    throw std::out_of_range("no weave of the id");
}

using ModelFixture = road::test::ModelJobFixture<::testing::TestWithParam<const char*>>;

class GenDModelsJobTest : public ModelFixture {
protected:
    GenDModelsJobTest() : ModelFixture("hl-gend-models") {}
    std::string bundleName() const { return std::string(GetParam()) + "HT"; }
    fs::path bundle() const {
        return fs::path(HL_TREE_DIR) / "PlugIns/HTMW" / (bundleName() + ".bundle");
    }
    fs::path resources() const { return bundle() / "Resources"; }
    genD::RufModel model() const {
        return std::string_view(GetParam()) == "QM16" ? genD::kRufQM16 : genD::kRufQM15;
    }

    // The record the application fills for a mode (ModelJobFixture) with the nozzle check, which
    // the application asks for on both models; the super-mode flag from the definition.
    HTMW_INFO_EX record(uint32_t media, uint32_t ink, uint32_t h, uint32_t v, uint32_t path) const {
        HTMW_INFO_EX r = ModelFixture::record(media, ink, h, v, path);
        r.extension_param = kHTMWNozzleCheck;
        return r;
    }
    HTMW_INFO_EX record(const DefinitionMode& m, uint32_t path) const {
        HTMW_INFO_EX r = record(path == kRollPath ? m.roll : m.media, m.ink, m.h, m.v, path);
        r.extension_param |= m.super ? kHTMWSuperMode : 0;
        return r;
    }
    // One job on the road over `resources` (the bundle's when empty) with a fixed clock.
    PdCode run(const HTMW_INFO_EX& r, WatchedEngine& engine, const fs::path& resources = {},
               uint64_t freeSpace = uint64_t(1) << 40) const {
        genD::JobSetup setup;
        setup.resourceFolder = resources.empty() ? this->resources() : resources;
        setup.clock = &m_clock;
        setup.model = model();
        setup.freeSpace = [freeSpace](const fs::path&) {
            return std::optional<uint64_t>(freeSpace);
        };
        return genD::RunGenDJob(&r, engine, setup);
    }
    // Whether the compiled table has a row for the record.
    static bool InTheTable(const HTMW_INFO_EX& r) {
        genD::PRINT_MODE row{};
        return genD::GetPrintMode({r.media, r.ink_mode, r.h_res, r.v_res, r.bi_d}, row) == kPdOk;
    }
    // The nozzle pattern's vertical length on the record's paper path (rasters).
    int32_t patternLength(const HTMW_INFO_EX& r) const {
        if (r.p_path == 259) {
            return int32_t(r.v_res);
        }
        return r.v_res == 720 ? model().patternLength720 : model().patternLength1440;
    }
    // The nozzle pattern below the chart, as the bundle's pattern file draws it: the block sets
    // its page where the chart's head stands and moves the paper by the pattern's length; then
    // four rows two rasters apart, each of every ink a dash of 48 dots of the largest size.
    // Takes the rows from the pattern's on out of the decoded planes and leaves the chart's
    // page as the job's, so that only the chart's dots remain.
    void expectTheNozzlePatternBelowTheChart(jobdecode::DecodedJob& d,
                                             const HTMW_INFO_EX& r) const {
        ASSERT_EQ(d.printed_pages.size(), 2u);
        const jobdecode::PageFormat block = d.printed_pages[1];
        EXPECT_GT(block.top_of_form, d.printed_pages[0].top_margin);
        EXPECT_EQ(block.top_margin, block.top_of_form);
        EXPECT_EQ(block.bottom_margin, block.top_of_form + patternLength(r) + 10);
        const int32_t first = block.top_of_form + patternLength(r) + 2;
        const std::map<int32_t, int32_t> rows = {{first, 48}, {first + 2, 48}, {first + 4, 48},
                                                 {first + 6, 48}};
        for (const int32_t colour : hl::test::kEightInkColours) {
            SCOPED_TRACE("colour " + std::to_string(colour));
            std::map<int32_t, int32_t> dots; // largest dots per raster of the pattern's page
            auto& plane = d.planes[colour].rows;
            // The chart's last passes print below the head's place; the pattern, a pattern's
            // length further down, below them.
            for (auto it = plane.lower_bound(first - 2); it != plane.end();) {
                dots[it->first] = int32_t(std::count(it->second.begin(), it->second.end(), 3));
                EXPECT_EQ(std::count_if(it->second.begin(), it->second.end(),
                                        [](uint8_t v) { return v != 0 && v != 3; }),
                          0);
                it = plane.erase(it);
            }
            EXPECT_EQ(dots, rows);
        }
        d.page = d.printed_pages[0];
    }
    // The job decoded as the printer reads it, without an error, with the nozzle pattern the
    // record asks for checked and taken out: the chart's dots alone.
    jobdecode::DecodedJob decodedChart(const std::vector<uint8_t>& bytes,
                                       const HTMW_INFO_EX& r) const {
        jobdecode::DecodedJob d = Decoded(bytes);
        if ((r.extension_param & kHTMWNozzleCheck) != 0) {
            expectTheNozzlePatternBelowTheChart(d, r);
        }
        return d;
    }
    // Decodes the job as the printer reads it: no error, the record's resolutions, one page,
    // the nozzle pattern below the chart when the record asks for it, and each dot the engine
    // handed on once at its place: from the page format's top margin, below the top dummy
    // rasters (a fifth of them when a pattern is printed off the sheet path) and the weave's
    // first line, and from the record's left margin.
    void expectThePlanesOnThePage(const std::vector<uint8_t>& bytes, const HTMW_INFO_EX& r,
                                  const WatchedEngine& engine) const {
        jobdecode::DecodedJob d = decodedChart(bytes, r);
        ExpectTheRecordsResolutionsOnOnePage(d, r);
        ASSERT_FALSE(engine.planes.lines.empty());
        genD::PRINT_MODE row{};
        ASSERT_EQ(genD::GetPrintMode({r.media, r.ink_mode, r.h_res, r.v_res, 0}, row), kPdOk);
        const res::RcgPrintMode weave = res::RufWeavePrintMode(WeaveOf(row.mwModeId));
        const bool pattern5 = (r.extension_param & kHTMWNozzleCheck) != 0 && r.p_path != 259;
        const int32_t dummies = genD::DummyRasters(r.v_res)[0] / (pattern5 ? 5 : 1);
        hl::test::ExpectPlanesOnThePage(d, engine.planes, 2,
                                        int32_t(float(r.h_res * r.left_margin) / 25.4f),
                                        hl::test::kEightInkColours,
                                        dummies + weave.tables[0].position_base);
    }
    // The definition's modes that the table prints, each once, with the paper path it prints on.
    std::vector<std::pair<DefinitionMode, uint32_t>> printingModes() const {
        std::vector<std::pair<DefinitionMode, uint32_t>> out;
        for (const DefinitionMode& m : DefinitionModesOf(GetParam())) {
            for (const uint32_t path : PaperPathsOf(GetParam())) {
                if (InTheTable(record(m, path))) {
                    out.emplace_back(m, path);
                    break;
                }
            }
        }
        return out;
    }
};

TEST_P(GenDModelsJobTest, TheBundleLoadsWithItsPrincipalClassAndResources) {
    const PlugInLoadResult loaded = LoadPlugInBundle(bundle());
    ASSERT_EQ(loaded.status, PlugInLoadStatus::Loaded) << loaded.message;
    EXPECT_EQ(loaded.plugIn->Name(), bundleName());
    // The principal class as the model table names it (QM16's is spelt with "HT" twice).
    EXPECT_EQ(loaded.plugIn->ClassName(),
              std::string_view(GetParam()) == "QM16" ? "QM16HTHTObject" : "QM15HTObject");
    const fs::path res = loaded.plugIn->ResourcesPath();
    for (const char* file : {"HT/PK/Ruf000.bin", "HT/MK/Ruf000.bin", "MW/100.bin",
                             "NozzlePattern.prn"}) {
        EXPECT_TRUE(fs::is_regular_file(res / file)) << file;
    }
    const std::unique_ptr<HTMWProtocol> entry(CreateInstance<HTMWProtocol>(*loaded.plugIn));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->InitHTMW(nullptr, bundle().c_str()), kHTMWOK);
}

// Every row of the compiled table prints over the bundle's resources on the roll: its
// microweave print-mode id has a weave of its resolutions, its colour-management media number
// and black ink have their LUTs, and the job decodes into the planes the engine made.
TEST_P(GenDModelsJobTest, EveryRowOfThePrintModeTablePrintsOverTheBundlesResources) {
    for (const genD::PRINT_MODE& row : genD::PrintDefo()) {
        SCOPED_TRACE("media " + std::to_string(row.media) + " ink " +
                     std::to_string(row.inkMode) + " " + std::to_string(row.hRes) + "x" +
                     std::to_string(row.vRes));
        const res::RufWeaveMode& weave = WeaveOf(row.mwModeId);
        EXPECT_EQ(weave.hRes, int16_t(row.hRes));
        EXPECT_EQ(weave.vRes, int16_t(row.vRes));
        fs::remove(job());
        const HTMW_INFO_EX r = record(row.media, row.inkMode, row.hRes, row.vRes, kRollPath);
        WatchedEngine engine;
        ASSERT_EQ(run(r, engine), kPdOk);
        EXPECT_EQ(engine.planes.lines.size(), size_t(kChartLength) * (r.v_res / 360));
        expectThePlanesOnThePage(hl::test::ReadFileBytes(job()), r, engine);
    }
}

// A chart whose height in inches a float does not hold exactly (113 lines at 360 dpi: 113/360
// inch, times the vertical resolution just below 226 and 452 rasters) hands the writer every
// one of its rasters, and the nozzle check's page, which does not grow, holds them all.
TEST_P(GenDModelsJobTest, EveryRasterOfAChartFitsThePageOfTheNozzleCheck) {
    hl::test::ChartForm form;
    form.width = 12;
    form.length = 113;
    ASSERT_TRUE(hl::test::WriteChart(chart(), form, hl::test::ChartPixels(form)));
    for (const uint32_t v : {720u, 1440u}) {
        for (const uint32_t path : {1u, kRollPath}) {
            SCOPED_TRACE(std::to_string(v) + " path " + std::to_string(path));
            fs::remove(job());
            const HTMW_INFO_EX r = record(12, 0, 1440, v, path);
            WatchedEngine engine;
            ASSERT_EQ(run(r, engine), kPdOk);
            EXPECT_EQ(engine.planes.lines.size(), size_t(form.length) * (v / 360));
            expectThePlanesOnThePage(hl::test::ReadFileBytes(job()), r, engine);
        }
    }
}

// Every print mode of the definition on each of its paper sources prints: the definition offers
// only media (sheet and roll ids), resolutions and black inks that the compiled table has a row
// for. The super-mode indexes (option flag 0x20, which this generation does not read) print the
// job of the same media's mode without it.
TEST_P(GenDModelsJobTest, EveryPrintModeOfTheDefinitionPrints) {
    const std::vector<DefinitionMode> modes = DefinitionModesOf(GetParam());
    ASSERT_EQ(modes.size(), 23u);
    const std::set<uint32_t> paths = PaperPathsOf(GetParam());
    ASSERT_EQ(paths, (std::set<uint32_t>{1, kRollPath}));
    std::set<std::string> printed;
    for (const DefinitionMode& m : modes) {
        for (const uint32_t path : paths) {
            SCOPED_TRACE(m.index + " path " + std::to_string(path));
            fs::remove(job());
            const HTMW_INFO_EX r = record(m, path);
            EXPECT_TRUE(InTheTable(r));
            WatchedEngine engine;
            ASSERT_EQ(run(r, engine), kPdOk);
            printed.insert(m.index + (path == kRollPath ? " roll" : " sheet"));
            const std::vector<uint8_t> bytes = hl::test::ReadFileBytes(job());
            expectThePlanesOnThePage(bytes, r, engine);
            if (m.super) {
                fs::remove(job());
                HTMW_INFO_EX plain = r;
                plain.extension_param &= ~kHTMWSuperMode;
                WatchedEngine other;
                ASSERT_EQ(run(plain, other), kPdOk);
                EXPECT_EQ(hl::test::ReadFileBytes(job()), bytes);
            }
        }
    }
    EXPECT_EQ(printed.size(), 2 * modes.size());
}

// The converse: every row of the compiled table for a medium of the definition (by its sheet id,
// or its roll id on the roll path) is offered, a calibration index of that medium with the row's
// resolutions and black ink; so 1440 x 1440, the only resolution of several media with photo
// black, can be calibrated.
TEST_P(GenDModelsJobTest, EveryRowOfTheTableForAMediumOfTheDefinitionIsOffered) {
    const std::vector<DefinitionMode> modes = DefinitionModesOf(GetParam());
    std::set<uint32_t> media;
    for (const DefinitionMode& m : modes) {
        media.insert(m.media);
        media.insert(m.roll);
    }
    int32_t rows = 0;
    for (const genD::PRINT_MODE& row : genD::PrintDefo()) {
        if (!media.contains(row.media)) {
            continue;
        }
        ++rows;
        const bool offered = std::any_of(modes.begin(), modes.end(), [&](const DefinitionMode& m) {
            return (m.media == row.media || m.roll == row.media) && m.h == row.hRes &&
                   m.v == row.vRes && m.ink == row.inkMode;
        });
        EXPECT_TRUE(offered) << "media " << row.media << " at " << row.hRes << " x " << row.vRes
                             << " with black ink " << row.inkMode;
    }
    EXPECT_GT(rows, 0);
}

// A print mode the compiled table has no row for is refused with kPdInvalid before the engine
// is made, leaving neither the job nor its staged file: a resolution no row has, a black ink a
// medium's rows lack, a medium's resolution of the other black ink only, an unknown medium.
TEST_P(GenDModelsJobTest, APrintModeOutsideTheTableIsRefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* what;
        uint32_t media, ink, h, v;
    } cases[] = {
        {"720 x 720, which no row has", 12, 0, 720, 720},
        {"matte black on a medium of photo-black rows", 12, 1, 1440, 720},
        {"photo black at 2880 x 1440 on a medium whose row there is matte", 39, 0, 2880, 1440},
        {"a medium without rows", 2, 0, 1440, 720},
    };
    for (const Case& c : cases) {
        for (const uint32_t path : {1u, kRollPath}) {
            SCOPED_TRACE(std::string(c.what) + " path " + std::to_string(path));
            fs::remove(job());
            const HTMW_INFO_EX r = record(c.media, c.ink, c.h, c.v, path);
            ASSERT_FALSE(InTheTable(r));
            WatchedEngine engine;
            const PdCode code = run(r, engine);
            EXPECT_EQ(code, kPdInvalid);
            EXPECT_EQ(pd::ToJobResult(code), kHTMWInvalid);
            EXPECT_EQ(engine.inits, 0);
            EXPECT_TRUE(noJobFiles());
        }
    }
}

// Every mode of the definition that prints, with a chart of each channel alone and all together:
// the job byte for byte against its golden file, decoded into the planes the engine handed on,
// every channel inked, the nozzle pattern below the chart; with the halftone loop in line and on
// every thread count (the split bands' planes make their pixel words on the workers). The two
// models run one code over one set and differ in the nozzle pattern's length: each model has its
// own golden files, named by the calibration index after the model's digits.
TEST_P(GenDModelsJobTest, GoldenJobOfEveryPrintMode) {
    writeGoldenChart();
    int32_t golden = 0;
    for (const auto& [mode, path] : printingModes()) {
        // A named copy, not a structured binding: the lambda below captures it.
        const DefinitionMode m = mode;
        SCOPED_TRACE(m.index);
        const HTMW_INFO_EX r = record(m, path);
        hl::test::AtEveryHalftoneThreadCount([&] {
            fs::remove(job());
            WatchedEngine engine;
            ASSERT_EQ(run(r, engine), kPdOk);
            const std::vector<uint8_t> bytes = hl::test::ReadFileBytes(job());
            hl::test::ExpectMatchesGolden(
                "gen-d/" + std::string(GetParam()) + "/" + m.index.substr(2) + ".prn", bytes);
            expectThePlanesOnThePage(bytes, r, engine);
            EXPECT_EQ(hl::test::InkedPlanes(engine.planes), int32_t(kPlanes));
        });
        ++golden;
    }
    EXPECT_GT(golden, 0);
}

// The loaded bundle's entry gives what the road gives for the same record over the bundle's own
// resources: the same result, and for a job the same pages (the entry's TI record carries the
// time of its run); the older record versions and a null record are refused.
TEST_P(GenDModelsJobTest, TheBundlesEntryAnswersAsTheRoad) {
    const PlugInLoadResult loaded = LoadPlugInBundle(bundle());
    ASSERT_EQ(loaded.status, PlugInLoadStatus::Loaded) << loaded.message;
    const std::unique_ptr<HTMWProtocol> entry(CreateInstance<HTMWProtocol>(*loaded.plugIn));
    ASSERT_NE(entry, nullptr);
    std::vector<HTMW_INFO_EX> records = refusedRecords(record(12, 0, 1440, 720, kRollPath));
    records.push_back(record(2, 0, 720, 720, 1));
    for (const auto& [m, path] : printingModes()) {
        records.push_back(record(m, path));
    }
    expectTheEntryAnswersAsTheRoad(
        *entry, records,
        [&](const HTMW_INFO_EX& r) {
            WatchedEngine engine;
            return pd::ToJobResult(run(r, engine));
        },
        ExpectThePlanesOf);
}


// A chart of one ink channel alone (channel c carries ink code 1, 2, 3, 0, 4, 5, 7, 11 in that
// order, the chart's channel order) prints, decoded as the printer reads it, with that ink's
// printer colour alone, on every printing mode.
TEST_P(GenDModelsJobTest, EachInkChannelOfTheChartPrintsWithItsInkAlone) {
    hl::test::ChartForm form;
    form.width = 8;
    form.length = 4;
    for (const auto& [m, path] : printingModes()) {
        for (uint32_t c = 0; c < kPlanes; ++c) {
            SCOPED_TRACE(m.index + " channel " + std::to_string(c));
            std::vector<uint8_t> pixels(size_t(form.width) * form.length * kPlanes);
            for (size_t i = 0; i < pixels.size(); ++i) {
                const uint8_t ink = i % kPlanes == c ? 200 : 0;
                // Channels 4 to 7 are extra samples holding the complement.
                pixels[i] = i % kPlanes < 4 ? ink : uint8_t(255 - ink);
            }
            ASSERT_TRUE(hl::test::WriteChart(chart(), form, pixels));
            fs::remove(job());
            WatchedEngine engine;
            const HTMW_INFO_EX r = record(m, path);
            ASSERT_EQ(run(r, engine), kPdOk);
            const jobdecode::DecodedJob d = decodedChart(hl::test::ReadFileBytes(job()), r);
            const std::map<int32_t, int64_t> dots = hl::test::DotsByColour(d);
            for (const auto& [colour, count] : dots) {
                if (colour == hl::test::kEightInkColours[c]) {
                    EXPECT_GT(count, 0);
                } else {
                    EXPECT_EQ(count, 0) << "colour " << colour;
                }
            }
            EXPECT_TRUE(dots.contains(hl::test::kEightInkColours[c]));
        }
    }
}

// The definition's inks are the eight the road halftones: the chart the application hands the
// plug-in ("HTMWChartInks") has the road's eight channels in its order (TifChlInk: C, M, Y, K,
// light cyan, light magenta, light black, light-light black), each of the model's inks on exactly
// one of them, so a record of the model's inks has one table per channel.
TEST_P(GenDModelsJobTest, TheDefinitionsInksAreTheRoadsEightChannels) {
    const std::vector<int32_t> inks = DefinitionCodes(GetParam(), "InkCode");
    const std::vector<int32_t> reads = DefinitionCodes(GetParam(), "HTMWChartInks");
    ASSERT_EQ(reads.size(), size_t(kPlanes));
    for (size_t c = 0; c < kPlanes; ++c) {
        EXPECT_EQ(reads[c], int32_t(genD::TifChlInk[c])) << "channel " << c;
    }
    EXPECT_EQ(inks.size(), size_t(kPlanes));
    for (const int32_t ink : inks) {
        EXPECT_EQ(std::count(reads.begin(), reads.end(), ink), 1) << "ink " << ink;
    }
}

// The application's chart of one channel per ink of the model (the definition's ink order),
// laid out by its print step for the plug-in's channels: each ink alone prints, decoded as the
// printer reads it, with that ink's printer colour alone.
TEST_P(GenDModelsJobTest, EachInkOfTheApplicationsChartPrintsWithItsInkAlone) {
    const std::vector<int32_t> inks = DefinitionCodes(GetParam(), "InkCode");
    const std::vector<int32_t> reads = DefinitionCodes(GetParam(), "HTMWChartInks");
    const auto modes = printingModes();
    ASSERT_FALSE(modes.empty());
    hl::test::ChartForm form;
    form.width = 8;
    form.length = 4;
    form.samples = uint16_t(inks.size());
    form.extraSamples = uint16_t(inks.size() - 4);
    const fs::path application = m_dir / "application.tif";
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
        const HTMW_INFO_EX r = record(modes.front().first, modes.front().second);
        ASSERT_EQ(run(r, engine), kPdOk);
        const std::map<int32_t, int64_t> dots =
            hl::test::DotsByColour(decodedChart(hl::test::ReadFileBytes(job()), r));
        const int32_t plane = PlaneOfInk(inks[k]);
        ASSERT_GE(plane, 0);
        for (const auto& [colour, count] : dots) {
            EXPECT_EQ(count > 0, colour == hl::test::kEightInkColours[plane]) << colour;
        }
        EXPECT_TRUE(dots.contains(hl::test::kEightInkColours[plane]));
    }
}

// The bundle's nozzle-check block (option flag 0x01) moves the paper by its model's pattern
// length: 660 rasters at 720 dpi and 1330 at 1440 for QM15, 640 and 1300 for QM16, in a page
// format of that length plus ten rasters, then the bundle's pattern file up to its CR FF.
TEST_P(GenDModelsJobTest, TheBundlesNozzlePatternHasItsModelsLength) {
    const PlugInLoadResult loaded = LoadPlugInBundle(bundle());
    ASSERT_EQ(loaded.status, PlugInLoadStatus::Loaded) << loaded.message;
    const std::unique_ptr<HTMWProtocol> entry(CreateInstance<HTMWProtocol>(*loaded.plugIn));
    ASSERT_NE(entry, nullptr);
    const bool qm16 = std::string_view(GetParam()) == "QM16";
    std::vector<uint8_t> pattern = hl::test::ReadFileBytes(resources() / "NozzlePattern.prn");
    ASSERT_GE(pattern.size(), 2u);
    ASSERT_EQ(pattern[pattern.size() - 2], 0x0D);
    ASSERT_EQ(pattern.back(), 0x0C);
    pattern.pop_back(); // up to and including the CR
    for (const auto& [v, length] : {std::pair{720u, qm16 ? 640u : 660u},
                                    {1440u, qm16 ? 1300u : 1330u}}) {
        SCOPED_TRACE(v);
        HTMW_INFO_EX r = record(12, 0, 1440, v, kRollPath);
        r.extension_param |= kHTMWNozzleCheck;
        fs::remove(job());
        ASSERT_EQ(entry->MakePrnFileEx(&r), kHTMWOK);
        auto le32 = [](uint32_t x) {
            return std::vector<uint8_t>{uint8_t(x), uint8_t(x >> 8), uint8_t(x >> 16),
                                        uint8_t(x >> 24)};
        };
        std::vector<uint8_t> block = {0x1B, '(', 'c', 8, 0};
        for (const uint32_t x : {0u, length + 10}) {
            const auto b = le32(x);
            block.insert(block.end(), b.begin(), b.end());
        }
        for (const auto& [letter, values] :
             {std::pair{'C', std::vector<uint32_t>{length + 10}},
              {'S', std::vector<uint32_t>{0, length + 10}},
              {'v', std::vector<uint32_t>{length}}}) {
            block.insert(block.end(), {0x1B, '(', uint8_t(letter), uint8_t(4 * values.size()), 0});
            for (const uint32_t x : values) {
                const auto b = le32(x);
                block.insert(block.end(), b.begin(), b.end());
            }
        }
        block.insert(block.end(), pattern.begin(), pattern.end());
        const std::vector<uint8_t> bytes = hl::test::ReadFileBytes(job());
        EXPECT_NE(std::search(bytes.begin(), bytes.end(), block.begin(), block.end()),
                  bytes.end());
    }
}

// A calibration record made by the application's record codec (option flag 0x08), applied to
// the chart's rows: an identity record changes nothing; a record that lightens cyan takes cyan
// dots away (all of them when it maps every level to 0) and leaves the other inks as they were;
// each of the record's eight tables reaches the plane of its ink code alone.
TEST_P(GenDModelsJobTest, CalibrationRecordChangesTheInkChannelsAndSoTheDots) {
    writeGoldenChart();
    const auto modes = printingModes();
    ASSERT_FALSE(modes.empty());
    // Named copies, not a structured binding: the lambdas below capture them.
    const DefinitionMode mode = modes.front().first;
    const uint32_t path = modes.front().second;
    WatchedEngine plainRun;
    ASSERT_EQ(run(record(mode, path), plainRun), kPdOk);
    const std::vector<uint8_t> plain = hl::test::ReadFileBytes(job());
    std::optional<WatchedEngine> engine;
    auto runWith = [&](const std::vector<uint8_t>& data) {
        const fs::path file = m_dir / "dat00001.clb";
        hl::test::WriteFileBytes(file, data);
        HTMW_INFO_EX r = record(mode, path);
        r.extension_param |= kHTMWCalibRecordPath;
        std::strcpy(r.data_path, file.c_str());
        engine.emplace();
        fs::remove(job());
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
    for (size_t i = 0; i < std::size(hl::test::kRecordInkCodes); ++i) {
        SCOPED_TRACE("ink " + std::to_string(hl::test::kRecordInkCodes[i]));
        const int32_t plane = PlaneOfInk(hl::test::kRecordInkCodes[i]);
        ASSERT_GE(plane, 0);
        std::vector<std::array<uint16_t, 256>> tables = identity;
        tables[i] = hl::test::Scaled(0.5);
        ASSERT_EQ(runWith(hl::test::CalibrationRecord(tables)), kPdOk);
        hl::test::ExpectOnlyPlaneLightened(
            0.5, plane, int32_t(kPlanes),
            [&](int32_t p) { return hl::test::DotsOfPlane(plainRun.planes, size_t(p)); },
            [&](int32_t p) { return hl::test::DotsOfPlane(engine->planes, size_t(p)); });
    }
}

// Colour-identification data (option flag 0x10), handed to the engine whole for its colour
// management's dot-size calibration: per dot size a block of eight ID values in plane order (the
// pack's calibration configuration), on an RGB chart (the colour management's path) and on a
// chart of eight ink channels (taken as the inks' amounts). Every ID at the pack's nominal one
// (rate 1.0 at every size) and every ID 0 (nothing to calibrate) leave the job as it is; IDs
// above the nominal one and IDs below it move the dots, the two ways apart.
TEST_P(GenDModelsJobTest, ColourIdentificationDataChangeTheDotSizes) {
    hl::test::ChartForm rgb;
    rgb.width = kGoldenWidth;
    rgb.length = kGoldenLength;
    rgb.samples = 3;
    rgb.extraSamples = 0;
    rgb.photometric = PHOTOMETRIC_RGB;
    hl::test::ChartForm inks;
    inks.width = kGoldenWidth;
    inks.length = kGoldenLength;
    const auto modes = printingModes();
    ASSERT_FALSE(modes.empty());
    // Named copies, not a structured binding: the lambdas below capture them.
    const DefinitionMode mode = modes.front().first;
    const uint32_t path = modes.front().second;
    auto dots = [](const WatchedEngine& e) {
        int64_t n = 0;
        for (size_t p = 0; p < kPlanes; ++p) {
            n += hl::test::DotsOfPlane(e.planes, p);
        }
        return n;
    };
    // The data: a byte, the value count + 1, a byte, then three blocks of eight values.
    auto runWith = [&](uint8_t id, WatchedEngine& engine) {
        std::vector<uint8_t> data = {0, 25, 0};
        data.insert(data.end(), 24, id);
        const fs::path file = m_dir / "colorid.dat";
        hl::test::WriteFileBytes(file, data);
        HTMW_INFO_EX r = record(mode, path);
        r.extension_param |= kHTMWColorIDPath;
        std::strcpy(r.data_path, file.c_str());
        fs::remove(job());
        return run(r, engine);
    };
    for (const auto& [name, form] : {std::pair{"RGB", rgb}, std::pair{"eight inks", inks}}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(hl::test::WriteChart(chart(), form, hl::test::ChartPixels(form)));
        fs::remove(job());
        WatchedEngine plainRun;
        ASSERT_EQ(run(record(mode, path), plainRun), kPdOk);
        const std::vector<uint8_t> plain = hl::test::ReadFileBytes(job());
        for (const uint8_t id : {uint8_t(50), uint8_t(0)}) {
            SCOPED_TRACE(int(id));
            WatchedEngine engine;
            ASSERT_EQ(runWith(id, engine), kPdOk);
            EXPECT_EQ(hl::test::ReadFileBytes(job()), plain);
        }
        WatchedEngine above, below;
        ASSERT_EQ(runWith(100, above), kPdOk);
        ASSERT_EQ(runWith(1, below), kPdOk);
        const int64_t nominal = dots(plainRun);
        EXPECT_NE(dots(above), nominal);
        EXPECT_NE(dots(below), nominal);
        EXPECT_LT((dots(above) - nominal) * (dots(below) - nominal), 0);
    }
}

// Colour-identification data that differ ink by ink give each ink channel of the chart a level
// curve of its own: the job is the in-line job at every thread count (where the planes' workers
// make each channel's pixel words by its own curve) and not the plain one.
TEST_P(GenDModelsJobTest, ColourIdentificationDataOfEachInkGiveTheInLineJobAtEveryThreadCount) {
    hl::test::ChartForm inks;
    inks.width = kGoldenWidth;
    inks.length = kGoldenLength;
    ASSERT_TRUE(hl::test::WriteChart(chart(), inks, hl::test::ChartPixels(inks)));
    const auto modes = printingModes();
    ASSERT_FALSE(modes.empty());
    const DefinitionMode mode = modes.front().first;
    const uint32_t path = modes.front().second;
    fs::remove(job());
    WatchedEngine plainRun;
    ASSERT_EQ(run(record(mode, path), plainRun), kPdOk);
    const std::vector<uint8_t> plain = hl::test::ReadFileBytes(job());
    // The data: a byte, the value count + 1, a byte, then three blocks of eight values, each
    // ink's its own.
    std::vector<uint8_t> data = {0, 25, 0};
    for (int32_t block = 0; block < 3; ++block) {
        for (int32_t ink = 0; ink < 8; ++ink) {
            data.push_back(uint8_t(10 + 17 * ink + 5 * block));
        }
    }
    const fs::path file = m_dir / "colorid.dat";
    hl::test::WriteFileBytes(file, data);
    HTMW_INFO_EX r = record(mode, path);
    r.extension_param |= kHTMWColorIDPath;
    std::strcpy(r.data_path, file.c_str());
    const std::vector<uint8_t> calibrated = hl::test::ExpectTheSameJobAtEveryThreadCount([&] {
        fs::remove(job());
        WatchedEngine engine;
        EXPECT_EQ(run(r, engine), kPdOk);
        return hl::test::ReadFileBytes(job());
    });
    EXPECT_NE(calibrated, plain);
}

// A failure at any stage of the job answers its code and leaves no job file: the chart, a
// resource the colour management asks for, one the halftone asks for, the microweave set, the
// chart's last lines (read during the raster) and too little space on the volume.
TEST_P(GenDModelsJobTest, FailingStagesLeaveNoJobFile) {
    const fs::path cut = writeGoldenChartAndItsCut();
    const auto modes = printingModes();
    ASSERT_FALSE(modes.empty());
    const DefinitionMode mode = modes.front().first;
    const uint32_t path = modes.front().second;
    ASSERT_EQ(mode.ink, 0u);
    hl::test::ScratchDir pack("hl-gend-pack");
    const std::vector<FailingStage> stages = failingStages(
        {
            // A halftone resource the engine does not get is its kStatusNothingDone: kPdFailure.
            {"no LUT-ID table",
             [&](HTMW_INFO_EX&) { fs::remove(pack.path() / "HT/PK/Ruf000.bin"); }, kPdFailure},
            {"no UBEC dither mask",
             [&](HTMW_INFO_EX&) { fs::remove(pack.path() / "HT/PK/Ruf701.bin"); }, kPdFailure},
            {"no microweave directory",
             [&](HTMW_INFO_EX&) { fs::remove(pack.path() / "MW/100.bin"); }, kPdMissingResource},
        },
        cut);
    expectFailingStages(stages, resources(), pack.path(), record(mode, path),
                        [&](const HTMW_INFO_EX& r, const fs::path& res, uint64_t freeSpace) {
                            WatchedEngine engine;
                            return run(r, engine, res, freeSpace);
                        });
}

// A disk that fills while the generator writes the page's last passes fails the job as a failed
// write and leaves no job file; the same job without the limit is complete.
TEST_P(GenDModelsJobTest, FullDiskAtTheLastPassesFailsTheJob) {
    writeGoldenChart();
    const auto modes = printingModes();
    ASSERT_FALSE(modes.empty());
    const HTMW_INFO_EX r = record(modes.front().first, modes.front().second);
    expectAFullDiskInTheLastLineToFail([&] {
        WatchedEngine engine;
        return run(r, engine);
    });
}

INSTANTIATE_TEST_SUITE_P(Models, GenDModelsJobTest, ::testing::Values("QM15", "QM16"));

} // namespace
} // namespace hl
