/*
 * Describes the camera and light tracks of a scene and declares their text readers and writers. A
 * track carries its id, name and interpolation mode along with a list of keyframes and a list of
 * modifiers. Readers build a value from a tokenizer; writers take a value and an indentation level
 * and return the stream.
 */
#pragma once

#include "core/cow_vector.h"
#include "engine/project/format_enums.h"
#include "engine/project/keyframe_identity.h"
#include "engine/project/light_state.h"
#include "engine/project/modifier.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace velmar::gamedev::engine {

struct camera_keyframe {
    double time = 0.0;
    float position[3] = {0.0f, 0.0f, 0.0f};
    float target[3] = {0.0f, 0.0f, 0.0f};
    float yaw = 0.0f;    // radians
    float pitch = 0.0f;  // radians
    float roll = 0.0f;   // radians
    float fov = 60.0f;   // degrees
    float near_z = 0.1f;
    bool active = true;
    // The text form has no entry for this, so a keyframe read from a file has the identity its
    // default construction gives it.
    keyframe_identity identity;

    // Floats are compared by value, so a keyframe holding a NaN is not equal even to itself.
    friend bool operator==(const camera_keyframe&, const camera_keyframe&) = default;
};

struct camera_track {
    std::string id;
    std::string name;
    std::int32_t interpolation = interpolation_mode::linear;
    // Read through get() and changed through write(), so that copies can go on sharing one list
    // until it is edited.
    core::cow_vector<camera_keyframe> keyframes;  // file order
    std::vector<modifier> modifiers;

    friend bool operator==(const camera_track&, const camera_track&) = default;
};

namespace light_type {
// These numbers live in memory only; the text form stores the names.
enum : std::int32_t { point = 0, directional = 1, spotlight = 2 };
}

struct light_keyframe : light_state {
    double time = 0.0;
    bool active = true;
    keyframe_identity identity;

    friend bool operator==(const light_keyframe&, const light_keyframe&) = default;
};

struct light_track {
    std::string id;
    std::string name;
    std::int32_t interpolation = interpolation_mode::linear;
    core::cow_vector<light_keyframe> keyframes;
    std::vector<modifier> modifiers;

    friend bool operator==(const light_track&, const light_track&) = default;
};

}  // namespace velmar::gamedev::engine

namespace velmar::gamedev::engine::project_format {

// A forward declaration is enough, as the readers take the tokenizer by reference.
class tokenizer;

camera_track read_camera_track(tokenizer& tok);
camera_keyframe read_camera_keyframe(tokenizer& tok);
light_track read_light_track(tokenizer& tok);
light_keyframe read_light_keyframe(tokenizer& tok);

// Level of the block's first line: 2 inside a scene.
std::ostream& write_camera_track(std::ostream& out, const camera_track& track, int level = 2);
std::ostream& write_light_track(std::ostream& out, const light_track& track, int level = 2);
// One keyframe block, as its track writes it (level 3 inside a scene).
std::ostream& write_keyframe(std::ostream& out, const camera_keyframe& key, int level);
std::ostream& write_keyframe(std::ostream& out, const light_keyframe& key, int level);

}  // namespace velmar::gamedev::engine::project_format
