/*
 * Works out whether a looping effect is still playing, how strongly, and with what values. Time
 * since the start is first wrapped into one cycle or reported as over. The fade weight then needs
 * both the wrapped and the unwrapped time, and finally scales the strengths of the modifier built
 * from the effect.
 */
#include "engine/timeline/modifier_timing.h"

#include "engine/timeline/easing.h"

#include <algorithm>
#include <cmath>

namespace velmar::gamedev::engine {

bool loop_local_time(double e, double duration, int loop, int repeat_count, double* local) {
    if (!(duration > 0.0) || !(e > duration)) {
        *local = e;
        return true;
    }
    if (loop == modifier_loop::repeat_forever) {
        *local = std::fmod(e, duration);
        return true;
    }
    // With duration 2 and 3 repeats, e = 5 gives 1, e = 6 still plays and wraps to 0, and e = 6.5
    // is over.
    if (loop == modifier_loop::repeat_n && e <= static_cast<double>(std::max(repeat_count, 1)) * duration) {
        *local = std::fmod(e, duration);
        return true;
    }
    return false;
}

float fade_envelope(const modifier_effect& effect, double d, double elapsed) {
    float w = 1.0f;
    if (effect.ease_in_duration > 0.0f && elapsed < effect.ease_in_duration) {
        w = playback::apply_easing(effect.ease_in, static_cast<float>(elapsed / effect.ease_in_duration));
    }
    // A duration of 0 has no end to fade towards, so it skips this.
    if (effect.duration > 0.0 && effect.ease_out_duration > 0.0f && effect.duration - d < effect.ease_out_duration) {
        w *= playback::apply_easing(effect.ease_out,
                                    static_cast<float>(std::max(effect.duration - d, 0.0) / effect.ease_out_duration));
    }
    return w;
}

}  // namespace velmar::gamedev::engine

namespace velmar::gamedev::engine::playback {

modifier modifier_from_effect(const modifier_effect& effect, float f) {
    modifier m;
    static_cast<modifier_motion&>(m) = effect;
    m.id = effect.id;
    m.name = effect.name;
    m.enabled = effect.enabled;
    // Loop and times are neutral because the effect's own looping is already applied to the time
    // passed along.
    m.loop = modifier_loop::none;
    m.start_time = 0.0;
    m.duration = 0.0;
    m.repeat_count = 1;
    for (int i = 0; i < 3; ++i) m.angular_velocity[i] = effect.angular_velocity[i] * f;
    m.radius = effect.radius * f;
    m.height = effect.height * f;
    m.amplitude = effect.amplitude * f;
    m.bias = effect.bias * f;
    m.distort_amplitude = effect.distort_amplitude * f;
    return m;
}

}  // namespace velmar::gamedev::engine::playback
