#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/gui/components/editor_component.h"

namespace velmar::gamedev::gui {
class gui_button;
}

namespace velmar::gamedev::engine::gui {

// The top row of an asset editor: title, browser, secondary and one button per editor action. The three
// fixed buttons have fixed places; the shell places the action buttons.
class navigation_component : public editor_component {
public:
    void build(toolkit::gui_panel& parent, const editor_component_context& context) override;
    // Ignores the rectangle.
    void layout(const editor_rect& rect) override;
    void layout() { layout(editor_rect{}); }
    void set_visible(bool visible) override;
    void detach() override;
    void set_font(const core::font* font);

    void set_on_title_click(std::function<void()> callback);
    void set_on_browser_click(std::function<void()> callback);
    void set_on_secondary_click(std::function<void()> callback);
    // Grows the handlers to index + 1 and hands this one to the live button too.
    void set_on_action_click(std::size_t index, std::function<void()> callback);

    toolkit::gui_button* title_button = nullptr;
    toolkit::gui_button* browser_button = nullptr;
    toolkit::gui_button* secondary_button = nullptr;
    std::vector<toolkit::gui_button*> action_buttons;
    std::string title = "Assets";
    std::string browser_label = "New";
    std::string secondary_label;
    std::vector<std::string> action_labels;
    std::function<void()> on_title_click;
    std::function<void()> on_browser_click;
    std::function<void()> on_secondary_click;
    std::vector<std::function<void()>> action_click_callbacks;
    bool show_browser = true;
    bool show_secondary = false;
    bool show_actions = false;
    editor_rect title_rect{0.0f, 8.0f, 140.0f, 24.0f};
    editor_rect browser_rect{318.0f, 8.0f, 72.0f, 24.0f};
    editor_rect secondary_rect{238.0f, 8.0f, 72.0f, 24.0f};
};

}  // namespace velmar::gamedev::engine::gui
