/*
 * Turns a scene block of the project text into a scene_record and back. Reading goes key by key:
 * the scene's own keys are handled here, nested records go to the readers of their types, and what
 * is left is offered to read_scene_settings_key. Writing puts out the same keys in a fixed order,
 * so a new field needs a line in both functions. same_scene compares scenes through the text of
 * write_scene, so a plain field missing there would not count as a change.
 */
#include "engine/project/scene_record.h"

#include <ostream>

#include "engine/project/project_format.h"

namespace velmar::gamedev::engine::project_format {

namespace {

// Every word but "crossfade" reads as a cut, so an unknown transition does not stop the load.
std::int32_t parse_transition(const std::string& text) {
    return text == "crossfade" ? scene_transition_type::crossfade : scene_transition_type::cut;
}

// Mirrors parse_transition: a value outside the enum is written as "cut" and comes back as one.
const char* transition_name(std::int32_t type) {
    return type == scene_transition_type::crossfade ? "crossfade" : "cut";
}

}  // namespace

scene_record read_scene(tokenizer& tok) {
    // Starts from the member defaults, so a key absent from the block keeps its default; without
    // an end_time line, for example, end_time stays 0 and the span is open.
    scene_record s;
    std::vector<std::string> pending_audio_refs;
    // Each branch consumes the value that belongs to its key. A repeated plain key overwrites the
    // earlier value, while repeated record and reference keys append in the order they stand in
    // the block.
    read_block(tok, "scene", [&](const std::string& key) {
        if (key == "id") s.id = read_text(tok);
        else if (key == "name") s.name = read_text(tok);
        else if (key == "start_time") s.start_time = read_double(tok);
        else if (key == "end_time") s.end_time = read_double(tok);
        else if (key == "transition_in_duration") s.transition_in_duration = read_double(tok);
        else if (key == "transition_out_duration") s.transition_out_duration = read_double(tok);
        else if (key == "enabled") s.enabled = read_bool(tok);
        else if (key == "transition_in_type") s.transition_in_type = parse_transition(tok.next_token());
        else if (key == "transition_out_type") s.transition_out_type = parse_transition(tok.next_token());
        else if (key == "texture_ref") s.texture_refs.push_back(read_text(tok));
        else if (key == "audio_ref") pending_audio_refs.push_back(read_text(tok));
        else if (key == "audio_track") s.audio_clips.push_back(read_audio_track(tok));
        else if (key == "animation_clip") s.animation_clips.push_back(read_timeline_clip(tok));
        else if (key == "material_clip") s.material_clips.push_back(read_timeline_clip(tok));
        else if (key == "framebuffer_layer") s.framebuffer_layers.push_back(read_framebuffer_layer(tok));
        else if (key == "postprocess_track") s.postprocess_tracks.push_back(read_postprocess_track(tok));
        else if (key == "scene_settings_keyframe") s.settings_keyframes.push_back(read_scene_settings_keyframe(tok));
        else if (key == "camera_track") s.camera_tracks.push_back(read_camera_track(tok));
        else if (key == "light_track") s.light_tracks.push_back(read_light_track(tok));
        else if (key == "object_track") s.object_tracks.push_back(read_object_track(tok));
        else return read_scene_settings_key(tok, key, s.settings);
        // Reached only when a branch above took the key; for the rest, the answer of
        // read_scene_settings_key is passed on, false meaning that neither knows the key.
        return true;
    });
    // Runs once the whole block is read, so these clips land behind the audio_track ones wherever
    // their lines stood: audio_ref "a" before audio_track "b" gives b, a. Only the id is set, and
    // the next save writes them as audio_track blocks.
    for (std::string& ref : pending_audio_refs) {
        audio_track clip;
        clip.id = std::move(ref);
        s.audio_clips.push_back(std::move(clip));
    }
    return s;
}

std::ostream& write_scene(std::ostream& out, const scene_record& s) {
    const block_writer b = block_writer(out, 1).open("scene");
    b.text("id", s.id);
    b.text("name", s.name);
    b.time("start_time", s.start_time);
    b.time("end_time", s.end_time);
    b.boolean("enabled", s.enabled);
    b.raw("transition_in_type", transition_name(s.transition_in_type));
    b.time("transition_in_duration", s.transition_in_duration);
    b.raw("transition_out_type", transition_name(s.transition_out_type));
    b.time("transition_out_duration", s.transition_out_duration);
    // Settings and sky lines stand directly in the scene block, without a block of their own,
    // which is why read_scene meets them as ordinary keys.
    write_scene_settings_lines(out, s.settings, b.level());
    write_sky_settings(out, s.settings, b.level());
    for (const std::string& ref : s.texture_refs) b.text("texture_ref", ref);
    const int level = b.level();
    for (const audio_track& clip : s.audio_clips) write_audio_track(out, clip, level);
    for (const timeline_clip& clip : s.animation_clips) write_timeline_clip(out, "animation_clip", clip, level);
    for (const timeline_clip& clip : s.material_clips) write_timeline_clip(out, "material_clip", clip, level);
    for (const framebuffer_layer& layer : s.framebuffer_layers) write_framebuffer_layer(out, layer, level);
    for (const postprocess_track& track : s.postprocess_tracks) write_postprocess_track(out, track, level);
    for (const scene_settings_keyframe& key : s.settings_keyframes) write_scene_settings_keyframe(out, key, level);
    for (const camera_track& track : s.camera_tracks) write_camera_track(out, track, level);
    for (const light_track& track : s.light_tracks) write_light_track(out, track, level);
    for (const object_track& track : s.object_tracks) write_object_track(out, track, level);
    // Closes after the nested records, since they have to lie inside the scene block.
    b.close();
    return out;
}

}  // namespace velmar::gamedev::engine::project_format
