/*
 * Tests how the runtime host rebuilds its runtime from a project and how its fast sync drops
 * caches for one kind of timeline change. A fixture holds a small project and logs the host's
 * callbacks in order; a test edits that project, calls rebuild, then reads counters and state from
 * the shared context. Tests of reuse need an earlier rebuild in the same fixture, so the order of
 * rebuilds inside them matters. The image file steps also build on one another, while the mesh
 * change cases and the fast sync rows take a new fixture each. The last test works on a bare
 * resource manager without a host.
 */
#include "engine/playback/texture_retention.h"
#include "engine/playback/runtime_fixture.h"
#include "engine/playback/tiny_asset_templates.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/copy_keeping_times.h"
#include "platform/test_png_writer.h"

namespace velmar::gamedev::engine::playback {
namespace {

constexpr const char* templates = testing::tiny_asset_templates;

texture_asset checker(const std::string& id) {
    texture_asset t;
    t.id = id;
    t.params = {{"template_id", std::string("tex.checker")}};
    return t;
}

// With the default empty shader the mesh callback logs a line that ends in a space, which is why
// the tests expect "mesh 1 " for the second asset.
object_asset cube(const std::string& id, const std::string& shader = "") {
    object_asset a;
    a.id = id;
    a.params = {{"template_id", std::string("mesh.primitive.cube")}};
    a.shader_id = shader;
    return a;
}

// A fixture whose host reports every callback into one log.
struct rebuild_fixture : testing::runtime_fixture {
    // One list for all kinds of callback lets a test compare their order, not just their number.
    // Two textures log two lines each, so the mesh lines start at index 4.
    std::vector<std::string> calls;

    // Uses EXPECT and not ASSERT, because a fatal assertion returns from the function and
    // GoogleTest does not allow that in a constructor.
    rebuild_fixture() {
        std::string error;
        EXPECT_TRUE(ctx.templates.load_text(templates, &error)) << error;
        runtime_host_callbacks cb;
        // The lambdas hold this fixture's address, so a fixture has to stay where it was built;
        // the tests keep it as a local and pass it by reference.
        cb.texture_built = [this](core::pixel_data* p, const std::string& id) {
            // A missing picture would add " null" to the line, so an expected "texture a" also
            // shows that pixels were handed over.
            calls.push_back("texture " + id + (p != nullptr ? "" : " null"));
        };
        cb.texture_origin = [this](const core::pixel_data*, TextureOrigin o) {
            // Only the number of origin parameters is logged, so the tests look for "origin 1" and
            // not for the values.
            calls.push_back("origin " + std::to_string(o.params.size()));
        };
        cb.mesh_origin = [this](std::uint64_t index, MeshOrigin o) {
            calls.push_back("mesh " + std::to_string(index) + " " + o.shader_id);
        };
        cb.rebuild_timeline_entries = [this] { calls.push_back("timeline"); };
        cb.refresh_editors = [this] { calls.push_back("editors"); };
        cb.refresh_stats = [this] { calls.push_back("stats"); };
        host.callbacks = cb;

        proj.resources.textures = {checker("a"), checker("b")};
        // The track below shows only "box"; "unused" is there to show that a rebuild also builds
        // meshes no scene refers to.
        proj.resources.object_assets = {cube("box", "bump"), cube("unused")};
        scene_record scene;
        scene.id = "s";
        scene.end_time = 5.0;
        object_track track;
        track.id = "t";
        track.name = "Box";
        track.mesh_asset_id = "box";
        track.keyframes.resize(1);
        scene.object_tracks = {track};
        proj.scenes = {scene};
    }

    bool rebuild(bool reset_audio = true, bool keep_textures = false) {
        // A known wrong text goes in first, so a test that finds the error empty afterwards knows
        // the host cleared it and did not merely leave it alone.
        error = "stale";
        return host.rebuild("/projects/demo.qdy.txt", &error, reset_audio, keep_textures);
    }

