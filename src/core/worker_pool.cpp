#include "core/worker_pool.h"

#include <algorithm>
#include <chrono>

namespace velmar::gamedev::core {

thread_local worker_pool* worker_pool::current_pool = nullptr;
thread_local worker_pool* worker_pool::override_pool = nullptr;

namespace {

// Marks the thread as running a job of `pool`; restores the previous value
// also when the job ends by an exception.
class current_pool_scope {
public:
    current_pool_scope(worker_pool*& slot, worker_pool* pool) : slot(slot), previous(slot) { slot = pool; }
    ~current_pool_scope() { slot = previous; }
    current_pool_scope(const current_pool_scope&) = delete;
    current_pool_scope& operator=(const current_pool_scope&) = delete;

private:
    worker_pool*& slot;
    worker_pool* previous;
};

double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

worker_pool::worker_pool() = default;

worker_pool::~worker_pool() {
    stop_threads();
    job = nullptr;
    threads.clear();
}

worker_pool& worker_pool::instance() {
    if (override_pool) return *override_pool;
    static worker_pool process_pool;
    return process_pool;
}

void worker_pool::set_override_pool(worker_pool* pool) { override_pool = pool; }

void worker_pool::ensure_threads(int n) {
    if (current_pool == this) return;
    std::lock_guard<std::mutex> dispatch(dispatch_mutex);
    std::unique_lock<std::mutex> state(state_mutex);
    n = std::clamp(n, 0, thread_limit);
    // Threads are kept: a smaller wish only limits who joins the next jobs.
    wanted_threads = n;
    while (static_cast<int>(threads.size()) < n) {
        const int slot = static_cast<int>(threads.size());
        try {
            threads.emplace_back([this, slot] { worker_loop(slot); });
        } catch (...) {
            // Threads started before the failure keep running and take part.
            wanted_threads = static_cast<int>(threads.size());
            throw;
        }
    }
}

void worker_pool::set_thread_limit(int n) {
    std::lock_guard<std::mutex> state(state_mutex);
    thread_limit = std::clamp(n, 0, max_threads);
}

int worker_pool::thread_count() const {
    std::lock_guard<std::mutex> state(state_mutex);
    return wanted_threads;
}

int worker_pool::started_thread_count() const {
    std::lock_guard<std::mutex> state(state_mutex);
    return static_cast<int>(threads.size());
}

void worker_pool::parallel_for(int count, const std::function<void(int)>& fn, parallel_for_stats* stats) {
    const auto start = std::chrono::steady_clock::now();
    if (count <= 0) {
        if (stats) *stats = {};
        return;
    }
    auto run_serial = [&] {
        for (int i = 0; i < count; ++i) {
            current_pool_scope scope(current_pool, this);
            fn(i);
        }
        if (stats) *stats = {count, count, 0, ms_since(start)};
    };
    // Nested call from a job of this pool: inline, ascending, never waiting.
    if (current_pool == this) {
        run_serial();
        return;
    }

    std::lock_guard<std::mutex> dispatch(dispatch_mutex);
    int participants;
    {
        std::lock_guard<std::mutex> state(state_mutex);
        // The caller runs items too, so more than count - 1 pool threads would find nothing.
        participants = std::min({wanted_threads, static_cast<int>(threads.size()), count - 1});
        if (participants > 0) {
            job = &fn;
            next_index.store(0);
            item_count = count;
            joined = 0;
            job_threads = participants;
            caller_items.store(0);
            worker_items.store(0);
            // Wraps instead of overflowing in a process that runs for days.
            generation = static_cast<int>(static_cast<unsigned>(generation) + 1u);
            active = true;
        }
    }
    if (participants == 0) {
        run_serial();
        return;
    }
    work_ready.notify_all();

    // The caller starts at once: on a busy machine a pool thread may wait milliseconds for a core.
    for (int i = next_index.fetch_add(1); i < count; i = next_index.fetch_add(1)) {
        caller_items.fetch_add(1);
        current_pool_scope scope(current_pool, this);
        fn(i);
    }

    // Every index is claimed. Threads that have not joined yet never will (the job is closed);
    // only those still running an item are waited for.
    std::unique_lock<std::mutex> state(state_mutex);
    active = false;
    work_done.wait(state, [this] { return joined == 0; });
    if (stats) *stats = {item_count, caller_items.load(), worker_items.load(), ms_since(start)};
    job = nullptr;
}

void worker_pool::worker_loop(int slot) {
    int seen = 0;
    std::unique_lock<std::mutex> state(state_mutex);
    for (;;) {
        work_ready.wait(state, [&] { return stopping || (active && generation != seen && slot < job_threads); });
        if (stopping) return;
        seen = generation;
        ++joined;
        state.unlock();

        // `job` and `item_count` stay as they are until the last joined thread has left.
        for (int i = next_index.fetch_add(1); i < item_count; i = next_index.fetch_add(1)) {
            worker_items.fetch_add(1);
            current_pool_scope scope(current_pool, this);
            (*job)(i);
        }

        state.lock();
        if (--joined == 0 && !active) work_done.notify_one();
    }
}

void worker_pool::stop_threads() {
    {
        std::lock_guard<std::mutex> state(state_mutex);
        stopping = true;
        active = false;
        job = nullptr;
        next_index.store(0);
        item_count = 0;
        caller_items.store(0);
        worker_items.store(0);
    }
    work_ready.notify_all();
    for (std::thread& t : threads) t.join();  // joining itself throws resource_deadlock_would_occur
    threads.clear();
    std::lock_guard<std::mutex> state(state_mutex);
    stopping = false;
    joined = 0;
    wanted_threads = 0;
    job_threads = 0;
}

}  // namespace velmar::gamedev::core
