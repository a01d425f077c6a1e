// The application's print-job road with the real QM05HT to QM08HT bundles: the host finds and
// loads each from a plug-ins folder, and every print mode its definition offers either makes a
// job or is refused before anything is written.
#include "FrontendBTestSupport.h"
#include "HostsTestSupport.h"
#include "chart/ChartJob.h"
#include "hosts/PrintJob.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace hl {
namespace {

namespace fs = std::filesystem;

struct ModelCase {
    const char* model;  // the printer definition
    const char* bundle; // its print-data plug-in
    std::vector<int> media;
    std::vector<const char*> sources; // the definition's paper-source ids
    int made;    // print modes x black inks x paper sources that make a job
    int refused; // those refused with kJobRefusedRecord before anything is written
};

void PrintTo(const ModelCase& c, std::ostream* os) {
    *os << c.bundle;
}

class QM05QM08RoadTest : public ::testing::TestWithParam<ModelCase> {
protected:
    void SetUp() override {
        test::SetOperationMode("0");
        const ModelCase& c = GetParam();
        const fs::path built = fs::path(HL_HTMW_DIR) / (std::string(c.bundle) + ".bundle");
        const fs::path bundle = m_plugIns.path() / "HTMW" / (std::string(c.bundle) + ".bundle");
        fs::create_directories(bundle);
        fs::copy_file(built / (std::string(c.bundle) + ".so"),
                      bundle / (std::string(c.bundle) + ".so"));
        fs::copy(built / "Resources", bundle / "Resources", fs::copy_options::recursive);
        std::error_code ec;
        m_chart = ChartImagePath(ec);
        ASSERT_FALSE(ec);
        m_job = PrintJobFilePath(ec);
        genB::test::WriteChart(m_chart, {90, 45, 180.0f, 180.0f, RESUNIT_INCH});
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove(m_chart, ec);
        fs::remove(m_job, ec);
    }
    Locations PlugIns() const { return Locations().withPlugInsFolder(m_plugIns.path()); }

    test::ScratchDir m_plugIns{"hl-b2road"};
    fs::path m_chart;
    fs::path m_job;
};

TEST_P(QM05QM08RoadTest, EveryPrintModeMakesAJobOrIsRefusedBeforeWriting) {
    const ModelCase& c = GetParam();
    int made = 0, refused = 0;
    for (const int media : c.media) {
        for (const char* q : {"Quality_Speed", "Quality_Fine", "Quality_SuperFine"}) {
            for (int ink : {0, 1}) {
                for (const char* source : c.sources) {
                    Value job = Value::dictionary();
                    job["printer_name"] = std::string(c.model) + " Printer";
                    job["mes_machine"] = "Meter";
                    job["media_name"] = "Media " + std::to_string(media);
                    job["quality"] = test::Text(q);
                    job["ink_info"] = ink;
                    job["status"] = 0;
                    job["papersource_id"] = source;
                    HTMW_INFO_EX info;
                    if (FillHTMWInfo(job, c.model, info) != kJobOK) {
                        continue; // no such print mode in the definition
                    }
                    const std::string mode = "media " + std::to_string(info.media) + " " +
                                             std::to_string(info.h_res) + "x" +
                                             std::to_string(info.v_res) + " ink " +
                                             std::to_string(ink) + " " + source;
                    SCOPED_TRACE(mode);
                    ::testing::internal::CaptureStderr();
                    const int code = MakePrnFileForModel(job, c.model, PlugIns());
                    const std::string messages = ::testing::internal::GetCapturedStderr();
                    if (code == kJobRefusedRecord) {
                        EXPECT_FALSE(fs::exists(m_job));
                        EXPECT_EQ(messages, "");
                        ++refused;
                    } else {
                        EXPECT_EQ(code, kJobOK) << messages;
                        EXPECT_TRUE(fs::exists(m_job));
                        ++made;
                    }
                    std::error_code ec;
                    fs::remove(m_job, ec);
                }
            }
        }
    }
    EXPECT_EQ(made, c.made);
    EXPECT_EQ(refused, c.refused);
}

INSTANTIATE_TEST_SUITE_P(
    Models, QM05QM08RoadTest,
    ::testing::Values(
        // Every print mode of the definitions makes a job: QM05 offers QM04's media and
        // resolutions on QM04's paper paths, without the nozzle check QM04's tables lack, and
        // QM06 the media ids of its own table. QM06 changes black ink by cleaning, so both
        // black inks take a medium's one index.
        ModelCase{"MIRAL QM05", "QM05HT", {2, 38, 72, 4, 7}, {"P1", "P2", "P3"}, 36, 0},
        ModelCase{"MIRAL QM06", "QM06HT", {2, 38, 72, 4, 5, 7}, {"P1", "P2", "F1"}, 66, 0},
        ModelCase{"MIRAL QM07", "QM07HT", {2, 38, 72, 4, 5, 55}, {"P1", "P2", "F1"}, 102, 0},
        ModelCase{"MIRAL QM08", "QM08HT", {2, 38, 72, 4, 5, 55}, {"P1", "P2", "F1"}, 102, 0}));

} // namespace
} // namespace hl
