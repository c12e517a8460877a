#pragma once

#include <array>

#include "engine/gui/components/asset_edit_space.h"
#include "engine/gui/components/toolkit.h"
#include "engine/gui/mesh_editor/mesh_preview_toolbar.h"

namespace velmar::gamedev::gui {
class gui_control;
class gui_panel;
class gui_tree_view;
}  // namespace velmar::gamedev::gui

namespace velmar::gamedev::engine::gui {

class mesh_preview;
struct mesh_preview_component;
struct mesh_recipe_tree_component;

// The modeler's part of the shell: the recipe tree on its panel and the inspector panel below it in the
// left column, and the preview panel's toolbar and preview right of them. The editor's layout sets the
// tree and inspector rectangles; the shell hands the preview area.
class mesh_asset_edit_space : public asset_edit_space, public mesh_preview_toolbar {
public:
    void set_visible(bool visible) override;
    // `y` is not used: the toolbar rows and the preview sit at fixed heights of the window.
    void layout(float x, float y, float w, float h) override;
    // Copies the pointers of the two inspector panels, the recipe tree and the preview panel's toolbar.
    void bind(const std::array<toolkit::gui_panel*, 2>& panels, mesh_recipe_tree_component& recipe_tree,
              mesh_preview_component& preview_component);

    toolkit::gui_panel* window = nullptr;
    mesh_preview_component* preview_panel = nullptr;
    mesh_preview* preview = nullptr;
    toolkit::gui_panel* upper_panel = nullptr;
    toolkit::gui_tree_view* recipe_tree_view = nullptr;
    toolkit::gui_panel* lower_panel = nullptr;
    float inspector_width = 390.0f;
    float tree_top = 0.0f;
    float tree_height = 0.0f;
    float lower_top = 0.0f;
    float lower_height = 0.0f;
};

}  // namespace velmar::gamedev::engine::gui
