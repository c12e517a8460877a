// Overhead of one parallel_for with an empty body, per item count and pool size.
#include <benchmark/benchmark.h>

#include "core/worker_pool.h"

using velmar::gamedev::core::worker_pool;

static void BM_ParallelForEmpty(benchmark::State& state) {
    const int items = static_cast<int>(state.range(0));
    worker_pool pool;
    pool.ensure_threads(static_cast<int>(state.range(1)));
    for (auto _ : state) pool.parallel_for(items, [](int i) { benchmark::DoNotOptimize(i); });
    state.SetItemsProcessed(state.iterations() * items);
}
BENCHMARK(BM_ParallelForEmpty)
    ->ArgsProduct({{1, 4, 16, 64, 256, 1024, 4096}, {0, 1, 3, 7}})
    ->ArgNames({"items", "threads"})
    ->UseRealTime();

// Alternating wishes: the pool keeps its threads, so this costs no restarts.
static void BM_ParallelForAlternatingThreadCounts(benchmark::State& state) {
    worker_pool pool;
    int round = 0;
    for (auto _ : state) {
        pool.ensure_threads(++round % 2 == 0 ? 7 : 3);
        pool.parallel_for(64, [](int i) { benchmark::DoNotOptimize(i); });
    }
}
BENCHMARK(BM_ParallelForAlternatingThreadCounts)->UseRealTime();
