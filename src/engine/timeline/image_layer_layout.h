#pragma once

#include "engine/project/framebuffer_layer.h"

namespace velmar::gamedev::engine::playback {

// Where an image layer's picture lands in the target and which target pixels
// it may touch: clip_x0 <= x < clip_x1, clip_y0 <= y < clip_y1.
struct image_layer_layout {
    int clip_x0 = 0;
    int clip_y0 = 0;
    int clip_x1 = 0;
    int clip_y1 = 0;
    float left = 0.0f;
    float top = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float center_x = 0.0f;
    float center_y = 0.0f;
    bool loop = false;     // the image repeats over the whole target
    bool rotated = false;  // the layer's rotation is not zero
    bool has_area = false;

    friend bool operator==(const image_layer_layout&, const image_layer_layout&) = default;
};

// Layout of an evaluated layer by its "fit" ("original" by default, "stretch",
// "fill", "fit", "tile"), base size ratios, position and scale about the
// centre. Any size below 1 gives an all-zero layout.
image_layer_layout compute_image_layer_layout(int target_width, int target_height, int image_width, int image_height,
                                              const framebuffer_layer& layer);

}  // namespace velmar::gamedev::engine::playback
