#pragma once

#include "engine/gui/components/editor_component.h"

namespace velmar::gamedev::gui {
class gui_label;
}

namespace velmar::gamedev::engine::gui {

// The texture editor's info block: the preview's name, the seam line with the status, and the texture's
// template, format and inputs, in a framed panel.
class texture_info_component : public editor_component {
public:
    void build(toolkit::gui_panel& parent, const editor_component_context& context) override;
    void layout(const editor_rect& rect) override;
    void set_visible(bool visible) override;
    void detach() override;
    void set_font(const core::font* font);

    toolkit::gui_panel* panel = nullptr;
    toolkit::gui_label* title_label = nullptr;
    toolkit::gui_label* status_label = nullptr;
    toolkit::gui_label* details_label = nullptr;
};

// The borderless-looking block panel the texture editor's info and preview share: framed, transparent,
// no header, padding 0, fixed in place.
toolkit::gui_panel* add_texture_block_panel(toolkit::gui_panel& parent);

}  // namespace velmar::gamedev::engine::gui
