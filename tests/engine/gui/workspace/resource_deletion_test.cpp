// Deleting a texture, a mesh or an audio track that other records use: the editor asks first, and the
// deletion with the clearing of every use is one step after which the project validates as it did before.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/assets/texture_build_queue.h"
#include "engine/editing/edit_history.h"
#include "engine/playback/runtime_context.h"
#include "explorer_fixture_project.h"
#include "validation_issues.h"
#include "workspace_rig.h"

namespace workspace_test {
namespace {

// The explorer's project with a use of every kind the deletions clear: "tex_a" is also the first scene's
// caustics and the second's sky, a layer's alpha source and a material key's bump texture; the crate
// subtracts the rock, a linked mesh follows the rock.
engine::project used_everywhere() {
    engine::project p = explorer_fixture_project();
    engine::scene_record& s1 = p.scenes[0];
    engine::object_track& crate = s1.object_tracks[0];
    crate.caustics_enabled = true;
    crate.caustics_texture_id = "tex_a";
    engine::material_keyframe mk;
    mk.time = 1.0;
    mk.bump_texture_id = "tex_a";
    crate.material_keyframes.push_back(mk);
    s1.framebuffer_layers[1].params.push_back({"alpha_source_texture_id", std::string("tex_a")});
    engine::scene_settings& sky = p.scenes[1].settings;
    sky.sky_enabled = true;
    sky.sky_source = "equirectangular";
    sky.sky_texture_id = "tex_a";

    engine::object_asset& crate_mesh = p.resources.object_assets[0];
    crate_mesh.source_kind = engine::object_source_kind::recipe;
    crate_mesh.recipe.source.primitive = "cube";
    engine::mesh_recipe_operator cut;
    cut.id = "op_1";
    cut.type = "boolean_subtract";
    cut.secondary_mesh_id = "rock";
    crate_mesh.recipe.operators.push_back(cut);
    engine::object_asset& rock = p.resources.object_assets[1];
    rock.source_kind = engine::object_source_kind::recipe;
    rock.recipe.source.primitive = "sphere";
    engine::object_asset link;
    link.id = "rock_link";
    link.name = "Rock Linked";
    link.source_kind = engine::object_source_kind::linked_object;
    link.source_object_id = "rock";
    p.resources.object_assets.push_back(link);
    return p;
}

struct deletion_case {
    const char* what;
    void (eg::editor_workspace::*remove)(std::uint64_t);
    std::uint64_t index;
    const char* question;  // empty: nothing uses it, no question
};

TEST(resource_deletion, asks_first_then_clears_every_use_in_one_step_and_the_project_still_validates) {
    const deletion_case cases[] = {
        {"texture", &eg::editor_workspace::delete_texture, 0,
         "confirm DELETE TEXTURE: 'Bricks' is used by 5 items: delete it and clear them? [DELETE|CANCEL]"},
        {"mesh", &eg::editor_workspace::delete_object_asset, 1,
         "confirm DELETE MESH: 'Rock' is used by 4 items: delete it and clear them? [DELETE|CANCEL]"},
        {"audio track", &eg::editor_workspace::delete_audio_track, 1,
         "confirm DELETE AUDIO TRACK: 'Theme' is used by 1 item: delete it and clear them? [DELETE|CANCEL]"},
        {"unused audio track", &eg::editor_workspace::delete_audio_track, 2, ""},
    };
    for (const deletion_case& c : cases) {
        SCOPED_TRACE(c.what);
        rig r(fmt::format("resource-delete-{}", &c - cases), used_everywhere());
        r.w->record_dialogs = true;
        const std::set<std::string> issues_before = issue_texts(r.project());
        const std::string before = text_of(r.project());

        ((*r.w).*c.remove)(c.index);
        if (c.question[0] == '\0') {
            EXPECT_TRUE(r.w->dialogs.empty());
            EXPECT_EQ(r.history().undo.size(), 1u);
            continue;
        }
        ASSERT_EQ(r.w->dialogs, (std::vector<std::string>{c.question}));
        EXPECT_EQ(text_of(r.project()), before) << "nothing before the answer";
        EXPECT_TRUE(r.history().undo.empty());

        expect_one_undoable_step(r, [&] { r.w->confirm_action(); });
        const std::vector<std::string> new_issues = issues_added(issues_before, r.project());
        EXPECT_TRUE(new_issues.empty()) << ::testing::PrintToString(new_issues);
        // Saved and read again, it is the same project.
        engine::project again;
        std::string error;
        ASSERT_TRUE(engine::read_project_text(text_of(r.project()), &again, &error)) << error;
        EXPECT_EQ(text_of(again), text_of(r.project()));
    }
}

TEST(resource_deletion, what_each_kind_clears) {
    rig r("resource-delete-what", used_everywhere());
    r.w->record_dialogs = r.w->auto_confirm = true;
    r.w->delete_texture(0);
    const engine::project& p = r.project();
    const engine::object_track& crate = p.scenes[0].object_tracks[0];
    EXPECT_EQ(p.scenes[0].framebuffer_layers[1].source_asset_id, "");
    EXPECT_EQ(engine::parameter_string(p.scenes[0].framebuffer_layers[1].params, "alpha_source_texture_id", "?"), "");
    EXPECT_EQ(crate.caustics_texture_id, "");
    EXPECT_FALSE(crate.caustics_enabled);
    EXPECT_EQ(crate.material_keyframes[0].bump_texture_id, "");
    EXPECT_EQ(p.scenes[1].settings.sky_texture_id, "");
    EXPECT_FALSE(p.scenes[1].settings.sky_enabled);

    r.w->delete_object_asset(1);  // the rock
    const std::vector<engine::object_asset>& assets = r.project().resources.object_assets;
    ASSERT_EQ(assets.size(), 3u);
    EXPECT_TRUE(assets[0].recipe.operators.empty()) << "the subtraction of the rock goes";
    const engine::object_asset& link = assets[2];
    EXPECT_EQ(link.id, "rock_link");
    EXPECT_EQ(link.name, "Rock Linked");
    EXPECT_EQ(link.source_kind, engine::object_source_kind::recipe) << "it keeps the rock's shape as its own";
    EXPECT_EQ(link.recipe.source.primitive, "sphere");
    EXPECT_EQ(r.project().scenes[0].object_tracks.size(), 1u);
    EXPECT_TRUE(r.project().scenes[0].animation_clips.empty()) << "the clip onto the rock's track goes with it";
    EXPECT_TRUE(r.project().scenes[1].object_tracks.empty());

    r.w->delete_audio_track(0);
    EXPECT_TRUE(r.project().scenes[1].audio_clips.empty());
    EXPECT_EQ(r.project().scenes[0].audio_clips.size(), 1u);
}

// The question stays open while the list changes: the answer deletes the record it named, by id, and a
// record gone meanwhile is refused with a message.
TEST(resource_deletion, the_answer_deletes_the_record_it_asked_about) {
    rig r("resource-delete-later", used_everywhere());
    r.w->record_dialogs = true;
    r.w->delete_audio_track(1);  // "Theme", used by a clip
    const std::function<void()> delete_theme = r.w->confirm_action;
    r.w->auto_confirm = true;
    r.w->delete_audio_track(0);  // "Intro" goes first
    delete_theme();
    std::vector<std::string> ids;
    for (const auto& t : r.project().resources.audio_tracks) ids.push_back(t.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"audio_3"}));
    const std::size_t steps = r.history().undo.size();
    delete_theme();
    EXPECT_EQ(r.history().undo.size(), steps);
    EXPECT_EQ(r.w->dialogs.back(), "message DELETE AUDIO TRACK: Audio track 'audio_2' no longer exists.");
}

