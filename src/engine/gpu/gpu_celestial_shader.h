#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/effects/procedural_effect.h"
#include "engine/project/scene_settings.h"
#include "renderer/camera.h"

namespace velmar::gamedev::runtime {

// Kinds of the celestial pass: the five effects, the live sky, the sky panorama and the view
// of the cached panorama.
enum celestial_kind : std::int32_t {
    celestial_starfield = 0,
    celestial_meteor_shower = 1,
    celestial_nebula = 2,
    celestial_glow = 3,
    celestial_sky_live = 4,
    celestial_star_trails = 5,
    celestial_sky_panorama = 6,
    celestial_sky_cached_view = 7,
};

constexpr int celestial_panorama_width = 4096;
constexpr int celestial_panorama_height = 2048;

// The celestial pass's std140 block: thirteen groups of four floats.
struct celestial_constants {
    float rows[13][4];
};
static_assert(sizeof(celestial_constants) == 208, "the celestial block is 208 bytes");

constexpr std::size_t gpu_celestial_constants_size = sizeof(celestial_constants);

// The GLSL of the celestial pass (built once; the sky's fixed sun, moon and galaxy values are
// written in as the CPU computes them).
const char* gpu_celestial_pixel_source();
// The same source with the kind fixed to the panorama. A software rasteriser steps through
// every branch of the general pass; this one holds only the panorama's code.
const char* gpu_celestial_panorama_pixel_source();

// Constants of an effect kind for the context's target size, read from the layer's parameters
// as the CPU effect reads them.
void fill_celestial_effect_constants(celestial_constants& constants,
                                     const engine::playback::procedural_effect_context& context, std::int32_t kind);

// Constants of a sky kind (live, panorama or cached view) drawn at width x height.
void fill_celestial_sky_constants(celestial_constants& constants, const renderer::camera& camera,
                                  const engine::scene_settings& settings, double time, int width, int height,
                                  std::int32_t kind);

}  // namespace velmar::gamedev::runtime
