// Rows of a large project: building them and handing them to the timeline (both run after every edit).
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/gui/timeline/gui_timeline.h"
#include "engine/gui/timeline/timeline_entries_builder.h"
#include "engine/project/project.h"

namespace {

using namespace velmar::gamedev;

// 2,000 object tracks with 100 keyframes each, over 10 scenes.
engine::project large_project() {
    engine::project p;
    for (int s = 0; s < 10; ++s) {
        engine::scene_record scene;
        scene.name = "Scene " + std::to_string(s + 1);
        scene.start_time = 60.0 * s;
        scene.end_time = 60.0 * (s + 1);
        for (int o = 0; o < 200; ++o) {
            engine::object_track track;
            track.name = "Object " + std::to_string(o + 1);
            for (int k = 0; k < 100; ++k) {
                engine::object_keyframe key;
                key.time = scene.start_time + 0.5 * k;
                track.keyframes.push_back(key);
            }
            scene.object_tracks.push_back(std::move(track));
        }
        p.scenes.push_back(std::move(scene));
    }
    return p;
}

// The previous rows stay alive until the new ones replace them, as in the editor (freeing everything first
// would measure the allocator handing its memory back and faulting it in again).
void build_rows_2000_tracks(benchmark::State& state) {
    const engine::project p = large_project();
    std::vector<engine::gui::timeline_entry> rows;
    for (auto _ : state) {
        rows = engine::gui::build_timeline_entries(p);
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(build_rows_2000_tracks)->Unit(benchmark::kMillisecond);

void build_and_set_rows_2000_tracks(benchmark::State& state) {
    const engine::project p = large_project();
    engine::gui::gui_timeline timeline;
    timeline.set_size(1920.0f, 400.0f);
    for (auto _ : state) timeline.set_entries(engine::gui::build_timeline_entries(p));
}
BENCHMARK(build_and_set_rows_2000_tracks)->Unit(benchmark::kMillisecond);

}  // namespace
