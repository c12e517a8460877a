/*
 * Writes one record of inspector values into the project. The target is first resolved to current
 * positions, then a switch on its kind picks the write, and the outcome reports the change kind,
 * whether the runtime must be rebuilt and where the record now sits. Plain records are edited on a
 * copy and moved back, keyframes go through a shared time check and sort, and audio clips, audio
 * keys and material keys are edited on a local copy that a timeline command then stores. Small
 * take_ helpers read the named values, fall back to the stored field and clamp the result.
 */
#include "engine/editing/property_values_apply.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/same_bits.h"
#include "engine/editing/apply_timeline_command.h"
#include "engine/editing/clip_key_shift.h"
#include "engine/editing/command_builders.h"
#include "engine/editing/command_support.h"
#include "engine/editing/framebuffer_layer_values.h"
#include "engine/project/keyframe_time_key.h"
#include "engine/project/new_records.h"
#include "engine/project/project.h"
#include "engine/project/property_target.h"
#include "engine/timeline/keyframe_order.h"

namespace velmar::gamedev::engine {
namespace {

using editing_detail::time_taken;
using values_t = gui::property_editor_values;
using target_ref = gui::property_editor_target_ref;

// Default bounds of take_float, so a field without a range of its own still ends up finite: a
// stored infinity is pulled to this limit.
constexpr float float_max = std::numeric_limits<float>::max();
// Used when the target cannot be resolved, when a keyframe index lies past its list, and when a
// layer key was opened without a keyframe behind it.
constexpr const char* k_gone = "The inspected item no longer exists.";

// ---- Reading the values list ----

// A finite float entry, or an integer entry converted.
std::optional<float> shown_float(const parameter_list& params, std::string_view name) {
    // An absent entry, a string or a non-finite float all give nullopt, which callers read as
    // "keep the stored value". Integers beyond 2^24 may round: 16777217 becomes 16777216.
    const parameter* p = find_parameter(params, name);
    if (p == nullptr) return std::nullopt;
    if (const auto* i = std::get_if<std::int32_t>(&p->value)) return static_cast<float>(*i);
    if (const auto* f = std::get_if<float>(&p->value); f != nullptr && std::isfinite(*f)) return *f;
    return std::nullopt;
}

// An integer entry, or a finite float entry truncated toward zero.
std::optional<std::int32_t> shown_int(const parameter_list& params, std::string_view name) {
    const parameter* p = find_parameter(params, name);
    if (p == nullptr) return std::nullopt;
    if (const auto* i = std::get_if<std::int32_t>(&p->value)) return *i;
    // 2.9 gives 2 and -2.9 gives -2. The finite test comes first because NaN and infinity have no
    // integer to truncate to.
    if (const auto* f = std::get_if<float>(&p->value); f != nullptr && std::isfinite(*f)) return truncate_to_int(*f);
    return std::nullopt;
}

// Float field: the shown number or the stored one, then the clamp (a stored value inside it keeps its bits).
void take_float(float& field, const parameter_list& params, std::string_view name, float lo = -float_max,
                float hi = float_max) {
    // The clamp also applies when the entry is missing, so a stored 1.5 in a 0 to 1 field becomes
    // 1 on the next apply. A stored NaN with no usable entry is left as it is, since clamping
    // cannot bring it into range.
    const float v = shown_float(params, name).value_or(field);
    if (!std::isnan(v)) field = std::clamp(v, lo, hi);
}

// Like take_float, this clamps the stored number too when no entry is given. With the default
// bounds the whole 32-bit range passes unchanged.
void take_int(std::int32_t& field, const parameter_list& params, std::string_view name,
              std::int32_t lo = std::numeric_limits<std::int32_t>::min(),
              std::int32_t hi = std::numeric_limits<std::int32_t>::max()) {
    field = std::clamp(shown_int(params, name).value_or(field), lo, hi);
}

void take_flag(bool& field, const parameter_list& params, std::string_view name) {
    // Any nonzero integer sets the flag. A float entry is truncated first, so 0.4 reads as false
    // and 1.7 as true.
    field = shown_int(params, name).value_or(field ? 1 : 0) != 0;
}

void take_string(std::string& field, const parameter_list& params, std::string_view name) {
    const parameter* p = find_parameter(params, name);
    if (p == nullptr) return;
    // An empty string is a real value here and clears the field; an absent entry or one of another
    // type leaves it alone.
    if (const auto* s = std::get_if<std::string>(&p->value)) field = *s;
}

// A byte of a packed RGBA8 colour, red lowest.
std::uint8_t colour_byte(std::uint32_t packed, int channel) {
    return static_cast<std::uint8_t>((packed >> (8 * channel)) & 0xFFu);
}
void set_colour_byte(std::uint32_t& packed, int channel, std::int32_t value) {
    // Clamped before the shift so that an oversized value cannot spill into the next channel. With
    // packed 0xFF102030, channel 1 and value 300, the byte becomes 255 and the result is
    // 0xFF10FF30, the other three bytes untouched.
    const auto byte = static_cast<std::uint32_t>(std::clamp(value, 0, 255));
    packed = (packed & ~(0xFFu << (8 * channel))) | (byte << (8 * channel));
}

// A double the inspector shows as a 32-bit float: the shown float equal to the narrowed stored
// value keeps the stored double.
float narrowed(double v) {
    // Converting a double outside the float range is undefined in C++, so such values are mapped
    // to infinity by hand. NaN fails both comparisons and goes through the cast.
    if (v > static_cast<double>(float_max)) return std::numeric_limits<float>::infinity();
    if (v < -static_cast<double>(float_max)) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(v);
}
// A stored 0.1 is shown as 0.1f, which widened again is about 0.10000000149. Comparing against the
// narrowed stored value recognises the untouched field and returns the exact 0.1, so repeated
// applies do not drift. A stored double too large for a float also survives, because an infinite
// entry counts as no entry.
double take_narrowed(double stored, const parameter_list& params, std::string_view name) {
    const std::optional<float> shown = shown_float(params, name);
    if (!shown || core::same_bits(*shown, narrowed(stored))) return stored;
    return static_cast<double>(*shown);
}

template <typename Key>
void stable_sort_by_time(std::vector<Key>& keys) {
    // Stable, so keys that time_before does not order against each other keep their relative
    // places.
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return time_before(a.time, b.time); });
}

