/*
 * Builds the ordered list of built-in effects and looks effects up by id. The list is filled
 * through add_procedural_effect, which uses the same two-form lookup as callers do, so an id with
 * and without its prefix counts as one effect. Searches are linear and hand out pointers into the
 * list, which stay valid only while it isn't changed.
 */
#include "engine/effects/procedural_effect_registry.h"

#include <string>
#include <utility>

namespace velmar::gamedev::engine::playback {

namespace {

constexpr std::string_view prefix = "effect.";

const procedural_effect_definition* find_exact(const procedural_effect_list& registry, std::string_view id) {
    for (const procedural_effect_definition& d : registry) {
        if (d.id == id) return &d;
    }
    return nullptr;
}

}  // namespace

const procedural_effect_list& procedural_effect_registry() {
    // A function-local static is initialised once even when threads race here, and the returned
    // reference stays good until program exit.
    static const procedural_effect_list registry = build_procedural_effect_registry();
    return registry;
}

const procedural_effect_definition* find_procedural_effect(const procedural_effect_list& registry, std::string_view id) {
    if (const procedural_effect_definition* d = find_exact(registry, id)) return d;
    std::string alternative;
    // Toggles the prefix: "effect.rings" is retried as "rings", and "rings" as "effect.rings". A
    // bare "effect." becomes an empty id, which add_procedural_effect never lets in.
    if (id.size() >= prefix.size() && id.substr(0, prefix.size()) == prefix) {
        alternative = std::string(id.substr(prefix.size()));
    } else {
        alternative = std::string(prefix) + std::string(id);
    }
    return find_exact(registry, alternative);
}

bool add_procedural_effect(procedural_effect_list& registry, procedural_effect_definition definition) {
    if (definition.id.empty() || !definition.renderer) return false;
    if (find_procedural_effect(registry, definition.id) != nullptr) return false;
    // May reallocate the vector, so pointers found in this list earlier must not be used
    // afterwards.
    registry.push_back(std::move(definition));
    return true;
}

// The results of the add calls are not looked at: a rejected definition leaves no gap, and those
// after it move up a place. The numbers beside the calls therefore hold only while the ids stay
// distinct in both forms.
procedural_effect_list build_procedural_effect_registry() {
    procedural_effect_list registry;
    // The 22 places in their fixed order.
    add_procedural_effect(registry, make_caustics_effect_definition());  // 1
    for (procedural_effect_definition& d : make_blob_effect_definitions()) {  // 2, 3
        add_procedural_effect(registry, std::move(d));
    }
    for (procedural_effect_definition& d : make_celestial_effect_definitions()) {  // 4..10
        add_procedural_effect(registry, std::move(d));
    }
    add_procedural_effect(registry, make_twirl_effect_definition());   // 11
    add_procedural_effect(registry, make_tunnel_effect_definition());  // 12
    add_procedural_effect(registry, make_plasma_effect_definition());  // 13
    add_procedural_effect(registry, make_flare_particles_effect_definition());  // 14
    for (procedural_effect_definition& d : make_image_glitch_effect_definitions()) {  // 15, 16
        add_procedural_effect(registry, std::move(d));
    }
    add_procedural_effect(registry, make_rings_effect_definition());  // 17
    add_procedural_effect(registry, make_cube_particles_effect_definition());        // 18
    add_procedural_effect(registry, make_wired_cube_particles_effect_definition());  // 19
    add_procedural_effect(registry, make_model_particles_effect_definition());       // 20
    add_procedural_effect(registry, make_checker_scroll_effect_definition());  // 21
    add_procedural_effect(registry, make_textured_sphere_effect_definition());  // 22
    return registry;
}

}  // namespace velmar::gamedev::engine::playback
