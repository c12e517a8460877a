// The object explorer on a large project: 50 scenes of 20 camera, light and object tracks (about seven of
// each) with 50 keyframes each, about 50,000 nodes. The tree built from the project (every text formatted,
// then handed to the view), the view given a prepared tree alone, the refresh that follows an edit (of one
// keyframe, a keyframe added, the first scene deleted and put back, an object asset renamed, nothing), and
// one 1920 x 1080 frame of the docked window with the bundled font, steady and with the pointer moving over
// the rows.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/mouse_state.h"
#include "core/owned_pixels.h"
#include "engine/gui/explorer/object_explorer.h"
#include "engine/project/project.h"
#include "gui/gui_manager.h"
#include "gui/gui_panel.h"
#include "gui/gui_tree_view.h"
#include "platform/font.h"
#include "platform/keyboard_state.h"

namespace {

using namespace velmar::gamedev;
namespace eg = engine::gui;

// Gives the track 50 copies of `key`, 0.2 s apart from the scene's start. In scene 3 they run from
// 30.0 to 39.8, so the last one still falls inside the scene's span of 30 to 40 s. `Key` must be
// the element type of the track's own keyframes, since the vector is moved in whole.
template <typename Track, typename Key>
void fill_track(Track& track, int scene, int t, Key key) {
    track.id = fmt::format("track_{}_{}", scene, t);
    track.name = fmt::format("Track {}", t);
    std::vector<Key> keys(50, key);
    for (int k = 0; k < 50; ++k) keys[static_cast<std::size_t>(k)].time = scene * 10.0 + k * 0.2;
    track.keyframes = std::move(keys);
}

// The remainder of t by 3 picks the track kind, so t = 0 to 19 gives 7 camera, 7 light and 6
// object tracks per scene. With 50 scenes that makes 1,000 tracks and 50,000 keyframes.
engine::project large_project() {
    engine::project p;
    for (int i = 0; i < 20; ++i) {
        engine::texture_asset t;
        t.id = fmt::format("tex_{}", i);
        t.name = fmt::format("Texture {}", i);
        p.resources.textures.push_back(t);
        engine::object_asset a;
        a.id = fmt::format("mesh_{}", i);
        a.name = fmt::format("Mesh {}", i);
        p.resources.object_assets.push_back(a);
    }
    for (int s = 0; s < 50; ++s) {
        engine::scene_record scene;
        scene.id = fmt::format("scene_{}", s + 1);
        scene.name = fmt::format("Scene {}", s + 1);
        scene.start_time = s * 10.0;
        scene.end_time = s * 10.0 + 10.0;
        for (int t = 0; t < 20; ++t) {
            if (t % 3 == 0) {
                engine::camera_track c;
                fill_track(c, s, t, engine::camera_keyframe{});
                scene.camera_tracks.push_back(std::move(c));
            } else if (t % 3 == 1) {
                engine::light_track l;
                fill_track(l, s, t, engine::light_keyframe{});
                scene.light_tracks.push_back(std::move(l));
            } else {
                engine::object_track o;
                fill_track(o, s, t, engine::object_keyframe{});
                // Object tracks have t = 2, 5, up to 17, so each id names one of the 20 mesh
                // assets made above.
                o.mesh_asset_id = fmt::format("mesh_{}", t);
                scene.object_tracks.push_back(std::move(o));
            }
        }
        p.scenes.push_back(std::move(scene));
    }
    return p;
}

// Member order matters: the panel comes from the manager, and the explorer is built from both, so
// they must be declared in this sequence. The explorer and the frame context keep pointers to
// sibling members (font, project, surface, mouse, keys), so an instance has to stay where it was
// constructed; a copy would still point into the original.
struct explorer_setup {
    core::font font = core::font::from_file(core::bundled_font_path(), 13.0f);
    gui::gui_manager manager;
    gui::gui_panel* panel = manager.add_panel();
    eg::ObjectExplorer explorer{manager, panel};
    engine::project project = large_project();
    eg::ObjectExplorer::texture_name_map names;
    core::owned_pixels surface{1920, 1080};
    core::mouse_state mouse;
    runtime::keyboard_state keys;
    gui::frame_context ctx;

