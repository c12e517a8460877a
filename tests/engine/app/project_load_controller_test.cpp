/*
 * Runs the staged project loader step by step against a real runtime context and checks its
 * stages, progress texts, callbacks and recovery from errors. The ProjectLoad fixture writes a
 * small project to a scratch folder and hands the loader pointers to its own members, with
 * callbacks that note each call in plain lists. A test starts a load and calls process_step until
 * the loader is no longer busy, then compares the lists and the runtime. Texture builds and scene
 * evaluation run on other threads, so some tests slow them down, make them throw or change the
 * project while a load is under way.
 */
#include "engine/app/staged_project_load_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/owned_pixels.h"
#include "engine/assets/texture_asset_builder.h"
#include "engine/playback/runtime_context.h"
#include "engine/playback/tiny_asset_templates.h"
#include "engine/project/project_file.h"

namespace velmar::gamedev::engine::playback {
namespace {

namespace fs = std::filesystem;


object_asset cube(const char* id) {
    object_asset a;
    a.id = id;
    a.name = id;
    // The shape comes from a template named in the parameters, so SetUp has to load the template
    // registry before such an asset can be built.
    a.params = {{"template_id", std::string("mesh.primitive.cube")}};
    a.shader_id = "phong";
    return a;
}

// `textures` checker textures, `meshes` cubes and, when asked, one scene.
project fixture_project(int textures, int meshes, bool with_scene) {
    // Only two distinct ids exist for each kind, so at most two textures and two meshes keep their
    // ids unique; a third would be a second "tex_b" or "cube_b".
    project p;
    p.name = "Fixture";
    for (int i = 0; i < textures; ++i) {
        p.resources.textures.push_back(testing::tiny_checker_texture(i == 0 ? "tex_a" : "tex_b"));
    }
    for (int i = 0; i < meshes; ++i) p.resources.object_assets.push_back(cube(i == 0 ? "cube_a" : "cube_b"));
    if (with_scene) {
        scene_record scene;
        scene.id = "s1";
        scene.name = "Intro";
        // Only the end is set; the scene has to cover time 0, where the loader evaluates it.
        scene.end_time = 2.0;
        p.scenes.push_back(scene);
    }
    return p;
}

// One distinct status report: the text shown and how far the load has come, from 0 to 1.
struct progress_entry {
    std::string text;
    float fraction;
};

// A runtime context, the application's project and path, and recording
// callbacks in place of the application.
class ProjectLoad : public ::testing::Test {
protected:
    // Runs before each test, and is also called by hand for every row of the failure test. It
    // therefore puts the folder, project and paths back to a known state, but it does not clear
    // the recorded lists or the resource manager.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(runtime.templates.load_text(testing::tiny_asset_templates, &error)) << error;
        // Process id and test name together keep the folder separate when tests run in several
        // processes at once.
        dir = fs::temp_directory_path() / ("tindrel_project_load_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        app_project = project{};
        // Recognisable old values for the project and both paths. Tests of failed loads look for
        // exactly these to see that the previous state is back.
        app_project.name = "Unsaved work";
        app_project.resources.object_assets.push_back(cube("old_cube"));
        app_path = dir / "old.qdy.txt";
        runtime.project_path = "old runtime path";
    }
    void TearDown() override { fs::remove_all(dir); }

    // Writes a project the way the application would and returns its path. EXPECT is used because
    // ASSERT returns without a value, which a function returning a path does not allow.
    fs::path write(const project& p, const char* name = "demo.qdy.txt") {
        const fs::path file = dir / name;
        std::string error;
        EXPECT_TRUE(save_project_file(p, file, &error)) << error;
        return file;
    }

