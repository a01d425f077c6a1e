#include "foundation/SafeFiles.h"

#include "support/TestSupport.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

mode_t ModeOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::uint8_t> Bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A scratch folder, a known umask, and XDG_RUNTIME_DIR pointed into the
// scratch folder; all restored afterwards.
class SafeFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_oldUmask = ::umask(022);
        m_env.Set("XDG_RUNTIME_DIR", m_dir.c_str());
    }
    void TearDown() override { ::umask(m_oldUmask); }

    hl::test::ScratchDir m_scratch{"hl-safefiles"};
    const fs::path m_dir = m_scratch.path();
    hl::test::ScopedEnv m_env;
    mode_t m_oldUmask = 022;
};

TEST(ReadRegularFile, WholeFileOrAReason) {
    hl::test::ScratchDir dir;
    hl::test::WriteFileText(dir / "a.txt", "abc");
    std::error_code ec;
    const auto bytes = hl::ReadRegularFile(dir / "a.txt", ec);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "abc");
    EXPECT_FALSE(ec);
    EXPECT_FALSE(hl::ReadRegularFile(dir / "none.txt", ec));
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
    EXPECT_FALSE(hl::ReadRegularFile(dir.path(), ec)); // a folder is no regular file
    EXPECT_TRUE(ec);
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    EXPECT_FALSE(hl::ReadRegularFile(dir / "pipe", ec)); // refused without blocking
    EXPECT_TRUE(ec);
}

TEST(SafePathComponent, RefusesNamesThatLeaveTheFolder) {
    struct Case {
        std::string_view name;
        bool safe;
    } cases[] = {
        {"SN123 45", true}, {"PX-9000 (A3)", true},
        {"...", true},      {".hidden", true},
        {"", false},        {".", false},
        {"..", false},      {"../x", false},
        {"a/b", false},     {"/abs", false},
        {"x/", false},      {std::string_view("a\0b", 3), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hl::IsSafePathComponent(c.name), c.safe) << "'" << c.name << "'";
    }
}

TEST_F(SafeFilesTest, AtomicWriteGivesSharedModeWhateverTheUmask) {
    for (mode_t mask : {mode_t{022}, mode_t{077}, mode_t{0777}}) {
        ::umask(mask);
        const fs::path target = m_dir / "record.dat";
        ASSERT_FALSE(hl::WriteFileAtomically(target, Bytes("content")));
        EXPECT_EQ(ModeOf(target), 0664u) << "umask " << mask;
        EXPECT_EQ(ReadAll(target), "content");
    }
    // An explicit mode is applied exactly as well.
    ::umask(077);
    ASSERT_FALSE(hl::WriteFileAtomically(m_dir / "private", Bytes("x"), 0640));
    EXPECT_EQ(ModeOf(m_dir / "private"), 0640u);
}

TEST_F(SafeFilesTest, AtomicWriteReplacesAndLeavesNoTemporaryFile) {
    const fs::path target = m_dir / "com.example.plist";
    ASSERT_FALSE(hl::WriteFileAtomically(target, Bytes("old and longer")));
    ::chmod(target.c_str(), 0600);
    ASSERT_FALSE(hl::WriteFileAtomically(target, Bytes("new")));
    EXPECT_EQ(ReadAll(target), "new");
    EXPECT_EQ(ModeOf(target), 0664u);
    ASSERT_FALSE(hl::WriteFileAtomically(target, {}));
    EXPECT_EQ(ReadAll(target), "");
    EXPECT_EQ(Entries(m_dir), std::vector<std::string>{"com.example.plist"});
}

TEST_F(SafeFilesTest, FailedWriteKeepsThePreviousFile) {
    const fs::path target = m_dir / "record.dat";
    ASSERT_FALSE(hl::WriteFileAtomically(target, Bytes("previous")));

    // Make the write itself fail half way (even root is bound by the file
    // size limit): the temporary file must go and the target stay as it was.
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::vector<std::uint8_t> big(1 << 20, 'x');
    std::error_code ec = hl::WriteFileAtomically(target, big);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(ec, std::errc::file_too_large);
    EXPECT_EQ(ReadAll(target), "previous");
    EXPECT_EQ(Entries(m_dir), std::vector<std::string>{"record.dat"});
}

