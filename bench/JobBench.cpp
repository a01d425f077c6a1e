// The whole job of each print-data model in-process, chart TIFF to job file, over the model's
// bundle resources: the record the application sends, read as the model's entry reads it, run
// through the model's job road. The models are the rows of kModels; each is registered as
// "Job/<model>" with the arguments h (horizontal resolution), v (vertical), lines (the chart's
// length; the half page shows whether the memory stays flat in page length) and threads (the
// halftone loop's stages in line on one thread (0), on threads of their own with the six that
// help, within the cores (1), or with at most N (N >= 2); run threads:0 under `taskset -c N` for
// the one-core figure), so that --benchmark_filter='QM10HT/.*threads:0' picks one model and mode.
// A model on a road below is one more row; bench/ab-job.sh compares two builds model by model.
// With HL_BENCH_ONE_CPU=N the threads:0 cases pin the whole process to processor N while they
// run, so that one run (interleaved repetitions) gives every model's one-processor and
// all-processor figures: bench/job-table.sh makes the table of every model from such a run.
// "JobPlanes/<model>" runs the model's A4 case at 1440 x 720 with the threads that help once
// more with HL_HALFTONE_PLANES set (the job also writes its halftone planes: planes_MiB, and
// planes_handed, the planes its dump holds a line), so that one run gives the job with and
// without the planes seam:
// --benchmark_filter='Job(Planes)?/QM04HT/h:1440/v:720/lines:2104/threads:1/'. Every "Job/"
// case runs with the variable removed.
//
// "RcgPage/A4/weave:W" is the raster command generator's A4 page at 1440 x 720 of eight 2-bit
// planes (RcgPage.h, the weave as in bench/RcgBench.cpp), so that one run gives the generator's
// page beside a model's job for the same page; bench/rcg-ratio.sh runs the two in interleaved
// rounds and answers the ratio.
//
// Reports the wall time per job, the peak resident memory (peak_MiB: the process's high-water
// mark, reset before each job; growth_MiB: how far it rose during a job), the processor time of
// one job, every thread's together (job_cpu_s), the job's size (job_MiB) and the chart's bytes a
// second; the pipelined runs of generation B's tool also report each stage's CPU time and waits.
// The memory figures are the process's: a model after others in one run starts above the
// resident size of a run of its own (the code and threads they left), so filter on the model
// for its figures alone.
#include "JobChart.h"
#include "OneProcessor.h"
#include "ProcessMemory.h"
#include "RcgPage.h"
#include "RunFolder.h"

// Every generation's job road, in one place.
#include "foundation/ByteOrder.h"
#include "foundation/SafeFiles.h"
#include "foundation/StringUtil.h"
#include "frontend-a/job/CHTMW.h"
#include "frontend-a/job/Models.h"
#include "road/ModelTable.h"
#include "frontend-b/job/CHTMW.h"
#include "road/HalftonePlanes.h"
#include "road/JobRequest.h"
#include "halftone-tool/tool/Mrht26.h"
#include "frontend-b2/job/B2Tables.h"
#include "frontend-b2/job/CHTMW.h"
#include "gen-a/engine/EngineEntry.h"
#include "gen-a/job/CHTMW.h"
#include "gen-c/engine/ImagingEngine.h"
#include "gen-c/job/CHTMW.h"
#include "gen-d/engine/ImagingEngine.h"
#include "gen-d/job/CHTMW.h"
#include "gen-e/engine/ImagingEngine.h"
#include "gen-e/job/CHTMW.h"
#include "interfaces/HTMWProtocol.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <malloc.h>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using hl::pd::PdCode;
using enum hl::pd::PdCode;
using hl::bench::ChartKind;
using hl::bench::kA4Length;

// One job into the record's job file, run once per iteration.
using JobRun = std::function<PdCode()>;

// How a generation starts a job. `prepare` does once per benchmark what the model's entry does
// before the job (reads the record, finds the model's row) and answers the job's run, or an
// empty one when the record is refused.
struct Road {
    std::function<JobRun(const hl::HTMW_INFO_EX& record, const fs::path& resources)> prepare;
    // The road runs generation B's tool, whose pipelined halftone loop reports its stages' times.
    bool stageTimes = false;
};

