/*
 * Runs the hl file helpers against a real file system and checks what they leave on disk: content,
 * mode bits, folder listings and error codes. One fixture gives a test its own scratch folder, a
 * fixed umask and a runtime folder; a second one, derived from it, adds a base folder held open by
 * descriptor and a neighbour that an escape would reach. The helpers answer with std::error_code,
 * so EXPECT_FALSE on a result means success, and comparing with std::errc matches the portable
 * condition behind the system's number. Umask, signal dispositions, size limits and environment
 * belong to the whole process, so tests that change them put them back and must not run at the
 * same time within one process.
 */
#include "foundation/SafeFiles.h"

#include "support/TestSupport.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <pthread.h>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using hl::test::WriteFileText;

namespace {

// Uses lstat, so a link would answer for itself and not for its target. The mask 07777 keeps the
// set-group-ID bit next to the permission bits, which lets a test tell 02775 from 0775.
mode_t ModeOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

// A file that cannot be opened reads as an empty string, so comparing with "" does not prove that
// the file exists; tests of empty files need a folder listing as well.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Copies just the characters of the view, without a terminating zero. As a call argument the
// vector lives until the full expression ends, long enough for a call that uses the bytes before
// it returns.
std::vector<std::uint8_t> Bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

// Directory order is unspecified, so the names are sorted to compare with a fixed list. Hidden
// names are listed too, which is how a temporary file left behind would show up.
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
        // With 022 a plain open or mkdir loses group write (0664 becomes 0644, 0775 becomes 0755),
        // so the shared modes expected below cannot come from creation alone.
        m_oldUmask = ::umask(022);
        m_env.Set("XDG_RUNTIME_DIR", m_dir.c_str());
    }
    // GoogleTest calls this after a fatal failure in the test body too, so tests may change the
    // umask freely without restoring it.
    void TearDown() override { ::umask(m_oldUmask); }

    // The order of these members matters: m_dir is initialised from m_scratch, and destruction
    // runs backwards, so m_env goes before the scratch folder its value points into.
    hl::test::ScratchDir m_scratch{"hl-safefiles"};
    const fs::path m_dir = m_scratch.path();
    hl::test::ScopedEnv m_env;
    mode_t m_oldUmask = 022;
};

TEST(SafePathComponent, RefusesNamesThatLeaveTheFolder) {
    // "..." is accepted because only one or two dots have a special meaning as a name. The name
    // with an embedded zero byte is given its length of 3 explicitly; built from the bare literal,
    // the view would end after "a" and test something else.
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
    // Creation alone would give 0644, 0600 and 0 under these three masks, so the mode has to be
    // set apart from the umask. The rounds share one target, so the second and third also replace
    // an existing file.
    for (mode_t mask : {mode_t{022}, mode_t{077}, mode_t{0777}}) {
        ::umask(mask);
        const fs::path target = m_dir / "record.dat";
        ASSERT_FALSE(hl::WriteFileAtomically(target, Bytes("content")));
        EXPECT_EQ(ModeOf(target), 0664u) << "umask " << mask;
        EXPECT_EQ(ReadAll(target), "content");
    }
    // An explicit mode is applied exactly as well.
    ::umask(077);
    // Under umask 077 a mode of 0640 given to open would end as 0600, so the group read bit proves
    // that the mode was applied afterwards.
    ASSERT_FALSE(hl::WriteFileAtomically(m_dir / "private", Bytes("x"), 0640));
    EXPECT_EQ(ModeOf(m_dir / "private"), 0640u);
}

TEST_F(SafeFilesTest, AtomicWriteReplacesAndLeavesNoTemporaryFile) {
    const fs::path target = m_dir / "com.example.plist";
    // The first content is longer on purpose: writing "new" over it in place without truncating
    // would leave "new and longer".
    ASSERT_FALSE(hl::WriteFileAtomically(target, Bytes("old and longer")));
    ::chmod(target.c_str(), 0600);
    ASSERT_FALSE(hl::WriteFileAtomically(target, Bytes("new")));
    EXPECT_EQ(ReadAll(target), "new");
    // The replaced file had been set to 0600, so 0664 shows that the mode comes from the write and
    // is not taken over from the old file.
    EXPECT_EQ(ModeOf(target), 0664u);
    // Empty content is a valid write and leaves an empty file. The listing below proves that the
    // file is still there, which the empty string from ReadAll would not.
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
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
    // write fail with EFBIG, which the test can then check.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard limit stays, so the old value can be put back
    // without privileges.
    struct rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // One mebibyte against a limit of 4096 bytes: some bytes can still be written before the
    // failure, so there is a partly filled file to clean up.
    std::vector<std::uint8_t> big(1 << 20, 'x');
    std::error_code ec = hl::WriteFileAtomically(target, big);
    ::setrlimit(RLIMIT_FSIZE, &old);
    // Limit and handler go back before any check, because test output sent to a file is bound by
    // the limit too. The limit goes first, so the default action of the signal is not in force
    // while the limit is low.
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(ec, std::errc::file_too_large);
    EXPECT_EQ(ReadAll(target), "previous");
    EXPECT_EQ(Entries(m_dir), std::vector<std::string>{"record.dat"});
}

