#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/project/validation_issue.h"
#include "engine/project_validation/location_with_channel.h"

namespace velmar::gamedev::engine {
struct object_asset;
struct object_track;
struct project;
struct scene_record;
}  // namespace velmar::gamedev::engine

// An object track's material and its material keyframes: shader, value
// ranges, caustics projection and the textures they name.
namespace velmar::gamedev::engine::project_validation {

// Reports a non-empty texture id that names no project texture.
struct texture_reference_checker {
    const project* document;
    std::vector<issue>* issues;
    const std::string* label;
    const issue_location* base;

    // role: "environment", "bump" or "caustics".
    void check(const std::string& texture_id, const char* role) const;
};

// `asset` is the object asset the track shows, or null; with one, shaders and
// caustics without a texture id of their own fall back to its parameters.
void check_object_track_material(const project& document, const scene_record& scene, const object_track& track,
                                 const object_asset* asset, std::vector<issue>& issues);

}  // namespace velmar::gamedev::engine::project_validation
