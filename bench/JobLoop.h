// The measuring loop of the whole-job benchmarks of the generation-B plug-ins: per job the wall
// time, the peak resident memory (reset before each job), the processor time of every thread
// together and, for the pipelined halftone loop, where its time went; after the runs the job's
// size and how far the memory grew during a job.
#pragma once

#include "ProcessMemory.h"
#include "RgbChart.h"
#include "RunFolder.h"
#include "halftone-tool/tool/Mrht26.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

namespace hl::bench {

// Runs `job` (answering the job's result) once per iteration into the file `jobFile`; a result
// other than 0 ends the benchmark with an error. `pipelined`: the halftone loop ran its stages
// on threads of their own, whose times are reported.
inline void JobLoop(benchmark::State& state, const std::filesystem::path& jobFile,
                    const std::function<int32_t()>& job, bool pipelined) {
    long peak = 0;
    double cpu = 0;
    for (auto _ : state) {
        ResetPeak();
        const long before = PeakKiB();
        RemoveEarlierJob(jobFile);
        const double cpuBefore = ProcessCpuSeconds();
        std::FILE* quiet = std::freopen("/dev/null", "w", stderr);
        const int32_t rc = job();
        (void)quiet;
        cpu += ProcessCpuSeconds() - cpuBefore;
        if (rc != 0) {
            state.SkipWithError(("job failed: " + std::to_string(rc)).c_str());
            break;
        }
        peak = std::max(peak, PeakKiB() - before);
        state.counters["peak_MiB"] = double(PeakKiB()) / 1024.0;
        if (pipelined) {
            // Where the pipelined loop's time went (ms): each stage's CPU time and its waits
            // (planes_cpu: the workers', who convert the bands and run their planes).
            const hl::genB::HalftoneStageTimes t = hl::genB::LastHalftoneStageTimes();
            state.counters["loop_ms"] = t.wall * 1e3;
            state.counters["ordered_cpu"] = t.ordered * 1e3;
            state.counters["planes_cpu"] = t.planes * 1e3;
            state.counters["output_cpu"] = t.output * 1e3;
            state.counters["ordered_waits_bands"] = t.orderedWaitsForBands * 1e3;
            state.counters["output_waits_planes"] = t.outputWaitsForPlanes * 1e3;
            state.counters["plane_threads"] = t.planeThreads;
        }
    }
    state.counters["job_MiB"] = std::filesystem::exists(jobFile)
                                    ? double(std::filesystem::file_size(jobFile)) / (1024.0 * 1024.0)
                                    : 0.0;
    state.counters["growth_MiB"] = double(peak) / 1024.0;
    // The processor time of one job, every thread's together (s).
    state.counters["job_cpu_s"] = state.iterations() > 0 ? cpu / double(state.iterations()) : 0.0;
}

} // namespace hl::bench
