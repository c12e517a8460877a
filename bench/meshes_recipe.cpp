// Mesh asset evaluation: one recipe asset with two booleans, a slice and LOD level 2
// on a 5k-triangle sphere; a batch of 50 assets, half of them links, with one cache.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "engine/meshes/mesh_asset_evaluation.h"

namespace {

using namespace velmar::gamedev;

// Both statics are initialized on the first call only, so the text is parsed once and both
// benchmarks share one registry. Templates used by the recipes here have to be declared in this
// text.
const engine::assets::TemplateRegistry& templates() {
    static engine::assets::TemplateRegistry registry;
    static const bool loaded = registry.load_text(R"(
mesh_template {
  id mesh.primitive.sphere
  kind generator
  generator_id mesh.sphere
  default radius float 0.5
  default segments int 24
  default rings int 16
}
mesh_template {
  id mesh.primitive.cube
  kind generator
  generator_id mesh.cube
  default size float 1
  default axis_scale_x float 1
  default axis_scale_y float 1
  default axis_scale_z float 1
  default segments_x int 1
  default segments_y int 1
  default segments_z int 1
}
mesh_template {
  id mesh.snapshot.inline
  kind snapshot
}
)");
    // Stops the whole run, since neither benchmark can build its assets without the templates.
    if (!loaded) std::abort();
    return registry;
}

// The type doubles as the id, so ids are unique within a recipe only while no type repeats. That
// holds for the four heavy steps and for the single-step recipes.
engine::mesh_recipe_operator op(const char* type, engine::parameter_list params) {
    engine::mesh_recipe_operator o;
    o.id = type;
    o.type = type;
    o.params = std::move(params);
    return o;
}

// One side value sets both segments and rings, so the source sphere has 2 x side x side triangles.
// The heavy flag chooses between the four-step recipe and a single twirl.
engine::object_asset recipe_asset(const std::string& id, int side, bool heavy) {
    engine::object_asset a;
    a.id = id;
    a.source_kind = engine::object_source_kind::recipe;
    a.recipe.source.primitive = "sphere";
    a.recipe.source.params = {{"segments", side}, {"rings", side}, {"radius", 1.0f}};
    if (heavy) {
        a.recipe.operators.push_back(op("boolean_subtract", {{"size", 0.8f}, {"x", 0.8f}}));
        a.recipe.operators.push_back(op("boolean_union", {{"primitive", std::string("sphere")}, {"radius", 0.4f}, {"y", 0.9f}}));
        a.recipe.operators.push_back(op("slice", {{"y", -0.5f}}));
        // Listed last, after the booleans and the slice, so the level of detail is asked for on
        // the cut shape and not on the plain sphere.
        a.recipe.operators.push_back(op("lod", {{"level", 2}}));
    } else {
        a.recipe.operators.push_back(op("twirl", {{"strength", 30.0f}}));
    }
    return a;
}

void recipe_on_sphere(benchmark::State& state) {
    renderer::primitive_builder builder;
    engine::assets::resource_manager resources;
    const engine::object_asset asset = recipe_asset("a", 50, true);  // 2 x 50 x 50 = 5000 triangles
    std::size_t out = 0;
    for (auto _ : state) {
        // Evaluation gets its own copy, so each iteration starts from the asset as declared; the
        // copy is part of the measured time.
        engine::object_asset copy = asset;
        out = engine::assets::build_object_asset_mesh(templates(), builder, resources, copy, nullptr, nullptr, {})
                  .triangles.size();
    }
    state.counters["output_triangles"] = static_cast<double>(out);
}

void batch_with_links(benchmark::State& state) {
    renderer::primitive_builder builder;
    engine::assets::resource_manager resources;
    engine::project_resources project;
    // Light recipes of 2 x 24 x 24 = 1152 triangles each, stored ahead of the links that refer to
    // them.
    for (int i = 0; i < 25; ++i) project.object_assets.push_back(recipe_asset("src_" + std::to_string(i), 24, false));
    for (int i = 0; i < 25; ++i) {
        engine::object_asset link;
        link.id = "link_" + std::to_string(i);
        link.source_kind = engine::object_source_kind::linked_object;
        // The 25 links share src_0 to src_4, five links to each, so the same source is asked for
        // repeatedly. The other 20 sources are evaluated only as assets of their own.
        link.source_object_id = "src_" + std::to_string(i % 5);
        link.params = {{"template_id", std::string("mesh.snapshot.inline")}};
        // A different angle per link, so links to one source still differ: link_3 turns by 45 and
        // link_8 by 120.
        link.recipe.operators.push_back(op("rotate", {{"y", 15.0f * static_cast<float>(i)}}));
        project.object_assets.push_back(link);
    }
    for (auto _ : state) {
        engine::project_resources copy = project;
        // A new cache per iteration keeps reuse within one batch; a cache that outlived the loop
        // body would carry results from one pass to the next.
        engine::assets::mesh_build_cache cache;
        for (engine::object_asset& asset : copy.object_assets) {
            // The asset comes from the copy, while links are looked up in the project outside the
            // loop, which stays unchanged.
            engine::assets::evaluate_object_asset_mesh(templates(), builder, resources, asset, &project, cache, {});
        }
        benchmark::DoNotOptimize(cache.cache_hits);
    }
}

BENCHMARK(recipe_on_sphere)->Unit(benchmark::kMillisecond);
BENCHMARK(batch_with_links)->Unit(benchmark::kMillisecond);

}  // namespace
