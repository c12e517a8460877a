#include "engine/project/stored_bits.h"

#include <cstring>
#include <sstream>
#include <string>

#include "engine/project/project_file.h"

namespace velmar::gamedev::engine {

namespace {

using namespace project_format;

template <typename Record, typename Write>
bool same_text(const Record& a, const Record& b, Write write) {
    std::ostringstream ta, tb;
    write(ta, a);
    write(tb, b);
    return ta.view() == tb.view();
}

// ---- Keys: every field a key block writes, bit for bit ----
// Equal bits write equal text, so a key whose fields all match is the same without writing it; one that
// differs in a bit may still write the same text (two NaNs), and only that key is written to tell.

template <typename T>
bool bits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

bool same_fields(const parameter_list& a, const parameter_list& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].name != b[i].name || a[i].value.index() != b[i].value.index()) return false;
        const bool same = std::visit(
            [&](const auto& x) {
                using value = std::decay_t<decltype(x)>;
                const value& y = std::get<value>(b[i].value);
                if constexpr (std::is_same_v<value, std::string>) return x == y;
                else return bits(x, y);
            },
            a[i].value);
        if (!same) return false;
    }
    return true;
}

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

bool same_fields(const camera_keyframe& a, const camera_keyframe& b) {
    return bits(a.time, b.time) && a.active == b.active && bits(a.position, b.position) && bits(a.target, b.target) &&
           bits(a.yaw, b.yaw) && bits(a.pitch, b.pitch) && bits(a.roll, b.roll) && bits(a.fov, b.fov) &&
           bits(a.near_z, b.near_z);
}

bool same_fields(const light_keyframe& a, const light_keyframe& b) {
    return bits(a.time, b.time) && a.active == b.active && bits(a.type, b.type) && bits(a.position, b.position) &&
           bits(a.direction, b.direction) && bits(a.color, b.color) && bits(a.intensity, b.intensity) &&
           bits(a.radius, b.radius) && bits(a.ambient, b.ambient) && bits(a.shininess, b.shininess) &&
           bits(a.wrap, b.wrap) && bits(a.decay, b.decay) && a.casts_shadows == b.casts_shadows &&
           bits(a.inner_angle, b.inner_angle) && bits(a.outer_angle, b.outer_angle);
}

bool same_fields(const object_keyframe& a, const object_keyframe& b) {
    return bits(a.time, b.time) && a.active == b.active && bits(a.position, b.position) &&
           bits(a.rotation, b.rotation) && bits(a.scale, b.scale);
}

bool same_fields(const material_keyframe& a, const material_keyframe& b) {
    return bits(a.time, b.time) && a.active == b.active && same_fields(static_cast<const material_fields&>(a), static_cast<const material_fields&>(b));
}

bool same_fields(const framebuffer_layer_keyframe& a, const framebuffer_layer_keyframe& b) {
    const framebuffer_layer_state& x = a.state;
    const framebuffer_layer_state& y = b.state;
    return bits(a.time, b.time) && a.active == b.active && x.enabled == y.enabled &&
           x.postprocess_enabled == y.postprocess_enabled && bits(x.z_order, y.z_order) &&
           bits(x.blend_mode, y.blend_mode) && bits(x.filter_mode, y.filter_mode) && bits(x.opacity, y.opacity) &&
           bits(x.position, y.position) && bits(x.scale, y.scale) && bits(x.rotation_degrees, y.rotation_degrees) &&
           bits(x.anchor, y.anchor) && same_fields(x.params, y.params);
}

bool same_fields(const postprocess_keyframe& a, const postprocess_keyframe& b) {
    return bits(a.time, b.time) && a.active == b.active && bits(a.fake_phong_intensity, b.fake_phong_intensity) &&
           bits(a.bloom_intensity, b.bloom_intensity) && bits(a.blur_level, b.blur_level) &&
           bits(a.zoom_blur_level, b.zoom_blur_level) && bits(a.twirl_level, b.twirl_level) &&
           bits(a.wave_level, b.wave_level) && bits(a.image_displacement_level, b.image_displacement_level) &&
           bits(a.vhs_glitch_level, b.vhs_glitch_level) && bits(a.fade_level, b.fade_level) &&
           bits(a.fade_color, b.fade_color);
}

bool same_fields(const audio_control_keyframe& a, const audio_control_keyframe& b) {
    return bits(a.time, b.time) && a.active == b.active && bits(a.source_offset, b.source_offset) &&
           bits(a.gain, b.gain) && bits(a.pan, b.pan) && bits(a.eq_low_gain, b.eq_low_gain) &&
           bits(a.eq_mid_gain, b.eq_mid_gain) && bits(a.eq_high_gain, b.eq_high_gain);
}

bool same_fields(const scene_settings_keyframe& a, const scene_settings_keyframe& b) {
    return bits(a.time, b.time) && a.active == b.active && same_fields(a.values, b.values);
}

template <typename Key>
void write_key(std::ostream& out, const Key& key) {
    write_keyframe(out, key, 0);
}

// A list both sides still share is the same without a look; a copied one costs one pass over its keys.
template <typename Key>
bool same_keys(const core::cow_vector<Key>& a, const core::cow_vector<Key>& b) {
    if (a.shares_with(b)) return true;
    if (a.size() != b.size()) return false;  // every key writes a block of its own
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!same_fields(a[i], b[i]) && !same_text(a[i], b[i], write_key<Key>)) return false;
    return true;
}

// ---- Records: their own lines as text, their keys as above ----

