#pragma once

#include <cstdint>
#include <string_view>

namespace velmar::gamedev::runtime {

// Which GPU pass draws an effect id.
enum class gpu_effect_route_kind : std::int32_t { none, tunnel, image_glitch, celestial, procedural_stack };

struct gpu_effect_route {
    gpu_effect_route_kind route = gpu_effect_route_kind::none;
    // image glitch: 0 VHS, 1 breakup; celestial: its kind; procedural stack: its kind.
    std::int32_t kind = 0;
};

// The 21 effect ids the GPU draws, compared exactly (case-sensitive); every other id,
// the empty one included, has route none.
gpu_effect_route find_gpu_effect_route(std::string_view effect_id);

}  // namespace velmar::gamedev::runtime
