/*
 * Shows how far a long job has come, with a status text, a percentage and a bar painted straight
 * onto the surface. The setters only store values and label texts. Each frame layout measures the
 * wrapped status and keeps the extra height in grow, which draw_over_panel reads later in the same
 * frame to place the bar, so layout has to run first.
 */
#include "engine/gui/dialogs/loading_project_dialog.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/rect_drawing.h"
#include "gui/gui_label.h"
#include "gui/gui_manager.h"
#include "platform/key_codes.h"
#include "platform/keyboard_state.h"

namespace velmar::gamedev::engine::gui {

namespace {

// Rounds outwards, so a partly covered pixel is painted whole: a span from 10.2 to 12.1 is passed
// on as 10 to 13.
void fill_span(core::pixel_data* surface, float left, float top, float right, float bottom, std::uint8_t r,
               std::uint8_t g, std::uint8_t b) {
    core::fill_rect(surface, static_cast<int>(std::floor(left)), static_cast<int>(std::floor(top)),
                    static_cast<int>(std::ceil(right)), static_cast<int>(std::ceil(bottom)), r, g, b, 255);
}

}  // namespace

LoadingProjectDialog::LoadingProjectDialog() : modal_dialog("LOADING PROJECT", 520.0f, 170.0f, 242) {
    backdrop_alpha = 140;
    top_offset = -12.0f;
    panel.set_on_close([this] { cancel(); });
    status_label = add_fixed_label(20.0f, 46.0f, 480.0f, 20.0f, "Preparing project load...");
    percent_label = add_fixed_label(20.0f, 124.0f, 480.0f, 20.0f, "0%");
    for (toolkit::gui_label* label : {status_label, percent_label}) {
        label->padding_x = 0.0f;
        label->padding_y = 0.0f;
        label->line_spacing = 0.0f;
    }
    status_label->wrap = true;
}

void LoadingProjectDialog::set_status(const std::string& text) { status_label->set_text(text); }

void LoadingProjectDialog::set_progress(float value) {
    // NaN is tested first because std::clamp would hand it back unchanged and lround has no
    // defined result for it. A value of 0.426 reads 43%.
    progress = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    percent_label->set_text(fmt::format("{}%", std::lround(progress * 100.0f)));
}

void LoadingProjectDialog::cancel() {
    if (failed) {
        close();
        return;
    }
    if (!cancellable) return;
    // Copied and called after closing, so the callback may set another on_cancel or open this
    // dialog again without being undone here.
    const std::function<void()> copy = on_cancel;
    close();
    if (copy) copy();
}

bool LoadingProjectDialog::handle_keys(const toolkit::frame_context& ctx) {
    if (!(failed || cancellable) || !ctx.keyboard || !runtime::is_key_pressed(*ctx.keyboard, runtime::key_code::escape))
        return false;
    toolkit::consume_key(runtime::key_code::escape);
    cancel();
    return true;
}

void LoadingProjectDialog::layout(float surface_w, float surface_h) {
    // A status longer than its line (a load error) wraps; the bar, the percentage and the dialog move down
    // by the lines it adds, up to the surface's height.
    status_label->set_size(480.0f, 20.0f);
    // Text 60 high gives a grow of 40; on a surface 230 high the limit is 230 - 40 - 170 = 20. The
    // inner max keeps the upper bound from going below 0, which std::clamp does not allow.
    grow = std::clamp(status_label->text_height() - 20.0f, 0.0f, std::max(surface_h - 40.0f - 170.0f, 0.0f));
    status_label->set_size(480.0f, 20.0f + grow);
    panel.set_size(520.0f, 170.0f + grow);
    panel.set_min_size(520.0f, 170.0f + grow);
    // The base centres the panel by its size, so the grown size has to be set before this call.
    modal_dialog::layout(surface_w, surface_h);
    panel.set_child_position(status_label, 20.0f, 46.0f);
    panel.set_child_position(percent_label, 20.0f, 124.0f + grow);
}

void LoadingProjectDialog::draw_over_panel(const toolkit::frame_context& ctx) {
    const float left = panel.x + 20.0f, top = panel.y + 96.0f + grow;
    fill_span(ctx.surface, left, top, left + 480.0f, top + 18.0f, 30, 32, 44);
    fill_span(ctx.surface, left + 1.0f, top + 1.0f, left + 479.0f, top + 17.0f, 14, 16, 22);
    const float filled = progress * 478.0f;
    // Without the test, a bar at 0 on a panel placed at half a pixel would still paint one column,
    // as fill_span rounds outwards.
    if (filled > 0.0f) fill_span(ctx.surface, left + 1.0f, top + 1.0f, left + 1.0f + filled, top + 17.0f, 88, 170, 255);
}

}  // namespace velmar::gamedev::engine::gui
