/*
 * Places a failure message below the runner's status bar and draws it through one reused label,
 * whose fixed style is set in the constructor and whose font, box and text are refreshed on
 * drawing.
 */
#include "engine/app/runner_failure_text.h"

#include <algorithm>

#include "engine/app/runner_status_screen.h"
#include "gui/frame_context.h"

namespace velmar::gamedev::engine {

runner_failure_area runner_failure_area_for(int frame_width, int frame_height) {
    const runner_bar_layout bar = runner_bar_for(frame_width, frame_height);
    runner_failure_area area;
    // On an 800-pixel frame the limit is 752; a bar 300 wide gives min(752, 600) = 600, and x
    // becomes 100. Frames narrower than 48 get width 0 instead of a negative one.
    area.width = std::max(std::min(frame_width - 48, 2 * bar.width), 0);
    area.x = (frame_width - area.width) / 2;
    area.y = bar.y + bar.height + 18;
    area.height = std::max(frame_height - 12 - area.y, 0);
    return area;
}

runner_failure_text::runner_failure_text(const core::font* font) : font_(font) {
    label_.draw_background = false;
    label_.padding_x = 0.0f;
    label_.padding_y = 0.0f;
    label_.line_spacing = 4.0f;
    label_.alignment = 1;
    label_.wrap = true;
    label_.set_text_color(0.92f, 0.92f, 0.92f, 1.0f);
}

void runner_failure_text::draw(core::pixel_data* frame, const std::string& text) {
    if (!core::has_pixels(frame) || text.empty()) return;
    if (font_ == nullptr) {
        // The runner has no interface font: a face is looked for only once something failed.
        if (!own_font_) own_font_ = std::make_unique<core::font>("", text_size);
        // Later draws find font_ set and skip the lookup; own_font_ keeps the face alive for as
        // long as this object.
        font_ = own_font_.get();
    }
    const runner_failure_area area = runner_failure_area_for(frame->width, frame->height);
    label_.font = font_;
    label_.x = static_cast<float>(area.x);
    label_.y = static_cast<float>(area.y);
    label_.set_size(static_cast<float>(area.width), static_cast<float>(area.height));
    if (label_.text() != text) label_.set_text(text);
    gui::frame_context context;
    context.surface = frame;
    label_.update_and_draw(context);
}

}  // namespace velmar::gamedev::engine
