/*
 * Creates the controls for an object's id and name, stacks them in two rows and passes a committed
 * name on to the owner. The build method has to run once before anything is visible; until then
 * the pointers are null, layout skips them and the name reads as empty. Layout can be repeated
 * whenever the width changes.
 */
#include "engine/gui/mesh_editor/mesh_identity_component.h"

#include <utility>

#include "gui/callback_copy.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"
#include "gui/gui_panel.h"

namespace velmar::gamedev::engine::gui {

namespace {

toolkit::gui_label* add_caption(toolkit::gui_panel& panel, float x, float y, float w, const char* text) {
    toolkit::gui_label* label = panel.add_label(x, y);
    label->set_size(w, 18.0f);
    label->draw_background = false;
    if (text) label->set_text(text);
    return label;
}

void place(toolkit::gui_panel& panel, toolkit::gui_control* control, float x, float y, float w, float h) {
    if (!control) return;
    panel.set_child_position(control, x, y);
    control->set_size(w, h);
}

}  // namespace

// Positions given here are provisional: both captions start at the same point until layout
// separates the rows.
void mesh_identity_component::build(toolkit::gui_panel& panel) {
    id_caption = add_caption(panel, 110.0f, 8.0f, 90.0f, "ID");
    id_label = add_caption(panel, 160.0f, 4.0f, 200.0f, nullptr);
    name_caption = add_caption(panel, 110.0f, 8.0f, 90.0f, "Name");
    name_box = panel.add_input_box(160.0f, 4.0f);
    name_box->set_size(200.0f, 24.0f);
    name_box->set_input_mode(0);
    name_box->tab_index = 0;
    // The lambda holds this component's address, so the component must stay in place while the box
    // can still commit. The callback is looked up at commit time and may be set after build.
    name_box->set_on_commit([this](const std::string&) { toolkit::fire_copy(on_name_changed); });
}

void mesh_identity_component::layout(toolkit::gui_panel& panel, float top, float width) {
    // Fields start at x 64, so a width of 264 leaves them 200.
    const float field_width = width - 64.0f;
    // The captions end where the fields start.
    place(panel, id_caption, 0.0f, top + 4.0f, 60.0f, 18.0f);
    if (id_caption) id_caption->set_text("ID");
    place(panel, id_label, 64.0f, top + 4.0f, field_width, 18.0f);
    place(panel, name_caption, 0.0f, top + 28.0f, 60.0f, 18.0f);
    if (name_caption) name_caption->set_text("Name");
    place(panel, name_box, 64.0f, top + 24.0f, field_width, 24.0f);
}

std::string mesh_identity_component::name() const { return name_box ? name_box->text : std::string(); }

void mesh_identity_component::set_on_name_changed(std::function<void()> callback) {
    on_name_changed = std::move(callback);
}

}  // namespace velmar::gamedev::engine::gui
