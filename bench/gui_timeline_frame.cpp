// One frame of the timeline at 1920 x 400 with 200 expanded rows of 20 keys, without and with a font (the
// widget alone: its panel's composite is not part of it).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/mouse_state.h"
#include "core/owned_pixels.h"
#include "engine/gui/timeline/gui_timeline.h"
#include "platform/font.h"

namespace {

using namespace velmar::gamedev;
using engine::gui::timeline_entry;

// Builds 4 scenes of 50 rows. Item names repeat from scene to scene, so a row is told apart by
// scene and item together, as in "scene_0/camera_3".
std::vector<timeline_entry> rows_200() {
    std::vector<timeline_entry> rows;
    for (int s = 0; s < 4; ++s) {
        const std::string scene = "scene_" + std::to_string(s);
        for (int r = 0; r < 50; ++r) {
            const std::string item = "camera_" + std::to_string(r);
            timeline_entry row(scene, "Scene " + std::to_string(s + 1), item, "Camera " + std::to_string(r + 1), 1,
                               "Scenes");
            // Keys are 0.7 apart and each row starts 0.1 later than the one before: key 3 of row
            // 10 lies at 2.1 + 1.0 = 3.1. The first flag is set for keys 3, 10 and 17, the second
            // for 5 and 16, so no key has both.
            for (int k = 0; k < 20; ++k) row.add_key(0.7f * k + 0.1f * r, item + "/keyframe_" + std::to_string(k),
                                                     k % 7 == 3, k % 11 == 5);
            row.has_range = true;
            row.start_time = 0.1f * r;
            // The last key is number 19, at 0.7 * 19 = 13.3 after the first, so the range spans
            // exactly the row's keys.
            row.end_time = row.start_time + 13.3f;
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

// Both benchmarks run this same setup, and a null font gives the variant without text. The
// timeline keeps just the pointer, so the caller's font has to outlive this call.
void frame(benchmark::State& state, const core::font* font) {
    engine::gui::gui_timeline timeline;
    timeline.set_size(1920.0f, 400.0f);
    timeline.font = font;
    timeline.set_entries(rows_200());
    timeline.set_duration(60.0f);
    timeline.current_time = 7.5f;
    timeline.select_entry("scene_0/camera_3");
    core::owned_pixels surface(1920, 400);
    core::mouse_state pointer;
    pointer.x = 900.0f;
    pointer.y = 150.0f;
    ::velmar::gamedev::gui::frame_context ctx;
    ctx.surface = surface.get();
    ctx.pointer = &pointer;
    timeline.update_and_draw(ctx);  // warms the text cache
    for (auto _ : state) timeline.update_and_draw(ctx);
}

void timeline_frame_no_font(benchmark::State& state) { frame(state, nullptr); }
BENCHMARK(timeline_frame_no_font)->Unit(benchmark::kMicrosecond);

void timeline_frame_with_font(benchmark::State& state) {
    const core::font font = core::font::from_file(core::bundled_font_path(), 13.0f);
    frame(state, &font);
}
BENCHMARK(timeline_frame_with_font)->Unit(benchmark::kMicrosecond);

}  // namespace
