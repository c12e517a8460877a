#pragma once

#include "engine/gui/components/editor_component.h"

namespace velmar::gamedev::gui {
class gui_button;
}

namespace velmar::gamedev::engine::gui {

class TexturePreviewControl;

// The texture editor's preview block: the preview control under the zoom buttons "+", "-" and
// "Zoom Reset", which act on the view the control shows.
class texture_preview_component : public editor_component {
public:
    void build(toolkit::gui_panel& parent, const editor_component_context& context) override;
    void layout(const editor_rect& rect) override;
    void set_visible(bool visible) override;
    void detach() override;
    void set_font(const core::font* font);

    // The three buttons' actions; nothing without a control.
    void zoom_in();
    void zoom_out();
    void zoom_reset();

    toolkit::gui_panel* panel = nullptr;
    TexturePreviewControl* control = nullptr;
    toolkit::gui_button* zoom_in_button = nullptr;
    toolkit::gui_button* zoom_out_button = nullptr;
    toolkit::gui_button* zoom_reset_button = nullptr;
    const core::font* font = nullptr;
};

}  // namespace velmar::gamedev::engine::gui
