// Overhead of parallel_for: an empty body per item count and pool size, and a short job's round trip.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

#include "core/worker_pool.h"

using velmar::gamedev::core::parallel_for_stats;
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

namespace {

using bench_clock = std::chrono::steady_clock;

void burn_for(bench_clock::duration d) {
    const auto until = bench_clock::now() + d;
    while (bench_clock::now() < until) {
    }
}

}  // namespace

// A short job's round trip on the caller and 7 pool threads: 32 items of about 2 us each, issued
// either back to back or after 50 us of serial work on the caller (as between the jobs of a
// frame, when the pool threads have gone to sleep). Only the job is timed. wake_first_us and
// wake_last_us are when the first and the last pool thread that took part ran its first item,
// caller_start_us when the caller ran its first (each over the rounds where they ran any).
static void BM_ParallelForRoundTrip(benchmark::State& state) {
    const int items = 32;
    const auto work = std::chrono::microseconds(2);
    const auto gap = std::chrono::microseconds(state.range(0));
    worker_pool pool;
    pool.ensure_threads(7);
    std::atomic<std::int64_t> first_ns{0}, last_ns{0};
    std::atomic<int> round{0};
    bench_clock::time_point issued;
    const std::thread::id caller = std::this_thread::get_id();
    std::int64_t caller_ns = -1;
    const std::function<void(int)> job = [&](int) {
        thread_local int seen_round = -1;
        if (caller_ns < 0 && std::this_thread::get_id() == caller)
            caller_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(bench_clock::now() - issued).count();
        if (std::this_thread::get_id() != caller && seen_round != round.load(std::memory_order_relaxed)) {
            seen_round = round.load(std::memory_order_relaxed);
            const std::int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(bench_clock::now() - issued).count();
            std::int64_t seen = first_ns.load();
            while ((seen == 0 || ns < seen) && !first_ns.compare_exchange_weak(seen, ns)) {
            }
            seen = last_ns.load();
            while (ns > seen && !last_ns.compare_exchange_weak(seen, ns)) {
            }
        }
        burn_for(work);
    };
    double first_sum = 0.0, last_sum = 0.0, caller_sum = 0.0;
    std::int64_t pool_items = 0, joined_rounds = 0, caller_rounds = 0;
    for (auto _ : state) {
        burn_for(gap);
        first_ns = 0;
        last_ns = 0;
        round.fetch_add(1);
        caller_ns = -1;
        parallel_for_stats stats;
        issued = bench_clock::now();
        pool.parallel_for(items, job, &stats);
        state.SetIterationTime(std::chrono::duration<double>(bench_clock::now() - issued).count());
        pool_items += stats.worker_items;
        if (caller_ns >= 0) {
            ++caller_rounds;
            caller_sum += static_cast<double>(caller_ns) * 1e-3;
        }
        if (first_ns.load() > 0) {
            ++joined_rounds;
            first_sum += static_cast<double>(first_ns.load()) * 1e-3;
            last_sum += static_cast<double>(last_ns.load()) * 1e-3;
        }
    }
    const double rounds = static_cast<double>(std::max<std::int64_t>(joined_rounds, 1));
    state.counters["wake_first_us"] = first_sum / rounds;
    state.counters["wake_last_us"] = last_sum / rounds;
    state.counters["caller_start_us"] = caller_sum / static_cast<double>(std::max<std::int64_t>(caller_rounds, 1));
    state.counters["pool_share"] =
        static_cast<double>(pool_items) / static_cast<double>(std::max<std::int64_t>(state.iterations() * items, 1));
}
BENCHMARK(BM_ParallelForRoundTrip)->Arg(0)->Arg(50)->ArgNames({"gap_us"})->UseManualTime();
