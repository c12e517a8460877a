/*
 * Composites a list of framebuffer layers over a frame on the GPU. The frame is uploaded once,
 * then each visible layer is blended by a draw that reads the newest frame from one texture and
 * writes the result to the other. A layer's source is either a cached image or an effect rendered
 * just before into the shared effect target, optionally combined with an alpha texture and a mask
 * made from scene depth. The caller's pixels are written only by the read-back at the end, so a
 * batch that stops earlier leaves the frame as it was.
 */
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "engine/effects/effect_cache.h"
#include "engine/effects/effect_framebuffer_layer.h"
#include "engine/gpu/dx11_procedural_accelerator.h"
#include "engine/gpu/gpu_layer_compositor_shader.h"
#include "engine/timeline/image_layer_layout.h"

namespace velmar::gamedev::runtime {

namespace {

// A layer without the parameter gets 0 and is not occluded.
bool occludes(const engine::framebuffer_layer& layer) {
    return engine::parameter_int(layer.params, "occlude_by_scene", 0) != 0;
}

// A depth buffer the mask can be made from: the target's size and all its values.
bool usable_depth(const core::float_data* depth, int width, int height) {
    // The sizes are widened before multiplying, so the product is not limited to the range of int.
    // Extra values are accepted, missing ones are not, since the mask loop reads one for each
    // pixel.
    return depth != nullptr && depth->width == width && depth->height == height &&
           depth->values.size() >= static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

// (255, 0, 0, 255) where scene geometry covers the pixel, (0, 0, 0, 255) elsewhere.
void fill_depth_mask(const core::float_data& depth, std::vector<std::uint8_t>& pixels) {
    const std::size_t count = static_cast<std::size_t>(depth.width) * static_cast<std::size_t>(depth.height);
    pixels.resize(count * 4u);
    const float* d = depth.values.data();
    std::uint8_t* p = pixels.data();
    for (std::size_t i = 0; i < count; ++i, p += 4) {
        // Depths of 1e8 and above, infinity included, mean that no geometry was hit. NaN fails the
        // comparison too and counts as uncovered.
        p[0] = d[i] < 1e8f ? 255 : 0;
        p[1] = 0;
        p[2] = 0;
        p[3] = 255;
    }
}

// The two image glitches apply the alpha source themselves while sampling.
bool applies_own_alpha_source(const std::string& effect_id) {
    // The compositor skips its own alpha source for these ids; otherwise the alpha would be
    // applied twice. Image layers pass an empty id and so get false.
    return effect_id == "effect.glitch_vhs" || effect_id == "effect.glitch_breakup";
}

}  // namespace

engine::playback::layer_batch_result dx11_procedural_accelerator::draw_layers(
    core::pixel_data* target, const std::vector<const engine::framebuffer_layer*>& layers,
    const engine::assets::resource_manager& resources, const engine::project& project, double time,
    const core::float_data* depth) {
    return to_layer_batch_result(draw_layer_batch(target, layers, resources, project, time, depth));
}

// Draws the whole list or reports failure: apart from skipped layers, any failing step returns a
// default result without ok being set. It holds the mutex from the first upload to the read-back,
// as the frame textures, effect target and texture cache are shared.
accelerated_layer_batch_result dx11_procedural_accelerator::draw_layer_batch(
    core::pixel_data* target, const std::vector<const engine::framebuffer_layer*>& layers,
    const engine::assets::resource_manager& resources, const engine::project& project, double time,
    const core::float_data* depth) {
    if (target == nullptr || target->pixels == nullptr || target->width < 1 || target->height < 1 || layers.empty()) {
        return {};
    }
    // The whole list is checked before the lock and any GPU work, so one unsupported layer turns
    // the batch down at no cost.
    for (const engine::framebuffer_layer* layer : layers) {
        if (layer == nullptr || !supports_layer(*layer)) return {};
    }
    const auto start = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> lock(mutex_);
    const int width = target->width;
    const int height = target->height;
    if (!ensure_frame_targets(width, height) || !frame_ping_.upload(*target)) return {};
    // A draw cannot sample the texture it renders into, so the frame alternates between two:
    // current holds the newest version and other receives the next.
    dx11_render_texture* current = &frame_ping_;
    dx11_render_texture* other = &frame_pong_;
    std::int32_t uploads = 1;
    // Snapshot of the running counter, so that only uploads made during this batch are added to
    // the result.
    const std::uint64_t cache_uploads_before = texture_uploads_;

    bool occlusion = false;
    bool wants_occlusion = false;
    for (const engine::framebuffer_layer* layer : layers) wants_occlusion = wants_occlusion || occludes(*layer);
    // A missing or wrongly sized depth buffer is not an error; the layers that asked for occlusion
    // are then drawn without it.
    if (wants_occlusion && usable_depth(depth, width, height)) {
        // The pixel buffer is a member, so its memory is reused for later frames of the same size.
        fill_depth_mask(*depth, depth_mask_pixels_);
        const core::pixel_data mask{depth_mask_pixels_.data(), width, height};
        if (!ensure_depth_mask_target(width, height) || !depth_mask_target_.upload(mask)) return {};
        occlusion = true;
        uploads = 2;
    }

    accelerated_layer_batch_result result;
    for (const engine::framebuffer_layer* layer : layers) {
        // Nothing of a layer without opacity reaches the frame: the CPU path skips it too.
        if (!(layer->opacity > 0.0f)) continue;
        // Has a size but no pixels: the effect renderers take their dimensions from it and draw
        // into effect_target_.
        core::pixel_data picture{nullptr, width, height};
        engine::playback::procedural_effect_context context;
        context.target = &picture;
        context.layer = layer;
        context.time = time;
        context.seed = 0;
        context.resources = &resources;
        context.project = &project;

        const dx11_render_texture* source = nullptr;
        std::string effect_id;
        if (layer->source_type == engine::framebuffer_layer_source_type::image) {
            const cached_gpu_texture* cached = cached_texture(layer->source_asset_id, context);
            if (cached != nullptr) source = cached->texture.get();
        } else {
            const engine::playback::layer_output_size size =
                engine::playback::compute_layer_output_size(*layer, target);
            // An effect is rendered at the layer's own output size, which may differ from the
            // frame's; the layout below then places it.
            picture.width = size.width;
            picture.height = size.height;
            effect_id = engine::playback::layer_effect_id(*layer);
            if (!render_effect_unlocked(effect_id, context)) return {};
            // All effect layers share this one texture, so it has to be composited before the next
            // iteration renders over it.
            source = &effect_target_;
            ++result.effect_layers_rendered;
        }
        // Also catches an image layer whose texture was not found, which ends the batch.
        if (source == nullptr || !source->created()) return {};

        const dx11_render_texture* alpha = nullptr;
        if (!applies_own_alpha_source(effect_id)) {
            const std::string alpha_id = engine::parameter_string(layer->params, "alpha_source_texture_id", "");
            if (!alpha_id.empty() && effect_id.empty() && alpha_id == layer->source_asset_id) {
                // A second look-up could replace the entry (another thread stored a new revision
                // meanwhile) and free the source texture this layer is about to draw.
                alpha = source;
            } else if (!alpha_id.empty()) {
                const cached_gpu_texture* cached = cached_texture(alpha_id, context);
                // An alpha texture that cannot be found leaves the pointer null, and the layer is
                // drawn without it instead of failing the batch.
                if (cached != nullptr) alpha = cached->texture.get();
            }
        }

        const engine::playback::image_layer_layout layout =
            engine::playback::compute_image_layer_layout(width, height, source->width, source->height, *layer);
        // Skipping here leaves the two textures unswapped, so current still holds the newest
        // frame.
        if (!layout.has_area) continue;
        const bool occluded = occlusion && occludes(*layer);
        const layer_compositor_constants constants = make_layer_compositor_constants(
            *layer, width, height, source->width, source->height, layout, alpha != nullptr, occluded);
        dx11_fullscreen_pass& pass = layer->filter_mode == 1 ? compositor_linear_pass_ : compositor_nearest_pass_;
        // Slot order is frame, source, alpha, mask. Unused slots get 0, matching the two flags
        // passed into the constants.
        const std::array<std::uint32_t, 4> inputs = {current->texture, source->texture,
                                                     alpha != nullptr ? alpha->texture : 0u,
                                                     occluded ? depth_mask_target_.texture : 0u};
        if (!pass.draw(other->framebuffer, width, height, inputs, &constants, sizeof(constants))) return {};
        // Swapped only after a successful draw. With three drawn layers the frame goes from ping
        // to pong, back to ping and to pong again, where the read-back finds it.
        std::swap(current, other);
        ++result.layers_composited;
    }

    // If every layer was skipped, this is the uploaded frame unchanged, and the batch still
    // succeeds.
    if (!current->read_back(*target)) return {};
    result.ok = true;
    // Counts the frame, the mask if one was made, and the cache's uploads: a masked batch that
    // brings in three new textures reports 2 + 3 = 5.
    result.texture_uploads = uploads + static_cast<std::int32_t>(texture_uploads_ - cache_uploads_before);
    result.batches = 1;
    result.milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return result;
}

// Keeps the texture while the size stays the same, so only a change of frame size creates a new
// one.
bool dx11_procedural_accelerator::ensure_depth_mask_target(int width, int height) {
    if (width < 1 || height < 1) return false;
    if (depth_mask_target_.created() && depth_mask_target_.width == width && depth_mask_target_.height == height) {
        return true;
    }
    return depth_mask_target_.create(*device_, width, height, false);
}

void dx11_procedural_accelerator::warm_up_layer_compositor_passes(dx11_render_texture& target,
                                                                  const dx11_render_texture& source) {
    // Neutral: a 1 x 1 frame and a 1 x 1 source placed over it, normal blend.
    layer_compositor_constants constants{};
    constants.target_source_dimensions[0] = constants.target_source_dimensions[1] = 1.0f;
    constants.target_source_dimensions[2] = constants.target_source_dimensions[3] = 1.0f;
    constants.bounds_origin_size[2] = constants.bounds_origin_size[3] = 1.0f;
    constants.crop_rect[2] = constants.crop_rect[3] = 1.0f;
    constants.opacity_mode_tile_alpha[0] = 1.0f;
    for (dx11_fullscreen_pass* pass : {&compositor_linear_pass_, &compositor_nearest_pass_}) {
        // The single source texture serves as both frame and layer, and the alpha and mask slots
        // stay unbound, as for a layer that uses neither.
        pass->draw(target.framebuffer, 1, 1, {source.texture, source.texture, 0, 0}, &constants, sizeof(constants));
    }
}

}  // namespace velmar::gamedev::runtime
