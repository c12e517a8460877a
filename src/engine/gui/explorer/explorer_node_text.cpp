/*
 * Turns the records of a project into the short texts an explorer row shows. The summaries append
 * to the caller's string and leave what it already holds, so the tree builder can put a prefix
 * such as "hidden | " first; float values go through append_fixed, and triples through vec3_in.
 * The two asset labels return a view instead, into the project or a literal, so the project must
 * stay unchanged while such a label is in use.
 */
#include "engine/gui/explorer/explorer_node_text.h"

#include <iterator>

#include <fmt/format.h>

#include "engine/gui/explorer/fixed_decimal.h"
#include "engine/project/project.h"

namespace velmar::gamedev::engine::gui {

namespace {

// "{:.2f}" of each value, the texts between them as given: the summaries of tens of thousands of rows.
void fixed2(std::string& out, float v) { append_fixed(out, v, 2); }

// The separators travel with the triple: before "pos(", values 1, 2 and 3, after ") " gives
// "pos(1.00, 2.00, 3.00) ", the trailing space parting it from the next field.
void vec3_in(std::string& out, const char* before, const float v[3], const char* after) {
    out += before;
    format_vec3(v, out);
    out += after;
}

}  // namespace

void format_vec3(const float v[3], std::string& out) {
    fixed2(out, v[0]);
    out += ", ";
    fixed2(out, v[1]);
    out += ", ";
    fixed2(out, v[2]);
}

void camera_keyframe_summary(const camera_keyframe& k, std::string& out) {
    vec3_in(out, "pos(", k.position, ") ");
    vec3_in(out, "tgt(", k.target, ") fov=");
    append_fixed(out, k.fov, 1);
}

void light_keyframe_summary(const light_keyframe& k, std::string& out) {
    // A type that none of the tests below knows keeps this word, so the row still has a summary.
    const char* type = "Light";
    if (k.type == light_type::point) type = "Point";
    else if (k.type == light_type::directional) type = "Directional";
    else if (k.type == light_type::spotlight) type = "Spot";
    out += type;
    vec3_in(out, " pos(", k.position, ") ");
    vec3_in(out, "dir(", k.direction, ") intensity=");
    fixed2(out, k.intensity);
}

void object_keyframe_summary(const object_keyframe& k, std::string& out) {
    vec3_in(out, "pos(", k.position, ") ");
    vec3_in(out, "rot(", k.rotation, ") ");
    vec3_in(out, "scl(", k.scale, ")");
}

void postprocess_keyframe_summary(const postprocess_keyframe& k, std::string& out) {
    out += "bloom=";
    fixed2(out, k.bloom_intensity);
    out += " blur=";
    fixed2(out, k.blur_level);
    out += " twirl=";
    fixed2(out, k.twirl_level);
    out += " wave=";
    fixed2(out, k.wave_level);
    out += " displace=";
    fixed2(out, k.image_displacement_level);
    out += " vhs=";
    fixed2(out, k.vhs_glitch_level);
}

const char* modifier_type_name(std::int32_t type) {
    switch (type) {
        case modifier_type::rotate_constant: return "Rotate";
        case modifier_type::orbit: return "Orbit";
        case modifier_type::sine: return "Sine";
        case modifier_type::shake: return "Shake";
        case modifier_type::pulse: return "Pulse";
        default: return "Modifier";
    }
}

void modifier_summary(const modifier& m, std::string& out) {
    // Tested before the type, so a disabled modifier reads the same whatever its type; the tree
    // builder puts the type's name in front, as in "Orbit | Stop procedural".
    if (!m.enabled) {
        out += "Stop procedural";
    } else if (m.type == modifier_type::orbit) {
        out += "r=";
        fixed2(out, m.radius);
        out += " speed=";
        fixed2(out, m.angular_speed);
        out += " h=";
        fixed2(out, m.height);
    } else if (m.type == modifier_type::rotate_constant) {
        vec3_in(out, "vel(", m.angular_velocity, ")");
    } else {
        // Sine, shake, pulse and unknown types share these two fields.
        out += "amp=";
        fixed2(out, m.amplitude);
        out += " freq=";
        fixed2(out, m.frequency);
    }
}

void layer_summary(const framebuffer_layer& layer, std::string& out) {
    const char* source = "Layer";
    if (layer.source_type == framebuffer_layer_source_type::scene_3d) source = "3D Scene";
    else if (layer.source_type == framebuffer_layer_source_type::image) source = "Image";
    else if (layer.source_type == framebuffer_layer_source_type::procedural_effect) source = "Procedural";
    fmt::format_to(std::back_inserter(out), "{} z={} opacity=", source, layer.z_order);
    fixed2(out, layer.opacity);
}
void sky_detail(const scene_record& scene, std::string& out) {
    if (!scene.settings.sky_enabled) {
        out += "Disabled";
        return;
    }
    fmt::format_to(std::back_inserter(out), "{} | {} | KF: {}", scene.settings.sky_source,
                   scene.settings.sky_style_mode, scene.settings_keyframes.size());
}

void keyframe_label(double time, std::string& out) { fmt::format_to(std::back_inserter(out), "t={:.2f}s", time); }

std::string_view object_asset_label(const project& p, const object_track& track) {
    if (track.mesh_asset_id.empty()) return "No asset";
    // An id no asset has falls through and is shown itself, so the row tells which reference leads
    // nowhere.
    if (const object_asset* asset = p.resources.find_object_asset(track.mesh_asset_id))
        return asset->name.empty() ? asset->id : asset->name;
    return track.mesh_asset_id;
}

std::string_view audio_clip_label(const project& p, const audio_track& clip) {
    // Both choices are strings of the clip itself, so key refers to one of them without a copy,
    // and the view of it returned below stays valid after this function ends.
    const std::string& key = clip.source_audio_id.empty() ? clip.id : clip.source_audio_id;
    if (const audio_track* source = p.resources.find_audio_track(key))
        return source->name.empty() ? source->id : source->name;
    if (!clip.name.empty()) return clip.name;
    if (!key.empty()) return key;
    return "Audio Clip";
}

}  // namespace velmar::gamedev::engine::gui
