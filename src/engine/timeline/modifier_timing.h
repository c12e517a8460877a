#pragma once

#include "engine/project/modifier.h"

namespace velmar::gamedev::engine {

// The loop rule of modifiers and effects: e is the time since the start
// (>= 0). Past the duration, repeat_forever wraps, repeat_n wraps for
// max(repeat_count, 1) cycles and is over after them, none is over. False
// when over; *local is then untouched.
bool loop_local_time(double e, double duration, int loop, int repeat_count, double* local);

// The weight of an effect at its wrapped time d and unwrapped time elapsed:
// the ease in looks at the first cycle only, the ease out at the end of
// every cycle.
float fade_envelope(const modifier_effect& effect, double d, double elapsed);

}  // namespace velmar::gamedev::engine

namespace velmar::gamedev::engine::playback {

// A plain modifier playing one effect, its strengths scaled by f.
modifier modifier_from_effect(const modifier_effect& effect, float f);

}  // namespace velmar::gamedev::engine::playback

namespace velmar::gamedev::engine {

// A modifier with effects acts only through them: each enabled effect that
// has started plays as a derived modifier at its own looped time, weighted
// by its envelope. apply(derived_modifier, local_time) does the work.
template <typename Apply>
void for_each_playing_effect(const modifier& m, double l, Apply apply) {
    for (const modifier_effect& effect : m.effects) {
        if (!effect.enabled || !(effect.local_start <= l)) continue;
        const double elapsed = l - effect.local_start;
        double d = 0.0;
        if (!loop_local_time(elapsed, effect.duration, effect.loop, effect.repeat_count, &d)) continue;
        apply(playback::modifier_from_effect(effect, fade_envelope(effect, d, elapsed)), d);
    }
}

}  // namespace velmar::gamedev::engine
