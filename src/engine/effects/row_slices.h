#pragma once

#include <cstdint>

#include "core/row_chunks.h"
#include "core/worker_pool.h"

namespace velmar::gamedev::engine::playback {

using core::row_split_threads;
using core::run_row_chunks;

// Runs body(first, end) over `parts` contiguous slices of [0, count): slice i
// covers [i * count / parts, (i + 1) * count / parts). With parts below 2 the
// calling thread runs all of it; otherwise the pool keeps parts - 1 threads
// and the slices are its items. Each slice is one whole range, so the bytes
// do not depend on which thread ran it. The body is captured by one pointer,
// which keeps the pool's job object free of allocation.
template <typename Body>
void run_row_slices(int count, int parts, const Body& body, core::parallel_for_stats* stats = nullptr) {
    if (count <= 0) {
        if (stats) *stats = {};
        return;
    }
    if (parts < 2) {
        body(0, count);
        if (stats) *stats = {};
        return;
    }
    struct slices {
        const Body* body;
        std::int64_t count;
        std::int64_t parts;
    } job{&body, count, parts};
    core::worker_pool& pool = core::worker_pool::instance();
    pool.ensure_threads(parts - 1);
    const slices* j = &job;
    pool.parallel_for(
        parts,
        [j](int i) {
            const int first = static_cast<int>(i * j->count / j->parts);
            const int end = static_cast<int>((i + 1) * j->count / j->parts);
            (*j->body)(first, end);
        },
        stats);
}

}  // namespace velmar::gamedev::engine::playback

namespace velmar::gamedev::engine::playback {

// Rows [first, end) of the picture the calling thread renders as one band of several (see
// procedural_effect_renderer::draws_in_row_bands); null while it renders whole pictures.
struct effect_row_band {
    int first = 0;
    int end = 0;
};
inline const effect_row_band*& current_effect_row_band() {
    static thread_local const effect_row_band* band = nullptr;
    return band;
}

// The split of the sky and the per-pixel effects: targets under 65536 pixels
// stay on the calling thread, larger ones spread their rows over up to 8.
// While the thread renders a band, only the band's rows are drawn, on this
// thread; the body itself renders whole pictures again.
template <typename Body>
void run_effect_rows(int width, int height, const Body& body) {
    if (width < 1 || height < 1) return;
    if (const effect_row_band* band = current_effect_row_band()) {
        const int first = band->first > 0 ? band->first : 0;
        const int end = band->end < height ? band->end : height;
        current_effect_row_band() = nullptr;
        if (first < end) body(first, end);
        current_effect_row_band() = band;
        return;
    }
    const int threads = row_split_threads(height);
    if (static_cast<std::int64_t>(width) * height < 65536 || threads < 2) {
        body(0, height);
        return;
    }
    run_row_slices(height, threads, body);
}

}  // namespace velmar::gamedev::engine::playback