    std::string error;
};

TEST(RuntimeRebuild, BuildsTexturesAndMeshesThenEvaluatesAtZero) {
    rebuild_fixture f;
    ASSERT_TRUE(f.rebuild()) << f.error;
    EXPECT_EQ(f.error, "");
    EXPECT_TRUE(f.ctx.ready);
    // Each texture is followed at once by its origin, then come the meshes in asset order, and the
    // three refresh callbacks close the rebuild.
    EXPECT_EQ(f.calls, (std::vector<std::string>{"texture a", "origin 1", "texture b", "origin 1", "mesh 0 bump",
                                                  "mesh 1 ", "timeline", "editors", "stats"}));
    EXPECT_EQ(f.ctx.project_path, "/projects/demo.qdy.txt");
    EXPECT_EQ(f.ctx.rebuild_project_path, f.ctx.project_path);
    EXPECT_EQ(f.ctx.rebuild_revision, 1);
    EXPECT_EQ(f.ctx.scene_count, 1);
    EXPECT_EQ(f.ctx.textures_built, 2);
    EXPECT_EQ(f.ctx.meshes_built, 2);
    // Evaluations count meshes computed, while meshes_built also counts those taken over from the
    // last build. On a first build both are 2; on a rebuild that reuses everything they are 0 and
    // 2.
    EXPECT_EQ(f.ctx.mesh_evaluations, 2);
    EXPECT_EQ(f.ctx.mesh_cache_hits, 0);
    EXPECT_TRUE(f.ctx.last_rebuild_reset_audio);
    ASSERT_EQ(f.ctx.scene.meshes.size(), 2u);
    EXPECT_FALSE(f.ctx.scene.meshes[1].vertices.empty());  // built although no scene uses it
    EXPECT_TRUE(f.ctx.state.has_scene);
    EXPECT_DOUBLE_EQ(f.ctx.state.timeline.time, 0.0);
    // Two meshes but one instance, since an instance comes from a track and only "box" has one.
    ASSERT_EQ(f.ctx.scene.instances.size(), 1u);
    EXPECT_EQ(f.ctx.instance_labels, std::vector<std::string>{"Box"});
    for (int counter : {f.ctx.texture_resets, f.ctx.scene_resets, f.ctx.layer_cache_resets,
                        f.ctx.material_cache_resets, f.ctx.main_audio_resets}) {
        EXPECT_EQ(counter, 1);
    }

    // A second rebuild replaces the meshes under the same indices.
    f.calls.clear();
    ASSERT_TRUE(f.rebuild(false));
    EXPECT_EQ(f.ctx.rebuild_revision, 2);
    EXPECT_EQ(f.ctx.scene.meshes.size(), 2u);
    EXPECT_EQ(f.calls[4], "mesh 0 bump");
    // Still 1 from the first rebuild, because this one passed false for reset_audio; the revision
    // has gone up all the same.
    EXPECT_EQ(f.ctx.main_audio_resets, 1);
    EXPECT_FALSE(f.ctx.last_rebuild_reset_audio);
}

// The same vertices byte for byte.
bool same_vertices(const renderer::mesh& a, const renderer::mesh& b) {
    // The sizes are compared first so that memcmp never reads past the shorter array. Comparing
    // bytes is stricter than comparing floats: 0 and -0 count as different here.
    return a.vertices.size() == b.vertices.size() &&
           std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(renderer::vertex_pcu)) == 0;
}

// A rebuild after an edit that left every mesh source alone builds no mesh again, and gives each asset
// back what the build wrote into it; any change to what a mesh is built from builds them all.
TEST(RuntimeRebuild, MeshesAreBuiltAgainOnlyWhenWhatTheyAreBuiltFromChanged) {
    struct change_case {
        const char* what;
        std::function<void(rebuild_fixture&)> change;
        // Applies to the third rebuild only; the first two always keep textures, since otherwise
        // there would be no reuse to compare with.
        bool keep_textures = true;
    };
    // The first case writes to the last parameter, which is the 0.0 weight the loop below pushes
    // last. As -0.0f == 0.0f holds, a check by value would miss that edit. The texture record case
    // renames "b", which no mesh shows, and still expects every mesh to be built again.
    const std::vector<change_case> cases = {
        {"an asset's stored value (-0 over 0)", [](rebuild_fixture& f) { f.proj.resources.object_assets[0].params.back().value = -0.0f; }},
        {"an asset's name", [](rebuild_fixture& f) { f.proj.resources.object_assets[1].name = "renamed"; }},
        {"an asset's editable mesh, which no save of it writes",
         [](rebuild_fixture& f) { f.proj.resources.object_assets[1].editable_mesh.write().vertices.resize(1); }},
        {"an asset's boolean tuning", [](rebuild_fixture& f) { f.proj.resources.object_assets[1].csg_tuning.eps = 2e-5f; }},
        {"an asset added", [](rebuild_fixture& f) { f.proj.resources.object_assets.push_back(cube("more")); }},
        {"a texture record", [](rebuild_fixture& f) { f.proj.resources.textures[1].name = "renamed"; }},
        {"the image a mesh shows, stored anew", [](rebuild_fixture& f) { f.store("a", 2, 2, 0xff0000ffu); }},
        {"textures not kept", [](rebuild_fixture&) {}, false},
    };
    for (const change_case& c : cases) {
        SCOPED_TRACE(c.what);
        rebuild_fixture f;
        f.proj.resources.object_assets[0].params.push_back({"texture", std::string("a")});
        // Has to stay the last parameter pushed, because the first case changes params.back().
        f.proj.resources.object_assets[0].params.push_back({"unused_weight", 0.0f});
        ASSERT_TRUE(f.rebuild(false, true)) << f.error;
        ASSERT_EQ(f.ctx.mesh_evaluations, 2);
        // A copy, since the later rebuilds replace the meshes in the scene.
        const std::vector<renderer::mesh> first = f.ctx.scene.meshes;

        // Nothing a mesh is built from changed: the meshes and the assets' run-time results come back as built.
        f.proj.scenes.front().end_time = 9.0;
        // Wiped on purpose: the reused build has to write the stored result back into the asset,
        // and without this the old value would pass unnoticed.
        f.proj.resources.object_assets[0].evaluated_mesh = renderer::mesh{};
        f.calls.clear();
        ASSERT_TRUE(f.rebuild(false, true)) << f.error;
        EXPECT_EQ(f.ctx.mesh_evaluations, 0);
        EXPECT_EQ(f.ctx.meshes_built, 2);
        ASSERT_EQ(f.ctx.scene.meshes.size(), 2u);
        for (std::size_t m = 0; m < 2; ++m) {
            EXPECT_TRUE(same_vertices(f.ctx.scene.meshes[m], first[m]));
            // Comparing the owner shows that the reused mesh still points at the same kept
            // picture, which the vertex bytes alone would not tell.
            EXPECT_EQ(f.ctx.scene.meshes[m].texture_owner, first[m].texture_owner);
        }
        EXPECT_TRUE(same_vertices(f.proj.resources.object_assets[0].evaluated_mesh, first[0]));
        // Reused meshes are still reported through the callback, under the same indices as when
        // they were built.
        EXPECT_EQ(f.calls[4], "mesh 0 bump");
        EXPECT_EQ(f.calls[5], "mesh 1 ");

        c.change(f);
        ASSERT_TRUE(f.rebuild(false, c.keep_textures)) << f.error;
        // The count is read after the change, so the case that adds an asset expects 3 evaluations
        // and the others expect 2.
        EXPECT_EQ(f.ctx.mesh_evaluations, static_cast<std::int32_t>(f.proj.resources.object_assets.size()));
        // Where the case replaced picture "a", a mesh still holding the former one would fail
        // here.
        EXPECT_EQ(f.ctx.scene.meshes.front().texture_owner, f.ctx.resource_manager.find_texture_with_revision("a").texture);
    }
}

TEST(RuntimeRebuild, KeptTexturesSurviveOnlyWhileTheProjectStillHasThem) {
    rebuild_fixture f;
    ASSERT_TRUE(f.rebuild()) << f.error;
    // Holding this result keeps the first picture alive, so its address can't be given to a later
    // one and the pointer comparisons below stay meaningful.
    const auto a = f.ctx.resource_manager.find_texture_with_revision("a");
    f.ctx.resource_manager.store_texture("b", core::allocate_pixels(2, 2));  // b at revision 2
    f.proj.resources.textures = {checker("a")};

    ASSERT_TRUE(f.rebuild(true, true));
    const auto kept = f.ctx.resource_manager.find_texture_with_revision("a");
    EXPECT_EQ(kept.texture, a.texture);  // not built again
    EXPECT_EQ(kept.revision, 1u);
    EXPECT_EQ(f.ctx.resource_manager.find_texture("b"), nullptr);
    // The dropped name's revision count went with it.
    f.ctx.resource_manager.store_texture("b", core::allocate_pixels(2, 2));
    EXPECT_EQ(f.ctx.resource_manager.find_texture_with_revision("b").revision, 1u);
    // The kept picture counts as built although it was not made again.
    EXPECT_EQ(f.ctx.textures_built, 1);

    // Without keeping, even a texture the project still lists is made anew, and "b", stored by
    // hand and not in the project, goes as well.
    ASSERT_TRUE(f.rebuild(true, false));
    EXPECT_NE(f.ctx.resource_manager.find_texture_with_revision("a").texture, a.texture);
    EXPECT_EQ(f.ctx.resource_manager.find_texture("b"), nullptr);
}

// A PNG of one grey level: pictures of one size are files of one size.
std::string grey_png(int width, int height, std::uint8_t level) {
    // Parentheses matter here: they give width * height * 4 copies of level, where braces would
    // make a list of two values. A 2 by 2 picture has 16 bytes, and the fourth byte of each pixel
    // holds the level too.
    const std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height) * 4u, level);
    const std::vector<std::uint8_t> bytes = velmar::gamedev::testing::test_png_bytes(width, height, 6, pixels);
    return std::string(bytes.begin(), bytes.end());
}

