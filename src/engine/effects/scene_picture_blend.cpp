#include "engine/effects/scene_picture_blend.h"


#include "engine/effects/framebuffer_blend.h"
#include "engine/effects/layer_row_kernels.h"
#include "engine/effects/row_slices.h"
#include "engine/project/blend_methods.h"

namespace velmar::gamedev::engine::playback {

namespace {

struct picture_blend {
    core::pixel_data* target;
    const core::pixel_data* picture;
    layer_row_params params;
    layer_row_blend_fn blend;
};

}  // namespace

void blend_scene_picture(core::pixel_data* target, const core::pixel_data& picture, std::int32_t blend_mode,
                         float opacity) {
    if (!core::has_pixels(target) || !core::has_pixels(&picture) || picture.width != target->width ||
        picture.height != target->height) {
        return;
    }
    const int mode = sanitize_blend_mode(find_framebuffer_blend_method(framebuffer_blend_methods(), blend_mode)->mode());
    const picture_blend job{target, &picture, {opacity, false, 0, 0, 0, 0}, active_layer_row_kernels().blend[mode]};
    const int rows = target->height;
    const std::uint64_t area = static_cast<std::uint64_t>(target->width) * static_cast<std::uint64_t>(rows);
    // The image layers' rule: a weighted area under 160000 stays on the calling thread.
    const int threads = area < 160000 ? 1 : row_split_threads(rows);
    const picture_blend* j = &job;
    run_row_slices(rows, threads, [j](int first, int end) {
        const std::size_t row_bytes = static_cast<std::size_t>(j->target->width) * 4u;
        for (int y = first; y < end; ++y) {
            const std::size_t row = static_cast<std::size_t>(y) * row_bytes;
            j->blend(j->picture->pixels + row, j->target->pixels + row, j->target->width, j->params, 0, y);
        }
    });
}

}  // namespace velmar::gamedev::engine::playback
