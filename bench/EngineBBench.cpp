// Speed of the generation-B engine core.
#include "engine-b/Decompress.h"
#include "engine-b/EngineTypes.h"
#include "engine-b/MemoryManager.h"
#include "reswriter/PackWriter.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using namespace hl::genB;

// A colour-table-like resource: smooth ramps with noise, which packs like real LUT data.
std::vector<uint8_t> lutLikeData(size_t n) {
    std::mt19937 rng(7);
    std::vector<uint8_t> data(n);
    for (size_t i = 0; i < n; ++i) {
        data[i] = static_cast<uint8_t>((i * 3 / 4) % 251 + (rng() & 3));
    }
    return data;
}

void BM_DecompressResource(benchmark::State& state) {
    const std::vector<uint8_t> data = lutLikeData(static_cast<size_t>(state.range(0)));
    const std::vector<uint8_t> packed = hl::res::PackResource(data);
    Ht2MemchkCL reset;
    DecompCommonInfo* work = nullptr;
    if (DeCompNew(&work) != kStatusOk) {
        state.SkipWithError("no work area");
        return;
    }
    for (auto _ : state) {
        const uint8_t* result = nullptr;
        size_t length = 0;
        if (DeComp(work, packed.data(), packed.size(), &result, &length) != kStatusOk) {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(result);
    }
    DeCompDelete(work);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_DecompressResource)->Arg(64 << 10)->Arg(1 << 20);

} // namespace
