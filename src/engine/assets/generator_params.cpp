/*
 * Reads the inputs that pattern generators share from a parameter list, using the caller's
 * defaults, one assignment per lookup so that the reads run in a fixed order that differs from the
 * order of the struct fields.
 */
#include "engine/assets/generator_params.h"

#include <string>

namespace velmar::gamedev::engine::assets {

warp_values read_warp_values(const parameter_list& params) {
    warp_values w;
    w.pinch = parameter_float(params, "post_pinch_strength", 0.0f);
    w.twirl_degrees = parameter_float(params, "post_twirl_angle", 0.0f);
    w.rotate_degrees = parameter_float(params, "post_rotate_angle", 0.0f);
    return w;
}

hsv_values read_hsv(const parameter_list& params, std::string_view prefix, hsv_values defaults) {
    // Copied to a string because a string_view cannot be joined with a suffix using +.
    const std::string base(prefix);
    hsv_values out;
    out.v = parameter_float(params, base + "_v", defaults.v);
    out.s = parameter_float(params, base + "_s", defaults.s);
    out.h = parameter_float(params, base + "_h", defaults.h);
    return out;
}

generator_inputs read_generator_inputs(const parameter_list& params, hsv_values a_defaults, hsv_values b_defaults,
                                       const hsv_values* c_defaults) {
    generator_inputs in;
    in.warp = read_warp_values(params);
    // With null c_defaults no "color_c" lookup is made, and c stays zero even if the list holds
    // such values.
    in.c = c_defaults != nullptr ? read_hsv(params, "color_c", *c_defaults) : hsv_values{0.0f, 0.0f, 0.0f};
    in.b = read_hsv(params, "color_b", b_defaults);
    in.a = read_hsv(params, "color_a", a_defaults);
    return in;
}

}  // namespace velmar::gamedev::engine::assets
