// The launcher's copy-and-start with a scratch resources folder and a scratch
// private temporary folder (XDG_RUNTIME_DIR), and its controller.
#include "launcher/UninstallerCopy.h"

#include "foundation/SafeFiles.h"
#include "launcher/MainController.h"
#include "settings/Alerts.h"
#include "support/TestSupport.h"

#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace hl::uninstall {
namespace {

namespace fs = std::filesystem;

// Gives each test its own resources folder and runtime folder and points the environment at them.
// The application is a shell script that writes its own path to a marker file, so a test can tell
// whether the copy or the original ran.
class UninstallerCopyTest : public ::testing::Test {
protected:
    UninstallerCopyTest() {
        m_env.Set("XDG_RUNTIME_DIR", m_runtime.path().c_str());
        m_env.Set("HL_TEST_MARK", (m_scratch / "started").c_str());
        MakeApp();
    }

    // The application: a program that notes where it was started from.
    void MakeApp() {
        // Starting from nothing makes this repeatable: tests call it again after deleting the
        // application or taking away its permissions.
        fs::remove_all(m_app);
        fs::create_directories(m_app / "Resources");
        test::WriteFileText(m_app / "Resources" / "texts", "carried along");
        test::WriteFileText(m_app / kUninstallerProgramName,
                            "#!/bin/sh\necho \"$0\" > \"$HL_TEST_MARK\"\n");
        // Without the execute bit the program could not be started; one failure case below relies
        // on that.
        fs::permissions(m_app / kUninstallerProgramName, fs::perms::owner_all);
    }

    // Waits for the started program and answers the path it ran as.
    std::string WaitForStart(pid_t child) {
        int status = 0;
        // The marker is read after the child has ended, so its text is complete, and the child is
        // reaped here.
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        std::string text;
        if (fs::exists(m_scratch / "started")) {
            const auto bytes = test::ReadFileBytes(m_scratch / "started");
            text.assign(bytes.begin(), bytes.end());
        }
        // Empty when the program left no marker, which then fails a caller's comparison with the
        // path.
        return text;
    }

