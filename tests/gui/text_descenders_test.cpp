// Texts keep their lower part (g, j, p, q, y, _) in every control that shows one, at the editor's font size.
#include <gtest/gtest.h>

#include "gui/gui_dropdown.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"
#include "gui/gui_manager.h"
#include "gui/gui_menu_bar.h"
#include "gui/gui_panel.h"
#include "gui/gui_tree_view.h"
#include "gui_test_util.h"
#include "platform/font.h"

namespace {

using namespace gui_test;

TEST(text_descenders, GoldenLabelsItemsRowsBoxesAndTitle) {
    const core::font font = core::font::from_file(core::bundled_font_path(), 13.0f);
    gui::gui_manager m;
    gui::gui_panel* panel = m.add_panel();
    panel->x = 10, panel->y = 10;
    panel->set_size(400, 290);
    panel->set_title("Keyframe: jumpy_query");
    panel->ensure_header_menu();
    panel->header->set_font(&font);
    // Labels as the scene manager's: 18 high with the default padding, shorter than padding and line.
    const char* captions[] = {"Time of Day", "Rotation Deg", "Cloud Coverage", "Star Density", "Ambient Light", "texture_2"};
    float y = 0;
    for (const char* caption : captions) {
        gui::gui_label* label = panel->add_label(0, y);
        label->set_size(128, 18);
        label->draw_background = false;
        label->font = &font;
        label->set_text(caption);
        y += 30;
    }
    gui::gui_input_box* box = panel->add_input_box(140, 200);
    box->set_size(230, 24);
    box->font = &font;
    box->set_text("segments_y: jog, pyq");
    // A list whose rows are shorter than the font's line.
    gui::gui_tree_view* tree = panel->add_tree_view(140, 130);
    tree->set_size(230, 60);
    tree->row_height = 16;
    tree->font = &font;
    tree->set_nodes({{"a", "segments"}, {"b", "texture_2"}, {"c", "Jumpy query"}});
    // Opened, its list drops over the free space below it.
    gui::gui_dropdown* dropdown = panel->add_dropdown(140, 0);
    dropdown->set_size(230, 24);
    dropdown->font = &font;
    dropdown->set_options({"Cloud Coverage", "texture_2", "Star Density", "Ambient Light"});
    ui_driver ui(420, 310);
    ui.frame(m);
    ui.move(200, 10 + 32 + 12);
    ui.press(200, 10 + 32 + 12);
    ui.frame(m);
    ui.release(200, 10 + 32 + 12);
    ui.frame(m);
    ASSERT_TRUE(dropdown->has_overlay()) << "the list is open";
    ui.move(415, 305);
    ui.clear_surface();
    ui.frame(m);
    expect_golden(*ui.surface, "text_descenders_in_controls");
}

}  // namespace