// ---- The records ----

// A value written only where it changes something: an absent parameter stays absent while the value
// is the one shown for it (empty text, the default size).
template <typename T>
void set_shown_parameter(parameter_list& params, const char* name, const T& value, const T& shown_when_absent) {
    // Width 1024 on a texture that stores none stays absent, while 512 is written. Once the
    // parameter exists, each value is written, so a stored template_id can be set back to empty
    // text.
    if (find_parameter(params, name) == nullptr && value == shown_when_absent) return;
    set_parameter(params, name, value);
}

// The size the inspector shows for a texture that stores none.
constexpr std::int32_t k_shown_texture_side = 1024;

void write_texture(texture_asset& t, const values_t& v) {
    t.name = v.name;
    set_shown_parameter(t.params, "template_id", v.primary, std::string());
    // An empty path and a width or height of zero or less mean "not given" and keep what is
    // stored; they cannot be used to clear it.
    if (!v.secondary.empty()) set_parameter(t.params, "path", v.secondary);
    if (v.width > 0) set_shown_parameter(t.params, "width", v.width, k_shown_texture_side);
    if (v.height > 0) set_shown_parameter(t.params, "height", v.height, k_shown_texture_side);
    // Runs last, so an entry here that shares a name with one of the parameters above, such as
    // width, has the final say.
    for (const parameter& p : v.params) set_parameter(t.params, p.name, p.value);
}

void write_object_asset(object_asset& a, const values_t& v) {
    a.name = v.name;
    set_shown_parameter(a.params, "template_id", v.primary, std::string());
    // An empty secondary keeps the stored texture, whereas an empty primary can empty a stored
    // template_id.
    if (!v.secondary.empty()) set_parameter(a.params, "texture", v.secondary);
}

// The material values an object track and its material keys share, beyond shader, alpha, glow and flags.
void write_material_parameters(material_fields& m, const parameter_list& params) {
    // Entries missing from the list keep the stored values, but the ranged floats are still
    // clamped, so an apply can bring an out-of-range stored value back inside its limits.
    take_string(m.env_texture_id, params, "env_texture_id");
    take_float(m.env_mix, params, "env_mix", 0.0f, 1.0f);
    take_string(m.bump_texture_id, params, "bump_texture_id");
    take_float(m.bump_mix, params, "bump_mix", 0.0f, 1.0f);
    take_float(m.bump_strength, params, "bump_strength", 0.0f);
    take_flag(m.caustics_enabled, params, "caustics_enabled");
    take_string(m.caustics_texture_id, params, "caustics_texture_id");
    take_float(m.caustics_mix, params, "caustics_mix", 0.0f, 1.0f);
    take_float(m.caustics_intensity, params, "caustics_intensity", 0.0f, 8.0f);
    take_float(m.caustics_scale, params, "caustics_scale", 0.001f, 64.0f);
    take_float(m.caustics_speed, params, "caustics_speed", -16.0f, 16.0f);
    take_string(m.caustics_projection, params, "caustics_projection");
}