// Front end B (its B1 and B2 layers): the record read into the typed request, and the job run by
// the driver `makeDriver()` answers.
template <class MakeDriver>
Road FrontEndB(MakeDriver makeDriver) {
    return {[makeDriver](const hl::HTMW_INFO_EX& record, const fs::path& resources) -> JobRun {
                hl::road::JobRequest request;
                if (hl::road::ParseJobRequest(record, request) != kPdOk) {
                    return {};
                }
                return [makeDriver, request, folder = resources.string()] {
                    auto driver = makeDriver();
                    return driver.DoMakePrnFile(request, folder.c_str());
                };
            },
            true};
}

// Front end A's road with the model's row of its model table ("QM10").
Road FrontEndA(const char* model) {
    return {[model](const hl::HTMW_INFO_EX& record, const fs::path& resources) -> JobRun {
        const hl::road::ModelEntry* entry = hl::road::FindModel(hl::frontA::kFrontendAModels, model);
        if (entry == nullptr) {
            return {};
        }
        return [entry, record, resources] {
            return hl::frontA::RunFrontendAJob(*entry, &record, resources);
        };
    }};
}

// Generation C's road on the real engine, with a volume that always has room.
Road GenerationC() {
    return {[](const hl::HTMW_INFO_EX& record, const fs::path& resources) -> JobRun {
        const hl::road::FreeSpaceQuery space = [](const fs::path&) {
            return std::optional<uint64_t>(uint64_t(1) << 40);
        };
        return [record, resources, space] {
            hl::genC::ImagingEngine engine;
            return hl::genC::RunGenCJob(&record, resources, engine, &space);
        };
    }};
}

// Generation A's road on the real engine link, with a volume that always has room.
Road GenerationA(const char* model) {
    return {[model](const hl::HTMW_INFO_EX& record, const fs::path& resources) -> JobRun {
        const hl::genA::GenAModel* entry = hl::genA::FindGenAModel(model);
        if (entry == nullptr) {
            return {};
        }
        hl::genA::JobSetup setup;
        setup.freeSpace = [](const fs::path&) {
            return std::optional<uint64_t>(uint64_t(1) << 40);
        };
        setup.makeLink = hl::genA::MakeEngineLink;
        return [entry, record, resources, setup] {
            return hl::genA::RunGenAJob(*entry, &record, resources, &setup);
        };
    }};
}

// Generation D's road on the real engine (the writer's nozzle-pattern lengths of `model`), with
// a volume that always has room.
Road GenerationD(hl::genD::RufModel model) {
    return {[model](const hl::HTMW_INFO_EX& record, const fs::path& resources) -> JobRun {
        hl::genD::JobSetup setup;
        setup.resourceFolder = resources;
        setup.model = model;
        setup.freeSpace = [](const fs::path&) {
            return std::optional<uint64_t>(uint64_t(1) << 40);
        };
        return [record, setup] {
            hl::genD::ImagingEngine engine;
            return hl::genD::RunGenDJob(&record, engine, setup);
        };
    }};
}

// Generation E's road on the generation-E library, with a volume that always has room.
Road GenerationE() {
    return {[](const hl::HTMW_INFO_EX& record, const fs::path& resources) -> JobRun {
        hl::genE::JobSetup setup;
        setup.resourceFolder = resources;
        setup.freeSpace = [](const fs::path&) {
            return std::optional<uint64_t>(uint64_t(1) << 40);
        };
        return [record, setup] {
            hl::genE::ImagingEngine engine;
            return hl::genE::RunGenEJob(&record, engine, setup);
        };
    }};
}

// One benchmark case: resolutions, chart length and the halftone loop's threads (see above).
struct JobCase {
    int64_t h, v, lines, threads;
};

// A4 at 1440 x 720 on one thread and with the threads that help, and the half page.
const std::vector<JobCase> kPageCases = {
    {1440, 720, kA4Length, 0}, {1440, 720, kA4Length, 1}, {1440, 720, kA4Length / 2, 1}};

std::vector<JobCase> With(std::vector<JobCase> cases, std::initializer_list<JobCase> more) {
    cases.insert(cases.end(), more);
    return cases;
}

