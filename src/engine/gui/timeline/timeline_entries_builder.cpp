#include "engine/gui/timeline/timeline_entries_builder.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>

#include <fmt/format.h>

#include "engine/project/project.h"
#include "engine/project/record_ids.h"

namespace velmar::gamedev::engine::gui {

namespace {

constexpr std::int32_t kind_of(timeline_entry_kind k) { return static_cast<std::int32_t>(k); }

// The rows are written over the ones of the last build: a row keeps its strings' and lists' memory, so a
// rebuild of a large project allocates next to nothing. Key ids beyond a row's keys are trimmed when
// its keys are sorted and at the end of the build.
class row_writer {
public:
    explicit row_writer(std::vector<timeline_entry>& rows) : rows_(rows) {}

    // Room for a track's modifier source, reused from row to row.
    std::string modifier_scratch;

    // The row the next one is written over, if any.
    const timeline_entry* last_at_next() const { return used_ < rows_.size() ? &rows_[used_] : nullptr; }

    // The next row, set up as the timeline_entry constructor would (id = scene_key + "/" + item_id); with
    // `keep_keys` its keys stay as they were written, with no value or colour a widget gave them.
    std::size_t next(const std::string& scene_key, const std::string& scene_name, const std::string& item_id,
                     const std::string& label, std::int32_t kind, const char* category, bool keep_keys = false) {
        if (used_ == rows_.size()) rows_.emplace_back();
        timeline_entry& row = rows_[used_];
        row.id.assign(scene_key).append("/").append(item_id);
        row.label = label;
        row.kind = kind;
        row.scene_name = scene_name;
        row.scene_id = scene_key;
        row.item_id = item_id;
        row.channel.clear();
        row.clip_id.clear();
        row.category = category;
        if (keep_keys) {
            std::fill(row.key_values.begin(), row.key_values.end(), std::nullopt);
            std::fill(row.key_colors.begin(), row.key_colors.end(), std::nullopt);
        } else {
            row.key_times.clear();
            row.key_values.clear();
            row.key_colors.clear();
            row.key_procedural.clear();
            row.key_remove.clear();
            row.keys_source = nullptr;
            row.keys_source_hold.reset();
            row.keys_source_modifiers.clear();
        }
        row.child_rows.clear();
        row.start_time = 0.0f;
        row.end_time = 0.0f;
        row.fade_in = 0.0f;
        row.fade_out = 0.0f;
        row.has_range = false;
        row.has_fade_in = false;
        row.has_fade_out = false;
        row.expanded = true;
        row.is_channel = false;
        return used_++;
    }
    timeline_entry& operator[](std::size_t i) { return rows_[i]; }

    void finish() {
        rows_.resize(used_);
        for (timeline_entry& row : rows_) trim_key_ids(row);
    }