TEST_F(SafeFilesTest, WriteToUnusableTargetFailsCleanly) {
    fs::create_directory(m_dir / "folder");
    ::close(::open((m_dir / "folder" / "inside").c_str(), O_CREAT | O_WRONLY, 0644));
    // The folder holds a file, so any damage to it would show in the listing. The last two targets
    // have no usable file name: one ends in "..", the other in a separator with an empty name
    // after it.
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
    // Both listings must be unchanged: a refused write may leave no temporary file beside the
    // target or inside the folder that was named as the target.
    EXPECT_EQ(Entries(m_dir), std::vector<std::string>{"folder"});
    EXPECT_EQ(Entries(m_dir / "folder"), std::vector<std::string>{"inside"});
}

TEST_F(SafeFilesTest, MakeSharedFoldersSetsModeOnCreatedFoldersOnly) {
    fs::create_directory(m_dir / "kept");
    ::chmod((m_dir / "kept").c_str(), 0700);
    for (mode_t mask : {mode_t{022}, mode_t{077}}) {
        ::umask(mask);
        // std::to_string prints the mask in decimal, so 022 gives "u18" and 077 gives "u63". Each
        // round thus has a tree of its own, and no folder made under the other mask is reused.
        const fs::path base = m_dir / "kept" / ("u" + std::to_string(mask));
        ASSERT_FALSE(hl::MakeSharedFolders(base / "MIRAL HueLedger" / "Data" / "SN1"));
        // Walks up from the deepest folder and stops before "kept", so the four created levels are
        // checked, not just the last one.
        for (fs::path p = base / "MIRAL HueLedger" / "Data" / "SN1"; p != m_dir / "kept";
             p = p.parent_path()) {
            EXPECT_EQ(ModeOf(p), 0775u) << p << " umask " << mask;
        }
    }
    // A folder that was there before keeps its 0700: the shared mode is for folders the call
    // itself made.
    EXPECT_EQ(ModeOf(m_dir / "kept"), 0700u);
    // Asking again for existing folders is fine and changes nothing.
    EXPECT_FALSE(hl::MakeSharedFolders(m_dir / "kept"));
    EXPECT_EQ(ModeOf(m_dir / "kept"), 0700u);
}

TEST_F(SafeFilesTest, MakeSharedFoldersKeepsTheGroupFolderBit) {
    fs::create_directory(m_dir / "group");
    // Set with chmod and not at creation, where the umask would cut the group write bit.
    ASSERT_EQ(::chmod((m_dir / "group").c_str(), 02775), 0);
    // On Linux a folder made inside a set-group-ID folder inherits that bit, and a later chmod to
    // a plain 0775 could clear it again. Both new levels must therefore show 02775.
    ASSERT_FALSE(hl::MakeSharedFolders(m_dir / "group" / "a" / "b"));
    EXPECT_EQ(ModeOf(m_dir / "group" / "a"), 02775u);
    EXPECT_EQ(ModeOf(m_dir / "group" / "a" / "b"), 02775u);
}

TEST_F(SafeFilesTest, MakeSharedFoldersRefusesAFileOnTheWay) {
    ::close(::open((m_dir / "file").c_str(), O_CREAT | O_WRONLY, 0644));
    // A file is refused in the middle of the path and also as its last part, where the name exists
    // but is no folder.
    EXPECT_EQ(hl::MakeSharedFolders(m_dir / "file" / "sub"), std::errc::not_a_directory);
    EXPECT_EQ(hl::MakeSharedFolders(m_dir / "file"), std::errc::not_a_directory);
}

TEST_F(SafeFilesTest, ApplySharedPermissionsByKindWithoutFollowingLinks) {
    const fs::path file = m_dir / "file";
    const fs::path folder = m_dir / "folder";
    ::close(::open(file.c_str(), O_CREAT | O_WRONLY, 0600));
    ::mkdir(folder.c_str(), 0700);
    // The same call picks the mode by kind: 0664 for a file and 0775 for a folder, starting here
    // from 0600 and 0700.
    EXPECT_FALSE(hl::ApplySharedPermissions(file));
    EXPECT_FALSE(hl::ApplySharedPermissions(folder));
    EXPECT_EQ(ModeOf(file), 0664u);
    EXPECT_EQ(ModeOf(folder), 0775u);

    ::chmod(file.c_str(), 0600);
    // The file was set back to 0600 first, so a call that followed the link would be seen as 0664.
    // The error expected is ELOOP, as open gives for a link with O_NOFOLLOW.
    ASSERT_EQ(::symlink(file.c_str(), (m_dir / "link").c_str()), 0);
    EXPECT_EQ(hl::ApplySharedPermissions(m_dir / "link"), std::errc::too_many_symbolic_link_levels);
    EXPECT_EQ(ModeOf(file), 0600u);
    EXPECT_EQ(hl::ApplySharedPermissions(m_dir / "missing"), std::errc::no_such_file_or_directory);
}

