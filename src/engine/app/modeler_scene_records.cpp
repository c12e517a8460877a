/*
 * Translates values of the runtime scene into project records, field by field. The functions that
 * fill a record write just the fields they copy, so whatever else the caller's record holds
 * survives. Building an object track combines two sources: shader and texture parameters come from
 * the project asset at the instance's mesh index, and the visible look from the instance itself.
 * No state is kept between calls.
 */
#include "engine/app/modeler_scene_records.h"

#include <cmath>

#include <fmt/format.h>

#include "engine/project/parameter.h"
#include "engine/project/project.h"
#include "platform/audio_player.h"

namespace velmar::gamedev::engine {

namespace {

// A texture id parameter, or the plain "texture" one when it is empty or missing.
std::string texture_or_base(const parameter_list& params, std::string_view name) {
    // An empty "env_texture" beside a "texture" of "tex_3" gives "tex_3"; with neither set the
    // result is an empty id.
    std::string id = parameter_string(params, name, std::string());
    return id.empty() ? parameter_string(params, "texture", std::string()) : id;
}

// A parameter the asset lacks gets the default given here, so a field never keeps a value from an
// earlier material. Environment and bump textures fall back to the base texture; the caustics
// texture does not and stays empty when it is not named.
void take_asset_material(material_fields& m, const object_asset& asset) {
    const parameter_list& params = asset.params;
    m.shader_id = asset.shader_id;
    m.env_texture_id = texture_or_base(params, "env_texture");
    m.env_mix = parameter_float(params, "env_mix", 1.0f);
    m.bump_texture_id = texture_or_base(params, "bump_texture");
    m.bump_mix = parameter_float(params, "bump_mix", 1.0f);
    m.bump_strength = parameter_float(params, "bump_strength", 1.0f);
    m.caustics_enabled = parameter_int(params, "caustics_enabled", 0) != 0;
    m.caustics_texture_id = parameter_string(params, "caustics_texture", std::string());
    m.caustics_mix = parameter_float(params, "caustics_mix", 1.0f);
    m.caustics_intensity = parameter_float(params, "caustics_intensity", 1.0f);
    m.caustics_scale = parameter_float(params, "caustics_scale", 1.0f);
    m.caustics_speed = parameter_float(params, "caustics_speed", 0.0f);
    m.caustics_projection = parameter_string(params, "caustics_projection", "uv");
}

// Red goes in the lowest byte and alpha in the highest: 255, 128, 0, 255 packs to 0xFF0080FF.
// Widening to 32 unsigned bits comes before the shift, since a byte would otherwise be promoted to
// int and a large alpha shifted by 24 would not fit.
std::uint32_t pack_rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    return static_cast<std::uint32_t>(r) | (static_cast<std::uint32_t>(g) << 8) |
           (static_cast<std::uint32_t>(b) << 16) | (static_cast<std::uint32_t>(a) << 24);
}

}  // namespace

// "music/intro.ogg" gives "intro.ogg". A path without a separator comes back whole, and one that
// ends in a separator gives an empty name.
std::string path_file_name(std::string_view path) {
    const std::size_t cut = path.find_last_of("/\\");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

double scene_end_for_audio(const runtime::audio_player* main_player, double start_time) {
    // From a start of 30, a clip of 180 seconds ends the scene at 180 and one of 20 seconds leaves
    // it at 30. The isfinite test keeps an infinite length out of the project.
    const double length = runtime::audio_player::duration(main_player);
    return std::isfinite(length) && length > start_time ? length : start_time;
}

void take_render_settings(scene_settings& s, const renderer::scene& runtime_scene) {
    const renderer::scene& sc = runtime_scene;
    s.shading_model = sc.default_shading_model;
    s.fake_phong_intensity = sc.fake_phong_intensity;
    s.active_lighting = sc.active_lighting || !sc.lights.empty();
    s.shadows = sc.shadows;
    s.shadow_type = sc.shadow_type;
    s.shadow_map_resolution = sc.shadow_map_resolution;
    s.fog_enabled = sc.fog_enabled;
    // The old alpha is read before the assignment replaces the colour: 0x80FFFFFF with a runtime
    // fog of 10, 20, 30 becomes 0x801E140A.
    s.fog_color = pack_rgba(sc.fog_color.r, sc.fog_color.g, sc.fog_color.b,
                            static_cast<std::uint8_t>(s.fog_color >> 24));
    s.fog_start = sc.fog_start;
    s.fog_end = sc.fog_end;
}

void take_light_values(light_keyframe& k, const renderer::scene_light& light) {
    k.type = light.type;
    k.position[0] = light.position.x;
    k.position[1] = light.position.y;
    k.position[2] = light.position.z;
    k.direction[0] = light.direction.x;
    k.direction[1] = light.direction.y;
    k.direction[2] = light.direction.z;
    k.color = pack_rgba(light.color.r, light.color.g, light.color.b, light.color.a);
    k.intensity = light.intensity;
    k.radius = light.radius;
    k.ambient = light.ambient;
    k.shininess = light.shininess;
    k.wrap = light.wrap;
    k.decay = light.decay;
    k.casts_shadows = light.casts_shadows;
    k.inner_angle = light.inner_angle;
    k.outer_angle = light.outer_angle;
}

void take_instance_look(material_fields& m, const renderer::mesh_instance& inst) {
    m.alpha = inst.alpha;
    m.unlit = inst.unlit;
    m.glow_strength = inst.glow_strength;
    m.double_sided = inst.double_sided;
    m.per_pixel_shading = inst.per_pixel_shading;
}

void take_instance_placement(object_keyframe& k, const renderer::transform& placement) {
    // The two tables are paired by index, so their entries must stay in the same order; swapping
    // two in one table alone would write rotations into scales, for example.
    const core::vec3* from[3] = {&placement.position, &placement.rotation, &placement.scale};
    float* to[3] = {k.position, k.rotation, k.scale};
    for (int i = 0; i < 3; ++i) {
        to[i][0] = from[i]->x;
        to[i][1] = from[i]->y;
        to[i][2] = from[i]->z;
    }
}

// The id counts from 0 and the fallback name from 1, so instance 0 is "obj_0" and "Object 1". A
// mesh index past the last asset still gives a track, with no asset id or asset material set,
// because callers need one track per instance.
object_track object_track_for_instance(std::uint64_t k, const renderer::mesh_instance& inst, const project& p,
                                       const std::vector<std::string>& names) {
    object_track track;
    track.id = fmt::format("obj_{}", k);
    track.name = listed_name(names, k, "Object");
    const std::vector<object_asset>& assets = p.resources.object_assets;
    if (inst.mesh_index < assets.size()) {
        const object_asset& asset = assets[inst.mesh_index];
        track.mesh_asset_id = asset.id;
        take_asset_material(track, asset);
    }
    take_instance_look(track, inst);
    return track;
}

// The index is tested before the entry is read, so a list shorter than the scene is fine. Index 0
// with the fallback "Light" gives "Light 1".
std::string listed_name(const std::vector<std::string>& names, std::uint64_t i, std::string_view fallback) {
    if (i < names.size() && !names[i].empty()) return names[i];
    return fmt::format("{} {}", fallback, i + 1);
}

}  // namespace velmar::gamedev::engine
