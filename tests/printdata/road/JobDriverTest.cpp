#include "road/JobDriver.h"
#include "road/JobEntry.h"

#include "foundation/SafeFiles.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace hl::road {
namespace {

namespace fs = std::filesystem;

enum class Step { None, Check, SetUp, Header, Raster, Footer };
enum class Failure { Code, BadAlloc, PdErr, Other };

// A driver whose steps write their names into the staged file; one step can fail as told.
class ScriptedDriver final : public JobDriver {
public:
    Step failing = Step::None;
    Failure how = Failure::Code;
    std::optional<PdCode> notMade; // the driver's answer to a job file it cannot make
    int released = 0;
    int abandoned = 0;
    int setUps = 0;

private:
    PdCode step(Step s, const char* bytes) {
        if (s == failing) {
            switch (how) {
            case Failure::Code: return kPdFlushFailed;
            case Failure::BadAlloc: throw std::bad_alloc();
            case Failure::PdErr: throw pd::PdError(kPdMissingResource);
            case Failure::Other: throw std::runtime_error("step");
            }
        }
        if (m_fd >= 0 && WriteAll(m_fd, std::span(reinterpret_cast<const uint8_t*>(bytes),
                                                  std::strlen(bytes)))) {
            return kPdWriteFailed;
        }
        return kPdOk;
    }
    PdCode CheckJob() override { return step(Step::Check, ""); }
    PdCode JobFileNotMade() const override {
        return notMade ? *notMade : JobDriver::JobFileNotMade();
    }
    PdCode SetUp(StagedJobFile& staged) override {
        ++setUps;
        m_fd = staged.fd();
        return step(Step::SetUp, "");
    }
    PdCode WriteHeader() override { return step(Step::Header, "H"); }
    PdCode WriteRaster() override {
        if (Planes() != nullptr) {
            const uint8_t line[1] = {0xA5};
            Planes()->Begin({1, 8, 1, 0, 360, 360});
            Planes()->Add(line, 1);
        }
        return step(Step::Raster, "R");
    }
    PdCode WriteFooter() override { return step(Step::Footer, "F"); }
    void AbandonPage() override { ++abandoned; }
    PdCode ReleaseJob() override {
        ++released;
        m_fd = -1;
        return kPdOk;
    }
    int m_fd = -1;
};

std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) {
        names.push_back(e.path().filename().string());
    }
    return names;
}

// Whichever step fails, and however: its code, no file left in the job's folder, the job
// released, the page abandoned only when the page had begun, and the next job runs.
TEST(JobDriver, AFailingStepLeavesNoJobFileAndTheNextJobRuns) {
    struct Case {
        Step step;
        Failure how;
        PdCode expected;
    };
    const Case cases[] = {
        {Step::Check, Failure::Code, kPdFlushFailed},     {Step::SetUp, Failure::BadAlloc, kPdNoMemory},
        {Step::Header, Failure::PdErr, kPdMissingResource}, {Step::Raster, Failure::Other, kPdFailure},
        {Step::Footer, Failure::Code, kPdFlushFailed},    {Step::Footer, Failure::BadAlloc, kPdNoMemory},
    };
    for (const Case& c : cases) {
        const test::ScratchDir dir;
        JobRequest request;
        request.job = dir / "Chart.prn";
        ScriptedDriver driver;
        driver.failing = c.step;
        driver.how = c.how;
        const int label = static_cast<int>(c.step) * 10 + static_cast<int>(c.how);
        EXPECT_EQ(driver.Run(request), c.expected) << label;
        EXPECT_TRUE(FilesIn(dir.path()).empty()) << label;
        EXPECT_GE(driver.released, 1) << label;
        EXPECT_EQ(driver.abandoned, c.step >= Step::Header ? 1 : 0) << label;
        EXPECT_FALSE(driver.JobPrepared()) << label;

        driver.failing = Step::None;
        ASSERT_EQ(driver.Run(request), kPdOk) << label;
        EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"Chart.prn"}) << label;
        const std::vector<uint8_t> bytes = test::ReadFileBytes(request.job);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "HRF") << label;
    }
}

