// The printer simulator taking one large job in pieces of 64 KiB, as its server receives them:
// as the library keeps jobs by default (size and ending only), into a jobs folder (as
// hl-printersim keeps jobs) and in memory (as the tests of small jobs keep them). Reports the
// job's size and the growth of the process's peak resident memory while it arrived
// (growth_MiB): by default and with a jobs folder it stays flat, whatever the job's size. The
// same for the printer I/O module's simulated printer ("sim:" addresses), handed the job in
// writes of 16 MiB: it holds no more than one command's bytes of it.
//
// Then the measuring of a large chart job from its file, as hl-printersim measures every job
// it received: read and decoded as it streams from the file (MeasureJobFile), and, to compare,
// read whole and decoded whole. The job is one page of the sample chart job over every patch,
// printed again and again (each copy after ESC @, over the same page) to the size asked.
#include "ProcessMemory.h"
#include "engines/sim/PrinterSimulator.h"
#include "engines/vko/Backend.h"
#include "foundation/SafeFiles.h"
#include "jobdecode/MwSampleJob.h"
#include "simprint/SimulatedInstrument.h"
#include "support/TestSupport.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string>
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

// Args: the job's size in MiB; how it is kept: 0 the library's default (not at all), 1 into a
// jobs folder, 2 in memory.
void BM_SimulatorJob(benchmark::State& state) {
    const auto pieces = static_cast<size_t>(state.range(0)) * 1024 * 1024 / kPiece;
    const std::vector<uint8_t> piece = RasterPiece();
    const std::vector<uint8_t> start = {0x1B, '@'}; // the printer's reset
    long growth = 0;
    for (auto _ : state) {
        hl::test::ScratchDir folder{"hl-bench-sim"};
        hl::sim::SimulatorOptions options;
        if (state.range(1) == 1) {
            options.jobsFolder = folder.path();
        }
        options.keepJobBytes = state.range(1) == 2;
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
    ->ArgNames({"MiB", "keep"})
    ->Args({64, 0})
    ->Args({512, 0})
    ->Args({64, 1})
    ->Args({512, 1})
    ->Args({64, 2})
    ->Args({512, 2})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Args: the job's size in MiB. The I/O module's simulated printer, reached as the engines reach
// it (a "sim:" address of its own), one job written in pieces of 16 MiB.
void BM_IoModuleSimulatorJob(benchmark::State& state) {
    constexpr size_t kWrite = 16 * 1024 * 1024;
    std::vector<uint8_t> write;
    const std::vector<uint8_t> piece = RasterPiece();
    while (write.size() < kWrite) {
        write.insert(write.end(), piece.begin(), piece.end());
    }
    const auto writes = static_cast<size_t>(state.range(0)) * 1024 * 1024 / kWrite;
    long growth = 0;
    int run = 0;
    for (auto _ : state) {
        hl::vko::SimAddress address;
        address.name = "bench-io-" + std::to_string(state.range(0)) + "-" + std::to_string(++run);
        hl::bench::ResetPeak();
        const long before = hl::bench::PeakKiB();
        {
            const std::unique_ptr<hl::vko::Backend> backend = hl::vko::MakeSimBackend(address);
            if (!backend || backend->open() != hl::vko::kVKOSuccess) {
                state.SkipWithError("no simulated printer");
                break;
            }
            const hl::vko::WaitPolicy wait{100, 5000, [] { return true; }};
            for (size_t i = 0; i < writes; ++i) {
                uint32_t written = 0;
                if (backend->write(write, written, wait) != hl::vko::kVKOSuccess) {
                    state.SkipWithError("the write failed");
                    break;
                }
            }
            backend->close();
            growth = std::max(growth, hl::bench::PeakKiB() - before);
        }
    }
    state.counters["job_MiB"] = double(state.range(0));
    state.counters["growth_MiB"] = double(growth) / 1024.0;
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0) * 1024 * 1024);
}

BENCHMARK(BM_IoModuleSimulatorJob)
    ->ArgNames({"MiB"})
    ->Arg(64)
    ->Arg(512)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A chart job of at least `mib` MiB in `file`: copies of one sample page over the QM04 chart.
bool WriteChartJob(const std::filesystem::path& file, size_t mib) {
    const auto page =
        hl::jobdecode::RunSampleJob(hl::jobdecode::MakeSamplePage(720, 720, 1000, 3000, 3));
    if (!page) {
        return false;
    }
    const hl::UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    std::vector<uint8_t> copy = {0x1B, '@'};
    copy.insert(copy.end(), page->bytes.begin(), page->bytes.end());
    for (size_t written = 0; written < mib * 1024 * 1024; written += copy.size()) {
        if (!fd || hl::WriteAll(fd.get(), copy)) {
            return false;
        }
    }
    return true;
}

// Args: the job's size in MiB; 1 streamed from the file, 0 read whole and decoded whole.
void BM_MeasureJob(benchmark::State& state) {
    hl::test::ScratchDir folder{"hl-bench-measure"};
    const std::filesystem::path file = folder.path() / "job-0001.prn";
    std::string error;
    const auto layout = hl::simprint::ReadChartLayout(
        std::filesystem::path(HL_INSTRUMENT_RESOURCES_DIR) / "MRHLSpectrolino" / "Resources" /
            "MIRAL QM04",
        "040120", "Spectrolino.tif", &error);
    if (!layout || !WriteChartJob(file, size_t(state.range(0)))) {
        state.SkipWithError("no chart job");
        return;
    }
    const hl::simprint::PrinterParameters printer = hl::simprint::DriftedPrinter(29);
    long growth = 0;
    for (auto _ : state) {
        hl::bench::ResetPeak();
        const long before = hl::bench::PeakKiB();
        std::optional<std::string> text;
        if (state.range(1) != 0) {
            text = hl::simprint::MeasureJobFile(file, *layout, printer,
                                                hl::simprint::kChartTopOnPaper, 7, &error);
        } else {
            std::error_code ec;
            const auto bytes = hl::ReadRegularFile(file, size_t{1} << 32, ec);
            if (bytes) {
                const auto decoded = hl::jobdecode::DecodeJob(*bytes);
                const hl::simprint::SimulatedPrint print(decoded, printer);
                hl::simprint::MeasurementNoise noise(7);
                const auto geometry =
                    hl::simprint::GeometryOf(decoded, hl::simprint::kChartTopOnPaper);
                text = hl::simprint::MeasurementFileText(
                    hl::simprint::MeasureChart(print, *layout, geometry, noise), layout->rowLength);
            }
        }
        growth = std::max(growth, hl::bench::PeakKiB() - before);
        if (!text) {
            state.SkipWithError("the job was not measured");
            break;
        }
    }
    state.counters["job_MiB"] = double(state.range(0));
    state.counters["growth_MiB"] = double(growth) / 1024.0;
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0) * 1024 * 1024);
}

BENCHMARK(BM_MeasureJob)
    ->ArgNames({"MiB", "streamed"})
    ->Args({64, 1})
    ->Args({512, 1})
    ->Args({64, 0})
    ->Args({512, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
