// A full runtime rebuild from scratch per run: 50 procedural textures of
// 512x512, 50 recipe meshes (a twisted primitive each, every fifth with a
// boolean), and both together.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "engine/playback/runtime_context.h"
#include "engine/playback/runtime_host.h"
#include "engine/project/project.h"
#include "load_bench_assets.h"

namespace {

using namespace velmar::gamedev;
using namespace velmar::gamedev::engine;

using load_bench::op;
using load_bench::texture_templates;

// Everything is generated from the loop index, so a given pair of counts yields the same project
// on each call, and an id such as tex7 or mesh7 is unique within its list.
project bench_project(int textures, int meshes) {
    project p;
    for (int i = 0; i < textures; ++i) {
        texture_asset texture;
        texture.id = "tex" + std::to_string(i);
        texture.params = {{"template_id", std::string(texture_templates[i % 5])}, {"width", 512}, {"height", 512},
                          {"seed", i}};
        p.resources.textures.push_back(texture);
    }
    const char* primitives[3] = {"cube", "sphere", "torus"};
    for (int i = 0; i < meshes; ++i) {
        object_asset asset;
        asset.id = "mesh" + std::to_string(i);
        asset.source_kind = object_source_kind::recipe;
        asset.recipe.source.primitive = primitives[i % 3];
        // The strength grows with the index, from 20 for mesh0 to 69 for mesh49, so no two meshes
        // share a recipe even when they share a primitive.
        asset.recipe.operators.push_back(op("twirl", {{"strength", 20.0f + static_cast<float>(i)}}));
        // Steps of 5 against a cycle of 3 spread the boolean over all primitives: mesh0 is a cube,
        // mesh5 a torus, mesh10 a sphere. With 50 meshes, 10 get it.
        if (i % 5 == 0) {
            asset.recipe.operators.push_back(op("boolean_subtract", {{"size", 0.6f}, {"x", 0.5f}}));
        }
        p.resources.object_assets.push_back(asset);
    }
    scene_record scene;
    scene.id = "bench";
    scene.end_time = 10.0;
    p.scenes.push_back(scene);
    return p;
}

void rebuild(benchmark::State& state) {
    project p = bench_project(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    playback::runtime_context context;
    // The host is handed pointers to the context and the project, so both are declared before it;
    // locals are destroyed in reverse order, and the host goes first.
    playback::RuntimeHost host{playback::runtime_host_dependencies{&context, &p, &context.templates,
                                                                   &context.primitive_builder,
                                                                   &context.fake_phong_intensity,
                                                                   &context.instance_labels, &context.light_names},
                               playback::runtime_host_callbacks{}};
    std::string error;
    // Loaded once, ahead of the timed loop, so reading the template file does not count towards a
    // rebuild.
    if (!context.templates.load_file(std::string(TINDREL_SOURCE_DIR) + "/Resources/config/asset_templates.qdy.txt",
                                     &error)) {
        std::abort();
    }
    for (auto _ : state) {
        if (!host.rebuild("bench.qdy.txt", &error, true, false)) std::abort();
        benchmark::DoNotOptimize(context.scene.meshes.data());
    }
    state.counters["textures"] = context.textures_built;
    state.counters["meshes"] = context.meshes_built;
}
// The first argument is the texture count and the second the mesh count, in the order rebuild
// reads them.
BENCHMARK(rebuild)->Args({50, 0})->Args({0, 50})->Args({50, 50})->ArgNames({"textures", "meshes"})->Unit(benchmark::kMillisecond);

}  // namespace
