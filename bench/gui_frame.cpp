// A 1920 x 1080 editor frame of three panels with 40 controls each (input boxes and dropdowns, with text),
// and an input box holding 10,000 characters.
#include <benchmark/benchmark.h>

#include <string>

#include "core/mouse_state.h"
#include "core/owned_pixels.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_input_box.h"
#include "gui/gui_manager.h"
#include "gui/gui_menu_bar.h"
#include "gui/gui_panel.h"
#include "platform/font.h"
#include "platform/keyboard_state.h"

namespace {

using namespace velmar::gamedev;

// Three 600 x 900 panels of 40 controls each, the pointer over the middle one.
struct three_panels {
    core::font f = core::font::from_file(core::bundled_font_path(), 13.0f);
    gui::gui_manager manager;
    core::owned_pixels frame{1920, 1080};
    core::mouse_state mouse;
    runtime::keyboard_state keys;
    gui::frame_context ctx;

    three_panels() {
        for (int p = 0; p < 3; ++p) {
            gui::gui_panel* panel = manager.add_panel();
            panel->x = 40.0f + 620.0f * static_cast<float>(p);
            panel->y = 60.0f;
            panel->set_size(600, 900);
            panel->set_title("Panel " + std::to_string(p));
            panel->header->set_font(&f);
            for (int i = 0; i < 40; ++i) {
                const float cy = 34.0f * static_cast<float>(i / 2);
                if (i % 2 == 0) {
                    gui::gui_input_box* box = panel->add_input_box(0, cy);
                    box->font = &f;
                    box->set_size(280, 28);
                    box->set_text("value " + std::to_string(i));
                } else {
                    gui::gui_dropdown* d = panel->add_dropdown(290, cy);
                    d->font = &f;
                    d->set_size(280, 28);
                    d->set_options({"Linear", "Ease in", "Ease out", "Step"});
                }
            }
        }
        mouse.x = 900, mouse.y = 500;
        ctx.surface = frame.get();
        ctx.pointer = &mouse;
        ctx.keyboard = &keys;
    }
};

// Nothing changes from frame to frame: every panel keeps its buffer and is only laid on the frame.
void three_panels_frame(benchmark::State& state) {
    three_panels ui;
    for (auto _ : state) ui.manager.update_and_draw(ui.ctx);
}
BENCHMARK(three_panels_frame)->Unit(benchmark::kMillisecond);

// The pointer moves over the middle panel every frame, from one control to the next: that panel redraws
// its chrome and its 40 controls, the other two keep their buffers.
void three_panels_frame_pointer_moving(benchmark::State& state) {
    three_panels ui;
    int i = 0;
    for (auto _ : state) {
        ui.mouse.y = 200.0f + 17.0f * static_cast<float>(i++ % 40);
        ui.manager.update_and_draw(ui.ctx);
    }
}
BENCHMARK(three_panels_frame_pointer_moving)->Unit(benchmark::kMillisecond);

void long_input_box(benchmark::State& state) {
    const core::font f = core::font::from_file(core::bundled_font_path(), 13.0f);
    gui::gui_input_box box;
    box.font = &f;
    box.set_size(400, 28);
    std::string text;
    for (int i = 0; i < 10000; ++i) text += static_cast<char>('a' + i % 26);
    box.set_text(text);
    box.focused = true;
    core::owned_pixels frame(420, 40);
    runtime::keyboard_state keys;
    gui::frame_context ctx;
    ctx.surface = frame.get();
    ctx.keyboard = &keys;
    int i = 0;
    for (auto _ : state) {
        // One edit a frame: the prefix widths are rebuilt once, in one pass.
        keys.text_input = std::string(1, static_cast<char>('a' + (i++ % 26)));
        box.update_and_draw(ctx);
    }
}
BENCHMARK(long_input_box)->Unit(benchmark::kMicrosecond);

}  // namespace