bool write_bytes(const std::filesystem::path& file, const std::string& bytes) {
    // Binary mode keeps bytes that look like line ends from being translated, and trunc drops the
    // tail of a longer former file.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out);
}

// A kept picture made from an image file stands only while the file is the one that was read: replaced by
// another picture, by one of the same size and time of last write (renamed over it or written in place),
// removed or brought back, it is read again at the next rebuild; a file left alone is not read again.
TEST(RuntimeRebuild, AnImageFileReplacedOnDiskIsReadAgainAtTheNextRebuild) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(::testing::TempDir()) / "rebuild-image-file";
    // A run that stopped at a failed ASSERT leaves its folder behind, so it is cleared before use
    // as well as at the end.
    fs::remove_all(folder);
    fs::create_directories(folder / "textures");
    const fs::path file = folder / "textures" / "logo.png";
    ASSERT_TRUE(write_bytes(file, grey_png(2, 2, 10)));

    rebuild_fixture f;
    std::string error;
    // The fixture has already loaded the plain templates; this loads the same text with a file
    // template added, which the logo texture names.
    ASSERT_TRUE(f.ctx.templates.load_text(std::string(templates) + "texture_template { id texture.file kind file }",
                                          &error))
        << error;
    texture_asset logo;
    logo.id = "logo";
    logo.params = {{"template_id", std::string("texture.file")}, {"path", std::string("textures/logo.png")}};
    // Replaces both checker textures, so the logo is the only picture in this project.
    f.proj.resources.textures = {logo};
    f.proj.resources.object_assets[0].params.push_back({"texture", std::string("logo")});
    // The texture's path is relative to the folder this project file lies in. That is why the test
    // calls the host directly and not the fixture's rebuild, whose project path is fixed.
    const fs::path project_file = folder / "demo.qdy.txt";
    ASSERT_TRUE(f.host.rebuild(project_file, &error, false, true)) << error;

    struct step {
        const char* what;
        std::function<bool()> change;
        int level;  // the grey the picture shows after the rebuild; -1 for the missing file's stand-in
        // Whether the rebuild has to put a new picture object in place of the one held before the
        // step.
        bool read_again;
    };
    const std::vector<step> steps = {
        {"left alone", [] { return true; }, 10, false},
        {"another picture of another size", [&] { return write_bytes(file, grey_png(4, 2, 20)); }, 20, true},
        {"renamed over, same size and time", [&] { return copy_keeping_times::replace(file, grey_png(4, 2, 30)); }, 30,
         true},
        {"in place, same size and time", [&] { return copy_keeping_times::rewrite(file, grey_png(4, 2, 40)); }, 40,
         true},
        {"removed", [&] { return fs::remove(file); }, -1, true},
        {"still missing", [] { return true; }, -1, false},
        {"brought back", [&] { return write_bytes(file, grey_png(2, 2, 50)); }, 50, true},
    };
    for (const step& s : steps) {
        SCOPED_TRACE(s.what);
        // Owning the old picture during the rebuild stops a new one from landing at the same
        // address, so comparing pointers tells reliably whether it was replaced.
        const std::shared_ptr<core::pixel_data> before = f.ctx.resource_manager.find_texture_with_revision("logo").texture;
        ASSERT_TRUE(s.change());
        ASSERT_TRUE(f.host.rebuild(project_file, &error, false, true)) << error;
        const std::shared_ptr<core::pixel_data> now = f.ctx.resource_manager.find_texture_with_revision("logo").texture;
        ASSERT_TRUE(now);
        EXPECT_EQ(now != before, s.read_again);
        const std::uint8_t* first = now->pixels;
        if (s.level < 0) {
            EXPECT_EQ((std::vector<int>{first[0], first[1], first[2]}), (std::vector<int>{255, 0, 255}));
        } else {
            EXPECT_EQ((std::vector<int>{first[0], first[1], first[2]}), (std::vector<int>{s.level, s.level, s.level}));
        }
        // The mesh showing it shows the picture read.
        EXPECT_EQ(f.ctx.scene.meshes.front().texture_owner, now);
    }
    fs::remove_all(folder);
}

