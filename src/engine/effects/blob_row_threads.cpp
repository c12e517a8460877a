#include "engine/effects/blob_row_threads.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/hardware_threads.h"

namespace velmar::gamedev::engine::playback {

namespace {

constexpr int max_row_threads = 8;

// Share k of n: rows k, k + n, ...
void run_share(const std::function<void(int)>& row, int k, int n, int rows) {
    for (int y = k; y < rows; y += n) row(y);
}

// Threads kept for the shares of a picture's rows after the caller's own (share 0). Threads
// started and joined for each picture cost more than a small picture's rows: every start maps
// and clears a kernel stack, every end flushes the address caches of each core the process runs
// on, and the later threads of eight began milliseconds after the first. Kept, they sleep on a
// counter between pictures. One caller at a time.
class row_crew {
public:
    row_crew() = default;
    ~row_crew() {
        stopping_ = true;
        generation_.fetch_add(1, std::memory_order_release);
        generation_.notify_all();
        for (int k = 0; k < started_; ++k) threads_[k].join();
    }
    row_crew(const row_crew&) = delete;
    row_crew& operator=(const row_crew&) = delete;

    // row(y) for y in [0, rows) in n interleaved shares: share 0 and those of threads that could
    // not start on the caller, the others on the crew. Returns once every row is done and no
    // crew thread reads this call's values any more.
    void run(int rows, int n, const std::function<void(int)>& row) {
        grow(n - 1);
        const int helpers = std::min(n - 1, started_);
        if (helpers > 0) {
            row_ = &row;
            rows_ = rows;
            n_ = n;
            helpers_ = helpers;
            // Every kept thread wakes and answers, those without a share at once.
            pending_.store(started_, std::memory_order_relaxed);
            generation_.fetch_add(1, std::memory_order_release);
            generation_.notify_all();
        }
        run_share(row, 0, n, rows);
        for (int k = helpers + 1; k < n; ++k) run_share(row, k, n, rows);
        if (helpers == 0) return;
        for (int left = pending_.load(std::memory_order_acquire); left != 0;
             left = pending_.load(std::memory_order_acquire)) {
            pending_.wait(left, std::memory_order_acquire);
        }
    }

private:
    // Starts kept threads up to `count`; stops at the first that cannot start.
    void grow(int count) {
        count = std::min(count, max_row_threads - 1);
        const std::uint32_t now = generation_.load(std::memory_order_relaxed);
        while (started_ < count) {
            const int k = started_ + 1;
            try {
                threads_[started_] = std::thread([this, k, now] { serve(k, now); });
            } catch (...) {
                return;
            }
            ++started_;
        }
    }

    // Thread k (1..) from generation `seen` on: one answer each new generation.
    void serve(int k, std::uint32_t seen) {
        for (;;) {
            generation_.wait(seen, std::memory_order_acquire);
            seen = generation_.load(std::memory_order_acquire);
            if (stopping_) return;
            if (k <= helpers_) run_share(*row_, k, n_, rows_);
            if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) pending_.notify_one();
        }
    }

    // Written by the caller before it raises the generation, read by the crew after.
    const std::function<void(int)>* row_ = nullptr;
    int rows_ = 0;
    int n_ = 1;
    int helpers_ = 0;
    bool stopping_ = false;
    std::atomic<std::uint32_t> generation_{0};
    std::atomic<int> pending_{0};
    std::thread threads_[max_row_threads - 1];
    int started_ = 0;
};

// The crews, one for each picture drawn at the same time (two blob pictures of a frame may be);
// a crew is taken for a call and given back after it.
class row_crews {
public:
    row_crew* take() {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!free_.empty()) {
            row_crew* crew = free_.back();
            free_.pop_back();
            return crew;
        }
        try {
            all_.push_back(std::make_unique<row_crew>());
            // Room for every crew to come back without an allocation.
            free_.reserve(all_.size());
        } catch (...) {
            return nullptr;
        }
        return all_.back().get();
    }
    void give_back(row_crew* crew) {
        const std::lock_guard<std::mutex> lock(mutex_);
        free_.push_back(crew);
    }

private:
    std::mutex mutex_;
    std::vector<std::unique_ptr<row_crew>> all_;
    std::vector<row_crew*> free_;
};

row_crews& crews() {
    static row_crews kept;
    return kept;
}

}  // namespace

bool blob_rows_start_threads(int rows) { return rows >= 128 && core::hardware_thread_count() >= 2; }

void run_blob_rows(int rows, const std::function<void(int)>& row) {
    if (rows <= 0) return;
    if (!blob_rows_start_threads(rows)) {
        for (int y = 0; y < rows; ++y) row(y);
        return;
    }
    const int n = std::min(core::hardware_thread_count(), max_row_threads);
    row_crew* crew = crews().take();
    if (crew == nullptr) {
        for (int y = 0; y < rows; ++y) row(y);
        return;
    }
    crew->run(rows, n, row);
    crews().give_back(crew);
}

}  // namespace velmar::gamedev::engine::playback
