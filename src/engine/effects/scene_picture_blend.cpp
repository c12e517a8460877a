/*
 * Prepares one image layer draw from the finished picture, then runs its row kernel over the
 * target's full height, in slices on the worker pool when the target is large.
 */
#include "engine/effects/scene_picture_blend.h"

#include "engine/effects/framebuffer_blend.h"
#include "engine/effects/image_layer_draw.h"
#include "engine/effects/row_slices.h"
#include "engine/project/blend_methods.h"

namespace velmar::gamedev::engine::playback {

int scene_picture_mode(std::int32_t blend_mode) {
    return sanitize_blend_mode(find_framebuffer_blend_method(framebuffer_blend_methods(), blend_mode)->mode());
}

void blend_scene_picture(core::pixel_data* target, const core::pixel_data& picture, std::int32_t blend_mode,
                         float opacity) {
    image_layer_draw draw;
    // Must come before the target's size is read below; a refused setup leaves the target
    // untouched.
    if (!prepare_picture_layer_draw(draw, target, picture, scene_picture_mode(blend_mode), opacity)) return;
    const int rows = target->height;
    // Widened before multiplying so the product cannot overflow int. 400 x 400 gives exactly
    // 160000 and may be split; 400 x 399 stays whole.
    const std::uint64_t area = static_cast<std::uint64_t>(target->width) * static_cast<std::uint64_t>(rows);
    // The image layers' rule: a weighted area under 160000 stays on the calling thread.
    const int threads = area < 160000 ? 1 : row_split_threads(rows);
    const image_layer_draw* d = &draw;
    run_row_slices(rows, threads, [d](int first, int end) { draw_image_layer_rows(*d, first, end); });
}

}  // namespace velmar::gamedev::engine::playback
