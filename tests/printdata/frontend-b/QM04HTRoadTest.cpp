// The application's print-job road with the real QM04HT bundle: the host finds and loads it
// from a plug-ins folder, and its results reach the application's codes.
#include "FrontendBTestSupport.h"
#include "HostsTestSupport.h"
#include "chart/ChartJob.h"
#include "foundation/SafeFiles.h"
#include "hosts/PrintJob.h"
#include "support/TestSupport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace hl {
namespace {

namespace fs = std::filesystem;

// Makes a folder refuse new files: its mode, and where that does not hold (the super-user),
// the immutable attribute. Undone when the object goes. `locked()` is false when neither works.
class UnwritableFolder {
public:
    explicit UnwritableFolder(fs::path folder) : m_folder(std::move(folder)) {
        ::chmod(m_folder.c_str(), 0500);
        if (Writable()) {
            SetImmutable(true);
            m_immutable = true;
        }
        m_locked = !Writable();
    }
    ~UnwritableFolder() {
        if (m_immutable) {
            SetImmutable(false);
        }
        ::chmod(m_folder.c_str(), 0700);
    }
    bool locked() const { return m_locked; }

private:
    bool Writable() const {
        const fs::path probe = m_folder / "probe";
        const int fd = ::open(probe.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0) {
            return false;
        }
        ::close(fd);
        ::unlink(probe.c_str());
        return true;
    }
    void SetImmutable(bool on) const {
        const int fd = ::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            return;
        }
        int flags = 0;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            (void)::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        ::close(fd);
    }

    fs::path m_folder;
    bool m_immutable = false;
    bool m_locked = false;
};

class QM04HTRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::SetOperationMode("0");
        InstallBundle(true);
        std::error_code ec;
        m_chart = ChartImagePath(ec);
        ASSERT_FALSE(ec);
        m_job = PrintJobFilePath(ec);
        genB::test::WriteChart(m_chart, {180, 90, 180.0f, 180.0f, RESUNIT_INCH});
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove(m_chart, ec);
        fs::remove(m_job, ec);
    }

    // A copy of the built bundle in a fresh plug-ins folder, with or without its resources.
    void InstallBundle(bool withResources) {
        m_plugIns = std::make_unique<test::ScratchDir>("hl-qm04ht");
        const fs::path bundle = m_plugIns->path() / "HTMW" / "QM04HT.bundle";
        fs::create_directories(bundle);
        fs::copy_file(fs::path(HL_QM04HT_BUNDLE) / "QM04HT.so", bundle / "QM04HT.so");
        if (withResources) {
            fs::copy(fs::path(HL_QM04HT_BUNDLE) / "Resources", bundle / "Resources",
                     fs::copy_options::recursive);
        }
    }

    // Glossy paper on the roll (media 12) at 1440 x 720: a print mode of QM04.
    static Value Job() {
        Value job = Value::dictionary();
        job["printer_name"] = "MIRAL QM04 Printer";
        job["mes_machine"] = "Meter";
        job["media_name"] = "Media 2";
        job["quality"] = test::Text("Quality_Fine");
        job["ink_info"] = 0;
        job["status"] = 0;
        job["papersource_id"] = "P3";
        return job;
    }

    // Runs the road; answers the application's code and what the plug-in printed.
    std::pair<int, std::string> Run() {
        ::testing::internal::CaptureStderr();
        const int code = MakePrnFileForModel(Job(), "MIRAL QM04", PlugIns());
        return {code, ::testing::internal::GetCapturedStderr()};
    }

    // The plug-ins folder InstallBundle made; none before.
    Locations PlugIns() const {
        return m_plugIns ? Locations().withPlugInsFolder(m_plugIns->path()) : Locations();
    }

    std::unique_ptr<test::ScratchDir> m_plugIns;
    fs::path m_chart;
    fs::path m_job;
};

