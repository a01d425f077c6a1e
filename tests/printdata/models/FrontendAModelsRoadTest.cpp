// The application's print-job road with the real QM09HT to QM12HT bundles: the host fills the
// record from the model's definition, finds and loads the bundle from a plug-ins folder, and the
// job decodes as the printer reads it.
#include "ChartTiff.h"
#include "HostsTestSupport.h"
#include "chart/ChartJob.h"
#include "hosts/PrintJob.h"
#include "jobdecode/JobDecoder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

namespace hl {
namespace {

namespace fs = std::filesystem;

// A definition's media (open-API ids), qualities and paper sources.
struct ModelRoad {
    const char* model;
    std::vector<const char*> media;
    std::vector<const char*> sources; // open-API ids ("P3F1" is the roll's feed "F1")
    // Records of the definition: its print modes ([CalibIndex] rows, 19 or 21), each with the
    // media's main id (sheets) and roll id.
    size_t modes;
    uint16_t inks; // the definition's inks: the application's chart has a channel for each
};
const ModelRoad kRoads[] = {
    {"QM09", {"Media 2", "Media 38", "Media 72", "Media 4", "Media 7"}, {"P1", "P2", "F1"}, 38, 6},
    {"QM10",
     {"Media 2", "Media 38", "Media 72", "Media 4", "Media 5", "Media 10", "Media 7", "Media 55"},
     {"P1", "P2", "F1"},
     42,
     8},
    {"QM11",
     {"Media 2", "Media 38", "Media 72", "Media 4", "Media 5", "Media 10", "Media 7", "Media 55"},
     {"P1", "P2", "F1"},
     42,
     8},
    {"QM12",
     {"Media 2", "Media 38", "Media 72", "Media 4", "Media 5", "Media 10", "Media 7", "Media 55"},
     {"P1", "P2", "F1"},
     42,
     8},
};

class FrontendAModelsRoadTest : public ::testing::TestWithParam<ModelRoad> {
protected:
    void SetUp() override {
        test::SetOperationMode("0");
        const std::string bundle = std::string(GetParam().model) + "HT";
        const fs::path from = fs::path(HL_TREE_DIR) / "PlugIns/HTMW" / (bundle + ".bundle");
        const fs::path to = m_plugIns.path() / "HTMW" / (bundle + ".bundle");
        fs::create_directories(to);
        fs::copy_file(from / (bundle + ".so"), to / (bundle + ".so"));
        fs::copy(from / "Resources", to / "Resources", fs::copy_options::recursive);
        std::error_code ec;
        m_chart = ChartImagePath(ec);
        ASSERT_FALSE(ec);
        m_job = PrintJobFilePath(ec);
        // The application's chart at 360 dpi: one channel per ink of the model, those after the
        // fourth as extra samples.
        frontA::test::ChartForm form;
        form.width = 36;
        form.length = 24;
        form.samples = GetParam().inks;
        form.extraSamples = static_cast<uint16_t>(GetParam().inks - 4);
        ASSERT_TRUE(frontA::test::WriteChart(m_chart, form, frontA::test::ChartPixels(form)));
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove(m_chart, ec);
        fs::remove(m_job, ec);
    }

    void runEveryPrintMode();

    bool m_expectInsideThePage = false;
    test::ScratchDir m_plugIns{"hl-frontenda-road"};
    fs::path m_chart;
    fs::path m_job;
};

// Runs every print mode of the definition on every paper source: each makes a job that decodes
// at the mode's resolutions, with dots; with m_expectInsideThePage every command and dot of it
// lies inside the page the job declares.
void FrontendAModelsRoadTest::runEveryPrintMode() {
    const ModelRoad& road = GetParam();
    const std::string printer = std::string("MIRAL ") + road.model;
    std::set<std::tuple<uint32_t, uint32_t, uint32_t, uint32_t>> made; // media, resolutions, ink
    for (const char* m : road.media) {
        for (const char* q : {"Quality_Speed", "Quality_Fine", "Quality_SuperFine"}) {
            for (int ink : {0, 1}) {
                for (const char* source : road.sources) {
                    Value job = Value::dictionary();
                    job["printer_name"] = printer + " Printer";
                    job["mes_machine"] = "Meter";
                    job["media_name"] = m;
                    job["quality"] = test::Text(q);
                    job["ink_info"] = ink;
                    job["status"] = 0;
                    job["papersource_id"] = source;
                    HTMW_INFO_EX info;
                    if (FillHTMWInfo(job, printer, info) != kJobOK) {
                        continue; // no such print mode in the definition
                    }
                    SCOPED_TRACE(std::string(m) + " " + q + " " + std::to_string(ink) + " " +
                                 source + " media " + std::to_string(info.media) + " path " +
                                 std::to_string(info.p_path) + " ink " +
                                 std::to_string(info.ink_mode));
                    ::testing::internal::CaptureStderr();
                    const int code = MakePrnFileForModel(
                        job, printer, Locations().withPlugInsFolder(m_plugIns.path()));
                    const std::string messages = ::testing::internal::GetCapturedStderr();
                    ASSERT_EQ(code, kJobOK) << messages;
                    const jobdecode::DecodedJob d =
                        jobdecode::DecodeJob(test::ReadFileBytes(m_job));
                    if (m_expectInsideThePage) {
                        for (const auto& e : d.errors) {
                            ADD_FAILURE() << e.offset << ": " << e.message;
                        }
                    }
                    EXPECT_EQ(d.h_res, int32_t(info.h_res));
                    EXPECT_EQ(d.v_res, int32_t(info.v_res));
                    EXPECT_FALSE(d.planes.empty());
                    fs::remove(m_job);
                    made.insert({info.media, info.h_res, info.v_res, info.ink_mode});
                }
            }
        }
    }
    EXPECT_EQ(made.size(), road.modes);
}

TEST_P(FrontendAModelsRoadTest, EveryPrintModeMakesAJobThatDecodes) { runEveryPrintMode(); }

// With the top margin the application's record carries, the raster stays above the bottom
// margin of the page format the job declares and no dot lands below the page: a printer that
// honours the page format prints the whole chart on one page.
TEST_P(FrontendAModelsRoadTest, JobsOfTheApplicationsRecordStayInsideTheDeclaredPage) {
    m_expectInsideThePage = true;
    runEveryPrintMode();
}

INSTANTIATE_TEST_SUITE_P(Models, FrontendAModelsRoadTest, ::testing::ValuesIn(kRoads),
                         [](const auto& info) { return std::string(info.param.model); });

} // namespace
} // namespace hl
