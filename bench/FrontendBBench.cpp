// Per-pixel work of the halftone tool's periphery: dot counting of halftoned lines and ink
// limiting and conversion of CMYK lines, on an A4-wide line at 720 dpi.
#include "halftone-tool/input/InkLimit.h"
#include "halftone-tool/output/CountDot.h"

#include <array>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <vector>

namespace {

constexpr int32_t kWidth = 5953; // 210 mm at 720 dpi
constexpr int32_t kPlanes = 4;

std::vector<uint8_t> Noise(size_t n) {
    std::vector<uint8_t> v(n);
    uint32_t s = 12345;
    for (auto& b : v) {
        s = s * 1103515245u + 12345u;
        b = uint8_t(s >> 24);
    }
    return v;
}

// One-bit dots: bytes of four planes per line.
void BM_CountDot1Bit(benchmark::State& state) {
    const int32_t stride = (kWidth + 7) / 8;
    const auto line = Noise(size_t(stride) * kPlanes);
    hl::genB::CountDotCL count(1, stride, kWidth, 0, nullptr);
    for (auto _ : state) {
        count.Count(line.data());
    }
    benchmark::DoNotOptimize(count.PlaneCount(0));
    state.SetItemsProcessed(state.iterations() * kWidth);
    state.SetBytesProcessed(state.iterations() * int64_t(line.size()));
}
BENCHMARK(BM_CountDot1Bit);

// Two-bit dots by size (the plug-in road's counter).
void BM_CountDot2Bit(benchmark::State& state) {
    const int32_t stride = (2 * kWidth + 7) / 8;
    const auto line = Noise(size_t(stride) * kPlanes);
    hl::genB::VarCountDotCL count(1, stride, kWidth, 0, nullptr);
    for (auto _ : state) {
        count.Count(line.data());
    }
    benchmark::DoNotOptimize(count.Sizes(0));
    state.SetItemsProcessed(state.iterations() * kWidth);
    state.SetBytesProcessed(state.iterations() * int64_t(line.size()));
}
BENCHMARK(BM_CountDot2Bit);

// A modifier of a CMYK line (ink limit, conversion to RGB): a fresh copy each time (the
// modifier rewrites the line in place).
template <typename Limiter>
void RunLimit(benchmark::State& state, Limiter& limiter) {
    const auto source = Noise(size_t(kWidth) * 4);
    std::vector<uint8_t> line(source.size());
    for (auto _ : state) {
        state.PauseTiming();
        line = source;
        state.ResumeTiming();
        limiter.Modify(line.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth);
    state.SetBytesProcessed(state.iterations() * int64_t(line.size()));
}

void BM_InkLimit3(benchmark::State& state) {
    int32_t a = 0, b = 0;
    hl::genB::InkLimitCL limiter(90, 260, 0, a, b);
    limiter.SetPixels(kWidth);
    RunLimit(state, limiter);
}
BENCHMARK(BM_InkLimit3);

void BM_InkLimit5(benchmark::State& state) {
    int32_t a = 0, b = 0;
    hl::genB::InkLimit5CL limiter({100, 100, 100, 100, 150, 150, 150, 260}, a, b);
    limiter.SetPixels(kWidth);
    RunLimit(state, limiter);
}
BENCHMARK(BM_InkLimit5);

// CMYK lines to RGB before the colour engine (input_cmyk 3).
void BM_CmykExtRgb(benchmark::State& state) {
    hl::genB::CmykExtRgb ext;
    ext.SetPixels(kWidth);
    RunLimit(state, ext);
}
BENCHMARK(BM_CmykExtRgb);

} // namespace
