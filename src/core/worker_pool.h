#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace velmar::gamedev::core {

struct parallel_for_stats {
    int items = 0;
    int caller_items = 0;
    int worker_items = 0;
    double elapsed_ms = 0.0;
};

// Persistent threads plus the calling thread running one indexed job at a
// time. Callers say how many pool threads they want (ensure_threads) right
// before each job; the pool keeps its threads and lets only that many take
// part, so alternating wishes never restart threads.
class worker_pool {
public:
    static constexpr int max_threads = 64;

    worker_pool();
    ~worker_pool();
    worker_pool(const worker_pool&) = delete;
    worker_pool& operator=(const worker_pool&) = delete;

    // This thread's override pool when set, else the process-wide pool.
    static worker_pool& instance();
    // Redirects instance() on the calling thread; null restores the default.
    static void set_override_pool(worker_pool* pool);

    // Wants n pool threads (clamped to 0..64) for the following jobs. Does
    // nothing from inside a job of this pool.
    void ensure_threads(int n);
    // Caps every later wish of ensure_threads at n (clamped to 0..64), so a
    // private pool never grows past the share it was given.
    void set_thread_limit(int n);
    // Number of pool threads taking part in the next job.
    int thread_count() const;
    // Number of threads running (kept when fewer are wanted).
    int started_thread_count() const;

    // Calls fn(i) once for every i in [0, count) on the pool threads and the
    // calling thread; returns when all have run and no pool thread is inside
    // the job. The caller claims items from the start and waits only for the
    // pool threads that joined: at most count - 1 take part, and one that
    // wakes after every item was claimed stays out. Nested calls from inside
    // a job of this pool run serially on the calling thread in ascending
    // order. fn must not throw. The pool threads call fn itself, never a
    // copy, so a job allocates nothing.
    void parallel_for(int count, const std::function<void(int)>& fn, parallel_for_stats* stats = nullptr);

    // A job of low rank: returns at once, and the pool threads that the current wish lets take
    // part run its items, one at a time, whenever no parallel_for job has a place for them. A
    // parallel_for meanwhile waits for none of them: a thread busy with a background item joins
    // it when that item ends, if the job still has work. finish_background runs the items left on
    // the calling thread (the pool threads keep taking them too) and returns when every item has
    // run. One background job at a time: false, and nothing started, while another runs. The
    // thread that started it finishes it, outside any job of this pool; fn must not throw and
    // must stay alive until finish_background returns.
    bool start_background(int count, const std::function<void(int)>& fn);
    void finish_background(parallel_for_stats* stats = nullptr);
    // Whether a background job was started and not yet finished.
    bool background_running() const { return background_started.load(std::memory_order_acquire); }

    // Stops and joins every thread; ensure_threads may start new ones. Not
    // to be called while a job runs.
    void stop_threads();

private:
    void worker_loop(std::uint32_t seen, int index);
    void wait_for_joined();
    // Runs background items while no newer job than `seen` is published; whether any ran.
    bool run_background(std::uint32_t seen, int index);
    bool background_waiting() const;
    void leave_background();

    std::mutex dispatch_mutex;  // one job at a time; guards `threads` and wanted_threads
    mutable std::mutex state_mutex;
    std::vector<std::thread> threads;
    int wanted_threads = 0;  // how many of `threads` join the next job
    int thread_limit = max_threads;
    std::uint32_t generation = 0;  // of the last published job or stop
    std::atomic<bool> stopping{false};

    // The published job, written before `gate` opens and kept until every joined thread left.
    const std::function<void(int)>* job = nullptr;
    int item_count = 0;
    // Pool threads inside the job, the places still free for it, whether it is open, and whether
    // the caller sleeps until the last one leaves. Joining and leaving never take a lock.
    alignas(64) std::atomic<std::uint32_t> gate{0};
    std::atomic<int> worker_items{0};
    // Pool threads sleep on the generation; the caller wakes at most as many as the job has places.
    alignas(64) std::atomic<std::uint32_t> published{0};
    std::atomic<int> sleepers{0};
    alignas(64) std::atomic<int> next_index{0};

    // The background job: open while its items may be taken; `background_inside` counts the pool
    // threads between a look at it and the end of their item. Started/finished on one thread.
    const std::function<void(int)>* background_job = nullptr;
    std::atomic<int> background_count{0};
    std::atomic<int> background_takers{0};  // pool threads with a smaller index take part
    std::atomic<int> background_worker_items{0};
    std::chrono::steady_clock::time_point background_start{};
    int background_caller_items = 0;
    std::atomic<bool> background_started{false};
    alignas(64) std::atomic<bool> background_open{false};
    alignas(64) std::atomic<int> background_next{0};
    alignas(64) std::atomic<std::uint32_t> background_inside{0};
    std::atomic<bool> background_finisher_waits{false};

    static thread_local worker_pool* current_pool;
    static thread_local worker_pool* override_pool;
};

}  // namespace velmar::gamedev::core
