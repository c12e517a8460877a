#pragma once

#include <string>

namespace velmar::gamedev::renderer {

// Graphics driver kinds, stored as plain ints.
enum render_driver_kind : int {
    automatic = 0,
    software = 1,
    dx11 = 2,  // the GPU driver
    metal = 3,
};

// What driver selection takes; held by the project settings and the runner
// configuration.
struct render_driver_options {
    int backend = software;
    int backend_windows = automatic;  // used when backend is automatic
    int backend_macos = automatic;    // used when backend is automatic
    int fallback = 0;                 // 0 = fall back to software, 1 = fail

    bool operator==(const render_driver_options&) const = default;
};

// Exact and case-sensitive: "auto"/"automatic", "dx11"/"d3d11", "metal";
// every other text is software.
render_driver_kind parse_render_driver_kind(const std::string& name);
// "auto", "dx11", "metal", otherwise "software".
const char* render_driver_kind_name(int kind);

}  // namespace velmar::gamedev::renderer
