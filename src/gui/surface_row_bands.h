#pragma once

#include <algorithm>
#include <cstdint>

#include "core/row_chunks.h"

namespace velmar::gamedev::gui {

// Below this many pixels a band costs less than waking the pool.
inline constexpr std::int64_t surface_band_min_pixels = 65536;

// Runs rows(first, end) over [first_row, end_row) of a surface `width` pixels wide: on the calling thread
// for a small area or a single core, else in row chunks on up to 8 threads of the worker pool. Each chunk
// is a whole range of rows, so the bytes do not depend on the split as long as a row touches only itself.
template <typename Rows>
void run_surface_row_bands(std::int64_t first_row, std::int64_t end_row, std::int64_t width, const Rows& rows) {
    const std::int64_t count = end_row - first_row;
    if (count <= 0) return;
    if (count * std::max<std::int64_t>(width, 1) < surface_band_min_pixels) {
        rows(first_row, end_row);
        return;
    }
    const int threads = core::row_split_threads(count);
    const auto shifted = [&rows, first_row](int first, int end) { rows(first_row + first, first_row + end); };
    // A few chunks a thread: one that waits for a busy core holds back a small chunk, not a share.
    core::run_row_chunks(static_cast<int>(count), static_cast<int>((count + threads * 4 - 1) / (threads * 4)),
                         threads, shifted);
}

}  // namespace velmar::gamedev::gui
