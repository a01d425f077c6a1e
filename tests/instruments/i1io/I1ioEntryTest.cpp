#include "instruments/i1io/I1ioEntry.h"

#include "ChartScanFixture.h"
#include "InstrTestSupport.h"
#include "instruments/common/InstrumentCodes.h"
#include "instruments/eyeone/EyeOneSimulator.h"
#include "instruments/i1pro/I1ProGeneration.h"

#include <QPushButton>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace hl;
using namespace hl::test;
using hl::instr::I1ioEntry;

constexpr int kLine = 17; // patches per chart line
constexpr int kLines = 7; // QM04: six inks and the chart-ID row

class I1ioEntryTest : public ChartScanEntryTest<I1ioEntry, eyeone::EyeOneSimulator> {
protected:
    I1ioEntryTest() : ChartScanEntryTest("MRHLi1iO") {}
    std::unique_ptr<I1ioEntry> makeEntry() override {
        return std::make_unique<I1ioEntry>(&sim, &clock, &locations);
    }

    // Three presses at base positions 7 units a patch apart, and scans of whole lines of 50s.
    void scriptTable() {
        sim.queueKeyAnswers({eyeone::kI1Ok, eyeone::kI1Ok, eyeone::kI1Ok});
        sim.queuePosition(10, 10);
        sim.queuePosition(10, 60);
        sim.queuePosition(10 + (kLine - 1) * 7 + 1, 60);
        sim.setScanHandler([](const eyeone::ScanCall& call) {
            eyeone::Reading r;
            for (int i = 0; i < kLine; ++i) {
                r.samples.push_back({50.0f + static_cast<float>(i), call.y1, 0});
            }
            return r;
        });
    }

    // The tree the generation query looks in: none unless a test gives one.
    Locations locations;
};

TEST_F(I1ioEntryTest, DemonstrationTakesTheFixedTimesAndMeasuresTheTargets) {
    // Three base positions of 2 seconds and a scan of 5, on the clock only.
    ASSERT_NO_FATAL_FAILURE(runDemonstration({"Demo_mode", "OPE0002"}, "OPE0004", 11000));
    for (int i = 0; i < kLine * kLines; ++i) {
        EXPECT_FALSE(entry->resultWindow()->view()->isMarked(i)) << i;
    }
}

TEST_F(I1ioEntryTest, ATableRunScansAlternateLines) {
    start("0");
    scriptTable();
    ASSERT_EQ(entry->DoStart(&info), kMRDOk);
    ASSERT_TRUE(ServeUntil([&] { return ended(); }));
    EXPECT_EQ(host.results(), std::vector<int32_t>{kMRDOk});
    const auto scans = sim.scans();
    ASSERT_EQ(scans.size(), static_cast<std::size_t>(kLines));
    for (int k = 0; k < kLines; ++k) {
        EXPECT_EQ(scans[static_cast<std::size_t>(k)].x1 < scans[static_cast<std::size_t>(k)].x2,
                  k % 2 == 0)
            << k;
    }
    EXPECT_EQ(sim.calls().back(), "SetOption Reset=All"); // closed by the scan's worker
    EXPECT_FALSE(entry->accessor().isOpen());
    // Backward lines are stored in patch order too.
    const auto& measured = entry->measured();
    EXPECT_EQ(measured[0], 50.0);
    EXPECT_EQ(measured[static_cast<std::size_t>(kLine) * 3], 50.0 + kLine - 1);

    HostArrays arrays;
    // The line of 50s does not identify the chart.
    ASSERT_NO_FATAL_FAILURE(getData(arrays, "OPE0001"));
    EXPECT_EQ(arrays.sample[0], 50.0);
    EXPECT_EQ(info.m_usMeasFilter, 2); // "UVCut" head
}

TEST_F(I1ioEntryTest, AHeadWithoutFilterMeasuresAgainstTheOtherTargets) {
    start("0");
    sim.scriptOption("PhysicalFilter", "1");
    scriptTable();
    ASSERT_EQ(entry->DoStart(&info), kMRDOk);
    ASSERT_TRUE(ServeUntil([&] { return ended(); }));
    HostArrays arrays;
    ASSERT_NO_FATAL_FAILURE(getData(arrays, "OPE0001"));
    EXPECT_EQ(info.m_usMeasFilter, 1);
}

TEST_F(I1ioEntryTest, CancelAtABasePositionReportsOnce) {
    start("0");
    ASSERT_EQ(entry->DoStart(&info), kMRDOk);
    ASSERT_TRUE(ServeUntil([&] { return sim.keyQueries() > 2; }));
    ASSERT_NE(entry->waitingSheet(), nullptr);
    entry->waitingSheet()->buttons().front()->click();
    ASSERT_TRUE(ServeUntil([&] { return ended(); }));
    // Let the timer pass over the ended stage.
    ServeUntil([] { return false; }, 100);
    EXPECT_EQ(host.results(), std::vector<int32_t>{kMRDCancelled});
    EXPECT_FALSE(entry->accessor().isOpen());
    EXPECT_EQ(entry->waitingSheet(), nullptr);
}

