/*
 * Draws one frame of the timeline, checking the target, the size, the scratch buffer and the
 * runtime in that order before anything is rendered. With a driver, the host draws inside a
 * callback that the driver is given along with scratch and target; without one, the host draws
 * into scratch, which is then scaled onto the target. Once a target with pixels is known, a failed
 * check paints it opaque black and returns the default result.
 */
#include "engine/playback/playback_frame.h"

#include <cstddef>

#include "core/image_scaling.h"
#include "engine/playback/runtime_context.h"
#include "engine/playback/runtime_host.h"
#include "renderer/render_driver.h"

namespace velmar::gamedev::engine::playback {

namespace {

void fill_opaque_black(core::pixel_data* target) {
    // A negative side counts as 0, so the cast cannot turn it into a huge pixel count.
    const std::size_t n = static_cast<std::size_t>(target->width > 0 ? target->width : 0) *
                          static_cast<std::size_t>(target->height > 0 ? target->height : 0);
    std::uint8_t* p = target->pixels;
    for (std::size_t i = 0; i < n; ++i, p += 4) {
        p[0] = 0;
        p[1] = 0;
        p[2] = 0;
        p[3] = 255;
    }
}

bool scratch_fits(const core::pixel_data* scratch, int width, int height) {
    return core::has_pixels(scratch) && scratch->width == width && scratch->height == height;
}

}  // namespace

playback_frame_render_result render_playback_frame(float t, const playback_frame_render_request& request) {
    playback_frame_render_result result;
    core::pixel_data* target = request.target;
    if (target == nullptr || target->pixels == nullptr) return result;
    const int w = request.width;
    const int h = request.height;
    if (w < 1 || h < 1) {
        fill_opaque_black(target);
        return result;
    }
    if (!scratch_fits(request.scratch, w, h)) {
        if (request.resize) request.resize(w, h);
        // The callback may be empty or fall short, so the buffer is measured again before use.
        if (!scratch_fits(request.scratch, w, h)) {
            fill_opaque_black(target);
            return result;
        }
    }
    runtime_context* context = request.context;
    RuntimeHost* host = request.host;
    if (context == nullptr || host == nullptr || !context->ready) {
        fill_opaque_black(target);
        return result;
    }

    if (request.driver != nullptr) {
        renderer::render_frame_request frame;
        frame.surface = request.scratch;
        frame.output = target;
        frame.width = w;
        frame.height = h;
        // Captured by one pointer, so the callback needs no allocation.
        struct frame_inputs {
            float t;
            const playback_frame_render_request* request;
            runtime_context* context;
            RuntimeHost* host;
            playback_frame_render_result* result;
        } inputs{t, &request, context, host, &result};
        // Points into this call's stack, so the callback is valid only until the function returns.
        const frame_inputs* in = &inputs;
        frame.render = [in](core::pixel_data* into) {
            in->context->render_driver = in->request->driver;
            in->result->frame_seconds = in->host->render_frame(in->t, into, in->request->callbacks,
                                                                   in->request->update_audio);
            return true;
        };
        // frame_seconds is written by the callback; if the driver does not run it, the default
        // 1/60 stays.
        result.rendered = request.driver->render_frame(frame).ok;
        return result;
    }
    // Drops a driver that an earlier hosted frame left in the context.
    context->render_driver = nullptr;
    result.frame_seconds = host->render_frame(t, request.scratch, request.callbacks, request.update_audio);
    result.rendered = true;
    // When scratch is the target itself, the frame is already in place.
    if (request.scratch != target) core::blit_scaled(request.scratch, target);
    return result;
}

}  // namespace velmar::gamedev::engine::playback
