#include "core/render_target.h"

#include <algorithm>

#include "core/hardware_threads.h"
#include "core/triangle_fill.h"
#include "core/worker_pool.h"

namespace velmar::gamedev::core {

void render_target::clear_depth(float value) const {
    if (!depth || depth->values.empty()) return;
    const std::int64_t n = static_cast<std::int64_t>(std::max(0, depth->width)) * std::max(0, depth->height);
    // Never past the stored values, even when the size fields claim more.
    const auto count = static_cast<std::size_t>(std::min<std::int64_t>(n, static_cast<std::int64_t>(depth->values.size())));
    // A frame-sized buffer is cleared in runs on the pool: one thread alone spends a millisecond
    // or more on a 1080p buffer while the others wait for the frame to start.
    constexpr std::size_t run = 32768;
    const std::size_t runs = (count + run - 1) / run;
    const int hardware = hardware_thread_count();
    const int threads = hardware > 1 ? std::min(hardware - 1, 8) : 0;
    float* values = depth->values.data();
    if (runs < 2 || threads == 0) {
        std::fill_n(values, count, value);
        return;
    }
    worker_pool& pool = worker_pool::instance();
    pool.ensure_threads(threads);
    // Captured by one pointer, so the job needs no allocation.
    struct fill_job {
        float* values;
        std::size_t count;
        float value;
    } job{values, count, value};
    const fill_job* j = &job;
    pool.parallel_for(static_cast<int>(runs), [j](int i) {
        const std::size_t first = static_cast<std::size_t>(i) * run;
        std::fill(j->values + first, j->values + std::min(first + run, j->count), j->value);
    });
}

void render_target::fill_triangle_depth(vec3 a, vec3 b, vec3 c, std::uint8_t r, std::uint8_t g, std::uint8_t bl,
                                        std::uint8_t alpha) const {
    if (!color || !depth) return;
    const std::int64_t xmax = std::min<std::int64_t>(static_cast<std::int64_t>(viewport.x) + viewport.width, color->width) - 1;
    const std::int64_t ymax = std::min<std::int64_t>(static_cast<std::int64_t>(viewport.y) + viewport.height, color->height) - 1;
    if (xmax < 0 || ymax < 0) return;
    fill_triangle_depth_clipped(color, depth, a, b, c, r, g, bl, alpha, std::max(viewport.x, 0),
                                std::max(viewport.y, 0), static_cast<int>(xmax), static_cast<int>(ymax));
}

}  // namespace velmar::gamedev::core