// One model's job as the application asks for it: the record's fields that are the model's (the
// case gives the resolutions and the chart), the road its entry leads to and the chart it prints.
struct JobModel {
    const char* bundle; // "<bundle>.bundle" in the plug-ins folder HTMW
    Road road;
    ChartKind chart;
    uint32_t media;
    uint32_t paperPath = 1; // the sheet feeder on most models
    uint32_t topMargin = 3;
    uint32_t leftMargin = 3;
    bool autoCut = false;
    uint32_t expand = 0;        // 0: the record's rule, the smaller resolution / 180
    bool hConversion = true;    // h_conversion 1 when the resolutions differ, else 0; false: 0
    uint32_t superModeFrom = 0; // the horizontal resolution from which kHTMWSuperMode is asked
    std::vector<JobCase> cases = kPageCases;
    int64_t iterations = 0; // 0: as many as Google Benchmark's minimum time takes
    uint32_t planes = 8;    // the ink planes the job halftones (plane_pixels counts them; the
                            // planes seam's case shows the planes handed over, planes_handed)
};

const std::vector<JobModel> kModels = {
    {.bundle = "QM04HT",
     .road = FrontEndB([] { return hl::genB::CHTMW(); }),
     .chart = ChartKind::Rgb,
     .media = 25, // glossy photo paper
     .paperPath = uint32_t(hl::road::PaperPath::Manual),
     .autoCut = true,
     .cases = {{1440, 720, kA4Length, 0},
               {1440, 720, kA4Length, 1},
               {1440, 720, kA4Length, 2},
               {1440, 720, kA4Length, 4},
               {1440, 720, kA4Length, 6},
               {1440, 720, kA4Length, 8},
               {1440, 1440, kA4Length, 0},
               {1440, 1440, kA4Length, 1},
               {1440, 720, kA4Length / 2, 1}},
     .iterations = 3},
    {.bundle = "QM07HT",
     .road = FrontEndB([] { return hl::genB2::CHTMW(hl::genB2::kQM07Model); }),
     .chart = ChartKind::Rgb,
     .media = 2, // glossy photo paper
     .autoCut = true,
     .iterations = 3},
    {.bundle = "QM10HT",
     .road = FrontEndA("QM10"),
     .chart = ChartKind::Ink,
     .media = 2, // glossy photo paper
     .topMargin = 0,
     .expand = 2,
     .hConversion = false},
    {.bundle = "QM13HT",
     .road = GenerationC(),
     .chart = ChartKind::Ink,
     .media = 137, // glossy photo paper on the sheet feeder, photo black
     .superModeFrom = 2880,
     .cases = With(kPageCases, {{2880, 1440, kA4Length / 2, 1}, {2880, 1440, kA4Length, 1}})},
    // Generation A's jobs halftone and hand over ten planes on every model (output type 16, the
    // ten-ink chart): QM01HT to QM03HT count ten.
    {.bundle = "QM01HT",
     .road = GenerationA("QM01"),
     .chart = ChartKind::TenInk,
     .media = 2, // glossy photo paper
     .cases = With(kPageCases, {{720, 720, kA4Length, 0}, {720, 720, kA4Length, 1}}),
     .planes = 10},
    {.bundle = "QM15HT",
     .road = GenerationD(hl::genD::kRufQM15),
     .chart = ChartKind::Ink,
     .media = 12, // glossy photo paper on the roll, photo black
     .paperPath = 3,
     .cases = With(kPageCases, {{1440, 1440, kA4Length, 0}, {1440, 1440, kA4Length, 1}})},
    // The other models of each road, with their siblings' records, so that one run gives the
    // figures of every print-data plug-in.
    {.bundle = "QM02HT",
     .road = GenerationA("QM02"),
     .chart = ChartKind::TenInk,
     .media = 2,
     .planes = 10},
    {.bundle = "QM03HT",
     .road = GenerationA("QM03"),
     .chart = ChartKind::TenInk,
     .media = 2,
     .planes = 10},
    {.bundle = "QM05HT",
     .road = FrontEndB([] { return hl::genB::CHTMW(hl::genB::kQM05Model); }),
     .chart = ChartKind::Rgb,
     .media = 25,
     .paperPath = uint32_t(hl::road::PaperPath::Manual),
     .autoCut = true,
     .iterations = 3},
    {.bundle = "QM06HT",
     .road = FrontEndB([] { return hl::genB2::CHTMW(hl::genB2::kQM06Model); }),
     .chart = ChartKind::Rgb,
     .media = 11, // the first medium of its compiled table
     .autoCut = true,
     .iterations = 3},
    {.bundle = "QM08HT",
     .road = FrontEndB([] { return hl::genB2::CHTMW(hl::genB2::kQM08Model); }),
     .chart = ChartKind::Rgb,
     .media = 2,
     .autoCut = true,
     .iterations = 3},
    {.bundle = "QM09HT",
     .road = FrontEndA("QM09"),
     .chart = ChartKind::Ink,
     .media = 2,
     .topMargin = 0,
     .expand = 2,
     .hConversion = false},
    {.bundle = "QM11HT",
     .road = FrontEndA("QM11"),
     .chart = ChartKind::Ink,
     .media = 2,
     .topMargin = 0,
     .expand = 2,
     .hConversion = false},
    {.bundle = "QM12HT",
     .road = FrontEndA("QM12"),
     .chart = ChartKind::Ink,
     .media = 2,
     .topMargin = 0,
     .expand = 2,
     .hConversion = false},
    {.bundle = "QM14HT",
     .road = GenerationC(),
     .chart = ChartKind::Ink,
     .media = 137,
     .superModeFrom = 2880},
    {.bundle = "QM16HT",
     .road = GenerationD(hl::genD::kRufQM16),
     .chart = ChartKind::Ink,
     .media = 12,
     .paperPath = 3},
    {.bundle = "QM17HT",
     .road = GenerationE(),
     .chart = ChartKind::Ink,
     .media = 2, // glossy photo paper on the sheet feeder, photo black
     .cases = With(kPageCases, {{2880, 1440, kA4Length, 0},
                                {2880, 1440, kA4Length, 1},
                                {2880, 1440, kA4Length / 2, 1}})},
};