TEST_F(I1ioEntryTest, AnEntryGoneDuringARunStopsItsWorkerFirst) {
    start("0");
    ASSERT_EQ(entry->DoStart(&info), kMRDOk);
    ASSERT_TRUE(ServeUntil([&] { return sim.keyQueries() > 2; }));
    entry.reset(); // the worker polls the table's button through the entry's accessor
    EXPECT_EQ(sim.calls().back(), "SetOption Reset=All");
}

TEST_F(I1ioEntryTest, DecliningTheScanClosesTheTable) {
    start("0");
    scriptTable();
    ui.answer("OPE0004", "NO Button");
    ASSERT_EQ(entry->DoStart(&info), kMRDOk);
    ASSERT_TRUE(ServeUntil([&] { return ended(); }));
    ServeUntil([] { return false; }, 100);
    EXPECT_EQ(host.results(), std::vector<int32_t>{kMRDCancelled});
    EXPECT_TRUE(sim.scans().empty());
    EXPECT_FALSE(entry->accessor().isOpen());
}

TEST_F(I1ioEntryTest, AScanErrorIsReportedAndNoDataIsGiven) {
    start("0");
    scriptTable();
    int scans = 0;
    sim.setScanHandler([&](const eyeone::ScanCall&) {
        eyeone::Reading r;
        // Line 2 and its retries come back short.
        const int n = ++scans <= 2 ? kLine : kLine - 1;
        for (int i = 0; i < n; ++i) {
            r.samples.push_back({50, 0, 0});
        }
        return r;
    });
    ASSERT_EQ(entry->DoStart(&info), kMRDOk);
    ASSERT_TRUE(ServeUntil([&] { return ended(); }));
    EXPECT_EQ(host.results(), std::vector<int32_t>{kMRDDeviceFailed});
    EXPECT_EQ(sim.scans().size(), 5u); // two lines, then three tries of the third
    EXPECT_FALSE(entry->accessor().isOpen());
    HostArrays arrays;
    arrays.attach(info);
    EXPECT_EQ(entry->DoGetData(&info), kMRDParameter);
}

TEST_F(I1ioEntryTest, StartFailures) {
    start("0");
    sim.setTableConnected(false);
    EXPECT_EQ(entry->DoStart(&info), kMRDSetupFailed);
    sim.setTableConnected(true);
    sim.queueResult("Calibrate", eyeone::kI1Failed);
    EXPECT_EQ(entry->DoStart(&info), kMRDDeviceFailed);
    EXPECT_FALSE(entry->accessor().isOpen());
    EXPECT_TRUE(host.results().empty());
}

TEST_F(I1ioEntryTest, APartialLastLineIsRefusedBeforeTheTableMoves) {
    start("0");
    // A target whose line length does not divide the chart: the last line would be partial.
    const fs::path target = bundle / "Resources/MIRAL QM04/040120/Target_UV.txt";
    const auto bytes = ReadFileBytes(target);
    std::string text(bytes.begin(), bytes.end());
    const auto at = text.find("LGOROWLENGTH 17");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 15, "LGOROWLENGTH 16");
    WriteFileText(target, text);
    WriteFileText(bundle / "Resources/MIRAL QM04/040120/Target.txt", text);
    mrdplg_info fresh = PrepareRecord("MIRAL QM04", "040120", 0);
    ASSERT_EQ(entry->DoPrepare(&fresh), kMRDOk);
    EXPECT_EQ(entry->DoStart(&fresh), kMRDChartFault);
    EXPECT_EQ(fresh.m_lErrDetail, instr::kErrRowLength);
    EXPECT_TRUE(sim.calls().empty());
}

TEST_F(I1ioEntryTest, TheGenerationComesFromTheFrameworksLibrary) {
    locations = Locations().withFrameworksFolder(fs::path(HL_I1PRO_LIBRARY).parent_path());
    start("0");
    void* library = ::dlopen(HL_I1PRO_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr);
    auto script = reinterpret_cast<I1ProSim_ScriptFn>(::dlsym(library, "I1ProSim_Script"));
    ASSERT_NE(script, nullptr);
    script(1, I1PRO_OK, I1PRO_OK, "E");
    mrdplg_info record = ParameterRecord("MIRAL QM04");
    ASSERT_EQ(entry->DoParameter(&record), kMRDOk);
    EXPECT_EQ(record.m_ulDeviceGeneration, 2u);
    // The start-up call without a model asks nothing.
    mrdplg_info startup = ParameterRecord("");
    ASSERT_EQ(entry->DoParameter(&startup), kMRDOk);
    EXPECT_EQ(startup.m_ulDeviceGeneration, 0u);
    // A plug-in whose tree has no library answers the first generation.
    script(1, I1PRO_OK, I1PRO_OK, "E");
    const Locations missing = Locations().withFrameworksFolder("/nonexistent");
    entry.reset();
    entry = std::make_unique<I1ioEntry>(&sim, &clock, &missing);
    ASSERT_EQ(entry->InitMRDEntry(&host, bundle.c_str()), kMRDOk);
    ASSERT_EQ(entry->DoParameter(&record), kMRDOk);
    EXPECT_EQ(record.m_ulDeviceGeneration, 1u);
    script(1, I1PRO_OK, I1PRO_OK, "D");
    ::dlclose(library);
}

} // namespace
