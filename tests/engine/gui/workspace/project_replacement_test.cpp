// Replacing the project (New, Load): no editor carries a record of the old project into the new one, even
// when the new one has a record of the same id, and the current scene is the one the load left current.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/app/stats_pages.h"
#include "engine/app/zudadedudo_app.h"
#include "engine/gui/asset_editors/texture_info_component.h"
#include "engine/gui/inspector/property_editor_dialog.h"
#include "gui/gui_input_box.h"
#include "engine/project/app_paths.h"
#include "gui/gui_label.h"
#include "engine/project/project_file.h"
#include "project_dialogs_rig.h"
#include "property_window_pointer.h"

namespace workspace_test {
namespace {

namespace fs = std::filesystem;

// Opened from a record of the catalog's checkerboard under an id the next project also has.
engine::texture_asset old_checkerboard() {
    engine::texture_asset t;
    t.id = "tex_a";
    // The name is a marker: the text test finds it in the info panel before the replacement and
    // must not find it in the panel's labels afterwards.
    t.name = "Old project's";
    t.params = {{"template_id", std::string("texture.procedural.checkerboard")}, {"width", 64}, {"height", 64}};
    return t;
}

// Uses EXPECT rather than ASSERT because a fatal gtest assertion cannot sit in a function that
// returns a value. After a failed save the path is still returned and the caller carries on with
// it.
fs::path save(dialogs_rig& r, const engine::project& p, const char* name) {
    const fs::path file = r.fixture.home() / name;
    std::string error;
    EXPECT_TRUE(engine::save_project_file(p, file, &error)) << error;
    return file;
}

// A rig with a texture already open and a log of the texture editor's applies, so a test can count
// commits on either side of a replacement. The apply callback captures this, so a copied rig would
// still log into the one it was copied from.
struct editing_rig : dialogs_rig {
    std::vector<eg::TextureEditor::values> applies;