// A mesh whose boolean operand names no primitive, and a mesh linked to it: both are drawn empty and listed,
// as a load shows them; every other mesh, the instances and the lights are built as ever. A rebuild that
// changed nothing lists them again; once the operand is gone both are built.
TEST(RuntimeRebuild, AMeshThatCannotBeBuiltIsDrawnEmptyAndTheRestOfTheSceneStands) {
    rebuild_fixture f;
    object_asset carved;
    carved.id = "carved";
    carved.source_kind = object_source_kind::recipe;
    // The source is a valid cube, so the subtract operator below is the only reason this mesh
    // fails.
    carved.recipe.source.primitive = "cube";
    mesh_recipe_operator cut;
    cut.id = "op_1";
    cut.type = "boolean_subtract";
    cut.params = {{"primitive", std::string("teapot")}};
    carved.recipe.operators = {cut};
    object_asset linked;
    linked.id = "linked";
    linked.source_kind = object_source_kind::linked_object;
    // The linked asset has no fault of its own; it fails through "carved" and recovers with it
    // later, without being edited.
    linked.source_object_id = "carved";
    f.proj.resources.object_assets.push_back(carved);
    f.proj.resources.object_assets.push_back(linked);
    light_track lamp;
    lamp.id = "lamp";
    lamp.keyframes.resize(1);
    f.proj.scenes[0].light_tracks = {lamp};
    object_track carved_track = f.proj.scenes[0].object_tracks[0];
    // The copied track needs its own id and mesh; the rest stays as in the "Box" track.
    carved_track.id = "t2";
    carved_track.mesh_asset_id = "carved";
    f.proj.scenes[0].object_tracks.push_back(carved_track);

    // The linked mesh is listed under its own id but with the reason of the mesh it links to.
    const std::vector<std::string> expected = {
        "Mesh 'carved': Unsupported boolean operand primitive 'teapot'",
        "Mesh 'linked': Unsupported boolean operand primitive 'teapot'"};
    // Both passes use the same fixture. The list is compared as a whole, so a second pass that
    // appended to it would hold four lines and fail.
    for (const char* when : {"a whole build", "a rebuild that changed nothing"}) {
        SCOPED_TRACE(when);
        ASSERT_TRUE(f.rebuild(false, true)) << f.error;
        EXPECT_TRUE(f.ctx.ready);
        EXPECT_EQ(f.ctx.mesh_build_failures, expected);
        // The indices follow the asset list: 0 "box", 1 "unused", 2 "carved", 3 "linked".
        ASSERT_EQ(f.ctx.scene.meshes.size(), 4u);
        EXPECT_FALSE(f.ctx.scene.meshes[0].triangles.empty());
        EXPECT_TRUE(f.ctx.scene.meshes[2].triangles.empty());
        EXPECT_TRUE(f.ctx.scene.meshes[3].triangles.empty());
        EXPECT_TRUE(f.proj.resources.object_assets[2].evaluated_mesh->triangles.empty());
        // The track showing the empty "carved" mesh still gets its instance, next to the one for
        // "box".
        EXPECT_EQ(f.ctx.scene.instances.size(), 2u);
        EXPECT_EQ(f.ctx.scene.lights.size(), 1u);
        EXPECT_TRUE(f.ctx.state.has_scene);
    }

    // With the operators gone the recipe is a plain cube, so assets 2 and 3 must both have
    // triangles after the rebuild.
    f.proj.resources.object_assets[2].recipe.operators.clear();
    ASSERT_TRUE(f.rebuild(false, true)) << f.error;
    EXPECT_TRUE(f.ctx.mesh_build_failures.empty());
    EXPECT_FALSE(f.ctx.scene.meshes[2].triangles.empty());
    EXPECT_FALSE(f.ctx.scene.meshes[3].triangles.empty());
}

