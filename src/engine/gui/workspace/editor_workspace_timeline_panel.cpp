/*
 * Builds the timeline window with its toolbar, context menu and Go To window, and carries out what
 * the toolbar asks for. The setup routine creates the controls once through the manager and stores
 * pointers to them in the workspace; the callbacks capture the workspace itself, so it must
 * outlive them. Keyframe buttons take the row from the timeline's selection and the time from the
 * running playback. A Go To request passes from the input box to a parsed time, then to the app's
 * playback time, and finally to the timeline's view.
 */
#include <algorithm>
#include <array>
#include <string>

#include <fmt/format.h>

#include "core/logger.h"
#include "core/typed_number.h"
#include "engine/app/zudadedudo_app.h"
#include "engine/gui/timeline/gui_timeline.h"
#include "engine/gui/workspace/editor_workspace.h"
#include "engine/playback/runtime_context.h"
#include "gui/gui_button.h"
#include "gui/gui_context_menu.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"
#include "gui/gui_manager.h"
#include "gui/gui_menu_bar.h"
#include "gui/gui_panel.h"
#include "gui/keyboard_focus.h"

namespace velmar::gamedev::engine::gui {

namespace {

void log_timeline(const char* text) { core::logger::instance().log(core::log_level::info, text, true); }

// Falls back to 0 when no runtime exists, so callers can ask for the position without a check of
// their own.
float playback_position(ZudaDedudoApp& app) {
    const playback::runtime_context* runtime = app.runtime();
    return runtime ? runtime->position : 0.0f;
}

// Each step of zooming multiplies or divides the scale by this.
constexpr float zoom_step = 1.2f;

}  // namespace

void editor_workspace::setup_timeline_panel(toolkit::gui_manager& manager, const core::font* ui_font) {
    panels_manager_ = &manager;
    // The 40 pixel term leaves a gap below the window: it starts at y 800, is 240 high and so ends
    // at 1040 in a 1080 high frame.
    timeline_panel = add_layout_panel(manager, 20.0f, 1080.0f - 240.0f - 40.0f, 1880.0f, 240.0f, 4.0f, "TIMELINE",
                                      timeline_visible);
    toolkit::gui_panel& panel = *timeline_panel;
    // Only the top edge resizes it: the panel stands on the bottom of the frame.
    panel.resizable = true;
    panel.resize_top = true;
    panel.resize_corner = false;
    panel.resize_left = false;
    panel.set_min_size(420.0f, 120.0f);
    // The flag and the panel change together: the panel got its first visibility from
    // timeline_visible, and the two would disagree if only one were cleared.
    panel.set_on_close([this] {
        timeline_visible = false;
        timeline_panel->set_visible(false);
    });

    toolkit::gui_menu_bar& bar = *panel.header;
    bar.set_font(ui_font);
    bar.menu_width = 100.0f;
    // The helper borrows the bar by reference and is used only during setup; the actions it passes
    // on hold nothing but the workspace pointer.
    const auto button = [&bar](const char* text, float width, std::function<void()> action) {
        bar.add_button(text, std::move(action), width, false, {1.0f, 1.0f, 1.0f}, {90, 110, 85}, {70, 70, 110});
    };
    button("Add KF", 60.0f, [this] { add_keyframe_at_playhead(); });
    button("Add Proc KF", 96.0f, [this] { add_procedural_keyframe_at_playhead(); });
    button("Undo", 48.0f, [this] { undo(); });
    button("Redo", 48.0f, [this] { redo(); });
    button("Scenes", 64.0f, [this] { open_scene_manager(); });
    button("Go To", 58.0f, [this] { open_goto_time_panel(); });
    bar.add_label("Zoom:");
    button("+", 24.0f, [this] { zoom_timeline(true); });
    button("-", 24.0f, [this] { zoom_timeline(false); });

    timeline = panel.add<gui_timeline>(0.0f, 0.0f);
    // The timeline fills what the padding and the header leave: 1880 wide with a padding of 4
    // gives 1872. The lower bound of 0 keeps a very small panel from producing a negative size.
    timeline->set_size(std::max(panel.w - 2.0f * panel.padding, 0.0f),
                       std::max(panel.h - 2.0f * panel.padding - panel.content_top, 0.0f));
    timeline->font = ui_font;
    timeline->auto_size_columns();

    timeline_context_menu = manager.add_context_menu();
    timeline_context_menu->font = ui_font;

    goto_panel = manager.add_panel();
    toolkit::gui_panel& go = *goto_panel;
    go.set_title("Go to (time)");
    go.header->set_font(ui_font);
    go.set_size(400.0f, 150.0f);
    go.x = 760.0f;
    go.y = 465.0f;
    go.padding = 10.0f;
    go.set_scrollable(false);
    go.resizable = false;
    go.background = {12, 12, 18, 245};
    go.border_color = {140, 140, 170, 255};
    // Built hidden and kept for the whole session; opening and closing only switch its visibility,
    // so goto_input stays the same box.
    go.set_visible(false);
    go.set_on_close([this] { hide_goto_panel(); });
    toolkit::gui_label* label = go.add_label(20.0f, 42.0f);
    label->set_size(88.0f, 24.0f);
    label->font = ui_font;
    label->draw_background = false;
    label->set_text("Time (s)");
    goto_input = go.add_input_box(112.0f, 38.0f);
    goto_input->set_size(172.0f, 30.0f);
    goto_input->font = ui_font;
    goto_input->set_input_mode(1);
    goto_input->set_on_commit([this](const std::string& text) { go_to_time(text); });
    // Its commit is the jump: the close button and Escape leave the playhead where it is.
    go.cancel_drops_entry(*goto_input, nullptr);
    goto_input->on_escape = [this] { hide_goto_panel(); };
    toolkit::gui_button* ok = go.add_button(300.0f, 38.0f);
    ok->set_size(76.0f, 30.0f);
    ok->font = ui_font;
    ok->set_text("OK");
    // The button hands over the box's current text, so OK and a commit in the box go through the
    // same parsing and jump.
    ok->set_on_click([this] {
        if (goto_input) go_to_time(goto_input->text);
    });
}

toolkit::gui_panel* editor_workspace::add_layout_panel(toolkit::gui_manager& manager, float x, float y, float w,
                                                       float h, float padding, const char* title, bool visible) {
    toolkit::gui_panel* panel = manager.add_panel();
    panel->set_size(w, h);
    panel->x = x;
    panel->y = y;
    panel->padding = padding;
    panel->background = {12, 12, 18, 220};
    panel->border_color = {120, 120, 140, 240};
    panel->set_visible(visible);
    panel->set_title(title);
    return panel;
}

// Brings a control to the front. While the manager is dispatching, the control is only queued in
// pending_front, because reordering the controls in the middle of a dispatch would disturb the
// walk over them. Without a manager or a control it does nothing.
void editor_workspace::raise(toolkit::gui_control* control) {
    if (!panels_manager_ || !control) return;
    if (panels_manager_->dispatching) {
        panels_manager_->pending_front.push_back(control);
    } else {
        panels_manager_->move_to_front(control);
    }
}

void editor_workspace::open_goto_time_panel() {
    if (!app_.runtime() || !goto_panel || !goto_input) return;
    // The box starts from the current position with three decimals, so 12.5 seconds shows as
    // 12.500 and confirming it unchanged stays within a millisecond of the playhead.
    goto_input->set_text(fmt::format("{:.3f}", playback_position(app_)));
    goto_panel->reset_scroll();
    // The panel is shown and raised before its box takes the focus, so typing goes to a box that
    // is already visible.
    goto_panel->set_visible(true);
    raise(goto_panel);
    goto_input->gain_focus();
}

void editor_workspace::hide_goto_panel() {
    if (!goto_panel) return;
    goto_panel->set_visible(false);
    // Its box must not keep the keyboard (and every shortcut off); what it holds is no choice made.
    toolkit::release_focus_inside(*goto_panel);
}

bool editor_workspace::go_to_time(const std::string& text) {
    float value = 0.0f;
    // Text that does not parse as a finite number leaves the playhead alone and the window open,
    // so the entry can be corrected.
    if (!core::parse_finite_float(text, value)) {
        log_timeline("Timeline: invalid Go To time");
        return false;
    }
    // Negative times become the start: an entry of -2 jumps to 0. There is no upper limit here.
    const float t = std::max(value, 0.0f);
    // set_playback_time also takes the previous clock to now: the next frame adds no elapsed time.
    app_.set_playback_time(t);
    if (timeline) timeline->center_on_time(t);
    hide_goto_panel();
    return true;
}

void editor_workspace::add_keyframe_at_playhead() {
    if (!timeline) return;
    const entry* selected = timeline->selected_entry();
    if (!selected) {
        log_timeline("Timeline: select a row before adding a keyframe");
        return;
    }
    // Copies the row, since the selected entry belongs to the timeline and the steps below change
    // the project and refresh the view.
    const entry row = *selected;
    // The time is read once, so the keyframe that is added and the one opened for editing have the
    // same time even if playback moves on.
    const float t = playback_position(app_);
    if (!add_keyframe_at(row, t)) return;
    // The refresh comes before the editor opens, so the views already reflect the new keyframe by
    // then.
    refresh_after_edit();
    edit_keyframe_at(row, t, std::string());
}

void editor_workspace::add_procedural_keyframe_at_playhead() {
    if (!timeline) return;
    const entry* selected = timeline->selected_entry();
    if (!selected) {
        log_timeline("Timeline: select a camera, light, or object row before adding a procedural keyframe");
        return;
    }
    const entry row = *selected;
    // Unlike the plain keyframe button, a refusal is logged here, and success opens no editor.
    if (!add_procedural_keyframe_at(row, playback_position(app_))) {
        log_timeline("Timeline: selected row cannot receive a procedural keyframe");
        return;
    }
    refresh_after_edit();
}

void editor_workspace::zoom_timeline(bool in) {
    if (!timeline) return;
    const float scaled = in ? timeline->pixels_per_second * zoom_step : timeline->pixels_per_second / zoom_step;
    // The scale never drops below 1 pixel per second: zooming out from 1.1 would give about 0.92
    // and yields 1 instead. Zooming in has no limit here.
    timeline->pixels_per_second = std::max(scaled, 1.0f);
}

}  // namespace velmar::gamedev::engine::gui
