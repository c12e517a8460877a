#include "gui/gui_context_menu.h"

#include <algorithm>
#include <cmath>

#include "gui/gui_manager.h"
#include "gui/snapped_drawing.h"
#include "gui/state_record.h"
#include "platform/key_codes.h"
#include "platform/keyboard_state.h"

namespace velmar::gamedev::gui {

namespace {

// Ends `margin` pixels inside the surface; a menu larger than the surface starts before the margin.
float clamped_start(float anchor, float size, int surface_side) {
    const float limit = static_cast<float>(surface_side) - size - 2.0f;
    return anchor > limit ? limit : std::max(anchor, 2.0f);
}

}  // namespace

void gui_context_menu::set_items(std::vector<item> list) {
    items = std::move(list);
    update_size();
}

void gui_context_menu::update_size() {
    w = min_width;
    if (font)
        for (const item& i : items) w = std::max(w, font->measure_text(i.label).w + 2.0f * padding);
    h = static_cast<float>(items.size()) * row_height + 2.0f * padding;
}

void gui_context_menu::open_at(std::vector<item> list, float px, float py) {
    set_items(std::move(list));
    anchor_x = px, anchor_y = py;
    x = px, y = py;
    visible = true;
    just_opened = true;
    update_size();
    front_requested = true;
}

void gui_context_menu::draw(core::pixel_data* s, int highlighted) const {
    if (s) {
        fill_rect_snapped(s, x, y, x + w, y + h, 25, 25, 30, 230);
        draw_frame(s, x, y, x + w, y + h, 120, 120, 140, 255);
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        const float ry = y + padding + static_cast<float>(i) * row_height;
        if (static_cast<int>(i) == highlighted && s)
            fill_rect_snapped(s, x + 1, ry, x + w - 1, ry + row_height, 60, 90, 150, 200);
        if (font && s) font->draw_text(s, items[i].label, x + padding, ry + 2, 1, 1, 1, items[i].enabled ? 1.0f : 0.5f);
    }
}

void gui_context_menu::update_and_draw(const frame_context& ctx) {
    if (!visible) return;
    // Escape closes the menu and is taken, so no later key rule reads it as well.
    if (ctx.keyboard) {
        const auto escape = ctx.keyboard->keys.find(runtime::key_code::escape);
        if (escape != ctx.keyboard->keys.end() && escape->second.pressed) {
            visible = false;
            consume_key(runtime::key_code::escape);
            return;
        }
    }
    update_size();
    core::pixel_data* s = ctx.surface;
    if (s) {
        x = clamped_start(anchor_x, w, s->width);
        y = clamped_start(anchor_y, h, s->height);
        draw(s, -1);
    }
    if (!ctx.pointer) return;
    const core::mouse_state& p = *ctx.pointer;

    const bool inside = contains(p.x, p.y);
    int row = -1;
    if (inside && row_height > 0.0f) {
        // Truncated toward zero: the top padding belongs to the first row.
        const float r = (p.y - y - padding) / row_height;
        if (r > -1.0f && r < static_cast<float>(items.size())) {
            const int t = static_cast<int>(r);
            if (static_cast<std::size_t>(t) < items.size()) row = t;  // also keeps an empty menu row-less
        }
    }
    if (s && row >= 0) draw(s, row);

    if (p.pressed[0]) {
        if (!inside) {
            if (!just_opened) visible = false;
            return;
        }
        if (row >= 0) {
            // Close first and act last on a copy: the action may refill or reopen this menu.
            const item& chosen = items[static_cast<std::size_t>(row)];
            const std::function<void()> action = chosen.enabled ? chosen.action : std::function<void()>();
            visible = false;
            if (action) action();
            return;
        }
    }
    if (p.pressed[1] && !inside) {
        if (!just_opened) visible = false;
        return;
    }
    if (!p.down[0] && !p.down[1]) just_opened = false;
}

// Open, it takes every input and draws over everything: only a hidden menu lets its panel keep its picture.
bool gui_context_menu::record_state(state_record& out) const {
    if (visible) return false;
    record_base_state(out);
    return true;
}

}  // namespace velmar::gamedev::gui