    // Builds a fresh context on each call, so a test can swap single callbacks before it creates
    // its loader. The pointers and the captured this refer to the fixture, which has to outlive
    // that loader.
    project_load_context context() {
        project_load_context c;
        c.runtime = &runtime;
        c.project = &app_project;
        c.project_path = &app_path;
        c.templates = &runtime.templates;
        c.primitive_builder = &runtime.primitive_builder;
        c.fake_phong_intensity = &runtime.fake_phong_intensity;
        c.instance_labels = &runtime.instance_labels;
        c.light_names = &runtime.light_names;
        auto& rc = c.runtime_callbacks;
        rc.set_playback_state = [this](engine::playback_state s) {
            calls.push_back("state " + std::to_string(static_cast<int>(s)));
        };
        // Stands in for the application's reset and clears only the meshes. Textures stay in the
        // resource manager, which matters to tests that load more than once.
        rc.reset_runtime = [this] {
            calls.push_back("reset");
            runtime.scene.meshes.clear();
        };
        rc.texture_built = [this](core::pixel_data* pixels, const std::string& id) {
            // The width is noted to show that finished pixels were handed over; the checker
            // textures used here are expected to be 8 wide.
            calls.push_back("texture " + id + " " + std::to_string(pixels->width));
        };
        rc.texture_origin = [this](const core::pixel_data*, TextureOrigin origin) {
            // The number of parameters is enough to tell that a filled-in origin arrived; a
            // checker texture is expected to have one.
            calls.push_back("origin " + std::to_string(origin.params.size()));
        };
        rc.mesh_built = [this](std::uint64_t index, MeshOrigin origin) {
            calls.push_back("mesh " + std::to_string(index) + " " + origin.shader_id);
        };
        // Runs on a worker thread, so it notes only its thread id and leaves the unguarded calls
        // list alone. The state has a scene only if it is asked for time 0 and the installed
        // project has scenes, so a later "apply scene" also proves which time was evaluated.
        rc.evaluate_scene = [this](double t) {
            evaluate_thread = std::this_thread::get_id();
            evaluated_scene_state state;
            state.has_scene = t == 0.0 && !app_project.scenes.empty();
            return state;
        };
        rc.apply_scene_state = [this](const evaluated_scene_state& state) {
            calls.push_back(state.has_scene ? "apply scene" : "apply none");
        };
        auto& cb = c.callbacks;
        cb.on_progress = [this](const std::string& text, float fraction) {
            // Waiting steps may report the same status again and again. A report equal to the
            // previous one is dropped, so the list does not depend on how many steps a worker
            // needed.
            if (progress.empty() || progress.back().text != text || progress.back().fraction != fraction)
                progress.push_back({text, fraction});
        };
        cb.on_started = [this] { events.push_back("started"); };
        cb.on_loaded = [this] { events.push_back("loaded"); };
        cb.on_failed = [this](const std::string& error) { events.push_back("failed: " + error); };
        cb.on_finished = [this] { events.push_back("finished"); };
        cb.on_warning = [this](const std::string& text) { events.push_back("warning: " + text); };
        return c;
    }

    // Steps until the load ends; the steps never wait, so a load may take many.
    void run(staged_project_load_controller& loader) {
        // The limit turns a load that never ends into a failed test instead of a hang, and
        // yielding gives the workers time to finish. An ASSERT failing in here leaves only this
        // function, not the test that called it.
        for (int i = 0; i < 1000000 && loader.busy(); ++i) {
            loader.process_step();
            if (loader.busy()) std::this_thread::yield();
        }
        ASSERT_FALSE(loader.busy()) << "the load never ended";
    }

    // For tests that care about the order of the texts but not about the fractions.
    std::vector<std::string> progress_texts() const {
        std::vector<std::string> out;
        for (const progress_entry& p : progress) out.push_back(p.text);
        return out;
    }

