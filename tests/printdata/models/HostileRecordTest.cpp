// Every print-data bundle of the application tree against the calibration record a job names in
// the shared data folder, where any member of the printing group can put anything: a pipe under
// the record's name is refused at once (it never stops the job, nor the thread that waits for
// it), a file larger than any record is refused as bad data without being read, and neither
// leaves a job file or a staged one. Each model first makes its job with a real record, so each
// refusal is the record's. The same holds for the files of the bundle's resource folder that a
// chart job reads (numbered resources, settings tables): each bundle runs from a copy of its folder
// in a scratch folder, whose files of one kind at a time are swapped for pipes or oversized ones.
#include "CalibrationRecords.h"
#include "common/ResourcePull.h"
#include "ChartJobFixture.h"
#include "ChartTiff.h"
#include "ModelDefinitions.h"
#include "interfaces/HTMWProtocol.h"
#include "plugins/PlugInLoader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace hl {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const char* const kModels[] = {"QM01", "QM02", "QM03", "QM04", "QM05", "QM06",
                               "QM07", "QM08", "QM09", "QM10", "QM11", "QM12",
                               "QM13", "QM14", "QM15", "QM16", "QM17"};

// The loader keeps every library it loads for the whole run, and a library is bound to the bundle
// it was first loaded from: the same library file reached through a second bundle is the one
// already loaded, which still reads the resources of the first. So each model's bundle copy keeps
// one place for the whole program (this folder goes when the program ends), and each test gives it
// a fresh copy of the tree's resource folder.
const fs::path& BundleCopies() {
    static const test::ScratchDir copies{"hl-hostile-bundles"};
    return copies.path();
}

class HostileRecordTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        const std::string model = GetParam();
        std::vector<int32_t> inks = test::DefinitionCodes(model, "HTMWChartInks");
        if (inks.empty()) {
            inks = test::DefinitionCodes(model, "InkCode");
        }
        ASSERT_GE(inks.size(), 4u);
        test::ChartForm form;
        form.width = 36;
        form.length = 24;
        form.samples = uint16_t(inks.size());
        form.extraSamples = uint16_t(inks.size() - 4);
        ASSERT_TRUE(test::WriteChart(chart(), form, test::ChartPixels(form)));
        std::vector<std::array<uint16_t, 256>> tables(8, test::Scaled(1.0));
        test::WriteFileBytes(record(), test::CalibrationRecord(tables));

        // The bundle's own code (linked, so that the plug-in finds its resources in the copy)
        // and a copy of its resource folder, in place of whatever an earlier test left there.
        const fs::path tree = fs::path(HL_TREE_DIR) / "PlugIns/HTMW" / (model + "HT.bundle");
        m_bundle = BundleCopies() / (model + "HT.bundle");
        if (!fs::is_symlink(m_bundle / (model + "HT.so"))) {
            fs::create_directories(m_bundle);
            fs::create_symlink(tree / (model + "HT.so"), m_bundle / (model + "HT.so"));
        }
        fs::remove_all(resources());
        fs::copy(tree / "Resources", resources(), fs::copy_options::recursive);
        const PlugInLoadResult loaded = LoadPlugInBundle(m_bundle);
        ASSERT_EQ(loaded.status, PlugInLoadStatus::Loaded) << loaded.message;
        m_entry.reset(CreateInstance<HTMWProtocol>(*loaded.plugIn));
        ASSERT_NE(m_entry, nullptr);
    }

    fs::path chart() const { return m_dir / "chart.tif"; }
    fs::path job() const { return m_dir / "Chart.prn"; }
    fs::path record() const { return m_dir / "record.clb"; }
    bool anyJobFile() const { return test::HoldsFileStartingWith(m_dir.path(), "Chart.prn"); }

    HTMW_INFO_EX recordOf(const test::DefinitionMode& m, uint32_t path,
                          const fs::path& calibration) const {
        HTMW_INFO_EX r;
        std::memset(&r, 0, sizeof r);
        std::strcpy(r.tiff_path, chart().c_str());
        std::strcpy(r.prn_path, job().c_str());
        std::strcpy(r.data_path, calibration.c_str());
        std::strcpy(r.app_name, "HueLedger");
        r.h_res = m.h;
        r.v_res = m.v;
        r.media = path == test::kRollPath ? m.roll : m.media;
        r.ink_mode = m.ink;
        r.expand = std::min(m.h, m.v) / 180;
        r.h_conversion = m.h != m.v ? 1 : 0;
        r.p_path = path;
        r.top_margin = 3;
        r.left_margin = 3;
        r.extension_param = kHTMWCalibRecordPath | (m.super ? kHTMWSuperMode : 0);
        r.version = kHTMWInfoVersion;
        return r;
    }

    // The first print mode of the definition that makes its job with the real record (the job
    // is removed again); none when no mode does.
    std::optional<HTMW_INFO_EX> printingRecord() {
        for (const test::DefinitionMode& m : test::DefinitionModesOf(GetParam())) {
            for (const uint32_t path : test::PaperPathsOf(GetParam())) {
                const HTMW_INFO_EX r = recordOf(m, path, record());
                if (m_entry->MakePrnFileEx(&r) == kHTMWOK) {
                    fs::remove(job());
                    return r;
                }
                std::error_code ec;
                fs::remove(job(), ec);
            }
        }
        return std::nullopt;
    }

    fs::path resources() const { return m_bundle / "Resources"; }

    // The files of the copied resource folder whose names end in `suffix`.
    std::vector<fs::path> resourceFiles(const std::string& suffix) const {
        std::vector<fs::path> files;
        for (const auto& e : fs::recursive_directory_iterator(resources())) {
            if (e.is_regular_file() && e.path().filename().string().ends_with(suffix)) {
                files.push_back(e.path());
            }
        }
        return files;
    }

    test::ScratchDir m_dir{"hl-hostile-record"};
    fs::path m_bundle;
    std::unique_ptr<HTMWProtocol> m_entry;
};