TEST(RuntimeRebuild, AProjectWithoutScenesBuildsTexturesButIsNotReady) {
    rebuild_fixture f;
    f.proj.scenes.clear();
    // Having no scene is not an error: rebuild returns true with an empty message, and only the
    // ready flag says there is nothing to play.
    ASSERT_TRUE(f.rebuild()) << f.error;
    EXPECT_FALSE(f.ctx.ready);
    EXPECT_EQ(f.error, "");
    // No mesh lines appear, although the project still has two object assets.
    EXPECT_EQ(f.calls, (std::vector<std::string>{"texture a", "origin 1", "texture b", "origin 1", "timeline",
                                                  "editors", "stats"}));
    EXPECT_TRUE(f.ctx.scene.meshes.empty());
    EXPECT_EQ(f.ctx.meshes_built, 0);
    EXPECT_EQ(f.ctx.scene_count, 0);
}

TEST(RuntimeRebuild, AFailingBuildLeavesNoHalfBuiltRuntimeAndReportsWhy) {
    rebuild_fixture f;
    // A good build comes first so that there are meshes, instances and a scene state for the
    // failing one to clear.
    ASSERT_TRUE(f.rebuild()) << f.error;
    ASSERT_TRUE(f.ctx.ready);

    texture_asset broken = checker("broken");
    broken.params = {{"template_id", std::string("tex.missing")}};
    f.proj.resources.textures.push_back(broken);
    f.calls.clear();
    EXPECT_FALSE(f.rebuild());
    EXPECT_FALSE(f.ctx.ready);
    // The message has to name the template that was not found; the rest of its wording is left
    // open.
    EXPECT_NE(f.error.find("tex.missing"), std::string::npos) << f.error;
    EXPECT_TRUE(f.ctx.scene.meshes.empty());
    EXPECT_TRUE(f.ctx.scene.instances.empty());
    EXPECT_FALSE(f.ctx.state.has_scene);
    EXPECT_TRUE(f.ctx.instance_labels.empty());
    // The owner still hears that the rebuild ended.
    ASSERT_GE(f.calls.size(), 3u);
    // Only the last three lines are compared, so the test does not fix which texture callbacks
    // came before the failure.
    EXPECT_EQ(std::vector<std::string>(f.calls.end() - 3, f.calls.end()),
              (std::vector<std::string>{"timeline", "editors", "stats"}));

    // A later good rebuild recovers; no error pointer is needed.
    f.proj.resources.textures.pop_back();
    EXPECT_TRUE(f.host.rebuild("p", nullptr, true, false));
    EXPECT_TRUE(f.ctx.ready);
}

