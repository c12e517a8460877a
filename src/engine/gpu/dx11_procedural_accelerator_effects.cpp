/*
 * Turns an effect id into a GPU draw and renders the tunnel and image glitch effects. The route
 * lookup picks the renderer and a kind number, and each renderer prepares its pass, the shared
 * effect target and its textures before it fills constants and draws. The picture stays in
 * effect_target_, where the layer batch picks it up as the layer's source. A false return means
 * nothing usable was drawn. Because the target and texture cache are shared, callers hold the
 * accelerator's mutex throughout.
 */
#include <array>
#include <string>

#include "engine/assets/resource_manager.h"

#include "engine/gpu/dx11_procedural_accelerator.h"
#include "engine/gpu/gpu_effect_routes.h"
#include "engine/gpu/gpu_image_glitch_shader.h"
#include "engine/gpu/gpu_tunnel_shader.h"

namespace velmar::gamedev::runtime {

// Expects the mutex to be held already. The target is checked here once for all routes, which is
// why the tunnel and glitch renderers read its width and height without a test of their own.
bool dx11_procedural_accelerator::render_effect_unlocked(const std::string& effect_id,
                                                         const engine::playback::procedural_effect_context& context) {
    const gpu_effect_route route = find_gpu_effect_route(effect_id);
    if (route.route == gpu_effect_route_kind::none) return false;
    if (context.target == nullptr || context.target->width < 1 || context.target->height < 1) return false;
    switch (route.route) {
        case gpu_effect_route_kind::tunnel: return render_tunnel_effect(context);
        // Both glitches share one renderer: route kind 1 selects the breakup variant and any other
        // kind the plain one.
        case gpu_effect_route_kind::image_glitch: return render_image_glitch_effect(context, route.kind == 1);
        case gpu_effect_route_kind::celestial: return render_celestial_effect(context, route.kind);
        case gpu_effect_route_kind::procedural_stack: return render_procedural_stack_effect(context, route.kind);
        case gpu_effect_route_kind::none: break;
    }
    return false;
}

bool dx11_procedural_accelerator::render_tunnel_effect(const engine::playback::procedural_effect_context& context) {
    if (!ensure_pass(tunnel_pass_, sources_.tunnel, gpu_tunnel_constants_size, false, false, nullptr)) return false;
    const int width = context.target->width;
    const int height = context.target->height;
    if (!ensure_effect_target(width, height)) return false;
    // The tunnel cannot be drawn without its texture, so a failed look-up gives up before the
    // target is cleared.
    const cached_gpu_texture* texture = cached_texture(context.effect_texture_id(), context);
    if (texture == nullptr) return false;
    const tunnel_constants constants = make_tunnel_constants(context, width, height);
    effect_target_.clear(0.0f, 0.0f, 0.0f, 0.0f);
    return tunnel_pass_.draw(effect_target_.framebuffer, width, height, {texture->texture->texture, 0, 0, 0},
                             &constants, sizeof(constants));
}

bool dx11_procedural_accelerator::render_image_glitch_effect(const engine::playback::procedural_effect_context& context,
                                                             bool breakup) {
    // Tested first because the CPU image look-up below dereferences the resources.
    if (context.resources == nullptr) return false;
    const int width = context.target->width;
    const int height = context.target->height;
    if (!ensure_effect_target(width, height)) return false;
    // Without a layer the filter falls back to nearest.
    const bool linear = context.layer != nullptr && context.layer->filter_mode == 1;
    // The filter is fixed when a pass is set up, so each filter has its own pass and switching
    // between layers needs no rebuild.
    dx11_fullscreen_pass& pass = linear ? glitch_linear_pass_ : glitch_nearest_pass_;
    if (!ensure_pass(pass, sources_.image_glitch, gpu_image_glitch_constants_size, linear, false,
                     "[dx11] image glitch shader initialization failed: %s\n")) {
        return false;
    }
    // The CPU images give the fitted rectangle; their GPU copies must be of the same size
    // (another thread may store a new image between the two look-ups).
    const std::string texture_id = context.effect_texture_id();
    const engine::assets::texture_with_revision image = context.resources->find_texture_with_revision(texture_id);
    const cached_gpu_texture* texture = cached_texture(texture_id, context);
    // If a 256 x 256 image is replaced by a 512 x 512 one between the look-ups, the rectangle
    // fitted to one would be applied to the other, so the effect fails for this call instead.
    if (texture == nullptr || !image.texture || image.texture->width != texture->texture->width ||
        image.texture->height != texture->texture->height) {
        return false;
    }
    // Gives the parameter look-up something to search when there is no layer; it then returns its
    // default, an empty id, and no alpha source is used.
    static const engine::parameter_list no_parameters;
    const std::string alpha_id = engine::parameter_string(
        context.layer != nullptr ? context.layer->params : no_parameters, "alpha_source_texture_id", std::string());
    engine::assets::texture_with_revision alpha_image;
    const cached_gpu_texture* alpha = nullptr;
    if (!alpha_id.empty()) {
        alpha_image = context.resources->find_texture_with_revision(alpha_id);
        alpha = cached_texture(alpha_id, context);
        // A missing alpha source just leaves its slot unbound, as on the CPU.
        if (alpha != nullptr && (!alpha_image.texture || alpha_image.texture->width != alpha->texture->width ||
                                 alpha_image.texture->height != alpha->texture->height)) {
            return false;
        }
    }
    // The alpha image is passed only when its GPU copy was found, so the constants and the binding
    // of texture slot 1 agree on whether there is an alpha source.
    const glitch_constants constants =
        make_glitch_constants(context, width, height, image.texture.get(),
                              alpha != nullptr ? alpha_image.texture.get() : nullptr, breakup);
    effect_target_.clear(0.0f, 0.0f, 0.0f, 0.0f);
    return pass.draw(effect_target_.framebuffer, width, height,
                     {texture->texture->texture, alpha != nullptr ? alpha->texture->texture : 0u, 0, 0}, &constants,
                     sizeof(constants));
}

// Draws each pass at 1 x 1 and ignores the results, so a pass that fails here does not stop the
// others.
void dx11_procedural_accelerator::warm_up_effect_passes(dx11_render_texture& target,
                                                        const dx11_render_texture& source) {
    engine::playback::procedural_effect_context neutral;
    const tunnel_constants tunnel = make_tunnel_constants(neutral, 1, 1);
    tunnel_pass_.draw(target.framebuffer, 1, 1, {source.texture, 0, 0, 0}, &tunnel, sizeof(tunnel));
    core::pixel_data one_texel;
    // one_texel only points at these bytes, so the array has to stay in scope until the last
    // constants have been made.
    std::uint8_t black[4] = {0, 0, 0, 255};
    one_texel.width = 1;
    one_texel.height = 1;
    one_texel.pixels = black;
    // Two variants with two filters make four draws, covering each combination the glitch renderer
    // can choose.
    for (const bool breakup : {false, true}) {
        const glitch_constants glitch = make_glitch_constants(neutral, 1, 1, &one_texel, nullptr, breakup);
        for (dx11_fullscreen_pass* pass : {&glitch_linear_pass_, &glitch_nearest_pass_}) {
            pass->draw(target.framebuffer, 1, 1, {source.texture, 0, 0, 0}, &glitch, sizeof(glitch));
        }
    }
}

}  // namespace velmar::gamedev::runtime
