// The whole-bundle job cases every generation's models share (ModelJobTest.h): the bundle loads
// and its entry answers as the road; every print mode that prints is golden; a calibration
// record changes the dots as its tables say; a job failing at any stage, a full disk included,
// leaves no job file. For the generations of eight ink channels: each channel prints with its
// ink alone, and colour-identification data move the dot sizes.
#include "ModelJobTest.h"

#include "CalibrationRecords.h"
#include "ChartTiff.h"
#include "HalftoneThreads.h"
#include "chart/PrintDataChart.h"
#include "foundation/ByteOrder.h"
#include "interfaces/CalibRecordLayout.h"
#include "plugins/PlugInLoader.h"
#include "support/Golden.h"
#include "support/TestSupport.h"

#include <array>
#include <cstring>
#include <map>
#include <optional>

namespace hl::road::test {

namespace fs = std::filesystem;
using enum pd::PdCode;

HTMW_INFO_EX ModelGeneration::record(const ModelJobTest& t, uint32_t media, uint32_t ink,
                                     uint32_t h, uint32_t v, uint32_t path) const {
    return t.fixtureRecord(media, ink, h, v, path);
}

int32_t ModelGeneration::roadAnswer(const ModelJobTest& t, const HTMW_INFO_EX& r,
                                    const fs::path& resources) const {
    const std::unique_ptr<WatchedEngine> engine = watchedEngine();
    return pd::ToJobResult(t.run(r, *engine, resources));
}

jobdecode::DecodedJob ModelGeneration::decodedChart(const ModelJobTest& t,
                                                    const std::vector<uint8_t>& bytes,
                                                    const HTMW_INFO_EX&) const {
    return t.Decoded(bytes);
}

::testing::internal::ParamGenerator<ModelCase>
ModelCases(const ModelGeneration& generation, std::initializer_list<const char*> models) {
    std::vector<ModelCase> cases;
    for (const char* model : models) {
        cases.push_back({model, &generation});
    }
    return ::testing::ValuesIn(cases);
}

std::string ModelCaseName(const ::testing::TestParamInfo<ModelCase>& info) {
    return info.param.model;
}

namespace {

int64_t AllDots(const WatchedEngine& engine) {
    int64_t n = 0;
    for (size_t p = 0; p < engine.planes.planeCount; ++p) {
        n += hl::test::DotsOfPlane(engine.planes, p);
    }
    return n;
}

} // namespace

TEST_P(ModelJobTest, TheBundleLoadsWithItsPrincipalClassAndResources) {
    const PlugInLoadResult loaded = LoadPlugInBundle(bundle());
    ASSERT_EQ(loaded.status, PlugInLoadStatus::Loaded) << loaded.message;
    EXPECT_EQ(loaded.plugIn->Name(), bundleName());
    EXPECT_EQ(loaded.plugIn->ClassName(), generation().principalClass(model()));
    generation().expectItsResources(loaded.plugIn->ResourcesPath());
    const std::unique_ptr<HTMWProtocol> entry(CreateInstance<HTMWProtocol>(*loaded.plugIn));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->InitHTMW(nullptr, bundle().c_str()), kHTMWOK);
}

// The loaded bundle's entry gives what the road gives for the same record over the bundle's own
// resources: the same result, and for a job the same job (or, where the entry's TI record carries
// the time of its run, the same planes); refused records leave no job file, and a null record is
// refused.
TEST_P(ModelJobTest, TheBundlesEntryAnswersAsTheRoad) {
    const PlugInLoadResult loaded = LoadPlugInBundle(bundle());
    ASSERT_EQ(loaded.status, PlugInLoadStatus::Loaded) << loaded.message;
    EXPECT_EQ(loaded.plugIn->ClassName(), generation().principalClass(model()));
    const std::unique_ptr<HTMWProtocol> entry(CreateInstance<HTMWProtocol>(*loaded.plugIn));
    ASSERT_NE(entry, nullptr);
    const fs::path res = loaded.plugIn->ResourcesPath();
    expectTheEntryAnswersAsTheRoad(
        *entry, generation().entryRecords(*this),
        [&](const HTMW_INFO_EX& r) { return generation().roadAnswer(*this, r, res); },
        [&](const std::vector<uint8_t>& mine, const std::vector<uint8_t>& theirs) {
            if (generation().entryJobIsTheRoadsBytes()) {
                EXPECT_EQ(mine, theirs);
            } else {
                ExpectThePlanesOf(mine, theirs);
            }
        });
}

