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

// Threads kept for a picture's rows besides its caller. Threads started and joined for each
// picture cost more than a small picture's rows: every start maps and clears a kernel stack, every
// end flushes the address caches of each core the process runs on, and the later threads of eight
// began milliseconds after the first. Kept, they sleep on a counter between pictures. Rows are
// taken one at a time from a shared counter by the caller and every thread that joins while rows
// are left, so a thread that wakes late (its core busy) holds up nothing: the caller stops taking
// in threads once the rows are gone and waits only for those that joined. One caller at a time.
class row_crew {
public:
    row_crew() = default;
    ~row_crew() {
        stopping_.store(true, std::memory_order_relaxed);
        generation_.fetch_add(1, std::memory_order_release);
        generation_.notify_all();
        for (int k = 0; k < started_; ++k) threads_[k].join();
    }
    row_crew(const row_crew&) = delete;
    row_crew& operator=(const row_crew&) = delete;

    // row(y) for y in [0, rows), each once, on the caller and up to n - 1 kept threads. Returns
    // once every row is done and no crew thread reads this call's values any more.
    void run(int rows, int n, const std::function<void(int)>& row) {
        grow(n - 1);
        const int helpers = std::min(n - 1, started_);
        if (helpers > 0) {
            row_ = &row;
            rows_ = rows;
            helpers_ = helpers;
            next_.store(0, std::memory_order_relaxed);
            state_.store(open, std::memory_order_release);
            generation_.fetch_add(1, std::memory_order_release);
            generation_.notify_all();
        }
        take_rows(row, rows, next_);
        if (helpers == 0) return;
        // No thread joins from here on; those that did finish their rows.
        state_.fetch_and(~open, std::memory_order_acq_rel);
        for (std::uint32_t left = state_.load(std::memory_order_acquire); left != 0;
             left = state_.load(std::memory_order_acquire)) {
            state_.wait(left, std::memory_order_acquire);
        }
    }

private:
    // The job's state: `open` while threads may join, plus the threads joined and not done.
    static constexpr std::uint32_t open = 0x80000000u;

    static void take_rows(const std::function<void(int)>& row, int rows, std::atomic<int>& next) {
        for (int y = next.fetch_add(1, std::memory_order_relaxed); y < rows; y = next.fetch_add(1, std::memory_order_relaxed)) {
            row(y);
        }
    }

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

    // Thread k (1..) from generation `seen` on: joins each job that is still open when it wakes.
    void serve(int k, std::uint32_t seen) {
        for (;;) {
            generation_.wait(seen, std::memory_order_acquire);
            seen = generation_.load(std::memory_order_acquire);
            if (stopping_.load(std::memory_order_relaxed)) return;
            std::uint32_t s = state_.load(std::memory_order_relaxed);
            bool joined = false;
            while ((s & open) != 0 && !joined) {
                joined = state_.compare_exchange_weak(s, s + 1, std::memory_order_acquire, std::memory_order_relaxed);
            }
            if (!joined) continue;
            if (k <= helpers_) take_rows(*row_, rows_, next_);
            // The last thread done after the caller closed the job wakes it.
            if (state_.fetch_sub(1, std::memory_order_acq_rel) == 1) state_.notify_one();
        }
    }

    // Written by the caller before it opens a job, read by the threads that join it.
    const std::function<void(int)>* row_ = nullptr;
    int rows_ = 0;
    int helpers_ = 0;
    std::atomic<int> next_{0};
    std::atomic<std::uint32_t> state_{0};
    std::atomic<bool> stopping_{false};
    std::atomic<std::uint32_t> generation_{0};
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
