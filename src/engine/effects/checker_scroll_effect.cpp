/*
 * Paints every pixel of the target in one of two opaque colours, chosen by whether its column and
 * row cell numbers add up to an odd or even sum. Pixel positions are first mapped to about -1..1
 * per axis, then shifted by time and scaled to cells. Nothing is kept between frames: the picture
 * follows from the time, the layer's parameters and the target's size.
 */
#include <cmath>
#include <cstdint>

#include "engine/effects/centred_axes.h"
#include "engine/effects/procedural_effect_registry.h"
#include "engine/effects/row_slices.h"

namespace velmar::gamedev::engine::playback {

namespace {

// Parity of a cell sum held in a float. Sums beyond the int32 range (and NaN)
// take the value a hardware truncation gives them, INT32_MIN, which is even;
// every float that large is a multiple of 256 anyway.
inline bool cell_sum_is_odd(float sum) {
    if (!(sum > -2147483648.0f && sum < 2147483648.0f)) return false;
    // The low bit also works for negative sums, which scrolling produces: -3 & 1 is 1, whereas -3
    // % 2 would be -1.
    return (static_cast<std::int32_t>(sum) & 1) != 0;
}

// A two-colour checkerboard scrolling diagonally.
class checker_scroll_effect_renderer final : public procedural_effect_renderer {
public:
    bool draws_in_row_bands() const override { return true; }

    void render(const procedural_effect_context& context) const override {
        core::pixel_data* target = context.target;
        if (!core::has_pixels(target) || context.layer == nullptr) return;
        const parameter_list& params = context.layer->params;
        const std::int32_t cells = parameter_int(params, "effect_cells", 10);
        // At least 1, because a zero would put every pixel in cell 0 and leave one flat colour.
        // This counts cells per half axis, so 10 gives about 20 across the picture.
        const float n = static_cast<float>(cells > 1 ? cells : 1);
        const float speed_x = parameter_float(params, "effect_speed_x", 0.08f);
        const float speed_y = parameter_float(params, "effect_speed_y", -0.06f);

        const float t = static_cast<float>(context.time) * 2.0f;
        const int width = target->width;
        const centred_axes axes(width, target->height);

        run_effect_rows(width, target->height, [&](int first, int end) {
            for (int y = first; y < end; ++y) {
                const float ny = axes.ny(static_cast<float>(y));
                // Constant along a row, so worked out once outside the x loop. A negative speed
                // moves the pattern towards larger y.
                const float fy = std::floor((ny + 1.0f + speed_y * t) * n);
                for (int x = 0; x < width; ++x) {
                    const float nx = axes.nx(static_cast<float>(x));
                    // With 10 cells, width 640 and t = 0, x = 48 gives nx = -0.85 and (0.15 * 10)
                    // = 1.5, hence cell 1.
                    const float fx = std::floor((nx + 1.0f + speed_x * t) * n);
                    if (cell_sum_is_odd(fx + fy)) {
                        context.blend_pixel(x, y, 20, 30, 80, 255);
                    } else {
                        context.blend_pixel(x, y, 255, 255, 255, 255);
                    }
                }
            }
        });
    }
};

}  // namespace

// The first number of each entry repeats the fallback in render; change both together.
procedural_effect_definition make_checker_scroll_effect_definition() {
    return procedural_effect_definition("checker_scroll", "Checker Scroll", "Scrolling checkerboard framebuffer effect.",
                                        std::make_shared<checker_scroll_effect_renderer>(),
                                        {
                                            {"effect_cells", "Cells", 10, 1, 64},
                                            {"effect_speed_x", "Speed X", 0.08f, -1.0f, 1.0f, 0.01f},
                                            {"effect_speed_y", "Speed Y", -0.06f, -1.0f, 1.0f, 0.01f},
                                        });
}

}  // namespace velmar::gamedev::engine::playback
