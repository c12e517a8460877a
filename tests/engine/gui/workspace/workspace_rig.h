#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/app/editor_app_fixture.h"
#include "engine/editing/command_builders.h"
#include "engine/editing/record_lookups.h"
#include "engine/gui/timeline/gui_timeline.h"
#include "engine/gui/timeline/timeline_visible_rows.h"
#include "engine/gui/workspace/editor_workspace.h"
#include "engine/playback/runtime_context.h"
#include "engine/project/project_file.h"
#include "engine/project_validation/validated_project_file.h"
#include "gui/gui_context_menu.h"
#include "gui/gui_test_util.h"

namespace workspace_test {

namespace engine = velmar::gamedev::engine;
namespace eg = velmar::gamedev::engine::gui;

// The editor object with its panels and dialogs recorded instead of drawn: each call leaves one line.
struct recording_workspace : eg::editor_workspace {
    using eg::editor_workspace::editor_workspace;

    std::vector<std::string> calls;
    bool manager_visible = false;
    bool property_editor = true;
    bool number_result = true;
    // Let the value edits and the context menus run for real instead of being recorded.
    bool real_inspector = false;
    bool real_menus = false;
    std::string property_focus_key;  // of the last property editor opening
    // With `record_dialogs`, messages and confirmations land in `dialogs` (the confirm action kept, or run at
    // once with `auto_confirm`) instead of the message dialog.
    bool record_dialogs = false;
    bool auto_confirm = false;
    std::vector<std::string> dialogs;
    std::function<void()> confirm_action;

    void rebuild_timeline_entries() override {
        calls.push_back("rows");
        eg::editor_workspace::rebuild_timeline_entries();
    }
    void refresh_editors() override { calls.push_back("editors"); }
    void refresh_stats_panel() override { calls.push_back("stats"); }
    bool scene_manager_visible() const override { return manager_visible; }
    void scene_manager_set_project(const engine::project&, std::uint64_t selected) override {
        calls.push_back(fmt::format("manager {}", selected));
    }
    bool has_property_editor() const override { return property_editor; }
    void property_editor_hide() override {
        calls.push_back("hide inspector");
        eg::editor_workspace::property_editor_hide();
    }
    void property_editor_open(const engine::project&, const eg::property_editor_target_ref& t) override {
        calls.push_back(fmt::format("property {} {} {} {}", t.kind, t.scene_index, t.item_index, t.sub_index));
        property_focus_key = t.focus_key;
    }
    void edit_keyframe_at(const entry& row, float time, const std::string& focus) override {
        calls.push_back(fmt::format("edit {} {:.3f} '{}'", row.id, time, focus));
    }
    void show_scene_context_menu(const std::string& key, float x, float y) override {
        if (real_menus) return eg::editor_workspace::show_scene_context_menu(key, x, y);
        calls.push_back(fmt::format("scene menu {} {} {}", key, x, y));
    }
    void show_row_context_menu(const entry& row, float time, float x, float y, std::vector<std::uint64_t> keys) override {
        if (real_menus) return eg::editor_workspace::show_row_context_menu(row, time, x, y, std::move(keys));
        calls.push_back(fmt::format("row menu {} {:.3f} {} {} {}", row.id, time, x, y, keys.size()));
    }
    bool set_inspector_number_at(const entry& row, float time, const std::string& property, float value) override {
        if (real_inspector) return eg::editor_workspace::set_inspector_number_at(row, time, property, value);
        calls.push_back(fmt::format("number {} {:.3f} {} {}", row.id, time, property, value));
        return number_result;
    }
    bool set_inspector_flag_at(const entry& row, float time, const std::string& property, bool value) override {
        if (real_inspector) return eg::editor_workspace::set_inspector_flag_at(row, time, property, value);
        calls.push_back(fmt::format("flag {} {:.3f} {} {}", row.id, time, property, value));
        return false;
    }
    void show_string_inspector_value_menu(const entry& row, float time, const std::string& property, float x,
                                          float y) override {
        if (real_inspector) return eg::editor_workspace::show_string_inspector_value_menu(row, time, property, x, y);
        calls.push_back(fmt::format("string menu {} {:.3f} {} {} {}", row.id, time, property, x, y));
    }

