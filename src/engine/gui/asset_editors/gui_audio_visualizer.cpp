/*
 * Draws two plain vectors with nothing but filled rectangles: samples as a waveform above, bands
 * as bars below. Each draw starts from the current vectors and keeps nothing for the next one.
 * Either vector may be empty, in which case its part is left out and the background and edge lines
 * remain.
 */
#include "engine/gui/asset_editors/gui_audio_visualizer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/gui/components/fill_aligned_rect.h"
#include "gui/gui_panel.h"
#include "gui/state_record.h"

namespace velmar::gamedev::engine::gui {

namespace {

// Out-of-range levels are drawn at the nearest end; a level that is not a number as 0.
float clamped(float v, float lo, float hi) { return std::isnan(v) ? 0.0f : std::clamp(v, lo, hi); }

}  // namespace

bool gui_audio_visualizer::record_state(toolkit::state_record& out) const {
    record_base_state(out);
    // Each length goes in before its values, so the same floats split differently, say three
    // samples and one band or two of each, do not give the same record.
    out.add(static_cast<std::uint64_t>(samples.size()));
    out.add_bytes(samples.data(), samples.size() * sizeof(float));
    out.add(static_cast<std::uint64_t>(bands.size()));
    out.add_bytes(bands.data(), bands.size() * sizeof(float));
    return true;
}

void gui_audio_visualizer::update_and_draw(const toolkit::frame_context& ctx) {
    if (!visible || !ctx.surface) return;
    core::pixel_data* s = ctx.surface;
    fill_aligned_rect(s, x, y, x + w, y + h, 20, 20, 30, 220);
    fill_aligned_rect(s, x, y, x + w, y + 1.0f, 90, 90, 120, 255);
    fill_aligned_rect(s, x, y + h - 1.0f, x + w, y + h, 90, 90, 120, 255);

    const float left = x + 6.0f, top = y + 4.0f;
    const float wave_w = std::max(w - 12.0f, 40.0f);
    // The floors keep the drawing area usable in a small control: at 100 x 30 the wave is 88 wide
    // and 20 high, because 30 / 2 - 6 = 9 lies below the minimum.
    const float wave_h = std::max(h / 2.0f - 6.0f, 20.0f);
    const std::size_t n = samples.size();
    // A line needs two points, and with a single sample the step below would divide by zero.
    if (n >= 2) {
        const float step = wave_w / static_cast<float>(n - 1);
        const float mid = top + wave_h / 2.0f;
        const float amp = wave_h * 0.45f;
        // y grows downwards, so the level is subtracted and a positive sample lies above the
        // middle line.
        float px = left, py = mid - amp * clamped(samples[0], -1.0f, 1.0f);
        for (std::size_t i = 1; i < n; ++i) {
            const float qx = left + static_cast<float>(i) * step;
            const float qy = mid - amp * clamped(samples[i], -1.0f, 1.0f);
            // Each segment is the box around its two points, not a slanted line. The extra pixel
            // keeps a level stretch visible, as its box would otherwise have no height.
            fill_aligned_rect(s, std::min(px, qx), std::min(py, qy), std::max(px, qx) + 1.0f, std::max(py, qy) + 1.0f,
                              60, 200, 160, 255);
            px = qx;
            py = qy;
        }
        fill_aligned_rect(s, left, mid, left + wave_w, mid + 1.0f, 90, 90, 110, 200);
    }

    const std::size_t m = bands.size();
    if (m == 0) return;
    const float half = h / 2.0f;
    const float bar_area = std::max(h - half - 4.0f, 20.0f);
    // Bars stand on this line and grow upwards. With h = 120 the area is 56 high, base is y + 118,
    // and a full bar reaches from y + 68 to y + 116.
    const float base = y + half + 2.0f + bar_area;
    // Many bands hit the minimum width: 64 bands over 88 pixels give bars 4 wide and 6 apart, 384
    // pixels in all.
    const float bar_w = std::max(wave_w / static_cast<float>(m) - 2.0f, 4.0f);
    const float pitch = bar_w + 2.0f;
    const float max_bar = bar_area - 8.0f;
    const float surface_right = static_cast<float>(s->width);
    for (std::size_t i = 0; i < m; ++i) {
        const float bar_left = left + static_cast<float>(i) * pitch;
        // Bars at the minimum width can reach far to the right, so the loop ends once they start
        // beyond the surface.
        if (bar_left > surface_right) break;  // bars only move right from here
        const float v = clamped(bands[i], 0.0f, 1.0f);
        fill_aligned_rect(s, bar_left, base - max_bar * v - 2.0f, bar_left + bar_w, base - 2.0f, 200, 120, 80, 230);
    }
}

gui_audio_visualizer* add_audio_visualizer(toolkit::gui_panel& panel, float x, float y) {
    return panel.add<gui_audio_visualizer>(x, y);
}

}  // namespace velmar::gamedev::engine::gui
