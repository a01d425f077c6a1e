// One calibration generation at precision 16 (the nearest-colour match alone would be
// 16.8 million distance computations per ink as a plain scan).
#include "CalibCharts.h"
#include "calib/Gencal.h"
#include "support/TestSupport.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using hl::bench::Chart;
using hl::bench::MakeChart;
using hl::bench::MakeOffLineChart;

void RunGenerations(benchmark::State& state, const Chart& chart, int32_t inks) {
    const int32_t inkType = inks == 4 ? 1 : (inks == 10 ? 5 : 4);
    const std::vector<int32_t> codes(16, 1);
    const hl::ThresholdInfo thresholds{0.0, 0.0, 60.0, 60.0};
    std::vector<uint16_t> tables(static_cast<size_t>(inks) * 256);
    for (auto _ : state) {
        hl::CGencal gencal;
        gencal.Generate(inkType, codes, 16, chart.patches, chart.grad.data(), chart.target.data(),
                        chart.grad.data(), chart.sample.data(), &thresholds);
        gencal.GetGenTable(tables.data(), tables.size() * sizeof(uint16_t));
        benchmark::DoNotOptimize(tables.data());
        if (gencal.GetAveDeltaE() < 0.0) {
            state.SkipWithError("the generation failed");
            break;
        }
    }
    state.counters["inks"] = inks;
}

void BM_Generation(benchmark::State& state) {
    const auto inks = static_cast<int32_t>(state.range(0));
    RunGenerations(state, MakeChart(inks), inks);
}
BENCHMARK(BM_Generation)->Arg(4)->Arg(8)->Arg(10)->Unit(benchmark::kMillisecond);

// The 164-patch 8-ink wedge chart with its samples 3 and 10 units off the reference line.
void BM_GenerationOffLine(benchmark::State& state) {
    const double offset = static_cast<double>(state.range(0));
    RunGenerations(state, MakeOffLineChart(offset), 8);
    state.counters["offset"] = offset;
}
BENCHMARK(BM_GenerationOffLine)->Arg(3)->Arg(10)->Unit(benchmark::kMillisecond);

// Starts the program with the arguments once an iteration and waits for it, as another tool
// would be started (wall time); the counter is the program's own processor time. An exit
// status other than the expected one fails the benchmark.
void SpawnRuns(benchmark::State& state, const std::vector<std::string>& arguments,
               int expectedStatus) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    // The program's complaints (the start-only run's usage text) stay out of the report.
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    double childSeconds = 0.0;
    for (auto _ : state) {
        pid_t child = 0;
        if (::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("the program does not start");
            break;
        }
        int status = 0;
        rusage usage{};
        if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != expectedStatus) {
            state.SkipWithError("the program failed");
            break;
        }
        childSeconds += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    }
    ::posix_spawn_file_actions_destroy(&actions);
    state.counters["child_cpu_ms"] =
        benchmark::Counter(childSeconds * 1e3, benchmark::Counter::kAvgIterations);
}

// The whole program (gencal_run) reading the measurements of the 8-ink chart 3 and 10 units
// off the line, generating and writing the tables.
void BM_GenerationProcess(benchmark::State& state) {
    const double offset = static_cast<double>(state.range(0));
    hl::test::ScratchDir scratch("hl-gencal-bench");
    const double thresholds[4] = {0.0, 0.0, 60.0, 60.0};
    const int32_t inkTypeOfEightInks = 4;
    hl::test::WriteFileText(
        scratch / "set.txt",
        hl::bench::MeasurementSetText(MakeOffLineChart(offset), inkTypeOfEightInks, 8, thresholds));
    SpawnRuns(state, {HL_GENCAL_RUN, scratch / "set.txt", scratch / "tables.bin"}, 0);
    state.counters["offset"] = offset;
}
BENCHMARK(BM_GenerationProcess)->Arg(3)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same program started without arguments: it loads, finds no work and ends at once.
void BM_GenerationProcessStart(benchmark::State& state) {
    SpawnRuns(state, {HL_GENCAL_RUN}, 1);
}
BENCHMARK(BM_GenerationProcessStart)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
