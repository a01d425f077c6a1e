// The raster command generator: a whole A4 page at 1440 x 720 of eight halftoned 2-bit planes
// (RcgPage.h; bench/JobBench.cpp runs it beside the jobs), and its two per-raster stages on their
// own, the masking of one nozzle raster and the run-length coding of one masked raster.
#include "RcgPage.h"
#include "rcg/IcmMask.h"
#include "rcg/Mrc.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace hl::rcg;
using hl::bench::HalftonedRow;
using hl::bench::kPlaneBytes;

void BM_RcgPageA4(benchmark::State& state) { hl::bench::RcgPageA4(state); }
BENCHMARK(BM_RcgPageA4)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// One phase of jump table `table` made into the jump state of a nozzle raster at `repeat`.
struct MaskTables {
    MaskTables(std::vector<int16_t>& table, int32_t repeat) : jump(table.size()) {
        icm.jt_phases = 1;
        icm.jt_table = table.data();
        icm.jt_table_bytes = static_cast<uint32_t>(2 * table.size());
        js.repeat = repeat;
        js.jump_table = jump.data();
        ICM_Make_jumptable(icm, 2, 0xFFFF, 1, js, jump.data());
    }
    RSC_ICM_DATA icm{};
    ICM_JUMP_STATE js{};
    std::vector<uint16_t> jump;
};

// The masking of one nozzle raster of the page (repeat 1, the normal routine).
void BM_RcgMaskRaster(benchmark::State& state) {
    const std::vector<uint8_t> row = HalftonedRow(3);
    std::vector<int16_t> table = hl::res::RcgPassThroughJumpTable(1, {});
    MaskTables masking(table, 1);
    MaskRoutine routine = ICM_MaskingRoutine(1, MaskMember::Normal);
    std::vector<uint8_t> out(kPlaneBytes + 2);
    for (auto _ : state) {
        routine(0, row.data(), 0, kPlaneBytes, masking.js, masking.icm, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kPlaneBytes);
}
BENCHMARK(BM_RcgMaskRaster);

// The masking of one nozzle raster at repeat 2 (the normal routine), every other dot of each
// pair of source bytes kept: each table entry the OR of a low-nibble and a high-nibble entry, as
// the ink charts' jump tables are.
void BM_RcgMaskRasterRepeat2(benchmark::State& state) {
    const std::vector<uint8_t> row = HalftonedRow(3);
    std::vector<int16_t> table(2 * 256);
    for (int r = 0; r < 2; ++r) {
        for (int x = 0; x < 256; ++x) {
            const int kept = ((x & 0xC0) | ((x & 0x0C) << 2)) >> (4 * r);
            table[static_cast<size_t>(r * 256 + x)] = static_cast<int16_t>(kept << 8);
        }
    }
    MaskTables masking(table, 2);
    MaskRoutine routine = ICM_MaskingRoutine(2, MaskMember::Normal);
    const int32_t count = kPlaneBytes & ~1;
    std::vector<uint8_t> out(static_cast<size_t>(count / 2 + 1));
    for (auto _ : state) {
        routine(0, row.data(), 0, count, masking.js, masking.icm, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * count);
}
BENCHMARK(BM_RcgMaskRasterRepeat2);

// The run-length coding of one masked raster, both forms.
void BM_RcgRunLength(benchmark::State& state) {
    const std::vector<uint8_t> row = HalftonedRow(5);
    std::vector<uint8_t> out(2 * kPlaneBytes);
    const int32_t compression = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(compression > 0
                                     ? MRC_RunLengthEncoding_Plus(row.data(), out.data(), kPlaneBytes, compression)
                                     : MRC_RunLengthEncoding_Minus(row.data(), out.data(), kPlaneBytes, compression));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kPlaneBytes);
}
BENCHMARK(BM_RcgRunLength)->Arg(2)->Arg(-2);

} // namespace
