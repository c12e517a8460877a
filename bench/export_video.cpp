// A whole video export of the shipped sample (30 s, three scenes, H.264 with its AAC mix): at
// 1280x720 and 10 frames per second (300 frames) by the export's worker count, then at 30 frames
// per second (900 frames) at 1280x720 and 1920x1080 with 8 workers. The counters are frames
// exported per second and the real-time factor (seconds of movie per second of export).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>

#include "core/hardware_threads.h"
#include "engine/export/video_export_job.h"
#include "engine/project/project_file.h"

namespace {

namespace fs = std::filesystem;
using namespace velmar::gamedev;

// Processor time of every thread of this program.
double process_cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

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
    const int width = static_cast<int>(state.range(1));
    const int height = static_cast<int>(state.range(2));
    const int fps = static_cast<int>(state.range(3));
    // The export keeps two hardware threads for the application.
    core::set_hardware_thread_count_override(workers + 2);
    const fs::path movie = fs::temp_directory_path() / ("tindrel-bench-export-" + std::to_string(::getpid()) + ".mp4");
    engine::video_export::options o;
    o.output_path = movie;
    o.width = width;
    o.height = height;
    o.fps = fps;
    std::uint64_t frames = 0;
    double seconds = 0.0;
    const double cpu_start = process_cpu_seconds();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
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
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    // On a busy machine the processor time a frame moves far less than the wall time.
    if (frames > 0) state.counters["cpu_ms_per_frame"] = (process_cpu_seconds() - cpu_start) * 1e3 / static_cast<double>(frames);
    if (seconds > 0.0) {
        state.counters["realtime_x"] = static_cast<double>(frames) / static_cast<double>(fps) / seconds;
    }
    core::set_hardware_thread_count_override(0);
    std::error_code ec;
    fs::remove(movie, ec);
}
BENCHMARK(BM_ExportSampleMovie)
    ->ArgNames({"workers", "w", "h", "fps"})
    ->ArgsProduct({{1, 2, 4, 6}, {1280}, {720}, {10}})
    ->Args({8, 1280, 720, 30})
    ->Args({8, 1920, 1080, 30})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace
