// Audio, animation and material clips placed, re-timed and deleted through clip commands.
#include "engine/gui/workspace/editor_workspace.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "engine/app/zudadedudo_app.h"
#include "engine/editing/clip_key_shift.h"
#include "engine/editing/clip_object_pairs.h"
#include "engine/editing/command_builders.h"
#include "engine/editing/edit_history.h"
#include "engine/gui/asset_editors/audio_editor.h"
#include "engine/gui/workspace/edit_times.h"
#include "engine/project/project.h"

namespace velmar::gamedev::engine::gui {

namespace {

// A scene's span: clip times are seconds from lo.
struct scene_span {
    // The earlier of the scene's two times, on the timeline.
    double lo = 0.0;
    double length = 0.0;
};

// Orders the two times, so a scene stored from 8 to 3 still gives lo 3 and length 5.
scene_span span_of(const scene_record& scene) {
    const double a = sane_time(scene.start_time);
    const double b = sane_time(scene.end_time);
    return {std::min(a, b), std::max(a, b) - std::min(a, b)};
}

// A timeline time placed in the scene, as seconds from its start.
double place_in(const scene_span& span, double t) {
    // In a scene from 10 to 15, time 12 becomes 2 and time 20 becomes 5; a scene without length
    // has only 0.
    if (span.length <= 0.0) return 0.0;
    return std::clamp(sane_time(t) - span.lo, 0.0, span.length);
}

// A dragged range in the scene; the end stays at least 1 ms after the start. An edge the drag left where
// the row showed it keeps its stored bits while the range stays ordered.
std::pair<double, double> clamp_range(const scene_span& span, const timeline_entry& row, float s, float e,
                                      double stored_start, double stored_end) {
    const double start = std::clamp(sane_time(double{s}) - span.lo, 0.0, std::max(span.length, 0.0));
    // At the scene's very end this lies past the scene: with length 5 and start 5, the end becomes
    // 5.001. The upper limit below is raised to match, since std::clamp needs its limits in order.
    const double m = start + 0.001;
    const double end = std::clamp(sane_time(double{e}) - span.lo, m, std::max(span.length, m));
    const double kept_start = dragged_or_kept(s, row.start_time, stored_start, start);
    const double kept_end = dragged_or_kept(e, row.end_time, stored_end, end);
    // Tries the kept values first and gives up as little of them as it can. Take a clip stored as
    // 2 to 4 in a scene from 0 to 5, its start dragged to 4.5: the kept end 4 now lies before the
    // start, so the second case pairs 4.5 with the computed end 4.501. A negative stored start is
    // not kept.
    if (kept_start >= 0.0 && kept_start < kept_end) return {kept_start, kept_end};
    if (kept_start >= 0.0 && kept_start < end) return {kept_start, end};
    if (start < kept_end) return {start, kept_end};
    return {start, end};
}


// The inspector on a scene's audio clip, by position (bound to its ids when it opens).
property_editor_target_ref audio_clip_target(std::uint64_t scene_index, std::uint64_t clip_index) {
    property_editor_target_ref target;
    target.kind = 9;
    target.scene_index = scene_index;
    target.item_index = clip_index;
    return target;
}
}  // namespace

void editor_workspace::add_audio_clip_to_scene(std::uint64_t audio_index, std::uint64_t scene_index, double time,
                                               bool open_properties) {
    const project& p = document();
    if (audio_index >= p.resources.audio_tracks.size() || scene_index >= p.scenes.size()) return;
    const audio_track& audio = p.resources.audio_tracks[audio_index];
    const scene_record& scene = p.scenes[scene_index];
    const scene_span span = span_of(scene);
    // A time outside the scene (the playhead in another one) places the clip at the scene's start: clamped
    // to the scene's end it would start where the scene stops and never play.
    const double t = sane_time(time);
    // The end counts as outside: in a scene from 10 to 20, time 14 gives 4, while 20 and 3 both
    // give 0.
    const double local = t >= span.lo && t < span.lo + span.length ? place_in(span, t) : 0.0;
    const double remaining = std::max(span.length - local, 0.0);
    // NaN is caught separately because std::max(NaN, 0.0) returns NaN.
    const double source = std::isnan(audio.decoded.duration) ? 0.0 : std::max(audio.decoded.duration, 0.0);
    double length = 0.0;
    // The clip is cut at the scene's end: an 8-second source with 6 seconds left gets 6, with 20
    // left it gets 8. Without a known source length it fills the rest of the scene, or takes 10
    // seconds when the scene has no length.
    if (source > 0.0) {
        length = remaining > 0.0 && remaining < source ? remaining : source;
    } else {
        length = remaining > 0.0 ? remaining : 10.0;
    }

    audio_track clip;
    clip.id = next_unique_id(scene.audio_clips, "audio_clip");
    clip.source_audio_id = audio.id;
    clip.name = audio.name.empty() ? fmt::format("Audio Clip {}", scene.audio_clips.size() + 1)
                                   : fmt::format("{} Clip", audio.name);
    clip.path = audio.path;
    clip.clip_start_time = local;
    clip.clip_end_time = local + std::max(length, 0.001);
    // audio and scene refer into the document that the command below edits, and clip is moved into
    // that command, so what the later steps need is copied out first.
    const std::string clip_id = clip.id;
    const std::string placed_name = clip.name;
    const double placed_length = clip.clip_end_time - clip.clip_start_time;
    const std::string scene_label = scene.name.empty() ? effective_scene_id(scene.id, scene_index) : scene.name;
    const std::string scene_id = effective_scene_id(scene.id, scene_index);
    // A refused command stops here, before the selection, the views or the runtime are touched.
    if (!execute(make_create_audio_clip_command(scene_id, std::move(clip))).ok) return;

    current_audio_index = audio_index;
    refresh_after_edit();
    app_.sync_runtime(true);
    // The new clip is found by its id in the changed document, not taken to be the last one.
    if (open_properties && scene_index < document().scenes.size()) {
        const auto& clips = document().scenes[scene_index].audio_clips;
        for (std::size_t i = 0; i < clips.size(); ++i) {
            if (clips[i].id == clip_id) {
                open_property_editor(audio_clip_target(scene_index, i));
                break;
            }
        }
    }
    if (audio_editor != nullptr) audio_editor->set_status("Placed in scene");
    // In the scene's own times, as its explorer row reads; the timeline's as well where those differ.
    const std::string in_scene = fmt::format("{:.2f}-{:.2f}s", local, local + placed_length);
    const std::string on_timeline = fmt::format("{:.2f}-{:.2f}s", span.lo + local, span.lo + local + placed_length);
    std::string text = fmt::format("Placed '{}' at {} of {}", placed_name, in_scene, scene_label);
    // The texts are compared, not the numbers. A 3-second clip at 2 in a scene starting at 10
    // reads 2.00-5.00s and adds 12.00-15.00s; a scene starting at 0 would just repeat itself.
    if (on_timeline != in_scene) text += fmt::format(" ({} on the timeline)", on_timeline);
    show_status("", text);
}

bool editor_workspace::add_timeline_clip(bool material, std::uint64_t scene_index, const std::string& target_id,
                                         const std::string& source_id, double time) {
    const project& p = document();
    if (scene_index >= p.scenes.size() || p.scenes[scene_index].object_tracks.size() < 2) return false;
    const scene_record& scene = p.scenes[scene_index];
    // The default pair stands unless both ids are given and a listed pair has that source; an
    // unmatched source_id falls back to the default as well.
    std::optional<clip_object_pair> pair = default_clip_object_pair(scene, target_id);
    if (!target_id.empty() && !source_id.empty()) {
        for (clip_object_pair& candidate : list_clip_object_pairs(scene, target_id)) {
            if (candidate.source_id == source_id) {
                pair = std::move(candidate);
                break;
            }
        }
    }
    if (!pair) return false;

    const scene_span span = span_of(scene);
    // Unlike an audio clip, one timed outside the scene goes to its nearest edge.
    const double local = place_in(span, time);
    // At most 2 seconds, shortened to fit the scene: in a 5-second scene, a clip at 1 gets 2, one
    // at 4 gets 1, and one at the very end still gets 0.001.
    const double length = std::min(std::max(span.length - local, 0.001), 2.0);
    timeline_clip clip;
    const auto& existing = material ? scene.material_clips : scene.animation_clips;
    clip.id = next_unique_id(existing, material ? "material_clip" : "animation_clip");
    clip.source_id = pair->source_id;
    clip.target_id = pair->target_id;
    clip.name = fmt::format("{} -> {} {}", pair->source_label, pair->target_label, material ? "Material" : "Animation");
    clip.clip_start_time = local;
    clip.clip_end_time = local + length;
    clip.source_offset = local;
    clip.playback_speed = 1.0;
    clip.blend_weight = 1.0f;
    clip.blend_mode = 0;
    clip.loop = false;
    clip.enabled = true;
    const std::string scene_id = effective_scene_id(scene.id, scene_index);
    if (!execute(make_create_timeline_clip_command(scene_id, material ? 1 : 0, std::move(clip))).ok) return false;
    refresh_after_edit();
    app_.sync_runtime(true);
    return true;
}

// Finds the clip by the row's scene and item ids and changes it through a command. False means
// that nothing matched, the keys could not move or the command failed.
bool editor_workspace::set_audio_clip_time_range(const entry& row, float start, float end) {
    const project& p = document();
    for (std::size_t s = 0; s < p.scenes.size(); ++s) {
        const scene_record& scene = p.scenes[s];
        if (effective_scene_id(scene.id, s) != row.scene_id) continue;
        for (std::size_t i = 0; i < scene.audio_clips.size(); ++i) {
            const std::string clip_id = effective_audio_id(scene.audio_clips[i].id, i);
            if (clip_id != row.item_id) continue;
            // Works on a copy, so a refusal further down leaves the stored clip untouched.
            audio_track copy = scene.audio_clips[i];
            const auto [new_start, new_end] =
                clamp_range(span_of(scene), row, start, end, copy.clip_start_time, copy.clip_end_time);
            // Its automation keys go with its start, as a scene's keys go with the scene's.
            if (const std::optional<std::string> refusal = move_clip_keys(copy, new_start - copy.clip_start_time)) {
                show_message("AUDIO CLIP NOT MOVED", *refusal);
                return false;
            }
            // Written after the keys have moved, because their shift is measured from the old
            // start: going from 2 to 3.5 shifts them by 1.5, and the other order would make it 0.
            copy.clip_start_time = new_start;
            copy.clip_end_time = new_end;
            const bool ok = execute(make_update_audio_clip_command(row.scene_id, clip_id, std::move(copy))).ok;
            if (ok) {
                refresh_after_edit();
                app_.sync_runtime(true);
            }
            return ok;
        }
    }
    return false;
}

// Works like set_audio_clip_time_range, but compares the clip's stored id directly and moves no
// keys. Rows of another kind are turned down.
bool editor_workspace::set_timeline_clip_time_range(const entry& row, float start, float end) {
    const bool animation = row.kind == static_cast<std::int32_t>(timeline_entry_kind::animation_clip);
    const bool material = row.kind == static_cast<std::int32_t>(timeline_entry_kind::material_clip);
    if (!animation && !material) return false;
    const project& p = document();
    for (std::size_t s = 0; s < p.scenes.size(); ++s) {
        const scene_record& scene = p.scenes[s];
        if (effective_scene_id(scene.id, s) != row.scene_id) continue;
        const auto& clips = material ? scene.material_clips : scene.animation_clips;
        for (const timeline_clip& clip : clips) {
            if (clip.id != row.item_id) continue;
            timeline_clip copy = clip;
            const auto [new_start, new_end] =
                clamp_range(span_of(scene), row, start, end, clip.clip_start_time, clip.clip_end_time);
            copy.clip_start_time = new_start;
            copy.clip_end_time = new_end;
            const bool ok =
                execute(make_update_timeline_clip_command(row.scene_id, material ? 1 : 0, clip.id, std::move(copy))).ok;
            if (ok) {
                refresh_after_edit();
                app_.sync_runtime(true);
            }
            return ok;
        }
    }
    return false;
}

void editor_workspace::open_audio_clip_properties(std::uint64_t scene_index, std::uint64_t clip_index) {
    const project& p = document();
    if (scene_index >= p.scenes.size() || clip_index >= p.scenes[scene_index].audio_clips.size()) return;
    select_scene(scene_index);
    open_property_editor(audio_clip_target(scene_index, clip_index));
}

bool editor_workspace::delete_audio_clip(std::uint64_t scene_index, std::uint64_t clip_index) {
    const project& p = document();
    if (scene_index >= p.scenes.size() || clip_index >= p.scenes[scene_index].audio_clips.size()) return false;
    const scene_record& scene = p.scenes[scene_index];
    const std::string scene_id = effective_scene_id(scene.id, scene_index);
    // Both ids are worked out before the command runs, since afterwards clip_index may point at a
    // different clip or past the end.
    const std::string clip_id = effective_audio_id(scene.audio_clips[clip_index].id, clip_index);
    if (!execute(make_delete_audio_clip_command(scene_id, clip_id)).ok) return false;
    select_scene(scene_index);
    refresh_after_edit();
    app_.sync_runtime(true);
    return true;
}

}  // namespace velmar::gamedev::engine::gui
