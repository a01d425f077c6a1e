// The whole QM07HT job in-process, chart TIFF to job file: an A4 chart (180 dpi, as the
// application makes it) at 1440 x 720, 8 inks, 2 bits per dot, over the bundle's generated
// resources, through the B2 job layer, tool and band microweave output. Reports the wall time
// per job, the peak resident memory (reset before each job), the processor time of every
// thread together and the job's size; the half page shows whether the memory stays flat in
// page length. The last argument runs the halftone loop's stages on threads of their own (1:
// the six that help, within the cores; N >= 2: at most N) or in line on one thread (0); run the
// latter under `taskset -c N` for the one-core figure.
#include "JobLoop.h"
#include "RgbChart.h"
#include "RunFolder.h"
#include "road/JobRequest.h"
#include "frontend-b2/job/CHTMW.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using hl::bench::kA4Length;

const fs::path& Folder() {
    return hl::bench::RunFolder("hl-qm07bench");
}

// Args: page length in chart lines, and the halftone loop's threads (0 in line on one thread, 1
// the six that help, N a cap of N).
void BM_QM07HTJob(benchmark::State& state) {
    ::setenv(hl::genB::kHalftonePipelineVariable, std::to_string(state.range(1)).c_str(), 1);
    const fs::path job = Folder() / "Chart.prn";
    hl::road::JobRequest request;
    request.chart = hl::bench::RgbChart(Folder(), uint32_t(state.range(0)));
    request.job = job;
    request.hRes = 1440;
    request.vRes = 720;
    request.media = 2; // glossy photo paper
    request.expand = 4;
    request.hConversion = hl::road::HConversion::Double;
    request.autoCut = true;
    request.paperPath = static_cast<hl::road::PaperPath>(1); // the sheet feeder
    request.topMargin = 3;
    request.leftMargin = 3;
    const std::string resources = std::string(HL_QM07HT_BUNDLE) + "/Resources";
    hl::bench::JobLoop(
        state, job,
        [&] {
            hl::genB2::CHTMW driver(hl::genB2::kQM07Model);
            return hl::pd::ToJobResult(driver.DoMakePrnFile(request, resources.c_str()));
        },
        state.range(1) != 0);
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
