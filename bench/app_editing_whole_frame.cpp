// The editor's whole frame through the window loop, on the sample, paused, at 1920 x 1080 with 8 workers:
// the input records, the GUI pass, the preview when it changed, and the present (SDL's dummy video driver
// unless SDL_VIDEODRIVER names another). Scripts a user runs: a click on a menu (open, then closed by a
// click beside it), an explorer row closed and opened again by a click on its arrow, and a timeline key
// dragged to and fro.
// Counters: the slowest and the mean pass and GUI part in milliseconds, the mean pass with and without a
// preview render, and the passes that rendered the preview.
//
// Also the processor time of an idle editor over 10 s of wall time after its first picture (the frames that
// draw it are counted apart), with the loop waiting for input and (sleeps=0) drawing and rendering the
// preview every pass as it did before it could wait; and the work of idle frames in each mode.
//
// And a burst of keys on a slow view, End and 38 digits typed 5 ms apart and read by one frame, against one key a
// frame: the sample's Bent Ring at 1024 x 1024 segments (2,097,152 triangles) open in the modeler; the same in
// Layout with a camera key window typed in; key windows on a track of 100,001 keys and among 200 object tracks;
// a texture editor showing an 8192 x 8192 picture and the Composer on a 30-minute MP3, a slider's entry typed in.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include <cmath>
#include <optional>

#include "app_editing_bench.h"
#include "baked_track.h"
#include "core/hardware_threads.h"
#include "core/mouse_state.h"
#include "core/owned_pixels.h"
#include "engine/app/workspace_mode.h"
#include "engine/gui/asset_editors/audio_editor.h"
#include "engine/gui/asset_editors/texture_editor.h"
#include "engine/gui/dialogs/message_dialog.h"
#include "engine/gui/explorer/object_explorer.h"
#include "engine/gui/timeline/keyframe_editor_base.h"
#include "engine/gui/timeline/timeline_visible_rows.h"
#include "engine/playback/playback_transport.h"
#include "engine/project/record_ids.h"
#include "gui/gui_input_box.h"
#include "gui/gui_menu_bar.h"
#include "gui/gui_panel.h"
#include "gui/gui_slider.h"
#include "gui/gui_tree_view.h"
#include "platform/audio_encoding.h"
#include "platform/input_events.h"
#include "platform/key_codes.h"
#include "platform/keyboard_state.h"
#include "platform/window_loop.h"