    runtime_context runtime;
    project app_project;
    fs::path app_path;
    fs::path dir;
    std::vector<std::string> calls;
    std::vector<std::string> events;
    std::vector<progress_entry> progress;
    // Written by the worker that evaluates the scene, and read by a test only once the load has
    // ended.
    std::thread::id evaluate_thread;
};

TEST_F(ProjectLoad, LoadsEveryStageInOrderWithItsTextAndFraction) {
    const fs::path file = write(fixture_project(2, 1, true));
    // Everything from here to the old label is left over from an imagined earlier project. The new
    // project has no audio, so the load must clear these values, not merely replace them.
    runtime.main_audio.duration = 4.0;
    runtime.main_audio.samples = {0.5f};
    runtime.now_playing_path = "old.wav";
    runtime.audio_running = true;
    runtime.instance_labels = {"old instance"};

    staged_project_load_controller loader(context());
    loader.start(file);
    EXPECT_TRUE(loader.busy());
    run(loader);

    // Textures share the range from 0.18 to 0.46 and meshes the one from 0.46 to 0.78. With two
    // textures the second starts halfway, at 0.18 + 0.28 / 2 = 0.32, while a single mesh starts at
    // the beginning of its range.
    const std::vector<std::pair<std::string, float>> expected = {
        {"Loading demo.qdy.txt", 0.0f},  {"Parsing demo.qdy.txt", 0.05f}, {"Preparing runtime state", 0.12f},
        {"Loading textures", 0.18f},     {"Loading texture 1/2", 0.18f},  {"Loading texture 2/2", 0.32f},
        {"Building meshes", 0.46f},      {"Generating mesh 1/1", 0.46f},  {"Rebuilding scene", 0.78f},
        {"Loading audio", 0.9f},         {"Finishing", 0.99f},            {"Project loaded", 1.0f},
    };
    // Sizes are compared first, because the loop indexes both lists by the same counter.
    ASSERT_EQ(progress.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(progress[i].text, expected[i].first) << i;
        EXPECT_FLOAT_EQ(progress[i].fraction, expected[i].second) << progress[i].text;
    }
    // Playback is stopped and the runtime reset before the first asset is handed over. Each
    // texture is followed by its origin, and the scene state is applied after the last mesh.
    EXPECT_EQ(calls, (std::vector<std::string>{"state 0", "reset", "texture tex_a 8", "origin 1", "texture tex_b 8",
                                               "origin 1", "mesh 0 phong", "apply scene"}));
    // On success "finished" comes before "loaded", whereas a failed load reports "failed" first
    // and "finished" after it.
    EXPECT_EQ(events, (std::vector<std::string>{"started", "finished", "loaded"}));

    EXPECT_EQ(app_project.name, "Fixture");
    EXPECT_EQ(app_path, file);
    EXPECT_EQ(runtime.project_path, file.string());
    ASSERT_EQ(runtime.scene.meshes.size(), 1u);
    EXPECT_FALSE(runtime.scene.meshes[0].vertices.empty());
    // Building works on a copy of the assets, so the evaluated mesh has to be handed back to the
    // application's own asset.
    EXPECT_FALSE(app_project.resources.object_assets[0].evaluated_mesh->vertices.empty())
        << "the application's asset carries its evaluation";
    EXPECT_NE(runtime.resource_manager.find_texture("tex_b"), nullptr);
    EXPECT_TRUE(runtime.state.has_scene);
    EXPECT_NE(evaluate_thread, std::this_thread::get_id()) << "the scene is evaluated off the main thread";
    EXPECT_TRUE(runtime.ready);
    EXPECT_TRUE(runtime.instance_labels.empty());
    EXPECT_EQ(runtime.main_audio.duration, 0.0);
    EXPECT_TRUE(runtime.main_audio.samples.empty());
    EXPECT_TRUE(runtime.now_playing_path.empty());
    EXPECT_FALSE(runtime.audio_running);

    // A successful load returns to idle with an empty status, so the record keeps no trace of it;
    // a failed one stays in the failed stage.
    EXPECT_EQ(loader.record().stage, project_load_stage::idle);
    EXPECT_TRUE(loader.record().status.empty());
}

// The runner draws frames ahead while the load screen shows: with the runtime ready, a call a
// step until it has no more to draw (the window answers between steps), all before the step that
// reports the load (and starts playback), so the time they take is not counted into the first
// frame's clock step.
TEST_F(ProjectLoad, FramesDrawnAheadInStepsOfTheirOwnBeforeTheLoadIsReported) {
    // Counts the process_step calls. The callbacks capture it by reference and note its value,
    // which tells later in which step each of them ran.
    int step = 0;
    std::vector<int> prepared_in;
    int loaded_in = -1;
    bool ready_when_prepared = false;
    project_load_context c = context();
    c.callbacks.on_prepare_frames = [&] {
        events.push_back("prepare");
        prepared_in.push_back(step);
        ready_when_prepared = runtime.ready;
        // Returning true asks for another call. The size is 1, 2 and then 3 after the push, so the
        // first two calls return true and the third ends the stage.
        return prepared_in.size() < 3;  // two frames drawn, then nothing left
    };
    c.callbacks.on_loaded = [&] {
        events.push_back("loaded");
        loaded_in = step;
    };
    staged_project_load_controller loader(std::move(c));
    loader.start(write(fixture_project(0, 1, true)));
    // Written out instead of calling run, because the counter has to advance with each step.
    for (; step < 1000000 && loader.busy(); ++step) {
        loader.process_step();
        if (loader.busy()) std::this_thread::yield();
    }
    ASSERT_FALSE(loader.busy());
    // "finished" arrives before the first frame is prepared, and "loaded" only after the call that
    // returned false.
    EXPECT_EQ(events, (std::vector<std::string>{"started", "finished", "prepare", "prepare", "prepare", "loaded"}));
    EXPECT_TRUE(ready_when_prepared);
    ASSERT_EQ(prepared_in.size(), 3u);
    EXPECT_LT(prepared_in[0], prepared_in[1]) << "one call a step";
    EXPECT_LT(prepared_in[1], prepared_in[2]) << "one call a step";
    EXPECT_LT(prepared_in[2], loaded_in);
    const std::vector<std::string> texts = progress_texts();
    // Only the last four texts matter here. "Preparing frames" appears between audio and finishing
    // because the callback is set; the test of every stage, which sets none, goes straight from
    // one to the other.
    const std::vector<std::string> tail(texts.end() - 4, texts.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"Loading audio", "Preparing frames", "Finishing", "Project loaded"}));

