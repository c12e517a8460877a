/*
 * Gives command, target and clip kinds their text names, builds effective ids for records, and
 * sorts each edit into the kind of change it causes. change_kind takes the override first, then
 * tests the kind's number in ranges, and hands the target kind of the matching argument group to
 * change_kind_for_target where the record edited decides the answer. The name tables and the
 * ranges both follow the enum numbers in the header, so a kind added or moved there must be
 * followed here.
 */
#include "engine/editing/timeline_command.h"

#include <iterator>

namespace velmar::gamedev::engine {

std::string_view timeline_command_kind_name(timeline_command_kind kind) {
    static constexpr std::string_view names[] = {
        "create_scene",    "update_scene",    "delete_scene",   "reorder_scene",  "trim_scene",
        "duplicate_scene", "create_track",    "update_track",   "delete_track",   "reorder_track",
        "create_clip",     "update_clip",     "delete_clip",    "move_clip",      "create_channel",
        "update_channel",  "delete_channel",  "bake_channel",   "create_keyframe", "update_keyframe",
        "delete_keyframe", "move_keyframe",   "create_marker",  "update_marker",  "delete_marker",
        "create_object_asset", "update_object_asset", "select_item", "set_value"};
    // The cast lets the number be tested at both ends before it indexes the table: 28 reads
    // "set_value", while -1 and 29 read "unknown".
    const auto i = static_cast<std::int32_t>(kind);
    return i >= 0 && i < static_cast<std::int32_t>(std::size(names)) ? names[i] : "unknown";
}

std::string_view timeline_target_kind_name(timeline_target_kind kind) {
    static constexpr std::string_view names[] = {"scene",       "camera",           "light",     "object",
                                                 "texture",     "audio_track",      "framebuffer_layer",
                                                 "postprocess"};
    const auto i = static_cast<std::int32_t>(kind);
    return i >= 0 && i < static_cast<std::int32_t>(std::size(names)) ? names[i] : "unknown";
}

timeline_change_kind change_kind_for_target(timeline_target_kind kind) {
    switch (kind) {
        case timeline_target_kind::scene: return timeline_change_kind::scene_structure;
        case timeline_target_kind::camera:
        case timeline_target_kind::light:
        case timeline_target_kind::object: return timeline_change_kind::transform;
        case timeline_target_kind::texture: return timeline_change_kind::material;
        case timeline_target_kind::audio_track: return timeline_change_kind::audio;
        case timeline_target_kind::framebuffer_layer: return timeline_change_kind::framebuffer;
        case timeline_target_kind::postprocess: return timeline_change_kind::postprocess;
        // A target of none lands here too, so an empty reference counts as a plain value change.
        default: return timeline_change_kind::value;
    }
}

// The prefixes in these six functions are the ones the track commands search with; changing one
// side alone would make the two disagree.
std::string effective_camera_id(std::string_view id, std::uint64_t index) {
    return effective_item_id(id, "camera", index);
}
std::string effective_light_id(std::string_view id, std::uint64_t index) {
    return effective_item_id(id, "light", index);
}
std::string effective_object_id(std::string_view id, std::uint64_t index) {
    return effective_item_id(id, "object", index);
}
std::string effective_audio_id(std::string_view id, std::uint64_t index) {
    return effective_item_id(id, "audio", index);
}
std::string effective_framebuffer_layer_id(std::string_view id, std::uint64_t index) {
    return effective_item_id(id, "framebuffer_layer", index);
}
std::string effective_postprocess_id(std::string_view id, std::uint64_t index) {
    return effective_item_id(id, "postprocess", index);
}

timeline_change_kind timeline_command::change_kind() const {
    if (has_change_kind_override) return change_kind_override;
    const auto k = static_cast<std::int32_t>(kind);
    if (k >= 0 && k <= 5) return timeline_change_kind::scene_structure;
    if (k >= 6 && k <= 9) return timeline_change_kind::track_structure;
    if (k >= 10 && k <= 13) {
        // An empty timeline_clip.scene_id makes the command an audio edit; audio_clip itself is
        // not looked at. With a scene id, clip_kind 0 gives transform and any other value gives
        // material.
        if (timeline_clip.scene_id.empty()) return timeline_change_kind::audio;
        return timeline_clip.clip_kind != 0 ? timeline_change_kind::material : timeline_change_kind::transform;
    }
    // This range and the next two each read the target of their own argument group, not the
    // command's top-level target.
    if (k >= 14 && k <= 16) return change_kind_for_target(channel.target.kind);
    if (k == 17) return change_kind_for_target(bake.target.kind);
    if (k >= 18 && k <= 21) return change_kind_for_target(keyframe.target.kind);
    if (k >= 22 && k <= 24) return timeline_change_kind::marker;
    if (k == 25 || k == 26) return timeline_change_kind::value;
    if (k == 27) return timeline_change_kind::selection;
    if (k == 28) {
        // Tested before the target, so a set_value with both an object id and a camera target is
        // material; without the id the same target gives transform.
        if (!value.object_id.empty()) return timeline_change_kind::material;
        return change_kind_for_target(target.kind);
    }
    // Reached only by numbers outside 0 to 28.
    return timeline_change_kind::none;
}

std::string_view timeline_clip_kind_name(std::int32_t clip_kind) {
    if (clip_kind == 0) return "animation_clip";
    if (clip_kind == 1) return "material_clip";
    return "timeline_clip";
}

}  // namespace velmar::gamedev::engine
