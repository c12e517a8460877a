// A seeded random walk through the editor, driven headless as the user would drive it: timeline drags and
// keys, creations and deletions, inspector, scene manager and settings applies with and without changes,
// keyframe windows typed in key by key, the modeler's panels, undo, redo, New and Load. After every step the
// project still validates (or the step changed nothing), an apply with nothing typed changes nothing, a save
// loads again to the same bytes, undoing every step of a project gives back the bytes it started from, and an
// open keyframe window or the inspector on a key stays on the key it opened until that key is gone; Escape in
// a keyframe window gives back the project and history as its typing found them; a new history step leaves
// nothing to redo that was there before it; keys (and, in a keyframe window and the scene manager, clicks on
// boxes among them) typed one event a frame, all within one frame and all within one slow frame (read long after
// the acts' own times) leave the same texts, focus and project, and so does an inspector slider dragged (pressed,
// moved and released) at those paces, in at most one step; after each pace the timeline's rows (and, for a
// keyframe window, the scene the runtime evaluated at the key) are those the project makes; after a modeler step
// the preview's meshes of what it changed, and of every mesh built from that, are the meshes the project builds;
// a rebuild of a project that validates never leaves the preview without its scene; the quit question speaks of
// unsaved changes exactly while there are some, and stays to be answered when a message from the background
// arrives under it.
//
// TINDREL_WALK_STEPS sets the length (a short walk by default), TINDREL_WALK_SEED the first seed and
// TINDREL_WALK_SEEDS how many. TINDREL_WALK_PENDING adds operations kept out of the default walk while a
// fault they find is mended: "all" (or "1"), or a comma list of their names (see walk_gates). A failure
// names its seed and step; the same seed replays the same walk. `bash scripts/walk 100000` walks long.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/typed_number.h"
#include "engine/app/zudadedudo_app.h"
#include "engine/assets/texture_build_queue.h"
#include "engine/gui/dialogs/project_settings_dialog.h"
#include "engine/gui/dialogs/resource_cleanup_dialog.h"
#include "engine/gui/dialogs/scene_manager_dialog.h"
#include "engine/gui/inspector/property_editor_dialog.h"
#include "engine/gui/timeline/keyframe_editor_base.h"
#include "engine/gui/timeline/timeline_entries_builder.h"
#include "engine/gui/asset_editors/texture_editor.h"
#include "engine/gui/dialogs/message_dialog.h"
#include "engine/gui/explorer/object_explorer.h"
#include "engine/gui/mesh_editor/mesh_editor.h"
#include "engine/gui/mesh_editor/mesh_primitive_component.h"
#include "engine/gui/mesh_editor/mesh_recipe_vocabulary.h"
#include "engine/meshes/mesh_asset_evaluation.h"
#include "engine/playback/project_load_controller.h"
#include "engine/playback/runtime_context.h"
#include "engine/playback/runtime_host.h"
#include "engine/project/mesh_dependants.h"
#include "engine/project/property_target.h"
#include "engine/project/record_ids.h"
#include "engine/project/stored_bits.h"
#include "engine/project_validation/validate_project.h"
#include "engine/project_validation/validated_project_file.h"
#include "engine/timeline/scene_evaluation.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"
#include "gui/gui_slider.h"
#include "gui/keyboard_focus.h"
#include "platform/key_codes.h"
#include "project_dialogs_rig.h"

namespace workspace_test {
namespace {

namespace fs = std::filesystem;
namespace pv = velmar::gamedev::engine::project_validation;
namespace tk = velmar::gamedev::gui;
namespace core = velmar::gamedev::core;
using target_ref = eg::property_editor_target_ref;
namespace key_code = velmar::gamedev::runtime::key_code;

std::uint64_t env_number(const char* name, std::uint64_t fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return fallback;
    return std::strtoull(text, nullptr, 10);
}

// The operations left out of the default walk, each named for the fault it still finds (none now: every
// operation holds). A gate is a name here and a walked("name") where the operation is drawn.
const std::vector<std::string_view> walk_gates = {};

// The gates TINDREL_WALK_PENDING opens: "all" or "1" for every one, or a comma list of names.
std::vector<std::string> open_gates() {
    const char* text = std::getenv("TINDREL_WALK_PENDING");
    std::vector<std::string> out;
    if (text == nullptr) return out;
    const std::string value = text;
    if (value == "all" || value == "1") return {walk_gates.begin(), walk_gates.end()};
    std::size_t start = 0;
    while (start <= value.size()) {
        std::size_t end = value.find(',', start);
        if (end == std::string::npos) end = value.size();
        const std::string name = value.substr(start, end - start);
        if (!name.empty() && name != "0") {
            if (std::find(walk_gates.begin(), walk_gates.end(), name) == walk_gates.end())
                ADD_FAILURE() << "TINDREL_WALK_PENDING names no gated operation: " << name;
            out.push_back(name);
        }
        start = end + 1;
    }
    return out;
}

// Whether the walk draws an operation: every one, unless it is gated and TINDREL_WALK_PENDING left it shut.
bool walked(std::string_view name) {
    if (std::find(walk_gates.begin(), walk_gates.end(), name) == walk_gates.end()) return true;
    static const std::vector<std::string> open = open_gates();
    return std::find(open.begin(), open.end(), name) != open.end();
}

fs::path sample_file() {
    const char* root = std::getenv("TINDREL_SOURCE_DIR");
    return fs::path(root != nullptr ? root : ".") / "Resources" / "projects" / "sample_demo.qdy.txt";
}

engine::project sample_project() {
    engine::project p;
    std::string error;
    EXPECT_TRUE(engine::load_project_file(sample_file(), &p, &error)) << error;
    return p;
}

std::string issues_text(const engine::project& p) { return pv::format_issues(pv::validate_project(p)); }

// The first lines where two saved texts differ, for a failure message.
std::string first_difference(const std::string& a, const std::string& b) {
    std::size_t line_start = 0;
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) {
        if (a[i] == '\n') line_start = i + 1;
        ++i;
    }
    const auto excerpt = [line_start](const std::string& s) {
        std::size_t end = line_start;
        for (int lines = 0; lines < 3 && end < s.size(); ++lines) end = s.find('\n', end) + 1;
        return s.substr(line_start, (end == 0 ? s.size() : end) - line_start);
    };
    return "before:\n" + excerpt(a) + "after:\n" + excerpt(b);
}

// Every record the inspector can open in the project.
std::vector<target_ref> inspector_targets(const engine::project& p) {
    std::vector<target_ref> out;
    const auto add = [&out](std::int32_t kind, std::size_t scene, std::size_t item, std::size_t sub) {
        target_ref t;
        t.kind = kind;
        t.scene_index = scene;
        t.item_index = item;
        t.sub_index = sub;
        out.push_back(t);
    };
    for (std::size_t i = 0; i < p.resources.textures.size(); ++i) add(0, 0, i, 0);
    for (std::size_t i = 0; i < p.resources.object_assets.size(); ++i) add(1, 0, i, 0);
    for (std::size_t s = 0; s < p.scenes.size(); ++s) {
        const engine::scene_record& scene = p.scenes[s];
        for (std::size_t i = 0; i < scene.camera_tracks.size(); ++i) {
            add(2, s, i, 0);
            for (std::size_t m = 0; m < scene.camera_tracks[i].modifiers.size(); ++m) add(5, s, i, m);
        }
        for (std::size_t i = 0; i < scene.light_tracks.size(); ++i) {
            add(3, s, i, 0);
            for (std::size_t m = 0; m < scene.light_tracks[i].modifiers.size(); ++m) add(6, s, i, m);
        }
        for (std::size_t i = 0; i < scene.object_tracks.size(); ++i) {
            add(4, s, i, 0);
            for (std::size_t m = 0; m < scene.object_tracks[i].modifiers.size(); ++m) add(7, s, i, m);
            for (std::size_t k = 0; k < scene.object_tracks[i].material_keyframes.size(); ++k) add(15, s, i, k);
        }
        for (std::size_t i = 0; i < scene.framebuffer_layers.size(); ++i) {
            add(11, s, i, 0);
            for (std::size_t m = 0; m < scene.framebuffer_layers[i].modifiers.size(); ++m) add(8, s, i, m);
            for (std::size_t k = 0; k < scene.framebuffer_layers[i].keyframes.size(); ++k) add(12, s, i, k);
        }
        for (std::size_t i = 0; i < scene.audio_clips.size(); ++i) {
            add(9, s, i, 0);
            for (std::size_t k = 0; k < scene.audio_clips[i].control_keyframes.size(); ++k) add(10, s, i, k);
        }
        for (std::size_t i = 0; i < scene.postprocess_tracks.size(); ++i)
            for (std::size_t k = 0; k < scene.postprocess_tracks[i].keyframes.size(); ++k) add(13, s, i, k);
        for (std::size_t k = 0; k < scene.settings_keyframes.size(); ++k) add(14, s, 0, k);
    }
    return out;
}

struct walker {
    dialogs_rig& r;
    std::uint64_t seed;
    std::mt19937_64 rng;
    std::size_t step = 0;
    std::string op;             // what the current step does
    std::string project_start;  // the bytes the current project started from
    bool failed = false;
    // The key an open keyframe window and the inspector opened: its scene and record (effective ids for a
    // window, the target's ids for the inspector), its list (window kind 0..2, or the inspector's kind) and
    // its identity.
    struct held_key {
        std::string scene_id;
        std::string item_id;
        std::int32_t list = 0;
        std::uint64_t identity = 0;
    };
    std::optional<held_key> window_key;
    std::optional<held_key> inspector_key;

    walker(dialogs_rig& rig, std::uint64_t s) : r(rig), seed(s), rng(s) {
        r.w->setup_keyframe_editors(r.manager, &ui_font());
        // Within the frame the rig draws, so they are typed in as shown.
        for (eg::KeyframeEditorBase* window : r.w->keyframe_editors) window->panel()->x = 840.0f;
        // The workspace's own modeler, wired as the editor wires it.
        r.w->ui_font = std::make_unique<core::font>(core::font::from_file(core::bundled_font_path(), 13.0f));
        r.w->manager = std::make_unique<tk::gui_manager>();
        r.w->setup_resource_editors();
        r.make_editors();
        project_start = text_of(r.project());
    }

    std::size_t pick(std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); }
    double between(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }
    bool chance(double p) { return std::bernoulli_distribution(p)(rng); }
    // One of the cases whose gate is open ("" for an ungated case), as its index in the list.
    std::size_t pick_open(std::initializer_list<std::string_view> gates) {
        std::vector<std::size_t> open;
        for (std::size_t i = 0; i < gates.size(); ++i)
            if (gates.begin()[i].empty() || walked(gates.begin()[i])) open.push_back(i);
        return open[pick(open.size())];
    }

    void fail(const std::string& what) {
        ADD_FAILURE() << fmt::format("random walk seed {} step {} ({}): {}", seed, step, op, what);
        failed = true;
    }

    // A number as the user may type it: sensible, at an edge, or far out of range.
    std::string typed_number() {
        switch (pick(6)) {
            case 0: return fmt::format("{:.2f}", between(0.0, 1.0));
            case 1: return fmt::format("{:.3f}", between(-10.0, 30.0));
            case 2: return "0";
            case 3: return "-1";
            case 4: return "1e9";
            default: return fmt::format("{}", static_cast<int>(pick(300)));
        }
    }

