// The whole QM13HT job in-process, chart TIFF to job file: an A4 eight-channel chart at 180 dpi
// (bench/JobChart.h) printed on glossy paper with photo black at 1440 x 720 and at 2880 x 1440
// over the bundle's generated resources and the real engine, through the entry's road
// (RunGenCJob). Reports the wall time per job, the peak resident memory of the job (the
// process's high-water mark, reset before each job), its processor time and the job's size;
// the half page shows whether the memory stays flat in page length. The road runs the bands'
// ink planes on plane workers and the output on a stage of its own; for the one-core figure run
// with HL_HALFTONE_PIPELINE=0 under `taskset -c N`.
#include "JobChart.h"
#include "ProcessMemory.h"
#include "RunFolder.h"
#include "gen-c/engine/EngineFront.h"
#include "gen-c/job/CHTMW.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <filesystem>
#include <optional>

namespace {

namespace fs = std::filesystem;
using hl::bench::kA4Length;
using hl::bench::kA4Width;

const fs::path& Folder() {
    return hl::bench::RunFolder("hl-qm13bench");
}

// Arguments: chart length in lines, horizontal resolution (1440 or 2880; the vertical one is
// half of it).
void BM_QM13HTWholeJob(benchmark::State& state) {
    const fs::path chart = hl::bench::A4InkChart(Folder(), uint32_t(state.range(0)));
    const fs::path job = Folder() / "Chart.prn";
    const auto h = uint32_t(state.range(1));
    hl::HTMW_INFO_EX r;
    std::memset(&r, 0, sizeof r);
    std::strcpy(r.tiff_path, chart.c_str());
    std::strcpy(r.prn_path, job.c_str());
    r.h_res = h;
    r.v_res = h / 2;
    r.media = 137; // glossy photo paper on the sheet feeder, photo black
    r.expand = r.v_res / 180;
    r.h_conversion = 1;
    r.p_path = 1;
    r.top_margin = 3;
    r.left_margin = 3;
    r.extension_param = h == 2880 ? hl::kHTMWSuperMode : 0;
    r.version = hl::kHTMWInfoVersion;
    std::strcpy(r.app_name, "HueLedger");
    const fs::path resources = fs::path(HL_QM13HT_BUNDLE) / "Resources";
    const hl::road::FreeSpaceQuery space = [](const fs::path&) {
        return std::optional<uint64_t>(uint64_t(1) << 40);
    };
    long peak = 0;
    double cpu = 0;
    for (auto _ : state) {
        hl::bench::RemoveEarlierJob(job);
        hl::bench::ResetPeak();
        const double cpu0 = hl::bench::ProcessCpuSeconds();
        hl::genC::ImagingEngine engine;
        if (hl::genC::RunGenCJob(&r, resources, engine, &space) != hl::pd::kPdOk) {
            state.SkipWithError("the job failed");
            break;
        }
        cpu += hl::bench::ProcessCpuSeconds() - cpu0;
        peak = std::max(peak, hl::bench::PeakKiB());
    }
    state.counters["peak_MiB"] = double(peak) / 1024.0;
    state.counters["cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    std::error_code ec;
    state.counters["job_MiB"] = double(fs::file_size(job, ec)) / (1024.0 * 1024.0);
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0) * kA4Width *
                            hl::bench::kChartChannels);
}
BENCHMARK(BM_QM13HTWholeJob)
    ->Args({kA4Length / 2, 1440})
    ->Args({kA4Length, 1440})
    ->Args({kA4Length / 2, 2880})
    ->Args({kA4Length, 2880})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