// Every print mode that prints, with a chart of each channel alone and all together: the job
// byte for byte against its golden file, decoded into the planes the engine handed on, each
// chart line once per 360 dpi of the vertical resolution, every plane inked.
TEST_P(ModelJobTest, GoldenJobOfEveryPrintMode) {
    writeGoldenChart();
    const std::vector<GoldenJob> jobs = generation().goldenJobs(*this);
    ASSERT_FALSE(jobs.empty());
    for (const GoldenJob& g : jobs) {
        SCOPED_TRACE(g.name);
        hl::test::AtEveryHalftoneThreadCount([&] {
            fs::remove(job());
            const std::unique_ptr<WatchedEngine> engine = generation().watchedEngine();
            ASSERT_EQ(run(g.record, *engine), kPdOk);
            const std::vector<uint8_t> bytes = hl::test::ReadFileBytes(job());
            hl::test::ExpectMatchesGolden(g.name, bytes);
            expectThePlanesOnThePage(bytes, g.record, *engine);
            EXPECT_EQ(engine->planes.lines.size(),
                      size_t(kGoldenLength) * (g.record.v_res / 360));
            EXPECT_EQ(hl::test::InkedPlanes(engine->planes), int32_t(generation().planes()));
        });
    }
}

// A calibration record made by the application's record codec (option flag 0x08, option tag
// 560), on the first mode that prints: an identity record changes nothing, nor does a record of
// another version where the generation ignores those; a record that lightens cyan takes cyan
// dots away (all of them when it maps every level to 0) and leaves the other inks as they were;
// each of the record's eight tables reaches the plane of its ink code alone.
TEST_P(ModelJobTest, CalibrationRecordChangesTheDotsOfItsInks) {
    writeGoldenChart();
    const HTMW_INFO_EX base = generation().printingRecord(*this);
    const std::unique_ptr<WatchedEngine> plainRun = generation().watchedEngine();
    ASSERT_EQ(run(base, *plainRun), kPdOk);
    const std::vector<uint8_t> plain = hl::test::ReadFileBytes(job());
    std::unique_ptr<WatchedEngine> engine;
    auto runWith = [&](const std::vector<uint8_t>& data) {
        const fs::path file = m_dir / "dat00001.clb";
        hl::test::WriteFileBytes(file, data);
        HTMW_INFO_EX r = base;
        r.extension_param |= kHTMWCalibRecordPath;
        std::strcpy(r.data_path, file.c_str());
        engine = generation().watchedEngine();
        fs::remove(job());
        return run(r, *engine);
    };
    const std::vector<std::array<uint16_t, 256>> identity(8, hl::test::Scaled(1.0));
    ASSERT_EQ(runWith(hl::test::CalibrationRecord(identity)), kPdOk);
    EXPECT_EQ(hl::test::ReadFileBytes(job()), plain);
    EXPECT_EQ(engine->planes.lines, plainRun->planes.lines);
    if (generation().ignoresOtherRecordVersions()) {
        // A record of another version is ignored: the job prints as without one.
        std::vector<std::array<uint16_t, 256>> tables = identity;
        tables[0] = hl::test::Scaled(0.0);
        std::vector<uint8_t> v300 = hl::test::CalibrationRecord(tables);
        hl::StoreLE32(v300.data() + hl::calibrecord::kVersion, 300);
        ASSERT_EQ(runWith(v300), kPdOk);
        EXPECT_EQ(hl::test::ReadFileBytes(job()), plain);
        EXPECT_EQ(engine->planes.lines, plainRun->planes.lines);
    }
    auto before = [&](int32_t p) { return hl::test::DotsOfPlane(plainRun->planes, size_t(p)); };
    auto after = [&](int32_t p) { return hl::test::DotsOfPlane(engine->planes, size_t(p)); };
    hl::test::ExpectCyanRecordsLightenOnlyCyan(
        [&](const std::vector<uint8_t>& data) { return runWith(data) == kPdOk; }, before, after);
    for (size_t i = 0; i < std::size(hl::test::kRecordInkCodes); ++i) {
        SCOPED_TRACE("ink " + std::to_string(hl::test::kRecordInkCodes[i]));
        const int32_t plane = generation().planeOfRecordInk(hl::test::kRecordInkCodes[i]);
        ASSERT_GE(plane, 0);
        ASSERT_LT(plane, int32_t(generation().planes()));
        std::vector<std::array<uint16_t, 256>> tables = identity;
        tables[i] = hl::test::Scaled(0.5);
        ASSERT_EQ(runWith(hl::test::CalibrationRecord(tables)), kPdOk);
        hl::test::ExpectOnlyPlaneLightened(0.5, plane, int32_t(generation().planes()), before,
                                           after);
    }
}

