/*
 * Turns a triangle into shaded pixels: it checks the inputs, works out how much of the depth
 * buffer is usable, then lets the triangle walk call back with weights for each fragment. The
 * callback interpolates the corner attributes into one fragment record, seeds the output colour
 * from it and hands both to the shader, whose changes go back to the walk through the colour
 * references.
 */
#include "core/fragment_rasterizer.h"

#include <algorithm>
#include <cmath>

#include "core/channel_byte.h"
#include "core/triangle_fragment_walk.h"

namespace velmar::gamedev::core {

void rasterize_triangle_fragments(pixel_data* target, float_data* depth, const vec3& A, const vec3& B,
                                  const vec3& C, const fragment_input (&corners)[3], const fragment_shader& shade) {
    if (!target || !target->pixels || !shade || !depth || depth->values.empty()) return;
    // One NaN or infinite x or y drops the whole triangle, since no pixel bounds can be derived
    // from it.
    if (!std::isfinite(A.x) || !std::isfinite(A.y) || !std::isfinite(B.x) || !std::isfinite(B.y) ||
        !std::isfinite(C.x) || !std::isfinite(C.y))
        return;

    // Rows of the depth buffer that have storage behind them.
    const int dw = depth->width;
    // Trusts the stored values over the declared height: width 100, height 50 and 4,000 values
    // give 40 rows. A width of zero or less gives 0 rows and avoids the division.
    const int dh = dw > 0 ? static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(std::max(depth->height, 0)),
                                                                   depth->values.size() / static_cast<std::size_t>(dw)))
                          : 0;

    const fragment_input& ca = corners[0];
    const fragment_input& cb = corners[1];
    const fragment_input& cc = corners[2];
    auto interp3 = [](const fragment_weights& w, const vec3& va, const vec3& vb, const vec3& vc) {
        return vec3{w.interpolate(va.x, vb.x, vc.x), w.interpolate(va.y, vb.y, vc.y), w.interpolate(va.z, vb.z, vc.z)};
    };

    // Shared by all pixels of the call; every field is rewritten before each shade, so nothing
    // carries over. A shader must copy what it wants to keep.
    fragment_input f;
    walk_triangle_fragments(*target, depth->values.data(), dw, dh, A, B, C,
                            [&](int x, int y, const fragment_weights& w, std::uint8_t& r, std::uint8_t& g,
                                std::uint8_t& b, std::uint8_t& a) {
                                f.x = static_cast<float>(x) + 0.5f;
                                f.y = static_cast<float>(y) + 0.5f;
                                f.depth = w.depth;
                                f.position = interp3(w, ca.position, cb.position, cc.position);
                                f.normal = normalize(interp3(w, ca.normal, cb.normal, cc.normal));
                                const vec3 dir = interp3(w, ca.direction, cb.direction, cc.direction);
                                // Opposing corner directions can cancel to nearly zero length,
                                // which has no usable direction, so +z stands in.
                                f.direction = length(dir) > 0.00001f ? normalize(dir) : vec3{0.0f, 0.0f, 1.0f};
                                // Fixed at 1 for each fragment; the corners' own factors are not
                                // read.
                                f.factor = 1.0f;
                                f.u = w.interpolate(ca.u, cb.u, cc.u);
                                f.v = w.interpolate(ca.v, cb.v, cc.v);
                                f.r = channel_byte(w.interpolate(ca.r, cb.r, cc.r));
                                f.g = channel_byte(w.interpolate(ca.g, cb.g, cc.g));
                                f.b = channel_byte(w.interpolate(ca.b, cb.b, cc.b));
                                f.a = channel_byte(w.interpolate(ca.a, cb.a, cc.a));
                                // Set before shading, so a shader that leaves the colour alone
                                // still outputs the interpolated one, and f keeps that original
                                // while r, g, b and a change.
                                r = f.r;
                                g = f.g;
                                b = f.b;
                                a = f.a;
                                shade(f, r, g, b, a);
                            });
}

}  // namespace velmar::gamedev::core
