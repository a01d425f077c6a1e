// The whole QM07HT job in-process, chart TIFF to job file: an A4 chart (180 dpi, as the
// application makes it) at 1440 x 720, 8 inks, 2 bits per dot, over the bundle's generated
// resources, through the B2 job layer, tool and band microweave output. Reports the wall time
// per job, the peak resident memory (reset before each job), the processor time of every
// thread together and the job's size; the half page shows whether the memory stays flat in
// page length. The last argument runs the halftone loop's stages on threads of their own (1:
// the six that help, within the cores; N >= 2: at most N) or in line on one thread (0); run the
// latter under `taskset -c N` for the one-core figure.
#include "ProcessMemory.h"
#include "RgbChart.h"
#include "RunFolder.h"
#include "frontend-b/job/JobRequest.h"
#include "frontend-b/tool/Mrht26.h"
#include "frontend-b2/job/CHTMW.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using hl::bench::kA4Length;
using hl::bench::PeakKiB;
using hl::bench::ProcessCpuSeconds;
using hl::bench::ResetPeak;

const fs::path& Folder() {
    return hl::bench::RunFolder("hl-qm07bench");
}

// Args: page length in chart lines, and the halftone loop's threads (0 in line on one thread, 1
// the six that help, N a cap of N).
void BM_QM07HTJob(benchmark::State& state) {
    ::setenv(hl::genB::kHalftonePipelineVariable, std::to_string(state.range(1)).c_str(), 1);
    const fs::path job = Folder() / "Chart.prn";
    hl::genB::JobRequest request;
    request.chart = hl::bench::RgbChart(Folder(), uint32_t(state.range(0)));
    request.job = job;
    request.hRes = 1440;
    request.vRes = 720;
    request.media = 2; // glossy photo paper
    request.expand = 4;
    request.hConversion = hl::genB::HConversion::Double;
    request.autoCut = true;
    request.paperPath = static_cast<hl::genB::PaperPath>(1); // the sheet feeder
    request.topMargin = 3;
    request.leftMargin = 3;
    const std::string resources = std::string(HL_QM07HT_BUNDLE) + "/Resources";
    long peak = 0;
    double cpu = 0;
    for (auto _ : state) {
        ResetPeak();
        const long before = PeakKiB();
        std::error_code removeError;
        fs::remove(job, removeError);
        const double cpuBefore = ProcessCpuSeconds();
        hl::genB2::CHTMW driver(hl::genB2::kQM07Model);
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
        if (state.range(1) != 0) {
            const hl::genB::HalftoneStageTimes t = hl::genB::LastHalftoneStageTimes();
            state.counters["loop_ms"] = t.wall * 1e3;
            state.counters["read_cpu"] = t.read * 1e3;
            state.counters["ordered_cpu"] = t.ordered * 1e3;
            state.counters["planes_cpu"] = t.planes * 1e3;
            state.counters["output_cpu"] = t.output * 1e3;
        }
    }
    state.counters["job_MiB"] =
        fs::exists(job) ? double(fs::file_size(job)) / (1024.0 * 1024.0) : 0.0;
    state.counters["growth_MiB"] = double(peak) / 1024.0;
    state.counters["job_cpu_s"] = state.iterations() > 0 ? cpu / double(state.iterations()) : 0.0;
}

BENCHMARK(BM_QM07HTJob)
    ->ArgNames({"lines", "threads"})
    ->Args({kA4Length, 0})
    ->Args({kA4Length, 1})
    ->Args({kA4Length / 2, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

} // namespace
