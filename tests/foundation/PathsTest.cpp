/*
 * Checks the folders that the path functions and CCreateCalibPath derive from the environment, and
 * the helpers for octal modes and free space. HUELEDGER_ROOT is used as it stands; without it the
 * root comes from XDG_DATA_HOME, then from HOME, and last from the user database. The
 * CCreateCalibPath getters must agree with the free functions. Since the environment is shared by
 * the whole process, the tests that change it go through a fixture.
 */
#include "foundation/Paths.h"

#include "support/TestSupport.h"

#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using hl::CCreateCalibPath;

namespace {

// Each test sets the environment it needs; the old values come back afterwards.
class PathsTest : public ::testing::Test {
protected:
    void Set(const char* name, const char* value) { m_env.Set(name, value); }

private:
    hl::test::ScopedEnv m_env;
};

TEST_F(PathsTest, EveryLocationLiesUnderTheConfiguredRoot) {
    Set("HUELEDGER_ROOT", "/srv/print-group");
    // The data home is set as well, to show that a configured root wins over it.
    Set("XDG_DATA_HOME", "/ignored");
    const fs::path root = "/srv/print-group";
    EXPECT_EQ(hl::paths::Root(), root);
    EXPECT_EQ(hl::paths::DataRoot(), root / "MIRAL HueLedger");
    EXPECT_EQ(hl::paths::DataFolder(), root / "MIRAL HueLedger/Data");
    EXPECT_EQ(hl::paths::PreferenceList(), root / "MIRAL HueLedger/com.miral.HueLedger.plist");
    EXPECT_EQ(hl::paths::DiagnosticsFolder(), root / "MHL Data");
    EXPECT_EQ(hl::paths::MeasureDiagnosticsFolder(), root / "MHL Data/MHL Measure");
    EXPECT_EQ(hl::paths::ChartDiagnosticsFolder(), root / "MHL Data/MHL Chart");

    const CCreateCalibPath& calib = CCreateCalibPath::GetInstance();
    EXPECT_EQ(calib.GetClbRootPath(), hl::paths::DataRoot());
    EXPECT_EQ(calib.GetClbDataPath(), hl::paths::DataFolder());
    EXPECT_EQ(calib.GetPlistPath(), hl::paths::PreferenceList());

    // The environment is read on every call.
    Set("HUELEDGER_ROOT", "/other");
    EXPECT_EQ(calib.GetPlistPath(), fs::path("/other/MIRAL HueLedger/com.miral.HueLedger.plist"));
}

TEST_F(PathsTest, UserConfigFolderFollowsXdgConfigHome) {
    struct Case {
        const char* configHome;
        const char* home;
        const char* expected;
    } cases[] = {
        {"/cfg", "/home/u", "/cfg/miral"},
        {nullptr, "/home/u", "/home/u/.config/miral"},
        {"", "/home/u", "/home/u/.config/miral"},
        {"relative/cfg", "/home/u", "/home/u/.config/miral"}, // relative: ignored
    };
    // A null, empty or relative XDG_CONFIG_HOME leads to .config under HOME, while an absolute one
    // is taken with "miral" appended.
    for (const Case& c : cases) {
        Set("XDG_CONFIG_HOME", c.configHome);
        Set("HOME", c.home);
        EXPECT_EQ(hl::paths::UserConfigFolder(), fs::path(c.expected)) << c.expected;
    }
}

TEST_F(PathsTest, RootFallsBackToTheUserDataFolder) {
    struct Case {
        const char* root;
        const char* dataHome;
        const char* home;
        const char* expected;
    } cases[] = {
        {nullptr, "/data/home", "/home/u", "/data/home/miral"},
        {"", "/data/home", "/home/u", "/data/home/miral"},
        {nullptr, nullptr, "/home/u", "/home/u/.local/share/miral"},
        {nullptr, "", "/home/u", "/home/u/.local/share/miral"},
        {nullptr, "relative/data", "/home/u", "/home/u/.local/share/miral"},
    };
    // An empty HUELEDGER_ROOT counts like a null one. The folder "miral" is appended to the
    // fallback folders, whereas a configured root gets no such suffix.
    for (const auto& c : cases) {
        Set("HUELEDGER_ROOT", c.root);
        Set("XDG_DATA_HOME", c.dataHome);
        Set("HOME", c.home);
        EXPECT_EQ(hl::paths::Root(), fs::path(c.expected))
            << (c.root ? c.root : "-") << " " << (c.dataHome ? c.dataHome : "-");
        EXPECT_EQ(CCreateCalibPath::GetInstance().GetClbDataPath(),
                  fs::path(c.expected) / "MIRAL HueLedger/Data");
    }
}

TEST_F(PathsTest, RootWithoutHomeUsesTheUserDatabase) {
    Set("HUELEDGER_ROOT", nullptr);
    Set("XDG_DATA_HOME", nullptr);
    Set("HOME", nullptr);
    const fs::path root = hl::paths::Root();
    // The home folder depends on the account that runs the test, so just the form of the path is
    // checked: absolute and ending in "miral".
    EXPECT_TRUE(root.is_absolute()) << root;
    EXPECT_EQ(root.filename(), "miral");
}

TEST(CalibPath, OneInstanceForAllThreads) {
    std::vector<const CCreateCalibPath*> seen(8);
    std::vector<std::thread> threads;
    // Each thread writes its own slot, and the vector is not resized while they run, so the
    // captured references stay valid without a lock. The slots are read after the joins.
    for (auto& slot : seen) {
        threads.emplace_back([&slot] { slot = &CCreateCalibPath::GetInstance(); });
    }
    for (auto& t : threads) {
        t.join();
    }
    for (const auto* p : seen) {
        EXPECT_EQ(p, &CCreateCalibPath::GetInstance());
    }
}

TEST(CalibPath, IntValueAsOctalSkipsNonOctalCharacters) {
    struct Case {
        std::string_view text;
        std::int32_t value;
    } cases[] = {
        {"777", 0777}, {"644", 0644},
        {"7a7", 077},  {"", 0},
        {"19", 1},     {"8", 0},
        {"0", 0},      {"-17", 017},
        {"1 0", 010},  {"17777777777", 017777777777}, // the largest positive 32-bit value
    };
    // Characters outside 0 to 7 are dropped and the remaining digits are joined: "7a7" becomes
    // 077, which is 63, "19" keeps just the 1, and "-17" loses its sign and gives 15. Text without
    // an octal digit gives 0.
    for (const auto& c : cases) {
        EXPECT_EQ(CCreateCalibPath::intValueAsOctal(c.text), c.value) << "'" << c.text << "'";
    }
}

TEST(CalibPath, ChangeAuthorizeReadsTheModeAsOctal) {
    const hl::test::ScratchDir scratch("hl-paths");
    const fs::path dir = scratch.path();
    const fs::path file = dir / "file";
    ::close(::open(file.c_str(), O_CREAT | O_WRONLY, 0600));

    // The mode is a decimal int whose digits are read as octal: 644 stands for 0644, which is 420,
    // and not for the bits of decimal 644. The case 2775 shows that a fourth digit, here the
    // set-group-ID bit, is applied too.
    struct Case {
        int mode;
        mode_t bits;
    } cases[] = {{777, 0777}, {644, 0644}, {600, 0600}, {2775, 02775}};
    for (const auto& c : cases) {
        EXPECT_EQ(CCreateCalibPath::ChangeAuthorize(file.string(), c.mode), 1) << c.mode;
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        // The mask keeps the permission and special bits and drops the file type that stat puts in
        // the same field.
        EXPECT_EQ(st.st_mode & 07777, c.bits) << c.mode;
    }
    // A folder is accepted like a file. Failure is answered with 0, both for a missing file and
    // for an empty path.
    EXPECT_EQ(CCreateCalibPath::ChangeAuthorize(dir.string(), 755), 1);
    EXPECT_EQ(CCreateCalibPath::ChangeAuthorize((dir / "missing").string(), 777), 0);
    EXPECT_EQ(CCreateCalibPath::ChangeAuthorize("", 777), 0);
}

TEST(CalibPath, VolumeFreeSpaceIsKnownForTheRootVolume) {
    EXPECT_GT(CCreateCalibPath::GetVolumeFreeSpace(), 0u);
}

} // namespace
