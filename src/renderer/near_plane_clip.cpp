/*
 * Cuts a view-space triangle at the near plane and returns what lies beyond it as up to two
 * triangles. The clipper walks the three edges, collecting kept corners and crossing points made
 * by lerp_vertex, then drops near-duplicates and splits the remaining polygon into a fan.
 */
#include "renderer/near_plane_clip.h"

#include <algorithm>
#include <cmath>

#include "renderer/float_clamp.h"

namespace velmar::gamedev::renderer {

namespace {

core::vec3 lerp3(const core::vec3& a, const core::vec3& b, float t) { return a + (b - a) * t; }

std::uint8_t lerp_byte(std::uint8_t a, std::uint8_t b, float t) {
    const float fa = a;
    const float fb = b;
    // The clipper keeps t in 0..1, but any caller's t (beyond 0..1, or NaN)
    // must still give a byte without an out-of-range conversion.
    return to_channel(fa + (fb - fa) * t);
}

}  // namespace

vertex_pcu lerp_vertex(const vertex_pcu& a, const vertex_pcu& b, float t) {
    vertex_pcu v;
    v.position = lerp3(a.position, b.position, t);
    v.normal = lerp3(a.normal, b.normal, t);
    v.uv.u = a.uv.u + (b.uv.u - a.uv.u) * t;
    v.uv.v = a.uv.v + (b.uv.v - a.uv.v) * t;
    v.base_position = lerp3(a.base_position, b.base_position, t);
    v.base_normal = lerp3(a.base_normal, b.base_normal, t);
    v.color.r = lerp_byte(a.color.r, b.color.r, t);
    v.color.g = lerp_byte(a.color.g, b.color.g, t);
    v.color.b = lerp_byte(a.color.b, b.color.b, t);
    v.color.a = lerp_byte(a.color.a, b.color.a, t);
    return v;
}

int clip_triangle_near_plane(const vertex_pcu& a, const vertex_pcu& b, const vertex_pcu& c, float near,
                             vertex_pcu out[2][3]) {
    if (near > a.position.z && near > b.position.z && near > c.position.z) return 0;

    const vertex_pcu* corners[3] = {&a, &b, &c};
    // One triangle against one plane gives at most four vertices; room for the
    // worst case of the walk keeps hostile NaN depths from overrunning it.
    vertex_pcu poly[6];
    int count = 0;
    // Crossing points are raised to this depth, a little past the plane: near 1 gives 1.02, near
    // 0.01 gives 0.011.
    const float lift = near + std::max(0.001f, 0.02f * near);

    for (int e = 0; e < 3; ++e) {
        const vertex_pcu& p = *corners[e];
        const vertex_pcu& q = *corners[(e + 1) % 3];
        const bool p_in = p.position.z >= near;
        const bool q_in = q.position.z >= near;
        auto crossing = [&]() {
            const float dz = q.position.z - p.position.z;
            float t = std::fabs(dz) <= 1e-12f ? 0.0f : (near - p.position.z) / dz;
            // Written so that a NaN t fails the comparison and becomes 0.
            t = t > 0.0f ? std::min(t, 1.0f) : 0.0f;
            vertex_pcu v = lerp_vertex(p, q, t);
            if (v.position.z < lift) v.position.z = lift;
            return v;
        };
        // An edge adds its end corner, not its start, so no corner is added twice. With a and b
        // inside and c outside, the walk gives b, two crossings and a.
        if (p_in && q_in) {
            poly[count++] = q;
        } else if (p_in) {
            poly[count++] = crossing();
        } else if (q_in) {
            poly[count++] = crossing();
            poly[count++] = q;
        }
    }
    if (count < 3) return 0;

    vertex_pcu kept[6];
    int n = 0;
    for (int i = 0; i < count; ++i) {
        bool duplicate = false;
        for (int j = 0; j < n; ++j) {
            const core::vec3 d = poly[i].position - kept[j].position;
            // A squared distance: corners closer than 1e-5 count as one.
            if (d.x * d.x + d.y * d.y + d.z * d.z < 1e-10f) {
                duplicate = true;
                break;
            }
        }
        if (!duplicate) kept[n++] = poly[i];
    }
    if (n < 3) return 0;

    out[0][0] = kept[0];
    out[0][1] = kept[1];
    out[0][2] = kept[2];
    if (n == 3) return 1;
    // The second triangle shares the diagonal from kept[0] to kept[2] and keeps the winding of the
    // first.
    out[1][0] = kept[0];
    out[1][1] = kept[2];
    out[1][2] = kept[3];
    return 2;
}

}  // namespace velmar::gamedev::renderer
