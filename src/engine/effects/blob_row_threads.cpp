#include "engine/effects/blob_row_threads.h"

#include <algorithm>
#include <cstddef>
#include <thread>

#if defined(__linux__)
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "core/hardware_threads.h"

namespace velmar::gamedev::engine::playback {

namespace {

constexpr int max_row_threads = 8;

// Thread k of n's rows: k, k + n, ...
struct row_share {
    const std::function<void(int)>* row;
    int k;
    int n;
    int rows;
};

void run_share(const row_share& share) {
    for (int y = share.k; y < share.rows; y += share.n) (*share.row)(y);
}

#if defined(__linux__)
// The row threads' stacks, kept by the thread that starts them from one picture to the next. A
// stack the system makes for a new thread is mapped afresh and its pages faulted in, and at the
// thread's end its pages are given back (each time flushing the address caches of every core the
// process runs on): sixteen threads a frame of new times. Each stack has an inaccessible page
// below it, so an overflow faults rather than writing over other memory.
class row_thread_stacks {
public:
    static constexpr std::size_t stack_bytes = std::size_t{1} << 20;

    row_thread_stacks() = default;
    ~row_thread_stacks() {
        for (void* mapping : mappings_) {
            if (mapping != nullptr) ::munmap(mapping, stack_bytes + guard_bytes());
        }
    }
    row_thread_stacks(const row_thread_stacks&) = delete;
    row_thread_stacks& operator=(const row_thread_stacks&) = delete;

    // The low end of thread k's stack (stack_bytes), or null when it cannot be mapped.
    void* stack(int k) {
        void*& mapping = mappings_[k];
        if (mapping == nullptr) {
            void* p = ::mmap(nullptr, stack_bytes + guard_bytes(), PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
            if (p == MAP_FAILED) return nullptr;
            if (::mprotect(p, guard_bytes(), PROT_NONE) != 0) {
                ::munmap(p, stack_bytes + guard_bytes());
                return nullptr;
            }
            mapping = p;
        }
        return static_cast<char*>(mapping) + guard_bytes();
    }

private:
    static std::size_t guard_bytes() {
        const long page = ::sysconf(_SC_PAGESIZE);
        return page > 0 ? static_cast<std::size_t>(page) : 4096u;
    }

    void* mappings_[max_row_threads] = {};
};

void* row_thread_main(void* share) {
    run_share(*static_cast<const row_share*>(share));
    return nullptr;
}

// Starts a thread running `share` on a kept stack; false when it cannot be started.
bool start_row_thread(pthread_t& thread, row_share& share, void* stack) {
    if (stack == nullptr) return false;
    pthread_attr_t attr;
    if (::pthread_attr_init(&attr) != 0) return false;
    const bool started = ::pthread_attr_setstack(&attr, stack, row_thread_stacks::stack_bytes) == 0 &&
                         ::pthread_create(&thread, &attr, row_thread_main, &share) == 0;
    ::pthread_attr_destroy(&attr);
    return started;
}
#endif

}  // namespace

bool blob_rows_start_threads(int rows) { return rows >= 128 && core::hardware_thread_count() >= 2; }

void run_blob_rows(int rows, const std::function<void(int)>& row) {
    if (rows <= 0) return;
    if (!blob_rows_start_threads(rows)) {
        for (int y = 0; y < rows; ++y) row(y);
        return;
    }
    const int n = std::min(core::hardware_thread_count(), max_row_threads);
    row_share shares[max_row_threads];
    bool started[max_row_threads] = {};
#if defined(__linux__)
    thread_local row_thread_stacks stacks;
    pthread_t workers[max_row_threads];
    for (int k = 0; k < n; ++k) {
        shares[k] = {&row, k, n, rows};
        started[k] = start_row_thread(workers[k], shares[k], stacks.stack(k));
    }
#else
    std::thread workers[max_row_threads];
    for (int k = 0; k < n; ++k) {
        shares[k] = {&row, k, n, rows};
        try {
            workers[k] = std::thread([share = &shares[k]] { run_share(*share); });
            started[k] = true;
        } catch (...) {
            started[k] = false;
        }
    }
#endif
    // Rows of threads that did not start: the caller draws them itself.
    for (int k = 0; k < n; ++k) {
        if (!started[k]) run_share(shares[k]);
    }
    for (int k = 0; k < n; ++k) {
        if (!started[k]) continue;
#if defined(__linux__)
        ::pthread_join(workers[k], nullptr);
#else
        try {
            workers[k].join();
        } catch (...) {
        }
#endif
    }
}

}  // namespace velmar::gamedev::engine::playback
