/*
 * Turns one scene of a project, at one time, into an evaluated_scene_state. evaluate_scene clamps
 * the time to the scene's range and samples the tracks on that clamped time, while audio,
 * animation and material clips run on the time since the scene's start. Objects are sampled before
 * the animation and material clips, because those clips blend into the finished objects. The lists
 * of the passed state are overwritten slot by slot and then cut to the number used, so each one
 * needs its resize before it is read. The id lists and the sampling buffers are kept per thread
 * between calls.
 */
#include "engine/timeline/scene_evaluation.h"

#include "engine/project/record_ids.h"
#include "engine/project/settings_postprocess.h"
#include "engine/timeline/clip_blending.h"
#include "engine/timeline/keyframe_interpolation.h"
#include "engine/timeline/keyframe_order.h"
#include "engine/timeline/object_material.h"
#include "engine/timeline/track_sampling.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

namespace velmar::gamedev::engine::playback {

namespace {

// Absorbs rounding in time comparisons. With one clip ending at 5 and the next starting at 5, u =
// 4.9999995 already ends the first (not below 4.999999) and starts the second (5 <= 5.0000005), so
// the two do not overlap.
constexpr double tolerance = 1e-6;

// Scans the whole list because the keys need not be in time order. With an active key at 2 and an
// inactive one at 5, the result is false before 2, true from 2 and false again from 5. A track
// without keys is never active.
template <typename Key>
bool keys_active_at(const std::vector<Key>& keys, double t) {
    const Key* latest = nullptr;
    for (const Key& k : keys) {
        // The strict comparison keeps the earlier entry when two keys share a time.
        if (k.time <= t + tolerance && (latest == nullptr || k.time > latest->time)) latest = &k;
    }
    return latest != nullptr && latest->active;
}

// The end is exclusive, less the tolerance. A clip whose end is not after its start has no end:
// with start 3 and end 0 it stays active from 3 on.
bool clip_active_at(bool enabled, double start, double end, double u) {
    if (!enabled || !(start <= u + tolerance)) return false;
    return !(end > start) || u < end - tolerance;
}

// A speed of about zero counts as 1, so an unset speed plays normally instead of standing still.
// Negative speeds pass through, and the callers clamp the negative positions they can give.
double effective_speed(double speed) { return std::fabs(speed) > 1e-6 ? speed : 1.0; }

void set_transform(evaluated_object& o, const object_transform& tr) {
    for (int i = 0; i < 3; ++i) {
        o.position[i] = tr.position[i];
        o.rotation[i] = tr.rotation[i];
        o.scale[i] = tr.scale[i];
    }
}

// Each of the nine components is blended on its own, over the value already in o, so blending
// several clips in turn depends on their order.
void blend_transform(evaluated_object& o, const object_transform& src, float weight, int mode) {
    for (int i = 0; i < 3; ++i) {
        o.position[i] = blend_value(o.position[i], src.position[i], weight, mode);
        o.rotation[i] = blend_value(o.rotation[i], src.rotation[i], weight, mode);
        o.scale[i] = blend_value(o.scale[i], src.scale[i], weight, mode);
    }
}

// The clip at u over `out` (a slot of an earlier evaluation, whose strings keep their storage).
void evaluate_audio_clip(evaluated_audio_clip& out, const project& p, const audio_track& clip, double u) {
    // The slot may still hold another clip's values, and the name below is set only when one is
    // found, so everything is cleared first.
    out = evaluated_audio_clip{};
    // A clip that names no source audio is looked up under its own id. With both ids empty there
    // is no entry, and the clip's own path and length are used.
    const std::string& key = clip.source_audio_id.empty() ? clip.id : clip.source_audio_id;
    const audio_track* entry = key.empty() ? nullptr : p.resources.find_audio_track(key);
    out.id = clip.id;
    out.source_id = key;
    if (!clip.name.empty()) {
        out.name = clip.name;
    } else if (entry != nullptr) {
        out.name = entry->name;
    }
    // The project entry's path wins over the clip's, the other way round from the name, where the
    // clip's own comes first.
    out.path = entry != nullptr && !entry->path.empty() ? entry->path : clip.path;

    const audio_mix controls = sample_audio_controls(clip, u);
    const double speed = effective_speed(clip.playback_speed);
    // With u = 7, a clip start of 4, speed 2 and a source offset of 1, the position is 3 * 2 + 1 =
    // 7. The offset is added after the scaling, so the speed does not change it.
    double position = std::max(u - clip.clip_start_time, 0.0) * speed + controls.source_offset;
    // A looping clip wraps by its own decoded length, else by that of the
    // project audio it plays: clips are decoded through their entry, so
    // their own length is usually unset and the loop would otherwise run
    // past the end of the source and fall silent.
    double wrap = clip.decoded.duration;
    if (!(wrap > 1e-6) && entry != nullptr) wrap = entry->decoded.duration;
    // fmod keeps the sign of its first argument, so a negative position is raised to 0 before the
    // wrap. A position of 7 in a loop of length 5 becomes 2.
    if (clip.loop && wrap > 1e-6) position = std::fmod(std::max(position, 0.0), wrap);
    out.position = std::max(position, 0.0);
    out.duration = entry != nullptr && entry->decoded.duration > 0.0 ? entry->decoded.duration : clip.decoded.duration;

    out.scene_time = u;
    out.clip_start = clip.clip_start_time;
    out.clip_end = clip.clip_end_time;
    out.playback_speed = clip.playback_speed;
    out.gain = controls.gain;
    out.pan = controls.pan;
    out.eq_low_gain = controls.eq_low_gain;
    out.eq_mid_gain = controls.eq_mid_gain;
    out.eq_high_gain = controls.eq_high_gain;
    out.loop = clip.loop;
}

// Copies what identifies the blend and resets the rest. run_clips sets the status afterwards, and
// sets applied when a blend was made.
void blend_result_for(clip_blend_result& r, int kind, const timeline_clip& clip) {
    r = clip_blend_result{};
    r.kind = kind;
    r.clip_id = clip.id;
    r.source_id = clip.source_id;
    r.target_id = clip.target_id;
    r.blend_mode = clip.blend_mode;
    r.blend_weight = clip.blend_weight;
}

// v[i]: the element an earlier evaluation left there (its strings keep their storage) or a new
// one; i is at most v.size().
template <typename T>
T& slot(std::vector<T>& v, std::size_t i) {
    // Appending can move the elements, so a reference from an earlier call on the same vector may
    // dangle. Callers ask for 0, 1, 2 and so on in order, and use one reference before asking for
    // the next.
    if (i == v.size()) v.emplace_back();
    return v[i];
}

// Ids with their indexes, sorted so the first of equal ids is the one given first; kept per
// thread, so a steady frame allocates nothing for them.
using id_index = std::pair<std::string_view, std::size_t>;

void sort_ids(std::vector<id_index>& ids) { std::sort(ids.begin(), ids.end()); }

// Index 0 is the smallest possible, so the search lands on the first pair with this id. Among
// ("a", 3), ("b", 1) and ("b", 4), looking for "b" gives ("b", 1). The result points into ids and
// holds only while that vector is unchanged; the list must have been through sort_ids.
const id_index* find_id(const std::vector<id_index>& ids, std::string_view id) {
    const auto it = std::lower_bound(ids.begin(), ids.end(), id_index{id, 0});
    return it != ids.end() && it->first == id ? &*it : nullptr;
}

// Every field of the state back to its default, the lists kept with their elements for the
// slots of the next evaluation; drop_lists empties them.
void reset_keeping_lists(evaluated_scene_state& state) {
    // The lists are moved out first, because assigning a fresh state over them would destroy the
    // elements that slot reuses. A list added to the state needs the same treatment here and in
    // drop_lists if it is filled through slot.
    std::vector<light_state> lights = std::move(state.lights);
    std::vector<std::string> light_names = std::move(state.light_names);
    std::vector<evaluated_object> objects = std::move(state.objects);
    std::vector<evaluated_audio_clip> audio_clips = std::move(state.audio_clips);
    std::vector<evaluated_clip> animation_clips = std::move(state.animation_clips);
    std::vector<evaluated_clip> material_clips = std::move(state.material_clips);
    std::vector<clip_blend_result> clip_blends = std::move(state.clip_blends);
    // Strings moved from empty ones keep their own storage.
    state = evaluated_scene_state{};
    state.lights = std::move(lights);
    state.light_names = std::move(light_names);
    state.objects = std::move(objects);
    state.audio_clips = std::move(audio_clips);
    state.animation_clips = std::move(animation_clips);
    state.material_clips = std::move(material_clips);
    state.clip_blends = std::move(clip_blends);
}

// Needed on the early returns of evaluate_scene, where no resize runs and the elements of an
// earlier evaluation would otherwise appear as results.
void drop_lists(evaluated_scene_state& state) {
    state.lights.clear();
    state.light_names.clear();
    state.objects.clear();
    state.audio_clips.clear();
    state.animation_clips.clear();
    state.material_clips.clear();
    state.clip_blends.clear();
}

}  // namespace

renderer::camera camera_or_default(const renderer::camera& camera) {
    // Only near is tested, so a camera without a positive near plane is replaced as a whole,
    // position included.
    if (camera.near > 0.0f) return camera;
    return renderer::camera{{0.0f, 2.0f, 4.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f, 60.0f, 0.1f};
}

evaluated_clip evaluate_clip(const timeline_clip& clip, double u) {
    evaluated_clip e;
    evaluate_clip(e, clip, u);
    return e;
}

void evaluate_clip(evaluated_clip& e, const timeline_clip& clip, double u) {
    e = evaluated_clip{};
    e.id = clip.id;
    e.source_id = clip.source_id;
    e.target_id = clip.target_id;
    e.name = clip.name;
    e.scene_time = u;
    // With u = 5, a start of 2, speed 0.5 and offset 1, the clip time is 3 * 0.5 + 1 = 2.5. The
    // inner clamp covers a clip that the tolerance lets begin slightly early; the outer one covers
    // negative speeds and offsets.
    e.clip_time = std::max(std::max(u - clip.clip_start_time, 0.0) * effective_speed(clip.playback_speed) +
                               clip.source_offset,
                           0.0);
    e.clip_start = clip.clip_start_time;
    e.clip_end = clip.clip_end_time;
    e.playback_speed = clip.playback_speed;
    e.blend_weight = clip.blend_weight;
    e.blend_mode = clip.blend_mode;
    e.loop = clip.loop;
    e.enabled = clip.enabled;
}

audio_mix sample_audio_controls(const audio_track& clip, double u) {
    // Kept per thread, so a steady frame allocates nothing here.
    thread_local std::vector<const audio_control_keyframe*> keys;
    active_keys_by_time(clip.control_keyframes.get(), keys);
    // Without an active control key, the mix stored in the clip itself applies; only that base
    // part of the clip is copied.
    if (keys.empty()) return static_cast<const audio_mix&>(clip);
    const auto span = linear_span_at(keys, u);
    const audio_mix& a = *span.a;
    const audio_mix& b = *span.b;
    // When both ends of the span are the same key, its mix is returned exactly, with no
    // interpolation.
    if (span.a == span.b) return a;
    // The source offset is a time and is interpolated in double; the gains and pan use the float
    // copy. A gain going from 0.2 to 1.0 at f = 0.25 gives 0.4.
    const double f = span.f;
    const float g = static_cast<float>(f);
    audio_mix out;
    out.source_offset = a.source_offset + (b.source_offset - a.source_offset) * f;
    out.gain = a.gain + (b.gain - a.gain) * g;
    out.pan = a.pan + (b.pan - a.pan) * g;
    out.eq_low_gain = a.eq_low_gain + (b.eq_low_gain - a.eq_low_gain) * g;
    out.eq_mid_gain = a.eq_mid_gain + (b.eq_mid_gain - a.eq_mid_gain) * g;
    out.eq_high_gain = a.eq_high_gain + (b.eq_high_gain - a.eq_high_gain) * g;
    return out;
}

bool camera_track_active_at(const camera_track& track, double t) { return keys_active_at(track.keyframes.get(), t); }
bool light_track_active_at(const light_track& track, double t) { return keys_active_at(track.keyframes.get(), t); }
bool object_track_active_at(const object_track& track, double t) { return keys_active_at(track.keyframes.get(), t); }
bool postprocess_track_active_at(const postprocess_track& track, double t) {
    return keys_active_at(track.keyframes.get(), t);
}

// A result of 0 can also mean a match at the first asset. Code that must tell a miss apart has to
// search for itself, as the object loop in evaluate_scene does.
std::uint64_t find_object_asset_index(const std::vector<object_asset>& assets, const std::string& id) {
    for (std::size_t i = 0; i < assets.size(); ++i) {
        if (assets[i].id == id) return i;
    }
    return 0;
}

evaluated_scene_state evaluate_scene(const project& p, std::uint64_t scene_index, double t,
                                     const scene_evaluation_defaults& defaults) {
    evaluated_scene_state state;
    evaluate_scene(p, scene_index, t, defaults, state);
    return state;
}

void evaluate_scene(const project& p, std::uint64_t scene_index, double t, const scene_evaluation_defaults& defaults,
                    evaluated_scene_state& state) {
    // Must come first: it clears the messages and flags of the last evaluation but leaves the old
    // list elements in place, so each path below has to trim or drop them.
    reset_keeping_lists(state);
    evaluated_timeline_info& info = state.timeline;
    // This return and the one for a disabled scene leave has_scene unset, which evaluate_timeline
    // tests before it adds a transition.
    if (scene_index >= p.scenes.size()) {
        drop_lists(state);
        info.time = info.clamped_time = t;
        info.messages.push_back(fmt::format("Scene index {} is out of range", scene_index));
        return;
    }
    const scene_record& scene = p.scenes[scene_index];
    state.scene_index = scene_index;
    info.scene_id = effective_scene_id(scene.id, scene_index);
    info.scene_name = scene.name;
    if (!scene.enabled) {
        drop_lists(state);
        info.time = info.clamped_time = t;
        info.messages.push_back(fmt::format("Scene '{}' is disabled", info.scene_id));
        return;
    }

    double c = t;
    // A range from 10 to 20 turns t = 25 into c = 20 and u = 10. When the end is not after the
    // start there is no clamping, so u is negative for a t before the start.
    if (scene.end_time > scene.start_time) {
        if (t < scene.start_time) c = scene.start_time;
        if (t > scene.end_time) c = scene.end_time;
    }
    const double u = c - scene.start_time;
    state.has_scene = true;
    info.scene_evaluated = true;
    info.time = t;
    info.clamped_time = c;
    info.local_time = u;

    sample_scene_settings(scene.settings, scene.settings_keyframes, c, state.settings);

    // The settings are sampled before this because the project's post values take the scene's
    // fake_phong_intensity. An active post track replaces them all and writes its intensity back,
    // so settings and post agree.
    state.post = settings_postprocess(p.settings, state.settings.fake_phong_intensity);
    for (const postprocess_track& track : scene.postprocess_tracks) {
        // The first active track in list order wins and later ones are not looked at; the camera
        // tracks follow the same rule.
        if (!postprocess_track_active_at(track, c)) continue;
        state.post = sample_postprocess_track(track, c);
        state.settings.fake_phong_intensity = state.post.fake_phong_intensity;
        break;
    }

    state.camera = camera_or_default(defaults.camera);
    for (const camera_track& track : scene.camera_tracks) {
        if (!camera_track_active_at(track, c)) continue;
        state.camera = sample_camera_track(track, c);
        break;
    }

    std::size_t lights = 0;
    for (const light_track& track : scene.light_tracks) {
        if (!light_track_active_at(track, c)) continue;
        // Lights and names share one index, so both lists must be filled and trimmed together.
        slot(state.lights, lights) = sample_light_track(track, c);
        slot(state.light_names, lights) = track.name;
        ++lights;
    }
    state.lights.resize(lights);
    state.light_names.resize(lights);
    // One active light track is enough to turn lighting on, whatever the sampled settings say.
    if (!state.lights.empty()) state.settings.active_lighting = true;

    const std::vector<object_asset>& assets = p.resources.object_assets;
    state.objects.reserve(scene.object_tracks.size());
    std::size_t objects = 0;
    for (const object_track& track : scene.object_tracks) {
        if (!object_track_active_at(track, c)) continue;
        evaluated_object& o = slot(state.objects, objects++);
        o = evaluated_object{};
        o.id = track.id;
        o.mesh_asset_id = track.mesh_asset_id;
        o.name = track.name;
        o.time = c;
        sample_object_material(track, c, static_cast<object_material_values&>(o));
        // Searched here rather than through find_object_asset_index, because texture fallbacks may
        // be applied only for an asset that was really found. They follow the material sampling,
        // whose result they work on.
        const auto asset = std::find_if(assets.begin(), assets.end(),
                                        [&](const object_asset& a) { return a.id == track.mesh_asset_id; });
        if (asset != assets.end()) {
            o.mesh_asset_index = static_cast<std::uint64_t>(asset - assets.begin());
            apply_texture_fallbacks(o, asset->params);
        }
        set_transform(o, sample_object_track(track, o.mesh_asset_index, c).transform);
    }
    // The object list has its final size from here on. The id views and indexes taken below depend
    // on that.
    state.objects.resize(objects);

    std::size_t audio_clips = 0;
    for (const audio_track& clip : scene.audio_clips) {
        // Clip times count from the scene's start, so they are tested against u, not c.
        if (!clip_active_at(clip.enabled, clip.clip_start_time, clip.clip_end_time, u)) continue;
        evaluate_audio_clip(slot(state.audio_clips, audio_clips++), p, clip, u);
    }
    state.audio_clips.resize(audio_clips);

    // The clips find their tracks and objects by id (the first of equal ids).
    thread_local std::vector<id_index> track_by_id;
    thread_local std::vector<id_index> object_by_id;
    // The kept entries view strings from an earlier call that may be gone by now, so they are
    // cleared even when there are no clips to look up.
    track_by_id.clear();
    object_by_id.clear();
    if (!scene.animation_clips.empty() || !scene.material_clips.empty()) {
        // Inactive tracks are listed too: a clip's source need not be active, while its target
        // must be among the evaluated objects. Tracks without an id cannot be sources.
        for (std::size_t i = 0; i < scene.object_tracks.size(); ++i) {
            if (!scene.object_tracks[i].id.empty()) track_by_id.emplace_back(scene.object_tracks[i].id, i);
        }
        for (std::size_t i = 0; i < state.objects.size(); ++i) object_by_id.emplace_back(state.objects[i].id, i);
        sort_ids(track_by_id);
        sort_ids(object_by_id);
    }

    // Clips blend over what the tracks gave, animation clips first; a source
    // is always its track freshly sampled at the clip time.
    std::size_t blends = 0;
    thread_local object_material_values clip_material;
    // Both calls share the blends counter, so clip_blends holds the animation results followed by
    // the material ones. With two active animation clips and one material clip, they take slots 0
    // and 1, then 2. A clip that finds no target or source still gets its entry and a status.
    const auto run_clips = [&](const std::vector<timeline_clip>& clips, int kind, std::vector<evaluated_clip>& out) {
        std::size_t evaluated = 0;
        for (const timeline_clip& clip : clips) {
            if (!clip_active_at(clip.enabled, clip.clip_start_time, clip.clip_end_time, u)) continue;
            evaluated_clip& e = slot(out, evaluated++);
            evaluate_clip(e, clip, u);
            clip_blend_result& r = slot(state.clip_blends, blends++);
            blend_result_for(r, kind, clip);
            const id_index* target = find_id(object_by_id, clip.target_id);
            const id_index* source = find_id(track_by_id, clip.source_id);
            if (target == nullptr) {
                r.status = "target object not active";
            } else if (source == nullptr) {
                r.status = "source object not found";
            } else {
                // Changed in place, so a later clip with the same target blends over the result of
                // the earlier one.
                evaluated_object& object = state.objects[target->second];
                const object_track& src = scene.object_tracks[source->second];
                if (kind == 0) {
                    const std::uint64_t mesh = find_object_asset_index(assets, src.mesh_asset_id);
                    blend_transform(object, sample_object_track(src, mesh, e.clip_time).transform, clip.blend_weight,
                                    clip.blend_mode);
                    r.status = "applied object transform blend";
                } else {
                    sample_object_material(src, e.clip_time, clip_material);
                    apply_material_blend(object, clip_material, clip.blend_weight, clip.blend_mode);
                    r.status = "applied object material blend";
                }
                r.applied = true;
            }
        }
        out.resize(evaluated);
    };
    run_clips(scene.animation_clips, 0, state.animation_clips);
    run_clips(scene.material_clips, 1, state.material_clips);
    // Trimmed after both runs, since the second one continues where the first stopped.
    state.clip_blends.resize(blends);

    // Runs after the blends so that the final materials are checked. The loop walks state.objects
    // while passing state on, so the check must not add or remove objects.
    for (const evaluated_object& o : state.objects) check_material_bindings(state, o, defaults.resources);

    info.object_count = static_cast<int>(state.objects.size());
    info.light_count = static_cast<int>(state.lights.size());
    info.audio_clip_count = static_cast<int>(state.audio_clips.size());
    info.animation_clip_count = static_cast<int>(state.animation_clips.size());
    info.material_clip_count = static_cast<int>(state.material_clips.size());
}

}  // namespace velmar::gamedev::engine::playback
