/*
 * Drives one playback frame and works out where playback ends. The wall time is stored first
 * because the end time may fall back to it; the transport then advances against that end, the
 * loader takes a step, and callbacks run at the resulting position.
 */
#include "engine/playback/runtime_frame_controller.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "engine/playback/playback_transport.h"
#include "engine/playback/project_load_controller.h"
#include "engine/playback/runtime_context.h"
#include "engine/project/project.h"
#include "platform/audio_player.h"

namespace velmar::gamedev::engine::playback {

namespace {

// Times from project files may be huge or not numbers; a float must hold them.
float seconds_as_float(double seconds) {
    constexpr double largest = std::numeric_limits<float>::max();
    // Only NaN differs from itself; it must go before the clamp, which would pass it through.
    if (!(seconds == seconds)) return 0.0f;
    return static_cast<float>(std::clamp(seconds, -largest, largest));
}

}  // namespace

float playback_end_time(const runtime_context& context, const engine::project& project) {
    float end = 0.0f;
    for (const scene_record& scene : project.scenes) {
        // Disabled scenes count too; a NaN end time becomes 0.
        end = std::max(end, seconds_as_float(std::max(scene.end_time, 0.0)));
    }
    float bound = end;
    for (const audio_track& track : project.resources.audio_tracks) {
        const double d = track.decoded.duration;
        if (!track.enabled || track.loop || !(d > 0.0)) continue;
        if (!(track.clip_start_time <= 1e-6) || !(track.clip_end_time + 1e-6 >= end)) continue;
        // Reverse playback lasts as long as forward; a speed near zero or NaN counts as 1, which
        // also avoids dividing by zero.
        double speed = std::fabs(track.playback_speed);
        if (!(speed > 1e-6)) speed = 1.0;
        // With 60 s decoded, offset 10, speed 2 and start 0 the audio runs out at 25 s, so scenes
        // ending at 30 are cut to 25.
        const double runs_out = track.clip_start_time + std::max(d - std::max(track.source_offset, 0.0), 0.0) / speed;
        bound = std::min(bound, seconds_as_float(runs_out));
    }
    if (bound <= 0.01f && context.main_player) {
        const double clip = runtime::audio_player::duration(context.main_player.get());
        if (clip > 0.01) {
            bound = seconds_as_float(clip);
        } else if (context.main_audio.duration > 0.01) {
            bound = seconds_as_float(context.main_audio.duration);
        } else {
            bound = context.wall_seconds;
        }
    }
    return bound;
}

runtime_frame_controller::runtime_frame_controller(runtime_context* ctx, engine::project* p,
                                                   playback_transport* t, project_load_controller* l)
    : context(ctx), project(p), transport(t), loader(l) {}

float runtime_frame_controller::update(float wall_seconds) {
    context->wall_seconds = wall_seconds;
    const float end = playback_end_time(*context, *project);
    transport->advance(end);
    if (loader != nullptr) {
        // Read before the step, so the frame whose step completes a load still skips the
        // callbacks.
        loading = loader->busy();
        loader->process_step();
    } else {
        loading = false;
    }
    if (!loading) {
        const float position = context->position;
        // By index, calling a copy: a callback may add or replace callbacks, which moves the list
        // under the running entry.
        for (std::size_t i = 0; i < context->timeline_callbacks.size(); ++i) {
            const timeline_callback& entry = context->timeline_callbacks[i];
            // The end is exclusive: at 2.0 an entry for 0 to 2 is over and one for 2 to 4 runs,
            // receiving 0.
            if (!(entry.start <= position && position < entry.end)) continue;
            const timeline_callback callback = entry;
            callback.fn(position - callback.start);
        }
    }
    return end;
}

}  // namespace velmar::gamedev::engine::playback
