// The edit history's steps: execute, undo and redo of one command on the sample project, on
// 200 keyed object tracks, and with 20 meshes of 50,000 triangles that the step leaves alone
// (the history must share them); a bake of 100,000 samples.
#include <benchmark/benchmark.h>

#include "engine/editing/command_builders.h"
#include "engine/editing/edit_history.h"
#include "engine/project/project_file.h"
#include "renderer/geometry/mesh_primitives.h"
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
BENCHMARK(BM_sample_project)->ArgName("execute0_undo1_redo2")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_200_keyed_object_tracks(benchmark::State& state) {
    run_steps(state, timeline_bench::bench_project(200, 0, 0, 0), static_cast<phase>(state.range(0)));
}
BENCHMARK(BM_200_keyed_object_tracks)->ArgName("execute0_undo1_redo2")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_20_meshes_of_50k_triangles(benchmark::State& state) {
    run_steps(state, with_meshes(sample_project()), static_cast<phase>(state.range(0)));
}
BENCHMARK(BM_20_meshes_of_50k_triangles)
    ->ArgName("execute0_undo1_redo2")
    ->DenseRange(0, 2)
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

}  // namespace
