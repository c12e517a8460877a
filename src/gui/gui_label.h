#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "gui/gui_control.h"
#include "platform/font.h"

namespace velmar::gamedev::gui {

// Multi-line text on an optional background; the pointer passes through it. Lines are separated by "\n"
// (a final one adds no empty line) and only lines whose top fits inside the padding are drawn, each whole
// from ascent to descent even where the box is shorter. Text never leaves the box's sides; with `wrap` a
// line too wide for it goes on in the next line, broken after a space where one fits, else between two
// characters (a long path).
class gui_label : public gui_control {
public:
    void set_text(std::string t) { text_ = std::move(t); }
    const std::string& text() const { return text_; }
    // Each value is clamped to 0..1.
    void set_text_color(float r, float g, float b, float a);
    bool blocks_pointer() const override { return false; }
    void update_and_draw(const frame_context& ctx) override;
    bool record_state(state_record& out) const override;
    // The height the text needs at the label's width, paddings included (0 without a font or text).
    float text_height() const;

    const core::font* font = nullptr;
    std::array<float, 4> text_color{1.0f, 1.0f, 1.0f, 1.0f};
    std::array<std::uint8_t, 4> background{10, 10, 10, 200};
    bool draw_background = true;
    float padding_x = 6.0f;
    float padding_y = 6.0f;
    float line_spacing = 2.0f;
    // 0 left, 1 centred.
    int alignment = 0;
    bool wrap = false;

private:
    // The line from `start`: its text ends at `end`, the next starts at `next`.
    void next_line(std::size_t start, float room, std::size_t& end, std::size_t& next) const;
    float line_height() const;

    std::string text_;
    mutable std::vector<float> widths_;  // of the line being broken, kept between frames
};

}  // namespace velmar::gamedev::gui
