/*
 * Changes one fragment's colour bytes by its object's material: a reflection mix or a relief lit
 * from a height map, then moving caustics on top. The first two stages start from the colour held
 * in the fragment and overwrite the bytes, while caustics reads the bytes as they stand, so it has
 * to run last. A stage with a mix of 0 or nothing to sample returns early and leaves the bytes as
 * it found them. The relief takes its heights from sample_bump_height, which prefers a valid cache
 * to the image.
 */
#include "renderer/material_shading.h"

#include <algorithm>
#include <cmath>

#include "core/sample_bilinear_wrap.h"
#include "renderer/environment_reflection.h"
#include "renderer/float_clamp.h"
#include "renderer/normalize_or.h"

namespace velmar::gamedev::renderer {

namespace {

void environment_reflection(const material_state& m, const core::fragment_input& f, std::uint8_t& r,
                            std::uint8_t& g, std::uint8_t& b, std::uint8_t& a) {
    const float mix = clamp_nan_low(m.mix, 0.0f, 1.0f);
    if (!has_pixels(m.env_texture.get()) || !(mix > 0.0f)) return;
    const auto env = engine::assets::sample_environment_reflection(m.env_texture.get(), f.normal, f.direction);
    // A linear mix: at mix 0.25 a channel of 200 and a reflection of 80 give 150 + 20 = 170.
    const float keep = 1.0f - mix;
    r = to_channel(keep * f.r + mix * env.r);
    g = to_channel(keep * f.g + mix * env.g);
    b = to_channel(keep * f.b + mix * env.b);
    a = f.a;
}

void bump_relief(const material_state& m, const core::fragment_input& f, std::uint8_t& r, std::uint8_t& g,
                 std::uint8_t& b, std::uint8_t& a) {
    const float mix = clamp_nan_low(m.mix, 0.0f, 1.0f);
    // An invalid cache counts as none, so the size below and the samples come from the same
    // source.
    const bump_height_cache* cache = m.bump_heights && m.bump_heights->is_valid() ? m.bump_heights.get() : nullptr;
    const core::pixel_data* image = m.env_texture.get();
    int w = 0, h = 0;
    if (cache != nullptr) {
        w = cache->width;
        h = cache->height;
    } else if (has_pixels(image) && image->width > 1 && image->height > 1) {
        w = image->width;
        h = image->height;
    } else {
        return;
    }
    if (!(mix > 0.0f)) return;

    // One texel of the source in uv, so the nine samples sit on neighbouring texels at any image
    // size.
    const float du = 1.0f / static_cast<float>(w);
    const float dv = 1.0f / static_cast<float>(h);
    float heights[3][3];  // [i + 1][j + 1]
    for (int i = -1; i <= 1; ++i) {
        for (int j = -1; j <= 1; ++j) {
            heights[i + 1][j + 1] = sample_bump_height(cache, image, f.u + i * du, f.v + j * dv);
        }
    }
    auto H = [&](int i, int j) { return heights[i + 1][j + 1]; };

    const float strength = clamp_nan_low(m.bump_strength, 0.0f, 12.0f);
    // Sobel differences: i steps along u, j along v, and the middle sample counts double. Heights
    // 0.1 higher at i = 1 than at i = -1 give gx = 0.4 at strength 1.
    const float gx = ((H(1, -1) + 2.0f * H(1, 0) + H(1, 1)) - (H(-1, -1) + 2.0f * H(-1, 0) + H(-1, 1))) * strength;
    const float gy = ((H(-1, 1) + 2.0f * H(0, 1) + H(1, 1)) - (H(-1, -1) + 2.0f * H(0, -1) + H(1, -1))) * strength;
    const float slope = clamp_nan_low(std::sqrt(gx * gx + gy * gy), 0.0f, 1.0f);

    const core::vec3 up{0.0f, 0.0f, 1.0f};
    const core::vec3 light = normalize_or({-0.55f, 0.65f, 0.85f}, up);
    const core::vec3 n = normalize_or({-gx, -gy, 1.0f}, up);
    const float nl = core::dot(n, light);
    const core::vec3 refl = normalize_or(n * (2.0f * nl) - light, up);
    // The exponent falls as strength grows, widening the highlight: 72 at strength 1, 6 at
    // strength 12. The inner floor of 0.1 avoids a division by zero and caps it at 720.
    const float highlight =
        std::pow(clamp_nan_low(core::dot(refl, up), 0.0f, 1.0f), std::max(72.0f / std::max(strength, 0.1f), 6.0f));
    const float edge = 0.65f * gy - 0.55f * gx;
    const float k = clamp_nan_low(f.factor, 0.0f, 1.0f);
    // Facing the light gives 1.3 and facing away 0.55; factor then scales the distance from 1.
    // With factor 0 the gain is 1 and the offset 0, so the relief leaves the colour alone.
    const float gain = 1.0f + (std::clamp(clamp_nan_low(nl, 0.0f, 1.0f) * 0.75f + 0.55f, 0.05f, 1.55f) - 1.0f) * k;
    // In byte units, added after the gain. Height 0.5 is neutral: at strength 1 a height of 1 adds
    // 18 and a height of 0 takes 18 away.
    const float offset = (220.0f * highlight * slope + 115.0f * clamp_nan_low(edge, -1.0f, 1.0f) - 28.0f * slope +
                          36.0f * strength * (H(0, 0) - 0.5f)) *
                         k;

    const float keep = 1.0f - mix;
    auto shade = [&](std::uint8_t c) {
        const float cf = static_cast<float>(c);
        const float t = clamp_nan_low(cf * gain + offset, 0.0f, 255.0f);
        return to_channel(keep * cf + mix * t);
    };
    r = shade(f.r);
    g = shade(f.g);
    b = shade(f.b);
    a = f.a;
}

// Triangle wave 0..1..0 over one cycle, eased with smoothstep.
float eased_triangle(float cycle) {
    // Expects cycle in 0..1, which the callers ensure with wrap01; outside it tri turns negative
    // and the easing leaves 0..1.
    const float tri = 1.0f - std::fabs(2.0f * cycle - 1.0f);
    return tri * tri * (3.0f - 2.0f * tri);
}

// Where the two caustics samples are read and how they are weighted.
struct caustics_flow {
    float pu, pv;  // primary sample
    float su, sv;  // secondary sample, turned across the primary
    float weight;  // of the primary
};

// The two drifting sample positions for base coordinates (a, b) at the
// material's phase: a triangle wave eased with smoothstep swings them.
caustics_flow make_caustics_flow_coordinates(const material_state& m, float a, float b) {
    const float scale = std::max(m.caustics_scale, 0.001f);
    const float cycle = engine::playback::wrap01(m.caustics_phase);
    const float smooth = eased_triangle(cycle);
    const float swing = 2.0f * smooth - 1.0f;
    // The same wave a quarter cycle ahead: at cycle 0 swing is -1 and qswing 0, at 0.25 they are 0
    // and 1. The samples therefore drift round a closed loop instead of along a line, and phase 1
    // meets phase 0 without a jump.
    const float qswing = 2.0f * eased_triangle(engine::playback::wrap01(cycle + 0.25f)) - 1.0f;
    // The secondary sample uses (b, -a), a quarter turn, at 0.83 of the scale, so the two patterns
    // do not line up. The primary's weight runs from 0.12 to 0.88, so both stay visible.
    return {a * scale + 0.035f * swing, b * scale + 0.025f * qswing, 0.83f * scale * b - 0.028f * qswing,
            0.032f * swing - 0.83f * scale * a, 0.12f + 0.76f * smooth};
}

void caustics(const material_state& m, const core::fragment_input& f, std::uint8_t& r, std::uint8_t& g,
              std::uint8_t& b) {
    const core::pixel_data* image = m.caustics_texture.get();
    const float cm = clamp_nan_low(m.caustics_mix, 0.0f, 1.0f);
    if (!m.caustics_enabled || !has_pixels(image) || !(cm > 0.0f)) return;

    float ba, bb;
    if (m.caustics_projection == 1) {
        ba = f.position.x;
        bb = f.position.z;
    } else if (m.caustics_projection == 2) {
        ba = f.position.x;
        bb = f.position.y;
    } else {
        ba = f.u;
        bb = f.v;
    }
    const caustics_flow flow = make_caustics_flow_coordinates(m, ba, bb);
    const float weight = flow.weight;
    const float intensity = clamp_nan_low(m.caustics_intensity, 0.0f, 8.0f);

    const auto p = engine::playback::sample_bilinear_wrap(image, flow.pu, flow.pv);
    const auto s = engine::playback::sample_bilinear_wrap(image, flow.su, flow.sv);
    const float keep = 1.0f - cm;
    auto shade = [&](std::uint8_t c, std::uint8_t pc, std::uint8_t sc) {
        const float cf = static_cast<float>(c);
        const float caustic = (weight * pc + (1.0f - weight) * sc) / 255.0f;
        // Light multiplies the colour, so black stays black: a channel of 100 at intensity 1 and
        // caustic 0.5 becomes 150, and a mix of 0.5 brings it to 125.
        const float t = clamp_nan_low(cf * (1.0f + intensity * caustic), 0.0f, 255.0f);
        return to_channel(keep * cf + cm * t);
    };
    r = shade(r, p.r, s.r);
    g = shade(g, p.g, s.g);
    b = shade(b, p.b, s.b);
}

}  // namespace

float sample_bump_height(const bump_height_cache* cache, const core::pixel_data* image, float u, float v) {
    if (cache != nullptr && cache->is_valid()) {
        const int w = cache->width;
        // The taps hold the wrapped neighbour columns and rows and the fractions between them. The
        // four weights add up to 1: tx 0.25 and ty 0.5 give 0.375, 0.125, 0.375 and 0.125.
        const engine::playback::bilinear_wrap_taps t =
            engine::playback::bilinear_wrap_taps_at(w, cache->height, u, v);
        const float tx = t.tx;
        const float ty = t.ty;
        const float* row0 = cache->heights.data() + static_cast<std::size_t>(t.y0) * w;
        const float* row1 = cache->heights.data() + static_cast<std::size_t>(t.y1) * w;
        return row0[t.x0] * (1.0f - tx) * (1.0f - ty) + row0[t.x1] * tx * (1.0f - ty) +
               row1[t.x0] * (1.0f - tx) * ty + row1[t.x1] * tx * ty;
    }
    const auto s = engine::playback::sample_bilinear_wrap(image, u, v);
    // The Rec. 709 weights add up to 1, so a white sample gives height 1.
    return (0.2126f * s.r + 0.7152f * s.g + 0.0722f * s.b) / 255.0f;
}

void execute_shader_descriptor(const material_state& material, const core::fragment_input& fragment,
                               std::uint8_t& r, std::uint8_t& g, std::uint8_t& b, std::uint8_t& a) {
    if (!material.applies()) return;
    if (material.shader_kind == 2) {
        environment_reflection(material, fragment, r, g, b, a);
    } else if (material.shader_kind == 3) {
        bump_relief(material, fragment, r, g, b, a);
    }
    // Runs for any shader kind, and takes the bytes the stage above has just written.
    caustics(material, fragment, r, g, b);
}

}  // namespace velmar::gamedev::renderer
