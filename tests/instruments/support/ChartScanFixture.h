// The fixture of the chart-scan entries' tests (instruments/plugin/ChartScanEntry.h: the scanning
// table's and the chart reader's): the entry of one bundle over a simulated device, a manual
// clock, the recording host and the scripted operator, its start on QM04's chart and its
// demonstration run.
#pragma once

#include "InstrTestSupport.h"
#include "foundation/Clock.h"
#include "interfaces/MRDResults.h"
#include "support/QtTestApp.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace hl::test {

template <class Entry, class Simulator>
class ChartScanEntryTest : public ::testing::Test {
protected:
    explicit ChartScanEntryTest(std::string bundleName) : m_bundleName(std::move(bundleName)) {}

    void SetUp() override { App(); }

    // A new entry over `sim` and `clock`.
    virtual std::unique_ptr<Entry> makeEntry() = 0;

    // The bundle in operation mode `mode` ("0" or "U") and a new entry in it, taken through
    // InitMRDEntry, DoParameter and DoPrepare for the chart 040120 of the MIRAL QM04.
    void start(const std::string& mode) {
        bundle = MakeBundle(scratch, m_bundleName, mode);
        entry = makeEntry();
        // The timer ticks at once; the clock moves only with the workers' pauses, so no real
        // seconds pass.
        entry->setScheduler([](std::chrono::milliseconds, std::function<void()> fn) {
            QTimer::singleShot(0, std::move(fn));
        });
        ASSERT_EQ(entry->InitMRDEntry(&host, bundle.c_str()), kMRDOk);
        info = PrepareRecord("MIRAL QM04", "040120", 0);
        ASSERT_EQ(entry->DoParameter(&info), kMRDOk);
        ASSERT_EQ(entry->DoPrepare(&info), kMRDOk);
    }
    bool ended() const { return !host.results().empty(); }

    // DoGetData into `arrays` after a run, answering the entry's chart-ID question `idQuestion`
    // (when given) with its "YES Button".
    void getData(HostArrays& arrays, const std::optional<std::string>& idQuestion = std::nullopt) {
        arrays.attach(info);
        if (idQuestion) {
            ui.answer(*idQuestion, "YES Button");
        }
        ASSERT_EQ(entry->DoGetData(&info), kMRDOk);
    }

    // A demonstration run (mode "U") from DoStart to DoGetData: `alertsAtStart` shown when
    // DoStart answers and `lastAlert` (when given) the last one shown when the run has ended
    // with kMRDOk; no device touched; at least `clockMs` on the clock but well under 5 real
    // seconds; the targets handed over as the samples, measured through the UV-cut filter.
    void runDemonstration(const std::vector<std::string>& alertsAtStart,
                          const std::optional<std::string>& lastAlert, uint64_t clockMs) {
        start("U");
        const uint64_t begin = clock.milliseconds();
        const auto realBegin = std::chrono::steady_clock::now();
        ASSERT_EQ(entry->DoStart(&info), kMRDOk);
        EXPECT_EQ(ui.shown(), alertsAtStart);
        ASSERT_TRUE(ServeUntil([&] { return ended(); }));
        EXPECT_EQ(host.results(), std::vector<int32_t>{kMRDOk});
        if (lastAlert) {
            EXPECT_EQ(ui.shown().back(), *lastAlert);
        }
        EXPECT_TRUE(sim.calls().empty());
        EXPECT_GE(clock.milliseconds() - begin, clockMs);
        // The fixed waits pass on the clock only (a busy main thread may stretch them on the
        // clock, never in real time).
        EXPECT_LT(std::chrono::steady_clock::now() - realBegin, std::chrono::seconds(5));
        HostArrays arrays;
        ASSERT_NO_FATAL_FAILURE(getData(arrays));
        EXPECT_EQ(arrays.sample, arrays.target);
        EXPECT_EQ(info.m_usMeasFilter, 2);
    }

    ScratchDir scratch;
    Simulator sim;
    ManualClock clock;
    RecordingHost host;
    ScriptedUi ui;
    std::unique_ptr<Entry> entry;
    std::filesystem::path bundle;
    mrdplg_info info{};

private:
    std::string m_bundleName;
};

} // namespace hl::test
