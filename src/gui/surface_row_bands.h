#pragma once

#include <algorithm>
#include <cstdint>

#include "core/hardware_threads.h"
#include "core/worker_pool.h"

namespace velmar::gamedev::gui {

// Below this many pixels a band costs less than waking the pool.
inline constexpr std::int64_t surface_band_min_pixels = 65536;

// Runs rows(first, end) over [first_row, end_row) of a surface `width` pixels wide: on the calling thread
// for a small area or a single core, else in bands on up to 8 threads of the worker pool. Each band is a
// whole range of rows, so the bytes do not depend on the split as long as a row touches only itself.
// The body is captured by one pointer, so the job allocates nothing.
template <typename Rows>
void run_surface_row_bands(std::int64_t first_row, std::int64_t end_row, std::int64_t width, const Rows& rows) {
    const std::int64_t count = end_row - first_row;
    if (count <= 0) return;
    const int threads = std::min(core::hardware_thread_count(), 8);
    if (threads < 2 || count < 2 || count * std::max<std::int64_t>(width, 1) < surface_band_min_pixels) {
        rows(first_row, end_row);
        return;
    }
    // A few bands a thread: one that waits for a busy core holds back a small band, not a share.
    const int bands = static_cast<int>(std::min<std::int64_t>(count, threads * 4));
    struct band_job {
        const Rows* rows;
        std::int64_t first;
        std::int64_t count;
        std::int64_t bands;
    } job{&rows, first_row, count, bands};
    const band_job* j = &job;
    core::worker_pool& pool = core::worker_pool::instance();
    pool.ensure_threads(threads - 1);
    pool.parallel_for(bands, [j](int i) {
        (*j->rows)(j->first + i * j->count / j->bands, j->first + (i + 1) * j->count / j->bands);
    });
}

}  // namespace velmar::gamedev::gui
