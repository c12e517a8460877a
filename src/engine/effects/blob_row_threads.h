#pragma once

#include <functional>

namespace velmar::gamedev::engine::playback {

// Whether run_blob_rows spreads `rows` rows over threads (else the caller draws them).
bool blob_rows_start_threads(int rows);

// Runs row(y) for y in [0, rows): on the calling thread below 128 rows or
// with one hardware thread, else in n = min(threads, 8) interleaved shares
// (rows k, k + n, ...), share 0 on the calling thread and the others on
// threads kept between calls (started on first use; a share whose thread
// cannot start runs on the caller). Calls on several threads at once each
// get threads of their own. Never throws.
void run_blob_rows(int rows, const std::function<void(int)>& row);

}  // namespace velmar::gamedev::engine::playback
