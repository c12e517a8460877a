/*
 * Reads and writes the text blocks of textures, audio tracks and audio control keyframes. Each
 * reader hands read_block a callback that takes one key, pulls the value from the same tokenizer
 * and returns whether it knew the key; fields whose key does not occur keep the struct's defaults.
 * The writers open a block at the given level, emit the fields in a fixed order and close it.
 * Tracks and keyframes share their mix values through read_mix_key and write_mix_lines.
 */
#include "engine/project/audio_track.h"
#include "engine/project/project_format.h"
#include "engine/project/texture_asset.h"

#include <array>

namespace velmar::gamedev::engine::project_format {

namespace {

// Indexed by the texture_format value, so entry 3 is "r16f". Order and size must follow the enum,
// and the upper bound in write_texture must move with them.
constexpr std::array<std::string_view, 6> texture_format_names = {"unknown", "rgb8", "rgba8", "r16f", "rg16f",
                                                                   "rgba16f"};

// The gain, pan and equaliser values shared by a clip and its control keys.
bool read_mix_key(tokenizer& tok, const std::string& key, audio_mix& r) {
    if (key == "source_offset") r.source_offset = read_double(tok);
    else if (key == "gain") r.gain = read_float(tok);
    else if (key == "pan") r.pan = read_float(tok);
    else if (key == "eq_low_gain") r.eq_low_gain = read_float(tok);
    else if (key == "eq_mid_gain") r.eq_mid_gain = read_float(tok);
    else if (key == "eq_high_gain") r.eq_high_gain = read_float(tok);
    else return false;
    return true;
}

// Leaves out source_offset, although read_mix_key accepts it: both callers write it themselves as
// a time, just before these lines.
void write_mix_lines(const block_writer& w, const audio_mix& r) {
    w.real("gain", r.gain);
    w.real("pan", r.pan);
    w.real("eq_low_gain", r.eq_low_gain);
    w.real("eq_mid_gain", r.eq_mid_gain);
    w.real("eq_high_gain", r.eq_high_gain);
}

}  // namespace

texture_asset read_texture(tokenizer& tok) {
    texture_asset t;
    read_block(tok, "texture", [&](const std::string& key) {
        if (key == "id") t.id = read_text(tok);
        else if (key == "name") t.name = read_text(tok);
        else if (key == "format") {
            const std::string text = tok.next_token();
            t.format = texture_format::unknown;
            // Starts at 1 because unknown is already set. A word that is not in the table ends as
            // unknown too and does not fail the read; "rg16f" matches at i = 4.
            for (std::size_t i = 1; i < texture_format_names.size(); ++i) {
                if (texture_format_names[i] == text) t.format = static_cast<std::int32_t>(i);
            }
        } else if (key == "param") t.params.push_back(read_parameter(tok));
        else return false;
        return true;
    });
    return t;
}

std::ostream& write_texture(std::ostream& out, const texture_asset& t, int level) {
    const block_writer w = block_writer(out, level).open("texture");
    w.text("id", t.id);
    w.text("name", t.name);
    // A value outside 1..5, say 9, must not index the table: it is written as "unknown" and so
    // reads back as 0.
    const bool known = t.format >= 1 && t.format <= 5;
    w.raw("format", texture_format_names[known ? static_cast<std::size_t>(t.format) : 0]);
    // The parameters go straight to the stream, so this has to come before close for them to land
    // inside the texture block.
    write_parameters(out, t.params, w.level());
    w.close();
    return out;
}

audio_control_keyframe read_audio_control_keyframe(tokenizer& tok) {
    audio_control_keyframe k;
    // A key that is not the keyframe's own goes on to read_mix_key, whose result becomes the
    // callback's answer, so false comes back only when neither knows the key.
    read_block(tok, "control_keyframe", [&](const std::string& key) {
        if (key == "time") k.time = read_double(tok);
        else if (key == "active") k.active = read_bool(tok);
        else return read_mix_key(tok, key, k);
        return true;
    });
    return k;
}

audio_track read_audio_track(tokenizer& tok) {
    audio_track a;
    // A control_keyframe key is followed by a nested block, which is read whole from the same
    // tokenizer. Keyframes are appended in file order and not sorted here.
    read_block(tok, "audio_track", [&](const std::string& key) {
        if (key == "id") a.id = read_text(tok);
        else if (key == "source_audio_id") a.source_audio_id = read_text(tok);
        else if (key == "name") a.name = read_text(tok);
        else if (key == "path") a.path = read_text(tok);
        else if (key == "clip_start_time") a.clip_start_time = read_double(tok);
        else if (key == "clip_end_time") a.clip_end_time = read_double(tok);
        else if (key == "playback_speed") a.playback_speed = read_double(tok);
        else if (key == "loop") a.loop = read_bool(tok);
        else if (key == "enabled") a.enabled = read_bool(tok);
        else if (key == "control_keyframe") a.control_keyframes.push_back(read_audio_control_keyframe(tok));
        else return read_mix_key(tok, key, a);
        return true;
    });
    return a;
}

std::ostream& write_keyframe(std::ostream& out, const audio_control_keyframe& k, int level) {
    const block_writer w = block_writer(out, level).open("control_keyframe");
    w.time("time", k.time);
    w.time("source_offset", k.source_offset);
    write_mix_lines(w, k);
    w.boolean("active", k.active);
    w.close();
    return out;
}

std::ostream& write_audio_track(std::ostream& out, const audio_track& a, int level) {
    const block_writer w = block_writer(out, level).open("audio_track");
    w.text("id", a.id);
    w.text_if_set("source_audio_id", a.source_audio_id);
    w.text("name", a.name);
    w.text("path", a.path);
    w.time("clip_start_time", a.clip_start_time);
    w.time("clip_end_time", a.clip_end_time);
    w.time("source_offset", a.source_offset);
    w.time("playback_speed", a.playback_speed);
    write_mix_lines(w, a);
    w.boolean("loop", a.loop);
    w.boolean("enabled", a.enabled);
    for (const audio_control_keyframe& k : a.control_keyframes) write_keyframe(out, k, w.level());
    w.close();
    return out;
}

}  // namespace velmar::gamedev::engine::project_format
