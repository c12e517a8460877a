#include "engine/gui/explorer/explorer_node_text.h"

#include <iterator>

#include <fmt/format.h>

#include "engine/project/project.h"

namespace velmar::gamedev::engine::gui {

void format_vec3(const float v[3], std::string& out) {
    fmt::format_to(std::back_inserter(out), "{:.2f}, {:.2f}, {:.2f}", v[0], v[1], v[2]);
}

// One format call per row: a whole tree holds tens of thousands of them.
void camera_keyframe_summary(const camera_keyframe& k, std::string& out) {
    fmt::format_to(std::back_inserter(out), "pos({:.2f}, {:.2f}, {:.2f}) tgt({:.2f}, {:.2f}, {:.2f}) fov={:.1f}",
                   k.position[0], k.position[1], k.position[2], k.target[0], k.target[1], k.target[2], k.fov);
}

void light_keyframe_summary(const light_keyframe& k, std::string& out) {
    const char* type = "Light";
    if (k.type == light_type::point) type = "Point";
    else if (k.type == light_type::directional) type = "Directional";
    else if (k.type == light_type::spotlight) type = "Spot";
    fmt::format_to(std::back_inserter(out), "{} pos({:.2f}, {:.2f}, {:.2f}) dir({:.2f}, {:.2f}, {:.2f}) intensity={:.2f}",
                   type, k.position[0], k.position[1], k.position[2], k.direction[0], k.direction[1], k.direction[2],
                   k.intensity);
}

void object_keyframe_summary(const object_keyframe& k, std::string& out) {
    fmt::format_to(std::back_inserter(out),
                   "pos({:.2f}, {:.2f}, {:.2f}) rot({:.2f}, {:.2f}, {:.2f}) scl({:.2f}, {:.2f}, {:.2f})", k.position[0],
                   k.position[1], k.position[2], k.rotation[0], k.rotation[1], k.rotation[2], k.scale[0], k.scale[1],
                   k.scale[2]);
}

void postprocess_keyframe_summary(const postprocess_keyframe& k, std::string& out) {
    fmt::format_to(std::back_inserter(out), "bloom={:.2f} blur={:.2f} twirl={:.2f} wave={:.2f} displace={:.2f} vhs={:.2f}",
                   k.bloom_intensity, k.blur_level, k.twirl_level, k.wave_level, k.image_displacement_level,
                   k.vhs_glitch_level);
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
    if (!m.enabled) {
        out += "Stop procedural";
    } else if (m.type == modifier_type::orbit) {
        fmt::format_to(std::back_inserter(out), "r={:.2f} speed={:.2f} h={:.2f}", m.radius, m.angular_speed, m.height);
    } else if (m.type == modifier_type::rotate_constant) {
        out += "vel(";
        format_vec3(m.angular_velocity, out);
        out += ')';
    } else {
        fmt::format_to(std::back_inserter(out), "amp={:.2f} freq={:.2f}", m.amplitude, m.frequency);
    }
}

void layer_summary(const framebuffer_layer& layer, std::string& out) {
    const char* source = "Layer";
    if (layer.source_type == framebuffer_layer_source_type::scene_3d) source = "3D Scene";
    else if (layer.source_type == framebuffer_layer_source_type::image) source = "Image";
    else if (layer.source_type == framebuffer_layer_source_type::procedural_effect) source = "Procedural";
    fmt::format_to(std::back_inserter(out), "{} z={} opacity={:.2f}", source, layer.z_order, layer.opacity);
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
    if (const object_asset* asset = p.resources.find_object_asset(track.mesh_asset_id))
        return asset->name.empty() ? asset->id : asset->name;
    return track.mesh_asset_id;
}

std::string_view audio_clip_label(const project& p, const audio_track& clip) {
    const std::string& key = clip.source_audio_id.empty() ? clip.id : clip.source_audio_id;
    if (const audio_track* source = p.resources.find_audio_track(key))
        return source->name.empty() ? source->id : source->name;
    if (!clip.name.empty()) return clip.name;
    if (!key.empty()) return key;
    return "Audio Clip";
}

}  // namespace velmar::gamedev::engine::gui
