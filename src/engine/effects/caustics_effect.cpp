/*
 * Draws an animated caustics pattern over a whole layer and registers it, with its adjustable
 * parameters, as an effect. One render reads the layer's parameters, limits them to usable ranges
 * and derives the pattern terms for the current time once. Bands of rows then share those terms,
 * and each band evaluates the pattern a row at a time, tints it, turns its brightness into
 * coverage and blends it onto the target. Bands share nothing they write: scratch memory is kept
 * per thread and each band touches only its own rows of pixels.
 */
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/assets/caustics_pattern.h"
#include "engine/effects/caustics_rows.h"
#include "engine/effects/float_row_blend.h"
#include "engine/effects/procedural_effect_registry.h"
#include "engine/effects/row_slices.h"

namespace velmar::gamedev::engine::playback {

namespace {

// Tint channel from a 0..255 parameter.
float tint(const parameter_list& params, const char* key, float fallback) {
    // The clamp comes after the division, so 70 gives about 0.275 while 300 or -5 end at 1 and 0.
    return std::clamp(parameter_float(params, key, fallback) / 255.0f, 0.0f, 1.0f);
}

// The caustics pattern over the whole layer, tiled, optionally split by
// channel, and masked by its own brightness.
class caustics_effect_renderer final : public procedural_effect_renderer {
public:
    // Holds because render computes each row from its own y and the full target size, never from a
    // neighbouring row.
    bool draws_in_row_bands() const override { return true; }