namespace {

using namespace editing_bench;
using clock_type = std::chrono::steady_clock;
namespace toolkit = velmar::gamedev::gui;
namespace eg = velmar::gamedev::engine::gui;

double ms_between(clock_type::time_point a, clock_type::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

double process_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// A pointer step of a script: where the pointer is this frame and what its left button does.
struct step {
    float x = 0.0f;
    float y = 0.0f;
    int button = 0;  // 0 nothing, 1 press, 2 release
};

// The editor in the window loop: each pass runs the next step of the script, then the application's frame.
struct looping_editor {
    started_editor e;
    std::vector<step> script;
    std::function<bool()> keep_running;
    std::function<void()> before_frame;
    std::function<void()> after_frame;
    std::size_t next = 0;
    double press_clock = 100.0;
    clock_type::time_point last_pass{};
    bool timed = false;
    bool renders_every_pass = false;
    std::vector<double> passes, render_passes, guis;  // passes without and with a preview render
    bool rendered_last = false;
    std::uint64_t renders = 0;

    static looping_editor* current;

    looping_editor() {
        // No button or key left down by an earlier script.
        core::mouse = core::mouse_state{};
        runtime::keyboard = runtime::keyboard_state{};
        core::set_hardware_thread_count_override(8);
        ::setenv("SDL_VIDEODRIVER", "dummy", 0);
        // Paused at 4 s: the transport stopped where the sample left it, nothing plays.
        playback::runtime_context& rt = *e.app->runtime();
        if (rt.transport) rt.transport->set_state(playback_state::paused, false);
        rt.position = 4.0f;
    }
    ~looping_editor() { core::set_hardware_thread_count_override(0); }

    static void frame_hook() {
        looping_editor& l = *current;
        const clock_type::time_point now = clock_type::now();
        if (l.timed) (l.rendered_last ? l.render_passes : l.passes).push_back(ms_between(l.last_pass, now));
        l.last_pass = now;
        if (!l.keep_running()) {
            runtime::window_running = false;
            return;
        }
        if (!l.script.empty()) {
            const step& s = l.script[l.next++ % l.script.size()];
            core::mouse_move_to(core::mouse, s.x, s.y);
            // A second apart, so no two presses make a double click.
            if (s.button == 1) core::mouse_button_down_at(core::mouse, 0, s.x, s.y, l.press_clock += 1.0);
            if (s.button == 2) core::mouse_button_up_at(core::mouse, 0, s.x, s.y);
        }
        // As the editor was before it could sleep: every pass renders the preview again.
        if (l.renders_every_pass) l.e.app->note_preview_change();
        if (l.before_frame) l.before_frame();
        const std::uint64_t reuses = l.e.app->preview_reuses();
        l.e.app->on_frame();
        l.rendered_last = l.e.app->preview_reuses() == reuses;
        if (l.rendered_last) ++l.renders;
        const perf_sample_window& gui = l.e.app->frame_timing(frame_phase::gui);
        if (!gui.empty()) l.guis.push_back(gui.at(gui.size() - 1).ms);
        l.timed = true;
        if (l.after_frame) l.after_frame();
    }
    static double idle_hook() { return current->e.app->idle_wait_seconds(); }

    // Two frames through the loop (the panels docked, the rows laid out), then the figures start
    // afresh.
    void settle() {
        keep_running = [n = 0]() mutable { return ++n < 3; };
        run(false);
        restart_figures();
    }
    void restart_figures() {
        timed = false;
        passes.clear();
        render_passes.clear();
        guis.clear();
        renders = 0;
    }

    int run(bool waits) {
        current = this;
        const runtime::window_callbacks callbacks{nullptr, &frame_hook, nullptr, waits ? &idle_hook : nullptr};
        const int result = runtime::run_window_loop(1920, 1080, &callbacks);
        current = nullptr;
        return result;
    }
};
looping_editor* looping_editor::current = nullptr;

void report(benchmark::State& state, const looping_editor& l) {
    const auto mean = [](const std::vector<double>& v) {
        double sum = 0.0;
        for (double x : v) sum += x;
        return v.empty() ? 0.0 : sum / static_cast<double>(v.size());
    };
    const auto max = [](const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); };
    std::vector<double> all = l.passes;
    all.insert(all.end(), l.render_passes.begin(), l.render_passes.end());
    state.counters["pass_ms_max"] = max(all);
    state.counters["pass_ms_mean"] = mean(all);
    state.counters["gui_only_pass_ms_mean"] = mean(l.passes);
    state.counters["render_pass_ms_mean"] = mean(l.render_passes);
    state.counters["gui_ms_max"] = max(l.guis);
    state.counters["gui_ms_mean"] = mean(l.guis);
    state.counters["preview_renders"] = static_cast<double>(l.renders);
}

// Runs the script through the window loop, one benchmark iteration a pass.
void run_script(benchmark::State& state, looping_editor& l) {
    l.keep_running = [&state] { return state.KeepRunning(); };
    if (l.run(false) != 0) {
        state.SkipWithError("no window or presenter");
        return;
    }
    report(state, l);
}

// Press and release on the point, then the pointer rests there a frame.
void click(std::vector<step>& script, float x, float y) {
    script.push_back({x, y, 1});
    script.push_back({x, y, 2});
    script.push_back({x, y, 0});
}

void menu_click(benchmark::State& state) {
    looping_editor l;
    l.settle();
    const toolkit::gui_menu_bar* bar = l.e.workspace->main_menu_bar;
    const toolkit::gui_menu_bar::entry* file = nullptr;
    for (const auto& entry : bar->entries)
        if (entry.kind == 0 && entry.menu && entry.menu->label == "FILE") file = &entry;
    if (file == nullptr) {
        state.SkipWithError("no FILE menu");
        return;
    }
    // Opened by a click on its title, closed by a click on the empty preview beside it.
    click(l.script, bar->x + file->x + file->width / 2.0f, bar->y + 12.0f);
    click(l.script, 900.0f, 400.0f);
    run_script(state, l);
}
BENCHMARK(menu_click)->UseRealTime()->Unit(benchmark::kMillisecond);

// The row's open flag as the explorer keeps it by id.
bool row_open(const toolkit::gui_tree_view& tree, const std::string& id) {
    const auto it = tree.expanded_state.find(id);
    return it != tree.expanded_state.end() && it->second;
}

void explorer_expand(benchmark::State& state) {
    looping_editor l;
    l.settle();
    const eg::ObjectExplorer* explorer = l.e.workspace->object_explorer;
    if (explorer == nullptr || explorer->tree == nullptr || explorer->panel == nullptr || !explorer->panel->visible) {
        state.SkipWithError("no explorer shown");
        return;
    }
    const toolkit::gui_tree_view& tree = *explorer->tree;
    const toolkit::gui_panel& panel = *explorer->panel;
    // The first open track (a row three levels down with keyframes under it) wholly inside the list. Its
    // arrow is drawn centred 16 px right of where its indent starts (gui_tree_view::draw_row), inside the
    // indent-wide strip a press toggles.
    std::string id;
    float x = 0.0f, y = 0.0f;
    for (const toolkit::gui_tree_view::row& r : tree.rows) {
        const float top = panel.y + tree.y + r.y - tree.scroll;
        if (r.depth != 3 || r.node->children.empty() || !r.node->expanded) continue;
        if (top < panel.y + tree.y || top + r.height > panel.y + tree.y + tree.h) continue;
        id = r.node->id;
        x = panel.x + tree.x + static_cast<float>(r.depth) * tree.indent + 16.0f;
        y = top + r.height / 2.0f;
        break;
    }
    if (id.empty()) {
        state.SkipWithError("no open track row shown in the explorer");
        return;
    }
    click(l.script, x, y);  // closed
    click(l.script, x, y);  // opened again
    // Once through untimed: each click must toggle the row.
    std::vector<bool> seen;
    l.after_frame = [&] { seen.push_back(row_open(tree, id)); };
    l.keep_running = [&seen] { return seen.size() < 6; };
    if (l.run(false) != 0) {
        state.SkipWithError("no window or presenter");
        return;
    }
    if (seen != std::vector<bool>{false, false, false, true, true, true}) {
        state.SkipWithError("the clicks did not close and open the explorer row");
        return;
    }
    l.next = 0;
    l.restart_figures();
    // Timed: every click still toggles (the presses are the first and fourth steps).
    std::size_t presses = 0, toggles = 0;
    bool last = true;
    l.after_frame = [&] {
        if ((l.next - 1) % 3 == 0) ++presses;
        const bool open = row_open(tree, id);
        if (open != last) ++toggles;
        last = open;
    };
    run_script(state, l);
    if (toggles != presses) state.SkipWithError("a click did not toggle the explorer row");
    state.counters["toggles"] = static_cast<double>(toggles);
}
BENCHMARK(explorer_expand)->UseRealTime()->Unit(benchmark::kMillisecond);

void timeline_key_drag(benchmark::State& state) {
    looping_editor l;
    l.settle();
    const eg::gui_timeline* t = l.e.workspace->timeline;
    const toolkit::gui_panel* panel = l.e.workspace->timeline_panel;
    if (t == nullptr || panel == nullptr) {
        state.SkipWithError("no timeline");
        return;
    }
    std::vector<eg::visible_row> lines;
    eg::build_visible_rows(t->groups, t->rows, lines);
    float y = -1.0f;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].type != eg::visible_row_type::entry_row) continue;
        const eg::timeline_entry& row = t->rows[lines[i].row];
        if (row.id != "scene_1/cam_1") continue;
        y = panel->y + t->y + 24.0f + 18.0f * static_cast<float>(i) + 9.0f - t->row_scroll;
    }
    if (y < 0.0f || y > panel->y + t->list_bottom()) {
        state.SkipWithError("the sample's camera row is not shown");
        return;
    }
    // The camera's key at 4 s dragged to 5.5 s over three frames, then back.
    const float x0 = panel->x + t->x_of_time(4.0f), x1 = panel->x + t->x_of_time(5.5f);
    l.script = {{x0, y, 1}, {(x0 + x1) / 2.0f, y, 0}, {x1, y, 0}, {x1, y, 2}, {x1, y, 0},
                {x1, y, 1}, {(x0 + x1) / 2.0f, y, 0}, {x0, y, 0}, {x0, y, 2}, {x0, y, 0}};
    run_script(state, l);
}
BENCHMARK(timeline_key_drag)->UseRealTime()->Unit(benchmark::kMillisecond);