void write_material(material_fields& m, const values_t& v) {
    // Clamped before the narrowing cast, as 256 would otherwise wrap to 0 and turn an opaque
    // material fully transparent.
    m.alpha = static_cast<std::uint8_t>(std::clamp(v.alpha, 0, 255));
    // A non-finite glow keeps the stored strength; a negative one becomes 0, and there is no upper
    // limit.
    if (std::isfinite(v.glow)) m.glow_strength = std::max(v.glow, 0.0f);
    m.unlit = v.flags[0];
    m.double_sided = v.flags[1];
    m.per_pixel_shading = v.flags[2];
    write_material_parameters(m, v.params);
}

// Name, mesh and shader ids are taken as given, empty text included. The material values go into
// the track itself, not into its material keys, which are edited as a kind of their own.
void write_object_track(object_track& t, const values_t& v) {
    t.name = v.name;
    t.mesh_asset_id = v.primary;
    t.shader_id = v.secondary;
    t.interpolation = interpolation_mode_from_int(v.interpolation);
    write_material(t, v);
}

// Shared by audio clips and their automation keys, so both obey the same limits. Gain has a floor
// of 0 but no ceiling, and the three equaliser gains are held just to the finite float range.
void write_audio_mix(audio_mix& m, const parameter_list& params) {
    m.source_offset = std::max(take_narrowed(m.source_offset, params, "source_offset"), 0.0);
    take_float(m.gain, params, "gain", 0.0f);
    take_float(m.pan, params, "pan", -1.0f, 1.0f);
    take_float(m.eq_low_gain, params, "eq_low_gain");
    take_float(m.eq_mid_gain, params, "eq_mid_gain");
    take_float(m.eq_high_gain, params, "eq_high_gain");
}

// Writes into a copy that the caller goes on to check, because a bad range is refused rather than
// corrected here.
void write_audio_clip(audio_track& clip, const values_t& v) {
    const parameter_list& params = v.params;
    clip.name = v.name;
    clip.source_audio_id = v.primary;
    clip.path = v.secondary;
    clip.clip_start_time = std::max(take_narrowed(clip.clip_start_time, params, "clip_start_time"), 0.0);
    // An end of 0 is open: a later start leaves it open, bits and all. Any other end not after the start
    // is refused by the caller, never raised (the evaluator would read it as open).
    clip.clip_end_time = take_narrowed(clip.clip_end_time, params, "clip_end_time");
    write_audio_mix(clip, params);
    // The floor keeps the speed above zero: an entered 0 or -2 becomes 0.001.
    clip.playback_speed = std::max(take_narrowed(clip.playback_speed, params, "playback_speed"), 0.001);
    take_flag(clip.loop, params, "loop");
    take_flag(clip.enabled, params, "enabled");
}

// An end at or before the start would play the clip to the scene's end, the opposite of what was typed.
// Only a range the apply changes is judged: a rename keeps whatever the file held.
std::optional<std::string> clip_range_refusal(const audio_track& clip, const audio_track& was) {
    // Start 5 with end 3 is refused, and so is start 2 with end 2; start 5 with end 0 passes as
    // open. The exact comparison with the old range works because take_narrowed hands back the
    // stored doubles for fields left as shown.
    const double start = clip.clip_start_time, end = clip.clip_end_time;
    if (start == was.clip_start_time && end == was.clip_end_time) return std::nullopt;
    if (end == 0.0 || end > start) return std::nullopt;
    // Short enough for the window's status line.
    return fmt::format("End {:g}s must be after Start {:g}s, or 0 for no end", end, start);
}

void write_postprocess_key(postprocess_keyframe& k, const parameter_list& params) {
    // Applying values to a key switches it on, even one that was stored inactive.
    k.active = true;
    take_float(k.fake_phong_intensity, params, "fake_phong_intensity", 0.0f, 5.0f);
    take_float(k.bloom_intensity, params, "bloom_intensity", 0.0f, 5.0f);
    take_float(k.blur_level, params, "blur_level", 0.0f, 8.0f);
    take_float(k.zoom_blur_level, params, "zoom_blur_level", 0.0f, 1.0f);
    take_float(k.twirl_level, params, "twirl_level", -1.0f, 1.0f);
    take_float(k.wave_level, params, "wave_level", -1.0f, 1.0f);
    take_float(k.image_displacement_level, params, "image_displacement_level", 0.0f, 1.0f);
    take_float(k.vhs_glitch_level, params, "vhs_glitch_level", 0.0f, 1.0f);
    take_float(k.fade_level, params, "fade_level", 0.0f, 1.0f);
    static const char* const fade[3] = {"fade_r", "fade_g", "fade_b"};
    // Each channel is independent: a missing entry keeps its byte, and the top byte of the colour
    // is never touched. A shown 127.5 rounds to 128, and set_colour_byte limits the result to 0 to
    // 255.
    for (int c = 0; c < 3; ++c) {
        const std::optional<float> shown = shown_float(params, fade[c]);
        if (shown) set_colour_byte(k.fade_color, c, round_half_away_to_int(*shown));
    }
}

