// Project text throughput: parsing (with migration checks, id repair, the
// editable-mesh id refresh and validation) and writing of a large project.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/project/project_file.h"
#include "engine/project/stored_bits.h"
#include "engine/project_validation/validated_project_file.h"
#include "renderer/geometry/mesh_primitives.h"

namespace {

using namespace velmar::gamedev;
using namespace velmar::gamedev::engine;

// A 100k-vertex snapshot asset plus thousands of camera, object and layer keys.
project large_project() {
    project p;
    p.name = "Benchmark";
    object_asset snapshot;
    snapshot.id = "mesh_1";
    snapshot.source_kind = object_source_kind::snapshot;
    snapshot.params.push_back({"template_id", std::string("mesh.snapshot.inline")});
    // The two counts multiply to 99,540, which is where the roughly 100k vertices come from.
    snapshot.editable_mesh = renderer::create_sphere_mesh(nullptr, 1.5f, 315, 316);
    // Has to follow the assignment above, since it works on the mesh the asset holds at that
    // moment.
    snapshot.refresh_editable_mesh_ids();
    p.resources.object_assets.push_back(std::move(snapshot));

    p.scenes.resize(2);
    for (int s = 0; s < 2; ++s) {
        // The reference stays good for the whole pass because both scenes were created by the
        // resize and none is added inside the loop.
        scene_record& scene = p.scenes[static_cast<std::size_t>(s)];
        scene.id = "scene_" + std::to_string(s + 1);
        // Scenes lie back to back, 0 to 60 s and 60 to 120 s. Key times below are absolute, so
        // each one starts from the scene's start_time.
        scene.start_time = s * 60.0;
        scene.end_time = scene.start_time + 60.0;
        camera_track cam;
        cam.id = "cam_1";
        for (int k = 0; k < 1000; ++k) {
            camera_keyframe key;
            // The last key falls 999 * 0.06 = 59.94 s after the start, still inside the 60 s
            // scene. The object keys (199 * 0.3 = 59.7) and layer keys (499 * 0.12 = 59.88) fit in
            // the same way; raising a count means shrinking its step.
            key.time = scene.start_time + k * 0.06;
            key.position[0] = static_cast<float>(k) * 0.013f;
            key.position[2] = -5.0f + static_cast<float>(k) * 0.001f;
            cam.keyframes.push_back(key);
        }
        scene.camera_tracks.push_back(cam);
        for (int t = 0; t < 10; ++t) {
            object_track obj;
            obj.id = "obj_" + std::to_string(t + 1);
            // All 20 object tracks of the two scenes name the one snapshot asset, so this id must
            // match the one set above.
            obj.mesh_asset_id = "mesh_1";
            for (int k = 0; k < 200; ++k) {
                object_keyframe key;
                key.time = scene.start_time + k * 0.3;
                key.rotation[1] = static_cast<float>(k) * 0.0314159f;
                obj.keyframes.push_back(key);
            }
            scene.object_tracks.push_back(obj);
        }
        framebuffer_layer layer;
        layer.id = "fb_layer_1";
        layer.source_type = framebuffer_layer_source_type::procedural_effect;
        layer.effect_id = "effect.tunnel";
        for (int k = 0; k < 500; ++k) {
            framebuffer_layer_keyframe key;
            key.time = scene.start_time + k * 0.12;
            // A sawtooth from 0 to 0.99 that restarts every 100 keys; key 250, for instance, gets
            // 0.5.
            key.state.opacity = static_cast<float>(k % 100) / 100.0f;
            layer.keyframes.push_back(key);
        }
        scene.framebuffer_layers.push_back(layer);
    }
    return p;
}

// The text is built on the first call and kept until the program ends, so both the parse and the
// write benchmark use the same string. Each fetches it before its timed loop, which keeps the
// building out of the measurement.
const std::string& large_text() {
    static const std::string text = write_project(large_project());
    return text;
}

void BM_ParseLargeProject(benchmark::State& state) {
    const std::string& text = large_text();
    for (auto _ : state) {
        // A fresh project and error string per pass mean no parse starts from an earlier result.
        // Destroying them at the end of the body is part of the measured time.
        project out;
        std::string error;
        if (!parse_project(text, &out, &error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(out.scenes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ParseLargeProject)->Unit(benchmark::kMillisecond);

void BM_WriteLargeProject(benchmark::State& state) {
    project document;
    std::string error;
    // The document written here comes out of the parser rather than straight from large_project,
    // so it carries whatever parsing changes in it.
    if (!parse_project(large_text(), &document, &error)) state.SkipWithError(error.c_str());
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = write_project(document);
        // The output size is known only after a write. The document does not change between
        // passes, so the last size stands for each of them in the byte rate.
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_WriteLargeProject)->Unit(benchmark::kMillisecond);

// What every edit pays to learn whether it changed a stored bit: one key changed beside the shared
// 100k-vertex snapshot.
void BM_SameStoredBitsAfterOneKeyEdit(benchmark::State& state) {
    const project before = large_project();
    project after = before;
    // Minus zero compares equal to plus zero but differs in its sign bit, so a comparison by value
    // could miss an edit that a comparison of bits sees. large_project does not set this
    // component, and the key lies deep in the second scene, at 90 s.
    after.scenes[1].camera_tracks[0].keyframes[500].position[1] = -0.0f;
    for (auto _ : state) benchmark::DoNotOptimize(same_stored_bits(before, after));
}
BENCHMARK(BM_SameStoredBitsAfterOneKeyEdit)->Unit(benchmark::kMillisecond);

}  // namespace
