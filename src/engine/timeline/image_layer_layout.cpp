/*
 * Turns an evaluated layer's fit, position and scale into a rectangle in target pixels and the
 * range of pixels it may touch. The unscaled size is settled first and fixes the centre; scale
 * then grows or shrinks the rectangle around that centre. Rotation is only flagged, and left, top,
 * width and height describe the unrotated picture.
 */
#include "engine/timeline/image_layer_layout.h"

#include "engine/project/parameter.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <variant>

namespace velmar::gamedev::engine::playback {

namespace {

// A pixel edge from layer values that may be huge or NaN: held far outside
// any target before the conversion (NaN gives 0).
int edge_to_int(float v) {
    if (!(v == v)) return 0;
    // Converting a float outside int's range is undefined in C++, and 1e9 still fits in 32 bits.
    return static_cast<int>(std::clamp(v, -1.0e9f, 1.0e9f));
}

// A number parameter as float; absent or a string gives 0.
float number_parameter(const parameter_list& params, std::string_view name) {
    const parameter* p = find_parameter(params, name);
    if (p == nullptr) return 0.0f;
    if (const auto* i = std::get_if<std::int32_t>(&p->value)) return static_cast<float>(*i);
    if (const auto* f = std::get_if<float>(&p->value)) return *f;
    return 0.0f;
}

bool loop_transform_set(const parameter_list& params) {
    const parameter* p = find_parameter(params, "loop_transform");
    if (p == nullptr) return false;
    if (const auto* i = std::get_if<std::int32_t>(&p->value)) return *i != 0;
    // A float is rounded first, so 0.4 counts as off and 0.5 as on.
    if (const auto* f = std::get_if<float>(&p->value)) return round_half_away_to_int(*f) != 0;
    return false;
}

}  // namespace

image_layer_layout compute_image_layer_layout(int target_width, int target_height, int image_width, int image_height,
                                              const framebuffer_layer& layer) {
    image_layer_layout out;
    if (target_width < 1 || target_height < 1 || image_width < 1 || image_height < 1) return out;

    std::string fit = "original";
    if (const parameter* p = find_parameter(layer.params, "fit")) {
        if (const auto* s = std::get_if<std::string>(&p->value)) fit = *s;
    }
    const float tw = static_cast<float>(target_width);
    const float th = static_cast<float>(target_height);
    const float iw = static_cast<float>(std::max(image_width, 1));
    const float ih = static_cast<float>(std::max(image_height, 1));
    // The sign of the scale is dropped, so a negative scale gives the same rectangle as a positive
    // one.
    const float sx = std::max(std::fabs(layer.scale[0]), 0.001f);
    const float sy = std::max(std::fabs(layer.scale[1]), 0.001f);
    const bool fills = fit == "fill" || fit == "stretch";

    float w = iw;
    float h = ih;
    if (fills) {
        w = tw;
        h = th;
    } else if (fit == "fit") {
        w = tw;
        // Keeps the aspect ratio by width alone: a 200x100 image in an 800x600 target becomes
        // 800x400. A tall image can exceed the target's height.
        h = tw / iw * ih;
    }
    if (fit == "original" || fit == "tile") {
        const float rw = number_parameter(layer.params, "layout_base_width_ratio");
        const float rh = number_parameter(layer.params, "layout_base_height_ratio");
        // Both ratios must be positive to replace the image's pixel size; in an 800 wide target,
        // 0.25 gives a width of 200.
        if (rw > 0.0f && rh > 0.0f) {
            w = tw * rw;
            h = th * rh;
        }
    }
    out.loop = fit == "tile" || loop_transform_set(layer.params);
    // The position is a fraction of the target and places the unscaled top-left corner. With tw =
    // 800, x = 0.1 and w = 200 the centre is 180; a scale of 2 then gives width 400 and left -20.
    out.center_x = tw * layer.position[0] + w / 2.0f;
    out.center_y = th * layer.position[1] + h / 2.0f;
    out.width = std::max(w * sx, 1.0f);
    out.height = std::max(h * sy, 1.0f);
    out.left = out.center_x - out.width / 2.0f;
    out.top = out.center_y - out.height / 2.0f;
    out.rotated = std::fabs(layer.rotation_degrees) > 0.001f;

    // A turned or repeated picture can reach pixels outside the plain rectangle, so the whole
    // target is allowed.
    if (out.rotated || out.loop || fills) {
        out.clip_x1 = target_width;
        out.clip_y1 = target_height;
    } else {
        // Edges are rounded outward to include partly covered pixels: left 10.4 and width 20 give
        // 10 to 31.
        out.clip_x0 = std::max(edge_to_int(std::floor(out.left)), 0);
        out.clip_y0 = std::max(edge_to_int(std::floor(out.top)), 0);
        out.clip_x1 = std::min(edge_to_int(std::ceil(out.left + out.width)), target_width);
        out.clip_y1 = std::min(edge_to_int(std::ceil(out.top + out.height)), target_height);
    }
    // A picture wholly off the target ends up with crossed or equal edges and so has no area.
    out.has_area = out.clip_x0 < out.clip_x1 && out.clip_y0 < out.clip_y1;
    return out;
}

}  // namespace velmar::gamedev::engine::playback