    const eg::timeline_entry* random_row(const std::function<bool(const eg::timeline_entry&)>& fits) {
        std::vector<const eg::timeline_entry*> rows;
        for (const eg::timeline_entry& row : r.widget.rows)
            if (fits(row)) rows.push_back(&row);
        return rows.empty() ? nullptr : rows[pick(rows.size())];
    }
    double project_end() const {
        double end = 10.0;
        for (const engine::scene_record& s : r.project().scenes) end = std::max(end, s.end_time);
        return end;
    }
    std::size_t scene_count() const { return r.project().scenes.size(); }

    // ---- The operations ----

    void key_move() {
        const eg::timeline_entry* row = random_row([](const eg::timeline_entry& e) { return !e.key_times.empty(); });
        if (row == nullptr) return;
        const eg::timeline_entry copy = *row;
        const float from = copy.key_times[pick(copy.key_times.size())];
        float to = static_cast<float>(from + between(-3.0, 3.0));
        // Onto another key of the row, as a snap would drop it.
        if (chance(0.2)) to = copy.key_times[pick(copy.key_times.size())];
        op = fmt::format("move key of {} from {} to {}", copy.id, from, to);
        r.widget.on_keyframe_move(copy, from, to);
    }
    void key_add() {
        const eg::timeline_entry* row = random_row([](const eg::timeline_entry& e) {
            return e.kind != static_cast<std::int32_t>(eg::timeline_entry_kind::scene) && !e.scene_id.empty();
        });
        if (row == nullptr) return;
        const eg::timeline_entry copy = *row;
        float t = static_cast<float>(between(0.0, project_end()));
        // Now and then where the row already has a key: that adds nothing.
        if (!copy.key_times.empty() && chance(0.25)) t = copy.key_times[pick(copy.key_times.size())];
        op = fmt::format("add key to {} at {}", copy.id, t);
        r.widget.on_keyframe_add(copy, t);
    }
    void key_delete() {
        const eg::timeline_entry* row = random_row([](const eg::timeline_entry& e) { return !e.key_times.empty(); });
        if (row == nullptr) return;
        const eg::timeline_entry copy = *row;
        const float t = copy.key_times[pick(copy.key_times.size())];
        op = fmt::format("delete key of {} at {}", copy.id, t);
        r.widget.on_keyframe_delete(copy, t);
    }
    void range_drag() {
        const bool scenes = walked("scene_range");
        const eg::timeline_entry* row = random_row([scenes](const eg::timeline_entry& e) {
            return e.has_range && (scenes || e.kind != static_cast<std::int32_t>(eg::timeline_entry_kind::scene));
        });
        if (row == nullptr) return;
        const eg::timeline_entry copy = *row;
        float start = copy.start_time;
        float end = copy.end_time;
        switch (pick(3)) {
            case 0: start = static_cast<float>(start + between(-2.0, 2.0)); break;
            case 1: end = static_cast<float>(end + between(-2.0, 2.0)); break;
            default: {
                const float shift = static_cast<float>(between(-2.0, 2.0));
                start += shift;
                end += shift;
            }
        }
        op = fmt::format("drag range of {} (kind {}) to {}..{}", copy.id, copy.kind, start, end);
        const auto kind = static_cast<eg::timeline_entry_kind>(copy.kind);
        if (kind == eg::timeline_entry_kind::scene) r.widget.on_scene_range_change(copy, start, end);
        else if (kind == eg::timeline_entry_kind::audio) r.widget.on_audio_clip_range_change(copy, start, end);
        else if (kind == eg::timeline_entry_kind::animation_clip || kind == eg::timeline_entry_kind::material_clip)
            r.widget.on_timeline_clip_range_change(copy, start, end);
    }
    void track_reorder() {
        const eg::timeline_entry* row = random_row([](const eg::timeline_entry& e) {
            const auto k = static_cast<eg::timeline_entry_kind>(e.kind);
            return !e.is_channel && (k == eg::timeline_entry_kind::camera || k == eg::timeline_entry_kind::light ||
                                     k == eg::timeline_entry_kind::object);
        });
        if (row == nullptr) return;
        const eg::timeline_entry copy = *row;
        const std::size_t index = pick(4);
        op = fmt::format("reorder {} to {}", copy.id, index);
        r.widget.on_track_reorder(copy, index);
    }
    void scene_action() {
        const std::size_t i = pick(scene_count());
        switch (pick_open({"", "scene_delete", "", "scene_duplicate"})) {
            case 0: op = "add scene"; r.w->add_scene(); break;
            case 1: op = fmt::format("delete scene {}", i); r.w->delete_scene(i); break;
            case 2: {
                const int offset = chance(0.5) ? 1 : -1;
                const bool keep = chance(0.5);
                op = fmt::format("move scene {} by {} keeping times {}", i, offset, keep);
                r.w->move_scene(i, offset, keep);
                break;
            }
            default: op = fmt::format("duplicate scene {}", i); r.w->duplicate_scene(i); break;
        }
    }
    void creation() {
        const std::size_t s = pick(scene_count());
        switch (pick(10)) {
            case 0: op = fmt::format("add camera to scene {}", s); r.w->add_camera(s); break;
            case 1: op = fmt::format("add light to scene {}", s); r.w->add_light(s); break;
            case 2: op = fmt::format("add object to scene {}", s); r.w->add_object(s); break;
            case 3: op = fmt::format("add post track to scene {}", s); r.w->add_postprocess_track(s); break;
            case 4: op = "add texture"; r.w->add_texture(); break;
            case 5: op = "add mesh"; r.w->add_mesh(); break;
            case 6: op = fmt::format("add texture layer to scene {}", s); r.w->add_texture_layer(s, 0); break;
            case 7: op = fmt::format("add procedural layer to scene {}", s); r.w->add_procedural_layer(s, 1); break;
            case 8: {
                const std::size_t meshes = r.project().resources.object_assets.size();
                if (meshes == 0) break;
                const std::size_t source = pick(meshes);
                op = fmt::format("add a mesh linked to object {}", source);
                r.w->create_linked_mesh(source);
                break;
            }
            default: add_sound_to_active_scene(s); break;
        }
    }
    // A sound added to the active scene with the playhead anywhere on the timeline (in that scene, another,
    // or past them all): its clip starts inside that scene and sounds there.
    void add_sound_to_active_scene(std::size_t s) {
        const engine::project& p = r.project();
        if (p.scenes.empty() || p.resources.audio_tracks.empty()) return;
        const std::size_t a = pick(p.resources.audio_tracks.size());
        const float playhead = static_cast<float>(between(0.0, 40.0));
        op = fmt::format("add sound {} to active scene {} at playhead {}", a, s, playhead);
        r.app().set_current_scene(s);
        const float was = r.runtime().position;
        r.runtime().position = playhead;
        const std::size_t clips = p.scenes[s].audio_clips.size();
        r.w->add_audio_at_playback_time(a);
        r.runtime().position = was;
        const engine::scene_record& scene = r.project().scenes[s];
        if (scene.audio_clips.size() != clips + 1) return;
        const engine::audio_track& clip = scene.audio_clips.back();
        const double length = scene.end_time - scene.start_time;
        if (!(length > 0.0)) return;
        if (!(clip.clip_start_time >= 0.0 && clip.clip_start_time < length))
            return fail(fmt::format("the clip starts at {} s in a scene of {} s", clip.clip_start_time, length));
        // The scene's own evaluation, as the timeline's runs it for the scene it shows.
        const double at = scene.start_time + clip.clip_start_time;
        const engine::playback::evaluated_scene_state state =
            engine::playback::evaluate_scene(r.project(), s, at, engine::playback::scene_evaluation_defaults{});
        const bool sounds = std::any_of(state.audio_clips.begin(), state.audio_clips.end(),
                                        [&](const engine::playback::evaluated_audio_clip& c) { return c.id == clip.id; });
        if (!sounds) fail(fmt::format("the clip placed at {} s does not sound there", at));
    }
    void layer_action() {
        if (r.project().scenes.empty()) return;
        const std::size_t s = pick(scene_count());
        const std::size_t n = r.project().scenes[s].framebuffer_layers.size();
        if (n == 0) return;
        const std::size_t l = pick(n);
        switch (pick(6)) {
            case 0: op = fmt::format("delete layer {} of scene {}", l, s); r.w->delete_layer(s, l); break;
            case 1: op = fmt::format("duplicate layer {} of scene {}", l, s); r.w->duplicate_layer(s, l); break;
            case 2: op = fmt::format("move layer {} of scene {}", l, s); r.w->move_layer(s, l, chance(0.5) ? 1 : -1); break;
            case 3: op = fmt::format("toggle layer {} of scene {}", l, s); r.w->toggle_layer(s, l); break;
            case 4: op = fmt::format("isolate layer {} of scene {}", l, s); r.w->isolate_layer(s, l); break;
            default: op = fmt::format("show all layers of scene {}", s); r.w->show_all_layers(s); break;
        }
    }
    void deletion() {
        const engine::project& p = r.project();
        if (p.scenes.empty()) return;
        const std::size_t s = pick(p.scenes.size());
        const engine::scene_record& scene = p.scenes[s];
        switch (pick_open({"", "", "object_remove", "", "", ""})) {
            case 0:
                if (scene.camera_tracks.empty()) return;
                op = fmt::format("remove camera of scene {}", s);
                r.w->remove_scene_track(0, s, pick(scene.camera_tracks.size()));
                break;
            case 1:
                if (scene.light_tracks.empty()) return;
                op = fmt::format("remove light of scene {}", s);
                r.w->remove_scene_track(1, s, pick(scene.light_tracks.size()));
                break;
            case 2:
                if (scene.object_tracks.empty()) return;
                op = fmt::format("remove object of scene {}", s);
                r.w->remove_scene_track(2, s, pick(scene.object_tracks.size()));
                break;
            case 3:
                if (scene.audio_clips.empty()) return;
                op = fmt::format("delete audio clip of scene {}", s);
                r.w->delete_audio_clip(s, pick(scene.audio_clips.size()));
                break;
            case 4:
                if (p.resources.textures.empty()) return;
                op = "delete texture";
                r.w->delete_texture(pick(p.resources.textures.size()));
                break;
            default:
                if (p.resources.audio_tracks.empty()) return;
                op = "delete audio track";
                r.w->delete_audio_track(pick(p.resources.audio_tracks.size()));
                break;
        }
        answer_any_question();
    }

    // A question the step asked (delete what is in use?) answered with any of its buttons.
    void answer_any_question() {
        eg::message_dialog& m = *r.w->messages;
        if (!m.is_open()) return;
        std::vector<tk::gui_button*> buttons;
        for (tk::gui_button* b : {m.ok_button, m.cancel_button})
            if (b != nullptr && b->visible) buttons.push_back(b);
        for (tk::gui_button* b : m.choice_buttons)
            if (b != nullptr && b->visible) buttons.push_back(b);
        if (buttons.empty()) return m.close();
        tk::gui_button* b = buttons[pick(buttons.size())];
        op += ", answered " + b->text;
        r.click(m, *b);
        if (m.is_open()) m.close();
    }

