/*
 * Drives a DtpAccessor against an XdsSimulator: a test queues replies or sends notifications, then
 * checks the accessor's answers and the commands the simulator logged. The fixture's tests start
 * with an initialized accessor, while the connection tests build their own because they check
 * initialize and terminate themselves. Notifications wait in the accessor until a poll such as
 * observeScanned takes them, so the order of notify and poll matters in each test.
 */
#include "instruments/xds/DtpAccessor.h"

#include "foundation/Clock.h"
#include "instruments/xds/XdsSimulator.h"

#include <gtest/gtest.h>

namespace {

using namespace hl::xds;

class DtpAccessorTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running on an accessor that was not
    // initialized.
    void SetUp() override { ASSERT_EQ(accessor.initialize(), kInstrOk); }

    // The accessor is given the addresses of sim and clock, so both stand before it: members are
    // destroyed in reverse order and the accessor goes first.
    XdsSimulator sim;
    hl::ManualClock clock;
    DtpAccessor accessor{kProfileDTP20, &sim, &clock};
};

TEST(DtpAccessorTexts, ConfigurationAndStripCommands) {
    // The text is the value, then the setting, each as two upper-case hex digits, then CF: setting
    // 22 (hex 16) with value 4 gives 0416CF.
    struct Case {
        uint32_t setting;
        uint32_t value;
        const char* text;
    } cases[] = {{5, 1, "0105CF"}, {22, 4, "0416CF"},     {34, 1, "0122CF"}, {7, 2, "0207CF"},
                 {2, 1, "0102CF"}, {3, 0, "0003CF"},      {4, 2, "0204CF"},  {5, 4, "0405CF"},
                 {8, 2, "0208CF"}, {0x1a, 0xff, "FF1ACF"}};
    for (const Case& c : cases) {
        EXPECT_EQ(DtpAccessor::configurationText(c.setting, c.value), c.text);
    }
    // Up to 0 the strip takes a two-digit form one higher than its number; from 1 on it is three
    // decimal digits followed by 01.
    EXPECT_EQ(DtpAccessor::transmitStripText(-1), "00TS");
    EXPECT_EQ(DtpAccessor::transmitStripText(0), "01TS");
    EXPECT_EQ(DtpAccessor::transmitStripText(5), "00501TS");
    EXPECT_EQ(DtpAccessor::transmitStripText(12), "01201TS");
}

TEST_F(DtpAccessorTest, ErrorsAreClearedBeforeEveryCommandButCEAndStripTransfers) {
    std::string reply;
    ASSERT_EQ(accessor.getSerial(reply), kInstrOk);
    EXPECT_EQ(reply, "SIM0000001");
    ASSERT_EQ(accessor.clearErrors(), kInstrOk);
    sim.queueReply("00501TS", {kXdsOk, 0, "1\t2\t3\r\n"});
    ASSERT_EQ(accessor.transmitStrip(5, reply), kInstrOk);
    EXPECT_EQ(reply, "1\t2\t3\r\n");
    // getSerial brings its own CE, the explicit clearErrors sends a single one, and the strip
    // transfer has none before it. The exact list also shows that SetUp left nothing in the log.
    EXPECT_EQ(sim.commands(), (std::vector<std::string>{"CE", "SN", "CE", "00501TS"}));
}

TEST_F(DtpAccessorTest, AResendRequestIsHonouredAtMostTenTimes) {
    for (int i = 0; i < 3; ++i) {
        sim.queueReply("RI", {kXdsOk, kStatusResend, ""});
    }
    EXPECT_EQ(accessor.resetInstrument(), kInstrOk);
    auto commands = sim.commands();
    // Three resend answers and then a normal one: 3 + 1 = 4 sends.
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "RI"), 4);

    sim.clearCommands();
    // Twelve queued answers are more than the ten sends allowed, so the limit ends the loop and
    // not an empty queue.
    for (int i = 0; i < 12; ++i) {
        sim.queueReply("RI", {kXdsOk, kStatusResend, ""});
    }
    // Still asked to resend after the tenth send: the command has not succeeded.
    EXPECT_EQ(accessor.resetInstrument(), kInstrDeviceFailed);
    commands = sim.commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "RI"), 10);
}

TEST_F(DtpAccessorTest, AFailedCallIsNotResent) {
    sim.setPresent(false);
    EXPECT_EQ(accessor.resetInstrument(), kInstrDeviceFailed);
    const auto commands = sim.commands();
    // Here the call itself fails, without a resend status, so RI goes out once.
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "RI"), 1);
}

