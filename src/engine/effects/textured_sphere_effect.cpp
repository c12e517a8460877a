/*
 * Paints a turning, textured sphere over a near-black background that fills the target. For a
 * pixel inside the disc, render finds the point of the unit sphere under it, turns that point by
 * the two time-driven angles to find its texel, and lights the unturned normal, so the lights do
 * not turn with the texture. Work goes row by row through run_effect_rows, and within a row in
 * runs, so that the costly highlight powers can be raised together between two per-pixel passes.
 * The flares are drawn after the rows, because each row first overwrites its whole width.
 */
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/channel_byte.h"
#include "engine/effects/effect_texture_source.h"
#include "engine/effects/procedural_effect_registry.h"
#include "engine/effects/row_slices.h"
#include "renderer/vector_pow.h"

namespace velmar::gamedev::engine::playback {

namespace {

// Positions are multiples of the sphere radius, so the same numbers light the unit sphere directly
// and place the flare once multiplied by r.
struct sphere_light {
    float x, y, z;     // lighting frame, y up, unit = sphere radius
    float cr, cg, cb;  // colour factors
};

// std::fmax(v, lo) for a number lo: lo for NaN, and +0 from -0 against +0, as the C library
// gives; inline, where fmaxf is a call per use.
inline float at_least(float v, float lo) { return v > lo ? v : lo; }

// Disc half-extent in whole pixels: floor(R) for a radius above 0, cut to
// what any target of this size can show; -1 (no disc) for 0, negative or NaN.
int disc_extent(float radius, int width, int height) {
    // Written as a negated test so that NaN, which fails every comparison, also leaves here and
    // never reaches the casts below.
    if (!(radius > 0.0f)) return -1;
    // The cap keeps the cast within int range for huge radii. On 640 x 480 a radius of 163.2 gives
    // 163, and 5000 gives 1120, still further than any pixel lies from the centre.
    const float cap = static_cast<float>(width) + static_cast<float>(height);
    return radius < cap ? static_cast<int>(radius) : static_cast<int>(cap);
}

// A sphere in the middle of the layer, wrapped in the effect texture, turning
// about x and y and lit by two circling coloured lights, each marked by a flare.
class textured_sphere_effect_renderer final : public procedural_effect_renderer {
public:
    void render(const procedural_effect_context& context) const override {
        core::pixel_data* target = context.target;
        if (!core::has_pixels(target) || context.layer == nullptr) return;
        const parameter_list& params = context.layer->params;
        const float radius = parameter_float(params, "effect_radius", 0.34f);
        const float speed_x = parameter_float(params, "effect_speed_x", 0.35f);
        const float speed_y = parameter_float(params, "effect_speed_y", 0.6f);
        const float cells = parameter_float(params, "effect_cells", 12.0f);
        const float diffuse = parameter_float(params, "effect_diffuse", 1.7f);
        const float specular = parameter_float(params, "effect_specular", 0.8f);

        const int width = target->width;
        const int height = target->height;
        const float w = static_cast<float>(width);
        const float h = static_cast<float>(height);
        const float a = static_cast<float>(context.time);
        // The radius is a share of the shorter side: 640 x 480 with 0.34 gives 480 * 0.34 = 163.2
        // pixels.
        const float r = std::fmin(w, h) * radius;
        const float ax = speed_x * a;
        const float ay = speed_y * a;
        const float cos_ax = std::cos(ax);
        const float sin_ax = std::sin(ax);
        const float cos_ay = std::cos(ay);
        const float sin_ay = std::sin(ay);
        // 12 cells lay the texture once around and once from pole to pole; 24 lay it twice each
        // way.
        const float repeat = cells / 12.0f;
        constexpr float pi = 3.14159265f;

        // The constant z above 1 keeps both lights in front of the sphere, while x and y swing at
        // different rates.
        const sphere_light light1{0.9f * std::sin(0.9f * a), 0.65f * std::cos(0.7f * a), 1.4f, 1.0f, 0.65f, 0.35f};
        const sphere_light light2{-0.8f * std::cos(0.55f * a), 0.7f * std::sin(0.8f * a), 1.1f, 0.35f, 0.85f, 1.0f};

        // The texture and its wrap mode once per render: no look-up or lock per pixel.
        const effect_texture_source texture(context);
        const int wrap = texture.wrap_mode();

        // The centre is a whole pixel, so i and j below are whole offsets from it: width 640 gives
        // 320, width 5 gives 2.
        const int centre_x = static_cast<int>(w * 0.5f);
        const int centre_y = static_cast<int>(h * 0.5f);
        const int extent = disc_extent(r, width, height);
        // Only the columns of the disc's box that fall inside the target.
        const int i_first = -extent > -centre_x ? -extent : -centre_x;
        // Both ends are included. With width 640 an extent of 163 gives -163 .. 163, and one of
        // 1000 gives -320 .. 319, so centre_x + i stays within the row.
        const int i_last = extent < width - 1 - centre_x ? extent : width - 1 - centre_x;

        // The size is widened before multiplying so that offsets into large pictures do not
        // overflow int. Rows are taken to follow one another without padding.
        const std::size_t row_bytes = static_cast<std::size_t>(width) * 4u;
        // The captured values are only read here; what a slice writes are the pixels of its own
        // rows, first .. end - 1.
        run_effect_rows(width, height, [&](int first, int end) {
            // A disc row goes in runs of up to `run` pixels: each light's highlight powers are
            // raised together by pow_span, the rest stays one pixel at a time in the old order.
            constexpr int run = renderer::pow_span_lanes;
            float exponent[run];
            for (int k = 0; k < run; ++k) exponent[k] = 36.0f;
            for (int y = first; y < end; ++y) {
                // The background and the disc at alpha 255: blend_pixel stores the bytes as they are.
                std::uint8_t* const row = target->pixels + static_cast<std::size_t>(y) * row_bytes;
                for (int x = 0; x < width; ++x) {
                    row[4 * x] = 2;
                    row[4 * x + 1] = 2;
                    row[4 * x + 2] = 7;
                    row[4 * x + 3] = 255;
                }
                const int j = y - centre_y;
                // Rows beyond the disc keep the plain background. An extent of -1 also stops here,
                // before the divisions by an r that may be 0.
                if (extent < 0 || j < -extent || j > extent) continue;
                // Pixel rows count downward, so ny is positive below the centre; neg_ny is the
                // same height with y up, as the lights use it.
                const float ny = static_cast<float>(j) / r;
                const float ny2 = ny * ny;
                const float ny_cos_ax = ny * cos_ax;
                const float ny_sin_ax = ny * sin_ax;
                const float neg_ny = -ny;
                for (int i0 = i_first; i0 <= i_last; i0 += run) {
                    const int count = i_last - i0 + 1 < run ? i_last - i0 + 1 : run;
                    float nzs[run], tex[3][run], d[2][run], s[2][run];
                    // Zeroed because pow_span is given whole lanes: places past count or outside
                    // the disc must still hold a defined number. The arrays above stay unset there
                    // and are read only where inside has its bit.
                    float hv[2][run] = {};
                    // Bit k stands for pixel i0 + k, so a run may hold no more than 32 pixels.
                    unsigned inside = 0;
                    for (int k = 0; k < count; ++k) {
                        const float nx = static_cast<float>(i0 + k) / r;
                        const float q = nx * nx + ny2;
                        // Outside the disc. Passing this test also keeps the root below from a
                        // negative number: nx = 0.4 and ny = 0.5 give q = 0.41 and nz = 0.768.
                        if (q > 1.0f) continue;
                        inside |= 1u << k;
                        const float nz = std::sqrt(1.0f - q);

                        // Turns the point about x, then about y. Swapping the two steps would give
                        // another orientation.
                        const float y1 = ny_cos_ax - nz * sin_ax;
                        const float z1 = ny_sin_ax + nz * cos_ax;
                        const float x2 = nx * cos_ay - z1 * sin_ay;
                        const float z2 = nx * sin_ay + z1 * cos_ay;
                        // Rounding can push y1 slightly past 1 in size, where asin would return
                        // NaN.
                        const float ys = y1 < -1.0f ? -1.0f : (y1 > 1.0f ? 1.0f : y1);
                        const float v = (0.5f - std::asin(ys) / pi) * repeat;
                        // atan2 spans -pi .. pi, so u runs over 0 .. repeat; a turned point facing
                        // straight ahead (x2 = 0, z2 = 1) gets half of repeat.
                        const float u = (std::atan2(x2, z2) / (2.0f * pi) + 0.5f) * repeat;
                        const std::uint32_t texel = texture.sample(u, v, wrap);
                        nzs[k] = nz;
                        tex[0][k] = static_cast<float>(texel & 0xFFu);
                        tex[1][k] = static_cast<float>((texel >> 8) & 0xFFu);
                        tex[2][k] = static_cast<float>((texel >> 16) & 0xFFu);

                        // Each light on the lighting normal (nx, -ny, nz).
                        for (int l = 0; l < 2; ++l) {
                            const sphere_light& p = l == 0 ? light1 : light2;
                            const float lx0 = p.x - nx;
                            const float ly0 = p.y + ny;
                            const float lz0 = p.z - nz;
                            // The floor on the length keeps the divisions below from dividing by
                            // 0.
                            const float len = at_least(std::sqrt(lx0 * lx0 + ly0 * ly0 + lz0 * lz0), 0.0001f);
                            const float lx = lx0 / len;
                            const float ly = ly0 / len;
                            const float lz = lz0 / len;
                            // Cosine between the normal and the light's direction, cut to 0 where
                            // the surface faces away.
                            d[l][k] = at_least(lx * nx + ly * neg_ny + lz * nz, 0.0f);
                            // Half of (light direction + view direction) dotted with the normal,
                            // the view being (0, 0, 1). The sum is halved, not normalised, so
                            // slanting light gives a weaker highlight: normal (0, 0, 1) with lz =
                            // 0.6 gives 0.8, and 0.8 to the 36th is about 0.0003.
                            hv[l][k] = at_least(((lz + 1.0f) * nz + ly * neg_ny + lx * nx) * 0.5f, 0.0f);
                        }
                    }
                    if (inside == 0) continue;
                    // Rounds count up to whole lanes, which needs a power of two: with lanes of 4,
                    // a count of 5 becomes (5 + 3) & ~3 = 8. The result must not exceed run, the
                    // arrays' size.
                    const int lanes = (count + renderer::pow_lanes_width - 1) & ~(renderer::pow_lanes_width - 1);
                    renderer::pow_span(hv[0], exponent, s[0], inside, lanes);
                    renderer::pow_span(hv[1], exponent, s[1], inside, lanes);
                    for (int k = 0; k < count; ++k) {
                        if ((inside >> k & 1u) == 0) continue;
                        const float nz = nzs[k];
                        float c[2][3];
                        for (int l = 0; l < 2; ++l) {
                            const sphere_light& p = l == 0 ? light1 : light2;
                            const float cl[3] = {p.cr, p.cg, p.cb};
                            // The diffuse part is tinted by the texel; the highlight is not, and
                            // takes the light's colour alone, scaled by 255 to match the texel's
                            // byte range.
                            for (int ch = 0; ch < 3; ++ch)
                                c[l][ch] = d[l][k] * tex[ch][k] * cl[ch] * diffuse + s[l][k] * 255.0f * cl[ch] * specular;
                        }
                        // Light that needs no lamp: 0.18 of the texel at the rim, where nz is 0,
                        // rising to 0.53 in the middle.
                        const float kk = nz * 0.35f + 0.18f;
                        std::uint8_t* const out = row + static_cast<std::size_t>(centre_x + i0 + k) * 4u;
                        for (int ch = 0; ch < 3; ++ch) out[ch] = core::channel_byte(tex[ch][k] * kk + c[0][ch] + c[1][ch]);
                        out[3] = 255;
                    }
                }
            }
        });

        // The lighting frame has y up and pixels have y down, hence the subtraction. With r =
        // 163.2 and w = 640, a light at x = 0.9 puts its flare at 146.88 + 320 = 466.88.
        context.draw_shaded_primitive(light1.x * r + w * 0.5f, h * 0.5f - light1.y * r, 0.11f * r, 255.0f, 170.0f,
                                      90.0f, 1.2f);
        context.draw_shaded_primitive(light2.x * r + w * 0.5f, h * 0.5f - light2.y * r, 0.08f * r, 90.0f, 180.0f,
                                      255.0f, 0.8f);
    }
};

}  // namespace

// The defaults repeat the fallbacks in render, so change both together. At the largest radius,
// 0.8, the disc outgrows the shorter side and is clipped by the row loop and the column bounds.
procedural_effect_definition make_textured_sphere_effect_definition() {
    return procedural_effect_definition("textured_sphere", "Textured Sphere",
                                        "Adapted fake-3D rotating textured sphere with flares.",
                                        std::make_shared<textured_sphere_effect_renderer>(),
                                        {
                                            {"effect_radius", "Radius", 0.34f, 0.05f, 0.8f, 0.01f},
                                            {"effect_speed_x", "Speed X", 0.35f, -4.0f, 4.0f, 0.01f},
                                            {"effect_speed_y", "Speed Y", 0.6f, -4.0f, 4.0f, 0.01f},
                                            {"effect_cells", "Cells", 12.0f, 2.0f, 64.0f, 0.01f},
                                            {"effect_diffuse", "Diffuse", 1.7f, 0.0f, 4.0f, 0.01f},
                                            {"effect_specular", "Specular", 0.8f, 0.0f, 4.0f, 0.01f},
                                        });
}

}  // namespace velmar::gamedev::engine::playback