    static void trim_key_ids(timeline_entry& row) {
        if (row.key_ids.size() > row.key_times.size()) row.key_ids.resize(row.key_times.size());
    }

private:
    std::vector<timeline_entry>& rows_;
    std::size_t used_ = 0;
};

// Appends a key to the row's lists; its id is "{a}{b}{n}", written into the id string left there.
void add_key(timeline_entry& row, float time, std::string_view a, std::string_view b, std::size_t n,
             bool procedural, bool remove) {
    const std::size_t k = row.key_times.size();
    row.key_times.push_back(time);
    if (k == row.key_ids.size()) row.key_ids.emplace_back();
    const fmt::format_int digits(n);
    row.key_ids[k].assign(a).append(b).append(digits.data(), digits.size());
    row.key_values.emplace_back();
    row.key_colors.emplace_back();
    row.key_procedural.push_back(procedural);
    row.key_remove.push_back(remove);
}

void sort_row_keys(timeline_entry& row) {
    row_writer::trim_key_ids(row);
    row.sort_keys();
}

// Keyframe keys: "{item}/keyframe_{i}", a remove key where the keyframe is inactive.
template <typename Keyframe>
void add_keyframe_keys(timeline_entry& row, const core::cow_vector<Keyframe>& keyframes) {
    for (std::size_t i = 0; i < keyframes.size(); ++i)
        add_key(row, static_cast<float>(keyframes[i].time), row.item_id, "/keyframe_", i, false,
                !keyframes[i].active);
}

// Modifier keys sit at the modifier's start; disabled ones too.
void add_modifier_keys(timeline_entry& row, const std::vector<modifier>& modifiers) {
    for (std::size_t i = 0; i < modifiers.size(); ++i) {
        const modifier& m = modifiers[i];
        const std::size_t k = row.key_times.size();
        add_key(row, static_cast<float>(m.start_time), "modifier:", "", 0, true, false);
        std::string& id = row.key_ids[k];
        id.resize(9);  // "modifier:"
        if (m.id.empty()) {
            fmt::format_to(std::back_inserter(id), "{}_modifier_{}", row.item_id, i);
        } else {
            id.append(m.id);
        }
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

// The channel row under the row at `parent` (the row just written): "{scene}/{item}/{channel}", shown only
// through the parent's child_rows.
timeline_entry& add_channel_row(row_writer& out, std::size_t parent, const std::string& scene_key,
                                const scene_record& scene, const std::string& label, const char* channel) {
    // Copied first: the writer may move the rows while adding one.
    const std::string item = out[parent].item_id;
    const std::int32_t kind = out[parent].kind;
    const std::size_t at = out.next(scene_key, scene.name, item, label, kind, "Scenes");
    out[parent].child_rows.push_back(at);
    timeline_entry& row = out[at];
    row.category = out[parent].category;
    row.id.append("/").append(channel);
    row.channel = channel;
    row.is_channel = true;
    return row;
}

// Channel keys: 1-based "{item}/{channel}_key_{n}", times moved by `offset` (the scene start for automation).
template <typename Keyframe>
void add_channel_keys(timeline_entry& row, const core::cow_vector<Keyframe>& keyframes, double offset) {
    row.reserve_keys(keyframes.size());
    std::string prefix;
    prefix.append(row.item_id).append("/").append(row.channel).append("_key_");
    for (std::size_t i = 0; i < keyframes.size(); ++i)
        add_key(row, static_cast<float>(offset + keyframes[i].time), prefix, "", i + 1, false, !keyframes[i].active);
}

// What a track row's modifier keys are written from: each modifier's start, bit for bit, and id.
void write_modifier_source(const std::vector<modifier>& modifiers, std::string& out) {
    out.clear();
    for (const modifier& m : modifiers) {
        char start[sizeof m.start_time];
        std::memcpy(start, &m.start_time, sizeof start);
        out.append(start, sizeof start).append(m.id).push_back('\0');
    }
}

// A copy of the list the row's keys were written from, with every key at the same time and as active as there:
// the keys it shows are the same (an edit of one key's values leaves a list so).
template <typename Keyframe>
bool shows_same_keys(const timeline_entry& row, const core::cow_vector<Keyframe>& keys) {
    if (!row.keys_source_hold) return false;
    const auto& shown = *static_cast<const core::cow_vector<Keyframe>*>(row.keys_source_hold.get());
    if (shown.size() != keys.size()) return false;
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (std::bit_cast<std::uint64_t>(shown[i].time) != std::bit_cast<std::uint64_t>(keys[i].time) ||
            shown[i].active != keys[i].active)
            return false;
    return true;
}

template <typename Track>
std::size_t add_track_row(row_writer& out, const std::string& scene_key, const scene_record& scene,
                          const Track& track, std::string_view prefix, std::size_t index, timeline_entry_kind kind) {
    const std::string item = effective_item_id(track.id, prefix, index);
    std::string& modifiers = out.modifier_scratch;
    write_modifier_source(track.modifiers, modifiers);
    // Written over the row of the very same keys, modifiers and id (a track the edit left alone): its keys
    // still stand, and a long track costs nothing.
    const timeline_entry* last = out.last_at_next();
    const bool same_row = last && last->item_id == item && last->keys_source_modifiers == modifiers;
    const bool same_list = same_row && track.keyframes.block() && last->keys_source == track.keyframes.block();
    // Rows of one kind hold lists of one key type.
    const bool kept = same_list || (same_row && last->kind == kind_of(kind) && shows_same_keys(*last, track.keyframes));
    const std::size_t at = out.next(scene_key, scene.name, item, track.name, kind_of(kind), "Scenes", kept);
    timeline_entry& row = out[at];
    if (kept && !same_list) {
        row.keys_source = track.keyframes.block();
        row.keys_source_hold = std::make_shared<const decltype(track.keyframes)>(track.keyframes);
    }
    if (!kept) {
        row.reserve_keys(track.keyframes.size() + track.modifiers.size());
        add_keyframe_keys(row, track.keyframes);
        add_modifier_keys(row, track.modifiers);
        sort_row_keys(row);
        row.keys_source = track.keyframes.block();
        row.keys_source_hold = std::make_shared<const decltype(track.keyframes)>(track.keyframes);
        row.keys_source_modifiers = modifiers;
    }
    apply_track_range(row, scene, track.keyframes);
    return at;
}

void add_clip_rows(row_writer& out, const std::string& scene_key, const scene_record& scene,
                   const std::vector<timeline_clip>& clips, const char* prefix, const char* base_label,
                   timeline_entry_kind kind) {
    for (std::size_t i = 0; i < clips.size(); ++i) {
        const timeline_clip& clip = clips[i];
        const std::size_t n = i + 1;
        const std::string item = clip.id.empty() ? fmt::format("{}_{}", prefix, n) : clip.id;
        const std::string label = clip.name.empty() ? fmt::format("{} {}", base_label, n) : clip.name;
        timeline_entry& row = out[out.next(scene_key, scene.name, item, label, kind_of(kind), "Scenes")];
        row.id.assign(scene_key).append("/").append(prefix).append("/").append(item);
        row.clip_id = item;
        apply_clip_range(row, scene, clip.clip_start_time, clip.clip_end_time);
    }
}

void add_scene_rows(row_writer& out, const scene_record& scene, std::size_t s) {
    const std::string scene_key = effective_item_id(scene.id, "scene", s);
    if (!scene_has_rows(scene)) return;

    static const std::string range_item = "scene_range";
    static const std::string range_label = "Scene Range";
    timeline_entry& range =
        out[out.next(scene_key, scene.name, range_item, range_label, kind_of(timeline_entry_kind::scene), "Scenes")];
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
    sort_row_keys(range);

    for (std::size_t c = 0; c < scene.camera_tracks.size(); ++c)
        add_track_row(out, scene_key, scene, scene.camera_tracks[c], "camera", c, timeline_entry_kind::camera);
    for (std::size_t l = 0; l < scene.light_tracks.size(); ++l)
        add_track_row(out, scene_key, scene, scene.light_tracks[l], "light", l, timeline_entry_kind::light);

    static const std::string material_label = "Material";
    for (std::size_t o = 0; o < scene.object_tracks.size(); ++o) {
        const object_track& object = scene.object_tracks[o];
        const std::size_t row = add_track_row(out, scene_key, scene, object, "object", o, timeline_entry_kind::object);
        if (object.material_keyframes.empty()) continue;
        timeline_entry& material = add_channel_row(out, row, scene_key, scene, material_label, "material");
        add_channel_keys(material, object.material_keyframes, 0.0);
        sort_row_keys(material);
        apply_track_range(material, scene, object.material_keyframes);
    }

    add_clip_rows(out, scene_key, scene, scene.animation_clips, "animation_clip", "Animation Clip",
                  timeline_entry_kind::animation_clip);
    add_clip_rows(out, scene_key, scene, scene.material_clips, "material_clip", "Material Clip",
                  timeline_entry_kind::material_clip);

    for (std::size_t l = 0; l < scene.framebuffer_layers.size(); ++l) {
        const framebuffer_layer& layer = scene.framebuffer_layers[l];
        timeline_entry& row = out[add_track_row(out, scene_key, scene, layer, "framebuffer_layer", l,
                                                timeline_entry_kind::framebuffer_layer)];
        if (layer.name.empty()) row.label = row.item_id;
    }

    static const std::string post_label = "Post Processing";
    for (std::size_t p = 0; p < scene.postprocess_tracks.size(); ++p) {
        const postprocess_track& track = scene.postprocess_tracks[p];
        timeline_entry& row = out[out.next(scene_key, scene.name, effective_item_id(track.id, "postprocess", p),
                                           track.name.empty() ? post_label : track.name,
                                           kind_of(timeline_entry_kind::postprocess), "Scenes")];
        add_keyframe_keys(row, track.keyframes);
        sort_row_keys(row);
        apply_track_range(row, scene, track.keyframes);
    }

    for (std::size_t t = 0; t < scene.texture_refs.size(); ++t) {
        const std::string& ref = scene.texture_refs[t];
        timeline_entry& row = out[out.next(scene_key, scene.name, effective_item_id(ref, "texture", t), ref,
                                           kind_of(timeline_entry_kind::texture), "Scenes")];
        row.start_time = static_cast<float>(scene.start_time);
        row.end_time = static_cast<float>(scene.end_time);
        row.has_range = row.start_time < row.end_time;
    }

    static const std::string automation_label = "Automation";
    for (std::size_t a = 0; a < scene.audio_clips.size(); ++a) {
        const audio_track& clip = scene.audio_clips[a];
        const std::size_t at = out.next(scene_key, scene.name, effective_item_id(clip.id, "audio", a), clip.name,
                                        kind_of(timeline_entry_kind::audio), "Audio Tracks");
        apply_clip_range(out[at], scene, clip.clip_start_time, clip.clip_end_time);
        if (clip.control_keyframes.empty()) continue;
        timeline_entry& automation = add_channel_row(out, at, scene_key, scene, automation_label, "automation");
        add_channel_keys(automation, clip.control_keyframes, scene.start_time);
        sort_row_keys(automation);
        const timeline_entry& row = out[at];
        automation.clip_id = row.item_id;
        automation.start_time = row.start_time;
        automation.end_time = row.end_time;
        automation.has_range = row.has_range;
    }
}

}  // namespace

void build_timeline_entries(const project& p, std::vector<timeline_entry>& rows) {
    row_writer out(rows);
    for (std::size_t s = 0; s < p.scenes.size(); ++s) add_scene_rows(out, p.scenes[s], s);
    out.finish();
}

std::vector<timeline_entry> build_timeline_entries(const project& p) {
    std::vector<timeline_entry> out;
    build_timeline_entries(p, out);
    return out;
}

}  // namespace velmar::gamedev::engine::gui
