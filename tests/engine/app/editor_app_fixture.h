#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/logger.h"
#include "core/render_backend_settings.h"
#include "engine/app/zudadedudo_app.h"
#include "engine/playback/project_load_controller.h"
#include "engine/playback/runtime_context.h"
#include "engine/playback/tiny_asset_templates.h"
#include "engine/project/project.h"

namespace velmar::gamedev::engine::testing {

namespace fs = std::filesystem;

// The editor face (mode 0) without its GUI. The editor opens its session log under the user's
// home: HOME (and XDG_DATA_HOME, where new projects go) point at a scratch folder for the fixture's
// life, so nothing is written outside it, and the log is closed again at the end. The process-wide
// render settings are put back too.
class editor_app_fixture {
public:
    explicit editor_app_fixture(const std::string& name) {
        home_ = fs::temp_directory_path() / ("tindrel-editor-test-" + name + "-" + std::to_string(::getpid()));
        fs::remove_all(home_);
        fs::create_directories(home_);
        if (const char* old = std::getenv("HOME")) old_home_ = old;
        ::setenv("HOME", home_.c_str(), 1);
        if (const char* old = std::getenv("XDG_DATA_HOME")) old_data_home_ = old;
        ::setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
        settings_ = renderer::effective_render_backend_settings();
        const char* argv[] = {"Tindrel"};
        app = std::make_unique<ZudaDedudoApp>(1, argv, zudadedudo_app_config{0});
        std::string error;
        EXPECT_TRUE(runtime().templates.load_text(playback::testing::tiny_asset_templates, &error)) << error;
    }

    ~editor_app_fixture() {
        app.reset();
        core::logger::instance().close_file();
        renderer::set_render_backend_settings(settings_);
        if (old_home_) {
            ::setenv("HOME", old_home_->c_str(), 1);
        } else {
            ::unsetenv("HOME");
        }
        if (old_data_home_) {
            ::setenv("XDG_DATA_HOME", old_data_home_->c_str(), 1);
        } else {
            ::unsetenv("XDG_DATA_HOME");
        }
        std::error_code ec;
        fs::remove_all(home_, ec);
    }

    editor_app_fixture(const editor_app_fixture&) = delete;
    editor_app_fixture& operator=(const editor_app_fixture&) = delete;

    playback::runtime_context& runtime() { return *app->runtime(); }
    const fs::path& home() const { return home_; }

    // What the call logged on standard output.
    template <class F>
    static std::string logged(F&& call) {
        ::testing::internal::CaptureStdout();
        std::forward<F>(call)();
        return ::testing::internal::GetCapturedStdout();
    }

    // Loads a project file through the runtime's loader, stepping it as frames would (the
    // loader polls its tasks without waiting, so a little time passes between steps); returns
    // what was logged.
    std::string load(const fs::path& file) {
        return logged([&] {
            runtime().loader->start(file);
            for (int i = 0; i < 20000 && runtime().loader->busy(); ++i) {
                runtime().loader->process_step();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }

    std::unique_ptr<ZudaDedudoApp> app;

private:
    fs::path home_;
    std::optional<std::string> old_home_;
    std::optional<std::string> old_data_home_;
    renderer::render_backend_settings settings_;
};

inline texture_asset checker(const std::string& id) {
    texture_asset t;
    t.id = id;
    t.params = {{"template_id", std::string("tex.checker")}};
    return t;
}

inline object_asset cube(const std::string& id) {
    object_asset a;
    a.id = id;
    a.params = {{"template_id", std::string("mesh.primitive.cube")}};
    return a;
}

// One ten-second scene with a textured cube and a timeline audio clip (its file need not exist:
// nothing here plays it, but it makes the timeline audio follow evaluations).
inline project tiny_project() {
    project p;
    p.name = "Tiny";
    p.resources.textures = {checker("tex_a")};
    p.resources.object_assets = {cube("box")};
    scene_record scene;
    scene.id = "scene_1";
    scene.end_time = 10.0;
    object_track track;
    track.id = "track_1";
    track.mesh_asset_id = "box";
    track.keyframes.resize(1);
    scene.object_tracks = {track};
    audio_track clip;
    clip.id = "clip_1";
    clip.path = "missing_theme.wav";
    clip.clip_end_time = 10.0;
    scene.audio_clips = {clip};
    p.scenes = {scene};
    return p;
}

inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace velmar::gamedev::engine::testing
