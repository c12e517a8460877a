// The editor's font reaches every control of every panel, both previews and the group dialog.
#include <initializer_list>

#include "engine/gui/mesh_editor/mesh_editor.h"
#include "gui/gui_button.h"
#include "gui/gui_context_menu.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"
#include "gui/gui_menu_bar.h"
#include "gui/gui_panel.h"
#include "gui/gui_slider.h"
#include "gui/gui_tree_view.h"

namespace velmar::gamedev::engine::gui {

namespace {

using font_ptr = const core::font*;

// One overload exists per control type, because a braced list must hold a single pointer type;
// that is why the calls in set_font are split by kind. A null entry is skipped, so a control that
// was not created needs no check at the call.
void give(std::initializer_list<toolkit::gui_label*> controls, font_ptr f) {
    for (toolkit::gui_label* c : controls)
        if (c) c->font = f;
}
void give(std::initializer_list<toolkit::gui_button*> controls, font_ptr f) {
    for (toolkit::gui_button* c : controls)
        if (c) c->font = f;
}
void give(std::initializer_list<toolkit::gui_dropdown*> controls, font_ptr f) {
    for (toolkit::gui_dropdown* c : controls)
        if (c) c->font = f;
}
void give(std::initializer_list<toolkit::gui_input_box*> controls, font_ptr f) {
    for (toolkit::gui_input_box* c : controls)
        if (c) c->font = f;
}
// A std::array does not convert to an initializer_list, so its three pointers are unpacked by
// index; each may be null.
void give_boxes(const std::array<toolkit::gui_input_box*, 3>& boxes, font_ptr f) { give({boxes[0], boxes[1], boxes[2]}, f); }
void give_header(toolkit::gui_panel* panel, font_ptr f) {
    if (panel && panel->header) panel->header->set_font(f);
}

}  // namespace

// Reaches only the controls that exist at the time of the call, so one created later has to get
// the font another way. The guards test the controls and not the value: a null font is passed on
// like any other and replaces the earlier one.
void MeshEditor::set_font(const core::font* value) {
    font = value;
    shell.set_font(value);
    if (object_menu) object_menu->font = value;
    give_header(window, value);
    menu.set_font(value);

    give({list_preview_title, group_name_caption, group_error_label}, value);
    if (list_preview) list_preview->font = value;
    give({group_name_box}, value);
    give({group_apply_button, group_cancel_button}, value);
    give_header(group_dialog, value);

    if (recipe_tree.tree) recipe_tree.tree->font = value;
    if (recipe_tree.context_menu) recipe_tree.context_menu->font = value;
    give({identity.id_caption, identity.id_label, identity.name_caption}, value);
    give({identity.name_box}, value);

    // The const reference protects the component's pointers, not the controls they point to, so
    // their fonts can still be written.
    const mesh_surface_component& s = surface_panel;
    give({s.texture_label, s.uv_mapping_label, s.uv_axis_label, s.texture_size_label, s.base_color_label}, value);
    give({s.texture_dropdown, s.uv_mapping_dropdown, s.uv_axis_dropdown}, value);
    give_boxes(s.texture_size_boxes, value);
    give_boxes(s.base_color_boxes, value);

    const mesh_primitive_component& p = primitive_panel;
    give({p.primitive_caption, p.operand_caption}, value);
    give({p.primitive_dropdown, p.operand_dropdown}, value);
    // The label count bounds both arrays, so parameter_boxes needs at least as many entries: with
    // 4 labels, boxes 0 to 3 are read.
    for (std::size_t k = 0; k < p.parameter_labels.size(); ++k) {
        give({p.parameter_labels[k]}, value);
        give({p.parameter_boxes[k]}, value);
    }

    operator_panel.set_font(value);

    const mesh_preview_component& v = preview_panel;
    give({v.status_label, v.hint_label}, value);
    give({v.view_dropdown, v.select_dropdown, v.scope_dropdown}, value);
    give({v.deselect_button, v.pan_button, v.orbit_button, v.zoom_button, v.reset_view_button, v.grid_button,
          v.move_button, v.rotate_button, v.scale_button, v.xyz_button, v.apply_button, v.cancel_button},
         value);
    give_boxes(v.value_boxes, value);
    if (v.preview) v.preview->font = value;

    debug_triangle_dialog.set_font(value);
    give_header(debug_triangle_dialog.panel, value);
    give_header(csg_tuning.panel, value);
    // The slider count also indexes value_boxes and captions, so neither may be shorter. A null
    // slider skips only its own two assignments; the box and caption at the same index still get
    // the font.
    for (std::size_t i = 0; i < csg_tuning.sliders.size(); ++i) {
        if (toolkit::gui_slider* slider = csg_tuning.sliders[i]) {
            slider->font = value;
            // This box is a member object of the slider, not a pointer, so it can be reached only
            // once the slider is known to exist.
            slider->value_box.font = value;
        }
        give({csg_tuning.value_boxes[i]}, value);
        give({csg_tuning.captions[i]}, value);
    }
    give({csg_tuning.reset_button}, value);
}

}  // namespace velmar::gamedev::engine::gui
