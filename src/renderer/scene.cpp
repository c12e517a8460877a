/*
 * Blends colour bytes towards the scene's fog colour by view depth, one channel at a time; the
 * vertex form passes its own depth and colour to the general one.
 */
#include "renderer/scene.h"

#include <algorithm>

namespace velmar::gamedev::renderer {

namespace {

std::uint8_t fog_channel(float fog, float c, float t) {
    const float v = std::clamp((fog / 255.0f * t + c / 255.0f * (1.0f - t)) * 255.0f, 0.0f, 255.0f);
    // The cast drops the fraction; the clamp above keeps the value within a byte.
    return static_cast<std::uint8_t>(v);
}

}  // namespace

// With fog from 5 to 15, depth 10 gives t = 0.5, halfway to the fog colour.
void scene::apply_fog(float depth, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) const {
    if (!fog_enabled) return;
    float t = (depth - fog_start) / (std::max(fog_start + 1e-4f, fog_end) - fog_start);
    // NaN depth would otherwise pass clamp unchanged and reach the byte conversion.
    t = t > 0.0f ? std::min(t, 1.0f) : 0.0f;
    r = fog_channel(fog_color.r, r, t);
    g = fog_channel(fog_color.g, g, t);
    b = fog_channel(fog_color.b, b, t);
}

void scene::apply_vertex_fog(vertex_pcu& v) const {
    apply_fog(v.position.z, v.color.r, v.color.g, v.color.b);
}

}  // namespace velmar::gamedev::renderer
