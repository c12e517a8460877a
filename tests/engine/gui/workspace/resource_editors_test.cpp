// The texture, mesh and audio editors made by the workspace: every callback reaching its operation, the
// file requests, the open commands, the applies to the record an editor opened and the shared pixels.
#include <algorithm>
#include <array>
#include <fstream>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/owned_pixels.h"
#include "core/user_paths.h"
#include "engine/assets/texture_asset_builder.h"
#include "engine/assets/texture_build_queue.h"
#include "engine/project_validation/validate_project.h"
#include "engine/gui/asset_editors/audio_editor.h"
#include "engine/gui/asset_editors/texture_editor.h"
#include "engine/gui/asset_editors/texture_preview_control.h"
#include "engine/gui/dialogs/file_picker_dialog.h"
#include "engine/gui/dialogs/message_dialog.h"
#include "engine/gui/explorer/object_explorer.h"
#include "engine/gui/mesh_editor/mesh_editor.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"
#include "gui/gui_manager.h"
#include "gui/gui_panel.h"
#include "gui/gui_slider.h"
#include "platform/font.h"
#include "workspace_rig.h"

namespace workspace_test {
namespace {

namespace fs = std::filesystem;
namespace core = velmar::gamedev::core;
namespace toolkit = velmar::gamedev::gui;

// The editor object with every operation the editors' callbacks reach recorded instead of run.
struct editors_workspace : recording_workspace {
    using recording_workspace::recording_workspace;

    // False sends the three open overrides to the recorder; true sends them on to the real
    // editor_workspace code. Everything else those opens lead to, such as a workspace switch or a
    // preview build, stays recorded in both cases, so a test can run a real open and still read
    // which operations it asked for.
    bool real_open = false;
    // Run inside a workspace switch (a callback that reopens the audio editor, say).
    std::function<void()> during_switch;

    // The qualified eg::editor_workspace:: call bypasses virtual dispatch. An unqualified call
    // here would come straight back into this override and never end.
    void open_texture_editor(std::uint64_t i) override {
        if (real_open) return eg::editor_workspace::open_texture_editor(i);
        recording_workspace::open_texture_editor(i);
    }
    void open_audio_editor(std::uint64_t i, bool activate, bool preview) override {
        if (real_open) return eg::editor_workspace::open_audio_editor(i, activate, preview);
        recording_workspace::open_audio_editor(i, activate, preview);
    }
    // The activate flag is part of the recorded text, so "open mesh 1 false" tells a selection
    // from an activating open. The override formats this call itself instead of handing it to
    // recording_workspace as the two above do.
    void open_mesh_editor(std::uint64_t i, bool activate) override {
        if (real_open) return eg::editor_workspace::open_mesh_editor(i, activate);
        calls.push_back(fmt::format("open mesh {} {}", i, activate));
    }
    // The mode is recorded and not applied: app().workspace() stays as it was, and a test that
    // needs a certain mode sets it on the application. The record is pushed before the hook runs,
    // so whatever the hook triggers is listed after the switch that caused it.
    void switch_workspace_mode(std::int32_t mode) override {
        calls.push_back(fmt::format("switch {}", mode));
        if (during_switch) during_switch();
    }
    // Reports success without touching the asset, so its evaluated mesh stays as the caller left
    // it. The modeler preview test reaches the real build through a qualified call instead.
    bool build_modeler_preview(engine::object_asset& asset) override {
        calls.push_back("build preview " + asset.id);
        return true;
    }
    // Recording the request keeps an open of the mesh editor from starting a build. The first
    // number in the text is the request's token, not an index into the object list.
    void request_preview_build(std::uint64_t token, const engine::object_asset& asset) override {
        calls.push_back(fmt::format("preview build {} {}", token, asset.id));
    }
    void preview_texture(std::uint64_t i) override { calls.push_back(fmt::format("preview texture {}", i)); }
    void new_texture() override { calls.push_back("new texture"); }
    void delete_texture(std::uint64_t i) override { calls.push_back(fmt::format("delete texture {}", i)); }
    void delete_audio_track(std::uint64_t i) override { calls.push_back(fmt::format("delete track {}", i)); }
    // The direction is recorded with its sign: the editor's up callback arrives as -1 and its down
    // callback as 1.
    void move_audio_track(std::uint64_t i, std::int32_t d) override {
        calls.push_back(fmt::format("move track {} {}", i, d));
    }
    void preview_audio_track(std::uint64_t i) override { calls.push_back(fmt::format("preview track {}", i)); }
    void pause_audio_track_preview() override { calls.push_back("pause"); }
    void stop_audio_track_preview() override { calls.push_back("stop"); }
    void seek_audio_track_preview(float s) override { calls.push_back(fmt::format("seek {}", s)); }
    // The file request test runs the real versions of this and of the group save through qualified
    // calls, since those derive the proposed file name; the callback test needs just the record
    // made here.
    void request_mesh_save(std::uint64_t i) override { calls.push_back(fmt::format("mesh save {}", i)); }
    void request_mesh_group_save(const std::string& g) override { calls.push_back("group save " + g); }
    void new_mesh() override { calls.push_back("new mesh"); }
    void delete_object_asset(std::uint64_t i) override { calls.push_back(fmt::format("delete object {}", i)); }
    void set_object_group(std::uint64_t i, const std::string& g) override {
        calls.push_back(fmt::format("group {} {}", i, g));
    }
    void rename_mesh_group(const std::string& from, const std::string& to) override {
        calls.push_back(fmt::format("rename group {} {}", from, to));
    }
    void copy_as_editable(std::uint64_t i) override { calls.push_back(fmt::format("copy editable {}", i)); }
    void create_linked_mesh(std::uint64_t i) override { calls.push_back(fmt::format("linked {}", i)); }
    void replace_with_editable(std::uint64_t i) override { calls.push_back(fmt::format("replace editable {}", i)); }
    void mesh_editor_undo() override { calls.push_back("mesh undo"); }
    void mesh_editor_redo() override { calls.push_back("mesh redo"); }
};

// small_project with a second texture, a second mesh and a second audio track.
engine::project editors_project() {
    // small_project brings one texture, one mesh and one audio track, so the records added here
    // sit at index 1 of their lists: tex_b, ball_mesh and audio_2. The tests rely on those
    // positions and on a size of 2, which makes index 2 the first one to be rejected.
    engine::project p = small_project();
    engine::texture_asset second = engine::testing::checker("tex_b");
    second.name = "Second";
    p.resources.textures.push_back(second);
    engine::object_asset ball = engine::testing::cube("ball_mesh");
    ball.name = "Ball";
    p.resources.object_assets.push_back(ball);
    engine::audio_track beat;
    beat.id = "audio_2";
    beat.name = "Beat";
    // No test creates this file. The audio open test depends on that to get the "Audio source is
    // missing" status.
    beat.path = "missing_beat.wav";
    p.resources.audio_tracks.push_back(beat);
    return p;
}

// The application with the recording editor object, its dialogs and its three real resource editors made
// by the workspace, on a resources folder of its own with the preset folders.
struct editors_rig {
    engine::testing::editor_app_fixture fixture;
    // Points at the editor object that install_editor creates and hands back. The rig uses it and
    // never deletes it.
    editors_workspace* w = nullptr;
    fs::path resources;
    // The member initializer runs before the constructor body, so this holds the folder that was
    // set before the rig replaces the global. Moving the assignment below the replacement would
    // save the rig's own folder and leak it into the tests that follow.
    fs::path old_resources = core::resources_folder;

