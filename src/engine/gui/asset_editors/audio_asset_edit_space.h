#pragma once

#include <array>
#include <functional>

#include "engine/gui/asset_editors/audio_track_details_component.h"
#include "engine/gui/asset_editors/audio_visualizer_component.h"
#include "engine/gui/components/asset_edit_space.h"
#include "engine/gui/components/editor_component_context.h"

namespace velmar::gamedev::gui {
class gui_label;
class gui_slider;
}

namespace velmar::gamedev::engine::gui {

// The audio editor's right-hand block: track details, the visualizer, a slider captioned "Position" reported
// on release, and a ten-band equalizer (-12..12 dB) reported on every change and on release.
class audio_asset_edit_space : public asset_edit_space {
public:
    static constexpr std::size_t band_count = 10;

    void build(toolkit::gui_panel& parent, const editor_component_context& context);
    void set_visible(bool visible) override;
    void layout(float x, float y, float w, float h) override;
    void set_font(const core::font* font);

    toolkit::gui_panel* parent = nullptr;
    audio_track_details_component details;
    audio_visualizer_component visualizer;
    // The slider's caption stands left of it: drawn by the slider, it would lie over the track.
    toolkit::gui_label* position_label = nullptr;
    toolkit::gui_slider* position_slider = nullptr;
    std::array<toolkit::gui_slider*, band_count> eq_sliders{};
    std::array<float, band_count> equalizer_gains{};
    std::function<void(float seconds)> on_position_changed;
    std::function<void(const std::array<float, band_count>& gains)> on_equalizer_changed;
    float position = 0.0f;
    float duration = 0.0f;

private:
    void band_moved(std::size_t band, float gain);
};

// The band captions, in slider order: "32" .. "16k".
extern const std::array<const char*, audio_asset_edit_space::band_count> equalizer_band_labels;

}  // namespace velmar::gamedev::engine::gui
