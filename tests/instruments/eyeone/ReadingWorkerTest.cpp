/*
 * Checks how ReadingWorker hands readings from its own thread to the caller, with a simulated
 * instrument in place of a real one. A typical test queues a reading in the simulator, starts a
 * scan, presses the simulated key, waits until isScan() reports a waiting reading and then
 * collects it with getLab(). The worker polls the key on its own thread, so tests wait for a state
 * with a time limit instead of reading it once. The fixture opens the instrument first; the last
 * two tests build their own pair because they begin with a closed one.
 */
#include "instruments/eyeone/ReadingWorker.h"

#include "instruments/eyeone/EyeOneSimulator.h"
#include "support/FailingAllocation.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace hl::eyeone {
namespace {

using namespace std::chrono_literals;

// Waits (bounded) for the worker thread to reach a state.
bool Eventually(const std::function<bool()>& done) {
    // The steady clock keeps the limit at five seconds even if the system time is changed during a
    // test.
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < end) {
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(1ms);
    }
    // A condition that became true during the last sleep still counts, so a slow machine does not
    // fail at the limit.
    return done();
}

std::vector<Lab> Line(int n, float l) {
    return std::vector<Lab>(static_cast<std::size_t>(n), Lab{l, 0, 0});
}

class ReadingWorkerTest : public ::testing::Test {
protected:
    // startScan() refuses a closed instrument, and a fatal failure here keeps the test body from
    // running.
    void SetUp() override { ASSERT_EQ(worker.i1_Open(), kMRi1Ok); }

    // Must stay declared before the worker: members are destroyed in reverse order, so the
    // simulator outlives the worker that polls it.
    EyeOneSimulator sim;
    ReadingWorker worker{sim};
    std::vector<Lab> out = std::vector<Lab>(kMaxLineSamples);
    // No reading has -1 samples, so a test can see whether getLab() wrote the count.
    int32_t count = -1;
};

TEST_F(ReadingWorkerTest, NothingToCollectBeforeAPress) {
    ASSERT_EQ(worker.startScan(20, kLineMode), kMRi1Ok);
    // Several key queries prove that the thread is already polling, so the missing reading is due
    // to the missing press and not to a late start.
    ASSERT_TRUE(Eventually([&] { return sim.keyQueries() >= 3; }));
    EXPECT_EQ(worker.getLab(out, 20, count), kNoReadingYet);
    EXPECT_EQ(count, -1);
    EXPECT_EQ(worker.isScan(), kWorkerRunning);
}

// A worker thread whose state cannot be allocated does not start: the scan is refused and the
// next one starts.
TEST_F(ReadingWorkerTest, AWorkerThatCannotBeAllocatedIsRefusedAndTheNextStarts) {
    hl::test::FailAllocationAfter(1);
    const DeviceCode refused = worker.startScan(20, kLineMode);
    // Read before the hook is set back, and checked below, so that a refusal for some other reason
    // does not pass the test.
    const bool failed = hl::test::AllocationFailed();
    hl::test::FailAllocationAfter(0);
    EXPECT_TRUE(failed);
    EXPECT_EQ(refused, kMRi1Failed);
    // A refused start must leave no worker behind, because startScan() also refuses while one
    // exists.
    EXPECT_EQ(worker.isScan(), kNoWorker);
    ASSERT_EQ(worker.startScan(20, kLineMode), kMRi1Ok);
    EXPECT_EQ(worker.isScan(), kWorkerRunning);
}

TEST_F(ReadingWorkerTest, ASecondPressWhileAReadingWaitsIsNotSeen) {
    sim.queueReading({kI1Ok, Line(20, 40)});
    ASSERT_EQ(worker.startScan(20, kLineMode), kMRi1Ok);
    sim.pressKey();
    ASSERT_TRUE(Eventually([&] { return worker.isScan() == kReadingWaiting; }));
    // While the reading waits the button is not polled, so a press then goes unseen.
    const int32_t queriesWhileWaiting = sim.keyQueries();
    // That something does not happen cannot be waited for, so the key count is compared after a
    // fixed pause.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(sim.keyQueries(), queriesWhileWaiting);
    EXPECT_EQ(worker.isScan(), kReadingWaiting);
    ASSERT_EQ(worker.getLab(out, 20, count), kLabTaken);
    EXPECT_EQ(count, 20);
    EXPECT_EQ(out[0][0], 40.0f);
    // After the collection the worker polls again and holds no second reading.
    EXPECT_TRUE(Eventually([&] { return sim.keyQueries() > queriesWhileWaiting; }));
    EXPECT_EQ(worker.getLab(out, 20, count), kNoReadingYet);
}

