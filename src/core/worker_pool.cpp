#include "core/worker_pool.h"

#include <algorithm>
#include <chrono>

#if defined(__linux__)
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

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

// The gate word: threads inside, free places, then the flags.
constexpr std::uint32_t inside_mask = 0xffu;
constexpr std::uint32_t place = 1u << 8;
constexpr std::uint32_t places_mask = 0xffu << 8;
constexpr std::uint32_t gate_open = 1u << 16;
constexpr std::uint32_t caller_waiting = 1u << 17;

// Sleeps while `word` holds `expected`; may return early.
void wait_while(std::atomic<std::uint32_t>& word, std::uint32_t expected) {
#if defined(__linux__)
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
#else
    word.wait(expected, std::memory_order_acquire);
#endif
}

// One call for all: on a virtual machine each wake system call costs the caller about as much as
// the thread's start, so several threads are woken by one.
void wake(std::atomic<std::uint32_t>& word, int n) {
#if defined(__linux__)
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, n, nullptr, nullptr, 0);
#else
    if (n == 1) {
        word.notify_one();
    } else {
        word.notify_all();
    }
#endif
}

// How long a thread that finished its part looks for more before it sleeps: a frame hands the
// pool a job every few hundred microseconds, and on a virtual machine a sleeping thread costs its
// waker a system call and starts 20-50 us after it. Spinning this long cost about 8% more
// processor time and gave frames 5-10% sooner.
constexpr std::chrono::microseconds spin_before_sleep{100};

inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Spins until done() holds or spin_before_sleep has passed; whether done() held.
template <typename Done>
bool spin_until(const Done& done) {
    const auto end = std::chrono::steady_clock::now() + spin_before_sleep;
    for (;;) {
        for (int i = 0; i < 32; ++i) {
            if (done()) return true;
            cpu_relax();
        }
        if (std::chrono::steady_clock::now() >= end) return done();
    }
}

double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

worker_pool::worker_pool() = default;

