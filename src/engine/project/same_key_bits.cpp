/*
 * Decides whether two keyframes of one type hold the same data, with numbers compared by their
 * bits and without tolerance. Each public overload checks time, the active flag and the type's own
 * values, and passes parameter lists, materials and scene settings to the same_fields helpers. The
 * fields are listed by hand, so a new keyframe field is ignored until it is added here. The
 * identity that property targets read from keys is not compared, so two separate keys can count as
 * the same.
 */
#include "engine/project/same_key_bits.h"

#include <cstring>
#include <string>
#include <type_traits>
#include <variant>

namespace velmar::gamedev::engine {

namespace {

// Differs from == on floating-point values in two ways: a NaN matches a NaN with the same bits,
// and 0.0 does not match -0.0. The whole object representation is compared, so T must have no
// padding and own no memory through pointers, or equal values could read as different.
template <typename T>
bool bits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Order matters: the same parameters listed in another order compare as different, since entries
// are paired by position.
bool same_fields(const parameter_list& a, const parameter_list& b) {
    // Equal sizes are what allow b to be indexed with a's positions below.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Equal variant indexes mean that std::get below finds the type it asks for; with
        // different ones it would throw std::bad_variant_access.
        if (a[i].name != b[i].name || a[i].value.index() != b[i].value.index()) return false;
        const bool same = std::visit(
            [&](const auto& x) {
                using value = std::decay_t<decltype(x)>;
                const value& y = std::get<value>(b[i].value);
                // Strings go by content. The bytes of a string object include its pointer and
                // capacity, which can differ between equal texts.
                if constexpr (std::is_same_v<value, std::string>) return x == y;
                else return bits(x, y);
            },
            a[i].value);
        if (!same) return false;
    }
    return true;
}

// Values of an effect that is switched off still count: with caustics_enabled false on both sides,
// a caustics_scale of 1 against 2 makes the materials different.
bool same_fields(const material_fields& a, const material_fields& b) {
    return bits(a.alpha, b.alpha) && a.unlit == b.unlit && bits(a.glow_strength, b.glow_strength) &&
           a.double_sided == b.double_sided && a.per_pixel_shading == b.per_pixel_shading &&
           a.shader_id == b.shader_id && a.env_texture_id == b.env_texture_id && bits(a.env_mix, b.env_mix) &&
           a.bump_texture_id == b.bump_texture_id && bits(a.bump_mix, b.bump_mix) &&
           bits(a.bump_strength, b.bump_strength) && a.caustics_enabled == b.caustics_enabled &&
           a.caustics_texture_id == b.caustics_texture_id && bits(a.caustics_mix, b.caustics_mix) &&
           bits(a.caustics_intensity, b.caustics_intensity) && bits(a.caustics_scale, b.caustics_scale) &&
           bits(a.caustics_speed, b.caustics_speed) && a.caustics_projection == b.caustics_projection;
}

// Settings are compared as stored, not by what they would show. A fog_start of 10 against 12 is a
// difference even while fog_enabled is false on both sides.
bool same_fields(const scene_settings& a, const scene_settings& b) {
    return bits(a.shading_model, b.shading_model) && bits(a.fake_phong_intensity, b.fake_phong_intensity) &&
           a.active_lighting == b.active_lighting && a.shadows == b.shadows && bits(a.shadow_type, b.shadow_type) &&
           bits(a.shadow_map_resolution, b.shadow_map_resolution) && a.fog_enabled == b.fog_enabled &&
           bits(a.fog_color, b.fog_color) && bits(a.fog_start, b.fog_start) && bits(a.fog_end, b.fog_end) &&
           a.sky_enabled == b.sky_enabled && a.sky_source == b.sky_source && a.sky_render_mode == b.sky_render_mode &&
           a.sky_texture_id == b.sky_texture_id && a.sky_cubemap_ids == b.sky_cubemap_ids &&
           bits(a.sky_rotation_degrees, b.sky_rotation_degrees) && bits(a.sky_exposure, b.sky_exposure) &&
           bits(a.sky_intensity, b.sky_intensity) && a.sky_affects_environment == b.sky_affects_environment &&
           a.sky_affects_ambient == b.sky_affects_ambient && bits(a.sky_time_of_day, b.sky_time_of_day) &&
           bits(a.sky_haze, b.sky_haze) && bits(a.sky_style_mode, b.sky_style_mode) && bits(a.sky_seed, b.sky_seed) &&
           bits(a.sky_star_density, b.sky_star_density) && bits(a.sky_galactic_intensity, b.sky_galactic_intensity) &&
           bits(a.sky_cloud_coverage, b.sky_cloud_coverage) && bits(a.sky_cloud_scale, b.sky_cloud_scale) &&
           bits(a.sky_cloud_detail, b.sky_cloud_detail) && bits(a.sky_cloud_variance, b.sky_cloud_variance) &&
           a.sky_cloud_dome_enabled == b.sky_cloud_dome_enabled &&
           bits(a.sky_cloud_dome_radius, b.sky_cloud_dome_radius) &&
           bits(a.sky_cloud_dome_parallax, b.sky_cloud_dome_parallax);
}

}  // namespace