// A failure at any stage of the job answers its code and leaves no job file: the chart, the
// generation's own resources, the chart's last lines (read during the raster), a job folder that
// is a plain file and too little space on the volume.
TEST_P(ModelJobTest, FailingStagesLeaveNoJobFile) {
    const fs::path cut = writeGoldenChartAndItsCut();
    hl::test::ScratchDir pack("hl-" + generation().name() + "-pack");
    const std::vector<FailingStage> stages =
        failingStages(generation().resourceStages(*this, pack.path()), cut);
    expectFailingStages(stages, resources(), pack.path(), generation().printingRecord(*this),
                        [&](const HTMW_INFO_EX& r, const fs::path& res, uint64_t freeSpace) {
                            const std::unique_ptr<WatchedEngine> engine =
                                generation().watchedEngine();
                            return run(r, *engine, res, freeSpace);
                        });
}

// A disk that fills while the page's last raster lines are written fails the job as a failed
// write and leaves no job file; the same job without the limit is complete.
TEST_P(ModelJobTest, FullDiskAtTheLastLinesFailsTheJob) {
    writeGoldenChart();
    for (const HTMW_INFO_EX& r : generation().fullDiskRecords(*this)) {
        SCOPED_TRACE(std::to_string(r.h_res) + "x" + std::to_string(r.v_res));
        fs::remove(job());
        expectAFullDiskInTheLastLineToFail([&] {
            const std::unique_ptr<WatchedEngine> engine = generation().watchedEngine();
            return run(r, *engine);
        });
    }
}

// The application's chart of one channel per ink of the model (the definition's "InkCode"
// order), laid out by its print step for the plug-in's channels ("HTMWChartInks", else the
// model's inks): each ink alone prints on its plane alone, the engine's plane of that ink,
// decoded as the printer reads it with that plane's printer colour alone.
TEST_P(ModelJobTest, EachInkOfTheApplicationsChartPrintsOnItsPlaneAlone) {
    const std::vector<int32_t> inks = hl::test::DefinitionCodes(model(), "InkCode");
    std::vector<int32_t> reads = hl::test::DefinitionCodes(model(), "HTMWChartInks");
    if (reads.empty()) {
        reads = inks;
    }
    ASSERT_GT(inks.size(), 4u);
    hl::test::ChartForm form = chartForm(8, 4);
    form.samples = uint16_t(inks.size());
    form.extraSamples = uint16_t(inks.size() - 4);
    const fs::path application = m_dir / "application.tif";
    const HTMW_INFO_EX r = generation().printingRecord(*this);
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
        const std::unique_ptr<WatchedEngine> engine = generation().watchedEngine();
        ASSERT_EQ(run(r, *engine), kPdOk);
        const int32_t plane = generation().planeOfChartInk(inks[k], reads);
        ASSERT_GE(plane, 0);
        ASSERT_LT(plane, int32_t(generation().planes()));
        EXPECT_GT(hl::test::DotsOfPlane(engine->planes, size_t(plane)), 0);
        EXPECT_EQ(hl::test::InkedPlanes(engine->planes), 1);
        const std::map<int32_t, int64_t> dots = hl::test::DotsByColour(
            generation().decodedChart(*this, hl::test::ReadFileBytes(job()), r));
        const int32_t colour = generation().printerColour(plane);
        for (const auto& [c, count] : dots) {
            EXPECT_EQ(count > 0, c == colour) << c;
        }
        EXPECT_TRUE(dots.contains(colour));
    }
}

