/*
 * Holds the text form of the render settings and the sky, shared by the scene block and the
 * settings keyframe block. The reader takes one key at a time and leaves unknown ones to its
 * caller; the two writers add lines to a block the caller has already opened. The ten render
 * settings are written every time, the sky only when sky_at_defaults finds a changed value.
 * Leaving it out loses nothing because both block readers start from a default scene_settings. A
 * new sky field therefore has to be added to the check, the reader and the writer together.
 */
#include "engine/project/scene_settings.h"
#include "engine/project/project_format.h"

namespace velmar::gamedev::engine {

bool sky_at_defaults(const scene_settings& s) {
    // A default-constructed copy supplies most of the reference values, so those follow the header
    // when a default changes there.
    const scene_settings d;
    for (const std::string& face : s.sky_cubemap_ids) {
        if (!face.empty()) return false;
    }
    // The switches, the texture id, the style mode and the seed are tested against fixed values
    // instead of d; a new default for one of them must be changed here too. A NaN equals nothing
    // and so counts as changed, while -0 equals 0 and counts as default. A sky that is switched
    // off but has, say, sky_seed 7 is not at its defaults and keeps its lines in the save.
    return !s.sky_enabled && s.sky_source == d.sky_source && s.sky_render_mode == d.sky_render_mode &&
           s.sky_texture_id.empty() && s.sky_rotation_degrees == d.sky_rotation_degrees &&
           s.sky_exposure == d.sky_exposure && s.sky_intensity == d.sky_intensity &&
           s.sky_time_of_day == d.sky_time_of_day && s.sky_haze == d.sky_haze &&
           s.sky_star_density == d.sky_star_density && s.sky_galactic_intensity == d.sky_galactic_intensity &&
           s.sky_cloud_coverage == d.sky_cloud_coverage && s.sky_cloud_scale == d.sky_cloud_scale &&
           s.sky_cloud_detail == d.sky_cloud_detail && s.sky_cloud_variance == d.sky_cloud_variance &&
           s.sky_cloud_dome_radius == d.sky_cloud_dome_radius &&
           s.sky_cloud_dome_parallax == d.sky_cloud_dome_parallax && !s.sky_affects_environment &&
           !s.sky_affects_ambient && !s.sky_cloud_dome_enabled && s.sky_style_mode == 0 && s.sky_seed == 0;
}

}  // namespace velmar::gamedev::engine

