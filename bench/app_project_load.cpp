// A runner loading a project of 200 procedural textures (256x256, five generators) and 200 recipe
// meshes (a twirled primitive each, every tenth cut by the one before it) through its frames: the whole
// load, and the longest frame on the way (the loader's steps never wait for their tasks).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "app_runner_bench.h"
#include "engine/playback/runtime_context.h"
#include "engine/project/project.h"
#include "load_bench_assets.h"
#include "engine/project/project_file.h"

namespace {

using namespace velmar::gamedev;
using namespace velmar::gamedev::engine;

using load_bench::op;
using load_bench::texture_templates;

// Builds the same project for the same counts: ids come from the loop index, so a later mesh can
// name an earlier one, and a count of 0 leaves that list empty.
project load_project(int textures, int meshes) {
    project p;
    p.name = "Load benchmark";
    for (int i = 0; i < textures; ++i) {
        texture_asset texture;
        texture.id = "tex" + std::to_string(i);
        texture.name = texture.id;
        // Textures 0 and 5 share a template but not a seed, so no two textures have equal
        // parameters.
        texture.params = {{"template_id", std::string(texture_templates[i % 5])}, {"width", 256}, {"height", 256},
                          {"seed", i}};
        p.resources.textures.push_back(texture);
    }
    const char* primitives[3] = {"cube", "sphere", "torus"};
    for (int i = 0; i < meshes; ++i) {
        object_asset asset;
        asset.id = "mesh" + std::to_string(i);
        asset.name = asset.id;
        asset.source_kind = object_source_kind::recipe;
        asset.recipe.source.primitive = primitives[i % 3];
        // Strength grows with the index: meshes 0 and 3 are both cubes, twirled by 20 and 23, so
        // no recipe repeats.
        asset.recipe.operators.push_back(op("twirl", {{"strength", 20.0f + static_cast<float>(i)}}));
        // Picks meshes 5, 15, 25 and so on, 20 of 200. The cutter's index ends in 4, so it always
        // exists and is never cut itself: mesh 5, a torus, is cut by mesh 4, a sphere.
        if (i % 10 == 5) {
            mesh_recipe_operator cut = op("boolean_subtract", {});
            cut.secondary_mesh_id = "mesh" + std::to_string(i - 1);  // the mesh before it, twirled
            asset.recipe.operators.push_back(cut);
        }
        p.resources.object_assets.push_back(asset);
    }
    scene_record scene;
    scene.id = "scene_1";
    scene.name = "Empty";
    scene.end_time = 10.0;
    p.scenes.push_back(scene);
    return p;
}

void project_load(benchmark::State& state) {
    const app_bench::quiet_console quiet;
    const int textures = static_cast<int>(state.range(0));
    const int meshes = static_cast<int>(state.range(1));
    const app_bench::fs::path file =
        app_bench::fs::temp_directory_path() / ("tindrel-app-bench-load-" + std::to_string(::getpid()) + ".qdy.txt");
    std::string error;
    if (!save_project_file(load_project(textures, meshes), file, &error)) {
        state.SkipWithError(("cannot write the project: " + error).c_str());
        return;
    }
    // Must exist before a runner is made and outlive it, since its configuration names the file
    // just saved.
    const app_bench::runner_resources resources(file, 320, 180);

    using clock = std::chrono::steady_clock;
    double longest_ms = 0.0;
    double frames = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<app_bench::ZudaDedudoApp> app = app_bench::make_runner();
        state.ResumeTiming();
        app->on_init();
        // Stops on failure too, otherwise a load that failed would keep this loop running forever.
        while (!app->runner_status().project_loaded && !app->runner_status().failed) {
            // on_init counts toward the iteration's time but not toward the longest frame or the
            // frame count.
            const clock::time_point start = clock::now();
            app->on_frame();
            longest_ms = std::max(longest_ms, std::chrono::duration<double, std::milli>(clock::now() - start).count());
            ++frames;
        }
        // Teardown of the runner stays out of the measured time.
        state.PauseTiming();
        if (!app->runner_status().project_loaded) {
            state.SkipWithError(("load failed: " + app->runner_status().error).c_str());
            break;
        }
        app.reset();
        state.ResumeTiming();
    }
    std::error_code ec;
    app_bench::fs::remove(file, ec);
    // The maximum over all iterations, while frames is divided by their number.
    state.counters["longest_frame_ms"] = longest_ms;
    state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
}

// Textures alone, meshes alone, then both. Wall time is used because work done on other threads
// would not show in the main thread's processor time.
BENCHMARK(project_load)
    ->ArgNames({"textures", "meshes"})
    ->Args({200, 0})
    ->Args({0, 200})
    ->Args({200, 200})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
