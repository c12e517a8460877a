#pragma once

#include <functional>
#include <string>
#include <vector>

#include "gui/gui_control.h"
#include "platform/font.h"

namespace velmar::gamedev::gui {

// A pop-up list of commands opened at a point. While shown it takes the pointer alone and blocks
// everything under it; a chosen item or a press outside (once the opening press is over) closes it.
class gui_context_menu : public gui_control {
public:
    struct item {
        std::string label;
        // Disabled items are drawn dimmer and close the menu without acting.
        bool enabled = true;
        std::function<void()> action;
    };

    bool captures_input() const override { return visible && enabled; }
    bool blocks_pointer() const override { return visible && enabled; }
    bool has_overlay() const override { return visible && enabled; }

    void set_items(std::vector<item> list);
    // w: min_width, or the widest label plus padding with a font; h: the rows plus padding.
    void update_size();
    // Sets the items and shows the menu at (px, py), raised to the front after the pass.
    void open_at(std::vector<item> list, float px, float py);
    void update_and_draw(const frame_context& ctx) override;
    bool record_state(state_record& out) const override;

    std::vector<item> items;
    const core::font* font = nullptr;
    float padding = 6.0f;
    float row_height = 18.0f;
    float min_width = 120.0f;
    float anchor_x = 0.0f;
    float anchor_y = 0.0f;
    // From opening until a frame in which neither the left nor the right button is down.
    bool just_opened = false;

private:
    void draw(core::pixel_data* s, int highlighted) const;
};

}  // namespace velmar::gamedev::gui
