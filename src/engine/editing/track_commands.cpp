/*
 * Applies a rename or a move to one record of a scene, editing the project in place.
 * apply_track_command finds the scene, picks the list that fits the target kind and calls the
 * wrapper for it, which adds the id prefix and passes on to the shared reorder or rename template.
 * Both templates look the record up before they change anything, so a failed result leaves the
 * list as it was. The outcome is written to the result argument and returned as well.
 */
#include "engine/editing/track_commands.h"

#include "engine/editing/command_support.h"

#include <fmt/format.h>

#include <algorithm>

namespace velmar::gamedev::engine {

using namespace editing_detail;

namespace {

// Treats a.index as the wanted position, cut to the end of the list. A move that would change
// nothing is reported as a failure, not as a silent success.
template <typename Record>
timeline_command_result reorder(timeline_command_result& r, std::vector<Record>& list, const track_args& a,
                                std::string_view prefix) {
    const std::ptrdiff_t found = find_by_effective_id(list, a.target.item_id, prefix);
    if (found < 0) return r = failed(fmt::format("No target track '{}' for reorder_track", a.target.item_id));
    // The negative "not found" value has been turned away above, so this cast cannot wrap round.
    const std::size_t from = static_cast<std::size_t>(found);
    // A record was found, so the list is not empty and size() - 1 cannot wrap. In a list of 4,
    // index 9 becomes 3. The type is spelled out because std::min needs both values to have one
    // type, and size_t need not be uint64_t.
    const std::size_t destination = std::min<std::uint64_t>(a.index, list.size() - 1);
    // Compared after the cut, so sending the last of 4 records to index 9 also counts as
    // unchanged.
    if (destination == from) return r = failed("Track reorder target is unchanged");
    move_record(list, from, destination);
    return r = succeeded();
}

// Does not compare with the old name, so setting the same name again still succeeds, unlike a move
// to the same place.
template <typename Record>
timeline_command_result rename(timeline_command_result& r, std::vector<Record>& list, const track_args& a,
                               std::string_view prefix) {
    const std::ptrdiff_t found = find_by_effective_id(list, a.target.item_id, prefix);
    if (found < 0) return r = failed(fmt::format("No target track '{}' for update_track", a.target.item_id));
    list[static_cast<std::size_t>(found)].name = a.name;
    return r = succeeded();
}

}  // namespace

// Each wrapper ties one record type to the id prefix of its list, so the caller does not have to
// pair them.
timeline_command_result reorder_camera_track(timeline_command_result& r, std::vector<camera_track>& l, const track_args& a) {
    return reorder(r, l, a, "camera");
}
timeline_command_result reorder_light_track(timeline_command_result& r, std::vector<light_track>& l, const track_args& a) {
    return reorder(r, l, a, "light");
}
timeline_command_result reorder_object_track(timeline_command_result& r, std::vector<object_track>& l, const track_args& a) {
    return reorder(r, l, a, "object");
}
// The prefix is "audio", as in effective_audio_id, although the target kind is called audio_track.
timeline_command_result reorder_audio_track(timeline_command_result& r, std::vector<audio_track>& l, const track_args& a) {
    return reorder(r, l, a, "audio");
}
timeline_command_result reorder_framebuffer_layer(timeline_command_result& r, std::vector<framebuffer_layer>& l,
                                                  const track_args& a) {
    return reorder(r, l, a, "framebuffer_layer");
}
timeline_command_result reorder_postprocess_track(timeline_command_result& r, std::vector<postprocess_track>& l,
                                                  const track_args& a) {
    return reorder(r, l, a, "postprocess");
}
timeline_command_result update_camera_track(timeline_command_result& r, std::vector<camera_track>& l, const track_args& a) {
    return rename(r, l, a, "camera");
}
timeline_command_result update_light_track(timeline_command_result& r, std::vector<light_track>& l, const track_args& a) {
    return rename(r, l, a, "light");
}
timeline_command_result update_object_track(timeline_command_result& r, std::vector<object_track>& l, const track_args& a) {
    return rename(r, l, a, "object");
}
timeline_command_result update_audio_track(timeline_command_result& r, std::vector<audio_track>& l, const track_args& a) {
    return rename(r, l, a, "audio");
}
timeline_command_result update_framebuffer_layer(timeline_command_result& r, std::vector<framebuffer_layer>& l,
                                                 const track_args& a) {
    return rename(r, l, a, "framebuffer_layer");
}
timeline_command_result update_postprocess_track(timeline_command_result& r, std::vector<postprocess_track>& l,
                                                 const track_args& a) {
    return rename(r, l, a, "postprocess");
}

timeline_command_result apply_track_command(project& p, const timeline_command& command) {
    const track_args& a = command.track;
    // The scene is looked up before the target kind is checked, so when both are wrong the message
    // is about the scene.
    scene_record* scene = find_scene_by_effective_id(p, a.target.scene_id);
    // The message names update_track for both commands.
    if (scene == nullptr) return failed(fmt::format("No target scene '{}' for update_track", a.target.scene_id));
    // Any kind other than reorder_track is taken as a rename, so the caller must send only
    // update_track or reorder_track here.
    const bool reordering = command.kind == timeline_command_kind::reorder_track;
    timeline_command_result r;
    // The choice rests on command.track.target; the command's own top-level target is not read.
    switch (a.target.kind) {
        case timeline_target_kind::camera:
            return reordering ? reorder_camera_track(r, scene->camera_tracks, a)
                              : update_camera_track(r, scene->camera_tracks, a);
        case timeline_target_kind::light:
            return reordering ? reorder_light_track(r, scene->light_tracks, a) : update_light_track(r, scene->light_tracks, a);
        case timeline_target_kind::object:
            return reordering ? reorder_object_track(r, scene->object_tracks, a)
                              : update_object_track(r, scene->object_tracks, a);
        // Audio records are kept in the scene's audio_clips list.
        case timeline_target_kind::audio_track:
            return reordering ? reorder_audio_track(r, scene->audio_clips, a) : update_audio_track(r, scene->audio_clips, a);
        case timeline_target_kind::framebuffer_layer:
            return reordering ? reorder_framebuffer_layer(r, scene->framebuffer_layers, a)
                              : update_framebuffer_layer(r, scene->framebuffer_layers, a);
        case timeline_target_kind::postprocess:
            return reordering ? reorder_postprocess_track(r, scene->postprocess_tracks, a)
                              : update_postprocess_track(r, scene->postprocess_tracks, a);
        // Scene, texture and none end up here; none is printed as 'unknown'.
        default:
            return failed(fmt::format("Unsupported track target kind '{}'", timeline_target_kind_name(a.target.kind)));
    }
}

}  // namespace velmar::gamedev::engine
