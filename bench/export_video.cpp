// A whole video export of the shipped sample (30 s, three scenes) at 1280x720
// and 10 frames per second (300 frames, H.264 with its AAC mix), by the
// export's worker count. The counter is frames exported per second.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "core/hardware_threads.h"
#include "engine/export/video_export_job.h"
#include "engine/project/project_file.h"

namespace {

namespace fs = std::filesystem;
using namespace velmar::gamedev;

void BM_ExportSampleMovie(benchmark::State& state) {
    const fs::path source(TINDREL_SOURCE_DIR);
    fs::current_path(source);  // the asset templates are found under Resources/
    const fs::path project_file = source / "Resources" / "projects" / "sample_demo.qdy.txt";
    engine::project p;
    std::string error;
    if (!engine::read_project_file(project_file, &p, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const int workers = static_cast<int>(state.range(0));
    // The export keeps two hardware threads for the application.
    core::set_hardware_thread_count_override(workers + 2);
    const fs::path movie = fs::temp_directory_path() / ("tindrel-bench-export-" + std::to_string(::getpid()) + ".mp4");
    engine::video_export::options o;
    o.output_path = movie;
    o.width = 1280;
    o.height = 720;
    o.fps = 10;
    std::uint64_t frames = 0;
    for (auto _ : state) {
        engine::video_export::video_export_job job;
        if (!job.start(p, project_file, o, &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        while (job.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        job.join_worker();
        const engine::video_export::video_export_status done = job.status();
        if (done.state != engine::video_export::complete) {
            state.SkipWithError((done.message + ": " + done.error).c_str());
            break;
        }
        frames += done.frame_count;
    }
    state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    core::set_hardware_thread_count_override(0);
    std::error_code ec;
    fs::remove(movie, ec);
}
BENCHMARK(BM_ExportSampleMovie)->Arg(1)->Arg(2)->Arg(4)->Arg(6)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
