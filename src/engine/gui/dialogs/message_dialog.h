#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/owned_pixels.h"
#include "engine/gui/dialogs/deliberate_answer_gate.h"
#include "engine/gui/dialogs/modal_dialog.h"

namespace velmar::gamedev::engine::gui {

// The editor's messages, confirmations (OK and cancel with their actions), short lists of up to five
// choices and the about box (a message with an image above it).
class message_dialog : public modal_dialog {
public:
    struct choice {
        std::string label;
        std::function<void()> action;
    };

    message_dialog();

    void show_message(const std::string& title, const std::string& text);
    void show_message_with_button(const std::string& title, const std::string& text, const std::string& button_text);
    void show_confirm(const std::string& title, const std::string& text, const std::string& ok_text,
                      const std::string& cancel_text, std::function<void()> ok, std::function<void()> cancel);
    // A question before a file is replaced ("Replace", "Cancel"): no key or click begun before it was asked
    // answers it; Escape and the close button are Cancel.
    void show_replace_question(const std::string& title, const std::string& text, std::function<void()> replace,
                               std::function<void()> cancel);
    // Choices beyond the fifth are dropped; without any it is a message with `close_text` on its button.
    void show_choices(const std::string& title, const std::string& text, const std::string& close_text,
                      const std::vector<choice>& choices);
    // Closes without calling anything and leaves every mode; a loaded image stays.
    void close();

    // Counts every message or question shown: one open under the count seen when it was asked is still that one.
    std::uint64_t shown_count() const { return shown_count_; }

    // Decodes the about image into `image` unless one is loaded already; true when this call decoded it.
    bool load_image_once(const std::filesystem::path& path);

    toolkit::gui_label* message_label = nullptr;
    toolkit::gui_button* ok_button = nullptr;
    toolkit::gui_button* cancel_button = nullptr;
    std::array<toolkit::gui_button*, 5> choice_buttons{};
    std::function<void()> on_ok;
    std::function<void()> on_cancel;
    std::vector<std::function<void()>> choice_actions;
    bool confirm_mode = false;
    bool choice_mode = false;
    bool image_mode = false;
    bool replace_mode = false;
    core::owned_pixels image;
    bool image_loaded = false;
    float image_x = 0.0f;
    float image_y = 0.0f;

    void update_and_draw(const toolkit::frame_context& ctx) override;

protected:
    void layout(float surface_w, float surface_h) override;
    void draw_over_panel(const toolkit::frame_context& ctx) override;
    // Return answers as OK does; Escape closes as the close button does.
    bool handle_keys(const toolkit::frame_context& ctx) override;

private:
    void begin_show(const std::string& title, const std::string& text);
    void press_ok();
    void press_choice(std::size_t index);
    void press_cancel();
    deliberate_answer_gate replace_gate_;
    std::uint64_t shown_count_ = 0;
    // The clock of the frame now running (or the last one), for the question's gate.
    double frame_now_ = 0.0;
};

}  // namespace velmar::gamedev::engine::gui
