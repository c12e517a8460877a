#pragma once

#include <cstddef>
#include <cstdint>

#include "core/render_target.h"
#include "core/vec3.h"
#include "core/viewport_rect.h"
#include "renderer/lighting_system.h"
#include "renderer/prepared_triangle_work.h"

namespace velmar::gamedev::renderer {

struct scene;
struct shadow_map;

// Pixels shaded together at most: the per-pixel lighting of up to this many covered pixels of a
// triangle runs stage by stage over all of them in vector registers. The walk fills a span to
// lit_span_walk_lanes of the path's width.
inline constexpr int lit_span_lanes = 32;

// The pixels a walk of `width`-float registers gathers before it shades them: two AVX-512
// registers a value (two independent chains of divisions, roots and powers keep the processor
// busy while each waits), two AVX or four SSE registers.
constexpr int lit_span_walk_lanes(int width) { return width >= 16 ? 32 : 16; }

// What every pixel of a per-pixel lit triangle shares: corner attributes, the lights and the
// shadow lookup (null: every light fully visible).
struct lit_span_setup {
    const scene* sc = nullptr;
    const PreparedLight* lights = nullptr;
    std::size_t light_count = 0;
    shadow_visibility_fn shadow = nullptr;
    const void* shadow_context = nullptr;
    render_perf_breakdown* perf = nullptr;
    core::vec3 eye{0.0f, 0.0f, 0.0f};
    int specular_mode = 2;
    float wx[3], wy[3], wz[3];  // world position
    float nx[3], ny[3], nz[3];  // world normal
    float r[3], g[3], b[3], a[3];
    // The look-up image's tint of the lit colour (an image of the normal's direction, white when
    // null) times its intensity, when `look_up` is set; then the texture that modulates the colour
    // (null: none) at the corner coordinates.
    bool look_up = false;
    const core::pixel_data* look_up_image = nullptr;
    float look_up_intensity = 1.0f;
    const core::pixel_data* texture = nullptr;
    float u[3], v[3];
    // A material of bump relief alone (kind 3, no caustics) whose relief the lanes shade, with a
    // usable height source and a mix above 0; null: none.
    const material_state* bump = nullptr;
    // A material of environment reflection alone (kind 2, no caustics) with an image and a mix
    // above 0, reflected in the lanes; null: none.
    const material_state* reflection = nullptr;
};

// Room for a full span plus one more group of pixels from the walk, before the span is shaded.
inline constexpr int lit_span_capacity = 2 * lit_span_lanes;

// Lights whose shadow maps a span keeps from one shading to the next.
inline constexpr int lit_span_kept_maps = 8;

// Covered pixels of one triangle, from one row or several: perspective weights and pixel
// positions in, colour bytes out. Shading reads the first `count` (at most lit_span_lanes); lanes
// past `count` are scratch.
struct lit_span {
    int count = 0;
    alignas(64) float p0[lit_span_capacity];
    alignas(64) float p1[lit_span_capacity];
    alignas(64) float p2[lit_span_capacity];
    alignas(64) float d[lit_span_capacity];
    alignas(64) int x[lit_span_capacity];
    alignas(64) int y[lit_span_capacity];
    std::uint8_t r[lit_span_lanes], g[lit_span_lanes], b[lit_span_lanes], a[lit_span_lanes];
    // The brightest channel of ambient plus diffuse light (each clamped to 0..3), for surface shading.
    alignas(64) float level[lit_span_lanes];
    // The fragment normal made a unit vector twice (normalize_or, up when too short), as the
    // look-up image and the reflection take it; written by the lighting.
    alignas(64) float ux[lit_span_lanes], uy[lit_span_lanes], uz[lit_span_lanes];
    // The look-up image's tint (over 255) in the last direction a whole register of pixels shared,
    // kept from span to span: a flat face's pixels share one normal. Null image: none yet.
    const core::pixel_data* tint_image = nullptr;
    std::uint32_t tint_direction[3] = {};
    float tint[3] = {};
    // lit_span_shadow_map of the first lit_span_kept_maps lights of the setup these were found for
    // (null: none yet): a walk shades every span of its triangle with one setup, so they are
    // looked for once a triangle, not once a span.
    const lit_span_setup* maps_setup = nullptr;
    const PreparedLight* maps_lights = nullptr;
    std::size_t maps_light_count = 0;
    shadow_visibility_fn maps_shadow = nullptr;
    const void* maps_context = nullptr;
    const shadow_map* maps[lit_span_kept_maps] = {};
};

// Lights and colours the span's pixels with the very float operations, in the same order, of
// one pixel of the per-pixel path (normal, evaluate_lighting, apply_lighting_to).
void shade_lit_span(const lit_span_setup& setup, lit_span& span);

// The depth map the lanes look light `index` up in themselves (shadow_map_lanes.h): set when the
// setup's shadow lookup is the frame's own (shadow_visibility_callback) and that light has a
// ready map with its view. Null: the lookup is asked lane by lane (lit_span_shadows).
const shadow_map* lit_span_shadow_map(const lit_span_setup& setup, int index);

// The shadow lookup of light `index` (list position in the scene) at the world points of the
// lanes set in `lanes`, clamped to 0..1 as the lighting does; 1 in the other lanes of `out`.
// Each of x, y, z and out holds `width` floats.
void lit_span_shadows(const lit_span_setup& setup, int index, const float* x, const float* y, const float* z,
                      unsigned lanes, float* out, int width);

// What follows the lighting, the look-up image, the texture and the lanes' bump relief or
// reflection on a span's
// pixels, in place on its colour bytes (other surface shading): `finish(context, span)`, or nothing
// when null. Fog follows it.
using lit_span_finish = void (*)(const void* context, lit_span& span);

// A per-pixel lit triangle served by spans, clipped to `clip`: screen corners (pixel x, y and
// 1 / view depth) and what its pixels share.
struct lit_span_triangle {
    const core::render_target* target = nullptr;
    core::viewport_rect clip{};
    float x[3], y[3], q[3];
    lit_span_setup setup;
    lit_span_finish finish = nullptr;
    const void* finish_context = nullptr;
    bool write_depth = true;
};

// Walks, shades and stores the triangle's pixels: the same bytes as the pixel-by-pixel walk with
// the one-pixel lighting, on every vector path.
void draw_lit_span_triangle(const lit_span_triangle& triangle);

}  // namespace velmar::gamedev::renderer