void write_scene_settings_key(scene_settings& s, const values_t& v) {
    const parameter_list& params = v.params;
    take_int(s.shading_model, params, "shading_model", shading_model::default_model, shading_model::phong_pixel);
    take_float(s.fake_phong_intensity, params, "fake_phong_intensity", 0.0f);
    take_flag(s.active_lighting, params, "active_lighting");
    take_flag(s.shadows, params, "shadows");
    take_int(s.shadow_type, params, "shadow_type", shadow_type::none, shadow_type::shadow_volume);
    // A floor of 1 keeps the resolution from reaching zero or going negative; there is no upper
    // limit here.
    take_int(s.shadow_map_resolution, params, "shadow_map_resolution", 1);
    take_flag(s.fog_enabled, params, "fog_enabled");
    take_float(s.fog_start, params, "fog_start", 0.0f);
    take_float(s.fog_end, params, "fog_end", 0.0f);
    static const char* const fog[3] = {"fog_r", "fog_g", "fog_b"};
    // The stored byte is unpacked first so that take_int can fall back to it. Unlike the fade
    // colour, a float entry is truncated, so 127.5 gives 127.
    for (int c = 0; c < 3; ++c) {
        std::int32_t byte = colour_byte(s.fog_color, c);
        take_int(byte, params, fog[c], 0, 255);
        set_colour_byte(s.fog_color, c, byte);
    }
    take_flag(s.sky_enabled, params, "sky_enabled");
    // One choice in the inspector drives two stored fields. "procedural_cached" means a procedural
    // source in cached mode, while the other three names are stored as the source in live mode.
    // Any other text leaves both fields as they were, so the pair changes together or not at all.
    if (v.primary == "procedural_cached") {
        s.sky_source = "procedural";
        s.sky_render_mode = "procedural_cached";
    } else if (v.primary == "procedural" || v.primary == "equirectangular" || v.primary == "cubemap") {
        s.sky_source = v.primary;
        s.sky_render_mode = "procedural_live";
    }
    // Taken without a check, so an empty secondary clears the stored sky texture.
    s.sky_texture_id = v.secondary;
    take_int(s.sky_style_mode, params, "sky_style_mode", 0, 5);
    take_float(s.sky_time_of_day, params, "sky_time_of_day", 0.0f, 24.0f);
    take_float(s.sky_rotation_degrees, params, "sky_rotation_degrees");
    take_float(s.sky_exposure, params, "sky_exposure", 0.0f, 8.0f);
    take_float(s.sky_intensity, params, "sky_intensity", 0.0f, 8.0f);
    take_float(s.sky_haze, params, "sky_haze", 0.0f, 1.0f);
    take_int(s.sky_seed, params, "sky_seed", 0, 65535);
    take_float(s.sky_galactic_intensity, params, "sky_galactic_intensity", 0.0f, 8.0f);
    take_float(s.sky_cloud_coverage, params, "sky_cloud_coverage", 0.0f, 1.0f);
    take_float(s.sky_cloud_scale, params, "sky_cloud_scale", 0.25f, 32.0f);
    take_float(s.sky_cloud_detail, params, "sky_cloud_detail", 1.0f, 8.0f);
    take_float(s.sky_cloud_variance, params, "sky_cloud_variance", 0.0f, 2.0f);
    take_float(s.sky_star_density, params, "sky_star_density", 0.0f, 1.0f);
    take_flag(s.sky_cloud_dome_enabled, params, "sky_cloud_dome_enabled");
    take_float(s.sky_cloud_dome_radius, params, "sky_cloud_dome_radius", 1.0f, 10000.0f);
    take_float(s.sky_cloud_dome_parallax, params, "sky_cloud_dome_parallax", 0.0f, 1.0f);
    take_flag(s.sky_affects_environment, params, "sky_affects_environment");
    take_flag(s.sky_affects_ambient, params, "sky_affects_ambient");
}

// Covers the fields whose change makes write_layer rebase the layer's keys; opacity, blend mode,
// order and parameters are left out on purpose of that test. Values are compared by number, so -0
// written over 0 does not count as a move.
bool same_base_transform(const framebuffer_layer_state& a, const framebuffer_layer_state& b) {
    return a.position[0] == b.position[0] && a.position[1] == b.position[1] && a.scale[0] == b.scale[0] &&
           a.scale[1] == b.scale[1] && a.rotation_degrees == b.rotation_degrees && a.anchor[0] == b.anchor[0] &&
           a.anchor[1] == b.anchor[1];
}

