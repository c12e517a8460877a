/*
 * Draws a tunnel by turning each pixel's polar position into texture coordinates and a depth,
 * reading the texel there, then darkening and fogging it by that depth. render boils the
 * parameters and the time down to constants once; each slice of rows then passes whole-row arrays
 * through a fixed chain: polar values, two shape distances, coordinates, texels, colours,
 * blending. Each stage reads what the one before wrote, so their order matters. The arrays belong
 * to the thread and are overwritten by every row.
 */
#include <cmath>
#include <memory>
#include <vector>

#include "engine/effects/effect_polar_table.h"
#include "engine/effects/effect_texture_source.h"
#include "engine/effects/procedural_effect_registry.h"
#include "engine/effects/row_slices.h"
#include "engine/effects/tunnel_row_lanes.h"
#include "engine/effects/tunnel_shape_row.h"

namespace velmar::gamedev::engine::playback {

namespace {

// NaN fails the first comparison and gives lo, so a bad parameter cannot spread into the colours.
float clamp_to(float v, float lo, float hi) { return v > lo ? (v < hi ? v : hi) : lo; }

// The layer's effect texture on the wall of an endless 2D tunnel.
class textured_tunnel_effect_renderer final : public procedural_effect_renderer {
public:
    // A row is worked out from the shared constants and its own y, and blends only its own pixels,
    // so bands do not depend on each other.
    bool draws_in_row_bands() const override { return true; }

