// The editor's GUI pass over a 1920 x 1080 frame on the sample: every control the start-up makes, the
// layout windows shown (with a dialog open in the second case); the preview render is not part of it.
// Also one statistics refresh (the three pages built, the frame performance page shown).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "app_editing_bench.h"
#include "core/owned_pixels.h"
#include "gui/gui_manager.h"

namespace {

using namespace editing_bench;

void BM_gui_pass(benchmark::State& state) {
    started_editor e;
    const bool dialog = state.range(0) == 1;
    if (dialog) {
        if (!e.workspace->has_dialog(editor_dialog::message)) {
            state.SkipWithError("no message dialog in this build");
            return;
        }
        e.workspace->show_message("PROJECT MEDIA MISSING", "Loaded project:\nsample_demo.qdy.txt");
    }
    // A few frames first: fonts and panels fill their caches.
    for (int i = 0; i < 3; ++i) e.workspace->draw_gui(e.surface.get(), 1.0f / 60.0f);
    // A new preview picture lies under the GUI every frame: opaque, as the playback frame leaves it.
    const std::size_t bytes = static_cast<std::size_t>(1920) * 1080 * 4;
    std::vector<std::uint8_t> preview(bytes);
    for (std::size_t i = 0; i < bytes; i += 4) {
        preview[i] = static_cast<std::uint8_t>(i / 4 % 251);
        preview[i + 1] = static_cast<std::uint8_t>(i / 4 / 1920 % 241);
        preview[i + 2] = 24;
        preview[i + 3] = 255;
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(e.surface->pixels, preview.data(), bytes);
        state.ResumeTiming();
        e.workspace->draw_gui(e.surface.get(), 1.0f / 60.0f);
    }
    state.counters["controls"] = static_cast<double>(e.workspace->manager->controls.size());
}
BENCHMARK(BM_gui_pass)->Arg(0)->Arg(1)->ArgNames({"dialog"})->Unit(benchmark::kMillisecond);

void BM_stats_refresh(benchmark::State& state) {
    started_editor e;
    e.workspace->stats_page = 1;
    for (auto _ : state) e.workspace->refresh_stats_panel();
}
BENCHMARK(BM_stats_refresh)->Unit(benchmark::kMicrosecond);

}  // namespace
