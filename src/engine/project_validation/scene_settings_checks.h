#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/project/postprocess_track.h"
#include "engine/project/scene_settings.h"
#include "engine/project/scene_settings_keyframe.h"
#include "engine/project/validation_issue.h"
#include "engine/project_validation/issue_reporter.h"

namespace velmar::gamedev::engine {
struct project;
struct scene_record;
}  // namespace velmar::gamedev::engine

// Render settings, sky and post-processing levels of a scene.
namespace velmar::gamedev::engine::project_validation {

// "{field} must be finite and within {min}..{max}" on the channel when the value
// is not finite or outside the inclusive range; the bounds print in their
// shortest form (0.25, 10000).
void check_float_range(const issue_reporter& reporter, float value, float minimum, float maximum, const char* channel,
                       const char* field);

// The value rows of one settings block, every row checked: shading, shadows,
// fog, sky source and mode, sky ranges and style.
void check_scene_settings_values(const scene_settings& values, const std::string& prefix, const issue_location& base,
                                 std::vector<issue>& issues);

// The textures an enabled equirectangular or cubemap sky needs, and the
// cubemap faces' sizes.
void check_sky_textures(std::vector<issue>& issues, const std::string& prefix, const project& document,
                        const scene_settings& values, const issue_location& base);

// The scene's own settings (values and sky textures), then the sky textures of
// every settings keyframe, located at its time.
void check_scene_settings(const scene_record& scene, const project& document, std::vector<issue>& issues);

// The values of one settings keyframe; a keyframe whose time is not finite is
// left to the keyframe-time check.
void check_settings_keyframe_values(const scene_record& scene, const scene_settings_keyframe& keyframe,
                                    std::vector<issue>& issues);

// Reports "{prefix} keyframe {t:.3f}s: {detail}" at one postprocess keyframe.
struct postprocess_keyframe_reporter {
    std::vector<issue>* issues;
    const std::string* prefix;
    double time;
    const scene_record* scene;
    const postprocess_track* track;

    void report(std::string channel, std::string_view detail) const;
};

// The nine post-processing levels of one keyframe.
void check_postprocess_keyframe(const postprocess_keyframe& levels, const scene_record& scene,
                                const postprocess_track& track, const std::string& prefix, double time,
                                std::vector<issue>& issues);

}  // namespace velmar::gamedev::engine::project_validation