    void render(const procedural_effect_context& context) const override {
        core::pixel_data* target = context.target;
        if (!core::has_pixels(target) || context.layer == nullptr) return;
        const parameter_list& p = context.layer->params;
        const int shape_a = parameter_int(p, "effect_shape_a", 0);
        const int shape_b = parameter_int(p, "effect_shape_b", 1);
        const float morph_speed = parameter_float(p, "effect_morph_speed", 0.25f);
        const float move_speed = parameter_float(p, "effect_move_speed", 0.45f);
        const float rotate_speed = parameter_float(p, "effect_rotate_speed", 0.12f);
        const float zoom = parameter_float(p, "effect_zoom", 0.85f);
        const float camera_x = parameter_float(p, "effect_camera_x", 0.0f);
        const float camera_y = parameter_float(p, "effect_camera_y", 0.0f);
        const float camera_depth = parameter_float(p, "effect_camera_depth", 0.0f);
        const float fade = parameter_float(p, "effect_fade", 0.2f);
        const float strength = parameter_float(p, "effect_strength", 1.0f);
        const float fog_start = parameter_float(p, "effect_fog_start", 0.85f);
        const float fog_end = parameter_float(p, "effect_fog_end", 3.5f);
        // At most 1, so that the share of wall colour kept under the fog, 1 - fog, never goes
        // below 0.
        const float fog_strength = clamp_to(parameter_float(p, "effect_fog_strength", 0.75f), 0.0f, 1.0f);
        const float flash_hz = clamp_to(parameter_float(p, "effect_fog_flash_hz", 0.0f), 0.0f, 10.0f);
        const float flash_amount = clamp_to(parameter_float(p, "effect_fog_flash_amount", 0.0f), 0.0f, 1.0f);
        const float fog_alpha = clamp_to(parameter_float(p, "effect_fog_alpha", 0.0f), 0.0f, 1.0f);
        const float fog_r = clamp_to(parameter_float(p, "effect_fog_r", 0.0f), 0.0f, 255.0f);
        const float fog_g = clamp_to(parameter_float(p, "effect_fog_g", 0.0f), 0.0f, 255.0f);
        const float fog_b = clamp_to(parameter_float(p, "effect_fog_b", 0.0f), 0.0f, 255.0f);
        const float center_x = parameter_float(p, "effect_center_x", 0.0f);
        const float center_y = parameter_float(p, "effect_center_y", 0.0f);

        constexpr float two_pi = 6.2831855f;
        const int width = target->width;
        const float w = static_cast<float>(width);
        const float h = static_cast<float>(target->height);
        const float t = static_cast<float>(context.time);
        // The middle lies between pixels when the width is even: 640 gives 319.5, and
        // effect_center_x = 0.25 moves it by 160 to 479.5.
        const float cx = (w - 1.0f) * 0.5f + w * center_x;
        const float cy = (h - 1.0f) * 0.5f + h * center_y;
        // Half the shorter side, but at least 1: 640 x 480 gives 240, and 1 x 1 gives 1 instead of
        // 0.5.
        const float scale = std::fmax(std::fmin(w, h) * 0.5f, 1.0f);
        // Swings between 0 and 1, starting at 1. A rate of 0 holds it at 1, so a flash amount
        // above 0 then pulls the fog closer for good.
        const float flash = flash_hz > 0.0f ? std::cos(two_pi * flash_hz * t) * 0.5f + 0.5f : 1.0f;
        // The sixth power makes the pulse short: halfway down, at 0.5, only 0.016 is left. At the
        // peak with amount 1 the scale is 0.28, which brings a fog start of 0.85 to 0.238.
        const float fog_scale = 1.0f - std::pow(flash, 6.0f) * flash_amount * 0.72f;
        // Weight of shape b against shape a, 0 .. 1. It starts at 0.5, and a morph speed of 0
        // keeps that even mix.
        const float m = std::sin(two_pi * t * morph_speed) * 0.5f + 0.5f;
        const float near = fog_start * fog_scale;
        // The floor covers a fog end at or before its start: the divisor stays positive and the
        // fog becomes a sharp edge at near.
        const float span = std::fmax(fog_end * fog_scale - near, 0.0001f);
        const float drift = move_speed * t;
        // Counted in turns, not radians: it is added to the angle after division by two pi, so
        // 0.25 is a quarter turn.
        const float spin = rotate_speed * t;
        const effect_texture_source texture(context);
        const int wrap = texture.wrap_mode();

        // Nothing in the view depends on the time, so it stays the same from picture to picture
        // while size, centre and camera do.
        polar_view view;
        view.width = width;
        view.height = target->height;
        view.cx = cx;
        view.cy = cy;
        view.scale_x = scale;
        view.scale_y = scale;
        view.offset_x = camera_x;
        view.offset_y = camera_y;

        tunnel_row_constants row_constants;
        row_constants.morph = m;
        row_constants.camera_depth = camera_depth;
        row_constants.zoom = zoom;
        row_constants.drift = drift;
        row_constants.spin = spin;
        // Makes the coordinate around the tunnel run over two units instead of one. Mirrored
        // addressing shows the image forward, then reversed, so the ends meet without a seam.
        row_constants.mirrored = wrap == 2;
        row_constants.fade = fade;
        row_constants.fog_near = near;
        row_constants.fog_span = span;
        row_constants.fog_strength = fog_strength;
        row_constants.fog_r = fog_r;
        row_constants.fog_g = fog_g;
        row_constants.fog_b = fog_b;
        row_constants.fog_alpha = fog_alpha;
        // The image read in lanes: repeat addressing only (mirrored and checker texels one by one).
        const core::pixel_data* lane_image = wrap == 2 ? nullptr : texture.repeat_image();

        run_effect_rows(width, target->height, [&](int first, int end) {
            // Room kept on each thread: a picture of a new time allocates nothing once these have grown.
            thread_local std::vector<float> polar_room;
            thread_local std::vector<float> shape_room;
            thread_local std::vector<std::uint32_t> texel_room;
            const std::size_t row = static_cast<std::size_t>(width);
            // The room only grows: six rows of floats, 3840 for a width of 640. The pointers below
            // must be taken after this, since resizing can move the storage.
            if (shape_room.size() < 6 * row) shape_room.resize(6 * row);
            if (texel_room.size() < 2 * row) texel_room.resize(2 * row);
            float* const distance_a = shape_room.data();
            float* const distance_b = distance_a + row;
            // Handed to both shape calls; no later stage reads it.
            float* const sines = distance_b + row;
            float* const u = sines + row;
            float* const v = u + row;
            float* const depth = v + row;
            std::uint32_t* const texels = texel_room.data();
            std::uint32_t* const colours = texels + row;
            // Held for the whole slice, because row_of is given only the bare pointer and does not
            // keep the table alive through it.
            const std::shared_ptr<effect_polar_table> table = effect_polar_table::for_view(view);
            for (int y = first; y < end; ++y) {
                const effect_polar_table::row_values polar = effect_polar_table::row_of(table.get(), view, y, polar_room);
                tunnel_shape_row(shape_a, polar.radius, polar.angle, t, strength, width, distance_a, sines);
                tunnel_shape_row(shape_b, polar.radius, polar.angle, t, strength, width, distance_b, sines);
                // Depth is 1 / (mixed distance + camera depth + 0.0001). With a = b = 0.5 and no
                // camera depth that is about 2, so at zoom 0.85 u is about 1.7 plus the drift.
                tunnel_row_coordinates(row_constants, distance_a, distance_b, polar.angle, width, u, v, depth);
                if (lane_image != nullptr) {
                    tunnel_row_texels(*lane_image, u, v, width, texels);
                } else {
                    // Taken for mirrored wrapping, and whenever the texture offers no image for
                    // plain repeat.
                    for (int x = 0; x < width; ++x) texels[x] = texture.sample(u[x], v[x], wrap);
                }
                // Depth drives fade and fog, radius the light. With the defaults, depth 2 and
                // radius 1 keep 0.7 * 0.85 = 0.595 of the texel before fog; the fog's smooth step
                // is about 0.40, times 0.75 gives 0.30.
                tunnel_row_shade(row_constants, polar.radius, depth, texels, width, colours);
                for (int x = 0; x < width; ++x) {
                    const std::uint32_t c = colours[x];
                    // Red sits in the lowest byte and alpha in the highest. That alpha is the
                    // larger of the texel's own and the fog's cover, so fog can make a transparent
                    // texel visible.
                    context.blend_pixel(x, y, static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                                        static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 24));
                }
            }
        });
    }
};

}  // namespace