TEST(RuntimeRebuild, LeavesTimelineAudioToEvaluationsThatAskForIt) {
    rebuild_fixture f;
    audio_track music;
    music.id = "music";
    // No such file is meant to exist, so the clip below ends up with a player entry marked as
    // failed.
    music.path = "missing_music.wav";
    music.clip_end_time = 5.0;
    f.proj.scenes[0].audio_clips = {music};
    // Set to playing so that a stopped timeline can't be the reason why the rebuild creates no
    // clip player.
    f.ctx.playback_state = playback_state::playing;
    ASSERT_TRUE(f.rebuild()) << f.error;
    // The evaluation lists the clip in the state even though nothing was started for it.
    EXPECT_EQ(f.ctx.state.audio_clips.size(), 1u);
    EXPECT_TRUE(f.ctx.clip_players.empty());
    EXPECT_EQ(f.ctx.now_playing_clip, "");

    // An evaluation that asks for audio brings the clips in step.
    f.host.evaluate_at(1.0, true, false);
    ASSERT_EQ(f.ctx.clip_players.size(), 1u);
    // The failed clip keeps its entry and carries the failure as a flag, so one missing sound does
    // not stop the evaluation.
    EXPECT_TRUE(f.ctx.clip_players.begin()->second.load_failed);
}

TEST(RuntimeRebuild, HostsWithoutCallbacksRebuildToo) {
    rebuild_fixture f;
    // Every callback is now unset, so the host has to check each one before calling it.
    f.host.callbacks = runtime_host_callbacks{};
    EXPECT_TRUE(f.rebuild());
    EXPECT_TRUE(f.ctx.ready);
}

