// The uninstaller application's window with a stand-in remover, offscreen.
#include "application/UninstallerWindow.h"

#include "support/QtTestApp.h"
#include "support/TestSupport.h"

#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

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

} // namespace
} // namespace hl::uninstall