// The defaults repeat the fallbacks in render and must change with them. Of these ranges render
// itself enforces only those of the fog strength, flash, alpha and colour; the other values are
// used as they come.
procedural_effect_definition make_tunnel_effect_definition() {
    return procedural_effect_definition(
        "effect.tunnel", "Tunnel", "Texture-mapped 2D tunnel with morphing shape functions.",
        std::make_shared<textured_tunnel_effect_renderer>(),
        {
            {"effect_shape_a", "Shape A", 0, 0, 8},
            {"effect_shape_b", "Shape B", 1, 0, 8},
            {"effect_morph_speed", "Morph Speed", 0.25f, -4.0f, 4.0f, 0.01f},
            {"effect_move_speed", "Move Speed", 0.45f, -4.0f, 4.0f, 0.01f},
            {"effect_rotate_speed", "Rotate Speed", 0.12f, -2.0f, 2.0f, 0.01f},
            {"effect_zoom", "Zoom", 0.85f, 0.1f, 4.0f, 0.01f},
            {"effect_camera_x", "Camera X", 0.0f, -1.0f, 1.0f, 0.01f},
            {"effect_camera_y", "Camera Y", 0.0f, -1.0f, 1.0f, 0.01f},
            {"effect_camera_depth", "Camera Depth", 0.0f, -1.0f, 1.0f, 0.01f},
            {"effect_fade", "Fade", 0.2f, 0.0f, 2.0f, 0.01f},
            {"effect_strength", "Shape Strength", 1.0f, 0.0f, 4.0f, 0.01f},
            {"effect_fog_start", "Fog Start", 0.85f, 0.0f, 8.0f, 0.01f},
            {"effect_fog_end", "Fog End", 3.5f, 0.0f, 12.0f, 0.01f},
            {"effect_fog_strength", "Fog Strength", 0.75f, 0.0f, 1.0f, 0.01f},
            {"effect_fog_flash_hz", "Fog Flash Hz", 0.0f, 0.0f, 10.0f, 0.01f},
            {"effect_fog_flash_amount", "Fog Flash Amount", 0.0f, 0.0f, 1.0f, 0.01f},
            {"effect_fog_alpha", "Fog Alpha", 0.0f, 0.0f, 1.0f, 0.01f},
            {"effect_fog_r", "Fog R", 0.0f, 0.0f, 255.0f, 0.01f},
            {"effect_fog_g", "Fog G", 0.0f, 0.0f, 255.0f, 0.01f},
            {"effect_fog_b", "Fog B", 0.0f, 0.0f, 255.0f, 0.01f},
        });
}

}  // namespace velmar::gamedev::engine::playback
