/*
 * Carries what the dialogs share: a centred panel over a darkened surface, shown by open_frame and
 * hidden by close_frame. While open, update_and_draw paints the backdrop, calls layout, offers the
 * keys to handle_keys, runs the panel and ends with draw_over_panel. Derived dialogs plug into
 * those hooks and build their controls with the add_fixed helpers. The panel owns these controls,
 * and the dialogs keep plain pointers to them.
 */
#include "engine/gui/dialogs/modal_dialog.h"

#include <algorithm>
#include <cstring>

#include "core/pixel_blend.h"
#include "core/rect_drawing.h"
#include "gui/gui_button.h"
#include "gui/gui_checkbox.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"
#include "gui/gui_manager.h"
#include "gui/keyboard_focus.h"
#include "platform/key_codes.h"
#include "platform/keyboard_state.h"
#include "gui/gui_menu_bar.h"
#include "gui/gui_tree_view.h"

namespace velmar::gamedev::engine::gui {

modal_dialog::modal_dialog(const std::string& title, float width, float height, std::uint8_t background_alpha) {
    panel.set_title(title);
    panel.set_size(width, height);
    panel.set_min_size(width, height);
    panel.padding = 10.0f;
    panel.border_color = {140, 140, 170, 255};
    panel.background = {12, 12, 18, background_alpha};
    panel.resizable = false;
    panel.visible = false;
    visible = false;
}

modal_dialog::~modal_dialog() = default;

void modal_dialog::open_frame() {
    visible = true;
    panel.visible = true;
    front_requested = true;
}

void modal_dialog::close_frame() {
    visible = false;
    panel.visible = false;
    // Otherwise an input box hidden with the panel could go on holding the keyboard focus.
    toolkit::release_focus_inside(panel);
}

// Reaches only the children the panel has now, and only the control types tested below. Each keeps
// the plain pointer, so the font has to outlive them or be replaced by another call.
void modal_dialog::set_font(const core::font* value) {
    font = value;
    if (panel.header) panel.header->set_font(value);
    for (auto& c : panel.children) {
        toolkit::gui_control* control = c.control.get();
        // The header is one of the children but has already been given the font through its own
        // setter.
        if (control == panel.header) continue;
        if (auto* label = dynamic_cast<toolkit::gui_label*>(control)) label->font = value;
        else if (auto* button = dynamic_cast<toolkit::gui_button*>(control)) button->font = value;
        else if (auto* box = dynamic_cast<toolkit::gui_input_box*>(control)) box->font = value;
        else if (auto* dropdown = dynamic_cast<toolkit::gui_dropdown*>(control)) dropdown->font = value;
        else if (auto* checkbox = dynamic_cast<toolkit::gui_checkbox*>(control)) checkbox->font = value;
        else if (auto* tree = dynamic_cast<toolkit::gui_tree_view*>(control)) tree->font = value;
    }
}

void modal_dialog::layout(float surface_w, float surface_h) {
    panel.x = (surface_w - panel.w) / 2.0f;
    // A panel 170 high with an offset of -12 on a surface 600 high lands at 215 - 12 = 203. On a
    // short surface min_top wins, so the header stays in reach while the lower edge may run off.
    panel.y = std::max((surface_h - panel.h) / 2.0f + top_offset, min_top);
}

void darken_surface(core::pixel_data* surface, std::uint8_t alpha) {
    if (!core::has_pixels(surface) || alpha == 0) return;
    // Full alpha leaves nothing of the old colours, so one fill replaces the pass over every
    // pixel.
    if (alpha == 255) {
        core::fill_rect(surface, 0, 0, surface->width, surface->height, 0, 0, 0, 255);
        return;
    }
    // Black over an opaque pixel scales each channel by one weight: a table of the 256 results does
    // what the integer blend does there; other pixels take the blend itself.
    const std::uint32_t a = alpha;
    // Over an opaque pixel this comes to (255 - a) + a = 255, so the weight below equals a and the
    // pixel stays opaque.
    const std::uint32_t oa = (255u * (255u - a) + 127u) / 255u + a;
    const std::uint32_t w = (a * 255u + oa / 2u) / oa;
    std::uint8_t scaled[256];
    // The 127 rounds to the nearest value: with alpha 140, a channel of 200 becomes (200 * 115 +
    // 127) / 255 = 90.
    for (std::uint32_t v = 0; v < 256; ++v) scaled[v] = static_cast<std::uint8_t>((v * (255u - w) + 127u) / 255u);
    const std::uint8_t opaque_alpha = static_cast<std::uint8_t>(oa > 255u ? 255u : oa);
    std::uint8_t* d = surface->pixels;
    const std::size_t n = static_cast<std::size_t>(surface->width) * static_cast<std::size_t>(surface->height);
    // Walks the surface as one unbroken run of four-byte pixels with alpha last; rows with padding
    // between them would not fit this loop.
    for (std::size_t i = 0; i < n; ++i, d += 4) {
        if (d[3] == 255) {
            d[0] = scaled[d[0]];
            d[1] = scaled[d[1]];
            d[2] = scaled[d[2]];
            d[3] = opaque_alpha;
        } else {
            core::blend_over_integer(d, 0, 0, 0, a);
        }
    }
}

// Blended keeps the picture visible underneath, while overwrite replaces colour and alpha alike,
// so the old pixels are gone. Any other backdrop draws nothing. The overwrite branch does not
// check the surface itself; update_and_draw calls this only once has_pixels has passed.
void modal_dialog::draw_backdrop(core::pixel_data* surface) const {
    if (backdrop == dialog_backdrop::blended) {
        darken_surface(surface, backdrop_alpha);
    } else if (backdrop == dialog_backdrop::overwrite) {
        const std::uint8_t px[4] = {0, 0, 0, backdrop_alpha};
        std::uint8_t* row = surface->pixels;
        const std::size_t n = static_cast<std::size_t>(surface->width) * static_cast<std::size_t>(surface->height);
        for (std::size_t i = 0; i < n; ++i) std::memcpy(row + i * 4, px, 4);
    }
}

void modal_dialog::update_and_draw(const toolkit::frame_context& ctx) {
    if (!is_open()) return;
    // Without a surface the keys and the panel still get their turn; only backdrop, layout and
    // draw_over_panel are left out, and the panel keeps its last place.
    const bool has_surface = core::has_pixels(ctx.surface);
    if (has_surface) {
        w = static_cast<float>(ctx.surface->width);
        h = static_cast<float>(ctx.surface->height);
        draw_backdrop(ctx.surface);
        layout(w, h);
    }
    // An open list or menu inside is the innermost thing open: the frame's keys (Escape, Return) are its.
    if (!panel.has_overlay() && handle_keys(ctx)) return;
    // Reached only when handle_keys took nothing. A key that was taken ends the frame above, so a
    // dialog it has just closed is not run once more and the same key does not reach a control.
    panel.update_and_draw(ctx);
    // Asked again because a click handled by the panel may have closed the dialog.
    if (is_open() && has_surface) draw_over_panel(ctx);
}

// Closes through close_frame alone, so no callback runs and none is cleared. A dialog with more to
// do on Escape, such as message_dialog with its modes and actions, handles the key itself.
bool modal_dialog::close_on_escape(const toolkit::frame_context& ctx) {
    if (!ctx.keyboard || !runtime::is_key_pressed(*ctx.keyboard, runtime::key_code::escape)) return false;
    toolkit::consume_key(runtime::key_code::escape);
    close_frame();
    return true;
}

// The returned pointer is the panel's own child: callers must not delete it, and it is good only
// as long as the panel keeps that child.
toolkit::gui_label* modal_dialog::add_fixed_label(float cx, float cy, float cw, float ch, const std::string& text) {
    toolkit::gui_label* label = panel.add_label(cx, cy);
    label->set_size(cw, ch);
    label->set_text(text);
    label->draw_background = false;
    panel.set_child_fixed(label, true);
    return label;
}

// Dialogs pass callbacks that capture their own address, so such a dialog has to stay where it was
// built.
toolkit::gui_button* modal_dialog::add_fixed_button(float cx, float cy, float cw, float ch, const std::string& text,
                                                    std::function<void()> on_click) {
    toolkit::gui_button* button = panel.add_button(cx, cy);
    button->set_size(cw, ch);
    button->set_text(text);
    button->set_on_click(std::move(on_click));
    panel.set_child_fixed(button, true);
    return button;
}

toolkit::gui_input_box* modal_dialog::add_fixed_input_box(float cx, float cy, float cw, float ch) {
    toolkit::gui_input_box* box = panel.add_input_box(cx, cy);
    box->set_size(cw, ch);
    panel.set_child_fixed(box, true);
    return box;
}

toolkit::gui_dropdown* modal_dialog::add_fixed_dropdown(float cx, float cy, float cw, float ch,
                                                        const std::vector<std::string>& options) {
    toolkit::gui_dropdown* dropdown = panel.add_dropdown(cx, cy);
    dropdown->set_size(cw, ch);
    dropdown->set_options(options);
    panel.set_child_fixed(dropdown, true);
    return dropdown;
}

toolkit::gui_checkbox* modal_dialog::add_fixed_checkbox(float cx, float cy, float cw, float ch,
                                                        const std::string& label) {
    toolkit::gui_checkbox* checkbox = panel.add_checkbox(cx, cy);
    checkbox->set_size(cw, ch);
    checkbox->set_label(label);
    panel.set_child_fixed(checkbox, true);
    return checkbox;
}

// Runs a copy so that the callback may replace or clear the very function it was called through;
// destroying a std::function while it runs would take its captures away under it. An empty
// callback does nothing.
void call_copy(const std::function<void()>& callback) {
    if (!callback) return;
    const std::function<void()> copy = callback;
    copy();
}

}  // namespace velmar::gamedev::engine::gui
