#pragma once

#include <array>
#include <functional>

#include "engine/gui/components/editor_component.h"

namespace velmar::gamedev::gui {
class gui_button;
}

namespace velmar::gamedev::engine::gui {

// The texture editor's row of six buttons: "Tiles"/"Single", "Mirror"/"Mirror+" (shown only with tiles),
// "Safe", "Optimize", "Save" and "Load". Each click calls its callback when set.
class texture_actions_component : public editor_component {
public:
    void build(toolkit::gui_panel& parent, const editor_component_context& context) override;
    // Only rect.y counts: the buttons keep their places along the row.
    void layout(const editor_rect& rect) override;
    void set_visible(bool visible) override;
    void detach() override;
    void set_font(const core::font* font);
    // Captions follow the two flags; the mirror button shows only while visible with tiles on.
    void update_toggles(bool tiles, bool mirror);

    std::array<toolkit::gui_button*, 6> buttons() const {
        return {tiles_button, mirror_button, safe_button, optimize_button, save_button, load_button};
    }

    toolkit::gui_button* tiles_button = nullptr;
    toolkit::gui_button* mirror_button = nullptr;
    toolkit::gui_button* safe_button = nullptr;
    toolkit::gui_button* optimize_button = nullptr;
    toolkit::gui_button* save_button = nullptr;
    toolkit::gui_button* load_button = nullptr;
    bool visible = false;
    bool tiles_on = false;
    bool mirror_on = false;
    std::function<void()> on_tiles;
    std::function<void()> on_mirror;
    std::function<void()> on_safe;
    std::function<void()> on_optimize;
    std::function<void()> on_save;
    std::function<void()> on_load;
};

}  // namespace velmar::gamedev::engine::gui
