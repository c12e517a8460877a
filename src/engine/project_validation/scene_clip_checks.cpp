/*
 * Checks a scene's ids, time range, transitions, texture references, audio clips and timeline
 * clips against the scene itself and the project's resources. Each check appends to the caller's
 * list, and none depends on another having run. The scene time check leads to the two transition
 * predicates, which first rule out scenes that are disabled or blend with nothing and then search
 * the project's scenes for a partner. Audio and timeline clips share one timing routine and differ
 * in the rules they add and in how finely they locate an issue.
 */
#include "engine/project_validation/scene_clip_checks.h"

#include <cmath>
#include <limits>
#include <string>

#include <fmt/format.h>

#include "engine/project/project.h"
#include "engine/project/record_ids.h"
#include "engine/project_validation/identifier_checks.h"
#include "engine/project_validation/item_label.h"
#include "engine/project_validation/location_with_channel.h"
#include "engine/project_validation/scene_display_name.h"

namespace velmar::gamedev::engine::project_validation {

namespace {

bool finite(double value) { return std::isfinite(value); }

// An end not after the start leaves the scene open.
double effective_end(const scene_record& scene) {
    // Start 4 with end 9 gives 9; start 4 with end 4 gives infinity. A NaN in either time makes
    // the comparison false and so gives infinity too.
    return scene.start_time < scene.end_time ? scene.end_time : std::numeric_limits<double>::infinity();
}

// The result refers to one of the two arguments, so both strings must outlive its use; a temporary
// passed here would leave it dangling.
const std::string& name_or_id(const std::string& name, const std::string& id) { return name.empty() ? id : name; }

// The range, offset and speed rows that audio and timeline clips share.
template <typename Clip>
void check_clip_timing(const Clip& clip, const std::string& prefix, const issue_location& base, bool channels,
                       std::vector<issue>& issues) {
    // Audio clips ask for channels, so each timing issue points at the failing value. Timeline
    // clips do not, and their issues keep the location of the clip as a whole.
    const auto at = [&](const char* channel) { return channels ? location_with_channel(base, channel) : base; };
    const double start = clip.clip_start_time;
    const double end = clip.clip_end_time;
    // The range rules are independent of each other. An end of minus infinity is reported here and
    // again as negative, while a NaN is reported only here, since its comparisons below are false.
    if (!finite(start) || !finite(end)) {
        add_issue(issues, fmt::format("{} clip_start_time and clip_end_time must be finite", prefix), at("clip_range"));
    }
    if (start < 0.0 || end < 0.0) {
        add_issue(issues, fmt::format("{} clip times must not be negative", prefix), at("clip_range"));
    }
    // An end of 0 or less is open and never compared with the start.
    if (end > 0.0 && end < start) {
        // Start 5 with end 3 arrives here; start 5 with end 5 or with end 0 does not.
        add_issue(issues, fmt::format("{} clip_end_time must not be earlier than clip_start_time", prefix),
                  at("clip_range"));
    }
    // The finite test has to be there for NaN, which "less than zero" alone would let through.
    if (!finite(clip.source_offset) || clip.source_offset < 0.0) {
        add_issue(issues, fmt::format("{} source_offset must be finite and non-negative", prefix), at("source_offset"));
    }
    // Unlike the offset, zero is refused here as well, and so is a negative speed.
    if (!finite(clip.playback_speed) || clip.playback_speed <= 0.0) {
        add_issue(issues, fmt::format("{} playback_speed must be finite and greater than zero", prefix),
                  at("playback_speed"));
    }
}

// A cut, or a transition of no length, needs no other scene.
bool blends(std::int32_t type, double duration) {
    // A NaN or infinite duration counts as no blend. check_scene_times reports such a duration on
    // its own, so no second message about a missing endpoint follows from it.
    return type != scene_transition_type::cut && finite(duration) && duration > 0.0;
}

// An empty id is looked up like any other. Callers for which empty means "not set" have to test
// for that first, as the layer checks do.
bool texture_missing(const project& document, const std::string& id) {
    return document.resources.find_texture(id) == nullptr;
}

}  // namespace

void check_scene_duplicate_ids(const scene_record& scene, std::vector<issue>& issues) {
    // The id goes in next to the name so that scenes with equal or missing names can be told
    // apart. With both empty the label reads "Scene '<unnamed>' (<empty-id>)".
    const std::string label =
        fmt::format("Scene '{}' ({})", scene_display_name(scene), scene.id.empty() ? "<empty-id>" : scene.id);
    // Each call is given a single list, so an id used by both a camera track and a light track is
    // not compared across them.
    check_duplicate_ids(scene.camera_tracks, "camera track", label, issues);
    check_duplicate_ids(scene.light_tracks, "light track", label, issues);
    check_duplicate_ids(scene.object_tracks, "object track", label, issues);
    check_duplicate_ids(scene.framebuffer_layers, "framebuffer layer", label, issues);
    check_duplicate_ids(scene.postprocess_tracks, "postprocess track", label, issues);
    check_duplicate_ids(scene.animation_clips, "animation clip", label, issues);
    check_duplicate_ids(scene.material_clips, "material clip", label, issues);
}

// `scene` must be the scene at `index`: the range and duration rules read the argument, while the
// transition rules fetch the scene by its index. A mismatch would report one scene's transitions
// under the other's name.
void check_scene_times(const project& document, const scene_record& scene, std::size_t index,
                       std::vector<issue>& issues) {
    const auto report = [&](const char* text) {
        // The text arrives as a pointer, so fmt cannot check it at compile time and needs
        // fmt::runtime. A text passed here may hold no more than the one placeholder that the
        // scene name fills.
        add_issue(issues, fmt::format(fmt::runtime(text), scene.name), issue_location(scene));
    };
    // Equal times pass. A NaN passes this comparison too and is caught by the next rule.
    if (scene.start_time > scene.end_time) report("Scene '{}' has end_time earlier than start_time");
    if (!finite(scene.start_time) || !finite(scene.end_time)) {
        report("Scene '{}' start_time and end_time must be finite");
    }
    // The else-if keeps a duration of minus infinity to one message, the one about being finite.
    if (!finite(scene.transition_in_duration)) {
        report("Scene '{}' transition_in duration must be finite");
    } else if (scene.transition_in_duration < 0.0) {
        report("Scene '{}' transition_in duration must not be negative");
    }
    if (!finite(scene.transition_out_duration)) {
        report("Scene '{}' transition_out duration must be finite");
    } else if (scene.transition_out_duration < 0.0) {
        report("Scene '{}' transition_out duration must not be negative");
    }
    if (transition_in_lacks_endpoint(document, index)) {
        report("Scene '{}' transition_in has no enabled previous scene endpoint");
    }
    if (transition_out_lacks_endpoint(document, index)) {
        report("Scene '{}' transition_out has no enabled next scene endpoint");
    }
}

// `index` is used unchecked and must be below the number of scenes. The tests run from cheap to
// costly, so the search over the other scenes happens only for an enabled scene that really
// blends.
bool transition_in_lacks_endpoint(const project& document, std::size_t index) {
    const scene_record& scene = document.scenes[index];
    return scene.enabled && blends(scene.transition_in_type, scene.transition_in_duration) &&
           !has_previous_scene_endpoint(document, scene, index);
}

bool transition_out_lacks_endpoint(const project& document, std::size_t index) {
    const scene_record& scene = document.scenes[index];
    return scene.enabled && blends(scene.transition_out_type, scene.transition_out_duration) &&
           !has_next_scene_endpoint(document, scene, index);
}

bool has_previous_scene_endpoint(const project& document, const scene_record& scene, std::size_t index) {
    for (std::size_t i = 0; i < document.scenes.size(); ++i) {
        const scene_record& other = document.scenes[i];
        // Without the index test the scene would match itself, because its start lies within its
        // own range.
        if (i == index || !other.enabled) continue;
        // "Previous" is a matter of time, not of list position. For a scene starting at 10,
        // another running 0 to 10 counts since both ends are included, and so does one that also
        // starts at 10; one running 0 to 9 does not.
        if (other.start_time <= scene.start_time && scene.start_time <= effective_end(other)) return true;
    }
    return false;
}

bool has_next_scene_endpoint(const project& document, const scene_record& scene, std::size_t index) {
    // A scene without an end after its start has no moment to fade out at, so it has no next
    // endpoint. Written as negated comparisons, the tests turn NaN away as well.
    if (!(scene.end_time > scene.start_time) || !(scene.transition_out_duration > 0.0)) return false;
    // For a scene from 0 to 10 with a fade of 2 this is 8. Another scene from 3 to 8 or from 10 to
    // 15 then counts; one from 3 to 7 is over before the fade begins, one starting at 11 leaves a
    // gap, and one starting at 0 is not strictly later.
    const double fade_start = scene.end_time - scene.transition_out_duration;
    for (std::size_t i = 0; i < document.scenes.size(); ++i) {
        const scene_record& other = document.scenes[i];
        if (i == index || !other.enabled) continue;
        if (other.start_time > scene.start_time && other.start_time <= scene.end_time &&
            fade_start <= effective_end(other)) {
            return true;
        }
    }
    return false;
}

void check_scene_texture_references(const project& document, const scene_record& scene, std::vector<issue>& issues) {
    for (const std::string& id : scene.texture_refs) {
        if (texture_missing(document, id)) {
            add_issue(issues, fmt::format("Scene '{}' references missing texture '{}'", scene.name, id),
                      issue_location(scene));
        }
    }
}

void check_audio_reference(const project& document, const scene_record& scene, const audio_track& clip,
                           std::vector<issue>& issues) {
    const std::string& id = clip.source_audio_id.empty() ? clip.id : clip.source_audio_id;
    // With both ids empty there is nothing to look up, and the clip is passed over without an
    // issue.
    if (id.empty() || document.resources.find_audio_track(id) != nullptr) return;
    // The message names the asset id that was looked up, while the location points at the clip by
    // its own id.
    add_issue(issues, fmt::format("Scene '{}' references missing audio asset '{}'", scene.name, id),
              issue_location(scene, "audio_track", clip.id, name_or_id(clip.name, clip.id)));
}

void check_audio_clip(const scene_record& scene, const audio_track& clip, std::vector<issue>& issues) {
    const std::string prefix = fmt::format("Scene '{}' audio clip '{}'", scene_display_name(scene), item_label(clip));
    const issue_location base = issue_location(scene, "audio_track", clip.id, name_or_id(clip.name, clip.id));
    check_clip_timing(clip, prefix, base, true, issues);
    if (!finite(clip.gain) || clip.gain < 0.0f) {
        add_issue(issues, fmt::format("{} gain must be finite and non-negative", prefix),
                  location_with_channel(base, "gain"));
    }
    // Both ends are accepted, so a pan of exactly -1 or 1 passes.
    if (!finite(clip.pan) || clip.pan < -1.0f || clip.pan > 1.0f) {
        add_issue(issues, fmt::format("{} pan must be finite and between -1 and 1", prefix),
                  location_with_channel(base, "pan"));
    }
    // The three gains share one issue and one channel. They are not held to a sign or a range, so
    // a negative gain passes.
    if (!finite(clip.eq_low_gain) || !finite(clip.eq_mid_gain) || !finite(clip.eq_high_gain)) {
        add_issue(issues, fmt::format("{} EQ gains must be finite", prefix), location_with_channel(base, "eq"));
    }
}

// `kind` ends up both in the message and as the record type in the location, so changing the
// string a caller passes changes both.
void check_timeline_clip(const scene_record& scene, const timeline_clip& clip, const char* kind,
                         std::vector<issue>& issues) {
    const std::string label = item_label(clip);
    const std::string prefix = fmt::format("Scene '{}' {} clip '{}'", scene_display_name(scene), kind, label);
    const issue_location base = issue_location(scene, kind, clip.id, label);
    check_clip_timing(clip, prefix, base, false, issues);
    // There is no upper bound, so a weight of 1.5 passes.
    if (!finite(clip.blend_weight) || clip.blend_weight < 0.0f) {
        add_issue(issues, fmt::format("{} blend_weight must be finite and non-negative", prefix), base);
    }
    // Remembers that the source resolved, which the last rule needs. The source and target rules
    // run regardless of each other, so one clip can get a message for each.
    bool source_exists = false;
    if (clip.source_id.empty()) {
        add_issue(issues, fmt::format("{} source_id must reference an object track", prefix), base);
    } else if (scene_has_object_track(scene, clip.source_id)) {
        source_exists = true;
    } else {
        add_issue(issues, fmt::format("{} references missing source object '{}'", prefix, clip.source_id), base);
    }
    if (clip.target_id.empty()) {
        add_issue(issues, fmt::format("{} target_id must reference an object track", prefix), base);
    } else if (!scene_has_object_track(scene, clip.target_id)) {
        add_issue(issues, fmt::format("{} references missing target object '{}'", prefix, clip.target_id), base);
    }
    // Tied to an existing source so that one cause is not reported again: two empty ids, or the
    // same unknown id twice, already have a message each from the rules above.
    if (source_exists && clip.source_id == clip.target_id) {
        add_issue(issues, fmt::format("{} source_id and target_id must reference different object tracks", prefix),
                  base);
    }
}

bool scene_has_object_track(const scene_record& scene, std::string_view id) {
    for (std::size_t i = 0; i < scene.object_tracks.size(); ++i) {
        // The name generated for a track without an id depends on its position, so moving such a
        // track in the list changes which clip references find it.
        const std::string& own = scene.object_tracks[i].id;
        // Only a track without an id needs its generated name built.
        if (own.empty() ? effective_item_id(own, "object", i) == id : own == id) return true;
    }
    return false;
}

void check_layer_texture_references(const project& document, const scene_record& scene, const framebuffer_layer& layer,
                                    std::vector<issue>& issues) {
    const std::string label = item_label(layer);
    const issue_location base = issue_location(scene, "framebuffer_layer", layer.id, label);
    if (layer.source_type == framebuffer_layer_source_type::image) {
        if (!layer.source_asset_id.empty() && texture_missing(document, layer.source_asset_id)) {
            add_issue(issues,
                      fmt::format("Scene '{}' framebuffer layer '{}' references missing image texture '{}'", scene.name,
                                  layer.name, layer.source_asset_id),
                      base);
        }
        // The alpha source is looked at even when the layer has no source asset; an absent
        // parameter reads as "" and means none.
        const std::string alpha = parameter_string(layer.params, "alpha_source_texture_id", "");
        if (!alpha.empty() && texture_missing(document, alpha)) {
            add_issue(issues,
                      fmt::format("Scene '{}' framebuffer layer '{}' references missing alpha source texture '{}'",
                                  scene.name, label, alpha),
                      base);
        }
        for (const framebuffer_layer_keyframe& key : layer.keyframes) {
            const std::string key_alpha = parameter_string(key.state.params, "alpha_source_texture_id", "");
            if (key_alpha.empty() || !texture_missing(document, key_alpha)) continue;
            // The time goes into a copy, so the layer's own location stays without one for the
            // remaining keyframes. Two keyframes naming the same missing texture give two issues
            // that differ in time.
            issue_location at_time = base;
            at_time.time = key.time;
            at_time.has_time = true;
            add_issue(issues,
                      fmt::format("Scene '{}' framebuffer layer '{}' keyframe {:.3f}s references missing alpha "
                                  "source texture '{}'",
                                  scene.name, label, key.time, key_alpha),
                      std::move(at_time));
        }
    } else if (layer.source_type == framebuffer_layer_source_type::procedural_effect) {
        // For a procedural layer an empty source is accepted, and its alpha source parameter is
        // not examined. Layers of other source types pass through without a check.
        if (!layer.source_asset_id.empty() && texture_missing(document, layer.source_asset_id)) {
            add_issue(issues,
                      fmt::format("Scene '{}' framebuffer layer '{}' references missing procedural texture '{}'",
                                  scene.name, label, layer.source_asset_id),
                      base);
        }
    }
}

const object_asset* check_object_asset_reference(const project& document, const scene_record& scene,
                                                 const object_track& track, std::vector<issue>& issues) {
    // An empty mesh id gets no special treatment and goes through the same lookup. The result is
    // handed back so the caller need not search again, but it has to be tested for null.
    const object_asset* asset = document.resources.find_object_asset(track.mesh_asset_id);
    if (asset == nullptr) {
        add_issue(issues,
                  fmt::format("Scene '{}' object track '{}' references missing object asset '{}'", scene.name,
                              track.name, track.mesh_asset_id),
                  issue_location(scene, "object", track.id, item_label(track)));
    }
    return asset;
}

}  // namespace velmar::gamedev::engine::project_validation
