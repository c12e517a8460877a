/*
 * Applies clip, object track and object asset edits to a project. Each handler finds its scene or
 * list, runs its checks and writes last, so a refused command leaves the project as it was. Audio,
 * animation and material clips share one template for create, update and delete. Object tracks and
 * assets follow the same replace pattern with id rules of their own.
 */
#include "engine/editing/clip_commands.h"

#include "engine/editing/command_support.h"

#include <fmt/format.h>

namespace velmar::gamedev::engine {

using namespace editing_detail;

namespace {

// One NaN or infinity among the four values is enough to fail. Sign and order, such as start
// against end, are not tested.
bool clip_times_finite(double start, double end, double offset, double speed) {
    return finite(start) && finite(end) && finite(offset) && finite(speed);
}

// edit_clips picks this overload through its record type. Automation keys are checked along with
// the clip, because one bad key time has to refuse the whole record.
bool times_finite(const audio_track& c) {
    if (!clip_times_finite(c.clip_start_time, c.clip_end_time, c.source_offset, c.playback_speed)) return false;
    for (const audio_control_keyframe& k : c.control_keyframes) {
        if (!finite(k.time) || !finite(k.source_offset)) return false;
    }
    return true;
}

// Animation and material clips have just the four clip values to check.
bool times_finite(const timeline_clip& c) {
    return clip_times_finite(c.clip_start_time, c.clip_end_time, c.source_offset, c.playback_speed);
}

// Shared by the create and update branches, so both refuse with the same words.
constexpr const char* k_clip_times_not_finite = "Clip times must be finite";

// Create, update or delete in one clip list. The audio messages capitalise the noun where it
// starts the message ("Audio clip '{}' already exists"), the others never do.
template <typename Clip>
timeline_command_result edit_clips(std::vector<Clip>& clips, timeline_command_kind kind, const std::string& clip_id,
                                   const Clip& record, const std::string& scene_id, std::string_view noun,
                                   std::string_view leading_noun, std::string_view empty_id_message) {
    switch (kind) {
        case timeline_command_kind::create_clip:
            // Tested before the duplicate search, so a blank id gets its own message.
            if (is_blank_id(record.id)) return failed(std::string(empty_id_message));
            if (find_by_stored_id(clips, record.id) >= 0) {
                return failed(fmt::format("{} '{}' already exists", leading_noun, record.id));
            }
            // Last check before the list changes; a failure here adds nothing.
            if (!times_finite(record)) return failed(k_clip_times_not_finite);
            clips.push_back(record);
            return succeeded();
        case timeline_command_kind::update_clip: {
            const std::ptrdiff_t at = find_by_stored_id(clips, clip_id);
            if (at < 0) return failed(fmt::format("No {} '{}' on scene '{}'", noun, clip_id, scene_id));
            // A blank id keeps the addressed one; another clip's id is refused.
            const std::string& new_id = is_blank_id(record.id) ? clip_id : record.id;
            // Skips the record at `at`, so an update that keeps its id is not refused as its own
            // duplicate. With clips a and b, updating a as a passes and updating a as b is
            // refused.
            if (stored_id_taken(clips, new_id, at)) return failed(fmt::format("{} '{}' already exists", leading_noun, new_id));
            if (!times_finite(record)) return failed(k_clip_times_not_finite);
            Clip copy = record;
            copy.id = new_id;
            // Replaces the clip whole in its old slot: list order holds, and fields the caller
            // left at their defaults overwrite the stored ones.
            clips[static_cast<std::size_t>(at)] = std::move(copy);
            return succeeded();
        }
        case timeline_command_kind::delete_clip: {
            const std::ptrdiff_t at = find_by_stored_id(clips, clip_id);
            if (at < 0) return failed(fmt::format("No {} '{}' on scene '{}'", noun, clip_id, scene_id));
            // Clips behind the erased one move down by one, so positions found earlier no longer
            // fit.
            clips.erase(clips.begin() + at);
            return succeeded();
        }
        default: return failed(fmt::format("Unsupported {} command '{}'", noun, timeline_command_kind_name(kind)));
    }
}

}  // namespace

// The scene is matched by effective id, so one without a stored id can still be addressed through
// its position. The clip inside it is matched by stored id.
timeline_command_result apply_audio_clip_command(project& p, const timeline_command& command) {
    const timeline_command::audio_clip_args& a = command.audio_clip;
    scene_record* scene = find_scene_by_effective_id(p, a.scene_id);
    if (scene == nullptr) return failed(fmt::format("No target scene '{}' for audio clip command", a.scene_id));
    return edit_clips(scene->audio_clips, command.kind, a.clip_id, a.clip, a.scene_id, "audio clip", "Audio clip",
                      "Cannot create audio clip with empty ID");
}

timeline_command_result apply_timeline_clip_command(project& p, const timeline_command& command) {
    const timeline_command::timeline_clip_args& a = command.timeline_clip;
    scene_record* scene = find_scene_by_effective_id(p, a.scene_id);
    if (scene == nullptr) return failed(fmt::format("No target scene '{}' for timeline clip command", a.scene_id));
    // Bound by reference, so that edit_clips changes the scene's own list and not a copy.
    std::vector<timeline_clip>& clips = a.clip_kind == 0 ? scene->animation_clips : scene->material_clips;
    const std::string_view noun = timeline_clip_kind_name(a.clip_kind);
    // The formatted message is a temporary that lives until the call has returned, long enough for
    // the string_view parameter that refers to it.
    return edit_clips(clips, command.kind, a.clip_id, a.clip, a.scene_id, noun, noun,
                      fmt::format("Cannot create {} with empty ID", noun));
}

timeline_command_result apply_object_track_value_command(project& p, const timeline_command& command) {
    const timeline_command::value_args& a = command.value;
    scene_record* scene = find_scene_by_effective_id(p, a.scene_id);
    if (scene == nullptr) return failed(fmt::format("No target scene '{}' for object track update", a.scene_id));
    const std::ptrdiff_t at = find_by_effective_id(scene->object_tracks, a.object_id, "object");
    if (at < 0) return failed(fmt::format("No object '{}' on scene '{}'", a.object_id, a.scene_id));
    // Both key lists are checked before anything is written, so one bad time in either keeps the
    // old track.
    for (const object_keyframe& k : a.track.keyframes) {
        if (!finite(k.time)) return failed("Keyframe time must be finite");
    }
    for (const material_keyframe& k : a.track.material_keyframes) {
        if (!finite(k.time)) return failed("Keyframe time must be finite");
    }
    object_track copy = a.track;
    // The track keeps answering to the id it was addressed by.
    if (is_blank_id(copy.id)) copy.id = a.object_id;
    // An unchanged id needs no search, as it would only find this track. A new one is compared
    // with effective ids, so it cannot equal the position-based id of a track that stores none.
    if (copy.id != a.object_id && find_by_effective_id(scene->object_tracks, copy.id, "object") >= 0) {
        return failed(fmt::format("Object '{}' already exists", copy.id));
    }
    scene->object_tracks[static_cast<std::size_t>(at)] = std::move(copy);
    return succeeded();
}

// Create has its own branch; any other kind that arrives here runs as an update.
timeline_command_result apply_object_asset_command(project& p, const timeline_command& command) {
    const timeline_command::object_asset_args& a = command.object_asset;
    std::vector<object_asset>& assets = p.resources.object_assets;
    if (command.kind == timeline_command_kind::create_object_asset) {
        if (is_blank_id(a.asset.id)) return failed("Cannot create an object asset with an empty ID");
        if (find_by_stored_id(assets, a.asset.id) >= 0) {
            return failed(fmt::format("Object asset '{}' already exists", a.asset.id));
        }
        assets.push_back(a.asset);
        return succeeded();
    }
    const std::ptrdiff_t at = find_by_stored_id(assets, a.asset_id);
    if (at < 0) return failed(fmt::format("No object asset '{}' to update", a.asset_id));
    // As with clips, a blank id in the new record keeps the addressed one.
    const std::string& new_id = is_blank_id(a.asset.id) ? a.asset_id : a.asset.id;
    if (stored_id_taken(assets, new_id, at)) return failed(fmt::format("Object asset '{}' already exists", new_id));
    object_asset copy = a.asset;
    copy.id = new_id;
    assets[static_cast<std::size_t>(at)] = std::move(copy);
    return succeeded();
}

}  // namespace velmar::gamedev::engine
