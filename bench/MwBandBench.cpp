// Band output of the microweave engine: PackBits coding of raster rows, and whole pages through
// the engine (stored, spread over the passes, masked, coded and written), in input bytes per
// second; and the band generator's run-length coding of a band.
#include "bandweave/BandWeave.h"
#include "jobdecode/MwSampleJob.h"
#include "microweave/MwHost.h"
#include "microweave/MwInternal.h"
#include "microweave/MwLineStore.h"
#include "microweave/MwPackBits.h"
#include "reswriter/MicroweaveWriter.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

void BM_PackBitsRow(benchmark::State& state) {
    // A halftoned row: runs of one dot size between stretches of mixed dots.
    std::vector<uint8_t> row(size_t(state.range(0)));
    uint32_t s = 1;
    for (size_t i = 0; i < row.size(); ++i) {
        s = s * 1664525u + 1013904223u;
        row[i] = (i / 48) % 2 == 0 ? 0x55 : uint8_t(s >> 24);
    }
    std::vector<uint8_t> out(row.size() + row.size() / 127 + 2);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            hl::mw::MW_Compress(row.data(), out.data(), uint32_t(row.size()), true, -3));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(row.size()));
}
BENCHMARK(BM_PackBitsRow)->Arg(720)->Arg(2880);

// A masked row of the calibration chart as a pass sends it (748 bytes, mode -3): arg 0 a row
// across the patches (blank margins, then short runs between short stretches of mixed dots),
// 1 a blank row (about half of the chart's rows).
void BM_PackBitsChartRow(benchmark::State& state) {
    std::vector<uint8_t> row(748, 0);
    uint32_t s = 1;
    auto next = [&s](uint32_t below) {
        s = s * 1664525u + 1013904223u;
        return (s >> 16) % below;
    };
    for (size_t i = 100; state.range(0) == 0 && i < row.size() - 100;) {
        const uint8_t value = uint8_t(0x55 * next(4));
        for (uint32_t k = 3 + next(18); k > 0 && i < row.size() - 100; --k) {
            row[i++] = value;
        }
        for (uint32_t k = 1 + next(15); k > 0 && i < row.size() - 100; --k) {
            row[i++] = uint8_t(next(256));
        }
    }
    std::vector<uint8_t> out(hl::mw::MW_CompressRoom(row.size(), -3));
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            hl::mw::MW_Compress(row.data(), out.data(), uint32_t(row.size()), true, -3));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(row.size()));
}
BENCHMARK(BM_PackBitsChartRow)->Arg(0)->Arg(1);

