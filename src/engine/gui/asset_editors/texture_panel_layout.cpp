/*
 * Computes the positions and visibility of the texture editor's left column from a single request
 * and keeps nothing between calls. The fixed source rows come first, then the parameter entries
 * are grouped into cells and laid out in two columns below them. The scroll offset is limited
 * before the cells are placed, and the limited value is returned so that the caller can hold on to
 * it. Visibility depends on the editing flag, the entry's kind and the scrolled position together.
 */
#include "engine/gui/asset_editors/texture_panel_layout.h"

#include <algorithm>
#include <initializer_list>

#include "engine/gui/components/control_placement.h"
#include "engine/gui/components/texture_color_swatch_control.h"
#include "gui/gui_button.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"
#include "gui/gui_panel.h"
#include "gui/gui_slider.h"

namespace velmar::gamedev::engine::gui {

// Pairs greedily from the front: flags {colour, colour, colour, plain} give the cells (0, 1), (2)
// and (3). In an unpaired cell second is 0, which is also a real index, so paired must be checked
// before second is used.
std::vector<texture_parameter_cell> texture_parameter_cells(const std::vector<bool>& colour) {
    std::vector<texture_parameter_cell> cells;
    for (std::size_t i = 0; i < colour.size();) {
        if (colour[i] && i + 1 < colour.size() && colour[i + 1]) {
            cells.push_back({i, i + 1, true});
            i += 2;
        } else {
            cells.push_back({i, 0, false});
            ++i;
        }
    }
    return cells;
}

float layout_texture_editor_panels(const texture_panel_layout_request& r) {
    toolkit::gui_panel* window = r.window;
    const float w = r.controls_width;
    const float t = r.controls_top;
    const bool e = r.editing;
    const bool f = r.file_template;
    const auto place = [&](toolkit::gui_control* c, float x, float y, float cw, float ch) {
        place_control(window, c, x, y, cw, ch);
    };
    // Only the position: the control keeps the size it was built with.
    const auto move = [&](toolkit::gui_control* c, float x, float y) {
        if (c) place_control(window, c, x, y, c->w, c->h);
    };

    for (toolkit::gui_control* c : std::initializer_list<toolkit::gui_control*>{r.template_label, r.template_dropdown,
                                                                              r.id_label, r.id_value_label})
        show_control(c, e);
    for (toolkit::gui_control* c :
         std::initializer_list<toolkit::gui_control*>{r.path_label, r.path_field, r.browse_button})
        show_control(c, e && f);
    for (toolkit::gui_control* c : std::initializer_list<toolkit::gui_control*>{r.width_label, r.width_field,
                                                                              r.height_label, r.height_field})
        show_control(c, e && !f);
    show_control(r.scroll_area, e);

    const float y0 = t + 18.0f;
    move(r.id_label, 10.0f, y0 + 2.0f);
    place(r.id_value_label, 110.0f, y0 + 2.0f, w - 120.0f, 18.0f);
    const float y1 = y0 + 32.0f;
    move(r.template_label, 10.0f, y1 + 4.0f);
    place(r.template_dropdown, 110.0f, y1, w - 120.0f, 24.0f);
    const float y2 = y1 + 32.0f;
    move(r.path_label, 10.0f, y2 + 4.0f);
    place(r.path_field, 110.0f, y2, w - 194.0f, 24.0f);
    move(r.browse_button, w - 74.0f, y2);
    // The size fields share the row at y2 with the path controls; the visibility set above lets
    // only one of the two groups show.
    if (!f) {
        move(r.width_label, 10.0f, y2 + 4.0f);
        place(r.width_field, 72.0f, y2, 86.0f, 24.0f);
        move(r.height_label, 204.0f, y2 + 4.0f);
        place(r.height_field, 284.0f, y2, 86.0f, 24.0f);
    }

    std::vector<bool> colour(r.entries.size());
    for (std::size_t i = 0; i < r.entries.size(); ++i) colour[i] = r.entries[i].colour;
    const std::vector<texture_parameter_cell> cells = texture_parameter_cells(colour);
    // Rounded up, so the first column takes the odd cell: 5 cells fill it with 3 and leave 2 for
    // the second.
    const std::size_t per_column = (cells.size() + 1) / 2;

    const float y3 = y2 + 32.0f;
    // With t = 0, y3 is 114 and top is 130. A controls_height of 600 gives bottom 566, limit 556
    // and a view of 426; a small height still gives bottom 324 and a view of 184.
    const float bottom = std::max(y3 + 210.0f, r.controls_height + t - 34.0f);
    const float limit = bottom - 10.0f;
    const float top = y3 + 16.0f;
    const float view = std::max(limit - top, 32.0f);
    // Each grid row takes 50 pixels: 12 rows in a view of 426 can scroll by 600 - 426 = 174, and
    // rows that fit cannot scroll.
    const float max_offset = std::max(50.0f * static_cast<float>(per_column) - view, 0.0f);
    // The offset is the caller's number: one that is not a number counts as 0.
    const float offset = r.scroll_offset > 0.0f ? std::min(r.scroll_offset, max_offset) : 0.0f;

    place(r.scroll_area, 10.0f, top, w - 20.0f, view);

    // Hide everything first, then let the loop below show what fits the entry's kind. The value
    // fields and edit buttons are not shown again, so they stay hidden.
    for (const texture_parameter_layout_entry& en : r.entries)
        for (toolkit::gui_control* c : std::initializer_list<toolkit::gui_control*>{
                 en.label, en.value_field, en.slider, en.choice_dropdown, en.edit_button, en.swatch})
            show_control(c, false);

    // The 32 pixels are two margins of 10 and a gap of 12. For w = 390 a column is 179 wide and
    // half a colour pair 84.5.
    const float cw = (w - 32.0f) / 2.0f;
    const float hw = (cw - 10.0f) / 2.0f;
    for (std::size_t k = 0; k < cells.size(); ++k) {
        const texture_parameter_cell& cell = cells[k];
        // Cells run down the first column before the second. per_column is zero only without
        // cells, and then this loop does not run.
        const float x = static_cast<float>(k / per_column) * (cw + 12.0f) + 10.0f;
        const float y = static_cast<float>(k % per_column) * 50.0f + top - offset;
        // A row that starts up to 50 pixels above the view still counts, so one that is partly
        // scrolled out at the top does not vanish early.
        const bool showable = e && top - 50.0f <= y && y <= limit - 12.0f;
        const texture_parameter_layout_entry& first = r.entries[cell.first];
        if (first.colour) {
            const auto colour_entry = [&](const texture_parameter_layout_entry& en, float ex) {
                // Six pixels of the gap after it: a caption as wide as its swatch is cut.
                place(en.label, ex, y, hw + 6.0f, 16.0f);
                show_control(en.label, showable && en.visible);
                place(en.swatch, ex, y + 17.0f, hw, 24.0f);
                show_control(en.swatch, showable && en.visible);
            };
            colour_entry(first, x);
            if (cell.paired) colour_entry(r.entries[cell.second], x + hw + 10.0f);
            continue;
        }
        place(first.label, x, y, cw, 16.0f);
        show_control(first.label, showable && first.visible);
        place(first.value_field, x, y + 20.0f, 1.0f, 1.0f);
        place(first.slider, x, y + 17.0f, cw, 26.0f);
        show_control(first.slider, showable && first.visible && first.plain);
        place(first.choice_dropdown, x, y + 17.0f, cw, 24.0f);
        show_control(first.choice_dropdown, showable && first.visible && first.choice);
    }
    return offset;
}

}  // namespace velmar::gamedev::engine::gui
