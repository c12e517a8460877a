/*
 * Runs the explorer panel: the constructor sets the panel up and puts one tree view into it,
 * rebuild_tree fits that tree and has the builder bring it to the project, and clicks come back
 * through the tree's callbacks to select a scene or open a menu. Without a panel both pointers
 * stay null, and the methods that use them check first.
 */
#include "engine/gui/explorer/object_explorer.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include <fmt/format.h>

#include "core/pixel_data.h"
#include "engine/project/project.h"
#include "gui/gui_manager.h"
#include "gui/gui_menu_bar.h"
#include "gui/gui_panel.h"

namespace velmar::gamedev::engine::gui {

namespace toolkit = ::velmar::gamedev::gui;

ObjectExplorer::ObjectExplorer(toolkit::gui_manager& /*manager*/, toolkit::gui_panel* window) : panel(window) {
    if (panel == nullptr) return;
    panel->padding = 6.0f;
    panel->background = {10, 10, 15, 220};
    panel->border_color = {150, 150, 180, 255};
    panel->resizable = true;
    panel->resize_top = false;
    panel->resize_left = true;
    panel->resize_corner = false;
    panel->set_min_size(220.0f, 180.0f);
    panel->set_title("OBJECT EXPLORER");
    panel->visible = false;
    // The callbacks set here hold this, so the explorer must live as long as the panel can call
    // them. on_closed is read when the panel closes, so it may be set later, and it runs with the
    // panel already hidden.
    panel->set_on_close([this] {
        panel->visible = false;
        if (on_closed) on_closed();
    });
    tree = panel->add_tree_view(0.0f, 4.0f);
    tree->row_height = 24.0f;
    tree->fill_width = true;
    tree->on_select = [this](const tree_node& node) { handle_select(node); };
    tree->set_on_context_menu([this](const tree_node& node, float x, float y) { handle_context_menu(node, x, y); });
}

void ObjectExplorer::set_font(const core::font* value) {
    font = value;
    if (panel && panel->header) panel->header->set_font(value);
    if (tree) tree->font = value;
}

toolkit::gui_panel* ObjectExplorer::layout() {
    if (panel == nullptr || tree == nullptr) return panel;
    const float pad = panel->padding;
    const float width = std::max(panel->w - 2.0f * pad, 0.0f);
    // With h 100, padding 6 and content_top 30 the room is 100 - 12 - 30 - 4 = 54, so the tree
    // gets the least height of 80 instead.
    const float height = std::max(std::max(panel->h - 2.0f * pad - panel->content_top, 0.0f) - 4.0f, 80.0f);
    tree->set_size(width, height);
    panel->set_child_position(tree, 0.0f, 4.0f);
    return panel;
}

bool ObjectExplorer::built_size(const texture_name_map& names, const std::string& id, const std::string& name, int& w,
                                int& h) const {
    // The map is keyed by image, so a texture is found by going through the entries; w and h are
    // written only on success.
    for (const auto& [image, recorded] : names) {
        if (recorded != id && recorded != name) continue;
        if (texture_lookup && texture_lookup(recorded) != image) continue;
        if (!core::has_pixels(image)) continue;
        w = image->width;
        h = image->height;
        return true;
    }
    return false;
}

void ObjectExplorer::rebuild_tree(const project& p, const texture_name_map& names) {
    if (panel == nullptr || tree == nullptr) return;
    layout();
    builder_.update(*tree, p, [this, &names](const texture_asset& t, std::string& out) {
        int w = 0;
        int h = 0;
        if (built_size(names, t.id, t.name, w, h))
            fmt::format_to(std::back_inserter(out), "{} x {}", w, h);
        else
            out += "Texture";
    });
}

void ObjectExplorer::bring_to_front(toolkit::gui_manager& manager) {
    if (panel) manager.bring_to_front(panel);
}

void ObjectExplorer::handle_select(const tree_node& node) {
    const std::optional<index> scene = scene_of_node(node.id);
    if (scene && on_select_scene) on_select_scene(*scene);
}

}  // namespace velmar::gamedev::engine::gui
