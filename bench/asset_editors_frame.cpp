// Editor frames of the asset editors at full HD: the audio editor window (1920 x 1056) with 500 tracks
// listed and one open while it previews, and a window with the colour picker popup open.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/mouse_state.h"
#include "core/owned_pixels.h"
#include "engine/gui/asset_editors/audio_editor.h"
#include "engine/gui/asset_editors/gui_audio_visualizer.h"
#include "engine/gui/components/texture_color_popup_component.h"
#include "gui/gui_manager.h"
#include "gui/gui_panel.h"
#include "platform/font.h"
#include "platform/keyboard_state.h"

namespace {

using namespace velmar::gamedev;
namespace eg = engine::gui;

// Times whole GUI frames, one per iteration, for two differently filled windows. Both benchmarks
// build a manager and a panel through editor_window, fill the panel once before the timed loop,
// and then pass the same context to update_and_draw each time. That context holds the addresses of
// the mouse and keys inside frame_input, so the frame_input object has to stay alive for the whole
// loop.
struct frame_input {
    core::owned_pixels surface{1920, 1080};
    core::mouse_state mouse;
    runtime::keyboard_state keys;
    gui::frame_context context() {
        gui::frame_context ctx;
        ctx.surface = surface.get();
        ctx.delta_time = 1.0f / 60.0f;
        ctx.pointer = &mouse;
        ctx.keyboard = &keys;
        return ctx;
    }
};

gui::gui_panel* editor_window(gui::gui_manager& manager) {
    gui::gui_panel* window = manager.add_panel();
    // The top offset of 24 plus the height of 1056 comes to 1080, so the panel ends exactly at the
    // bottom edge of the surface.
    window->x = 0.0f;
    window->y = 24.0f;
    window->set_size(1920, 1056);
    window->set_header_visible(false);
    return window;
}

void audio_editor_frame(benchmark::State& state) {
    // Declared before the manager and the editor, so it is destroyed after them; the editor is
    // given its address, not a copy made here.
    const core::font f = core::font::from_file(core::bundled_font_path(), 13.0f);
    gui::gui_manager manager;
    gui::gui_panel* window = editor_window(manager);
    eg::AudioEditor editor(manager, window);
    editor.set_font(&f);
    editor.set_secondary_font(&f);
    std::vector<engine::audio_track> tracks(500);
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        tracks[i].id = "audio_" + std::to_string(i);
        tracks[i].name = "Track " + std::to_string(i);
        tracks[i].path = "audio/track_" + std::to_string(i) + ".wav";
    }
    editor.set_tracks(tracks);
    editor.select_track(7, tracks[7]);
    editor.playback_state = 2;
    editor.set_status("Previewing");
    eg::gui_audio_visualizer* vis = editor.edit_space.visualizer.control;
    vis->samples.resize(256);
    // A step of 0.2 radians repeats about every 31 samples, so the 256 samples hold roughly eight
    // waves.
    for (std::size_t i = 0; i < vis->samples.size(); ++i) vis->samples[i] = std::sin(static_cast<float>(i) * 0.2f);
    vis->bands.assign(16, 0.6f);
    frame_input in;
    in.mouse.x = 1200.0f, in.mouse.y = 700.0f;
    const gui::frame_context ctx = in.context();
    float t = 0.0f;
    // What the application does every composer frame: position, layout, then the toolkit frame.
    for (auto _ : state) {
        // Advances by the same sixtieth of a second as delta_time, so the playback position handed
        // to the editor moves on with each frame.
        t += 1.0f / 60.0f;
        editor.set_playback_position(t, 180.0f);
        editor.layout();
        manager.update_and_draw(ctx);
    }
}
BENCHMARK(audio_editor_frame)->Unit(benchmark::kMillisecond);

void color_popup_frame(benchmark::State& state) {
    const core::font f = core::font::from_file(core::bundled_font_path(), 13.0f);
    gui::gui_manager manager;
    gui::gui_panel* window = editor_window(manager);
    eg::texture_color_popup_component popup;
    eg::editor_component_context context;
    context.font = &f;
    popup.build(*window, context);
    popup.set_color("Base Color", 0.1f, 0.05f, 0.82f);
    popup.show_at(410.0f, 112.0f);
    frame_input in;
    in.mouse.x = 600.0f, in.mouse.y = 260.0f;
    const gui::frame_context ctx = in.context();
    // Nothing is changed between iterations here, so this measures redrawing a popup that stays
    // open under a resting pointer.
    for (auto _ : state) manager.update_and_draw(ctx);
}
BENCHMARK(color_popup_frame)->Unit(benchmark::kMillisecond);

}  // namespace
