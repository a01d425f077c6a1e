/*
 * Checks that KeepAwake holds a sleep lock for as long as its Hold does, and that failing to get
 * one is logged while the caller carries on. KeepAwake talks over a real D-Bus connection to
 * StandInLogin, which records the request and can tell when the lock's file descriptor is closed.
 * Log lines pass through recorder into m_log, which stays empty when locking works and gains one
 * line when it fails.
 */
#include "power/KeepAwake.h"

#include "StandInLogin.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace hl::test {
namespace {

// Function-local statics build the application once per process, however many tests call this.
// QCoreApplication keeps referring to argc and argv, so these are static too.
void EnsureApp() {
    static int argc = 1;
    static char name[] = "power_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
}

class KeepAwakeTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureApp(); }

    // The sink captures the fixture, so a KeepAwake that uses it must not outlive the test.
    KeepAwake::LogSink recorder() {
        return [this](std::string_view line) { m_log.emplace_back(line); };
    }

    std::vector<std::string> m_log;
};

TEST_F(KeepAwakeTest, HoldsASleepLockUntilTheHoldGoes) {
    LoginBus loginBus;
    HL_REQUIRE_LOGIN_BUS(loginBus);
    const PrivateBus& bus = loginBus.bus;
    StandInLogin& login = loginBus.login;
    const KeepAwake keepAwake(bus.connect(QStringLiteral("hl-client-hold")), recorder());

    KeepAwake::Hold hold = keepAwake.hold("Printing a calibration chart");
    ASSERT_TRUE(hold.held());
    ASSERT_EQ(login.calls().size(), 1u);
    const InhibitCall call = login.calls()[0];
    EXPECT_EQ(call.what, "sleep:idle");
    EXPECT_EQ(call.who, "HueLedger");
    EXPECT_EQ(call.why, "Printing a calibration chart");
    EXPECT_EQ(call.mode, "block");
    // A held lock can only show as a timeout, so this passes 100 ms instead of waiting out the
    // default five seconds.
    EXPECT_FALSE(login.released(0, std::chrono::milliseconds(100)));

    // Moving hands the lock on; the empty one releases nothing.
    KeepAwake::Hold moved = std::move(hold);
    hold.release();
    EXPECT_FALSE(hold.held());
    EXPECT_FALSE(login.released(0, std::chrono::milliseconds(100)));
    moved.release();
    EXPECT_FALSE(moved.held());
    EXPECT_TRUE(login.released(0));
    EXPECT_TRUE(m_log.empty());

    // A second lock, ended by its hold going.
    {
        const KeepAwake::Hold again = keepAwake.hold("Printing a calibration chart");
        EXPECT_TRUE(again.held());
        EXPECT_FALSE(login.released(1, std::chrono::milliseconds(100)));
    }
    EXPECT_TRUE(login.released(1));
}

TEST_F(KeepAwakeTest, WithoutALockTheLogSaysSoAndNothingIsHeld) {
    PrivateBus bus;
    struct Case {
        const char* name;
        bool needsBus;
        std::function<QDBusConnection()> connect;
    };
    const ScratchDir nowhere("hl-nobus");
    // The case that needs no daemon stands first, because the skip below leaves the whole test.
    const Case cases[] = {
        {"no bus", false,
         [&] {
             return QDBusConnection::connectToBus(QStringLiteral("unix:path=") +
                                                      QString::fromStdString(nowhere / "bus"),
                                                  QStringLiteral("hl-client-nobus"));
         }},
        // A bus without a login manager on it.
        {"no login manager", true, [&] { return bus.connect(QStringLiteral("hl-client-alone")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsBus && !bus.installed()) {
            GTEST_SKIP() << bus.reason();
        }
        if (c.needsBus) {
            ASSERT_TRUE(bus.available()) << bus.reason();
        }
        // The cases share one fixture, so without this the count of one line would include the
        // previous case's.
        m_log.clear();
        const KeepAwake keepAwake(c.connect(), recorder());
        EXPECT_FALSE(keepAwake.hold("Printing a calibration chart").held());
        ASSERT_EQ(m_log.size(), 1u);
        EXPECT_NE(m_log[0].find("no sleep inhibitor lock"), std::string::npos) << m_log[0];
        EXPECT_NE(m_log[0].find("the print goes on"), std::string::npos) << m_log[0];
    }
}

} // namespace
} // namespace hl::test