TEST_F(DtpAccessorTest, NotificationsBecomeFlagsAndScannedText) {
    std::string text;
    EXPECT_EQ(accessor.observeScanned(text), 0);
    sim.notify({EventType::MessageReceived, 0, 0, std::string("xx TS 1\t2")});
    EXPECT_EQ(accessor.observeScanned(text), 1);
    EXPECT_EQ(text, "xx TS 1\t2");
    // Reading takes the text: the same message is not answered twice.
    EXPECT_EQ(accessor.observeScanned(text), 0);
    // A failed read of the target-ID strip.
    sim.notify({EventType::MessageReceived, 0, 94, std::string("CS02")});
    EXPECT_EQ(accessor.observeScanned(text), -1);
    // The status error is cleared on the instrument at the next empty poll.
    sim.clearCommands();
    EXPECT_EQ(accessor.observeScanned(text), 0);
    EXPECT_EQ(sim.commands(), std::vector<std::string>{"CE"});
    // A lost connection is reported once.
    EXPECT_EQ(accessor.isConnection(), 1);
    sim.notify({EventType::Error, 7, 43, std::nullopt});
    EXPECT_EQ(accessor.isConnection(), 0);
    EXPECT_EQ(accessor.isConnection(), 1);
    // isConnection answers 0 for one poll after the loss and then 1 again; isConnected goes on
    // telling that the connection is gone.
    EXPECT_FALSE(accessor.isConnected());
    // Scan events are taken once each.
    sim.notify({EventType::User, 34, 127, std::nullopt});
    EXPECT_TRUE(accessor.isScanStarted());
    EXPECT_FALSE(accessor.isScanStarted());
    sim.notify({EventType::MessageReceived, 0, 7, std::nullopt});
    EXPECT_TRUE(accessor.isErrorOccured());
}

TEST_F(DtpAccessorTest, ScannedTextIsBoundedByTheProfile) {
    // The message has 5002 characters; the text is cut to one less than the profile's buffer size.
    sim.notify({EventType::MessageReceived, 0, 0, "ST" + std::string(5000, 'x')});
    std::string text;
    ASSERT_EQ(accessor.observeScanned(text), 1);
    EXPECT_EQ(text.size(), kProfileDTP20.bufferSize - 1);
}

TEST_F(DtpAccessorTest, StopScanWaitsABoundedTime) {
    const uint64_t before = clock.milliseconds();
    EXPECT_EQ(accessor.stopScan(std::chrono::seconds(10)), kInstrOk);
    // The time is read from the manual clock the accessor was given. The whole limit passes, and
    // stopScan still answers kInstrOk.
    EXPECT_GE(clock.milliseconds() - before, 10000u);
    EXPECT_EQ(sim.commands().back(), "AB");
}

TEST(DtpAccessorConnection, TheNamedInstrumentMustBeThere) {
    XdsSimulator sim;
    DtpAccessor accessor(kProfileDTP70, &sim);
    sim.setPresent(false);
    EXPECT_EQ(accessor.initialize("DTP70"), kInstrNoInstrument);
    EXPECT_FALSE(accessor.isOpen());
    sim.setPresent(true);
    ASSERT_EQ(accessor.initialize("DTP70"), kInstrOk);
    EXPECT_EQ(sim.listenerCount(), 3u);
    // Gone in the middle of a scan: dropped without talking to the instrument.
    accessor.terminate2();
    EXPECT_EQ(sim.disconnects(), 0);
    EXPECT_EQ(sim.listenerCount(), 0u);
    ASSERT_EQ(accessor.initialize("DTP70"), kInstrOk);
    accessor.terminate();
    // A second terminate does nothing more: the count of disconnects stays 1.
    accessor.terminate();
    EXPECT_EQ(sim.disconnects(), 1);
}

TEST(DtpAccessorConnection, ListenersFromAnotherThreadAreSafe) {
    XdsSimulator sim;
    DtpAccessor accessor(kProfileDTP20, &sim);
    ASSERT_EQ(accessor.initialize(), kInstrOk);
    // The fatal check stands before the thread starts, since returning with a joinable std::thread
    // would end the program.
    std::thread sdk([&] {
        for (int i = 0; i < 2000; ++i) {
            sim.notify({EventType::MessageReceived, 0, 0, std::string("TS")});
        }
    });
    std::string text;
    for (int i = 0; i < 2000; ++i) {
        accessor.observeScanned(text);
    }
    // The join comes after terminate, so listeners may be removed while the other thread is still
    // notifying.
    accessor.terminate();
    sdk.join();
}

} // namespace
