/*
 * Tells typed text from filled-in text by comparing a box with the string remembered beside it; a
 * null box never counts as typed, and an emptied one doesn't either.
 */
#include "engine/gui/mesh_editor/typed_box.h"

#include "gui/gui_input_box.h"

namespace velmar::gamedev::engine::gui {

void show_box_text(toolkit::gui_input_box* box, std::string& shown, const std::string& text) {
    shown = text;
    if (box) box->set_text(text);
}

bool box_typed(const toolkit::gui_input_box* box, const std::string& shown) {
    return box && !box->text.empty() && box->text != shown;
}

void box_written(const toolkit::gui_input_box* box, std::string& shown) {
    if (box) shown = box->text;
}

}  // namespace velmar::gamedev::engine::gui
