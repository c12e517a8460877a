// One editor frame of the modeler's panels at full HD: the recipe tree of a 200-operator recipe
// (operands and edit actions nested), the primitive and surface panels, the CSG tuning window
// and the triangle debug dialog, all with text. Steady, with the pointer moving over the tree,
// and with the recipe shown again (what every recipe edit does) before the frame.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/mouse_state.h"
#include "core/owned_pixels.h"
#include "engine/gui/mesh_editor/mesh_csg_tuning_component.h"
#include "engine/gui/mesh_editor/mesh_debug_triangle_dialog_component.h"
#include "engine/gui/mesh_editor/mesh_primitive_component.h"
#include "engine/gui/mesh_editor/mesh_recipe_tree_component.h"
#include "engine/gui/mesh_editor/mesh_surface_component.h"
#include "gui/gui_button.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"
#include "gui/gui_manager.h"
#include "gui/gui_panel.h"
#include "gui/gui_slider.h"
#include "gui/gui_tree_view.h"
#include "mesh_editor_bench_recipe.h"
#include "platform/font.h"
#include "platform/keyboard_state.h"

namespace {

using namespace velmar::gamedev;
namespace eg = engine::gui;

// Walks the panel's children and recurses into nested panels. Children are held as base pointers,
// so the concrete type is found by trying casts in turn, and a control of none of these types is
// left as it is. Just the pointer is stored, so the font must outlive the controls.
void set_fonts(gui::gui_panel& panel, const core::font* f) {
    for (gui::gui_panel::child& c : panel.children) {
        gui::gui_control* control = c.control.get();
        if (auto* p = dynamic_cast<gui::gui_panel*>(control)) set_fonts(*p, f);
        else if (auto* l = dynamic_cast<gui::gui_label*>(control)) l->font = f;
        else if (auto* d = dynamic_cast<gui::gui_dropdown*>(control)) d->font = f;
        else if (auto* b = dynamic_cast<gui::gui_input_box*>(control)) b->font = f;
        else if (auto* s = dynamic_cast<gui::gui_slider*>(control)) s->font = s->value_box.font = f;
        else if (auto* t = dynamic_cast<gui::gui_tree_view*>(control)) t->font = f;
        else if (auto* u = dynamic_cast<gui::gui_button*>(control)) u->font = f;
    }
}

// The controls keep a pointer to font, and contexts point to the pixels, mouse and keys, so an
// instance must not be copied or moved. font is declared first and is therefore destroyed last,
// after the controls that refer to it.
struct panels {
    core::font font = core::font::from_file(core::bundled_font_path(), 13.0f);
    gui::gui_manager manager;
    gui::gui_panel* window = nullptr;
    eg::mesh_recipe_tree_component tree;
    eg::mesh_primitive_component primitive;
    eg::mesh_surface_component surface;
    eg::mesh_csg_tuning_component tuning;
    eg::mesh_debug_triangle_dialog_component debug;
    engine::object_asset object = mesh_editor_bench::recipe_of_200();
    core::owned_pixels surface_pixels{1920, 1080};
    core::mouse_state mouse;
    runtime::keyboard_state keys;

    panels() {
        window = manager.add_panel();
        window->x = 0.0f;
        window->y = 24.0f;
        window->set_size(1920, 1056);
        window->set_header_visible(false);
        tree.build(manager, *window);
        primitive.build(*window);
        surface.build(*window);
        tuning.build(*window);
        debug.build(*window);
        // Has to follow the build calls, since it reaches only controls that already exist in the
        // window.
        set_fonts(*window, &font);
        debug.set_font(&font);
        // The layout gives the tree the window's height below its row.
        window->set_child_position(tree.tree, 0.0f, 400.0f);
        tree.tree->set_size(360.0f, 640.0f);
        tree.set_recipe(object, "mesh/operators/3");
        // Uses the primitive name that recipe_of_200 gives its source, so the fields shown belong
        // to the parameters passed.
        primitive.sync_parameter_fields("sphere", object.recipe.source.params);
        std::vector<engine::texture_asset> textures(40);
        // The ids run from texture_0 to texture_39, so the texture_7 shown below is among the
        // choices, which are set first.
        for (std::size_t i = 0; i < textures.size(); ++i) textures[i].id = "texture_" + std::to_string(i);
        surface.set_texture_choices(textures);
        surface.show_parameters({{"texture", std::string("texture_7")}, {"base_color_r", 200}});
        tuning.set_values(object.csg_tuning);
        // Made visible explicitly, so that the tuning window is part of the measured frame.
        tuning.panel->visible = true;
        debug.show_text("Triangle 12 of the subtract operator\nside primary\nclassification outside\n"
                        "a (0, 0, 0)\nb (1, 0, 0)\nc (0, 1, 0)");
        // The tree covers x 0 to 360, so this position is well to its right and no tree row is
        // under the pointer in the steady frame.
        mouse.x = 1500.0f, mouse.y = 900.0f;
    }
    // The context holds pointers into this object and must not outlive it. Because of them, a
    // benchmark can change mouse between frames and go on using the same context.
    gui::frame_context context() {
        gui::frame_context ctx;
        ctx.surface = surface_pixels.get();
        ctx.delta_time = 1.0f / 60.0f;
        ctx.pointer = &mouse;
        ctx.keyboard = &keys;
        return ctx;
    }
};

void mesh_panels_frame_steady(benchmark::State& state) {
    panels p;
    const gui::frame_context ctx = p.context();
    // No frame is drawn beforehand, so the first draw of the panels counts as an iteration too.
    for (auto _ : state) p.manager.update_and_draw(ctx);
}
BENCHMARK(mesh_panels_frame_steady)->Unit(benchmark::kMillisecond);

void mesh_panels_frame_pointer_over_tree(benchmark::State& state) {
    panels p;
    const gui::frame_context ctx = p.context();
    int step = 0;
    for (auto _ : state) {
        p.mouse.x = 120.0f;
        // The window starts at 24 and the tree 400 below that. From 11 further down, the pointer
        // moves 22 per frame: 435 at step 0, 963 at step 24, then back to 435. That stays above
        // the tree's bottom edge at 1064.
        p.mouse.y = 24.0f + 400.0f + 11.0f + 22.0f * static_cast<float>(step++ % 25);
        p.manager.update_and_draw(ctx);
    }
}
BENCHMARK(mesh_panels_frame_pointer_over_tree)->Unit(benchmark::kMillisecond);

void mesh_panels_frame_recipe_shown_again(benchmark::State& state) {
    panels p;
    const gui::frame_context ctx = p.context();
    for (auto _ : state) {
        // The same recipe and selected path are passed each time, so the work is that of showing
        // it again, not of a changed recipe. The time covers this call and the frame after it, so
        // compare it with the steady benchmark to see the extra cost.
        p.tree.set_recipe(p.object, "mesh/operators/3");
        p.manager.update_and_draw(ctx);
    }
}
BENCHMARK(mesh_panels_frame_recipe_shown_again)->Unit(benchmark::kMillisecond);

}  // namespace
