#pragma once

#include <cstdint>
#include <functional>

#include "core/fragment_input.h"

namespace velmar::gamedev::renderer {

// Per-object procedural surface: rewrites the four colour bytes of a fragment.
using fragment_shader =
    std::function<void(const core::fragment_input&, std::uint8_t&, std::uint8_t&, std::uint8_t&, std::uint8_t&)>;

}  // namespace velmar::gamedev::renderer
