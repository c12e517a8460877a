/*
 * Draws a grid of pointy-top hexagons, with colour a inside the cells and colour b along their
 * borders. build_hex_grid_texture reads the parameters and create_hex_grid renders through a row
 * callback that generate_rows runs. For each pixel the callback finds the cell that holds the
 * sampled point, rebuilds that cell's corners, and picks the colour from the distance to the
 * nearest of its six edges.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/assets/generator_helpers.h"
#include "engine/assets/generator_params.h"
#include "engine/assets/resource_manager.h"
#include "engine/assets/texture_registry.h"

namespace velmar::gamedev::engine::assets {

bool texture_factory::create_hex_grid(const std::string& name, int width, int height, int hex_size, float line_width,
                                      float a_h, float a_s, float a_v, float b_h, float b_s, float b_v,
                                      float rotate_degrees, float twirl_degrees, float pinch) {
    return generate_rows(name, width, height, [=](core::pixel_data* image, int y0, int y1) {
        // The width is measured from an edge into each cell, so the border between two neighbours
        // appears about twice as wide.
        const float line = std::max(line_width, 0.5f);
        // At least 1, because the cell coordinates below are divided by it.
        const float size = static_cast<float>(std::max(hex_size, 1));
        const float_color a = hsv_to_rgb(a_h, a_s, a_v);
        const float_color b = hsv_to_rgb(b_h, b_s, b_v);
        const float s3 = std::sqrt(3.0f);
        float corner_cos[6];
        float corner_sin[6];
        for (int i = 0; i < 6; ++i) {
            // Corners start at 30 degrees and step by 60. They depend on neither pixel nor cell,
            // so they are computed once per callback and scaled later.
            const float angle = static_cast<float>(i) * 3.1415927f / 3.0f + 0.5235988f;
            corner_cos[i] = std::cos(angle);
            corner_sin[i] = std::sin(angle);
        }
        const pixel_warp warp = make_pixel_warp(*image, rotate_degrees, twirl_degrees, pinch);
        for (int y = y0; y < y1; ++y) {
            std::uint8_t* p = row_pointer(image, y);
            for (int x = 0; x < image->width; ++x, p += 4) {
                float sx, sy;
                warped_pixel_point(warp, x, y, sx, sy);
                // Converts pixels to fractional cell coordinates, the inverse of the hx, hy
                // formula below. With size 10, the point (20, 0) gives q = 1.155, r = 0, s =
                // -1.155, which rounds to cell (1, 0, -1) with its centre at (17.32, 0).
                const float q = (s3 * sx / 3.0f - sy / 3.0f) / size;
                const float r = (2.0f * sy / 3.0f) / size;
                const float s = -q - r;
                // 64-bit cube coordinates: the sums below cannot overflow even for saturated rounds.
                std::int64_t rq = round_half_away_to_int(q);
                std::int64_t rr = round_half_away_to_int(r);
                const std::int64_t rs = round_half_away_to_int(s);
                const float dq = std::fabs(static_cast<float>(rq) - q);
                const float dr = std::fabs(static_cast<float>(rr) - r);
                const float ds = std::fabs(static_cast<float>(rs) - s);
                // Rounding the three separately can break q + r + s = 0, so the one with the
                // largest error is rebuilt from the others. For (0.45, 0.35, -0.8) the rounds are
                // (0, 0, -1); q is furthest off and becomes 1. If s is furthest off nothing is
                // changed, since rs is not used afterwards.
                if (dq > dr && dq > ds)
                    rq = -rr - rs;
                else if (dr > ds)
                    rr = -rq - rs;
                const float hx = (s3 * static_cast<float>(rq) + (s3 / 2.0f) * static_cast<float>(rr)) * size;
                const float hy = 1.5f * static_cast<float>(rr) * size;
                float corner_x[6];
                float corner_y[6];
                for (int i = 0; i < 6; ++i) {
                    corner_x[i] = hx + corner_cos[i] * size;
                    corner_y[i] = hy + corner_sin[i] * size;
                }
                // A starting value above any distance expected inside a cell, whose centre is only
                // about 0.87 x size from its edges.
                float d = size;
                for (int i = 0; i < 6; ++i) {
                    const int j = (i + 1) % 6;
                    const float ex = corner_x[j] - corner_x[i];
                    const float ey = corner_y[j] - corner_y[i];
                    const float ee = ex * ex + ey * ey;
                    float t = 0.0f;
                    if (ee > 0.000001f) {
                        t = ((sx - corner_x[i]) * ex + (sy - corner_y[i]) * ey) / ee;
                        // Limits the projection to the edge itself, so the nearest point cannot
                        // lie on the line beyond a corner.
                        t = std::min(std::max(t, 0.0f), 1.0f);
                    }
                    const float px = corner_x[i] + t * ex;
                    const float py = corner_y[i] + t * ey;
                    const float ddx = sx - px;
                    const float ddy = sy - py;
                    d = std::min(d, std::sqrt(ddx * ddx + ddy * ddy));
                }
                // A distance equal to the line width still counts as border. In the example above
                // the right edge is at x = 25.98, so the point is 5.98 away and gets colour a for
                // a line width of 2.
                put_rgb(p, line < d ? a : b);
            }
        }
    });
}

bool build_hex_grid_texture(const TextureBuildContext& context) {
    const parameter_list& params = *context.params;
    // Only two colours are used, so no defaults for a third are passed.
    const generator_inputs in = read_generator_inputs(params, {0.0f, 0.0f, 0.8f}, {0.0f, 0.0f, 0.18f});
    const float line_width = require_float_parameter(params, "line_width");
    const int hex_size = require_int_parameter(params, "hex_size");
    return context.manager->factory().create_hex_grid(texture_id_of(context), context.width, context.height, hex_size,
                                                      line_width, in.a.h, in.a.s, in.a.v, in.b.h, in.b.s, in.b.v,
                                                      in.warp.rotate_degrees, in.warp.twirl_degrees, in.warp.pinch);
}

}  // namespace velmar::gamedev::engine::assets
