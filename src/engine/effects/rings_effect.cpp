/*
 * Paints an opaque picture of moving rings and spokes, averaging a 2 x 2 block of samples for each
 * pixel. Rows are handed out in bands; for each picture row a band fetches the radius and angle of
 * two sample rows, turns them into colour terms in per-thread scratch memory, then averages those
 * into bytes. Time enters only through the sine phases, so the polar values depend on the
 * picture's size alone. No row reads another row's output, which lets the bands be drawn
 * independently.
 */
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/channel_byte.h"
#include "engine/effects/centred_axes.h"
#include "engine/effects/effect_polar_table.h"
#include "engine/effects/procedural_effect_registry.h"
#include "engine/effects/row_slices.h"
#include "engine/effects/sine_lanes.h"

namespace velmar::gamedev::engine::playback {

namespace {

// Concentric rings crossed by spokes, four samples a pixel.
class rings_effect_renderer final : public procedural_effect_renderer {
public:
    bool draws_in_row_bands() const override { return true; }

    void render(const procedural_effect_context& context) const override {
        core::pixel_data* target = context.target;
        // Without pixels or a layer to read parameters from, the target is left as it was.
        if (!core::has_pixels(target) || context.layer == nullptr) return;
        const parameter_list& params = context.layer->params;
        const float speed = parameter_float(params, "effect_speed", 1.0f);
        const float frequency = parameter_float(params, "effect_ring_frequency", 42.0f);
        const float spokes = parameter_float(params, "effect_spokes", 12.0f);
        const float intensity = parameter_float(params, "effect_intensity", 1.0f);

        // Rings take -3t and spokes +t as phase: at time 0.5 and speed 1, t is 1, so the phases
        // shift by -3 and 1. A negative speed runs both backwards, and speed 0 freezes the
        // picture.
        const float t = static_cast<float>(context.time) * 2.0f * speed;
        const int width = target->width;
        const centred_axes axes(width, target->height);

        // The four sample points of each pixel keep their radius and angle between frames (a table
        // twice as wide and high as the picture); each row takes its sines together.
        polar_view view;
        view.kind = polar_view::layout::quarter_samples;
        view.width = 2 * width;
        view.height = 2 * target->height;
        view.cx = axes.cx;
        view.cy = axes.cy;
        view.scale_x = axes.norm_x;
        view.scale_y = axes.norm_y;

        run_effect_rows(width, target->height, [&](int first, int end) {
            thread_local std::vector<float> polar_room[2];
            thread_local std::vector<float> sine_room;
            const std::size_t columns = static_cast<std::size_t>(2 * width);
            // Three terms for each of two sample rows: a picture 640 wide has 1280 columns and
            // needs 7680 floats. The buffer only grows and may be longer than this frame needs, so
            // offsets come from columns, not from its size. It must not be resized once the row
            // pointers below are taken.
            if (sine_room.size() < 6 * columns) sine_room.resize(6 * columns);
            // Held for the whole band, because row_of is given only the raw pointer.
            const std::shared_ptr<effect_polar_table> table = effect_polar_table::for_view(view);
            for (int y = first; y < end; ++y) {
                // Per sample row j: each sample's red, green and blue terms (the rings' sines, the
                // spokes' and the radius), in loops the compiler can widen.
                const float* red_of[2];
                const float* green_of[2];
                const float* blue_of[2];
                for (int j = 0; j < 2; ++j) {
                    // Picture row 5 reads sample rows 10 and 11.
                    const effect_polar_table::row_values polar =
                        effect_polar_table::row_of(table.get(), view, 2 * y + j, polar_room[j]);
                    // Row j = 0 uses blocks 0 to 2 of the scratch buffer and j = 1 blocks 3 to 5,
                    // so the first row's terms survive until both are summed.
                    float* rs = sine_room.data() + static_cast<std::size_t>(3 * j) * columns;
                    float* ss = rs + columns;
                    float* bs = ss + columns;
                    for (std::size_t c = 0; c < columns; ++c) {
                        rs[c] = polar.radius[c] * frequency - 3.0f * t;
                        // With 0 spokes the angle drops out and green is the same across the
                        // picture, varying only with time.
                        ss[c] = polar.angle[c] * spokes + t;
                    }
                    // Done in place: the phases are replaced by their sines.
                    sine_row(rs, rs, static_cast<int>(columns));
                    sine_row(ss, ss, static_cast<int>(columns));
                    for (std::size_t c = 0; c < columns; ++c) {
                        // Sines of -1..1 are first mapped to 0..1, so at intensity 1 red spans
                        // 35..235 and green 25..145. Blue has no sine: it falls from 240 at radius
                        // 0 to 90 at radius 1 and goes on falling beyond. Intensity 0 gives opaque
                        // black.
                        rs[c] = ((rs[c] * 0.5f + 0.5f) * 200.0f + 35.0f) * intensity;
                        ss[c] = ((ss[c] * 0.5f + 0.5f) * 120.0f + 25.0f) * intensity;
                        bs[c] = ((1.0f - polar.radius[c]) * 150.0f + 90.0f) * intensity;
                    }
                    red_of[j] = rs;
                    green_of[j] = ss;
                    blue_of[j] = bs;
                }
                // The four samples summed in their order; blend_pixel at alpha 255 is a plain store.
                std::uint8_t* out = target->pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4u;
                // Float addition depends on grouping, so another order could change a result's
                // last bits and with them a byte. Pixel x = 3 takes columns 6 and 7 of both sample
                // rows.
                const auto sum = [](const float* const* term, std::size_t c) {
                    return (((0.0f + term[0][c]) + term[0][c + 1]) + term[1][c]) + term[1][c + 1];
                };
                for (int x = 0; x < width; ++x) {
                    const std::size_t c = static_cast<std::size_t>(2 * x);
                    // The average is taken in float and converted to a byte once, not sample by
                    // sample.
                    out[4 * x] = core::channel_byte(sum(red_of, c) * 0.25f);
                    out[4 * x + 1] = core::channel_byte(sum(green_of, c) * 0.25f);
                    out[4 * x + 2] = core::channel_byte(sum(blue_of, c) * 0.25f);
                    out[4 * x + 3] = 255;
                }
            }
        });
    }
};

}  // namespace

// The parameter ids and the first number of each entry repeat the names and fallbacks that render
// passes to parameter_float; change them together, or a layer lacking a parameter will draw with a
// different value from the one listed here.
procedural_effect_definition make_rings_effect_definition() {
    return procedural_effect_definition("rings", "Rings", "Radial rings with angular spokes.",
                                        std::make_shared<rings_effect_renderer>(),
                                        {
                                            {"effect_speed", "Speed", 1.0f, -4.0f, 4.0f, 0.01f},
                                            {"effect_ring_frequency", "Ring Frequency", 42.0f, 1.0f, 128.0f, 0.01f},
                                            {"effect_spokes", "Spokes", 12.0f, 0.0f, 64.0f, 0.01f},
                                            {"effect_intensity", "Intensity", 1.0f, 0.0f, 4.0f, 0.01f},
                                        });
}

}  // namespace velmar::gamedev::engine::playback
