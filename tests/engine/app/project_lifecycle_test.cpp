/*
 * Exercises creating, saving, loading and resetting projects, and checks what is left in the
 * runtime, the edit history, the project path and the log. Some tests drive a whole editor
 * application: playing_editor first fills the runtime with project data and playback state, the
 * operation runs, and expect_empty_runtime then looks for leftovers. Two tests instead build a
 * bare controller over local variables and callbacks, which makes the order of its calls and its
 * handling of path and history visible. Log text is captured around an operation and compared in
 * part, since it is how a save reports its outcome.
 */
#include "engine/app/project_lifecycle_controller.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/editing/command_builders.h"
#include "engine/editing/edit_history.h"

#include "engine/app/editor_app_fixture.h"
#include "engine/playback/playback_transport.h"
#include "engine/project/app_paths.h"
#include "engine/project/project.h"
#include "engine/project/project_file.h"

namespace velmar::gamedev::engine {
namespace {

using testing::contains;
using testing::editor_app_fixture;

// The tiny project with a second scene and without its audio clip (which names no project
// audio entry, so the loader's validation would refuse it).
project cube_project() {
    project p = testing::tiny_project();
    p.name = "Cube";
    // Cleared before the copy below, so both scenes end up without clips.
    p.scenes[0].audio_clips.clear();
    p.scenes.push_back(p.scenes[0]);
    // The second scene is a full copy of the first, so it needs an id of its own: the save test
    // further down shows that two scenes sharing an id are refused.
    p.scenes[1].id = "outro";
    return p;
}

// Trailing newlines are dropped first, otherwise the search would stop at the final one and return
// an empty string. "a\nb\n" becomes "a\nb", the cut falls at 1, and "b" is returned. Text without
// an inner newline comes back whole, and an empty log gives an empty string.
std::string last_line(const std::string& log) {
    std::string text = log;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    const std::size_t cut = text.rfind('\n');
    return cut == std::string::npos ? text : text.substr(cut + 1);
}

// An editor with the cube project built into its runtime and playing at 4 s.
struct playing_editor : editor_app_fixture {
    // The checks in here confirm that the runtime really holds something. Without them a later
    // test for emptiness could pass on a runtime that was never filled.
    explicit playing_editor(const std::string& name) : editor_app_fixture(name) {
        app->project() = cube_project();
        app->sync_runtime(true);
        EXPECT_TRUE(runtime().ready);
        EXPECT_NE(runtime().resource_manager.find_texture("tex_a"), nullptr);
        EXPECT_FALSE(app->texture_ids().empty());
        // Playback is imitated by setting the fields directly, so no player object is needed. Each
        // value differs from what expect_empty_runtime looks for, so a field that the reset
        // forgets shows up as a failure.
        runtime().playback_state = playback_state::playing;
        runtime().position = 4.0f;
        runtime().last_frame_time = 4.0f;
        runtime().now_playing_path = "theme.wav";
        runtime().main_audio.samples = {1, 2, 3, 4};
        runtime().main_audio.duration = 0.5;
    }