    // Runs `apply` twice when it is an apply with nothing typed: it must change nothing.
    void expect_unchanged_by(const std::function<void()>& apply) {
        const std::string before = text_of(r.project());
        const std::size_t steps = r.history().undo.size();
        apply();
        const std::string after = text_of(r.project());
        if (after != before) fail("an apply with nothing typed changed the project\n" + first_difference(before, after));
        else if (r.history().undo.size() != steps) fail("an apply with nothing typed added a step");
    }

    void inspector() {
        std::vector<target_ref> targets = inspector_targets(r.project());
        std::erase_if(targets, [](const target_ref& t) {
            return (!walked("inspector_modifier") && t.kind >= 5 && t.kind <= 8) ||
                   (!walked("inspector_layer") && t.kind == 11);
        });
        if (targets.empty()) return;
        const target_ref t = targets[pick(targets.size())];
        eg::property_editor_dialog& d = *r.w->inspector;
        op = fmt::format("inspector on kind {} ({}, {}, {})", t.kind, t.scene_index, t.item_index, t.sub_index);
        d.open(r.project(), t);
        expect_unchanged_by([&] { d.commit(); });
        if (!failed && chance(0.3)) slider_entry(d);
        if (!failed && chance(0.15)) slider_entry_at_two_paces(d);
        if (!failed && chance(0.15)) slider_drag_at_two_paces(d);
        if (failed || !chance(0.6)) return;
        // Something typed: the name or a row, with good and out-of-range numbers.
        std::vector<tk::gui_input_box*> fields;
        for (const auto& slot : d.slots)
            if (slot.field != nullptr && slot.field->visible && (slot.slider == nullptr || !slot.slider->visible))
                fields.push_back(slot.field);
        if (chance(0.3) || fields.empty()) {
            op += ", renamed";
            d.name_row.field->set_text(fmt::format("Walk {}", step));
        } else {
            tk::gui_input_box* field = fields[pick(fields.size())];
            const std::string text = typed_number();
            op += fmt::format(", a row typed {}", text);
            field->set_text(text);
        }
        d.commit();
    }
    // A row's slider entry opened with a double click, as the user opens it; false when it did not open.
    bool open_slider_entry(eg::property_editor_dialog& d, tk::gui_slider& slider) {
        r.click_at(d.panel.x + d.content->x + slider.x + 20, d.panel.y + d.content->y + slider.y + slider.h / 2, true);
        return slider.editing;
    }
    // A row's slider entry, sometimes first given a number with three decimals (two show), then opened again
    // and confirmed with the text it shows (Return or Tab) and applied.
    void slider_entry(eg::property_editor_dialog& d) {
        r.manager.bring_to_front(&d);
        r.frame();  // places the window
        std::vector<tk::gui_slider*> sliders;
        for (const auto& slot : d.slots)
            if (slot.slider != nullptr && slot.slider->visible && slot.slider->y + slot.slider->h <= d.content->h)
                sliders.push_back(slot.slider);
        if (sliders.empty() || d.content->scroll_y != 0.0f) return;
        tk::gui_slider& slider = *sliders[pick(sliders.size())];
        namespace key = velmar::gamedev::runtime::key_code;
        if (chance(0.5) && open_slider_entry(d, slider)) {
            const std::string typed =
                fmt::format("{:.3f}", slider.min_value + between(0.0, 1.0) * (slider.max_value - slider.min_value));
            op += ", a slider entry typed " + typed;
            slider.value_box.text = typed;
            r.ui.tap(key::return_key);
            r.frame();
            d.commit();
        }
        expect_unchanged_by([&] {
            if (!open_slider_entry(d, slider)) return;
            const bool tab = chance(0.5);
            op += fmt::format(", a slider entry showing {} confirmed with {}", tk::gui_slider::format_value(slider.value),
                              tab ? "Tab" : "Return");
            r.ui.tap(tab ? key::tab : key::return_key);
            r.frame();
            d.commit();
        });
    }
    void scene_manager() {
        if (r.project().scenes.empty()) return;
        const std::size_t s = pick(scene_count());
        eg::scene_manager_dialog& m = *r.w->scene_manager;
        op = fmt::format("scene manager on scene {}", s);
        m.set_project(r.project(), s);
        expect_unchanged_by([&] { m.commit(); });
        if (!failed && chance(0.2)) return scene_manager_at_two_paces();
        if (failed || !chance(0.6)) return;
        m.set_project(r.project(), s);
        tk::gui_input_box* boxes[] = {m.name_box, m.time_of_day_box, m.exposure_box, m.end_box, m.start_box,
                                      m.transition_in_box};
        const std::size_t b = pick(walked("scene_manager_times") ? std::size(boxes) : 3);
        const std::string text = b == 0 ? fmt::format("Walk {}", step) : typed_number();
        op += fmt::format(", box {} typed {}", b, text);
        boxes[b]->set_text(text);
        m.commit();
    }
    void settings() {
        eg::project_settings_dialog& d = *r.w->settings_dialog;
        op = "project settings";
        d.open(r.w->project_settings_values());
        expect_unchanged_by([&] { d.commit(); });
        if (failed || !chance(0.5)) return;
        d.open(r.w->project_settings_values());
        if (chance(0.5)) {
            op += ", renamed";
            d.name_box->set_text(fmt::format("Walk {}", step));
        } else {
            const int index = static_cast<int>(pick(6));
            op += fmt::format(", quality {}", index);
            d.quality_dropdown->set_selected_index(index);
        }
        d.commit();
    }
    void keyframe_window() {
        const engine::project& p = r.project();
        if (p.scenes.empty()) return;
        const std::size_t s = pick(p.scenes.size());
        const engine::scene_record& scene = p.scenes[s];
        const std::string scene_id = engine::effective_scene_id(scene.id, s);
        const std::size_t kind = pick(3);
        const std::size_t tracks = kind == 0 ? scene.camera_tracks.size()
                                   : kind == 1 ? scene.light_tracks.size()
                                               : scene.object_tracks.size();
        if (tracks == 0) return;
        const std::size_t t = pick(tracks);
        const std::size_t keys = kind == 0 ? scene.camera_tracks[t].keyframes.size()
                                 : kind == 1 ? scene.light_tracks[t].keyframes.size()
                                             : scene.object_tracks[t].keyframes.size();
        if (keys == 0) return;
        const std::size_t k = pick(keys);
        op = fmt::format("keyframe window {} on {} track {} key {}", kind, scene_id, t, k);
        if (kind == 0) r.w->open_camera_keyframe_editor(scene_id, t, k);
        else if (kind == 1) r.w->open_light_keyframe_editor(scene_id, t, k);
        else r.w->open_object_keyframe_editor(scene_id, t, k);
        eg::KeyframeEditorBase* window = r.w->active_keyframe_editor;
        if (window == nullptr) return;
        expect_unchanged_by([&] { r.w->apply_keyframe_editor(); });
        if (failed || !chance(0.7)) return;
        if (chance(0.3)) return keyframe_window_at_two_paces(kind, scene_id, t, k);
        type_in_keyframe_window(*window);
    }

    // The project and its history as they stand, to compare with a later moment.
    struct editing_state {
        std::string project;
        std::string history;
        bool unsaved = false;
        bool operator==(const editing_state&) const = default;
    };
    editing_state editing_now() const {
        const engine::edit_history& h = r.history();
        std::string steps = fmt::format("revision {} undo", h.revision);
        for (const engine::edit_history::entry& e : h.undo) steps += fmt::format(" {}-{}", e.revision_before, e.revision_after);
        steps += " redo";
        for (const engine::edit_history::entry& e : h.redo) steps += fmt::format(" {}-{}", e.revision_before, e.revision_after);
        return {text_of(r.project()), steps, h.has_unsaved_changes()};
    }
    void expect_state(const editing_state& expected, const char* what) { expect_state(expected, editing_now(), what); }
    void expect_state(const editing_state& expected, const editing_state& now, const char* what) {
        if (now.project != expected.project)
            return fail(fmt::format("{}: the project is not as the typing found it\n{}", what,
                                    first_difference(expected.project, now.project)));
        if (now.history != expected.history)
            return fail(fmt::format("{}: the history is not as the typing found it: {} / {}", what, expected.history,
                                    now.history));
        if (now.unsaved != expected.unsaved) fail(fmt::format("{}: the unsaved state changed", what));
    }
    void key_frame(std::uint16_t code) {
        r.ui.tap(code);
        r.frame();
    }

    // A keyframe window typed in as a user does, frame by frame: boxes clicked, characters typed and erased,
    // Return, Tab, a list choice, Undo and Redo, Escape, in random order. A box's typing begins at its first
    // keystroke that changes its text and ends at its commit and at anything else that writes or moves the
    // history. While the box shows again the text it showed when its typing began, and after every Escape,
    // the project, the history and the unsaved state are as they were just before that typing began.
    void type_in_keyframe_window(eg::KeyframeEditorBase& window) {
        std::vector<tk::gui_input_box*> boxes;
        for (tk::gui_input_box* b : window.tab_list)
            if (b->visible) boxes.push_back(b);
        std::vector<tk::gui_dropdown*> lists;
        for (tk::gui_dropdown* d : {window.interp_dropdown, window.light_type_dropdown, window.casts_shadows_dropdown})
            if (d != nullptr && d->visible) lists.push_back(d);
        if (boxes.empty()) return;
        const auto press_elsewhere = [] {
            if (tk::gui_input_box* b = tk::focused_input_box()) b->lose_focus();
        };
        std::optional<editing_state> began;  // just before the focused box's current typing began
        std::string began_text;  // what that box showed then
        const std::size_t actions = 1 + pick(16);
        const auto modal_open = [&] {
            return std::any_of(r.manager.controls.begin(), r.manager.controls.end(),
                               [](const auto& c) { return c->visible && c->is_modal(); });
        };
        for (std::size_t a = 0; a < actions && !failed; ++a) {
            // A message an action raised takes the keys: the typing ends there, as the user reads it.
            if (r.w->active_keyframe_editor != &window || !window.panel()->visible || modal_open()) break;
            tk::gui_input_box* box = tk::focused_input_box();
            if (std::find(boxes.begin(), boxes.end(), box) == boxes.end()) box = nullptr;
            const std::size_t action = box == nullptr ? 0 : pick(12);
            if (action == 0) {
                op += ", box clicked";
                if (!press_on_box(*boxes[pick(boxes.size())])) began.reset();
                if (chance(0.7)) key_frame(chance(0.8) ? key_code::end : key_code::home);
            } else if (action <= 5) {
                // A keystroke; a character is often erased right after, as a user corrects a slip.
                const auto keystroke = [&](bool erase) {
                    const editing_state before = editing_now();
                    const std::string text = box->text;
                    if (erase) {
                        op += ", backspace";
                        key_frame(key_code::backspace);
                    } else {
                        const std::string typed =
                            action == 4 ? typed_number() : std::string(1, "0123456789.-"[pick(12)]);
                        op += ", typed " + typed;
                        r.ui.type(typed);
                        r.frame();
                        if (typed[0] >= '0' && typed[0] <= '9' && box->focused && box->text == text)
                            return fail("a digit typed into the focused box did not reach it");
                    }
                    if (box->text != text && !began) {
                        began = before;
                        began_text = text;
                    }
                    if (began && box->text == began_text) expect_state(*began, "typed back to the text it showed");
                };
                keystroke(action == 5);
                if (action != 5 && !failed && box->focused && chance(0.4)) keystroke(true);
            } else if (action == 6) {
                op += ", return";
                key_frame(key_code::return_key);
                began.reset();
            } else if (action == 7) {
                op += ", tab";
                key_frame(key_code::tab);
                began.reset();
            } else if (action == 8) {
                if (lists.empty()) continue;
                tk::gui_dropdown* list = lists[pick(lists.size())];
                const int index = static_cast<int>(pick(list->items.size()));
                op += fmt::format(", list choice {}", index);
                press_elsewhere();
                began.reset();
                list->set_selected_index(index);
                if (list->on_change) list->on_change(index);
            } else if (action == 9) {
                op += chance(0.6) ? ", undo" : ", redo";
                press_elsewhere();
                began.reset();
                if (op.ends_with("undo")) r.w->undo();
                else r.w->redo();
            } else {
                op += ", escape";
                const editing_state expected = began ? *began : editing_now();
                key_frame(key_code::escape);
                expect_state(expected, "Escape");
                began.reset();
            }
        }
        press_elsewhere();
    }
    // A press on a box, as the user's click: inside the focused box it only moves the caret and the typing
    // goes on (true); on another box the focused one commits and the typing there ends.
    static bool press_on_box(tk::gui_input_box& box) {
        if (box.focused) return true;
        box.gain_focus();
        return false;
    }

