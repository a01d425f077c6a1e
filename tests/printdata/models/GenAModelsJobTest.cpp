// The QM01HT, QM02HT and QM03HT bundles of the application tree: each loads with its principal
// class, finds its own resource folder and PrintSettings.ini, and its entry answers what the
// generation-A job road answers for the same record over the same resources and the same
// engine, writing the same job, and leaving no job file when the job fails; and the road makes
// the same job with its halftone stages in line and on threads.
#include "gen-a/job/CHTMW.h"

#include "gen-a/engine/EngineEntry.h"

#include "ChartJobFixture.h"
#include "ChartTiff.h"
#include "HalftoneThreads.h"
#include "gen-a/job/PrintSettings.h"
#include "plugins/PlugInLoader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace hl {
namespace {

namespace fs = std::filesystem;

class GenAModelsJobTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        hl::test::ChartForm form;
        form.width = 12;
        form.length = 6;
        form.samples = 10;
        form.extraSamples = 6;
        form.xRes = form.yRes = 360.0f;
        ASSERT_TRUE(hl::test::WriteChart(chart(), form, hl::test::ChartPixels(form)));
    }
    std::string bundleName() const { return std::string(GetParam()) + "HT"; }
    fs::path bundle() const {
        return fs::path(HL_TREE_DIR) / "PlugIns/HTMW" / (bundleName() + ".bundle");
    }
    fs::path chart() const { return m_dir / "chart.tif"; }
    fs::path job() const { return m_dir / "Chart.prn"; }
    bool noJobFiles() const { return !hl::test::HoldsFileStartingWith(m_dir.path(), "Chart.prn"); }
    HTMW_INFO_EX record(uint32_t media, uint32_t ink, uint32_t h, uint32_t v, uint32_t path) const {
        HTMW_INFO_EX r;
        std::memset(&r, 0, sizeof r);
        std::strcpy(r.tiff_path, chart().c_str());
        std::strcpy(r.prn_path, job().c_str());
        r.h_res = h;
        r.v_res = v;
        r.media = media;
        r.ink_mode = ink;
        r.expand = std::min(h, v) / 180;
        r.h_conversion = h != v ? 1 : 0;
        r.p_path = path;
        r.top_margin = 3;
        r.left_margin = 3;
        r.version = kHTMWInfoVersion;
        std::strcpy(r.app_name, "HueLedger");
        return r;
    }

    hl::test::ScratchDir m_dir{"hl-gena-models"};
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

    std::vector<HTMW_INFO_EX> records;
    HTMW_INFO_EX oldVersion = record(2, 0, 720, 720, 1);
    oldVersion.version = 0x110;
    HTMW_INFO_EX noChart = record(2, 0, 720, 720, 1);
    std::strcpy(noChart.tiff_path, (m_dir / "missing.tif").c_str());
    records = {oldVersion, noChart, record(99, 0, 720, 720, 1), record(2, 0, 720, 720, 0),
               record(2, 0, 720, 720, 4)};
    struct Mode {
        uint32_t media, ink, h, v;
    };
    for (const Mode m :
         {Mode{2, 0, 720, 720}, {12, 0, 1440, 720}, {4, 1, 2880, 1440}, {7, 1, 720, 720}}) {
        for (const uint32_t path : {1u, 2u, 3u}) {
            records.push_back(record(m.media, m.ink, m.h, m.v, path));
        }
    }
    for (const HTMW_INFO_EX& r : records) {
        SCOPED_TRACE(std::to_string(r.media) + " " + std::to_string(r.h_res) + "x" +
                     std::to_string(r.v_res) + " path " + std::to_string(r.p_path) + " version " +
                     std::to_string(r.version));
        genA::JobSetup setup;
        setup.makeLink = genA::MakeEngineLink; // the bundle's engine link
        const int32_t road = pd::ToJobResult(
            genA::RunGenAJob(*model, &r, loaded.plugIn->ResourcesPath(), &setup));
        if (r.media == 99) {
            // Refused by the bundle's settings for want of a print-mode row, so they were read.
            EXPECT_EQ(road, kHTMWInvalid);
        }
        const std::vector<uint8_t> roadJob =
            road == kHTMWOK ? hl::test::ReadFileBytes(job()) : std::vector<uint8_t>{};
        fs::remove(job());
        EXPECT_EQ(entry->MakePrnFileEx(&r), road);
        if (road != kHTMWOK) {
            EXPECT_TRUE(noJobFiles());
        } else {
            // The same job byte for byte: the bundle's own copy of the road and of the kernels
            // (for QM03HT the kernels built with the separation out of line) gives this
            // process's dots.
            EXPECT_EQ(hl::test::ReadFileBytes(job()), roadJob);
        }
        fs::remove(job());
    }
    EXPECT_EQ(entry->MakePrnFileEx(nullptr), kHTMWInvalid);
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

} // namespace
} // namespace hl