    void render(const procedural_effect_context& context) const override {
        core::pixel_data* target = context.target;
        if (!core::has_pixels(target) || context.layer == nullptr) return;
        const parameter_list& params = context.layer->params;

        caustics::params raw;
        raw.scale = parameter_float(params, "effect_scale", 6.0f);
        raw.speed = parameter_float(params, "effect_speed", 0.35f);
        raw.intensity = parameter_float(params, "effect_intensity", 1.0f);
        raw.contrast = parameter_float(params, "effect_contrast", 2.0f);
        raw.turbulence = parameter_float(params, "effect_turbulence", 0.65f);
        raw.distortion = parameter_float(params, "effect_distortion", 0.4f);
        // The layer's own seed wins and the context's seed is the fallback; anything below 1
        // becomes 0.
        const std::int32_t seed = parameter_int(params, "effect_seed", context.seed);
        raw.seed = seed < 1 ? 0 : seed;
        raw.color[0] = tint(params, "effect_color_r", 70.0f);
        raw.color[1] = tint(params, "effect_color_g", 180.0f);
        raw.color[2] = tint(params, "effect_color_b", 255.0f);
        raw.time_offset = parameter_float(params, "effect_time_offset", 0.0f);
        raw.mode = parameter_int(params, "effect_mode", 0);
        const caustics::params p = caustics::sanitize_params(raw);

        const float tiles_x = std::clamp(parameter_float(params, "effect_tiles_x", 1.0f), 0.25f, 16.0f);
        const float tiles_y = std::clamp(parameter_float(params, "effect_tiles_y", 1.0f), 0.25f, 16.0f);
        const float split = std::clamp(parameter_float(params, "effect_chromatic_split", 0.0f), 0.0f, 0.1f);
        const float threshold = std::clamp(parameter_float(params, "effect_mask_threshold", 0.1f), 0.0f, 1.0f);
        // The lower limit keeps the mask's division by 2 * softness away from zero.
        const float softness = std::clamp(parameter_float(params, "effect_edge_softness", 0.12f), 0.001f, 0.5f);
        const float alpha = std::clamp(parameter_float(params, "effect_alpha", 1.0f), 0.0f, 1.0f);
        const float t = static_cast<float>(context.time);

        const int width = target->width;
        // Dividing by width - 1 puts the last column exactly on tiles_x: at width 101 with 2
        // tiles, x = 50 gives 1 and x = 100 gives 2. The max keeps a target one pixel wide or high
        // from dividing by zero.
        const float su = static_cast<float>(std::max(width - 1, 1));
        const float sv = static_cast<float>(std::max(target->height - 1, 1));
        const bool has_split = split > 1e-5f;

        // Depends on time and parameters but not on position, so it is built once here and only
        // read by the bands.
        const caustics::pattern_terms terms = caustics::pattern_terms_of(t, p);

        run_effect_rows(width, target->height, [&](int first, int end) {
            // Room kept on each thread: a picture of a new time allocates nothing once it has grown.
            thread_local std::vector<float> room;
            const std::size_t row = static_cast<std::size_t>(width);
            // Ten named rows plus nine rows of scratch for caustics_pattern_row make 19. The
            // pointers below are taken after the resize, which may move the storage.
            if (room.size() < 19 * row) room.resize(19 * row);
            float* const u = room.data();
            float* const u_red = u + row;
            float* const u_blue = u_red + row;
            float* const value = u_blue + row;
            float* const red = value + row;
            float* const blue = red + row;
            float* const row_r = blue + row;
            float* const row_g = row_r + row;
            float* const row_b = row_g + row;
            float* const row_c = row_b + row;
            float* const scratch = row_c + row;
            // Refilled for every band, since the thread's room may still hold another picture's
            // coordinates.
            for (int x = 0; x < width; ++x) {
                u[x] = static_cast<float>(x) / su * tiles_x;
                // The split is added after tiling, so it is measured in pattern units: 0.1 at
                // width 101 shifts red by 10 pixels with one tile but by 2.5 with four. Blue
                // shifts equally the other way.
                u_red[x] = u[x] + split;
                u_blue[x] = u[x] - split;
            }
            for (int y = first; y < end; ++y) {
                const float v = static_cast<float>(y) / sv * tiles_y;
                caustics_pattern_row(terms, u, v, width, scratch, value);
                // Without a split the red and blue rows keep stale values, so the loop below must
                // test has_split before reading them.
                if (has_split) {
                    caustics_pattern_row(terms, u_red, v, width, scratch, red);
                    caustics_pattern_row(terms, u_blue, v, width, scratch, blue);
                }
                // sample_color's colour (the pattern value times the tint) and the mask's coverage as
                // rows, blended in lanes: blend_pixel's bytes with alpha * 255 applied there.
                for (int x = 0; x < width; ++x) {
                    const float i = value[x];
                    row_r[x] = has_split ? red[x] * p.color[0] : i * p.color[0];
                    row_g[x] = i * p.color[1];
                    row_b[x] = has_split ? blue[x] * p.color[2] : i * p.color[2];
                    // Smooth step centred on the threshold, taken from the unsplit value so all
                    // channels share one mask. With threshold 0.1 and softness 0.12 the ramp runs
                    // from -0.02 to 0.22: a value of 0.1 gives m = 0.5 and coverage 0.5, while 0
                    // still leaves about 0.02.
                    const float m = std::clamp((i - (threshold - softness)) / (2.0f * softness), 0.0f, 1.0f);
                    row_c[x] = m * m * (3.0f - 2.0f * m);
                }
                // Rows are addressed as tightly packed, four elements to a pixel.
                blend_float_row(target->pixels + static_cast<std::size_t>(y) * row * 4u, {row_r, row_g, row_b, row_c},
                                alpha, width);
            }
        });
    }
};

}  // namespace

// The defaults and the tile, split, mask and alpha limits here repeat those in render, so change
// both together.
procedural_effect_definition make_caustics_effect_definition() {
    return procedural_effect_definition(
        "effect.caustics", "Caustics", "Tileable animated water and fluid light patterns.",
        std::make_shared<caustics_effect_renderer>(),
        {
            {"effect_scale", "Scale", 6.0f, 0.25f, 64.0f, 0.01f},
            {"effect_speed", "Speed", 0.35f, -8.0f, 8.0f, 0.01f},
            {"effect_intensity", "Intensity", 1.0f, 0.0f, 4.0f, 0.01f},
            {"effect_contrast", "Contrast", 2.0f, 0.1f, 8.0f, 0.01f},
            {"effect_turbulence", "Turbulence", 0.65f, 0.0f, 2.0f, 0.01f},
            {"effect_distortion", "Distortion", 0.4f, 0.0f, 2.0f, 0.01f},
            {"effect_seed", "Seed", 0, 0, 65535},
            {"effect_mode", "Mode", 0, 0, 3},
            {"effect_color_r", "Tint R", 70, 0, 255},
            {"effect_color_g", "Tint G", 180, 0, 255},
            {"effect_color_b", "Tint B", 255, 0, 255},
            {"effect_time_offset", "Time Offset", 0.0f, -10000.0f, 10000.0f, 0.01f},
            {"effect_tiles_x", "Tiles X", 1.0f, 0.25f, 16.0f, 0.01f},
            {"effect_tiles_y", "Tiles Y", 1.0f, 0.25f, 16.0f, 0.01f},
            {"effect_chromatic_split", "Chromatic Split", 0.0f, 0.0f, 0.1f, 0.001f},
            {"effect_mask_threshold", "Mask Threshold", 0.1f, 0.0f, 1.0f, 0.01f},
            {"effect_edge_softness", "Edge Softness", 0.12f, 0.001f, 0.5f, 0.01f},
            {"effect_alpha", "Effect Alpha", 1.0f, 0.0f, 1.0f, 0.01f},
        });
}

}  // namespace velmar::gamedev::engine::playback
