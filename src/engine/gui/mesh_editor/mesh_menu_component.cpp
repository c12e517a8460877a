/*
 * Fills a window's header bar with three drop-down menus and passes each choice on through a
 * callback. A menu reports the position of the chosen item, which build turns into a preview mode,
 * a toggle or a bare index, so the order of the item lists and the index tests in build have to
 * agree. The callbacks are looked up when a choice is made, so they may be set before or after
 * build.
 */
#include "engine/gui/mesh_editor/mesh_menu_component.h"

#include <utility>
#include <vector>

#include "gui/callback_copy.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_menu_bar.h"
#include "gui/gui_panel.h"

namespace velmar::gamedev::engine::gui {

namespace {

constexpr int k_check = 1;
constexpr int k_radio = 2;

std::vector<toolkit::gui_dropdown::item> view_items() {
    // Positions matter: build reads 1 as solid, 2 as textured and anything else as wireframe.
    return {{"Wireframe", k_radio, true, "mode"}, {"Solid", k_radio, false, "mode"}, {"Textured", k_radio, false, "mode"}};
}

std::vector<toolkit::gui_dropdown::item> options_items() {
    return {{"Use Lights", k_check, true, "opts"}, {"Use Shaders", k_check, true, "opts"}};
}

std::vector<toolkit::gui_dropdown::item> csg_debug_items() {
    std::vector<toolkit::gui_dropdown::item> items;
    // The position in this list is what on_csg_debug receives, so reordering the labels changes
    // the meaning of its argument.
    for (const char* label : {"Cut Lines", "Cut Fragments", "Kept Primary", "Kept Operand", "Open Edges",
                              "Classification", "Tuning"})
        items.push_back({label, k_check, false, "csg"});
    return items;
}

toolkit::gui_dropdown* add_menu(toolkit::gui_menu_bar& bar, const char* title,
                                std::vector<toolkit::gui_dropdown::item> items, std::function<void(int)> report) {
    toolkit::gui_dropdown* menu = bar.add_menu(title, {}, nullptr);
    // The null is stored by build as it is, which is why set_font tests each menu.
    if (!menu) return nullptr;
    menu->set_items(std::move(items));
    menu->set_on_change(std::move(report));
    return menu;
}

}  // namespace

void mesh_menu_component::build(toolkit::gui_panel& panel) {
    toolkit::gui_menu_bar* bar = panel.header;
    if (!bar) return;
    // The lambdas hold this, so the component has to stay at its address for as long as the menus
    // can report.
    view_menu = add_menu(*bar, "View", view_items(), [this](int index) {
        const mesh_preview::mode mode =
            index == 1 ? mesh_preview::mode::solid : index == 2 ? mesh_preview::mode::textured : mesh_preview::mode::wireframe;
        toolkit::fire_copy(on_view_mode, mode);
    });
    options_menu = add_menu(*bar, "Options", options_items(), [this](int index) {
        if (index == 0) toolkit::fire_copy(on_toggle_lights);
        else if (index == 1) toolkit::fire_copy(on_toggle_shaders);
    });
    csg_debug_menu = add_menu(*bar, "CSG Debug", csg_debug_items(),
                              [this](int index) { toolkit::fire_copy(on_csg_debug, index); });
}

void mesh_menu_component::set_font(const core::font* font) {
    for (toolkit::gui_dropdown* menu : {view_menu, options_menu, csg_debug_menu})
        if (menu) menu->font = font;
}

void mesh_menu_component::set_on_view_mode(std::function<void(mesh_preview::mode)> callback) {
    on_view_mode = std::move(callback);
}

void mesh_menu_component::set_on_toggle_lights(std::function<void()> callback) {
    on_toggle_lights = std::move(callback);
}

void mesh_menu_component::set_on_toggle_shaders(std::function<void()> callback) {
    on_toggle_shaders = std::move(callback);
}

void mesh_menu_component::set_on_csg_debug(std::function<void(int)> callback) { on_csg_debug = std::move(callback); }

}  // namespace velmar::gamedev::engine::gui
