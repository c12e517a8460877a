/*
 * Turns the configured driver options into one driver kind, with a message saying how it was
 * reached. An automatic choice is resolved first, by platform and availability, and the result is
 * then checked against the available drivers. On any other platform value, automatic means
 * software.
 */
#include "renderer/render_driver_selection.h"

#include <fmt/format.h>

namespace velmar::gamedev::renderer {

std::array<bool, 3> available_render_drivers() { return {true, false, false}; }

render_driver_selection select_render_driver(const render_driver_options& options, int platform,
                                             const std::array<bool, 3>& available) {
    int k = options.backend;
    if (k == automatic) {
        k = software;
        if (platform == render_platform_windows) {
            k = options.backend_windows;
            if (k == automatic) k = available[1] ? dx11 : software;
        } else if (platform == render_platform_macos) {
            k = options.backend_macos;
            if (k == automatic) k = available[2] ? metal : software;
        }
    }
    // Kinds start at 1 and the array at 0, hence k - 1; the range tests come first so an unknown
    // kind counts as unavailable instead of indexing outside the array.
    const bool is_available = k >= software && k <= metal && available[static_cast<std::size_t>(k - 1)];
    const char* name = render_driver_kind_name(k);
    render_driver_selection result;
    result.requested = k;
    if (is_available) {
        result.chosen = k;
        result.ok = true;
        result.message = fmt::format("render driver '{}' selected", name);
    } else if (options.fallback == 1 || !available[0]) {
        result.chosen = k;
        result.message = fmt::format("required render driver '{}' is unavailable", name);
    } else {
        result.chosen = software;
        result.ok = true;
        result.fallback = true;
        result.message = fmt::format("render driver '{}' unavailable; using software fallback", name);
    }
    return result;
}

}  // namespace velmar::gamedev::renderer
