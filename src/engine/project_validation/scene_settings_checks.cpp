/*
 * Checks scene settings and postprocess keyframe levels and appends an issue for each rule that
 * fails. Many numeric limits sit in two constant tables walked in order, so a new row is a new
 * check, while rules that tie several values together are written out. Value checks need the
 * settings alone; sky texture checks also need the project to resolve ids. check_scene_settings
 * runs both on the scene's base settings but only the texture check on its keyframes, whose values
 * are covered by a separate call to check_settings_keyframe_values.
 */
#include "engine/project_validation/scene_settings_checks.h"

#include <cmath>
#include <cstdint>

#include <fmt/format.h>

#include "engine/project/project.h"
#include "engine/project_validation/location_with_channel.h"
#include "engine/project_validation/scene_display_name.h"

namespace velmar::gamedev::engine::project_validation {

namespace {

bool finite(double value) { return std::isfinite(value); }

// The pointer to member lets one loop read a different setting for each row. Both limits are
// inclusive; `name` goes into the message and `channel` into the issue's location.
struct range_row {
    float scene_settings::*field;
    const char* name;
    float minimum;
    float maximum;
    const char* channel;
};

// Checked whether or not the sky is enabled and whatever its source.
constexpr range_row k_sky_ranges[] = {
    {&scene_settings::sky_exposure, "sky_exposure", 0.0f, 8.0f, "scene.sky_exposure"},
    {&scene_settings::sky_intensity, "sky_intensity", 0.0f, 8.0f, "scene.sky_intensity"},
    {&scene_settings::sky_time_of_day, "sky_time_of_day", 0.0f, 24.0f, "scene.sky_time_of_day"},
    {&scene_settings::sky_haze, "sky_haze", 0.0f, 1.0f, "scene.sky_haze"},
    {&scene_settings::sky_star_density, "sky_star_density", 0.0f, 1.0f, "scene.sky_star_density"},
    {&scene_settings::sky_cloud_coverage, "sky_cloud_coverage", 0.0f, 1.0f, "scene.sky_cloud_coverage"},
    {&scene_settings::sky_cloud_scale, "sky_cloud_scale", 0.25f, 32.0f, "scene.sky_cloud_scale"},
    {&scene_settings::sky_cloud_detail, "sky_cloud_detail", 1.0f, 8.0f, "scene.sky_cloud_detail"},
    {&scene_settings::sky_cloud_variance, "sky_cloud_variance", 0.0f, 2.0f, "scene.sky_cloud_variance"},
    {&scene_settings::sky_cloud_dome_radius, "sky_cloud_dome_radius", 1.0f, 10000.0f, "scene.sky_cloud_dome_radius"},
    {&scene_settings::sky_cloud_dome_parallax, "sky_cloud_dome_parallax", 0.0f, 1.0f, "scene.sky_cloud_dome_parallax"},
};

void check_cubemap_faces(std::vector<issue>& issues, const std::string& prefix, const project& document,
                         const scene_settings& values, const issue_location& base) {
    constexpr const char* channel = "scene.sky_cubemap_texture_ids";
    // The first face with a usable size sets the reference for the later ones. With widths 256,
    // 512, 512 the second and third faces are reported, although the first is the odd one out.
    bool have_reference = false;
    std::int32_t reference_width = 0;
    std::int32_t reference_height = 0;
    for (std::size_t face = 0; face < values.sky_cubemap_ids.size(); ++face) {
        const std::string& id = values.sky_cubemap_ids[face];
        if (id.empty()) {
            add_issue(issues, fmt::format("{} cubemap face {} is not assigned", prefix, face),
                      location_with_channel(base, channel));
            // Goes on to the next face instead of stopping, so one pass reports each unassigned or
            // missing face.
            continue;
        }
        const texture_asset* texture = document.resources.find_texture(id);
        if (texture == nullptr) {
            add_issue(issues, fmt::format("{} references missing cubemap texture '{}'", prefix, id),
                      location_with_channel(base, channel));
            continue;
        }
        // The size comes from the texture's stored parameters, not from an image file. An absent
        // parameter reads as 0 and sends the face to the skip below.
        const std::int32_t width = parameter_int(texture->params, "width", 0);
        const std::int32_t height = parameter_int(texture->params, "height", 0);
        // A face without a usable size cannot be compared; the texture check owns it.
        if (width < 1 || height < 1) continue;
        if (!have_reference) {
            have_reference = true;
            reference_width = width;
            reference_height = height;
        } else if (width != reference_width || height != reference_height) {
            add_issue(issues, fmt::format("{} cubemap faces must use matching dimensions", prefix),
                      location_with_channel(base, channel));
        }
        // Independent of the comparison above: a 512 by 256 face after a 512 by 512 one gets both
        // messages. The reference face itself is tested here too.
        if (width != height) {
            add_issue(issues, fmt::format("{} cubemap face '{}' must be square", prefix, id),
                      location_with_channel(base, channel));
        }
    }
}

}  // namespace

void check_float_range(const issue_reporter& reporter, float value, float minimum, float maximum, const char* channel,
                       const char* field) {
    // The condition states what passes, both ends included, so whatever fails it, NaN among them,
    // falls through to the report.
    if (finite(value) && value >= minimum && value <= maximum) return;
    reporter.report(channel, fmt::format("{} must be finite and within {}..{}", field, minimum, maximum));
}

void check_scene_settings_values(const scene_settings& values, const std::string& prefix, const issue_location& base,
                                 std::vector<issue>& issues) {
    // The reporter holds pointers to the caller's prefix, location and list, so it is meant to
    // live no longer than this call.
    const issue_reporter reporter{&issues, &prefix, &base};
    if (!finite(values.fake_phong_intensity) || values.fake_phong_intensity < 0.0f) {
        reporter.report("scene.fake_phong_intensity", "fake_phong_intensity must be finite and non-negative");
    }
    if (values.shadow_map_resolution <= 0) {
        reporter.report("scene.shadow_map_resolution", "shadow_map_resolution must be positive");
    }
    // The two fog distances share one message and the fog_start channel, whichever of them is at
    // fault.
    if (!finite(values.fog_start) || !finite(values.fog_end)) {
        reporter.report("scene.fog_start", "fog_start and fog_end must be finite");
    }
    if (values.fog_start < 0.0f || values.fog_end < 0.0f) {
        reporter.report("scene.fog_start", "fog_start and fog_end must be non-negative");
    }
    // Order matters only while fog is on: 10 to 50 passes, and 10 to 10 is reported because equal
    // distances fail as well. With NaN the comparison is false, but the finite rule above has
    // already reported it.
    if (values.fog_enabled && values.fog_start >= values.fog_end) {
        reporter.report("scene.fog_end", "fog_end must be greater than fog_start when fog is enabled");
    }
    // Source and render mode are compared exactly and even when the sky is disabled, unlike the
    // sky textures, which are looked at only for an enabled sky.
    const std::string& source = values.sky_source;
    if (source != "procedural" && source != "equirectangular" && source != "cubemap") {
        reporter.report("scene.sky_source", fmt::format("sky_source '{}' is unsupported", source));
    }
    const std::string& mode = values.sky_render_mode;
    if (mode != "procedural_live" && mode != "procedural_cached") {
        reporter.report("scene.sky_render_mode", fmt::format("sky_render_mode '{}' is unsupported", mode));
    }
    for (const range_row& row : k_sky_ranges) {
        check_float_range(reporter, values.*row.field, row.minimum, row.maximum, row.channel, row.name);
    }
    if (values.sky_style_mode < 0 || values.sky_style_mode > 5) {
        reporter.report("scene.sky_style_mode", "sky_style_mode must be within 0..5");
    }
}

void check_sky_textures(std::vector<issue>& issues, const std::string& prefix, const project& document,
                        const scene_settings& values, const issue_location& base) {
    // With the sky off, ids left in the settings are not looked up and give no issue.
    if (!values.sky_enabled) return;
    // A procedural source needs no texture and matches neither branch. An unsupported source does
    // the same here, and check_scene_settings_values is where it gets its message.
    if (values.sky_source == "equirectangular") {
        constexpr const char* channel = "scene.sky_texture_id";
        if (values.sky_texture_id.empty()) {
            add_issue(issues, fmt::format("{} requires a sky_texture_id for equirectangular source", prefix),
                      location_with_channel(base, channel));
        } else if (document.resources.find_texture(values.sky_texture_id) == nullptr) {
            add_issue(issues, fmt::format("{} references missing sky texture '{}'", prefix, values.sky_texture_id),
                      location_with_channel(base, channel));
        }
    } else if (values.sky_source == "cubemap") {
        check_cubemap_faces(issues, prefix, document, values, base);
    }
}

void check_scene_settings(const scene_record& scene, const project& document, std::vector<issue>& issues) {
    const std::string prefix = fmt::format("Scene '{}' settings", scene_display_name(scene));
    const issue_location base = issue_location(scene);
    check_scene_settings_values(scene.settings, prefix, base, issues);
    check_sky_textures(issues, prefix, document, scene.settings, base);
    for (const scene_settings_keyframe& keyframe : scene.settings_keyframes) {
        // Each keyframe gets its own copy of the location. The message prefix stays that of the
        // scene, so the time in the location is what tells a keyframe's issue from one about the
        // base settings.
        issue_location at_time = base;
        at_time.time = keyframe.time;
        at_time.has_time = true;
        check_sky_textures(issues, prefix, document, keyframe.values, at_time);
    }
}

void check_settings_keyframe_values(const scene_record& scene, const scene_settings_keyframe& keyframe,
                                    std::vector<issue>& issues) {
    // The time becomes part of both the message and the location, so a keyframe without a finite
    // time is left out and its values get no message from here.
    if (!finite(keyframe.time)) return;
    const std::string prefix = fmt::format("Scene '{}' settings keyframe {:.3f}s", scene.name, keyframe.time);
    const issue_location base =
        issue_location(scene, "scene_settings", "scene_settings", "Scene Settings", keyframe.time);
    check_scene_settings_values(keyframe.values, prefix, base, issues);
}

// Builds the location anew for each report, since the channel differs from one level to the next.
// A track without a name is shown by its id. A level failing at 1.5 seconds reads "keyframe
// 1.500s:" followed by the detail.
void postprocess_keyframe_reporter::report(std::string channel, std::string_view detail) const {
    issue_location location =
        issue_location(*scene, "postprocess", track->id, track->name.empty() ? track->id : track->name, time);
    location.channel = std::move(channel);
    add_issue(*issues, fmt::format("{} keyframe {:.3f}s: {}", *prefix, time, detail), std::move(location));
}

namespace {

// For a row that is not bounded `maximum` is ignored, so the 0 stored there rejects nothing. The
// limits appear again in the wording of `detail`, so the two have to be changed together.
struct level_row {
    float postprocess_keyframe::*field;
    const char* name;
    bool bounded;  // else only non-negative
    float minimum;
    float maximum;
    const char* detail;
};

// Table order is report order: the wave level follows the VHS glitch.
constexpr level_row k_levels[] = {
    {&postprocess_keyframe::fake_phong_intensity, "fake_phong_intensity", false, 0.0f, 0.0f,
     "fake_phong_intensity must be finite and non-negative"},
    {&postprocess_keyframe::bloom_intensity, "bloom_intensity", false, 0.0f, 0.0f,
     "bloom_intensity must be finite and non-negative"},
    {&postprocess_keyframe::blur_level, "blur_level", false, 0.0f, 0.0f, "blur_level must be finite and non-negative"},
    {&postprocess_keyframe::zoom_blur_level, "zoom_blur_level", false, 0.0f, 0.0f,
     "zoom_blur_level must be finite and non-negative"},
    {&postprocess_keyframe::twirl_level, "twirl_level", true, -1.0f, 1.0f,
     "twirl_level must be finite and within -1..1"},
    {&postprocess_keyframe::image_displacement_level, "image_displacement_level", true, 0.0f, 1.0f,
     "image_displacement_level must be finite and within 0..1"},
    {&postprocess_keyframe::vhs_glitch_level, "vhs_glitch_level", true, 0.0f, 1.0f,
     "vhs_glitch_level must be finite and within 0..1"},
    {&postprocess_keyframe::wave_level, "wave_level", true, -1.0f, 1.0f, "wave_level must be finite and within -1..1"},
    {&postprocess_keyframe::fade_level, "fade_level", true, 0.0f, 1.0f, "fade_level must be finite and within 0..1"},
};

}  // namespace

void check_postprocess_keyframe(const postprocess_keyframe& levels, const scene_record& scene,
                                const postprocess_track& track, const std::string& prefix, double time,
                                std::vector<issue>& issues) {
    // The time is the one the caller passes, not one read from `levels`. The reporter keeps
    // pointers to the arguments and is used only within this call.
    const postprocess_keyframe_reporter reporter{&issues, &prefix, time, &scene, &track};
    for (const level_row& row : k_levels) {
        const float value = levels.*row.field;
        // The finite test catches NaN, which passes both comparisons, and plus infinity in rows
        // without an upper bound. A bloom_intensity of 7 passes, a vhs_glitch_level of 1.2 fails
        // its maximum, and a twirl_level of -1.5 fails its minimum.
        const bool fails = !finite(value) || value < row.minimum || (row.bounded && value > row.maximum);
        // The field name serves as the channel here, without the "scene." prefix that the settings
        // channels carry.
        if (fails) reporter.report(row.name, row.detail);
    }
}

}  // namespace velmar::gamedev::engine::project_validation
