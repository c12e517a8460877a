// Sampling a 10-minute timeline for export at 60 per second: ten one-minute
// scenes of 20 keyed object tracks, 4 lights, 6 keyed layers, 4 clips and 3
// audio clips each, turned into the frame plan (36,001 items).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/export/export_frame_plan.h"
#include "timeline_bench_project.h"

namespace {

using namespace velmar::gamedev::engine;

// Copies the first scene of a generated project ten times and lays the copies end to end, so scene
// 3 covers 180 to 240 s.
project ten_minutes() {
    project p;
    const project one = timeline_bench::bench_project(20, 4, 6, 4);
    for (int s = 0; s < 10; ++s) {
        scene_record scene = one.scenes[0];
        scene.id = "scene_" + std::to_string(s);
        scene.start_time = s * 60.0;
        scene.end_time = (s + 1) * 60.0;
        for (int a = 0; a < 3; ++a) {
            audio_track clip;
            clip.id = "audio_" + std::to_string(a);
            clip.path = "audio/track" + std::to_string(a) + ".wav";
            // The three clips span 0 to 50, 10 to 51 and 20 to 52, so all of them overlap between
            // 20 and 50.
            clip.clip_start_time = a * 10.0;
            clip.clip_end_time = 50.0 + a;
            clip.loop = true;
            scene.audio_clips.push_back(clip);
        }
        p.scenes.push_back(std::move(scene));
    }
    // The copied scenes do not carry the object assets, so these are brought over separately from
    // the same source project.
    p.resources.object_assets = one.resources.object_assets;
    return p;
}

void BM_ExportPlanTenMinutes(benchmark::State& state) {
    const project p = ten_minutes();
    playback::timeline_export_request request;
    request.frames_per_second = 60.0;
    for (auto _ : state) {
        std::vector<playback::export_frame_plan_item> plan = playback::build_export_frame_plan(p, request);
        benchmark::DoNotOptimize(plan.data());
        // 600 s at 60 per second is 36,000 steps, plus one item for the end.
        state.counters["items"] = static_cast<double>(plan.size());
    }
}
// The count is fixed at two, so the library does not search for an iteration count.
BENCHMARK(BM_ExportPlanTenMinutes)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
