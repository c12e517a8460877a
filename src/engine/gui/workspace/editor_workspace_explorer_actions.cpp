#include "engine/gui/workspace/editor_workspace.h"

namespace velmar::gamedev::engine::gui {

void editor_workspace::edit_scene_sky(std::uint64_t /*scene*/) {}
void editor_workspace::delete_postprocess_keyframe(std::uint64_t /*scene*/, std::uint64_t /*track*/,
                                                   std::uint64_t /*key*/) {}
void editor_workspace::add_camera_orbit_modifier(std::uint64_t /*scene*/, std::uint64_t /*camera_track*/) {}
void editor_workspace::place_object(std::uint64_t /*scene*/, std::uint64_t /*object_asset_index*/) {}
void editor_workspace::place_object_in_current_scene(std::uint64_t /*object_asset_index*/) {}
void editor_workspace::add_audio_at_playback_time(std::uint64_t /*audio_index*/) {}
void editor_workspace::add_audio_at_scene_start(std::uint64_t /*scene*/, std::uint64_t /*audio_index*/) {}
void editor_workspace::remove_scene_track(std::int32_t /*kind*/, std::uint64_t /*scene*/, std::uint64_t /*track*/) {}
void editor_workspace::add_texture_layer(std::uint64_t /*scene*/, std::int32_t /*z_order*/) {}
void editor_workspace::add_procedural_layer(std::uint64_t /*scene*/, std::int32_t /*z_order*/) {}
void editor_workspace::delete_layer(std::uint64_t /*scene*/, std::uint64_t /*layer*/) {}
void editor_workspace::duplicate_layer(std::uint64_t /*scene*/, std::uint64_t /*layer*/) {}
void editor_workspace::move_layer(std::uint64_t /*scene*/, std::uint64_t /*layer*/, std::int32_t /*direction*/) {}
void editor_workspace::toggle_layer(std::uint64_t /*scene*/, std::uint64_t /*layer*/) {}
void editor_workspace::isolate_layer(std::uint64_t /*scene*/, std::uint64_t /*layer*/) {}
void editor_workspace::show_all_layers(std::uint64_t /*scene*/) {}

}  // namespace velmar::gamedev::engine::gui
