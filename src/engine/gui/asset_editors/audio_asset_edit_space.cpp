/*
 * Stacks the track details, the visualizer, a position slider and ten equalizer sliders, and
 * reports what the user sets. build creates the controls and connects the sliders, and layout
 * places them from top to bottom, each row starting from the end of the one above. Slider events
 * first update position or equalizer_gains and then run the callback, so the stored values are
 * current even when nobody listens.
 */
#include "engine/gui/asset_editors/audio_asset_edit_space.h"

#include <algorithm>

#include "engine/gui/components/control_placement.h"
#include "gui/gui_label.h"
#include "gui/gui_panel.h"
#include "gui/gui_slider.h"

namespace velmar::gamedev::engine::gui {

namespace {

// The caption's column left of the position slider.
constexpr float position_caption_w = 84.0f;

}  // namespace

// Index i here belongs to eq_sliders[i] and equalizer_gains[i]. The extern declaration in the
// header gives the array external linkage; a const at namespace scope would otherwise be local to
// this file.
const std::array<const char*, audio_asset_edit_space::band_count> equalizer_band_labels = {
    "32", "64", "125", "250", "500", "1k", "2k", "4k", "8k", "16k"};

void audio_asset_edit_space::build(toolkit::gui_panel& host, const editor_component_context& context) {
    parent = &host;
    details.build(host, context);
    visualizer.build(host, context);
    position_label = host.add_label(0.0f, 0.0f);
    position_label->set_text("Position");
    position_label->font = context.font;
    position_label->draw_background = false;
    position_label->padding_y = 9.0f;
    position_slider = host.add_slider(0.0f, 0.0f);
    position_slider->font = context.font;
    position_slider->value_box.font = context.font;
    position_slider->set_range(0.0f, 1.0f);
    // Set before the release handler is connected, so the starting value cannot be reported as a
    // seek.
    position_slider->set_value(0.0f);
    // Only the release: a drag reports nothing until it ends.
    position_slider->set_on_release([this](float seconds) {
        position = seconds;
        if (on_position_changed) {
            const auto callback = on_position_changed;
            callback(seconds);
        }
    });
    for (std::size_t i = 0; i < band_count; ++i) {
        toolkit::gui_slider* s = host.add_slider(0.0f, 0.0f);
        s->label = equalizer_band_labels[i];
        s->orientation = 1;
        s->font = context.font;
        s->value_box.font = context.font;
        s->set_range(-12.0f, 12.0f);
        s->set_value(0.0f);
        // Change and release share one handler, so the gain a drag ends on may be reported twice.
        s->set_on_change([this, i](float gain) { band_moved(i, gain); });
        s->set_on_release([this, i](float gain) { band_moved(i, gain); });
        eq_sliders[i] = s;
    }
}

void audio_asset_edit_space::band_moved(std::size_t band, float gain) {
    equalizer_gains[band] = gain;
    if (!on_equalizer_changed) return;
    const auto callback = on_equalizer_changed;
    // A copy, so the callback keeps a steady set of gains even if it causes another band to move.
    const std::array<float, band_count> gains = equalizer_gains;
    callback(gains);
}

void audio_asset_edit_space::set_visible(bool v) {
    details.set_visible(v);
    visualizer.set_visible(v);
    show_control(position_label, v);
    show_control(position_slider, v);
    for (toolkit::gui_slider* s : eq_sliders) show_control(s, v);
}

void audio_asset_edit_space::layout(float x, float y, float w, float h) {
    const float width = std::max(w - 10.0f, 240.0f);
    details.layout({x, y + 42.0f, width, 148.0f});
    const float y2 = y + 42.0f + 148.0f + 18.0f;
    // The visualizer gets 45 percent of what remains after 170 is set aside for the rows below,
    // but at least 140. With h = 800 that is (800 - 208 - 170) * 0.45, about 190; with h = 592 the
    // share is 96 and the minimum applies.
    const float vis_h = std::max((h - (y2 - y) - 170.0f) * 0.45f, 140.0f);
    visualizer.layout({x, y2, width, vis_h});
    place_control(parent, position_label, x, y2 + vis_h + 12.0f, position_caption_w, 34.0f);
    place_control(parent, position_slider, x + position_caption_w, y2 + vis_h + 12.0f, width - position_caption_w, 34.0f);
    const float y4 = y2 + vis_h + 12.0f + 34.0f + 12.0f;
    const float eq_h = std::max(h - (y4 - y) - 12.0f, 112.0f);
    // The 72 is nine gaps of 8 between ten sliders. A width of 572 gives bands of 50; the limits
    // are 34 and 54.
    const float band_w = std::max(std::min((width - 72.0f) / 10.0f, 54.0f), 34.0f);
    // Centres the row when it is narrower than the block, as with bands held at 54; otherwise it
    // starts at x.
    const float left = x + std::max((width - (10.0f * band_w + 72.0f)) / 2.0f, 0.0f);
    for (std::size_t i = 0; i < band_count; ++i)
        place_control(parent, eq_sliders[i], left + static_cast<float>(i) * (band_w + 8.0f), y4, band_w, eq_h);
}

void audio_asset_edit_space::set_font(const core::font* font) {
    details.set_font(font);
    // The controls are null until build has run, hence the checks.
    if (position_label) position_label->font = font;
    for (toolkit::gui_slider* s : eq_sliders)
        if (s) {
            s->font = font;
            s->value_box.font = font;
        }
    if (position_slider) {
        position_slider->font = font;
        position_slider->value_box.font = font;
    }
}

}  // namespace velmar::gamedev::engine::gui
