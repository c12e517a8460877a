#pragma once

#include <vector>

#include "engine/gui/components/toolkit.h"
#include "gui/gui_control.h"

namespace velmar::gamedev::gui {
class gui_panel;
}

namespace velmar::gamedev::engine::gui {

// Draws the sound its owner hands it each frame: a waveform in the upper half and spectrum bars in the
// lower half over a dark background. Computes nothing from audio and takes no pointer input.
class gui_audio_visualizer : public toolkit::gui_control {
public:
    ~gui_audio_visualizer() override = default;
    void update_and_draw(const toolkit::frame_context& ctx) override;
    bool record_state(toolkit::state_record& out) const override;

    // Expected in [-1, 1], oldest first.
    std::vector<float> samples;
    // Expected in [0, 1], lowest band first.
    std::vector<float> bands;
};

// An empty visualizer (100 x 30) at (x, y) in the panel, which owns it.
gui_audio_visualizer* add_audio_visualizer(toolkit::gui_panel& panel, float x, float y);

}  // namespace velmar::gamedev::engine::gui
