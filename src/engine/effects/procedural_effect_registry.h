#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/effects/procedural_effect.h"

namespace velmar::gamedev::engine::playback {

using procedural_effect_list = std::vector<procedural_effect_definition>;

// The built-in effects in their fixed order, built on first use (thread-safe)
// and read-only afterwards.
const procedural_effect_list& procedural_effect_registry();

// Exact id first, then the id with the "effect." prefix toggled; null when
// neither is registered. Case-sensitive.
const procedural_effect_definition* find_procedural_effect(const procedural_effect_list& registry, std::string_view id);

// Appends a definition unless its id is empty, its renderer null, or the id
// (either prefix form) is taken; false when rejected.
bool add_procedural_effect(procedural_effect_list& registry, procedural_effect_definition definition);

// Calls the definition functions in the registry's fixed order.
procedural_effect_list build_procedural_effect_registry();

// Definition functions of the effect families (one source file each).
procedural_effect_definition make_twirl_effect_definition();
procedural_effect_definition make_tunnel_effect_definition();
procedural_effect_definition make_caustics_effect_definition();
procedural_effect_definition make_plasma_effect_definition();
procedural_effect_definition make_flare_particles_effect_definition();
procedural_effect_definition make_rings_effect_definition();
procedural_effect_definition make_cube_particles_effect_definition();
procedural_effect_definition make_wired_cube_particles_effect_definition();
procedural_effect_definition make_model_particles_effect_definition();
procedural_effect_definition make_checker_scroll_effect_definition();
procedural_effect_definition make_textured_sphere_effect_definition();
// Blob effects: "effect.blobs_2d" then "effect.blobs_3d".
std::vector<procedural_effect_parameter> make_blob_parameters(bool three_d);
std::vector<procedural_effect_definition> make_blob_effect_definitions();

// The seven celestial effects in kind order 0..6; each starts with the common
// parameters and appends its own.
std::vector<procedural_effect_parameter> make_celestial_common_parameters();
procedural_effect_definition make_celestial_effect_definition(std::int32_t kind, std::string id, std::string name,
                                                              std::string description,
                                                              std::vector<procedural_effect_parameter> own);
std::vector<procedural_effect_definition> make_celestial_effect_definitions();

// "effect.glitch_vhs" then "effect.glitch_breakup", each with its own copy of
// the common parameters.
std::vector<procedural_effect_parameter> make_image_glitch_common_parameters();
std::vector<procedural_effect_definition> make_image_glitch_effect_definitions();

}  // namespace velmar::gamedev::engine::playback