    explorer_setup() {
        explorer.set_font(&font);
        explorer.document = &project;
        // Docked at the right edge between the menu bar and the timeline.
        panel->x = 1920.0f - 300.0f;
        panel->y = 38.0f;
        panel->set_size(300.0f, 762.0f);
        panel->visible = true;
        explorer.rebuild_tree(project, names);
        // The panel's left edge is at x = 1620, so a pointer at (10, 10) starts well away from the
        // rows.
        mouse.x = 10;
        mouse.y = 10;
        ctx.surface = surface.get();
        ctx.pointer = &mouse;
        ctx.keyboard = &keys;
        ctx.delta_time = 1.0f / 60.0f;
    }
    // Walks the tree with an explicit stack of pointers into the nodes, which hold only while the
    // tree is not rebuilt. Each node is counted when popped, and the order of the visit does not
    // affect the total.
    std::size_t node_count() const {
        std::size_t n = 0;
        std::vector<const gui::gui_tree_view::tree_node*> stack;
        for (const auto& root : explorer.tree->nodes) stack.push_back(&root);
        while (!stack.empty()) {
            const auto* node = stack.back();
            stack.pop_back();
            ++n;
            for (const auto& child : node->children) stack.push_back(&child);
        }
        return n;
    }
};

void explorer_build(benchmark::State& state) {
    explorer_setup f;
    for (auto _ : state) {
        // Every node made afresh, as on a project's first showing.
        f.explorer.forget_built_tree();
        f.explorer.rebuild_tree(f.project, f.names);
    }
    state.counters["nodes"] = static_cast<double>(f.node_count());
}
BENCHMARK(explorer_build)->Unit(benchmark::kMillisecond);

void explorer_set_nodes(benchmark::State& state) {
    explorer_setup f;
    const std::vector<gui::gui_tree_view::tree_node> tree = f.explorer.tree->nodes;
    for (auto _ : state) {
        state.PauseTiming();
        // The view takes its nodes by move, which uses the vector up, so every iteration needs a
        // new copy; it is made with the clock stopped.
        std::vector<gui::gui_tree_view::tree_node> copy = tree;
        state.ResumeTiming();
        f.explorer.tree->set_nodes(std::move(copy));
    }
    state.counters["rows"] = static_cast<double>(f.explorer.tree->rows.size());
}
BENCHMARK(explorer_set_nodes)->Unit(benchmark::kMillisecond);

// Each iteration is one edit of the project followed by the explorer's refresh, as the editor runs them.
template <typename Edit>
void run_edits(benchmark::State& state, Edit edit) {
    explorer_setup f;
    // Starts false, so an edit first gets false and then alternates. The edits below rely on this:
    // their false branch makes the change and their true branch undoes it, which keeps the project
    // from growing or shrinking over a long run.
    bool flip = false;
    for (auto _ : state) {
        state.PauseTiming();
        edit(f.project, flip);
        flip = !flip;
        state.ResumeTiming();
        f.explorer.rebuild_tree(f.project, f.names);
    }
    state.counters["rows"] = static_cast<double>(f.explorer.tree->rows.size());
}

void explorer_refresh_unchanged(benchmark::State& state) {
    run_edits(state, [](engine::project&, bool) {});
}
BENCHMARK(explorer_refresh_unchanged)->Unit(benchmark::kMillisecond);

void explorer_edit_keyframe(benchmark::State& state) {
    run_edits(state, [](engine::project& p, bool flip) {
        // This is the track made with t = 11. Alternating between 2 and 1 means two edits in a row
        // never write the same value, so the refresh does not meet an unchanged keyframe on the
        // second and later rounds.
        p.scenes[25].object_tracks[3].keyframes[10].position[0] = flip ? 1.0f : 2.0f;
    });
}
BENCHMARK(explorer_edit_keyframe)->Unit(benchmark::kMillisecond);

void explorer_add_keyframe(benchmark::State& state) {
    run_edits(state, [](engine::project& p, bool flip) {
        // The list swings between 50 and 51 keyframes; the pop removes exactly what the previous
        // round appended. The extra key is a copy of the last one, so both have the time 259.8.
        auto& keys = p.scenes[25].camera_tracks[2].keyframes;
        if (flip) keys.pop_back();
        else keys.push_back(keys.back());
    });
}
BENCHMARK(explorer_add_keyframe)->Unit(benchmark::kMillisecond);

void explorer_delete_first_scene(benchmark::State& state) {
    // Keeps the removed scene between two rounds, so it must live outside the lambda and be
    // captured by reference. The scene is moved out before its emptied slot is erased, and moved
    // back to the front on the next round. After an odd number of rounds the project is left with
    // 49 scenes.
    engine::scene_record held;
    run_edits(state, [&held](engine::project& p, bool flip) {
        if (flip) {
            p.scenes.insert(p.scenes.begin(), std::move(held));
        } else {
            held = std::move(p.scenes.front());
            p.scenes.erase(p.scenes.begin());
        }
    });
}
BENCHMARK(explorer_delete_first_scene)->Unit(benchmark::kMillisecond);

void explorer_rename_object_asset(benchmark::State& state) {
    run_edits(state, [](engine::project& p, bool flip) {
        // Object tracks made with t = 5 use this mesh, one in each of the 50 scenes, so the
        // renamed asset is one that tracks refer to.
        p.resources.object_assets[5].name = flip ? "Mesh 5" : "Renamed mesh";
    });
}
BENCHMARK(explorer_rename_object_asset)->Unit(benchmark::kMillisecond);

void explorer_frame(benchmark::State& state) {
    explorer_setup f;
    // Starts halfway down the content instead of at its first rows.
    f.explorer.tree->scroll = f.explorer.tree->content_height / 2.0f;
    for (auto _ : state) f.manager.update_and_draw(f.ctx);
}
BENCHMARK(explorer_frame)->Unit(benchmark::kMillisecond);

void explorer_frame_pointer_moving(benchmark::State& state) {
    explorer_setup f;
    f.explorer.tree->scroll = f.explorer.tree->content_height / 2.0f;
    float y = 100.0f;
    for (auto _ : state) {
        // The pointer goes down 7 pixels a frame: 107, 114 and so on to 702, which is past 700, so
        // the next frame returns to 100. With x = 1750 it stays inside the panel, which spans 1620
        // to 1920 across and 38 to 800 down.
        y = y > 700.0f ? 100.0f : y + 7.0f;
        core::mouse_move_to(f.mouse, 1750.0f, y);
        f.manager.update_and_draw(f.ctx);
        // Has to follow the draw, which reads this same mouse state through the context.
        core::clear_mouse_frame(f.mouse);
    }
}
BENCHMARK(explorer_frame_pointer_moving)->Unit(benchmark::kMillisecond);

}  // namespace
