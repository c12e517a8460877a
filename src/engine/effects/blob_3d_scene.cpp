/*
 * Prepares what one frame of 3D blobs needs from the layer's parameters and the time: spheres in
 * view space, blend width, light, path colours and a bound. compute_blobs fills the spheres first,
 * then they are scaled and moved in place, and the bound is measured last because it reads the
 * final radii and fusion. A separate lookup finds the texture id of a slot.
 */
#include "engine/effects/blob_3d_scene.h"

#include <cmath>
#include <variant>

#include "core/channel_byte.h"

namespace velmar::gamedev::engine::playback {

void prepare_blob_3d_scene(const procedural_effect_context& context, blob_3d_scene& scene) {
    const parameter_list& params = context.layer->params;
    compute_blobs(context, scene.blobs);
    const float m = parameter_float(params, "effect_blob_radius", 0.16f) * 2.8f;
    // The list is changed in place, so this must run once per compute_blobs call. With the default
    // radius m is 0.16 * 2.8 = 0.448, and a blob of size 0.82 gets radius 0.367.
    for (blob& b : scene.blobs) {
        b.x = b.x * 1.45f;
        b.y = -b.y * 1.08f;
        b.z = b.z * 0.72f + 3.1f;
        const float radius = m * b.size;
        b.size = radius > 0.04f ? radius : 0.04f;  // NaN takes the floor too
    }
    const float fusion_in = parameter_float(params, "effect_blob_fusion", 0.34f) * m * 1.6f;
    scene.fusion = fusion_in > 0.01f ? fusion_in : 0.01f;
    scene.shininess = parameter_float(params, "effect_blob_shininess", 1.4f);
    scene.ambient = parameter_float(params, "effect_light_ambient", 0.18f);
    scene.diffuse = parameter_float(params, "effect_light_diffuse", 1.05f);
    scene.shadow_strength = parameter_float(params, "effect_shadow_strength", 0.72f);
    scene.environment_mix = parameter_float(params, "effect_environment_mix", 0.45f);
    scene.texture_angle = static_cast<float>(context.time) * parameter_float(params, "effect_texture_rotation", 0.08f);
    scene.light = {parameter_float(params, "effect_light_x", -2.8f), parameter_float(params, "effect_light_y", -3.2f),
                   parameter_float(params, "effect_light_z", -1.0f)};
    const blob_paths paths = read_blob_paths(context);
    for (int n = 0; n < 3; ++n) {
        scene.path_colour[n][0] = static_cast<float>(core::channel_byte(paths.path[n].r));
        scene.path_colour[n][1] = static_cast<float>(core::channel_byte(paths.path[n].g));
        scene.path_colour[n][2] = static_cast<float>(core::channel_byte(paths.path[n].b));
    }

    scene.bound = {};
    scene.bound.centre = {0.0f, 0.0f, 3.1f};
    scene.finite = true;
    for (const blob& b : scene.blobs) {
        const float reach = core::length(core::vec3{b.x, b.y, b.z} - scene.bound.centre) + b.size + scene.fusion;
        // A NaN reach fails this comparison and leaves half_extent as it was, so finite has to
        // record it separately.
        if (reach > scene.bound.half_extent) scene.bound.half_extent = reach;
        scene.finite = scene.finite && std::isfinite(reach);
    }
    scene.finite = scene.finite && std::isfinite(scene.bound.half_extent);
}

const std::string* blob_3d_texture_id(const framebuffer_layer& layer, int slot) {
    static const char* const keys[4] = {"effect_path_1_texture_id", "effect_path_2_texture_id",
                                        "effect_path_3_texture_id", "effect_environment_texture_id"};
    if (slot < 0 || slot > 3) return nullptr;
    const parameter* p = find_parameter(layer.params, keys[slot]);
    if (p != nullptr) {
        // A parameter that holds something other than text counts as absent, while an empty text
        // is still returned.
        if (const std::string* id = std::get_if<std::string>(&p->value)) return id;
    }
    return slot == 0 ? &layer.source_asset_id : nullptr;
}

}  // namespace velmar::gamedev::engine::playback
