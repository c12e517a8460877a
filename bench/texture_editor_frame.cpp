// The texture editor at full HD: the preview control drawing a 1024 x 1024 texture into a 1100 x 900 view
// (single at zoom 1 and 8, tiled and mirrored), set_rows plus layout for the sky's 40 rows, and whole
// editor frames (1920 x 1056) in list mode with 500 textures and in edit mode on the sky, the pointer
// moving over the preview so nothing is kept from the frame before.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/mouse_state.h"
#include "core/owned_pixels.h"
#include "engine/gui/asset_editors/texture_editor.h"
#include "engine/gui/asset_editors/texture_preview_control.h"
#include "engine/gui/components/texture_template_catalog.h"
#include "gui/gui_manager.h"
#include "gui/gui_panel.h"
#include "platform/font.h"
#include "platform/keyboard_state.h"

namespace {

using namespace velmar::gamedev;
namespace eg = engine::gui;

// The colour bytes wrap modulo 256: at x = 0, y = 1 the third is 3 * 0 - 1 = -1, stored as 255.
// Offsets come from the fixed width, so they hold only while rows are packed at 1024 * 4 bytes.
std::shared_ptr<const core::pixel_data> texture_pixels() {
    std::shared_ptr<core::pixel_data> image = core::make_shared_pixels(1024, 1024);
    for (int y = 0; y < 1024; ++y)
        for (int x = 0; x < 1024; ++x) {
            std::uint8_t* p = image->pixels + (static_cast<std::size_t>(y) * 1024 + x) * 4;
            p[0] = static_cast<std::uint8_t>(x ^ y);
            p[1] = static_cast<std::uint8_t>(x + 2 * y);
            p[2] = static_cast<std::uint8_t>(3 * x - y);
            // Alpha is chosen per 64-pixel square: (64, 256) lies in square (1, 4), whose sum 5
            // divides by 5, so it gets 180; (64, 0) sums to 1 and gets 255.
            p[3] = (x / 64 + y / 64) % 5 == 0 ? 180 : 255;  // some blended pixels too
        }
    return image;
}

// Only draw is timed: the texture and the surface are made before the loop. The surface leaves a
// 10-pixel margin on each side of the control, and one flag switches tiling and mirroring
// together.
void preview_draw(benchmark::State& state, bool tiled, float zoom) {
    core::owned_pixels surface(1120, 920);
    eg::TexturePreviewControl control;
    control.x = 10.0f;
    control.y = 10.0f;
    control.set_size(1100.0f, 900.0f);
    control.image = texture_pixels();
    control.tiled = tiled;
    control.mirror = tiled;
    control.zoom = zoom;
    control.pan_x = 300.0f;
    for (auto _ : state) {
        control.draw(surface.get());
        benchmark::DoNotOptimize(surface->pixels);
    }
}
void preview_single_zoom_1(benchmark::State& state) { preview_draw(state, false, 1.0f); }
void preview_single_zoom_8(benchmark::State& state) { preview_draw(state, false, 8.0f); }
void preview_tiled_mirrored(benchmark::State& state) { preview_draw(state, true, 1.0f); }
BENCHMARK(preview_single_zoom_1)->Unit(benchmark::kMillisecond);
BENCHMARK(preview_single_zoom_8)->Unit(benchmark::kMillisecond);
BENCHMARK(preview_tiled_mirrored)->Unit(benchmark::kMillisecond);

// The panel starts 24 pixels down and is 1056 high, so it ends at 1080, the bottom edge of the
// surface in frame_input; keep these numbers in step.
gui::gui_panel* editor_window(gui::gui_manager& manager) {
    gui::gui_panel* window = manager.add_panel();
    window->x = 0.0f;
    window->y = 24.0f;
    window->set_size(1920, 1056);
    window->set_header_visible(false);
    return window;
}

engine::texture_asset sky_texture() {
    engine::texture_asset t;
    t.id = "sky";
    t.name = "Evening Sky";
    // Keep this id equal to the one sky_rows_and_layout builds its rows from, so that the params
    // belong to those rows.
    t.params = {{"template_id", std::string("texture.procedural.sky")}, {"width", 1024}, {"height", 1024},
                {"haze", 0.35f}, {"post_warp_mode", 2}};
    return t;
}

void sky_rows_and_layout(benchmark::State& state) {
    gui::gui_manager manager;
    eg::TextureEditor editor(manager, editor_window(manager));
    const engine::texture_asset sky = sky_texture();
    editor.set_textures({sky});
    editor.open_texture(0, sky, nullptr);
    // Built once outside the loop, so the cost of making the rows stays out of the timing.
    const std::vector<eg::texture_parameter_row> rows = eg::build_texture_parameter_rows("texture.procedural.sky");
    for (auto _ : state) {
        editor.parameters.set_rows(rows, sky.params);
        editor.layout();
    }
}
BENCHMARK(sky_rows_and_layout)->Unit(benchmark::kMicrosecond);

struct frame_input {
    core::owned_pixels surface{1920, 1080};
    core::mouse_state mouse;
    runtime::keyboard_state keys;
    // The context points into this object, so the object must outlive it and stay in place.
    gui::frame_context context() {
        gui::frame_context ctx;
        ctx.surface = surface.get();
        ctx.delta_time = 1.0f / 60.0f;
        ctx.pointer = &mouse;
        ctx.keyboard = &keys;
        return ctx;
    }
};

void editor_frame(benchmark::State& state, bool editing) {
    // Declared before the editor, which receives its address, so the font is destroyed after the
    // editor.
    const core::font f = core::font::from_file(core::bundled_font_path(), 13.0f);
    gui::gui_manager manager;
    gui::gui_panel* window = editor_window(manager);
    eg::TextureEditor editor(manager, window);
    editor.set_font(&f);
    std::vector<engine::texture_asset> textures(500);
    for (std::size_t i = 0; i < textures.size(); ++i) {
        textures[i] = sky_texture();
        textures[i].id = "tex_" + std::to_string(i);
        textures[i].name = "Texture " + std::to_string(i);
    }
    editor.set_textures(textures);
    const std::shared_ptr<const core::pixel_data> pixels = texture_pixels();
    if (editing) {
        editor.open_texture(3, textures[3], pixels);
    } else {
        editor.show_list();
        editor.show_texture_preview(3, textures[3], pixels);
    }
    // Position and header are set again after the editor has used the window, so both modes are
    // measured with the same panel geometry.
    window->y = 24.0f;
    window->set_header_visible(false);
    editor.layout();
    frame_input in;
    // One context serves every frame, because later changes to in.mouse are seen through its
    // pointer.
    const gui::frame_context ctx = in.context();
    float x = 1200.0f;
    for (auto _ : state) {
        // The pointer steps one pixel a frame from 1200 to 1301, then returns to 1200, so no two
        // consecutive frames have it in the same place.
        x = x > 1300.0f ? 1200.0f : x + 1.0f;
        core::mouse_move_to(in.mouse, x, 600.0f);
        manager.update_and_draw(ctx);
        // Cleared after the draw, so that the manager still sees this frame's move.
        core::clear_mouse_frame(in.mouse);
    }
}
void list_mode_frame(benchmark::State& state) { editor_frame(state, false); }
void edit_mode_sky_frame(benchmark::State& state) { editor_frame(state, true); }
BENCHMARK(list_mode_frame)->Unit(benchmark::kMillisecond);
BENCHMARK(edit_mode_sky_frame)->Unit(benchmark::kMillisecond);

}  // namespace