// The small project's box textured with "tex_a" through its template and through its material on the track.
engine::project textured_box() {
    engine::project p = small_project();
    p.resources.object_assets[0].params.push_back({"texture", std::string("tex_a")});
    engine::object_track& box = p.scenes[0].object_tracks[0];
    box.shader_id = "env_mapped_reflection";
    box.env_texture_id = "tex_a";
    for (engine::material_keyframe& k : box.material_keyframes.write()) {
        k.shader_id = box.shader_id;
        k.env_texture_id = box.env_texture_id;
    }
    return p;
}

// Undo and redo bring the runtime to the project's textures: the mesh and the material that use a texture
// show the texture the project now holds, a deleted one brought back included.
TEST(resource_deletion, undo_and_redo_bring_the_runtime_to_the_projects_textures) {
    rig r("resource-delete-undo-runtime", textured_box());
    r.w->record_dialogs = r.w->auto_confirm = true;
    engine::playback::runtime_context& ctx = r.runtime();
    r.app().sync_runtime(true);
    const auto texture = [&] { return ctx.resource_manager.find_texture_with_revision("tex_a").texture; };
    // What the box's mesh and material draw with now.
    const auto mesh_texture = [&]() -> const velmar::gamedev::core::pixel_data* {
        return ctx.scene.meshes.empty() ? nullptr : ctx.scene.meshes[0].texture;
    };
    const auto material_texture = [&]() -> const velmar::gamedev::core::pixel_data* {
        r.w->refresh_after_edit();
        return ctx.scene.instances.empty() ? nullptr : ctx.scene.instances[0].material.env_texture.get();
    };
    const auto pixels_of = [](const velmar::gamedev::core::pixel_data* image) {
        if (image == nullptr || image->pixels == nullptr) return std::vector<std::uint8_t>{};
        return std::vector<std::uint8_t>(image->pixels,
                                         image->pixels + static_cast<std::size_t>(image->width) * image->height * 4u);
    };
    ASSERT_NE(texture(), nullptr);
    ASSERT_EQ(mesh_texture(), texture().get());
    ASSERT_EQ(material_texture(), texture().get());
    const std::vector<std::uint8_t> original = pixels_of(texture().get());

    // Deleted: nothing uses it; brought back by the undo: both use it again, with no load in between.
    r.w->delete_texture(0);
    ASSERT_EQ(texture(), nullptr);
    EXPECT_EQ(mesh_texture(), nullptr);
    ASSERT_TRUE(r.w->undo());
    ASSERT_NE(texture(), nullptr) << "the texture brought back is built";
    EXPECT_EQ(mesh_texture(), texture().get()) << "the mesh uses the texture brought back";
    EXPECT_EQ(material_texture(), texture().get()) << "so does the material";
    EXPECT_EQ(pixels_of(texture().get()), original);
    ASSERT_TRUE(r.w->redo());
    EXPECT_EQ(texture(), nullptr);
    EXPECT_EQ(mesh_texture(), nullptr);
    ASSERT_TRUE(r.w->undo());

    // A changed record: the undo shows the record before the change at once, in the mesh too.
    r.app().history().execute_edit(r.app().project(), engine::timeline_change_kind::material, {},
                                   [](engine::project& p) {
                                       p.resources.textures[0].params.push_back({"grid_cells", std::int32_t{4}});
                                       return engine::timeline_command_result{true, true,
                                                                              engine::timeline_change_kind::none, {}};
                                   });
    r.app().sync_runtime(true);
    r.app().texture_builds().queue(0, r.project().resources.textures[0], r.app().project_path(), true);
    r.app().texture_builds().wait_idle();
    r.app().process_deferred_updates();
    const std::vector<std::uint8_t> coarse = pixels_of(texture().get());
    ASSERT_NE(coarse, original);
    ASSERT_TRUE(r.w->undo());
    EXPECT_EQ(pixels_of(texture().get()), original);
    EXPECT_EQ(mesh_texture(), texture().get());
    EXPECT_EQ(pixels_of(mesh_texture()), original);
    ASSERT_TRUE(r.w->redo());
    EXPECT_EQ(pixels_of(mesh_texture()), coarse);
    EXPECT_EQ(material_texture(), texture().get());
}

}  // namespace
}  // namespace workspace_test
