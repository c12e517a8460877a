/*
 * Holds an object track with its material and transform keyframes, and declares the functions that
 * read and write them as project text. A track and its material keyframes inherit the same
 * material fields, so one set of text helpers serves both. The keyframe lists are copy-on-write
 * vectors, while the modifiers are a plain vector.
 */
#pragma once

#include "core/cow_vector.h"
#include "engine/project/format_enums.h"
#include "engine/project/keyframe_identity.h"
#include "engine/project/modifier.h"
#include "engine/project/object_transform.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace velmar::gamedev::engine {

// The material an object track draws with; a material keyframe carries the
// same fields.
struct material_fields {
    std::uint8_t alpha = 255;
    bool unlit = false;
    float glow_strength = 1.0f;
    bool double_sided = false;
    bool per_pixel_shading = false;
    std::string shader_id;  // "", "default", "env_mapped_reflection", "bump"
    std::string env_texture_id;
    float env_mix = 1.0f;
    std::string bump_texture_id;
    float bump_mix = 1.0f;
    float bump_strength = 1.0f;
    // The writer leaves the caustics lines out when all seven fields hold these defaults, and the
    // reader then relies on them, so changing a default here changes what such files mean.
    bool caustics_enabled = false;
    std::string caustics_texture_id;
    float caustics_mix = 1.0f;
    float caustics_intensity = 1.0f;
    float caustics_scale = 1.0f;
    float caustics_speed = 0.0f;
    std::string caustics_projection = "uv";  // "uv", "world_xz", "world_xy"

    // Compares floats exactly, so a record holding a NaN is not even equal to itself.
    friend bool operator==(const material_fields&, const material_fields&) = default;
};

struct material_keyframe : material_fields {
    double time = 0.0;
    bool active = true;
    // Neither read from nor written to the text, so a freshly read key has a default-constructed
    // identity.
    keyframe_identity identity;

    friend bool operator==(const material_keyframe&, const material_keyframe&) = default;
};

struct object_keyframe : object_transform {
    double time = 0.0;
    bool active = true;
    keyframe_identity identity;

    friend bool operator==(const object_keyframe&, const object_keyframe&) = default;
};

// Places one object asset in a scene and animates it.
struct object_track : material_fields {
    std::string id;
    std::string name;
    std::string mesh_asset_id;
    std::int32_t interpolation = interpolation_mode::linear;
    // Both keyframe lists keep file order when read: keys are appended, without sorting by time or
    // dropping repeated times.
    core::cow_vector<material_keyframe> material_keyframes;
    core::cow_vector<object_keyframe> keyframes;
    std::vector<modifier> modifiers;

    friend bool operator==(const object_track&, const object_track&) = default;
};

}  // namespace velmar::gamedev::engine

namespace velmar::gamedev::engine::project_format {

class tokenizer;

object_track read_object_track(tokenizer& tok);
material_keyframe read_material_keyframe(tokenizer& tok);
object_keyframe read_object_keyframe(tokenizer& tok);
std::ostream& write_object_track(std::ostream& out, const object_track& track, int level = 2);
// One keyframe block, as its track writes it (level 3 inside a scene).
std::ostream& write_keyframe(std::ostream& out, const material_keyframe& key, int level);
std::ostream& write_keyframe(std::ostream& out, const object_keyframe& key, int level);

}  // namespace velmar::gamedev::engine::project_format
