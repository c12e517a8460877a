// The effects the benchmarks time, the native sky and the whole post chain, drawn small, must
// keep every byte while they are tuned for speed: three frames of each, with 1, 2 and 8 workers
// and on every vector path the processor has. The hashes were taken before the speed work; run
// with TINDREL_PRINT_PIXEL_HASHES=1 to print the table.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "core/hardware_threads.h"
#include "core/owned_pixels.h"
#include "../../../bench/effects_bench_util.h"
#include "effect_render_util.h"
#include "engine/assets/resource_manager.h"
#include "engine/effects/final_postprocess.h"
#include "engine/effects/native_sky.h"
#include "renderer/vector_path.h"

namespace velmar::gamedev::engine::playback {
namespace {

// The size and the times go into every stored hash, so changing any of them makes the whole golden
// table invalid.
constexpr int frame_width = 96;
constexpr int frame_height = 54;
constexpr double frame_times[3] = {0.5, 2.0, 9.25};

// 64-bit FNV-1a over all four channels of each pixel. The running hash is passed in and returned,
// so chaining the calls covers several frames in one value and also depends on their order. The
// multiplication wraps in unsigned arithmetic, which is well defined.
std::uint64_t fnv1a(std::uint64_t h, const core::pixel_data& image) {
    // Widened before multiplying, so the byte count is computed in size_t; a 96 by 54 frame gives
    // 20736 bytes.
    const std::size_t n = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4u;
    for (std::size_t i = 0; i < n; ++i) {
        h ^= image.pixels[i];
        h *= 1099511628211ull;
    }
    return h;
}

// The name labels the case and must match its golden entry, while the id selects the effect to
// draw. Several cases share an id and differ only in params, such as blobs_2d and blobs_2d_32.
struct effect_case {
    const char* name;
    const char* id;
    parameter_list params;
};

// The registry effects of the effect benchmarks, with their benchmark parameters.
std::vector<effect_case> benchmark_effects() {
    // The order matters, because the test pairs these cases with the golden hashes by index. A new
    // case needs its hash at the same position, ahead of cloudy_sky and post_chain. The texture
    // ids used here must be stored in the resource manager before drawing.
    return {
        {"blobs_2d", "effect.blobs_2d", {}},
        {"blobs_2d_32", "effect.blobs_2d", {{"effect_blob_count", 32}}},
        {"blobs_3d", "effect.blobs_3d", {}},
        {"blobs_3d_32", "effect.blobs_3d", {{"effect_blob_count", 32}}},
        {"blobs_3d_textured", "effect.blobs_3d",
         {{"effect_path_1_texture_id", std::string("surface")},
          {"effect_path_2_texture_id", std::string("surface")},
          {"effect_path_3_texture_id", std::string("surface")},
          {"effect_environment_texture_id", std::string("environment")}}},
        {"cube_particles", "cube_particles", {}},
        {"cube_particles_96", "cube_particles", {{"effect_count", 96}}},
        {"wired_cube_particles", "wired_cube_particles", {}},
        {"wired_cube_particles_96", "wired_cube_particles", {{"effect_count", 96}}},
        {"twirl", "twirl", {}},
        {"tunnel", "effect.tunnel", {}},
        {"caustics", "effect.caustics", {}},
        {"caustics_split", "effect.caustics", {{"effect_chromatic_split", 0.01f}}},
        {"starfield", "effect.starfield", {}},
        {"star_trails", "effect.star_trails", {}},
        {"meteor_shower_64", "effect.meteor_shower", {{"effect_count", 64}}},
        {"nebula", "effect.nebula", {}},
        {"aurora", "effect.aurora", {}},
        {"clouds", "effect.clouds", {}},
        {"celestial_glow", "effect.celestial_glow", {}},
        {"plasma", "plasma", {}},
        {"rings", "rings", {}},
        {"checker_scroll", "checker_scroll", {}},
        {"flare_particles", "flare_particles",
         {{"effect_rows", 32}, {"effect_columns", 160}, {"effect_lifetime", 2.0f}}},
        {"textured_sphere", "textured_sphere", {{"effect_texture_id", std::string("surface")}}},
    };
}

// Hashes taken before the speed work: three frames of each case, one after the other.
const std::vector<std::pair<std::string, std::uint64_t>>& golden_hashes() {
    // Built once, on first use, and handed out by reference. The effects fill indices 0 to 24,
    // cloudy_sky is 25 and post_chain is 26, the order in which the test builds its names.
    static const std::vector<std::pair<std::string, std::uint64_t>> table = {
        {"blobs_2d", 0xbf67a7b727a3d7e6ull},
        {"blobs_2d_32", 0x549d6aa5d44c4089ull},
        {"blobs_3d", 0xd3331a95d27d84c8ull},
        {"blobs_3d_32", 0x28c503fab5d1cf2cull},
        {"blobs_3d_textured", 0x2a30bf0f960e9c7cull},
        {"cube_particles", 0x7a45fac39e9ad133ull},
        {"cube_particles_96", 0x67d393fb85b92f19ull},
        {"wired_cube_particles", 0x5891c6cad0bf6e02ull},
        {"wired_cube_particles_96", 0xdd5c2c6f97067391ull},
        {"twirl", 0x08326a36bc333c36ull},
        {"tunnel", 0xb8a812708caf3a11ull},
        {"caustics", 0xa60a1b41710ca1f3ull},
        {"caustics_split", 0x6c024c6ca7835c01ull},
        {"starfield", 0xa30a3339c813d50cull},
        {"star_trails", 0x6a52c904dd3726c8ull},
        {"meteor_shower_64", 0xdcd6198dbb8090ebull},
        {"nebula", 0xb2c42790566f47daull},
        {"aurora", 0xd6e5eb15cf6b0666ull},
        {"clouds", 0xb0b189d82ccbc4eaull},
        {"celestial_glow", 0xc525570f89015cadull},
        {"plasma", 0x6bba8c98cc3525a0ull},
        {"rings", 0x84f3fe12b6bdb129ull},
        {"checker_scroll", 0x5aadf8e1c366ac65ull},
        {"flare_particles", 0x48c90699411a19e9ull},
        {"textured_sphere", 0xe8006bfad284fb8aull},
        {"cloudy_sky", 0xc3872a4f922fdfc9ull},
        {"post_chain", 0xf8c3d7192db5f115ull},
    };
    return table;
}

// The three frames of one case with `workers` threads on vector path `path`.
std::uint64_t draw_case(const std::string& name, const effect_case* effect, const assets::resource_manager& resources,
                        int workers, renderer::vector_path path) {
    // Stays in force until the reset at the end of this function, so all three frames are drawn
    // with the same worker count.
    core::set_hardware_thread_count_override(workers);
    // The caller passes only paths that the processor supports, so a refusal here is a test
    // failure and not a reason to skip.
    EXPECT_TRUE(renderer::force_vector_path(path));
    // One buffer serves all three times. The effect and sky branches do not clear it between
    // frames, so a change in how they treat old pixels can show up in the hash.
    core::owned_pixels frame(frame_width, frame_height);
    // The starting basis of 64-bit FNV-1a; each frame below continues from the hash of the one
    // before.
    std::uint64_t h = 14695981039346656037ull;
    // A null effect means the case is not a registry effect and the name decides: cloudy_sky draws
    // the sky, and any other name runs the post chain.
    if (effect != nullptr) {
        framebuffer_layer layer = test::effect_layer(effect->id);
        layer.params = effect->params;
        for (const double t : frame_times) {
            test::render_effect(effect->id, layer, *frame, t, 0, &resources);
            h = fnv1a(h, *frame);
        }
    } else if (name == "cloudy_sky") {
        // Clouds and a galactic share are switched on, so the hash covers more than a plain sky
        // gradient.
        scene_settings s;
        s.sky_enabled = true;
        s.sky_cloud_coverage = 0.6f;
        s.sky_time_of_day = 16.0f;
        s.sky_galactic_intensity = 0.3f;
        renderer::camera camera;
        camera.target = {0.2f, 0.3f, 1.0f};
        for (const double t : frame_times) {
            draw_native_sky(frame.get(), camera, s, t, nullptr, nullptr);
            h = fnv1a(h, *frame);
        }
    } else {
        // Every post stage on, over a busy picture, as the post benchmark chains them.
        final_postprocess_values v = effects_bench::every_post_stage();
        bloom_postprocess_buffers buffers;
        for (const double t : frame_times) {
            // The chain works in place, so the picture is refilled for each time. Without this the
            // second frame would process the output of the first. The bloom buffers, by contrast,
            // are kept across the three frames.
            effects_bench::fill_pattern(*frame, 7);
            v.time = static_cast<float>(t);
            apply_final_postprocess_chain(frame.get(), buffers, v);
            h = fnv1a(h, *frame);
        }
    }
    // Zero removes the override, so the worker count of this case does not leak into the next one
    // or into other tests.
    core::set_hardware_thread_count_override(0);
    return h;
}

// Makes two separate checks per case: the hash must agree across worker counts and vector paths,
// and it must equal the stored one. The first tells a threading or path difference apart from a
// change that affects every path alike.
TEST(BenchmarkEffectPixels, SameBytesAsBeforeOnEveryPathAndWorkerCount) {
    const bool print = std::getenv("TINDREL_PRINT_PIXEL_HASHES") != nullptr;
    // Remembered because draw_case forces a path on each call; it is put back at the end.
    const renderer::vector_path before = renderer::active_vector_path();
    std::vector<renderer::vector_path> paths;
    for (renderer::vector_path p : {renderer::vector_path::sse, renderer::vector_path::avx2, renderer::vector_path::avx512})
        if (renderer::vector_path_supported(p)) paths.push_back(p);

    assets::resource_manager resources;
    core::owned_pixels surface(64, 64);
    core::owned_pixels environment(128, 64);
    // The two textures get different patterns, so mixing up surface and environment would alter
    // the pixels of blobs_3d_textured.
    effects_bench::fill_pattern(*surface, 3);
    effects_bench::fill_pattern(*environment, 4);
    // The pixels are moved into the manager, so surface and environment must not be read after
    // these two calls.
    resources.store_texture("surface", std::move(*surface));
    resources.store_texture("environment", std::move(*environment));

    const std::vector<effect_case> effects = benchmark_effects();
    std::vector<std::string> names;
    for (const effect_case& e : effects) names.push_back(e.name);
    names.push_back("cloudy_sky");
    names.push_back("post_chain");

    for (std::size_t c = 0; c < names.size(); ++c) {
        // The last two names have no effect_case, and the null pointer sends draw_case to its sky
        // and post branches.
        const effect_case* effect = c < effects.size() ? &effects[c] : nullptr;
        std::uint64_t first = 0;
        const int worker_counts[3] = {1, 2, 8};
        for (int w = 0; w < 3; ++w) {
            // Each worker count on another path, so every case meets every path.
            const renderer::vector_path path = paths[(c + static_cast<std::size_t>(w)) % paths.size()];
            const std::uint64_t h = draw_case(names[c], effect, resources, worker_counts[w], path);
            // The single-worker run is the reference; its comparison with itself is trivially
            // true, and the runs with 2 and 8 workers are held against it.
            if (w == 0) first = h;
            EXPECT_EQ(h, first) << names[c] << " with " << worker_counts[w] << " workers on path "
                                << static_cast<int>(path);
        }
        // Print mode writes rows in the table's own format and skips the golden comparison, but
        // the check between worker counts above has already run.
        if (print) {
            std::printf("        {\"%s\", 0x%016llxull},\n", names[c].c_str(), static_cast<unsigned long long>(first));
            continue;
        }
        // Must come before the indexing below, since a case without a table row would read past
        // its end.
        ASSERT_LT(c, golden_hashes().size()) << "no hash for " << names[c];
        // Pairing is by index, so this catches a table whose order has drifted before a hash
        // mismatch is blamed on the pixels.
        EXPECT_EQ(golden_hashes()[c].first, names[c]);
        EXPECT_EQ(first, golden_hashes()[c].second) << names[c] << " changed its pixels";
    }
    // The forced path is global state, so later tests in the same process get back the one that
    // was active before.
    renderer::force_vector_path(before);
}

}  // namespace
}  // namespace velmar::gamedev::engine::playback
