#pragma once

#include <array>
#include <string>

#include "core/render_driver_options.h"

namespace velmar::gamedev::renderer {

// Platforms as the selection knows them; Linux plays the part of platform 1.
inline constexpr int render_platform_windows = 1;
inline constexpr int render_platform_macos = 2;
inline constexpr int current_render_platform = render_platform_windows;

// Which of the software, GPU (kind 2) and Metal drivers this build can create. The GPU
// driver does not exist yet here, so only the software driver is available.
std::array<bool, 3> available_render_drivers();

// The outcome of picking a driver from the configured options.
struct render_driver_selection {
    int requested = 0;  // the kind asked for, automatic resolved
    int chosen = 0;     // the kind to use
    bool ok = false;
    bool fallback = false;  // the software driver replaces the requested one
    std::string message;
};

// Resolves automatic per platform, then takes the requested kind when available, else falls
// back to software unless the options demand the requested one (or software is missing too).
render_driver_selection select_render_driver(const render_driver_options& options, int platform,
                                             const std::array<bool, 3>& available);

}  // namespace velmar::gamedev::renderer
