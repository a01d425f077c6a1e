/*
 * Covers what the model-specific transports add: cancelling a job, changing the black ink, waking
 * the printer and resetting its IEEE 1284.4 channel. Exact job bytes are built by joining command
 * tables and short records, then compared with what the simulated printer received. The channel
 * tests use the simulated back end, which has that channel, and the network back end, which lacks
 * it.
 */
#include "engines/common/VKOCmdTypes.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

namespace hl::engine {
namespace {

using Bytes = std::vector<uint8_t>;
using test::SimPrinter;

// The left operand is taken by value, so a chain of + keeps extending one growing buffer and
// leaves the command arrays untouched.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(VKOCmdTL02, JobCancelWithoutJobNameOnALocalPort) {
    auto t = test::MakeTransport<CVKOCmdTL02>("sim:name=tl02-cancel");
    // Without a name both calls fail on this port, and no connection has been opened beforehand.
    EXPECT_EQ(t->JobCancel(nullptr), kVKOGeneral);
    EXPECT_EQ(t->PrepareJobCancel(nullptr), kVKOGeneral);
}

TEST(VKOCmdTL02, PrepareJobCancelOpensAndD4CancelGoesOverTheControlChannel) {
    auto t = test::MakeTransport<CVKOCmdTL02>("sim:name=tl02-d4");
    const std::string name = "Chart";
    // The transport is not opened by the test: preparing the cancel does it. A second call finds
    // the connection open and succeeds again.
    ASSERT_EQ(t->PrepareJobCancel(&name), kVKOSuccess);
    EXPECT_TRUE(t->isOpened());
    EXPECT_EQ(t->PrepareJobCancel(&name), kVKOSuccess) << "already open";
    EngineCode code = kVKOGeneral;
    EXPECT_EQ(t->IsAvailableD4(code), 1);
    EXPECT_EQ(code, kVKOSuccess);
    EXPECT_EQ(t->JobCancel(&name), kVKOSuccess);
}

TEST(VKOCmdTL02, NetworkJobNameAndCancelThroughTheModule) {
    SimPrinter p;
    auto t = test::MakeTransport<CVKOCmdTL02>(p.address(), "TCP/IP 127.0.0.1");
    const std::string name = "Chart";
    ASSERT_EQ(t->PrepareJobCancel(&name), kVKOSuccess);
    const uint8_t data[] = {1, 2, 3};
    // Some data has to go out first, so that the simulator has a job that the cancel can
    // interrupt.
    EXPECT_EQ(t->PrintData(data, sizeof(data)), kVKOSuccess);
    EXPECT_EQ(t->JobCancel(&name), kVKOSuccess);
    // The job reaches the simulator's list asynchronously, hence the wait. It must succeed before
    // the first job is looked at, because the list could otherwise be empty.
    ASSERT_TRUE(p.printer.waitForJobs(1, std::chrono::seconds(20)));
    EXPECT_FALSE(p.printer.jobs()[0].complete) << "a cancelled job is dropped";
}

TEST(VKOCmdTL02, BlackInkChange) {
    SimPrinter p;
    auto t = test::MakeTransport<CVKOCmdTL02>(p.address());
    ASSERT_EQ(t->Open(), kVKOSuccess);
    // One status step is scripted, with status 7. The first call meets it and reports not ready;
    // the second comes after the script has run out and succeeds.
    p.printer.scriptStatus({{7}});
    EXPECT_EQ(t->BkInkChange(1, 0x31, 0, nullptr), kVKONotReady);
    EXPECT_EQ(t->BkInkChange(1, 0x31, 0, nullptr), kVKOSuccess);
    t->Close();
    // The whole job is compared and holds the sequence once, so the refused first call sent
    // nothing. The record's length 2 covers the 0 and the 0x31 passed by the caller.
    const Bytes expected = Bytes{0x1B, 0x40} +
                           Bytes(std::begin(CMD_START_REMOTE), std::end(CMD_START_REMOTE)) +
                           Bytes{'I', 'K', 2, 0, 0, 0x31} +
                           Bytes(std::begin(CMD_END_REMOTE), std::end(CMD_END_REMOTE));
    EXPECT_EQ(p.job(0), expected);
}

TEST(VKOCmdTL05, WakeFromSleepWithJobHistory) {
    SimPrinter p;
    auto t = test::MakeTransport<CVKOCmdTL05>(p.address(), "USB001", 0, 1);
    ASSERT_EQ(t->Open(), kVKOSuccess);
    EXPECT_EQ(t->ReturnACCEL(0), kVKOSuccess);
    t->Close();
    const Bytes init(std::begin(CMD_INIT), std::end(CMD_INIT));
    // Two initialisations stand on either side of the remote block, and the job start and end
    // records enclose the single record inside it. Comparing the complete job also catches extra
    // or reordered commands.
    const Bytes expected =
        init + init + Bytes(std::begin(CMD_START_REMOTE), std::end(CMD_START_REMOTE)) +
        Bytes(std::begin(CMD_JOBSTART), std::end(CMD_JOBSTART)) + Bytes{'A', 'L', 3, 0, 0, 3, 0} +
        Bytes(std::begin(CMD_JOBEND), std::end(CMD_JOBEND)) +
        Bytes(std::begin(CMD_END_REMOTE), std::end(CMD_END_REMOTE)) + init + init;
    EXPECT_EQ(p.job(0), expected);
}

TEST(VKOCmdTL06, D4ResetOnlyWithTheChannel) {
    SimPrinter p; // the network back end has no IEEE 1284.4 channel
    auto net = test::MakeTransport<CVKOCmdTL06>(p.address(), "TCP/IP 127.0.0.1");
    ASSERT_EQ(net->Open(), kVKOSuccess);
    EXPECT_EQ(net->IsAvailableD4Reset(), 0);
    // An open connection without the channel gives success with nothing to reset. A transport that
    // was never opened, as at the end of this test, gives an error instead.
    EXPECT_EQ(net->D4Reset(), kVKOSuccess);
    auto sim = test::MakeTransport<CVKOCmdTL06>("sim:name=tl06-d4");
    ASSERT_EQ(sim->Open(), kVKOSuccess);
    EXPECT_EQ(sim->IsAvailableD4Reset(), 1);
    EXPECT_EQ(sim->D4Reset(), kVKOSuccess);
    auto closed = test::MakeTransport<CVKOCmdTL06>("sim:name=tl06-d4");
    EXPECT_EQ(closed->D4Reset(), kVKOGeneral) << "the check's code without a connection";
}

} // namespace
} // namespace hl::engine
