// Editing values through the editor object, headless in editor mode. Each row stands alone.
#include <benchmark/benchmark.h>

#include <string>

#include "app_editing_bench.h"
#include "engine/editing/edit_history.h"
#include "engine/project/property_editor_values.h"

namespace {

using namespace editing_bench;

// ---- The property inspector's apply ----

// One ten-minute scene with an effect layer of 10,000 keyframes, the first on the scene's first frame.
project layer_project() {
    project p;
    scene_record scene;
    scene.id = "scene_1";
    scene.name = "Scene 1";
    scene.end_time = 600.0;
    framebuffer_layer layer;
    layer.id = "layer_1";
    layer.name = "Layer 1";
    layer.source_type = framebuffer_layer_source_type::procedural_effect;
    layer.effect_id = "effect.tunnel";
    layer.params = {{"effect_speed", 1.0f}};
    layer.keyframes.resize(10000);
    for (std::size_t k = 0; k < layer.keyframes.size(); ++k) {
        layer.keyframes[k].time = 0.05 * static_cast<double>(k);
        layer.keyframes[k].state.position[0] = static_cast<float>(k % 100);
    }
    scene.framebuffer_layers.push_back(std::move(layer));
    p.scenes.push_back(std::move(scene));
    return p;
}

// Apply on the layer, its position moving back and forth: every apply rebases the 10,000 keys and
// snaps the first to the layer's values, folded into one history step, then the rows, the editors and
// the runtime's full rebuild.
void BM_layer_apply_10000_keys(benchmark::State& state) {
    editor e;
    e.use(layer_project());
    engine::gui::property_editor_values v;
    v.target.kind = 11;
    v.id = "layer_1";
    v.name = "Layer 1";
    v.primary = "effect.tunnel";
    v.alpha = 100;
    v.glow = 0.0f;
    v.flags = {true, true, false};
    bool forward = true;
    bool written = true;
    for (auto _ : state) {
        v.params = {{"position_x", forward ? 10.0f : 0.0f}};
        forward = !forward;
        const timeline_command_result r = e.workspace->apply_property_editor_values(v);
        written = written && r.ok && r.changed;
    }
    if (!written) state.SkipWithError("an apply wrote nothing");
    state.counters["steps"] = static_cast<double>(e.app->history().undo.size());
}

BENCHMARK(BM_layer_apply_10000_keys)->Unit(benchmark::kMillisecond);

}  // namespace
