#include <mutex>

#include "engine/gpu/dx11_procedural_accelerator.h"
#include "engine/gpu/gpu_postprocess_shader.h"

namespace velmar::gamedev::runtime {

namespace {

bool ensure_float_target(dx11_render_texture& target, const dx11_device& device, int width, int height) {
    if (target.created() && target.float_texels && target.width == width && target.height == height) return true;
    return target.create_float(device, width, height);
}

}  // namespace

// The chain in the CPU's order and with the CPU's steps: bloom, blur passes, zoom blur, twirl
// and wave, displacement, VHS, fade. Every step after the upload reads one texture and writes
// the other of the ping-pong pair, so each is quantised to bytes where the CPU's is; only the
// separable blur keeps its horizontal half in floats, as the CPU's single 2D pass does.
bool dx11_procedural_accelerator::apply_postprocess(core::pixel_data* frame,
                                                    const engine::playback::final_postprocess_values& values) {
    if (!core::has_pixels(frame)) return false;
    const gpu_postprocess_plan plan = plan_gpu_postprocess(values);
    if (!plan.any()) return true;

    std::lock_guard<std::mutex> lock(mutex_);
    if (postprocess_pass_.program == 0) return false;
    const int width = frame->width;
    const int height = frame->height;
    if (!ensure_effect_target(width, height) || !ensure_frame_targets(width, height)) return false;
    if (plan.blurs() && !ensure_float_target(postprocess_blur_rows_, *device_, width, height)) return false;
    if (!effect_target_.upload(*frame)) return false;

    gpu_postprocess_constants constants = pack_gpu_postprocess_constants(values, width, height);
    const auto draw = [&](gpu_postprocess_kind kind, int step, const dx11_render_texture& source,
                          const dx11_render_texture* second, dx11_render_texture& target) {
        set_gpu_postprocess_kind(constants, kind, step);
        return postprocess_pass_.draw(target.framebuffer, width, height,
                                      {source.texture, second != nullptr ? second->texture : 0u, 0u, 0u}, &constants,
                                      sizeof(constants));
    };
    // The texture of the pair that current is not (the uploaded frame counts as neither).
    const auto other = [&](const dx11_render_texture* current) -> dx11_render_texture& {
        return current == &frame_ping_ ? frame_pong_ : frame_ping_;
    };
    // One separable blur of source into target through the float texture.
    const auto blur = [&](const dx11_render_texture& source, dx11_render_texture& target) {
        return draw(gpu_post_blur_horizontal, 0, source, nullptr, postprocess_blur_rows_) &&
               draw(gpu_post_blur_vertical, 0, postprocess_blur_rows_, nullptr, target);
    };
    // A one-draw step from current into the other texture of the pair.
    dx11_render_texture* current = &effect_target_;
    const auto step = [&](gpu_postprocess_kind kind, int half) {
        dx11_render_texture& target = other(current);
        if (!draw(kind, half, *current, nullptr, target)) return false;
        current = &target;
        return true;
    };

    if (plan.bloom) {
        if (!draw(gpu_post_bright_pass, 0, effect_target_, nullptr, frame_ping_) || !blur(frame_ping_, frame_ping_) ||
            !draw(gpu_post_bloom_composite, 0, effect_target_, &frame_ping_, frame_pong_)) {
            return false;
        }
        current = &frame_pong_;
    }
    for (int pass = 0; pass < plan.blur_passes; ++pass) {
        dx11_render_texture& target = other(current);
        if (!blur(*current, target)) return false;
        current = &target;
    }
    if (plan.zoom && !step(gpu_post_distortion, 0)) return false;
    if (plan.twirl_wave && !step(gpu_post_distortion, 1)) return false;
    if (plan.displacement && !step(gpu_post_glitch, 0)) return false;
    if (plan.vhs && !step(gpu_post_glitch, 1)) return false;
    if (plan.fade && !step(gpu_post_fade, 0)) return false;
    return current->read_back(*frame);
}

void dx11_procedural_accelerator::warm_up_postprocess_pass(dx11_render_texture& target,
                                                           const dx11_render_texture& source) {
    engine::playback::final_postprocess_values neutral;
    gpu_postprocess_constants constants = pack_gpu_postprocess_constants(neutral, 1, 1);
    const auto draw = [&](gpu_postprocess_kind kind, int step) {
        set_gpu_postprocess_kind(constants, kind, step);
        postprocess_pass_.draw(target.framebuffer, 1, 1, {source.texture, source.texture, 0, 0}, &constants,
                               sizeof(constants));
    };
    for (int kind = gpu_post_bright_pass; kind <= gpu_post_fade; ++kind) draw(static_cast<gpu_postprocess_kind>(kind), 0);
    draw(gpu_post_distortion, 1);
    draw(gpu_post_glitch, 1);
}

}  // namespace velmar::gamedev::runtime
