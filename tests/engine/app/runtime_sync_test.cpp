/*
 * Checks how the editor application brings its runtime in step with the project, and how it
 * applies the project's graphics settings. The sync tests run an edit through the history, request
 * a sync and let process_deferred_updates choose between a fast sync and a full rebuild; the
 * result is read from the runtime context's counters and from the captured log. Others call
 * sync_runtime directly, to see what a rebuild keeps and how it reports failures. The graphics
 * tests change the project settings and call apply_graphics_backend, which has to clamp them,
 * choose a driver and pass the values on to the runtime.
 */
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app/editor_app_fixture.h"
#include "engine/editing/command_builders.h"
#include "engine/effects/procedural_effect_accelerator.h"
#include "engine/playback/runtime_host.h"
#include "engine/project/project_file.h"
#include "renderer/render_driver.h"

namespace velmar::gamedev::engine {
namespace {

using testing::contains;
using testing::editor_app_fixture;
using testing::tiny_project;

// An asset that holds nothing but a link to another asset's id. Two of them naming each other make
// the cycle used below.
object_asset linked(const std::string& id, const std::string& source) {
    object_asset a;
    a.id = id;
    a.source_kind = object_source_kind::linked_object;
    a.source_object_id = source;
    return a;
}

// An edit as the application's history reports it: a scene update that reports `kind`, a
// selection that reports it without a change, or a refused trim.
struct edit {
    timeline_change_kind kind = timeline_change_kind::none;
    bool ok = true;
    bool changed = true;

    // Three of the flag combinations are used: (kind) for a real change, (kind, true, false) for a
    // selection, and (kind, false, true) for a refusal. In the last one `changed` has no effect,
    // since a refused edit is expected to report no change.
    explicit edit(timeline_change_kind k, bool o = true, bool c = true) : kind(k), ok(o), changed(c) {}

