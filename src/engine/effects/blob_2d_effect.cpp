/*
 * Draws coloured 2D blobs that melt into one another, and builds the parameter lists and
 * definitions for both the 2D and the 3D blob effect. render computes the blobs once on the
 * calling thread, then hands the rows to run_blob_rows; each row samples the joint field in runs
 * of columns, turns it into an alpha and a lit colour, and blends the pixels. The keys that render
 * looks up are the strings make_blob_parameters sets, so they must be renamed together.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/channel_byte.h"
#include "engine/effects/blob_animation.h"
#include "engine/effects/blob_ray_lanes.h"
#include "engine/effects/blob_row_threads.h"
#include "engine/effects/procedural_effect_registry.h"

namespace velmar::gamedev::engine::playback {

namespace {

// Fused, semi-transparent 2D metaballs with a bump-lit soft edge.
class blob_2d_effect_renderer final : public procedural_effect_renderer {
public:
    bool starts_row_threads(int rows) const override { return blob_rows_start_threads(rows); }
    void render(const procedural_effect_context& context) const override {
        core::pixel_data* target = context.target;
        if (!core::has_pixels(target) || context.layer == nullptr) return;
        const parameter_list& params = context.layer->params;
        // Kept on the rendering thread between renders. The row threads read the caller's list
        // through `blobs`: the name blob_room would mean each thread's own.
        thread_local std::vector<blob> blob_room;
        compute_blobs(context, blob_room);
        const std::vector<blob>& blobs = blob_room;
        // The last arguments repeat the defaults listed by make_blob_parameters(false), 0.14, 0.16
        // and 0.8, and should change with them.
        const float radius = parameter_float(params, "effect_blob_radius", 0.14f);
        const float softness = parameter_float(params, "effect_blob_softness", 0.16f);
        const float shininess = parameter_float(params, "effect_blob_shininess", 0.8f);

        const int width = target->width;
        const int height = target->height;
        const float fw = static_cast<float>(width);
        const float fh = static_cast<float>(height);
        // Dividing by the shorter side gives a unit the same length in pixels on both axes. At
        // 1920 by 1080, scale_x is about 1.78 and scale_y is 1.
        const float m = std::min(fw, fh);
        const float scale_x = fw / m;
        const float scale_y = fh / m;
        // Both vectors have length 1. The second lies halfway between the first, the light
        // direction, and a viewer along +z, so a new light direction needs a new halfway vector
        // too.
        const float lx = -0.48472f, ly = -0.66098f, lz = 0.57285f;
        const float hx = -0.27329f, hy = -0.37267f, hz = 0.88681f;
        const float low = 1.0f - softness;
        const float high = 1.0f + softness;
        // A softness of 0.16 puts the edge between 0.84 and 1.16, a span of 0.32. The floor
        // prevents a division by zero when softness is 0.
        const float span = std::max(high - low, 0.0001f);
        // A shininess of 0.8 gives 32. Raising it narrows the highlight here and also scales its
        // strength below.
        const float exponent = shininess * 30.0f + 8.0f;

        // Each column's position once per picture, kept on the rendering thread between renders.
        thread_local std::vector<float> column_room;
        // The buffer only grows. After a wider picture the entries past width are stale, and the
        // loops stop before them.
        if (column_room.size() < static_cast<std::size_t>(width)) column_room.resize(static_cast<std::size_t>(width));
        float* const columns = column_room.data();
        for (int x = 0; x < width; ++x) columns[x] = ((static_cast<float>(x) + 0.5f) / fw - 0.5f) * 2.0f * scale_x;

        // The lambda holds this function's locals by reference, so run_blob_rows must not return
        // until the rows are done.
        run_blob_rows(height, [&](int y) {
            const float py = ((static_cast<float>(y) + 0.5f) / fh - 0.5f) * 2.0f * scale_y;
            // The field of a run of columns in lanes, then each pixel.
            constexpr int run = 128;
            float field[run];
            float gradient_x[run];
            float gradient_y[run];
            float red[run];
            float green[run];
            float blue[run];
            for (int x0 = 0; x0 < width; x0 += run) {
                // The last run may be short: a width of 300 is cut into 128, 128 and 44.
                const int count = width - x0 < run ? width - x0 : run;
                blob_field_2d_row(blobs, radius, columns + x0, py, count,
                                  blob_field_row{field, gradient_x, gradient_y, red, green, blue});
                for (int k = 0; k < count; ++k) {
                    const int x = x0 + k;
                    const blob_field_sample s{field[k], gradient_x[k], gradient_y[k], red[k], green[k], blue[k]};
                    // The field's place in the edge, clamped to 0 to 1 and then smoothed. With
                    // softness 0.16, a field of 1 gives t = 0.5 and a = 0.5, while 0.92 gives t =
                    // 0.25 and a of about 0.16.
                    float t = (s.field - low) / span;
                    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
                    const float a = t * t * (3.0f - 2.0f * t);
                    // Written as negated tests so a NaN field skips the pixel too.
                    if (!(a > 0.001f) || !(s.field > 0.0001f)) continue;
                    // The minus sign tilts the normal towards falling field, outwards from a blob.
                    // The fixed z part is 0.48, and 0.2304 is its square, so a zero gradient gives
                    // the normal (0, 0, 1).
                    const float bx = -0.035f * s.gradient_x;
                    const float by = -0.035f * s.gradient_y;
                    const float len = std::max(std::sqrt(bx * bx + by * by + 0.2304f), 0.0001f);
                    const float nx = bx / len, ny = by / len, nz = 0.48f / len;
                    // Stays between 0.62 and 1, so parts turned away from the light keep most of
                    // their colour.
                    const float diffuse = std::max(nx * lx + ny * ly + nz * lz, 0.0f) * 0.38f + 0.62f;
                    // Already on the 0 to 255 scale and added equally to red, green and blue,
                    // which makes the highlight white. The max keeps a negative base out of pow,
                    // where a fractional exponent would give NaN.
                    const float specular =
                        shininess * std::pow(std::max(nx * hx + ny * hy + nz * hz, 0.0f), exponent) * 255.0f;
                    context.blend_pixel(x, y, core::channel_byte(s.r * diffuse + specular),
                                        core::channel_byte(s.g * diffuse + specular),
                                        core::channel_byte(s.b * diffuse + specular), core::channel_byte(a * 255.0f));
                }
            }
        });
    }
};

}  // namespace

// Both lists share five general entries and three entries for each path; the flag then adds what
// one renderer alone needs. The 2D list ends with 24 entries, the 3D list with 23.
std::vector<procedural_effect_parameter> make_blob_parameters(bool three_d) {
    std::vector<procedural_effect_parameter> p = {
        {"effect_blob_count", "Blob Count", 12, 1, 32},
        {"effect_blob_path_count", "Animation Paths", 3, 2, 3},
        {"effect_speed", "Animation Speed", 0.7f, -4.0f, 4.0f, 0.01f},
        {"effect_blob_radius", "Blob Radius", three_d ? 0.16f : 0.14f, 0.03f, 0.35f, 0.01f},
        {"effect_blob_shininess", "Shininess", three_d ? 1.4f : 0.8f, 0.0f, 4.0f, 0.01f},
    };
    const float amplitude[3] = {0.78f, 0.66f, 0.84f};
    const float frequency[3] = {0.72f, 0.93f, 0.58f};
    const float phase[3] = {0.0f, 1.9f, 3.8f};
    // Keys and labels count from 1, so n = 0 fills effect_path_1_amplitude and its siblings.
    for (int n = 0; n < 3; ++n) {
        const std::string key = "effect_path_" + std::to_string(n + 1);
        const std::string label = "Path " + std::to_string(n + 1);
        p.emplace_back(key + "_amplitude", label + " Amplitude", amplitude[n], 0.0f, 1.5f, 0.01f);
        p.emplace_back(key + "_frequency", label + " Frequency", frequency[n], 0.05f, 4.0f, 0.01f);
        // The range is about 2 pi, one full turn, in either direction.
        p.emplace_back(key + "_phase", label + " Phase", phase[n], -6.2832f, 6.2832f, 0.01f);
    }
    if (three_d) {
        // Index 4 is the slot just before shininess. It stays right only while the first five
        // entries keep their order; entries appended at the end do not disturb it.
        p.insert(p.begin() + 4, procedural_effect_parameter("effect_blob_fusion", "Surface Fusion", 0.34f, 0.02f,
                                                            1.0f, 0.01f));
        p.emplace_back("effect_environment_mix", "Environment Mix", 0.45f, 0.0f, 1.0f, 0.01f);
        p.emplace_back("effect_texture_rotation", "Texture Rotation", 0.08f, -2.0f, 2.0f, 0.01f);
        p.emplace_back("effect_light_x", "Light X", -2.8f, -8.0f, 8.0f, 0.01f);
        p.emplace_back("effect_light_y", "Light Y", -3.2f, -8.0f, 8.0f, 0.01f);
        p.emplace_back("effect_light_z", "Light Z", -1.0f, -8.0f, 8.0f, 0.01f);
        p.emplace_back("effect_light_ambient", "Ambient", 0.18f, 0.0f, 2.0f, 0.01f);
        p.emplace_back("effect_light_diffuse", "Diffuse", 1.05f, 0.0f, 4.0f, 0.01f);
        p.emplace_back("effect_shadow_strength", "Shadow Strength", 0.72f, 0.0f, 1.0f, 0.01f);
    } else {
        // Takes the slot that fusion has in the 3D list, between radius and shininess.
        p.insert(p.begin() + 4, procedural_effect_parameter("effect_blob_softness", "Edge Softness", 0.16f, 0.01f,
                                                            0.5f, 0.01f));
        const char* names[3] = {"Red", "Green", "Blue"};
        const char* suffix[3] = {"_color_r", "_color_g", "_color_b"};
        const float colour[3][3] = {{245, 55, 175}, {65, 175, 255}, {150, 70, 255}};
        for (int n = 0; n < 3; ++n) {
            for (int c = 0; c < 3; ++c) {
                // For n = 1 and c = 1 this adds effect_path_2_color_g, labelled "Path 2 Green",
                // with the default 175.
                p.emplace_back("effect_path_" + std::to_string(n + 1) + suffix[c],
                               "Path " + std::to_string(n + 1) + " " + names[c], colour[n][c], 0.0f, 255.0f, 0.01f);
            }
        }
    }
    return p;
}

// The flag given to make_blob_parameters must fit the renderer in the same entry, since it decides
// between softness with path colours and fusion with lighting.
std::vector<procedural_effect_definition> make_blob_effect_definitions() {
    std::vector<procedural_effect_definition> out;
    out.emplace_back("effect.blobs_2d", "2D Blobs", "Fused transparent 2D blobs following two or three configurable paths.",
                     std::make_shared<blob_2d_effect_renderer>(), make_blob_parameters(false));
    out.emplace_back("effect.blobs_3d", "3D Blobs",
                     "Raymarched 3D metaballs with fused surfaces, textures, reflections, lighting, and shadows.",
                     make_blob_3d_effect_renderer(), make_blob_parameters(true));
    return out;
}

}  // namespace velmar::gamedev::engine::playback
