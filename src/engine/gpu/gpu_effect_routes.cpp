/*
 * Maps an effect id to the GPU pass that draws it and the variant number that pass needs. Lookup
 * is a linear scan over one constexpr table, so nothing is allocated and concurrent calls share no
 * mutable state.
 */
#include "engine/gpu/gpu_effect_routes.h"

#include <array>

namespace velmar::gamedev::runtime {

namespace {

struct route_entry {
    std::string_view id;
    // The kind number has meaning only together with its pass: 1 is breakup for image_glitch but
    // flare_particles for procedural_stack. Celestial kinds go from 3 to 5, so they cannot be
    // derived from a row's position.
    gpu_effect_route route;
};

using k = gpu_effect_route_kind;

// Some families answer to both id forms, the celestial ones only to the prefixed form.
constexpr std::array<route_entry, 21> routes{{
    {"effect.tunnel", {k::tunnel, 0}},
    {"tunnel", {k::tunnel, 0}},
    {"effect.glitch_vhs", {k::image_glitch, 0}},
    {"glitch_vhs", {k::image_glitch, 0}},
    {"effect.glitch_breakup", {k::image_glitch, 1}},
    {"glitch_breakup", {k::image_glitch, 1}},
    {"effect.starfield", {k::celestial, 0}},
    {"effect.meteor_shower", {k::celestial, 1}},
    {"effect.nebula", {k::celestial, 2}},
    {"effect.celestial_glow", {k::celestial, 3}},
    {"effect.star_trails", {k::celestial, 5}},
    {"rings", {k::procedural_stack, 0}},
    {"effect.rings", {k::procedural_stack, 0}},
    {"flare_particles", {k::procedural_stack, 1}},
    {"effect.flare_particles", {k::procedural_stack, 1}},
    {"cube_particles", {k::procedural_stack, 2}},
    {"effect.cube_particles", {k::procedural_stack, 2}},
    {"wired_cube_particles", {k::procedural_stack, 3}},
    {"effect.wired_cube_particles", {k::procedural_stack, 3}},
    {"effect.blobs_3d", {k::procedural_stack, 4}},
    {"blobs_3d", {k::procedural_stack, 4}},
}};

}  // namespace

gpu_effect_route find_gpu_effect_route(std::string_view effect_id) {
    for (const route_entry& entry : routes) {
        if (entry.id == effect_id) return entry.route;
    }
    return {};
}

}  // namespace velmar::gamedev::runtime
