/*
 * Produces an object's material at a given time and checks the textures it asks for. Sampling
 * takes the active keys, or the track's own values without any, and interpolates between two of
 * them. Blending then mixes such values into an evaluated object by weight and mode. Texture
 * fallbacks fill ids that are still empty, so they belong after blending, which may replace the
 * shader and ids. The binding check reads the final shader, switches and ids and adds counts and
 * messages to the scene state.
 */
#include "engine/timeline/object_material.h"

#include "engine/assets/resource_manager.h"
#include "engine/timeline/clip_blending.h"
#include "engine/timeline/keyframe_order.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace velmar::gamedev::engine::playback {

namespace {

// Rounded half away from zero and held to a byte; NaN gives 0.
std::uint8_t alpha_byte(float v) {
    // The negated test catches NaN, and both limits come before the cast because converting an
    // out-of-range float to a byte is undefined. 127.5 becomes 128.
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return static_cast<std::uint8_t>(std::round(v));
}

// A parameter that is present but blank counts as missing, so the fallback name is still tried.
std::string first_non_empty(const parameter_list& params, const char* name, const char* fallback) {
    std::string v = parameter_string(params, name, "");
    if (v.empty()) v = parameter_string(params, fallback, "");
    return v;
}

}  // namespace

// Only the material part is copied; the key's time and active flag are left behind.
object_material_values material_from_keyframe(const material_keyframe& key) { return key; }
object_material_values material_of_track(const object_track& track) { return track; }

namespace {

// lerp_object_material assigned over r (neither a nor b).
void lerp_object_material_into(object_material_values& r, const object_material_values& a,
                               const object_material_values& b, double f) {
    // A NaN f fails the first test and counts as 0, which gives a's values.
    const float g = !(f > 0.0) ? 0.0f : (f < 1.0 ? static_cast<float>(f) : 1.0f);
    const auto lerp = [g](float x, float y) { return x + (y - x) * g; };
    // This copy brings over the switches and ids that are not interpolated. It is also why r must
    // not be b: b's values would be overwritten before the lines below read them.
    r = a;
    r.alpha = alpha_byte(lerp(static_cast<float>(a.alpha), static_cast<float>(b.alpha)));
    r.glow_strength = lerp(a.glow_strength, b.glow_strength);
    r.env_mix = lerp(a.env_mix, b.env_mix);
    r.bump_mix = lerp(a.bump_mix, b.bump_mix);
    r.bump_strength = lerp(a.bump_strength, b.bump_strength);
    r.caustics_mix = lerp(a.caustics_mix, b.caustics_mix);
    r.caustics_intensity = lerp(a.caustics_intensity, b.caustics_intensity);
    r.caustics_scale = lerp(a.caustics_scale, b.caustics_scale);
    r.caustics_speed = lerp(a.caustics_speed, b.caustics_speed);
}

}  // namespace

object_material_values lerp_object_material(const object_material_values& a, const object_material_values& b,
                                            double f) {
    object_material_values r;
    lerp_object_material_into(r, a, b, f);
    return r;
}

object_material_values sample_object_material(const object_track& track, double t) {
    object_material_values out;
    sample_object_material(track, t, out);
    return out;
}

void sample_object_material(const object_track& track, double t, object_material_values& out) {
    // Kept per thread, so a steady frame allocates nothing here.
    thread_local std::vector<const material_keyframe*> keys;
    // The list is cleared and refilled on every call, so pointers left from an earlier track are
    // never read. They must not be used beyond this call.
    active_keys_by_time(track.material_keyframes.get(), keys);
    // linear_span_at reads the first and last key, so an empty list has to leave here.
    if (keys.empty()) {
        out = static_cast<const object_material_values&>(track);
        return;
    }
    const auto span = linear_span_at(keys, t);
    // Equal pointers mean one key holds, and it is copied whole. With keys at 0 and 2, t = 3
    // copies the second, while t = 0.5 interpolates with f = 0.25.
    if (span.a == span.b) {
        out = static_cast<const object_material_values&>(*span.a);
        return;
    }
    lerp_object_material_into(out, *span.a, *span.b, span.f);
}

