#include "engine/effects/native_sky.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/channel_byte.h"
#include "engine/assets/celestial_scene_params.h"
#include "engine/assets/celestial_shading.h"
#include "engine/effects/cubemap_sky_row.h"
#include "engine/effects/procedural_effect_accelerator.h"
#include "engine/effects/row_slices.h"
#include "engine/effects/sky_view_basis.h"

namespace velmar::gamedev::engine::playback {

namespace {

constexpr float pi = 3.14159265f;

float length_of(const core::vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

float dot_of(const core::vec3& a, const core::vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// An opaque pixel of colour channels 0..1, as its four bytes in memory order.
inline std::uint32_t pack_pixel(float r, float g, float b) {
    const std::uint8_t bytes[4] = {core::channel_byte(r * 255.0f), core::channel_byte(g * 255.0f),
                                   core::channel_byte(b * 255.0f), 255};
    std::uint32_t pixel;
    std::memcpy(&pixel, bytes, 4);
    return pixel;
}

bool complete_cubemap(const native_sky_cubemap* cubemap) {
    if (cubemap == nullptr) return false;
    for (const core::pixel_data* face : cubemap->faces) {
        if (!core::has_pixels(face)) return false;
    }
    return true;
}

enum class sky_mode { procedural, panorama, cubemap };

// The per-frame view values of the sky's pixel loops.
struct sky_view_values {
    sky_view_basis basis;
    sky_view_tangents tangents;
    float rotation;
    float texture_gain;
};

sky_view_values sky_view_values_of(const renderer::camera& camera, const scene_settings& settings, int width,
                                   int height) {
    return {make_sky_view_basis(camera), make_sky_view_tangents(camera.fov, width, height),
            settings.sky_rotation_degrees * pi / 180.0f,
            std::fmax(settings.sky_intensity * settings.sky_exposure, 0.0f)};
}

}  // namespace

texture_sky_view_key texture_sky_view_key_of(const renderer::camera& camera, const scene_settings& settings,
                                             int width, int height) {
    const sky_view_values v = sky_view_values_of(camera, settings, width, height);
    const sky_view_basis& b = v.basis;
    return {{b.forward.x, b.forward.y, b.forward.z, b.right.x, b.right.y, b.right.z, b.up.x, b.up.y, b.up.z,
             v.tangents.vertical, v.tangents.horizontal, v.rotation, v.texture_gain},
            width,
            height};
}

bool same_texture_sky_view(const texture_sky_view_key& a, const texture_sky_view_key& b) {
    return std::memcmp(a.values, b.values, sizeof a.values) == 0 && a.width == b.width && a.height == b.height;
}

void draw_native_sky(core::pixel_data* target, const renderer::camera& camera, const scene_settings& settings,
                     double time, const core::pixel_data* panorama, const native_sky_cubemap* cubemap) {
    if (!settings.sky_enabled || !core::has_pixels(target)) return;
    const bool procedural_source = settings.sky_source == "procedural";
    if (procedural_source) {
        const auto accelerator = current_procedural_effect_accelerator();
        if (accelerator && accelerator->draw_procedural_sky(target, camera, settings, time)) return;
    }

    const int width = target->width;
    const int height = target->height;
    const sky_view_values view = sky_view_values_of(camera, settings, width, height);
    const sky_view_basis& basis = view.basis;
    const float tan_v = view.tangents.vertical;
    const float tan_h = view.tangents.horizontal;
    const float rotation = view.rotation;
    const celestial::params params = celestial_params_from_scene_settings(settings);

    sky_mode mode = sky_mode::procedural;
    if (settings.sky_source == "equirectangular" && panorama != nullptr) {
        mode = sky_mode::panorama;
    } else if (settings.sky_source == "cubemap" && complete_cubemap(cubemap)) {
        mode = sky_mode::cubemap;
    }
    const std::int64_t pixels = static_cast<std::int64_t>(width) * height;
    const int step = mode == sky_mode::procedural && pixels >= 180000 ? 2 : 1;
    const int groups = (height + step - 1) / step;

    // Per-frame values of the pixel loops.
    const float texture_gain = view.texture_gain;
    celestial::params live = params;
    if (settings.sky_cloud_dome_enabled) live.cloud_coverage = 0.0f;
    const bool dome = settings.sky_cloud_dome_enabled && params.cloud_coverage > 0.0f;
    const float dome_radius = std::fmax(settings.sky_cloud_dome_radius, 1.0f);
    const float parallax = settings.sky_cloud_dome_parallax > 0.0f
                               ? (settings.sky_cloud_dome_parallax < 1.0f ? settings.sky_cloud_dome_parallax : 1.0f)
                               : 0.0f;
    const core::vec3 origin = camera.position * parallax;
    const float origin_term = dot_of(origin, origin) - dome_radius * dome_radius;
    const float t = static_cast<float>(time);
    const core::vec3 y_axis{0.0f, 1.0f, 0.0f};
    // The samplers' per-call sanitising and disc cosines, done once for the frame.
    const celestial::prepared_sky live_sky = celestial::prepare_sky(live);
    const axis_rotation sky_turn = axis_rotation_of(y_axis, rotation);
    const celestial::params dome_params = celestial::sanitize_params(params);

    const sky_view_rays rays{basis.right, basis.forward, basis.up, tan_h, tan_v, width, sky_turn};
    // The step x step block at (x0, y0), cut at the right and bottom edges.
    const auto fill_block = [&](int x0, int y0, int y_end, std::uint8_t r, std::uint8_t gr, std::uint8_t b) {
        const std::uint8_t texel[4] = {r, gr, b, 255};
        const int x_end = x0 + step < width ? x0 + step : width;
        for (int y = y0; y < y_end; ++y) {
            std::uint8_t* p = target->pixels +
                              (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x0)) * 4u;
            for (int x = x0; x < x_end; ++x, p += 4) std::memcpy(p, texel, 4);
        }
    };
    // A sample under the cloud dome: the dome's own cloud layer where the ray meets it.
    const auto dome_pixel = [&](const celestial::sample& s, const core::vec3& dir) {
        float cr = s.r;
        float cg = s.g;
        float cb = s.b;
        const float bb = dot_of(origin, dir);
        const float disc = bb * bb - origin_term;
        if (disc >= 0.0f) {
            const float hit = std::sqrt(disc) - bb;
            const core::vec3 h = origin + dir * hit;
            const float hl = length_of(h);
            const core::vec3 d2 = hl > 1e-5f ? core::vec3{h.x / hl, h.y / hl, h.z / hl} : dir;
            const celestial::sample k2 = celestial::sample_cloud_layer_sanitized(d2, t, dome_params);
            const float light = s.daylight * 0.85f + 0.15f;
            const float a = (s.daylight * 0.35f + 0.65f) * k2.alpha;
            cr = k2.r * light * params.exposure * a + s.r * (1.0f - a);
            cg = k2.g * light * params.exposure * a + s.g * (1.0f - a);
            cb = k2.b * light * params.exposure * a + s.b * (1.0f - a);
        }
        return pack_pixel(cr, cg, cb);
    };
    // The procedural sky a run of samples at a time, its cloud noise in lanes; each sample's
    // pixel is packed once, then its step x step block is written row by row.
    const auto shade_procedural_groups = [&](int first_group, int end_group) {
        constexpr int run = 64;
        float dx[run];
        float dy[run];
        float dz[run];
        celestial::sample skies[run];
        std::uint32_t packed[run];
        std::uint32_t doubled[2 * run];
        for (int g = first_group; g < end_group; ++g) {
            const int y0 = g * step;
            const float sy = 1.0f - (static_cast<float>(y0) + 0.5f) * 2.0f / static_cast<float>(height);
            const int y_end = y0 + step < height ? y0 + step : height;
            for (int first_x = 0; first_x < width; first_x += run * step) {
                const int n = std::min(run, (width - first_x + step - 1) / step);
                sky_view_directions(rays, sy, first_x, step, n, dx, dy, dz);
                celestial::sample_sky_row(dx, dy, dz, n, t, live_sky, skies);
                if (dome) {
                    for (int k = 0; k < n; ++k) packed[k] = dome_pixel(skies[k], {dx[k], dy[k], dz[k]});
                } else {
                    for (int k = 0; k < n; ++k) {
                        packed[k] = pack_pixel(skies[k].r, skies[k].g, skies[k].b);
                    }
                }
                // Each sample repeated over its step's columns, then copied to each row of the block.
                const std::uint32_t* run_pixels = packed;
                if (step == 2) {
                    for (int k = 0; k < n; ++k) {
                        doubled[2 * k] = packed[k];
                        doubled[2 * k + 1] = packed[k];
                    }
                    run_pixels = doubled;
                }
                const std::size_t bytes = static_cast<std::size_t>(std::min(width, first_x + n * step) - first_x) * 4u;
                for (int y = y0; y < y_end; ++y) {
                    std::memcpy(target->pixels + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                                  static_cast<std::size_t>(first_x)) * 4u,
                                run_pixels, bytes);
                }
            }
        }
    };
    // Texture skies shade every pixel (step 1); a cube map a row of lanes at a time, a panorama
    // from rays found in lanes.
    const cubemap_sky_view cube_view{rays, cubemap, texture_gain};
    const auto shade_texture_groups = [&](int first_group, int end_group) {
        if (mode == sky_mode::cubemap) {
            for (int y = first_group; y < end_group; ++y) {
                const float sy = 1.0f - (static_cast<float>(y) + 0.5f) * 2.0f / static_cast<float>(height);
                cubemap_sky_row(cube_view, sy, 0, width,
                                target->pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4u);
            }
            return;
        }
        constexpr int run = 64;
        float dx[run];
        float dy[run];
        float dz[run];
        for (int y = first_group; y < end_group; ++y) {
            const float sy = 1.0f - (static_cast<float>(y) + 0.5f) * 2.0f / static_cast<float>(height);
            for (int first_x = 0; first_x < width; first_x += run) {
                const int n = std::min(run, width - first_x);
                sky_view_directions(rays, sy, first_x, 1, n, dx, dy, dz);
                for (int k = 0; k < n; ++k) {
                    const celestial::equirect_uv uv = celestial::direction_to_equirect_uv({dx[k], dy[k], dz[k]});
                    const rgb_bytes c = sample_bilinear_wrap(panorama, uv.u, uv.v);
                    fill_block(first_x + k, y, y + 1, core::channel_byte(static_cast<float>(c.r) * texture_gain),
                               core::channel_byte(static_cast<float>(c.g) * texture_gain),
                               core::channel_byte(static_cast<float>(c.b) * texture_gain));
                }
            }
        }
    };
    const auto shade_groups = [&](int first_group, int end_group) {
        if (mode == sky_mode::procedural) {
            shade_procedural_groups(first_group, end_group);
        } else {
            shade_texture_groups(first_group, end_group);
        }
    };