    void show_message(const std::string& title, const std::string& text) override {
        if (!record_dialogs) return eg::editor_workspace::show_message(title, text);
        dialogs.push_back(fmt::format("message {}: {}", title, text));
    }
    void show_confirm(const std::string& title, const std::string& text, const std::string& confirm,
                      const std::string& cancel, std::function<void()> on_confirm,
                      std::function<void()> on_cancel) override {
        if (!record_dialogs)
            return eg::editor_workspace::show_confirm(title, text, confirm, cancel, std::move(on_confirm),
                                                      std::move(on_cancel));
        dialogs.push_back(fmt::format("confirm {}: {} [{}|{}]", title, text, confirm, cancel));
        if (auto_confirm && on_confirm) return on_confirm();
        confirm_action = std::move(on_confirm);
    }

    // The resource editors' operations the file picker's answers lead to.
    void open_texture_editor(std::uint64_t index) override { calls.push_back(fmt::format("open texture {}", index)); }
    void open_audio_editor(std::uint64_t index, bool activate, bool preview) override {
        calls.push_back(fmt::format("open audio {} {} {}", index, activate, preview));
    }
    void save_mesh_preset(const std::filesystem::path& path, bool group) override {
        calls.push_back(fmt::format("save mesh {} {}", path.filename().string(), group));
    }
    void load_mesh_preset(const std::filesystem::path& path, bool group) override {
        calls.push_back(fmt::format("load mesh {} {}", path.filename().string(), group));
    }

    std::vector<std::string> take_calls() {
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }
};

// Two scenes. "s1" 0 to 10 s: camera "cam" (keys 2 and 5, modifier "wobble" from 4), light "lamp" (key 1, an
// unnamed modifier from 4), objects "box" (material keys 1 and 3, a modifier from 2) and "ball", a texture
// reference. "s2" 10 to 20 s: audio clip "music" with automation keys 2 and 6 s after the scene's start.
inline engine::project small_project() {
    engine::project p;
    p.name = "Small";
    p.resources.textures = {engine::testing::checker("tex_a")};
    p.resources.object_assets = {engine::testing::cube("box_mesh")};
    engine::audio_track theme;
    theme.id = "audio_1";
    theme.name = "Theme";
    theme.path = "missing_theme.wav";
    p.resources.audio_tracks = {theme};

    engine::scene_record s1;
    s1.id = "s1";
    s1.name = "One";
    s1.end_time = 10.0;
    s1.texture_refs = {"tex_a"};
    engine::camera_track cam;
    cam.id = "cam";
    cam.name = "Cam";
    engine::camera_keyframe ck;
    ck.time = 2.0;
    cam.keyframes.push_back(ck);
    ck.time = 5.0;
    cam.keyframes.push_back(ck);
    engine::modifier wobble;
    wobble.id = "wobble";
    wobble.start_time = 4.0;
    wobble.duration = 2.0;
    cam.modifiers.push_back(wobble);
    s1.camera_tracks.push_back(cam);
    engine::light_track lamp;
    lamp.id = "lamp";
    engine::light_keyframe lk;
    lk.time = 1.0;
    lamp.keyframes.push_back(lk);
    engine::modifier flicker;
    flicker.start_time = 4.0;
    lamp.modifiers.push_back(flicker);
    s1.light_tracks.push_back(lamp);
    engine::object_track box;
    box.id = "box";
    box.name = "Box";
    box.mesh_asset_id = "box_mesh";
    box.keyframes.resize(1);
    engine::material_keyframe mk;
    mk.time = 1.0;
    mk.glow_strength = 2.0f;
    box.material_keyframes.push_back(mk);
    mk.time = 3.0;
    mk.glow_strength = 4.0f;
    box.material_keyframes.push_back(mk);
    engine::modifier bob;
    bob.id = "bob";
    bob.start_time = 2.0;
    box.modifiers.push_back(bob);
    s1.object_tracks.push_back(box);
    engine::object_track ball;
    ball.id = "ball";
    ball.mesh_asset_id = "box_mesh";
    ball.keyframes.resize(1);
    s1.object_tracks.push_back(ball);

    engine::scene_record s2;
    s2.id = "s2";
    s2.name = "Two";
    s2.start_time = 10.0;
    s2.end_time = 20.0;
    engine::audio_track music;
    music.id = "music";
    music.name = "Music";
    music.path = "missing_theme.wav";
    music.clip_end_time = 10.0;
    engine::audio_control_keyframe ak;
    ak.time = 2.0;
    music.control_keyframes.push_back(ak);
    ak.time = 6.0;
    music.control_keyframes.push_back(ak);
    s2.audio_clips.push_back(music);
    p.scenes = {s1, s2};
    return p;
}

inline std::string text_of(const engine::project& p) { return engine::write_project(p); }

// The shipped sample project as the editor loads it.
inline engine::project shipped_sample_project() {
    const char* root = std::getenv("TINDREL_SOURCE_DIR");
    const std::filesystem::path file =
        std::filesystem::path(root != nullptr ? root : ".") / "Resources" / "projects" / "sample_demo.qdy.txt";
    engine::project p;
    std::string error;
    EXPECT_TRUE(engine::load_project_file(file, &p, &error)) << error;
    return p;
}

// Installs a new editor object of type W in the fixture's application and hands the application the project
// with an empty history; the application owns the editor object.
template <typename W>
W* install_editor(engine::testing::editor_app_fixture& fixture, engine::project p) {
    auto editor = std::make_unique<W>(*fixture.app);
    W* const w = editor.get();
    fixture.app->set_editor_services(std::move(editor));
    fixture.app->project() = std::move(p);
    fixture.app->history().clear();
    return w;
}

// The application in editor mode with the recording editor object installed and a timeline widget handed to
// it, on a project with an empty history.
struct rig {
    engine::testing::editor_app_fixture fixture;
    eg::gui_timeline widget;
    recording_workspace* w = nullptr;

