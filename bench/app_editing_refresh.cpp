// One edit from the timeline with its refresh: a camera key of the sample dragged through the widget's
// handler (the command through the history, the playhead moved, the rows rebuilt, the runtime evaluated),
// and the same on 2,000 object tracks of 100 keys (the rows benchmark's project), with the parts of that
// edit alone. The editor runs headless, in editor mode.
#include <benchmark/benchmark.h>

#include <string>

#include "app_editing_bench.h"
#include "engine/editing/command_builders.h"

namespace {

using namespace editing_bench;

// Drags the row's key back and forth between two times, one edit per iteration.
void drag_key_back_and_forth(benchmark::State& state, editor& e, const std::string& row_id, float a, float b) {
    e.app->runtime()->position = a;
    bool forward = true;
    bool edited = false;
    for (auto _ : state) {
        // The handler gets a copy of the row, as the widget hands it.
        const engine::gui::timeline_entry row = e.row(row_id);
        const auto handler = e.widget.on_keyframe_move;
        handler(row, forward ? a : b, forward ? b : a);
        forward = !forward;
        state.PauseTiming();
        edited = edited || !e.app->history().undo.empty();
        // Keep the history from growing without end across iterations.
        if (e.app->history().undo.size() > 64) e.app->history().clear();
        state.ResumeTiming();
    }
    // Checked as the loop went: a clear on the last iteration leaves the history empty.
    if (!edited) state.SkipWithError("no edit was made");
    state.counters["rows"] = static_cast<double>(e.widget.rows.size());
}

void BM_sample_camera_key(benchmark::State& state) {
    editor e;
    e.load(fs::path(TINDREL_SOURCE_DIR) / "Resources/projects/sample_demo.qdy.txt");
    drag_key_back_and_forth(state, e, "scene_1/cam_1", 4.0f, 5.5f);
}

void BM_2000_object_tracks(benchmark::State& state) {
    editor e;
    e.use(large_project());
    drag_key_back_and_forth(state, e, "scene_1/obj_1", 1.0f, 1.2f);
}

// The parts of one edit on the 2,000 tracks: the command through the history alone, the rows rebuilt
// alone, the runtime evaluated alone.
void BM_2000_object_tracks_parts(benchmark::State& state) {
    editor e;
    e.use(large_project());
    const timeline_target_ref target{"scene_1", "obj_1", timeline_target_kind::object};
    bool forward = true;
    for (auto _ : state) {
        switch (state.range(0)) {
            case 0:
                e.app->history().execute(e.app->project(), make_move_keyframe_command(target, forward ? 1.0 : 1.2,
                                                                                      forward ? 1.2 : 1.0));
                forward = !forward;
                break;
            case 1:
                e.workspace->rebuild_timeline_entries();
                break;
            default:
                benchmark::DoNotOptimize(e.app->runtime()->host->evaluate_at(1.0, true, true));
                break;
        }
        state.PauseTiming();
        if (e.app->history().undo.size() > 64) e.app->history().clear();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_sample_camera_key)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_2000_object_tracks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_2000_object_tracks_parts)->ArgName("execute_rows_evaluate")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
