#pragma once

#include "engine/project/object_track.h"
#include "engine/project/parameter.h"
#include "engine/timeline/evaluated_scene_state.h"

#include <string>

namespace velmar::gamedev::engine::assets {
class resource_manager;
}

namespace velmar::gamedev::engine::playback {

object_material_values material_from_keyframe(const material_keyframe& key);
object_material_values material_of_track(const object_track& track);

// Floats blend, alpha rounds to a byte; bools and strings stay a's.
object_material_values lerp_object_material(const object_material_values& a, const object_material_values& b,
                                            double f);

// Active material keys, always linear; the track's own block without any.
object_material_values sample_object_material(const object_track& track, double t);
// The same assigned over `out`, whose strings keep their storage.
void sample_object_material(const object_track& track, double t, object_material_values& out);

// A material clip's blend into an object; only a replace clip of weight
// >= 0.5 takes the shader, texture ids and switches.
void apply_material_blend(evaluated_object& target, const object_material_values& m, float weight, int blend_mode);

// Empty texture ids filled from the mesh asset's "env_texture", "bump_texture",
// "caustics_texture" or "texture" parameters.
void apply_texture_fallbacks(evaluated_object& object, const parameter_list& asset_params);

// Each binding the object's material asks for, counted and, when its texture
// is not in the resource manager, described. A null manager checks nothing.
void check_material_bindings(evaluated_scene_state& state, const evaluated_object& object,
                             assets::resource_manager* resources);

namespace material_binding_slot {
enum : int { environment = 0, bump = 1, caustics = 2 };
}

void resolve_material_binding(evaluated_scene_state& state, const evaluated_object& object,
                              assets::resource_manager* resources, int slot, const std::string& binding,
                              const std::string& texture_id);

}  // namespace velmar::gamedev::engine::playback
