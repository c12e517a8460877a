/*
 * Builds the shader passes of the GPU path and keeps the textures they share: one effect target, a
 * ping/pong pair of frame targets and a cache of uploaded images. The constructor resolves the
 * shader sources, compiles the passes and then warms them up; a pass that fails to compile does
 * not stop the others. The ensure functions make a resource on demand and keep it while it still
 * fits. The mutex guards this shared state, and a rendered effect reaches the caller's image
 * through a read-back made under the same lock.
 */
#include "engine/gpu/dx11_procedural_accelerator.h"

#include <cstdio>
#include <utility>

#include "engine/assets/resource_manager.h"
#include "engine/gpu/gpu_effect_routes.h"
#include "engine/gpu/gpu_image_glitch_shader.h"
#include "engine/gpu/gpu_layer_compositor_shader.h"
#include "engine/gpu/gpu_postprocess_shader.h"
#include "engine/gpu/gpu_procedural_stack_shader.h"
#include "engine/gpu/gpu_tunnel_shader.h"
#include "platform/gpu/dx11_device.h"

namespace velmar::gamedev::runtime {

namespace {

const char* or_default(const char* source, const char* fallback) { return source != nullptr ? source : fallback; }

// Render textures are not movable (they own GL names); a pair made aside is swapped in field by field.
void swap_render_textures(dx11_render_texture& a, dx11_render_texture& b) {
    std::swap(a.device, b.device);
    std::swap(a.width, b.width);
    std::swap(a.height, b.height);
    std::swap(a.texture, b.texture);
    std::swap(a.framebuffer, b.framebuffer);
    std::swap(a.readable, b.readable);
}

}  // namespace

dx11_procedural_accelerator::dx11_procedural_accelerator(const dx11_device& device,
                                                         const accelerator_shader_sources& sources)
    : device_(&device), sources_(sources) {
    // Only the private copy of the sources is filled in, so a caller may set one field and leave
    // the rest null.
    sources_.tunnel = or_default(sources_.tunnel, gpu_tunnel_pixel_source());
    sources_.image_glitch = or_default(sources_.image_glitch, gpu_image_glitch_pixel_source());
    sources_.layer_compositor = or_default(sources_.layer_compositor, gpu_layer_compositor_pixel_source());
    sources_.postprocess = or_default(sources_.postprocess, gpu_postprocess_pixel_source());
    sources_.procedural_stack = or_default(sources_.procedural_stack, gpu_procedural_stack_pixel_source());
    // The celestial source is resolved by ensure_celestial_pass (its own file).

    ensure_pass(tunnel_pass_, sources_.tunnel, gpu_tunnel_constants_size, false, false, nullptr);
    ensure_celestial_pass();
    ensure_pass(glitch_linear_pass_, sources_.image_glitch, gpu_image_glitch_constants_size, true, false,
                "[dx11] linear image glitch shader initialization failed: %s\n");
    ensure_pass(glitch_nearest_pass_, sources_.image_glitch, gpu_image_glitch_constants_size, false, false,
                "[dx11] nearest image glitch shader initialization failed: %s\n");
    ensure_pass(compositor_linear_pass_, sources_.layer_compositor, gpu_layer_compositor_constants_size, true, false,
                "[dx11] linear layer compositor initialization failed: %s\n");
    // Linear and nearest variants share one source and differ in the sampling flag, so a broken
    // source fails both.
    ensure_pass(compositor_nearest_pass_, sources_.layer_compositor, gpu_layer_compositor_constants_size, false,
                false, "[dx11] nearest layer compositor initialization failed: %s\n");
    ensure_pass(postprocess_pass_, sources_.postprocess, gpu_postprocess_constants_size, true, false,
                "[dx11] postprocess shader initialization failed: %s\n");
    // The block is created only after the pass succeeds; the short circuit also keeps a shader
    // failure from being reported a second time as a buffer failure.
    if (ensure_pass(procedural_stack_pass_, sources_.procedural_stack, gpu_procedural_stack_constants_size, true,
                    false, "[dx11] procedural stack shader initialization failed: %s\n") &&
        !procedural_stack_block_.create(device, gpu_procedural_stack_block_size)) {
        // Without its block the pass cannot draw: it counts as not ready.
        std::fprintf(stderr, "[dx11] procedural stack shader initialization failed: %s\n",
                     "storage buffer creation failed");
        procedural_stack_pass_.release();
    }
    // Comes last because the warm-up draws need the passes made above.
    warm_up_passes();
}

dx11_procedural_accelerator::~dx11_procedural_accelerator() {
    // GL objects go before the device: members are released here explicitly, in reverse order.
    texture_cache_.clear();
    depth_mask_pixels_.clear();
    depth_mask_target_.release();
    frame_pong_.release();
    frame_ping_.release();
    sky_cache_target_.release();
    effect_target_.release();
    procedural_stack_block_.release();
    procedural_stack_pass_.release();
    postprocess_pass_.release();
    compositor_nearest_pass_.release();
    compositor_linear_pass_.release();
    glitch_nearest_pass_.release();
    glitch_linear_pass_.release();
    celestial_pass_.release();
    tunnel_pass_.release();
}

std::uint64_t dx11_procedural_accelerator::texture_uploads() const {
    // The counter grows while the mutex is held, so even this read takes it.
    std::lock_guard<std::mutex> lock(mutex_);
    return texture_uploads_;
}

bool dx11_procedural_accelerator::ensure_pass(dx11_fullscreen_pass& pass, const char* source,
                                              std::size_t constants_size, bool linear, bool wrap_u,
                                              const char* message) {
    // A non-zero program marks a finished pass, which makes repeated calls cheap and lets a failed
    // pass be tried again.
    if (pass.program != 0) return true;
    std::string error;
    if (pass.create(*device_, source, constants_size, linear, &error, wrap_u)) return true;
    // Compiler logs end in their own newline; the message brings the line's end.
    while (!error.empty() && (error.back() == '\n' || error.back() == '\r')) error.pop_back();
    // The message is itself the printf format, so it must hold exactly one %s. The tunnel pass
    // gives null and fails silently.
    if (message != nullptr) std::fprintf(stderr, message, error.c_str());
    return false;
}

bool dx11_procedural_accelerator::render_effect(const std::string& effect_id,
                                                const engine::playback::procedural_effect_context& context) {
    // Held through the read-back: effect_target_ is shared, and another call could draw over the
    // result before it is copied out.
    std::lock_guard<std::mutex> lock(mutex_);
    if (!render_effect_unlocked(effect_id, context)) return false;
    return context.target != nullptr && effect_target_.read_back(*context.target);
}

// Reads nothing but the layer, so no lock is needed. True for an image layer means that it names
// an asset, not that the asset exists; cached_texture finds that out when it looks the image up.
bool dx11_procedural_accelerator::supports_layer(const engine::framebuffer_layer& layer) {
    if (!layer.enabled) return false;
    if (layer.source_type == engine::framebuffer_layer_source_type::image) return !layer.source_asset_id.empty();
    if (layer.source_type == engine::framebuffer_layer_source_type::procedural_effect) {
        return find_gpu_effect_route(layer.effect_id).route != gpu_effect_route_kind::none;
    }
    return false;
}

cached_gpu_texture* dx11_procedural_accelerator::cached_texture(
    const std::string& texture_id, const engine::playback::procedural_effect_context& context) {
    if (context.resources == nullptr) return nullptr;
    const engine::assets::texture_with_revision found = context.resources->find_texture_with_revision(texture_id);
    if (!found.texture || !core::has_pixels(found.texture.get())) return nullptr;
    const core::pixel_data& image = *found.texture;
    // Inserts an empty entry for a new id. If the upload then fails, the entry stays with a null
    // texture, which the next call treats as a miss. The returned pointer survives later
    // insertions, since unordered_map does not move its elements.
    cached_gpu_texture& entry = texture_cache_[texture_id];
    // A hit needs the same revision and size: an entry uploaded at revision 3 is replaced once the
    // manager reports 4.
    if (entry.texture && entry.texture->created() && entry.revision == found.revision &&
        entry.texture->width == image.width && entry.texture->height == image.height) {
        return &entry;
    }
    auto texture = std::make_unique<dx11_render_texture>();
    // Built aside, so a failed upload leaves the old texture and its old revision in the entry,
    // and the next call tries again.
    if (!texture->create(*device_, image.width, image.height, false) || !texture->upload(image)) return nullptr;
    entry.texture = std::move(texture);
    entry.revision = found.revision;
    ++texture_uploads_;
    return &entry;
}

bool dx11_procedural_accelerator::ensure_effect_target(int width, int height) {
    if (width < 1 || height < 1) return false;
    // One target serves all effects, so a change from 1920x1080 to 960x540 and back creates it
    // twice more.
    if (effect_target_.created() && effect_target_.readable && effect_target_.width == width &&
        effect_target_.height == height) {
        return true;
    }
    return effect_target_.create(*device_, width, height, true);
}

bool dx11_procedural_accelerator::ensure_frame_targets(int width, int height) {
    if (width < 1 || height < 1) return false;
    const auto fits = [&](const dx11_render_texture& t) {
        return t.created() && t.width == width && t.height == height;
    };
    // One misfit remakes both, so the two can never differ in size.
    if (!fits(frame_ping_) || !fits(frame_pong_)) {
        dx11_render_texture ping;
        dx11_render_texture pong;
        // If either creation fails, the members still hold the previous pair.
        if (!ping.create(*device_, width, height, true) || !pong.create(*device_, width, height, true)) return false;
        // After the swaps the locals hold the old textures and free them at the end of this block.
        swap_render_textures(frame_ping_, ping);
        swap_render_textures(frame_pong_, pong);
    }
    // The targets are kept even when a missing compositor pass makes the answer false.
    return compositor_linear_pass_.program != 0 && compositor_nearest_pass_.program != 0;
}

// Drivers may put off part of a shader's compilation until its first draw; drawing once here moves
// that cost out of the first real frame.
void dx11_procedural_accelerator::warm_up_passes() {
    dx11_render_texture source;
    dx11_render_texture target;
    // One pixel is enough to trigger a draw. Without these textures the warm-up is skipped, and
    // the passes stay as the constructor left them.
    if (!source.create(*device_, 1, 1, false) || !target.create(*device_, 1, 1, false)) return;
    // New textures have undefined contents; opaque black gives the draws a known input.
    source.clear(0.0f, 0.0f, 0.0f, 1.0f);
    target.clear(0.0f, 0.0f, 0.0f, 1.0f);
    warm_up_effect_passes(target, source);
    warm_up_celestial_pass(target, source);
    warm_up_layer_compositor_passes(target, source);
    warm_up_postprocess_pass(target, source);
    warm_up_procedural_stack_pass(target, source);
}

}  // namespace velmar::gamedev::runtime
