/*
 * Serves messages, confirmations, replace questions, choice lists and a message with an image from
 * one set of controls. Each show function goes through begin_show, which wipes what the last one
 * left, then sets its own mode flags, texts and callbacks and opens the frame. The flags steer
 * layout, keys and drawing until close clears them. An answer copies its callback, closes the
 * dialog and only then calls the copy.
 */
#include "engine/gui/dialogs/message_dialog.h"

#include <algorithm>
#include <cmath>

#include "core/rect_drawing.h"
#include "gui/gui_button.h"
#include "gui/gui_label.h"
#include "gui/gui_manager.h"
#include "platform/image_decoding.h"
#include "platform/key_codes.h"
#include "platform/keyboard_state.h"

namespace velmar::gamedev::engine::gui {

message_dialog::message_dialog() : modal_dialog("MESSAGE", 680.0f, 260.0f, 245) {
    panel.movable = false;
    // Outside replace mode the header button closes without calling on_cancel, even for a
    // confirmation; only the CANCEL button reports there.
    panel.set_on_close([this] {
        if (replace_mode) return press_cancel();
        close();
    });
    message_label = add_fixed_label(24.0f, 50.0f, 632.0f, 130.0f, "");
    message_label->padding_x = 0.0f;
    message_label->padding_y = 0.0f;
    message_label->wrap = true;
    message_label->line_spacing = 4.0f;
    ok_button = add_fixed_button(0.0f, 0.0f, 120.0f, 32.0f, "OK", [this] { press_ok(); });
    cancel_button = add_fixed_button(0.0f, 0.0f, 120.0f, 32.0f, "CANCEL", [this] { press_cancel(); });
    cancel_button->visible = false;
    // The choice buttons are made once and reused. Each captures its index by value and looks its
    // action up when pressed, so show_choices only has to refill choice_actions.
    for (std::size_t i = 0; i < choice_buttons.size(); ++i) {
        choice_buttons[i] = add_fixed_button(0.0f, 0.0f, 632.0f, 28.0f, "", [this, i] { press_choice(i); });
        choice_buttons[i]->visible = false;
    }
}

void message_dialog::press_ok() {
    // The copy has to come before close, which empties on_ok. Calling it last lets the action show
    // its next message in this same dialog; closing afterwards would hide that message again.
    const std::function<void()> copy = on_ok;
    close();
    if (copy) copy();
}

void message_dialog::press_cancel() {
    const std::function<void()> copy = on_cancel;
    close();
    if (copy) copy();
}

bool message_dialog::handle_keys(const toolkit::frame_context& ctx) {
    if (!ctx.keyboard) return false;
    const runtime::keyboard_state& keys = *ctx.keyboard;
    if (runtime::is_key_pressed(keys, runtime::key_code::escape)) {
        // Taken, so the editor's own Escape rule does not act on it too.
        toolkit::consume_key(runtime::key_code::escape);
        // A question about replacing a file goes back to whatever asked it.
        if (replace_mode) press_cancel();
        else close();
        return true;
    }
    // Both Return keys press OK whatever the mode. A plain message or a choice list leaves on_ok
    // empty, so there they only close.
    for (const std::uint16_t code : {runtime::key_code::return_key, runtime::key_code::keypad_enter}) {
        if (!runtime::is_key_pressed(keys, code)) continue;
        toolkit::consume_key(code);
        press_ok();
        return true;
    }
    return false;
}

void message_dialog::press_choice(std::size_t index) {
    std::function<void()> copy;
    // An index without an action still closes the dialog and calls nothing. The action is copied
    // because close clears the vector that holds it.
    if (index < choice_actions.size()) copy = choice_actions[index];
    close();
    if (copy) copy();
}

// A new message may come while another is open, so everything is reset here and not left to close.
// The callbacks of the one it displaces are dropped without being called. image_mode is cleared
// too, so it has to be set after a show function, not before.
void message_dialog::begin_show(const std::string& title, const std::string& text) {
    ++shown_count_;
    image_mode = false;
    panel.set_title(title);
    message_label->set_text(text);
    message_label->alignment = 0;
    on_ok = nullptr;
    on_cancel = nullptr;
    choice_actions.clear();
    confirm_mode = false;
    choice_mode = false;
    replace_mode = false;
    for (toolkit::gui_button* b : choice_buttons) b->visible = false;
}

void message_dialog::show_message(const std::string& title, const std::string& text) {
    show_message_with_button(title, text, "OK");
}

void message_dialog::show_message_with_button(const std::string& title, const std::string& text,
                                              const std::string& button_text) {
    begin_show(title, text);
    ok_button->set_text(button_text);
    cancel_button->visible = false;
    open_frame();
}

void message_dialog::show_confirm(const std::string& title, const std::string& text, const std::string& ok_text,
                                  const std::string& cancel_text, std::function<void()> ok,
                                  std::function<void()> cancel) {
    begin_show(title, text);
    confirm_mode = true;
    on_ok = std::move(ok);
    on_cancel = std::move(cancel);
    ok_button->set_text(ok_text);
    cancel_button->set_text(cancel_text);
    cancel_button->visible = true;
    open_frame();
}

void message_dialog::show_replace_question(const std::string& title, const std::string& text,
                                          std::function<void()> replace, std::function<void()> cancel) {
    show_confirm(title, text, "Replace", "Cancel", std::move(replace), std::move(cancel));
    // Set after show_confirm, because begin_show inside it clears replace_mode. confirm_mode stays
    // on as well, which gives the question its two-button layout.
    replace_mode = true;
    // Uses the clock that update_and_draw last stored, since a show function gets no frame context
    // of its own.
    replace_gate_.shut(frame_now_);
}

void message_dialog::update_and_draw(const toolkit::frame_context& ctx) {
    // Every pass, open or not: a question asked during this frame is shut from this frame's clock.
    frame_now_ = ctx.now;
    if (!is_open() || !replace_mode) return modal_dialog::update_and_draw(ctx);
    // The gate is asked only while a replace question is open; every other mode gets its input at
    // once.
    if (replace_gate_.lets_through(ctx)) return modal_dialog::update_and_draw(ctx);
    // The dialog is still laid out and drawn while the gate is shut, but from a copy of the
    // context without pointer or keyboard. handle_keys returns false for the null keyboard, and
    // the caller's context stays as it was.
    toolkit::frame_context held = ctx;
    held.pointer = nullptr;
    held.keyboard = nullptr;
    modal_dialog::update_and_draw(held);
}

void message_dialog::show_choices(const std::string& title, const std::string& text, const std::string& close_text,
                                  const std::vector<choice>& choices) {
    begin_show(title, text);
    choice_mode = !choices.empty();
    ok_button->set_text(close_text);
    cancel_button->visible = false;
    // Labels and actions are filled in step, so button i finds its action at choice_actions[i].
    // Buttons past n stay hidden, as begin_show left them.
    const std::size_t n = std::min(choice_buttons.size(), choices.size());
    for (std::size_t i = 0; i < n; ++i) {
        choice_buttons[i]->set_text(choices[i].label);
        choice_buttons[i]->visible = true;
        choice_actions.push_back(choices[i].action);
    }
    open_frame();
}

void message_dialog::close() {
    close_frame();
    on_ok = nullptr;
    on_cancel = nullptr;
    choice_actions.clear();
    confirm_mode = false;
    choice_mode = false;
    image_mode = false;
    replace_mode = false;
    for (toolkit::gui_button* b : choice_buttons) b->visible = false;
}

bool message_dialog::load_image_once(const std::filesystem::path& path) {
    if (image_loaded) return false;
    core::pixel_data decoded = runtime::load_image_rgba(path.string().c_str());
    // A failed decode leaves image_loaded false, so a later call tries again, and an image already
    // held is untouched.
    if (!core::has_pixels(&decoded)) {
        core::free_pixels(decoded);
        return false;
    }
    image = core::owned_pixels();
    *image = decoded;
    image_loaded = true;
    return true;
}

void message_dialog::layout(float surface_w, float surface_h) {
    const float pw = image_mode ? 520.0f : 680.0f;
    float text_h = image_mode ? 64.0f : (choice_mode ? 168.0f : 130.0f);
    float ph = image_mode ? 360.0f : (choice_mode ? 430.0f : 260.0f);
    float grow = 0.0f;
    if (!image_mode) {
        // A message grows with its wrapped text, up to the surface's height; choices move down with it.
        message_label->set_size(pw - 48.0f, text_h);
        // A plain message with text 200 high grows by 70, to a panel of 330. On a surface 350 high
        // the limit is 350 - 40 - 260 = 50, so the panel stops at 310 and the label at 180.
        grow = std::clamp(message_label->text_height() - text_h, 0.0f, std::max(surface_h - 40.0f - ph, 0.0f));
        text_h += grow;
        ph += grow;
    }
    panel.set_size(pw, ph);
    panel.set_min_size(pw, ph);
    // Needs the final panel size to centre it, and sets the panel.x and panel.y from which the
    // image position is worked out below.
    modal_dialog::layout(surface_w, surface_h);

    message_label->set_size(pw - 48.0f, text_h);
    panel.set_child_position(message_label, 24.0f, image_mode ? 202.0f : 52.0f);
    if (choice_mode) {
        int k = 0;
        for (toolkit::gui_button* b : choice_buttons) {
            if (!b->visible) continue;
            b->set_size(pw - 48.0f, 28.0f);
            panel.set_child_position(b, 24.0f, 238.0f + grow + 36.0f * static_cast<float>(k++));
        }
    }
    if (image_mode) {
        image_x = panel.x + (pw - static_cast<float>(image->width)) / 2.0f;
        image_y = panel.y + 58.0f;
    }
    const float bottom = ph - 56.0f;
    // Both buttons are 120 wide, so with pw 680 OK spans 392 to 512 and CANCEL 536 to 656, leaving
    // 24 between them and at the edge. Without confirm_mode OK takes the right-hand place, or the
    // middle under an image; CANCEL is put in the corner too, but the show functions without a
    // cancel action hide it.
    if (confirm_mode) {
        panel.set_child_position(cancel_button, pw - 144.0f, bottom);
        panel.set_child_position(ok_button, pw - 288.0f, bottom);
    } else {
        panel.set_child_position(ok_button, image_mode ? (pw - 120.0f) / 2.0f : pw - 144.0f, bottom);
        panel.set_child_position(cancel_button, pw - 144.0f, bottom);
    }
}

void message_dialog::draw_over_panel(const toolkit::frame_context& ctx) {
    if (!image_mode || !image_loaded || !core::has_pixels(image.get())) return;
    // An odd difference between panel and image width puts image_x on half a pixel, hence the
    // rounding.
    core::blit_alpha(image.get(), ctx.surface, static_cast<int>(std::lround(image_x)),
                     static_cast<int>(std::lround(image_y)));
}

}  // namespace velmar::gamedev::engine::gui
