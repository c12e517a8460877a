// Panels keep their drawn buffer while nothing it shows changes. Each script runs twice, on a workspace
// whose panels may keep their buffers and on one whose panels redraw every frame, and every frame of the
// two must be the same bytes: a kept buffer that went stale shows up as a difference.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gui/gui_button.h"
#include "gui/gui_checkbox.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"
#include "gui/gui_menu_bar.h"
#include "gui/gui_panel.h"
#include "gui/gui_slider.h"
#include "gui/gui_toggle_button.h"
#include "gui/gui_tree_view.h"
#include "gui/gui_test_util.h"
#include "gui/state_record.h"
#include "platform/font.h"

namespace {

using namespace gui_test;

// Says nothing about its state: a panel holding one redraws every frame.
struct never_recorded : gui::gui_control {
    void update_and_draw(const gui::frame_context&) override {}
};

struct workspace {
    gui::gui_manager manager;
    gui::gui_panel* main = nullptr;
    gui::gui_panel* list = nullptr;
    gui::gui_label* label = nullptr;
    gui::gui_input_box* box = nullptr;
    gui::gui_dropdown* dropdown = nullptr;
    gui::gui_button* button = nullptr;
    gui::gui_checkbox* check = nullptr;
    gui::gui_slider* slider = nullptr;
    gui::gui_toggle_button* toggle = nullptr;
    gui::gui_label* edge_label = nullptr;
    run_counter* counter = nullptr;
    std::vector<gui::gui_input_box*> rows;
    gui::gui_panel* tree_panel = nullptr;
    gui::gui_tree_view* tree = nullptr;
    run_counter* tree_counter = nullptr;

    workspace(const core::font& f, bool may_keep) {
        main = manager.add_panel();
        main->x = 20, main->y = 30;
        main->set_size(260, 230);
        main->set_title("Main");
        main->header->set_font(&f);
        main->background = {18, 18, 24, 200};
        label = main->add_label(0, 0);
        label->font = &f;
        label->set_size(200, 24);
        label->set_text("Label text");
        box = main->add_input_box(0, 30);
        box->font = &f;
        box->set_size(200, 26);
        box->set_text("value 12");
        dropdown = main->add_dropdown(0, 60);
        dropdown->font = &f;
        dropdown->set_size(160, 26);
        dropdown->set_options({"Linear", "Ease in", "Ease out", "Step"});
        // Its click changes the label, which ran before it in this frame.
        button = main->add_button(0, 90);
        button->font = &f;
        button->set_size(90, 26);
        button->set_text("Apply");
        button->set_on_click([this] { label->set_text("Applied"); });
        check = main->add_checkbox(100, 90);
        check->font = &f;
        check->set_size(120, 26);
        check->set_label("On");
        slider = main->add_slider(0, 120);
        slider->font = &f;
        slider->set_size(220, 30);
        slider->label = "Gain";
        toggle = main->add<gui::gui_toggle_button>(0, 156);
        toggle->font = &f;
        toggle->set_size(80, 24);
        toggle->text = "Loop";
        // Text that runs over the buffer's right edge.
        edge_label = main->add_label(190, 156);
        edge_label->font = &f;
        edge_label->set_size(120, 24);
        edge_label->set_text("Cut off at the edge");
        counter = main->add<run_counter>(0, 184);
        counter->set_size(10, 10);

        // Scrolled content, partly outside the surface on the left and at the bottom.
        list = manager.add_panel();
        list->x = 250, list->y = 140;
        list->set_size(180, 140);
        list->set_title("List");
        list->header->set_font(&f);
        for (int i = 0; i < 8; ++i) {
            gui::gui_input_box* row = list->add_input_box(0, 30.0f * static_cast<float>(i));
            row->font = &f;
            row->set_size(150, 26);
            row->set_text("row " + std::to_string(i));
            rows.push_back(row);
        }
        // A tree, part of it past the surface's right edge.
        tree_panel = manager.add_panel();
        tree_panel->x = 290, tree_panel->y = 5;
        tree_panel->set_size(150, 130);
        tree_panel->set_title("Tree");
        tree_panel->header->set_font(&f);
        tree = tree_panel->add_tree_view(0, 4);
        tree->font = &f;
        tree->set_size(140, 90);
        tree->set_nodes(tree_nodes());
        tree_counter = tree_panel->add<run_counter>(0, 96);
        tree_counter->set_size(10, 10);
        if (!may_keep)
            for (gui::gui_panel* p : {main, list, tree_panel}) p->add<never_recorded>(0, 0)->visible = false;
    }

