#pragma once

#include "engine/gui/components/editor_component.h"

namespace velmar::gamedev::engine::gui {

class gui_audio_visualizer;

// A framed panel holding the waveform and spectrum control, inset by 10 pixels.
class audio_visualizer_component : public editor_component {
public:
    void build(toolkit::gui_panel& parent, const editor_component_context& context) override;
    void layout(const editor_rect& rect) override;
    void set_visible(bool visible) override;
    void detach() override;

    toolkit::gui_panel* panel = nullptr;
    gui_audio_visualizer* control = nullptr;
    bool visible = true;
};

// A child panel of the audio blocks: fixed, without header or scrolling, transparent inside a light frame.
toolkit::gui_panel* add_framed_panel(toolkit::gui_panel& parent);

}  // namespace velmar::gamedev::engine::gui
