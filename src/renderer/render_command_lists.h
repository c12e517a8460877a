#pragma once

#include <cstddef>
#include <vector>

#include "renderer/prepared_triangle_work.h"

namespace velmar::gamedev::renderer {

// The frame's queued commands, kept by value so workers can read them by index.
struct render_command_lists {
    std::vector<prepared_triangle_work> opaque;
    std::vector<prepared_triangle_work> blended;
    std::size_t peak_commands = 0;  // largest opaque + blended count seen
    std::size_t growth_count = 0;   // times the summed capacity grew

    std::size_t capacity() const { return opaque.capacity() + blended.capacity(); }
    std::size_t size() const { return opaque.size() + blended.size(); }
};

}  // namespace velmar::gamedev::renderer
