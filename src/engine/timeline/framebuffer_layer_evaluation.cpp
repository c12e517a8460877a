/*
 * Works out how framebuffer layers look at a time t. For a keyframed layer the keys are put in
 * time order, the current key is held or blended toward the next, and the modifiers are then
 * applied on top; a layer without keys is copied as it is. The optional, vector and slot-reusing
 * entry points share evaluate_layer_into, so they give the same values. Parameters are matched by
 * name, not by position, in each step that combines two lists.
 */
#include "engine/timeline/framebuffer_layer_evaluation.h"

#include "engine/timeline/easing.h"
#include "engine/timeline/keyframe_order.h"
#include "engine/timeline/modifier_timing.h"
#include "engine/timeline/modifier_waveform.h"

#include <algorithm>
#include <cmath>
#include <variant>

namespace velmar::gamedev::engine::playback {

namespace {

// A layer keyed within the first frame shows from 0.
constexpr double first_frame_snap = 1.0 / 60.0;

// g is not clamped, so a value outside [0, 1] extrapolates.
float lerp(float a, float b, float g) { return a + (b - a) * g; }

// Needs a number: std::get throws on a string, so callers check is_number first.
float as_float(const parameter& p) {
    if (const auto* i = std::get_if<std::int32_t>(&p.value)) return static_cast<float>(*i);
    return std::get<float>(p.value);
}

bool is_number(const parameter& p) { return !std::holds_alternative<std::string>(p.value); }

// Opacity held to [0, 1]; NaN counts as 0 so no later byte conversion sees it.
float clamp_opacity(float v) {
    // The negated test is what catches NaN, as any comparison with it is false; v <= 0 would let
    // it through.
    if (!(v > 0.0f)) return 0.0f;
    return v < 1.0f ? v : 1.0f;
}

// out[i] = p, over the element that is there (keeping its storage) or appended.
parameter& assign_at(parameter_list& out, std::size_t i, const parameter& p) {
    // i may be at most out.size(), so that an append lands exactly at index i. The returned
    // reference lasts only until the next append.
    if (i < out.size()) {
        out[i] = p;
    } else {
        out.push_back(p);
    }
    return out[i];
}

// interpolate_parameters into out, reusing the storage out has.
void interpolate_parameters_into(parameter_list& out, const parameter_list& a, const parameter_list& b, float g) {
    std::size_t n = 0;
    for (const parameter& p : a) {
        const parameter* m = find_parameter(b, p.name);
        // The copy brings p's name and value, so the branches below only replace the value. out
        // must be a different list from a and b, as it is overwritten while they are read.
        parameter& r = assign_at(out, n++, p);
        if (m == nullptr) {
            // p's value as it is
        } else if (!is_number(p) || !is_number(*m)) {
            // A string on either side cannot be blended, so p's value stays until g reaches 1; at
            // g = 0.99 it is still a's.
            if (g >= 1.0f) r.value = m->value;
        } else if (std::holds_alternative<std::int32_t>(p.value) && std::holds_alternative<std::int32_t>(m->value)) {
            // Only a pair of ints stays an int: 1 and 4 at g = 0.5 give 2.5, stored as 3. An int
            // paired with a float becomes a float below.
            r.value = round_half_away_to_int(lerp(as_float(p), as_float(*m), g));
        } else {
            r.value = lerp(as_float(p), as_float(*m), g);
        }
    }
    for (const parameter& m : b) {
        // Entries found only in b appear with their full value at any g, even 0.
        if (find_parameter(a, m.name) == nullptr) assign_at(out, n++, m);
    }
    // Cuts off entries left over from an earlier, longer result in the reused list.
    out.resize(n);
}

void interpolate_layer_state(framebuffer_layer& layer, const framebuffer_layer_state& k,
                             const framebuffer_layer_state& n, float g, parameter_list& interpolated) {
    // Set without a test because the caller blends only when both keys are active and enabled.
    layer.enabled = true;
    // Flags, order and modes have no in-between value, so they stay k's until g reaches 1.
    const framebuffer_layer_state& discrete = g >= 1.0f ? n : k;
    layer.postprocess_enabled = discrete.postprocess_enabled;
    layer.z_order = discrete.z_order;
    layer.blend_mode = discrete.blend_mode;
    layer.filter_mode = discrete.filter_mode;
    layer.opacity = lerp(k.opacity, n.opacity, g);
    for (int i = 0; i < 2; ++i) {
        layer.position[i] = lerp(k.position[i], n.position[i], g);
        layer.scale[i] = lerp(k.scale[i], n.scale[i], g);
        layer.anchor[i] = lerp(k.anchor[i], n.anchor[i], g);
    }
    layer.rotation_degrees = lerp(k.rotation_degrees, n.rotation_degrees, g);
    interpolate_parameters_into(interpolated, k.params, n.params, g);
    // The keys are blended with each other first and the result is laid over the layer, so a layer
    // parameter that neither key names keeps its own value.
    overlay_parameters_in_place(layer.params, interpolated);
}

}  // namespace

const parameter* find_layer_parameter(const parameter_list& params, const std::string& name) {
    return find_parameter(params, name);
}

parameter_list interpolate_parameters(const parameter_list& a, const parameter_list& b, float g) {
    parameter_list out;
    out.reserve(std::max(a.size(), b.size()));
    interpolate_parameters_into(out, a, b, g);
    return out;
}

void overlay_parameters_in_place(parameter_list& base, const parameter_list& top) {
    for (const parameter& p : top) {
        // Only the first entry of that name in base changes. If top names something twice, the
        // later value wins, since an entry appended earlier in the loop is found again here.
        const auto it = std::find_if(base.begin(), base.end(), [&](const parameter& q) { return q.name == p.name; });
        if (it != base.end()) {
            it->value = p.value;
        } else {
            base.push_back(p);
        }
    }
}

parameter_list overlay_parameters(const parameter_list& base, const parameter_list& top) {
    parameter_list out = base;
    overlay_parameters_in_place(out, top);
    return out;
}

void apply_layer_keyframe_state(framebuffer_layer& layer, const framebuffer_layer_keyframe& key) {
    const framebuffer_layer_state& k = key.state;
    // The key's own flag and the flag in its state must both be on.
    layer.enabled = key.active && k.enabled;
    layer.postprocess_enabled = k.postprocess_enabled;
    layer.z_order = k.z_order;
    layer.blend_mode = k.blend_mode;
    layer.filter_mode = k.filter_mode;
    layer.opacity = k.opacity;
    for (int i = 0; i < 2; ++i) {
        layer.position[i] = k.position[i];
        layer.scale[i] = k.scale[i];
        layer.anchor[i] = k.anchor[i];
    }
    layer.rotation_degrees = k.rotation_degrees;
    overlay_parameters_in_place(layer.params, k.params);
}

void apply_layer_channel(framebuffer_layer& layer, int channel, float v) {
    switch (channel) {
    case modifier_channel::position_x:
        layer.position[0] += v;
        break;
    case modifier_channel::position_y:
        layer.position[1] += v;
        break;
    case modifier_channel::rotation_z:
    case modifier_channel::roll:
        layer.rotation_degrees += v;
        break;
    case modifier_channel::intensity:
        // Clamped at every step, so the order of modifiers matters: from 0.9, adding 0.3 and then
        // -0.3 ends at 0.7, not 0.9.
        layer.opacity = clamp_opacity(layer.opacity + v);
        break;
    default:
        break;
    }
}

void apply_layer_modifier(framebuffer_layer& layer, const modifier& m, double s) {
    // A modifier with effects only acts through them: its own type and distorter are skipped, and
    // each playing effect comes back into this function with its own local time.
    if (!m.effects.empty()) {
        for_each_playing_effect(m, s,
                                [&](const modifier& derived, double d) { apply_layer_modifier(layer, derived, d); });
        return;
    }
    const float st = static_cast<float>(s);
    // The distorter's offset o is added on the modifier's channel by each type handled below; a
    // type that reaches default drops it.
    const float o = evaluate_oscillator(m.distorter, st, m.distort_amplitude, m.distort_frequency, m.distort_phase);
    switch (m.type) {
    case modifier_type::rotate_constant:
        // A layer turns only in its plane, so just the third component counts: a velocity of 90 at
        // s = 2 adds 180 degrees.
        layer.rotation_degrees += st * m.angular_velocity[2];
        apply_layer_channel(layer, m.channel, o);
        break;
    case modifier_type::orbit: {
        const float a = st * m.angular_speed + m.phase;
        // Orbit replaces the position instead of adding to it, so the keyframed position and
        // offsets from earlier modifiers are lost. o is added afterwards for that reason.
        layer.position[0] = m.center[0] + m.radius * std::sin(a);
        layer.position[1] = m.center[1] + m.radius * std::cos(a) + m.height;
        apply_layer_channel(layer, m.channel, o);
        break;
    }
    case modifier_type::sine:
        apply_layer_channel(layer, m.channel, m.bias + m.amplitude * std::sin(st * m.frequency + m.phase) + o);
        break;
    case modifier_type::shake:
        apply_layer_channel(layer, m.channel,
                            m.bias + evaluate_modifier_waveform(2, st, m.amplitude, m.frequency, m.phase) + o);
        break;
    case modifier_type::pulse:
        apply_layer_channel(layer, m.channel,
                            m.bias + evaluate_modifier_waveform(3, st, m.amplitude, m.frequency, m.phase) + o);
        break;
    default:
        break;
    }
}

void apply_layer_modifiers(framebuffer_layer& layer, double t) {
    // A disabled modifier is a freeze point: motion that began before it
    // holds its value at that moment, and later modifiers stay off.
    bool frozen = false;
    double c = 0.0;
    for (const modifier& m : layer.modifiers) {
        // Picks the latest disabled modifier that has started by t. With disabled ones at 2 and 5,
        // t = 4 freezes at 2 and t = 6 freezes at 5.
        if (!m.enabled && m.start_time <= t && (!frozen || m.start_time > c)) {
            frozen = true;
            c = m.start_time;
        }
    }
    const double at = frozen ? c : t;
    // Applying a modifier changes the layer's values, never its modifier list.
    const std::vector<modifier>& mods = layer.modifiers;
    for (std::size_t i = 0; i < mods.size(); ++i) {
        const modifier& m = mods[i];
        if (!m.enabled) continue;
        // While frozen the comparison is strict, so a modifier starting exactly at the freeze
        // point stays off. Without a freeze, one starting exactly at t already runs.
        if (frozen ? !(m.start_time < c) : !(m.start_time <= t)) continue;
        double local = 0.0;
        // Uses the freeze time, not t: a modifier started at 1 and frozen at 3 is still evaluated
        // 2 seconds in when t is 10.
        if (!loop_local_time(at - m.start_time, m.duration, m.loop, m.repeat_count, &local)) continue;
        apply_layer_modifier(layer, m, local);
    }
}

namespace {

// The layer's values at t into out (assigned over whatever out held); false, with out untouched,
// when the layer is hidden then.
bool evaluate_layer_into(const framebuffer_layer& layer, double t, bool keyframed_only, framebuffer_layer& out,
                         parameter_list& interpolated) {
    if (layer.keyframes.empty()) {
        if (keyframed_only) return false;
        // Modifiers are not applied on this path, as they run only for keyframed layers.
        out = layer;
        return true;
    }
    // Indices below refer to this time order, not to the order in the layer's list.
    const sorted_keys<framebuffer_layer_keyframe> keys(layer.keyframes);
    double first_time = keys[0].time;
    // A first key at 0.01 counts as 0, while one at 0.02 is later than 1/60 and keeps its time.
    if (first_time > 0.0 && first_time <= first_frame_snap) first_time = 0.0;
    // Written as a negation so that a NaN t hides the layer.
    if (!(t >= first_time)) return false;

    // The last key at or before t; the first key counts with its snapped time.
    std::size_t k = last_key_at_or_before(keys, t);
    const framebuffer_layer_keyframe& key = keys[k];
    // Decided before out is assigned, which keeps the promise that a hidden layer leaves it
    // untouched.
    if (!key.active || !key.state.enabled) return false;

    // Starts from the whole layer, so its modifiers and the parameters no key mentions carry over.
    out = layer;
    const bool has_next = k + 1 < keys.size();
    // There is nothing to blend toward when the next key is missing or hidden, so the current
    // state is held.
    if (!has_next || !keys[k + 1].active || !keys[k + 1].state.enabled) {
        apply_layer_keyframe_state(out, key);
    } else {
        const framebuffer_layer_keyframe& next = keys[k + 1];
        float g = 0.0f;
        if (layer.interpolation != interpolation_mode::step) {
            // The floor avoids a division by zero. Keys at 2 and 4 with t = 2.5 give 0.25 before
            // easing.
            const double span = std::max(next.time - key.time, 1e-6);
            g = apply_easing(layer.interpolation, static_cast<float>((t - key.time) / span));
        }
        interpolate_layer_state(out, key.state, next.state, g, interpolated);
    }
    // Must follow the keyframe state, which would otherwise overwrite the modifiers' offsets.
    apply_layer_modifiers(out, t);
    return out.enabled;
}

}  // namespace

std::optional<framebuffer_layer> evaluate_framebuffer_layer(const framebuffer_layer& layer, double t,
                                                            bool keyframed_only) {
    framebuffer_layer out;
    parameter_list interpolated;
    if (!evaluate_layer_into(layer, t, keyframed_only, out, interpolated)) return std::nullopt;
    return out;
}

std::vector<framebuffer_layer> evaluate_framebuffer_layers(const scene_record& scene, double t, bool keyframed_only) {
    std::vector<framebuffer_layer> out;
    out.reserve(scene.framebuffer_layers.size());
    for (const framebuffer_layer& layer : scene.framebuffer_layers) {
        if (auto evaluated = evaluate_framebuffer_layer(layer, t, keyframed_only)) out.push_back(std::move(*evaluated));
    }
    return out;
}

void evaluate_framebuffer_layers(const scene_record& scene, double t, bool keyframed_only, evaluated_layer_list& out) {
    out.count = 0;
    // The slot list only grows here. Slots from count onward may hold layers of an earlier
    // evaluation and are not part of the result.
    if (out.slots.size() < scene.framebuffer_layers.size()) out.slots.resize(scene.framebuffer_layers.size());
    for (const framebuffer_layer& layer : scene.framebuffer_layers) {
        // A hidden layer does not advance count, so the next visible one takes the same slot and
        // the result stays contiguous.
        if (evaluate_layer_into(layer, t, keyframed_only, out.slots[out.count], out.interpolated)) ++out.count;
    }
}

}  // namespace velmar::gamedev::engine::playback
