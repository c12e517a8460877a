#pragma once

#include <functional>

namespace velmar::gamedev::engine::playback {

// Whether run_blob_rows spreads `rows` rows over threads (else the caller draws them).
bool blob_rows_start_threads(int rows);

// Runs row(y) for y in [0, rows), each once: on the calling thread below 128
// rows or with one hardware thread, else on the calling thread and up to
// min(threads, 8) - 1 threads kept between calls (started on first use), each
// taking the next row left until none is. Calls on several threads at once
// each get threads of their own. Never throws.
void run_blob_rows(int rows, const std::function<void(int)>& row);

// The same for any callable, handed on by one pointer: the std::function then holds no copy of a
// large closure, so a picture allocates nothing.
template <typename Row>
void run_blob_rows(int rows, const Row& row) {
    const Row* body = &row;
    const std::function<void(int)> each = [body](int y) { (*body)(y); };
    run_blob_rows(rows, each);
}

}  // namespace velmar::gamedev::engine::playback