    // Without a scene there is nothing to draw: the stage passes without a call.
    events.clear();
    // Uses the same runtime, which the first load left ready. Finding it not ready at the end
    // therefore shows that the second load cleared the flag.
    project_load_context empty = context();
    int calls_made = 0;
    empty.callbacks.on_prepare_frames = [&] {
        ++calls_made;
        return false;
    };
    staged_project_load_controller second(std::move(empty));
    second.start(write(fixture_project(0, 0, false), "empty.qdy.txt"));
    run(second);
    EXPECT_EQ(calls_made, 0);
    EXPECT_FALSE(runtime.ready);
    EXPECT_EQ(events.back(), "loaded");
}

TEST_F(ProjectLoad, EmptyProjectPassesItemStagesInOneStepAndSkipsTheScene) {
    staged_project_load_controller loader(context());
    loader.start(write(fixture_project(0, 0, false)));
    run(loader);
    // Each item stage reports its heading and no "1/1" line, since there is nothing to count.
    EXPECT_EQ(progress_texts(),
              (std::vector<std::string>{"Loading demo.qdy.txt", "Parsing demo.qdy.txt", "Preparing runtime state",
                                        "Loading textures", "Building meshes", "Rebuilding scene", "Loading audio",
                                        "Finishing", "Project loaded"}));
    EXPECT_EQ(calls, (std::vector<std::string>{"state 0", "reset"})) << "no scene: nothing evaluated or applied";
    EXPECT_FALSE(runtime.state.has_scene);
    EXPECT_FALSE(runtime.ready);
    EXPECT_EQ(events.back(), "loaded");
}