// Angles are compared as numbers, so two sets of angles that aim the same way still differ if they
// are written differently.
bool same_key_bits(const camera_keyframe& a, const camera_keyframe& b) {
    return bits(a.time, b.time) && a.active == b.active && bits(a.position, b.position) && bits(a.target, b.target) &&
           bits(a.yaw, b.yaw) && bits(a.pitch, b.pitch) && bits(a.roll, b.roll) && bits(a.fov, b.fov) &&
           bits(a.near_z, b.near_z);
}

// No light type is treated specially: the cone angles and the shadow flag are compared whatever
// `type` holds, so a value that a type may not use can still make two keys differ.
bool same_key_bits(const light_keyframe& a, const light_keyframe& b) {
    return bits(a.time, b.time) && a.active == b.active && bits(a.type, b.type) && bits(a.position, b.position) &&
           bits(a.direction, b.direction) && bits(a.color, b.color) && bits(a.intensity, b.intensity) &&
           bits(a.radius, b.radius) && bits(a.ambient, b.ambient) && bits(a.shininess, b.shininess) &&
           bits(a.wrap, b.wrap) && bits(a.decay, b.decay) && a.casts_shadows == b.casts_shadows &&
           bits(a.inner_angle, b.inner_angle) && bits(a.outer_angle, b.outer_angle);
}

// Nearly equal is not equal: stored as doubles, 0.1 + 0.2 and 0.3 are different times, and the &&
// chain ends at that first term.
bool same_key_bits(const object_keyframe& a, const object_keyframe& b) {
    return bits(a.time, b.time) && a.active == b.active && bits(a.position, b.position) &&
           bits(a.rotation, b.rotation) && bits(a.scale, b.scale);
}

bool same_key_bits(const material_keyframe& a, const material_keyframe& b) {
    // The casts pass only the material part of each key, so time and the active flag have to be
    // compared here.
    return bits(a.time, b.time) && a.active == b.active &&
           same_fields(static_cast<const material_fields&>(a), static_cast<const material_fields&>(b));
}

// The parameter list comes last because it needs a loop and string comparisons; the chain reaches
// it only when the plain fields agree.
bool same_key_bits(const framebuffer_layer_keyframe& a, const framebuffer_layer_keyframe& b) {
    const framebuffer_layer_state& x = a.state;
    const framebuffer_layer_state& y = b.state;
    return bits(a.time, b.time) && a.active == b.active && x.enabled == y.enabled &&
           x.postprocess_enabled == y.postprocess_enabled && bits(x.z_order, y.z_order) &&
           bits(x.blend_mode, y.blend_mode) && bits(x.filter_mode, y.filter_mode) && bits(x.opacity, y.opacity) &&
           bits(x.position, y.position) && bits(x.scale, y.scale) && bits(x.rotation_degrees, y.rotation_degrees) &&
           bits(x.anchor, y.anchor) && same_fields(x.params, y.params);
}

// Apart from the active flag, each field goes through the bit comparison, so fade_color is
// compared whole and a change in one component is enough.
bool same_key_bits(const postprocess_keyframe& a, const postprocess_keyframe& b) {
    return bits(a.time, b.time) && a.active == b.active && bits(a.fake_phong_intensity, b.fake_phong_intensity) &&
           bits(a.bloom_intensity, b.bloom_intensity) && bits(a.blur_level, b.blur_level) &&
           bits(a.zoom_blur_level, b.zoom_blur_level) && bits(a.twirl_level, b.twirl_level) &&
           bits(a.wave_level, b.wave_level) && bits(a.image_displacement_level, b.image_displacement_level) &&
           bits(a.vhs_glitch_level, b.vhs_glitch_level) && bits(a.fade_level, b.fade_level) &&
           bits(a.fade_color, b.fade_color);
}

// A gain that is NaN with the same bits on both sides counts as unchanged, where == would report a
// difference on each comparison.
bool same_key_bits(const audio_control_keyframe& a, const audio_control_keyframe& b) {
    return bits(a.time, b.time) && a.active == b.active && bits(a.source_offset, b.source_offset) &&
           bits(a.gain, b.gain) && bits(a.pan, b.pan) && bits(a.eq_low_gain, b.eq_low_gain) &&
           bits(a.eq_mid_gain, b.eq_mid_gain) && bits(a.eq_high_gain, b.eq_high_gain);
}

// The settings sit in the `values` member, so unlike a material key no cast is needed to reach
// them.
bool same_key_bits(const scene_settings_keyframe& a, const scene_settings_keyframe& b) {
    return bits(a.time, b.time) && a.active == b.active && same_fields(a.values, b.values);
}

}  // namespace velmar::gamedev::engine
