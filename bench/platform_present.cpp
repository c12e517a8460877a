// The window loop presenting a 1920x1080 framebuffer each pass: upload into the streaming texture and the
// stretched draw. Runs on SDL's dummy video driver unless SDL_VIDEODRIVER names another.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "platform/window_loop.h"

namespace {

using namespace velmar::gamedev;

benchmark::State* running_state = nullptr;
unsigned frame_number = 0;

void on_frame() {
    // A changing frame, so nothing can skip the upload.
    std::memset(runtime::framebuffer.pixels, static_cast<int>(frame_number++ & 0xFF),
                static_cast<std::size_t>(runtime::framebuffer.width) * runtime::framebuffer.height * 4);
    if (!running_state->KeepRunning()) runtime::window_running = false;
}

void present_1920x1080(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    running_state = &state;
    const runtime::window_callbacks callbacks{nullptr, on_frame};
    if (runtime::run_window_loop(1920, 1080, &callbacks) != 0) state.SkipWithError("no window or presenter");
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * 1920LL * 1080 * 4);
}

}  // namespace

BENCHMARK(present_1920x1080)->Unit(benchmark::kMillisecond);
