#pragma once

#include <cstdint>

namespace velmar::gamedev::engine {

// A light at one time: the value block a key holds and what evaluation gives between keys, handed to the
// renderer.
struct light_state {
    std::int32_t type = 0;  // 1 directional, 2 spotlight, anything else point
    float position[3] = {0.0f, 0.0f, 0.0f};
    float direction[3] = {0.0f, -1.0f, 0.0f};
    std::uint32_t color = 0xFFFFFFFFu;  // RGBA8, red in the lowest byte
    float intensity = 1.0f;
    float radius = 5.0f;
    float ambient = 0.1f;
    float shininess = 32.0f;
    float wrap = 0.0f;
    float decay = 2.0f;
    bool casts_shadows = false;
    float inner_angle = 0.5f;  // radians
    float outer_angle = 0.7f;  // radians

    friend bool operator==(const light_state&, const light_state&) = default;
};

}  // namespace velmar::gamedev::engine
