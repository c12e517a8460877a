#pragma once

#include "engine/project/format_enums.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace velmar::gamedev::engine {

namespace modifier_loop {
enum : std::int32_t { none = 0, repeat_forever = 1, repeat_n = 2 };
}
namespace modifier_distorter {
enum : std::int32_t { none = 0, sine = 1, shake = 2, pulse = 3 };
}
namespace effect_blend {
enum : std::int32_t { additive = 0, override_value = 1, multiply = 2 };
}

struct modifier;

// What moves and how: the values a modifier and each of its effects carry.
struct modifier_motion {
    std::int32_t type = modifier_type::sine;
    std::int32_t channel = modifier_channel::position_y;
    float angular_velocity[3] = {0.0f, 0.0f, 0.0f};
    float center[3] = {0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
    float angular_speed = 0.0f;
    float height = 0.0f;
    float amplitude = 0.0f;
    float frequency = 0.0f;
    float phase = 0.0f;
    float bias = 0.0f;
    std::int32_t distorter = modifier_distorter::none;
    float distort_amplitude = 0.0f;
    float distort_frequency = 0.0f;
    float distort_phase = 0.0f;

    friend bool operator==(const modifier_motion&, const modifier_motion&) = default;
};

// One timed, eased variant of its modifier's motion.
struct modifier_effect : modifier_motion {
    std::string id;
    std::string name;
    std::int32_t blend = effect_blend::additive;
    bool enabled = true;
    double local_start = 0.0;
    double duration = 0.0;
    std::int32_t loop = modifier_loop::none;
    std::int32_t repeat_count = 1;
    std::int32_t ease_in = interpolation_mode::smoothstep;
    std::int32_t ease_out = interpolation_mode::smoothstep;
    float ease_in_duration = 0.0f;
    float ease_out_duration = 0.0f;

    modifier_effect() = default;
    // The first effect of a modifier, taking its motion values.
    explicit modifier_effect(const modifier& from);

    friend bool operator==(const modifier_effect&, const modifier_effect&) = default;
};

// Procedural motion laid over a track's or layer's keyframes; its motion mirrors its first effect.
struct modifier : modifier_motion {
    std::string id;
    std::string name;
    std::int32_t loop = modifier_loop::repeat_forever;
    bool enabled = true;
    double start_time = 0.0;
    double duration = 0.0;
    std::int32_t repeat_count = 1;
    std::vector<modifier_effect> effects;

    friend bool operator==(const modifier&, const modifier&) = default;
};

// Repairs blank or repeated ids ("{owner}_modifier_N", "{modifier}_effect_N").
bool normalize_modifier_ids(std::vector<modifier>& modifiers, const std::string& owner_id);
bool normalize_effect_ids(std::vector<modifier_effect>& effects, const std::string& modifier_id);

std::string next_modifier_id(const std::vector<modifier>& modifiers, const std::string& prefix);

}  // namespace velmar::gamedev::engine

namespace velmar::gamedev::engine::project_format {

class tokenizer;

modifier read_modifier(tokenizer& tok);
modifier_effect read_modifier_effect(tokenizer& tok);
// Level of the "modifier {" line: 3 inside a scene's track or layer.
std::ostream& write_modifier(std::ostream& out, const modifier& m, int level = 3);
std::ostream& write_modifier_effect(std::ostream& out, const modifier_effect& e, int level = 4);

}  // namespace velmar::gamedev::engine::project_format
