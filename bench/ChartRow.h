// The chart-like input rows of the colour kernel benchmarks, and their timing loop.
#pragma once

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <random>
#include <vector>

namespace hl::bench {

// One RGB row of a chart-like page, `pixels` wide (plus 4 pixels of padding): 128-pixel
// patches of a fixed palette (white, greys, primaries, mixes) with a gradient every fourth patch.
inline std::vector<uint8_t> chartRow(int32_t pixels) {
    std::vector<uint8_t> row(size_t(pixels) * 3 + 12, 255);
    std::mt19937 gen(7);
    for (int32_t patch = 0; patch * 128 < pixels; ++patch) {
        const uint8_t colour[3] = {static_cast<uint8_t>(gen() % 256),
                                   static_cast<uint8_t>(gen() % 256),
                                   static_cast<uint8_t>(gen() % 256)};
        for (int32_t x = patch * 128; x < std::min(pixels, patch * 128 + 128); ++x) {
            for (int32_t c = 0; c < 3; ++c) {
                const auto v = patch % 4 == 3   ? static_cast<uint8_t>((x % 128) * 2)
                               : patch % 5 == 0 ? uint8_t{255}
                                                : colour[c];
                row[size_t(x) * 3 + c] = v;
            }
        }
    }
    return row;
}

// Halftones the two input rows as one band per iteration, `width` pixels of eight inks, and
// reports ink positions (items) and input bytes (`bytesPerPixel` a pixel).
template <class Engine>
void runKernelBands(benchmark::State& state, Engine& eng, const std::vector<uint8_t> (&rows)[2],
                    int32_t width, int64_t bytesPerPixel) {
    auto out = eng.outRows(2);
    int32_t line = 0;
    for (auto _ : state) {
        if (eng.run({rows[0].data(), rows[1].data()}, out, 0, width, 0, line) != 0) {
            state.SkipWithError("band refused");
            break;
        }
        line += 2;
        benchmark::DoNotOptimize(out[0].data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t{width} * 2 * 8);
    state.SetBytesProcessed(state.iterations() * int64_t{width} * 2 * bytesPerPixel);
}

} // namespace hl::bench
