// Full HD costs of the caustics, celestial, plasma, rings, checker scroll,
// particle flares, image glitch and textured sphere effects, serial and on 2,
// 4 and 8 workers (the hardware thread count every row split reads; 1 =
// serial; the flares stay on the calling thread whatever the count).

#include <benchmark/benchmark.h>

#include <string>
#include <utility>

#include "core/owned_pixels.h"
#include "effects_render_bench.h"

namespace {

using effects_bench::render_effect_frames;

void caustics(benchmark::State& state) { render_effect_frames(state, "effect.caustics"); }
void caustics_split(benchmark::State& state) {
    render_effect_frames(state, "effect.caustics", {{"effect_chromatic_split", 0.01f}});
}
void starfield(benchmark::State& state) { render_effect_frames(state, "effect.starfield"); }
void star_trails(benchmark::State& state) { render_effect_frames(state, "effect.star_trails"); }
void meteors_64(benchmark::State& state) { render_effect_frames(state, "effect.meteor_shower", {{"effect_count", 64}}); }
void nebula(benchmark::State& state) { render_effect_frames(state, "effect.nebula"); }
void aurora(benchmark::State& state) { render_effect_frames(state, "effect.aurora"); }
void clouds(benchmark::State& state) { render_effect_frames(state, "effect.clouds"); }
void celestial_glow(benchmark::State& state) { render_effect_frames(state, "effect.celestial_glow"); }
void plasma(benchmark::State& state) { render_effect_frames(state, "plasma"); }
void rings(benchmark::State& state) { render_effect_frames(state, "rings"); }
void checker_scroll(benchmark::State& state) { render_effect_frames(state, "checker_scroll"); }
// The inspector's largest field, 32 rows of 160: 5120 spots on the calling thread.
void flares_5120(benchmark::State& state) {
    render_effect_frames(state, "flare_particles", {{"effect_rows", 32}, {"effect_columns", 160}, {"effect_lifetime", 2.0f}});
}

// A 1024 x 576 image fitted into the frame, at full glitch strength.
void image_glitch(benchmark::State& state, const char* id) {
    namespace core = velmar::gamedev::core;
    velmar::gamedev::engine::assets::resource_manager resources;
    core::owned_pixels image(1024, 576);
    effects_bench::fill_pattern(*image, 5);
    resources.store_texture("img", std::move(*image));
    render_effect_frames(state, id, {{"effect_texture_id", std::string("img")}, {"effect_strength", 1.0f}}, &resources);
}
void glitch_vhs(benchmark::State& state) { image_glitch(state, "effect.glitch_vhs"); }
void glitch_breakup(benchmark::State& state) { image_glitch(state, "effect.glitch_breakup"); }

// The default sphere (R = 367 pixels) wrapped in a 512 x 512 texture.
void textured_sphere(benchmark::State& state) {
    namespace core = velmar::gamedev::core;
    velmar::gamedev::engine::assets::resource_manager resources;
    core::owned_pixels image(512, 512);
    effects_bench::fill_pattern(*image, 9);
    resources.store_texture("tex", std::move(*image));
    render_effect_frames(state, "textured_sphere", {{"effect_texture_id", std::string("tex")}}, &resources);
}

}  // namespace

#define WORKERS ArgName("workers")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)
BENCHMARK(caustics)->WORKERS;
BENCHMARK(caustics_split)->WORKERS;
BENCHMARK(starfield)->WORKERS;
BENCHMARK(star_trails)->WORKERS;
BENCHMARK(meteors_64)->WORKERS;
BENCHMARK(nebula)->WORKERS;
BENCHMARK(aurora)->WORKERS;
BENCHMARK(clouds)->WORKERS;
BENCHMARK(celestial_glow)->WORKERS;
BENCHMARK(plasma)->WORKERS;
BENCHMARK(rings)->WORKERS;
BENCHMARK(checker_scroll)->WORKERS;
BENCHMARK(flares_5120)->WORKERS;
BENCHMARK(glitch_vhs)->WORKERS;
BENCHMARK(glitch_breakup)->WORKERS;
BENCHMARK(textured_sphere)->WORKERS;
