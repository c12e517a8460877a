/*
 * Rasterises one triangle into a pixel surface with a depth test. Its bounding box is cut to the
 * clip, the surface and the depth buffer, and each pixel centre inside gets barycentric weights
 * that blend depth, uv and colour. A pixel that passes the depth test writes its depth before its
 * colour.
 */
#include "engine/gui/mesh_editor/affine_textured_fill.h"

#include <algorithm>
#include <cmath>

#include "core/channel_byte.h"
#include "core/pixel_blend.h"
#include "core/triangle_fill.h"

namespace velmar::gamedev::engine::gui {

void fill_affine_textured_triangle(core::pixel_data* s, core::float_data& depth, const textured_corner& a,
                                   const textured_corner& b, const textured_corner& c, const core::pixel_data* texture,
                                   const core::viewport_rect& clip) {
    if (!s || !s->pixels || depth.values.empty()) return;
    const float area = (b.p.x - a.p.x) * (c.p.y - a.p.y) - (b.p.y - a.p.y) * (c.p.x - a.p.x);
    // The area is signed and doubled. The negated comparison also rejects NaN, which a plain "less
    // or equal" would let through.
    if (!(std::fabs(area) > 1e-6f) || !std::isfinite(area)) return;
    // Bounds cut in float first, so no huge or NaN corner reaches an int conversion.
    const float lo_x = static_cast<float>(std::max({clip.x, 0})), lo_y = static_cast<float>(std::max({clip.y, 0}));
    // The upper bounds are inclusive, hence the - 1; an empty clip ends up below the lower bound.
    const float hi_x = static_cast<float>(std::min({clip.x + clip.width, s->width, depth.width}) - 1);
    const float hi_y = static_cast<float>(std::min({clip.y + clip.height, s->height, depth.height}) - 1);
    const float fx0 = std::max(std::ceil(std::min({a.p.x, b.p.x, c.p.x})), lo_x);
    const float fx1 = std::min(std::floor(std::max({a.p.x, b.p.x, c.p.x})), hi_x);
    const float fy0 = std::max(std::ceil(std::min({a.p.y, b.p.y, c.p.y})), lo_y);
    const float fy1 = std::min(std::floor(std::max({a.p.y, b.p.y, c.p.y})), hi_y);
    // Negated for the same reason: it stops on an empty overlap and on NaN bounds.
    if (!(fx0 <= fx1 && fy0 <= fy1)) return;
    const int x0 = static_cast<int>(fx0), x1 = static_cast<int>(fx1), y0 = static_cast<int>(fy0), y1 = static_cast<int>(fy1);
    // Reversing the winding flips the sign of the edge products and of the area alike, so inside
    // weights are non-negative either way.
    const float inv = 1.0f / area;
    for (int y = y0; y <= y1; ++y) {
        const float py = static_cast<float>(y);
        for (int x = x0; x <= x1; ++x) {
            const float px = static_cast<float>(x);
            // Barycentric weights; either winding, edges included.
            const float wa = ((b.p.x - px) * (c.p.y - py) - (b.p.y - py) * (c.p.x - px)) * inv;
            const float wb = ((c.p.x - px) * (a.p.y - py) - (c.p.y - py) * (a.p.x - px)) * inv;
            const float wc = 1.0f - wa - wb;
            if (wa < 0.0f || wb < 0.0f || wc < 0.0f) continue;
            const float z = wa * a.p.z + wb * b.p.z + wc * c.p.z;
            float& stored = depth.values[static_cast<std::size_t>(y) * static_cast<std::size_t>(depth.width) +
                                         static_cast<std::size_t>(x)];
            // Smaller z is nearer. Equal depth keeps the earlier pixel, and a NaN depth is never
            // written.
            if (!(z < stored)) continue;
            stored = z;
            int tr, tg, tb;
            core::sample_texture_wrap(texture, wa * a.u + wb * b.u + wc * c.u, wa * a.v + wb * b.v + wc * c.v, tr, tg, tb);
            // The texture scales the vertex colour in integers, rounding down: 200 with a sample
            // of 128 gives 25600 / 255 = 100.
            const int r = core::channel_byte(wa * a.rgb[0] + wb * b.rgb[0] + wc * c.rgb[0]) * tr / 255;
            const int g = core::channel_byte(wa * a.rgb[1] + wb * b.rgb[1] + wc * c.rgb[1]) * tg / 255;
            const int bl = core::channel_byte(wa * a.rgb[2] + wb * b.rgb[2] + wc * c.rgb[2]) * tb / 255;
            core::blend_pixel_coverage(s, x, y, static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                       static_cast<std::uint8_t>(bl), 255, 1.0f);
        }
    }
}

}  // namespace velmar::gamedev::engine::gui
