#pragma once

#include <cstdint>

#include "core/pixel_data.h"
#include "engine/project/parameter.h"

namespace velmar::gamedev::engine::assets {

// The post chain of a built texture: warp, box blur, bloom, bump lighting, each driven by the
// texture's post_ parameters. Generated textures pass false: their generators already rotate and twirl.
void apply_post_warp(core::pixel_data* image, const parameter_list& params, bool include_rotation_and_twirl);

// Pinch, twirl, rotation and wave; mode 0 free wave, 2 mirrored sampling, anything else tile-safe.
void warp_image(core::pixel_data* image, float rotate_degrees, float twirl_degrees, float wave, float pinch, int mode);
void box_blur_image(core::pixel_data* image, float strength);
void bloom_image(core::pixel_data* image, float strength);
void bump_light_image(core::pixel_data* image, float strength, float light_x, float light_y);

// Packed pixel (R in the low byte) at (x mod width, y mod height); opaque black for an empty image.
std::uint32_t sample_wrapped(const core::pixel_data* image, int x, int y);
// Reflects i into 0..n-1 (0 when n < 1).
int mirror_index(int i, int n);

}  // namespace velmar::gamedev::engine::assets