// 10 s of an editor nobody touches, on the sample paused (project=1) or a new empty project (project=0).
void idle_editor_10s(benchmark::State& state) {
    const bool sample = state.range(0) == 1;
    const bool waits = state.range(1) == 1;
    for (auto _ : state) {
        state.PauseTiming();
        looping_editor l;
        if (!sample) l.e.app->new_project();
        l.renders_every_pass = !waits;
        state.ResumeTiming();
        // The first picture (the preview rendered, the panels laid out) is start-up, not idling: the 10 s
        // start, in the same window, once the editor would first wait for input.
        const clock_type::time_point start = clock_type::now();
        const double cpu_start = process_cpu_seconds();
        bool settled = false;
        clock_type::time_point idle_start{};
        double idle_cpu_start = 0.0;
        std::uint64_t frames = 0, idle_frames = 0, idle_renders = 0;
        l.after_frame = [&] {
            ++frames;
            if (settled || l.e.app->idle_wait_seconds() <= 0.0) return;
            settled = true;
            idle_start = clock_type::now();
            idle_cpu_start = process_cpu_seconds();
            idle_frames = frames;
            idle_renders = l.renders;
        };
        l.keep_running = [&] {
            const clock_type::time_point now = clock_type::now();
            return settled ? now < idle_start + std::chrono::seconds(10) : now < start + std::chrono::seconds(60);
        };
        if (l.run(waits) != 0) {
            state.SkipWithError("no window or presenter");
            return;
        }
        if (!settled) {
            state.SkipWithError("the editor never came to rest");
            return;
        }
        const double wall = std::chrono::duration<double>(clock_type::now() - idle_start).count();
        const double cpu = process_cpu_seconds() - idle_cpu_start;
        state.counters["first_frames_cpu_seconds"] = idle_cpu_start - cpu_start;
        state.counters["cpu_seconds"] = cpu;
        state.counters["core_percent"] = 100.0 * cpu / std::max(wall, 1e-9);
        state.counters["frames"] = static_cast<double>(frames - idle_frames);
        state.counters["preview_renders"] = static_cast<double>(l.renders - idle_renders);
    }
}
BENCHMARK(idle_editor_10s)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"project", "sleeps"})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// The object of the project whose mesh has the most triangles.
std::uint64_t largest_mesh(const project& p) {
    std::uint64_t best = 0;
    std::size_t most = 0;
    for (std::size_t i = 0; i < p.resources.object_assets.size(); ++i) {
        const std::size_t n = p.resources.object_assets[i].evaluated_mesh->triangles.size();
        if (n > most) {
            most = n;
            best = i;
        }
    }
    return best;
}

