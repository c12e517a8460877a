// The edit history's steps: execute, undo and redo of one command on the sample project, on
// 200 keyed object tracks, and with 20 meshes of 50,000 triangles that the step leaves alone
// (the history must share them); a bake of 100,000 samples; one key moved beside a baked track of
// 100,000 keys, next to a deep copy of that track's keys.
#include <benchmark/benchmark.h>

#include "engine/editing/command_builders.h"
#include "engine/editing/edit_history.h"
#include "engine/project/project_file.h"
#include "renderer/geometry/mesh_primitives.h"
#include "baked_track.h"
#include "timeline_bench_project.h"

#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

using namespace velmar::gamedev;
using namespace velmar::gamedev::engine;

project sample_project() {
    project p;
    std::string error;
    const auto path = std::filesystem::path(TINDREL_SOURCE_DIR) / "Resources/projects/sample_demo.qdy.txt";
    if (!read_project_file(path, &p, &error)) throw std::runtime_error(error);
    p.normalize_ids();
    return p;
}

project with_meshes(project p) {
    for (int i = 0; i < 20; ++i) {
        object_asset a;
        a.id = "big_mesh_" + std::to_string(i);
        // 250 x 100 segments: 50,000 triangles.
        a.editable_mesh = renderer::create_sphere_mesh(nullptr, 1.0f, 250, 100);
        if (a.editable_mesh->triangles.size() != 50000) throw std::runtime_error("the sphere is not 50,000 triangles");
        a.evaluated_mesh = a.editable_mesh;
        a.refresh_editable_mesh_ids();
        p.resources.object_assets.push_back(std::move(a));
    }
    return p;
}

// Trims the first scene to alternate ends: a step that changes the scene list only.
timeline_command step_command(const project& p, int i) {
    const scene_record& s = p.scenes.front();
    return make_trim_scene_command(s.id, s.start_time, s.start_time + 5.0 + (i % 2));
}

enum class phase { execute, undo, redo };

// Undo and redo take microseconds while the paused set-up of each takes a whole step, so the rows run a fixed
// count: left to the library, the 200-track redo row ran some 27,000 set-ups (minutes of wall time).
constexpr int step_iterations = 200;

void run_steps(benchmark::State& state, project p, phase measured) {
    edit_history h;
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const timeline_command c = step_command(p, i++);
        if (measured != phase::execute) h.execute(p, c);
        if (measured == phase::redo) h.undo_last(p);
        state.ResumeTiming();
        switch (measured) {
            case phase::execute: benchmark::DoNotOptimize(h.execute(p, c)); break;
            case phase::undo: benchmark::DoNotOptimize(h.undo_last(p)); break;
            case phase::redo: benchmark::DoNotOptimize(h.redo_last(p)); break;
        }
        state.PauseTiming();
        // Keep the history from growing without end across iterations.
        if (h.undo.size() > 64) h.clear();
        state.ResumeTiming();
    }
    // What one more step adds to the history (shared meshes and sound are already held).
    h.clear();
    h.execute(p, step_command(p, i++));
    const std::size_t one = h.bytes_held();
    h.execute(p, step_command(p, i++));
    state.counters["bytes_added_per_step"] = static_cast<double>(h.bytes_held() - one);
}

void BM_sample_project(benchmark::State& state) {
    run_steps(state, sample_project(), static_cast<phase>(state.range(0)));
}
BENCHMARK(BM_sample_project)
    ->ArgName("execute0_undo1_redo2")
    ->DenseRange(0, 2)
    ->Iterations(step_iterations)
    ->Unit(benchmark::kMillisecond);

void BM_200_keyed_object_tracks(benchmark::State& state) {
    run_steps(state, timeline_bench::bench_project(200, 0, 0, 0), static_cast<phase>(state.range(0)));
}
BENCHMARK(BM_200_keyed_object_tracks)
    ->ArgName("execute0_undo1_redo2")
    ->DenseRange(0, 2)
    ->Iterations(step_iterations)
    ->Unit(benchmark::kMillisecond);

void BM_20_meshes_of_50k_triangles(benchmark::State& state) {
    run_steps(state, with_meshes(sample_project()), static_cast<phase>(state.range(0)));
}
BENCHMARK(BM_20_meshes_of_50k_triangles)
    ->ArgName("execute0_undo1_redo2")
    ->DenseRange(0, 2)
    ->Iterations(step_iterations)
    ->Unit(benchmark::kMillisecond);

void BM_bake_100k_samples(benchmark::State& state) {
    project p = timeline_bench::bench_project(1, 0, 0, 0);
    const timeline_command bake =
        make_bake_channel_command({"bench", "object_0", timeline_target_kind::object}, 0.0, 99999 * 0.001, 0.001, false);
    edit_history h;
    for (auto _ : state) {
        const timeline_command_result r = h.execute(p, bake);
        if (!r.ok) state.SkipWithError(r.message.c_str());
        state.PauseTiming();
        h.undo_last(p);
        h.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_bake_100k_samples)->Unit(benchmark::kMillisecond);

// One key of the sample moved as one edit (execute_edit, the window's way of writing), the sample holding
// beside it a baked track of 10,000 or 100,000 keys; then one key of the baked track itself.
void BM_edit_one_key_beside_baked_track(benchmark::State& state) {
    project p = sample_project();
    const bench_baked::place baked = bench_baked::add_baked_track(p, static_cast<std::size_t>(state.range(0)));
    const bool in_baked = state.range(1) == 1;
    const std::size_t track = in_baked ? baked.track : 0;
    const std::size_t key = in_baked ? p.scenes[baked.scene].object_tracks[track].keyframes.size() / 2 : 0;
    edit_history h;
    bool written = true;
    int i = 0;
    for (auto _ : state) {
        const float x = ++i % 2 ? 1.25f : 2.5f;
        const timeline_command_result r =
            h.execute_edit(p, timeline_change_kind::transform, "", [&](project& q) {
                q.scenes[baked.scene].object_tracks[track].keyframes[key].position[0] = x;
                timeline_command_result out;
                out.ok = out.changed = true;
                return out;
            });
        written = written && r.ok && r.changed;
        state.PauseTiming();
        if (h.undo.size() > 64) h.clear();
        state.ResumeTiming();
    }
    if (!written) state.SkipWithError("an edit wrote nothing");
}
BENCHMARK(BM_edit_one_key_beside_baked_track)
    ->ArgNames({"keys", "in_baked"})
    ->ArgsProduct({{10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// The yardstick of the edit above: a deep copy of the baked track's keys, into memory it had before
// (kept 0) or kept as a history step keeps its copy, up to 64 of them (kept 1).
void BM_copy_baked_track_keys(benchmark::State& state) {
    project p = sample_project();
    const bench_baked::place baked = bench_baked::add_baked_track(p, static_cast<std::size_t>(state.range(0)));
    const std::vector<object_keyframe>& keys = p.scenes[baked.scene].object_tracks[baked.track].keyframes;
    const bool kept = state.range(1) == 1;
    std::vector<std::vector<object_keyframe>> held;
    for (auto _ : state) {
        std::vector<object_keyframe> copy(keys);
        benchmark::DoNotOptimize(copy.data());
        if (kept) held.push_back(std::move(copy));
        state.PauseTiming();
        if (held.size() > 64) held.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_copy_baked_track_keys)
    ->ArgNames({"keys", "kept"})
    ->ArgsProduct({{10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
