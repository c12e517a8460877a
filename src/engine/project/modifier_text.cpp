/*
 * Reads modifiers and their effects from project text and writes them back. Each reader starts
 * from a default record and lets read_block pass it one key at a time: the block's own keys are
 * tried first, then the motion keys that both blocks share. The writers emit the same keys through
 * a block_writer, with a modifier's effects nested inside its block. Small pairs of functions
 * translate between enum values and their words, so a new enum value needs both directions.
 */
#include "engine/project/modifier.h"
#include "engine/project/project_format.h"

namespace velmar::gamedev::engine::project_format {

namespace {

// An unknown word gives none, which differs from a missing key: read_modifier then keeps the
// struct's default, repeat_forever, while an effect's default is none.
std::int32_t parse_loop(std::string_view t) {
    if (t == "repeat_forever") return modifier_loop::repeat_forever;
    if (t == "repeat_n") return modifier_loop::repeat_n;
    return modifier_loop::none;
}
// A value outside the enum is written as "none" and so reads back as none. The views point at
// string literals and stay valid after the return.
std::string_view loop_name(std::int32_t v) {
    if (v == modifier_loop::repeat_forever) return "repeat_forever";
    if (v == modifier_loop::repeat_n) return "repeat_n";
    return "none";
}
// Unknown words turn the distortion off instead of failing the read.
std::int32_t parse_distorter(std::string_view t) {
    if (t == "sine") return modifier_distorter::sine;
    if (t == "shake") return modifier_distorter::shake;
    if (t == "pulse") return modifier_distorter::pulse;
    return modifier_distorter::none;
}
std::string_view distorter_name(std::int32_t v) {
    if (v == modifier_distorter::sine) return "sine";
    if (v == modifier_distorter::shake) return "shake";
    if (v == modifier_distorter::pulse) return "pulse";
    return "none";
}
// Two spellings are read for override_value, but effect_blend_name writes only "override", so a
// file using the longer one changes spelling when saved.
std::int32_t parse_effect_blend(std::string_view t) {
    if (t == "override" || t == "override_value") return effect_blend::override_value;
    if (t == "multiply") return effect_blend::multiply;
    return effect_blend::additive;
}
std::string_view effect_blend_name(std::int32_t v) {
    if (v == effect_blend::override_value) return "override";
    if (v == effect_blend::multiply) return "multiply";
    return "additive";
}

// Motion keys shared by both blocks; false when the key is not one of them.
bool read_motion_key(tokenizer& tok, const std::string& key, modifier_motion& r) {
    // The key has already been taken from the tokenizer, and the matching branch takes its value:
    // three numbers for angular_velocity and center, one item for the others. With no match
    // nothing more is consumed, so the caller can pass the false on with the tokenizer still just
    // behind the key.
    if (key == "type") r.type = parse_modifier_type(tok.next_token());
    else if (key == "channel") r.channel = parse_channel(tok.next_token());
    else if (key == "angular_velocity") read_floats(tok, r.angular_velocity, 3);
    else if (key == "center") read_floats(tok, r.center, 3);
    else if (key == "radius") r.radius = read_float(tok);
    else if (key == "angular_speed") r.angular_speed = read_float(tok);
    else if (key == "height") r.height = read_float(tok);
    else if (key == "amplitude") r.amplitude = read_float(tok);
    else if (key == "frequency") r.frequency = read_float(tok);
    else if (key == "phase") r.phase = read_float(tok);
    else if (key == "bias") r.bias = read_float(tok);
    else if (key == "distorter") r.distorter = parse_distorter(tok.next_token());
    else if (key == "distort_amplitude") r.distort_amplitude = read_float(tok);
    else if (key == "distort_frequency") r.distort_frequency = read_float(tok);
    else if (key == "distort_phase") r.distort_phase = read_float(tok);
    else return false;
    return true;
}

// Separate from write_wave because write_modifier puts the channel between the two, while
// write_modifier_effect writes it near the top. The readers go by key, so this order matters only
// for the look of the file.
void write_rotation_and_orbit(const block_writer& w, const modifier_motion& r) {
    w.floats("angular_velocity", r.angular_velocity, 3);
    w.floats("center", r.center, 3);
    w.real("radius", r.radius);
    w.real("angular_speed", r.angular_speed);
    w.real("height", r.height);
}

void write_wave(const block_writer& w, const modifier_motion& r) {
    w.real("amplitude", r.amplitude);
    w.real("frequency", r.frequency);
    w.real("phase", r.phase);
    w.real("bias", r.bias);
}

// Written even when the distorter is none, so the distortion numbers survive a save while it is
// switched off.
void write_distortion(const block_writer& w, const modifier_motion& r) {
    w.raw("distorter", distorter_name(r.distorter));
    w.real("distort_amplitude", r.distort_amplitude);
    w.real("distort_frequency", r.distort_frequency);
    w.real("distort_phase", r.distort_phase);
}

}  // namespace

// Missing keys keep the struct's defaults, such as enabled, additive blending and smoothstep
// easing. Keys may come in any order, and a repeated key replaces the earlier value.
modifier_effect read_modifier_effect(tokenizer& tok) {
    modifier_effect e;
    read_block(tok, "procedural effect", [&](const std::string& key) {
        if (key == "id") e.id = read_text(tok);
        else if (key == "name") e.name = read_text(tok);
        else if (key == "blend") e.blend = parse_effect_blend(tok.next_token());
        else if (key == "enabled") e.enabled = read_bool(tok);
        else if (key == "local_start") e.local_start = read_double(tok);
        else if (key == "duration") e.duration = read_double(tok);
        else if (key == "loop") e.loop = parse_loop(tok.next_token());
        else if (key == "repeat_count") e.repeat_count = read_int(tok);
        else if (key == "ease_in") e.ease_in = parse_interpolation_mode(tok.next_token());
        else if (key == "ease_out") e.ease_out = parse_interpolation_mode(tok.next_token());
        else if (key == "ease_in_duration") e.ease_in_duration = read_float(tok);
        else if (key == "ease_out_duration") e.ease_out_duration = read_float(tok);
        else return read_motion_key(tok, key, e);
        // Reached only by the effect's own keys; for the rest, the answer of read_motion_key
        // decides whether the key counts as known.
        return true;
    });
    return e;
}

// Each "effect" key appends one effect, so their order in the file is their order in the list, and
// the first one is the one the modifier's motion mirrors. The modifier's motion comes from its own
// keys here, not from that effect.
modifier read_modifier(tokenizer& tok) {
    modifier m;
    read_block(tok, "modifier", [&](const std::string& key) {
        if (key == "id") m.id = read_text(tok);
        else if (key == "name") m.name = read_text(tok);
        else if (key == "loop") m.loop = parse_loop(tok.next_token());
        else if (key == "enabled") m.enabled = read_bool(tok);
        else if (key == "start_time") m.start_time = read_double(tok);
        else if (key == "duration") m.duration = read_double(tok);
        else if (key == "repeat_count") m.repeat_count = read_int(tok);
        else if (key == "effect") m.effects.push_back(read_modifier_effect(tok));
        else return read_motion_key(tok, key, m);
        return true;
    });
    return m;
}

// The level is that of the "effect {" line; the keys are written through the writer that open
// returns. Ids and names go through text, which read_text reads back, while enum words go through
// raw and come back as single tokens.
std::ostream& write_modifier_effect(std::ostream& out, const modifier_effect& e, int level) {
    const block_writer w = block_writer(out, level).open("effect");
    w.text("id", e.id);
    w.text("name", e.name);
    w.raw("type", modifier_type_name(e.type));
    w.raw("channel", channel_name(e.channel));
    w.raw("blend", effect_blend_name(e.blend));
    w.boolean("enabled", e.enabled);
    w.time("local_start", e.local_start);
    w.time("duration", e.duration);
    w.raw("loop", loop_name(e.loop));
    w.integer("repeat_count", e.repeat_count);
    w.raw("ease_in", interpolation_mode_name(e.ease_in));
    w.raw("ease_out", interpolation_mode_name(e.ease_out));
    w.real("ease_in_duration", e.ease_in_duration);
    w.real("ease_out_duration", e.ease_out_duration);
    write_rotation_and_orbit(w, e);
    write_wave(w, e);
    write_distortion(w, e);
    w.close();
    return out;
}

// The modifier's own motion is written even when effects follow, because read_modifier does not
// rebuild it from the first effect.
std::ostream& write_modifier(std::ostream& out, const modifier& m, int level) {
    const block_writer w = block_writer(out, level).open("modifier");
    w.text("id", m.id);
    w.text("name", m.name);
    w.raw("type", modifier_type_name(m.type));
    w.raw("loop", loop_name(m.loop));
    w.boolean("enabled", m.enabled);
    w.time("start_time", m.start_time);
    w.time("duration", m.duration);
    w.integer("repeat_count", m.repeat_count);
    write_rotation_and_orbit(w, m);
    w.raw("channel", channel_name(m.channel));
    write_wave(w, m);
    write_distortion(w, m);
    // Effects go out before the close and at the opened block's level, so they lie inside the
    // modifier, where read_modifier looks for "effect" keys.
    for (const modifier_effect& e : m.effects) write_modifier_effect(out, e, w.level());
    w.close();
    return out;
}

}  // namespace velmar::gamedev::engine::project_format
