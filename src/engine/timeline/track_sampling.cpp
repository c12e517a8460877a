/*
 * Samples camera, light and object tracks at a time by taking the keyframe value and laying the
 * track's modifiers over it. The three public samplers share sample_track, which receives the key
 * sampling and interpolation functions as arguments, while overloads of set_position, spin and
 * add_channel adapt apply_modifier to each value type. A disabled modifier freezes the track at
 * its start time, and sample_track then leads the held pose back to the keys.
 */
#include "engine/timeline/track_sampling.h"

#include "engine/timeline/easing.h"
#include "engine/timeline/keyframe_interpolation.h"
#include "engine/timeline/keyframe_order.h"
#include "engine/timeline/modifier_timing.h"
#include "engine/timeline/modifier_waveform.h"

#include <cmath>

namespace velmar::gamedev::engine {

namespace {

// Channels a camera does not have are ignored, so a modifier set to one changes nothing here.
void add_camera_channel(renderer::camera& c, int channel, float v) {
    switch (channel) {
    case modifier_channel::position_x: c.position.x += v; break;
    case modifier_channel::position_y: c.position.y += v; break;
    case modifier_channel::position_z: c.position.z += v; break;
    case modifier_channel::yaw: c.yaw += v; break;
    case modifier_channel::pitch: c.pitch += v; break;
    case modifier_channel::roll: c.roll += v; break;
    default: break;
    }
}

void add_light_channel(light_state& l, int channel, float v) {
    switch (channel) {
    case modifier_channel::position_x: l.position[0] += v; break;
    case modifier_channel::position_y: l.position[1] += v; break;
    case modifier_channel::position_z: l.position[2] += v; break;
    case modifier_channel::intensity: l.intensity += v; break;
    default: break;
    }
}

// How each target takes the position an orbit sets and the rotation of a
// constant spin (only objects spin).
void set_position(renderer::camera& c, float x, float y, float z) { c.position = {x, y, z}; }
void set_position(light_state& l, float x, float y, float z) {
    l.position[0] = x;
    l.position[1] = y;
    l.position[2] = z;
}
void set_position(object_transform& o, float x, float y, float z) {
    o.position[0] = x;
    o.position[1] = y;
    o.position[2] = z;
}
void spin(renderer::camera&, const modifier&, float) {}
void spin(light_state&, const modifier&, float) {}
// The turn is computed from the local time, not accumulated from frame to frame: a velocity of 45
// at lt = 2 adds 90 to the sampled rotation.
void spin(object_transform& o, const modifier& m, float lt) {
    for (int i = 0; i < 3; ++i) o.rotation[i] += lt * m.angular_velocity[i];
}
void add_channel(renderer::camera& c, int channel, float v) { add_camera_channel(c, channel, v); }
void add_channel(light_state& l, int channel, float v) { add_light_channel(l, channel, v); }
void add_channel(object_transform& o, int channel, float v) { add_object_channel(o, channel, v); }

template <typename Value>
void apply_modifier(Value& value, const modifier& m, double l) {
    // A modifier with effects acts through them alone; its own type and channel are not used. Each
    // playing effect comes back here as a derived modifier with its own local time.
    if (!m.effects.empty()) {
        for_each_playing_effect(m, l, [&](const modifier& derived, double d) { apply_modifier(value, derived, d); });
        return;
    }
    const float lt = static_cast<float>(l);
    switch (m.type) {
    case modifier_type::rotate_constant:
        spin(value, m, lt);
        add_channel(value, m.channel,
                    evaluate_modifier_waveform(m.distorter, lt, m.distort_amplitude, m.distort_frequency,
                                               m.distort_phase));
        break;
    case modifier_type::orbit: {
        // An orbit replaces the position, discarding the keyed one and what earlier modifiers
        // added to it, so the modifier order matters. At angle 0 with radius 3, center (1, 0, 2)
        // and height 1 the position is (1, 1, 5). The distorter is added afterwards so that it is
        // not overwritten.
        const float angle = lt * m.angular_speed + m.phase;
        set_position(value, std::sin(angle) * m.radius + m.center[0], m.center[1] + m.height,
                     std::cos(angle) * m.radius + m.center[2]);
        add_channel(value, m.channel,
                    evaluate_modifier_waveform(m.distorter, lt, m.distort_amplitude, m.distort_frequency,
                                               m.distort_phase));
        break;
    }
    case modifier_type::sine:
    case modifier_type::shake:
    case modifier_type::pulse:
        add_channel(value, m.channel, modifier_channel_value(m, l));
        break;
    default:
        break;
    }
}

// The shared track sampler; Sample(keys, t, mode) is the keyframe sampler,
// Value(key) a key's values, Lerp the pair interpolation.
template <typename Value, typename Key, typename Sample, typename KeyValue, typename Lerp>
Value sample_track(const std::vector<Key>& keys, const std::vector<modifier>& modifiers, int mode, double t,
                   Sample sample, KeyValue key_value, Lerp lerp_pair) {
    // The latest disabled modifier that has started by t sets the freeze time h. With disabled
    // ones starting at 3 and 5, t = 4 freezes at 3 and t = 6 at 5.
    bool frozen = false;
    double h = 0.0;
    for (const modifier& m : modifiers) {
        if (!m.enabled && m.start_time <= t && (!frozen || m.start_time > h)) {
            frozen = true;
            h = m.start_time;
        }
    }

    Value value = sample(keys, frozen ? h : t, mode);
    if (frozen) {
        for (const modifier& m : modifiers) {
            // Modifiers that started before the freeze are evaluated at h rather than t, which
            // holds their motion still. One that starts exactly at h is left to the last loop.
            if (!m.enabled || !(m.start_time < h)) continue;
            double local = 0.0;
            if (loop_local_time(h - m.start_time, m.duration, m.loop, m.repeat_count, &local)) {
                apply_modifier(value, m, local);
            }
        }
        if (!keys.empty()) {
            // The held motion blends into the first key at or after t.
            const sorted_keys<Key> sorted(keys);
            // The binary search needs the keys in time order, hence the sorted view. When no key
            // is at or after t, r is the last key.
            const auto at = std::lower_bound(sorted.begin(), sorted.end(), t,
                                             [](const Key& k, double v) { return k.time < v; });
            const Key& r = at != sorted.end() && at->time >= t ? *at : sorted[sorted.size() - 1];
            // With h = 2, the next key at 6 and t = 3, f is 1/4, so the held pose reaches the
            // key's value as t nears 6.
            if (h < r.time && h < t && t < r.time) {
                const float f = playback::clamp_fraction(static_cast<float>((t - h) / (r.time - h)));
                value = lerp_pair(value, key_value(r), f);
            } else if (t >= r.time) {
                // On that key or past the last one, normal key sampling takes over and the held
                // pose is dropped, along with the modifiers that were part of it.
                value = sample(keys, t, mode);
            }
        }
    }
    for (const modifier& m : modifiers) {
        // While frozen, only modifiers starting at h or later run here, as the earlier ones are
        // already in the held pose and would count twice. They are added after the blend, so it
        // does not fade them.
        if (!m.enabled || !(m.start_time <= t) || (frozen && !(m.start_time >= h))) continue;
        double local = 0.0;
        if (loop_local_time(t - m.start_time, m.duration, m.loop, m.repeat_count, &local)) {
            apply_modifier(value, m, local);
        }
    }
    return value;
}

}  // namespace

void add_object_channel(object_transform& o, int channel, float v) {
    // Relies on the x, y and z constants of each group being consecutive, so that the difference
    // is an index from 0 to 2. Other channels are ignored.
    if (channel >= modifier_channel::position_x && channel <= modifier_channel::position_z) {
        o.position[channel - modifier_channel::position_x] += v;
    } else if (channel >= modifier_channel::rotation_x && channel <= modifier_channel::rotation_z) {
        o.rotation[channel - modifier_channel::rotation_x] += v;
    }
}

// Sums the bias, the main wave and the distorter. A sine with bias 1 and amplitude 2 gives 3 at
// its peak before the distorter is added; a type without a case here gives just the bias and the
// distorter.
float modifier_channel_value(const modifier& m, double l) {
    const float lt = static_cast<float>(l);
    float v = m.bias;
    switch (m.type) {
    case modifier_type::sine: v += m.amplitude * std::sin(lt * m.frequency + m.phase); break;
    case modifier_type::shake: v += evaluate_modifier_waveform(2, lt, m.amplitude, m.frequency, m.phase); break;
    case modifier_type::pulse: v += evaluate_modifier_waveform(3, lt, m.amplitude, m.frequency, m.phase); break;
    default: break;
    }
    return v + evaluate_modifier_waveform(m.distorter, lt, m.distort_amplitude, m.distort_frequency, m.distort_phase);
}

// For these three, l is the modifier's own local time, as loop_local_time yields it, not the
// timeline time.
void apply_camera_modifier(renderer::camera& value, const modifier& m, double l) { apply_modifier(value, m, l); }
void apply_light_modifier(light_state& value, const modifier& m, double l) { apply_modifier(value, m, l); }
void apply_object_modifier(object_transform& value, const modifier& m, double l) { apply_modifier(value, m, l); }

renderer::camera sample_camera_track(const camera_track& track, double t) {
    return sample_track<renderer::camera>(track.keyframes.get(), track.modifiers, track.interpolation, t,
                                          sample_camera_keyframes, camera_from_keyframe, lerp_camera_state);
}

light_state sample_light_track(const light_track& track, double t) {
    return sample_track<light_state>(track.keyframes.get(), track.modifiers, track.interpolation, t,
                                     sample_light_keyframes, light_from_keyframe, lerp_light_state);
}

// The mesh index is passed through unchecked and does not affect the sampling.
object_state sample_object_track(const object_track& track, std::uint64_t mesh_asset_index, double t) {
    object_state out;
    out.mesh_asset_index = mesh_asset_index;
    out.transform = sample_track<object_transform>(track.keyframes.get(), track.modifiers, track.interpolation, t,
                                                   sample_object_keyframes, transform_from_keyframe,
                                                   lerp_object_transform);
    // These come straight from the track, so neither keys nor modifiers change them here;
    // evaluate_scene takes only the transform and samples materials separately.
    out.alpha = track.alpha;
    out.unlit = track.unlit;
    out.glow_strength = track.glow_strength;
    out.double_sided = track.double_sided;
    out.per_pixel_shading = track.per_pixel_shading;
    return out;
}

}  // namespace velmar::gamedev::engine
