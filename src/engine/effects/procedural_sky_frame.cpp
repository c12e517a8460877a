#include "engine/effects/procedural_sky_frame.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/channel_byte.h"
#include "engine/assets/celestial_scene_params.h"
#include "engine/effects/opaque_pixel_row.h"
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

// A sample under the cloud dome: the dome's own cloud layer where the ray meets it.
std::uint32_t dome_pixel(const procedural_sky_frame& f, float r, float g, float b, const core::vec3& dir) {
    const float daylight = f.rows.shading.daylight;
    float cr = r;
    float cg = g;
    float cb = b;
    const float bb = dot_of(f.dome_origin, dir);
    const float disc = bb * bb - f.dome_origin_term;
    if (disc >= 0.0f) {
        const float hit = std::sqrt(disc) - bb;
        const core::vec3 h = f.dome_origin + dir * hit;
        const float hl = length_of(h);
        const core::vec3 d2 = hl > 1e-5f ? core::vec3{h.x / hl, h.y / hl, h.z / hl} : dir;
        const celestial::sample k2 = celestial::sample_cloud_layer_sanitized(d2, f.time, f.dome_params);
        const float light = daylight * 0.85f + 0.15f;
        const float a = (daylight * 0.35f + 0.65f) * k2.alpha;
        cr = k2.r * light * f.exposure * a + r * (1.0f - a);
        cg = k2.g * light * f.exposure * a + g * (1.0f - a);
        cb = k2.b * light * f.exposure * a + b * (1.0f - a);
    }
    return pack_pixel(cr, cg, cb);
}

}  // namespace

procedural_sky_frame make_procedural_sky_frame(core::pixel_data* target, const renderer::camera& camera,
                                               const scene_settings& settings, double time) {
    procedural_sky_frame f;
    f.target = target;
    const int width = target->width;
    const int height = target->height;
    const celestial::params params = celestial_params_from_scene_settings(settings);
    f.step = static_cast<std::int64_t>(width) * height >= 180000 ? 2 : 1;
    celestial::params live = params;
    if (settings.sky_cloud_dome_enabled) live.cloud_coverage = 0.0f;
    f.dome = settings.sky_cloud_dome_enabled && params.cloud_coverage > 0.0f;
    const float dome_radius = std::fmax(settings.sky_cloud_dome_radius, 1.0f);
    const float parallax = settings.sky_cloud_dome_parallax > 0.0f
                               ? (settings.sky_cloud_dome_parallax < 1.0f ? settings.sky_cloud_dome_parallax : 1.0f)
                               : 0.0f;
    f.dome_origin = camera.position * parallax;
    f.dome_origin_term = dot_of(f.dome_origin, f.dome_origin) - dome_radius * dome_radius;
    f.exposure = params.exposure;
    f.time = static_cast<float>(time);
    // The samplers' per-call sanitising and disc cosines, done once for the frame.
    f.sky = celestial::prepare_sky(live);
    f.rows = celestial::sky_row_setup_of(f.sky, f.time);
    f.dome_params = celestial::sanitize_params(params);
    const sky_view_basis basis = make_sky_view_basis(camera);
    const sky_view_tangents tangents = make_sky_view_tangents(camera.fov, width, height);
    const core::vec3 y_axis{0.0f, 1.0f, 0.0f};
    f.rays = {basis.right,       basis.forward, basis.up, tangents.horizontal, tangents.vertical, width,
              axis_rotation_of(y_axis, settings.sky_rotation_degrees * pi / 180.0f)};
    return f;
}

