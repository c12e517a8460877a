/*
 * Shows a text report in a window of its own and can write it to the log. build creates the
 * controls once; after that show passes a triangle's text to show_text, which stores it, sizes the
 * label to fit, scrolls back to the top and raises the window. copy_to_log uses the stored text,
 * not the label.
 */
#include "engine/gui/mesh_editor/mesh_debug_triangle_dialog_component.h"

#include <algorithm>

#include "core/logger.h"
#include "gui/gui_button.h"
#include "gui/gui_label.h"
#include "gui/gui_panel.h"
#include "platform/font.h"

namespace velmar::gamedev::engine::gui {

namespace {

toolkit::gui_button* add_button(toolkit::gui_panel& panel, float x, float w, const char* text) {
    toolkit::gui_button* button = panel.add_button(x, 302.0f);
    button->set_size(w, 24.0f);
    button->set_text(text);
    return button;
}

}  // namespace

void mesh_debug_triangle_dialog_component::build(toolkit::gui_panel& host) {
    parent = &host;
    panel = host.add_panel(520.0f, 120.0f);
    panel->set_size(520.0f, 360.0f);
    panel->set_min_size(420.0f, 260.0f);
    panel->padding = 8.0f;
    panel->background = {10, 10, 14, 248};
    panel->border_color = {160, 120, 120, 255};
    panel->resizable = false;
    panel->movable = true;
    panel->set_scrollable(false);
    panel->set_title("CSG TRIANGLE DEBUG");
    panel->visible = false;
    panel->set_on_close([this] {
        if (panel) panel->visible = false;
    });

    // The scrolling happens in this inner panel and not in the dialog itself, so the buttons at
    // 302, below its 286 high area, stay in place for long reports.
    text_panel = panel->add_panel(0.0f, 0.0f);
    text_panel->set_size(496.0f, 286.0f);
    text_panel->padding = 6.0f;
    text_panel->background = {14, 14, 18, 220};
    text_panel->border_color = {70, 70, 90, 255};
    text_panel->resizable = false;
    text_panel->movable = false;
    text_panel->set_scrollable(true);
    text_panel->set_title("");

    text_label = text_panel->add_label(0.0f, 0.0f);
    text_label->set_size(496.0f, 286.0f);
    text_label->draw_background = false;
    text_label->padding_x = 2.0f;
    text_label->padding_y = 2.0f;
    text_label->line_spacing = 3.0f;

    copy_button = add_button(*panel, 0.0f, 120.0f, "Copy To Log");
    copy_button->set_on_click([this] { copy_to_log(); });
    close_button = add_button(*panel, 130.0f, 80.0f, "Close");
    close_button->set_on_click([this] {
        if (panel) panel->visible = false;
    });
}

// The font is also kept for measuring in show_text. The label's height isn't recomputed here, so a
// report already on display keeps its old size until the next show_text.
void mesh_debug_triangle_dialog_component::set_font(const core::font* value) {
    font = value;
    if (text_label) text_label->font = value;
    if (copy_button) copy_button->font = value;
    if (close_button) close_button->font = value;
}

void mesh_debug_triangle_dialog_component::show(const renderer::csg::debug_triangle& triangle) {
    show_text(triangle.text);
}

void mesh_debug_triangle_dialog_component::show_text(const std::string& report) {
    text = report.empty() ? "No debug text available." : report;
    if (text_label) {
        text_label->set_text(text);
        // Lines are newlines plus one, so a trailing newline adds an empty line. The 3 below is
        // the label's line_spacing from build: 40 lines at height 12 need 15 * 40 + 8 = 608, while
        // 10 lines need 158 and get the minimum of 260.
        const auto lines = static_cast<float>(1 + std::count(text.begin(), text.end(), '\n'));
        float line_height = 12.0f;
        if (font) line_height = std::max(line_height, font->measure_text("Hg").h);
        text_label->set_size(472.0f, std::max((line_height + 3.0f) * lines + 8.0f, 260.0f));
    }
    if (text_panel) text_panel->reset_scroll();
    // Without a window the text has still been stored, so copy_to_log works.
    if (panel && parent) {
        panel->visible = true;
        parent->bring_child_to_front(panel);
        panel->front_requested = true;
    }
}

void mesh_debug_triangle_dialog_component::copy_to_log() const {
    // The text is empty just until the first show_text, which puts a placeholder in for an empty
    // report.
    if (text.empty()) return;
    core::logger::instance().log(core::log_level::debug, "[csg-pick]\n" + text, false);
}

}  // namespace velmar::gamedev::engine::gui