TEST_P(HostileRecordTest, APipeOrAnOversizedFileAsTheRecordIsRefusedWithNothingLeft) {
    const std::optional<HTMW_INFO_EX> printing = printingRecord();
    ASSERT_TRUE(printing) << "no print mode makes a job with a real record";
    ASSERT_FALSE(anyJobFile());

    // A pipe: the job ends at once. Should it wait on the pipe, a writer that opens and closes
    // it lets it go on, so that the test ends either way.
    const fs::path pipe = m_dir / "pipe.clb";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    HTMW_INFO_EX r = *printing;
    std::strcpy(r.data_path, pipe.c_str());
    auto result = std::async(std::launch::async, [&] { return m_entry->MakePrnFileEx(&r); });
    if (result.wait_for(1s) != std::future_status::ready) {
        ADD_FAILURE() << "the job waits on a pipe named as its record";
        const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) {
            ::close(writer);
        }
    }
    EXPECT_NE(result.get(), kHTMWOK);
    EXPECT_FALSE(anyJobFile());

    // A file larger than the largest record (sparse: it takes no disk and, unread, no memory).
    const fs::path huge = m_dir / "huge.clb";
    test::WriteFileBytes(huge, test::ReadFileBytes(record()));
    fs::resize_file(huge, uint64_t{1} << 30);
    std::strcpy(r.data_path, huge.c_str());
    EXPECT_EQ(m_entry->MakePrnFileEx(&r), kHTMWInvalid);
    EXPECT_FALSE(anyJobFile());
}

