// The once-per-job set-up work of the generation-E halftone library: the resampling of a colour
// LUT onto the kernels' 32-point grid (32,768 interpolations) and the LUT adjustment's whole-LUT
// pass, on a LUT of 17 points per axis and eight channels.
#include "gen-e/library/QzvCodes.h"
#include "gen-e/library/QzvLut3d.h"
#include "gen-e/library/QzvLutAdjust.h"

#include "common/MemoryManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

using namespace hl::genE;

constexpr int32_t kPoints = 17;
constexpr int32_t kChannels = 8;
// One code per channel: the count passed beside this array is kChannels, so the two must change
// together.
const LutColorCode kCodes[8] = {1, 2, 3, 0, 4, 5, 7, 11};

struct Lut {
    LutInfo info{};
    std::vector<uint8_t> data;
    Lut() {
        info.kind = kLutKind3d;
        info.channels = kChannels;
        info.double_gamma[0] = 220;
        info.double_gamma[1] = 100;
        info.target_gamma = 180;
        for (int32_t a = 0; a < 3; ++a) {
            info.grid_count[a] = kPoints;
            for (int32_t i = 0; i < kPoints; ++i) {
                // The points run 0, 16, ... 240 and then 255. The last is set apart because 16 *
                // 16 = 256 would wrap to 0 in a byte and break the rising order.
                info.grid[a][i] = static_cast<uint8_t>(i == kPoints - 1 ? 255 : i * 16);
            }
        }
        // 17 * 17 * 17 * 8 = 39,304 bytes of a fixed pattern, the same in every run; the remainder
        // stays at 250 or below, so the cast loses nothing.
        for (int32_t i = 0; i < kPoints * kPoints * kPoints * kChannels; ++i) {
            data.push_back(static_cast<uint8_t>((i * 37) % 251));
        }
        // Taken only after the last push_back, since growth moves the buffer. A copied Lut would
        // still point into the vector of its source.
        info.data = data.data();
    }
};

void BM_GenESetLut3d(benchmark::State& state) {
    Lut lut;
    for (auto _ : state) {
        hl::pd::Ht2MemchkCL handles;
        int32_t error;
        MemManageBlock* memory = QZVCreateMemMgr(&error);
        HT_LUT_STRUCT_TAG table{};
        // The manager is created and deleted inside the timed loop, so its cost is part of this
        // figure.
        if (QZVSetLut3d(&table, &lut.info, kChannels, kCodes, 32, memory) != kQzvOk) {
            state.SkipWithError("resampling failed");
        }
        benchmark::DoNotOptimize(table.packed);
        QZVDeleteMemMgr(memory);
    }
    // Items are points of the 32-point grid, not channel values.
    state.SetItemsProcessed(state.iterations() * 32 * 32 * 32);
}
BENCHMARK(BM_GenESetLut3d);

void BM_GenEAdjustLut(benchmark::State& state) {
    for (auto _ : state) {
        // Untimed: each iteration gets a new manager and a fresh copy of the same bytes, so no
        // pass starts from an already adjusted LUT.
        state.PauseTiming();
        hl::pd::Ht2MemchkCL handles;
        int32_t error;
        MemManageBlock* memory = QZVCreateMemMgr(&error);
        Lut lut;
        auto* data = static_cast<uint8_t*>(
            QZVMemAlloc(memory, static_cast<uint32_t>(lut.data.size()), 1, &error));
        std::copy(lut.data.begin(), lut.data.end(), data);
        lut.info.data = data;
        ADJUST_INFO adjust{};
        adjust.brightness = 10;
        adjust.saturation = 20;
        adjust.gamma = 220;
        state.ResumeTiming();
        if (QZVCmAdjustLut(&lut.info, &adjust, 900, 0, memory) != kQzvOk) {
            state.SkipWithError("adjustment failed");
        }
        state.PauseTiming();
        QZVDeleteMemMgr(memory);
        // The timer must run again before the next iteration, which begins by pausing it.
        state.ResumeTiming();
    }
    // 17 * 17 * 17 = 4,913 grid points per pass.
    state.SetItemsProcessed(state.iterations() * kPoints * kPoints * kPoints);
}
BENCHMARK(BM_GenEAdjustLut);

} // namespace