// The run's private folder (charts and job), removed when the run ends.
const fs::path& Folder() {
    return hl::bench::RunFolder("hl-jobbench");
}

// The folder of the print-data bundles: the build tree's, unless HL_BENCH_HTMW names another (a
// copy of the resources that a rebuild leaves alone, as bench/ab-job.sh makes).
fs::path PlugInsFolder() {
    const char* folder = std::getenv("HL_BENCH_HTMW");
    return folder != nullptr && *folder != 0 ? fs::path(folder) : fs::path(HL_HTMW_PLUGINS);
}

// The record of `model`'s job for `c`; none when a path does not fit its field.
std::optional<hl::HTMW_INFO_EX> RecordOf(const JobModel& model, const JobCase& c,
                                         const fs::path& chart, const fs::path& job) {
    hl::HTMW_INFO_EX r;
    std::memset(&r, 0, sizeof r);
    if (!hl::CopyWholeTextField(r.tiff_path, chart.native()) ||
        !hl::CopyWholeTextField(r.prn_path, job.native())) {
        return std::nullopt;
    }
    r.h_res = uint32_t(c.h);
    r.v_res = uint32_t(c.v);
    r.media = model.media;
    r.expand = model.expand != 0 ? model.expand : uint32_t(std::min(c.h, c.v) / 180);
    r.h_conversion = model.hConversion && c.h != c.v ? 1 : 0;
    r.auto_cut = model.autoCut ? 1 : 0;
    r.p_path = model.paperPath;
    r.top_margin = model.topMargin;
    r.left_margin = model.leftMargin;
    r.extension_param =
        model.superModeFrom != 0 && c.h >= model.superModeFrom ? hl::kHTMWSuperMode : 0;
    r.version = hl::kHTMWInfoVersion;
    hl::CopyWholeTextField(r.app_name, "HueLedger");
    return r;
}

