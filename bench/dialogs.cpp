// The editor's dialogs: the file picker in a folder of 20,000 files (navigating to it: listing, sorting,
// building the nodes; handing the nodes to the tree; one frame of the open picker) and a 1920 x 1080 frame
// with the scene manager open (its controls with the bundled font). Dialogs draw inside the editor frame,
// whose GUI must stay under 8 ms on 8 cores.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/mouse_state.h"
#include "core/owned_pixels.h"
#include "core/rect_drawing.h"
#include "engine/gui/dialogs/file_picker_dialog.h"
#include "engine/gui/dialogs/scene_manager_dialog.h"
#include "gui/gui_manager.h"
#include "gui/gui_menu_bar.h"
#include "gui/keyboard_focus.h"
#include "platform/font.h"
#include "platform/keyboard_state.h"

namespace {

using namespace velmar::gamedev;
namespace fs = std::filesystem;
using node = gui::gui_tree_view::tree_node;

// A 1920 x 1080 frame for a manager: the bundled font, a resting pointer, no keys.
struct frame_rig {
    core::font font = core::font::from_file(core::bundled_font_path(), 14.0f);
    gui::gui_manager manager;
    core::owned_pixels surface{1920, 1080};
    core::mouse_state mouse;
    runtime::keyboard_state keys;
    gui::frame_context ctx;

    frame_rig(float pointer_x, float pointer_y) {
        mouse.x = pointer_x;
        mouse.y = pointer_y;
        ctx.surface = surface.get();
        ctx.pointer = &mouse;
        ctx.keyboard = &keys;
        ctx.delta_time = 1.0f / 60.0f;
        // The frame under the GUI (the preview render) is not GUI time: dialogs draw over the last one.
        core::fill_rect(surface.get(), 0, 0, 1919, 1079, 20, 30, 40, 255);
    }
};

// 20,000 empty files, made once per process and removed at its end.
const fs::path& big_folder() {
    struct folder {
        fs::path path = fs::temp_directory_path() / fmt::format("tindrel_bench_picker_{}", ::getpid());
        folder() {
            fs::create_directories(path);
            for (int i = 0; i < 20000; ++i) std::ofstream(path / fmt::format("texture_{:05}.png", (i * 7919) % 20000));
        }
        ~folder() {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    };
    static const folder f;
    return f.path;
}

void picker_navigate(benchmark::State& state) {
    engine::gui::file_picker_dialog picker;
    const fs::path& folder = big_folder();
    for (auto _ : state) picker.navigate_to(folder);
    state.counters["nodes"] = static_cast<double>(picker.folder_tree->nodes.size());
    gui::drop_keyboard_focus(picker.file_name_box);
}
BENCHMARK(picker_navigate)->Unit(benchmark::kMillisecond);

void picker_set_nodes(benchmark::State& state) {
    engine::gui::file_picker_dialog picker;
    picker.navigate_to(big_folder());
    const std::vector<node> nodes = picker.folder_tree->nodes;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<node> copy = nodes;
        state.ResumeTiming();
        picker.folder_tree->set_nodes(std::move(copy));
    }
}
BENCHMARK(picker_set_nodes)->Unit(benchmark::kMillisecond);

void picker_frame(benchmark::State& state) {
    frame_rig rig(960, 400);
    auto* picker = rig.manager.add<engine::gui::file_picker_dialog>();
    picker->set_font(&rig.font);
    picker->open(engine::gui::file_picker_dialog::load_project, big_folder().string(), "", "");
    rig.manager.update_and_draw(rig.ctx);
    for (auto _ : state) rig.manager.update_and_draw(rig.ctx);
    gui::drop_keyboard_focus(picker->file_name_box);
}
BENCHMARK(picker_frame)->Unit(benchmark::kMillisecond);

engine::project scenes_and_textures() {
    engine::project p;
    for (int i = 0; i < 12; ++i) {
        engine::scene_record s;
        s.name = fmt::format("Scene {}", i + 1);
        s.start_time = 10.0 * i;
        s.end_time = 10.0 * (i + 1);
        s.settings.sky_enabled = i % 2 == 0;
        p.scenes.push_back(s);
    }
    for (int i = 0; i < 40; ++i) {
        engine::texture_asset t;
        t.id = fmt::format("tex{}", i);
        t.name = fmt::format("Texture {}", i);
        p.resources.textures.push_back(t);
    }
    return p;
}

void scene_manager_frame(benchmark::State& state) {
    frame_rig rig(1100, 300);
    auto* dialog = rig.manager.add<engine::gui::scene_manager_dialog>();
    dialog->set_font(&rig.font);
    dialog->visible = true;
    dialog->panel.visible = true;
    dialog->set_project(scenes_and_textures(), 3);
    int controls = 0;
    for (const auto& c : dialog->panel.children)
        controls += c.control.get() != static_cast<gui::gui_control*>(dialog->panel.header);
    rig.manager.update_and_draw(rig.ctx);
    for (auto _ : state) rig.manager.update_and_draw(rig.ctx);
    state.counters["controls"] = controls;
}
BENCHMARK(scene_manager_frame)->Unit(benchmark::kMillisecond);

}  // namespace
