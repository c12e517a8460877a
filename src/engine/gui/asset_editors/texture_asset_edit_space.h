#pragma once

#include "engine/gui/asset_editors/texture_info_component.h"
#include "engine/gui/asset_editors/texture_preview_component.h"
#include "engine/gui/components/asset_edit_space.h"

namespace velmar::gamedev::gui {
class gui_input_box;
class gui_label;
}  // namespace velmar::gamedev::gui

namespace velmar::gamedev::engine::gui {

// The texture editor's part of the shell: the info and preview blocks right of the list, and the left
// column's controls panel with the name row above it (the name controls belong to the source panel).
class texture_asset_edit_space : public asset_edit_space {
public:
    void set_visible(bool visible) override;
    // The info and preview blocks fill the given area; the left column sits at fixed window places from
    // the three control fields.
    void layout(float x, float y, float w, float h) override;

    toolkit::gui_panel* parent = nullptr;
    texture_info_component info;
    texture_preview_component preview;
    toolkit::gui_panel* controls_panel = nullptr;
    toolkit::gui_label* name_label = nullptr;
    toolkit::gui_input_box* name_field = nullptr;
    float controls_width = 390.0f;
    float controls_top = 0.0f;
    float controls_height = 0.0f;
    bool visible = false;
    bool controls_shown = true;
};

}  // namespace velmar::gamedev::engine::gui
