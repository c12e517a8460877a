// Selection and transform work of the modeler's mesh preview (1920 x 1056, four views): a box over the
// whole TOP view at 20k and 50k triangles, one click pick and one transform-drag frame at 100k vertices.
#include <benchmark/benchmark.h>

#include "core/mouse_state.h"
#include "core/owned_pixels.h"
#include "engine/gui/mesh_editor/mesh_preview.h"
#include "gui/frame_context.h"
#include "platform/keyboard_state.h"
#include "renderer/geometry/mesh_primitives.h"

namespace {

using namespace velmar::gamedev;
using preview = engine::gui::mesh_preview;

void show_sphere(preview& p, renderer::mesh& mesh, int segments, int rings) {
    mesh = renderer::create_sphere_mesh(nullptr, 1.0f, segments, rings);
    p.set_size(1920.0f, 1056.0f);
    p.set_mesh(&mesh);
}

// args: segments, rings, element mode (2 vertex, 5 face).
void BM_MeshPreviewBoxSelectWholeView(benchmark::State& state) {
    preview p;
    renderer::mesh mesh;
    show_sphere(p, mesh, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    p.element_mode = static_cast<preview::element_kind>(state.range(2));
    for (auto _ : state) {
        p.box_select(0, 0.0f, 0.0f, 958.0f, 526.0f, preview::selection_op::replace);
        benchmark::DoNotOptimize(p.selection.data());
    }
    state.counters["triangles"] = static_cast<double>(mesh.triangles.size());
    state.counters["selected"] = static_cast<double>(p.selection.size());
}
BENCHMARK(BM_MeshPreviewBoxSelectWholeView)
    ->ArgNames({"segments", "rings", "mode"})
    ->ArgsProduct({{200}, {50}, {2, 5}})
    ->ArgsProduct({{250}, {100}, {2, 5}})
    ->Unit(benchmark::kMillisecond);

struct input {
    core::owned_pixels surface{1920, 1056};
    core::mouse_state mouse;
    runtime::keyboard_state keys;
    gui::frame_context context() {
        gui::frame_context ctx;
        ctx.surface = surface.get();
        ctx.pointer = &mouse;
        ctx.keyboard = &keys;
        return ctx;
    }
};

// A left click in the perspective view picks the face under it (400 x 250 sphere: 100k vertices).
void BM_MeshPreviewClickPick(benchmark::State& state) {
    preview p;
    renderer::mesh mesh;
    show_sphere(p, mesh, 400, 249);
    p.element_mode = static_cast<preview::element_kind>(state.range(0));
    input in;
    core::mouse_move_to(in.mouse, 1440.0f, 790.0f);
    for (auto _ : state) {
        core::mouse_button_down_at(in.mouse, 0, 1440.0f, 790.0f, 0.0);
        p.handle_input(in.context());
        state.PauseTiming();
        core::clear_mouse_frame(in.mouse);
        core::mouse_button_up_at(in.mouse, 0, 1440.0f, 790.0f);
        p.handle_input(in.context());
        core::clear_mouse_frame(in.mouse);
        in.mouse.last_click_time[0] = -1.0;
        state.ResumeTiming();
    }
    state.counters["vertices"] = static_cast<double>(mesh.vertices.size());
    state.counters["selected"] = static_cast<double>(p.selection.size());
}
BENCHMARK(BM_MeshPreviewClickPick)->ArgName("mode")->Arg(2)->Arg(5)->Unit(benchmark::kMillisecond);

// One frame of a move drag of the whole object at 100k vertices: the preview from the base mesh, then
// the four views drawn (wireframe).
void BM_MeshPreviewTransformDragFrame(benchmark::State& state) {
    preview p;
    renderer::mesh mesh;
    show_sphere(p, mesh, 400, 249);
    p.element_mode = preview::element_kind::object;
    p.selection = {{preview::element_kind::object, 0, 0}};
    p.set_transform_tool(preview::transform_tool::move);
    input in;
    core::mouse_move_to(in.mouse, 480.0f, 260.0f);
    core::mouse_button_down_at(in.mouse, 0, 480.0f, 260.0f, 0.0);
    p.update_and_draw(in.context());
    core::clear_mouse_frame(in.mouse);
    float x = 480.0f;
    for (auto _ : state) {
        x = x > 700.0f ? 480.0f : x + 1.0f;
        core::mouse_move_to(in.mouse, x, 260.0f);
        p.update_and_draw(in.context());
        core::clear_mouse_frame(in.mouse);
    }
    state.counters["vertices"] = static_cast<double>(mesh.vertices.size());
    state.counters["active"] = p.transform_active ? 1.0 : 0.0;
}
BENCHMARK(BM_MeshPreviewTransformDragFrame)->Unit(benchmark::kMillisecond);

}  // namespace
