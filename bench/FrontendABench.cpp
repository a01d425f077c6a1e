// The two per-pixel line modifiers of front end A's image input, in source bytes per second: the
// chart's fixed eight-channel mapping (with its four inverted channels) and the horizontal pixel
// repeat. Arg: pixels in a line (an A4 chart line at 180 and at 360 dpi); the repeat also takes
// its factor.
#include "road/DataInput.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

using hl::road::CDataModify8to8;
using hl::road::CDataModifyExp;

std::vector<uint8_t> ChartLine(size_t bytes) {
    std::vector<uint8_t> line(bytes);
    uint32_t s = 7;
    for (size_t i = 0; i < line.size(); ++i) {
        s = s * 1664525u + 1013904223u;
        line[i] = (i / 384) % 2 == 0 ? uint8_t(i / 8) : uint8_t(s >> 24);
    }
    return line;
}

void BM_Modify8to8(benchmark::State& state) {
    const auto pixels = uint32_t(state.range(0));
    CDataModify8to8 modify(pixels);
    if (modify.CreateData(modify.GetDstLineSize()) != hl::pd::kPdOk) {
        state.SkipWithError("no work buffer");
        return;
    }
    std::vector<uint8_t> line = ChartLine(modify.GetSrcLineSize());
    for (auto _ : state) {
        // The line is mapped again every round: its values change, the work does not.
        benchmark::DoNotOptimize(modify.Modify(line.data()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(modify.GetSrcLineSize()));
}
BENCHMARK(BM_Modify8to8)->Arg(1488)->Arg(2976);

void BM_ModifyExp(benchmark::State& state) {
    const auto pixels = uint32_t(state.range(0));
    const auto expX = uint32_t(state.range(1));
    CDataModifyExp modify(pixels, 8, 8, expX);
    if (modify.CreateData(modify.GetDstLineSize()) != hl::pd::kPdOk) {
        state.SkipWithError("no work buffer");
        return;
    }
    const std::vector<uint8_t> source = ChartLine(modify.GetSrcLineSize());
    std::vector<uint8_t> line(modify.GetDstLineSize());
    for (auto _ : state) {
        std::copy(source.begin(), source.end(), line.begin());
        benchmark::DoNotOptimize(modify.Modify(line.data()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(modify.GetSrcLineSize()));
}
BENCHMARK(BM_ModifyExp)->Args({1488, 2})->Args({1488, 4})->Args({2976, 2});

} // namespace
