#pragma once

#include <functional>

namespace velmar::gamedev::engine::playback {

// Whether run_blob_rows starts threads for `rows` rows (else the caller draws them).
bool blob_rows_start_threads(int rows);

// Runs row(y) for y in [0, rows): on the calling thread below 128 rows or
// with one hardware thread, else on min(threads, 8) new threads taking
// interleaved rows (on stacks of 1 MiB that the calling thread keeps for its
// next call). A thread that cannot start leaves its rows to the caller;
// every started thread is joined before returning. Never throws.
void run_blob_rows(int rows, const std::function<void(int)>& row);

}  // namespace velmar::gamedev::engine::playback