    // ---- The history's steps ----

    // Every step of both lists by the revisions it spans, to tell the steps a walk step made.
    using step_spans = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
    step_spans history_steps() const {
        step_spans out;
        const engine::edit_history& h = r.history();
        for (const auto* list : {&h.undo, &h.redo})
            for (const engine::edit_history::entry& e : *list) out.emplace_back(e.revision_before, e.revision_after);
        return out;
    }
    // A step made since `before` empties the Redo list: what was there to redo before it is gone once it
    // is the newest step.
    void check_new_step_left_no_redo(const step_spans& before) {
        const engine::edit_history& h = r.history();
        if (h.undo.empty() || h.redo.empty()) return;
        const auto known = [&before](const engine::edit_history::entry& e) {
            return std::find(before.begin(), before.end(), std::make_pair(e.revision_before, e.revision_after)) !=
                   before.end();
        };
        if (known(h.undo.back())) return;
        for (const engine::edit_history::entry& e : h.redo)
            if (known(e)) return fail("a new step left a step to redo that was there before it");
    }

    // What a step that leaves every stored bit as it was must leave of the history.
    struct history_before {
        std::size_t undo_steps = 0;
        step_spans redo;
        bool unsaved = false;
    };
    history_before history_now() const {
        const engine::edit_history& h = r.history();
        history_before out{h.undo.size(), {}, h.has_unsaved_changes()};
        for (const engine::edit_history::entry& e : h.redo) out.redo.emplace_back(e.revision_before, e.revision_after);
        return out;
    }
    // A step that changed nothing the project stores made no new step, marked nothing unsaved and kept Redo.
    void check_no_change_no_step(const history_before& before) {
        const engine::edit_history& h = r.history();
        if (h.undo.size() > before.undo_steps) {
            // Changes that undo each other within one walk step (an edit applied on opening, then its
            // reverse) are each a step of their own: only a step that by itself changed nothing is wrong.
            for (std::size_t i = before.undo_steps; i < h.undo.size(); ++i) {
                const engine::project& after = i + 1 < h.undo.size() ? h.undo[i + 1].state : r.project();
                if (engine::same_stored_bits(h.undo[i].state, after))
                    return fail("a step that changed nothing left an undo step");
            }
            return;
        }
        if (!before.unsaved && h.has_unsaved_changes()) return fail("a step that changed nothing left the project unsaved");
        if (h.redo.size() < before.redo.size()) return fail("a step that changed nothing emptied Redo");
        for (std::size_t i = 0; i < before.redo.size(); ++i)
            if (std::make_pair(h.redo[i].revision_before, h.redo[i].revision_after) != before.redo[i])
                return fail("a step that changed nothing changed what Redo holds");
    }

    // ---- The key a window or the inspector holds ----

    using key_list = std::vector<std::pair<std::uint64_t, double>>;  // identity and time, in list order
    template <typename Keys>
    static key_list listed(const Keys& keys) {
        key_list out;
        for (const auto& k : keys) out.emplace_back(k.identity.value(), k.time);
        return out;
    }
    // The keys of the list the held key lives in; none when its scene or record is gone.
    std::optional<key_list> keys_holding(const held_key& h) const {
        const engine::project& p = r.project();
        for (std::size_t s = 0; s < p.scenes.size(); ++s) {
            const engine::scene_record& scene = p.scenes[s];
            if (engine::effective_scene_id(scene.id, s) != h.scene_id) continue;
            const auto in = [&h](const auto& records, const char* prefix, auto keys_of) -> std::optional<key_list> {
                for (std::size_t i = 0; i < records.size(); ++i)
                    if ((prefix ? engine::effective_item_id(records[i].id, prefix, i) : records[i].id) == h.item_id)
                        return listed(keys_of(records[i]));
                return std::nullopt;
            };
            const auto keys = [](const auto& record) -> const auto& { return record.keyframes; };
            const auto control_keys = [](const auto& clip) -> const auto& { return clip.control_keyframes; };
            const auto material_keys = [](const auto& track) -> const auto& { return track.material_keyframes; };
            switch (h.list) {
                case 0: return in(scene.camera_tracks, "camera", keys);
                case 1: return in(scene.light_tracks, "light", keys);
                case 2: return in(scene.object_tracks, "object", keys);
                case 10: return in(scene.audio_clips, nullptr, control_keys);
                case 12: return in(scene.framebuffer_layers, nullptr, keys);
                case 13: return in(scene.postprocess_tracks, nullptr, keys);
                case 14: return listed(scene.settings_keyframes);
                case 15: return in(scene.object_tracks, nullptr, material_keys);
                default: return std::nullopt;
            }
        }
        return std::nullopt;
    }
    // Where the held key stands in its list now; fails when two keys of the list claim to be it.
    std::optional<std::size_t> held_key_at(const held_key& h) {
        const std::optional<key_list> keys = keys_holding(h);
        if (!keys) return std::nullopt;
        std::optional<std::size_t> at;
        for (std::size_t i = 0; i < keys->size(); ++i) {
            if ((*keys)[i].first != h.identity) continue;
            if (at) fail("two keys of one list are the same key");
            at = i;
        }
        return at;
    }
    void hold_window_key() {
        window_key.reset();
        const eg::KeyframeEditorBase* window = r.w->active_keyframe_editor;
        if (window == nullptr || !window->panel()->visible) return;
        held_key h{window->scene_id(), window->track_id(), r.w->keyframe_editor_kind, 0};
        const std::optional<key_list> keys = keys_holding(h);
        if (!keys || window->keyframe_index() >= keys->size()) return fail("an open keyframe window shows no key");
        h.identity = (*keys)[window->keyframe_index()].first;
        window_key = h;
    }
    void hold_inspector_key() {
        inspector_key.reset();
        const eg::property_editor_dialog& d = *r.w->inspector;
        const target_ref& t = d.target;
        if (!d.visible || !d.target_found || !t.bound || !t.has_keyframe || !engine::is_keyframe_target_kind(t.kind))
            return;
        held_key h{t.scene_id, t.item_id, t.kind, 0};
        const std::optional<key_list> keys = keys_holding(h);
        if (!keys || t.sub_index >= keys->size()) return;
        h.identity = (*keys)[t.sub_index].first;
        inspector_key = h;
    }
    // A window stays on its key wherever its time went and closes once it is gone; the inspector finds its key
    // the same way and nothing once it is gone.
    void check_held_keys() {
        const eg::KeyframeEditorBase* window = r.w->active_keyframe_editor;
        if (window_key && (window == nullptr || !window->panel()->visible || window->scene_id() != window_key->scene_id ||
                           window->track_id() != window_key->item_id || r.w->keyframe_editor_kind != window_key->list))
            window_key.reset();
        if (window_key) {
            const std::optional<std::size_t> at = held_key_at(*window_key);
            if (!at) return fail("an open keyframe window stays on a key that is gone");
            if (window->keyframe_index() != *at || window->keyframe_time() != (*keys_holding(*window_key))[*at].second)
                return fail(fmt::format("the keyframe window left its key: it holds key {} at {}s, its key is key {}",
                                        window->keyframe_index(), window->keyframe_time(), *at));
        }
        const eg::property_editor_dialog& d = *r.w->inspector;
        if (inspector_key && (!d.visible || d.target.kind != inspector_key->list ||
                              d.target.scene_id != inspector_key->scene_id || d.target.item_id != inspector_key->item_id))
            inspector_key.reset();
        if (inspector_key) {
            const std::optional<std::size_t> at = held_key_at(*inspector_key);
            const std::optional<target_ref> found = engine::resolve_property_target(r.project(), d.target);
            if (!at && found) return fail("the inspector finds a key where its key is gone");
            if (at && (!found || found->sub_index != *at)) return fail("the inspector left its key");
        }
    }

    // The texture editor's commit: nothing typed, a rename, then a size typed, or a preset of the texture loaded
    // back. Neither of the first two alters what the texture's pixels are built from: a texture built, and not
    // building, is not built again.
    void texture_editor() {
        const engine::project& p = r.project();
        if (p.resources.textures.empty() || r.texture_editor == nullptr) return;
        const std::size_t i = pick(p.resources.textures.size());
        op = fmt::format("texture editor on texture {}", i);
        r.texture_editor->open_texture(i, p.resources.textures[i], nullptr);
        engine::texture_build_queue& builds = r.app().texture_builds();
        const bool settled = !builds.pending(i) && !builds.failed(i) &&
                             r.runtime().resource_manager.find_texture(p.resources.textures[i].id) != nullptr;
        expect_unchanged_by([&] { r.w->apply_texture_editor_values(r.texture_editor->collect_values(true)); });
        if (!failed && chance(0.3)) {
            eg::TextureEditor::values renamed = r.texture_editor->collect_values(true);
            renamed.name = fmt::format("Walk {}", step);
            op += ", renamed";
            r.w->apply_texture_editor_values(renamed);
            answer_any_question();
        }
        if (!failed && settled && builds.pending(i))
            fail("a texture's commit that changed no input of its pixels queued a build");
        if (!failed && chance(0.3)) return texture_preset_back();
        if (failed || !chance(0.6)) return;
        eg::TextureEditor::values v = r.texture_editor->collect_values(true);
        const int sizes[] = {1, 255, 256, 4096, 20000, -4};
        v.width = sizes[pick(std::size(sizes))];
        op += fmt::format(", width {}", v.width);
        r.w->apply_texture_editor_values(v);
        answer_any_question();
    }