namespace velmar::gamedev::engine::project_format {

namespace {

// Same order as sky_cubemap_ids, since reader and writer use one index for both; reordering only
// one of them would swap faces.
constexpr const char* cubemap_keys[6] = {
    "sky_cubemap_positive_x_id", "sky_cubemap_negative_x_id", "sky_cubemap_positive_y_id",
    "sky_cubemap_negative_y_id", "sky_cubemap_positive_z_id", "sky_cubemap_negative_z_id"};

}  // namespace

// Takes a value from tok only when the key is known. On false both tok and s are untouched by this
// call, so the caller can still decide about the key. Values are stored as read, with no range
// check here, and a repeated key overwrites the earlier value.
bool read_scene_settings_key(tokenizer& tok, const std::string& key, scene_settings& s) {
    if (key == "shading_model") s.shading_model = parse_shading_model(tok.next_token());
    else if (key == "shadow_type") s.shadow_type = parse_shadow_type(tok.next_token());
    else if (key == "fake_phong_intensity") s.fake_phong_intensity = read_float(tok);
    else if (key == "fog_start") s.fog_start = read_float(tok);
    else if (key == "fog_end") s.fog_end = read_float(tok);
    else if (key == "active_lighting") s.active_lighting = read_bool(tok);
    else if (key == "shadows") s.shadows = read_bool(tok);
    else if (key == "fog_enabled") s.fog_enabled = read_bool(tok);
    else if (key == "shadow_map_resolution") s.shadow_map_resolution = read_int(tok);
    else if (key == "fog_color") s.fog_color = parse_color(tok);
    else if (key == "sky_enabled") s.sky_enabled = read_bool(tok);
    else if (key == "sky_affects_environment") s.sky_affects_environment = read_bool(tok);
    else if (key == "sky_affects_ambient") s.sky_affects_ambient = read_bool(tok);
    else if (key == "sky_cloud_dome_enabled") s.sky_cloud_dome_enabled = read_bool(tok);
    else if (key == "sky_source") s.sky_source = read_text(tok);
    else if (key == "sky_render_mode") s.sky_render_mode = read_text(tok);
    else if (key == "sky_texture_id") s.sky_texture_id = read_text(tok);
    else if (key == "sky_rotation_degrees") s.sky_rotation_degrees = read_float(tok);
    else if (key == "sky_exposure") s.sky_exposure = read_float(tok);
    else if (key == "sky_intensity") s.sky_intensity = read_float(tok);
    else if (key == "sky_time_of_day") s.sky_time_of_day = read_float(tok);
    else if (key == "sky_haze") s.sky_haze = read_float(tok);
    else if (key == "sky_star_density") s.sky_star_density = read_float(tok);
    else if (key == "sky_galactic_intensity") s.sky_galactic_intensity = read_float(tok);
    else if (key == "sky_cloud_coverage") s.sky_cloud_coverage = read_float(tok);
    else if (key == "sky_cloud_scale") s.sky_cloud_scale = read_float(tok);
    else if (key == "sky_cloud_detail") s.sky_cloud_detail = read_float(tok);
    else if (key == "sky_cloud_variance") s.sky_cloud_variance = read_float(tok);
    else if (key == "sky_cloud_dome_radius") s.sky_cloud_dome_radius = read_float(tok);
    else if (key == "sky_cloud_dome_parallax") s.sky_cloud_dome_parallax = read_float(tok);
    else if (key == "sky_style_mode") s.sky_style_mode = read_int(tok);
    else if (key == "sky_seed") s.sky_seed = read_int(tok);
    else {
        // The six face keys are searched by position: "sky_cubemap_positive_y_id" matches at 2 and
        // fills sky_cubemap_ids[2], the +y face.
        for (int face = 0; face < 6; ++face) {
            if (key == cubemap_keys[face]) {
                s.sky_cubemap_ids[static_cast<std::size_t>(face)] = read_text(tok);
                return true;
            }
        }
        return false;
    }
    return true;
}

void write_scene_settings_lines(std::ostream& out, const scene_settings& s, int level) {
    // No open or close here: level is that of the caller's open block, and the lines become part
    // of it.
    const block_writer w(out, level);
    // Enum values go out as bare words through raw, matching the single token the reader takes for
    // them.
    w.raw("shading_model", shading_model_name(s.shading_model));
    w.real("fake_phong_intensity", s.fake_phong_intensity);
    w.boolean("active_lighting", s.active_lighting);
    w.boolean("shadows", s.shadows);
    w.raw("shadow_type", shadow_type_name(s.shadow_type));
    w.integer("shadow_map_resolution", s.shadow_map_resolution);
    w.boolean("fog_enabled", s.fog_enabled);
    w.color("fog_color", s.fog_color);
    w.real("fog_start", s.fog_start);
    w.real("fog_end", s.fog_end);
}

std::ostream& write_sky_settings(std::ostream& out, const scene_settings& s, int level) {
    // All or nothing: one changed value brings out the whole sky, including values still at their
    // defaults. With no sky lines at all, the reader ends up with the default sky.
    if (sky_at_defaults(s)) return out;
    const block_writer w(out, level);
    w.boolean("sky_enabled", s.sky_enabled);
    // Source and render mode have non-empty defaults, so they are written without a condition; if
    // an empty one were skipped, it would read back as the default word.
    w.text("sky_source", s.sky_source);
    w.text("sky_render_mode", s.sky_render_mode);
    // The texture and face ids start out empty in a new scene_settings, so an id without a line
    // reads back as empty.
    w.text_if_set("sky_texture_id", s.sky_texture_id);
    for (int face = 0; face < 6; ++face) w.text_if_set(cubemap_keys[face], s.sky_cubemap_ids[static_cast<std::size_t>(face)]);
    w.real("sky_rotation_degrees", s.sky_rotation_degrees);
    w.real("sky_exposure", s.sky_exposure);
    w.real("sky_intensity", s.sky_intensity);
    w.boolean("sky_affects_environment", s.sky_affects_environment);
    w.boolean("sky_affects_ambient", s.sky_affects_ambient);
    w.real("sky_time_of_day", s.sky_time_of_day);
    w.real("sky_haze", s.sky_haze);
    w.integer("sky_style_mode", s.sky_style_mode);
    w.integer("sky_seed", s.sky_seed);
    w.real("sky_star_density", s.sky_star_density);
    w.real("sky_galactic_intensity", s.sky_galactic_intensity);
    w.real("sky_cloud_coverage", s.sky_cloud_coverage);
    w.real("sky_cloud_scale", s.sky_cloud_scale);
    w.real("sky_cloud_detail", s.sky_cloud_detail);
    w.real("sky_cloud_variance", s.sky_cloud_variance);
    w.boolean("sky_cloud_dome_enabled", s.sky_cloud_dome_enabled);
    w.real("sky_cloud_dome_radius", s.sky_cloud_dome_radius);
    w.real("sky_cloud_dome_parallax", s.sky_cloud_dome_parallax);
    return out;
}

}  // namespace velmar::gamedev::engine::project_format
