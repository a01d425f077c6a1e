// The TL01 engine against the printer simulator with a compressed clock: its printer states, its
// step-by-step nozzle check (pattern rounds, paper out and retry, cancel) and head cleaning.
#include "engines/tl01/PortDrvTL01.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>
#include <thread>

namespace hl::engine {
namespace {

constexpr const char* kPort = "TCP/IP 127.0.0.1";

// Polls every 2 ms until the run reports a final code. Both 0 and kAppWaitingForPaper count as
// still running. The limit is 30 s of real time, not engine time, and running into it returns 0,
// which no caller expects, so a hung run fails its test.
template <class Poll>
int32_t PollUntilEnd(Poll&& poll) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < limit) {
        if (const int32_t r = poll(); r != 0 && r != kAppWaitingForPaper) {
            return r;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return 0;
}

// Counts the commands that begin with the prefix; rfind with position 0 can match only at the
// start, so the same text further inside a command does not count.
size_t CountOf(const sim::PrinterSimulator& p, std::string_view prefix) {
    size_t n = 0;
    for (const auto& c : p.commands()) {
        n += c.rfind(prefix, 0) == 0 ? 1 : 0;
    }
    return n;
}

// Member order matters: the engine takes the path of the resources folder and the address is read
// from the simulator, so both must be constructed first.
class PortDrvTL01Test : public ::testing::Test {
public:
    test::SimPrinter sim{[] {
        sim::SimulatorOptions o;
        o.busyReads = 1;
        return o;
    }()};
    test::ScratchDir resources{"hl-tl01-res"};
    // The clock runs 3000 times as fast as real time, so 0.3 s of test time is fifteen minutes for
    // the engine.
    PortDrvTL01 engine{resources.path(), Services(test::BuiltIoModule(),
                                                  std::make_shared<const SteadyClock>(3000.0))};
    Data address = [this] {
        const std::string a = sim.address();
        return Data(a.begin(), a.end());
    }();

    // Runs after the engine is constructed, so the pattern files are in place before the first
    // command but not yet in the constructor.
    void SetUp() override {
        for (const char* name : {"ANC_COLORU.PRN", "ANC_COLORD.PRN"}) {
            test::WriteFileText(resources / name, "\x1b@pattern");
        }
    }
};

TEST_F(PortDrvTL01Test, PrinterStatesAndQueriesOfTheOlderPrinters) {
    EXPECT_EQ(engine.getInterfaceVersion(), 560);
    struct Case {
        sim::StatusStep step;
        int32_t expected;
    };
    for (const Case& c : {Case{sim::StatusStep(0, kErrorPaperOut), kAppPaperOutTL01},
                          Case{sim::StatusStep(3), kAppBusy}, Case{sim::StatusStep(4), 0},
                          Case{sim::StatusStep(6), kAppNotReady}}) {
        sim.printer.scriptStatus({c.step});
        int32_t state = -1;
        EXPECT_EQ(engine.getPrinterStatus(address, kPort, 0x1001, state), kAppSuccess);
        EXPECT_EQ(state, c.expected);
    }
    // The platen gap query reports success but leaves the value alone, so the preset -5 must
    // survive.
    int32_t pg = -5;
    EXPECT_EQ(engine.getPlatenGap(address, kPort, 0x1001, pg), kAppSuccess);
    EXPECT_EQ(pg, -5);
    uint16_t ink = 9;
    uint16_t tank = 9;
    EXPECT_EQ(engine.getCheckInkAndMaint(address, kPort, 0x1001, 5, 100, ink, tank, 255), 0);
    EXPECT_EQ(tank, 0); // the maintenance tank is never reported
}

TEST_F(PortDrvTL01Test, CleanPatternsFinishInOnePass) {
    ASSERT_EQ(engine.autoCleaning(address, kPort, 0x1001), kAppSuccess);
    EXPECT_EQ(PollUntilEnd([&] { return engine.getStatusAutoCleaning(); }), kAppNozzleCheckDone);
    // The upper and the lower pattern were each read once.
    EXPECT_EQ(CountOf(sim.printer, "NC 00 05"), 1u);
    EXPECT_EQ(CountOf(sim.printer, "NC 00 06"), 1u);
}

TEST_F(PortDrvTL01Test, MissingNozzlesAfterTwoCleaningsFail) {
    // The simulator gives this result for every pattern read, so cleaning never helps: check,
    // clean, check, clean, check, then failure.
    sim.printer.setNozzleResult(6);
    ASSERT_EQ(engine.autoCleaning(address, kPort, 0x1001), kAppSuccess);
    EXPECT_EQ(PollUntilEnd([&] { return engine.getStatusAutoCleaning(); }),
              kAppNozzleCheckFailedTL01);
    EXPECT_EQ(CountOf(sim.printer, "CH"), 2u); // two cleanings, three passes
}

TEST_F(PortDrvTL01Test, PaperOutWaitsForPaperAndTheRetry) {
    sim.printer.setPaperOut(true);
    ASSERT_EQ(engine.autoCleaning(address, kPort, 0x1001), kAppSuccess);
    int32_t seen = 0;
    // PollUntilEnd would skip the waiting code, so this loop looks for it directly, for at most
    // 2000 polls 2 ms apart, about 4 s.
    for (int i = 0; i < 2000 && seen != kAppWaitingForPaper; ++i) {
        seen = engine.getStatusAutoCleaning();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(seen, kAppWaitingForPaper);
    sim.printer.setPaperOut(false);
    // 100 ms are about 300 s on the engine's clock, ample time for a run that would go on without
    // the retry to show it.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(CountOf(sim.printer, "DD"), 0u); // the sensor check waits for the retry
    // With paper loaded the waiting code gives way to 0, still running, even before the retry is
    // given.
    EXPECT_EQ(engine.getStatusAutoCleaning(), 0);
    engine.autoCleaningRetry();
    EXPECT_EQ(PollUntilEnd([&] { return engine.getStatusAutoCleaning(); }), kAppNozzleCheckDone);
}

TEST_F(PortDrvTL01Test, ACancelledNozzleCheckIsReportedAsCancelled) {
    // Keeps the printer busy for so many reads that the check cannot finish before the cancel
    // arrives.
    sim.printer.setBusyReads(1000000);
    ASSERT_EQ(engine.autoCleaning(address, kPort, 0x1001), kAppSuccess);
    uint16_t marker = 0;
    engine.autoCleaningCancel(&marker);
    // The cancel sets the marker to 1 here, whereas the family engines set it to 0.
    EXPECT_EQ(marker, 1);
    // The printer turns ready only after the cancel, and the run must still end with kAppTimeout,
    // the code for a cancelled run, instead of reporting a finished check.
    sim.printer.setBusyReads(0);
    EXPECT_EQ(PollUntilEnd([&] { return engine.getStatusAutoCleaning(); }), kAppTimeout);
}

TEST_F(PortDrvTL01Test, HeadCleaningFinishesOrIsCancelled) {
    // Two busy reads let the engine see the cleaning under way, which it needs before it takes a
    // ready printer as finished.
    sim.printer.setBusyReads(2);
    ASSERT_EQ(engine.headCleaning(address, kPort, 0x1001), kAppSuccess);
    EXPECT_EQ(PollUntilEnd([&] { return engine.getStatusHeadCleaning(); }), kAppHeadCleaningDone);

    sim.printer.setBusyReads(0); // never seen cleaning: only a cancel ends it
    ASSERT_EQ(engine.headCleaning(address, kPort, 0x1001), kAppSuccess);
    engine.headCleaningCancel();
    EXPECT_EQ(PollUntilEnd([&] { return engine.getStatusHeadCleaning(); }), kAppTimeout);
}

} // namespace
} // namespace hl::engine