// Each kind of file the bundle reads from its resource folder, as a pipe and as a file larger
// than its kind allows (its real content, then a sparse tail: the job would print with it were it
// read whole), is refused at once with no job file left; with the real files back the job prints.
TEST_P(HostileRecordTest, APipeOrAnOversizedFileInTheResourceFolderIsRefusedWithNothingLeft) {
    const std::optional<HTMW_INFO_EX> printing = printingRecord();
    ASSERT_TRUE(printing) << "no print mode makes a job with the bundle's own resources";
    const struct {
        const char* suffix;
        uint64_t oversized;
    } kKinds[] = {{".bin", pd::kMaxResourceBytes + 1}, {".ini", pd::kMaxBundleFileBytes + 1}};
    for (const auto& kind : kKinds) {
        SCOPED_TRACE(kind.suffix);
        const std::vector<fs::path> files = resourceFiles(kind.suffix);
        const HTMW_INFO_EX r = *printing;
        if (files.empty()) {
            continue;
        }
        std::vector<std::vector<uint8_t>> contents;
        for (const fs::path& f : files) {
            contents.push_back(test::ReadFileBytes(f));
        }
        const auto put = [&](bool asPipe) {
            for (size_t i = 0; i < files.size(); ++i) {
                fs::remove(files[i]);
                if (asPipe) {
                    ASSERT_EQ(::mkfifo(files[i].c_str(), 0600), 0);
                } else {
                    test::WriteFileBytes(files[i], contents[i]);
                    fs::resize_file(files[i], std::max<uint64_t>(kind.oversized, contents[i].size()));
                }
            }
        };
        for (const bool asPipe : {true, false}) {
            SCOPED_TRACE(asPipe ? "pipes" : "oversized files");
            put(asPipe);
            auto result = std::async(std::launch::async, [&] { return m_entry->MakePrnFileEx(&r); });
            if (result.wait_for(2s) != std::future_status::ready) {
                ADD_FAILURE() << "the job waits on a pipe in its resource folder";
                for (const fs::path& f : files) {
                    const int writer = ::open(f.c_str(), O_WRONLY | O_NONBLOCK);
                    if (writer >= 0) {
                        ::close(writer);
                    }
                }
            }
            EXPECT_NE(result.get(), kHTMWOK);
            EXPECT_FALSE(anyJobFile());
            std::error_code ec;
            fs::remove(job(), ec);
        }
        for (size_t i = 0; i < files.size(); ++i) {
            fs::remove(files[i]);
            test::WriteFileBytes(files[i], contents[i]);
        }
        EXPECT_EQ(m_entry->MakePrnFileEx(&r), kHTMWOK);
        std::error_code ec;
        fs::remove(job(), ec);
    }
}

// A job killed (SIGKILL) while its staged job file exists leaves that file; the next job of the
// same name removes every one no live process holds before it stages its own. Each kill lands
// in a child that runs the bundle's jobs with a chart large enough to take a while.
TEST_P(HostileRecordTest, TheNextJobRemovesTheStagedFilesOfKilledJobs) {
    test::ChartForm form;
    form.width = 1440;
    form.length = 960;
    std::vector<int32_t> inks = test::DefinitionCodes(GetParam(), "HTMWChartInks");
    if (inks.empty()) {
        inks = test::DefinitionCodes(GetParam(), "InkCode");
    }
    form.samples = uint16_t(inks.size());
    form.extraSamples = uint16_t(inks.size() - 4);
    ASSERT_TRUE(test::WriteChart(chart(), form, test::ChartPixels(form)));
    const auto staged = [&] {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(m_dir.path())) {
            if (e.path().filename().string().starts_with("Chart.prn.")) {
                names.insert(e.path().filename().string());
            }
        }
        return names;
    };
    const auto anyNew = [&](const std::set<std::string>& before) {
        for (const std::string& name : staged()) {
            if (!before.contains(name)) {
                return true;
            }
        }
        return false;
    };
    constexpr int kKills = 20;
    int kills = 0;
    for (int attempt = 0; attempt < 10 * kKills && kills < kKills; ++attempt) {
        const std::set<std::string> before = staged();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (;;) {
                (void)printingRecord();
            }
        }
        const auto until = std::chrono::steady_clock::now() + 20s;
        while (!anyNew(before) && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(1ms);
        }
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        kills += anyNew(before) ? 1 : 0;
    }
    ASSERT_EQ(kills, kKills);
    ASSERT_FALSE(staged().empty()) << "no kill left a staged file";

    test::ChartForm small;
    small.width = 36;
    small.length = 24;
    small.samples = form.samples;
    small.extraSamples = form.extraSamples;
    ASSERT_TRUE(test::WriteChart(chart(), small, test::ChartPixels(small)));
    ASSERT_TRUE(printingRecord());
    EXPECT_TRUE(staged().empty()) << staged().size() << " staged files left";
}

INSTANTIATE_TEST_SUITE_P(EveryBundle, HostileRecordTest, ::testing::ValuesIn(kModels),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

} // namespace
} // namespace hl