    const int threads = row_split_threads(groups);
    if (pixels < 65536 || threads < 2) {
        shade_groups(0, groups);
    } else {
        run_row_slices(groups, threads, shade_groups);
    }
}

void render_procedural_sky_equirect(core::pixel_data* image, const scene_settings& settings, double time) {
    if (!core::has_pixels(image)) return;
    const celestial::params params = celestial_params_from_scene_settings(settings);
    const float rotation = settings.sky_rotation_degrees * pi / 180.0f;
    const float t = static_cast<float>(time);
    const core::vec3 y_axis{0.0f, 1.0f, 0.0f};
    const celestial::prepared_sky sky = celestial::prepare_sky(params);
    const axis_rotation sky_turn = axis_rotation_of(y_axis, rotation);
    constexpr int run = 64;
    float dx[run];
    float dy[run];
    float dz[run];
    celestial::sample skies[run];
    std::uint8_t* p = image->pixels;
    for (int y = 0; y < image->height; ++y) {
        const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(image->height);
        const float latitude = (0.5f - celestial::clamp01(v)) * pi;
        for (int first_x = 0; first_x < image->width; first_x += run) {
            const int n = std::min(run, image->width - first_x);
            for (int k = 0; k < n; ++k) {
                const float u = (static_cast<float>(first_x + k) + 0.5f) / static_cast<float>(image->width);
                const float longitude = (u - std::floor(u) - 0.5f) * 2.0f * pi;
                const float across = std::cos(latitude);
                const core::vec3 level = celestial::normalize_direction(
                    {std::sin(longitude) * across, std::sin(latitude), std::cos(longitude) * across});
                const core::vec3 d = rotate_by(sky_turn, level);
                dx[k] = d.x;
                dy[k] = d.y;
                dz[k] = d.z;
            }
            celestial::sample_sky_row(dx, dy, dz, n, t, sky, skies);
            for (int k = 0; k < n; ++k, p += 4) {
                p[0] = core::channel_byte(skies[k].r * 255.0f);
                p[1] = core::channel_byte(skies[k].g * 255.0f);
                p[2] = core::channel_byte(skies[k].b * 255.0f);
                p[3] = 255;
            }
        }
    }
}

}  // namespace velmar::gamedev::engine::playback
