// The whole QM10HT job in-process, chart TIFF to job file: an A4 eight-channel chart at 180 dpi
// printed at 1440 x 720 (8 inks, 2 bits per dot) over the bundle's generated resources, through
// the entry's road (RunFrontendAJob). Reports the wall time per job, the peak resident memory
// of the job (the process's high-water mark, reset before each job), its processor time and the
// job's size; the half page shows whether the memory stays flat in page length. Front end A runs
// the bands' ink planes on plane workers and the output on a stage of its own; for the one-core
// figure run with HL_HALFTONE_PIPELINE=0 under `taskset -c N`.
#include "ProcessMemory.h"
#include "RunFolder.h"
#include "frontend-a/job/CHTMW.h"
#include "frontend-a/job/ModelTable.h"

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

constexpr uint32_t kA4Width = 1488; // A4 at 180 dpi
constexpr uint32_t kA4Length = 2104;
constexpr uint16_t kChannels = 8;

// The run's private folder (charts and job), removed when the run ends.
const fs::path& Folder() {
    return hl::bench::RunFolder("hl-qm10bench");
}

// An eight-channel chart of ink patches (each ink alone in ramps, then mixtures).
fs::path Chart(uint32_t length) {
    const fs::path path = Folder() / ("chart" + std::to_string(length) + ".tif");
    if (fs::exists(path)) {
        return path;
    }
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kA4Width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, length);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, kChannels);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
    TIFFSetField(tiff, TIFFTAG_INKSET, INKSET_MULTIINK);
    const uint16_t extra[4] = {0, 0, 0, 0};
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 4, extra);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 16);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 180.0f);
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 180.0f);
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    std::vector<uint8_t> row(size_t(kA4Width) * kChannels);
    constexpr uint32_t kPatch = 48;
    for (uint32_t y = 0; y < length; ++y) {
        const uint32_t band = y / kPatch;
        for (uint32_t x = 0; x < kA4Width; ++x) {
            const uint32_t patch = x / kPatch;
            const uint8_t level = uint8_t((patch * 255) / (kA4Width / kPatch));
            uint8_t* p = &row[size_t(x) * kChannels];
            for (uint32_t c = 0; c < kChannels; ++c) {
                p[c] = band % 2 == 0 ? (band / 2 % kChannels == c ? level : 0)
                                     : uint8_t((patch * (c + 3) * 17 + band * 31) & 127);
            }
        }
        TIFFWriteScanline(tiff, row.data(), y, 0);
    }
    TIFFClose(tiff);
    return path;
}

double ProcessCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Arguments: chart length in lines.
void BM_QM10HTWholeJob(benchmark::State& state) {
    const fs::path chart = Chart(uint32_t(state.range(0)));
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
    const hl::frontA::ModelEntry& model = *hl::frontA::FindModel("QM10");
    long peak = 0;
    double cpu = 0;
    for (auto _ : state) {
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
