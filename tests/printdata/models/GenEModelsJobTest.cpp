// The QM17HT bundle of the application tree: it loads with its principal class and its own
// Resources/ (the print settings, the halftone set, the microweave set, the nozzle-check
// pattern). Every print mode of the definition, on each of its paper sources, prints on the
// generation-E job road over the real library and the bundle's resources, decoded as the printer
// reads it into the planes the library handed to the writer; the bundle's entry answers what the
// road answers.
#include "gen-e/job/CHTMW.h"

#include "gen-e/engine/EngineFront.h"

#include "ChartTiff.h"
#include "JobPlanes.h"
#include "ModelDefinitions.h"
#include "foundation/Clock.h"
#include "htgen/QM17BundleSet.h"
#include "jobdecode/JobDecoder.h"
#include "mwgen/QM17Weaves.h"
#include "plugins/PlugInLoader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <optional>

namespace hl {
namespace {

namespace fs = std::filesystem;
using hl::test::DefinitionMode;
using hl::test::kRollPath;

constexpr uint32_t kPlanes = 8;
constexpr uint32_t kChartWidth = 12;
constexpr uint32_t kChartLength = 5;
constexpr float kChartDpi = 360.0f;

// The generation-E library with every output line it handed to the writer kept.
class WatchedLibrary final : public road::EngineFront {
public:
    int32_t MrhtInit(road::MrhtCommonHandle** handle, int32_t version,
                     const road::MRHT_INIT_INFO& param) override {
        return m_library.MrhtInit(handle, version, param);
    }
    int32_t Halftone(road::MrhtCommonHandle* handle, const uint8_t* const* in, uint8_t* const* out,
                     uint32_t planeBytes, uint32_t dots, uint32_t lines, uint32_t lineNo) override {
        const int32_t rc = m_library.Halftone(handle, in, out, planeBytes, dots, lines, lineNo);
        if (rc == 0) {
            planes.Add(out, lines, planeBytes);
        }
        return rc;
    }
    int32_t HalftonePageEnd(road::MrhtCommonHandle* handle) override {
        return m_library.HalftonePageEnd(handle);
    }
    int32_t MrhtEnd(road::MrhtCommonHandle* handle) override { return m_library.MrhtEnd(handle); }

    hl::test::PlaneCapture planes{{}, 0, kPlanes};

private:
    genE::ImagingEngine m_library;
};

// The weave of the print-settings row the job takes (the first whose media, ink mode,
// resolutions and match flag fit).
const res::QM17WeaveMode* WeaveOf(const HTMW_INFO_EX& r) {
    const bool super = (r.extension_param & kHTMWSuperMode) != 0;
    for (const auto& row : res::QM17PrintModeRows()) {
        if (row[0] == int32_t(r.media) && row[1] == int32_t(r.ink_mode) &&
            row[3] == int32_t(r.h_res) && row[4] == int32_t(r.v_res) &&
            (row[11] == -1 || row[11] == (super ? 1 : 0))) {
            for (const res::QM17WeaveMode& m : res::QM17WeaveModes()) {
                if (m.key == row[13]) {
                    return &m;
                }
            }
        }
    }
    return nullptr;
}

class GenEModelsJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_env.Set("TZ", "UTC");
        hl::test::ChartForm form;
        form.width = kChartWidth;
        form.length = kChartLength;
        form.xRes = kChartDpi;
        form.yRes = kChartDpi;
        ASSERT_TRUE(hl::test::WriteChart(chart(), form, hl::test::ChartPixels(form)));
    }
    static fs::path bundle() { return fs::path(HL_TREE_DIR) / "PlugIns/HTMW/QM17HT.bundle"; }
    static fs::path resources() { return bundle() / "Resources"; }
    fs::path chart() const { return m_dir / "chart.tif"; }
    fs::path job() const { return m_dir / "Chart.prn"; }

    // The record the application fills for a definition's mode on a paper path: the model's
    // margins, the roll id on the roll path, the super-mode flag; no nozzle check.
    HTMW_INFO_EX record(const DefinitionMode& m, uint32_t path) const {
        HTMW_INFO_EX r;
        std::memset(&r, 0, sizeof r);
        std::strcpy(r.tiff_path, chart().c_str());
        std::strcpy(r.prn_path, job().c_str());
        r.h_res = m.h;
        r.v_res = m.v;
        r.media = path == kRollPath ? m.roll : m.media;
        r.ink_mode = m.ink;
        r.expand = std::min(m.h, m.v) / 180;
        r.h_conversion = m.h != m.v ? 1 : 0;
        r.p_path = path;
        r.top_margin = 3;
        r.left_margin = 3;
        r.version = kHTMWInfoVersion;
        r.extension_param = m.super ? kHTMWSuperMode : 0;
        std::strcpy(r.app_name, "HueLedger");
        return r;
    }
    std::vector<HTMW_INFO_EX> definitionRecords() const {
        std::vector<HTMW_INFO_EX> records;
        for (const DefinitionMode& m : hl::test::DefinitionModesOf("QM17")) {
            for (const uint32_t path : hl::test::PaperPathsOf("QM17")) {
                records.push_back(record(m, path));
            }
        }
        return records;
    }
    // One job on the road over the bundle's resources with a fixed clock.
    pd::PdCode run(const HTMW_INFO_EX& r, WatchedLibrary& library) const {
        genE::JobSetup setup;
        setup.resourceFolder = resources();
        setup.clock = &m_clock;
        setup.freeSpace = [](const fs::path&) { return std::optional<uint64_t>(uint64_t(1) << 40); };
        return genE::RunGenEJob(&r, library, setup);
    }