    explicit editing_rig(const std::string& name) : dialogs_rig(name, valid_project()) {
        make_editors();
        // Hooked up before the texture opens, so an apply fired by opening would be counted too.
        // The first test expects exactly one apply after one forced refresh, which also shows that
        // opening fires none.
        texture_editor->on_apply = [this](const eg::TextureEditor::values& v) { applies.push_back(v); };
        texture_editor->open_texture(0, old_checkerboard(), nullptr);
        audio_editor->set_tracks(project().resources.audio_tracks);
    }
    // What the editor refresh after a replacement hands the editors.
    void relist() {
        // Handing over the new lists gives an editor its chance to match a remembered id to a new
        // record, so the checks for ended editing run after this.
        texture_editor->set_textures(project().resources.textures);
        audio_editor->set_tracks(project().resources.audio_tracks);
    }
    void expect_editing_ended() {
        EXPECT_EQ(texture_editor->mode, 0);
        EXPECT_TRUE(texture_editor->current_id.empty());
        EXPECT_EQ(audio_editor->track_open, 0);
        EXPECT_TRUE(audio_editor->selected_track_id.empty());
        // Compared with a count taken here, not with zero, since the test has already made one
        // apply: 1 before the forced refresh, still 1 after it. The same call did apply while the
        // texture was open.
        const std::size_t before = applies.size();
        texture_editor->refresh_preview(true);
        EXPECT_EQ(applies.size(), before) << "a commit after the replacement applies nothing";
    }
};

// Replaces the whole track list, so the theme is at index 0 and has the id "audio_1" in whichever
// project passes through.
engine::project with_theme(engine::project p) {
    engine::audio_track theme;
    theme.id = "audio_1";
    theme.name = "Theme";
    theme.path = "theme.wav";
    p.resources.audio_tracks = {theme};
    return p;
}

TEST(ProjectReplacement, NewAndLoadEndTheTextureAndAudioEditorsWithoutAnApply) {
    for (const bool load : {false, true}) {
        SCOPED_TRACE(load ? "load" : "new");
        editing_rig r(load ? "replace-load" : "replace-new");
        r.project() = with_theme(r.project());
        // The rig's constructor listed the tracks before the theme was added, so the list is
        // handed over again before the theme is selected.
        r.audio_editor->set_tracks(r.project().resources.audio_tracks);
        r.audio_editor->select_track(0, r.project().resources.audio_tracks[0]);
        // Without an open track here, the later checks for a closed one would pass without proving
        // anything.
        ASSERT_EQ(r.audio_editor->track_open, 1);
        r.texture_editor->refresh_preview(true);
        ASSERT_EQ(r.applies.size(), 1u) << "editing before the replacement";

        if (load) {
            // Its texture and track have the ids of the ones open.
            const fs::path file = save(r, with_theme(valid_project("Next")), "next.qdy.txt");
            r.w->load_project_from(file);
            r.finish_load();
            ASSERT_EQ(r.project().name, "Next");
        } else {
            r.w->request_new_project();
            // Load brings in records with the old ids from its file; after New they are put in by
            // hand, so both passes tempt the editors with the same ids.
            r.project().resources.textures = {engine::testing::checker("tex_a")};
            r.project().resources.audio_tracks = with_theme(valid_project()).resources.audio_tracks;
        }
        r.relist();
        r.expect_editing_ended();
    }
}

TEST(ProjectReplacement, NewAndLoadLeaveNoTextAboutTheProjectBefore) {
    for (const bool load : {false, true}) {
        SCOPED_TRACE(load ? "load" : "new");
        editing_rig r(load ? "replace-texts-load" : "replace-texts-new");
        const fs::path first = r.fixture.home() / "first.qdy.txt";
        // Saving first gives the status line and the statistics a path of the old project that
        // could be left behind.
        ASSERT_TRUE(r.w->save_project_as(first));
        ASSERT_EQ(r.w->status_line, "Saved to " + first.string());
        const eg::texture_info_component& info = r.texture_editor->edit_space.info;
        // These two checks make sure the old texts are on show, so that their absence later means
        // something.
        ASSERT_NE(info.details_label->text().find("texture.procedural.checkerboard"), std::string::npos)
            << "the info panel shows the open texture: " << info.details_label->text();
        ASSERT_NE(info.title_label->text().find("Old project's"), std::string::npos) << info.title_label->text();

        fs::path now;
        if (load) {
            now = save(r, valid_project("Next"), "next.qdy.txt");
            r.w->load_project_from(now);
            r.finish_load();
            ASSERT_EQ(r.project().name, "Next");
        } else {
            r.w->request_new_project();
            now = velmar::gamedev::core::default_project_path();
        }
        EXPECT_EQ(r.w->status_line, "") << "the save was of the project before";
        const std::string stats = engine::build_stats_summary(r.app().statistics());
        // The newline makes the whole path match; a longer path that merely begins with this one
        // would not pass.
        EXPECT_NE(stats.find("PROJECT: " + now.string() + "\n"), std::string::npos) << stats;
        EXPECT_EQ(stats.find(first.string()), std::string::npos) << stats;
        for (const velmar::gamedev::gui::gui_label* l : {info.title_label, info.status_label, info.details_label}) {
            EXPECT_EQ(l->text().find("Old project's"), std::string::npos) << l->text();
            EXPECT_EQ(l->text().find("checkerboard"), std::string::npos) << l->text();
        }
    }
}

// One image layer, "fb_layer_1" in "scene_1", under the given name.
engine::project with_layer(const std::string& project_name, const std::string& layer_name) {
    engine::project p = valid_project(project_name);
    engine::framebuffer_layer layer;
    layer.id = "fb_layer_1";
    layer.name = layer_name;
    layer.source_asset_id = "tex_a";
    layer.z_order = 3;
    p.scenes[0].framebuffer_layers = {layer};
    return p;
}

// The layer's Properties window and the timeline's value edit of the old project were left open: they are
// gone after New and after Load, and what the user types next reaches no record of the new project, though
// its layer has the same ids.
TEST(ProjectReplacement, NewAndLoadCloseThePropertiesWindowAndTheTimelinesValueEdit) {
    for (const bool load : {false, true}) {
        SCOPED_TRACE(load ? "load" : "new");
        dialogs_rig r(load ? "replace-props-load" : "replace-props-new", with_layer("Old", "Image Layer"));
        auto* d = r.manager.add<eg::property_editor_dialog>();
        d->set_font(&ui_font());
        // The dialog is wired to the real apply, so a write from a window left open would reach
        // the project and its history.
        d->on_apply = [&](const eg::property_editor_values& v) { r.w->apply_property_editor_values(v); };
        r.w->inspector = d;
        property_window_pointer pointer{r.ui, *d, [&] { r.frame(); }};
        eg::property_editor_target_ref layer;
        // Kind 11 addresses a layer. The indices keep their defaults, and the name check below
        // confirms that they lead to "Image Layer".
        layer.kind = 11;
        d->open(r.project(), layer);
        r.frame();
        ASSERT_TRUE(d->visible);
        ASSERT_EQ(d->name_row.field->text, "Image Layer");
        // The entries must exist before the row can be looked up by its scene and layer ids.
        r.w->rebuild_timeline_entries();
        r.widget.begin_numeric_edit(r.row("scene_1/fb_layer_1"), 0.0f, "position_x", 0.0f);
        ASSERT_TRUE(r.widget.numeric_edit_active);

        if (load) {
            const fs::path file = save(r, with_layer("Next", "Logo"), "next.qdy.txt");
            r.w->load_project_from(file);
            r.finish_load();
            ASSERT_EQ(r.project().name, "Next");
        } else {
            r.w->request_new_project();
            ASSERT_TRUE(r.history().undo.empty());
            // Assigned directly, not as a history step, so the undo list stays empty and any step
            // found at the end came from the typing.
            r.project() = with_layer("Untitled", "Logo");
        }
        EXPECT_FALSE(d->visible);
        EXPECT_FALSE(r.widget.numeric_edit_active);

        // Where the name box was: a click, " B" typed at its end, Tab.
        const std::string before = text_of(r.project());
        // The field object outlives the closing of its window, so its old place can still be
        // clicked. Were it still live, End and " B" would extend the name and Tab would apply it,
        // leaving a layer no longer called "Logo".
        pointer.click(*d->name_row.field);
        r.ui.tap(velmar::gamedev::runtime::key_code::end);
        r.frame();
        r.ui.type(" B");
        r.frame();
        r.ui.tap(velmar::gamedev::runtime::key_code::tab);
        r.frame();
        r.frame();
        EXPECT_EQ(r.project().scenes[0].framebuffer_layers[0].name, "Logo");
        EXPECT_EQ(text_of(r.project()), before);
        EXPECT_TRUE(r.history().undo.empty());
        // Cleared before the rig is destroyed, so nothing run during teardown reaches the dialog
        // through this pointer.
        r.w->inspector = nullptr;
    }
}

TEST(ProjectReplacement, TheFirstEditAfterALoadKeepsTheSceneTheLoadLeftCurrent) {
    auto two_scenes = [](const char* first, const char* second) {
        engine::project p = valid_project();
        p.scenes[0].id = first;
        // Copied after the first id is set, then given its own id, name and a span of 10 to 20 s.
        engine::scene_record next = p.scenes[0];
        next.id = second;
        next.name = "Scene 2";
        next.start_time = 10.0;
        next.end_time = 20.0;
        p.scenes.push_back(next);
        return p;
    };
    dialogs_rig r("replace-scene", two_scenes("scene_1", "scene_2"));
    // Index 1 is "scene_2" here and "scene_1" after the load. A refresh that still followed the
    // old id would jump to index 0.
    r.app().set_current_scene(1);
    r.w->refresh_after_edit();
    ASSERT_EQ(r.app().current_scene(), 1u);

    // The same ids in the other order: the old current id now sits first.
    const fs::path file = save(r, two_scenes("scene_2", "scene_1"), "swapped.qdy.txt");
    r.w->load_project_from(file);
    r.finish_load();
    ASSERT_EQ(r.app().current_scene(), 1u);
    r.w->refresh_after_edit();  // as the first edit does
    EXPECT_EQ(r.app().current_scene(), 1u);
    // The id is checked as well as the index, to show that index 1 now means the loaded project's
    // second scene.
    EXPECT_EQ(r.project().scenes[r.app().current_scene()].id, "scene_1");
}

}  // namespace
}  // namespace workspace_test