TEST_F(SafeFilesTest, WriteToUnusableTargetFailsCleanly) {
    fs::create_directory(m_dir / "folder");
    ::close(::open((m_dir / "folder" / "inside").c_str(), O_CREAT | O_WRONLY, 0644));
    struct Case {
        fs::path target;
        std::errc expected;
    } cases[] = {
        {m_dir / "folder", std::errc::is_a_directory},
        {m_dir / "missing" / "x", std::errc::no_such_file_or_directory},
        {m_dir / "folder" / "..", std::errc::invalid_argument},
        {m_dir / "", std::errc::invalid_argument},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hl::WriteFileAtomically(c.target, Bytes("data")), c.expected) << c.target;
    }
    EXPECT_EQ(Entries(m_dir), std::vector<std::string>{"folder"});
    EXPECT_EQ(Entries(m_dir / "folder"), std::vector<std::string>{"inside"});
}

TEST_F(SafeFilesTest, MakeSharedFoldersSetsModeOnCreatedFoldersOnly) {
    fs::create_directory(m_dir / "kept");
    ::chmod((m_dir / "kept").c_str(), 0700);
    for (mode_t mask : {mode_t{022}, mode_t{077}}) {
        ::umask(mask);
        const fs::path base = m_dir / "kept" / ("u" + std::to_string(mask));
        ASSERT_FALSE(hl::MakeSharedFolders(base / "MIRAL HueLedger" / "Data" / "SN1"));
        for (fs::path p = base / "MIRAL HueLedger" / "Data" / "SN1"; p != m_dir / "kept";
             p = p.parent_path()) {
            EXPECT_EQ(ModeOf(p), 0775u) << p << " umask " << mask;
        }
    }
    EXPECT_EQ(ModeOf(m_dir / "kept"), 0700u);
    // Asking again for existing folders is fine and changes nothing.
    EXPECT_FALSE(hl::MakeSharedFolders(m_dir / "kept"));
    EXPECT_EQ(ModeOf(m_dir / "kept"), 0700u);
}

TEST_F(SafeFilesTest, MakeSharedFoldersKeepsTheGroupFolderBit) {
    fs::create_directory(m_dir / "group");
    ASSERT_EQ(::chmod((m_dir / "group").c_str(), 02775), 0);
    ASSERT_FALSE(hl::MakeSharedFolders(m_dir / "group" / "a" / "b"));
    EXPECT_EQ(ModeOf(m_dir / "group" / "a"), 02775u);
    EXPECT_EQ(ModeOf(m_dir / "group" / "a" / "b"), 02775u);
}

TEST_F(SafeFilesTest, MakeSharedFoldersRefusesAFileOnTheWay) {
    ::close(::open((m_dir / "file").c_str(), O_CREAT | O_WRONLY, 0644));
    EXPECT_EQ(hl::MakeSharedFolders(m_dir / "file" / "sub"), std::errc::not_a_directory);
    EXPECT_EQ(hl::MakeSharedFolders(m_dir / "file"), std::errc::not_a_directory);
}

TEST_F(SafeFilesTest, ApplySharedPermissionsByKindWithoutFollowingLinks) {
    const fs::path file = m_dir / "file";
    const fs::path folder = m_dir / "folder";
    ::close(::open(file.c_str(), O_CREAT | O_WRONLY, 0600));
    ::mkdir(folder.c_str(), 0700);
    EXPECT_FALSE(hl::ApplySharedPermissions(file));
    EXPECT_FALSE(hl::ApplySharedPermissions(folder));
    EXPECT_EQ(ModeOf(file), 0664u);
    EXPECT_EQ(ModeOf(folder), 0775u);

    ::chmod(file.c_str(), 0600);
    ASSERT_EQ(::symlink(file.c_str(), (m_dir / "link").c_str()), 0);
    EXPECT_EQ(hl::ApplySharedPermissions(m_dir / "link"), std::errc::too_many_symbolic_link_levels);
    EXPECT_EQ(ModeOf(file), 0600u);
    EXPECT_EQ(hl::ApplySharedPermissions(m_dir / "missing"), std::errc::no_such_file_or_directory);
}

TEST_F(SafeFilesTest, PrivateTempFolderIsCreatedForTheOwnerOnly) {
    ::umask(0);
    std::error_code ec;
    fs::path folder = hl::PrivateTempFolder(ec);
    ASSERT_FALSE(ec) << ec.message();
    EXPECT_EQ(folder, m_dir / "hueledger");
    EXPECT_EQ(ModeOf(folder), 0700u);
    // A second call accepts the folder it made.
    EXPECT_EQ(hl::PrivateTempFolder(ec), folder);
    EXPECT_FALSE(ec);
}

