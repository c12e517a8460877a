#pragma once

#include "engine/project/format_enums.h"

#include <array>
#include <cstdint>
#include <ostream>
#include <string>

namespace velmar::gamedev::engine {

// A scene's render settings and sky.
struct scene_settings {
    std::int32_t shading_model = shading_model::phong_vertex;
    float fake_phong_intensity = 1.0f;
    bool active_lighting = false;
    bool shadows = false;
    std::int32_t shadow_type = shadow_type::shadow_map;
    std::int32_t shadow_map_resolution = 1024;
    bool fog_enabled = false;
    std::uint32_t fog_color = 0xFF8C8278u;  // 120, 130, 140, 255; red in the lowest byte
    float fog_start = 5.0f;
    float fog_end = 15.0f;
    bool sky_enabled = false;
    std::string sky_source = "procedural";  // "procedural", "equirectangular", "cubemap"
    std::string sky_render_mode = "procedural_live";  // or "procedural_cached"
    std::string sky_texture_id;
    std::array<std::string, 6> sky_cubemap_ids;  // +x, -x, +y, -y, +z, -z
    float sky_rotation_degrees = 0.0f;
    float sky_exposure = 1.0f;
    float sky_intensity = 1.0f;
    bool sky_affects_environment = false;
    bool sky_affects_ambient = false;
    float sky_time_of_day = 12.0f;
    float sky_haze = 0.2f;
    std::int32_t sky_style_mode = 0;
    std::int32_t sky_seed = 0;
    float sky_star_density = 0.35f;
    float sky_galactic_intensity = 0.0f;
    float sky_cloud_coverage = 0.0f;
    float sky_cloud_scale = 3.0f;
    float sky_cloud_detail = 5.0f;
    float sky_cloud_variance = 0.65f;
    bool sky_cloud_dome_enabled = false;
    float sky_cloud_dome_radius = 100.0f;
    float sky_cloud_dome_parallax = 1.0f;

    friend bool operator==(const scene_settings&, const scene_settings&) = default;
};

// True when every sky value holds its default (exact comparisons).
bool sky_at_defaults(const scene_settings& s);

}  // namespace velmar::gamedev::engine

namespace velmar::gamedev::engine::project_format {

class tokenizer;

// Reads the value of one settings or sky key into s; false for other keys.
// The scene block and the settings keyframe block both accept these keys.
bool read_scene_settings_key(tokenizer& tok, const std::string& key, scene_settings& s);

// The ten settings lines, shading_model to fog_end.
void write_scene_settings_lines(std::ostream& out, const scene_settings& s, int level);

// The sky lines, or nothing when the sky holds its defaults.
std::ostream& write_sky_settings(std::ostream& out, const scene_settings& s, int level);

}  // namespace velmar::gamedev::engine::project_format