    // The order matters. The preset folders exist and the global points at them before the editor
    // is installed; the fonts and the manager exist before the dialogs and the resource editors
    // that take them are set up. The project is taken by value and moved on, so a test can keep
    // its own copy to compare with.
    explicit editors_rig(const std::string& name, engine::project p = editors_project()) : fixture(name) {
        resources = fixture.home() / "ResBase";
        for (const char* sub : {"presets/textures", "presets/colors", "presets/meshes"})
            fs::create_directories(resources / sub);
        core::resources_folder = resources;
        w = install_editor<editors_workspace>(fixture, std::move(p));
        w->ui_font = std::make_unique<core::font>(core::font::from_file(core::bundled_font_path(), 13.0f));
        w->secondary_font = std::make_unique<core::font>(core::font::from_file(core::bundled_font_path(), 15.0f));
        w->manager = std::make_unique<velmar::gamedev::gui::gui_manager>();
        w->setup_project_dialogs(*w->manager, w->ui_font.get());
        w->setup_resource_editors();
        // Installing and setting up may record calls of their own. They are dropped here so that
        // the first take_call of a test sees what the test did.
        w->calls.clear();
    }
    // The resources folder is a process-wide variable, so it has to be put back even when a test
    // stops early at a failed ASSERT; the destructor runs on that path too.
    ~editors_rig() { core::resources_folder = old_resources; }

