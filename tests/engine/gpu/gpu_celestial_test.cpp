/*
 * Checks that the celestial effects and the procedural sky drawn on the GPU agree with their CPU
 * versions. A table row becomes a layer, or sky settings and a camera; both sides render it at the
 * same size and time, and the parity check compares them, with a predicate marking pixels where
 * rounding may pick another star cell. The cached sky is held to a looser bound, and its cache is
 * observed through the count of panoramas rendered. That cache lives in the accelerator, so tests
 * on the shared one clear it before counting. The last tests cover draws that must be refused.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "core/owned_pixels.h"
#include "engine/assets/celestial_shading.h"
#include "engine/effects/native_sky.h"
#include "engine/effects/procedural_effect_accelerator.h"
#include "engine/effects/sky_view_basis.h"
#include "engine/gpu/dx11_procedural_accelerator.h"
#include "engine/gpu/gpu_celestial_shader.h"
#include "engine/project/parameter.h"
#include "gpu_effect_parity.h"
#include "platform/gpu/dx11_fullscreen_pass.h"
#include "platform/gpu/dx11_render_texture.h"
#include "platform/gpu/gpu_test_device.h"

namespace velmar::gamedev::runtime {
namespace {

using engine::framebuffer_layer;
using engine::scene_settings;
using testing::compare_parity;
using testing::expect_parity;
using testing::parity_stats;
using testing::render_cpu_effect;
using testing::render_gpu_effect;
using param_value = std::variant<std::int32_t, float, std::string>;
using param_list = std::vector<std::pair<std::string, param_value>>;

// Fed to both sides as parameters, settings and camera values. NaN fails every ordered comparison,
// so it can pass through a clamp that stops ordinary values.
constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();
constexpr float inf_f = std::numeric_limits<float>::infinity();

// Only the listed parameters are set, so an empty list leaves the effect to its own defaults.
framebuffer_layer effect_layer(const char* id, const param_list& params) {
    framebuffer_layer layer;
    layer.source_type = engine::framebuffer_layer_source_type::procedural_effect;
    layer.effect_id = id;
    for (const auto& [key, value] : params) {
        // The visit hands over the type each entry holds, so 65535 is stored as an integer and
        // 1.0f as a float. The hostile cases depend on this to put a value of the wrong type under
        // a key.
        std::visit([&](const auto& v) { engine::set_parameter(layer.params, key, v); }, value);
    }
    return layer;
}

// True when (a, b), a layer position the star grid is sampled at, lies within a hair of one of
// the grid's 256 x 128 cell lines: there the CPU's and the GPU's last-bit rounding of the
// direction round trip may pick different cells.
bool near_star_grid_line(float a, float b) {
    // Measured in cells, not in layer units: a thousandth of a cell's width or height on either
    // side of a line.
    constexpr float eps = 1e-3f;
    const float gx = (a - std::floor(a)) * 256.0f;
    const float gy = std::clamp(b, 0.0f, 1.0f) * 128.0f;
    return std::fabs(gx - std::round(gx)) < eps || std::fabs(gy - std::round(gy)) < eps || std::fabs(gx - 256.0f) < eps;
}

// The flip predicate of the star effects: any star sample of the pixel on a cell line.
std::function<bool(int, int)> star_grid_flips(const char* id, const framebuffer_layer& layer, int width, int height,
                                              double time) {
    // The values are copied out here and captured by value, so the predicate stays valid after the
    // id and the layer are gone.
    const std::string kind = id;
    const float t = static_cast<float>(time);
    const float drift_x = engine::parameter_float(layer.params, "effect_drift_x", 0.0f);
    const float drift_y = engine::parameter_float(layer.params, "effect_drift_y", 0.0f);
    // The fallbacks for absent parameters have to agree with the ones the effects use. If they
    // drifted apart, the predicate would look at positions the effect never samples, and real
    // flips would be reported as differences.
    const float exposure = std::clamp(engine::parameter_float(layer.params, "effect_exposure", 0.18f), 0.0f, 1.0f);
    return [=](int x, int y) {
        // Samples sit at pixel centres, so column 0 of a 61 pixel wide layer is at 0.5 / 61, about
        // 0.0082.
        const float nx = (static_cast<float>(x) + 0.5f) / static_cast<float>(width);
        const float ny = (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
        if (kind == "effect.star_trails") {
            // A trail takes eight samples, each an eighth of the exposure further left: at
            // exposure 1 the last is shifted by 0.875, at 0.18 by about 0.158. One sample near a
            // line is enough to change the pixel.
            for (int i = 0; i < 8; ++i) {
                if (near_star_grid_line(nx - exposure * static_cast<float>(i) * 0.125f, ny)) return true;
            }
            return false;
        }
        // One sample, moved by the drift: 2.75 seconds at 0.1 shift it by 0.275. Meteors, nebula
        // and glow take the final return, so none of their pixels are marked.
        if (kind == "effect.starfield") return near_star_grid_line(nx + t * drift_x, ny + t * drift_y);
        return false;
    };
}

// The world direction the CPU sky shades for pixel (x, y).
core::vec3 cpu_sky_direction(const renderer::camera& camera, const scene_settings& settings, int x, int y, int width,
                             int height) {
    namespace pb = engine::playback;
    const pb::sky_view_basis basis = pb::make_sky_view_basis(camera);
    const pb::sky_view_tangents tangents = pb::make_sky_view_tangents(camera.fov, width, height);
    // Large frames are shaded once per 2 x 2 block, so the direction has to be the block's and not
    // the pixel's own. The product is formed in 64 bits so that large sizes cannot overflow int.
    const int step = static_cast<std::int64_t>(width) * height >= 180000 ? 2 : 1;
    // Integer division drops the remainder: with step 2, column 5 becomes 4. With step 1 nothing
    // changes.
    const int x0 = x / step * step;
    const int y0 = y / step * step;
    // Maps the pixel centre to -1..1, left to right. The vertical one is turned over because row 0
    // is the top: in a 144 row image it gives about 0.993, near the upper edge of the view.
    const float sx = (static_cast<float>(x0) + 0.5f) * 2.0f / static_cast<float>(width) - 1.0f;
    const float sy = 1.0f - (static_cast<float>(y0) + 0.5f) * 2.0f / static_cast<float>(height);
    const core::vec3 ray = pb::sky_normalise_or(
        basis.right * (sx * tangents.horizontal) + basis.forward + basis.up * (sy * tangents.vertical), basis.forward);
    // The sky's rotation is applied to the ray, in radians about the vertical axis; 33 degrees
    // become about 0.576.
    const float rotation = settings.sky_rotation_degrees * 3.14159265f / 180.0f;
    return pb::rotate_by(pb::axis_rotation_of({0.0f, 1.0f, 0.0f}, rotation), ray);
}

// Does for the sky what star_grid_flips does for the effects. It needs no time, as the star cell
// follows from the direction alone, and it holds copies of the camera and the settings.
std::function<bool(int, int)> sky_grid_flips(const renderer::camera& camera, const scene_settings& settings, int width,
                                             int height) {
    return [=](int x, int y) {
        const engine::celestial::equirect_uv uv =
            engine::celestial::direction_to_equirect_uv(cpu_sky_direction(camera, settings, x, y, width, height));
        return near_star_grid_line(uv.u, uv.v);
    };
}

core::owned_pixels cpu_sky(const renderer::camera& camera, const scene_settings& settings, double time, int width,
                           int height) {
    // For as long as this object lives, the calling thread has no accelerator to hand the sky to.
    // It has to stay in scope until draw_native_sky returns, or the reference picture could come
    // from the GPU and the comparison would prove nothing.
    engine::playback::scoped_thread_accelerator cpu_only({nullptr, true});
    core::owned_pixels image(width, height);
    std::memset(image->pixels, 0, static_cast<std::size_t>(width) * height * 4u);
    engine::playback::draw_native_sky(image.get(), camera, settings, time, nullptr, nullptr);
    return image;
}

// Share of pixels whose largest channel difference is at most `bound`.
double share_within(const core::pixel_data& a, const core::pixel_data& b, int bound) {
    const std::size_t n = static_cast<std::size_t>(a.width) * static_cast<std::size_t>(a.height);
    std::size_t inside = 0;
    for (std::size_t i = 0; i < n; ++i) {
        int largest = 0;
        // The bytes are promoted to int before the subtraction, so a difference cannot wrap. A
        // pixel is judged by its worst channel, alpha included.
        for (int c = 0; c < 4; ++c) largest = std::max(largest, std::abs(a.pixels[i * 4 + c] - b.pixels[i * 4 + c]));
        if (largest <= bound) ++inside;
    }
    return static_cast<double>(inside) / static_cast<double>(n);
}

// The mode decides the path: the default shades each frame directly, while "procedural_cached"
// goes through the stored panorama.
scene_settings sky_settings(const char* render_mode = "procedural_live") {
    scene_settings s;
    s.sky_enabled = true;
    s.sky_source = "procedural";
    s.sky_render_mode = render_mode;
    return s;
}

// ---------------------------------------------------------------------------------------------
// Effects

struct effect_case {
    const char* what;
    const char* id;
    // What the row changes from the defaults. Integer and float literals matter here, since the
    // variant keeps the type.
    param_list params;
};

// Defaults and the edge values of the effects' parameter tables.
const std::vector<effect_case>& effect_cases() {
    // Built on first use and kept, so the returned reference stays valid for the whole run.
    static const std::vector<effect_case> cases = {
        {"1 starfield defaults", "effect.starfield", {}},
        {"2 starfield dense, full twinkle, galaxy",
         "effect.starfield",
         {{"effect_density", 1.0f}, {"effect_twinkle", 1.0f}, {"effect_galactic", 8.0f}, {"effect_seed", 65535}}},
        {"3 starfield drifting, half alpha",
         "effect.starfield",
         {{"effect_drift_x", 0.1f}, {"effect_drift_y", -0.1f}, {"effect_alpha", 0.5f}, {"effect_intensity", 8.0f}}},
        {"4 starfield seed -3 draws seed 0", "effect.starfield", {{"effect_seed", -3}, {"effect_density", 1.0f}}},
        {"5 star trails defaults", "effect.star_trails", {}},
        {"6 star trails longest, dense", "effect.star_trails", {{"effect_exposure", 1.0f}, {"effect_density", 1.0f}}},
        {"7 star trails exposure 0", "effect.star_trails", {{"effect_exposure", 0.0f}, {"effect_density", 1.0f}}},
        {"8 meteors defaults", "effect.meteor_shower", {}},
        {"9 meteors 64, fast", "effect.meteor_shower", {{"effect_count", 64}, {"effect_speed", 4.0f}}},
        {"10 meteors count 100, backwards", "effect.meteor_shower", {{"effect_count", 100}, {"effect_speed", -4.0f}}},
        {"11 meteors count 0, seed 7", "effect.meteor_shower", {{"effect_count", 0}, {"effect_seed", 7}}},
        {"12 nebula defaults", "effect.nebula", {}},
        {"13 nebula coverage 0 still shows gas", "effect.nebula", {{"effect_coverage", 0.0f}}},
        {"14 nebula fine, detailed, varied",
         "effect.nebula",
         {{"effect_scale", 32.0f}, {"effect_detail", 8.0f}, {"effect_variance", 2.0f}, {"effect_coverage", 1.0f}}},
        {"15 nebula coarse, one octave, drifting",
         "effect.nebula",
         {{"effect_scale", 0.25f}, {"effect_detail", 1.0f}, {"effect_drift_x", -0.1f}, {"effect_speed", -4.0f}}},
        {"16 glow defaults", "effect.celestial_glow", {}},
        {"17 glow radius 0 is a dot", "effect.celestial_glow", {{"effect_radius", 0.0f}}},
        {"18 glow large, off centre",
         "effect.celestial_glow",
         {{"effect_radius", 2.0f}, {"effect_center_x", 0.0f}, {"effect_center_y", 1.0f}, {"effect_alpha", 0.3f}}},
    };
    return cases;
}

TEST(GpuCelestialEffects, MatchTheCpuEffects) {
    TINDREL_SHARED_ACCELERATOR(acc);
    // Both sizes are odd, so there is a true centre pixel. Without drift, column 30 lies at 30.5 /
    // 61 = 0.5, exactly on a star cell line, and so does row 18 of 37; those are pixels the
    // predicate marks.
    constexpr int width = 61;
    constexpr int height = 37;
    for (const effect_case& c : effect_cases()) {
        const framebuffer_layer layer = effect_layer(c.id, c.params);
        // A day into a show the twinkle's and the hue's angles are large.
        for (double time : {0.0, 2.75, 61.5, 86400.25}) {
            bool ok = false;
            const core::owned_pixels gpu = render_gpu_effect(acc, c.id, layer, width, height, time, nullptr, &ok);
            // Without a GPU picture there is nothing to compare, so the test stops here and names
            // the row.
            ASSERT_TRUE(ok) << c.what;
            const core::owned_pixels cpu = render_cpu_effect(c.id, layer, width, height, time, nullptr);
            // The predicate recomputes the sample positions, so it must be given the same layer,
            // size and time as the two renders.
            const parity_stats stats = compare_parity(*gpu, *cpu, star_grid_flips(c.id, layer, width, height, time));
            expect_parity(stats, std::string(c.what) + " at t " + std::to_string(time), true);
        }
    }
}

TEST(GpuCelestialEffects, MatchTheCpuEffectsOnALargerLayer) {
    TINDREL_SHARED_ACCELERATOR(acc);
    // At width 256 the centres fall in the middle of the star cells: x + 0.5 is never near a line
    // unless the sample is shifted. Rows still meet lines, for instance row 4, where 4.5 / 144 *
    // 128 is exactly 4.
    constexpr int width = 256;
    constexpr int height = 144;
    const effect_case cases[] = {
        {"starfield", "effect.starfield", {{"effect_density", 1.0f}, {"effect_galactic", 2.0f}}},
        {"star trails", "effect.star_trails", {{"effect_density", 1.0f}, {"effect_exposure", 0.4f}}},
        {"meteors", "effect.meteor_shower", {{"effect_count", 40}, {"effect_speed", 1.5f}}},
        {"nebula", "effect.nebula", {}},
        {"glow", "effect.celestial_glow", {{"effect_radius", 0.4f}}},
    };
    for (const effect_case& c : cases) {
        const framebuffer_layer layer = effect_layer(c.id, c.params);
        bool ok = false;
        const core::owned_pixels gpu = render_gpu_effect(acc, c.id, layer, width, height, 7.25, nullptr, &ok);
        ASSERT_TRUE(ok) << c.what;
        const core::owned_pixels cpu = render_cpu_effect(c.id, layer, width, height, 7.25, nullptr);
        expect_parity(compare_parity(*gpu, *cpu, star_grid_flips(c.id, layer, width, height, 7.25)), c.what, true);
    }
}

// Values a hand-edited or damaged project may hold, in every parameter the effects read: the
// GPU answers and stays with the CPU (both clamp the same way; nothing hangs).
TEST(GpuCelestialEffects, HostileParametersMatchTheCpu) {
    TINDREL_SHARED_ACCELERATOR(acc);
    const char* ids[] = {"effect.starfield", "effect.star_trails", "effect.meteor_shower", "effect.nebula",
                         "effect.celestial_glow"};
    // Each key is tried on each effect, whether or not that effect reads it. That makes 5 x 18 x 8
    // = 720 renders on each side, which is why the layer below is so small.
    const char* keys[] = {"effect_seed",     "effect_speed",    "effect_drift_x", "effect_drift_y",  "effect_intensity",
                          "effect_alpha",    "effect_density",  "effect_twinkle", "effect_galactic", "effect_exposure",
                          "effect_count",    "effect_coverage", "effect_scale",   "effect_detail",   "effect_variance",
                          "effect_center_x", "effect_center_y", "effect_radius"};
    // Includes values of the wrong type: a string and an integer under keys that hold floats, and
    // floats under integer keys such as the seed and the count.
    const param_value hostile[] = {nan_f, inf_f, -inf_f, 3.0e38f, -3.0e38f, -7.0f, 2147483647, std::string("text")};
    constexpr int width = 23;
    constexpr int height = 13;
    for (const char* id : ids) {
        for (const char* key : keys) {
            for (const param_value& value : hostile) {
                const framebuffer_layer layer = effect_layer(id, {{key, value}, {"effect_density", 1.0f}});
                bool ok = false;
                const core::owned_pixels gpu = render_gpu_effect(acc, id, layer, width, height, 3.5, nullptr, &ok);
                ASSERT_TRUE(ok) << id << " " << key;
                const core::owned_pixels cpu = render_cpu_effect(id, layer, width, height, 3.5, nullptr);
                expect_parity(compare_parity(*gpu, *cpu, star_grid_flips(id, layer, width, height, 3.5)),
                              std::string(id) + " " + key, true);
            }
        }
    }
}

// Times far outside a demo's length: the GPU's sine of a huge angle is not the C library's, so
// only a finished, bounded picture is asked for.
TEST(GpuCelestialEffects, HostileTimesFinish) {
    TINDREL_SHARED_ACCELERATOR(acc);
    for (const char* id :
         {"effect.starfield", "effect.star_trails", "effect.meteor_shower", "effect.nebula", "effect.celestial_glow"}) {
        // 64 is the largest number of meteors drawn, as the clamping test below shows, so that
        // effect does its fullest work here.
        const framebuffer_layer layer = effect_layer(id, {{"effect_count", 64}});
        for (double time : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1.0e300, -1.0e9}) {
            bool ok = false;
            (void)render_gpu_effect(acc, id, layer, 9, 7, time, nullptr, &ok);
            EXPECT_TRUE(ok) << id << " at " << time;
        }
    }
}

TEST(GpuCelestialEffects, ClampedCountsAndRadius) {
    TINDREL_SHARED_ACCELERATOR(acc);
    bool ok = false;
    // 100 meteors are drawn as 64, 0 as 1.
    const auto meteors = [&](std::int32_t count) {
        return render_gpu_effect(acc, "effect.meteor_shower",
                                 effect_layer("effect.meteor_shower", {{"effect_count", count}}), 48, 32, 5.0, nullptr,
                                 &ok);
    };
    const core::owned_pixels m100 = meteors(100);
    const core::owned_pixels m64 = meteors(64);
    const core::owned_pixels m0 = meteors(0);
    const core::owned_pixels m1 = meteors(1);
    // Exact bytes rather than parity: both pictures come from the same GPU pass, and equal clamped
    // counts give it equal input.
    EXPECT_EQ(0, std::memcmp(m100->pixels, m64->pixels, 48 * 32 * 4));
    EXPECT_EQ(0, std::memcmp(m0->pixels, m1->pixels, 48 * 32 * 4));
    // A glow of radius 0 is a dot of radius 0.01: full at the centre pixel of an odd layer.
    const core::owned_pixels dot =
        render_gpu_effect(acc, "effect.celestial_glow",
                          effect_layer("effect.celestial_glow", {{"effect_radius", 0.0f}}), 9, 9, 0.0, nullptr, &ok);
    ASSERT_TRUE(ok);
    // Pixel (4, 4) of 9 x 9 starts at byte (4 * 9 + 4) * 4 = 160. Its centre is at 4.5 / 9 = 0.5,
    // right on the default middle of the glow.
    const std::uint8_t* centre = dot->pixels + (4 * 9 + 4) * 4;
    EXPECT_EQ(255, centre[0]);
    EXPECT_EQ(183, centre[1]);
    EXPECT_EQ(89, centre[2]);
    EXPECT_EQ(255, centre[3]);
    // The alpha of the top left pixel. That corner lies far outside a radius of 0.01, so the dot
    // must leave it fully transparent.
    EXPECT_EQ(0, dot->pixels[3]);
}

// The effect pre-render calls render_effect from pool threads: eight at once get the bytes of
// the same calls made one after another.
TEST(GpuCelestialEffects, EightThreadsAtOnceGetTheSerialBytes) {
    TINDREL_SHARED_ACCELERATOR(acc);
    // Three effects appear twice, with different seeds and times, so threads also compete with
    // other constants for the same shader. A mix-up between two calls would show in the bytes.
    const char* ids[] = {"effect.starfield",      "effect.star_trails", "effect.meteor_shower", "effect.nebula",
                         "effect.celestial_glow", "effect.starfield",   "effect.nebula",        "effect.meteor_shower"};
    std::vector<core::owned_pixels> serial;
    for (int i = 0; i < 8; ++i) {
        bool ok = false;
        serial.push_back(
            render_gpu_effect(acc, ids[i], effect_layer(ids[i], {{"effect_seed", i}}), 40, 24, i * 1.5, nullptr, &ok));
        ASSERT_TRUE(ok);
    }
    // All eight slots exist before the first thread starts, so each thread assigns only its own
    // and the vector never reallocates under them.
    std::vector<core::owned_pixels> parallel(8);
    bool answers[8] = {};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        // i is captured by value because the loop changes it while the thread runs; the rest is
        // captured by reference and outlives the joins.
        threads.emplace_back([&, i] {
            parallel[i] = render_gpu_effect(acc, ids[i], effect_layer(ids[i], {{"effect_seed", i}}), 40, 24, i * 1.5,
                                            nullptr, &answers[i]);
        });
    }
    // The results may be read only after this, since nothing else orders the threads' writes
    // before the checks.
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(answers[i]);
        EXPECT_EQ(0, std::memcmp(serial[i]->pixels, parallel[i]->pixels, 40 * 24 * 4)) << ids[i];
    }
}

// ---------------------------------------------------------------------------------------------
// Sky

struct sky_case {
    const char* what;
    // Changes default settings and a default camera in place; whatever it leaves alone stays at
    // its default.
    std::function<void(scene_settings&, renderer::camera&)> set;
};

const std::vector<sky_case>& sky_cases() {
    static const std::vector<sky_case> cases = {
        {"1 clear noon", [](scene_settings&, renderer::camera&) {}},
        {"2 night, dense stars and galaxy, looking up",
         [](scene_settings& s, renderer::camera& c) {
             // The camera is aimed well above the horizon so that stars and galaxy fill much of
             // the view.
             s.sky_time_of_day = 23.0f;
             s.sky_star_density = 1.0f;
             s.sky_galactic_intensity = 8.0f;
             c.target = {0.3f, 0.9f, 1.0f};
         }},
        {"3 dusk clouds, turned sky and camera",
         [](scene_settings& s, renderer::camera& c) {
             // Turns the sky and the camera at once, so a wrong order of rotations on the GPU
             // would show.
             s.sky_time_of_day = 18.0f;
             s.sky_cloud_coverage = 0.6f;
             s.sky_cloud_detail = 8.0f;
             s.sky_cloud_variance = 2.0f;
             s.sky_rotation_degrees = 33.0f;
             c.yaw = 0.4f;
             c.pitch = 0.3f;
             c.roll = 0.2f;
         }},
        {"4 cloud dome seen from off centre",
         [](scene_settings& s, renderer::camera& c) {
             // The view goes from (3, 2, -4) to (3, 3, -3), up at 45 degrees. The camera stands
             // away from the origin because its position matters to the sky only under the dome.
             s.sky_cloud_coverage = 0.7f;
             s.sky_cloud_dome_enabled = true;
             s.sky_cloud_dome_radius = 20.0f;
             s.sky_cloud_dome_parallax = 0.5f;
             c.position = {3.0f, 2.0f, -4.0f};
             c.target = {3.0f, 3.0f, -3.0f};
         }},
        {"5 style 9 as 0, seed -5 as 0, fov 0 as 1 degree",
         [](scene_settings& s, renderer::camera& c) {
             // The comparison shows that both sides treat these out-of-range values alike; the
             // row's title says what they are taken as.
             s.sky_style_mode = 9;
             s.sky_seed = -5;
             s.sky_time_of_day = 7.0f;
             c.fov = 0.0f;
         }},
        {"6 stylized at dawn, hazy, bright",
         [](scene_settings& s, renderer::camera& c) {
             s.sky_style_mode = 5;
             s.sky_time_of_day = 6.0f;
             s.sky_haze = 1.0f;
             s.sky_exposure = 3.0f;
             s.sky_intensity = 3.0f;
             c.target = {0.0f, 0.7f, 0.7f};
         }},
        {"7 deep space at midnight, wide view",
         [](scene_settings& s, renderer::camera& c) {
             // A field of view of 179 degrees makes the tangents very large, which stretches the
             // rays near the edges and puts the precision of the direction maths to the test.
             s.sky_style_mode = 4;
             s.sky_time_of_day = 24.0f;
             s.sky_star_density = 1.0f;
             s.sky_seed = 1234567891;
             c.fov = 179.0f;
         }},
        {"8 hostile settings and camera",
         [](scene_settings& s, renderer::camera& c) {
             // Many bad values at once, with the dome switched on so that its radius, its parallax
             // and the camera's position take part too.
             s.sky_time_of_day = nan_f;
             s.sky_exposure = inf_f;
             s.sky_haze = -inf_f;
             s.sky_star_density = nan_f;
             s.sky_cloud_coverage = nan_f;
             s.sky_cloud_scale = -1.0e30f;
             s.sky_cloud_detail = nan_f;
             s.sky_rotation_degrees = nan_f;
             s.sky_cloud_dome_enabled = true;
             s.sky_cloud_dome_radius = nan_f;
             s.sky_cloud_dome_parallax = inf_f;
             c.position = {nan_f, 0.0f, 0.0f};
             c.fov = nan_f;
             c.yaw = inf_f;
         }},
    };
    return cases;
}

TEST(GpuProceduralSky, LiveMatchesTheCpuSky) {
    TINDREL_SHARED_ACCELERATOR(acc);
    // Both sizes lie below the 180000 pixel limit, 256 x 144 being 36864, so each pixel is shaded
    // on its own here. The block path has its own test below.
    const int sizes[][2] = {{61, 37}, {256, 144}};
    for (const auto& size : sizes) {
        const int width = size[0];
        const int height = size[1];
        for (const sky_case& c : sky_cases()) {
            // Fresh settings and a fresh camera for each row, so nothing a row sets carries over
            // into the next.
            scene_settings settings = sky_settings();
            renderer::camera camera;
            c.set(settings, camera);
            for (double time : {0.0, 4.5}) {
                core::owned_pixels gpu(width, height);
                ASSERT_TRUE(acc.draw_procedural_sky(gpu.get(), camera, settings, time)) << c.what;
                const core::owned_pixels cpu = cpu_sky(camera, settings, time, width, height);
                expect_parity(compare_parity(*gpu, *cpu, sky_grid_flips(camera, settings, width, height)),
                              std::string(c.what) + " " + std::to_string(width), true);
            }
        }
    }
}

// The CPU shades frames of 180000 pixels or more once per 2 x 2 block; the live sky does the same.
// Drawn through the pass itself at a small size with the block step set, against the same
// pass at step 1 sampled at the block origins.
TEST(GpuProceduralSky, LargeFramesShadeOncePerBlock) {
    // Declared before the pass and the texture, so it is destroyed after them.
    dx11_device device;
    TINDREL_CREATE_GPU_DEVICE(device);
    dx11_fullscreen_pass pass;
    std::string error;
    ASSERT_TRUE(pass.create(device, gpu_celestial_pixel_source(), gpu_celestial_constants_size, true, &error, true))
        << error;
    // Odd on purpose: the last column and the last row belong to blocks cut off by the edge.
    constexpr int width = 17;
    constexpr int height = 11;
    dx11_render_texture texture;
    ASSERT_TRUE(texture.create(device, width, height, true));
    scene_settings settings = sky_settings();
    settings.sky_time_of_day = 18.0f;
    settings.sky_cloud_coverage = 0.5f;
    renderer::camera camera;
    // Draws and reads back at once, so the one texture can serve both steps. The checks inside are
    // EXPECTs because ASSERT cannot be used in a function that returns a value.
    const auto draw = [&](float step) {
        celestial_constants constants;
        fill_celestial_sky_constants(constants, camera, settings, 1.0, width, height, celestial_sky_live);
        // Replaces the step the packing chose. 17 x 11 is only 187 pixels, so it would have been 1
        // in both draws.
        constants.rows[11][2] = step;
        core::owned_pixels image(width, height);
        EXPECT_TRUE(pass.draw(texture.framebuffer, width, height, {0, 0, 0, 0}, &constants, sizeof constants));
        EXPECT_TRUE(texture.read_back(*image));
        return image;
    };
    const core::owned_pixels single = draw(1.0f);
    const core::owned_pixels blocks = draw(2.0f);
    int differing_blocks = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* b = blocks->pixels + (y * width + x) * 4;
            // The first pixel of the block: (5, 3) maps to (4, 2), which is pixel 2 * 17 + 4 = 38
            // of the step 1 picture.
            const std::uint8_t* s = single->pixels + ((y / 2 * 2) * width + x / 2 * 2) * 4;
            ASSERT_EQ(0, std::memcmp(b, s, 4)) << x << "," << y;
            const std::uint8_t* own = single->pixels + (y * width + x) * 4;
            // Counts pixels that differ from their own step 1 colour. If there were none, the sky
            // would be too smooth for this test to tell the two steps apart.
            if (std::memcmp(b, own, 4) != 0) ++differing_blocks;
        }
    }
    EXPECT_GT(differing_blocks, 0) << "the fixture shows no block";
    // The packing picks the step from the frame size as the CPU does.
    celestial_constants constants;
    // 600 x 299 is 179400 pixels, just under the limit; one more row makes exactly 180000, which
    // already counts as large.
    fill_celestial_sky_constants(constants, camera, settings, 0.0, 600, 299, celestial_sky_live);
    EXPECT_EQ(1.0f, constants.rows[11][2]);
    fill_celestial_sky_constants(constants, camera, settings, 0.0, 600, 300, celestial_sky_live);
    EXPECT_EQ(2.0f, constants.rows[11][2]);
}

TEST(GpuProceduralSky, CachedViewStaysCloseToTheCpuSky) {
    TINDREL_SHARED_ACCELERATOR(acc);
    const int sizes[][2] = {{61, 37}, {256, 144}};
    for (const sky_case& c : sky_cases()) {
        scene_settings settings = sky_settings("procedural_cached");
        renderer::camera camera;
        c.set(settings, camera);
        for (const auto& size : sizes) {
            core::owned_pixels gpu(size[0], size[1]);
            ASSERT_TRUE(acc.draw_procedural_sky(gpu.get(), camera, settings, 2.0)) << c.what;
            const core::owned_pixels cpu = cpu_sky(camera, settings, 2.0, size[0], size[1]);
            // Sampling a stored panorama cannot give the CPU's exact bytes, so the bound is a
            // share: in 61 x 37 = 2257 pixels, at most 22 may differ by more than 6 in a channel.
            EXPECT_GE(share_within(*gpu, *cpu, 6), 0.99) << c.what << " at " << size[0];
        }
    }
}

// The panorama is drawn by a build of the celestial shader with its kind fixed: the same bytes
// as the general pass.
TEST(GpuProceduralSky, ThePanoramaBuildDrawsWhatTheGeneralPassDraws) {
    dx11_device device;
    TINDREL_CREATE_GPU_DEVICE(device);
    // Both passes are created with the same constants size, since they are fed the same block.
    // Only the source differs.
    dx11_fullscreen_pass general;
    dx11_fullscreen_pass panorama;
    std::string error;
    ASSERT_TRUE(general.create(device, gpu_celestial_pixel_source(), gpu_celestial_constants_size, true, &error, true))
        << error;
    ASSERT_TRUE(panorama.create(device, gpu_celestial_panorama_pixel_source(), gpu_celestial_constants_size, true,
                                &error, true))
        << error;
    constexpr int width = 64;
    constexpr int height = 32;
    dx11_render_texture texture;
    ASSERT_TRUE(texture.create(device, width, height, true));
    scene_settings settings = sky_settings("procedural_cached");
    settings.sky_time_of_day = 20.0f;
    settings.sky_star_density = 1.0f;
    settings.sky_galactic_intensity = 3.0f;
    settings.sky_cloud_coverage = 0.5f;
    settings.sky_cloud_dome_enabled = true;
    // The camera is moved off the origin while the dome is on, so the comparison covers the part
    // of the panorama that depends on position.
    renderer::camera camera;
    camera.position = {1.0f, 2.0f, 3.0f};
    celestial_constants constants;
    // The general pass learns from these constants that it is to draw the panorama. The other has
    // that kind built in, so the two agree only while this asks for the same one.
    fill_celestial_sky_constants(constants, camera, settings, 3.0, width, height, celestial_sky_panorama);
    // The passes take turns on one texture, and each picture is read back before the next draw
    // overwrites it.
    const auto draw = [&](dx11_fullscreen_pass& pass) {
        core::owned_pixels image(width, height);
        EXPECT_TRUE(pass.draw(texture.framebuffer, width, height, {0, 0, 0, 0}, &constants, sizeof constants));
        EXPECT_TRUE(texture.read_back(*image));
        return image;
    };
    const core::owned_pixels a = draw(general);
    const core::owned_pixels b = draw(panorama);
    EXPECT_EQ(0, std::memcmp(a->pixels, b->pixels, width * height * 4));
}

// ---------------------------------------------------------------------------------------------
// Sky cache

// Draws the cached sky at a tiny size and answers how many panoramas that rendered.
std::uint64_t cached_draw(dx11_procedural_accelerator& acc, const scene_settings& settings,
                          const renderer::camera& camera, double time) {
    const std::uint64_t before = acc.sky_panorama_renders();
    core::owned_pixels image(8, 6);
    EXPECT_TRUE(acc.draw_procedural_sky(image.get(), camera, settings, time));
    return acc.sky_panorama_renders() - before;
}

// Draws once in live mode, which drops the stored panorama. The next cached draw then renders
// whatever settings or time an earlier test left behind in the shared accelerator.
void reset_cache(dx11_procedural_accelerator& acc) {
    core::owned_pixels image(4, 4);
    EXPECT_TRUE(acc.draw_procedural_sky(image.get(), renderer::camera{}, sky_settings(), 0.0));
}

TEST(GpuSkyCache, LiveModeNeverMakesThePanoramaAndInvalidatesIt) {
    // A device and an accelerator of its own: on the shared one another test may already have
    // allocated the panorama, and the first checks need that it has not been.
    dx11_device device;
    TINDREL_CREATE_GPU_DEVICE(device);
    dx11_procedural_accelerator acc(device);
    const renderer::camera camera;
    core::owned_pixels image(8, 6);
    // The last step goes backwards, which would make the cached mode render again; the live mode
    // must not touch the panorama even then.
    for (double time : {0.0, 1.0, 0.5}) {
        ASSERT_TRUE(acc.draw_procedural_sky(image.get(), camera, sky_settings(), time));
    }
    EXPECT_FALSE(acc.sky_panorama_allocated());
    EXPECT_EQ(0u, acc.sky_panorama_renders());
    const scene_settings cached = sky_settings("procedural_cached");
    EXPECT_EQ(1u, cached_draw(acc, cached, camera, 1.0));
    EXPECT_TRUE(acc.sky_panorama_allocated());
    // Time runs on and nothing else changes, so the stored panorama serves. This gives the live
    // draw below something to invalidate.
    EXPECT_EQ(0u, cached_draw(acc, cached, camera, 2.0));
    // A live draw in between: the next cached draw renders again.
    ASSERT_TRUE(acc.draw_procedural_sky(image.get(), camera, sky_settings(), 3.0));
    EXPECT_EQ(1u, cached_draw(acc, cached, camera, 4.0));
}

TEST(GpuSkyCache, ForwardTimeKeepsSmallChangesTheSameTimeShowsThemAtOnce) {
    TINDREL_SHARED_ACCELERATOR(acc);
    reset_cache(acc);
    const renderer::camera camera;
    scene_settings s = sky_settings("procedural_cached");
    s.sky_time_of_day = 12.0f;
    // The rendered state is now 12.0 hours, and later drift is measured from it.
    EXPECT_EQ(1u, cached_draw(acc, s, camera, 10.0));
    s.sky_time_of_day = 13.5f;  // 1.5 hours: under the 2-hour threshold
    // Kept, and the reference stays at 12.0. Had it moved on to 13.5, the next change would be
    // only 1 hour and would not render, so the pair shows that slow drift adds up until it passes
    // the threshold.
    EXPECT_EQ(0u, cached_draw(acc, s, camera, 10.5));
    s.sky_time_of_day = 14.5f;  // 2.5 hours from the rendered 12.0
    EXPECT_EQ(1u, cached_draw(acc, s, camera, 11.0));
    // Paused: any change at all renders again at once.
    s.sky_time_of_day = 14.75f;
    // Same time as the draw before, so this counts as paused, and 0.25 hours is enough where
    // playing would have allowed 2.
    EXPECT_EQ(1u, cached_draw(acc, s, camera, 11.0));
    EXPECT_EQ(0u, cached_draw(acc, s, camera, 11.0));
    // Rotation is no drift while playing, but a paused change.
    s.sky_rotation_degrees = 90.0f;
    // Nothing is rendered, yet the time of this draw is remembered: the next one, also at 11.5, is
    // taken as paused although the panorama dates from 11.0.
    EXPECT_EQ(0u, cached_draw(acc, s, camera, 11.5));
    s.sky_rotation_degrees = 91.0f;
    EXPECT_EQ(1u, cached_draw(acc, s, camera, 11.5));
    // Back in time by more than a millisecond renders again; within it does not.
    EXPECT_EQ(0u, cached_draw(acc, s, camera, 11.4995));
    // The draw at 11.4995 was half a millisecond back and kept the panorama. This one jumps back
    // by more than 6 seconds with unchanged settings, so only the time can be the cause.
    EXPECT_EQ(1u, cached_draw(acc, s, camera, 5.0));
}

struct drift_case {
    const char* what;
    // In the units of the setting itself, for example hours for the time of day.
    float threshold;
    // Moves the one setting by the given amount. The parallax row subtracts, which shows that a
    // fall past the threshold counts as much as a rise.
    std::function<void(scene_settings&, float)> add;
};

TEST(GpuSkyCache, EachSettingRendersAgainOnlyPastItsThreshold) {
    TINDREL_SHARED_ACCELERATOR(acc);
    const drift_case cases[] = {
        {"exposure", 0.15f, [](scene_settings& s, float d) { s.sky_exposure += d; }},
        {"intensity", 0.15f, [](scene_settings& s, float d) { s.sky_intensity += d; }},
        {"time of day", 2.0f, [](scene_settings& s, float d) { s.sky_time_of_day += d; }},
        {"haze", 0.15f, [](scene_settings& s, float d) { s.sky_haze += d; }},
        {"star density", 0.2f, [](scene_settings& s, float d) { s.sky_star_density += d; }},
        {"galactic intensity", 0.4f, [](scene_settings& s, float d) { s.sky_galactic_intensity += d; }},
        {"cloud coverage", 0.15f, [](scene_settings& s, float d) { s.sky_cloud_coverage += d; }},
        {"cloud scale", 1.0f, [](scene_settings& s, float d) { s.sky_cloud_scale += d; }},
        {"cloud detail", 1.0f, [](scene_settings& s, float d) { s.sky_cloud_detail += d; }},
        {"cloud variance", 0.3f, [](scene_settings& s, float d) { s.sky_cloud_variance += d; }},
        {"dome radius", 4.0f, [](scene_settings& s, float d) { s.sky_cloud_dome_radius += d; }},
        {"dome parallax", 0.2f, [](scene_settings& s, float d) { s.sky_cloud_dome_parallax -= d; }},
    };
    // One chain while the time runs forward: each setting moves just short of its threshold
    // (kept), then just past it (rendered, and the new reference for the next one).
    const renderer::camera camera;
    reset_cache(acc);
    scene_settings s = sky_settings("procedural_cached");
    // Starting values well inside 0..1 leave room for the steps: haze ends at 0.665 and star
    // density at 0.72.
    s.sky_haze = 0.5f;
    s.sky_star_density = 0.5f;
    s.sky_galactic_intensity = 1.0f;
    double time = 1.0;
    ASSERT_EQ(1u, cached_draw(acc, s, camera, time));
    for (const drift_case& c : cases) {
        // A copy, so the small change is undone before the large one. For the time of day that is
        // 1.8 hours away from the reference, kept, then 2.2 hours away, rendered. Staying 10
        // percent clear of the threshold keeps float rounding out of the result.
        scene_settings near = s;
        c.add(near, c.threshold * 0.9f);
        // The time has to move with each draw: at an unchanged time the paused rule would render
        // for the smallest change.
        EXPECT_EQ(0u, cached_draw(acc, near, camera, time += 0.5)) << c.what << " below its threshold";
        c.add(s, c.threshold * 1.1f);
        // The dome rows render here although the dome is still off, so its radius and parallax
        // count regardless of the flag.
        EXPECT_EQ(1u, cached_draw(acc, s, camera, time += 0.5)) << c.what << " past its threshold";
    }
    // Style, seed and the dome flag re-render on any change.
    const std::function<void(scene_settings&)> flips[] = {
        [](scene_settings& s) { s.sky_style_mode = 1; },
        [](scene_settings& s) { s.sky_seed = 1; },
        [](scene_settings& s) { s.sky_cloud_dome_enabled = true; },
    };
    // The flips pile up in s, so each draw differs from the one before by a single setting.
    for (const auto& flip : flips) {
        flip(s);
        EXPECT_EQ(1u, cached_draw(acc, s, camera, time += 0.5));
    }
}

TEST(GpuSkyCache, ACameraMoveRendersAgainOnlyUnderTheDome) {
    TINDREL_SHARED_ACCELERATOR(acc);
    reset_cache(acc);
    scene_settings s = sky_settings("procedural_cached");
    renderer::camera camera;
    EXPECT_EQ(1u, cached_draw(acc, s, camera, 1.0));
    // Ten times the distance that matters under the dome, and still no reason to render while the
    // dome is off.
    camera.position.x += 0.01f;
    EXPECT_EQ(0u, cached_draw(acc, s, camera, 1.5)) << "no dome";
    s.sky_cloud_dome_enabled = true;
    // The flag alone causes this one, and it makes the camera's present position the reference for
    // the moves below.
    EXPECT_EQ(1u, cached_draw(acc, s, camera, 2.0));
    camera.position.x += 0.0005f;
    EXPECT_EQ(0u, cached_draw(acc, s, camera, 2.5)) << "within 0.001";
    camera.position.x += 0.01f;
    // Both moves together, 0.0105 from the rendered position, are past the limit.
    EXPECT_EQ(1u, cached_draw(acc, s, camera, 3.0));
}

// An accelerator on a second device (a video export's) keeps its own panorama: drawing on both
// from two threads at once renders once on each and gives the same bytes.
TEST(GpuSkyCache, ASecondDeviceKeepsItsOwnPanorama) {
    TINDREL_SHARED_ACCELERATOR(first);
    dx11_device device;
    TINDREL_CREATE_GPU_DEVICE(device);
    dx11_procedural_accelerator second(device);
    // Only the shared accelerator needs this. The second one is new and has no panorama yet, so
    // both start from the same state.
    reset_cache(first);
    scene_settings s = sky_settings("procedural_cached");
    s.sky_time_of_day = 21.0f;
    s.sky_star_density = 1.0f;
    const renderer::camera camera;
    std::uint64_t renders[2] = {};
    core::owned_pixels images[2] = {core::owned_pixels(32, 18), core::owned_pixels(32, 18)};
    bool answers[2] = {};
    dx11_procedural_accelerator* accelerators[2] = {&first, &second};
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i) {
        // Each thread keeps to one accelerator and one slot, so its counter difference can contain
        // no render of the other's. The settings and the camera are only read.
        threads.emplace_back([&, i] {
            const std::uint64_t before = accelerators[i]->sky_panorama_renders();
            answers[i] = accelerators[i]->draw_procedural_sky(images[i].get(), camera, s, 4.0);
            renders[i] = accelerators[i]->sky_panorama_renders() - before;
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_TRUE(answers[0]);
    EXPECT_TRUE(answers[1]);
    EXPECT_EQ(1u, renders[0]);
    EXPECT_EQ(1u, renders[1]);
    // Identical bytes are a fair demand because both run the same shaders with the same input and
    // differ only in the device object.
    EXPECT_EQ(0, std::memcmp(images[0]->pixels, images[1]->pixels, 32 * 18 * 4));
    // The second panorama still serves half a second later, so the first accelerator's work did
    // not disturb it.
    EXPECT_EQ(0u, cached_draw(second, s, camera, 4.5));
}

// ---------------------------------------------------------------------------------------------
// Refusals

TEST(GpuCelestialRefusals, ATargetWithoutPixelsIsLeftAlone) {
    TINDREL_SHARED_ACCELERATOR(acc);
    // A size without memory: the width and height look valid, so the refusal has to come from the
    // missing pixels.
    core::pixel_data no_pixels{nullptr, 16, 9};
    framebuffer_layer layer = effect_layer("effect.starfield", {});
    engine::playback::procedural_effect_context context;
    context.target = &no_pixels;
    context.layer = &layer;
    EXPECT_FALSE(acc.render_effect("effect.starfield", context));
    EXPECT_FALSE(acc.draw_procedural_sky(&no_pixels, renderer::camera{}, sky_settings(), 0.0));
    // The cached mode is checked separately because it takes another route to the target, by way
    // of the panorama.
    EXPECT_FALSE(acc.draw_procedural_sky(&no_pixels, renderer::camera{}, sky_settings("procedural_cached"), 0.0));
    EXPECT_FALSE(acc.draw_procedural_sky(nullptr, renderer::camera{}, sky_settings(), 0.0));
    // Effect ids outside the celestial five are not drawn by the celestial pass.
    core::owned_pixels image(4, 4);
    std::memset(image->pixels, 7, 4 * 4 * 4);
    context.target = image.get();
    // The target is usable now, so the id is what gets refused. The last two ids lack the prefix
    // or differ in case.
    for (const char* id : {"effect.aurora", "effect.clouds", "starfield", "Effect.Starfield"}) {
        EXPECT_FALSE(acc.render_effect(id, context)) << id;
    }
    // The fill of 7 must have survived all four refusals, so a draw may not clear the target
    // before it looks up the id.
    for (int i = 0; i < 4 * 4 * 4; ++i) ASSERT_EQ(7, image->pixels[i]);
}

TEST(GpuCelestialRefusals, ABrokenShaderIsLoggedAndEveryDrawRefused) {
    dx11_device device;
    TINDREL_CREATE_GPU_DEVICE(device);
    accelerator_shader_sources sources;
    sources.celestial = "#version 450 core\nthis is not a shader\n";
    ::testing::internal::CaptureStderr();
    // The capture runs from before the constructor until after the three draws, so the log holds
    // whatever any of the attempts wrote.
    dx11_procedural_accelerator acc(device, sources);
    core::owned_pixels image(6, 4);
    std::memset(image->pixels, 9, 6 * 4 * 4);
    framebuffer_layer layer = effect_layer("effect.nebula", {});
    engine::playback::procedural_effect_context context;
    context.target = image.get();
    context.layer = &layer;
    EXPECT_FALSE(acc.render_effect("effect.nebula", context));
    EXPECT_FALSE(acc.draw_procedural_sky(image.get(), renderer::camera{}, sky_settings(), 0.0));
    EXPECT_FALSE(acc.draw_procedural_sky(image.get(), renderer::camera{}, sky_settings("procedural_cached"), 0.0));
    const std::string log = ::testing::internal::GetCapturedStderr();
    // The refused draws must leave the caller's picture as it was, in both sky modes as well as
    // for the effect.
    for (int i = 0; i < 6 * 4 * 4; ++i) ASSERT_EQ(9, image->pixels[i]);
    // The cached draw must give up before it allocates a panorama that no shader could fill.
    EXPECT_FALSE(acc.sky_panorama_allocated());
    // Tried again on each use, reported once.
    const std::string line = "[dx11] celestial shader initialization failed: ";
    // Finds the first report, then searches again from one character further on; a second hit
    // would mean that a later attempt had logged the failure again.
    const std::size_t first = log.find(line);
    ASSERT_NE(std::string::npos, first) << log;
    EXPECT_EQ(std::string::npos, log.find(line, first + 1)) << log;
}

}  // namespace
}  // namespace velmar::gamedev::runtime
