// The whole QM04HT job in-process, chart TIFF to job file: an A4 chart (180 dpi, as the
// application makes it) at 1440 x 720 and 1440 x 1440, 8 inks, 2 bits per dot, over the
// bundle's generated resources. Reports the wall time per job, the peak resident memory of
// the job (the process's high-water mark, reset before each job), its processor time (every
// thread's together) and the job's size; the half page shows whether the memory stays flat in
// page length. The last argument runs the halftone loop's stages on threads of their own (1: the
// six that help, within the cores; N >= 2: at most N) or in line on one thread (0); run the
// latter under `taskset -c N` for the one-core figure. The pipelined runs also report each
// stage's CPU time and waits.
#include "ProcessMemory.h"
#include "RgbChart.h"
#include "RunFolder.h"
#include "frontend-b/job/CHTMW.h"
#include "frontend-b/job/JobRequest.h"
#include "frontend-b/tool/Mrht26.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <tiffio.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using hl::bench::PeakKiB;
using hl::bench::ResetPeak;

using hl::bench::kA4Length;
using hl::bench::ProcessCpuSeconds;

// The run's private folder (charts and job), removed when the run ends.
const fs::path& Folder() {
    return hl::bench::RunFolder("hl-qm04bench");
}

fs::path Chart(uint32_t length) {
    return hl::bench::RgbChart(Folder(), length);
}

// Args: horizontal resolution, vertical resolution, page length in chart lines, and the halftone
// loop's threads: 0 in line on one thread, 1 the six that help (within the cores), N a cap of N.
void BM_QM04HTJob(benchmark::State& state) {
    ::setenv(hl::genB::kHalftonePipelineVariable, std::to_string(state.range(3)).c_str(), 1);
    const uint32_t h = uint32_t(state.range(0));
    const uint32_t v = uint32_t(state.range(1));
    const fs::path chart = Chart(uint32_t(state.range(2)));
    const fs::path job = Folder() / "Chart.prn";
    hl::genB::JobRequest request;
    request.chart = chart;
    request.job = job;
    request.hRes = h;
    request.vRes = v;
    request.media = 25; // glossy photo paper
    request.expand = std::min(h, v) / 180;
    request.hConversion = h != v ? hl::genB::HConversion::Double : hl::genB::HConversion::Single;
    request.autoCut = true;
    request.paperPath = hl::genB::PaperPath::Manual;
    request.topMargin = 3;
    request.leftMargin = 3;
    const std::string resources = std::string(HL_QM04HT_BUNDLE) + "/Resources";
    long peak = 0;
    double cpu = 0;
    for (auto _ : state) {
        ResetPeak();
        const long before = PeakKiB();
        // As the application does before every job, the earlier job file goes first: the new
        // job never replaces a file (a rename over one makes ext4 write the data out at once).
        std::error_code removeError;
        fs::remove(job, removeError);
        const double cpuBefore = ProcessCpuSeconds();
        hl::genB::CHTMW driver;
        std::FILE* quiet = std::freopen("/dev/null", "w", stderr);
        const int32_t rc = hl::pd::ToJobResult(driver.DoMakePrnFile(request, resources.c_str()));
        (void)quiet;
        cpu += ProcessCpuSeconds() - cpuBefore;
        if (rc != 0) {
            state.SkipWithError(("job failed: " + std::to_string(rc)).c_str());
            break;
        }
        peak = std::max(peak, PeakKiB() - before);
        state.counters["peak_MiB"] = double(PeakKiB()) / 1024.0;
        if (state.range(3) != 0) {
            // Where the pipelined loop's time went (ms): each stage's CPU time and its waits
            // (planes_cpu: the workers', who convert the bands and run their planes).
            const hl::genB::HalftoneStageTimes t = hl::genB::LastHalftoneStageTimes();
            state.counters["loop_ms"] = t.wall * 1e3;
            state.counters["read_cpu"] = t.read * 1e3;
            state.counters["ordered_cpu"] = t.ordered * 1e3;
            state.counters["planes_cpu"] = t.planes * 1e3;
            state.counters["output_cpu"] = t.output * 1e3;
            state.counters["ordered_waits_lines"] = t.orderedWaitsForLines * 1e3;
            state.counters["ordered_waits_bands"] = t.orderedWaitsForBands * 1e3;
            state.counters["output_waits_planes"] = t.outputWaitsForPlanes * 1e3;
            state.counters["plane_threads"] = t.planeThreads;
        }
    }
    state.counters["job_MiB"] =
        fs::exists(job) ? double(fs::file_size(job)) / (1024.0 * 1024.0) : 0.0;
    state.counters["growth_MiB"] = double(peak) / 1024.0;
    // The processor time of one job, every thread's together (s).
    state.counters["job_cpu_s"] = state.iterations() > 0 ? cpu / double(state.iterations()) : 0.0;
}

BENCHMARK(BM_QM04HTJob)
    ->ArgNames({"h", "v", "lines", "threads"})
    ->Args({1440, 720, kA4Length, 0})
    ->Args({1440, 720, kA4Length, 1})
    ->Args({1440, 720, kA4Length, 2})
    ->Args({1440, 720, kA4Length, 4})
    ->Args({1440, 720, kA4Length, 6})
    ->Args({1440, 720, kA4Length, 8})
    ->Args({1440, 1440, kA4Length, 0})
    ->Args({1440, 1440, kA4Length, 1})
    ->Args({1440, 720, kA4Length / 2, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

} // namespace