template <typename List, typename Same>
bool same_lists(const List& a, const List& b, Same same) {
    if (a.size() != b.size()) return false;  // every record writes a block of its own
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!same(a[i], b[i])) return false;
    return true;
}

bool same_track_keys(const camera_track& a, const camera_track& b) { return same_keys(a.keyframes, b.keyframes); }
bool same_track_keys(const light_track& a, const light_track& b) { return same_keys(a.keyframes, b.keyframes); }
bool same_track_keys(const framebuffer_layer& a, const framebuffer_layer& b) {
    return same_keys(a.keyframes, b.keyframes);
}
bool same_track_keys(const postprocess_track& a, const postprocess_track& b) {
    return same_keys(a.keyframes, b.keyframes);
}
bool same_track_keys(const object_track& a, const object_track& b) {
    return same_keys(a.keyframes, b.keyframes) && same_keys(a.material_keyframes, b.material_keyframes);
}
bool same_track_keys(const audio_track& a, const audio_track& b) {
    return same_keys(a.control_keyframes, b.control_keyframes);
}

template <typename Track>
bool same_lists_of_keys(const std::vector<Track>& a, const std::vector<Track>& b) {
    return same_lists(a, b, [](const Track& x, const Track& y) { return same_track_keys(x, y); });
}

void drop_keys(audio_track& t) { t.control_keyframes.clear(); }

// The scene as a save writes it with every key list left out: what the lists hold is compared apart.
scene_record without_keys(const scene_record& s) {
    scene_record lean = s;
    lean.settings_keyframes.clear();
    for (camera_track& t : lean.camera_tracks) t.keyframes.clear();
    for (light_track& t : lean.light_tracks) t.keyframes.clear();
    for (framebuffer_layer& t : lean.framebuffer_layers) t.keyframes.clear();
    for (postprocess_track& t : lean.postprocess_tracks) t.keyframes.clear();
    for (audio_track& t : lean.audio_clips) drop_keys(t);
    for (object_track& t : lean.object_tracks) {
        t.keyframes.clear();
        t.material_keyframes.clear();
    }
    return lean;
}

bool same_scene(const scene_record& a, const scene_record& b) {
    // The keys first: an edit most often changes one, and a copied list costs less than the text.
    const bool same_counts = a.camera_tracks.size() == b.camera_tracks.size() &&
                             a.light_tracks.size() == b.light_tracks.size() &&
                             a.object_tracks.size() == b.object_tracks.size() &&
                             a.framebuffer_layers.size() == b.framebuffer_layers.size() &&
                             a.postprocess_tracks.size() == b.postprocess_tracks.size() &&
                             a.audio_clips.size() == b.audio_clips.size();
    if (!same_counts || !same_keys(a.settings_keyframes, b.settings_keyframes) ||
        !same_lists_of_keys(a.camera_tracks, b.camera_tracks) || !same_lists_of_keys(a.light_tracks, b.light_tracks) ||
        !same_lists_of_keys(a.object_tracks, b.object_tracks) ||
        !same_lists_of_keys(a.framebuffer_layers, b.framebuffer_layers) ||
        !same_lists_of_keys(a.postprocess_tracks, b.postprocess_tracks) ||
        !same_lists_of_keys(a.audio_clips, b.audio_clips))
        return false;
    return same_text(without_keys(a), without_keys(b),
                     [](std::ostream& out, const scene_record& s) { write_scene(out, s); });
}

bool same_audio(const audio_track& a, const audio_track& b) {
    if (!same_track_keys(a, b)) return false;
    audio_track lean_a = a, lean_b = b;
    drop_keys(lean_a);
    drop_keys(lean_b);
    return same_text(lean_a, lean_b, [](std::ostream& out, const audio_track& t) { write_audio_track(out, t, 1); });
}

// A snapshot mesh both sides share writes the same text on both: only the rest of the asset is written, so
// an edit elsewhere does not write a big mesh twice.
bool same_asset_bits(const object_asset& a, const object_asset& b) {
    const auto write = [](std::ostream& out, const object_asset& asset) { write_object_asset(out, asset, 1); };
    if (a.editable_mesh.block() != b.editable_mesh.block() || a.editable_topology.block() != b.editable_topology.block())
        return same_text(a, b, write);
    object_asset lean_a = a, lean_b = b;
    lean_a.editable_mesh = lean_b.editable_mesh = renderer::mesh{};
    lean_a.editable_topology = lean_b.editable_topology = editable_mesh_topology{};
    return same_text(lean_a, lean_b, write);
}

}  // namespace

bool same_stored_bits(const project& a, const project& b) {
    // Record by record, as a save writes them.
    if (a.version != b.version || a.generator != b.generator || a.created_with != b.created_with || a.name != b.name)
        return false;
    if (!same_text(a.settings, b.settings, [](std::ostream& out, const project_settings& s) { write_settings(out, s); }))
        return false;
    const auto same_texture = [](const texture_asset& x, const texture_asset& y) {
        return same_text(x, y, [](std::ostream& out, const texture_asset& t) { write_texture(out, t, 1); });
    };
    return same_lists(a.resources.textures, b.resources.textures, same_texture) &&
           same_lists(a.resources.object_assets, b.resources.object_assets, same_asset_bits) &&
           same_lists(a.resources.audio_tracks, b.resources.audio_tracks, same_audio) &&
           same_lists(a.scenes, b.scenes, same_scene);
}

}  // namespace velmar::gamedev::engine
