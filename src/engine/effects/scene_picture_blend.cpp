#include "engine/effects/scene_picture_blend.h"


#include "engine/effects/framebuffer_blend.h"
#include "engine/effects/row_slices.h"
#include "engine/project/blend_methods.h"

namespace velmar::gamedev::engine::playback {

namespace {

struct picture_blend {
    core::pixel_data* target;
    const core::pixel_data* picture;
    float opacity;
};

using blend_rows_fn = void (*)(const picture_blend&, int, int);

template <int Mode>
void blend_rows(const picture_blend& b, int first, int end) {
    const std::size_t width = static_cast<std::size_t>(b.target->width);
    for (int y = first; y < end; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * width * 4u;
        const std::uint8_t* s = b.picture->pixels + row;
        std::uint8_t* d = b.target->pixels + row;
        for (std::size_t x = 0; x < width; ++x, s += 4, d += 4) {
            if (s[3] == 0) continue;
            const renderer::color_u8 out = blend_mode_pixel<Mode>({s[0], s[1], s[2], s[3]}, {d[0], d[1], d[2], d[3]},
                                                                  b.opacity, static_cast<std::int32_t>(x), y);
            d[0] = out.r;
            d[1] = out.g;
            d[2] = out.b;
            d[3] = out.a;
        }
    }
}

}  // namespace

void blend_scene_picture(core::pixel_data* target, const core::pixel_data& picture, std::int32_t blend_mode,
                         float opacity) {
    if (!core::has_pixels(target) || !core::has_pixels(&picture) || picture.width != target->width ||
        picture.height != target->height) {
        return;
    }
    const int mode = find_framebuffer_blend_method(framebuffer_blend_methods(), blend_mode)->mode();
    const blend_rows_fn rows_fn =
        with_blend_mode(mode, [](auto m) -> blend_rows_fn { return &blend_rows<decltype(m)::value>; });
    const picture_blend job{target, &picture, opacity};
    const int rows = target->height;
    const std::uint64_t area = static_cast<std::uint64_t>(target->width) * static_cast<std::uint64_t>(rows);
    // The image layers' rule: a weighted area under 160000 stays on the calling thread.
    const int threads = area < 160000 ? 1 : row_split_threads(rows);
    const picture_blend* j = &job;
    run_row_slices(rows, threads, [j, rows_fn](int first, int end) { rows_fn(*j, first, end); });
}

}  // namespace velmar::gamedev::engine::playback
