#include "engine/gui/workspace/editor_workspace.h"

namespace velmar::gamedev::engine::gui {

void editor_workspace::request_mesh_save(std::uint64_t /*object_asset_index*/) {}
void editor_workspace::request_mesh_group_save(const std::string& /*group*/) {}
void editor_workspace::new_mesh() {}
void editor_workspace::delete_object_asset(std::uint64_t /*index*/) {}
void editor_workspace::set_object_group(std::uint64_t /*index*/, const std::string& /*group*/) {}
void editor_workspace::rename_mesh_group(const std::string& /*old_group*/, const std::string& /*new_group*/) {}
void editor_workspace::copy_as_editable(std::uint64_t /*index*/) {}
void editor_workspace::create_linked_mesh(std::uint64_t /*index*/) {}
void editor_workspace::replace_with_editable(std::uint64_t /*index*/) {}
void editor_workspace::mesh_editor_undo() {}
void editor_workspace::mesh_editor_redo() {}
void editor_workspace::request_preview_build(std::uint64_t /*token*/, const object_asset& /*asset*/) {}

}  // namespace velmar::gamedev::engine::gui
