/*
 * Checks who gets a data folder when several processes or computers want it. Three things decide:
 * the flock on the lock file, the holder's record written in it, and the file's modification time,
 * which serves as a heartbeat. The tests take these apart, with a flock held inside this process,
 * one held by a child process, and plain files of a chosen age that no flock holds. After acquire,
 * holder() tells whose record was found, and this is the record that DataRootInUseMessage puts
 * into words.
 */
#include "records/DataRootLock.h"

#include "foundation/DateTime.h"
#include "settings/DateStyle.h"
#include "settings/IniFileModel.h"
#include "settings/Language.h"
#include "support/TestSupport.h"

#include <array>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace hl {
namespace {

namespace fs = std::filesystem;

// A fixed name, so that "this host" depends on the holder passed in and not on the computer
// running the tests.
constexpr std::string_view kHost = "press-room-1";

DataRootHolder Holder(std::string host, std::int64_t pid) {
    DataRootHolder h;
    h.host = std::move(host);
    h.user = "operator";
    h.pid = pid;
    // A constant instead of the current time, so that the value read back from the file can be
    // compared exactly.
    h.since = Date{1800000000.0};
    return h;
}

// A process id that ran and no longer runs: a child that ended and was reaped.
pid_t DeadPid() {
    const pid_t child = ::fork();
    // The child leaves through _exit, so it runs none of the exit handlers and flushes none of the
    // buffers copied from the test program.
    if (child == 0) {
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    // Reaped before it is returned, because an ended child that nobody has waited for still
    // occupies its process id and would look alive.
    return child;
}

// Sets the access time as well as the modification time, in whole seconds. A failed ASSERT_EQ
// leaves only this helper, and the calling test goes on.
void SetModificationAge(const fs::path& file, std::chrono::seconds age) {
    const auto then = std::chrono::system_clock::now() - age;
    const std::array<timespec, 2> times = {
        timespec{std::chrono::system_clock::to_time_t(then), 0},
        timespec{std::chrono::system_clock::to_time_t(then), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times.data(), 0), 0);
}

TEST(DataRootLock, SecondHolderOnTheFolderIsToldWhoHoldsIt) {
    test::ScratchDir root;
    const fs::path folder = root / "MIRAL HueLedger";
    // The folder does not exist yet, so acquire has to make it. Two lock objects in one process
    // are enough for a conflict, since a flock belongs to the open file and not to the process.
    DataRootLock first(folder, Holder(std::string(kHost), ::getpid()));
    std::error_code ec;
    ASSERT_EQ(first.acquire(ec), DataRootLock::Outcome::Taken) << ec.message();

    const fs::path file = folder / kDataRootLockName;
    struct stat st {};
    // lstat does not follow links, so a link under the lock's name would fail the check for a
    // regular file.
    ASSERT_EQ(::lstat(file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // Compares all permission bits exactly, so a mode narrowed by the umask fails too.
    EXPECT_EQ(st.st_mode & 07777, kSharedFileMode);
    const std::vector<std::uint8_t> bytes = test::ReadFileBytes(file);
    EXPECT_EQ(ParseDataRootLockText(std::string(bytes.begin(), bytes.end())).host, kHost);

    // Another user or computer: the same host name and process would make it stale, so the
    // second one says it is elsewhere; the flock keeps it out all the same.
    DataRootLock second(folder, Holder("press-room-2", ::getpid()));
    EXPECT_EQ(second.acquire(ec), DataRootLock::Outcome::HeldElsewhere);
    // After a refusal holder() gives the record found in the file, not the one this object was
    // made with.
    EXPECT_EQ(second.holder().host, kHost);
    EXPECT_EQ(second.holder().user, "operator");
    EXPECT_EQ(second.holder().pid, ::getpid());
    EXPECT_EQ(second.holder().since, Date{1800000000.0});

    first.release();
    EXPECT_FALSE(fs::exists(file));
    // The object that was refused can try again once the folder is free.
    EXPECT_EQ(second.acquire(ec), DataRootLock::Outcome::Taken) << ec.message();
}

// A holder in another process keeps the folder with its flock while it lives, although its
// file is fresh and names a running process; killed, it leaves the file behind, stale.
TEST(DataRootLock, ProcessThatHoldsItKeepsItUntilItDies) {
    test::ScratchDir root;
    // The child reports through this pipe that its acquire is over. Without the wait the parent
    // could come first and take the folder itself.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        DataRootLock lock(root.path());
        std::error_code ec;
        // The outcome travels as one byte, because an assertion that failed in the child would not
        // reach the parent's results.
        const char answer = lock.acquire(ec) == DataRootLock::Outcome::Taken ? 'T' : 'F';
        (void)::write(ready[1], &answer, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char answer = 0;
    // The parent has closed its own writing end, so a child that dies without answering makes read
    // return 0 instead of blocking forever.
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(answer, 'T');

    // Another process but this very host: were it not for the flock, the newer of two
    // holders on one host would count the other as its own left-over.
    DataRootHolder self = ThisProcessAsHolder();
    self.pid = child;
    DataRootLock second(root.path(), self);
    std::error_code ec;
    EXPECT_EQ(second.acquire(ec), DataRootLock::Outcome::HeldElsewhere);
    EXPECT_EQ(second.holder().pid, child);

    DataRootLock third(root.path());
    EXPECT_EQ(third.acquire(ec), DataRootLock::Outcome::HeldElsewhere);
    EXPECT_EQ(third.holder().pid, child);
    EXPECT_EQ(third.holder().host, ThisProcessAsHolder().host);

    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // SIGKILL lets no destructor run, so the file stays, while the system drops the flock together
    // with the process.
    ASSERT_TRUE(fs::exists(root / kDataRootLockName));
    EXPECT_EQ(third.acquire(ec), DataRootLock::Outcome::Taken) << ec.message();
    // After a takeover holder() still names the previous holder, here the dead child.
    EXPECT_EQ(third.holder().pid, child);
}

// Lock files no flock holds, as a network share without flock shows them: the record and the
// heartbeat decide.
TEST(DataRootLock, StaleRuleWithoutFlock) {
    const std::int64_t dead = DeadPid();
    // The parent process runs during the test and is not this process, whose own id on the same
    // host would make the record stale.
    const std::int64_t running = ::getppid();
    using std::chrono::minutes;
    struct Case {
        const char* what;
        std::string host;
        std::int64_t pid;
        std::chrono::seconds age;
        DataRootLock::Outcome outcome;
    };
    // A process id counts only on its own host: the dead one frees the folder at once here, but on
    // press-room-2 only the heartbeat can tell. Rows at 9 and 11 minutes enclose the age at which
    // a lock goes stale, and past it even a running process on this host loses the folder.
    const Case kCases[] = {
        {"this host, a process that ended", std::string(kHost), dead, minutes(0),
         DataRootLock::Outcome::Taken},
        {"this host, a running process", std::string(kHost), running, minutes(0),
         DataRootLock::Outcome::HeldElsewhere},
        {"this host, no process recorded", std::string(kHost), 0, minutes(0),
         DataRootLock::Outcome::Taken},
        {"this host, a running process, heartbeat stopped", std::string(kHost), running,
         minutes(11), DataRootLock::Outcome::Taken},
        {"another host, fresh", "press-room-2", dead, minutes(0),
         DataRootLock::Outcome::HeldElsewhere},
        {"another host, heartbeat within the bound", "press-room-2", dead, minutes(9),
         DataRootLock::Outcome::HeldElsewhere},
        {"another host, heartbeat stopped", "press-room-2", dead, minutes(11),
         DataRootLock::Outcome::Taken},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        test::ScratchDir root;
        const fs::path file = root / kDataRootLockName;
        test::WriteFileText(file, DataRootLockText(Holder(c.host, c.pid)));
        // Has to follow the write, which sets the modification time to now.
        SetModificationAge(file, c.age);

        DataRootLock lock(root.path(), Holder(std::string(kHost), ::getpid()));
        std::error_code ec;
        EXPECT_EQ(lock.acquire(ec), c.outcome) << ec.message();
        // The host found in the file is reported whether the folder was taken or refused.
        EXPECT_EQ(lock.holder().host, c.host);
        // A takeover replaces the record with this process's own; a refusal must leave the old one
        // in place.
        const std::vector<std::uint8_t> now = test::ReadFileBytes(file);
        EXPECT_EQ(ParseDataRootLockText(std::string(now.begin(), now.end())).pid,
                  c.outcome == DataRootLock::Outcome::Taken ? ::getpid() : c.pid);
    }
}

// The holder's heartbeat keeps its file from going stale for a start on another computer.
TEST(DataRootLock, HeartbeatKeepsTheLockFresh) {
    test::ScratchDir root;
    DataRootLock holder(root.path(), Holder(std::string(kHost), ::getpid()));
    std::error_code ec;
    ASSERT_EQ(holder.acquire(ec), DataRootLock::Outcome::Taken);
    // With 30 minutes the file is well past the 11 that count as stopped in the stale rule's
    // cases.
    SetModificationAge(root / kDataRootLockName, std::chrono::minutes(30));
    ASSERT_FALSE(holder.heartbeat());
    struct stat st {};
    ASSERT_EQ(::stat((root / kDataRootLockName).c_str(), &st), 0);
    // The one minute allowed covers the fraction of a second that st_mtime drops and a slow run.
    EXPECT_LT(std::chrono::system_clock::now() - std::chrono::system_clock::from_time_t(st.st_mtime),
              std::chrono::minutes(1));
}

TEST(DataRootLock, LinkUnderTheLockNameIsNotFollowed) {
    test::ScratchDir root;
    const fs::path elsewhere = root / "elsewhere.txt";
    const fs::path folder = root / "data";
    fs::create_directories(folder);
    // The link's target does not exist, so opening the lock through the link with creation allowed
    // would make elsewhere.txt, which the test looks for afterwards.
    fs::create_symlink(elsewhere, folder / kDataRootLockName);
    DataRootLock lock(folder);
    std::error_code ec;
    EXPECT_EQ(lock.acquire(ec), DataRootLock::Outcome::Unavailable);
    // This is ELOOP, the error open gives for a link when told with O_NOFOLLOW not to follow it.
    EXPECT_EQ(ec, std::errc::too_many_symbolic_link_levels);
    EXPECT_FALSE(fs::exists(elsewhere));
    // The link itself must also survive, neither removed nor replaced by a lock file.
    EXPECT_TRUE(fs::is_symlink(folder / kDataRootLockName));
}

TEST(DataRootLock, MessageNamesTheHolder) {
    SetPreferredLanguagesProvider([] { return std::vector<std::string>{"en"}; });
    IniFileModel model;
    model.setLogSink([](std::string_view) {});
    model.setResourcesFolder(HL_SOURCE_RESOURCES);
    ASSERT_EQ(model.setLocalizeIniDic(), kCoreOK);
    const ValuePtr table = model.getLocalizeIniDic();

    const DataRootHolder holder = Holder("press-room-2", 4242);
    const std::string message = DataRootInUseMessage(holder, table.get());
    EXPECT_NE(message.find("press-room-2"), std::string::npos) << message;
    EXPECT_NE(message.find("operator"), std::string::npos) << message;
    // The expected text comes from the same formatter, so the check holds for whatever date style
    // is in force.
    EXPECT_NE(message.find(ShownDateTime(holder.since)), std::string::npos) << message;
    EXPECT_EQ(message.find("%s"), std::string::npos) << message;
    EXPECT_EQ(message.find("Alert_dataInUse"), std::string::npos) << message;

    // A record that says nothing readable (not UTF-8, no fields) names nobody.
    const std::string unknown =
        DataRootInUseMessage(ParseDataRootLockText("host=\xff\xfe\nuser=\n"), table.get());
    EXPECT_NE(unknown.find("?"), std::string::npos) << unknown;
    // The byte 0xff cannot occur in valid UTF-8, so finding it would mean the unreadable host had
    // been copied into the message.
    EXPECT_EQ(unknown.find('\xff'), std::string::npos);
}

} // namespace
} // namespace hl