void apply_material_blend(evaluated_object& target, const object_material_values& m, float weight, int blend_mode) {
    // This cleaned weight serves only the multiply branch for alpha; blend_value receives the raw
    // one. A weight that is not finite becomes 0, which makes the factor 1 and leaves alpha alone.
    const float w = std::isfinite(weight) ? std::max(weight, 0.0f) : 0.0f;
    const float current_alpha = static_cast<float>(target.alpha);
    // Mode 2 multiplies, so the byte is first turned into a fraction of 255. With a current alpha
    // of 200, a material alpha of 51 and weight 0.5, the factor is (0.2 - 1) * 0.5 + 1 = 0.6 and
    // the result 120. A weight above 1 can push the factor below 0, which alpha_byte turns into 0.
    const float alpha = blend_mode == 2 ? current_alpha * ((static_cast<float>(m.alpha) / 255.0f - 1.0f) * w + 1.0f)
                                        : blend_value(current_alpha, static_cast<float>(m.alpha), weight, blend_mode);
    target.alpha = alpha_byte(alpha);
    const auto blend = [&](float current, float value) { return blend_value(current, value, weight, blend_mode); };
    target.glow_strength = std::max(blend(target.glow_strength, m.glow_strength), 0.0f);
    target.env_mix = std::max(blend(target.env_mix, m.env_mix), 0.0f);
    target.bump_mix = std::max(blend(target.bump_mix, m.bump_mix), 0.0f);
    target.bump_strength = std::max(blend(target.bump_strength, m.bump_strength), 0.0f);
    target.caustics_intensity = std::max(blend(target.caustics_intensity, m.caustics_intensity), 0.0f);
    // The limits differ by field: the mix is a fraction, the scale stays above zero, and the speed
    // has no limit, so it may be negative.
    target.caustics_mix = std::clamp(blend(target.caustics_mix, m.caustics_mix), 0.0f, 1.0f);
    target.caustics_scale = std::max(blend(target.caustics_scale, m.caustics_scale), 0.001f);
    target.caustics_speed = blend(target.caustics_speed, m.caustics_speed);
    // Switches and ids have no in-between value, so they change together. An empty id in m also
    // replaces the target's, which leaves it open to apply_texture_fallbacks.
    if (blend_mode == 0 && sanitize_blend_weight(weight) >= 0.5f) {
        target.unlit = m.unlit;
        target.double_sided = m.double_sided;
        target.per_pixel_shading = m.per_pixel_shading;
        target.shader_id = m.shader_id;
        target.env_texture_id = m.env_texture_id;
        target.bump_texture_id = m.bump_texture_id;
        target.caustics_enabled = m.caustics_enabled;
        target.caustics_texture_id = m.caustics_texture_id;
        target.caustics_projection = m.caustics_projection;
    }
}

void apply_texture_fallbacks(evaluated_object& object, const parameter_list& asset_params) {
    // Only the texture the current shader uses is filled, and an id already set wins over the
    // asset's parameters.
    if (object.shader_id == "env_mapped_reflection") {
        if (object.env_texture_id.empty()) object.env_texture_id = first_non_empty(asset_params, "env_texture", "texture");
    } else if (object.shader_id == "bump") {
        if (object.bump_texture_id.empty()) object.bump_texture_id = first_non_empty(asset_params, "bump_texture", "texture");
    }
    // Unlike the two shader textures, caustics do not fall back to the general "texture"
    // parameter.
    if (object.caustics_enabled && object.caustics_texture_id.empty()) {
        object.caustics_texture_id = parameter_string(asset_params, "caustics_texture", "");
    }
}

void resolve_material_binding(evaluated_scene_state& state, const evaluated_object& object,
                              assets::resource_manager* resources, int slot, const std::string& binding,
                              const std::string& texture_id) {
    material_binding_stats& s = state.binding_stats;
    // The environment counters are the default, so a slot that is neither bump nor caustics is
    // counted there.
    int* requests = &s.env_requests;
    int* resolved = &s.env_resolved;
    int* missing = &s.env_missing;
    if (slot == material_binding_slot::bump) {
        requests = &s.bump_requests;
        resolved = &s.bump_resolved;
        missing = &s.bump_missing;
    } else if (slot == material_binding_slot::caustics) {
        requests = &s.caustics_requests;
        resolved = &s.caustics_resolved;
        missing = &s.caustics_missing;
    }
    ++*requests;
    // The order matters: a null manager or an empty id ends the test before the lookup, and both
    // count as missing. Each request therefore ends as either resolved or missing.
    const bool found = resources != nullptr && !texture_id.empty() &&
                       resources->find_texture_with_revision(texture_id).texture != nullptr;
    if (found) {
        ++*resolved;
        return;
    }
    ++*missing;
    // Every miss adds an entry, so checking the same object twice reports it twice.
    state.binding_diagnostics.push_back(
        {object.id, binding, texture_id,
         fmt::format("Object '{}' material binding '{}' could not resolve texture '{}'", object.id, binding,
                     texture_id)});
}

void check_material_bindings(evaluated_scene_state& state, const evaluated_object& object,
                             assets::resource_manager* resources) {
    // resolve_material_binding would count a null manager as a missing texture for each binding,
    // so it must not be reached without one.
    if (resources == nullptr) return;
    if (object.shader_id == "env_mapped_reflection") {
        resolve_material_binding(state, object, resources, material_binding_slot::environment, object.shader_id,
                                 object.env_texture_id);
    } else if (object.shader_id == "bump") {
        resolve_material_binding(state, object, resources, material_binding_slot::bump, object.shader_id,
                                 object.bump_texture_id);
    }
    // This is separate from the shader choice, so a bump object with caustics makes two requests,
    // one in each slot.
    if (object.caustics_enabled) {
        resolve_material_binding(state, object, resources, material_binding_slot::caustics, "caustics",
                                 object.caustics_texture_id);
    }
}

}  // namespace velmar::gamedev::engine::playback