TEST_F(ReadingWorkerTest, AShortLineArrivesWithItsCount) {
    // 18 samples where 20 were asked for are still a reading; the caller learns of the gap from
    // the count alone.
    sim.queueReading({kI1Ok, Line(18, 50)});
    ASSERT_EQ(worker.startScan(20, kLineMode), kMRi1Ok);
    sim.pressKey();
    ASSERT_TRUE(Eventually([&] { return worker.isScan() == kReadingWaiting; }));
    ASSERT_EQ(worker.getLab(out, 20, count), kLabTaken);
    EXPECT_EQ(count, 18);
}

TEST_F(ReadingWorkerTest, AFailedSpotTriggerArrivesEmpty) {
    // Each press takes the next queued reading: first one sample of 30, then a failure without
    // samples.
    sim.queueReading({kI1Ok, {{30, 1, 1}}});
    sim.queueReading({kI1Failed, {}});
    ASSERT_EQ(worker.startScan(20, kSpotMode), kMRi1Ok);
    sim.pressKey();
    ASSERT_TRUE(Eventually([&] { return worker.isScan() == kReadingWaiting; }));
    ASSERT_EQ(worker.getLab(out, 1, count), kLabTaken);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(out[0][0], 30.0f);
    // Cleared so that a 30 seen after the second collection could only have been written by that
    // collection.
    out[0] = {0, 0, 0};
    sim.pressKey();
    ASSERT_TRUE(Eventually([&] { return worker.isScan() == kReadingWaiting; }));
    // A failed trigger is also collected as kLabTaken, so callers must look at the count as well
    // as the return code.
    ASSERT_EQ(worker.getLab(out, 1, count), kLabTaken);
    // Not the previous sample handed over again as a new measurement.
    EXPECT_EQ(count, 0);
    EXPECT_EQ(out[0][0], 0.0f);
}

TEST_F(ReadingWorkerTest, TheModeAppliesFromTheNextPress) {
    ASSERT_EQ(worker.startScan(20, kLineMode), kMRi1Ok);
    // Waiting for the first mode to reach the instrument makes sure that setMode() acts on a
    // running worker.
    ASSERT_TRUE(Eventually([&] { return sim.option("MeasurementMode") == "ScanningReflectance"; }));
    worker.setMode(kSpotMode);
    EXPECT_TRUE(Eventually([&] { return sim.option("MeasurementMode") == "SingleReflectance"; }));
}

TEST_F(ReadingWorkerTest, StopDropsAWaitingReading) {
    sim.queueReading({kI1Ok, Line(20, 40)});
    ASSERT_EQ(worker.startScan(20, kLineMode), kMRi1Ok);
    sim.pressKey();
    ASSERT_TRUE(Eventually([&] { return worker.isScan() == kReadingWaiting; }));
    EXPECT_EQ(worker.stopScan(), kMRi1Ok);
    EXPECT_EQ(worker.isScan(), kNoWorker);
    EXPECT_EQ(worker.getLab(out, 20, count), kNoReadingYet);
    // A new worker can start.
    EXPECT_EQ(worker.startScan(20, kLineMode), kMRi1Ok);
    EXPECT_EQ(worker.startScan(20, kLineMode), kMRi1Failed); // but not a second one
}

TEST(ReadingWorker, ClosedInstrumentStartsNoWorker) {
    EyeOneSimulator sim;
    ReadingWorker worker(sim);
    EXPECT_FALSE(worker.Isi1_Open());
    EXPECT_EQ(worker.startScan(20, kLineMode), kMRi1Failed);
    EXPECT_EQ(worker.isScan(), kNoWorker);
    DeviceInfo info{};
    EXPECT_EQ(worker.i1_GetInfo(info), kMRi1Failed);
    EXPECT_EQ(worker.i1Calibrate(), kMRi1Failed);
    // Gives a wrongly started thread time to query the key before the count is checked.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(sim.keyQueries(), 0);
}

TEST(ReadingWorker, OpenCloseAndConnection) {
    EyeOneSimulator sim;
    ReadingWorker worker(sim);
    sim.setConnected(false);
    EXPECT_FALSE(worker.Isi1_Connected());
    EXPECT_EQ(worker.i1_Open(), kMRi1Failed);
    sim.setConnected(true);
    EXPECT_TRUE(worker.Isi1_Connected());
    EXPECT_EQ(worker.i1_Open(), kMRi1Ok);
    EXPECT_TRUE(worker.Isi1_Open());
    // Emptied here so that the list holds nothing from the first open, and the close below is its
    // only entry.
    sim.clearCalls();
    EXPECT_EQ(worker.i1_Open(), kMRi1Ok); // already open: nothing sent
    EXPECT_TRUE(sim.calls().empty());
    EXPECT_EQ(worker.i1_Close(), kMRi1Ok);
    EXPECT_EQ(sim.calls(), std::vector<std::string>{"SetOption Reset=All"});
    EXPECT_FALSE(worker.Isi1_Open());
}

} // namespace
} // namespace hl::eyeone