// The band generator's run-length coding of one band of 2976 bytes as the direct ink road's
// bands have them: blocks of a few bytes (repeats of 2 to 4 bytes and of a cell's 15 or 16, a
// blank stretch now and then; literals mostly of 1 byte, some of 15 or 16). Arg 0 that band,
// 1 a band of long literals with a pair now and then.
void BM_BandRunLength(benchmark::State& state) {
    std::vector<uint8_t> band;
    uint32_t s = 1;
    auto next = [&s](uint32_t below) {
        s = s * 1664525u + 1013904223u;
        return (s >> 16) % below;
    };
    static constexpr uint32_t kRepeats[] = {2, 2, 2, 2, 3, 3, 3, 4, 7, 15, 16, 16, 16, 96};
    static constexpr uint32_t kLiterals[] = {1, 1, 1, 1, 1, 1, 2, 3, 5, 8, 15, 16, 30};
    static constexpr uint8_t kLevels[] = {0x00, 0xFF, 0x55, 0xAA};
    while (band.size() < 2976) {
        const uint32_t repeat = state.range(0) == 0 ? kRepeats[next(14)] : 2;
        const uint32_t literal = state.range(0) == 0 ? kLiterals[next(13)] : 40 + next(200);
        band.insert(band.end(), repeat, kLevels[next(4)]);
        for (uint32_t k = 0; k < literal; ++k) {
            uint8_t b = uint8_t(next(256));
            b = b == band.back() ? uint8_t(b + 1) : b;
            band.push_back(b);
        }
    }
    band.resize(2976);
    std::vector<uint8_t> out(2 * band.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(hl::bw::RunLengthCode(band.data(), band.size(), out.data()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(band.size()));
}
BENCHMARK(BM_BandRunLength)->Arg(0)->Arg(1);

// One line of the ten-ink Reef form's direct road (tail clearing, ten coded one-line blocks and
// their head moves) into an output that drops the bytes: 5760 dots a plane, arg 0 the dot code
// (213 one bit a dot, 233 two bits). Halftone-like planes: stretches of dots between blank ones.
void BM_ReefDirectLine(benchmark::State& state) {
    hl::bw::BandWeaver weaver;
    hl::bw::BwInit init;
    init.width = 5760;
    init.hres = 720;
    init.vres = 720;
    init.planes = 10;
    init.dotMode = int32_t(state.range(0));
    init.out = [](const uint8_t*, size_t) { return true; };
    init.dotSize = 101;
    init.leftDots = 120;
    init.form = hl::bw::BwForm::Reef;
    init.pageLength = 360 * 11;
    if (weaver.Init(init) != hl::pd::kPdOk) {
        state.SkipWithError("the Reef form refused the line");
        return;
    }
    const size_t bytes = size_t(weaver.LineSize()) * 10;
    std::vector<uint8_t> line(bytes);
    uint32_t s = 7;
    for (size_t i = 0; i < bytes; ++i) {
        s = s * 1664525u + 1013904223u;
        line[i] = (i / 64) % 3 == 2 ? 0 : uint8_t(s >> 24);
    }
    uint8_t* buffer = weaver.GetBuffer();
    for (auto _ : state) {
        std::copy(line.begin(), line.end(), buffer);
        buffer = weaver.Out(buffer, init.width);
        benchmark::DoNotOptimize(buffer);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_ReefDirectLine)->Arg(213)->Arg(233);

// The store of one line of 2976 bytes (A4 at 1440 dpi, 2 bits per dot) into its raster: arg the
// bit shift (0: a copy).
void BM_StoreRasterLine(benchmark::State& state) {
    std::vector<uint8_t> line(2976);
    uint32_t s = 1;
    for (uint8_t& b : line) {
        s = s * 1664525u + 1013904223u;
        b = uint8_t(s >> 24);
    }
    std::vector<uint8_t> raster(line.size() + 64);
    for (auto _ : state) {
        benchmark::DoNotOptimize(hl::mw::detail::StoreForward(raster.data(), int32_t(raster.size()),
                                                              line.data(), int32_t(line.size()), 16,
                                                              state.range(0)));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(line.size()));
}
BENCHMARK(BM_StoreRasterLine)->Arg(0)->Arg(3);

// The counted store of the same line into a raster used before (its blank counts found on the
// way): arg 0 the bit shift, arg 1 the blank bytes at each end of the line (a chart's margins).
void BM_StoreRasterLineCounted(benchmark::State& state) {
    std::vector<uint8_t> line(2976);
    const size_t margin = size_t(state.range(1));
    uint32_t s = 1;
    for (size_t i = margin; i + margin < line.size(); ++i) {
        s = s * 1664525u + 1013904223u;
        line[i] = uint8_t(s >> 24);
    }
    std::vector<uint8_t> raster(line.size() + 64);
    hl::mw::detail::RasterDirt dirt{0, int32_t(raster.size())};
    int32_t left = 0;
    int32_t right = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(hl::mw::detail::StoreForwardCounted(
            raster.data(), int32_t(raster.size()), line.data(), int32_t(line.size()), 16,
            state.range(0), dirt, left, right));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(line.size()));
}
BENCHMARK(BM_StoreRasterLineCounted)->Args({0, 0})->Args({3, 0})->Args({3, 600});

// The division record of a row split into `passes` parts (2, 4 or 8) by the authored tables of
// two bits per dot, and the mask code of one part; false when the tables cannot be built.
bool DivisionOf(int32_t passes, hl::mw::MW_DATA_REC& d, uint16_t& code) {
    d.nzl_main = 1;
    d.nzl_pol = passes - 1;
    d.overlap = passes;
    d.mask_count = passes;
    const auto tables = hl::res::WriteMwMaskTables(2);
    code = passes == 2 ? 0x3333 : passes == 4 ? 0x0303 : 0x0003;
    return hl::mw::detail::BuildMaskTables(d, hl::mw::MwValues(tables), 2) == hl::pd::kPdOk;
}

// Dot division of one raster row of 2976 bytes (A4 at 1440 dpi, 2 bits per dot) by the authored
// tables: arg 0 the passes (2, 4 or 8 parts of the row's dots), arg 1 how: each byte looked up
// (0), the tables' dot moves with the processor's widest vectors (1) or with 128-bit ones (2).
void BM_DivideRow(benchmark::State& state) {
    const int32_t passes = int32_t(state.range(0));
    hl::mw::MW_DATA_REC d;
    uint16_t code = 0;
    if (!DivisionOf(passes, d, code)) {
        state.SkipWithError("no tables");
        return;
    }
    const auto vectors = state.range(1) == 0   ? hl::mw::detail::MaskVectors::None
                         : state.range(1) == 1 ? hl::mw::detail::WidestMaskVectors()
                                               : hl::mw::detail::MaskVectors::Vector128;
    std::vector<uint8_t> row(2976);
    uint32_t s = 1;
    for (uint8_t& b : row) {
        s = s * 1664525u + 1013904223u;
        b = uint8_t(s >> 24);
    }
    std::vector<uint8_t> out(row.size());
    for (auto _ : state) {
        int32_t n = int32_t(row.size());
        benchmark::DoNotOptimize(
            hl::mw::detail::BitMaskWith(vectors, row.data(), out.data(), code, &n, &d, 2));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(row.size()));
}
BENCHMARK(BM_DivideRow)->ArgsProduct({{2, 4, 8}, {0, 1, 2}});

// The same division prepared once, as a pass prepares it for its rows, and applied to a row
// whose dots lie between blank margins (arg 1 the blank bytes at each end, a chart's margins):
// only the bytes between them are divided.
void BM_DividePreparedRow(benchmark::State& state) {
    const int32_t passes = int32_t(state.range(0));
    const int32_t margin = int32_t(state.range(1));
    hl::mw::MW_DATA_REC d;
    uint16_t code = 0;
    if (!DivisionOf(passes, d, code)) {
        state.SkipWithError("no tables");
        return;
    }
    hl::mw::detail::PreparedMask prepared;
    if (!hl::mw::detail::PrepareBitMask(hl::mw::detail::WidestMaskVectors(), code, d, 2,
                                        prepared)) {
        state.SkipWithError("no division");
        return;
    }
    std::vector<uint8_t> row(2976, 0);
    uint32_t s = 1;
    for (size_t i = size_t(margin); i + size_t(margin) < row.size(); ++i) {
        s = s * 1664525u + 1013904223u;
        row[i] = uint8_t(s >> 24);
    }
    std::vector<uint8_t> out(row.size());
    const int32_t n = int32_t(row.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(hl::mw::detail::ApplyBitMaskWithin(
            prepared, row.data(), out.data(), n, margin, n - margin));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(row.size()));
}
BENCHMARK(BM_DividePreparedRow)->ArgsProduct({{2, 4, 8}, {0, 600}});

// A page of 4 planes: arg 0 the horizontal resolution (720 single pass, 1440 fine weave),
// arg 1 the memory budget in KiB (0 the default; small forces the spill file).
void BM_BandOutputPage(benchmark::State& state) {
    const int32_t h = int32_t(state.range(0));
    hl::mw::MwSetMemoryBudget(uint64_t(state.range(1)) << 10);
    const auto page = hl::jobdecode::MakeSamplePage(h, 720, 1200, 720, 1);
    for (auto _ : state) {
        auto job = hl::jobdecode::RunSampleJob(page);
        if (!job) {
            state.SkipWithError("the engine refused the page");
            break;
        }
        benchmark::DoNotOptimize(job->bytes.data());
    }
    hl::mw::MwSetMemoryBudget(0);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page.data.size()));
}
BENCHMARK(BM_BandOutputPage)
    ->Args({720, 0})
    ->Args({1440, 0})
    ->Args({1440, 64})
    ->Unit(benchmark::kMillisecond);

} // namespace
