// The whole QM04HT job in-process, chart TIFF to job file: an A4 chart (180 dpi, as the
// application makes it) at 1440 x 720 and 1440 x 1440, 8 inks, 2 bits per dot, over the
// bundle's generated resources. Reports the wall time per job, the peak resident memory of
// the job (the process's high-water mark, reset before each job), its processor time (every
// thread's together) and the job's size; the half page shows whether the memory stays flat in
// page length. The last argument runs the halftone loop's stages on threads of their own (1: the
// six that help, within the cores; N >= 2: at most N) or in line on one thread (0); run the
// latter under `taskset -c N` for the one-core figure. The pipelined runs also report each
// stage's CPU time and waits.
#include "JobLoop.h"
#include "RgbChart.h"
#include "RunFolder.h"
#include "frontend-b/job/CHTMW.h"
#include "road/JobRequest.h"
#include "halftone-tool/tool/Mrht26.h"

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

using hl::bench::kA4Length;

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
    hl::road::JobRequest request;
    request.chart = chart;
    request.job = job;
    request.hRes = h;
    request.vRes = v;
    request.media = 25; // glossy photo paper
    request.expand = std::min(h, v) / 180;
    request.hConversion = h != v ? hl::road::HConversion::Double : hl::road::HConversion::Single;
    request.autoCut = true;
    request.paperPath = hl::road::PaperPath::Manual;
    request.topMargin = 3;
    request.leftMargin = 3;
    const std::string resources = std::string(HL_QM04HT_BUNDLE) + "/Resources";
    hl::bench::JobLoop(
        state, job,
        [&] {
            hl::genB::CHTMW driver;
            return hl::pd::ToJobResult(driver.DoMakePrnFile(request, resources.c_str()));
        },
        state.range(3) != 0);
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