    // A preset applies whole or not at all: the open texture's own preset, loaded back whole, changes
    // nothing; damaged (a NUL byte, its last line cut short, sides the builder refuses, a template nobody
    // offers), it is refused and changes nothing either.
    void texture_preset_back() {
        const fs::path file = r.fixture.home() / "walk.qdy_texture_preset.txt";
        if (!r.texture_editor->save_preset(file)) return;
        std::ifstream in(file, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        const char* damages[] = {"whole", "a NUL byte", "its last line cut", "sides of 65536", "an unknown template"};
        const std::size_t damage = pick(std::size(damages));
        op += fmt::format(", its preset loaded back, {}", damages[damage]);
        const std::size_t template_at = text.find("template_id \"");
        switch (damage) {
            case 1: text.insert(text.find('\n') + 1, std::string("\0\n", 2)); break;
            case 2: text.resize(text.size() - 2); break;
            case 3: text += "width 65536\nheight 65536\n"; break;
            case 4: if (template_at != std::string::npos) text.insert(template_at + 13, "\xFF"); break;
            default: break;
        }
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        const std::string before = text_of(r.project());
        const std::size_t steps = r.history().undo.size();
        const bool loaded = r.texture_editor->load_preset(file);
        answer_any_question();
        if (damage != 0 && loaded) return fail("a damaged preset loaded");
        const std::string after = text_of(r.project());
        if (after != before)
            return fail(fmt::format("a preset {} changed the project\n", loaded ? "of the texture's own values" : "refused") +
                        first_difference(before, after));
        if (r.history().undo.size() != steps) fail("loading a preset that changes nothing added a step");
    }

    // ---- The same keys at two paces ----

    // One keystroke as the platform records it: its key-down with the modifiers held, and the text it typed; or
    // a click (the pointer moved to a point, pressed and released there) on one of the boxes (`click` picks it).
    struct stroke {
        std::uint16_t code = 0;
        std::string text;
        int modifiers = 0;
        int click = -1;
    };
    // Keys a user types into boxes: digits, a point, a minus, Backspace, caret keys, Tab, Shift+Tab, Return and
    // Escape; with `clicks`, clicks on the boxes among them.
    std::vector<stroke> typed_strokes(bool clicks = false) {
        static constexpr std::uint16_t digit_codes[] = {29, 18, 19, 20, 21, 23, 22, 26, 28, 25};
        constexpr int shift = velmar::gamedev::runtime::modifier_bit::shift;
        std::vector<stroke> keys;
        const std::size_t count = 2 + pick(12);
        for (std::size_t i = 0; i < count; ++i) {
            switch (pick(clicks ? 15 : 13)) {
                case 13:
                case 14: keys.push_back({0, "", 0, static_cast<int>(pick(16))}); break;
                case 0: keys.push_back({key_code::backspace, ""}); break;
                case 1: keys.push_back({key_code::tab, ""}); break;
                case 2: keys.push_back({key_code::tab, "", shift}); break;
                case 3: keys.push_back({key_code::return_key, ""}); break;
                case 4: keys.push_back({key_code::escape, ""}); break;
                case 5: keys.push_back({chance(0.5) ? key_code::end : key_code::home, ""}); break;
                case 6: keys.push_back({47, "."}); break;
                case 7: keys.push_back({27, "-"}); break;
                default: {
                    const std::size_t d = pick(10);
                    keys.push_back({digit_codes[d], std::string(1, static_cast<char>('0' + d))});
                }
            }
        }
        return keys;
    }
    static std::string described(const std::vector<stroke>& keys) {
        std::string out;
        for (const stroke& s : keys) {
            out += out.empty() ? "" : " ";
            if (s.click >= 0) out += fmt::format("click#{}", s.click);
            else if (!s.text.empty()) out += s.text;
            else if (s.code == key_code::tab) out += s.modifiers != 0 ? "Shift+Tab" : "Tab";
            else if (s.code == key_code::return_key) out += "Return";
            else if (s.code == key_code::escape) out += "Escape";
            else if (s.code == key_code::backspace) out += "Backspace";
            else out += s.code == key_code::end ? "End" : "Home";
        }
        return out;
    }
    // The key-down (Shift's first for a chord) and its text into this frame's record, as the window loop records
    // them; a click's move, press and release, each followed by a frame with `frames`. The click goes to the
    // point of `targets` it picks; with none it is left out.
    void press(const stroke& s, const std::vector<std::pair<float, float>>& targets = {}, bool frames = false) {
        if (s.click >= 0) {
            if (targets.empty()) return;
            const auto [x, y] = targets[static_cast<std::size_t>(s.click) % targets.size()];
            // Clicks of one frame a second apart, as one a frame: two on one box are no double click.
            if (!frames) r.ui.clock += 1.0;
            for (int event = 0; event < 3; ++event) {
                if (event == 0) r.ui.move(x, y);
                else if (event == 1) r.ui.press(x, y);
                else r.ui.release(x, y);
                if (frames) r.frame();
            }
            return;
        }
        if (s.modifiers != 0) {
            r.ui.key(key_code::shift, s.modifiers);
            r.ui.taps.push_back(key_code::shift);
        }
        r.ui.key(s.code, s.modifiers);
        r.ui.taps.push_back(s.code);
        if (!s.text.empty()) r.ui.type(s.text);
        if (frames) r.frame();
    }
    // The middle of each box, where a click reaches it: shown in its panel and the panel on top there.
    std::vector<std::pair<float, float>> click_points(const tk::gui_control& top, const tk::gui_panel& panel,
                                                      const std::vector<tk::gui_input_box*>& boxes) const {
        std::vector<std::pair<float, float>> out;
        for (const tk::gui_input_box* b : boxes) {
            const float x = panel.x + b->x + std::min(8.0f, b->w / 2.0f), y = panel.y + b->y + b->h / 2.0f;
            if (!panel.child_shown_at(b, x, y)) continue;
            const tk::gui_control* at = nullptr;
            for (auto it = r.manager.controls.rbegin(); it != r.manager.controls.rend() && at == nullptr; ++it)
                if ((*it)->visible && (*it)->contains(x, y)) at = it->get();
            if (at == &top) out.emplace_back(x, y);
        }
        return out;
    }
    std::size_t open_modals() const {
        return static_cast<std::size_t>(std::count_if(r.manager.controls.begin(), r.manager.controls.end(),
                                                      [](const auto& c) { return c->visible && c->is_modal(); }));
    }
    static std::string boxes_shown(const std::vector<tk::gui_input_box*>& boxes) {
        std::string out;
        for (const tk::gui_input_box* b : boxes) out += fmt::format("[{}{}] ", b->text, b->focused ? "|" : "");
        return out;
    }

    // The timeline's rows and the runtime's evaluated scene (camera, lights, objects) as the project makes them at
    // the playback position: what an edit's follow-up brings up to date.
    std::string views_digest(const std::vector<eg::timeline_entry>& rows,
                             const engine::playback::evaluated_scene_state* s) const {
        std::string out;
        for (const eg::timeline_entry& e : rows) {
            out += e.id + " " + e.label;
            for (std::size_t k = 0; k < e.key_times.size(); ++k)
                out += fmt::format(" {}={}", e.key_times[k], k < e.key_values.size() && e.key_values[k] ? *e.key_values[k] : 0.0f);
            out += '\n';
        }
        if (s == nullptr) return out;
        const velmar::gamedev::renderer::camera& c = s->camera;
        out += fmt::format("camera {} {} {} {} {} {} {} {} {} {} {}\n", c.position.x, c.position.y, c.position.z,
                           c.target.x, c.target.y, c.target.z, c.yaw, c.pitch, c.roll, c.fov, c.near);
        for (const engine::light_state& l : s->lights)
            out += fmt::format("light {} {} {} {} {} {}\n", l.position[0], l.position[1], l.position[2], l.intensity,
                               l.radius, l.color);
        for (const engine::playback::evaluated_object& o : s->objects)
            out += fmt::format("object {} {} {} {} {} {} {}\n", o.id, o.position[0], o.position[1], o.position[2],
                               o.scale[0], o.scale[1], o.scale[2]);
        return out;
    }
    engine::playback::runtime_context& runtime() { return r.runtime(); }
    // Rows and evaluation made anew from the project (a pace starts from a project put back by hand).
    void views_from_project() {
        r.w->rebuild_timeline_entries();
        if (runtime().host) runtime().host->evaluate_at(runtime().position, false, false);
    }
    // Whether the rows, and with `evaluates` the evaluated scene, are those the project makes now: after a frame of
    // edits their follow-up ran, once, on the state the last pass left. (An edit that rebuilds the runtime leaves
    // its scene to the next frame's evaluation.)
    void expect_views_follow(const std::string& pace, bool evaluates) {
        const bool evaluated = evaluates && runtime().host != nullptr;
        const engine::playback::evaluated_scene_state fresh =
            evaluated ? runtime().host->evaluate(runtime().position) : engine::playback::evaluated_scene_state{};
        const std::string shown = views_digest(r.widget.rows, evaluated ? &runtime().state : nullptr);
        const std::string made = views_digest(eg::build_timeline_entries(r.project()), evaluated ? &fresh : nullptr);
        if (shown != made)
            fail(fmt::format("typed {}, the rows or the evaluated scene are not the project's\n{}", pace,
                             first_difference(made, shown)));
    }

    // What the keys left: the boxes as `shown` reports them, the project and history, and those once the
    // window applied what it holds.
    struct typing_outcome {
        std::string shown;
        editing_state typed;
        editing_state applied;
        bool operator==(const typing_outcome&) const = default;
    };
    // The keys typed one a frame, then from the same start all within one frame (a fast typist on a slow
    // frame): the same texts, focus, project and history, unless a key opened a window (its rule takes the rest
    // of a burst). Clicks among them (on the points `targets` gives once the window is open) come one event a
    // frame at the first pace, and within the keys' one frame at the second: a click keeps its place. A key that closes the window (Escape in the scene manager) ends the keys at both paces: those
    // after it reach the windows beneath, which keep what the first pace typed into them. `begin` opens the
    // window from the project and focuses a box (false: nothing to type into); `apply` applies what the window
    // holds, as its OK does. The walk goes on from the project and history as they stood, with nothing focused.
    void keys_at_two_paces(std::vector<stroke> keys, const std::function<bool()>& begin,
                           const std::function<std::string()>& shown, const std::function<void()>& apply,
                           const std::function<std::vector<std::pair<float, float>>()>& targets = {},
                           bool evaluates = false) {
        op += ", typed at two paces: " + described(keys);
        if (tk::gui_input_box* b = tk::focused_input_box()) b->lose_focus();
        // Each pace begins with the pointer where it rests now.
        const float rest_x = r.ui.mouse.x, rest_y = r.ui.mouse.y;
        const engine::project start = r.project();
        // An apply may move the editor to the scene it moved: each pace starts on the same scene.
        const std::size_t scene = r.app().current_scene();
        engine::edit_history kept = std::move(r.history());
        std::optional<typing_outcome> apart;
        // Paces: one event a frame, all within one frame, and all within one slow frame (its clock 20 s after
        // the events, which come 5 ms apart: the passes run long after the acts they read).
        for (const int pace : {0, 1, 2}) {
            const bool one_frame = pace > 0;
            r.project() = start;
            r.history().clear();
            r.app().set_current_scene(scene);
            views_from_project();
            core::mouse_move_to(r.ui.mouse, rest_x, rest_y);
            if (!begin()) break;
            if (!one_frame) op += ", from " + shown();
            const std::vector<std::pair<float, float>> points = targets ? targets() : std::vector<std::pair<float, float>>{};
            if (!one_frame && !points.empty()) op += fmt::format(" ({} boxes to click)", points.size());
            const std::size_t modals = open_modals();
            if (one_frame) {
                for (const stroke& s : keys) {
                    if (pace == 2) r.ui.clock += 0.005;
                    press(s, points);
                }
                if (pace == 2) r.ui.busy = 20.0;
                r.frame();
                r.ui.busy = 0.0;
            } else {
                for (std::size_t i = 0; i < keys.size(); ++i) {
                    press(keys[i], points, true);
                    if (open_modals() < modals) {
                        if (i + 1 < keys.size()) op += fmt::format(" (the window closed at key {})", i + 1);
                        keys.resize(i + 1);
                    }
                }
            }
            const bool opened = open_modals() > modals;
            expect_views_follow(pace == 0 ? "one event a frame" : pace == 1 ? "within one frame" : "within one slow frame",
                                evaluates);
            if (failed) break;
            typing_outcome now{shown(), editing_now(), {}};
            if (tk::gui_input_box* b = tk::focused_input_box()) {
                b->committed_text = b->text;
                b->lose_focus();
            }
            if (r.w->messages->is_open()) r.w->messages->close();
            apply();
            now.applied = editing_now();
            if (r.w->messages->is_open()) r.w->messages->close();
            if (opened) break;
            if (!one_frame) {
                apart = now;
            } else {
                const std::string within = pace == 2 ? "within one slow frame" : "within one frame";
                if (now.shown != apart->shown) {
                    fail(fmt::format("typed {} the boxes show {}, one a frame {}", within, now.shown, apart->shown));
                } else {
                    expect_state(apart->typed, now.typed, ("typed " + within + ", against one a frame").c_str());
                    if (!failed)
                        expect_state(apart->applied, now.applied,
                                     ("applied after typing " + within + ", against one a frame").c_str());
                }
            }
            if (failed) break;
        }
        r.project() = start;
        r.app().set_current_scene(scene);
        r.history() = std::move(kept);
    }

    std::vector<tk::gui_input_box*> visible_boxes(const eg::KeyframeEditorBase& window) const {
        std::vector<tk::gui_input_box*> boxes;
        for (tk::gui_input_box* b : window.tab_list)
            if (b->visible) boxes.push_back(b);
        return boxes;
    }
    // A keyframe window opened on its key, a box focused and keys typed at two paces; the window is opened
    // again on the key as it stands.
    void keyframe_window_at_two_paces(std::size_t kind, const std::string& scene_id, std::size_t track,
                                      std::size_t key) {
        const std::size_t box = pick(16);
        const auto open = [&] {
            if (kind == 0) r.w->open_camera_keyframe_editor(scene_id, track, key);
            else if (kind == 1) r.w->open_light_keyframe_editor(scene_id, track, key);
            else r.w->open_object_keyframe_editor(scene_id, track, key);
            eg::KeyframeEditorBase* window = r.w->active_keyframe_editor;
            if (window == nullptr || !window->panel()->visible) return false;
            r.frame();
            const std::vector<tk::gui_input_box*> boxes = visible_boxes(*window);
            if (boxes.empty()) return false;
            boxes[box % boxes.size()]->gain_focus();
            return true;
        };
        const auto shown = [&] {
            const eg::KeyframeEditorBase* window = r.w->active_keyframe_editor;
            if (window == nullptr || !window->panel()->visible) return std::string("closed");
            return boxes_shown(visible_boxes(*window));
        };
        const auto targets = [&] {
            const eg::KeyframeEditorBase* window = r.w->active_keyframe_editor;
            if (window == nullptr || !window->panel()->visible) return std::vector<std::pair<float, float>>{};
            return click_points(*window->panel(), *window->panel(), visible_boxes(*window));
        };
        // The playhead on the key: the scene the runtime evaluates shows what the typing writes into it.
        const float playhead = runtime().position;
        if (r.w->active_keyframe_editor != nullptr)
            runtime().position = static_cast<float>(r.w->active_keyframe_editor->keyframe_time());
        keys_at_two_paces(
            typed_strokes(true), open, shown,
            [&] {
                if (r.w->active_keyframe_editor != nullptr) r.w->apply_keyframe_editor();
            },
            targets, true);
        runtime().position = playhead;
        if (open() && tk::focused_input_box() != nullptr) tk::focused_input_box()->lose_focus();
    }
    // A slider entry of the inspector opened with a double click, keys typed at two paces, then OK.
    void slider_entry_at_two_paces(eg::property_editor_dialog& d) {
        const target_ref t = d.target;
        const std::size_t which = pick(16);
        tk::gui_slider* slider = nullptr;
        const auto open = [&] {
            d.open(r.project(), t);
            r.manager.bring_to_front(&d);
            r.frame();
            std::vector<tk::gui_slider*> sliders;
            for (const auto& slot : d.slots)
                if (slot.slider != nullptr && slot.slider->visible && slot.slider->y + slot.slider->h <= d.content->h)
                    sliders.push_back(slot.slider);
            if (sliders.empty() || d.content->scroll_y != 0.0f) return false;
            slider = sliders[which % sliders.size()];
            return open_slider_entry(d, *slider);
        };
        const auto shown = [&] {
            return fmt::format("{} {} {}", tk::gui_slider::format_value(slider->value), slider->editing ? "editing" : "",
                               boxes_shown({&slider->value_box}));
        };
        keys_at_two_paces(typed_strokes(), open, shown, [&] { d.commit(); });
        d.open(r.project(), t);
    }
    // A row's slider dragged as the user drags it: pressed on its track, moved (now and then past the track's
    // ends) and released, one event a frame, then from the same start all within one frame, and all within one
    // slow frame (the events 5 ms apart, read 20 s after them): the slider, its field, the project and the
    // history come out the same each time, the release stored as one step, nothing left dragging.
    void slider_drag_at_two_paces(eg::property_editor_dialog& d) {
        const target_ref t = d.target;
        const std::size_t which = pick(16);
        // Where on the track, as its fraction: the press, then one to three moves.
        std::vector<float> stops{static_cast<float>(between(0.0, 1.0))};
        for (std::size_t i = 0, n = 1 + pick(3); i < n; ++i) stops.push_back(static_cast<float>(between(-0.1, 1.1)));
        op += fmt::format(", a slider dragged through {:.3f}", fmt::join(stops, " "));
        const engine::project start = r.project();
        const std::size_t scene = r.app().current_scene();
        engine::edit_history kept = std::move(r.history());
        struct drag_outcome {
            std::string shown;
            editing_state state;
        };
        std::optional<drag_outcome> apart;
        for (const int pace : {0, 1, 2}) {
            r.project() = start;
            r.history().clear();
            r.app().set_current_scene(scene);
            d.open(r.project(), t);
            r.manager.bring_to_front(&d);
            r.frame();
            std::vector<std::size_t> rows;
            for (std::size_t i = 0; i < d.slots.size(); ++i) {
                const tk::gui_slider* s = d.slots[i].slider;
                if (s != nullptr && s->visible && s->y + s->h <= d.content->h) rows.push_back(i);
            }
            if (rows.empty() || d.content->scroll_y != 0.0f) break;
            const std::size_t row = rows[which % rows.size()];
            tk::gui_slider& slider = *d.slots[row].slider;
            const tk::gui_slider::layout g = slider.geometry();
            const float left = d.panel.x + d.content->x + g.track_left, width = g.track_right - g.track_left;
            const float y = d.panel.y + d.content->y + g.centre_y;
            std::vector<float> xs;
            // On whole pixels, as the platform reports the pointer: a slider ignores a step under a
            // ten-thousandth of its range, which only a part of a pixel can be, so the path of such steps
            // would matter where no pointer goes.
            for (const float f : stops) xs.push_back(std::floor(left + f * width));
            // The drag stays within the window: a pointer outside it reaches none of its controls.
            if (!d.content->child_shown_at(&slider, xs[0], y) ||
                std::any_of(xs.begin(), xs.end(), [&](float x) { return !d.panel.contains(x, y); }))
                break;
            if (pace == 0) op += " on " + tk::gui_slider::format_value(slider.value);
            for (std::size_t i = 0; i <= xs.size(); ++i) {
                if (pace == 2) r.ui.clock += 0.005;
                if (i == 0) {
                    r.ui.move(xs[0], y);
                    r.ui.press(xs[0], y);
                } else if (i < xs.size()) {
                    r.ui.move(xs[i], y);
                } else {
                    r.ui.release(xs.back(), y);
                }
                if (pace == 0) r.frame();
            }
            if (pace == 2) r.ui.busy = 20.0;
            if (pace > 0) r.frame();
            r.ui.busy = 0.0;
            r.frame();
            if (slider.dragging) {
                fail("the slider is still dragged after its release");
                break;
            }
            const drag_outcome now{fmt::format("{} {}", slider.value, boxes_shown({d.slots[row].field})),
                                   editing_now()};
            if (r.history().undo.size() > 1) {
                fail(fmt::format("the drag made {} steps", r.history().undo.size()));
                break;
            }
            if (pace == 0) {
                apart = now;
                continue;
            }
            const std::string within = pace == 2 ? "within one slow frame" : "within one frame";
            if (now.shown != apart->shown) {
                fail(fmt::format("dragged {} the slider shows {}, one event a frame {}", within, now.shown,
                                 apart->shown));
                break;
            }
            expect_state(apart->state, now.state, ("dragged " + within + ", against one event a frame").c_str());
            if (failed) break;
        }
        r.project() = start;
        r.app().set_current_scene(scene);
        r.history() = std::move(kept);
        d.open(r.project(), t);
    }
    // The scene manager opened, one of its boxes focused, keys typed at two paces, then Apply.
    void scene_manager_at_two_paces() {
        eg::scene_manager_dialog& m = *r.w->scene_manager;
        const std::vector<tk::gui_input_box*> boxes = {m.name_box, m.time_of_day_box, m.exposure_box,
                                                        m.end_box,  m.start_box,       m.transition_in_box};
        const std::size_t box = pick(walked("scene_manager_times") ? boxes.size() : 3);
        const auto open = [&] {
            if (m.is_open()) m.close();
            r.w->open_scene_manager();
            r.frame();
            if (!m.is_open()) return false;
            boxes[box]->gain_focus();
            return true;
        };
        keys_at_two_paces(typed_strokes(true), open, [&] { return boxes_shown(boxes); }, [&] { m.commit(); },
                          [&] { return click_points(m, m.panel, boxes); });
        if (m.is_open()) m.close();
    }

    // ---- The modeler ----

    eg::MeshEditor& modeler() { return *r.w->mesh_editor; }
    // Polls the background build until none runs or waits, as the frames would.
    void finish_builds() {
        for (int i = 0; i < 120000 && r.w->works_in_background(); ++i) {
            r.w->poll_mesh_build_job();
            if (r.w->works_in_background()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (r.w->works_in_background()) fail("a modeler build did not end");
    }
    // Every panel of the open object committed with nothing typed.
    void modeler_commit_untouched() {
        eg::MeshEditor& m = modeler();
        m.recipe_tree.on_node_selected("mesh/source");
        m.identity.on_name_changed();
        m.primitive_panel.on_parameters_changed();
        m.surface_panel.on_change();
        const std::size_t operators = m.working_object.recipe.operators.size();
        if (operators == 0) return;
        const std::size_t k = pick(operators);
        m.recipe_tree.on_node_selected(fmt::format("mesh/operators/{}", k));
        m.operator_panel.on_parameters_edited();
        if (!eg::is_boolean_operator(m.working_object.recipe.operators[k].type)) return;
        // A boolean's operand source: its primitive and surface rows.
        m.recipe_tree.on_node_selected(fmt::format("mesh/operators/{}/source", k));
        m.primitive_panel.on_parameters_changed();
        m.surface_panel.on_change();
    }
    // The visible boxes among `boxes`.
    template <typename Boxes>
    std::vector<tk::gui_input_box*> visible(const Boxes& boxes) {
        std::vector<tk::gui_input_box*> out;
        for (tk::gui_input_box* b : boxes)
            if (b != nullptr && b->visible) out.push_back(b);
        return out;
    }
    // A primitive row typed, the source's or an operand's. Sizes take any number; counts one the builders
    // take quickly or one below their range (a count far above it is refused, and one at the builders'
    // limit makes a mesh the sanitizer build takes many seconds to build at every later sync).
    bool type_into_primitive_row() {
        eg::mesh_primitive_component& panel = modeler().primitive_panel;
        const std::size_t rows = std::min(panel.parameter_specs.size(), panel.parameter_boxes.size());
        if (rows == 0 || panel.parameter_boxes[0] == nullptr || !panel.parameter_boxes[0]->visible) return false;
        const std::size_t b = pick(rows);
        const char* counts[] = {"-1", "0", "1", "3", "12", "48", "2.5"};
        const std::string text = panel.parameter_specs[b].integer ? counts[pick(std::size(counts))] : typed_number();
        op += fmt::format(" row {} typed {}", b, text);
        panel.parameter_boxes[b]->set_text(text);
        return true;
    }
    // The text a surface box first showed, typed back over a committed value and committed: it is written
    // too, so the object holds what the box shows.
    void surface_typed_back(tk::gui_input_box& box, const std::string& first) {
        eg::MeshEditor& m = modeler();
        eg::mesh_surface_component& surface = m.surface_panel;
        op += " then " + first;
        box.set_text(first);
        surface.on_change();
        if (!m.read_only_reason.empty()) return;
        const engine::parameter_list& params = m.working_object.params;
        for (std::size_t i = 0; i < 3; ++i) {
            std::int32_t channel = 0;
            float size = 0.0f;
            if (&box == surface.base_color_boxes[i] && core::parse_int32(first, channel) &&
                engine::parameter_int(params, fmt::format("base_color_{}", "rgb"[i]), 255) != channel)
                fail("a base colour typed back to what its box first showed was not written");
            if (&box == surface.texture_size_boxes[i] && core::parse_finite_float(first, size) &&
                engine::parameter_float(params, fmt::format("texture_size_{}", "xyz"[i]), 1.0f) != size)
                fail("a texture size typed back to what its box first showed was not written");
        }
    }
    // One change typed or picked in the open object's panels, committed.
    void modeler_change() {
        eg::MeshEditor& m = modeler();
        const std::size_t operators = m.working_object.recipe.operators.size();
        const auto type_into = [&](const std::vector<tk::gui_input_box*>& boxes) {
            if (boxes.empty()) return false;
            const std::size_t b = pick(boxes.size());
            const std::string text = typed_number();
            op += fmt::format(" box {} typed {}", b, text);
            boxes[b]->set_text(text);
            return true;
        };
        switch (pick(7)) {
            case 0:
                op += ", renamed";
                m.identity.name_box->set_text(fmt::format("Walk {}", step));
                m.identity.on_name_changed();
                break;
            case 1:
                op += ", primitive";
                m.recipe_tree.on_node_selected("mesh/source");
                if (type_into_primitive_row()) m.primitive_panel.on_parameters_changed();
                break;
            case 2: {
                const std::string name(eg::primitive_names[pick(eg::primitive_names.size())]);
                op += ", primitive picked " + name;
                m.recipe_tree.on_node_selected("mesh/source");
                m.primitive_panel.on_primitive_changed(name);
                break;
            }
            case 3: {
                op += ", surface";
                m.recipe_tree.on_node_selected("mesh/source");
                eg::mesh_surface_component& surface = m.surface_panel;
                if (chance(0.3) && surface.texture_dropdown != nullptr && !surface.texture_dropdown->items.empty()) {
                    const int index = static_cast<int>(pick(surface.texture_dropdown->items.size()));
                    op += fmt::format(" texture {}", index);
                    surface.texture_dropdown->set_selected_index(index);
                } else {
                    std::vector<tk::gui_input_box*> boxes = visible(surface.base_color_boxes);
                    for (tk::gui_input_box* b : visible(surface.texture_size_boxes)) boxes.push_back(b);
                    if (boxes.empty()) break;
                    tk::gui_input_box* box = boxes[pick(boxes.size())];
                    const std::string first = box->text;
                    type_into({box});
                    const bool typed_other = box->text != first;
                    surface.on_change();
                    if (typed_other && chance(0.5)) surface_typed_back(*box, first);
                    break;
                }
                surface.on_change();
                break;
            }
            case 4: {
                const std::string type(eg::operator_types[pick(eg::operator_types.size())].id);
                op += ", added operator " + type;
                m.add_operator(type);
                break;
            }
            case 5: {
                if (operators == 0) break;
                const std::size_t k = pick(operators);
                op += fmt::format(", operator {}", k);
                if (eg::is_boolean_operator(m.working_object.recipe.operators[k].type) && chance(0.5)) {
                    // The operand's primitive picked, or one of its rows typed.
                    m.recipe_tree.on_node_selected(fmt::format("mesh/operators/{}/source", k));
                    if (chance(0.5)) {
                        const std::string name(eg::primitive_names[pick(eg::primitive_names.size())]);
                        op += " operand " + name;
                        m.primitive_panel.on_operand_changed(name);
                    } else if (type_into_primitive_row()) {
                        m.primitive_panel.on_parameters_changed();
                    }
                    break;
                }
                m.recipe_tree.on_node_selected(fmt::format("mesh/operators/{}", k));
                if (type_into(visible(m.operator_panel.row_boxes))) m.operator_panel.on_parameters_edited();
                break;
            }
            default: {
                if (operators == 0) break;
                const std::size_t k = pick(operators);
                m.recipe_tree.on_node_selected(fmt::format("mesh/operators/{}", k));
                switch (pick(3)) {
                    case 0: op += fmt::format(", operator {} removed", k); m.remove_selected_operator(); break;
                    case 1:
                        op += fmt::format(", operator {} moved", k);
                        m.move_selected_operator(chance(0.5) ? 1 : -1);
                        break;
                    default: op += fmt::format(", operator {} toggled", k); m.toggle_selected_operator(); break;
                }
            }
        }
    }
    // An object opened in the modeler (applying the edit of the one left), its panels committed with
    // nothing typed, then a change; the object left with its build finished or still running, or kept open
    // for the steps after to settle.
    void mesh_modeler() {
        const std::vector<engine::object_asset>& assets = r.project().resources.object_assets;
        if (assets.empty() || r.w->mesh_editor == nullptr) return;
        eg::MeshEditor& m = modeler();
        const std::size_t i = pick(assets.size());
        op = fmt::format("modeler on object {} ({})", i, assets[i].id);
        r.w->open_mesh_editor(i, false);
        // The runtime rebuild an edit asks for may come while the opening's build runs.
        if (chance(0.3)) {
            op += ", runtime rebuilt";
            r.app().sync_runtime(true);
        }
        finish_builds();
        if (failed || !m.object_open) return;
        check_modeler_shows_its_build();
        if (failed) return;
        expect_unchanged_by([&] {
            modeler_commit_untouched();
            finish_builds();
            m.show_list();
        });
        if (failed || !chance(0.7)) return;
        r.w->open_mesh_editor(i, false);
        modeler_change();
        switch (pick(4)) {
            case 0: op += ", built"; finish_builds(); break;
            case 1: op += ", left while building"; m.show_list(); break;
            case 2: op += ", built and left"; finish_builds(); m.show_list(); break;
            default: op += ", kept open while building"; break;
        }
    }

    // The modeler shows the build of the object it edits, once no build runs or waits: none it asked for
    // was dropped, and the counts are that build's.
    void check_modeler_shows_its_build() {
        const eg::MeshEditor& m = modeler();
        if (m.newest_build == eg::MeshEditor::build_state::running)
            return fail("the modeler waits for a build nobody runs");
        if (m.newest_build != eg::MeshEditor::build_state::succeeded) return;
        const std::size_t built = m.working_object.evaluated_mesh->triangles.size();
        if (m.preview_panel.triangle_count != built)
            fail(fmt::format("the modeler counts {} triangles of a build of {}", m.preview_panel.triangle_count, built));
    }

    void undo_or_redo() {
        if (chance(0.6)) {
            op = "undo";
            r.w->undo();
        } else {
            op = "redo";
            r.w->redo();
        }
    }

    // ---- The checks ----

    // A save loads again to the same project: the text read back writes the same bytes.
    void check_save_load() {
        const std::string saved = text_of(r.project());
        engine::project back;
        std::string error;
        const bool valid = pv::validate_project(r.project()).empty();
        const bool read = valid ? engine::parse_project(saved, &back, &error)
                                : engine::read_project_text(saved, &back, &error);
        if (!read) return fail("the saved text does not load again: " + error);
        const std::string again = text_of(back);
        if (again != saved) fail("save, load and save again give other bytes\n" + first_difference(saved, again));
    }
    // Every step undone gives the bytes the project started from; every step redone the bytes it ended at.
    void check_undo_all() {
        op = "undo every step";
        // A modeler edit still pending is settled as its own step first, as the first undo would.
        r.w->settle_modeler_edit(true);
        const std::string end = text_of(r.project());
        std::size_t undone_steps = 0;
        while (r.w->undo()) ++undone_steps;
        const std::string undone = text_of(r.project());
        if (undone != project_start)
            return fail("undoing every step does not give the first save\n" + first_difference(project_start, undone));
        op = "redo every step";
        for (std::size_t i = 0; i < undone_steps; ++i) r.w->redo();
        const std::string redone = text_of(r.project());
        if (redone != end) fail("redoing every step does not give the last state\n" + first_difference(end, redone));
    }
    // New or Load: the current project is checked and replaced.
    void replace_project() {
        check_undo_all();
        if (failed) return;
        // A notice the undoing showed (a modeler edit dropped) is read and closed first.
        if (r.w->messages->is_open()) r.w->messages->close();
        if (chance(0.5)) {
            op = "new project";
            r.w->request_new_project();
        } else {
            // The sample's templates need the full registry the test application lacks: a small project file.
            op = "load a project file";
            const fs::path file = r.fixture.home() / "walk_load.qdy.txt";
            std::ofstream(file, std::ios::binary) << text_of(valid_project("Loaded"));
            r.w->load_project_from(file);
            r.finish_load();
        }
        if (r.w->messages->is_open()) r.answer("Discard and start new");
        if (r.history().can_undo()) return fail("the project was not replaced: its steps can still be undone");
        project_start = text_of(r.project());
    }

    // The comparison every edit makes agrees with the whole text: the project before the step (sharing what
    // the step left alone) against the project after it.
    void check_stored_bits(const engine::project& before_step, const std::string& before) {
        if (engine::same_stored_bits(before_step, r.project()) != (text_of(r.project()) == before))
            fail("the stored-bits comparison disagrees with the saved text");
    }
    // Rows rebuilt over the rows shown (keeping those of lists the step left alone) come out as a fresh build.
    void check_rows_rebuilt() {
        r.w->eg::editor_workspace::rebuild_timeline_entries();
        const std::vector<eg::timeline_entry> fresh = eg::build_timeline_entries(r.project());
        const std::vector<eg::timeline_entry>& rows = r.widget.rows;
        bool same = rows.size() == fresh.size();
        for (std::size_t i = 0; same && i < rows.size(); ++i)
            same = rows[i].id == fresh[i].id && rows[i].key_times == fresh[i].key_times &&
                   rows[i].key_ids == fresh[i].key_ids && rows[i].key_procedural == fresh[i].key_procedural &&
                   rows[i].key_remove == fresh[i].key_remove && rows[i].start_time == fresh[i].start_time &&
                   rows[i].end_time == fresh[i].end_time && rows[i].has_range == fresh[i].has_range;
        if (!same) fail("the rows rebuilt over the shown ones differ from a fresh build");
    }

    // The preview shows the project: where the runtime holds the project's meshes and no sync is waiting, the
    // meshes of the assets the step changed, and of every asset built from them, are what a build gives.
    void check_runtime_meshes(const engine::project& before_step) {
        engine::playback::runtime_context& ctx = r.runtime();
        const std::vector<engine::object_asset>& assets = r.project().resources.object_assets;
        const std::vector<engine::object_asset>& before = before_step.resources.object_assets;
        if (!ctx.ready || r.app().runtime_sync_pending || ctx.scene.meshes.size() != assets.size() ||
            before.size() != assets.size())
            return;
        std::vector<std::size_t> touched;
        for (std::size_t i = 0; i < assets.size(); ++i) {
            if (engine::same_stored_bits(assets[i], before[i])) continue;
            touched.push_back(i);
            for (const std::size_t d : engine::mesh_dependants(assets, assets[i].id)) touched.push_back(d);
        }
        for (const std::size_t i : touched) {
            engine::object_asset copy = assets[i];
            velmar::gamedev::renderer::mesh built;
            try {
                built = engine::assets::build_object_asset_mesh(ctx.templates, ctx.primitive_builder,
                                                                ctx.resource_manager, copy, &r.project().resources,
                                                                nullptr, {});
            } catch (const std::exception&) {
                continue;  // what no longer builds waits for the runtime's own rebuild to report it
            }
            const velmar::gamedev::renderer::mesh& shown = ctx.scene.meshes[i];
            bool same = shown.vertices.size() == built.vertices.size() &&
                        shown.triangles.size() == built.triangles.size();
            for (std::size_t v = 0; same && v < built.vertices.size(); ++v)
                same = std::memcmp(&shown.vertices[v].position, &built.vertices[v].position,
                                   sizeof(built.vertices[v].position)) == 0;
            if (!same) return fail(fmt::format("the runtime shows another mesh for '{}' than the project builds",
                                               assets[i].id));
        }
    }

    // A mesh never takes the whole preview with it: where the step rebuilt the runtime of a project with scenes
    // that validates against the runtime's templates, the runtime is ready with one mesh per asset (one that
    // does not build is drawn empty and listed).
    void check_rebuild_kept_the_scene(std::int32_t rebuilds_before) {
        engine::playback::runtime_context& ctx = r.runtime();
        if (ctx.rebuild_revision == rebuilds_before || r.app().runtime_sync_pending) return;
        if (ctx.loader && ctx.loader->busy()) return;
        const engine::project& p = r.project();
        if (p.scenes.empty()) return;
        pv::validation_context context;
        context.registry = &ctx.templates;
        context.project_path = r.app().project_path();
        if (!pv::validate_project(p, context).empty()) return;
        if (!ctx.ready || ctx.scene.meshes.size() != p.resources.object_assets.size())
            fail(fmt::format("a rebuild left the preview without its scene ({} meshes for {} assets, ready {})",
                             ctx.scene.meshes.size(), p.resources.object_assets.size(), ctx.ready));
    }

    // The explorer's rows, kept where a refresh wrote only texts, are the rows a fresh layout gives.
    void check_explorer_rows() {
        if (r.w->object_explorer == nullptr || r.w->object_explorer->tree == nullptr) return;
        velmar::gamedev::gui::gui_tree_view& tree = *r.w->object_explorer->tree;
        if (tree.rows_dirty) return;  // laid out anew on its next drawing
        const std::vector<velmar::gamedev::gui::gui_tree_view::row> kept = tree.rows;
        tree.rebuild_rows();
        bool same = kept.size() == tree.rows.size();
        for (std::size_t i = 0; same && i < kept.size(); ++i)
            same = kept[i].node == tree.rows[i].node && kept[i].depth == tree.rows[i].depth &&
                   kept[i].y == tree.rows[i].y && kept[i].height == tree.rows[i].height;
        if (!same) fail("the explorer's rows differ from the rows its nodes lay out");
    }

    // Escape's quit question speaks of unsaved changes exactly while the history has them. Now and then a
    // message from the background (an export that ended) arrives while it is open: the question stays, as it
    // was asked, with the message below it, and its Cancel still answers it and changes nothing.
    void check_quit_question() {
        if (r.w->messages->is_open() || r.w->cleanup_dialog->visible || r.manager.key_consumed(key_code::escape)) return;
        r.w->handle_escape();
        if (!r.w->messages->is_open()) return fail("Escape asked no quit question");
        const std::string text = r.w->messages->message_label->text();
        const std::string title = r.w->messages->panel.title;
        if ((text.find("nsaved") != std::string::npos) != r.history().has_unsaved_changes())
            return fail(fmt::format("the quit question says \"{}\" while unsaved is {}", text,
                                    r.history().has_unsaved_changes()));
        if (step % 5 != 0) return r.w->messages->close();
        const std::string news = "EXPORT COMPLETE\nVideo export completed successfully.";
        r.w->show_background_message("EXPORT COMPLETE", "Video export completed successfully.");
        if (!r.w->messages->is_open() || r.w->messages->panel.title != title ||
            r.w->messages->message_label->text() != text + "\n\n" + news)
            return fail(fmt::format("a message from the background replaced the quit question: {} \"{}\"",
                                    r.w->messages->panel.title, r.w->messages->message_label->text()));
        const std::string project_before = text_of(r.project());
        r.answer(r.history().has_unsaved_changes() ? "Cancel" : "CANCEL");
        if (r.w->messages->is_open() || text_of(r.project()) != project_before)
            fail("Cancel of the quit question asked again did not leave everything as it was");
    }

    void run_step() {
        const std::string before = text_of(r.project());
        const engine::project before_step = r.project();
        const step_spans steps_before = history_steps();
        const history_before history_before_step = history_now();
        const bool valid_before = pv::validate_project(r.project()).empty();
        const std::int32_t rebuilds_before = r.runtime().rebuild_revision;
        op = "nothing";
        if (r.w->messages->is_open()) r.w->messages->close();
        const std::size_t choice = pick(106);
        if (choice < 14) key_move();
        else if (choice < 24) key_add();
        else if (choice < 30) key_delete();
        else if (choice < 38) range_drag();
        else if (choice < 41) track_reorder();
        else if (choice < 46) scene_action();
        else if (choice < 54) creation();
        else if (choice < 58) layer_action();
        else if (choice < 62) deletion();
        else if (choice < 72) {
            inspector();
            hold_inspector_key();
        }
        else if (choice < 78) scene_manager();
        else if (choice < 81) settings();
        else if (choice < 85) {
            keyframe_window();
            hold_window_key();
        }
        else if (choice < 87) {
            if (walked("texture_editor")) texture_editor();
        }
        else if (choice < 99) undo_or_redo();
        else if (choice < 105) mesh_modeler();
        else replace_project();
        // The editors follow the project, as the next frame has them do.
        r.w->eg::editor_workspace::refresh_editors();
        if (!failed) check_held_keys();
        if (!failed) check_new_step_left_no_redo(steps_before);
        if (!failed) check_stored_bits(before_step, before);
        if (!failed) check_rows_rebuilt();
        if (!failed) check_explorer_rows();
        if (!failed && choice >= 99 && choice < 105) check_runtime_meshes(before_step);
        // New and Load replace the runtime as a whole after whatever rebuilt it.
        if (!failed && choice < 105) check_rebuild_kept_the_scene(rebuilds_before);
        if (!failed) check_quit_question();
        if (choice >= 105) return;
        if (failed) return;
        // An undo or redo in the step moves Redo by itself, after whatever the step changed first.
        const bool stepped_history = op.find("undo") != std::string::npos || op.find("redo") != std::string::npos;
        if (!stepped_history && text_of(r.project()) == before) check_no_change_no_step(history_before_step);
        if (failed) return;
        if (valid_before) {
            const std::string issues = issues_text(r.project());
            if (!issues.empty() && text_of(r.project()) != before)
                return fail("the step left a project that does not validate:\n" + issues);
        }
        if (step % 7 == 0) check_save_load();
    }

    void run(std::size_t steps) {
        for (step = 1; step <= steps && !failed; ++step) run_step();
        if (!failed) check_undo_all();
    }
};

void walk_on(const std::string& name, engine::project start, std::uint64_t seed, std::size_t steps) {
    dialogs_rig r(name, std::move(start));
    // The explorer follows every step (off the dialogs' part of the screen), its rows checked.
    r.w->setup_object_explorer(r.manager, &ui_font());
    walker w(r, seed);
    w.run(steps);
}

// The walk on the shipped sample and on a small project; each seed its own walk.
TEST(random_walk, the_editor_keeps_the_project_sound_over_a_seeded_walk) {
    const std::uint64_t first_seed = env_number("TINDREL_WALK_SEED", 1);
    const std::size_t steps = env_number("TINDREL_WALK_STEPS", 120);
    const std::size_t seeds = env_number("TINDREL_WALK_SEEDS", 2);
    for (std::uint64_t seed = first_seed; seed < first_seed + seeds; ++seed) {
        walk_on("walk-sample", sample_project(), seed, steps);
        walk_on("walk-small", valid_project(), seed, steps);
        if (::testing::Test::HasFailure()) return;
    }
}

}  // namespace
}  // namespace workspace_test
