/*
 * Applies a property editor's values to a modifier in place and keeps the ids of modifiers and
 * effects unique. A modifier without effects is first expanded into one effect; the edit goes to
 * the first effect, whose motion is then copied back, so that the modifier and its first effect
 * agree. The expanded effect is dropped again when the modifier alone can hold the result. The
 * number and time readers leave the stored value alone when an entry is missing.
 */
#include "engine/project/modifier.h"

#include "engine/project/property_editor_values.h"
#include "engine/project/record_ids.h"

#include <fmt/format.h>

#include <algorithm>
#include <variant>

namespace velmar::gamedev::engine {

namespace {

// Number parameter: int converted, float taken; absent or string keeps.
void take_number(const parameter_list& params, const char* name, float& value) {
    const parameter* p = find_parameter(params, name);
    if (p == nullptr) return;
    if (const auto* i = std::get_if<std::int32_t>(&p->value)) value = static_cast<float>(*i);
    else if (const auto* f = std::get_if<float>(&p->value)) value = *f;
}

// Times pass through single precision; one handed back as the float it reads as (left out, or shown and
// left alone) keeps its stored bits.
void take_time(const parameter_list& params, const char* name, double& value) {
    // The stored time as single precision shows it. A stored 0.1 shows as 0.1f; when 0.1f comes
    // back nothing is written, whereas widening it would store about 0.10000000149.
    const float was = static_cast<float>(value);
    float f = was;
    take_number(params, name, f);
    if (f != was) value = static_cast<double>(f);
}

// Whole number: int taken, float truncated toward zero.
std::int32_t whole_number(const parameter_list& params, const char* name, std::int32_t fallback) {
    const parameter* p = find_parameter(params, name);
    if (p == nullptr) return fallback;
    // Returned directly rather than by way of float, which cannot hold every whole number above
    // 16777216.
    if (const auto* i = std::get_if<std::int32_t>(&p->value)) return *i;
    if (const auto* f = std::get_if<float>(&p->value)) return truncate_to_int(*f);
    return fallback;
}

// An entry absent or holding the number shown for it.
bool shown_as(const parameter_list& params, const char* name, float shown) {
    // Starting from the shown number makes a missing entry, or one holding a string, compare
    // equal.
    float value = shown;
    take_number(params, name, value);
    return value == shown;
}

// Any other word gives sine, as "sine" itself does.
std::int32_t type_from_choice(const std::string& text) {
    if (text == "orbit") return modifier_type::orbit;
    if (text == "rotate_constant") return modifier_type::rotate_constant;
    if (text == "shake") return modifier_type::shake;
    if (text == "pulse") return modifier_type::pulse;
    return modifier_type::sine;
}

}  // namespace

// The base initialiser copies only the motion part; blend, local start and easing keep their
// defaults. A modifier with id "m1" gives the effect id "m1_effect".
modifier_effect::modifier_effect(const modifier& from) : modifier_motion(from) {
    id = from.id.empty() ? std::string("effect_1") : from.id + "_effect";
    name = from.name.empty() ? std::string("Effect 1") : from.name;
    enabled = from.enabled;
    duration = from.duration;
    loop = from.loop;
    repeat_count = from.repeat_count;
}

bool normalize_effect_ids(std::vector<modifier_effect>& effects, const std::string& modifier_id) {
    const std::string prefix = modifier_id.empty() ? std::string("effect") : fmt::format("{}_effect", modifier_id);
    return assign_unique_ids(effects, prefix);
}

bool normalize_modifier_ids(std::vector<modifier>& modifiers, const std::string& owner_id) {
    const std::string prefix = owner_id.empty() ? std::string("modifier") : fmt::format("{}_modifier", owner_id);
    bool changed = assign_unique_ids(modifiers, prefix);
    // Runs after the modifiers' own pass because the effect prefix is built from the final
    // modifier id. The call stands left of || so that it still runs once changed is true.
    for (modifier& m : modifiers) changed = normalize_effect_ids(m.effects, m.id) || changed;
    return changed;
}

std::string next_modifier_id(const std::vector<modifier>& modifiers, const std::string& prefix) {
    return next_record_id(modifiers, prefix);
}

// Only the first effect is edited; further ones are added or dropped at the end of the list.
void apply_modifier_parameters(modifier& m, const gui::property_editor_values& values) {
    const parameter_list& p = values.params;
    m.name = values.name;
    if (values.primary == "stop") {
        // Already stopped: its motion stays as stored, for when it runs again.
        if (!m.enabled) {
            take_time(p, "start_time", m.start_time);
            return;
        }
        // Stopping a running modifier resets its type, loop, duration and repeat count and removes
        // its effects; radius, amplitude and the other motion numbers stay.
        m.enabled = false;
        m.type = modifier_type::sine;
        m.loop = modifier_loop::none;
        take_time(p, "start_time", m.start_time);
        m.duration = 0.0;
        m.repeat_count = 1;
        m.effects.clear();
        return;
    }
    // An unknown choice falls to repeat_forever here, while parse_loop in the text reader falls to
    // none.
    if (values.secondary == "none") m.loop = modifier_loop::none;
    else if (values.secondary == "repeat_n") m.loop = modifier_loop::repeat_n;
    else m.loop = modifier_loop::repeat_forever;
    m.enabled = values.flags[0];
    // Without an effect block the modifier plays its own motion as its one effect, which the inspector
    // shows starting at once, as long as the modifier and without easing. The block is made only when
    // the values ask for what the modifier alone cannot hold.
    const bool block_needed = !m.effects.empty() || whole_number(p, "effect_count", 1) > 1 ||
                              !shown_as(p, "effect_local_start", 0.0f) ||
                              !shown_as(p, "effect_duration", static_cast<float>(m.duration)) ||
                              !shown_as(p, "ease_in_duration", 0.0f) || !shown_as(p, "ease_out_duration", 0.0f);
    // The times change only after block_needed is settled, since the inspector showed the effect
    // duration from the old value. With the duration edited from 2 to 5 and the effect duration
    // left at 2, the test compares 2 with 2 and no block is made; done later, it would compare 2
    // with 5.
    take_time(p, "start_time", m.start_time);
    take_time(p, "duration", m.duration);
    m.repeat_count = std::max(1, whole_number(p, "repeat_count", m.repeat_count));

    // Built after the times are taken, so the effect starts out with the new duration.
    if (m.effects.empty()) m.effects.emplace_back(m);

    // A missing count keeps the present number, up to 16: a list of 20 loses its last four. A
    // count of 0 becomes 1, so the list never empties and front() below stays valid.
    const auto current = static_cast<std::int32_t>(std::min<std::size_t>(m.effects.size(), 16));
    const std::int32_t wanted = std::clamp(whole_number(p, "effect_count", current), 1, 16);
    // A copy, not a reference, because push_back may move the list. It predates the edits below,
    // so added effects carry the first effect's earlier values.
    const modifier_effect first = m.effects.front();
    const std::string owner = m.id.empty() ? std::string("modifier") : m.id;
    while (static_cast<std::int32_t>(m.effects.size()) < wanted) {
        modifier_effect copy = first;
        const std::size_t position = m.effects.size() + 1;
        copy.id = fmt::format("{}_effect_{}", owner, position);
        copy.name = fmt::format("Effect {}", position);
        m.effects.push_back(std::move(copy));
    }
    if (static_cast<std::int32_t>(m.effects.size()) > wanted) m.effects.resize(static_cast<std::size_t>(wanted));

    modifier_effect& e = m.effects.front();
    e.type = type_from_choice(values.primary);
    e.enabled = m.enabled;
    e.loop = m.loop;
    e.repeat_count = m.repeat_count;
    take_time(p, "effect_local_start", e.local_start);
    take_time(p, "effect_duration", e.duration);
    take_number(p, "center_x", e.center[0]);
    take_number(p, "center_y", e.center[1]);
    take_number(p, "center_z", e.center[2]);
    take_number(p, "angular_velocity_x", e.angular_velocity[0]);
    take_number(p, "angular_velocity_y", e.angular_velocity[1]);
    take_number(p, "angular_velocity_z", e.angular_velocity[2]);
    take_number(p, "radius", e.radius);
    take_number(p, "angular_speed", e.angular_speed);
    take_number(p, "height", e.height);
    // values.interpolation stands in when the channel entry is missing. Only 0 to 9 are accepted,
    // so 10 or -1 becomes position_y.
    const std::int32_t channel = whole_number(p, "channel_index", values.interpolation);
    e.channel = (channel >= 0 && channel <= 9) ? channel : modifier_channel::position_y;
    take_number(p, "amplitude", e.amplitude);
    take_number(p, "frequency", e.frequency);
    take_number(p, "phase", e.phase);
    take_number(p, "bias", e.bias);
    take_number(p, "ease_in_duration", e.ease_in_duration);
    take_number(p, "ease_out_duration", e.ease_out_duration);
    e.distorter = distorter_from_int(whole_number(p, "distorter_index", e.distorter));
    take_number(p, "distort_amplitude", e.distort_amplitude);
    take_number(p, "distort_frequency", e.distort_frequency);
    take_number(p, "distort_phase", e.distort_phase);

    // Assigning through the base copies the motion and leaves the modifier's id, name and times
    // alone. It has to come before the clear, which destroys the effect that e refers to.
    static_cast<modifier_motion&>(m) = e;
    if (!block_needed) m.effects.clear();
}

}  // namespace velmar::gamedev::engine
