// The QM15HT and QM16HT bundles of the application tree on the cases every generation's models
// share (ModelJobTest.cpp: loading with the halftone set of both black inks, the microweave set
// and the nozzle-check pattern; the entry against the generation-D job road; golden jobs;
// calibration records; colour-identification data; each ink channel alone; failing stages), and
// generation D's own: every print mode of each definition, on each of its paper sources, prints,
// decoded as the printer reads it into the planes the real engine handed to the writer; a mode
// outside the compiled print-mode table is refused before anything is made or written; every
// row of that table prints over the bundle's resources; the definitions' inks are the road's
// channels; the nozzle pattern has its model's length.
#include "gen-d/job/CHTMW.h"

#include "gen-d/engine/ImagingEngine.h"

#include "CalibrationRecords.h"
#include "ChartJobFixture.h"
#include "ChartTiff.h"
#include "HalftoneThreads.h"
#include "JobPlanes.h"
#include "ModelDefinitions.h"
#include "jobdecode/JobDecoder.h"
#include "mwgen/RufWeaves.h"
#include "plugins/PlugInLoader.h"
#include "ModelJobTest.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>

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

using road::test::GoldenJob;
using road::test::ModelInkJobTest;
using road::test::ModelJobTest;
using road::test::NamedChart;

// Generation D's models on the shared cases: the record with the nozzle check, which the
// application asks for on both models; the compiled print-mode table's rows; the nozzle pattern
// below the chart.
class GenD final : public road::test::ModelGeneration {
public:
    std::string name() const override { return "gend"; }
    uint32_t planes() const override { return kPlanes; }
    HTMW_INFO_EX record(const ModelJobTest& t, uint32_t media, uint32_t ink, uint32_t h,
                        uint32_t v, uint32_t path) const override {
        HTMW_INFO_EX r = t.fixtureRecord(media, ink, h, v, path);
        r.extension_param = kHTMWNozzleCheck;
        return r;
    }
    std::unique_ptr<road::test::WatchedEngine> watchedEngine() const override {
        return std::make_unique<WatchedEngine>();
    }
    // One job on the road with the case's fixed clock and the model's nozzle pattern.
    PdCode run(const ModelJobTest& t, const HTMW_INFO_EX& r, road::EngineInterface& engine,
               const fs::path& resources, uint64_t freeSpace) const override {
        genD::JobSetup setup = road::test::FixedJobSetup<genD::JobSetup>(t, resources, freeSpace);
        setup.model = ModelOf(t);
        return genD::RunGenDJob(&r, engine, setup);
    }
    // No decoding error, the record's resolutions, one page, the nozzle pattern below the chart
    // when the record asks for it, and each dot the engine handed on once at its place: from the
    // page format's top margin, below the top dummy rasters (a fifth of them when a pattern is
    // printed off the sheet path) and the weave's first line, and from the record's left margin.
    void expectThePlanesOnThePage(const ModelJobTest& t, const std::vector<uint8_t>& bytes,
                                  const HTMW_INFO_EX& r,
                                  const road::test::WatchedEngine& engine) const override {
        jobdecode::DecodedJob d = decodedChart(t, bytes, r);
        ModelJobTest::ExpectTheRecordsResolutionsOnOnePage(d, r);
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
    // The principal class as the model table names it (QM16's is spelt with "HT" twice).
    std::string principalClass(std::string_view model) const override {
        return model == "QM16" ? "QM16HTHTObject" : "QM15HTObject";
    }
    // The halftone set of both black inks, the microweave set, the nozzle-check pattern.
    void expectItsResources(const fs::path& res) const override {
        for (const char* file : {"HT/PK/Ruf000.bin", "HT/MK/Ruf000.bin", "MW/100.bin",
                                 "NozzlePattern.prn"}) {
            EXPECT_TRUE(fs::is_regular_file(res / file)) << file;
        }
    }
    // The older record versions, a record without its chart, a mode outside the table and every
    // mode of the definition that prints.
    std::vector<HTMW_INFO_EX> entryRecords(const ModelJobTest& t) const override {
        std::vector<HTMW_INFO_EX> records =
            t.refusedRecords(t.record(12, 0, 1440, 720, kRollPath));
        records.push_back(t.record(2, 0, 720, 720, 1));
        for (const auto& [m, path] : PrintingModes(t)) {
            records.push_back(t.record(m, path));
        }
        return records;
    }
    // The two models run one code over one set and differ in the nozzle pattern's length: each
    // model has its own golden files, named by the calibration index after the model's digits.
    std::vector<GoldenJob> goldenJobs(const ModelJobTest& t) const override {
        std::vector<GoldenJob> jobs;
        for (const auto& [m, path] : PrintingModes(t)) {
            jobs.push_back({"gen-d/" + t.model() + "/" + m.index.substr(2) + ".prn",
                            t.record(m, path)});
        }
        return jobs;
    }
    HTMW_INFO_EX printingRecord(const ModelJobTest& t) const override {
        const auto modes = PrintingModes(t);
        if (modes.empty()) {
            ADD_FAILURE() << "no mode of the definition prints";
            return t.record(12, 0, 1440, 720, kRollPath);
        }
        return t.record(modes.front().first, modes.front().second);
    }
    int32_t planeOfRecordInk(int32_t code) const override { return PlaneOfInk(code); }
    int32_t planeOfChartInk(int32_t code, const std::vector<int32_t>&) const override {
        return PlaneOfInk(code);
    }
    // The photo-black halftone set's LUT-ID table and dither mask (a halftone resource the engine
    // does not get is its kStatusNothingDone: kPdFailure) and the microweave set.
    std::vector<road::test::FailingStage> resourceStages(const ModelJobTest& t,
                                                         const fs::path& pack) const override {
        EXPECT_EQ(printingRecord(t).ink_mode, 0u) << "the stages take the photo-black set";
        return {
            {"no LUT-ID table", [pack](HTMW_INFO_EX&) { fs::remove(pack / "HT/PK/Ruf000.bin"); },
             kPdFailure},
            {"no UBEC dither mask",
             [pack](HTMW_INFO_EX&) { fs::remove(pack / "HT/PK/Ruf701.bin"); }, kPdFailure},
            {"no microweave directory", [pack](HTMW_INFO_EX&) { fs::remove(pack / "MW/100.bin"); },
             kPdMissingResource},
        };
    }
    std::vector<HTMW_INFO_EX> inkChannelRecords(const ModelJobTest& t) const override {
        std::vector<HTMW_INFO_EX> records;
        for (const auto& [m, path] : PrintingModes(t)) {
            records.push_back(t.record(m, path));
        }
        return records;
    }
    // The nozzle pattern the record asks for checked and taken out.
    jobdecode::DecodedJob decodedChart(const ModelJobTest& t, const std::vector<uint8_t>& bytes,
                                       const HTMW_INFO_EX& r) const override {
        jobdecode::DecodedJob d = t.Decoded(bytes);
        if ((r.extension_param & kHTMWNozzleCheck) != 0) {
            ExpectTheNozzlePatternBelowTheChart(t, d, r);
        }
        return d;
    }
    // The pack's calibration configuration: three dot sizes of eight IDs, nominal 50.
    ColourIds colourIds() const override { return {50, 100, 1}; }
    size_t colourIdValues() const override { return 3 * kPlanes; }
    // An RGB chart (the colour management's path) and a chart of eight ink channels (taken as
    // the inks' amounts).
    std::vector<NamedChart> colourIdCharts() const override {
        hl::test::ChartForm rgb;
        rgb.width = ModelJobTest::kGoldenWidth;
        rgb.length = ModelJobTest::kGoldenLength;
        rgb.samples = 3;
        rgb.extraSamples = 0;
        rgb.photometric = PHOTOMETRIC_RGB;
        hl::test::ChartForm inks;
        inks.width = ModelJobTest::kGoldenWidth;
        inks.length = ModelJobTest::kGoldenLength;
        return {{"RGB", rgb, hl::test::ChartPixels(rgb)},
                {"eight inks", inks, hl::test::ChartPixels(inks)}};
    }

    static genD::RufModel ModelOf(const ModelJobTest& t) {
        return t.model() == "QM16" ? genD::kRufQM16 : genD::kRufQM15;
    }
    // Whether the compiled table has a row for the record.
    static bool InTheTable(const HTMW_INFO_EX& r) {
        genD::PRINT_MODE row{};
        return genD::GetPrintMode({r.media, r.ink_mode, r.h_res, r.v_res, r.bi_d}, row) == kPdOk;
    }
    // The definition's modes that the table prints, each once, with the paper path it prints on.
    static std::vector<std::pair<DefinitionMode, uint32_t>> PrintingModes(const ModelJobTest& t) {
        std::vector<std::pair<DefinitionMode, uint32_t>> out;
        for (const DefinitionMode& m : DefinitionModesOf(t.model())) {
            for (const uint32_t path : PaperPathsOf(t.model())) {
                if (InTheTable(t.record(m, path))) {
                    out.emplace_back(m, path);
                    break;
                }
            }
        }
        return out;
    }
    // The nozzle pattern's vertical length on the record's paper path (rasters).
    static int32_t PatternLength(const ModelJobTest& t, const HTMW_INFO_EX& r) {
        if (r.p_path == 259) {
            return int32_t(r.v_res);
        }
        return r.v_res == 720 ? ModelOf(t).patternLength720 : ModelOf(t).patternLength1440;
    }
    // The nozzle pattern below the chart, as the bundle's pattern file draws it: the block sets
    // its page where the chart's head stands and moves the paper by the pattern's length; then
    // four rows two rasters apart, each of every ink a dash of 48 dots of the largest size.
    // Takes the rows from the pattern's on out of the decoded planes and leaves the chart's
    // page as the job's, so that only the chart's dots remain.
    static void ExpectTheNozzlePatternBelowTheChart(const ModelJobTest& t,
                                                    jobdecode::DecodedJob& d,
                                                    const HTMW_INFO_EX& r) {
        ASSERT_EQ(d.printed_pages.size(), 2u);
        const jobdecode::PageFormat block = d.printed_pages[1];
        EXPECT_GT(block.top_of_form, d.printed_pages[0].top_margin);
        EXPECT_EQ(block.top_margin, block.top_of_form);
        EXPECT_EQ(block.bottom_margin, block.top_of_form + PatternLength(t, r) + 10);
        const int32_t first = block.top_of_form + PatternLength(t, r) + 2;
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
};
const GenD kGenD;

// Generation D's own cases on the shared fixture.
class GenDModelsJobTest : public ModelJobTest {
protected:
    genD::RufModel rufModel() const { return GenD::ModelOf(*this); }
    static bool InTheTable(const HTMW_INFO_EX& r) { return GenD::InTheTable(r); }
    std::vector<std::pair<DefinitionMode, uint32_t>> printingModes() const {
        return GenD::PrintingModes(*this);
    }
    jobdecode::DecodedJob decodedChart(const std::vector<uint8_t>& bytes,
                                       const HTMW_INFO_EX& r) const {
        return kGenD.decodedChart(*this, bytes, r);
    }
};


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
    const std::vector<DefinitionMode> modes = DefinitionModesOf(model());
    ASSERT_EQ(modes.size(), 23u);
    const std::set<uint32_t> paths = PaperPathsOf(model());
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
    const std::vector<DefinitionMode> modes = DefinitionModesOf(model());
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





// The definition's inks are the eight the road halftones: the chart the application hands the
// plug-in ("HTMWChartInks") has the road's eight channels in its order (TifChlInk: C, M, Y, K,
// light cyan, light magenta, light black, light-light black), each of the model's inks on exactly
// one of them, so a record of the model's inks has one table per channel.
TEST_P(GenDModelsJobTest, TheDefinitionsInksAreTheRoadsEightChannels) {
    const std::vector<int32_t> inks = DefinitionCodes(model(), "InkCode");
    const std::vector<int32_t> reads = DefinitionCodes(model(), "HTMWChartInks");
    ASSERT_EQ(reads.size(), size_t(kPlanes));
    for (size_t c = 0; c < kPlanes; ++c) {
        EXPECT_EQ(reads[c], int32_t(genD::TifChlInk[c])) << "channel " << c;
    }
    EXPECT_EQ(inks.size(), size_t(kPlanes));
    for (const int32_t ink : inks) {
        EXPECT_EQ(std::count(reads.begin(), reads.end(), ink), 1) << "ink " << ink;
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
    const bool qm16 = std::string_view(model()) == "QM16";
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


// Colour-identification data that differ ink by ink give each ink channel of the chart a level
// curve of its own: the job is the in-line job at every thread count (where the planes' workers
// make each channel's pixel words by its own curve) and not the plain one.
TEST_P(GenDModelsJobTest, ColourIdentificationDataOfEachInkGiveTheInLineJobAtEveryThreadCount) {
    hl::test::ChartForm inks;
    inks.width = ModelJobTest::kGoldenWidth;
    inks.length = ModelJobTest::kGoldenLength;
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


INSTANTIATE_TEST_SUITE_P(GenD, ModelJobTest, road::test::ModelCases(kGenD, {"QM15", "QM16"}),
                         road::test::ModelCaseName);
INSTANTIATE_TEST_SUITE_P(GenD, ModelInkJobTest, road::test::ModelCases(kGenD, {"QM15", "QM16"}),
                         road::test::ModelCaseName);
INSTANTIATE_TEST_SUITE_P(GenD, GenDModelsJobTest,
                         road::test::ModelCases(kGenD, {"QM15", "QM16"}),
                         road::test::ModelCaseName);

} // namespace
} // namespace hl
