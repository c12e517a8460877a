#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/pixel_data.h"

namespace velmar::gamedev::engine {

struct scene_record;
namespace assets {
class resource_manager;
}

// One outlined layer's caption: where it goes in the framebuffer and its outline colour.
struct layer_bounds_label {
    std::string text;  // "{name} z={z}", the id when the name is empty
    int x = 0;
    int y = 0;
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
};

// The editor's debugging aid: outlines where each enabled 2D framebuffer layer of the scene lands at
// `time`, laid out in the render size and scaled to the framebuffer (blue below z 0, else yellow).
// The captions are returned for the caller to draw with its interface font.
std::vector<layer_bounds_label> draw_layer_bounds_overlay(core::pixel_data* framebuffer, const scene_record& scene,
                                                          double time, int render_width, int render_height,
                                                          const assets::resource_manager* resources);

}  // namespace velmar::gamedev::engine
