// The object list: selecting and opening entries, the actions menu and the group name dialog.
#include <fmt/format.h>

#include "engine/gui/asset_editors/fire_callback.h"
#include "engine/gui/mesh_editor/mesh_editor.h"
#include "engine/gui/mesh_editor/mesh_object_list_tree.h"
#include "gui/gui_button.h"
#include "gui/gui_context_menu.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"
#include "gui/gui_manager.h"
#include "gui/gui_panel.h"
#include "gui/keyboard_focus.h"

namespace velmar::gamedev::engine::gui {

namespace {

// Handles the choice of an object and two shared popups, the menu and the group name dialog. List
// ids are turned into indices and checked against the current objects before use. The dialog knows
// nothing of what the name is for: its opener leaves an action, and submitting trims and checks
// the text, closes the dialog and then runs that action once. A refused name leaves both the
// dialog and the action in place for another try.
std::string trim_blanks(const std::string& text) {
    const char* blanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    // Both ends are included, hence the + 1: in " ab " the first is 1 and the last is 2, which
    // gives a length of 2.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

void MeshEditor::select_list_item(const std::string& id) {
    const auto index = object_list_index(id);
    if (!index || *index >= objects.size()) return;
    object_index = *index;
    shell.select_item(fmt::format("object/{}", *index));
    show_list_preview();
}

// Opening leaves object_index alone; the callback receives the index directly.
void MeshEditor::activate_list_item(const std::string& id) {
    const auto index = object_list_index(id);
    if (!index || *index >= objects.size()) return;
    fire(on_open_object, *index);
}

void MeshEditor::show_object_actions_menu() {
    if (!object_menu) return;
    // Holds a pointer to the member rather than a copy of the callback, so the one set at the time
    // of the pick is used.
    const auto call = [this](std::function<void()> MeshEditor::*member) {
        return [this, member] { fire(this->*member); };
    };
    std::vector<toolkit::gui_context_menu::item> items{
        {"New Mesh", true, call(&MeshEditor::on_new_mesh)},
        {"Load Mesh...", true, call(&MeshEditor::on_load_mesh)},
        {"Load Mesh Group...", true, call(&MeshEditor::on_load_mesh_group)},
        {"Undo", true, call(&MeshEditor::on_undo)},
        {"Redo", true, call(&MeshEditor::on_redo)},
    };
    float x = window ? window->x : 0.0f, y = window ? window->y : 0.0f;
    if (const toolkit::gui_button* button = shell.navigation.browser_button) {
        // Its place in the window as last laid out; the control's own x and y follow only when drawn.
        float bx = button->x, by = button->y;
        if (window) {
            for (const toolkit::gui_panel::child& c : window->children)
                if (c.control.get() == button) bx = c.x, by = c.y;
        }
        // Opens right under the button: a window at (100, 50) and a button at (10, 8) of height 24
        // give (110, 82).
        x += bx;
        y += by + button->h;
    }
    open_object_menu(std::move(items), x, y);
}

void MeshEditor::open_object_menu(std::vector<toolkit::gui_context_menu::item> items, float x, float y) {
    if (!object_menu) return;
    object_menu->set_items(std::move(items));
    object_menu->anchor_x = x;
    object_menu->anchor_y = y;
    object_menu->x = x;
    object_menu->y = y;
    object_menu->visible = true;
    object_menu->just_opened = true;
    // Comes after set_items, so that the size is worked out from the new entries.
    object_menu->update_size();
    manager.bring_to_front(object_menu);
}

void MeshEditor::open_group_dialog(const std::string& title, const std::string& text,
                                   std::function<void(const std::string&)> action) {
    if (!group_dialog || !group_name_box) return;
    group_dialog->set_title(title);
    group_name_box->set_text(text);
    group_name_box->gain_focus();
    // Anchor and end are equal, so nothing is selected and typing continues after the suggested
    // text.
    group_name_box->caret = group_name_box->selection_anchor = group_name_box->selection_end = text.size();
    if (group_error_label) group_error_label->set_text("");
    // Replaces whatever an earlier dialog left behind, since closing without submitting does not
    // clear it.
    on_group_name_accepted = std::move(action);
    group_dialog->visible = true;
    manager.bring_to_front(group_dialog);
}

void MeshEditor::submit_group_name() {
    if (!group_name_box) return;
    const std::string name = trim_blanks(group_name_box->text);
    // A slash separates the levels of a group path, so one inside a name would create an extra
    // level.
    if (name.empty() || name.find_first_of("/\\") != std::string::npos) {
        if (group_error_label) group_error_label->set_text("Enter one non-empty group name without / or \\.");
        // Back to the name, so that it can be mended or Escape can close the dialog.
        if (group_dialog && group_dialog->visible && !group_name_box->focused) group_name_box->gain_focus();
        return;
    }
    // Taken out and cleared before the call, because the action may open the dialog again and set
    // a new one, which clearing afterwards would wipe out.
    std::function<void(const std::string&)> action = std::move(on_group_name_accepted);
    on_group_name_accepted = nullptr;
    close_group_dialog();
    if (action) action(name);
}

void MeshEditor::close_group_dialog() {
    if (!group_dialog) return;
    group_dialog->visible = false;
    toolkit::release_focus_inside(*group_dialog);
}

}  // namespace velmar::gamedev::engine::gui
