// Whole-project validation of a large project: 2,000 textures, 500 recipe
// assets, 20 scenes each with 100 layers and 50 tracks of 1,000 keyframes.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/project/project.h"
#include "engine/project_validation/validate_project.h"

namespace {

using namespace velmar::gamedev::engine;

// A named track of 1,000 keyframes 0.06 s apart.
template <class Track>
Track& add_track(std::vector<Track>& tracks, const std::string& id, double start) {
    // The track is created inside the vector and filled in place, which avoids copying 1,000
    // keyframes. The returned reference holds only until another track is added to the same
    // vector, so callers use it at once.
    Track& track = tracks.emplace_back();
    track.id = id;
    track.name = id;
    track.keyframes.resize(1000);
    // Times rise strictly, and the last is start + 59.94, inside the 60 s scenes built below.
    for (std::size_t k = 0; k < track.keyframes.size(); ++k) track.keyframes[k].time = start + k * 0.06;
    return track;
}

project large_project() {
    project p;
    p.name = "Validation benchmark";
    for (int i = 0; i < 2000; ++i) {
        texture_asset t;
        t.id = "tex_" + std::to_string(i);
        t.params.push_back({"template_id", std::string("texture.procedural.checkerboard")});
        p.resources.textures.push_back(std::move(t));
    }
    for (int i = 0; i < 500; ++i) {
        object_asset a;
        a.id = "asset_" + std::to_string(i);
        a.source_kind = object_source_kind::recipe;
        a.recipe.source.primitive = "cube";
        for (int o = 0; o < 4; ++o) {
            mesh_recipe_operator op;
            op.id = "op_" + std::to_string(o);
            // Each recipe is three scale operators followed by one boolean_union; only the union
            // names a second mesh.
            op.type = o == 3 ? "boolean_union" : "scale";
            // The partner is the next asset, and the remainder sends asset_499 back to asset_0.
            // Each reference therefore names an asset that exists once the loop is done, and
            // together the references form one closed ring of 500.
            if (o == 3) op.secondary_mesh_id = "asset_" + std::to_string((i + 1) % 500);
            // i * 4 + o runs from 0 to 1999, so each texture is named exactly once. At these
            // counts the remainder changes nothing; it keeps the id in range if there are more
            // assets or operators.
            op.params.push_back({"texture_id", "tex_" + std::to_string((i * 4 + o) % 2000)});
            a.recipe.operators.push_back(std::move(op));
        }
        p.resources.object_assets.push_back(std::move(a));
    }
    for (int s = 0; s < 20; ++s) {
        scene_record scene;
        scene.id = "scene_" + std::to_string(s);
        scene.name = "Scene " + std::to_string(s);
        scene.start_time = s * 60.0;
        scene.end_time = scene.start_time + 60.0;
        for (int l = 0; l < 100; ++l) {
            framebuffer_layer layer;
            // Layer ids are unique within a scene but repeat from scene to scene, as do the track
            // ids below.
            layer.id = "layer_" + std::to_string(l);
            layer.source_type = framebuffer_layer_source_type::procedural_effect;
            layer.effect_id = l % 2 == 0 ? "effect.tunnel" : "plasma";
            layer.params.push_back({"effect_speed", 1.0f});
            for (int k = 0; k < 10; ++k) {
                framebuffer_layer_keyframe key;
                // Ten keys one second apart, from the scene's start to 9 s after it.
                key.time = scene.start_time + k;
                layer.keyframes.push_back(key);
            }
            scene.framebuffer_layers.push_back(std::move(layer));
        }
        for (int t = 0; t < 50; ++t) {
            const std::string id = "track_" + std::to_string(t);
            // The 50 tracks split into 13 object, 13 camera, 12 light and 12 postprocess tracks,
            // each with its own 1,000 keys, which makes a million track keyframes over the 20
            // scenes.
            switch (t % 4) {
                case 0:
                    // Numbering tracks across scenes spreads the references over the assets: scene
                    // 12, track 8 gives 608, which wraps to asset_108.
                    add_track(scene.object_tracks, id, scene.start_time).mesh_asset_id =
                        "asset_" + std::to_string((s * 50 + t) % 500);
                    break;
                case 1: add_track(scene.camera_tracks, id, scene.start_time); break;
                case 2: add_track(scene.light_tracks, id, scene.start_time); break;
                default: add_track(scene.postprocess_tracks, id, scene.start_time); break;
            }
        }
        p.scenes.push_back(std::move(scene));
    }
    return p;
}

void BM_ValidateLargeProject(benchmark::State& state) {
    // Static because the library may call this function several times while it settles on an
    // iteration count; the project is built only on the first call.
    static const project document = large_project();
    std::size_t found = 0;
    for (auto _ : state) {
        // The issue list is built and freed within each pass, so both costs are in the measured
        // time.
        const std::vector<project_validation::issue> issues = project_validation::validate_project(document);
        found = issues.size();
        benchmark::DoNotOptimize(issues.data());
    }
    // The count from the last pass. A change in it between runs means the validator did different
    // work, so the times are not directly comparable.
    state.counters["issues"] = static_cast<double>(found);
}
BENCHMARK(BM_ValidateLargeProject)->Unit(benchmark::kMillisecond);

}  // namespace