    // The runtime holds nothing of the old project and stands stopped at 0.
    void expect_empty_runtime() {
        // Shared by the new-project and the reset tests, so both operations are held to the same
        // idea of an empty runtime. It uses EXPECT throughout, so one run reports every leftover
        // and not just the first.
        playback::runtime_context& ctx = runtime();
        EXPECT_FALSE(ctx.ready);
        EXPECT_EQ(ctx.playback_state, playback_state::stopped);
        EXPECT_EQ(ctx.position, 0.0f);
        EXPECT_EQ(ctx.last_frame_time, 0.0f);
        EXPECT_EQ(ctx.main_player, nullptr);
        EXPECT_TRUE(ctx.main_audio.samples.empty());
        EXPECT_TRUE(ctx.now_playing_path.empty());
        EXPECT_TRUE(ctx.scene.meshes.empty());
        EXPECT_TRUE(ctx.scene.instances.empty());
        // The constructor proved that this same lookup succeeded, so a null here means the texture
        // was removed and not that the id was wrong.
        EXPECT_EQ(ctx.resource_manager.find_texture("tex_a"), nullptr);
        EXPECT_EQ(ctx.primary_instance, playback::no_index);
        EXPECT_TRUE(app->texture_ids().empty());
        EXPECT_TRUE(app->texture_origins().empty());
        EXPECT_TRUE(app->mesh_origins().empty());
        // Exactly one is required: zero would mean the reset dropped the callback for good, two
        // that it was added beside one that survived.
        EXPECT_EQ(ctx.timeline_callbacks.size(), 1u) << "the main timeline callback is back, once";
    }
};

// The editor face keeps its session log in the user's home (here the fixture's scratch folder)
// and starts from the default project path.
TEST(EditorFace, ConstructionOpensTheSessionLogUnderHome) {
    editor_app_fixture f("construct");
    EXPECT_EQ(f.app->window_copy().title, "Tindrel");
    EXPECT_EQ(f.app->host().window.title, "Tindrel");
    EXPECT_EQ(f.app->project_path(), core::default_project_path());
    EXPECT_EQ(f.app->log_path(), f.home() / ".quendry" / "zudadedudo.log");
    // Checked on disk as well as by path, since a path alone would not show that the log had been
    // opened.
    EXPECT_TRUE(std::filesystem::is_regular_file(f.app->log_path()));
    ASSERT_NE(f.app->lifecycle(), nullptr);
}

TEST(ProjectLifecycle, NewProjectResetsTheRuntimeAndMakesTheDefaultProject) {
    playing_editor f("new");
    project& edited = f.app->project();
    // The rename goes through the edit history, not straight into the project, so that there is an
    // undo step and an unsaved change for new_project to discard.
    scene_record renamed = edited.scenes[0];
    renamed.name += " renamed";
    ASSERT_TRUE(f.app->history().execute(edited, make_update_scene_command(edited.scenes[0].id, renamed)).ok);
    ASSERT_TRUE(f.app->history().has_unsaved_changes());
    // The three request flags are lowered first, so finding them raised afterwards can only be the
    // work of new_project.
    f.app->timeline_rebuild_pending = false;
    f.app->editor_refresh_pending = false;
    f.app->stats_refresh_pending = false;
    const std::string log = editor_app_fixture::logged([&] { f.app->new_project(); });

    const project& p = f.app->project();
    EXPECT_EQ(p.version, 3);
    EXPECT_EQ(p.generator, "zuda_dedudo");
    EXPECT_EQ(p.created_with, "ZudaDedudo");
    EXPECT_EQ(p.name, "Untitled Demo");
    EXPECT_EQ(p.settings.default_render_width, 1280);
    EXPECT_EQ(p.settings.default_render_height, 720);
    EXPECT_EQ(p.settings.default_output_aspect_ratio, 16.0f / 9.0f);
    EXPECT_EQ(p.settings.default_shading_model, 3);
    EXPECT_TRUE(p.settings.app_icon_path.empty());
    EXPECT_TRUE(p.resources.textures.empty());
    EXPECT_TRUE(p.resources.object_assets.empty());
    // ASSERT rather than EXPECT, because the lines below index the first scene and would read past
    // the end of an empty list.
    ASSERT_EQ(p.scenes.size(), 1u);
    EXPECT_EQ(p.scenes[0].id, "scene_1");
    EXPECT_EQ(p.scenes[0].name, "Scene 1");
    EXPECT_EQ(p.scenes[0].start_time, 0.0);
    EXPECT_EQ(p.scenes[0].end_time, 10.0);
    EXPECT_EQ(p.scenes[0].settings.shading_model, 3);

    f.expect_empty_runtime();
    // The graphics back end took the new project's settings.
    EXPECT_EQ(f.app->render_width(), 1280);
    // The render size follows the new project's defaults of 1280 by 720, which shows that the
    // settings reached the application and were not just stored in the project.
    EXPECT_EQ(f.app->render_height(), 720);
    EXPECT_EQ(f.app->window_copy().title, "Untitled Demo - Tindrel [software]");
    EXPECT_TRUE(f.app->timeline_rebuild_pending && f.app->editor_refresh_pending && f.app->stats_refresh_pending);
    // The rename above left a successful last result. Finding it not ok shows that the result was
    // cleared too, along with the undo steps and the unsaved mark.
    EXPECT_FALSE(f.app->history().last_result.ok) << "the edit history starts again";
    EXPECT_FALSE(f.app->history().can_undo());
    EXPECT_FALSE(f.app->history().has_unsaved_changes());
    EXPECT_EQ(f.app->current_scene(), 0u);
    // Only the last line is compared, so the message has to come after whatever the reset itself
    // logs.
    EXPECT_TRUE(contains(last_line(log), "[INFO] New project created")) << log;
}

TEST(ProjectLifecycle, ResetRuntimeWithoutAPlayerStopsAtZeroAndEmptiesTheRuntime) {
    playing_editor f("reset");
    // The precondition of the test: the fixture sets the playing state but creates no player, so
    // stopping playback has to cope with a null one.
    ASSERT_EQ(f.runtime().main_player, nullptr);
    ASSERT_NE(f.app->lifecycle(), nullptr);
    EXPECT_NO_THROW(f.app->lifecycle()->reset_runtime());
    f.expect_empty_runtime();
    // Two is the scene count of cube_project. This is where a reset differs from new_project,
    // which replaces the project as well.
    EXPECT_EQ(f.app->project().scenes.size(), 2u) << "the project itself stays";
}

TEST(ProjectLifecycle, SaveReportsWhereItWroteOrWhyItCouldNot) {
    editor_app_fixture f("save");
    f.app->new_project();
    // The test creates neither of these two nested folders, so a successful save shows that
    // missing parents are made on the way.
    const std::filesystem::path folder = f.home() / "not" / "yet";
    const std::filesystem::path target = folder / "demo.qdy.txt";
    std::string log = editor_app_fixture::logged([&] { EXPECT_TRUE(f.app->lifecycle()->save_project(target)); });
    EXPECT_TRUE(contains(log, "[INFO] Project saved to " + target.string())) << log;
    // Reading the file back into a fresh project proves that the written text can be loaded, which
    // the log message alone would not.
    project back;
    std::string error;
    ASSERT_TRUE(read_project_file(target, &back, &error)) << error;
    EXPECT_EQ(back.name, "Untitled Demo");
    ASSERT_EQ(back.scenes.size(), 1u);
    EXPECT_EQ(back.scenes[0].id, "scene_1");

    struct row {
        const char* what;
        std::filesystem::path path;
        std::string reason;
    };
    // A regular file used as if it were a folder: no directory can be created at its path, so the
    // save fails before it gets to open anything.
    const std::filesystem::path blocker = f.home() / "plain_file";
    { std::ofstream(blocker) << "x"; }
    // Each row fails at a different point. The second relies on Linux, where /proc/self exists but
    // accepts no new files. The third names the folder that the first save created, and only the
    // start of its message is compared.
    const std::vector<row> rows = {
        {"a folder that cannot be made", blocker / "demo.qdy.txt", "Failed to create directory"},
        {"a file that cannot be opened", "/proc/self/demo.qdy.txt",
         "Failed to open '/proc/self/demo.qdy.txt' for writing"},
        {"a folder where the file goes", folder, "Failed "},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        log = editor_app_fixture::logged([&] { EXPECT_FALSE(f.app->lifecycle()->save_project(r.path)); });
        EXPECT_TRUE(contains(log, "[ERROR] Project save failed: " + r.reason)) << log;
        // A failed save must not also report success, so the absence of the other message is
        // checked too.
        EXPECT_FALSE(contains(log, "Project saved")) << log;
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder)) << "a failed save destroys nothing";
    // The earlier file lies inside the folder that was just used as a target, so reading it again
    // shows that its contents survived as well.
    ASSERT_TRUE(read_project_file(target, &back, &error)) << error;
}

// The loader empties the runtime through the application's lifecycle before it installs a project:
// nothing of the previous project (its texture names, its clock) survives a load.
TEST(ProjectLifecycle, LoadingAProjectResetsTheRuntimeFirst) {
    playing_editor f("load");
    project next = cube_project();
    next.name = "Next";
    // The texture gets a different id, so a name left over from the playing project can be told
    // apart from one that the load added.
    next.resources.textures[0].id = "tex_b";
    const std::filesystem::path file = f.home() / "next.qdy.txt";
    std::string error;
    ASSERT_TRUE(save_project_file(next, file, &error)) << error;

    const std::string log = f.load(file);
    // ASSERT, because the checks below look at the result of a finished load and mean nothing
    // while it is still running.
    ASSERT_FALSE(f.runtime().loader->busy());
    ASSERT_TRUE(contains(log, "Project loaded from")) << log;
    EXPECT_EQ(f.app->project().name, "Next");
    // The fixture had set the clock to 4 s, so zero here comes from the reset.
    EXPECT_EQ(f.runtime().position, 0.0f);
    EXPECT_EQ(f.runtime().resource_manager.find_texture("tex_a"), nullptr);
    bool named_b = false;
    // The map is keyed by pixel data, so an id cannot be looked up directly and every entry is
    // visited. The flag matters because an empty map would satisfy the check inside the loop
    // without proving that tex_b was registered.
    for (const auto& [pixels, id] : f.app->texture_ids()) {
        EXPECT_NE(id, "tex_a") << "the old texture's name went with the reset";
        named_b = named_b || id == "tex_b";
    }
    EXPECT_TRUE(named_b);
}

// The order the application relies on: the runtime is emptied before the project is replaced,
// and the back end sees the new project before the refresh requests.
TEST(ProjectLifecycle, NewProjectCallsBackInOrderAndTakesTheIconPath) {
    playback::runtime_context runtime;
    project document;
    document.name = "Old";
    std::filesystem::path path = "old.qdy.txt";
    std::vector<std::string> labels = {"x"};
    std::vector<std::string> lights = {"y"};
    std::unordered_map<const core::pixel_data*, std::string> ids;
    std::unordered_map<const core::pixel_data*, TextureOrigin> origins;
    std::unordered_map<std::uint64_t, MeshOrigin> meshes;
    // One entry under an arbitrary key, so that the map can be seen to be emptied. The labels and
    // light names are filled for the same reason.
    meshes[3] = MeshOrigin{};

    std::vector<std::string> calls;
    project_lifecycle_callbacks cb;
    cb.set_playback_state = [&](playback_state s, bool rewind) {
        calls.push_back(fmt::format("state {} {}", static_cast<int>(s), rewind));
    };
    cb.install_timeline_callback = [&] { calls.push_back("timeline callback"); };
    cb.request_timeline_rebuild = [&] { calls.push_back("timeline"); };
    cb.request_editor_refresh = [&] { calls.push_back("editors"); };
    cb.request_stats_refresh = [&] { calls.push_back("stats"); };
    // The name is read at the moment of the call, so the entry tells which project was in place:
    // "graphics Old" would mean the back end ran before the replacement.
    cb.apply_graphics_backend = [&] { calls.push_back("graphics " + document.name); };
    // Returns a value and records nothing, so it does not appear in the expected order below. Its
    // effect is checked through the icon path in the settings.
    cb.icon_path = [] { return std::string("icons/app.png"); };
    cb.reset_editor_state = [&] { calls.push_back("editor state"); };

    project_lifecycle_dependencies deps;
    // The controller works through pointers to these locals, so they have to outlive it. No edit
    // history is handed over here, and new_project has to manage without one.
    deps.runtime = &runtime;
    deps.project = &document;
    deps.project_path = &path;
    deps.instance_labels = &labels;
    deps.light_names = &lights;
    deps.texture_ids = &ids;
    deps.texture_origins = &origins;
    deps.mesh_origins = &meshes;
    project_lifecycle_controller controller(deps, cb);
    editor_app_fixture::logged([&] { controller.new_project(); });
    EXPECT_EQ(calls, (std::vector<std::string>{"state 0 true", "timeline callback", "editor state",
                                               "graphics Untitled Demo", "timeline", "editors", "stats"}));
    EXPECT_EQ(document.settings.app_icon_path, "icons/app.png");
    EXPECT_TRUE(labels.empty() && lights.empty() && meshes.empty());
    EXPECT_EQ(path, "old.qdy.txt") << "a new project keeps the path it will be saved to";

    // Saving needs the modeler scene written into the project first; without that step it is
    // a programming error, not a silent save of stale data.
    EXPECT_THROW(controller.save_project(std::filesystem::temp_directory_path() / "never.qdy.txt"),
                 std::bad_function_call);
}

// The save-time sync comes first and is saved with the project; validation against the target path comes
// before any write; path and saved state move only with a written file.
TEST(ProjectLifecycle, SaveSyncsAsOneStepValidatesFirstAndMovesPathAndSavedStateOnlyOnSuccess) {
    playback::runtime_context runtime;
    project document;
    document.version = 3;
    document.name = "Doc";
    scene_record scene;
    scene.id = "scene_1";
    scene.name = "One";
    scene.end_time = 10.0;
    document.scenes.push_back(scene);
    std::filesystem::path path = "old.qdy.txt";
    edit_history history;
    // Captured by reference in the sync callback, so assigning a new name later changes what the
    // next save will sync.
    std::string synced_name = "Synced";
    std::vector<std::size_t> refusals;
    project_lifecycle_callbacks cb;
    // As the application's: a history step when it changes anything.
    cb.sync_modeler_scene = [&] {
        history.execute_edit(document, timeline_change_kind::scene_structure, {}, [&](project& p) {
            // Compared before the assignment, because afterwards the two would be equal every
            // time. The first save turns "One" into "Synced" and reports a change; a later save
            // finds "Synced" already there and reports none, so it adds no step.
            const bool change = p.scenes[0].name != synced_name;
            p.scenes[0].name = synced_name;
            return timeline_command_result{true, change, timeline_change_kind::none, {}};
        });
    };
    cb.save_refused = [&](const std::vector<project_validation::issue>& issues) { refusals.push_back(issues.size()); };
    project_lifecycle_dependencies deps;
    deps.runtime = &runtime;
    deps.project = &document;
    deps.project_path = &path;
    deps.history = &history;
    project_lifecycle_controller controller(deps, cb);

    // The process id keeps runs that happen side by side apart, and the removal clears whatever an
    // earlier run with the same id left behind.
    const std::filesystem::path home = std::filesystem::temp_directory_path() /
                                       fmt::format("tindrel-lifecycle-save-{}", ::getpid());
    std::filesystem::remove_all(home);
    const std::filesystem::path file = home / "doc.qdy.txt";
    editor_app_fixture::logged([&] { EXPECT_TRUE(controller.save_project(file)); });
    EXPECT_EQ(path, file);
    // One step, made by the sync during the save. That nothing is unsaved afterwards means the
    // saved point was taken after this step and not before it.
    ASSERT_EQ(history.undo.size(), 1u);
    EXPECT_FALSE(history.has_unsaved_changes()) << "the written project is the synced one";
    // Undoing the sync moves the document away from what is on disk, so it counts as unsaved; the
    // redo returns to the saved point.
    ASSERT_TRUE(history.undo_last(document));
    EXPECT_EQ(document.scenes[0].name, "One");
    EXPECT_TRUE(history.has_unsaved_changes());
    ASSERT_TRUE(history.redo_last(document));
    editor_app_fixture::logged([&] { EXPECT_TRUE(controller.save_project(file)); });
    // Still one step: the redo had restored the name "Synced", so this second sync changed
    // nothing.
    EXPECT_EQ(history.undo.size(), 1u);

    // Two scenes with one id would not load again: nothing is written, and the path and state stay.
    std::ifstream in(file, std::ios::binary);
    // The bytes of the last good save, kept to compare with the file after the refused saves.
    const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A new name makes the next sync a real edit. The history therefore has to show an unsaved
    // change after the refusal, although the file stays as it was.
    synced_name = "Broken";
    document.scenes.push_back(document.scenes[0]);
    // The copy is moved to 10 to 20 s, right after the first scene's 0 to 10 s, so the two do not
    // overlap and the repeated id remains as the reason for refusal.
    document.scenes[1].start_time = 10.0;
    document.scenes[1].end_time = 20.0;
    const std::filesystem::path other = home / "other.qdy.txt";
    std::string log;
    log = editor_app_fixture::logged([&] { EXPECT_FALSE(controller.save_project(other)); });
    EXPECT_TRUE(contains(log, "[ERROR] Project save refused")) << log;
    EXPECT_FALSE(std::filesystem::exists(other));
    EXPECT_EQ(path, file);
    // One callback for one refused save, and it has to carry at least one issue.
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_GT(refusals[0], 0u);
    EXPECT_TRUE(history.has_unsaved_changes());
    // The same refusal, now aimed at the existing good file. Its bytes are compared below, so
    // opening the file for writing before validating would be caught here.
    log = editor_app_fixture::logged([&] { EXPECT_FALSE(controller.save_project(file)); });
    std::ifstream again(file, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), good);
    std::filesystem::remove_all(home);
}

}  // namespace
}  // namespace velmar::gamedev::engine
