#pragma once

#include <functional>

namespace velmar::gamedev::engine::playback {

// Runs row(y) for y in [0, rows): on the calling thread below 128 rows or
// with one hardware thread, else on min(threads, 8) new threads taking
// interleaved rows (on stacks of 1 MiB that the calling thread keeps for its
// next call). A thread that cannot start leaves its rows to the caller;
// every started thread is joined before returning. Never throws.
void run_blob_rows(int rows, const std::function<void(int)>& row);

}  // namespace velmar::gamedev::engine::playback