// Idle frames in each mode (0 Layout, 1 Materials, 2 Modeler, 3 Composer), on the sample paused (project=1,
// with the texture editor on its first texture, its largest mesh open in the modeler, the audio editor on
// its first track) or a new empty project (project=0, the mode chosen from the menu). Once the editor
// rests, each iteration is one pass of the window loop it wakes into with nothing new (the wait left out):
// `drew` counts the passes that drew. Then 10 s in the loop as it runs, waits included: `core_percent`,
// `frames`.
void idle_frames_per_mode(benchmark::State& state) {
    const bool sample = state.range(0) == 1;
    const auto mode = static_cast<workspace_mode>(state.range(1));
    looping_editor l;
    if (!sample) l.e.app->new_project();
    engine::gui::editor_workspace& w = *l.e.workspace;
    if (sample && mode == workspace_mode::materials)
        w.open_texture_editor(0);
    else if (sample && mode == workspace_mode::modeler)
        w.open_mesh_editor(largest_mesh(l.e.app->project()), true);
    else if (sample && mode == workspace_mode::composer)
        w.open_audio_editor(0, true, false);
    else if (mode != workspace_mode::layout)
        l.e.app->request_workspace_switch(mode);
    // Through the loop until the editor rests, the builds running on their threads meanwhile.
    const clock_type::time_point start = clock_type::now();
    l.keep_running = [&] {
        return l.e.app->idle_wait_seconds() <= 0.0 && clock_type::now() < start + std::chrono::seconds(60);
    };
    if (l.run(false) != 0) {
        state.SkipWithError("no window or presenter");
        return;
    }
    if (l.e.app->idle_wait_seconds() <= 0.0 || l.e.app->workspace() != mode) {
        state.SkipWithError("the editor never came to rest in the mode");
        return;
    }
    const std::uint64_t rested = l.e.app->rested_frames();
    std::uint64_t passes = 0;
    l.keep_running = [&] {
        if (!state.KeepRunning()) return false;
        ++passes;
        return true;
    };
    if (l.run(false) != 0) {
        state.SkipWithError("no window or presenter");
        return;
    }
    state.counters["drew"] = static_cast<double>(passes - (l.e.app->rested_frames() - rested));

    std::uint64_t frames = 0;
    l.after_frame = [&] { ++frames; };
    const clock_type::time_point idle_start = clock_type::now();
    const double idle_cpu_start = process_cpu_seconds();
    l.keep_running = [&] { return clock_type::now() < idle_start + std::chrono::seconds(10); };
    l.run(true);
    const double wall = std::chrono::duration<double>(clock_type::now() - idle_start).count();
    state.counters["core_percent"] = 100.0 * (process_cpu_seconds() - idle_cpu_start) / std::max(wall, 1e-9);
    state.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK(idle_frames_per_mode)
    ->ArgsProduct({{0, 1}, {0, 1, 2, 3}})
    ->ArgNames({"project", "mode"})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// The sample's project file as text, its pictures and sounds named by their whole paths (a copy saved elsewhere
// finds them).
std::string sample_text() {
    const fs::path folder = fs::path(TINDREL_SOURCE_DIR) / "Resources/projects";
    std::ifstream in(folder / "sample_demo.qdy.txt");
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    for (const std::string relative : {"\"textures/", "\"audio/"})
        for (std::size_t at = s.find(relative); at != std::string::npos; at = s.find(relative, at + relative.size()))
            s.replace(at, 1, "\"" + folder.string() + "/");
    return s;
}

// The sample with its Bent Ring at 1024 x 1024 segments, written beside the scratch home.
fs::path sample_with_a_dense_ring(const fs::path& folder) {
    std::string s = sample_text();
    const std::size_t ring = s.find("name \"Bent Ring\"");
    for (const char* param : {"param \"major_segments\" int ", "param \"minor_segments\" int "}) {
        const std::size_t at = s.find(param, ring);
        if (ring == std::string::npos || at == std::string::npos) return {};
        const std::size_t value = at + std::string(param).size();
        s.replace(value, s.find('\n', value) - value, "1024");
    }
    const fs::path file = folder / "dense_ring.qdy.txt";
    std::ofstream(file) << s;
    return file;
}

// Frames until the editor would wait for input (background builds done), at most 10 minutes; false without a
// window or presenter.
bool rest(looping_editor& l) {
    const clock_type::time_point start = clock_type::now();
    l.keep_running = [&] {
        return l.e.app->idle_wait_seconds() <= 0.0 && clock_type::now() < start + std::chrono::seconds(600);
    };
    return l.run(false) == 0;
}

// Each iteration one frame through the window loop that reads `keys` key-downs stamped 5 ms apart, as a typist
// on a slow view leaves them, a GUI pass for each: End, then digits with their text; with `digit_alone` one key
// is a digit. `ready` puts the view back as it began before each frame (not timed). `frame_ms` is the frame's
// mean time.
void time_key_bursts(benchmark::State& state, looping_editor& l, bool digit_alone,
                     const std::function<void()>& ready) {
    const int keys = static_cast<int>(state.range(0));
    // The digits go down on one key (the platform's "1").
    constexpr std::uint16_t digit_key = 18;
    std::vector<double> frames;
    clock_type::time_point frame_start{};
    std::uint64_t revision = 0, edits = 0;
    l.before_frame = [&] {
        if (ready) ready();
        revision = l.e.app->history().revision;
        const double now = std::chrono::duration<double>(clock_type::now().time_since_epoch()).count();
        const bool end_first = !(digit_alone && keys == 1);
        for (int i = 0; i < keys; ++i) {
            const bool end = i == 0 && end_first;
            runtime::input_event e;
            e.type = runtime::input_event::kind::key_down;
            e.time = now - 0.005 * static_cast<double>(keys - i);
            e.code = end ? runtime::key_code::end : digit_key;
            runtime::record_input_event(runtime::frame_events, core::mouse, e);
            runtime::key_down(runtime::keyboard, e.code, 0, false, e.time);
            if (end) continue;
            // "1234567890..." after the End.
            const std::string digit(1, static_cast<char>('0' + (end_first ? i : i + 1) % 10));
            e.type = runtime::input_event::kind::text;
            runtime::record_input_event(runtime::frame_events, core::mouse, e, digit);
            runtime::append_typed_text(runtime::keyboard, digit);
        }
        frame_start = clock_type::now();
    };
    l.after_frame = [&] {
        frames.push_back(ms_between(frame_start, clock_type::now()));
        edits += l.e.app->history().revision - revision;
        for (const std::uint16_t code : {runtime::key_code::end, digit_key}) runtime::key_up(runtime::keyboard, code, 0);
    };
    l.keep_running = [&] { return state.KeepRunning(); };
    if (l.run(false) != 0) {
        state.SkipWithError("no window or presenter");
        return;
    }
    double sum = 0.0;
    for (double ms : frames) sum += ms;
    state.counters["frame_ms"] = frames.empty() ? 0.0 : sum / static_cast<double>(frames.size());
    // The project's new states a frame: the edits its keys made.
    state.counters["edits"] = frames.empty() ? 0.0 : static_cast<double>(edits) / static_cast<double>(frames.size());
}

// The sample with its dense ring loaded; false (the benchmark skipped) without a Bent Ring.
bool load_dense_ring(benchmark::State& state, looping_editor& l) {
    const fs::path file = sample_with_a_dense_ring(l.e.home.path);
    if (file.empty()) {
        state.SkipWithError("the sample has no Bent Ring");
        return false;
    }
    l.e.load(file);
    return true;
}

// A burst on the slow view: the Bent Ring at 1024 x 1024 segments open in the modeler, End and digits that no
// box takes (the pointer away from the views), each still a pass of its own.
void modeler_key_burst(benchmark::State& state) {
    looping_editor l;
    if (!load_dense_ring(state, l)) return;
    const project& p = l.e.app->project();
    std::uint64_t ring = p.resources.object_assets.size();
    for (std::size_t i = 0; i < p.resources.object_assets.size(); ++i)
        if (p.resources.object_assets[i].name == "Bent Ring") ring = i;
    engine::gui::editor_workspace& w = *l.e.workspace;
    w.open_mesh_editor(ring, true);
    if (!rest(l) || w.mesh_editor == nullptr) {
        state.SkipWithError("no window, presenter or modeler");
        return;
    }
    state.counters["triangles"] = static_cast<double>(w.mesh_editor->preview_panel.triangle_count);
    time_key_bursts(state, l, false, {});
}
BENCHMARK(modeler_key_burst)->Arg(1)->Arg(39)->ArgNames({"keys"})->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// A key window typed in: before each frame the project and history as they were at the start (the key as
// stored, no step), the window opened on the key again and `box` of it focused, its text as stored.
std::function<void()> key_window_again(looping_editor& l, int kind, const std::string& scene_id, std::size_t track,
                                       std::size_t key,
                                       toolkit::gui_input_box* (*box)(eg::KeyframeEditorBase&)) {
    return [&l, kind, scene_id, track, key, box, kept = l.e.app->project()] {
        l.e.app->project() = kept;
        l.e.app->history().clear();
        eg::editor_workspace& w = *l.e.workspace;
        if (kind == 0) w.open_camera_keyframe_editor(scene_id, track, key);
        else w.open_object_keyframe_editor(scene_id, track, key);
        if (w.active_keyframe_editor != nullptr) box(*w.active_keyframe_editor)->gain_focus();
    };
}

// The view put as it begins and rested, then the bursts timed from there; `not_ready` says why the view does not
// take the typing, or nothing.
void bursts_on(benchmark::State& state, looping_editor& l, const std::function<void()>& again,
               const std::function<const char*()>& not_ready) {
    if (!rest(l)) {
        state.SkipWithError("no window or presenter");
        return;
    }
    again();
    if (!rest(l)) {
        state.SkipWithError("no window or presenter");
        return;
    }
    const char* why = not_ready();
    if (why == nullptr && l.e.workspace->messages != nullptr && l.e.workspace->messages->is_open())
        why = "a message is open";
    if (why != nullptr) {
        state.SkipWithError(why);
        return;
    }
    time_key_bursts(state, l, true, again);
}

// Why a key window does not take typing into its box, or null.
std::function<const char*()> key_window_not_ready(looping_editor& l,
                                                  toolkit::gui_input_box* (*box)(eg::KeyframeEditorBase&)) {
    return [&l, box]() -> const char* {
        eg::KeyframeEditorBase* k = l.e.workspace->active_keyframe_editor;
        if (k == nullptr || k->panel() == nullptr || !k->panel()->visible || !box(*k)->focused)
            return "the key window is not open on its box";
        return nullptr;
    };
}

toolkit::gui_input_box* target_y(eg::KeyframeEditorBase& k) { return k.vector_inputs[1][1]; }
toolkit::gui_input_box* position_x(eg::KeyframeEditorBase& k) { return k.vector_inputs[0][0]; }

// Layout with the Bent Ring at 1024 x 1024 segments (its linked twin built from it too): End and digits typed
// into Target Y of the Orbit Camera's first key, each digit that changes the stored value an edit.
void layout_key_window_burst(benchmark::State& state) {
    looping_editor l;
    if (!load_dense_ring(state, l)) return;
    const project& p = l.e.app->project();
    std::optional<std::pair<std::size_t, std::size_t>> orbit;
    for (std::size_t s = 0; s < p.scenes.size() && !orbit; ++s)
        for (std::size_t t = 0; t < p.scenes[s].camera_tracks.size(); ++t)
            if (p.scenes[s].camera_tracks[t].name == "Orbit Camera") orbit.emplace(s, t);
    if (!orbit) {
        state.SkipWithError("the sample has no Orbit Camera");
        return;
    }
    bursts_on(state, l,
              key_window_again(l, 0, effective_scene_id(p.scenes[orbit->first].id, orbit->first), orbit->second, 0,
                               target_y),
              key_window_not_ready(l, target_y));
}
BENCHMARK(layout_key_window_burst)->Arg(1)->Arg(39)->ArgNames({"keys"})->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// The sample with object tracks beside its own: `count` tracks of a copy of its first one (`keys` keys each, the
// copy's own when 0). Where the first copy sits.
std::pair<std::size_t, std::size_t> add_object_tracks(project& p, std::size_t count, std::size_t keys) {
    bench_baked::place first{};
    for (std::size_t i = 0; i < count; ++i) {
        const bench_baked::place at = bench_baked::add_baked_track(p, keys);
        object_track& track = p.scenes[at.scene].object_tracks[at.track];
        track.id = fmt::format("track_{}", i + 1);
        track.name = fmt::format("Track {}", i + 1);
        if (keys == 0) track.keyframes = p.scenes[at.scene].object_tracks.front().keyframes;
        if (i == 0) first = at;
    }
    return {first.scene, first.track};
}

// A key window on a track beside the sample's own (`tracks` of them, `keys` keys each): End and digits typed
// into Position X of the first such track's middle key.
void key_window_burst_beside(benchmark::State& state, std::size_t tracks, std::size_t keys) {
    looping_editor l;
    project p = l.e.app->project();
    const auto [scene, track] = add_object_tracks(p, tracks, keys);
    const std::size_t key = p.scenes[scene].object_tracks[track].keyframes.size() / 2;
    l.e.use(std::move(p));
    l.e.app->request_runtime_sync(true);
    bursts_on(state, l,
              key_window_again(l, 2, effective_scene_id(l.e.app->project().scenes[scene].id, scene), track, key,
                               position_x),
              key_window_not_ready(l, position_x));
}

// A key window on a baked track of 100,001 keys beside the sample's.
void long_track_key_window_burst(benchmark::State& state) { key_window_burst_beside(state, 1, 100001); }
BENCHMARK(long_track_key_window_burst)->Arg(1)->Arg(39)->ArgNames({"keys"})->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// The timeline with 200 object tracks beside the sample's, a key window on one of them.
void many_tracks_key_window_burst(benchmark::State& state) { key_window_burst_beside(state, 200, 0); }
BENCHMARK(many_tracks_key_window_burst)->Arg(1)->Arg(39)->ArgNames({"keys"})->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// A slider's typed entry open, showing `text`, its box holding the keyboard, as a double click on the value
// leaves it.
void open_slider_entry(toolkit::gui_slider& s, const std::string& text) {
    s.editing = true;
    s.layout_value_box();
    s.value_box.set_text(text);
    s.value_box.gain_focus();
}

std::function<const char*()> slider_not_ready(const toolkit::gui_slider& s) {
    return [&s]() -> const char* { return s.editing && s.value_box.focused ? nullptr : "the slider's entry is not open"; };
}

// Materials: the sample's Wood Floor open in the texture editor, showing an 8192 x 8192 picture (as an 8192 x
// 8192 Wood Grain with post layers builds it; made here, not built), End and digits typed into the entry of its
// first slider.
void materials_slider_entry_burst(benchmark::State& state) {
    looping_editor l;
    eg::editor_workspace& w = *l.e.workspace;
    w.open_texture_editor(0);
    if (!rest(l) || w.texture_editor == nullptr) {
        state.SkipWithError("no window, presenter or texture editor");
        return;
    }
    eg::TextureEditor& t = *w.texture_editor;
    auto big = std::make_shared<core::owned_pixels>(8192, 8192);
    std::uint8_t* px = big->get()->pixels;
    for (std::size_t i = 0; i < std::size_t{8192} * 8192; ++i, px += 4) {
        px[0] = static_cast<std::uint8_t>(i * 7);
        px[1] = static_cast<std::uint8_t>(i >> 13);
        px[2] = 90;
        px[3] = 255;
    }
    const std::shared_ptr<const core::pixel_data> image(big, big->get());
    if (!t.show_build_result(t.current_id, image, "Built")) {
        state.SkipWithError("the texture editor shows no texture");
        return;
    }
    toolkit::gui_slider* slider = nullptr;
    for (toolkit::gui_slider* s : t.parameters.sliders)
        if (slider == nullptr && s != nullptr && s->visible) slider = s;
    if (slider == nullptr) {
        state.SkipWithError("the texture shows no slider");
        return;
    }
    const std::string shown = toolkit::gui_slider::format_value(slider->value);
    bursts_on(state, l, [slider, shown] { open_slider_entry(*slider, shown); }, slider_not_ready(*slider));
}
BENCHMARK(materials_slider_entry_burst)->Arg(1)->Arg(39)->ArgNames({"keys"})->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// A 30-minute MP3 (a 440 Hz tone, mono, 44.1 kHz), made once a run in a folder of its own.
struct long_sound {
    fs::path folder = fs::temp_directory_path() / ("tindrel-bench-sound-" + std::to_string(::getpid()));
    fs::path file;
    long_sound() {
        fs::create_directories(folder);
        constexpr int rate = 44100;
        std::vector<float> samples(static_cast<std::size_t>(rate) * 60 * 30);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = 0.25f * std::sin(6.2831853f * 440.0f * static_cast<float>(i % rate) / rate);
        const fs::path made = folder / "thirty_minutes.mp3";
        if (runtime::encode_audio_file(samples.data(), samples.size(), rate, 1, made.string(), false, 192, nullptr))
            file = made;
    }
    ~long_sound() {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

// The Composer: the sample with its theme replaced by a 30-minute MP3, open in the audio editor, End and digits
// typed into the Position slider's entry.
void composer_position_entry_burst(benchmark::State& state) {
    static const long_sound sound;
    if (sound.file.empty()) {
        state.SkipWithError("no MP3 could be made");
        return;
    }
    looping_editor l;
    std::string s = sample_text();
    const std::string theme =
        "\"" + (fs::path(TINDREL_SOURCE_DIR) / "Resources/projects/audio/sample_theme.wav").string() + "\"";
    for (std::size_t at = s.find(theme); at != std::string::npos; at = s.find(theme, at))
        s.replace(at, theme.size(), "\"" + sound.file.string() + "\"");
    const fs::path file = l.e.home.path / "long_sound.qdy.txt";
    std::ofstream(file) << s;
    l.e.load(file);
    eg::editor_workspace& w = *l.e.workspace;
    w.open_audio_editor(0, true, true);
    if (!rest(l) || w.audio_editor == nullptr || w.audio_editor->edit_space.position_slider == nullptr) {
        state.SkipWithError("no window, presenter or audio editor");
        return;
    }
    toolkit::gui_slider& slider = *w.audio_editor->edit_space.position_slider;
    state.counters["seconds"] = static_cast<double>(slider.max_value);
    bursts_on(state, l, [&slider] { open_slider_entry(slider, "0"); }, slider_not_ready(slider));
}
BENCHMARK(composer_position_entry_burst)->Arg(1)->Arg(39)->ArgNames({"keys"})->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