TEST_F(QM04HTRoadTest, ValidJobIsWritten) {
    const auto [code, messages] = Run();
    EXPECT_EQ(code, kJobOK) << messages;
    const std::vector<uint8_t> job = test::ReadFileBytes(m_job);
    // Header, raster and footer: the job ends with the closing remote-mode block.
    ASSERT_GT(job.size(), 1000u);
    const std::vector<uint8_t> end = {'J', 'E', 1, 0, 0, 0x1B, 0, 0, 0};
    EXPECT_TRUE(std::equal(end.rbegin(), end.rend(), job.rbegin()));
}

// Every print mode of the QM04 definition on every paper source either makes a job or is
// refused before anything is written (kJobRefusedRecord: the plug-in's -11). The refused modes are
// the 720 x 720 ones (360 x 360 in these settings): the plug-in's print-mode table has no row for
// them. No record asks for the nozzle check, which the plug-in refuses: the definition does not
// offer it.
TEST_F(QM04HTRoadTest, EveryPrintModeMakesAJobOrIsRefusedBeforeWriting) {
    const char* const media[] = {"Media 2", "Media 38", "Media 4", "Media 7"};
    const char* const qualities[] = {"Quality_Speed", "Quality_Fine", "Quality_SuperFine"};
    int made = 0, refused = 0;
    for (const char* m : media) {
        for (const char* q : qualities) {
            for (int ink : {0, 1}) {
                for (const char* source : {"P1", "P2", "P3"}) {
                    Value job = Job();
                    job["media_name"] = m;
                    job["quality"] = test::Text(q);
                    job["ink_info"] = ink;
                    job["papersource_id"] = source;
                    HTMW_INFO_EX info;
                    if (FillHTMWInfo(job, "MIRAL QM04", info) != kJobOK) {
                        continue; // no such print mode in the definition
                    }
                    SCOPED_TRACE(std::string(m) + " " + q + " " + std::to_string(ink) + " " +
                                 source);
                    EXPECT_EQ(info.extension_param & kHTMWNozzleCheck, 0u);
                    ::testing::internal::CaptureStderr();
                    const int code = MakePrnFileForModel(job, "MIRAL QM04", PlugIns());
                    const std::string messages = ::testing::internal::GetCapturedStderr();
                    if (info.h_res == 360) {
                        EXPECT_EQ(code, kJobRefusedRecord) << messages;
                        EXPECT_FALSE(fs::exists(m_job));
                        ++refused;
                    } else {
                        EXPECT_EQ(code, kJobOK) << messages;
                        EXPECT_TRUE(fs::exists(m_job));
                        ++made;
                    }
                }
            }
        }
    }
    EXPECT_EQ(made, 8 * 3);    // 8 print modes at 1440 x 720 and 2880 x 1440, 3 paper sources
    EXPECT_EQ(refused, 5 * 3); // 5 print modes at 720 x 720
}

TEST_F(QM04HTRoadTest, MissingChart) {
    fs::remove(m_chart);
    const auto [code, messages] = Run();
    EXPECT_EQ(code, kJobRefusedRecord); // -11
    EXPECT_EQ(messages.find("is not built yet"), std::string::npos);
    EXPECT_FALSE(fs::exists(m_job));
}

TEST_F(QM04HTRoadTest, MissingResourceFolder) {
    InstallBundle(false);
    const auto [code, messages] = Run();
    EXPECT_EQ(code, kJobRefusedRecord); // -11: the bundle has no resources beside it
    EXPECT_EQ(messages.find("is not built yet"), std::string::npos);
    EXPECT_FALSE(fs::exists(m_job));
}

TEST_F(QM04HTRoadTest, UnwritableJobFolder) {
    UnwritableFolder lock(m_job.parent_path());
    if (!lock.locked()) {
        GTEST_SKIP() << "the job folder cannot be made unwritable here";
    }
    const auto [code, messages] = Run();
    EXPECT_EQ(code, GetHTMWErrorCode(kHTMWWriteFailed)); // -3: the job file cannot be created
    EXPECT_EQ(code, 732);
    EXPECT_EQ(messages.find("is not built yet"), std::string::npos);
    EXPECT_FALSE(fs::exists(m_job));
}

} // namespace
} // namespace hl