void BM_Job(benchmark::State& state, const JobModel* row, bool planes) {
    const JobModel& model = *row;
    const JobCase c{state.range(0), state.range(1), state.range(2), state.range(3)};
    ::setenv(hl::road::kHalftonePipelineVariable, std::to_string(c.threads).c_str(), 1);
    const fs::path job = Folder() / "Chart.prn";
    const fs::path planesFile = Folder() / "Chart.h2o";
    if (planes) {
        ::setenv(hl::road::kHalftonePlanesVariable, planesFile.c_str(), 1);
    } else {
        ::unsetenv(hl::road::kHalftonePlanesVariable);
    }
    const std::optional<hl::HTMW_INFO_EX> record =
        RecordOf(model, c, hl::bench::A4Chart(Folder(), model.chart, uint32_t(c.lines)), job);
    const JobRun run =
        record
            ? model.road.prepare(*record, PlugInsFolder() /
                                              (std::string(model.bundle) + ".bundle") / "Resources")
            : JobRun();
    if (!run) {
        state.SkipWithError("the record was refused");
        return;
    }
    // At a model's first case, the heap the models before it freed goes back to the system, so
    // that the model's figures are those of a run of its own (its cases run in order, as before).
    static const JobModel* modelBefore = nullptr;
    if (modelBefore != &model) {
        ::malloc_trim(0);
        modelBefore = &model;
    }
    // The tools' diagnostics would mix with the figures.
    std::FILE* quiet = std::freopen("/dev/null", "w", stderr);
    (void)quiet;
    long peak = 0;
    long growth = 0;
    double cpu = 0;
    // HL_BENCH_ONE_CPU=N: the cases with the loop in line run on processor N alone, as under
    // taskset, so that one run gives the one-processor and the all-processor figures.
    const hl::bench::OneProcessor pin(c.threads == 0 ? hl::bench::OneProcessorFromEnvironment()
                                                     : -1);
    for (auto _ : state) {
        hl::bench::ResetPeak();
        const long before = hl::bench::PeakKiB();
        hl::bench::RemoveEarlierJob(job);
        const double cpuBefore = hl::bench::ProcessCpuSeconds();
        const PdCode code = run();
        cpu += hl::bench::ProcessCpuSeconds() - cpuBefore;
        if (code != kPdOk) {
            state.SkipWithError(("job failed: " + make_error_code(code).message()).c_str());
            break;
        }
        peak = std::max(peak, hl::bench::PeakKiB());
        growth = std::max(growth, hl::bench::PeakKiB() - before);
    }
    if (model.road.stageTimes && c.threads != 0) {
        // Where the last pipelined loop's time went (ms): each stage's CPU time and its waits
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
    state.counters["one_cpu"] = pin.pinned() ? 1.0 : 0.0;
    state.counters["load1"] = hl::bench::HostLoad();
    // The page's pixels at the print resolution times the planes the job halftones.
    state.counters["plane_pixels"] = double(hl::bench::kA4Width) * double(c.h) / 180.0 *
                                     double(c.lines) * double(c.v) / 180.0 * double(model.planes);
    state.counters["peak_MiB"] = double(peak) / 1024.0;
    state.counters["growth_MiB"] = double(growth) / 1024.0;
    std::error_code ec;
    const auto size = fs::file_size(job, ec);
    state.counters["job_MiB"] = ec ? 0.0 : double(size) / (1024.0 * 1024.0);
    state.counters["job_cpu_s"] = state.iterations() > 0 ? cpu / double(state.iterations()) : 0.0;
    if (planes) {
        const auto planesSize = fs::file_size(planesFile, ec);
        state.counters["planes_MiB"] = ec ? 0.0 : double(planesSize) / (1024.0 * 1024.0);
        // The planes the job handed over, from the dump's header (planes_handed), beside the
        // row's count of the planes it halftones (plane_pixels): a row whose job hands over
        // more planes than it counts shows here.
        std::error_code readError;
        const hl::UniqueFd dump = hl::OpenRegularFile(planesFile, readError);
        uint8_t head[hl::road::h2o::kHeaderSize] = {};
        if (!readError && !hl::ReadAll(dump.get(), head)) {
            state.counters["planes_handed"] = double(hl::LoadBE32(head + hl::road::h2o::kPlanes));
        }
        fs::remove(planesFile, ec);
        ::unsetenv(hl::road::kHalftonePlanesVariable);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * c.lines * hl::bench::kA4Width *
                            hl::bench::ChannelsOf(model.chart));
}

// The planes seam's case of every model: A4 at 1440 x 720 with the threads that help.
constexpr JobCase kPlanesCase{1440, 720, kA4Length, 1};

[[maybe_unused]] const bool kRegistered = [] {
    for (const JobModel& model : kModels) {
        for (const bool planes : {false, true}) {
            auto* b = benchmark::RegisterBenchmark(
                ((planes ? "JobPlanes/" : "Job/") + std::string(model.bundle)).c_str(), BM_Job,
                &model, planes);
            b->ArgNames({"h", "v", "lines", "threads"});
            if (planes) {
                b->Args({kPlanesCase.h, kPlanesCase.v, kPlanesCase.lines, kPlanesCase.threads});
            } else {
                for (const JobCase& c : model.cases) {
                    b->Args({c.h, c.v, c.lines, c.threads});
                }
            }
            b->Unit(benchmark::kMillisecond)->UseRealTime();
            if (model.iterations > 0) {
                b->Iterations(model.iterations);
            }
        }
    }
    benchmark::RegisterBenchmark("RcgPage/A4", hl::bench::RcgPageA4)
        ->ArgName("weave")
        ->Arg(1)
        ->Arg(2)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    return true;
}();

} // namespace