    hl::test::ScratchDir m_dir{"hl-gene-models"};
    hl::test::ScopedEnv m_env;
    ManualClock m_clock{std::chrono::sys_days{std::chrono::year{2026} / 3 / 14}};
};

// The bundle holds the pack as the generator writes it.
TEST_F(GenEModelsJobTest, TheBundlesResourcesAreThePack) {
    for (const res::PackFile& f : res::QM17BundleFiles()) {
        EXPECT_EQ(hl::test::ReadFileBytes(resources() / f.path), f.bytes) << f.path;
    }
}

// Every print mode of the definition (super mode included) on every paper source prints, decoded
// as the printer reads it: no error, the record's resolutions (1/5760 inch across at 2880 dpi,
// each dot on every other place), one page, and each dot the library made once at its place:
// from the page format's top margin, below the top dummy rasters and the weave's first line,
// from the record's left margin.
TEST_F(GenEModelsJobTest, EveryPrintModeOfTheDefinitionPrints) {
    const auto records = definitionRecords();
    ASSERT_FALSE(records.empty());
    for (const HTMW_INFO_EX& r : records) {
        SCOPED_TRACE(std::to_string(r.media) + " " + std::to_string(r.h_res) + "x" +
                     std::to_string(r.v_res) + " path " + std::to_string(r.p_path) +
                     (r.extension_param & kHTMWSuperMode ? " super" : ""));
        const res::QM17WeaveMode* weave = WeaveOf(r);
        ASSERT_NE(weave, nullptr);
        fs::remove(job());
        WatchedLibrary library;
        ASSERT_EQ(run(r, library), pd::kPdOk);
        jobdecode::DecodedJob d = jobdecode::DecodeJob(hl::test::ReadFileBytes(job()));
        for (const auto& e : d.errors) {
            ADD_FAILURE() << e.offset << ": " << e.message;
        }
        const int32_t across = r.h_res == 2880 ? 2 : 1;
        EXPECT_EQ(d.h_res, int32_t(r.h_res) * across);
        if (across == 2) {
            EXPECT_EQ(hl::test::KeepEveryOtherPlace(d), 0) << "dots between the 2880 dpi places";
        }
        EXPECT_EQ(d.v_res, int32_t(r.v_res));
        EXPECT_EQ(d.pages, 1);
        ASSERT_EQ(library.planes.lines.size(), size_t(kChartLength) * size_t(float(r.v_res) / kChartDpi));
        EXPECT_GT(hl::test::InkedPlanes(library.planes), 0);
        const int32_t dummies = road::DummyRasters(r.v_res)[0];
        hl::test::ExpectPlanesOnThePage(
            d, library.planes, 2, int32_t(float(r.h_res * r.left_margin) / 25.4f),
            hl::test::kEightInkColours,
            dummies + res::QM17WeaveUnit(*weave).weave_modes[0].position_base);
    }
}

// The bundle's entry answers what the road answers over the same resources: the same code, and
// for a job the same dots; a record of an older version is refused before anything is written.
TEST_F(GenEModelsJobTest, TheBundlesEntryAnswersAsTheRoad) {
    const PlugInLoadResult loaded = LoadPlugInBundle(bundle());
    ASSERT_EQ(loaded.status, PlugInLoadStatus::Loaded) << loaded.message;
    EXPECT_EQ(loaded.plugIn->ClassName(), "QM17HTObject");
    const std::unique_ptr<HTMWProtocol> entry(CreateInstance<HTMWProtocol>(*loaded.plugIn));
    ASSERT_NE(entry, nullptr);
    std::vector<HTMW_INFO_EX> records = definitionRecords();
    HTMW_INFO_EX oldVersion = records.front();
    oldVersion.version = 0x110;
    HTMW_INFO_EX noMode = records.front();
    noMode.h_res = 2880;
    noMode.v_res = 720;
    records.insert(records.begin(), {oldVersion, noMode});
    for (const HTMW_INFO_EX& r : records) {
        SCOPED_TRACE(std::to_string(r.media) + " " + std::to_string(r.h_res) + "x" +
                     std::to_string(r.v_res) + " path " + std::to_string(r.p_path) +
                     " version " + std::to_string(r.version));
        fs::remove(job());
        WatchedLibrary library;
        const int32_t road = pd::ToJobResult(run(r, library));
        const std::vector<uint8_t> roadJob =
            road == kHTMWOK ? hl::test::ReadFileBytes(job()) : std::vector<uint8_t>{};
        fs::remove(job());
        EXPECT_EQ(entry->MakePrnFileEx(&r), road);
        if (road != kHTMWOK) {
            EXPECT_EQ(road, kHTMWInvalid);
            EXPECT_FALSE(fs::exists(job()));
            continue;
        }
        const jobdecode::DecodedJob mine = jobdecode::DecodeJob(hl::test::ReadFileBytes(job()));
        const jobdecode::DecodedJob theirs = jobdecode::DecodeJob(roadJob);
        EXPECT_TRUE(mine.ok());
        EXPECT_EQ(mine.planes.size(), theirs.planes.size());
        for (const auto& [colour, plane] : theirs.planes) {
            ASSERT_TRUE(mine.planes.contains(colour)) << colour;
            EXPECT_EQ(mine.planes.at(colour).rows, plane.rows) << colour;
        }
    }
}

} // namespace
} // namespace hl