TEST_F(SafeFilesTest, PrivateTempFolderIsCreatedForTheOwnerOnly) {
    ::umask(0);
    // With the umask at 0 nothing is masked out, so the 0700 checked below has to come from the
    // helper itself.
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
    // The link's target is private and belongs to the same user, so being reached through a link
    // is the only ground for refusing it.
    const fs::path elsewhere = m_dir / "elsewhere";
    ::mkdir(elsewhere.c_str(), 0700);
    // The lambdas capture nothing and so convert to plain function pointers. Modes wider than the
    // umask allows are set by chmod after mkdir: mkdir with 0777 under 022 would give just 0755.
    // An ASSERT inside a lambda leaves that lambda only, not the test.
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
        // Clears what the previous case set up under the same name. For a symbolic link,
        // remove_all takes the link and leaves its target.
        fs::remove_all(folder);
        c.prepare(folder, elsewhere);
        EXPECT_EQ(hl::PrivateTempFolder(ec), fs::path()) << c.what;
        EXPECT_TRUE(ec) << c.what;
        // Opening a file must fail for the same folders, so no caller gets a descriptor in a
        // folder that was refused. Both calls must also set ec, not merely return their empty
        // value.
        EXPECT_EQ(hl::OpenPrivateFile("job.tmp", O_CREAT | O_WRONLY, ec), -1) << c.what;
        EXPECT_TRUE(ec) << c.what;
    }
    // Nothing was created through the link of the first case.
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST_F(SafeFilesTest, PrivateTempFolderRefusesAnotherUsersFolder) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to give a folder away";
    }
    const fs::path folder = m_dir / "hueledger";
    ::mkdir(folder.c_str(), 0700);
    // The mode stays 0700, so the foreign owner is the only ground for refusal. Root is not held
    // back by permission bits, so the owner has to be checked explicitly.
    ASSERT_EQ(::chown(folder.c_str(), 12345, 12345), 0);
    std::error_code ec;
    EXPECT_EQ(hl::PrivateTempFolder(ec), fs::path());
    EXPECT_EQ(ec, std::errc::operation_not_permitted);
}

TEST_F(SafeFilesTest, PrivateTempFolderFallsBackToTmpForARelativeRuntimeFolder) {
    // A relative value would depend on the current folder, so it must be passed over. The fallback
    // name carries the effective user id, which keeps the folders of different users apart in the
    // shared /tmp.
    m_env.Set("XDG_RUNTIME_DIR", "relative/run");
    std::error_code ec;
    fs::path folder = hl::PrivateTempFolder(ec);
    // This path lies outside the scratch folder, and the test does not control what is already
    // there; a refusal skips the test instead of failing it.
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
    // The caller did not ask for O_CLOEXEC, so the helper must add it to keep the descriptor from
    // programs started later.
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    ::close(fd);
    // Masked with 077, so only access for group and others is ruled out; the owner's bits are left
    // open.
    EXPECT_EQ(ModeOf(m_dir / "hueledger" / "chart.tif") & 077, 0u);

    // The private folder is m_dir/hueledger, so "../escape" would land at m_dir/escape, which the
    // check after the loop looks for.
    for (std::string_view bad : {"", ".", "..", "../escape", "a/b"}) {
        EXPECT_EQ(hl::OpenPrivateFile(bad, O_CREAT | O_WRONLY, ec), -1) << bad;
        EXPECT_EQ(ec, std::errc::invalid_argument) << bad;
    }
    EXPECT_FALSE(fs::exists(m_dir / "escape"));

    // A link planted inside is not followed, so its target stays untouched.
    const fs::path victim = m_dir / "victim";
    ::close(::open(victim.c_str(), O_CREAT | O_WRONLY, 0600));
    ASSERT_EQ(::symlink(victim.c_str(), (m_dir / "hueledger" / "planted").c_str()), 0);
    // O_EXCL is left out on purpose: with it the existing link would fail as "file exists", and
    // this would not show that links are refused.
    EXPECT_EQ(hl::OpenPrivateFile("planted", O_CREAT | O_WRONLY | O_TRUNC, ec), -1);
    EXPECT_EQ(ec, std::errc::too_many_symbolic_link_levels);
}

TEST_F(SafeFilesTest, StreamingWriteReplacesOnlyWhenTheWriterSucceeds) {
    const fs::path target = m_dir / "chart.tif";
    ASSERT_FALSE(hl::WriteFileAtomically(target, Bytes("previous")));

    // The writer fills the temporary file and then reports failure. Its own error must come back
    // unchanged, and the four bytes already written must not reach the target.
    const std::error_code refused = hl::WriteFileAtomicallyWith(target, [](int fd) {
        EXPECT_EQ(::write(fd, "half", 4), 4);
        return std::make_error_code(std::errc::io_error);
    });
    EXPECT_EQ(refused, std::errc::io_error);
    EXPECT_EQ(ReadAll(target), "previous");
    EXPECT_EQ(Entries(m_dir), std::vector<std::string>{"chart.tif"});

    // A writer that hands a duplicate to a library which closes it.
    ASSERT_FALSE(hl::WriteFileAtomicallyWith(target, [](int fd) {
        // The duplicate shares the open file and its offset, so bytes written through it count.
        // Closing it leaves fd open for the steps that finish the write.
        const int copy = ::dup(fd);
        EXPECT_EQ(::write(copy, "new", 3), 3);
        ::close(copy);
        return std::error_code();
    }));
    EXPECT_EQ(ReadAll(target), "new");
    EXPECT_EQ(ModeOf(target), 0664u);
    EXPECT_EQ(Entries(m_dir), std::vector<std::string>{"chart.tif"});
}

TEST_F(SafeFilesTest, ReadRegularFileReadsWholeFilesWithinTheCap) {
    const fs::path file = m_dir / "data.bin";
    std::vector<std::uint8_t> big(200000);
    for (std::size_t i = 0; i < big.size(); ++i) {
        // 7 is odd, so the values run through all 256 bytes before they repeat (index 37 gives
        // 259, stored as 3). A lost or moved piece shows unless the shift is a multiple of 256.
        big[i] = static_cast<std::uint8_t>(i * 7);
    }
    ASSERT_FALSE(hl::WriteFileAtomically(file, big));
    std::error_code ec;
    // The cap is inclusive: 200000 bytes pass with a cap of 200000, and with 199999 the file is
    // refused as a whole, with no shortened content.
    EXPECT_EQ(hl::ReadRegularFile(file, big.size(), ec), big);
    EXPECT_FALSE(ec);
    EXPECT_EQ(hl::ReadRegularFile(file, hl::kAnyFileSize), big);

    EXPECT_EQ(hl::ReadRegularFile(file, big.size() - 1, ec), std::nullopt);
    EXPECT_EQ(ec, std::errc::file_too_large);

    ASSERT_FALSE(hl::WriteFileAtomically(m_dir / "empty", {}));
    // An empty file within a cap of 0 is a success: the optional holds an empty vector, which
    // differs from the nullopt of a failure.
    EXPECT_EQ(hl::ReadRegularFile(m_dir / "empty", 0, ec), std::vector<std::uint8_t>{});
    EXPECT_FALSE(ec);
}

