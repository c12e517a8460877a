/*
 * Cuts a whole-target paint into aligned bands of rows for the shared worker pool, or paints in
 * one call when there are no pool threads or just one band.
 */
#include "renderer/frame_background.h"

#include <algorithm>

#include "core/worker_pool.h"

namespace velmar::gamedev::renderer {

void paint_frame_background(const frame_background& background, const core::render_target& target,
                            int pool_threads) {
    const core::pixel_data* color = target.color;
    if (!core::has_pixels(color)) return;
    const int width = color->width;
    const int height = color->height;
    // 16 rows or the alignment's nearest multiple: small jobs, so no thread holds back much.
    const int align = std::max(background.alignment(), 1);
    // Alignment 6 gives 16 / 6 = 2, so 12 rows; alignment 40 gives 40.
    const int band = align * std::max(1, 16 / align);
    const int bands = (height + band - 1) / band;
    if (pool_threads < 1 || bands < 2) {
        background.paint({0, 0, width, height});
        return;
    }
    struct bands_job {
        const frame_background* background;
        int width;
        int height;
        int band;
    } job{&background, width, height, band};
    const bands_job* j = &job;
    core::worker_pool& pool = core::worker_pool::instance();
    pool.ensure_threads(pool_threads);
    pool.parallel_for(bands, [j](int i) {
        const int y = i * j->band;
        // The last band may be short: 40 rows in bands of 16 end with 8.
        j->background->paint({0, y, j->width, std::min(j->band, j->height - y)});
    });
}

}  // namespace velmar::gamedev::renderer
