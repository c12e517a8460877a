// The modeler window: its layout on a 200-operator recipe (with the allocations it makes), the object
// list of 5,000 objects in nested groups, and one editor frame of the whole window at 1920 x 1056 on
// that recipe with the editing preview holding no mesh (its 3D drawing is measured elsewhere).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/mouse_state.h"
#include "core/owned_pixels.h"
#include "counting_new.h"
#include "engine/gui/mesh_editor/mesh_editor.h"
#include "gui/gui_manager.h"
#include "gui/gui_panel.h"
#include "mesh_editor_bench_recipe.h"
#include "platform/font.h"
#include "platform/keyboard_state.h"

namespace {

using namespace velmar::gamedev;
namespace eg = engine::gui;

struct modeler {
    core::font font = core::font::from_file(core::bundled_font_path(), 13.0f);
    gui::gui_manager manager;
    gui::gui_panel* window = manager.add_panel();
    eg::MeshEditor editor{manager, window};
    core::owned_pixels surface{1920, 1080};
    core::mouse_state mouse;
    runtime::keyboard_state keys;

    modeler() {
        editor.log_sink = [](int, const std::string&) {};
        editor.set_font(&font);
        window->x = 0.0f;
        window->y = 24.0f;
        window->set_size(1920.0f, 1056.0f);
        const std::vector<engine::object_asset> list{mesh_editor_bench::recipe_of_200()};
        editor.set_objects(list);
        editor.open_object(0, list[0]);
        // An operator in the middle of the tree, with its parameter rows.
        editor.selected_path = {60};
        editor.selected_node = "mesh/operators/60";
        editor.show_selected_node();
        mouse.x = 1500.0f;
        mouse.y = 900.0f;
    }
    gui::frame_context context() {
        gui::frame_context ctx;
        ctx.surface = surface.get();
        ctx.delta_time = 1.0f / 60.0f;
        ctx.pointer = &mouse;
        ctx.keyboard = &keys;
        return ctx;
    }
};

void mesh_editor_layout_200_operators(benchmark::State& state) {
    modeler m;
    m.editor.layout();
    counting_new::start();
    for (auto _ : state) m.editor.layout();
    counting_new::stop();
    state.counters["allocs_per_layout"] =
        static_cast<double>(counting_new::count()) / static_cast<double>(state.iterations());
}
BENCHMARK(mesh_editor_layout_200_operators)->Unit(benchmark::kMicrosecond);

void mesh_editor_set_objects_5000(benchmark::State& state) {
    gui::gui_manager manager;
    eg::MeshEditor editor{manager, manager.add_panel()};
    std::vector<engine::object_asset> list(5000);
    for (std::size_t i = 0; i < list.size(); ++i) {
        list[i].id = "mesh_" + std::to_string(i);
        list[i].name = "Mesh " + std::to_string(i);
        if (i % 10 != 0)
            list[i].group = "Set " + std::to_string(i % 7) + "/Part " + std::to_string(i % 13) + "/Piece " +
                            std::to_string(i % 5);
    }
    for (auto _ : state) editor.set_objects(list);
}
BENCHMARK(mesh_editor_set_objects_5000)->Unit(benchmark::kMillisecond);

void mesh_editor_window_frame(benchmark::State& state) {
    modeler m;
    const gui::frame_context ctx = m.context();
    m.manager.update_and_draw(ctx);
    for (auto _ : state) m.manager.update_and_draw(ctx);
}
BENCHMARK(mesh_editor_window_frame)->Unit(benchmark::kMillisecond);

}  // namespace
