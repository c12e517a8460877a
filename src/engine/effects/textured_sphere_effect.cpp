#include <cmath>

#include "core/channel_byte.h"
#include "engine/effects/effect_texture_source.h"
#include "engine/effects/procedural_effect_registry.h"
#include "engine/effects/row_slices.h"

namespace velmar::gamedev::engine::playback {

namespace {

struct sphere_rgb {
    float red;
    float green;
    float blue;
};

struct sphere_light {
    float x, y, z;     // lighting frame, y up, unit = sphere radius
    float cr, cg, cb;  // colour factors
};

// Disc half-extent in whole pixels: floor(R) for a radius above 0, cut to
// what any target of this size can show; -1 (no disc) for 0, negative or NaN.
int disc_extent(float radius, int width, int height) {
    if (!(radius > 0.0f)) return -1;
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
        const float r = std::fmin(w, h) * radius;
        const float ax = speed_x * a;
        const float ay = speed_y * a;
        const float cos_ax = std::cos(ax);
        const float sin_ax = std::sin(ax);
        const float cos_ay = std::cos(ay);
        const float sin_ay = std::sin(ay);
        const float repeat = cells / 12.0f;
        constexpr float pi = 3.14159265f;

        const sphere_light light1{0.9f * std::sin(0.9f * a), 0.65f * std::cos(0.7f * a), 1.4f, 1.0f, 0.65f, 0.35f};
        const sphere_light light2{-0.8f * std::cos(0.55f * a), 0.7f * std::sin(0.8f * a), 1.1f, 0.35f, 0.85f, 1.0f};

        // The texture and its wrap mode once per render: no look-up or lock per pixel.
        const effect_texture_source texture(context);
        const int wrap = texture.wrap_mode();

        const int centre_x = static_cast<int>(w * 0.5f);
        const int centre_y = static_cast<int>(h * 0.5f);
        const int extent = disc_extent(r, width, height);
        // Only the columns of the disc's box that fall inside the target.
        const int i_first = -extent > -centre_x ? -extent : -centre_x;
        const int i_last = extent < width - 1 - centre_x ? extent : width - 1 - centre_x;

        run_effect_rows(width, height, [&](int first, int end) {
            for (int y = first; y < end; ++y) {
                for (int x = 0; x < width; ++x) context.blend_pixel(x, y, 2, 2, 7, 255);
                const int j = y - centre_y;
                if (extent < 0 || j < -extent || j > extent) continue;
                const float ny = static_cast<float>(j) / r;
                for (int i = i_first; i <= i_last; ++i) {
                    const float nx = static_cast<float>(i) / r;
                    const float q = nx * nx + ny * ny;
                    if (q > 1.0f) continue;
                    const float nz = std::sqrt(1.0f - q);

                    const float y1 = ny * cos_ax - nz * sin_ax;
                    const float z1 = ny * sin_ax + nz * cos_ax;
                    const float x2 = nx * cos_ay - z1 * sin_ay;
                    const float z2 = nx * sin_ay + z1 * cos_ay;
                    const float ys = y1 < -1.0f ? -1.0f : (y1 > 1.0f ? 1.0f : y1);
                    const float v = (0.5f - std::asin(ys) / pi) * repeat;
                    const float u = (std::atan2(x2, z2) / (2.0f * pi) + 0.5f) * repeat;
                    const std::uint32_t texel = texture.sample(u, v, wrap);
                    const float tr = static_cast<float>(texel & 0xFFu);
                    const float tg = static_cast<float>((texel >> 8) & 0xFFu);
                    const float tb = static_cast<float>((texel >> 16) & 0xFFu);

                    // One light on the lighting normal (nx, -ny, nz).
                    const auto shade_sphere_light = [&](const sphere_light& p) {
                        const float lx0 = p.x - nx;
                        const float ly0 = p.y + ny;
                        const float lz0 = p.z - nz;
                        const float len = std::fmax(std::sqrt(lx0 * lx0 + ly0 * ly0 + lz0 * lz0), 0.0001f);
                        const float lx = lx0 / len;
                        const float ly = ly0 / len;
                        const float lz = lz0 / len;
                        const float d = std::fmax(lx * nx + ly * -ny + lz * nz, 0.0f);
                        const float hv = std::fmax(((lz + 1.0f) * nz + ly * -ny + lx * nx) * 0.5f, 0.0f);
                        const float s = std::pow(hv, 36.0f);
                        return sphere_rgb{d * tr * p.cr * diffuse + s * 255.0f * p.cr * specular,
                                          d * tg * p.cg * diffuse + s * 255.0f * p.cg * specular,
                                          d * tb * p.cb * diffuse + s * 255.0f * p.cb * specular};
                    };
                    const sphere_rgb c1 = shade_sphere_light(light1);
                    const sphere_rgb c2 = shade_sphere_light(light2);
                    const float k = nz * 0.35f + 0.18f;
                    context.blend_pixel(centre_x + i, y, core::channel_byte(tr * k + c1.red + c2.red),
                                        core::channel_byte(tg * k + c1.green + c2.green),
                                        core::channel_byte(tb * k + c1.blue + c2.blue), 255);
                }
            }
        });

        context.draw_shaded_primitive(light1.x * r + w * 0.5f, h * 0.5f - light1.y * r, 0.11f * r, 255.0f, 170.0f,
                                      90.0f, 1.2f);
        context.draw_shaded_primitive(light2.x * r + w * 0.5f, h * 0.5f - light2.y * r, 0.08f * r, 90.0f, 180.0f,
                                      255.0f, 0.8f);
    }
};

}  // namespace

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