    explicit rig(const std::string& name, engine::project p = small_project()) : fixture(name) {
        w = install_editor<recording_workspace>(fixture, std::move(p));
        w->timeline = &widget;
        w->rebuild_timeline_entries();
        w->calls.clear();
    }

    engine::ZudaDedudoApp& app() { return *fixture.app; }
    engine::project& project() { return fixture.app->project(); }
    engine::edit_history& history() { return fixture.app->history(); }
    engine::playback::runtime_context& runtime() { return fixture.runtime(); }

    // The widget's current row with this id; fails the test when there is none.
    eg::timeline_entry row(const std::string& id) const {
        for (const eg::timeline_entry& r : widget.rows) {
            if (r.id == id) return r;
        }
        ADD_FAILURE() << "no row " << id;
        return {};
    }
};

// Runs the operation; when it added a step, an undo gives back exactly the project before it and a redo
// exactly the project after it.
template <typename Rig, typename Op>
void expect_one_undoable_step(Rig& r, Op&& op) {
    const std::string before = text_of(r.project());
    const std::size_t steps = r.history().undo.size();
    op();
    ASSERT_EQ(r.history().undo.size(), steps + 1) << "the operation is one step";
    const std::string after = text_of(r.project());
    ASSERT_TRUE(r.w->undo());
    EXPECT_EQ(text_of(r.project()), before);
    ASSERT_TRUE(r.w->redo());
    EXPECT_EQ(text_of(r.project()), after);
}

// The middle of the drawn line that shows the row, with the widget at the origin and no row scroll.
inline float line_y_of(const eg::gui_timeline& t, const std::string& id) {
    std::vector<eg::visible_row> lines;
    eg::build_visible_rows(t.groups, t.rows, lines);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].type == eg::visible_row_type::entry_row && t.rows[lines[i].row].id == id) {
            return 24.0f + 18.0f * static_cast<float>(i) + 9.0f;
        }
    }
    ADD_FAILURE() << "row " << id << " is not drawn";
    return 0.0f;
}

// Sizes the widget 900 pixels wide and tall enough for every drawn line and the strip, showing `duration`
// seconds; the height, for a surface to match.
inline int fit_widget_to_rows(eg::gui_timeline& t, float duration) {
    const int height = 24 + 18 * static_cast<int>(eg::count_visible_rows(t.groups, t.rows)) + 160;
    t.set_size(900.0f, static_cast<float>(height));
    t.set_duration(duration);
    return height;
}

// A menu's labels in order, disabled items marked " (off)".
inline std::vector<std::string> menu_labels(const velmar::gamedev::gui::gui_context_menu& menu) {
    std::vector<std::string> out;
    for (const auto& item : menu.items) out.push_back(item.label + (item.enabled ? "" : " (off)"));
    return out;
}

// Frames of the pointer choosing item i of an open menu: the opening press ends, the pointer moves onto the
// item, presses and releases.
inline void choose_menu_item(gui_test::ui_driver& ui, velmar::gamedev::gui::gui_context_menu& menu, std::size_t i) {
    ui.frame_of(menu);
    const float x = menu.x + 10.0f;
    const float y = menu.y + menu.padding + menu.row_height * (static_cast<float>(i) + 0.5f);
    ui.move(x, y);
    ui.frame_of(menu);
    ui.press(x, y);
    ui.frame_of(menu);
    ui.release(x, y);
    ui.frame_of(menu);
}

}  // namespace workspace_test
