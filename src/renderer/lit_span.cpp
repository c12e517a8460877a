/*
 * Sends span shading and triangle walks to the four-, eight- or sixteen-lane code of the active
 * vector path, and answers the shadow questions of those stages. They first ask
 * lit_span_shadow_map for a light's map and sample it in registers; without one, lit_span_shadows
 * asks the setup's lookup lane by lane.
 */
#include "renderer/lit_span.h"

#include "renderer/float_clamp.h"
#include "renderer/lit_span_stages.h"
#include "renderer/shadow_map.h"
#include "renderer/lit_span_walk.h"
#include "renderer/simd4.h"
#include "renderer/vector_path.h"

namespace velmar::gamedev::renderer {

void shade_lit_span_avx2(const lit_span_setup& setup, lit_span& span);
void draw_lit_span_triangle_avx2(const lit_span_triangle& triangle);
void shade_lit_span_avx512(const lit_span_setup& setup, lit_span& span);
void draw_lit_span_triangle_avx512(const lit_span_triangle& triangle);

void lit_span_shadows(const lit_span_setup& setup, int index, const float* x, const float* y, const float* z,
                      unsigned lanes, float* out, int width) {
    for (int k = 0; k < width; ++k) out[k] = 1.0f;
    // Each step clears the lowest set bit, so 0b1010 visits lanes 1 and 3. Testing for 0 first
    // matters because __builtin_ctz(0) is undefined.
    for (; lanes != 0; lanes &= lanes - 1u) {
        const int k = __builtin_ctz(lanes);
        out[k] = clamp_nan_low(setup.shadow(setup.shadow_context, index, {x[k], y[k], z[k]}, setup.perf), 0.0f, 1.0f);
    }
}

const shadow_map* lit_span_shadow_map(const lit_span_setup& setup, int index) {
    // This comparison must come before the cast: only for this callback is the context taken to be
    // a frame_context.
    if (setup.shadow != &shadow_visibility_callback) return nullptr;
    const auto* context = static_cast<const frame_context*>(setup.shadow_context);
    if (context == nullptr || context->renderer == nullptr || context->frame == nullptr || index < 0) return nullptr;
    // The first ready map of the light, as frame_shadow_visibility takes it.
    for (const shadow_map& map : context->frame->shadow_maps) {
        if (!map.ready || map.light_index != index) continue;
        // An unusable first match ends the search, so a later map of the same light is not used in
        // its place.
        if (map.type == 0 || !map.has_view || map.depth.empty() || map.width <= 0 || map.height <= 0) return nullptr;
        return &map;
    }
    return nullptr;
}

void shade_lit_span(const lit_span_setup& setup, lit_span& span) {
    switch (active_vector_path()) {
        case vector_path::avx512: shade_lit_span_avx512(setup, span); break;
        case vector_path::avx2: shade_lit_span_avx2(setup, span); break;
        // The four-lane templates are instantiated here, under this file's own target; the wider
        // ones live in files compiled for theirs.
        case vector_path::sse: lit_span_stages::shade_span<simd4::ops>(setup, span); break;
    }
}

void draw_lit_span_triangle(const lit_span_triangle& triangle) {
    switch (active_vector_path()) {
        case vector_path::avx512: draw_lit_span_triangle_avx512(triangle); break;
        case vector_path::avx2: draw_lit_span_triangle_avx2(triangle); break;
        case vector_path::sse: lit_span_walk::draw_lit_span_triangle_with<simd4::ops>(triangle); break;
    }
}

}  // namespace velmar::gamedev::renderer