// A slow texture build never holds up a frame: every step returns while the
// task runs, only one task runs at a time, and results come in project order.
TEST_F(ProjectLoad, SlowTextureBuildNeverBlocksAStep) {
    // Holds the first texture build until the test lets it go. The shared future can be waited on
    // from a worker, and these locals are declared before the loader that uses them through the
    // builder.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> running{0};
    std::atomic<int> most_running{0};
    std::mutex order_mutex;
    std::vector<std::string> build_order;
    auto slow_build = [&](const assets::TemplateRegistry& registry, assets::resource_manager& manager,
                          const texture_asset& texture, const fs::path& path) {
        // Keeps the highest number of builds seen at the same time. When the exchange fails it
        // reloads seen, and the loop ends once the stored value is at least now, so a higher count
        // from another thread is never overwritten.
        const int now = ++running;
        int seen = most_running.load();
        while (now > seen && !most_running.compare_exchange_weak(seen, now)) {
        }
        {
            // Guards the list in case two builds do overlap, so that breaking the rule shows up as
            // a wrong count and not as a data race.
            std::lock_guard<std::mutex> lock(order_mutex);
            build_order.push_back(texture.id);
        }
        // Only the first texture waits. If the loader started the second one early, that build
        // would run on and be seen in the counters.
        if (texture.id == "tex_a") released.wait();
        assets::build_texture_asset(registry, manager, texture, path);
        --running;
    };
    staged_project_load_controller loader(context(), slow_build);
    loader.start(write(fixture_project(2, 0, false)));
    // Steps until the first texture is announced. The empty check has to come first, since there
    // is no last entry before the first report.
    while (loader.busy() && (progress.empty() || progress.back().text != "Loading texture 1/2")) {
        loader.process_step();
    }
    // The build is released by this same thread further down, so a step that waited for it would
    // hang here for good.
    for (int frame = 0; frame < 50; ++frame) loader.process_step();  // each returns while tex_a is held
    EXPECT_TRUE(loader.busy());
    EXPECT_EQ(loader.record().stage, project_load_stage::loading_textures);
    // The cursor counts from 0 while the text counts from 1, so cursor 0 and "1/2" mean the same
    // texture.
    EXPECT_EQ(loader.record().texture_cursor, 0u);
    EXPECT_EQ(progress.back().text, "Loading texture 1/2");

    release.set_value();
    run(loader);
    // Read after the load has ended, so it covers both builds.
    EXPECT_EQ(most_running.load(), 1);
    EXPECT_EQ(build_order, (std::vector<std::string>{"tex_a", "tex_b"}));
    EXPECT_EQ(calls, (std::vector<std::string>{"state 0", "reset", "texture tex_a 8", "origin 1", "texture tex_b 8",
                                               "origin 1"}));
    EXPECT_EQ(events.back(), "loaded");
}

TEST_F(ProjectLoad, TextureThatStoresNothingAdvancesWithoutCallbacks) {
    auto skip_tex_a = [](const assets::TemplateRegistry& registry, assets::resource_manager& manager,
                         const texture_asset& texture, const fs::path& path) {
        // For tex_a the builder returns normally without storing a texture. The loader has to
        // notice that nothing is there and move on, as there are no pixels to pass to the
        // callbacks.
        if (texture.id != "tex_a") assets::build_texture_asset(registry, manager, texture, path);
    };
    staged_project_load_controller loader(context(), skip_tex_a);
    loader.start(write(fixture_project(2, 0, false)));
    run(loader);
    EXPECT_EQ(calls, (std::vector<std::string>{"state 0", "reset", "texture tex_b 8", "origin 1"}));
    EXPECT_EQ(events.back(), "loaded");
}

TEST_F(ProjectLoad, ATextureThatFailsToBuildIsReportedAndTheProjectStillLoads) {
    auto failing_tex_a = [](const assets::TemplateRegistry& registry, assets::resource_manager& manager,
                            const texture_asset& texture, const fs::path& path) {
        // Thrown inside the build task, so the loader has to carry the exception back and turn it
        // into a warning that names the texture.
        if (texture.id == "tex_a") throw std::runtime_error("generator refused");
        assets::build_texture_asset(registry, manager, texture, path);
    };
    staged_project_load_controller loader(context(), failing_tex_a);
    loader.start(write(fixture_project(2, 1, true)));
    run(loader);
    EXPECT_EQ(app_project.name, "Fixture");
    EXPECT_EQ(runtime.resource_manager.find_texture("tex_a"), nullptr) << "shown empty";
    EXPECT_NE(runtime.resource_manager.find_texture("tex_b"), nullptr);
    // The message combines the texture's id with the text of the exception, and it arrives before
    // "finished", while the load is still under way.
    EXPECT_EQ(events, (std::vector<std::string>{
                          "started", "warning: Texture 'tex_a' was not built and shows empty: generator refused",
                          "finished", "loaded"}));
}

