/*
 * Copies an object's material fields out to a separate value and back in, one field at a time.
 * Both directions cover the same fields, so a material that is read, edited and written back
 * changes only what was edited. A field added to one function has to be added to the other, or it
 * is dropped on the way.
 */
#include "engine/timeline/evaluated_scene_state.h"

namespace velmar::gamedev::engine::playback {

// The result is a copy, so later changes to the object do not reach it.
object_material_values evaluated_object::material() const {
    object_material_values m;
    m.alpha = alpha;
    m.unlit = unlit;
    m.glow_strength = glow_strength;
    m.double_sided = double_sided;
    m.per_pixel_shading = per_pixel_shading;
    m.shader_id = shader_id;
    m.env_texture_id = env_texture_id;
    m.env_mix = env_mix;
    m.bump_texture_id = bump_texture_id;
    m.bump_mix = bump_mix;
    m.bump_strength = bump_strength;
    m.caustics_enabled = caustics_enabled;
    m.caustics_texture_id = caustics_texture_id;
    m.caustics_mix = caustics_mix;
    m.caustics_intensity = caustics_intensity;
    m.caustics_scale = caustics_scale;
    m.caustics_speed = caustics_speed;
    m.caustics_projection = caustics_projection;
    return m;
}

// Overwrites the whole block; id, transform, time and callback stay as they are.
void evaluated_object::set_material(const object_material_values& m) {
    alpha = m.alpha;
    unlit = m.unlit;
    glow_strength = m.glow_strength;
    double_sided = m.double_sided;
    per_pixel_shading = m.per_pixel_shading;
    shader_id = m.shader_id;
    env_texture_id = m.env_texture_id;
    env_mix = m.env_mix;
    bump_texture_id = m.bump_texture_id;
    bump_mix = m.bump_mix;
    bump_strength = m.bump_strength;
    caustics_enabled = m.caustics_enabled;
    caustics_texture_id = m.caustics_texture_id;
    caustics_mix = m.caustics_mix;
    caustics_intensity = m.caustics_intensity;
    caustics_scale = m.caustics_scale;
    caustics_speed = m.caustics_speed;
    caustics_projection = m.caustics_projection;
}

}  // namespace velmar::gamedev::engine::playback
