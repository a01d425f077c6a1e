// The whole QM10HT job in-process, chart TIFF to job file: an A4 eight-channel chart at 180 dpi
// printed at 1440 x 720 (8 inks, 2 bits per dot) over the bundle's generated resources, through
// the entry's road (RunFrontendAJob). Reports the wall time per job, the peak resident memory
// of the job (the process's high-water mark, reset before each job), its processor time and the
// job's size; the half page shows whether the memory stays flat in page length. Front end A runs
// the bands' ink planes on plane workers and the output on a stage of its own; for the one-core
// figure run with HL_HALFTONE_PIPELINE=0 under `taskset -c N`.
#include "JobChart.h"
#include "ProcessMemory.h"
#include "RunFolder.h"
#include "frontend-a/job/CHTMW.h"
#include "road/ModelTable.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <tiffio.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using hl::bench::PeakKiB;
using hl::bench::ResetPeak;

using hl::bench::kA4Length;
using hl::bench::kA4Width;
using hl::bench::ProcessCpuSeconds;
constexpr uint16_t kChannels = hl::bench::kChartChannels;

// The run's private folder (charts and job), removed when the run ends.
const fs::path& Folder() {
    return hl::bench::RunFolder("hl-qm10bench");
}

// Arguments: chart length in lines.
void BM_QM10HTWholeJob(benchmark::State& state) {
    const fs::path chart = hl::bench::A4InkChart(Folder(), uint32_t(state.range(0)));
    const fs::path job = Folder() / "Chart.prn";
    hl::HTMW_INFO_EX r;
    std::memset(&r, 0, sizeof r);
    std::strcpy(r.tiff_path, chart.c_str());
    std::strcpy(r.prn_path, job.c_str());
    r.h_res = 1440;
    r.v_res = 720;
    r.media = 2; // glossy photo paper
    r.expand = 2;
    r.p_path = 1;
    r.left_margin = 3;
    r.version = hl::kHTMWInfoVersion;
    std::strcpy(r.app_name, "HueLedger");
    const fs::path resources = fs::path(HL_QM10HT_BUNDLE) / "Resources";
    const hl::road::ModelEntry& model = *hl::road::FindModel("QM10");
    long peak = 0;
    double cpu = 0;
    for (auto _ : state) {
        hl::bench::RemoveEarlierJob(job);
        ResetPeak();
        const double cpu0 = ProcessCpuSeconds();
        if (hl::frontA::RunFrontendAJob(model, &r, resources) != hl::pd::kPdOk) {
            state.SkipWithError("the job failed");
            break;
        }
        cpu += ProcessCpuSeconds() - cpu0;
        peak = std::max(peak, PeakKiB());
    }
    state.counters["peak_MiB"] = double(peak) / 1024.0;
    state.counters["cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    std::error_code ec;
    state.counters["job_MiB"] = double(fs::file_size(job, ec)) / (1024.0 * 1024.0);
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0) * kA4Width * kChannels);
}
BENCHMARK(BM_QM10HTWholeJob)->Arg(kA4Length / 2)->Arg(kA4Length)->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
