// The uninstaller application's window with a stand-in remover, offscreen.
#include "application/UninstallerWindow.h"

#include "support/QtTestApp.h"
#include "support/TestSupport.h"

#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

namespace hl::uninstall {
namespace {

const std::filesystem::path kFakeRemover = HL_FAKE_REMOVER;

// Presses Remove and waits (at most 10 s) for the window to finish.
std::optional<RemoverOutcome> PressRemove(UninstallerWindow& window) {
    std::optional<RemoverOutcome> outcome;
    QEventLoop loop;
    QObject::connect(&window, &UninstallerWindow::finished, &loop, [&](RemoverOutcome o) {
        outcome = o;
        loop.quit();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    window.removeButton()->click();
    EXPECT_FALSE(window.removeButton()->isEnabled());
    EXPECT_FALSE(window.quitButton()->isEnabled());
    loop.exec();
    return outcome;
}

TEST(UninstallerWindow, ShowsWhatTheRemoversReportSays) {
    test::App();
    struct Case {
        const char* mode;
        RemoverOutcome outcome;
    };
    const Case cases[] = {
        {"success", RemoverOutcome::Removed},    {"failure", RemoverOutcome::NotAllRemoved},
        {"short", RemoverOutcome::BadReport},    {"long", RemoverOutcome::BadReport},
        {"foreign", RemoverOutcome::BadReport},  {"odd", RemoverOutcome::BadReport},
        {"mismatch", RemoverOutcome::BadReport},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        test::ScopedEnv env;
        env.Set("HL_FAKE_REMOVER", c.mode);
        UninstallerWindow window(kFakeRemover);
        window.show();
        const auto outcome = PressRemove(window);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(*outcome, c.outcome);
        RemoverRun expected;
        expected.outcome = c.outcome;
        EXPECT_EQ(window.statusLabel()->text(), OutcomeText(expected));
        EXPECT_TRUE(window.quitButton()->isEnabled());
        EXPECT_FALSE(window.removeButton()->isEnabled()); // the remover runs once
    }
}

TEST(UninstallerWindow, AMissingRemoverIsReportedAsNotStarted) {
    test::App();
    test::ScratchDir scratch("hl-uninstaller-app");
    UninstallerWindow window(scratch / "HueLedgerDataRemover");
    const auto outcome = PressRemove(window);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(*outcome, RemoverOutcome::NotRun);
    EXPECT_TRUE(window.statusLabel()->text().contains("could not be started"));
}

// Installed by a package (the install target's marker beside the programs): the window says that
// the package manager removes the program files, and names the package; the build's tree, a
// marker without a package and one whose name is not a package name say nothing of it.
TEST(UninstallerWindow, SaysWhenThePackageManagerOwnsTheProgramFiles) {
    test::App();
    const struct {
        const char* name;
        const char* marker; // null: no marker file
        const char* package;
    } cases[] = {
        {"package", "Package=hueledger\r\n", "hueledger"},
        {"no marker", nullptr, nullptr},
        {"no package key", "Owner=root\n", nullptr},
        {"not a package name", "Package=x; rm -rf ~\n", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScratchDir scratch("hl-uninstaller-package");
        if (c.marker != nullptr) {
            std::ofstream(scratch.path() / kInstalledMarkerName, std::ios::binary) << c.marker;
        }
        EXPECT_EQ(InstallingPackage(scratch.path()),
                  c.package ? std::optional<std::string>(c.package) : std::nullopt);
        UninstallerWindow window(scratch.path() / "HueLedgerDataRemover");
        if (c.package == nullptr) {
            EXPECT_EQ(window.packageLabel(), nullptr);
            continue;
        }
        ASSERT_NE(window.packageLabel(), nullptr);
        EXPECT_TRUE(window.packageLabel()->text().contains("sudo apt remove hueledger"));
    }
}

} // namespace
} // namespace hl::uninstall
