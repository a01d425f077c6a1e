// The application's print-job road with the real QM09HT to QM12HT bundles: the host fills the
// record from the model's definition, finds and loads the bundle from a plug-ins folder, and the
// job decodes as the printer reads it.
#include "ModelRoadFixture.h"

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

class FrontendAModelsRoadTest : public ::testing::TestWithParam<ModelRoad>,
                                public test::ModelRoadFixture {
protected:
    void SetUp() override { SetUpRoad(GetParam().model, GetParam().inks); }
    void TearDown() override { TearDownRoad(); }

    void runEveryPrintMode();

    bool m_expectInsideThePage = false;
};

// Runs every print mode of the definition on every paper source: each makes a job that decodes
// at the mode's resolutions, with dots; with m_expectInsideThePage every command and dot of it
// lies inside the page the job declares.
void FrontendAModelsRoadTest::runEveryPrintMode() {
    const ModelRoad& road = GetParam();
    const std::string printer = std::string("MIRAL ") + road.model;
    std::set<std::tuple<uint32_t, uint32_t, uint32_t, uint32_t>> made; // media, resolutions, ink
    const auto runOne = [&](const Value& job, const HTMW_INFO_EX& info) {
        std::string messages;
        ASSERT_EQ(MakeJob(job, printer, messages), kJobOK) << messages;
        ExpectJobDecodes(info, m_expectInsideThePage);
        made.insert({info.media, info.h_res, info.v_res, info.ink_mode});
    };
    ForEachPrintMode(printer, road.media, road.sources, runOne);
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