    static std::vector<gui::gui_tree_view::tree_node> tree_nodes() {
        using node = gui::gui_tree_view::tree_node;
        node alpha{"a", "Alpha", "", true};
        alpha.children = {node{"a1", "One", "1.0 s", true}, node{"a2", "Two", "2.0 s", true}};
        node beta{"b", "Beta", "", true};
        beta.children = {node{"b1", "Three", "", true}, node{"b2", "Four", "4.0 s", true}};
        return {alpha, beta};
    }
};

using step = std::function<void(workspace&, ui_driver&)>;

// A background that changes from frame to frame, like a preview under the panels.
void paint_background(ui_driver& ui, int frame) {
    core::pixel_data& s = *ui.surface;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            std::uint8_t* p = s.pixels + (y * s.width + x) * 4;
            p[0] = static_cast<std::uint8_t>(x * 3 + frame);
            p[1] = static_cast<std::uint8_t>(y * 5);
            p[2] = static_cast<std::uint8_t>((x ^ y) + frame * 7);
            p[3] = static_cast<std::uint8_t>(255 - (x + y) % 64);
        }
}

struct script_result {
    std::vector<std::vector<std::uint8_t>> frames;
    int counter_runs = 0;
    int tree_counter_runs = 0;
};

// Runs each step, then its frame, then two frames with nothing new.
script_result run_script(const core::font& f, bool may_keep, const std::vector<step>& steps) {
    workspace ws(f, may_keep);
    ui_driver ui(420, 280);
    ui.move(5, 5);
    script_result out;
    int n = 0;
    const auto frame = [&] {
        paint_background(ui, n++);
        ui.frame(ws.manager);
        const core::pixel_data& s = *ui.surface;
        out.frames.emplace_back(s.pixels, s.pixels + static_cast<std::size_t>(s.width) * s.height * 4);
    };
    frame();
    for (const step& s : steps) {
        s(ws, ui);
        for (int i = 0; i < 3; ++i) frame();
    }
    out.counter_runs = ws.counter->runs;
    out.tree_counter_runs = ws.tree_counter->runs;
    return out;
}

void expect_same_frames(const std::vector<step>& steps) {
    const core::font f = core::font::from_file(core::bundled_font_path(), 13.0f);
    const script_result kept = run_script(f, true, steps);
    const script_result redrawn = run_script(f, false, steps);
    ASSERT_EQ(kept.frames.size(), redrawn.frames.size());
    for (std::size_t i = 0; i < kept.frames.size(); ++i)
        ASSERT_TRUE(kept.frames[i] == redrawn.frames[i])
            << "frame " << i << " (after step " << (i == 0 ? 0 : (i - 1) / 3 + 1) << ") differs";
    EXPECT_LT(kept.counter_runs, redrawn.counter_runs) << "no frame kept its buffer";
    EXPECT_LT(kept.tree_counter_runs, redrawn.tree_counter_runs) << "no frame kept the tree's buffer";
}

void click(ui_driver& ui, workspace& ws, float x, float y) {
    ui.move(x, y);
    ui.press(x, y);
    ui.frame(ws.manager);
    ui.release(x, y);
}

TEST(PanelBufferKeep, PointerAndKeyboardChangesShowAtOnce) {
    expect_same_frames({
        [](workspace&, ui_driver& ui) { ui.move(60, 100); },  // hover over the input box
        [](workspace&, ui_driver& ui) { ui.move(60, 135); },  // over the dropdown
        [](workspace&, ui_driver& ui) { ui.move(400, 10); },  // off every panel
        [](workspace& ws, ui_driver& ui) { click(ui, ws, 60, 100); },
        [](workspace&, ui_driver& ui) { ui.type("xy"); },
        [](workspace&, ui_driver& ui) { ui.tap(runtime::key_code::left); },
        [](workspace&, ui_driver& ui) { ui.tap(runtime::key_code::left, true); },
        [](workspace& ws, ui_driver& ui) { click(ui, ws, 150, 70); },  // elsewhere in the panel: commits the text
        [](workspace&, ui_driver& ui) {
            ui.move(300, 230);
            ui.mouse.wheel_y = -1;  // scrolls the list
        },
        [](workspace& ws, ui_driver& ui) { click(ui, ws, 60, 165); },  // the button changes the label above it
        [](workspace& ws, ui_driver& ui) { click(ui, ws, 60, 135); },  // opens the dropdown
        [](workspace&, ui_driver& ui) { ui.move(60, 175); },           // along its list
        [](workspace& ws, ui_driver& ui) { click(ui, ws, 60, 175); },  // picks an item
        [](workspace& ws, ui_driver& ui) { click(ui, ws, 150, 165); }, // flips the checkbox
        [](workspace& ws, ui_driver& ui) {
            // Drags the main panel by its header.
            ui.move(120, 45);
            ui.press(120, 45);
            ui.frame(ws.manager);
            ui.move(100, 55);
        },
        [](workspace&, ui_driver& ui) { ui.release(100, 55); },
        [](workspace&, ui_driver& ui) { ui.move(240, 55); },  // over the close button in the header
    });
}

