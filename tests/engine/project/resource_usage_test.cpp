/*
 * Checks which models, textures and audio tracks count as unused and what removal does with a
 * chosen selection. A small base project has known unused entries; each test adds references to it
 * and compares the resulting list of keys. Usage is a matter of being named anywhere, not of being
 * reachable from a scene, so unused assets can keep other resources. Removal checks usage again
 * for itself and does not rely on the caller's selection.
 */
#include "engine/project/resource_usage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/project/project.h"

namespace velmar::gamedev::engine::project_validation {
namespace {

object_asset asset(std::string id, std::string name = "") {
    object_asset a;
    a.id = std::move(id);
    a.name = std::move(name);
    return a;
}

texture_asset texture(std::string id, std::string name = "") {
    texture_asset t;
    t.id = std::move(id);
    t.name = std::move(name);
    return t;
}

// Turns the list into text of the form kind:id, such as 0:mesh_2, so that kind, id and order are
// compared at once. Kind 0 is a model, 1 a texture and 2 an audio track.
std::vector<std::string> keys(const std::vector<unused_resource>& list) {
    std::vector<std::string> out;
    for (const unused_resource& r : list) out.push_back(resource_key(r.kind, r.id));
    return out;
}

// One scene placing mesh_1, textures texture_1 and texture_2 with texture_2 in texture_refs.
project basic_project() {
    project p;
    // mesh_2, mesh_3 and texture_1 are the unused entries the tests start from. Adding a reference
    // to one of them should take just that entry off the list.
    p.resources.object_assets = {asset("mesh_1"), asset("mesh_2", "Spare"), asset("mesh_3")};
    p.resources.textures = {texture("texture_1", "Wood"), texture("texture_2")};
    p.scenes.resize(1);
    object_track track;
    track.mesh_asset_id = "mesh_1";
    p.scenes[0].object_tracks.push_back(track);
    p.scenes[0].texture_refs = {"texture_2"};
    return p;
}

TEST(FindUnusedResources, ListsByKindInListOrder) {
    const std::vector<unused_resource> unused = find_unused_resources(basic_project());
    // Models come before textures, and within a kind the order of the project's own list is kept.
    EXPECT_EQ(keys(unused), (std::vector<std::string>{"0:mesh_2", "0:mesh_3", "1:texture_1"}));
    EXPECT_EQ(unused[0].name, "Spare");
    EXPECT_EQ(unused[2].name, "Wood");
}

TEST(FindUnusedResources, EveryReferencePlaceKeepsAResource) {
    // One spot that can name a texture. refer writes the id into that spot alone, and what labels
    // the failure message. The lambdas capture nothing, so they convert to plain function
    // pointers.
    struct place {
        const char* what;
        void (*refer)(project&, const std::string& texture_id);
    };
    // Several places sit on mesh_2, mesh_3 or a layer without other content. The owner need not be
    // in use itself for its reference to count.
    const place places[] = {
        {"another texture's parameter",
         [](project& p, const std::string& id) { p.resources.textures[1].params = {{"mask", id}}; }},
        {"an asset parameter",
         [](project& p, const std::string& id) { p.resources.object_assets[2].params = {{"tex", id}}; }},
        {"a recipe source parameter",
         [](project& p, const std::string& id) { p.resources.object_assets[2].recipe.source.params = {{"t", id}}; }},
        {"a layer parameter",
         [](project& p, const std::string& id) {
             p.scenes[0].framebuffer_layers.resize(1);
             p.scenes[0].framebuffer_layers[0].params = {{"alpha_source_texture_id", id}};
         }},
        {"a layer keyframe parameter",
         [](project& p, const std::string& id) {
             p.scenes[0].framebuffer_layers.resize(1);
             p.scenes[0].framebuffer_layers[0].keyframes.resize(1);
             p.scenes[0].framebuffer_layers[0].keyframes[0].state.params = {{"effect_texture_id", id}};
         }},
        {"a layer source",
         [](project& p, const std::string& id) {
             p.scenes[0].framebuffer_layers.resize(1);
             p.scenes[0].framebuffer_layers[0].source_asset_id = id;
         }},
        {"a disabled sky's cube face", [](project& p, const std::string& id) { p.scenes[0].settings.sky_cubemap_ids[4] = id; }},
        {"a settings keyframe sky",
         [](project& p, const std::string& id) {
             p.scenes[0].settings_keyframes.resize(1);
             p.scenes[0].settings_keyframes[0].values.sky_texture_id = id;
         }},
        {"a material keyframe",
         [](project& p, const std::string& id) {
             p.scenes[0].object_tracks[0].material_keyframes.resize(1);
             p.scenes[0].object_tracks[0].material_keyframes[0].caustics_texture_id = id;
         }},
        {"an object track's bump texture",
         [](project& p, const std::string& id) { p.scenes[0].object_tracks[0].bump_texture_id = id; }},
        {"an editable mesh snapshot's material",
         [](project& p, const std::string& id) {
             object_asset& snap = p.resources.object_assets[1];
             // The kind is set along with the mesh data, so the materials belong to a snapshot
             // asset. The empty first id stands for no texture and must not disturb the second.
             snap.source_kind = object_source_kind::snapshot;
             snap.editable_mesh.write().material_texture_ids = {"", id};
         }},
    };
    for (const place& pl : places) {
        // A fresh project for each place, so that one reference cannot hide the lack of another.
        // The two spare meshes must stay listed, which shows the reference keeps the texture and
        // nothing else.
        project p = basic_project();
        pl.refer(p, "texture_1");
        EXPECT_EQ(keys(find_unused_resources(p)), (std::vector<std::string>{"0:mesh_2", "0:mesh_3"})) << pl.what;
    }
}

TEST(FindUnusedResources, SnapshotTextureSurvivesCleanup) {
    // Listing the snapshot's texture as unused would let the cleanup delete a texture still on screen.
    project p = basic_project();
    // mesh_1 is the mesh the scene places, so this texture belongs to a model in use.
    p.resources.object_assets[0].source_kind = object_source_kind::snapshot;
    p.resources.object_assets[0].editable_mesh.write().material_texture_ids = {"texture_1"};
    // The selection is written by hand and names a texture that is in use. Removal must skip it
    // and report 0, leaving both textures.
    const resource_removal_counts counts = remove_unused_resources(p, {{resource_kind::texture, "texture_1", ""}});
    EXPECT_EQ(counts.textures, 0u);
    EXPECT_EQ(p.resources.textures.size(), 2u);
}

TEST(FindUnusedResources, AssetLinksAndDeepOperands) {
    project p = basic_project();
    // Builds three levels, top holding middle holding deep, with the reference to mesh_3 at the
    // innermost one. The search has to go down through operand_operators at each level to find it.
    mesh_recipe_operator deep;
    deep.secondary_mesh_id = "mesh_3";
    mesh_recipe_operator middle;
    middle.operand_operators = {deep};
    mesh_recipe_operator top;
    top.operand_operators = {middle};
    p.resources.object_assets[0].recipe.operators = {top};
    p.resources.object_assets[1].source_object_id = "mesh_2";  // names itself
    // mesh_2 is gone from the list because naming itself counts as a use.
    EXPECT_EQ(keys(find_unused_resources(p)), (std::vector<std::string>{"1:texture_1"}));

    // Two unused assets keep each other; a texture named by an unused asset is in use.
    project q = basic_project();
    // mesh_2 names mesh_3 and mesh_3 names mesh_2, and mesh_3 also names texture_1. No scene
    // places either mesh, yet nothing is listed.
    q.resources.object_assets[1].source_object_id = "mesh_3";
    q.resources.object_assets[2].recipe.operators.resize(1);
    q.resources.object_assets[2].recipe.operators[0].secondary_mesh_id = "mesh_2";
    q.resources.object_assets[2].params = {{"texture_id", std::string("texture_1")}};
    EXPECT_TRUE(find_unused_resources(q).empty());
}

TEST(FindUnusedResources, AudioClipReferencesAndSharedIds) {
    project p;
    p.resources.audio_tracks.resize(3);
    p.resources.audio_tracks[0].id = "a";
    p.resources.audio_tracks[1].id = "b";
    p.resources.audio_tracks[2].id = "c";
    // The same id c is given to an audio track, a texture and a model, since ids of different
    // kinds may coincide.
    p.resources.textures = {texture("c")};
    p.resources.object_assets = {asset("c")};
    p.scenes.resize(1);
    p.scenes[0].audio_clips.resize(2);
    p.scenes[0].audio_clips[0].id = "a";   // no source id: its own id is the reference
    p.scenes[0].audio_clips[1].id = "b";
    p.scenes[0].audio_clips[1].source_audio_id = "c";  // keeps c of every kind, not b
    // The second clip has a source id, so its own id b is not taken as a reference and track b is
    // unused. The reference to c is matched by id without regard to kind, which keeps all three.
    EXPECT_EQ(keys(find_unused_resources(p)), (std::vector<std::string>{"2:b"}));
}

TEST(RemoveUnusedResources, OnlySelectedAndStillUnused) {
    project p = basic_project();
    // The selection mixes an unused texture with mesh_1, which the scene places. The texture goes
    // and the model stays. Entries are matched by kind and id, so the wrong name does no harm.
    const resource_removal_counts counts = remove_unused_resources(
        p, {{resource_kind::texture, "texture_1", "ignored name"}, {resource_kind::model, "mesh_1", ""}});
    EXPECT_EQ(counts.models, 0u);
    EXPECT_EQ(counts.textures, 1u);
    EXPECT_EQ(counts.audio, 0u);
    ASSERT_EQ(p.resources.textures.size(), 1u);
    EXPECT_EQ(p.resources.textures[0].id, "texture_2");

    const resource_removal_counts none = remove_unused_resources(p, {});
    EXPECT_EQ(none.models + none.textures + none.audio, 0u);
}

TEST(RemoveUnusedResources, UsageFreedInTheSameCallStays) {
    project p = basic_project();
    // mesh_2 is itself unused but names texture_1, so the texture counts as used until mesh_2 is
    // gone.
    p.resources.object_assets[1].params = {{"tex", std::string("texture_1")}};
    const std::vector<unused_resource> selection = {{resource_kind::model, "mesh_2", ""},
                                                    {resource_kind::texture, "texture_1", ""}};
    // Usage is determined before anything is deleted. The first call removes mesh_2 but keeps the
    // texture, even though its last reference disappears in that same call.
    const resource_removal_counts first = remove_unused_resources(p, selection);
    EXPECT_EQ(first.models, 1u);
    EXPECT_EQ(first.textures, 0u);
    EXPECT_EQ(keys(find_unused_resources(p)), (std::vector<std::string>{"0:mesh_3", "1:texture_1"}));
    // Repeating the selection now removes the texture. The entry for mesh_2 no longer matches
    // anything and is passed over.
    EXPECT_EQ(remove_unused_resources(p, selection).textures, 1u);
}

}  // namespace
}  // namespace velmar::gamedev::engine::project_validation
