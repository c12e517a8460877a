/*
 * Mirrors the incident ray about the surface normal and turns the result into longitude and
 * latitude for a wrapped bilinear lookup.
 */
#include "renderer/environment_reflection.h"

#include <algorithm>
#include <cmath>

#include "renderer/normalize_or.h"

namespace velmar::gamedev::engine::assets {

playback::rgb_bytes sample_environment_reflection(const core::pixel_data* image, const core::vec3& normal,
                                                  const core::vec3& incident) {
    if (!core::has_pixels(image)) return {};
    const core::vec3 fallback{0.0f, 0.0f, 1.0f};
    const core::vec3 n = renderer::normalize_or(normal, fallback);
    const core::vec3 i = renderer::normalize_or(incident, fallback);
    const core::vec3 r = renderer::normalize_or(i - n * (2.0f * core::dot(n, i)), fallback);
    // Direction +x gives u = 0.5 and +z gives 0.75.
    const float u = std::atan2(r.z, r.x) / 6.2831855f + 0.5f;
    // Straight up gives v = 0, the horizon 0.5; the clamp stops rounding past 1 from making asin
    // return NaN.
    float v = 0.5f - std::asin(std::clamp(r.y, -1.0f, 1.0f)) / 3.1415927f;
    v = std::clamp(v, 0.0f, 1.0f);
    return playback::sample_bilinear_wrap(image, u, v);
}

}  // namespace velmar::gamedev::engine::assets
