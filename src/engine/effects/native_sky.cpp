/*
 * Paints a scene's sky into a four-byte-per-pixel image, from procedural shading, a panorama or a
 * cube map, and can also write the procedural sky out as an equirectangular image. Drawing settles
 * on a source first, falling back to procedural when the chosen texture is not usable, then shades
 * rows on one thread or several depending on picture size. The view values come from one helper
 * that also feeds the texture view key, so comparing keys compares the very numbers the texture
 * loops work from. The equirectangular path needs no camera and runs entirely on the calling
 * thread.
 */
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
#include "engine/effects/procedural_sky_frame.h"
#include "engine/effects/row_slices.h"
#include "engine/effects/sky_view_basis.h"

namespace velmar::gamedev::engine::playback {

namespace {

constexpr float pi = 3.14159265f;

// Requires pixels in all the faces, since a view may look toward whichever one is absent. A single
// empty face turns the whole cube map down.
bool complete_cubemap(const native_sky_cubemap* cubemap) {
    if (cubemap == nullptr) return false;
    for (const core::pixel_data* face : cubemap->faces) {
        if (!core::has_pixels(face)) return false;
    }
    return true;
}

enum class sky_mode { procedural, panorama, cubemap };

// Rows of samples a job of the whole-frame sky takes: small jobs, so the threads that are running
// share the work when others wait for a core.
constexpr int sky_chunk_groups = 8;
// Counted in single rows, whereas the constant above counts groups of frame.step rows: with a step
// of 2, its 8 groups cover 16 rows.
constexpr int sky_chunk_rows = 16;

// The per-frame view values of the sky's pixel loops.
struct sky_view_values {
    sky_view_basis basis;
    sky_view_tangents tangents;
    // In radians, converted from the setting's degrees: 90 becomes about 1.571.
    float rotation;
    float texture_gain;
};

// fmax keeps the gain from going negative and also turns a NaN product into 0, which makes a
// texture sky black. Intensity 0.5 with exposure 2 gives a gain of 1.
sky_view_values sky_view_values_of(const renderer::camera& camera, const scene_settings& settings, int width,
                                   int height) {
    return {make_sky_view_basis(camera), make_sky_view_tangents(camera.fov, width, height),
            settings.sky_rotation_degrees * pi / 180.0f,
            std::fmax(settings.sky_intensity * settings.sky_exposure, 0.0f)};
}

}  // namespace

// Covers the view and the picture size only. Time, sky source and the identity of the texture are
// not part of it, so a caller reusing a picture has to track those separately. A value added to
// sky_view_values that affects texture skies must be added here too.
texture_sky_view_key texture_sky_view_key_of(const renderer::camera& camera, const scene_settings& settings,
                                             int width, int height) {
    const sky_view_values v = sky_view_values_of(camera, settings, width, height);
    const sky_view_basis& b = v.basis;
    return {{b.forward.x, b.forward.y, b.forward.z, b.right.x, b.right.y, b.right.z, b.up.x, b.up.y, b.up.z,
             v.tangents.vertical, v.tangents.horizontal, v.rotation, v.texture_gain},
            width,
            height};
}

// Compares bit patterns, not numbers: a NaN matches an identical NaN, so it does not force a
// mismatch for ever, while 0.0 and -0.0 count as different views.
bool same_texture_sky_view(const texture_sky_view_key& a, const texture_sky_view_key& b) {
    return std::memcmp(a.values, b.values, sizeof a.values) == 0 && a.width == b.width && a.height == b.height;
}

// Leaves the target untouched when the sky is disabled or there are no pixels to write. Both
// textures may be null.
void draw_native_sky(core::pixel_data* target, const renderer::camera& camera, const scene_settings& settings,
                     double time, const core::pixel_data* panorama, const native_sky_cubemap* cubemap) {
    if (!settings.sky_enabled || !core::has_pixels(target)) return;
    const bool procedural_source = settings.sky_source == "procedural";
    if (procedural_source) {
        // Asked only when the settings name the procedural source; a texture source that falls
        // back to procedural goes straight to the loops below. When the accelerator returns false,
        // the picture is shaded here instead.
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

    // Stays procedural for an unknown source name, a null panorama or an incomplete cube map.
    sky_mode mode = sky_mode::procedural;
    if (settings.sky_source == "equirectangular" && panorama != nullptr) {
        mode = sky_mode::panorama;
    } else if (settings.sky_source == "cubemap" && complete_cubemap(cubemap)) {
        mode = sky_mode::cubemap;
    }
    // Widened before multiplying, so that a size such as 65536 by 32768 does not overflow int.
    const std::int64_t pixels = static_cast<std::int64_t>(width) * height;
    if (mode == sky_mode::procedural) {
        const procedural_sky_frame frame = make_procedural_sky_frame(target, camera, settings, time);
        // Rounded up so a last partial group is still shaded: 1081 rows at a step of 4 make 271
        // groups, not 270.
        const int groups = (height + frame.step - 1) / frame.step;
        const int threads = row_split_threads(groups);
        // Holds frame by reference, so it must not run after this block has ended.
        const auto shade = [&frame, width](int first_group, int end_group) {
            frame.shade(first_group, end_group, 0, width);
        };
        // Pictures below 65536 pixels stay on the calling thread; 256 by 256 is exactly at the
        // limit and may be split. The texture path uses the same limit.
        if (pixels < 65536 || threads < 2) {
            shade(0, groups);
        } else {
            run_row_chunks(groups, sky_chunk_groups, threads, shade);
        }
        return;
    }

    // Per-frame values of the pixel loops.
    const float texture_gain = view.texture_gain;
    const core::vec3 y_axis{0.0f, 1.0f, 0.0f};
    // Worked out once per frame and carried in the rays, so the pixel loops do not repeat the
    // trigonometry of the turn.
    const axis_rotation sky_turn = axis_rotation_of(y_axis, rotation);
    const sky_view_rays rays{basis.right, basis.forward, basis.up, tan_h, tan_v, width, sky_turn};
    const auto put_pixel = [&](int x, int y, std::uint8_t r, std::uint8_t gr, std::uint8_t b) {
        const std::uint8_t texel[4] = {r, gr, b, 255};
        std::memcpy(target->pixels + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                      static_cast<std::size_t>(x)) * 4u,
                    texel, 4);
    };
    // Texture skies shade every pixel; a cube map a row of lanes at a time, a panorama from rays
    // found in lanes.
    const cubemap_sky_view cube_view{rays, cubemap, texture_gain};
    // May run on several threads at once over separate row ranges. It writes only to its own rows
    // and its ray arrays are locals, so no locking is needed; keep shared mutable state out of it.
    const auto shade_texture_rows = [&](int first_row, int end_row) {
        if (mode == sky_mode::cubemap) {
            for (int y = first_row; y < end_row; ++y) {
                // Height of the row's centre in the view, from near +1 at the top to near -1 at
                // the bottom. With 4 rows, the first gives 0.75 and the last -0.75.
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
        for (int y = first_row; y < end_row; ++y) {
            const float sy = 1.0f - (static_cast<float>(y) + 0.5f) * 2.0f / static_cast<float>(height);
            for (int first_x = 0; first_x < width; first_x += run) {
                // The last run takes what is left: a width of 100 is done as 64 and then 36.
                const int n = std::min(run, width - first_x);
                sky_view_directions(rays, sy, first_x, 1, n, dx, dy, dz);
                for (int k = 0; k < n; ++k) {
                    const celestial::equirect_uv uv = celestial::direction_to_equirect_uv({dx[k], dy[k], dz[k]});
                    const rgb_bytes c = sample_bilinear_wrap(panorama, uv.u, uv.v);
                    // The gain acts on the sampled byte, so 100 at a gain of 1.5 becomes 150
                    // before conversion.
                    put_pixel(first_x + k, y, core::channel_byte(static_cast<float>(c.r) * texture_gain),
                               core::channel_byte(static_cast<float>(c.g) * texture_gain),
                               core::channel_byte(static_cast<float>(c.b) * texture_gain));
                }
            }
        }
    };
    const int threads = row_split_threads(height);
    if (pixels < 65536 || threads < 2) {
        shade_texture_rows(0, height);
    } else {
        run_row_chunks(height, sky_chunk_rows, threads, shade_texture_rows);
    }
}

// Reads neither sky_enabled nor sky_source, so the caller decides whether this image is wanted.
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
    // Moves on through the whole image without being reset, which relies on tightly packed rows
    // and on visiting runs left to right and rows top to bottom.
    std::uint8_t* p = image->pixels;
    for (int y = 0; y < image->height; ++y) {
        const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(image->height);
        // The top row lies near +pi/2 and the bottom near -pi/2. An image 2 rows high samples at
        // +pi/4 and -pi/4.
        const float latitude = (0.5f - celestial::clamp01(v)) * pi;
        for (int first_x = 0; first_x < image->width; first_x += run) {
            const int n = std::min(run, image->width - first_x);
            for (int k = 0; k < n; ++k) {
                const float u = (static_cast<float>(first_x + k) + 0.5f) / static_cast<float>(image->width);
                // The middle of the image is longitude 0, which faces +z before the sky turn; u =
                // 0.75 gives pi/2, which faces +x.
                const float longitude = (u - std::floor(u) - 0.5f) * 2.0f * pi;
                const float across = std::cos(latitude);
                const core::vec3 level = celestial::normalize_direction(
                    {std::sin(longitude) * across, std::sin(latitude), std::cos(longitude) * across});
                const core::vec3 d = rotate_by(sky_turn, level);
                dx[k] = d.x;
                dy[k] = d.y;
                dz[k] = d.z;
            }
            // Only the first n entries are current. After a short run the rest still hold older
            // directions, so both this call and the loop below stop at n.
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