// A job first removes the staged files of its job's name that no process holds (those of
// killed jobs); a staged file held by a live job, and other names, stay.
TEST(JobDriver, AJobRemovesTheStagedFilesOfKilledJobsOnly) {
    const test::ScratchDir dir;
    for (const char* name : {"Chart.prn.AbC123", "Chart.prn.xyz789", "Chart.prn.old",
                             "Other.prn.AbC123"}) {
        test::WriteFileText(dir / name, "left");
    }
    test::WriteFileText(dir / "Chart.prn.Live01", "live");
    const UniqueFd live(::open((dir / "Chart.prn.Live01").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(::flock(live.get(), LOCK_EX | LOCK_NB), 0);

    JobRequest request;
    request.job = dir / "Chart.prn";
    ScriptedDriver driver;
    ASSERT_EQ(driver.Run(request), kPdOk);
    std::vector<std::string> files = FilesIn(dir.path());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"Chart.prn", "Chart.prn.Live01", "Chart.prn.old",
                                               "Other.prn.AbC123"}));
}

// A job file that cannot be made in the job's folder (the folder a plain file, or missing) is
// the driver's JobFileNotMade: by default the writer's failure, or the code a front end gives
// it; nothing is set up and nothing is written, and the job is finished.
TEST(JobDriver, AJobFileThatCannotBeMadeIsTheDriversAnswer) {
    const test::ScratchDir dir;
    test::WriteFileText(dir / "plain", "not a folder");
    for (const fs::path& job : {dir / "plain" / "Chart.prn", dir / "missing" / "Chart.prn"}) {
        for (const std::optional<PdCode> notMade :
             {std::optional<PdCode>(), std::optional<PdCode>(kPdOpenFailed)}) {
            SCOPED_TRACE(job.string() + (notMade ? " answered" : " by default"));
            JobRequest request;
            request.job = job;
            ScriptedDriver driver;
            driver.notMade = notMade;
            EXPECT_EQ(driver.Run(request), notMade ? kPdOpenFailed : kPdWriteFailed);
            EXPECT_EQ(driver.setUps, 0);
            EXPECT_GE(driver.released, 1);
            EXPECT_FALSE(driver.JobPrepared());
        }
    }
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"plain"});
}

// With HL_HALFTONE_PLANES set, the planes the raster handed over are written once the job file
// has its name, and never for a job that fails at any step.
TEST(JobDriver, WritesThePlanesOfASuccessfulJobOnly) {
    const test::ScratchDir dir;
    const fs::path planes = dir / "planes.h2o";
    test::ScopedEnv env;
    env.Set(kHalftonePlanesVariable, planes.c_str());
    JobRequest request;
    request.job = dir / "Chart.prn";
    for (const Step failing : {Step::Check, Step::SetUp, Step::Header, Step::Raster,
                               Step::Footer}) {
        ScriptedDriver driver;
        driver.failing = failing;
        EXPECT_NE(driver.Run(request), kPdOk);
        EXPECT_TRUE(FilesIn(dir.path()).empty()) << static_cast<int>(failing);
    }
    ScriptedDriver driver;
    ASSERT_EQ(driver.Run(request), kPdOk);
    const std::vector<uint8_t> f = test::ReadFileBytes(planes);
    ASSERT_EQ(f.size(), h2o::kHeaderSize + 1 + 4);
    EXPECT_EQ(f[h2o::kHeaderSize], 0xA5);
}