    engine::ZudaDedudoApp& app() { return *fixture.app; }
    engine::project& project() { return fixture.app->project(); }
    // These accessors dereference the workspace's raw editor pointers. A test that sets one of
    // those pointers to null must keep its own copy and stay away from the matching accessor until
    // it has put the pointer back.
    eg::TextureEditor& texture() { return *w->texture_editor; }
    eg::MeshEditor& mesh() { return *w->mesh_editor; }
    eg::AudioEditor& audio() { return *w->audio_editor; }
    // Gives the text of the call when exactly one was recorded, else a count such as "0 calls" or
    // "2 calls". A missing reaction and a doubled one therefore both fail the comparison, with a
    // message that says which it was. Reading also empties the record, so the next check starts
    // fresh.
    std::string take_call() {
        std::vector<std::string> calls = w->take_calls();
        return calls.size() == 1 ? calls.front() : fmt::format("{} calls", calls.size());
    }
    std::string logged(const std::function<void()>& call) {
        return engine::testing::editor_app_fixture::logged(call);
    }
};

// The operation adds one step; undo gives back the project before it, redo the project after it.
template <typename Op>
void expect_one_step(editors_rig& r, Op&& op) {
    // Steps are counted relative to the history at entry, so earlier steps do no harm. The project
    // is compared as text, which catches a change to any record that is written out, not just to
    // the one edited. The project is left as after the operation, since the redo comes last.
    const std::string before = text_of(r.project());
    const std::size_t steps = r.app().history().undo.size();
    op();
    // Stops before the undo when the count is wrong: with no step added, the undo would take back
    // an earlier edit and the comparisons after it would mislead. A failed ASSERT returns from
    // this helper alone; the calling test goes on.
    ASSERT_EQ(r.app().history().undo.size(), steps + 1) << "the operation is one step";
    const std::string after = text_of(r.project());
    ASSERT_TRUE(r.w->undo());
    EXPECT_EQ(text_of(r.project()), before);
    ASSERT_TRUE(r.w->redo());
    EXPECT_EQ(text_of(r.project()), after);
}

engine::object_asset object_named(const std::string& id) {
    // The name is made equal to the id, so a test that expects another name afterwards knows that
    // its own edit put it there.
    engine::object_asset a = engine::testing::cube(id);
    a.name = id;
    return a;
}

TEST(ResourceEditors, MakesTheThreeEditorsOwnedWithTheProjectsListsAndTheirWindows) {
    editors_rig r("editors-made");
    ASSERT_NE(r.w->texture_editor, nullptr);
    // The workspace keeps two pointers per editor: an owning one and a plain one used for access.
    // They have to name the same object; the tests that null the plain pointer count on the owning
    // one to keep the editor alive.
    EXPECT_EQ(r.w->texture_editor, r.w->owned_texture_editor.get());
    EXPECT_EQ(r.w->mesh_editor, r.w->owned_mesh_editor.get());
    EXPECT_EQ(r.w->audio_editor, r.w->owned_audio_editor.get());
    EXPECT_EQ(r.texture().textures.size(), 2u);
    EXPECT_EQ(r.audio().track_count, 2u);
    ASSERT_NE(r.mesh().window, nullptr);
    EXPECT_EQ(r.mesh().window->x, 20.0f);
    EXPECT_EQ(r.mesh().window->y, 40.0f);
    EXPECT_FALSE(r.audio().window->visible);
    EXPECT_EQ(r.texture().font, r.w->ui_font.get());
    EXPECT_EQ(r.audio().secondary_font, r.w->secondary_font.get());

    // Run again, it replaces all three; the old windows hide and no longer call into their editors.
    velmar::gamedev::gui::gui_panel* old_window = r.texture().window;
    // Shown first, so that the hidden state checked below must come from the second setup. The old
    // panel is read after its editor was replaced, which means that the panel has to outlive the
    // editor; an on_close still set on it would call into an editor that is gone.
    old_window->visible = true;
    r.w->setup_resource_editors();
    EXPECT_NE(r.texture().window, old_window);
    EXPECT_FALSE(old_window->visible);
    EXPECT_FALSE(old_window->on_close);
}

TEST(ResourceEditors, EveryCallbackOfTheThreeEditorsReachesItsOperation) {
    editors_rig r("editors-callbacks");
    // The table's lambdas capture this object by reference, so it has to live as long as the table
    // does.
    engine::object_asset ball = object_named("ball_mesh");
    const std::array<float, 10> gains{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // One row fires one callback and names the single recorded call it must lead to. A callback
    // added to an editor gets a row here with the text its override records.
    struct row {
        const char* callback;
        std::function<void(editors_rig&)> fire;
        const char* reaches;
    };
    const std::vector<row> table = {
        {"texture on_texture_selected", [](editors_rig& x) { x.texture().on_texture_selected(1); }, "preview texture 1"},
        {"texture on_texture_activated", [](editors_rig& x) { x.texture().on_texture_activated(1); }, "open texture 1"},
        {"texture on_new_texture", [](editors_rig& x) { x.texture().on_new_texture(); }, "new texture"},
        {"texture on_delete_texture", [](editors_rig& x) { x.texture().on_delete_texture(0); }, "delete texture 0"},
        {"mesh build_preview_mesh", [&](editors_rig& x) { x.mesh().build_preview_mesh(ball); }, "build preview ball_mesh"},
        {"mesh request_preview_build", [&](editors_rig& x) { x.mesh().request_preview_build(7, ball); },
         "preview build 7 ball_mesh"},
        {"mesh on_open_object", [](editors_rig& x) { x.mesh().on_open_object(1); }, "open mesh 1 false"},
        {"mesh on_new_mesh", [](editors_rig& x) { x.mesh().on_new_mesh(); }, "new mesh"},
        {"mesh on_delete_object", [](editors_rig& x) { x.mesh().on_delete_object(1); }, "delete object 1"},
        {"mesh on_set_object_group", [](editors_rig& x) { x.mesh().on_set_object_group(1, "props/small"); },
         "group 1 props/small"},
        {"mesh on_rename_group", [](editors_rig& x) { x.mesh().on_rename_group("props", "things"); },
         "rename group props things"},
        {"mesh on_save_mesh", [](editors_rig& x) { x.mesh().on_save_mesh(1); }, "mesh save 1"},
        {"mesh on_save_group", [](editors_rig& x) { x.mesh().on_save_group("props"); }, "group save props"},
        {"mesh on_copy_as_editable_source", [](editors_rig& x) { x.mesh().on_copy_as_editable_source(0); },
         "copy editable 0"},
        {"mesh on_create_linked_mesh", [](editors_rig& x) { x.mesh().on_create_linked_mesh(0); }, "linked 0"},
        {"mesh on_replace_with_editable_mesh", [](editors_rig& x) { x.mesh().on_replace_with_editable_mesh(1); },
         "replace editable 1"},
        {"mesh on_undo", [](editors_rig& x) { x.mesh().on_undo(); }, "mesh undo"},
        {"mesh on_redo", [](editors_rig& x) { x.mesh().on_redo(); }, "mesh redo"},
        {"audio on_track_selected", [](editors_rig& x) { x.audio().on_track_selected(1); }, "open audio 1 false true"},
        {"audio on_delete_track", [](editors_rig& x) { x.audio().on_delete_track(1); }, "delete track 1"},
        {"audio on_move_track_up", [](editors_rig& x) { x.audio().on_move_track_up(1); }, "move track 1 -1"},
        {"audio on_move_track_down", [](editors_rig& x) { x.audio().on_move_track_down(0); }, "move track 0 1"},
        {"audio on_preview_track", [](editors_rig& x) { x.audio().on_preview_track(1); }, "preview track 1"},
        {"audio on_pause", [](editors_rig& x) { x.audio().on_pause(); }, "pause"},
        {"audio on_stop", [](editors_rig& x) { x.audio().on_stop(); }, "stop"},
        {"audio on_seek", [](editors_rig& x) { x.audio().on_seek(1.5f); }, "seek 1.5"},
    };
    // The rows share one rig. That works because take_call empties the record after each row, and
    // because the recorded operations change neither the project nor the lists that the later rows
    // index into.
    for (const row& t : table) {
        SCOPED_TRACE(t.callback);
        t.fire(r);
        EXPECT_EQ(r.take_call(), t.reaches);
    }

    // A track selection past the list, and one without the editor, reach nothing.
    r.audio().on_track_selected(2);
    // The project has two tracks, so index 2 is the first one past the end. It has to be stopped
    // before it turns into a call to open_audio_editor.
    EXPECT_EQ(r.take_call(), "0 calls");
    // The equalizer callback has no recorded operation; its effect is the workspace's stored
    // gains, so those are compared directly.
    r.audio().on_equalizer_changed(gains);
    EXPECT_EQ(r.w->preview_equalizer_gains, gains);
    r.audio().on_track_selected(1);
    // open_audio_editor is recorded here and not run, yet the current index must have moved to the
    // selected track.
    EXPECT_EQ(r.w->current_audio_index, 1u);
    // Drops the call the selection just recorded; the checks below that the record is empty would
    // otherwise fail on it.
    r.w->calls.clear();

    // The window close actions: the texture editor's stores the layout mode without a switch; the mesh
    // editor's switches to the layout only from the modeler, else it hides its window.
    r.app().set_workspace(engine::workspace_mode::materials);
    r.texture().window->visible = true;
    r.texture().window->on_close();
    // The mode changed while no "switch" call was recorded, which is how the test tells a stored
    // mode from a workspace switch.
    EXPECT_EQ(r.app().workspace(), engine::workspace_mode::layout);
    EXPECT_FALSE(r.texture().window->visible);
    r.texture().on_close();
    EXPECT_TRUE(r.w->calls.empty());
    // The texture editor's close has left the application in the layout mode, so this close takes
    // the branch that hides the window.
    r.mesh().window->visible = true;
    r.mesh().window->on_close();
    EXPECT_TRUE(r.w->calls.empty());
    EXPECT_FALSE(r.mesh().window->visible);
    r.app().set_workspace(engine::workspace_mode::modeler);
    // Both ways of closing, the window's and the editor's own, ask for a switch to mode 0. Since
    // the switch is recorded and not applied, the application is still in the modeler at the
    // second call, and that is why two switches are expected.
    r.mesh().window->on_close();
    r.mesh().on_close();
    EXPECT_EQ(r.w->take_calls(), (std::vector<std::string>{"switch 0", "switch 0"}));
}

TEST(ResourceEditors, FileRequestsOpenThePickerWithTheirFolderFileNameAndTitle) {
    editors_rig r("editors-file-requests");
    const fs::path textures = r.resources / "presets/textures";
    const fs::path colors = r.resources / "presets/colors";
    const fs::path meshes = r.resources / "presets/meshes";
    // Files the project uses are chosen where the user last chose one, at first the user's projects folder.
    const fs::path user_projects = r.fixture.home() / "data" / "tindrel" / "projects";
    // A row holds the action and the picker state it must leave: the stored request number, the
    // picker's mode, the start folder, the proposed file name and the title. In the table mode 0
    // goes with the saves, 1 with loads from a preset folder and 2 with loads of files for the
    // project.
    struct row {
        std::int32_t request;
        std::function<void(editors_rig&)> fire;
        int mode;
        fs::path folder;
        std::string file_name;
        std::string title;
    };
    const std::vector<row> table = {
        {3, [](editors_rig& x) { x.texture().on_browse(); }, 2, user_projects, "", "LOAD TEXTURE"},
        {4, [](editors_rig& x) { x.texture().on_load_texture(); }, 2, user_projects, "", "LOAD TEXTURE ASSET"},
        {5, [](editors_rig& x) { x.texture().on_load_preset(); }, 1, textures, "", "LOAD TEXTURE PRESET"},
        {6, [](editors_rig& x) { x.texture().on_save_preset(); }, 0, textures, "texture_preset.qdy_texture_preset.txt",
         "SAVE TEXTURE PRESET"},
        {7, [](editors_rig& x) { x.texture().on_load_color_preset(); }, 1, colors, "", "LOAD COLOR PRESET"},
        {8, [](editors_rig& x) { x.texture().on_save_color_preset(); }, 0, colors, "color_preset.qdy_color_preset.txt",
         "SAVE COLOR PRESET"},
        {9, [](editors_rig& x) { x.audio().on_load_track(); }, 2, user_projects, "", "LOAD AUDIO"},
        {10, [](editors_rig& x) { x.mesh().on_load_mesh(); }, 1, meshes, "", "LOAD MESH"},
        {11, [](editors_rig& x) { x.mesh().on_load_mesh_group(); }, 1, meshes, "", "LOAD MESH GROUP"},
        {12, [](editors_rig& x) { x.w->open_file_request(12, "Ball.qdmesh.txt"); }, 0, meshes, "Ball.qdmesh.txt",
         "SAVE MESH"},
        {13, [](editors_rig& x) { x.w->open_file_request(13, "props.qdmeshgroup.txt"); }, 0, meshes,
         "props.qdmeshgroup.txt", "SAVE MESH GROUP"},
        // The modeler's save actions name the file after the asset or the group path.
        {12, [](editors_rig& x) { x.w->eg::editor_workspace::request_mesh_save(1); }, 0, meshes, "Ball.qdmesh.txt",
         "SAVE MESH"},
        {12,
         [](editors_rig& x) {
             // Clears the name in the shared project, so this row has to follow the ones that
             // expect "Ball.qdmesh.txt". With an empty name the proposed file falls back to
             // "mesh.qdmesh.txt".
             x.project().resources.object_assets[1].name.clear();
             x.w->eg::editor_workspace::request_mesh_save(1);
         },
         0, meshes, "mesh.qdmesh.txt", "SAVE MESH"},
        {13, [](editors_rig& x) { x.w->eg::editor_workspace::request_mesh_group_save("Props/Trees"); }, 0, meshes,
         "Props/Trees.qdmeshgroup.txt", "SAVE MESH GROUP"},
    };
    eg::file_picker_dialog& picker = *r.w->file_picker;
    for (const row& t : table) {
        SCOPED_TRACE(t.request);
        // The picker and the request number survive from row to row. Both are reset, or a callback
        // that did nothing could pass on what the row before it left behind.
        picker.close();
        r.w->file_picker_request = 0;
        t.fire(r);
        EXPECT_EQ(r.w->file_picker_request, t.request);
        EXPECT_TRUE(picker.is_open());
        EXPECT_EQ(picker.mode, t.mode);
        // Both sides are resolved before they are compared, so a symbolic link or a different
        // spelling of the same folder does not count as a difference. The weak form also accepts a
        // path whose last parts do not exist.
        EXPECT_EQ(fs::weakly_canonical(picker.current_folder), fs::weakly_canonical(t.folder));
        EXPECT_EQ(picker.file_name_box->text, t.file_name);
        EXPECT_EQ(picker.panel.title, t.title);
        EXPECT_TRUE(picker.front_requested);
    }

    // Outside 3 to 13, and without the picker, nothing opens.
    picker.close();
    r.w->file_picker_request = 0;
    // 14 and 2 are the nearest numbers on either side of the accepted range, so a bound that is
    // off by one shows up here.
    r.w->open_file_request(14);
    r.w->open_file_request(2);
    EXPECT_FALSE(picker.is_open());
    EXPECT_EQ(r.w->file_picker_request, 0);
    // With no picker the request number must stay 0 as well. A number stored without an open
    // dialog would stand for a request that nobody can answer.
    r.w->file_picker = nullptr;
    r.texture().on_browse();
    EXPECT_EQ(r.w->file_picker_request, 0);
}

TEST(ResourceEditors, InspectorRequestsNameTheRecordByKindAndPositions) {
    editors_rig r("editors-inspector");
    r.w->request_inspector(7, 0, 2, 1);
    r.w->request_inspector(13, 1, 0, 4);
    std::vector<std::string> opened;
    // The real request may record other calls around the one of interest, so the list is narrowed
    // to the property calls before their order and arguments are compared.
    for (const std::string& call : r.w->take_calls())
        if (call.rfind("property ", 0) == 0) opened.push_back(call);
    EXPECT_EQ(opened, (std::vector<std::string>{"property 7 0 2 1", "property 13 1 0 4"}));
    EXPECT_TRUE(r.w->property_focus_key.empty());
}

TEST(ResourceEditors, OpenAudioEditorChecksInOrderAndRefusesAReentrantCall) {
    // The rows pin the order of the checks by letting several fail at once. The busy row also
    // lacks the editor and the tracks, and the row without an editor also lacks the tracks, so the
    // logged reason shows which check came first.
    struct row {
        const char* name;
        bool busy;
        bool editor;
        bool tracks;
        std::uint64_t index;
        const char* logged;
    };
    const std::vector<row> table = {
        {"busy before a missing editor", true, false, false, 0, "open_audio_editor rejected (re-entrant call)"},
        {"missing editor before no tracks", false, false, false, 0, "open_audio_editor rejected (null editor)"},
        {"no tracks even at index 0", false, true, false, 0, "open_audio_editor rejected (no audio tracks)"},
        {"index equal to the size", false, true, true, 2, "open_audio_editor rejected index=2 size=2"},
    };
    for (const row& t : table) {
        SCOPED_TRACE(t.name);
        editors_rig r("editors-audio-checks");
        r.w->real_open = true;
        if (!t.tracks) r.project().resources.audio_tracks.clear();
        // Set to 1 beforehand to see whether a rejection touches the editor. Where the editor is
        // present the rejected open must reset it to 0; in the rows without an editor it has to
        // remain 1.
        r.audio().track_open = 1;
        // Kept aside because the workspace's pointer may be set to null on the next line, after
        // which the audio() accessor must not be used. The pointer is put back at the end of the
        // row, before the rig is taken down.
        eg::AudioEditor* editor = r.w->audio_editor;
        if (!t.editor) r.w->audio_editor = nullptr;
        // Raising the flag by hand stands in for a call that is still running, without having to
        // nest two calls.
        r.w->audio_editor_opening = t.busy;
        const std::string log = r.logged([&] { r.w->open_audio_editor(t.index, true, true); });
        EXPECT_NE(log.find(t.logged), std::string::npos) << log;
        EXPECT_TRUE(r.w->take_calls().empty());
        EXPECT_FALSE(r.w->preview_loaded);
        EXPECT_EQ(editor->track_open, t.editor ? 0 : 1);
        r.w->audio_editor = editor;
    }

    // Called again from inside itself (here through the workspace switch it asks for), the inner call is
    // refused and the outer one completes.
    editors_rig r("editors-audio-reentrant");
    r.w->real_open = true;
    // The hook runs in the middle of the outer open, when that open asks for its switch. The inner
    // call names another track, index 0, so if it were let through, the selection checked below
    // could end up on the wrong track. It asks for no activation and so would not trigger the hook
    // again.
    r.w->during_switch = [&] { r.w->open_audio_editor(0, false, false); };
    const std::string log = r.logged([&] { r.w->open_audio_editor(1, true, true); });
    EXPECT_NE(log.find("[composer] open_audio_editor rejected (re-entrant call)"), std::string::npos) << log;
    EXPECT_NE(log.find("[composer] open track index=1 id=audio_2 name=Beat activate=true preview=true"),
              std::string::npos)
        << log;
    EXPECT_EQ(r.w->take_calls(), (std::vector<std::string>{"switch 3"}));
    // The flag has to be lowered when the outer call ends; left raised, it would make every later
    // open fail as re-entrant.
    EXPECT_FALSE(r.w->audio_editor_opening);
    EXPECT_EQ(r.audio().selected_index, 1u);
    EXPECT_EQ(r.audio().track_open, 1);
    EXPECT_EQ(r.w->current_audio_index, 1u);
}

TEST(ResourceEditors, OpenAudioEditorPreviewsTheTrackOrSaysWhyItCannot) {
    editors_rig r("editors-audio-open");
    r.w->real_open = true;
    // Set before the opening to show that the workspace's gains are carried into the editor. The
    // last of the ten, -6, is also looked for on the tenth slider.
    r.w->preview_equalizer_gains = {3, 0, 0, 0, 0, 0, 0, 0, 0, -6};

    // The file is missing: the preview is reset onto the track, and the editor shows why.
    r.w->open_audio_editor(1, false, true);
    // The preview counts as loaded although the file is missing. That way the status and the track
    // index describe the track just opened and not the one previewed before it.
    EXPECT_TRUE(r.w->preview_loaded);
    EXPECT_EQ(r.w->preview_track_index, 1u);
    EXPECT_EQ(r.w->preview_status, "Audio source is missing");
    EXPECT_EQ(r.audio().playback_state, 5);
    EXPECT_EQ(r.audio().edit_space.details.status_label->text(), "Status: Audio source is missing");
    EXPECT_EQ(r.audio().selected_track_id, "audio_2");
    EXPECT_EQ(r.audio().edit_space.equalizer_gains, r.w->preview_equalizer_gains);
    ASSERT_NE(r.audio().edit_space.eq_sliders[9], nullptr);
    EXPECT_EQ(r.audio().edit_space.eq_sliders[9]->value, -6.0f);

    // A file that is no audio fails to load.
    const fs::path junk = r.fixture.home() / "junk.wav";
    { std::ofstream(junk) << "not audio"; }
    // Written straight into the record, past the history, since the test is about opening and not
    // about an undoable edit. The file exists, so the failure now comes from loading it and has
    // its own message, unlike the missing file above.
    r.project().resources.audio_tracks[0].path = junk.string();
    r.w->open_audio_editor(0, false, true);
    EXPECT_EQ(r.w->preview_track_index, 0u);
    EXPECT_EQ(r.w->preview_status, "Audio preview load failed");
    EXPECT_EQ(r.audio().playback_state, 5);

    // Without a preview the track is only selected.
    r.w->open_audio_editor(1, false, false);
    // The earlier failed previews left the state at 5. A plain selection has to replace that state
    // and its message, not leave the old error standing beside the new track.
    EXPECT_EQ(r.audio().playback_state, 1);
    EXPECT_EQ(r.audio().edit_space.details.status_label->text(), "Status: Selected");
    EXPECT_EQ(r.audio().selected_index, 1u);
    // None of the three opens asked for activation, so no workspace switch may have been recorded.
    EXPECT_TRUE(r.w->take_calls().empty());

    // The playlist opens the track it reaches, previewing, without leaving the workspace.
    r.w->open_playlist_track(0);
    EXPECT_EQ(r.w->preview_track_index, 0u);
    EXPECT_EQ(r.audio().selected_index, 0u);
    EXPECT_TRUE(r.w->take_calls().empty());
}

TEST(ResourceEditors, OpenTextureAndMeshEditorsLoadTheRecordOrLogTheRejection) {
    editors_rig r("editors-open");
    r.w->real_open = true;
    // Index 2 equals the number of textures and is the first invalid one. The object index below
    // lies further past its list; both rejections report the index and the size in the log.
    std::string log = r.logged([&] { r.w->open_texture_editor(2); });
    EXPECT_NE(log.find("[materials] open_texture_editor rejected index=2 size=2"), std::string::npos) << log;
    log = r.logged([&] { r.w->open_mesh_editor(5, true); });
    EXPECT_NE(log.find("[modeler] open_mesh_editor rejected index=5 size=2"), std::string::npos) << log;
    // A rejected open must stop before it asks for a preview build or a switch, so nothing may be
    // in the record.
    EXPECT_TRUE(r.w->take_calls().empty());

    log = r.logged([&] { r.w->open_texture_editor(1); });
    EXPECT_NE(log.find("[materials] open texture index=1 id=tex_b name=Second"), std::string::npos) << log;
    // The record is not emptied between here and the end of the mesh open, and the list expected
    // there has no switch for the texture. Opening a texture therefore sets the mode on the
    // application directly, while the mesh editor goes through switch_workspace_mode.
    EXPECT_EQ(r.app().workspace(), engine::workspace_mode::materials);
    EXPECT_EQ(r.texture().current_id, "tex_b");
    EXPECT_EQ(r.texture().mode, 1);
    EXPECT_EQ(r.w->current_texture_index, 1u);
    EXPECT_TRUE(r.texture().window->front_requested);

    log = r.logged([&] { r.w->open_mesh_editor(1, true); });
    EXPECT_NE(log.find("[modeler] open object index=1 id=ball_mesh name=Ball activate=true"), std::string::npos) << log;
    EXPECT_EQ(r.mesh().edited_object_id, "ball_mesh");
    EXPECT_EQ(r.w->current_object_asset_index, 1u);
    // Opening asks for the object's background preview, then the modeler comes up.
    EXPECT_EQ(r.w->take_calls(), (std::vector<std::string>{"preview build 1 ball_mesh", "switch 2"}));
    EXPECT_TRUE(r.mesh().window->front_requested);
}

TEST(ResourceEditors, RefreshEditorsHandsEveryEditorTheProjectsLists) {
    editors_rig r("editors-refresh");
    r.project().resources.textures.pop_back();
    r.project().resources.audio_tracks.pop_back();
    r.project().resources.object_assets.push_back(object_named("third"));
    // The explorer lives on the test's stack and the workspace gets a plain pointer to it. The
    // pointer is set back to null right after the refresh, before the explorer goes out of scope,
    // or the workspace would keep a dangling one.
    eg::ObjectExplorer explorer(*r.w->manager, r.w->manager->add_panel());
    r.w->object_explorer = &explorer;
    // Called with its class name so that the base version runs, whatever the recording classes do
    // with this method. The lists were changed directly above, so the editors still hold the old
    // counts until this call.
    r.w->eg::editor_workspace::refresh_editors();
    r.w->object_explorer = nullptr;
    ASSERT_NE(explorer.tree, nullptr);
    EXPECT_FALSE(explorer.tree->nodes.empty()) << "the explorer shows the project";
    // From two records each, one texture and one track were removed and one object added, which
    // gives 1, 1 and 3.
    EXPECT_EQ(r.texture().textures.size(), 1u);
    EXPECT_EQ(r.audio().track_count, 1u);
    EXPECT_EQ(r.mesh().objects.size(), 3u);
}

TEST(ResourceEditors, TextureApplyWritesTheTextureItOpenedWhereverItMovedAsOneStep) {
    editors_rig r("editors-texture-apply");
    r.w->real_open = true;
    r.w->open_texture_editor(1);
    eg::TextureEditor::values v = r.texture().collect_values(true);
    // The values carry the id of the texture they were read from. The apply finds the record by
    // this id; the index kept from the opening is out of date as soon as the list changes.
    ASSERT_EQ(v.id, "tex_b");
    v.name = "Renamed";
    v.template_id = "tex.checker";
    v.width = 16;
    v.height = 32;
    v.params = {{"grid_cells", std::int32_t{4}}};

    // The first texture goes: the one opened now sits at index 0, and an apply still names index 1.
    r.project().resources.textures.erase(r.project().resources.textures.begin());
    // The erase above did not go through the history. Clearing it leaves no older step that was
    // recorded against the longer list, so the undo in expect_one_step meets just the step made by
    // the apply.
    r.app().history().clear();
    expect_one_step(r, [&] { r.texture().on_apply(v); });
    const engine::texture_asset& t = r.project().resources.textures[0];
    EXPECT_EQ(t.id, "tex_b");
    EXPECT_EQ(t.name, "Renamed");
    // The size arrives in the values' own width and height and not in their parameter list, which
    // holds grid_cells alone. The apply has to store all three as parameters of the record.
    EXPECT_EQ(engine::parameter_int(t.params, "width", 0), 16);
    EXPECT_EQ(engine::parameter_int(t.params, "height", 0), 32);
    EXPECT_EQ(engine::parameter_int(t.params, "grid_cells", 0), 4);
    // The stale index 1 is corrected to the place where the record was found, so that later
    // actions on the current texture hit the right one.
    EXPECT_EQ(r.w->current_texture_index, 0u);

    // Deleted: refused with a message, nothing written.
    r.project().resources.textures.clear();
    const std::string before = text_of(r.project());
    const std::size_t steps = r.app().history().undo.size();
    const std::string log = r.logged([&] { r.texture().on_apply(v); });
    // The log names the index from the opening, 1, next to the present size, 0, while the message
    // shown to the user names the id.
    EXPECT_NE(log.find("[materials] apply rejected index=1 size=0"), std::string::npos) << log;
    EXPECT_EQ(text_of(r.project()), before);
    EXPECT_EQ(r.app().history().undo.size(), steps);
    ASSERT_TRUE(r.w->messages->is_open());
    EXPECT_EQ(r.w->messages->message_label->text(), "Texture 'tex_b' no longer exists");
}

TEST(ResourceEditors, MeshApplyWritesTheObjectItOpenedAndPatchesTheRuntimeScene) {
    editors_rig r("editors-mesh-apply");
    eg::MeshEditor::values v;
    // Right at this moment, and out of date once the first object is erased below; the object's id
    // then has to lead to index 0.
    v.object_index = 1;
    v.object = object_named("ball_mesh");
    v.object.name = "Renamed";
    velmar::gamedev::renderer::mesh built;
    built.vertices.resize(3);
    built.vertices[1].position = {2.0f, 0.0f, 0.0f};
    built.vertices[2].position = {0.0f, 3.0f, 0.0f};
    // The bounds must be worked out after the positions are set. The highest of the three corners
    // lies at y = 3, and that is the value the placed instance is checked against.
    built.update_bounds();
    v.object.evaluated_mesh = built;

    // The first object goes; the runtime scene holds one mesh per object, one instance drawing the ball's.
    r.project().resources.object_assets.erase(r.project().resources.object_assets.begin());
    r.app().history().clear();
    engine::playback::runtime_context& ctx = r.fixture.runtime();
    // A small scene made by hand to match the project after the erase: one object, so one mesh,
    // and an instance that refers to it. The apply can then patch mesh 0 in place.
    ctx.scene.meshes.resize(1);
    ctx.scene.instances.resize(1);
    ctx.scene.instances[0].mesh_index = 0;
    float placed_top = 0.0f;
    expect_one_step(r, [&] {
        r.mesh().on_apply(v);
        // Read inside the operation because expect_one_step undoes and redoes afterwards, and that
        // may change the scene. The test for an empty list keeps a lost instance a failed
        // comparison and not an access out of range.
        placed_top = ctx.scene.instances.empty() ? 0.0f : ctx.scene.instances[0].world_bounds.max.y;
    });
    EXPECT_EQ(r.project().resources.object_assets[0].name, "Renamed");
    EXPECT_EQ(r.project().resources.object_assets[0].id, "ball_mesh");
    EXPECT_EQ(ctx.scene.meshes[0].vertices.size(), 3u);
    EXPECT_EQ(placed_top, 3.0f);
    EXPECT_TRUE(r.app().editor_refresh_pending);

    // An object that fails the object checks is refused with the report.
    engine::object_asset bad = v.object;
    bad.source_kind = engine::object_source_kind::recipe;
    bad.recipe.source.primitive = "blob";
    const std::string before = text_of(r.project());
    const std::size_t steps = r.app().history().undo.size();
    // The index is 0 and correct this time, and the id exists, so the refusal can come from
    // nothing but the object checks on the unknown primitive.
    eg::MeshEditor::values refused{0, bad};
    std::string log = r.logged([&] { r.mesh().on_apply(refused); });
    EXPECT_NE(log.find("[modeler] apply refused: Object asset 'ball_mesh'"), std::string::npos) << log;
    EXPECT_EQ(text_of(r.project()), before);
    EXPECT_EQ(r.app().history().undo.size(), steps);
    ASSERT_TRUE(r.w->messages->is_open());
    EXPECT_NE(r.w->messages->message_label->text().find("Object asset 'ball_mesh'"), std::string::npos);
    // Closed so that the open message after the next refusal is known to be a new one.
    r.w->messages->close();

    // Deleted: refused with a message, nothing written.
    r.project().resources.object_assets.clear();
    log = r.logged([&] { r.mesh().on_apply(v); });
    EXPECT_NE(log.find("[modeler] apply rejected index=1 size=0"), std::string::npos) << log;
    EXPECT_TRUE(r.project().resources.object_assets.empty());
    ASSERT_TRUE(r.w->messages->is_open());
    EXPECT_EQ(r.w->messages->message_label->text(), "Object asset 'ball_mesh' no longer exists");
}

TEST(ResourceEditors, EditorsHoldSharedPixelsThatOutliveTheCacheAndOnlyTheirOwnTexturesResults) {
    editors_rig r("editors-shared-pixels");
    r.w->real_open = true;
    engine::playback::runtime_context& ctx = r.fixture.runtime();
    core::owned_pixels pixels(4, 4);
    // The pixels are moved into the store, which owns them from here on; the local object must not
    // be used for them afterwards.
    ctx.resource_manager.store_texture("tex_a", std::move(*pixels));

    r.w->open_texture_editor(0);
    // A shared pointer held by the test. It serves to compare identity, and it keeps the first
    // image readable after the cache is emptied further down.
    const eg::TextureEditor::image_ptr shown = r.texture().preview_image;
    ASSERT_NE(shown, nullptr);
    // The pointers are compared and not the contents: the editor has to share the stored image,
    // not hold a copy of it.
    EXPECT_EQ(shown, ctx.resource_manager.find_texture_with_revision("tex_a").texture);

    // The mesh previews' resolver hands out the same shared pixels; nothing for an empty or unbuilt id.
    const eg::mesh_preview::texture_resolver_fn& resolve = r.mesh().preview_panel.preview->texture_resolver;
    ASSERT_TRUE(resolve);
    EXPECT_EQ(resolve("tex_a"), shown);
    EXPECT_EQ(resolve(""), nullptr);
    // tex_b is in the project but nothing has been stored for it yet. The resolver answers null
    // and neither builds it nor falls back to another image.
    EXPECT_EQ(resolve("tex_b"), nullptr);
    ASSERT_TRUE(r.mesh().list_preview->texture_resolver);

    // A stored build of another texture leaves the editor's preview alone.
    core::owned_pixels other(2, 2);
    ctx.resource_manager.store_texture("tex_b", std::move(*other));
    // The notice carries an id, and the editor has tex_a open, so it must ignore this one even
    // though the store now has a new image.
    r.w->texture_build_stored("tex_b");
    EXPECT_EQ(r.texture().preview_image, shown);

    // The cache emptied, the editor's pixels live on; a failed rebuild clears the preview, a good one
    // shows what the rebuild stored under the texture's id.
    ctx.resource_manager.clear();
    EXPECT_EQ(shown->width, 4);
    r.w->runtime_rebuilt(false);
    EXPECT_EQ(r.texture().preview_image, nullptr);
    // The preview control holds an image pointer of its own, so it has to be cleared along with
    // the editor's; otherwise the screen would keep showing the old picture.
    EXPECT_EQ(r.texture().edit_space.preview.control->image, nullptr);
    // A size other than the first 4 by 4 image, so a width of 8 proves that the editor took the
    // new pixels under the same id.
    core::owned_pixels rebuilt(8, 8);
    ctx.resource_manager.store_texture("tex_a", std::move(*rebuilt));
    r.w->runtime_rebuilt(true);
    ASSERT_NE(r.texture().preview_image, nullptr);
    EXPECT_EQ(r.texture().preview_image->width, 8);
}

TEST(ResourceEditors, TextureCommitsKeepAStoredFloatSizeUntilAnotherIsTyped) {
    engine::project p = editors_project();
    // The field shows whole numbers, so 255.5 appears as "256". An apply that wrote back what the
    // field shows would change the stored value, and its type, on a mere rename.
    p.resources.textures[1].params = {{"template_id", std::string("texture.procedural.checkerboard")},
                                      {"width", 255.5f},
                                      {"height", 64.0f}};
    editors_rig r("editors-texture-float-size", p);
    r.w->real_open = true;
    r.w->open_texture_editor(1);
    ASSERT_EQ(r.texture().source.width_field->text, "256");

    // Looks the parameter up afresh on each call and returns a copy, since an edit may replace the
    // list a pointer would refer to. A missing parameter gives an empty one, which fails the
    // comparisons below.
    const auto stored = [&](const char* name) {
        const engine::parameter* q = engine::find_parameter(r.project().resources.textures[1].params, name);
        return q != nullptr ? *q : engine::parameter{};
    };
    r.texture().source.name_field->text = "Renamed";
    r.texture().source.name_field->commit_text();
    EXPECT_EQ(r.project().resources.textures[1].name, "Renamed");
    EXPECT_EQ(stored("width"), (engine::parameter{"width", 255.5f}));
    EXPECT_EQ(stored("height"), (engine::parameter{"height", 64.0f}));

    r.texture().source.width_field->text = "300";
    r.texture().source.width_field->commit_text();
    // The typed width is stored as an integer, while the untouched height keeps its float form.
    // The comparison covers the type as well as the number.
    EXPECT_EQ(stored("width"), (engine::parameter{"width", std::int32_t{300}}));
    EXPECT_EQ(stored("height"), (engine::parameter{"height", 64.0f}));
}

// Textures as they may be stored, sparse or without what the editor shows: an apply with nothing typed
// (handed over directly, or a field committed unchanged) writes nothing and adds no step; a size or a
// parameter typed writes only itself, and a size typed back to what was shown is written too. A template
// outside the catalog is not editable here: its fields commit nothing.
TEST(ResourceEditors, TextureApplyWritesOnlyWhatWasTyped) {
    // A case gives the stored parameters, whether the editor may change them, and the parameter
    // row to type into. The row is null for the case that is not editable, which leaves the loop
    // before the row is used.
    struct texture_case {
        const char* what;
        engine::parameter_list params;
        bool editable;
        const char* row;  // the parameter row typed into, when editable
    };
    const texture_case cases[] = {
        {"a template outside the catalog, no size", {{"template_id", std::string("tex.checker")}}, false, nullptr},
        {"a catalog template, no size, no parameters",
         {{"template_id", std::string("texture.procedural.marble_tileable")}}, true, "vein_frequency"},
        {"a sparse parameter list",
         {{"template_id", std::string("texture.procedural.hex_grid")},
          {"width", std::int32_t{64}},
          {"line_width", 3.0f}},
         true, "hex_size"},
        {"no template", {{"height", std::int32_t{32}}}, true, "grid_cells"},
    };
    for (const texture_case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::project p = editors_project();
        p.resources.textures[1].params = c.params;
        editors_rig r("editors-texture-untouched", p);
        r.w->real_open = true;
        r.w->open_texture_editor(1);
        // What the field shows may differ from the record, which can lack a width altogether. It
        // is kept to be typed back later.
        const std::string shown_width = r.texture().source.width_field->text;
        const std::string before = text_of(r.project());
        const std::size_t steps = r.app().history().undo.size();
        r.w->apply_texture_editor_values(r.texture().collect_values(true));
        r.texture().refresh_preview(true);  // what every commit of a field runs
        EXPECT_EQ(text_of(r.project()), before);
        EXPECT_EQ(r.app().history().undo.size(), steps);

        // Builds the expected project from the untouched copy with just this texture's parameters
        // replaced, then compares whole texts. A stray default written into the record, or a
        // change anywhere else, fails too.
        const auto expect_params = [&](const engine::parameter_list& want) {
            engine::project expected = p;
            expected.resources.textures[1].params = want;
            EXPECT_EQ(text_of(r.project()), text_of(expected));
        };
        const auto type = [](toolkit::gui_input_box* field, const std::string& text) {
            field->text = text;
            field->commit_text();
        };
        engine::parameter_list want = c.params;
        // Typed in the case that is not editable as well: there the expected list is still the
        // stored one, so the commit must have written nothing.
        type(r.texture().source.width_field, "300");
        if (!c.editable) {
            expect_params(want);
            continue;
        }
        engine::set_parameter(want, "width", std::int32_t{300});
        expect_params(want);
        // Going back to the shown value still counts as typing. For a record that had no width the
        // parameter stays stored from now on; it is not taken out again because it equals what was
        // first shown.
        type(r.texture().source.width_field, shown_width);
        engine::set_parameter(want, "width", std::int32_t{std::stoi(shown_width)});
        expect_params(want);

        const std::vector<eg::texture_parameter_row>& rows = r.texture().parameters.rows;
        const auto at = std::find_if(rows.begin(), rows.end(), [&](const auto& row) { return row.name == c.row; });
        ASSERT_NE(at, rows.end()) << c.row;
        // The value fields run parallel to the rows, so the position of the named row picks its
        // field.
        type(r.texture().parameters.value_fields[static_cast<std::size_t>(at - rows.begin())], "10");
        // The same typed "10" is stored as an integer or as a float, depending on the kind of the
        // row.
        if (at->integer) engine::set_parameter(want, c.row, std::int32_t{10});
        else engine::set_parameter(want, c.row, 10.0f);
        expect_params(want);
    }
}

// A size that would leave a valid project invalid is refused with the reason shown; the record, the history
// and what the editor shows stay as they were.
TEST(ResourceEditors, TextureApplyThatWouldBreakTheProjectIsRefused) {
    // A project that validates: no modifiers without motion, no clip of a missing track.
    engine::project p = editors_project();
    p.version = 3;
    p.generator = "zuda_dedudo";
    p.scenes.pop_back();
    p.scenes[0].camera_tracks.clear();
    p.scenes[0].light_tracks.clear();
    p.scenes[0].object_tracks.clear();
    p.resources.textures[1].params = {{"template_id", std::string("texture.procedural.hex_grid")},
                                      {"width", std::int32_t{64}},
                                      {"height", std::int32_t{64}}};
    // The starting project must have no issues at all. If it were invalid already, the test could
    // not tell whether the refusal came from the typed size.
    ASSERT_EQ(engine::project_validation::format_issues(engine::project_validation::validate_project(p)), "");
    editors_rig r("editors-texture-refused", p);
    r.w->real_open = true;
    r.w->open_texture_editor(1);
    const std::string before = text_of(r.project());
    const std::size_t steps = r.app().history().undo.size();
    // One more than the limit, the smallest size that has to be refused. Taking it from the
    // constant keeps the test right when the limit changes.
    r.texture().source.width_field->text = fmt::format("{}", engine::assets::max_texture_side + 1);
    r.texture().source.width_field->commit_text();
    EXPECT_EQ(text_of(r.project()), before);
    EXPECT_EQ(r.app().history().undo.size(), steps);
    ASSERT_TRUE(r.w->messages->is_open());
    EXPECT_NE(r.w->messages->message_label->text().find("exceeds"), std::string::npos)
        << r.w->messages->message_label->text();
    // The field goes back to the record's value, so the editor does not show a size that the
    // project does not have.
    EXPECT_EQ(r.texture().source.width_field->text, "64");
}

// The sample's cubemap face texture (Checker, 128 x 128, all six faces) typed fast into Width and Height:
// "256", Tab, three Backspaces, "64", Return, however the keys fall into frames. The Tab's refusal stays
// on screen with its reason said once, none of the keys typed on answers it, and nothing is written; a
// Return after the keyboard rested closes it.
TEST(ResourceEditors, ARefusalRaisedByFastTypingStaysUntilAnswered) {
    namespace key = velmar::gamedev::runtime::key_code;
    constexpr std::uint16_t key_2 = 19, key_4 = 21, key_5 = 23, key_6 = 22;
    // Pairs of a key code and the text the key enters; Tab, Backspace and Return enter none. The
    // Tab, fourth in the list, commits "256", and what follows are the keys typed on while the
    // refusal comes up.
    const std::vector<std::pair<std::uint16_t, const char*>> typed = {
        {key_2, "2"},         {key_5, "5"},         {key_6, "6"},     {key::tab, ""}, {key::backspace, ""},
        {key::backspace, ""}, {key::backspace, ""}, {key_6, "6"},     {key_4, "4"},   {key::return_key, ""}};
    // The same ten keys fall into one frame, into 4+4+2, into 3+3+3+1 or into ten frames. With
    // four a frame the Tab ends its frame and the keys after it arrive in the next; with three it
    // opens the second frame.
    for (const std::size_t keys_per_frame : {typed.size(), std::size_t{4}, std::size_t{3}, std::size_t{1}}) {
        SCOPED_TRACE(fmt::format("{} keys a frame", keys_per_frame));
        editors_rig r("editors-fast-refusal", shipped_sample_project());
        r.w->real_open = true;
        const auto& textures = r.project().resources.textures;
        const auto face = std::find_if(textures.begin(), textures.end(), [](const auto& t) { return t.id == "texture_2"; });
        ASSERT_NE(face, textures.end());
        r.w->open_texture_editor(static_cast<std::uint64_t>(face - textures.begin()));
        gui_test::ui_driver ui{1920, 1080};
        ui.frame(*r.w->manager);
        const std::string before = text_of(r.project());
        toolkit::gui_input_box* width = r.texture().source.width_field;
        ASSERT_EQ(width->text, "128");
        width->gain_focus();
        width->text.clear();
        // Clearing the text directly does not move the caret, so it is set to the start by hand
        // and does not point past the end of the empty text.
        width->caret = 0;
        for (std::size_t i = 0; i < typed.size(); ++i) {
            ui.type(typed[i].second);
            ui.tap(typed[i].first);
            // The second condition sends off an incomplete last group, such as the single Return
            // left over with three keys a frame.
            if ((i + 1) % keys_per_frame == 0 || i + 1 == typed.size()) ui.frame(*r.w->manager);
        }
        // Frames without input, which give the keyboard its rest. The dialog must still be open
        // after them although a Return was among the keys typed.
        for (int i = 0; i < 2; ++i) ui.frame(*r.w->manager);
        ASSERT_TRUE(r.w->messages->is_open());
        const std::string shown = r.w->messages->message_label->text();
        // 256 by 128 is not square, and this texture serves as a cubemap face, hence the reason
        // given. Comparing the whole text also shows that the reason appears once.
        EXPECT_EQ(shown, "Scene 'Outro' settings cubemap face 'texture_2' must be square [scene: scene_3; channel: "
                         "scene.sky_cubemap_texture_ids]");
        EXPECT_EQ(width->text, "128");
        EXPECT_EQ(text_of(r.project()), before);
        ui.tap(key::return_key);
        ui.frame(*r.w->manager);
        EXPECT_FALSE(r.w->messages->is_open());
    }
}

TEST(ResourceEditors, UndoAndRedoRebuildTheTexturesTheyChangeAndTheOpenEditorShowsTheRecord) {
    editors_rig r("editors-texture-undo-build");
    r.w->real_open = true;
    r.w->open_texture_editor(1);
    engine::playback::runtime_context& ctx = r.fixture.runtime();
    // Both steps are needed: the first waits until the queued builds are done, the second brings
    // their results into the runtime. After the wait alone the store would still hold the old
    // pixels.
    const auto settle = [&] {
        r.app().texture_builds().wait_idle();
        r.app().process_deferred_updates();
    };
    // Copies the pixels, four bytes each, so that a later build stored under the same id cannot
    // change what is compared. A texture that is not there is reported and gives an empty list,
    // and its null pointer is not read.
    const auto bytes = [&] {
        const auto stored = ctx.resource_manager.find_texture_with_revision("tex_b").texture;
        EXPECT_NE(stored, nullptr);
        if (stored == nullptr) return std::vector<std::uint8_t>{};
        const std::size_t n = static_cast<std::size_t>(stored->width) * stored->height * 4u;
        return std::vector<std::uint8_t>(stored->pixels, stored->pixels + n);
    };
    settle();
    const std::vector<std::uint8_t> original = bytes();

    eg::TextureEditor::values v = r.texture().collect_values(true);
    v.name = "Finer";
    v.template_id = "tex.checker";
    v.width = 8;
    v.height = 8;
    v.params = {{"grid_cells", std::int32_t{4}}};
    r.texture().on_apply(v);
    settle();
    const std::vector<std::uint8_t> finer = bytes();
    // Without a visible difference the comparisons after undo and redo would pass even if nothing
    // were rebuilt.
    ASSERT_NE(finer, original);

    ASSERT_TRUE(r.w->undo());
    settle();
    EXPECT_EQ(bytes(), original) << "the undone texture is rebuilt";
    EXPECT_EQ(r.texture().source.name_field->text, "Second") << "the editor shows the record after the step";
    EXPECT_EQ(r.texture().current_id, "tex_b");
    ASSERT_TRUE(r.w->redo());
    settle();
    EXPECT_EQ(bytes(), finer);
    EXPECT_EQ(r.texture().source.name_field->text, "Finer");
}

// An edit costs what it touches: a rename alters nothing the pixels are built from and builds nothing (the
// preview never shows "Queued"), nor does its undo or redo; a value commit builds once, and a rename while that
// build is still to land queues no second one.
TEST(ResourceEditors, ATextureIsBuiltAgainOnlyWhenWhatItsPixelsAreBuiltFromChanged) {
    editors_rig r("editors-texture-rename");
    r.w->real_open = true;
    r.w->open_texture_editor(1);
    engine::playback::runtime_context& ctx = r.fixture.runtime();
    // Returns what is logged while the results are taken over, so the last part can check which
    // build landed.
    const auto settle = [&] {
        r.app().texture_builds().wait_idle();
        return r.logged([&] { r.app().process_deferred_updates(); });
    };
    const auto stored_revision = [&] { return ctx.resource_manager.find_texture_with_revision("tex_b").revision; };
    settle();
    const std::uint64_t built = stored_revision();
    // The opening has queued a first build. Its revision is the baseline, and it must exist before
    // "unchanged" means anything.
    ASSERT_NE(built, 0u);
    const int rebuilds = ctx.rebuild_revision;

    eg::TextureEditor::values v = r.texture().collect_values(true);
    v.name = "Renamed";
    r.texture().on_apply(v);
    EXPECT_EQ(r.app().history().undo.size(), 1u);
    EXPECT_EQ(r.project().resources.textures[1].name, "Renamed");
    // Checked before settling, because a finished queue would be idle either way.
    EXPECT_FALSE(r.app().texture_builds().busy()) << "a rename queues no build";
    EXPECT_EQ(r.texture().status, "Applied");
    ASSERT_TRUE(r.w->undo());
    EXPECT_EQ(r.texture().source.name_field->text, "Second") << "the editor shows the record the undo gave back";
    ASSERT_TRUE(r.w->redo());
    EXPECT_EQ(r.texture().source.name_field->text, "Renamed");
    settle();
    EXPECT_EQ(stored_revision(), built) << "neither the rename nor its undo and redo built the texture";
    EXPECT_EQ(ctx.rebuild_revision, rebuilds) << "nor rebuilt the runtime";

    // A value, then a rename while its build is still to land: one build, the value's.
    v = r.texture().collect_values(true);
    v.params = {{"grid_cells", std::int32_t{4}}};
    r.texture().on_apply(v);
    EXPECT_EQ(r.texture().status, "Queued");
    v = r.texture().collect_values(true);
    v.name = "Renamed again";
    r.texture().on_apply(v);
    EXPECT_EQ(r.texture().status, "Queued") << "the value's build is still to land";
    const std::string log = settle();
    // The opening accounts for the first build and the value for the second, so revision 2 fits a
    // rename that queued nothing. The stored revision, one above the baseline, confirms it.
    EXPECT_NE(log.find("async build applied index=1 id=tex_b revision=2"), std::string::npos) << log;
    EXPECT_EQ(stored_revision(), built + 1);
    EXPECT_EQ(r.texture().status, "Applied");
    EXPECT_EQ(r.project().resources.textures[1].name, "Renamed again");
}

TEST(ResourceEditors, AnOpenedTextureIsBuiltInTheBackgroundAndItsResultReachesTheEditorShared) {
    editors_rig r("editors-texture-build");
    r.w->real_open = true;
    r.w->open_texture_editor(1);
    EXPECT_EQ(r.texture().status, "Queued");
    // Until the result is taken over the editor has no image to show; the status alone tells the
    // user that one is coming.
    EXPECT_EQ(r.texture().preview_image, nullptr);

    r.app().texture_builds().wait_idle();
    r.app().process_deferred_updates();
    engine::playback::runtime_context& ctx = r.fixture.runtime();
    const auto stored = ctx.resource_manager.find_texture_with_revision("tex_b").texture;
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(r.texture().status, "Applied");
    EXPECT_EQ(r.texture().preview_image, stored);

    // A build of a texture the editor does not show is stored, and the editor keeps its own.
    r.app().texture_builds().queue(0, r.project().resources.textures[0], r.app().project_path(), false);
    r.app().texture_builds().wait_idle();
    r.app().process_deferred_updates();
    EXPECT_NE(ctx.resource_manager.find_texture("tex_a"), nullptr);
    // The editor still shows the very image stored for tex_b: a result is passed to it when the id
    // matches, not whenever any build lands.
    EXPECT_EQ(r.texture().preview_image, stored);
}

TEST(ResourceEditors, ModelerPreviewBuildsTheMeshWithSharedTexturesOrReportsFalse) {
    editors_rig r("editors-modeler-preview");
    engine::playback::runtime_context& ctx = r.fixture.runtime();
    core::owned_pixels pixels(4, 4);
    ctx.resource_manager.store_texture("tex_a", std::move(*pixels));
    // Raised by hand so that the cleared flag after the build shows that the pending updates were
    // worked off.
    r.app().editor_refresh_pending = true;

    engine::object_asset asset = object_named("box_mesh");
    asset.params.push_back({"texture", std::string("tex_a")});
    ASSERT_TRUE(r.w->eg::editor_workspace::build_modeler_preview(asset));
    EXPECT_FALSE(r.app().editor_refresh_pending) << "deferred updates are flushed first";
    const velmar::gamedev::renderer::mesh& m = asset.evaluated_mesh.get();
    EXPECT_FALSE(m.vertices.empty());
    // The mesh holds the texture twice: a shared pointer that keeps the pixels alive and a plain
    // one for drawing. They must refer to the same image, or the plain one could outlive its
    // pixels.
    EXPECT_EQ(m.texture_owner, ctx.resource_manager.find_texture_with_revision("tex_a").texture);
    EXPECT_EQ(m.texture, m.texture_owner.get());

    // An unknown template: false, the evaluated mesh left as it was.
    engine::object_asset unknown = object_named("odd");
    unknown.params = {{"template_id", std::string("mesh.nothing")}};
    // Given a known mesh beforehand, so a failed build that cleared or replaced it would show in
    // the vertex count.
    unknown.evaluated_mesh = m;
    EXPECT_FALSE(r.w->eg::editor_workspace::build_modeler_preview(unknown));
    EXPECT_EQ(unknown.evaluated_mesh.get().vertices.size(), m.vertices.size());
}

}  // namespace
}  // namespace workspace_test