// What an apply changed on a layer's values, carried into a key's: the key keeps the rest as it holds it.
void carry_layer_changes(framebuffer_layer_state& key, const framebuffer_layer_state& before,
                         const framebuffer_layer_state& after) {
    // Compares bytes instead of values: -0 written over 0 is carried, and a NaN that did not
    // change is not. If opacity goes from 1 to 0.5 while the order stays, a key holding opacity
    // 0.8 and order 3 ends with 0.5 and 3.
    const auto carry = [](auto& out, const auto& was, const auto& now) {
        if (std::memcmp(&was, &now, sizeof(now)) != 0) out = now;
    };
    carry(key.enabled, before.enabled, after.enabled);
    carry(key.postprocess_enabled, before.postprocess_enabled, after.postprocess_enabled);
    carry(key.z_order, before.z_order, after.z_order);
    carry(key.blend_mode, before.blend_mode, after.blend_mode);
    carry(key.filter_mode, before.filter_mode, after.filter_mode);
    carry(key.opacity, before.opacity, after.opacity);
    carry(key.rotation_degrees, before.rotation_degrees, after.rotation_degrees);
    // Axes are carried one at a time, so moving a layer along x leaves the key's own y in place.
    for (int a = 0; a < 2; ++a) {
        carry(key.position[a], before.position[a], after.position[a]);
        carry(key.scale[a], before.scale[a], after.scale[a]);
        carry(key.anchor[a], before.anchor[a], after.anchor[a]);
    }
    // Parameters follow the same rule in two passes: those the apply removed are erased from the
    // key, then those added or altered are set. One that is equal before and after keeps whatever
    // value the key holds.
    for (const parameter& p : before.params)
        if (find_parameter(after.params, p.name) == nullptr) erase_parameter(key.params, p.name);
    for (const parameter& p : after.params) {
        const parameter* was = find_parameter(before.params, p.name);
        if (was == nullptr || !(was->value == p.value)) set_parameter(key.params, p.name, p.value);
    }
}

// The order of steps matters: source and effect are settled first, then the old state is saved,
// the new values are written, the keys are adjusted to the new base, and last the earliest key may
// take over the changed values.
void write_layer(framebuffer_layer& layer, const values_t& v, double first_key, layer_default_size shown_default) {
    layer.name = v.name;
    if (layer.source_type == framebuffer_layer_source_type::image) {
        layer.source_asset_id = v.primary;
    } else if (layer.source_type == framebuffer_layer_source_type::procedural_effect) {
        const std::string effect = v.primary.empty() ? std::string("effect.tunnel") : v.primary;
        // Runs before the new id is stored and before the shown values are applied, so the
        // previous effect's parameters do not carry over to the new one. An empty choice counts as
        // "effect.tunnel" in this comparison.
        if (effect != layer.effect_id) erase_effect_parameters(layer.params);
        layer.effect_id = effect;
        // A layer holding its own effect texture id takes the pick there, with its other parameters.
        const parameter* own = find_parameter(layer.params, "effect_texture_id");
        if (own == nullptr || !std::holds_alternative<std::string>(own->value))
            take_string(layer.source_asset_id, v.params, "effect_texture_id");
    }

    // Must be copied before the values are applied: the blend test, the rebase and the carry into
    // the first key all measure the change against it.
    const framebuffer_layer_state old_base = layer;
    // Decided before the apply, while layer and keys can still be compared. If even one key has a
    // blend mode of its own, the keys are not switched as a group. A layer without keys gives
    // true, and the later loop then has nothing to do.
    const bool keys_follow_blend = std::all_of(layer.keyframes.begin(), layer.keyframes.end(),
                                               [&](const framebuffer_layer_keyframe& k) {
                                                   return k.state.blend_mode == old_base.blend_mode;
                                               });
    apply_framebuffer_layer_values(layer, v, shown_default);
    // Comes before the carry at the end, so for a key that qualifies there, a changed position,
    // scale, rotation or anchor finishes as exactly the layer's new number, whatever the rebase
    // made of it.
    if (!same_base_transform(old_base, layer)) layer.rebase_keyframes(old_base);
    if (keys_follow_blend && layer.blend_mode != old_base.blend_mode)
        for (framebuffer_layer_keyframe& k : layer.keyframes) k.state.blend_mode = layer.blend_mode;

    // A key where a new layer's first key goes shows what the user changed on the layer there; the key's
    // values the user left alone stay as the key holds them.
    if (layer.keyframes.empty()) return;
    // Finds the earliest key by scanning, so this step does not depend on the list being in time
    // order.
    std::size_t first = 0;
    for (std::size_t i = 1; i < layer.keyframes.size(); ++i)
        if (time_before(layer.keyframes[i].time, layer.keyframes[first].time)) first = i;
    framebuffer_layer_keyframe& key = layer.keyframes[first];
    // The tolerance is one sixtieth of a second, about 0.0167. With a first key time of 0, a key
    // at 0.01 takes the changes and one at 0.02 does not.
    if (std::fabs(key.time - first_key) <= 1.0 / 60.0) carry_layer_changes(key.state, old_base, layer);
}

