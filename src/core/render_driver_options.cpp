/*
 * Translates driver names to kinds and back, falling to software for anything unrecognised in
 * either direction; aliases don't survive a round trip, so "d3d11" comes back as "dx11".
 */
#include "core/render_driver_options.h"

namespace velmar::gamedev::renderer {

render_driver_kind parse_render_driver_kind(const std::string& name) {
    if (name == "auto" || name == "automatic") return automatic;
    if (name == "dx11" || name == "d3d11") return dx11;
    if (name == "metal") return metal;
    return software;
}

const char* render_driver_kind_name(int kind) {
    switch (kind) {
        case automatic: return "auto";
        case dx11: return "dx11";
        case metal: return "metal";
        default: return "software";
    }
}

}  // namespace velmar::gamedev::renderer