// The phases' guards: a page needs a prepared job, a second prepare waits for the finish, a
// failed page cannot be retried, and finish may be called again.
TEST(JobDriver, PhasesKeepTheirOrder) {
    const test::ScratchDir dir;
    JobRequest request;
    request.job = dir / "Chart.prn";
    ScriptedDriver driver;
    EXPECT_EQ(driver.Page(), kPdFailure);
    ASSERT_EQ(driver.Prepare(request), kPdOk);
    EXPECT_EQ(driver.Prepare(request), kPdFailure);
    driver.failing = Step::Raster;
    EXPECT_EQ(driver.Page(), kPdFlushFailed);
    driver.failing = Step::None;
    EXPECT_EQ(driver.Page(), kPdFailure);
    EXPECT_EQ(driver.Prepare(request), kPdFailure);
    EXPECT_EQ(driver.Finish(), kPdOk);
    EXPECT_EQ(driver.Finish(), kPdOk);
    EXPECT_TRUE(FilesIn(dir.path()).empty());
    EXPECT_EQ(driver.Prepare(request), kPdOk);
    EXPECT_EQ(driver.Page(), kPdOk);
    EXPECT_EQ(driver.Finish(), kPdOk);
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"Chart.prn"});
}

// The entry's order: a null record, the record rule, the front end's refusal, the record read,
// the job; each refusal stops what follows.
TEST(JobEntry, RefusalsComeInTheirOrder) {
    HTMW_INFO_EX record{};
    std::strcpy(record.tiff_path, "/chart.tif");
    std::strcpy(record.prn_path, "/job.prn");
    record.version = kHTMWInfoVersion;
    HTMW_INFO_EX older = record;
    older.version = kHTMWInfoVersion110;
    HTMW_INFO_EX unreadable = record;
    unreadable.ink_mode = 7;
    struct Case {
        const HTMW_INFO_EX* info;
        RecordRule rule;
        PdCode refusal;
        PdCode expected;
        int refused; // times the refusal ran
        int ran;     // times the job ran
    };
    const Case cases[] = {
        {nullptr, RecordRule::AnyVersion, kPdOk, kPdInvalid, 0, 0},
        {&older, RecordRule::CurrentOnly, kPdNotBuilt, kPdInvalid, 0, 0},
        {&older, RecordRule::AnyVersion, kPdOk, kPdDiskFull, 1, 1},
        {&unreadable, RecordRule::CurrentOnly, kPdNotBuilt, kPdNotBuilt, 1, 0},
        {&unreadable, RecordRule::CurrentOnly, kPdOk, kPdInvalid, 1, 0},
        {&record, RecordRule::CurrentOnly, kPdOk, kPdDiskFull, 1, 1},
    };
    int row = 0;
    for (const Case& c : cases) {
        int refused = 0;
        int ran = 0;
        const PdCode code = RunJobEntry(
            c.info, c.rule,
            [&] {
                ++refused;
                return c.refusal;
            },
            [&](const JobRequest& request) {
                ++ran;
                EXPECT_EQ(request.job, fs::path("/job.prn"));
                return kPdDiskFull;
            });
        EXPECT_EQ(code, c.expected) << row;
        EXPECT_EQ(refused, c.refused) << row;
        EXPECT_EQ(ran, c.ran) << row;
        ++row;
    }
}

// The plug-in boundary: the job's code as the record's integer, an exception as kHTMWFailure,
// the older records widened (and refused by a current-only rule).
TEST(JobEntry, AnswersTheRecordsIntegers) {
    class Entry final : public JobEntry {
    public:
        std::optional<PdCode> code; // none: the job throws
        RecordRule rule = RecordRule::AnyVersion;

    protected:
        PdCode RunRecord(const HTMW_INFO_EX* info) override {
            return RunJobEntry(info, rule, {}, [&](const JobRequest&) {
                if (!code) {
                    throw std::runtime_error("job");
                }
                return *code;
            });
        }
    };
    Entry entry;
    HTMW_INFO2 older{};
    std::strcpy(older.tiff_path, "/chart.tif");
    std::strcpy(older.prn_path, "/job.prn");
    entry.code = kPdNoMemory;
    EXPECT_EQ(entry.MakePrnFile2(&older), kHTMWNoMemory);
    EXPECT_EQ(entry.MakePrnFile2(nullptr), kHTMWInvalid);
    entry.code.reset();
    EXPECT_EQ(entry.MakePrnFile2(&older), kHTMWFailure);
    entry.rule = RecordRule::CurrentOnly;
    entry.code = kPdOk;
    EXPECT_EQ(entry.MakePrnFile2(&older), kHTMWInvalid);
}

} // namespace
} // namespace hl::road