// ---- The kinds ----

struct apply_context {
    // Holds references, so it is valid just for the one apply call. The target refers to the
    // outcome's resolved target, not to the one inside the values, whose indices may be out of
    // date.
    project& p;
    const values_t& v;
    const target_ref& t;
    property_apply_outcome& out;
};

// The change kind stays none here; apply_property_values fills it in once the write has succeeded.
timeline_command_result done(bool changed) { return {true, changed, timeline_change_kind::none, {}}; }
timeline_command_result refused(std::string message) {
    return {false, false, timeline_change_kind::none, std::move(message)};
}

// Writes a copy of the record and puts it back, saying whether it compares other than before. Put back
// also when it compares equal: a -0 written over 0 is still a change of what is stored.
template <typename Record, typename Write>
timeline_command_result edit_record(Record& record, Write&& write) {
    // The write works on the copy, so the stored record keeps its old contents until the write has
    // finished, and the old record is still there to compare with.
    Record copy = record;
    write(copy);
    const bool changed = !(copy == record);
    record = std::move(copy);
    return done(changed);
}

// A keyframe kind that lives in a list of the scene: the time rule, the refusal of a taken time,
// the write, then a stable sort by time.
template <typename Key, typename Write>
timeline_command_result edit_keyframe(apply_context& c, core::cow_vector<Key>& list, Write&& write) {
    // Copies of a project may share this list until it is written, so write() is what gives the
    // edit a list of its own. Kinds 10 and 15 pass a list inside a local track copy, which keeps
    // the scene unchanged until their command runs.
    std::vector<Key>& keys = list.write();
    const std::size_t k = c.t.sub_index;
    if (k >= keys.size()) return refused(k_gone);
    if (!std::isfinite(c.v.time)) return refused("Keyframe time must be finite");
    // A time left as it is stays, also outside the scene's span; a new one is brought into it.
    const double time = c.v.time == keys[k].time ? keys[k].time : applied_keyframe_time(c.p, c.t, c.v.time);
    // Checked before anything in the list is altered, so a refusal leaves the keys as they were.
    // The key's own index is passed along so that its present time is not held against it.
    if (auto taken = time_taken(keys, k, time)) return refused(std::move(*taken));
    std::vector<Key> before = keys;
    keys[k].time = time;
    write(keys[k]);
    // After this, index k may belong to another key. With times 0, 1, 2 and the first moved to
    // 1.5, the order becomes 1, 1.5, 2 and index 0 now holds the key at 1. apply_property_values
    // therefore looks the target up again.
    stable_sort_by_time(keys);
    return done(keys != before);
}

timeline_command_result run_command(apply_context& c, const timeline_command& command) {
    timeline_command_result r = apply_timeline_command(c.p, command);
    // A command that fails asks for no rebuild, and its own message is passed back as the refusal.
    c.out.sync_runtime = r.ok;
    return r;
}

// Indexes the project's lists directly, apart from the keyframe index that edit_keyframe checks.
// It therefore needs a target that resolve_property_target has just matched against this same
// project.
timeline_command_result apply_kind(apply_context& c) {
    project& p = c.p;
    const values_t& v = c.v;
    const target_ref& t = c.t;
    if (t.kind == 0) return edit_record(p.resources.textures[t.item_index], [&](texture_asset& x) { write_texture(x, v); });
    if (t.kind == 1) {
        c.out.sync_runtime = true;
        object_asset& asset = p.resources.object_assets[t.item_index];
        // The asset is edited in place, and name and params are the two members write_object_asset
        // touches, so saving those two is enough to detect a change.
        const std::string name = asset.name;
        const parameter_list params = asset.params;
        write_object_asset(asset, v);
        return done(asset.name != name || asset.params != params);
    }
    // Textures and object assets have returned by now; the remaining kinds live inside a scene, so
    // scene_index is first used here.
    scene_record& s = p.scenes[t.scene_index];
    const std::size_t i = t.item_index;
    const auto name_and_interpolation = [&](auto& track) {
        track.name = v.name;
        track.interpolation = interpolation_mode_from_int(v.interpolation);
    };
    switch (t.kind) {
        case 2: return edit_record(s.camera_tracks[i], name_and_interpolation);
        case 3: return edit_record(s.light_tracks[i], name_and_interpolation);
        case 4:
            c.out.sync_runtime = true;
            return edit_record(s.object_tracks[i], [&](object_track& x) { write_object_track(x, v); });
        case 5:
            c.out.sync_runtime = true;
            // Edits the whole track and not just the modifier, because an orbit may also turn the
            // track's keys; comparing the track covers both changes.
            return edit_record(s.camera_tracks[i], [&](camera_track& track) {
                modifier& m = track.modifiers[t.sub_index];
                // Copied before the apply overwrites the modifier. When the modifier holds a list
                // of effects, the first one is used for the comparison, otherwise the modifier's
                // own motion.
                const modifier_motion was =
                    m.effects.empty() ? static_cast<const modifier_motion&>(m) : m.effects.front();
                apply_modifier_parameters(m, v);
                // The keys look at an orbit's centre once the apply makes the orbit or moves its centre.
                const bool same_centre =
                    std::equal(std::begin(was.center), std::end(was.center), std::begin(m.center));
                // Moving an orbit's centre from (0,0,0) to (0,2,0) sets the target of each key to
                // (0,2,0), as does turning another type into an orbit. Changing other values of an
                // existing orbit returns here, so targets aimed by hand survive.
                if (m.type != modifier_type::orbit || (was.type == modifier_type::orbit && same_centre)) return;
                for (camera_keyframe& k : track.keyframes)
                    for (int a = 0; a < 3; ++a) k.target[a] = m.center[a];
            });
        case 6: case 7: case 8: {
            c.out.sync_runtime = true;
            std::vector<modifier>& mods = t.kind == 6   ? s.light_tracks[i].modifiers
                                          : t.kind == 7 ? s.object_tracks[i].modifiers
                                                        : s.framebuffer_layers[i].modifiers;
            return edit_record(mods[t.sub_index], [&](modifier& m) { apply_modifier_parameters(m, v); });
        }
        case 9: {
            // Works on a copy, so both refusals below leave the project as it was. A start moved
            // from 2 to 5 passes +3 to move_clip_keys, which keeps the automation keys in step
            // with the clip.
            audio_track clip = s.audio_clips[i];
            write_audio_clip(clip, v);
            if (clip == s.audio_clips[i]) return done(false);
            if (std::optional<std::string> refusal = clip_range_refusal(clip, s.audio_clips[i]))
                return refused(std::move(*refusal));
            // The automation keys go with the clip's start.
            if (std::optional<std::string> refusal =
                    move_clip_keys(clip, clip.clip_start_time - s.audio_clips[i].clip_start_time))
                return refused(std::move(*refusal));
            // Copied out of the scene before the command changes the clip list, so the command
            // does not depend on a reference into the record it replaces.
            const std::string clip_id = s.audio_clips[i].id;
            return run_command(c, make_update_audio_clip_command(effective_scene_id(s.id, t.scene_index), clip_id,
                                                                 std::move(clip)));
        }
        case 10: {
            // The key is checked, written and sorted inside a copy of the clip. A refusal or an
            // edit that changes nothing returns before the command, and then no rebuild is
            // requested either.
            audio_track clip = s.audio_clips[i];
            const timeline_command_result r = edit_keyframe(c, clip.control_keyframes, [&](audio_control_keyframe& k) {
                write_audio_mix(k, v.params);
                take_flag(k.active, v.params, "active");
            });
            if (!r.ok || !r.changed) return r;
            const std::string clip_id = s.audio_clips[i].id;
            return run_command(c, make_update_audio_clip_command(effective_scene_id(s.id, t.scene_index), clip_id,
                                                                 std::move(clip)));
        }
        case 11: {
            c.out.sync_runtime = true;
            // The project's default render size is what the inspector shows for a layer, so the
            // apply needs it to tell a shown default from a size that was entered.
            const layer_default_size shown{p.settings.default_render_width, p.settings.default_render_height};
            return edit_record(s.framebuffer_layers[i],
                               [&](framebuffer_layer& layer) { write_layer(layer, v, first_key_time(s), shown); });
        }
        case 12: {
            // Opened on a keyframe that was not there: the layer alone was shown, no key to write.
            if (t.bound && !t.has_keyframe) return refused(k_gone);
            const layer_default_size shown{p.settings.default_render_width, p.settings.default_render_height};
            const timeline_command_result r =
                edit_keyframe(c, s.framebuffer_layers[i].keyframes, [&](framebuffer_layer_keyframe& k) {
                    // The check shows both together: a key left as shown keeps each as stored.
                    const bool shown_enabled = k.active && k.state.enabled;
                    // Read before the values are applied, since that write can replace it. An
                    // active key with its state disabled shows unchecked; left unchecked, it keeps
                    // active true and enabled false. Checking the box turns both on, and
                    // unchecking a checked box turns both off.
                    const bool stored_enabled = k.state.enabled;
                    apply_framebuffer_layer_state_values(k.state, v, shown);
                    if (v.flags[0] == shown_enabled) {
                        k.state.enabled = stored_enabled;
                    } else {
                        k.active = v.flags[0];
                        k.state.enabled = v.flags[0];
                    }
                });
            c.out.sync_runtime = r.ok;
            return r;
        }
        case 13: {
            postprocess_track& track = s.postprocess_tracks[i];
            // Saved before the key edit so that the final comparison covers key, name and
            // interpolation together. The track's name and interpolation are written after the key
            // is accepted, so a taken time changes neither.
            const postprocess_track before = track;
            const timeline_command_result r = edit_keyframe(c, track.keyframes, [&](postprocess_keyframe& k) {
                write_postprocess_key(k, v.params);
            });
            if (!r.ok) return r;
            c.out.sync_runtime = true;
            track.name = v.name.empty() ? std::string("Post Processing") : v.name;
            track.interpolation = interpolation_mode_from_int(v.interpolation);
            return done(track != before);
        }
        case 14: {
            const timeline_command_result r = edit_keyframe(c, s.settings_keyframes, [&](scene_settings_keyframe& k) {
                // As with post-processing keys, applying values makes the key active.
                k.active = true;
                write_scene_settings_key(k.values, v);
            });
            c.out.sync_runtime = r.ok;
            return r;
        }
        case 15: {
            // The track is copied and the command receives it whole; everything but the material
            // keys still equals what the scene holds. In the shader choice below, an empty pick
            // turns a key that named a shader into "default", while a key with an empty id keeps
            // it.
            object_track track = s.object_tracks[i];
            const timeline_command_result r = edit_keyframe(c, track.material_keyframes, [&](material_keyframe& k) {
                // An empty id, which draws as the default shader, stays empty while none is chosen.
                if (!v.primary.empty() || !k.shader_id.empty())
                    k.shader_id = v.primary.empty() ? std::string("default") : v.primary;
                write_material(k, v);
                k.active = true;
            });
            if (!r.ok || !r.changed) return r;
            return run_command(c, make_set_value_command(effective_scene_id(s.id, t.scene_index),
                                                         effective_object_id(s.object_tracks[i].id, i),
                                                         std::move(track)));
        }
        default: return refused(k_gone);
    }
}

}  // namespace