TEST(RuntimeRebuild, MainAudioGoesOnlyWhenAsked) {
    rebuild_fixture f;
    // Gives the context a main track, a main player and a clip player, so the two rebuilds below
    // can show which of them each one drops.
    f.ctx.main_audio = testing::silent_audio(1);
    f.ctx.main_audio.title = "theme";
    f.ctx.main_audio.samples = {0.5f};
    f.ctx.main_player = runtime::audio_player::create(&f.ctx.main_audio);
    f.ctx.clip_players["clip"].player = runtime::audio_player::create(&f.ctx.main_audio);
    f.ctx.now_playing_path = "theme.wav";
    f.ctx.now_playing_offset = 2.0;
    f.ctx.audio_running = true;

    // Without the audio reset the main audio and its player stay, but the clip players, the
    // now-playing fields and the running flag are cleared all the same.
    ASSERT_TRUE(f.rebuild(false));
    EXPECT_NE(f.ctx.main_player, nullptr);
    EXPECT_EQ(f.ctx.main_audio.title, "theme");
    EXPECT_TRUE(f.ctx.clip_players.empty());
    EXPECT_EQ(f.ctx.now_playing_path, "");
    EXPECT_DOUBLE_EQ(f.ctx.now_playing_offset, 0.0);
    EXPECT_FALSE(f.ctx.audio_running);
    EXPECT_EQ(f.ctx.main_audio_resets, 0);

    // This time the main audio itself goes: player, clip, title, samples and duration are all back
    // to empty, and the reset is counted once.
    ASSERT_TRUE(f.rebuild(true));
    EXPECT_EQ(f.ctx.main_player, nullptr);
    EXPECT_EQ(f.ctx.main_audio.clip, nullptr);
    EXPECT_EQ(f.ctx.main_audio.title, "");
    EXPECT_TRUE(f.ctx.main_audio.samples.empty());
    EXPECT_DOUBLE_EQ(f.ctx.main_audio.duration, 0.0);
    EXPECT_EQ(f.ctx.main_audio_resets, 1);
}

// Fills every cache a frame would, so a reset shows what it dropped.
void fill_caches(rebuild_fixture& f, std::shared_ptr<const renderer::bump_height_cache>& hold) {
    f.host.effect_scratch.assign(16, 1);
    f.host.layer_scratch.assign(16, 1);
    f.host.transition_from.assign(16, 1);
    f.host.transition_to.assign(16, 1);
    f.host.transition_depth.values.assign(4, 1.0f);
    f.host.effect_cache["key"].width = 1;
    core::pixel_data bump{};
    hold = std::make_shared<renderer::bump_height_cache>();
    f.host.bump_cache[{&bump, 1}] = hold;
    f.host.sky_caches[0] = std::make_shared<RuntimeHost::owned_sky_snapshot>();
    f.ctx.clip_players["clip"].used = true;
    f.ctx.now_playing_clip = "clip";
    f.ctx.now_playing_path = "music.wav";
    f.ctx.audio_stats.active_clips = 1;
    f.ctx.binding_stats.env_missing = 1;
    f.ctx.last_scene_stats.triangles_total = 9;
    // A frame reset puts this back to 1, so any other value would do to show it.
    f.ctx.perf.max_workers = 8;
}

