/*
 * Runs the maintenance calls of a transport against a simulated printer and compares the complete
 * byte stream it received, or the values it answered. Exchanges that send a job go through one
 * helper, which opens a transport, runs the call, closes it and fetches the resulting job by
 * index. Expected streams are joined from the command constants and short literal records. The
 * settings queries work on an open transport directly, because their results come back through
 * reference parameters. Each test has its own simulator, so job indexes and printer state do not
 * carry over.
 */
#include "EngineTestSupport.h"
#include "engines/common/VKOCommand.h"

#include <gtest/gtest.h>

namespace hl::engine {
namespace {

using Bytes = std::vector<uint8_t>;
using test::SimPrinter;

// The left side is taken by value, so a chain such as kInit + kInit + kRemote grows a temporary
// and leaves the constants as they are.
Bytes operator+(Bytes a, std::span<const uint8_t> b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// The arrays are copied from begin to end, so zero bytes inside a command count too.
const Bytes kInit(std::begin(CMD_INIT), std::end(CMD_INIT));
const Bytes kRemote(std::begin(CMD_START_REMOTE), std::end(CMD_START_REMOTE));
const Bytes kRemoteEnd(std::begin(CMD_END_REMOTE), std::end(CMD_END_REMOTE));

// Runs one exchange on an opened transport and answers what the printer received.
template <class Run>
Bytes sent(SimPrinter& p, uint16_t jobHistory, Run&& run, EngineCode expected = kVKOSuccess) {
    // The count before opening is the index of the next job. Read any later, it could already
    // include this call's own job.
    const size_t index = p.printer.jobs().size(); // every earlier call waited for its job
    // The code 0x0102 is what the commands starting with 0x1B 0x7C carry below, low byte first, as
    // 0x02 0x01.
    auto t = test::MakeTransport(p.address(), "USB001", 0x0102, jobHistory);
    EXPECT_EQ(t->Open(), kVKOSuccess);
    EXPECT_EQ(run(*t), expected);
    t->Close();
    return p.job(index);
}

TEST(MaintenanceExchanges, AutoCleaningWithoutPrintOrJobHistory) {
    SimPrinter p;
    const Bytes got = sent(p, 0, [](CVKOCommand& t) { return t.AutoCleaning(0, 0, 0, 0); });
    // A record is two letters, a length with the low byte first, then that many parameter bytes:
    // here 2, followed by 0 and 1.
    const Bytes nc{'N', 'C', 2, 0, 0, 1};
    const Bytes load{'L', 'D', 0, 0};
    EXPECT_EQ(got, kInit + kInit + kRemote + nc + kRemoteEnd + kRemote + load + kRemoteEnd + kInit +
                       kInit);
}

TEST(MaintenanceExchanges, AutoCleaningWithPrintAndJobHistoryFitsTheBuffer) {
    SimPrinter p;
    const Bytes got = sent(p, 1, [](CVKOCommand& t) { return t.AutoCleaning(0, 1, 0, 0); });
    const Bytes js(std::begin(CMD_JOBSTART), std::end(CMD_JOBSTART));
    const Bytes je(std::begin(CMD_JOBEND), std::end(CMD_JOBEND));
    // Printing adds the line feeds, the version record and the form feed, while the NC record
    // stays the same. Job end gets a remote section of its own after the closing inits.
    const Bytes expected = kInit + kInit + kRemote + js + Bytes{'N', 'C', 2, 0, 0, 1} + kRemoteEnd +
                           Bytes{0x0D, 0x0A, 0x0D, 0x0A} + kRemote +
                           Bytes(std::begin(CMD_PRINTVERSION), std::end(CMD_PRINTVERSION)) +
                           Bytes{'L', 'D', 0, 0} + kRemoteEnd + Bytes{0x0C} + kInit + kInit +
                           kRemote + je + kRemoteEnd;
    // With the record sizes the builder tests expect, this adds up to 93 bytes.
    ASSERT_LE(expected.size(), kSequenceBuffer);
    EXPECT_EQ(got, expected);
}

TEST(MaintenanceExchanges, HeadCleaningWithoutJobHistoryIsTheBareCommand) {
    SimPrinter p;
    const Bytes got = sent(p, 0, [](CVKOCommand& t) { return t.HeadCleaning(0, 3); });
    // The length 6 covers the two code bytes, the letters HC, 0x01 and the argument 3. No init or
    // remote mode surrounds it.
    EXPECT_EQ(got, (Bytes{0x1B, 0x7C, 0x01, 0x06, 0x00, 0x02, 0x01, 'H', 'C', 0x01, 3}));
}

TEST(MaintenanceExchanges, CleaningWithJobHistoryIsWrappedInJobStartAndEnd) {
    SimPrinter p;
    const Bytes got = sent(p, 1, [](CVKOCommand& t) { return t.Cleaning(0, 2); });
    // Unlike in AutoCleaning, job start, the command and job end share a single remote section.
    const Bytes expected = kInit + kRemote +
                           Bytes(std::begin(CMD_JOBSTART), std::end(CMD_JOBSTART)) +
                           Bytes{'C', 'H', 2, 0, 0, 2} +
                           Bytes(std::begin(CMD_JOBEND), std::end(CMD_JOBEND)) + kRemoteEnd;
    EXPECT_EQ(got, expected);
    // Index 1, because the job start record comes first. The simulator's text leaves out the
    // length bytes.
    EXPECT_EQ(p.printer.commands().at(1), "CH 00 02");
}

TEST(MaintenanceExchanges, NotReadyPrinterGetsNothing) {
    SimPrinter p;
    p.printer.setError(0x05);
    const Bytes got = sent(
        p, 0, [](CVKOCommand& t) { return t.Cleaning(1, 2); }, kVKONotReady);
    EXPECT_TRUE(got.empty());
    // The error has to go first, so that the second refusal can only come from the scripted
    // status.
    p.printer.setError(std::nullopt);
    p.printer.scriptStatus({{2}});
    EXPECT_TRUE(sent(
                    p, 0, [](CVKOCommand& t) { return t.PrintNozzleCheckPattern(1); }, kVKONotReady)
                    .empty());
}

TEST(MaintenanceExchanges, HardwareResetLeavesAndReentersRemoteMode) {
    SimPrinter p;
    const Bytes got = sent(p, 0, [](CVKOCommand& t) { return t.HWReset(0); });
    const Bytes reset{0x1B, 0x7C, 0x01, 0x05, 0x00, 0x02, 0x01, 'H', 'R', 0x01};
    EXPECT_EQ(got, kRemoteEnd + reset + kRemote);
}

// The parameter is the port name. The printer address stays the same, so the name alone selects
// the local or the network way of asking.
class SettingsQueries : public testing::TestWithParam<const char*> {};

TEST_P(SettingsQueries, AnswersOfThePrinter) {
    sim::SimulatorOptions options;
    options.platen = 2;
    options.userPaper = 0x1A;
    options.autoCut = 7;
    SimPrinter p(options);
    auto t = test::MakeTransport(p.address(), GetParam());
    ASSERT_EQ(t->Open(), kVKOSuccess);
    int32_t gap = 0;
    EXPECT_EQ(t->GetPlatenGap(gap), kVKOSuccess);
    EXPECT_EQ(gap, 3) << "answer 02 is position 3";
    int32_t paper = 0;
    EXPECT_EQ(t->GetUserPaperSetting(paper), kVKOSuccess);
    EXPECT_EQ(paper, 26);
    uint16_t cut = 0;
    EXPECT_EQ(t->GetAutoCut(cut), kVKOSuccess);
    EXPECT_EQ(cut, 7);
}

// The test names follow the order of the values: index 0 must stay the local port.
INSTANTIATE_TEST_SUITE_P(LocalAndNetworkPorts, SettingsQueries,
                         testing::Values("USB001", "TCP/IP 127.0.0.1"),
                         [](const auto& info) { return info.index == 0 ? "Local" : "Network"; });

TEST(MaintenanceExchanges, UnknownPlatenAnswerFailsInsteadOfSucceedingWithoutAValue) {
    sim::SimulatorOptions options;
    options.platen = 7;
    options.userPaper = 0;
    SimPrinter p(options);
    auto t = test::MakeTransport(p.address());
    ASSERT_EQ(t->Open(), kVKOSuccess);
    // The preset -9 shows whether a call wrote its output: the failed platen query must leave it,
    // and the paper answer 0 must replace it.
    int32_t gap = -9;
    EXPECT_EQ(t->GetPlatenGap(gap), kVKOGeneral);
    EXPECT_EQ(gap, -9);
    int32_t paper = -9;
    EXPECT_EQ(t->GetUserPaperSetting(paper), kVKOSuccess);
    EXPECT_EQ(paper, 0) << "answer 00";
}

TEST(MaintenanceExchanges, NetworkQueriesUseTheCommunitySetting) {
    sim::SimulatorOptions options;
    options.community = "lab";
    SimPrinter p(options);
    auto t = test::MakeTransport(p.address(), "TCP/IP 127.0.0.1");
    ASSERT_EQ(t->Open(), kVKOSuccess);
    int32_t gap = 0;
    EXPECT_EQ(t->GetPlatenGap(gap), kVKOIOFailed) << "\"public\" is not answered";
    // The new folder takes the place of the simulator's own settings, so the short limits are
    // repeated. The transport stays open, which shows that the community is read for the query and
    // not kept from Open.
    test::ScopedPrinterIOSettings lab(std::string(test::kQuickSettings) + "SNMPCommunity=lab\n");
    EXPECT_EQ(t->GetPlatenGap(gap), kVKOSuccess);
    EXPECT_EQ(gap, 2);
}

} // namespace
} // namespace hl::engine
