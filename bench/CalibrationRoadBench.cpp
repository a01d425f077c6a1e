// Wall time of the whole calibration road on simulated devices (tests/road): chart, QM04HT job,
// engine and printer simulator, simulated print and measurement, generation, record, apply, and
// the confirmation chart with its measurement. The drying waits are compressed by the record
// store's clock and take no time; the operator's answers come within one 10 ms look.
#include "CalibrationRoad.h"
#include "support/TestSupport.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {

void BM_CalibrationRoad(benchmark::State& state) {
    if (const std::string missing = hl::road::RoadUnavailable(); !missing.empty()) {
        state.SkipWithError(missing.c_str());
        return;
    }
    if (const std::string failure = hl::road::SetUpRoad(); !failure.empty()) {
        state.SkipWithError(failure.c_str());
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto work = std::make_unique<hl::test::ScratchDir>("hl-road-bench");
        hl::road::RoadOptions options;
        options.work = work->path();
        state.ResumeTiming();
        const hl::road::RoadResult r = hl::road::RunRoad(options);
        state.PauseTiming(); // the scratch folder goes outside the timing
        work.reset();
        state.ResumeTiming();
        if (!r.failure.empty()) {
            state.SkipWithError(r.failure.c_str());
            return;
        }
    }
}
BENCHMARK(BM_CalibrationRoad)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