    // Members are initialised in the order of declaration, and the paths below are built from
    // these two folders, so the folders must stay above them. The constructor's body runs after
    // all of them, which lets MakeApp use m_app.
    test::ScratchDir m_scratch{"hl-launcher"};
    test::ScratchDir m_runtime{"hl-launcher-runtime"};
    test::ScopedEnv m_env;
    const fs::path m_resources = m_scratch / "Resources";
    const fs::path m_app = m_resources / kUninstallerAppName;
    const fs::path m_copy = m_runtime / "hueledger" / kUninstallerAppName;
};

TEST_F(UninstallerCopyTest, CopiesIntoThePrivateFolderAndStartsTheCopy) {
    const CopyAndLaunch result = CopyAndLaunchUninstaller(m_resources);
    ASSERT_EQ(result.step, CopyStep::Launched) << result.error.message();
    EXPECT_EQ(result.destination, m_copy);
    // The script's $0 proves that the copy ran, not the original; echo adds the newline.
    EXPECT_EQ(WaitForStart(result.childId), (m_copy / kUninstallerProgramName).string() + "\n");
    EXPECT_TRUE(fs::exists(m_copy / "Resources" / "texts"));
    struct stat st {};
    ASSERT_EQ(::stat((m_runtime / "hueledger").c_str(), &st), 0);
    // The mask drops the file-type bits; 0700 leaves the folder to its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(UninstallerCopyTest, ASecondRunReplacesTheFirstCopy) {
    std::error_code ec;
    // Stops the test if the private folder is elsewhere, since the left-over file would then be
    // planted where no copy is made.
    ASSERT_EQ(PrivateTempFolder(ec), m_copy.parent_path()) << ec.message();
    fs::create_directories(m_copy / "Resources");
    // The application has no file of this name, so copying over the old folder without emptying it
    // would leave it behind.
    test::WriteFileText(m_copy / "Resources" / "left over", "from the first run");
    const CopyAndLaunch result = CopyAndLaunchUninstaller(m_resources);
    ASSERT_EQ(result.step, CopyStep::Launched) << result.error.message();
    WaitForStart(result.childId);
    EXPECT_FALSE(fs::exists(m_copy / "Resources" / "left over"));
    EXPECT_TRUE(fs::exists(m_copy / "Resources" / "texts"));
}

TEST_F(UninstallerCopyTest, FailuresAreTold) {
    struct Case {
        const char* name;
        std::function<void()> setUp;
        CopyStep step;
    };
    // The first two cases stop at the copy. In the third the program stays readable, so it can be
    // copied, but it has no execute bit and the start fails.
    const Case cases[] = {
        {"the temporary folder is a plain file",
         [&] { test::WriteFileText(m_runtime / "hueledger", "x"); }, CopyStep::CopyFailed},
        {"no application in the resources", [&] { fs::remove_all(m_app); }, CopyStep::CopyFailed},
        {"the copied program cannot be run",
         [&] { fs::permissions(m_app / kUninstallerProgramName, fs::perms::owner_read); },
         CopyStep::LaunchFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the case before: the plain file of the first case would block the folder in the
        // later ones, and the second case deletes the application. Both resets must come before
        // setUp, or they would wipe out its damage.
        fs::remove_all(m_runtime / "hueledger");
        MakeApp();
        c.setUp();
        const CopyAndLaunch result = CopyAndLaunchUninstaller(m_resources);
        EXPECT_EQ(result.step, c.step);
        EXPECT_TRUE(result.error);
        // No child exists after a failure, so there is nothing to wait for.
        EXPECT_EQ(result.childId, -1);
        if (c.step == CopyStep::CopyFailed) {
            EXPECT_FALSE(fs::exists(m_copy)); // no partial copy
        }
    }
}

// Run as an ordinary user, for whom a read-only folder holds (root passes through it).
TEST_F(UninstallerCopyTest, AnOldCopyThatCannotBeRemovedIsTold) {
    // Carries the findings out of the lambda so that they are asserted outside it. When
    // oldCopyMade is false the preparation failed and step is a mere filler.
    struct Outcome {
        bool oldCopyMade;
        CopyStep step;
    };
    const auto run = test::RunAsOrdinaryUser<Outcome>({m_scratch.path(), m_runtime.path()}, [&] {
        std::error_code ec;
        if (PrivateTempFolder(ec) != m_copy.parent_path()) {
            return Outcome{false, CopyStep::CopyFailed};
        }
        fs::create_directories(m_copy / "locked");
        test::WriteFileText(m_copy / "locked" / "file", "x");
        // Removing a file needs write permission on its folder, so read and execute alone let the
        // folder be listed and entered but keep its file in place.
        fs::permissions(m_copy / "locked", fs::perms::owner_read | fs::perms::owner_exec);
        const CopyAndLaunch result = CopyAndLaunchUninstaller(m_resources);
        // Write permission comes back before returning, so that the folder can be deleted
        // afterwards.
        fs::permissions(m_copy / "locked", fs::perms::owner_all);
        return Outcome{true, result.step};
    });
    if (run.unsupported) {
        GTEST_SKIP() << run.why;
    }
    ASSERT_TRUE(run.value) << run.why;
    ASSERT_TRUE(run.value->oldCopyMade);
    EXPECT_EQ(run.value->step, CopyStep::OldCopyKept);
    // The old copy keeps its file, and the missing marker shows that no program was started from
    // it.
    EXPECT_TRUE(fs::exists(m_copy / "locked" / "file"));
    EXPECT_FALSE(fs::exists(m_scratch / "started"));
}

// The controller: the "failure" alert from the launcher's own texts when the
// copy or start fails, and the launcher ends in every case, after the alert.
TEST_F(UninstallerCopyTest, TheControllerAlertsOnFailureAndAlwaysQuits) {
    auto presenter = std::make_shared<ScriptedAlertPresenter>();
    // The presenter is shared beyond this test, so the one found here is put back at the end.
    const auto previous = GetAlertPresenter();
    SetAlertPresenter(presenter);

    std::vector<std::string> events;
    // Records the request instead of ending the test process. Both controllers below add to the
    // same list.
    auto terminate = [&] { events.push_back("terminate"); };

    // The launcher's texts as they ship, and no application to copy.
    fs::create_directories(m_resources / "English" / "Settings");
    fs::copy_file(HL_LAUNCHER_TEXTS, m_resources / "English" / "Settings" / "Launcher.ini");
    fs::remove_all(m_app);
    const LocalizeBundle texts = LoadLauncherBundle(m_resources);
    // The alert is compared with these texts, and at() throws on a missing key, so an empty bundle
    // must stop the test here.
    ASSERT_EQ(texts.strings().size(), 3u);

    MainController failing(m_resources, terminate);
    failing.applicationDidFinishLaunching();
    ASSERT_EQ(presenter->shown().size(), 1u);
    const AlertRequest alert = presenter->shown()[0];
    EXPECT_EQ(alert.title, texts.strings().at("failure title"));
    EXPECT_EQ(alert.message, texts.strings().at("failure msg"));
    EXPECT_EQ(alert.buttons, std::vector<std::string>{"OK"});
    // The alert is attached to no window.
    EXPECT_EQ(alert.window, nullptr);
    EXPECT_EQ(events, std::vector<std::string>{"terminate"});

    // Brings back the application removed above, so the same resources folder now leads to a
    // successful start.
    MakeApp();
    MainController working(m_resources, terminate);
    working.applicationDidFinishLaunching();
    EXPECT_EQ(presenter->shown().size(), 1u); // no second alert
    // One terminate from each controller: the successful start ends the launcher too.
    EXPECT_EQ(events.size(), 2u);
    int status = 0;
    ::wait(&status); // the started copy

    SetAlertPresenter(previous);
}

} // namespace
} // namespace hl::uninstall
