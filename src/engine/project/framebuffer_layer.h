#pragma once

#include "core/cow_vector.h"
#include "engine/project/format_enums.h"
#include "engine/project/keyframe_identity.h"
#include "engine/project/modifier.h"
#include "engine/project/parameter.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace velmar::gamedev::engine {

namespace framebuffer_layer_source_type {
enum : std::int32_t { scene_3d = 0, image = 1, procedural_effect = 2 };
}

// The animatable values of a layer; one layer keyframe holds a full copy.
struct framebuffer_layer_state {
    bool enabled = true;
    bool postprocess_enabled = true;
    std::int32_t z_order = 0;
    std::int32_t blend_mode = 0;   // blend method mode 0..27
    std::int32_t filter_mode = 1;  // 0 nearest, 1 bilinear
    float opacity = 1.0f;
    float position[2] = {0.0f, 0.0f};
    float scale[2] = {1.0f, 1.0f};
    float rotation_degrees = 0.0f;
    float anchor[2] = {0.5f, 0.5f};
    parameter_list params;

    friend bool operator==(const framebuffer_layer_state&, const framebuffer_layer_state&) = default;
};

struct framebuffer_layer_keyframe {
    double time = 0.0;
    framebuffer_layer_state state;
    bool active = true;
    keyframe_identity identity;

    friend bool operator==(const framebuffer_layer_keyframe&, const framebuffer_layer_keyframe&) = default;
};

// A 2D layer of a scene's frame: the 3D image, an image or an effect.
struct framebuffer_layer : framebuffer_layer_state {
    std::string id;
    std::string name;
    std::int32_t source_type = framebuffer_layer_source_type::image;
    std::string source_asset_id;
    std::string effect_id;
    std::int32_t interpolation = interpolation_mode::linear;
    core::cow_vector<framebuffer_layer_keyframe> keyframes;
    std::vector<modifier> modifiers;

    // After the base transform changed from old_base to this layer's values,
    // moves every keyframe by the same change so the animation follows the
    // base: position, rotation and anchor shift by the difference, scale is
    // multiplied by the ratio (shifted instead when the old scale is ~0).
    void rebase_keyframes(const framebuffer_layer_state& old_base);

    friend bool operator==(const framebuffer_layer&, const framebuffer_layer&) = default;
};

}  // namespace velmar::gamedev::engine

namespace velmar::gamedev::engine::project_format {

class tokenizer;

framebuffer_layer read_framebuffer_layer(tokenizer& tok);
framebuffer_layer_keyframe read_framebuffer_layer_keyframe(tokenizer& tok);
std::ostream& write_framebuffer_layer(std::ostream& out, const framebuffer_layer& layer, int level = 2);
// One keyframe block, as its layer writes it (level 3 inside a scene).
std::ostream& write_keyframe(std::ostream& out, const framebuffer_layer_keyframe& key, int level);

}  // namespace velmar::gamedev::engine::project_format
