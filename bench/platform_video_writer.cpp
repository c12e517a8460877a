// Video writing speed in frames per second: RGBA to 4:2:0 conversion plus H.264 encoding of a
// moving picture, at 1280x720 and 1920x1080, muxed into an MP4 without audio.
#include "platform/mp4_video_writer.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace rt = velmar::gamedev::runtime;

// At the 60 fps set below, one movie is one second long.
constexpr int frames_per_movie = 60;

// A gradient with a moving band, so motion search and rate control have real work.
void paint(std::vector<std::uint8_t>& rgba, int width, int height, int index) {
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = &rgba[static_cast<std::size_t>(y) * width * 4];
        for (int x = 0; x < width; ++x) {
            // Diagonal bands 64 pixels wide, one in three, moving 8 pixels left per picture: at y
            // = 0 the edge at x = 64 in picture 0 is at x = 56 in picture 1.
            const bool band = ((x + index * 8) / 64 + y / 64) % 3 == 0;
            row[x * 4 + 0] = static_cast<std::uint8_t>(band ? 230 : x * 255 / width);
            row[x * 4 + 1] = static_cast<std::uint8_t>(y * 255 / height);
            // Outside the band blue wraps at 256 and shifts by one per picture, so the background
            // changes too.
            row[x * 4 + 2] = static_cast<std::uint8_t>(band ? 40 : (x + y + index) & 255);
            row[x * 4 + 3] = 255;
        }
    }
}

void BM_WriteH264(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    // Eight pictures are painted ahead and reused in turn, which keeps painting out of the
    // measured time. At 1920x1080 they take about 66 MB.
    std::vector<std::vector<std::uint8_t>> pictures(8, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4));
    for (int i = 0; i < 8; ++i) paint(pictures[i], width, height, i);
    velmar::gamedev::engine::video_export::options o;
    o.output_path = fs::temp_directory_path() / ("tindrel_bench_video_" + std::to_string(::getpid()) + ".mp4");
    o.width = width;
    o.height = height;
    o.fps = 60;
    o.include_audio = false;
    for (auto _ : state) {
        // One iteration is a whole movie: a new writer, 60 frames and the finalize, written over
        // the same path each time.
        rt::mp4_video_writer writer;
        std::string error;
        if (!writer.open(o, &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        for (int i = 0; i < frames_per_movie; ++i)
            writer.append_video_frame(pictures[i % 8].data(), static_cast<std::size_t>(width) * 4,
                                      static_cast<std::uint64_t>(i), &error);
        // Inside the timed loop, so the work of completing the file counts towards the frame rate.
        if (!writer.finalize(&error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * frames_per_movie, benchmark::Counter::kIsRate);
    // The error_code overload doesn't throw, so cleanup also passes when a failed open left no
    // file.
    std::error_code ec;
    fs::remove(o.output_path, ec);
}
// Wall-clock time is used because CPU time of the calling thread would leave out encoding work
// done on other threads.
BENCHMARK(BM_WriteH264)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
