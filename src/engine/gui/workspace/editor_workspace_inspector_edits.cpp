// The timeline strip's value edits: one field of the keyframe at the row's key, written with the field's own
// clamp as one history step, and the menu of choices for the text-valued fields.
#include "engine/gui/workspace/editor_workspace.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "engine/app/zudadedudo_app.h"
#include "engine/editing/edit_history.h"
#include "engine/editing/record_lookups.h"
#include "engine/gui/components/toolkit.h"
#include "engine/gui/workspace/row_key_lookups.h"
#include "engine/project/project.h"
#include "gui/gui_context_menu.h"

namespace velmar::gamedev::engine::gui {

namespace {

using entry = timeline_entry;
// Stands for a missing limit in the field tables: clamping against it leaves every finite value as
// it is.
constexpr float unbounded = std::numeric_limits<float>::infinity();

// substr cuts to what is there, so a text shorter than the prefix compares unequal and does not
// fail.
bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The row stores its kind as a plain integer, so the enumerator is converted for the comparison.
bool is_kind(const entry& row, timeline_entry_kind kind) { return row.kind == static_cast<std::int32_t>(kind); }

// The row tests that follow pick the branch in the inspector setters. They ask for different
// kinds, so no row can pass two of them.
bool is_automation_row(const entry& row) { return is_kind(row, timeline_entry_kind::audio) && row.is_channel; }
bool is_light_channel_row(const entry& row) { return is_kind(row, timeline_entry_kind::light) && row.is_channel; }
// The channel's prefix is tested as well as the kind, so a post-processing row whose channel is
// named otherwise is not editable here.
bool is_post_channel_row(const entry& row) {
    return is_kind(row, timeline_entry_kind::postprocess) && row.is_channel && starts_with(row.channel, "post.");
}
// Scene rows work the same way, with "scene." as the prefix.
bool is_scene_channel_row(const entry& row) {
    return is_kind(row, timeline_entry_kind::scene) && row.is_channel && starts_with(row.channel, "scene.");
}

// x rounded half away from zero; a result beyond the 32-bit range counts as 0.
std::int32_t round_to_int(float x) {
    // 2.5 becomes 3 and -2.5 becomes -3.
    const float r = std::round(x);
    // Written as a negated range so that NaN, which fails both comparisons, also ends up as 0. The
    // upper bound is exclusive because 2147483648 is one more than the largest 32-bit value, and
    // converting it would be undefined.
    if (!(r >= -2147483648.0f && r < 2147483648.0f)) return 0;
    return static_cast<std::int32_t>(r);
}

// ---- Finding the record and its keyframe ----

// The row's record: scenes with the row's effective id in project order, then the first record of the list
// whose effective id is the row's item id.
template <typename Record>
struct record_match {
    // Both pointers are null when nothing matched. The scene comes along because automation times
    // count from its start. The pointers lead into the project's own lists, so they must not be
    // kept across an edit.
    scene_record* scene = nullptr;
    Record* record = nullptr;
};

// The list is passed as a pointer to member, which lets one search serve objects, audio clips,
// lights and post-processing tracks. The prefix must be the one the rows' item ids were made with,
// or records would not be recognised.
template <typename Record>
record_match<Record> find_record(project& p, const entry& row, std::vector<Record> scene_record::*list,
                                 std::string_view prefix) {
    for (std::size_t s = 0; s < p.scenes.size(); ++s) {
        scene_record& scene = p.scenes[s];
        // A scene that matches but lacks the item does not end the search; a later scene with the
        // same effective id is still tried.
        if (effective_scene_id(scene.id, s) != row.scene_id) continue;
        std::vector<Record>& records = scene.*list;
        for (std::size_t i = 0; i < records.size(); ++i) {
            // The index is part of the input to the effective id, so the position in the list
            // matters as well as the stored id.
            if (effective_item_id(records[i].id, prefix, i) == row.item_id) return {&scene, &records[i]};
        }
    }
    return {};
}

// The first keyframe within the tolerance of t: strictly inside it, or up to and including it.
template <typename Key>
Key* writable_key_at(core::cow_vector<Key>& keys, double t, bool inclusive) {
    // Found on the shared list; only the key handed out for writing gives the list its own copy.
    const std::optional<std::size_t> i = inclusive ? key_within(keys, t) : key_at(keys, t);
    // No keyframe near t gives null, which edit_keyframe takes as nothing to edit.
    return i ? &keys[*i] : nullptr;
}

// Material keyframes are matched strictly inside the tolerance, with the row's time used as it is.
material_keyframe* material_key(project& p, const entry& row, double t) {
    const record_match<object_track> m = find_record(p, row, &scene_record::object_tracks, "object");
    return m.record ? writable_key_at(m.record->material_keyframes, t, false) : nullptr;
}

audio_control_keyframe* control_key(project& p, const entry& row, double t) {
    const record_match<audio_track> m = find_record(p, row, &scene_record::audio_clips, "audio");
    // Without a record the scene pointer is null too, and the next step reads the scene's start
    // time.
    if (!m.record) return nullptr;
    // Automation keys are stored from the scene's start.
    return writable_key_at(m.record->control_keyframes, std::max(t - m.scene->start_time, 0.0), false);
}

// Light keyframes also count when they lie exactly on the edge of the tolerance, unlike material
// and automation ones.
light_keyframe* light_key(project& p, const entry& row, double t) {
    const record_match<light_track> m = find_record(p, row, &scene_record::light_tracks, "light");
    return m.record ? writable_key_at(m.record->keyframes, t, true) : nullptr;
}

// Matched like the light keyframes, edge included.
postprocess_keyframe* post_key(project& p, const entry& row, double t) {
    const record_match<postprocess_track> m = find_record(p, row, &scene_record::postprocess_tracks, "postprocess");
    return m.record ? writable_key_at(m.record->keyframes, t, true) : nullptr;
}

// Settings keyframes belong to the scene itself, so there is no record to look for. The first
// scene with the row's id decides: if it has no keyframe at t the result is null, and later scenes
// are not tried.
scene_settings_keyframe* settings_key(project& p, const entry& row, double t) {
    for (std::size_t s = 0; s < p.scenes.size(); ++s) {
        if (effective_scene_id(p.scenes[s].id, s) == row.scene_id) return writable_key_at(p.scenes[s].settings_keyframes, t, true);
    }
    return nullptr;
}

// ---- The fields ----

template <typename Record>
struct float_field {
    // One row of a table: the property's name, the member it writes and the lowest and highest
    // value that member may take, both included. A new editable number needs only a new row.
    std::string_view name;
    float Record::*field;
    float lo;
    float hi;
};

template <typename Record>
struct int_field {
    // The same for whole numbers; the limits apply after rounding.
    std::string_view name;
    std::int32_t Record::*field;
    std::int32_t lo;
    std::int32_t hi;
};

template <typename Record>
struct flag_field {
    // Switches have no range, so a name and a member are enough.
    std::string_view name;
    bool Record::*field;
};

// Finds the property by its full name and writes the clamped value: -3 for "post.twirl_level" is
// stored as -1. An unknown name returns false with the record untouched, which lets callers try
// several tables in turn. NaN would pass through the clamp, so it has to be kept out beforehand.
template <typename Record, std::size_t N>
bool write_float(Record& r, const float_field<Record> (&table)[N], std::string_view property, float v) {
    for (const float_field<Record>& f : table) {
        if (f.name != property) continue;
        r.*f.field = std::clamp(v, f.lo, f.hi);
        return true;
    }
    return false;
}

// Rounds first and clamps after, so 4.6 for "scene.sky_style_mode" becomes 5, and so does 7. A
// number too large for 32 bits becomes 0 in the rounding and then the lower limit: 3000000000 for
// the shadow map resolution ends as 1.
template <typename Record, std::size_t N>
bool write_int(Record& r, const int_field<Record> (&table)[N], std::string_view property, float v) {
    for (const int_field<Record>& f : table) {
        if (f.name != property) continue;
        r.*f.field = std::clamp(round_to_int(v), f.lo, f.hi);
        return true;
    }
    return false;
}

// Same lookup as for numbers, with false for an unknown name.
template <typename Record, std::size_t N>
bool write_flag(Record& r, const flag_field<Record> (&table)[N], std::string_view property, bool b) {
    for (const flag_field<Record>& f : table) {
        if (f.name != property) continue;
        r.*f.field = b;
        return true;
    }
    return false;
}

// One byte of an RGBA8 colour (red lowest) by the property's ".r", ".g" or ".b" ending; alpha is kept.
bool write_color(std::uint32_t& rgba, const std::string& property, float v) {
    // The three colour bytes are taken apart into locals, so the packed value stays whole until
    // the channel is known.
    auto r = static_cast<std::uint8_t>(rgba & 0xFFu);
    auto g = static_cast<std::uint8_t>((rgba >> 8) & 0xFFu);
    auto b = static_cast<std::uint8_t>((rgba >> 16) & 0xFFu);
    // An ending that names no channel leaves the colour as it was and reports the property as
    // unknown.
    if (!set_color_channel_by_suffix(r, g, b, property, v)) return false;
    // Puts the bytes back under the old alpha: setting red to 255 in 0x80112233 gives 0x801122FF.
    rgba = (rgba & 0xFF000000u) | std::uint32_t{r} | (std::uint32_t{g} << 8) | (std::uint32_t{b} << 16);
    return true;
}

// Alpha is missing here because it is stored as a byte and not as a float; write_material_number
// handles it.
const float_field<material_fields> material_floats[] = {
    {"material.env_mix", &material_fields::env_mix, 0.0f, 1.0f},
    {"material.bump_mix", &material_fields::bump_mix, 0.0f, 1.0f},
    {"material.bump_strength", &material_fields::bump_strength, 0.0f, unbounded},
    {"material.glow_strength", &material_fields::glow_strength, 0.0f, unbounded},
};

// Used for flag edits alone. A number sent to one of these material properties is refused, unlike
// the scene switches.
const flag_field<material_fields> material_flags[] = {
    {"material.unlit", &material_fields::unlit},
    {"material.double_sided", &material_fields::double_sided},
    {"material.per_pixel_shading", &material_fields::per_pixel_shading},
};

// The members belong to audio_mix, so the same table can write to whatever record is built on it,
// here the automation keyframe.
const float_field<audio_mix> audio_floats[] = {
    {"audio.gain", &audio_mix::gain, 0.0f, 2.0f},
    {"audio.pan", &audio_mix::pan, -1.0f, 1.0f},
    {"audio.eq_low_gain", &audio_mix::eq_low_gain, -12.0f, 12.0f},
    {"audio.eq_mid_gain", &audio_mix::eq_mid_gain, -12.0f, 12.0f},
    {"audio.eq_high_gain", &audio_mix::eq_high_gain, -12.0f, 12.0f},
};

// The limits differ by effect: twirl and wave run both ways from 0, the others start at 0. The
// fade colour is not listed, as it is written one byte at a time.
const float_field<postprocess_keyframe> post_floats[] = {
    {"post.fake_phong_intensity", &postprocess_keyframe::fake_phong_intensity, 0.0f, 5.0f},
    {"post.bloom_intensity", &postprocess_keyframe::bloom_intensity, 0.0f, 5.0f},
    {"post.blur_level", &postprocess_keyframe::blur_level, 0.0f, 8.0f},
    {"post.zoom_blur_level", &postprocess_keyframe::zoom_blur_level, 0.0f, 1.0f},
    {"post.twirl_level", &postprocess_keyframe::twirl_level, -1.0f, 1.0f},
    {"post.wave_level", &postprocess_keyframe::wave_level, -1.0f, 1.0f},
    {"post.image_displacement_level", &postprocess_keyframe::image_displacement_level, 0.0f, 1.0f},
    {"post.vhs_glitch_level", &postprocess_keyframe::vhs_glitch_level, 0.0f, 1.0f},
    {"post.fade_level", &postprocess_keyframe::fade_level, 0.0f, 1.0f},
};

// Each field is clamped by itself, without regard to its neighbours such as the start and end of
// the fog. The sky rotation has no limit either way and is not wrapped, so 450 degrees stays 450.
const float_field<scene_settings> scene_floats[] = {
    {"scene.fake_phong_intensity", &scene_settings::fake_phong_intensity, 0.0f, 5.0f},
    {"scene.fog_start", &scene_settings::fog_start, 0.0f, unbounded},
    {"scene.fog_end", &scene_settings::fog_end, 0.0f, unbounded},
    {"scene.sky_time_of_day", &scene_settings::sky_time_of_day, 0.0f, 24.0f},
    {"scene.sky_rotation_degrees", &scene_settings::sky_rotation_degrees, -unbounded, unbounded},
    {"scene.sky_exposure", &scene_settings::sky_exposure, 0.0f, 8.0f},
    {"scene.sky_intensity", &scene_settings::sky_intensity, 0.0f, 8.0f},
    {"scene.sky_haze", &scene_settings::sky_haze, 0.0f, 1.0f},
    {"scene.sky_galactic_intensity", &scene_settings::sky_galactic_intensity, 0.0f, 8.0f},
    {"scene.sky_cloud_coverage", &scene_settings::sky_cloud_coverage, 0.0f, 1.0f},
    {"scene.sky_cloud_scale", &scene_settings::sky_cloud_scale, 0.25f, 32.0f},
    {"scene.sky_cloud_detail", &scene_settings::sky_cloud_detail, 1.0f, 8.0f},
    {"scene.sky_cloud_variance", &scene_settings::sky_cloud_variance, 0.0f, 2.0f},
    {"scene.sky_star_density", &scene_settings::sky_star_density, 0.0f, 1.0f},
    {"scene.sky_cloud_dome_radius", &scene_settings::sky_cloud_dome_radius, 1.0f, 10000.0f},
    {"scene.sky_cloud_dome_parallax", &scene_settings::sky_cloud_dome_parallax, 0.0f, 1.0f},
};

// The shadow map resolution is kept at 1 or more and has no upper limit beyond the type's own.
const int_field<scene_settings> scene_ints[] = {
    {"scene.shadow_map_resolution", &scene_settings::shadow_map_resolution, 1,
     std::numeric_limits<std::int32_t>::max()},
    {"scene.sky_style_mode", &scene_settings::sky_style_mode, 0, 5},
    {"scene.sky_seed", &scene_settings::sky_seed, 0, 65535},
};

// Reached in two ways: from flag edits directly and from number edits through write_scene_number.
const flag_field<scene_settings> scene_flags[] = {
    {"scene.active_lighting", &scene_settings::active_lighting},
    {"scene.shadows", &scene_settings::shadows},
    {"scene.fog_enabled", &scene_settings::fog_enabled},
    {"scene.sky_enabled", &scene_settings::sky_enabled},
    {"scene.sky_affects_environment", &scene_settings::sky_affects_environment},
    {"scene.sky_affects_ambient", &scene_settings::sky_affects_ambient},
    {"scene.sky_cloud_dome_enabled", &scene_settings::sky_cloud_dome_enabled},
};

bool write_material_number(material_fields& k, const std::string& property, float v) {
    if (property == "material.alpha") {
        // Clamped before scaling so the result fits a byte: 0.5 gives 127.5, rounded to 128, and
        // 1.7 gives 255.
        k.alpha = static_cast<std::uint8_t>(std::round(std::clamp(v, 0.0f, 1.0f) * 255.0f));
        return true;
    }
    return write_float(k, material_floats, property, v);
}

bool write_post_number(postprocess_keyframe& k, const std::string& property, float v) {
    // A fade colour property ends here even if its last part names no channel; it is not looked up
    // in the table afterwards.
    if (starts_with(property, "post.fade_color.")) return write_color(k.fade_color, property, v);
    return write_float(k, post_floats, property, v);
}

bool write_scene_number(scene_settings& s, const std::string& property, float v) {
    // The fog colour is split off first for the same reason as the fade colour: it is packed in
    // one integer and no table row can describe it.
    if (starts_with(property, "scene.fog_color.")) return write_color(s.fog_color, property, v);
    // The strip gives the sky switches a number field: the nearest of 0 and 1 decides.
    return write_float(s, scene_floats, property, v) || write_int(s, scene_ints, property, v) ||
           write_flag(s, scene_flags, property, v >= 0.5f);
}

bool write_material_choice(material_fields& k, const std::string& property, const std::string& s) {
    if (property == "material.shader_id") {
        // An empty choice falls back to the shader named "default", so the id is not left empty by
        // this edit. For the two textures below, empty is a valid value and means none.
        k.shader_id = s.empty() ? std::string("default") : s;
    } else if (property == "material.env_texture_id") {
        k.env_texture_id = s;
    } else if (property == "material.bump_texture_id") {
        k.bump_texture_id = s;
    } else {
        return false;
    }
    return true;
}

bool write_scene_choice(scene_settings& v, const std::string& property, const std::string& s) {
    if (property == "scene.shading_model") {
        // The last case takes everything that is not one of the three names, so "phong_vertex"
        // gets there by falling through and so does an unknown text, which is therefore not
        // refused.
        v.shading_model = s == "lambert"       ? shading_model::lambert
                          : s == "gouraud"     ? shading_model::gouraud
                          : s == "phong_pixel" ? shading_model::phong_pixel
                                               : shading_model::phong_vertex;
    } else if (property == "scene.shadow_type") {
        // Here "none" is the fall-through, again together with unknown texts.
        v.shadow_type = s == "shadow_map"      ? shadow_type::shadow_map
                        : s == "shadow_volume" ? shadow_type::shadow_volume
                                               : shadow_type::none;
    } else {
        return false;
    }
    return true;
}

// Writes one keyframe found by `find` (project -> keyframe or null) through `write` (keyframe -> known
// property) as one history step. No keyframe or an unknown property submits nothing; a value that leaves
// the keyframe's stored bits as they were succeeds without a step (the history tells).
template <typename Find, typename Write>
bool edit_keyframe(ZudaDedudoApp& app, timeline_change_kind kind, Find find, Write write) {
    // A first lookup outside the history, so that a missing keyframe or an unknown property is
    // settled before a step is begun.
    const auto* key = find(app.project());
    if (key == nullptr) return false;
    // The write goes to a copy. If it is refused, the document has not been touched.
    auto edited = *key;
    if (!write(edited)) return false;
    const timeline_command_result r =
        app.history().execute_edit(app.project(), kind, {}, [&find, &edited, kind](project& p) {
            // Looked up afresh in the project the history hands over; the pointer from the first
            // lookup is not carried into the edit.
            auto* live = find(p);
            if (live == nullptr) return timeline_command_result{false, false, kind, "The keyframe no longer exists."};
            *live = edited;
            return timeline_command_result{true, true, kind, {}};
        });
    // True also covers a value that was already there, so the callers may refresh after an edit
    // that made no step.
    return r.ok;
}

}  // namespace

bool editor_workspace::set_inspector_number_at(const entry& row, float time, const std::string& property,
                                               float value) {
    // A typed "nan" or "inf" changes nothing, as no number does.
    if (!std::isfinite(value)) return false;
    // The row's time is a float and widening does not restore lost digits: 0.1 arrives as about
    // 0.1000000015. An exact comparison with a stored time could miss, hence the search within a
    // tolerance.
    const double t = double{time};
    // Each branch joins a lookup with a writer and leaves the rest to edit_keyframe. The lambdas
    // may hold references to the arguments because the edit is finished when the call returns.
    if (row.is_material_channel()) {
        return edit_keyframe(
            app_, timeline_change_kind::material, [&](project& p) { return material_key(p, row, t); },
            [&](material_keyframe& k) { return write_material_number(k, property, value); });
    }
    if (is_automation_row(row)) {
        // The record type is spelled out because it cannot be deduced: the keyframe and the table
        // name two different types.
        return edit_keyframe(
            app_, timeline_change_kind::audio, [&](project& p) { return control_key(p, row, t); },
            [&](audio_control_keyframe& k) { return write_float<audio_mix>(k, audio_floats, property, value); });
    }
    if (is_light_channel_row(row)) {
        // Colour is the one thing a light row can change here. The last part of the name picks the
        // channel in write_color.
        if (property.size() < 12 || !starts_with(property, "light.color.")) return false;
        // Light colour edits are filed under the transform kind of change.
        return edit_keyframe(
            app_, timeline_change_kind::transform, [&](project& p) { return light_key(p, row, t); },
            [&](light_keyframe& k) { return write_color(k.color, property, value); });
    }
    if (is_post_channel_row(row)) {
        return edit_keyframe(
            app_, timeline_change_kind::postprocess, [&](project& p) { return post_key(p, row, t); },
            [&](postprocess_keyframe& k) { return write_post_number(k, property, value); });
    }
    if (is_scene_channel_row(row)) {
        // Scene settings are filed under the post-processing kind, and the values sit one level
        // down in the keyframe.
        return edit_keyframe(
            app_, timeline_change_kind::postprocess, [&](project& p) { return settings_key(p, row, t); },
            [&](scene_settings_keyframe& k) { return write_scene_number(k.values, property, value); });
    }
    // Rows of other kinds have no number that can be edited here; false tells the caller that
    // nothing was written.
    return false;
}

// Flag edits exist for material, automation and scene rows; light and post-processing rows end in
// false. There is no number to check, so the lookup starts straight away.
bool editor_workspace::set_inspector_flag_at(const entry& row, float time, const std::string& property, bool value) {
    const double t = double{time};
    if (row.is_material_channel()) {
        return edit_keyframe(
            app_, timeline_change_kind::material, [&](project& p) { return material_key(p, row, t); },
            [&](material_keyframe& k) { return write_flag<material_fields>(k, material_flags, property, value); });
    }
    // The property is tested together with the row because automation has a single switch and no
    // table for it. Another property on such a row passes the scene test too and returns false.
    if (is_automation_row(row) && property == "audio.active") {
        return edit_keyframe(
            app_, timeline_change_kind::audio, [&](project& p) { return control_key(p, row, t); },
            [value](audio_control_keyframe& k) {
                k.active = value;
                return true;
            });
    }
    // Writes through the same table that number edits reach last, so a switch behaves alike
    // whichever control set it.
    if (is_scene_channel_row(row)) {
        return edit_keyframe(
            app_, timeline_change_kind::postprocess, [&](project& p) { return settings_key(p, row, t); },
            [&](scene_settings_keyframe& k) { return write_flag(k.values, scene_flags, property, value); });
    }
    return false;
}

bool editor_workspace::set_inspector_choice_at(const entry& row, float time, const std::string& property,
                                               const std::string& value) {
    // Text values exist on material and scene rows only. The value is not compared with the menu's
    // choices here; the writers decide what an unknown text becomes.
    const double t = double{time};
    if (row.is_material_channel()) {
        return edit_keyframe(
            app_, timeline_change_kind::material, [&](project& p) { return material_key(p, row, t); },
            [&](material_keyframe& k) { return write_material_choice(k, property, value); });
    }
    if (is_scene_channel_row(row)) {
        return edit_keyframe(
            app_, timeline_change_kind::postprocess, [&](project& p) { return settings_key(p, row, t); },
            [&](scene_settings_keyframe& k) { return write_scene_choice(k.values, property, value); });
    }
    return false;
}

void editor_workspace::show_string_inspector_value_menu(const entry& row, float time, const std::string& property,
                                                        float x, float y) {
    // Nothing is built when there is no menu to show it in.
    if (timeline_context_menu == nullptr) return;
    std::vector<std::pair<std::string, std::string>> choices;  // label, value
    if (property == "material.shader_id") {
        // The label is for reading, the second part is what gets stored as the shader id.
        for (const char* shader : {"default", "env_mapped_reflection", "bump"})
            choices.emplace_back(fmt::format("Shader: {}", shader), shader);
    } else if (property == "material.env_texture_id" || property == "material.bump_texture_id") {
        // The empty value is what write_material_choice stores to clear the texture.
        choices.emplace_back("Texture: none", std::string());
        for (const texture_asset& tex : document().resources.textures) {
            // The id is the stored value in both cases. It also appears next to the name, so two
            // textures with the same name can be told apart.
            choices.emplace_back(tex.name.empty() ? fmt::format("Texture: {}", tex.id)
                                                  : fmt::format("Texture: {} ({})", tex.name, tex.id),
                                 tex.id);
        }
    } else if (property == "scene.shading_model") {
        // These texts have to match the names in write_scene_choice: one spelled differently would
        // be taken as "phong_vertex" without any error.
        for (const char* model : {"lambert", "gouraud", "phong_vertex", "phong_pixel"})
            choices.emplace_back(fmt::format("Shading: {}", model), model);
    } else if (property == "scene.shadow_type") {
        // The same holds for the shadow names, where a mismatch would turn into "none".
        for (const char* type : {"none", "shadow_map", "shadow_volume"})
            choices.emplace_back(fmt::format("Shadows: {}", type), type);
    }
    // A property without a list of choices opens no menu at all.
    if (choices.empty()) return;

    std::vector<toolkit::gui_context_menu::item> items;
    items.reserve(choices.size());
    // The menu entries hold this plain pointer after the function has returned, so the workspace
    // must still exist when a choice is made.
    editor_workspace* const w = this;
    // Label and value are moved out of the list, which is not used again after the loop.
    for (auto& [label, value] : choices) {
        // The row is a copy naming its record by id: rows rebuilt before the choice change nothing.
        items.push_back({std::move(label), true, [w, row, time, property, value = std::move(value)] {
                             if (w->set_inspector_choice_at(row, time, property, value)) w->refresh_after_edit();
                         }});
    }
    // Opening the menu changes nothing in the document. The edit and the refresh happen later,
    // when an entry is chosen and its lookup still finds the keyframe.
    timeline_context_menu->open_at(std::move(items), x, y);
}

}  // namespace velmar::gamedev::engine::gui