TEST_F(SafeFilesTest, PrivateTempFolderRefusesWhatIsNotOursAlone) {
    const fs::path folder = m_dir / "hueledger";
    const fs::path elsewhere = m_dir / "elsewhere";
    ::mkdir(elsewhere.c_str(), 0700);
    struct Case {
        const char* what;
        void (*prepare)(const fs::path& folder, const fs::path& elsewhere);
    } cases[] = {
        {"symbolic link to a good folder",
         [](const fs::path& f, const fs::path& e) {
             ASSERT_EQ(::symlink(e.c_str(), f.c_str()), 0);
         }},
        {"open to all",
         [](const fs::path& f, const fs::path&) {
             ::mkdir(f.c_str(), 0700);
             ::chmod(f.c_str(), 0777);
         }},
        {"open to the group",
         [](const fs::path& f, const fs::path&) {
             ::mkdir(f.c_str(), 0700);
             ::chmod(f.c_str(), 0750);
         }},
        {"a regular file",
         [](const fs::path& f, const fs::path&) {
             ::close(::open(f.c_str(), O_CREAT | O_WRONLY, 0600));
         }},
    };
    for (const auto& c : cases) {
        std::error_code ec;
        fs::remove_all(folder);
        c.prepare(folder, elsewhere);
        EXPECT_EQ(hl::PrivateTempFolder(ec), fs::path()) << c.what;
        EXPECT_TRUE(ec) << c.what;
        EXPECT_EQ(hl::OpenPrivateFile("job.tmp", O_CREAT | O_WRONLY, ec), -1) << c.what;
        EXPECT_TRUE(ec) << c.what;
    }
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST_F(SafeFilesTest, PrivateTempFolderRefusesAnotherUsersFolder) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to give a folder away";
    }
    const fs::path folder = m_dir / "hueledger";
    ::mkdir(folder.c_str(), 0700);
    ASSERT_EQ(::chown(folder.c_str(), 12345, 12345), 0);
    std::error_code ec;
    EXPECT_EQ(hl::PrivateTempFolder(ec), fs::path());
    EXPECT_EQ(ec, std::errc::operation_not_permitted);
}

TEST_F(SafeFilesTest, PrivateTempFolderFallsBackToTmpForARelativeRuntimeFolder) {
    m_env.Set("XDG_RUNTIME_DIR", "relative/run");
    std::error_code ec;
    fs::path folder = hl::PrivateTempFolder(ec);
    if (ec) {
        GTEST_SKIP() << "the shared /tmp folder is unusable here: " << ec.message();
    }
    EXPECT_EQ(folder, fs::path("/tmp/hueledger-" + std::to_string(::geteuid())));
    EXPECT_FALSE(fs::exists("relative"));
}

TEST_F(SafeFilesTest, OpenPrivateFileStaysInsideAndFollowsNoLink) {
    std::error_code ec;
    int fd = hl::OpenPrivateFile("chart.tif", O_CREAT | O_WRONLY | O_EXCL, ec);
    ASSERT_GE(fd, 0) << ec.message();
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    ::close(fd);
    EXPECT_EQ(ModeOf(m_dir / "hueledger" / "chart.tif") & 077, 0u);

    for (std::string_view bad : {"", ".", "..", "../escape", "a/b"}) {
        EXPECT_EQ(hl::OpenPrivateFile(bad, O_CREAT | O_WRONLY, ec), -1) << bad;
        EXPECT_EQ(ec, std::errc::invalid_argument) << bad;
    }
    EXPECT_FALSE(fs::exists(m_dir / "escape"));

    // A link planted inside is not followed, so its target stays untouched.
    const fs::path victim = m_dir / "victim";
    ::close(::open(victim.c_str(), O_CREAT | O_WRONLY, 0600));
    ASSERT_EQ(::symlink(victim.c_str(), (m_dir / "hueledger" / "planted").c_str()), 0);
    EXPECT_EQ(hl::OpenPrivateFile("planted", O_CREAT | O_WRONLY | O_TRUNC, ec), -1);
    EXPECT_EQ(ec, std::errc::too_many_symbolic_link_levels);
}

} // namespace
