#pragma once

#include <cstdint>
#include <functional>

#include "core/pixel_data.h"
#include "engine/playback/frame_phase.h"
#include "renderer/geometry/color_u8.h"

namespace velmar::gamedev::renderer {
class render_driver;
}

namespace velmar::gamedev::engine::playback {

struct runtime_context;
class RuntimeHost;

// What a frame reports back; each may be empty.
struct playback_frame_callbacks {
    // (phase, milliseconds, wall-clock seconds of the frame)
    std::function<void(frame_phase, double, double)> on_frame_phase;
    std::function<void(render_perf_phase, double, double)> on_render_perf_phase;
    // A post-processed layer group before it is blended onto the frame. A post chain run last in
    // it may report the group opaque (report_frame_opacity): nothing may change the pixels after.
    std::function<void(core::pixel_data*)> on_frame_rendered;
    // Whether on_frame_rendered, at the levels the runtime holds when it is asked, turns every
    // pixel of a group into one opaque colour (a full fade), and that colour: a scene whose layers
    // all go through it is then that colour, and nothing of it is drawn.
    std::function<bool(renderer::color_u8*)> postprocess_flattens;
};

// One frame the application asks for.
struct playback_frame_render_request {
    runtime_context* context = nullptr;
    RuntimeHost* host = nullptr;
    renderer::render_driver* driver = nullptr;  // null renders without a driver
    core::pixel_data* target = nullptr;
    core::pixel_data* scratch = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    // Must make the scratch buffer width x height.
    std::function<void(int, int)> resize;
    playback_frame_callbacks callbacks;
    // False for a frame drawn ahead of playback: the timeline's sound is left as it is.
    bool update_audio = true;
};

struct playback_frame_render_result {
    float frame_seconds = 1.0f / 60.0f;
    bool rendered = false;
};

// Renders the timeline at t into the request's target: an opaque black frame
// when the size, the scratch or the runtime is not usable; else the frame,
// hosted by the driver when there is one.
playback_frame_render_result render_playback_frame(float t, const playback_frame_render_request& request);

}  // namespace velmar::gamedev::engine::playback