TEST(PanelBufferKeep, ChangesMadeByTheOwnerShowAtOnce) {
    expect_same_frames({
        [](workspace& ws, ui_driver&) { ws.label->set_text("Another text"); },
        [](workspace& ws, ui_driver&) { ws.box->set_text("set from outside"); },
        [](workspace& ws, ui_driver&) { ws.box->gain_focus(); },
        [](workspace& ws, ui_driver&) { ws.box->lose_focus(); },
        [](workspace& ws, ui_driver&) { ws.dropdown->set_selected_index(2); },
        [](workspace& ws, ui_driver&) { ws.check->set_checked(true); },
        [](workspace& ws, ui_driver&) { ws.slider->set_value(0.7f); },
        [](workspace& ws, ui_driver&) { ws.button->active = true; },
        [](workspace& ws, ui_driver&) { ws.toggle->on = true; },
        [](workspace& ws, ui_driver&) { ws.label->text_color = {1.0f, 0.2f, 0.2f, 1.0f}; },
        [](workspace& ws, ui_driver&) { ws.main->set_size(240, 200); },
        [](workspace& ws, ui_driver&) { ws.main->background = {40, 20, 20, 180}; },
        [](workspace& ws, ui_driver&) { ws.main->set_child_position(ws.label, 20, 4); },
        [](workspace& ws, ui_driver&) { ws.main->set_title("Renamed"); },
        [](workspace& ws, ui_driver&) { ws.label->visible = false; },
        [](workspace& ws, ui_driver&) { ws.list->scroll_y = 40.0f; },
        [](workspace& ws, ui_driver&) { ws.list->reset_scroll(); },
        [](workspace& ws, ui_driver&) { ws.list->x = -40.0f; },  // partly off the surface's left edge
        [](workspace& ws, ui_driver&) { ws.rows[3]->set_text("row three"); },
        [](workspace& ws, ui_driver&) { ws.list->bring_child_to_front(ws.rows[0]); },
        [](workspace& ws, ui_driver&) { ws.main->add_label(0, 200)->set_text("late"); },
        [](workspace& ws, ui_driver&) { ws.manager.move_to_front(ws.main); },
        [](workspace& ws, ui_driver&) { ws.main->resizable = true; },
        [](workspace& ws, ui_driver&) { ws.main->set_header_visible(false); },
    });
}

// The tree's rows are written in place by their owner (the explorer does) as well as replaced.
TEST(PanelBufferKeep, TreeChangesShowAtOnce) {
    using node = gui::gui_tree_view::tree_node;
    expect_same_frames({
        [](workspace&, ui_driver& ui) { ui.move(350, 52); },  // hover over the first row
        [](workspace&, ui_driver& ui) { ui.move(350, 75); },  // the next one
        [](workspace& ws, ui_driver& ui) {
            // Selects a row, then clicks it again once the double-click time has passed: no double click
            // (which would close the row).
            click(ui, ws, 350, 52);
            for (int i = 0; i < 40; ++i) ui.frame(ws.manager);
            click(ui, ws, 350, 52);
        },
        [](workspace& ws, ui_driver& ui) {
            ui.move(400, 10);
            for (int i = 0; i < 70; ++i) ui.frame(ws.manager);  // the click clock runs out
        },
        [](workspace& ws, ui_driver&) { ws.tree->nodes[0].label = "Renamed"; },
        [](workspace& ws, ui_driver&) { ws.tree->nodes[1].children[1].detail = "5.5 s"; },
        [](workspace& ws, ui_driver&) { ws.tree->nodes[1].children[0].children.push_back(node{"b11", "Five"}); },
        [](workspace& ws, ui_driver&) { ws.tree->nodes[1].children[0].has_marker = true; },
        [](workspace& ws, ui_driver&) { ws.tree->nodes[1].children[0].marker_color = {40, 200, 90}; },
        [](workspace& ws, ui_driver&) {
            ws.tree->nodes[0].children[0].has_label_color = true;
            ws.tree->nodes[0].children[0].label_color = {255, 120, 0};
        },
        [](workspace& ws, ui_driver&) { ws.tree->selected_id = "a2"; },
        [](workspace& ws, ui_driver&) { ws.tree->scroll = 20.0f; },
        [](workspace& ws, ui_driver&) {
            ws.tree->nodes[0].expanded = false;
            ws.tree->rows_dirty = true;
        },
        [](workspace& ws, ui_driver&) { ws.tree->background = 60u | (20u << 8) | (20u << 16) | (200u << 24); },
        [](workspace& ws, ui_driver&) { ws.tree->set_nodes({node{"c", "Gamma"}, node{"d", "Delta", "1 s"}}); },
        [](workspace& ws, ui_driver&) { ws.tree->set_nodes({}); },  // "No items"
    });
}

}  // namespace