// A chart of one ink channel alone (channel c carries the definition's chart ink c: C, M, Y, K,
// light cyan, light magenta, light black, light-light black) prints, decoded as the printer
// reads it, with that ink's printer colour alone.
TEST_P(ModelInkJobTest, EachInkChannelOfTheChartPrintsWithItsInkAlone) {
    constexpr uint32_t kInks = 8;
    hl::test::ChartForm form;
    form.width = 8;
    form.length = 4;
    const std::vector<HTMW_INFO_EX> records = generation().inkChannelRecords(*this);
    ASSERT_FALSE(records.empty());
    for (const HTMW_INFO_EX& r : records) {
        for (uint32_t c = 0; c < kInks; ++c) {
            SCOPED_TRACE(std::to_string(r.media) + " " + std::to_string(r.h_res) + "x" +
                         std::to_string(r.v_res) + " path " + std::to_string(r.p_path) +
                         " channel " + std::to_string(c));
            std::vector<uint8_t> pixels(size_t(form.width) * form.length * kInks);
            for (size_t i = 0; i < pixels.size(); ++i) {
                const uint8_t ink = i % kInks == c ? 200 : 0;
                // Channels 4 to 7 are extra samples holding the complement.
                pixels[i] = i % kInks < 4 ? ink : uint8_t(255 - ink);
            }
            ASSERT_TRUE(hl::test::WriteChart(chart(), form, pixels));
            fs::remove(job());
            const std::unique_ptr<WatchedEngine> engine = generation().watchedEngine();
            ASSERT_EQ(run(r, *engine), kPdOk);
            const std::map<int32_t, int64_t> dots = hl::test::DotsByColour(
                generation().decodedChart(*this, hl::test::ReadFileBytes(job()), r));
            for (const auto& [colour, count] : dots) {
                EXPECT_EQ(count > 0, colour == hl::test::kEightInkColours[c]) << colour;
            }
            EXPECT_TRUE(dots.contains(hl::test::kEightInkColours[c]));
        }
    }
}

// Colour-identification data (option flag 0x10, option tag 514), handed to the engine whole for
// its colour management's dot-size calibration: a byte, the value count plus 1, a byte, then
// per dot size a block of eight ID values. Every value at the pack's nominal ID (rate 1.0 at
// every size) and every value 0 (nothing to calibrate) leave the job as it is; IDs above the
// nominal one and IDs below it move the dots, the two ways apart.
TEST_P(ModelInkJobTest, ColourIdentificationDataChangeTheDotSizes) {
    const HTMW_INFO_EX base = generation().printingRecord(*this);
    const ModelGeneration::ColourIds ids = generation().colourIds();
    auto runWith = [&](uint8_t id, WatchedEngine& engine) {
        const size_t values = generation().colourIdValues();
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
        return run(r, engine);
    };
    const std::vector<NamedChart> charts = generation().colourIdCharts();
    ASSERT_FALSE(charts.empty());
    for (const NamedChart& c : charts) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(hl::test::WriteChart(chart(), c.form, c.pixels));
        fs::remove(job());
        const std::unique_ptr<WatchedEngine> plainRun = generation().watchedEngine();
        ASSERT_EQ(run(base, *plainRun), kPdOk);
        const std::vector<uint8_t> plain = hl::test::ReadFileBytes(job());
        for (const uint8_t id : {ids.nominal, uint8_t(0)}) {
            SCOPED_TRACE(int(id));
            const std::unique_ptr<WatchedEngine> engine = generation().watchedEngine();
            ASSERT_EQ(runWith(id, *engine), kPdOk);
            EXPECT_EQ(hl::test::ReadFileBytes(job()), plain);
        }
        const std::unique_ptr<WatchedEngine> above = generation().watchedEngine();
        const std::unique_ptr<WatchedEngine> below = generation().watchedEngine();
        ASSERT_EQ(runWith(ids.above, *above), kPdOk);
        ASSERT_EQ(runWith(ids.below, *below), kPdOk);
        const int64_t nominal = AllDots(*plainRun);
        EXPECT_NE(AllDots(*above), nominal);
        EXPECT_NE(AllDots(*below), nominal);
        EXPECT_LT((AllDots(*above) - nominal) * (AllDots(*below) - nominal), 0);
    }
}

// Generation A's jobs read ten channels and no colour-identification data.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ModelInkJobTest);

} // namespace hl::road::test
