// A tree view of 10,000 and 100,000 nodes, all under one root with groups of nine items of ten leaves:
// set_nodes, one frame hovering in a 400 x 900 view at 1920 x 1080, and one click on the root (its
// callbacks each get a copy of the whole tree).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/mouse_state.h"
#include "core/owned_pixels.h"
#include "gui/gui_tree_view.h"
#include "platform/font.h"
#include "platform/keyboard_state.h"

namespace {

using namespace velmar::gamedev;
using node = gui::gui_tree_view::tree_node;

// Returns exactly count nodes, root included, because made is checked before each new one. A full
// group holds 1 + 9 + 90 = 100 nodes. For 10,000, the root and 99 full groups make 9,901, and the
// 100th group takes the remaining 99, one leaf short. A count of 1 or less gives the root alone.
std::vector<node> make_tree(int count) {
    node root;
    root.id = root.label = "scene";
    int made = 1;
    for (int g = 0; made < count; ++g) {
        node group;
        group.id = group.label = "group " + std::to_string(g);
        ++made;
        for (int i = 0; i < 9 && made < count; ++i) {
            node item;
            item.id = group.id + "/item " + std::to_string(i);
            item.label = "item " + std::to_string(i);
            item.detail = "12.5 s";
            ++made;
            for (int k = 0; k < 10 && made < count; ++k) {
                node leaf;
                leaf.id = item.id + "/key " + std::to_string(k);
                leaf.label = "key " + std::to_string(k);
                // Leaves 0, 3, 6 and 9 of an item carry a marker.
                leaf.has_marker = k % 3 == 0;
                ++made;
                // Each node is moved into its parent only once its own children are complete, so
                // no subtree is copied and nothing is added to a moved-from node.
                item.children.push_back(std::move(leaf));
            }
            group.children.push_back(std::move(item));
        }
        root.children.push_back(std::move(group));
    }
    std::vector<node> nodes;
    nodes.push_back(std::move(root));
    return nodes;
}

void tree_set_nodes(benchmark::State& state) {
    const std::vector<node> tree = make_tree(static_cast<int>(state.range(0)));
    gui::gui_tree_view view;
    view.set_size(400, 900);
    // Filled once before the loop, so that the first timed call also replaces a tree of the same
    // size, like the later ones.
    view.set_nodes(tree);
    for (auto _ : state) {
        // set_nodes is handed its vector by move, so each pass needs a fresh copy. Making that
        // copy is kept off the clock.
        state.PauseTiming();
        std::vector<node> copy = tree;
        state.ResumeTiming();
        view.set_nodes(std::move(copy));
    }
    state.counters["rows"] = static_cast<double>(view.rows.size());
}
BENCHMARK(tree_set_nodes)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// ctx and view hold pointers to other members of this struct, so an instance must stay where it
// was built and not be copied or moved.
struct frame_setup {
    core::font font = core::font::from_file(core::bundled_font_path(), 13.0f);
    gui::gui_tree_view view;
    core::owned_pixels surface{1920, 1080};
    core::mouse_state mouse;
    runtime::keyboard_state keys;
    gui::frame_context ctx;

    explicit frame_setup(int count) {
        view.x = 40;
        view.y = 80;
        view.set_size(400, 900);
        view.font = &font;
        view.set_nodes(make_tree(count));
        // Starts halfway down the content, so rows lie both above and below the visible part.
        // content_height is read after the size and nodes are set.
        view.scroll = view.content_height / 2.0f;
        mouse.x = 200;
        mouse.y = 400;
        ctx.surface = surface.get();
        ctx.pointer = &mouse;
        ctx.keyboard = &keys;
        ctx.delta_time = 1.0f;  // every click a single one
    }
};

void tree_frame(benchmark::State& state) {
    // The pointer stays at (200, 400), inside the view's 40 to 440 by 80 to 980, for every frame.
    frame_setup f(static_cast<int>(state.range(0)));
    for (auto _ : state) f.view.update_and_draw(f.ctx);
}
BENCHMARK(tree_frame)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void tree_click(benchmark::State& state) {
    frame_setup f(static_cast<int>(state.range(0)));
    // Undoes the halfway scroll of frame_setup, which would leave the root row out of sight above
    // the view.
    f.view.scroll = 0;
    f.mouse.x = 200;
    f.mouse.y = 80 + 11;  // the root row
    std::size_t seen = 0;
    double clock = 0.0;
    // Adding to seen, which is passed to DoNotOptimize after the loop, gives both callbacks a
    // result that can't be discarded.
    f.view.on_select = [&](const node& n) { seen += n.children.size(); };
    f.view.on_activate = [&](const node& n) { seen += n.children.size(); };
    for (auto _ : state) {
        clock += 1.0;  // never a double click
        // Press and release go to separate frames, with the mouse's frame state cleared after
        // each, so one iteration times two calls of update_and_draw.
        core::mouse_button_down_at(f.mouse, 0, f.mouse.x, f.mouse.y, clock);
        f.view.update_and_draw(f.ctx);
        core::clear_mouse_frame(f.mouse);
        core::mouse_button_up_at(f.mouse, 0, f.mouse.x, f.mouse.y);
        f.view.update_and_draw(f.ctx);
        core::clear_mouse_frame(f.mouse);
    }
    benchmark::DoNotOptimize(seen);
}
BENCHMARK(tree_click)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
