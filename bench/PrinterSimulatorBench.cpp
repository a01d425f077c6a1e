// The printer simulator taking one large job in pieces of 64 KiB, as its server receives them:
// into a jobs folder (as hl-printersim keeps jobs) and in memory (as the tests keep them).
// Reports the job's size and the growth of the process's peak resident memory while it arrived
// (growth_MiB): with a jobs folder it stays flat, whatever the job's size.
#include "ProcessMemory.h"
#include "engines/sim/PrinterSimulator.h"
#include "support/TestSupport.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <vector>

namespace {

constexpr size_t kPiece = 64 * 1024;

// A piece of a job's raster data: varied bytes without ESC, so nothing in it reads as a command.
std::vector<uint8_t> RasterPiece() {
    std::vector<uint8_t> piece(kPiece);
    for (size_t i = 0; i < piece.size(); ++i) {
        const auto v = static_cast<uint8_t>(i * 31 % 251);
        piece[i] = v == 0x1B ? 0 : v;
    }
    return piece;
}

// Args: the job's size in MiB; 1 into a jobs folder, 0 in memory.
void BM_SimulatorJob(benchmark::State& state) {
    const auto pieces = static_cast<size_t>(state.range(0)) * 1024 * 1024 / kPiece;
    const std::vector<uint8_t> piece = RasterPiece();
    const std::vector<uint8_t> start = {0x1B, '@'}; // the printer's reset
    long growth = 0;
    for (auto _ : state) {
        hl::test::ScratchDir folder{"hl-bench-sim"};
        hl::sim::SimulatorOptions options;
        if (state.range(1) != 0) {
            options.jobsFolder = folder.path();
        }
        hl::bench::ResetPeak();
        const long before = hl::bench::PeakKiB();
        {
            hl::sim::PrinterSimulator simulator(options);
            simulator.openData();
            simulator.receive(start);
            for (size_t i = 0; i < pieces; ++i) {
                simulator.receive(piece);
            }
            simulator.closeData(true);
            growth = std::max(growth, hl::bench::PeakKiB() - before);
            const auto jobs = simulator.jobs();
            if (jobs.size() != 1 || jobs[0].fileError) {
                state.SkipWithError("the job was not kept");
                break;
            }
        }
    }
    state.counters["job_MiB"] = double(state.range(0));
    state.counters["growth_MiB"] = double(growth) / 1024.0;
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0) * 1024 * 1024);
}

BENCHMARK(BM_SimulatorJob)
    ->ArgNames({"MiB", "folder"})
    ->Args({64, 1})
    ->Args({512, 1})
    ->Args({64, 0})
    ->Args({512, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