worker_pool::~worker_pool() {
    if (background_running()) finish_background();
    stop_threads();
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
    std::lock_guard<std::mutex> state(state_mutex);
    n = std::clamp(n, 0, thread_limit);
    // Threads are kept: a smaller wish only limits who joins the next jobs.
    wanted_threads = n;
    while (static_cast<int>(threads.size()) < n) {
        const std::uint32_t seen = generation;
        const int index = static_cast<int>(threads.size());
        try {
            threads.emplace_back([this, seen, index] { worker_loop(seen, index); });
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
    // The caller runs items too, so more than count - 1 pool threads would find nothing.
    const int participants = std::min({wanted_threads, static_cast<int>(threads.size()), count - 1});
    if (participants <= 0) {
        run_serial();
        return;
    }
    job = &fn;
    item_count = count;
    next_index.store(0, std::memory_order_relaxed);
    worker_items.store(0, std::memory_order_relaxed);
    gate.store(gate_open | static_cast<std::uint32_t>(participants) * place, std::memory_order_release);
    // Any `participants` threads may take the places; a thread still on its way from an earlier
    // wake takes one like a woken one. Sleepers are counted after the generation is out, and a
    // thread counts itself before its last look, so one of the two always sees the other.
    generation = (generation + 1) & 0x7fffffffu;
    published.store(generation, std::memory_order_seq_cst);
    const int asleep = sleepers.load(std::memory_order_seq_cst);
    if (asleep > 0) wake(published, std::min(asleep, participants));

    // The caller starts at once: on a busy machine a pool thread may wait milliseconds for a core.
    int on_caller = 0;
    {
        current_pool_scope scope(current_pool, this);
        for (int i = next_index.fetch_add(1, std::memory_order_relaxed); i < count;
             i = next_index.fetch_add(1, std::memory_order_relaxed)) {
            ++on_caller;
            fn(i);
        }
    }

    // Every index is claimed. Threads that have not joined yet never will (the gate is closed);
    // only those still running an item are waited for.
    wait_for_joined();
    if (stats) *stats = {count, on_caller, worker_items.load(std::memory_order_relaxed), ms_since(start)};
    job = nullptr;
}

void worker_pool::wait_for_joined() {
    std::uint32_t g = gate.fetch_and(~gate_open, std::memory_order_acq_rel) & ~gate_open;
    // The last items usually end within microseconds: waiting for them awake spares the wake.
    if ((g & inside_mask) != 0 && spin_until([this] { return (gate.load(std::memory_order_acquire) & inside_mask) == 0; })) {
        return;
    }
    g = gate.load(std::memory_order_acquire);
    while ((g & inside_mask) != 0) {
        if (!(g & caller_waiting)) {
            if (!gate.compare_exchange_weak(g, g | caller_waiting, std::memory_order_acquire)) continue;
            g |= caller_waiting;
        }
        wait_while(gate, g);
        g = gate.load(std::memory_order_acquire);
    }
}

void worker_pool::worker_loop(std::uint32_t seen, int index) {
    for (;;) {
        const std::uint32_t p = published.load(std::memory_order_acquire);
        if (p == seen) {
            if (run_background(seen, index)) continue;
            // Not counted as a sleeper while spinning: a job published meanwhile wakes no one. A
            // background job started while it sleeps publishes a generation of its own.
            if (spin_until([this, seen, index] {
                    return published.load(std::memory_order_acquire) != seen ||
                           (index < background_takers.load(std::memory_order_relaxed) && background_waiting());
                })) {
                continue;
            }
            sleepers.fetch_add(1, std::memory_order_seq_cst);
            if (published.load(std::memory_order_seq_cst) == seen) wait_while(published, seen);
            sleepers.fetch_sub(1, std::memory_order_relaxed);
            continue;
        }
        seen = p;
        if (stopping.load(std::memory_order_acquire)) return;

        // Take a free place while the job is open; a full or closed job is left to the others.
        std::uint32_t g = gate.load(std::memory_order_relaxed);
        bool joined = false;
        while ((g & gate_open) && (g & places_mask)) {
            if (gate.compare_exchange_weak(g, g - place + 1, std::memory_order_acquire, std::memory_order_relaxed)) {
                joined = true;
                break;
            }
        }
        if (!joined) continue;

        // `job` and `item_count` stay as they are until the last joined thread has left.
        int ran = 0;
        {
            current_pool_scope scope(current_pool, this);
            for (int i = next_index.fetch_add(1, std::memory_order_relaxed); i < item_count;
                 i = next_index.fetch_add(1, std::memory_order_relaxed)) {
                ++ran;
                (*job)(i);
            }
        }
        if (ran) worker_items.fetch_add(ran, std::memory_order_relaxed);
        g = gate.fetch_sub(1, std::memory_order_acq_rel);
        if ((g & inside_mask) == 1 && (g & caller_waiting)) wake(gate, 1);
    }
}

bool worker_pool::background_waiting() const {
    return background_open.load(std::memory_order_acquire) &&
           background_next.load(std::memory_order_relaxed) < background_count.load(std::memory_order_relaxed);
}

void worker_pool::leave_background() {
    if (background_inside.fetch_sub(1, std::memory_order_seq_cst) == 1 &&
        background_finisher_waits.load(std::memory_order_seq_cst)) {
        wake(background_inside, 1);
    }
}

bool worker_pool::run_background(std::uint32_t seen, int index) {
    bool ran = false;
    // One item at a time, and a published job first: a frame's own jobs never wait for more than
    // the items under way.
    while (published.load(std::memory_order_acquire) == seen && index < background_takers.load(std::memory_order_relaxed) &&
           background_waiting()) {
        // Counted inside before the last look, so a finisher that closed the job waits for this
        // thread or this thread sees it closed.
        background_inside.fetch_add(1, std::memory_order_seq_cst);
        if (!background_open.load(std::memory_order_seq_cst)) {
            leave_background();
            break;
        }
        const int i = background_next.fetch_add(1, std::memory_order_relaxed);
        if (i >= background_count.load(std::memory_order_relaxed)) {
            leave_background();
            break;
        }
        {
            current_pool_scope scope(current_pool, this);
            (*background_job)(i);
        }
        // Counted before leaving: the finisher reads the count once every thread has left.
        background_worker_items.fetch_add(1, std::memory_order_relaxed);
        ran = true;
        leave_background();
    }
    return ran;
}

bool worker_pool::start_background(int count, const std::function<void(int)>& fn) {
    bool idle = false;
    if (!background_started.compare_exchange_strong(idle, true, std::memory_order_acq_rel)) return false;
    background_start = std::chrono::steady_clock::now();
    background_caller_items = 0;
    background_worker_items.store(0, std::memory_order_relaxed);
    if (count <= 0) return true;
    std::lock_guard<std::mutex> dispatch(dispatch_mutex);
    int takers = 0;
    {
        std::lock_guard<std::mutex> state(state_mutex);
        takers = std::min(wanted_threads, static_cast<int>(threads.size()));
    }
    background_job = &fn;
    background_count.store(count, std::memory_order_relaxed);
    background_next.store(0, std::memory_order_relaxed);
    background_takers.store(takers, std::memory_order_relaxed);
    background_open.store(true, std::memory_order_seq_cst);
    if (takers <= 0) return true;
    // Sleeping threads wake on a new generation; with the gate closed they find no job to join
    // and turn to the background items.
    generation = (generation + 1) & 0x7fffffffu;
    published.store(generation, std::memory_order_seq_cst);
    const int asleep = sleepers.load(std::memory_order_seq_cst);
    if (asleep > 0) wake(published, std::min(asleep, takers));
    return true;
}

void worker_pool::finish_background(parallel_for_stats* stats) {
    if (!background_started.load(std::memory_order_acquire)) {
        if (stats) *stats = {};
        return;
    }
    const int count = background_count.load(std::memory_order_relaxed);
    if (background_open.load(std::memory_order_relaxed)) {
        {
            current_pool_scope scope(current_pool, this);
            for (int i = background_next.fetch_add(1, std::memory_order_relaxed); i < count;
                 i = background_next.fetch_add(1, std::memory_order_relaxed)) {
                ++background_caller_items;
                (*background_job)(i);
            }
        }
        background_open.store(false, std::memory_order_seq_cst);
        if (!spin_until([this] { return background_inside.load(std::memory_order_acquire) == 0; })) {
            background_finisher_waits.store(true, std::memory_order_seq_cst);
            for (std::uint32_t in = background_inside.load(std::memory_order_seq_cst); in != 0;
                 in = background_inside.load(std::memory_order_seq_cst)) {
                wait_while(background_inside, in);
            }
            background_finisher_waits.store(false, std::memory_order_relaxed);
        }
    }
    background_job = nullptr;
    background_count.store(0, std::memory_order_relaxed);
    background_started.store(false, std::memory_order_release);
    const int on_workers = background_worker_items.load(std::memory_order_relaxed);
    if (stats) *stats = {count, background_caller_items, on_workers, ms_since(background_start)};
}

void worker_pool::stop_threads() {
    if (background_running()) finish_background();
    std::lock_guard<std::mutex> dispatch(dispatch_mutex);
    stopping.store(true, std::memory_order_release);
    generation = (generation + 1) & 0x7fffffffu;
    published.store(generation, std::memory_order_seq_cst);
    wake(published, max_threads);
    for (std::thread& t : threads) t.join();  // joining itself throws resource_deadlock_would_occur
    std::lock_guard<std::mutex> state(state_mutex);
    threads.clear();
    stopping.store(false, std::memory_order_relaxed);
    wanted_threads = 0;
}

}  // namespace velmar::gamedev::core
