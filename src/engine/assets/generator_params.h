#pragma once

#include <string_view>

#include "engine/project/parameter.h"

namespace velmar::gamedev::engine::assets {

struct warp_values {
    float rotate_degrees = 0.0f;
    float twirl_degrees = 0.0f;
    float pinch = 0.0f;
};

struct hsv_values {
    float h;
    float s;
    float v;
};

// "post_pinch_strength", "post_twirl_angle", "post_rotate_angle" (in that order), each default 0.
warp_values read_warp_values(const parameter_list& params);
// "<prefix>_v", "<prefix>_s", "<prefix>_h" (in that order) with the generator's defaults.
hsv_values read_hsv(const parameter_list& params, std::string_view prefix, hsv_values defaults);

// The optional inputs every pattern generator reads first: the warp, then its colours from the last
// letter to the first ("color_c" only when c_defaults is given).
struct generator_inputs {
    warp_values warp;
    hsv_values a;
    hsv_values b;
    hsv_values c;
};
generator_inputs read_generator_inputs(const parameter_list& params, hsv_values a_defaults, hsv_values b_defaults,
                                       const hsv_values* c_defaults = nullptr);

}  // namespace velmar::gamedev::engine::assets