// Modifiers follow their owner: those on cameras, lights and objects count as transform, those on
// layers as framebuffer. Keys count like the track or layer they belong to.
timeline_change_kind property_change_kind(std::int32_t kind) {
    switch (kind) {
        case 2: case 3: case 5: case 6: case 7: return timeline_change_kind::transform;
        case 4: case 15: return timeline_change_kind::material;
        case 8: case 11: case 12: return timeline_change_kind::framebuffer;
        case 9: case 10: return timeline_change_kind::audio;
        case 13: return timeline_change_kind::postprocess;
        default: return timeline_change_kind::value;  // textures, meshes, scene settings
    }
}

property_apply_outcome apply_property_values(project& p, const gui::property_editor_values& values) {
    property_apply_outcome out;
    out.target = values.target;
    const std::optional<target_ref> found = resolve_property_target(p, values.target);
    if (!found) {
        out.result = refused(k_gone);
        return out;
    }
    // Set before the context is built, because the context refers to this very member; apply_kind
    // then works with the current indices.
    out.target = *found;
    apply_context c{p, values, out.target, out};
    out.result = apply_kind(c);
    // Clears the flag whatever a branch may have set before it failed, so a refusal never asks for
    // a rebuild.
    if (!out.result.ok) {
        out.sync_runtime = false;
        return out;
    }
    // Replaces any kind a timeline command reported, and is set even when nothing changed.
    out.result.change_kind = property_change_kind(out.target.kind);
    // A keyframe written is followed to its place after the sort.
    if (is_keyframe_target_kind(out.target.kind) && out.target.bound && out.target.has_keyframe) {
        target_ref moved = out.target;
        // Searches with the time the key was given after the scene's limits, not the raw entry. If
        // the lookup finds nothing, the target resolved at the start is returned.
        moved.keyframe_time = applied_keyframe_time(p, out.target, values.time);
        if (const std::optional<target_ref> at = resolve_property_target(p, moved)) out.target = *at;
    }
    return out;
}

}  // namespace velmar::gamedev::engine