// A run of samples at a time, the cloud noise in lanes; each sample's colours are packed once
// into its step's columns, then the run is copied to each row of the block. Rows narrower than a
// run (a tile's) go several to a run, one after another: each sample is worked out as it would be
// alone, with fewer calls a sample.
void procedural_sky_frame::shade(int first_group, int end_group, int x0, int x1) const {
    constexpr int run = 64;
    static_assert(run <= sky_view_row_most, "a run's rows share their columns");
    // Whole cache lines: the lanes' stores and loads never straddle two.
    alignas(64) float dx[run];
    alignas(64) float dy[run];
    alignas(64) float dz[run];
    alignas(64) float red[run];
    alignas(64) float green[run];
    alignas(64) float blue[run];
    std::uint32_t pixels[2 * run];
    // The cloud noise's cells from row to row: a tile's rows mostly share them, and the next tile
    // a thread paints mostly lies beside this one (the cells hold exact corner hashes, so any
    // tile may take any thread's).
    thread_local celestial::cloud_cell_cache cells;
    const int width = target->width;
    const int height = target->height;
    const auto row_sy = [&](int g) {
        return 1.0f - (static_cast<float>(g * step) + 0.5f) * 2.0f / static_cast<float>(height);
    };
    // Its n samples' pixels, step columns each, into pixels.
    const auto pack = [&](int n) {
        if (dome) {
            for (int k = 0; k < n; ++k) {
                const std::uint32_t p = dome_pixel(*this, red[k], green[k], blue[k], {dx[k], dy[k], dz[k]});
                for (int c = 0; c < step; ++c) pixels[k * step + c] = p;
            }
        } else {
            opaque_pixel_row(red, green, blue, n, step, pixels);
        }
    };
    // Group g's rows from first_x, bytes of them, from pixels + offset.
    const auto copy_rows = [&](int g, int first_x, std::size_t bytes, int offset) {
        const int y0 = g * step;
        const int y_end = y0 + step < height ? y0 + step : height;
        for (int y = y0; y < y_end; ++y) {
            std::memcpy(target->pixels + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                          static_cast<std::size_t>(first_x)) * 4u,
                        pixels + offset, bytes);
        }
    };
    const int across = (x1 - x0 + step - 1) / step;
    // Rows of up to a run go several at a time, taking turns at the same columns: each place
    // along them keeps its own cells.
    cells.row_samples = across <= run ? across : 0;
    if (across <= run) {
        const int rows_at_once = run / across;
        const std::size_t bytes = static_cast<std::size_t>(x1 - x0) * 4u;
        float sy[run];
        for (int g = first_group; g < end_group; g += rows_at_once) {
            const int rows = std::min(rows_at_once, end_group - g);
            for (int r = 0; r < rows; ++r) sy[r] = row_sy(g + r);
            // The rows share their columns' part of each ray.
            sky_view_directions_rows(rays, sy, rows, x0, step, across, dx, dy, dz);
            const int n = rows * across;
            celestial::sky_colors_row(dx, dy, dz, n, sky, this->rows, red, green, blue, &cells);
            pack(n);
            for (int r = 0; r < rows; ++r) copy_rows(g + r, x0, bytes, r * across * step);
        }
        return;
    }
    for (int g = first_group; g < end_group; ++g) {
        const float sy = row_sy(g);
        for (int first_x = x0; first_x < x1; first_x += run * step) {
            const int n = std::min(run, (x1 - first_x + step - 1) / step);
            sky_view_directions(rays, sy, first_x, step, n, dx, dy, dz);
            celestial::sky_colors_row(dx, dy, dz, n, sky, this->rows, red, green, blue, &cells);
            pack(n);
            copy_rows(g, first_x, static_cast<std::size_t>(std::min(x1, first_x + n * step) - first_x) * 4u, 0);
        }
    }
}

void procedural_sky_background::paint(const core::viewport_rect& rect) const {
    const int step = frame_.step;
    const int x1 = std::min(rect.x + rect.width, frame_.target->width);
    const int y1 = std::min(rect.y + rect.height, frame_.target->height);
    if (rect.x < 0 || rect.y < 0 || x1 <= rect.x || y1 <= rect.y) return;
    // Written once a frame: every tile's paint reads the line this flag shares with depth_ and far_,
    // and a store from each would take it from all the other cores.
    if (!painted_.load(std::memory_order_relaxed)) painted_.store(true, std::memory_order_relaxed);
    const std::size_t w = static_cast<std::size_t>(frame_.target->width);
    if (depth_ != nullptr && depth_->width == frame_.target->width &&
        depth_->values.size() == w * static_cast<std::size_t>(frame_.target->height)) {
        for (int y = rect.y; y < y1; ++y) {
            std::fill_n(depth_->values.data() + static_cast<std::size_t>(y) * w + static_cast<std::size_t>(rect.x),
                        x1 - rect.x, far_);
        }
    }
    frame_.shade(rect.y / step, (y1 + step - 1) / step, rect.x, x1);
}

}  // namespace velmar::gamedev::engine::playback
