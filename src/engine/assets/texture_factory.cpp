/*
 * Allocates a pixel buffer, lets a caller's function fill it and moves it to the owning resource
 * manager under a name. generate is the one path to the store, and generate_rows feeds a row-range
 * filler through it, either in a single call or as bands on the shared worker pool. A refused
 * size, an empty fill or a failed allocation is logged and returns false with nothing stored,
 * while an exception from the filler reaches the caller.
 */
#include "engine/assets/texture_factory.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "core/hardware_threads.h"
#include "core/logger.h"
#include "core/owned_pixels.h"
#include "core/worker_pool.h"
#include "engine/assets/resource_manager.h"

namespace velmar::gamedev::engine::assets {

bool texture_factory::generate(const std::string& name, int width, int height,
                               const std::function<void(core::pixel_data*)>& fill) {
    if (width > 0 && height > 0 && fill) {
        if (width > core::max_image_side || height > core::max_image_side) {
            core::logger::instance().log(core::log_level::error,
                                         fmt::format("Texture size {}x{} of {} exceeds {} pixels a side", width, height,
                                                     name, core::max_image_side),
                                         false);
            return false;
        }
        // From here until store_texture takes the image, the buffer has to be released by hand if
        // anything fails.
        core::pixel_data image = core::allocate_pixels(width, height);
        if (image.pixels == nullptr) {
            core::logger::instance().log(core::log_level::error,
                                         fmt::format("Failed to allocate texture buffer: {}", name), false);
            return false;
        }
        try {
            fill(&image);
        } catch (...) {
            // The throw skips store_texture, so the buffer would leak without this call.
            core::free_pixels(image);
            throw;
        }
        owner_->store_texture(name, std::move(image));
        core::logger::instance().log(
            core::log_level::info, fmt::format("Generated procedural texture {} ({}x{})", name, width, height), false);
        return true;
    }
    core::logger::instance().log(core::log_level::error,
                                 fmt::format("Invalid texture params for {} ({}x{})", name, width, height), false);
    return false;
}

bool texture_factory::generate_rows(const std::string& name, int width, int height, row_fill fill) {
    const bool parallel = row_parallel_;
    return generate(name, width, height, [parallel, fill = std::move(fill)](core::pixel_data* image) {
        const int rows = image->height;
        const int threads = std::clamp(core::hardware_thread_count(), 1, core::worker_pool::max_threads);
        // With one thread or one row there is nothing to split, so the filler gets the whole range
        // at once.
        if (!parallel || threads < 2 || rows < 2) {
            fill(image, 0, rows);
            return;
        }
        // A few bands per thread even out rows of unequal cost (warps, cell noise).
        const int bands = std::min(rows, threads * 4);
        core::worker_pool& pool = core::worker_pool::instance();
        pool.ensure_threads(threads - 1);
        pool.parallel_for(bands, [&](int band) {
            // Each band ends where the next begins, so no row is skipped or filled twice: 10 rows
            // in 8 bands give band 3 rows 3 and 4. The product is taken in 64 bits to keep it from
            // overflowing before the division.
            const int y0 = static_cast<int>(static_cast<std::int64_t>(band) * rows / bands);
            const int y1 = static_cast<int>(static_cast<std::int64_t>(band + 1) * rows / bands);
            fill(image, y0, y1);
        });
    });
}

}  // namespace velmar::gamedev::engine::assets