// Each row gives a change kind, the scope name to be reported and the groups of caches it must
// drop. The checks run both ways: a group marked false has to keep what fill_caches put there.
TEST(RuntimeFastSync, EachChangeKindDropsOnlyWhatItCanStale) {
    struct row {
        // Kept as a plain number and cast to the enum at the call, so the table pins the numeric
        // values as well as the behaviour.
        std::int32_t kind;
        const char* scope;
        bool counted;
        bool material;
        bool layers;
        bool audio;
        bool frame;
    };
    // Kind 5, for example, drops material and frame state but leaves layers and audio, while kind
    // 6 drops the clips alone. Kinds 0 and 1 drop nothing and are not counted; kind 11 also drops
    // nothing, yet is counted.
    const row rows[] = {
        {0, "none", false, false, false, false, false},
        {1, "selection", false, false, false, false, false},
        {2, "scene_structure", true, true, true, true, true},
        {3, "track_structure", true, true, true, true, true},
        {4, "transform", true, false, false, false, true},
        {5, "material", true, true, false, false, true},
        {6, "audio", true, false, false, true, false},
        {7, "framebuffer", true, false, true, false, true},
        {8, "postprocess", true, false, true, false, true},
        {9, "marker", true, false, false, false, true},
        {10, "value", true, true, true, true, true},
        {11, "none", true, false, false, false, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.kind);
        rebuild_fixture f;
        std::shared_ptr<const renderer::bump_height_cache> hold;
        fill_caches(f, hold);
        // Copies the pointers, so the comparison at the end asks for the very same snapshots and
        // not for equal new ones.
        const auto sky = f.host.sky_caches;
        f.host.fast_sync(static_cast<timeline_change_kind>(r.kind));

        EXPECT_EQ(f.ctx.last_sync_scope, r.scope);
        EXPECT_EQ(f.ctx.fast_sync_count, r.counted ? 1 : 0);
        EXPECT_EQ(f.ctx.fast_sync_material_resets, r.material ? 1 : 0);
        EXPECT_EQ(f.ctx.material_cache_resets, r.material ? 1 : 0);
        // Comparing empty() with the flag covers both outcomes: emptied when the row says true,
        // still filled when it says false.
        EXPECT_EQ(f.host.bump_cache.empty(), r.material);
        EXPECT_EQ(f.ctx.binding_stats.env_missing, r.material ? 0 : 1);

        EXPECT_EQ(f.ctx.fast_sync_layer_resets, r.layers ? 1 : 0);
        EXPECT_EQ(f.ctx.layer_cache_resets, r.layers ? 1 : 0);
        EXPECT_EQ(f.host.effect_cache.empty(), r.layers);
        EXPECT_EQ(f.host.effect_scratch.empty(), r.layers);
        EXPECT_EQ(f.host.layer_scratch.empty(), r.layers);
        EXPECT_EQ(f.host.transition_from.empty(), r.layers);
        EXPECT_EQ(f.host.transition_to.empty(), r.layers);
        EXPECT_EQ(f.host.transition_depth.values.empty(), r.layers);

        EXPECT_EQ(f.ctx.fast_sync_audio_resets, r.audio ? 1 : 0);
        EXPECT_EQ(f.ctx.clip_players.empty(), r.audio);
        EXPECT_EQ(f.ctx.now_playing_clip.empty(), r.audio);
        // The filled value was 1, so 0 means reset and 1 means untouched; the frame checks below
        // work the same way with 9 and 8.
        EXPECT_EQ(f.ctx.audio_stats.active_clips, r.audio ? 0 : 1);
        EXPECT_EQ(f.ctx.now_playing_path, "music.wav");  // the main audio's, never touched here

        EXPECT_EQ(f.ctx.fast_sync_frame_resets, r.frame ? 1 : 0);
        EXPECT_EQ(f.ctx.last_scene_stats.triangles_total, r.frame ? 0u : 9u);
        EXPECT_EQ(f.ctx.perf.max_workers, r.frame ? 1 : 8);

        EXPECT_EQ(f.host.sky_caches, sky);
        // Still 0 because a fast sync never counts as a rebuild, whatever it drops.
        EXPECT_EQ(f.ctx.rebuild_revision, 0);
    }
}

TEST(RuntimeFastSync, TheSkySnapshotSurvivesEveryResetOfARebuild) {
    rebuild_fixture f;
    std::shared_ptr<const renderer::bump_height_cache> hold;
    fill_caches(f, hold);
    const auto sky = f.host.sky_caches;
    // The most thorough form of rebuild, resetting audio and keeping no textures, so whatever
    // outlives it outlives the milder forms too.
    ASSERT_TRUE(f.rebuild(true, false));
    EXPECT_EQ(f.host.sky_caches, sky);
    EXPECT_TRUE(f.host.effect_cache.empty());
    EXPECT_TRUE(f.host.bump_cache.empty());
    EXPECT_TRUE(f.host.transition_from.empty());
    EXPECT_EQ(f.ctx.perf.max_workers, 1);
    EXPECT_EQ(f.ctx.audio_stats.active_clips, 0);
}

TEST(TextureRetention, KeepsListedNamesAndTheirRevisionsOnly) {
    assets::resource_manager resources;
    // Each name is stored twice to bring it to revision 2; a kept name can then be told from one
    // that was dropped and stored again, which starts at 1.
    for (const char* name : {"a", "b", "c"}) {
        resources.store_texture(name, core::allocate_pixels(1, 1));
        resources.store_texture(name, core::allocate_pixels(1, 1));
    }
    // A listed name the manager does not hold is allowed and has no effect on the others.
    retain_project_textures(resources, {"a", "c", "never built"});
    EXPECT_EQ(resources.find_texture_with_revision("a").revision, 2u);
    EXPECT_EQ(resources.find_texture_with_revision("c").revision, 2u);
    EXPECT_EQ(resources.find_texture("b"), nullptr);
    resources.store_texture("b", core::allocate_pixels(1, 1));
    EXPECT_EQ(resources.find_texture_with_revision("b").revision, 1u);
    // An empty list keeps nothing, as for a project without textures.
    retain_project_textures(resources, {});
    EXPECT_EQ(resources.find_texture("a"), nullptr);
}

}  // namespace
}  // namespace velmar::gamedev::engine::playback
