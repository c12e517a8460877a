/*
 * Draws frames and 3D scenes on the CPU behind the render_driver interface. A frame is drawn by
 * the request's own callback and then scaled into the output, while both scene calls meet in
 * render_with, which runs the member renderer and times it. The only difference between them is
 * the background pointer, null when there is none to paint.
 */
#include "renderer/render_driver_software.h"

#include <chrono>

#include "core/image_scaling.h"
#include "core/render_driver_options.h"

namespace velmar::gamedev::renderer {

int software_render_driver::kind() const { return software; }

const render_driver_capabilities& software_render_driver::capabilities() const {
    // Static because the caller gets a reference, which must outlive this call.
    static const render_driver_capabilities flags{false, true, true, true, true, true};
    return flags;
}

render_frame_result software_render_driver::render_frame(const render_frame_request& request) {
    // Everything is checked before the callback runs; calling an empty std::function would throw.
    if (request.surface == nullptr || request.surface->pixels == nullptr || request.width <= 0 ||
        request.height <= 0 || !request.render) {
        return {false, false, "invalid software render frame"};
    }
    const bool ok = request.render(request.surface);
    // A rejected frame leaves output untouched, and an output that is the surface itself needs no
    // copy.
    if (ok && request.output != nullptr && request.output != request.surface) {
        core::blit_scaled(request.surface, request.output);
    }
    // handled is true even when the callback returned false: the request was valid and was tried,
    // unlike the early return above.
    return {ok, true, ok ? "software frame rendered" : "software frame rejected"};
}

render_scene_result software_render_driver::render_scene(const core::render_target& target, const camera& cam,
                                                         const scene& sc, render_perf_breakdown* perf) {
    return render_with(target, cam, sc, perf, nullptr);
}

render_scene_result software_render_driver::render_scene_over(const core::render_target& target, const camera& cam,
                                                              const scene& sc, render_perf_breakdown* perf,
                                                              const frame_background& background) {
    return render_with(target, cam, sc, perf, &background);
}

render_scene_result software_render_driver::render_with(const core::render_target& target, const camera& cam,
                                                        const scene& sc, render_perf_breakdown* perf,
                                                        const frame_background* background) {
    // A steady clock keeps the duration right if the system time is changed meanwhile. Nanoseconds
    // are divided by 1000000, so 2500000 becomes 2.5 ms.
    const auto start = std::chrono::steady_clock::now();
    render_scene_result result;
    result.stats = renderer_.render(target, cam, sc, perf, background);
    result.ok = true;
    result.elapsed_ms = static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                std::chrono::steady_clock::now() - start)
                                                .count()) /
                        1000000.0;
    // A literal, so the string_view in the result stays valid after this returns.
    result.message = "software 3D scene rendered";
    return result;
}

std::unique_ptr<render_driver> make_software_render_driver() { return std::make_unique<software_render_driver>(); }

}  // namespace velmar::gamedev::renderer