TEST_F(SafeFilesTest, WholeReadsAndWritesMoveEveryByteOrSayWhyNot) {
    // The file goes through these states: "abcdef" with the offset at 6, then "aXYdef" after "XY"
    // is put at 1. Reading three bytes at 0 gives "aXY", and reading from offset 3 gives "def" and
    // ends at 6 again.
    hl::UniqueFd fd(::open((m_dir / "whole.bin").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_TRUE(fd);
    EXPECT_FALSE(hl::WriteAll(fd.get(), Bytes("abcdef")));
    // A seek by 0 from the current position moves nothing and just reports the offset.
    EXPECT_EQ(::lseek(fd.get(), 0, SEEK_CUR), 6);
    // The offset forms leave the descriptor's offset alone.
    EXPECT_FALSE(hl::WriteAllAt(fd.get(), Bytes("XY"), 1));
    EXPECT_EQ(::lseek(fd.get(), 0, SEEK_CUR), 6);
    std::vector<std::uint8_t> three(3);
    EXPECT_FALSE(hl::ReadAllAt(fd.get(), three, 0));
    EXPECT_EQ(three, Bytes("aXY"));
    EXPECT_EQ(::lseek(fd.get(), 0, SEEK_CUR), 6);
    ASSERT_EQ(::lseek(fd.get(), 3, SEEK_SET), 3);
    EXPECT_FALSE(hl::ReadAll(fd.get(), three));
    EXPECT_EQ(three, Bytes("def"));
    // This is the local ReadAll, which opens the file anew by path and so does not touch the
    // descriptor's offset.
    EXPECT_EQ(ReadAll(m_dir / "whole.bin"), "aXYdef");

    // Nothing to move is no error; a read past the end and a closed descriptor are.
    EXPECT_FALSE(hl::ReadAll(fd.get(), std::span<std::uint8_t>()));
    EXPECT_FALSE(hl::WriteAllAt(fd.get(), {}, 100));
    std::vector<std::uint8_t> four(4);
    // The file has six bytes, so only two are left from position 4. A buffer that cannot be filled
    // is an error and not a short success; the next call, with the offset already at the end,
    // finds none at all.
    EXPECT_EQ(hl::ReadAllAt(fd.get(), four, 4), std::errc::io_error);
    EXPECT_EQ(hl::ReadAll(fd.get(), four), std::errc::io_error);
    EXPECT_EQ(hl::WriteAll(-1, Bytes("x")), std::errc::bad_file_descriptor);
    EXPECT_EQ(hl::ReadAllAt(-1, four, 0), std::errc::bad_file_descriptor);
}

// Through a pipe, one mebibyte moves in pieces of at most the pipe's size, while a signal
// without SA_RESTART keeps interrupting both ends (EINTR, or a transfer cut short).
TEST(WholeReadsAndWrites, GoOnAfterInterruptionsAndPartialTransfers) {
    struct sigaction interrupting {};
    struct sigaction previous {};
    // The handler does nothing but has to exist: an ignored signal would not interrupt a call, and
    // the default action would end the process.
    interrupting.sa_handler = [](int) {};
    sigemptyset(&interrupting.sa_mask);
    ASSERT_EQ(::sigaction(SIGUSR2, &interrupting, &previous), 0);
    // Should the read end close early, the writer then gets EPIPE as an error instead of being
    // killed by SIGPIPE.
    const auto previousPipe = ::signal(SIGPIPE, SIG_IGN);
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    hl::UniqueFd readEnd(ends[0]);
    hl::UniqueFd writeEnd(ends[1]);

    std::vector<std::uint8_t> sent(1 << 20);
    for (std::size_t i = 0; i < sent.size(); ++i) {
        // i * 131 alone repeats every 256 bytes, so a lost block of 4096 would go unseen. Adding i
        // >> 12 changes the pattern from block to block: index 0 holds 0 and index 4096 holds 1.
        sent[i] = static_cast<std::uint8_t>(i * 131 + (i >> 12));
    }
    // Each side pauses half-way, so that the other blocks (on an empty or a full pipe) and its
    // call is interrupted.
    const std::span<const std::uint8_t> all(sent);
    std::error_code written;
    // Sends 512 KiB, pauses, then sends the rest. The reader pauses after 256 KiB, so the two do
    // not rest at the same point: the writer meets a full pipe first, the reader an empty one
    // later. The result is read by the main thread only after the join, so it needs no lock.
    std::thread writer([&] {
        written = hl::WriteAll(writeEnd.get(), all.first(all.size() / 2));
        std::this_thread::sleep_for(50ms);
        if (!written) {
            written = hl::WriteAll(writeEnd.get(), all.subspan(all.size() / 2));
        }
    });
    std::atomic<bool> over{false};
    // Taken here and not in the lambda below, where pthread_self would name the interrupting
    // thread itself.
    const pthread_t reader = ::pthread_self();
    const pthread_t writing = writer.native_handle();
    std::thread interrupter([&] {
        while (!over.load()) {
            ::pthread_kill(reader, SIGUSR2);
            ::pthread_kill(writing, SIGUSR2);
            std::this_thread::sleep_for(50us);
        }
    });
    std::vector<std::uint8_t> received(sent.size());
    const std::span<std::uint8_t> into(received);
    std::error_code read = hl::ReadAll(readEnd.get(), into.first(into.size() / 4));
    std::this_thread::sleep_for(50ms);
    if (!read) {
        read = hl::ReadAll(readEnd.get(), into.subspan(into.size() / 4));
    }
    // The signals must stop before the writer is joined, because the thread handle may not be used
    // after the join.
    over = true;
    interrupter.join();
    readEnd.reset(); // a writer left waiting after a failed read ends (EPIPE)
    writer.join();   // joined only after the last signal to its thread
    ::sigaction(SIGUSR2, &previous, nullptr);
    ::signal(SIGPIPE, previousPipe);

    EXPECT_FALSE(read) << read.message();
    EXPECT_FALSE(written) << written.message();
    EXPECT_TRUE(received == sent);
}

TEST_F(SafeFilesTest, ReadRegularFileRefusesWhatIsNoRegularFileWithoutBlocking) {
    std::error_code ec;
    EXPECT_EQ(hl::ReadRegularFile(m_dir / "missing", 100, ec), std::nullopt);
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);

    // A folder can be opened for reading, so the open call alone does not refuse it; the kind of
    // the file has to be checked as well.
    EXPECT_EQ(hl::ReadRegularFile(m_dir, 100, ec), std::nullopt);
    EXPECT_EQ(ec, std::errc::invalid_argument);

    // A pipe with no writer: a blocking open would hang here.
    const fs::path fifo = m_dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(hl::ReadRegularFile(fifo, 100, ec), std::nullopt);
    EXPECT_EQ(ec, std::errc::invalid_argument);

    // A link to a regular file is followed (the readers read settings through links).
    ASSERT_FALSE(hl::WriteFileAtomically(m_dir / "real", Bytes("abc")));
    fs::create_symlink(m_dir / "real", m_dir / "link");
    EXPECT_EQ(hl::ReadRegularFile(m_dir / "link", 100), Bytes("abc"));
}

TEST_F(SafeFilesTest, OpenRegularFileOpensOnlyRegularFilesWithoutBlocking) {
    ASSERT_FALSE(hl::WriteFileAtomically(m_dir / "real", Bytes("abc")));
    fs::create_symlink(m_dir / "real", m_dir / "link");
    const fs::path fifo = m_dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A default error_code stands for success, so one field tells both what ec must be and whether
    // a valid descriptor is due.
    struct Case {
        fs::path path;
        std::error_code expected;
    } const cases[] = {
        {m_dir / "real", {}},
        {m_dir / "link", {}},
        {fifo, std::make_error_code(std::errc::invalid_argument)}, // a blocking open would hang
        {m_dir, std::make_error_code(std::errc::invalid_argument)},
        {"/dev/null", std::make_error_code(std::errc::invalid_argument)},
        {m_dir / "missing", std::make_error_code(std::errc::no_such_file_or_directory)},
    };
    for (const Case& c : cases) {
        std::error_code ec;
        const hl::UniqueFd fd = hl::OpenRegularFile(c.path, ec);
        EXPECT_EQ(fd.valid(), !c.expected) << c.path;
        EXPECT_EQ(ec, c.expected) << c.path;
    }
}

// ---- Work beneath an open folder ----

class BeneathTest : public SafeFilesTest {
protected:
    // The base fixture goes first, since it sets the umask under which the folders are made. A
    // failed ASSERT here keeps GoogleTest from running the test body.
    void SetUp() override {
        SafeFilesTest::SetUp();
        fs::create_directories(m_base);
        fs::create_directories(m_outside);
        m_baseFd = hl::UniqueFd(::open(m_base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_TRUE(m_baseFd.valid());
    }
    // Both paths come from m_dir, which is ready because the base class is constructed first. The
    // two folders are neighbours, so "../outside" leads from one to the other.
    const fs::path m_base = m_dir / "base";
    const fs::path m_outside = m_dir / "outside";
    hl::UniqueFd m_baseFd;
};

TEST_F(BeneathTest, OpensAndMakesFoldersWithTheSharedMode) {
    std::error_code ec;
    const hl::UniqueFd made = hl::OpenFolderBeneath(m_baseFd.get(), "a/b/c", true, ec);
    ASSERT_TRUE(made.valid()) << ec.message();
    // Every level made on the way must have the shared mode, not just the last; under the
    // fixture's umask a plain mkdir would give 0755.
    for (const char* folder : {"a", "a/b", "a/b/c"}) {
        EXPECT_EQ(ModeOf(m_base / folder), hl::kSharedFolderMode) << folder;
    }
    EXPECT_FALSE(hl::WriteFileAtomicallyAt(made.get(), "f", Bytes("one")));
    EXPECT_EQ(ReadAll(m_base / "a/b/c/f"), "one");
    EXPECT_EQ(ModeOf(m_base / "a/b/c/f"), hl::kSharedFileMode);
    EXPECT_EQ(Entries(m_base / "a/b/c"), std::vector<std::string>{"f"}) << "no temporary left";
    // An empty relative path has no step to walk and still gives a valid descriptor, even with
    // creation off.
    EXPECT_TRUE(hl::OpenFolderBeneath(m_baseFd.get(), "", false, ec).valid());
}

// A link anywhere on the way, or a file where a folder must be, is refused
// and nothing is made behind it.
TEST_F(BeneathTest, RefusesLinksFilesAndEscapesOnTheWay) {
    fs::create_directories(m_base / "real");
    fs::create_directory_symlink(m_outside, m_base / "real" / "link");
    fs::create_directory_symlink(m_outside, m_base / "top");
    WriteFileText(m_base / "file", "x");
    // The links stand as the first step ("top") and deeper down ("real/link"), so checking only
    // the last or only the first part would not be enough. A "." step is refused too, although it
    // would lead nowhere else.
    const struct {
        const char* relative;
        std::errc expected;
    } cases[] = {
        {"top", std::errc::too_many_symbolic_link_levels},
        {"top/new", std::errc::too_many_symbolic_link_levels},
        {"real/link/new", std::errc::too_many_symbolic_link_levels},
        {"file/new", std::errc::not_a_directory},
        {"../outside", std::errc::invalid_argument},
        {"real/./new", std::errc::invalid_argument},
        {"missing", std::errc::no_such_file_or_directory},
    };
    for (const auto& c : cases) {
        for (bool create : {false, true}) {
            // With creation on, "missing" would simply be made. The refusals of the other paths
            // must hold with and without creation.
            if (c.expected == std::errc::no_such_file_or_directory && create) {
                continue;
            }
            std::error_code ec;
            EXPECT_FALSE(hl::OpenFolderBeneath(m_baseFd.get(), c.relative, create, ec).valid())
                << c.relative;
            EXPECT_EQ(ec, c.expected) << c.relative << ": " << ec.message();
        }
    }
    std::error_code ec;
    // openat ignores its folder descriptor for an absolute path, so such a path must be refused
    // before it is used.
    EXPECT_FALSE(hl::OpenFolderBeneath(m_baseFd.get(), m_outside, true, ec).valid());
    EXPECT_EQ(ec, std::errc::invalid_argument);
    EXPECT_TRUE(Entries(m_outside).empty());
}

// Removal takes the links themselves, never what they lead to.
TEST_F(BeneathTest, RemoveTakesAFolderWithoutFollowingItsLinks) {
    WriteFileText(m_outside / "keep.txt", "keep");
    fs::create_directories(m_base / "gone" / "inner");
    WriteFileText(m_base / "gone" / "inner" / "f", "x");
    fs::create_directory_symlink(m_outside, m_base / "gone" / "folder-link");
    fs::create_symlink(m_outside / "keep.txt", m_base / "gone" / "inner" / "file-link");
    EXPECT_FALSE(hl::RemoveAt(m_baseFd.get(), "gone"));
    // symlink_status looks at the name itself. A plain exists follows links and would report a
    // leftover dangling link as gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(m_base / "gone")));
    EXPECT_EQ(ReadAll(m_outside / "keep.txt"), "keep");

    fs::create_directory_symlink(m_outside, m_base / "link");
    EXPECT_FALSE(hl::RemoveAt(m_baseFd.get(), "link"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(m_base / "link")));
    EXPECT_EQ(ReadAll(m_outside / "keep.txt"), "keep");
    // Removing a name that is not there counts as success, so a removal can be repeated. ".." is
    // refused, as it would name the parent that holds both folders.
    EXPECT_FALSE(hl::RemoveAt(m_baseFd.get(), "missing"));
    EXPECT_EQ(hl::RemoveAt(m_baseFd.get(), ".."), std::errc::invalid_argument);
}

TEST_F(BeneathTest, AtomicWriteReplacesALinkInsteadOfFollowingIt) {
    WriteFileText(m_outside / "target", "outside");
    fs::create_symlink(m_outside / "target", m_base / "name");
    // Opening "name" for writing would go through the link and change the file outside. Putting a
    // finished file in its place changes only the entry in the base folder.
    EXPECT_FALSE(hl::WriteFileAtomicallyAt(m_baseFd.get(), "name", Bytes("inside")));
    EXPECT_EQ(ReadAll(m_outside / "target"), "outside");
    EXPECT_FALSE(fs::is_symlink(m_base / "name"));
    EXPECT_EQ(ReadAll(m_base / "name"), "inside");
}

// The unique files are made where the folder is open, with the prefix and six
// letters or digits, for the owner only and closed to child processes; a name
// that is no safe single name is refused and nothing is made.
TEST_F(BeneathTest, UniqueFileTakesAFreshNameOfThePrefix) {
    std::error_code ec;
    std::string first;
    std::string second;
    const hl::UniqueFd a = hl::CreateUniqueFileAt(m_baseFd.get(), "Chart.prn.", first, ec);
    ASSERT_TRUE(a.valid()) << ec.message();
    const hl::UniqueFd b = hl::CreateUniqueFileAt(m_baseFd.get(), "Chart.prn.", second, ec);
    ASSERT_TRUE(b.valid()) << ec.message();
    EXPECT_NE(first, second);
    for (const std::string& name : {first, second}) {
        // Ten characters of prefix and six drawn ones make 16; the check below therefore starts at
        // position 10. The cast to unsigned char is needed because isalnum is undefined for
        // negative values.
        ASSERT_EQ(name.size(), 16u) << name;
        EXPECT_EQ(name.rfind("Chart.prn.", 0), 0u) << name;
        EXPECT_TRUE(std::all_of(name.begin() + 10, name.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c));
        })) << name;
        EXPECT_EQ(ModeOf(m_base / name), 0600u) << name;
    }
    EXPECT_EQ(::fcntl(a.get(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    EXPECT_FALSE(hl::WriteAll(a.get(), Bytes("job")));
    EXPECT_EQ(ReadAll(m_base / first), "job");

    for (const char* prefix : {"/", "../", "a/b"}) {
        std::string created;
        EXPECT_FALSE(hl::CreateUniqueFileAt(m_baseFd.get(), prefix, created, ec).valid()) << prefix;
        EXPECT_EQ(ec, std::errc::invalid_argument) << prefix;
    }
    // The two files from above are all there is, so the refused prefixes created nothing.
    EXPECT_EQ(Entries(m_base).size(), 2u);
    EXPECT_TRUE(Entries(m_outside).empty());
}

// A held unique file is locked when its name appears, so the removal of
// unheld files (run by any other process at any time) keeps it while it is
// open and takes it once it is closed; names of another prefix, or not of the
// unique form, are never touched.
TEST_F(BeneathTest, HeldUniqueFileIsLockedFromTheStartAndRemovedOnceLeft) {
    std::error_code ec;
    std::string held;
    hl::UniqueFd fd = hl::CreateHeldUniqueFileAt(m_baseFd.get(), "Chart.prn.", held, ec);
    ASSERT_TRUE(fd.valid()) << ec.message();
    EXPECT_TRUE(hl::IsUniqueFileName("Chart.prn.", held)) << held;
    EXPECT_EQ(ModeOf(m_base / held), 0600u);
    EXPECT_EQ(::fcntl(fd.get(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    EXPECT_FALSE(hl::WriteAll(fd.get(), Bytes("job")));
    EXPECT_EQ(ReadAll(m_base / held), "job");
    {
        // A flock lock belongs to the open file description, so a second open conflicts with it
        // even inside one process, just as one from another process would. LOCK_NB makes the
        // attempt fail at once instead of waiting.
        const hl::UniqueFd other(::open((m_base / held).c_str(), O_RDONLY | O_CLOEXEC));
        EXPECT_NE(::flock(other.get(), LOCK_EX | LOCK_NB), 0);
    }
    // Only the first name fits the form and is unheld. The others fail by a suffix of three
    // characters, another prefix, a "!" and a seventh character. The held file fits too but is
    // locked, so exactly one file is removed.
    for (const char* name : {"Chart.prn.AbC123", "Chart.prn.old", "Other.prn.AbC123",
                             "Chart.prn.AbC12!", "Chart.prn.AbC1234"}) {
        hl::test::WriteFileText(m_base / name, "left");
    }
    const auto ours = [](std::string_view name) { return hl::IsUniqueFileName("Chart.prn.", name); };
    EXPECT_EQ(hl::RemoveUnheldFilesAt(m_baseFd.get(), ours), 1u);
    std::vector<std::string> expected = {held, "Chart.prn.AbC12!", "Chart.prn.AbC1234",
                                         "Chart.prn.old", "Other.prn.AbC123"};
    // The place of the held name in the order depends on its drawn letters, so the expected list
    // is sorted at run time.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Entries(m_base), expected);

    // Closing the only descriptor releases the lock, and the same call now takes the file it
    // passed over before.
    fd.reset();
    EXPECT_EQ(hl::RemoveUnheldFilesAt(m_baseFd.get(), ours), 1u);
    EXPECT_FALSE(fs::exists(m_base / held));
}

// A name already held, by a file or by a link, is passed over and keeps what
// it held; when no name is left the call fails and leaves nothing behind.
TEST_F(BeneathTest, ExclusiveCreationTakesTheFirstNameNobodyHolds) {
    WriteFileText(m_base / "n0", "old");
    fs::create_symlink(m_outside / "planted", m_base / "n1");
    int n = 0;
    std::vector<std::string> offered;
    // Offers n0 to n3 and then nullopt, which tells the caller that no name is left. It captures n
    // by reference, so setting n to 0 starts the offers again.
    auto next = [&]() -> std::optional<std::string> {
        if (n == 4) {
            return std::nullopt;
        }
        offered.push_back("n" + std::to_string(n++));
        return offered.back();
    };
    std::string created;
    ASSERT_FALSE(hl::CreateFileExclusivelyAt(m_baseFd.get(), Bytes("new"), hl::kSharedFileMode,
                                             next, created));
    EXPECT_EQ(created, "n2");
    // n0 is a file and n1 a dangling link; both count as held, and n2 is free. The search stops
    // there and n3 is not asked for.
    EXPECT_EQ(offered, (std::vector<std::string>{"n0", "n1", "n2"}));
    EXPECT_EQ(ReadAll(m_base / "n0"), "old");
    EXPECT_EQ(ReadAll(m_base / "n2"), "new");
    EXPECT_EQ(ModeOf(m_base / "n2"), hl::kSharedFileMode);
    // The link n1 points here; creating through it would have made this file.
    EXPECT_FALSE(fs::exists(m_outside / "planted"));

    n = 0;
    EXPECT_FALSE(hl::CreateFileExclusivelyAt(m_baseFd.get(), Bytes("more"), hl::kSharedFileMode,
                                             next, created));
    EXPECT_EQ(ReadAll(m_base / "n3"), "more");
    // By now n0 to n3 are all held, so the fifth request gets nullopt and the call ends with
    // file_exists.
    n = 0;
    EXPECT_EQ(hl::CreateFileExclusivelyAt(m_baseFd.get(), Bytes("none"), hl::kSharedFileMode, next,
                                          created),
              std::errc::file_exists);
    EXPECT_EQ(Entries(m_base), (std::vector<std::string>{"n0", "n1", "n2", "n3"}));
}

} // namespace

namespace {

TEST_F(SafeFilesTest, ReadRegularFileAtReadsInTheFolderAndFollowsNoLink) {
    hl::test::WriteFileText(m_dir / "small", "12345678");
    fs::create_symlink(m_dir / "small", m_dir / "link");
    ASSERT_EQ(::mkfifo((m_dir / "pipe").c_str(), 0600), 0);
    const hl::UniqueFd folder(::open(m_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder);

    std::error_code ec;
    // The cap equals the size of the file and passes; one byte less is refused below.
    EXPECT_EQ(hl::ReadRegularFileAt(folder.get(), "small", 8, ec), Bytes("12345678"));
    EXPECT_EQ(hl::ReadRegularFileAt(folder.get(), "small", 7, ec), std::nullopt);
    EXPECT_EQ(ec, std::errc::file_too_large);
    // The path form follows the link; the folder form refuses it.
    EXPECT_EQ(hl::ReadRegularFile(m_dir / "link", 8, ec), Bytes("12345678"));
    EXPECT_EQ(hl::ReadRegularFileAt(folder.get(), "link", 8, ec), std::nullopt);
    EXPECT_EQ(ec, std::errc::too_many_symbolic_link_levels);
    EXPECT_EQ(hl::ReadRegularFileAt(folder.get(), "pipe", 8, ec), std::nullopt);
    EXPECT_EQ(ec, std::errc::invalid_argument);
    // With AT_FDCWD the path is resolved as by a plain open, so a whole path can be given in place
    // of a name.
    EXPECT_EQ(hl::ReadRegularFileAt(AT_FDCWD, m_dir / "small", 8, ec), Bytes("12345678"));
}

TEST_F(SafeFilesTest, ReadRegularFileAtIntoOneBufferAnswersEachFileWhole) {
    const std::string large(70000, 'x');
    // The order of the cases matters, as they share one buffer: 10 bytes, then 3, 0, 70000 and 4.
    // If the old length were kept, "abc" after "0123456789" would come back as "abc3456789".
    const struct {
        const char* name;
        std::string content; // none written for a refused entry
        std::size_t maxBytes;
        std::optional<std::errc> refused;
    } cases[] = {
        {"first", "0123456789", 64, std::nullopt},
        {"smaller", "abc", 64, std::nullopt},
        {"empty", "", 64, std::nullopt},
        {"larger", large, large.size(), std::nullopt},
        {"after the larger", "tail", 64, std::nullopt},
        {"over the limit", "0123456789", 9, std::errc::file_too_large},
        {"link", "", 64, std::errc::too_many_symbolic_link_levels},
        {"pipe", "", 64, std::errc::invalid_argument},
        {"missing", "", 64, std::errc::no_such_file_or_directory},
    };
    for (const auto& c : cases) {
        // Only files that are read or are too large get content here. The link and the pipe are
        // made below, and "missing" must stay absent.
        if (!c.refused || *c.refused == std::errc::file_too_large) {
            hl::test::WriteFileText(m_dir / c.name, c.content);
        }
    }
    fs::create_symlink(m_dir / "first", m_dir / "link");
    ASSERT_EQ(::mkfifo((m_dir / "pipe").c_str(), 0600), 0);
    const hl::UniqueFd folder(::open(m_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder);

    // Lives outside the loop so that each read meets what the one before left in it. Every result
    // is compared before the next round uses the buffer again.
    std::vector<std::uint8_t> buffer;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        const auto read = hl::ReadRegularFileAt(folder.get(), c.name, c.maxBytes, buffer, ec);
        if (c.refused) {
            EXPECT_FALSE(read.has_value());
            EXPECT_EQ(ec, *c.refused);
            continue;
        }
        ASSERT_TRUE(read);
        EXPECT_FALSE(ec);
        EXPECT_EQ(std::string(read->begin(), read->end()), c.content);
    }
}

TEST(AtomicWriteTarget, KnowsTheWritersTemporariesByTheirNames) {
    // The form is a dot, the target's name, a dot and six letters or digits. The target may hold
    // dots itself, so the split is at the last one: ".a.b.000000" gives "a.b".
    const struct {
        std::string_view entry;
        std::optional<std::string_view> target;
    } cases[] = {
        {".dat00000.clb.AbC123", "dat00000.clb"},
        {".CalibInfo pref.x1Y2z3", "CalibInfo pref"},
        {".a.b.000000", "a.b"},
        {"dat00000.clb.AbC123", std::nullopt}, // not hidden
        {".dat00000.clb.AbC12", std::nullopt}, // five characters
        {".dat00000.clb.AbC-23", std::nullopt},
        {".dat00000.clb", std::nullopt},
        {"..AbC123", std::nullopt}, // no name
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hl::AtomicWriteTarget(c.entry), c.target) << c.entry;
    }
    // The writers' own temporaries are known as theirs.
    hl::test::ScratchDir dir{"hl-temporary"};
    std::string seen;
    // The callback runs while the temporary file exists and the target does not yet, so the one
    // entry in the fresh folder is the temporary. This ties the names the writer really uses to
    // the form recognised above.
    ASSERT_FALSE(hl::WriteFileAtomicallyWith(dir.path() / "chart.tif", [&](int) {
        for (const auto& e : fs::directory_iterator(dir.path())) {
            seen = e.path().filename().string();
        }
        return std::error_code();
    }));
    EXPECT_EQ(hl::AtomicWriteTarget(seen), "chart.tif") << seen;
}

} // namespace
