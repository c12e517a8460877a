/*
 * Turns camera-space triangles into screen-space work records and tests whether a world-space box
 * can show on screen. A triangle's corners are kept in front of the near plane, fogged, projected
 * and shifted to the viewport's origin, then yield the pixel bounds that tile binning reads. The
 * box test projects eight corners the same way but works from a bare width and height, without a
 * viewport origin.
 */
#include "renderer/triangle_preparation.h"

#include <algorithm>
#include <cmath>

#include "renderer/drawable_target.h"

namespace velmar::gamedev::renderer {

namespace {

// Pixel bounds far outside any image still fit an int; NaN is caught by the caller.
int to_pixel_bound(float v) { return static_cast<int>(std::clamp(v, -1.0e9f, 1.0e9f)); }

}  // namespace

core::screen_projection viewport_projection(const core::render_target& target, const camera& cam) {
    return core::make_screen_projection(std::max(target.viewport.width, 1), std::max(target.viewport.height, 1),
                                        cam.fov);
}

bool prepare_triangle_work(const core::render_target& target, const camera& cam, const scene& s,
                           const vertex_pcu& a, const vertex_pcu& b, const vertex_pcu& c,
                           const core::pixel_data* texture, const std::shared_ptr<const core::pixel_data>& texture_owner,
                           const fragment_shader* shader, const material_state& material, bool blended,
                           prepared_triangle_work& out) {
    // Builds the projection on every call; callers with many triangles can build it once and use
    // the overload below.
    return prepare_triangle_work(target, cam, viewport_projection(target, cam), s, a, b, c, texture, texture_owner,
                                 shader, material, blended, out);
}

bool prepare_triangle_work(const core::render_target& target, const camera& cam,
                           const core::screen_projection& projection, const scene& s, const vertex_pcu& a,
                           const vertex_pcu& b, const vertex_pcu& c, const core::pixel_data* texture,
                           const std::shared_ptr<const core::pixel_data>& texture_owner,
                           const fragment_shader* shader, const material_state& material, bool blended,
                           prepared_triangle_work& out) {
    // Leaves out untouched, unlike the NaN exit further down, which has already overwritten it.
    if (!drawable_target(target)) return false;

    vertex_pcu corners[3] = {a, b, c};
    const float origin_x = static_cast<float>(target.viewport.x);
    const float origin_y = static_cast<float>(target.viewport.y);
    const float floor_z = cam.near + 0.001f;
    for (vertex_pcu& v : corners) {
        // Depth is raised, not clipped: with near at 0.1, a corner at z = -2 moves to 0.101 and
        // keeps its x and y. Fog must run before v.position is replaced by pixel coordinates.
        v.position.z = std::max(v.position.z, floor_z);
        s.apply_vertex_fog(v);
        core::vec3 p = core::project_to_screen(v.position, projection);
        p.x += origin_x;
        p.y += origin_y;
        v.position = p;
    }

    out = prepared_triangle_work{};
    out.vertices[0] = corners[0];
    out.vertices[1] = corners[1];
    out.vertices[2] = corners[2];

    // A corner that projected to NaN gives no usable bounds.
    for (const vertex_pcu& v : corners) {
        // Must come before the bounds: std::clamp lets NaN through, and converting NaN to int is
        // undefined.
        if (std::isnan(v.position.x) || std::isnan(v.position.y)) return false;
    }

    const float lo_x = std::min({corners[0].position.x, corners[1].position.x, corners[2].position.x});
    const float lo_y = std::min({corners[0].position.y, corners[1].position.y, corners[2].position.y});
    const float hi_x = std::max({corners[0].position.x, corners[1].position.x, corners[2].position.x});
    const float hi_y = std::max({corners[0].position.y, corners[1].position.y, corners[2].position.y});
    // Rounded outward, so x from 10.2 to 14.7 gives 10..15. The bounds are not cut to the
    // viewport; binning does that.
    out.min_x = to_pixel_bound(std::floor(lo_x));
    out.min_y = to_pixel_bound(std::floor(lo_y));
    out.max_x = to_pixel_bound(std::ceil(hi_x));
    out.max_y = to_pixel_bound(std::ceil(hi_y));

    // An owner's pointer wins over the raw one. Without an owner, the caller must keep the texture
    // alive while the record is in use, as it must the material, whose address is stored below.
    out.texture = texture_owner ? texture_owner.get() : texture;
    out.texture_owner = texture_owner;
    out.shader = shader;
    out.material = &material;
    out.blended = blended;

    return out.max_x >= out.min_x && out.max_y >= out.min_y;
}

bool aabb_in_view(const aabb& box, const camera& cam, int width, int height) {
    // Negated so that NaN extents, like inverted ones, count as in view and nothing is dropped on
    // a meaningless box.
    if (!(box.max.x >= box.min.x && box.max.y >= box.min.y && box.max.z >= box.min.z)) return true;

    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const camera_basis basis = make_camera_basis(cam);
    const core::screen_projection projection = core::make_screen_projection(width, height, cam.fov);
    float lo_x = 0.0f, hi_x = 0.0f, lo_y = 0.0f, hi_y = 0.0f;
    for (int i = 0; i < 8; ++i) {
        // The bits of i pick the corner: i = 5 takes max x, min y, max z.
        const core::vec3 corner{(i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y,
                                (i & 4) ? box.max.z : box.min.z};
        core::vec3 v = world_to_camera(corner, basis);
        if (cam.near >= v.z) v.z = cam.near + 0.001f;
        const core::vec3 p = core::project_to_screen(v, projection);
        if (p.x >= 0.0f && p.x <= w && p.y >= 0.0f && p.y <= h) return true;
        // The first corner seeds the bounds; starting from the zeros would stretch them to the
        // screen's origin.
        if (i == 0) {
            lo_x = hi_x = p.x;
            lo_y = hi_y = p.y;
        } else {
            lo_x = std::min(lo_x, p.x);
            hi_x = std::max(hi_x, p.x);
            lo_y = std::min(lo_y, p.y);
            hi_y = std::max(hi_y, p.y);
        }
    }
    // No corner is on screen, yet the box may still span it: x from -50 to 700 covers a width of
    // 640. Overlapping bounds are enough, so some boxes that miss the screen pass too.
    return hi_x >= 0.0f && lo_x <= w && hi_y >= 0.0f && lo_y <= h;
}

}  // namespace velmar::gamedev::renderer