// Failures before the project is installed leave it alone; failures after it
// put the previous project, path and runtime path back.
TEST_F(ProjectLoad, FailureReportsTheErrorAndKeepsThePreviousProject) {
    // One way to make a load fail and what it should leave behind. An empty change function keeps
    // the fixture's context as it is.
    struct row {
        const char* name;
        project document;
        std::function<void(project_load_context&)> change;
        std::string error;        // empty: only checked to be non-empty
        std::string last_status;  // the progress text the failure leaves
        bool installed;           // the failure came after the project was installed
    };
    project unnamed = fixture_project(0, 0, false);
    unnamed.name.clear();
    // Like the unnamed project, this one is invalid but can still be written, because
    // save_project_file is expected to succeed for every row. The refusal therefore has to come
    // when the file is loaded.
    project unknown_template = fixture_project(1, 0, false);
    unknown_template.resources.textures[0].params = {{"template_id", std::string("tex.nowhere")}};
    // The rows go roughly in load order, from parsing to the final report. The last status tells
    // where each one stopped: the broken mesh callback, for example, is met at the first of two
    // meshes and leaves "Generating mesh 1/2".
    const row rows[] = {
        {"validation issue", unnamed, {}, "", "Parsing demo.qdy.txt", false},
        {"unknown template with the registry", unknown_template, {}, "", "Parsing demo.qdy.txt", false},
        {"texture callback throws", fixture_project(2, 1, true),
         [](project_load_context& c) {
             c.runtime_callbacks.texture_origin = [](const core::pixel_data*, TextureOrigin) {
                 throw std::runtime_error("origin refused");
             };
         },
         "origin refused", "Loading texture 1/2", true},
        {"empty mesh callback", fixture_project(0, 2, true),
         [](project_load_context& c) { c.runtime_callbacks.mesh_built = nullptr; }, "bad_function_call",
         "Generating mesh 1/2", true},
        {"scene task throws", fixture_project(0, 1, true),
         [](project_load_context& c) {
             c.runtime_callbacks.evaluate_scene = [](double) -> evaluated_scene_state {
                 throw std::runtime_error("scene broke");
             };
         },
         "scene broke", "Rebuilding scene", true},
        {"non-standard exception", fixture_project(0, 0, true),
         [](project_load_context& c) {
             // An int is not a std::exception and carries no text, so the loader has to catch
             // everything and supply a message of its own.
             c.runtime_callbacks.apply_scene_state = [](const evaluated_scene_state&) { throw 7; };
         },
         "unknown exception", "Rebuilding scene", true},
        {"on_loaded throws", fixture_project(0, 0, false),
         [](project_load_context& c) { c.callbacks.on_loaded = [] { throw std::runtime_error("late"); }; }, "late",
         "Finishing", true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // All rows share one fixture object, so its state is rebuilt for each of them. The lists
        // are cleared separately because SetUp leaves them alone.
        SetUp();
        calls.clear();
        events.clear();
        progress.clear();
        const fs::path old_path = app_path;
        project_load_context c = context();
        // Applied before the loader is built, so the loader starts out with the altered callbacks.
        if (r.change) r.change(c);
        staged_project_load_controller loader(c);
        loader.start(write(r.document));
        run(loader);

        EXPECT_EQ(loader.record().stage, project_load_stage::failed);
        ASSERT_FALSE(loader.record().error.empty());
        if (!r.error.empty()) {
            EXPECT_EQ(loader.record().error, r.error);
        }
        EXPECT_EQ(loader.record().status, r.last_status);
        EXPECT_EQ(events.back(), "finished");
        // Read from the end because the list can be longer than usual: when on_loaded throws,
        // "finished" has already been reported once, and "failed" and a second "finished" follow
        // it.
        EXPECT_EQ(events[events.size() - 2], "failed: " + loader.record().error);

        EXPECT_EQ(app_project.name, "Unsaved work");
        ASSERT_EQ(app_project.resources.object_assets.size(), 1u);
        EXPECT_EQ(app_project.resources.object_assets[0].id, "old_cube");
        EXPECT_EQ(app_path, old_path);
        EXPECT_EQ(runtime.project_path, "old runtime path");
        if (r.installed) {
            // A second reset, after the one that began the load. Without it the restored project
            // would be shown with meshes of the failed one.
            EXPECT_EQ(calls.back(), "reset") << "the half-built runtime is reset for the restored project";
            EXPECT_TRUE(runtime.scene.meshes.empty());
            EXPECT_FALSE(runtime.ready);
            EXPECT_FALSE(runtime.state.has_scene);
        }
        // The fixture's reset callback does not touch textures, so those built in this row would
        // still be found in the next.
        runtime.resource_manager.clear();
    }
}

TEST_F(ProjectLoad, MissingFileFailsWithTheLoaderText) {
    staged_project_load_controller loader(context());
    const fs::path missing = dir / "missing.qdy.txt";
    loader.start(missing);
    run(loader);
    // The ending is the system's own text for a file that does not exist, appended to the loader's
    // message.
    EXPECT_EQ(loader.record().error, "Failed to open '" + missing.string() + "' for reading: No such file or directory");
    EXPECT_EQ(events, (std::vector<std::string>{"started", "failed: " + loader.record().error, "finished"}));
    EXPECT_EQ(app_project.name, "Unsaved work");

    // A failed load leaves the loader ready for the next.
    events.clear();
    // Started on the same loader object, which is still in the failed stage at this point.
    loader.start(write(fixture_project(0, 0, false)));
    run(loader);
    EXPECT_EQ(events.back(), "loaded");
    EXPECT_EQ(app_project.name, "Fixture");
}

TEST_F(ProjectLoad, StartWhileBusyIsIgnored) {
    const fs::path first = write(fixture_project(1, 1, true), "first.qdy.txt");
    const fs::path second = write(fixture_project(0, 0, false), "second.qdy.txt");
    staged_project_load_controller loader(context());
    loader.start(first);
    std::vector<project_load_stage> stages_tried;
    while (loader.busy()) {
        // A copy, taken before the second start, so that there is something unchanged to compare
        // the live record with.
        const pending_load before = loader.record();
        // A stage can last for many steps while a worker runs, so the attempt is made only when
        // the stage has changed since the last one.
        if (stages_tried.empty() || stages_tried.back() != before.stage) {  // once per stage
            loader.start(second);
            EXPECT_EQ(loader.record().stage, before.stage);
            EXPECT_EQ(loader.record().path, first);
            // An unchanged start time shows that the call did not begin a new load under the old
            // path.
            EXPECT_EQ(loader.record().started, before.started);
            EXPECT_EQ(loader.record().status, before.status);
            stages_tried.push_back(before.stage);
        }
        loader.process_step();
    }
    // Seven entries mean that no stage was passed unseen between two steps, so the attempt really
    // was made in each.
    EXPECT_EQ(stages_tried.size(), 7u) << "tried in every stage from parsing to finishing";
    EXPECT_EQ(app_path, first);
    EXPECT_EQ(std::count(events.begin(), events.end(), "started"), 1);
    EXPECT_EQ(events.back(), "loaded");
}

// Mesh tasks build from a copy of the object assets taken when mesh building
// begins: an edit of the application's list meanwhile cannot reach a task.
TEST_F(ProjectLoad, MeshTasksReadASnapshotOfTheObjectAssets) {
    staged_project_load_controller loader(context());
    loader.start(write(fixture_project(0, 2, true)));
    while (loader.busy() && loader.record().stage != project_load_stage::building_meshes) loader.process_step();
    // The loop above also stops when the load ends, so this makes sure that it stopped at mesh
    // building.
    ASSERT_TRUE(loader.busy());
    // Both results now come back to an application list that is empty, so handing an evaluated
    // mesh to its asset must not assume that the asset still exists.
    app_project.resources.object_assets.clear();  // the editor's list changes under the load
    run(loader);
    EXPECT_EQ(events.back(), "loaded");
    ASSERT_EQ(runtime.scene.meshes.size(), 2u);
    EXPECT_FALSE(runtime.scene.meshes[1].vertices.empty());
    EXPECT_EQ(calls, (std::vector<std::string>{"state 0", "reset", "mesh 0 phong", "mesh 1 phong", "apply scene"}));
}

// A mesh its builder refuses is reported and shown empty; the rest of the project loads.
TEST_F(ProjectLoad, AMeshThatCannotBeBuiltIsShownEmptyNotAFailedLoad) {
    project p = fixture_project(0, 2, true);
    // A word where the cube expects a size. Only the first cube gets it, so the second shows that
    // building goes on after a refusal.
    p.resources.object_assets[0].params.push_back({"size", std::string("huge")});
    staged_project_load_controller loader(context());
    // An old entry that the load has to drop; otherwise the list would hold two messages at the
    // end, not one.
    runtime.mesh_build_failures = {"from an earlier load"};
    loader.start(write(p));
    run(loader);
    EXPECT_EQ(events.back(), "loaded");
    EXPECT_EQ(app_project.name, "Fixture");
    // The refused mesh keeps its place as an empty one, so the second cube stays at index 1.
    ASSERT_EQ(runtime.scene.meshes.size(), 2u);
    EXPECT_TRUE(runtime.scene.meshes[0].triangles.empty());
    EXPECT_FALSE(runtime.scene.meshes[1].triangles.empty());
    ASSERT_EQ(runtime.mesh_build_failures.size(), 1u);
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // beginning of the message and leaves the builder's own wording open.
    EXPECT_EQ(runtime.mesh_build_failures[0].rfind("Mesh 'cube_a': ", 0), 0u) << runtime.mesh_build_failures[0];
}

TEST_F(ProjectLoad, StartStopsPlaybackBeforeItLogsTheStart) {
    const fs::path file = write(fixture_project(0, 0, false));
    project_load_context c = context();
    std::string logged_before_stop;
    // Splits the captured output at the moment playback is stopped: the text so far is taken, and
    // a new capture begins at once for the rest. A successful load calls this only once, during
    // start, so no call comes after the outer capture is closed.
    c.runtime_callbacks.set_playback_state = [&](engine::playback_state) {
        logged_before_stop = ::testing::internal::GetCapturedStdout();
        ::testing::internal::CaptureStdout();
    };
    staged_project_load_controller loader(c);
    ::testing::internal::CaptureStdout();
    loader.start(file);
    // Holds only what was logged after the stop, because the callback had already taken the
    // earlier part.
    const std::string logged_after_stop = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(logged_before_stop.find("Project load started"), std::string::npos) << logged_before_stop;
    EXPECT_NE(logged_after_stop.find("Project load started: " + file.string()), std::string::npos)
        << logged_after_stop;
    run(loader);
}

TEST_F(ProjectLoad, StartWithoutAPlaybackCallbackFailsInsteadOfStickingBusy) {
    project_load_context c = context();
    c.runtime_callbacks.set_playback_state = nullptr;
    staged_project_load_controller loader(c);
    loader.start(write(fixture_project(0, 0, false)));
    // No step has run yet, so the failure was handled inside start itself.
    EXPECT_FALSE(loader.busy());
    EXPECT_EQ(loader.record().stage, project_load_stage::failed);
    // There is no "started" entry, since stopping playback comes before the start is reported. The
    // error text is what the standard exception for calling an empty function says in libstdc++.
    EXPECT_EQ(events, (std::vector<std::string>{"failed: bad_function_call", "finished"}));
}

TEST_F(ProjectLoad, EmptyStatusCallbacksAreSkipped) {
    project_load_context c = context();
    // Removes all status callbacks but keeps the runtime ones. Status callbacks are optional,
    // while an empty runtime callback makes a load fail, as the test above shows.
    c.callbacks = project_load_callbacks{};
    staged_project_load_controller loader(c);
    loader.start(write(fixture_project(1, 1, true)));
    run(loader);
    EXPECT_EQ(loader.record().stage, project_load_stage::idle);
    EXPECT_EQ(app_project.name, "Fixture");
}

TEST(ProjectLoadHook, InstalledFactoryBuildsTheStagedLoader) {
    install_staged_project_load_controller();
    // The default context has no runtime or project behind it, so this covers construction only
    // and no load is started.
    const std::unique_ptr<project_load_controller> loader = make_project_load_controller(project_load_context{});
    // The factory is shared by the whole process. It is cleared before the checks, because a
    // failing ASSERT returns at once and would otherwise leave it installed for later tests.
    set_project_load_controller_factory({});
    ASSERT_NE(loader, nullptr);
    EXPECT_NE(dynamic_cast<staged_project_load_controller*>(loader.get()), nullptr);
    EXPECT_FALSE(loader->busy());
}

}  // namespace
}  // namespace velmar::gamedev::engine::playback
