#include "engine/gui/timeline/timeline_entries_builder.h"

#include <fmt/format.h>

#include "engine/project/project.h"
#include "engine/project/record_ids.h"

namespace velmar::gamedev::engine::gui {

namespace {

constexpr std::int32_t kind_of(timeline_entry_kind k) { return static_cast<std::int32_t>(k); }

// "{a}{b}{n}" without a format pass: rows of large projects make hundreds of thousands of key ids.
std::string numbered(std::string_view a, std::string_view b, std::size_t n) {
    const fmt::format_int digits(n);
    std::string out;
    out.reserve(a.size() + b.size() + digits.size());
    out.append(a).append(b).append(digits.data(), digits.size());
    return out;
}

// Keyframe keys: "{item}/keyframe_{i}", a remove key where the keyframe is inactive.
template <typename Keyframe>
void add_keyframe_keys(timeline_entry& row, const core::cow_vector<Keyframe>& keyframes) {
    for (std::size_t i = 0; i < keyframes.size(); ++i)
        row.add_key(static_cast<float>(keyframes[i].time), numbered(row.item_id, "/keyframe_", i), false,
                    !keyframes[i].active);
}

// Modifier keys sit at the modifier's start; disabled ones too.
void add_modifier_keys(timeline_entry& row, const std::vector<modifier>& modifiers) {
    for (std::size_t i = 0; i < modifiers.size(); ++i) {
        const modifier& m = modifiers[i];
        const std::string mod = m.id.empty() ? fmt::format("{}_modifier_{}", row.item_id, i) : m.id;
        row.add_key(static_cast<float>(m.start_time), "modifier:" + mod, true, false);
    }
}

// The scene's span, narrowed to the keyframes' span when there are two or more.
template <typename Keyframe>
void apply_track_range(timeline_entry& row, const scene_record& scene, const core::cow_vector<Keyframe>& keyframes) {
    if (scene.start_time < scene.end_time) {
        row.has_range = true;
        row.start_time = static_cast<float>(scene.start_time);
        row.end_time = static_cast<float>(scene.end_time);
    }
    if (keyframes.size() < 2) return;
    double lo = keyframes[0].time, hi = keyframes[0].time;
    for (const Keyframe& k : keyframes) {
        if (k.time < lo) lo = k.time;
        if (k.time >= hi) hi = k.time;
    }
    row.start_time = static_cast<float>(lo);
    row.end_time = static_cast<float>(hi);
    row.has_range = row.start_time < row.end_time;
}

// Clip ranges count from the scene's start; an open end runs to the scene's end.
void apply_clip_range(timeline_entry& row, const scene_record& scene, double clip_start, double clip_end) {
    row.start_time = static_cast<float>(scene.start_time + clip_start);
    row.end_time = static_cast<float>(clip_end > clip_start ? scene.start_time + clip_end : scene.end_time);
    row.has_range = row.end_time > row.start_time;
}

bool scene_has_rows(const scene_record& s) {
    return s.settings.sky_enabled || !s.settings_keyframes.empty() || !s.camera_tracks.empty() ||
           !s.object_tracks.empty() || !s.light_tracks.empty() || !s.framebuffer_layers.empty() ||
           !s.postprocess_tracks.empty() || !s.texture_refs.empty() || !s.audio_clips.empty() ||
           !s.animation_clips.empty() || !s.material_clips.empty();
}

// Appends the parent and then its one channel row, linking them through child_rows.
void append_with_channel(std::vector<timeline_entry>& out, timeline_entry parent, timeline_entry channel) {
    parent.child_rows.push_back(out.size() + 1);
    out.push_back(std::move(parent));
    out.push_back(std::move(channel));
}

// A channel row under `parent`: "{scene}/{item}/{channel}", shown only through the parent's child_rows.
timeline_entry channel_row(const std::string& scene_key, const scene_record& scene, const timeline_entry& parent,
                           const char* label, const char* channel) {
    timeline_entry row(scene_key, scene.name, parent.item_id, label, parent.kind, parent.category);
    row.id = fmt::format("{}/{}/{}", scene_key, parent.item_id, channel);
    row.channel = channel;
    row.is_channel = true;
    return row;
}

// Channel keys: 1-based "{item}/{channel}_key_{n}", times moved by `offset` (the scene start for automation).
template <typename Keyframe>
void add_channel_keys(timeline_entry& row, const core::cow_vector<Keyframe>& keyframes, double offset) {
    row.reserve_keys(keyframes.size());
    const std::string prefix = row.item_id + "/" + row.channel + "_key_";
    for (std::size_t i = 0; i < keyframes.size(); ++i)
        row.add_key(static_cast<float>(offset + keyframes[i].time), numbered(prefix, "", i + 1), false,
                    !keyframes[i].active);
}

template <typename Track>
timeline_entry track_row(const std::string& scene_key, const scene_record& scene, const Track& track,
                         std::string_view prefix, std::size_t index, timeline_entry_kind kind) {
    timeline_entry row(scene_key, scene.name, effective_item_id(track.id, prefix, index), track.name,
                       kind_of(kind), "Scenes");
    row.reserve_keys(track.keyframes.size() + track.modifiers.size());
    add_keyframe_keys(row, track.keyframes);
    add_modifier_keys(row, track.modifiers);
    row.sort_keys();
    apply_track_range(row, scene, track.keyframes);
    return row;
}

void add_clip_rows(std::vector<timeline_entry>& out, const std::string& scene_key, const scene_record& scene,
                   const std::vector<timeline_clip>& clips, const char* prefix, const char* base_label,
                   timeline_entry_kind kind) {
    for (std::size_t i = 0; i < clips.size(); ++i) {
        const timeline_clip& clip = clips[i];
        const std::size_t n = i + 1;
        const std::string item = clip.id.empty() ? fmt::format("{}_{}", prefix, n) : clip.id;
        const std::string label = clip.name.empty() ? fmt::format("{} {}", base_label, n) : clip.name;
        timeline_entry row(scene_key, scene.name, item, label, kind_of(kind), "Scenes");
        row.id = fmt::format("{}/{}/{}", scene_key, prefix, item);
        row.clip_id = item;
        apply_clip_range(row, scene, clip.clip_start_time, clip.clip_end_time);
        out.push_back(std::move(row));
    }
}

void add_scene_rows(std::vector<timeline_entry>& out, const scene_record& scene, std::size_t s) {
    const std::string scene_key = effective_item_id(scene.id, "scene", s);
    if (!scene_has_rows(scene)) return;

    timeline_entry range(scene_key, scene.name, "scene_range", "Scene Range", kind_of(timeline_entry_kind::scene),
                         "Scenes");
    range.start_time = static_cast<float>(scene.start_time);
    range.end_time = static_cast<float>(scene.end_time);
    range.has_range = range.end_time > range.start_time;
    if (scene.transition_in_type != scene_transition_type::cut && scene.transition_in_duration > 0.0) {
        range.has_fade_in = true;
        range.fade_in = static_cast<float>(scene.transition_in_duration);
    }
    if (scene.transition_out_type != scene_transition_type::cut && scene.transition_out_duration > 0.0) {
        range.has_fade_out = true;
        range.fade_out = static_cast<float>(scene.transition_out_duration);
    }
    add_keyframe_keys(range, scene.settings_keyframes);
    range.sort_keys();
    out.push_back(std::move(range));

    for (std::size_t c = 0; c < scene.camera_tracks.size(); ++c)
        out.push_back(track_row(scene_key, scene, scene.camera_tracks[c], "camera", c, timeline_entry_kind::camera));
    for (std::size_t l = 0; l < scene.light_tracks.size(); ++l)
        out.push_back(track_row(scene_key, scene, scene.light_tracks[l], "light", l, timeline_entry_kind::light));

    for (std::size_t o = 0; o < scene.object_tracks.size(); ++o) {
        const object_track& object = scene.object_tracks[o];
        timeline_entry row = track_row(scene_key, scene, object, "object", o, timeline_entry_kind::object);
        if (object.material_keyframes.empty()) {
            out.push_back(std::move(row));
            continue;
        }
        timeline_entry material = channel_row(scene_key, scene, row, "Material", "material");
        add_channel_keys(material, object.material_keyframes, 0.0);
        material.sort_keys();
        apply_track_range(material, scene, object.material_keyframes);
        append_with_channel(out, std::move(row), std::move(material));
    }

    add_clip_rows(out, scene_key, scene, scene.animation_clips, "animation_clip", "Animation Clip",
                  timeline_entry_kind::animation_clip);
    add_clip_rows(out, scene_key, scene, scene.material_clips, "material_clip", "Material Clip",
                  timeline_entry_kind::material_clip);

    for (std::size_t l = 0; l < scene.framebuffer_layers.size(); ++l) {
        const framebuffer_layer& layer = scene.framebuffer_layers[l];
        timeline_entry row = track_row(scene_key, scene, layer, "framebuffer_layer", l,
                                       timeline_entry_kind::framebuffer_layer);
        if (layer.name.empty()) row.label = row.item_id;
        out.push_back(std::move(row));
    }

    for (std::size_t p = 0; p < scene.postprocess_tracks.size(); ++p) {
        const postprocess_track& track = scene.postprocess_tracks[p];
        timeline_entry row(scene_key, scene.name, effective_item_id(track.id, "postprocess", p),
                           track.name.empty() ? std::string("Post Processing") : track.name,
                           kind_of(timeline_entry_kind::postprocess), "Scenes");
        add_keyframe_keys(row, track.keyframes);
        row.sort_keys();
        apply_track_range(row, scene, track.keyframes);
        out.push_back(std::move(row));
    }

    for (std::size_t t = 0; t < scene.texture_refs.size(); ++t) {
        const std::string& ref = scene.texture_refs[t];
        timeline_entry row(scene_key, scene.name, effective_item_id(ref, "texture", t), ref,
                           kind_of(timeline_entry_kind::texture), "Scenes");
        row.start_time = static_cast<float>(scene.start_time);
        row.end_time = static_cast<float>(scene.end_time);
        row.has_range = row.start_time < row.end_time;
        out.push_back(std::move(row));
    }

    for (std::size_t a = 0; a < scene.audio_clips.size(); ++a) {
        const audio_track& clip = scene.audio_clips[a];
        timeline_entry row(scene_key, scene.name, effective_item_id(clip.id, "audio", a), clip.name,
                           kind_of(timeline_entry_kind::audio), "Audio Tracks");
        apply_clip_range(row, scene, clip.clip_start_time, clip.clip_end_time);
        if (clip.control_keyframes.empty()) {
            out.push_back(std::move(row));
            continue;
        }
        timeline_entry automation = channel_row(scene_key, scene, row, "Automation", "automation");
        add_channel_keys(automation, clip.control_keyframes, scene.start_time);
        automation.sort_keys();
        automation.clip_id = row.item_id;
        automation.start_time = row.start_time;
        automation.end_time = row.end_time;
        automation.has_range = row.has_range;
        append_with_channel(out, std::move(row), std::move(automation));
    }
}

}  // namespace

std::vector<timeline_entry> build_timeline_entries(const project& p) {
    std::vector<timeline_entry> out;
    for (std::size_t s = 0; s < p.scenes.size(); ++s) add_scene_rows(out, p.scenes[s], s);
    return out;
}

}  // namespace velmar::gamedev::engine::gui
