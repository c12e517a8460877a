/*
 * Fills a texture with square cells of two alternating colours, moving each pixel's point through
 * an optional rotation, twirl and pinch and wrapping it by the image size before the parity of its
 * column and row picks the colour.
 */
#include <algorithm>
#include <cmath>

#include "engine/assets/generator_helpers.h"
#include "engine/assets/generator_params.h"
#include "engine/assets/resource_manager.h"
#include "engine/assets/texture_registry.h"

namespace velmar::gamedev::engine::assets {

bool texture_factory::create_checkerboard(const std::string& name, int width, int height, int cells, float a_h,
                                          float a_s, float a_v, float b_h, float b_s, float b_v, float rotate_degrees,
                                          float twirl_degrees, float pinch) {
    return generate_rows(name, width, height, [=](core::pixel_data* image, int y0, int y1) {
        const float_color a = hsv_to_rgb(a_h, a_s, a_v);
        const float_color b = hsv_to_rgb(b_h, b_s, b_v);
        const float w = static_cast<float>(image->width);
        const float h = static_cast<float>(image->height);
        // The shorter side sets the cell size: 256 by 128 pixels with 8 cells gives 16-pixel
        // cells, 16 across and 8 down. Asking for more cells than that side has pixels stops at
        // one pixel a cell.
        const float cell = std::max(std::min(w, h) / static_cast<float>(std::max(cells, 1)), 1.0f);
        const pixel_warp warp = make_pixel_warp(*image, rotate_degrees, twirl_degrees, pinch);
        for (int y = y0; y < y1; ++y) {
            std::uint8_t* p = row_pointer(image, y);
            for (int x = 0; x < image->width; ++x, p += 4) {
                float sx, sy;
                warped_pixel_point(warp, x, y, sx, sy);
                sx = wrap_coordinate(sx, w);
                sy = wrap_coordinate(sy, h);
                const int column_parity = floor_to_int(sx / cell) & 1;
                const int row_parity = floor_to_int(sy / cell) & 1;
                // Equal parities take a, so cells (0, 0) and (1, 1) are a while (1, 0) and (0, 1)
                // are b.
                put_rgb(p, column_parity == row_parity ? a : b);
            }
        }
    });
}

bool build_checkerboard_texture(const TextureBuildContext& context) {
    const parameter_list& params = *context.params;
    // The two triples are hue, saturation and value: black, then white.
    const generator_inputs in = read_generator_inputs(params, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    const int cells = require_int_parameter(params, "grid_cells");
    return context.manager->factory().create_checkerboard(
        texture_id_of(context), context.width, context.height, std::max(cells, 1), in.a.h, in.a.s, in.a.v, in.b.h,
        in.b.s, in.b.v, in.warp.rotate_degrees, in.warp.twirl_degrees, in.warp.pinch);
}

}  // namespace velmar::gamedev::engine::assets
