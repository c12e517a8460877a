// Editing values through the editor object, headless in editor mode. Each row stands alone.
#include <benchmark/benchmark.h>

#include <string>

#include "app_editing_bench.h"
#include "engine/editing/edit_history.h"
#include "engine/gui/timeline/keyframe_editor_base.h"
#include "engine/project/property_editor_values.h"
#include "gui/gui_input_box.h"
#include "gui/gui_manager.h"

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

// ---- The keyframe windows ----

// A keystroke in the object keyframe window on 2,000 object tracks: the form written into its keyframe as a
// history step, the rows rebuilt, the runtime evaluated. Argument 0: a later keystroke of one opening, folded
// into the opening's step; 1: the first keystroke after the window opened, a step of its own.
void BM_keyframe_window_keystroke_2000_tracks(benchmark::State& state) {
    editor e;
    e.use(large_project());
    velmar::gamedev::gui::gui_manager manager;
    e.workspace->setup_keyframe_editors(manager, nullptr);
    velmar::gamedev::gui::gui_input_box* x = e.workspace->keyframe_editors[2]->vector_inputs[0][0];
    const bool new_opening = state.range(0) == 1;
    e.workspace->open_object_keyframe_editor("scene_1", 0, 10);
    bool written = false;
    int n = 0;
    for (auto _ : state) {
        if (new_opening) {
            state.PauseTiming();
            e.workspace->open_object_keyframe_editor("scene_1", 0, 10);
            state.ResumeTiming();
        }
        x->set_text(++n % 2 ? "1.5" : "2.5");
        const auto typed = x->on_change;
        typed(x->text);
        state.PauseTiming();
        written = written || !e.app->history().undo.empty();
        // Keep the history from growing without end across iterations.
        if (e.app->history().undo.size() > 64) e.app->history().clear();
        state.ResumeTiming();
    }
    // Checked as the loop went: a clear on the last iteration leaves the history empty.
    if (!written) state.SkipWithError("no keystroke was written");
    state.counters["rows"] = static_cast<double>(e.widget.rows.size());
}

BENCHMARK(BM_layer_apply_10000_keys)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_keyframe_window_keystroke_2000_tracks)->ArgName("new_opening")->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

}  // namespace
