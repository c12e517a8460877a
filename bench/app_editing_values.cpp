// Editing values through the editor object, headless in editor mode. Each row stands alone.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app_editing_bench.h"
#include "baked_track.h"
#include "engine/editing/edit_history.h"
#include "engine/gui/timeline/keyframe_editor_base.h"
#include "engine/project/property_editor_values.h"
#include "gui/gui_input_box.h"
#include "gui/gui_manager.h"
#include "platform/keyboard_state.h"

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

// Apply on layer `layer` of the first scene, its position moving back and forth.
void run_layer_applies(benchmark::State& state, editor& e, std::size_t layer) {
    engine::gui::property_editor_values v;
    v.target.kind = 11;
    v.target.item_index = layer;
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

// Apply on the layer: every apply rebases the 10,000 keys and snaps the first to the layer's values,
// folded into one history step, then the rows, the editors and the runtime's full rebuild.
void BM_layer_apply_10000_keys(benchmark::State& state) {
    editor e;
    e.use(layer_project());
    run_layer_applies(state, e, 0);
}

// The same layer with ten keys in the sample's first scene, a baked object track of 100,000 keys beside it:
// an apply costs what it touches, not the keys of the baked track.
void BM_layer_apply_beside_100k_keys(benchmark::State& state) {
    started_editor e;
    project p = e.app->project();
    framebuffer_layer layer = layer_project().scenes.front().framebuffer_layers.front();
    layer.keyframes.resize(10);
    layer.id = "layer_1";
    scene_record& scene = p.scenes.front();
    for (framebuffer_layer_keyframe& k : layer.keyframes) k.time += scene.start_time;
    scene.framebuffer_layers.push_back(layer);
    const std::size_t index = scene.framebuffer_layers.size() - 1;
    if (state.range(0) == 1) bench_baked::add_baked_track(p, bench_baked::keys_100k);
    e.use(std::move(p));
    run_layer_applies(state, e, index);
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
        // As a keystroke leaves the box: its text changed, not yet committed.
        x->text = ++n % 2 ? "1.5" : "2.5";
        x->caret = x->selection_anchor = x->selection_end = x->text.size();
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
BENCHMARK(BM_layer_apply_beside_100k_keys)->ArgName("baked")->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_keyframe_window_keystroke_2000_tracks)->ArgName("new_opening")->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

// A frame of the started editor (1920 x 1080, the GUI pass and the row rebuild an edit asks of the next
// frame) in which one digit is typed into Position X of the object keyframe window, the box holding the
// keyboard: the keystroke written as the window's step, the rows, the editors and the runtime refreshed.
// Arguments: the keys of a baked object track beside the sample (0: the sample alone), and whether the
// window shows a key of that track (else the first key of the track it copies, the sample's first).
void BM_keyframe_window_typed_digit_frame(benchmark::State& state) {
    started_editor e;
    std::size_t scene = bench_baked::keyed_scene(e.app->project()), track = 0, key = 0;
    if (state.range(0) > 0) {
        project p = e.app->project();
        const bench_baked::place baked = bench_baked::add_baked_track(p, static_cast<std::size_t>(state.range(0)));
        scene = baked.scene;
        if (state.range(1) == 1) {
            track = baked.track;
            key = static_cast<std::size_t>(state.range(0)) / 2;
        }
        e.use(std::move(p));
    }
    e.workspace->open_object_keyframe_editor(e.app->project().scenes[scene].id, track, key);
    velmar::gamedev::gui::gui_input_box* x = e.workspace->keyframe_editors[2]->vector_inputs[0][0];
    x->gain_focus();
    const std::size_t bytes = static_cast<std::size_t>(1920) * 1080 * 4;
    std::vector<std::uint8_t> preview(bytes, 40);
    const auto frame = [&] {
        e.workspace->draw_gui(e.surface.get(), 1.0f / 60.0f);
        // What the application's frame does after the GUI pass of an edit.
        if (e.app->pending_edit()) {
            e.workspace->rebuild_timeline_entries();
            e.app->set_pending_edit(false);
        }
    };
    for (int i = 0; i < 3; ++i) frame();
    const std::size_t steps = e.app->history().undo.size();
    bool written = true;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(e.surface->pixels, preview.data(), bytes);
        // The box shows 1 or 2 with the caret at its end; the digit typed makes it 15 or 25.
        x->text = ++n % 2 ? "1" : "2";
        x->caret = x->selection_anchor = x->selection_end = 1;
        runtime::clear_keyboard_frame(runtime::keyboard);
        runtime::keyboard.text_input = "5";
        const std::uint64_t revision = e.app->history().revision;
        state.ResumeTiming();
        frame();
        state.PauseTiming();
        written = written && e.app->history().revision != revision;
        state.ResumeTiming();
    }
    runtime::clear_keyboard_frame(runtime::keyboard);
    if (!written) state.SkipWithError("a typed digit wrote nothing");
    state.counters["steps"] = static_cast<double>(e.app->history().undo.size() - steps);
}
BENCHMARK(BM_keyframe_window_typed_digit_frame)
    ->ArgNames({"baked_keys", "in_baked"})
    ->Args({0, 0})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