    void run(ZudaDedudoApp& app) const {
        project& p = app.project();
        scene_record renamed = p.scenes[0];
        // The name grows by one character on each run, so an edit repeated on the same project
        // still differs from what is there and counts as a change.
        renamed.name += "+";
        timeline_command c = make_update_scene_command(p.scenes[0].id, std::move(renamed));
        // A trim from 4.0 to 2.0 ends before it starts, which is what makes the history refuse it.
        if (!ok) c = make_trim_scene_command(p.scenes[0].id, 4.0, 2.0);
        // Only the command's kind is replaced; the rest of the scene update stays in it. The
        // history then accepts the command but reports no change.
        if (ok && !changed) c.kind = timeline_command_kind::select_item;
        // The override makes the result carry the wanted kind whichever command ran, so one scene
        // update can stand in for edits of many kinds.
        c.has_change_kind_override = true;
        c.change_kind_override = kind;
        const timeline_command_result r = app.history().execute(p, c);
        // A failed ASSERT leaves only this function. The calling test goes on, so its later
        // expectations may fail as a consequence.
        ASSERT_EQ(r.ok, ok) << r.message;
        ASSERT_EQ(r.changed, ok && changed);
    }
};

// A fixture holding the tiny project, rebuilt once so the runtime is ready.
struct synced_editor : editor_app_fixture {
    explicit synced_editor(const std::string& name) : editor_app_fixture(name) {
        app->project() = tiny_project();
        // Without this first rebuild the runtime would not be ready, and a local edit would take
        // the rebuild path. Tests must read their counters after it, because it moves them too.
        app->sync_runtime(true);
        // EXPECT rather than ASSERT: a fatal assertion returns a void expression, which a
        // constructor does not allow.
        EXPECT_TRUE(runtime().ready);
    }
};

TEST(RuntimeSync, LocalEditsWithAReadyRuntimeTakeTheFastPath) {
    synced_editor f("fast");
    playback::runtime_context& ctx = f.runtime();
    // The kinds are taken by number, so the set tested here depends on the order of
    // timeline_change_kind. Inserting or moving an enumerator changes which kinds must take the
    // fast path.
    for (int k = 4; k <= 9; ++k) {
        const auto kind = static_cast<timeline_change_kind>(k);
        const std::string name(timeline_change_kind_name(kind));
        SCOPED_TRACE(name);
        // All kinds share one fixture, so the counters carry over from pass to pass and are
        // compared with their values at the start of each pass.
        const std::int32_t revision = ctx.rebuild_revision;
        const std::int32_t fast_syncs = ctx.fast_sync_count;
        // Cleared only by an evaluation that updates the timeline audio (stopped: it stops).
        ctx.now_playing_path = "theme.wav";
        edit(kind).run(*f.app);
        // The request only leaves flags behind. The sync itself happens in
        // process_deferred_updates, which is why only that call is wrapped in the log capture.
        f.app->request_runtime_sync(false);
        const std::string log = editor_app_fixture::logged([&] { f.app->process_deferred_updates(); });
        EXPECT_EQ(ctx.rebuild_revision, revision) << "no rebuild";
        EXPECT_EQ(ctx.fast_sync_count, fast_syncs + 1);
        EXPECT_EQ(ctx.last_sync_scope, name);
        EXPECT_TRUE(ctx.ready);
        EXPECT_TRUE(contains(log, "[INFO] [runtime] fast sync scope=" + name)) << log;
        EXPECT_FALSE(contains(log, "rebuild success")) << log;
        EXPECT_EQ(ctx.now_playing_path.empty(), kind == timeline_change_kind::audio)
            << "only an audio edit brings the timeline audio in step";
        // One pass has to clear all the flags; one left standing would cause more work in the next
        // frame.
        EXPECT_FALSE(f.app->runtime_sync_pending || f.app->full_rebuild_wanted || f.app->timeline_rebuild_pending ||
                     f.app->editor_refresh_pending || f.app->stats_refresh_pending);
    }
}

// Which edits fall through to a full rebuild, and whether the fast sync ran first.
TEST(RuntimeSync, OtherEditsRebuildAfterTheirFastSync) {
    struct row {
        const char* what;
        edit result;
        bool make_unready;
        int fast_syncs;  // counted by the host for kinds other than none and selection
        // The scope is recorded even where the count does not move: the selection row and the
        // unchanged transform both expect 0 fast syncs but their own name here. Only the refused
        // edit leaves it empty.
        const char* scope;
    };
    const std::vector<row> rows = {
        {"scene structure", edit(timeline_change_kind::scene_structure), false, 1, "scene_structure"},
        {"track structure", edit(timeline_change_kind::track_structure), false, 1, "track_structure"},
        {"value", edit(timeline_change_kind::value), false, 1, "value"},
        {"selection", edit(timeline_change_kind::selection), false, 0, "selection"},
        {"transform, runtime not ready", edit(timeline_change_kind::transform), true, 1, "transform"},
        {"transform, nothing changed", edit(timeline_change_kind::transform, true, false), false, 0, "transform"},
        {"failed edit", edit(timeline_change_kind::transform, false, true), false, 0, ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Each row gets its own fixture, so the scope left by one row cannot satisfy the next.
        synced_editor f("rebuild");
        playback::runtime_context& ctx = f.runtime();
        // Cleared after the fixture's rebuild and before the edit, so a transform, which would
        // otherwise be done with its fast sync, has to be followed by a rebuild. That rebuild must
        // set the flag again.
        if (r.make_unready) ctx.ready = false;
        const std::int32_t revision = ctx.rebuild_revision;
        const std::int32_t fast_syncs = ctx.fast_sync_count;
        r.result.run(*f.app);
        f.app->request_runtime_sync(false);
        const std::string log = editor_app_fixture::logged([&] { f.app->process_deferred_updates(); });
        EXPECT_EQ(ctx.fast_sync_count, fast_syncs + r.fast_syncs);
        EXPECT_EQ(ctx.rebuild_revision, revision + 1);
        EXPECT_EQ(ctx.last_sync_scope, r.scope);
        EXPECT_TRUE(ctx.ready);
        EXPECT_TRUE(contains(log, "[runtime] rebuild begin")) << log;
        EXPECT_TRUE(contains(log, "[INFO] [runtime] rebuild success")) << log;
        // The "fast sync scope=" line belongs to syncs that were enough on their own. The rows
        // that count a fast sync and then rebuild must not log it.
        EXPECT_FALSE(contains(log, "fast sync scope=")) << log;
    }
}

TEST(RuntimeSync, AFullRequestAndALocalOneInTheSameFrameRebuildOnce) {
    synced_editor f("one-rebuild");
    playback::runtime_context& ctx = f.runtime();
    const std::int32_t revision = ctx.rebuild_revision;
    edit(timeline_change_kind::transform).run(*f.app);
    f.app->request_runtime_sync(true);
    // The order matters: the local request comes second, so a request that simply stored its
    // argument would lose the full one.
    f.app->request_runtime_sync(false);
    EXPECT_TRUE(f.app->full_rebuild_wanted) << "a later local request does not cancel the full one";
    const std::string log = editor_app_fixture::logged([&] {
        f.app->process_deferred_updates();
        f.app->process_deferred_updates();  // nothing is left for the next frame
    });
    EXPECT_EQ(ctx.rebuild_revision, revision + 1);
    // An absolute 0, not a difference: neither the fixture's first rebuild nor the edit itself
    // counts as a fast sync, and a wanted full rebuild skips it.
    EXPECT_EQ(ctx.fast_sync_count, 0);
    EXPECT_FALSE(contains(log, "fast sync")) << log;
    EXPECT_FALSE(f.app->full_rebuild_wanted);
}

// The rebuild keeps the main audio whenever anything sounds, may sound or was edited, and puts an
// active playback back where it was.
TEST(RuntimeSync, RebuildKeepsAudioAndPositionOfAnActivePlayback) {
    struct row {
        const char* what;
        playback_state state;
        float position;
        const char* audio_path;
        std::optional<edit> last;  // none: nothing edited since the project came
        // Whether the main audio samples survive, and whether the time bookkeeping is put back,
        // are separate outcomes. Stopped at 0 with an audio path keeps the samples but has no
        // position to restore.
        bool preserved;
        bool restored;
    };
    const std::vector<row> rows = {
        {"stopped at 0, nothing sounding", playback_state::stopped, 0.0f, "", std::nullopt, false, false},
        {"paused at 3.5", playback_state::paused, 3.5f, "", std::nullopt, true, true},
        {"stopped at 2", playback_state::stopped, 2.0f, "", std::nullopt, true, true},
        {"stopped at 0 with a main audio path", playback_state::stopped, 0.0f, "theme.wav", std::nullopt,
         true, false},
        {"stopped at 0 after a track edit", playback_state::stopped, 0.0f, "",
         edit(timeline_change_kind::track_structure), true, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        synced_editor f("audio");
        playback::runtime_context& ctx = f.runtime();
        // Samples are planted so that a reset can be seen: they are empty afterwards exactly when
        // the rebuild dropped the audio.
        ctx.main_audio.samples = {1, -1, 1, -1};
        ctx.main_audio.duration = 1.0;
        ctx.playback_state = r.state;
        ctx.position = r.position;
        ctx.wall_seconds = 7.0f;
        ctx.now_playing_path = r.audio_path;
        // The edit runs after the fixture's rebuild, so it is the last one the history knows when
        // the rebuild under test looks at it.
        if (r.last) r.last->run(*f.app);
        // Called directly with false, this still rebuilds. The rows differ only in state, so the
        // state decides whether the audio is kept.
        const std::string log = editor_app_fixture::logged([&] { f.app->sync_runtime(false); });
        EXPECT_EQ(contains(log, "[runtime] rebuild success (audio preserved)"), r.preserved) << log;
        EXPECT_EQ(ctx.last_rebuild_reset_audio, !r.preserved);
        EXPECT_EQ(ctx.main_audio.samples.empty(), !r.preserved);
        EXPECT_EQ(ctx.playback_state, r.state);
        EXPECT_EQ(ctx.position, r.position);
        if (r.restored) {
            EXPECT_EQ(ctx.last_frame_time, r.position) << "evaluation time";
            // The previous wall time becomes the current 7.0, so no time seems to have passed
            // between them. Left at 0, the difference would be 7 seconds.
            EXPECT_EQ(ctx.previous_wall_seconds, 7.0f);
        } else {
            EXPECT_EQ(ctx.last_frame_time, 0.0f);
            EXPECT_EQ(ctx.previous_wall_seconds, 0.0f);
        }
    }
}

// A throwing rebuild (a texture no template makes, a failing callback after it) is reported as a
// failed rebuild and never escapes into the frame loop. Meshes that cannot be built (a linked-asset
// cycle) fail no rebuild: they are drawn empty and listed, the rest is built.
TEST(RuntimeSync, RebuildFailuresAreLoggedNotThrown) {
    {
        // The plain fixture, not synced_editor: an earlier successful rebuild would already have
        // set ready, which must be false at the end of this block.
        editor_app_fixture f("unknown-template");
        project p = tiny_project();
        p.resources.textures.front().params = {{"template_id", std::string("tex.missing")}};
        f.app->project() = p;
        // Declared outside the macro, because EXPECT_NO_THROW runs its statement in a scope of its
        // own and the log is read afterwards.
        std::string log;
        EXPECT_NO_THROW(log = editor_app_fixture::logged([&] { f.app->sync_runtime(true); }));
        EXPECT_TRUE(contains(log, "[ERROR] [runtime] rebuild failed: Unknown texture template 'tex.missing'")) << log;
        EXPECT_FALSE(contains(log, "rebuild success")) << log;
        EXPECT_FALSE(f.runtime().ready);
    }
    {
        editor_app_fixture f("cycle");
        project p = tiny_project();
        // a links to b and b links back to a, so neither can be built. Both are listed, which
        // gives the 2 failures expected below.
        p.resources.object_assets = {linked("a", "b"), linked("b", "a")};
        f.app->project() = p;
        std::string log;
        EXPECT_NO_THROW(log = editor_app_fixture::logged([&] { f.app->sync_runtime(true); }));
        EXPECT_TRUE(contains(log, "[ERROR] Mesh 'a': Linked object asset cycle reaches 'a' (shown empty)")) << log;
        EXPECT_TRUE(contains(log, "rebuild success")) << log;
        EXPECT_TRUE(f.runtime().ready);
        EXPECT_EQ(f.runtime().mesh_build_failures.size(), 2u);
    }
    {
        editor_app_fixture f("callback");
        f.app->project() = tiny_project();
        f.runtime().host->callbacks.refresh_editors = [] { throw std::runtime_error("editor refresh broke"); };
        std::string log;
        EXPECT_NO_THROW(log = editor_app_fixture::logged([&] { f.app->sync_runtime(true); }));
        EXPECT_TRUE(contains(log, "[ERROR] [runtime] rebuild failed: editor refresh broke")) << log;
    }
}

TEST(GraphicsBackend, PostLevelsAreClampedAndSizesFollowTheProject) {
    editor_app_fixture f("post");
    // A reference into the project, so the assignments below, also those between later calls,
    // change the settings the application reads.
    project_settings& s = f.app->project().settings;
    // The project needs a current scene here, since applying the settings also writes the shading
    // model into it.
    f.app->project().scenes = tiny_project().scenes;
    s.bloom_intensity = 7.0f;
    s.bloom_threshold = 300;
    s.post_twirl_level = -3.0f;
    s.post_wave_level = 2.0f;
    // NaN compares false with both bounds, so a plain clamp would pass it through; it has to be
    // caught separately and becomes 0.
    s.post_zoom_blur_level = std::numeric_limits<float>::quiet_NaN();
    s.post_blur_level = -1.0f;
    s.post_fade_level = 0.25f;
    s.post_fade_color = 0xFF336699u;
    s.default_shading_model = 4;
    s.default_render_width = 640;
    s.default_render_height = 360;
    f.app->apply_graphics_backend();
    // Worked: 7 is held to 5, the threshold 300 to 255, the twirl -3 to -1 and the wave 2 to 1.
    // The blur stops at 0 instead of -1, and the fade of 0.25 is in range and passes unchanged.
    EXPECT_EQ(f.app->bloom_intensity(), 5.0f);
    EXPECT_EQ(f.app->bloom_threshold(), 255);
    const postprocess_values& post = f.runtime().post_levels;
    EXPECT_EQ(post.bloom_intensity, 5.0f);
    EXPECT_EQ(post.twirl_level, -1.0f);
    EXPECT_EQ(post.wave_level, 1.0f);
    EXPECT_EQ(post.zoom_blur_level, 0.0f) << "NaN from a file";
    EXPECT_EQ(post.blur_level, 0.0f);
    EXPECT_EQ(post.fade_level, 0.25f);
    EXPECT_EQ(post.fade_color, 0xFF336699u);
    EXPECT_EQ(f.runtime().scene.default_shading_model, 4);
    EXPECT_EQ(f.app->project().scenes[0].settings.shading_model, 4);
    EXPECT_EQ(f.app->shading_model_menu_index(), 3);
    EXPECT_EQ(f.app->render_width(), 640);
    EXPECT_EQ(f.app->render_height(), 360);
    EXPECT_EQ(f.app->framebuffer().width, 640);

    s.bloom_threshold = -4;
    f.app->apply_graphics_backend();
    EXPECT_EQ(f.app->bloom_threshold(), 0);

    struct size_row {
        int width, height, index;
    };
    // A size outside the list gives entry 1, as 1000x500 does. Width and height are not
    // interchangeable: 1080x1920 also gives 1, not the 0 of 1920x1080.
    for (const size_row r : {size_row{1920, 1080, 0}, size_row{1280, 720, 1}, size_row{1000, 500, 1},
                             size_row{854, 480, 2}, size_row{640, 360, 3}, size_row{480, 270, 4},
                             size_row{320, 180, 5}, size_row{1080, 1920, 1}}) {
        s.default_render_width = r.width;
        s.default_render_height = r.height;
        // The menu index is read from the settings, so no apply_graphics_backend call is needed
        // between the rows.
        EXPECT_EQ(f.app->resolution_menu_index(), r.index) << r.width << "x" << r.height;
    }
    // Models 1 to 4 map to index model - 1. Values outside that range, here 0 and 9, give index 2,
    // the entry of model 3.
    for (const auto& [model, index] : std::vector<std::pair<int, int>>{{1, 0}, {2, 1}, {3, 2}, {4, 3}, {0, 2}, {9, 2}}) {
        s.default_shading_model = model;
        EXPECT_EQ(f.app->shading_model_menu_index(), index) << model;
    }

    // A side beyond what a pixel buffer may have is clamped, not allocated.
    s.default_render_width = 100000;
    // A side of 0 is raised to 1, so the framebuffer has at least one pixel in each direction.
    s.default_render_height = 0;
    f.app->apply_graphics_backend();
    EXPECT_EQ(f.app->render_width(), 16384);
    EXPECT_EQ(f.app->render_height(), 1);
}

// A loaded scene keeps its own shading model; the current scene takes the project default only
// when the settings change it, and a project without that scene is left alone.
TEST(GraphicsBackend, TheCurrentSceneFollowsTheDefaultShadingOnlyWhenTheSettingsChangeIt) {
    editor_app_fixture f("shading");
    project p = tiny_project();
    // The default (3) and the scene's own model (4) differ on purpose; with equal values an
    // overwrite by the load would go unnoticed.
    p.settings.default_shading_model = 3;
    p.scenes[0].settings.shading_model = 4;
    p.scenes[0].audio_clips.clear();  // its file is not in the project's audio list: the load would refuse it
    const std::filesystem::path file = f.home() / "shaded.qdy.txt";
    std::string error;
    ASSERT_TRUE(save_project_file(p, file, &error)) << error;
    const std::string log = f.load(file);
    // The load must have finished before the project is read, so a loader still at work ends the
    // test here.
    ASSERT_FALSE(f.runtime().loader->busy());
    ASSERT_TRUE(contains(log, "Project loaded from")) << log;
    project& loaded = f.app->project();
    EXPECT_EQ(loaded.scenes[0].settings.shading_model, 4) << "the load wrote the default over the scene";
    EXPECT_EQ(f.runtime().scene.default_shading_model, 3);

    f.app->apply_graphics_backend();  // nothing changed: the scene keeps its model
    EXPECT_EQ(loaded.scenes[0].settings.shading_model, 4);

    loaded.settings.default_shading_model = 2;  // the settings change the default
    f.app->apply_graphics_backend();
    EXPECT_EQ(loaded.scenes[0].settings.shading_model, 2);
    EXPECT_EQ(f.runtime().scene.default_shading_model, 2);

    // With no scenes there is no element 0 to write to, yet the new default still has to reach the
    // runtime's scene.
    loaded.scenes.clear();  // no current scene: nothing to write
    loaded.settings.default_shading_model = 1;
    f.app->apply_graphics_backend();
    EXPECT_EQ(f.runtime().scene.default_shading_model, 1);
}

// Without a usable GPU device every request for it ends on the CPU.
TEST(GraphicsBackend, DriverSelectionFallsBackToSoftware) {
    struct row {
        const char* what;
        // As the rows use them, backend 0 is auto, 1 software and 2 the GPU. The windows value
        // matters in the auto row that sets it to 2, and a fallback of 1 makes the GPU required,
        // so no software driver takes its place.
        int backend, windows, fallback;
        bool has_driver;
        std::vector<std::string> lines;
    };
    const std::vector<row> rows = {
        {"software", 1, 0, 0, true, {"[INFO] [runtime] graphics backend render driver 'software' selected"}},
        {"auto", 0, 0, 0, true, {"[INFO] [runtime] graphics backend render driver 'software' selected"}},
        {"gpu with fallback",
         2,
         0,
         0,
         true,
         {"[WARNING] [runtime] graphics backend render driver 'dx11' unavailable; using software fallback"}},
        {"auto asking the gpu on this platform",
         0,
         2,
         0,
         true,
         {"[WARNING] [runtime] graphics backend render driver 'dx11' unavailable; using software fallback"}},
        {"gpu required",
         2,
         0,
         1,
         false,
         {"[INFO] [runtime] graphics backend required render driver 'dx11' is unavailable",
          "[WARNING] [runtime] GPU procedural accelerator (OpenGL/EGL) unavailable; using CPU effects"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        editor_app_fixture f("driver");
        // Kept to compare addresses later: where the software driver stays in use, applying the
        // settings must leave the same object installed.
        const renderer::render_driver* before = f.app->render_driver();
        ASSERT_NE(before, nullptr);
        project_settings& s = f.app->project().settings;
        s.graphics_backend = r.backend;
        s.graphics_backend_windows = r.windows;
        s.graphics_backend_fallback = r.fallback;
        const std::string log = editor_app_fixture::logged([&] { f.app->apply_graphics_backend(); });
        for (const std::string& line : r.lines) EXPECT_TRUE(contains(log, line)) << line << "\n" << log;
        // Only the row that requires the GPU lists two lines, and the second is the accelerator
        // warning. In the other rows that warning must not appear at all.
        EXPECT_EQ(contains(log, "GPU procedural accelerator"), r.lines.size() > 1) << log;
        if (r.has_driver) {
            EXPECT_EQ(f.app->render_driver(), before) << "the software driver is kept, not made again";
        } else {
            EXPECT_EQ(f.app->render_driver(), nullptr) << "the runtime draws without a driver";
        }
        EXPECT_EQ(f.app->effect_accelerator(), nullptr);
        // The accelerator is checked in two places, the application and the playback code's
        // current one, so that neither still points at a GPU accelerator.
        EXPECT_EQ(playback::current_procedural_effect_accelerator(), nullptr);
        EXPECT_EQ(f.app->window_copy().title, "Untitled - Tindrel [software]");

        // Back to software: a driver is installed again.
        s.graphics_backend = 1;
        f.app->project().name = "Night Drive";
        editor_app_fixture::logged([&] { f.app->apply_graphics_backend(); });
        // After the GPU-required row the driver was null and the fallback setting is still 1, so
        // this also shows that asking for software is not refused by it.
        ASSERT_NE(f.app->render_driver(), nullptr);
        EXPECT_EQ(f.app->render_driver()->kind(), 1);
        EXPECT_EQ(f.app->window_copy().title, "Night Drive - Tindrel [software]");
    }
}

TEST(GraphicsBackend, RenderSettingsAreNormalisedInstalledAndLogged) {
    editor_app_fixture f("render-settings");
    // A reference to the settings inside the project: applying them corrects the values in place,
    // so rs holds the normalised result afterwards.
    renderer::render_backend_settings& rs = f.app->project().settings.render_backend;
    rs.mode = renderer::single_thread_tile;
    // 4000 is too wide and is cut to 512, while the height of 16 is accepted as it is.
    rs.tile_width = 4000;
    rs.tile_height = 16;
    rs.worker_count = 4;
    rs.min_parallel_commands = 32;
    const std::string log = editor_app_fixture::logged([&] { f.app->apply_graphics_backend(); });
    EXPECT_EQ(rs.tile_width, 512) << "normalised in the project";
    // The installed settings are compared as a whole with the project's, so the renderer must
    // receive the corrected values and not the 4000 first asked for.
    EXPECT_EQ(renderer::effective_render_backend_settings(), rs);
    EXPECT_TRUE(
        contains(log, "[INFO] [runtime] render backend single_thread_tile tile=512x16 workers=4 min_parallel=32"))
        << log;
}

}  // namespace
}  // namespace velmar::gamedev::engine
