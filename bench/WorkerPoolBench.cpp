// The worker pool's own cost, which every parallel step pays on top of its bodies: a
// parallel-for of small bodies (the microweave engine hands out a pass's colour bands so, one
// call per pass) and a group of stages started and waited for (the halftone loop, once a pass).
#include "foundation/WorkerPool.h"

#include <atomic>
#include <benchmark/benchmark.h>

namespace {

// Args: bodies per call, threads per call.
void BM_WorkerPoolForEach(benchmark::State& state) {
    const auto count = static_cast<int32_t>(state.range(0));
    const auto threads = static_cast<int32_t>(state.range(1));
    hl::WorkerPool pool(threads);
    std::atomic<int64_t> sum{0};
    for (auto _ : state) {
        pool.forEach(count, threads,
                     [&](int32_t i) { sum.fetch_add(i, std::memory_order_relaxed); });
    }
    benchmark::DoNotOptimize(sum.load());
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}
BENCHMARK(BM_WorkerPoolForEach)
    ->ArgNames({"bodies", "threads"})
    ->Args({8, 1})
    ->Args({8, 4})
    ->Args({64, 8});

// Arg: stages per group.
void BM_WorkerPoolStages(benchmark::State& state) {
    const auto stages = static_cast<int32_t>(state.range(0));
    hl::WorkerPool pool(1);
    std::atomic<int32_t> ran{0};
    for (auto _ : state) {
        hl::WorkerPool::Stages group(pool);
        for (int32_t s = 0; s < stages; ++s) {
            group.start([&] { ran.fetch_add(1, std::memory_order_relaxed); });
        }
        group.wait();
    }
    benchmark::DoNotOptimize(ran.load());
}
BENCHMARK(BM_WorkerPoolStages)->Arg(3)->Arg(9);

} // namespace
