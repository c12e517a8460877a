#pragma once

#include <cstdint>

#include "core/hardware_threads.h"
#include "core/worker_pool.h"

namespace velmar::gamedev::core {

// Threads a row split may use: the hardware count (below 2 counts as 1), at
// most 8 and at most `rows`.
inline int row_split_threads(std::int64_t rows) {
    int n = hardware_thread_count();
    if (n < 2) n = 1;
    if (n > 8) n = 8;
    if (rows < n) n = rows < 1 ? 1 : static_cast<int>(rows);
    return n;
}

// Runs body(first, end) over [0, count) in chunks of `chunk` (the last one shorter), which up to
// `threads` threads (the caller among them) take as they come free: a thread that waits for a core
// holds back one small chunk, not a share of the whole. The bytes do not depend on the split as
// long as body's rows do not. The body is captured by one pointer, so the job allocates nothing.
template <typename Body>
void run_row_chunks(int count, int chunk, int threads, const Body& body) {
    if (count <= 0) return;
    if (chunk < 1) chunk = 1;
    const int chunks = static_cast<int>((static_cast<std::int64_t>(count) + chunk - 1) / chunk);
    if (threads < 2 || chunks < 2) {
        body(0, count);
        return;
    }
    struct chunks_job {
        const Body* body;
        int count;
        int chunk;
    } job{&body, count, chunk};
    worker_pool& pool = worker_pool::instance();
    pool.ensure_threads(threads - 1);
    const chunks_job* j = &job;
    pool.parallel_for(chunks, [j](int i) {
        const int first = i * j->chunk;
        const int end = j->count - first < j->chunk ? j->count : first + j->chunk;
        (*j->body)(first, end);
    });
}

}  // namespace velmar::gamedev::core
