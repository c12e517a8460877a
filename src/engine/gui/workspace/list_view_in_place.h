#pragma once

namespace velmar::gamedev::engine::gui {

// A resource editor back on its list view, its window shown only where it already was: a deletion from the
// layout's explorer must not open a floating editor window over the layout, under the menu bar.
template <typename Editor>
void list_view_in_place(Editor& editor) {
    const bool shown = editor.window != nullptr && editor.window->visible;
    editor.show_list();
    if (!shown && editor.window != nullptr) editor.window->visible = false;
}

}  // namespace velmar::gamedev::engine::gui
