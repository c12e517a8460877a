#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/gui/components/toolkit.h"
#include "engine/gui/mesh_editor/mesh_preview.h"
#include "engine/gui/mesh_editor/mesh_preview_toolbar.h"
#include "engine/project/object_asset.h"

namespace velmar::gamedev::gui {
class gui_panel;
}  // namespace velmar::gamedev::gui

namespace velmar::gamedev::engine::gui {

// The modeler's working area: the 3D preview with its status line, display, element and scope choices,
// view and transform tool buttons, typed XYZ transform entry and "Deselect All". Turns presses into
// preview changes, keeps the buttons in step with the preview and shows each built mesh.
struct mesh_preview_component : mesh_preview_toolbar {
    mesh_preview* preview = nullptr;
    std::vector<int> mode_values;
    bool material_selection = false;
    std::size_t vertex_count = 0;
    std::size_t triangle_count = 0;
    std::size_t ambiguous_count = 0;
    bool built = false;
    bool shown = true;
    bool transform_fields_shown = false;
    std::function<void(mesh_preview::mode)> on_display_mode_changed;

    void build(toolkit::gui_panel& panel);
    void set_on_display_mode_changed(std::function<void(mesh_preview::mode)> callback);
    void set_on_csg_pick(std::function<void(const renderer::csg::debug_triangle&)> callback);
    void set_on_transform_commit(std::function<void(const mesh_preview::transform_commit&)> callback);
    // Shows a freshly built object: status figures, element ids, the mesh, display settings, CSG data.
    void show_result(const object_asset& object, bool was_built, int display_mode, bool lighting, int csg_filter);
    // Another object opened, its build not shown yet: nothing of the mesh before stays on show, counted or
    // selectable.
    void show_unbuilt();
    void update_status();
    void populate_selection_modes();
    void set_selection_mode(int mode);
    int element_mode() const;
    std::vector<std::uint64_t> selected_ids(int mode) const;
    std::vector<std::uint64_t> selected_face_indices() const;
    void update_transform_fields(bool show);
    void apply_transform_fields();
    void refresh_tool_buttons();

private:
    void toggle_view_tool(int tool);
    void toggle_transform_tool(int tool);
};

// The preview's element ids for an evaluated mesh and its topology record: position ids per vertex,
// corner ids, face ids and, per unique edge, the id of the record's edge between the same two vertex ids.
// All four lists are empty when the record does not match the mesh.
struct preview_element_ids {
    std::vector<std::uint64_t> vertex, corner, face, edge;
};
preview_element_ids element_ids_for(const renderer::mesh& mesh, const editable_mesh_topology& topology);

}  // namespace velmar::gamedev::engine::gui
