// The editor object of the editing benchmarks: the application in editor mode, headless, with its
// asset templates, the editor object installed and a timeline widget handed to it.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "core/logger.h"
#include "core/resource_directory.h"
#include "core/owned_pixels.h"
#include "engine/app/zudadedudo_app.h"
#include "engine/gui/timeline/gui_timeline.h"
#include "engine/gui/workspace/editor_workspace.h"
#include "engine/playback/project_load_controller.h"
#include "engine/playback/runtime_context.h"

namespace editing_bench {

namespace fs = std::filesystem;
using namespace velmar::gamedev;
using namespace velmar::gamedev::engine;

// The editor writes its session log under HOME: a scratch folder for the benchmark's life.
struct scratch_home {
    fs::path path = fs::temp_directory_path() / ("tindrel-bench-editing-" + std::to_string(::getpid()));
    scratch_home() {
        fs::create_directories(path);
        ::setenv("HOME", path.c_str(), 1);
    }
    ~scratch_home() {
        core::logger::instance().close_file();
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// 2,000 object tracks with 100 keyframes each, over 10 scenes "scene_1" .. "scene_10" of 60 s, with tracks
// "obj_1" .. "obj_200" in each.
inline project large_project() {
    project p;
    for (int s = 0; s < 10; ++s) {
        scene_record scene;
        scene.id = "scene_" + std::to_string(s + 1);
        scene.name = "Scene " + std::to_string(s + 1);
        scene.start_time = 60.0 * s;
        scene.end_time = 60.0 * (s + 1);
        for (int o = 0; o < 200; ++o) {
            object_track track;
            track.id = "obj_" + std::to_string(o + 1);
            track.name = "Object " + std::to_string(o + 1);
            for (int k = 0; k < 100; ++k) {
                object_keyframe key;
                key.time = scene.start_time + 0.5 * k;
                track.keyframes.push_back(key);
            }
            scene.object_tracks.push_back(std::move(track));
        }
        p.scenes.push_back(std::move(scene));
    }
    return p;
}

struct editor {
    scratch_home home;
    std::unique_ptr<ZudaDedudoApp> app;
    engine::gui::editor_workspace* workspace = nullptr;
    engine::gui::gui_timeline widget;

    editor() {
        // The start-up reads its templates from the resource folder, so the benchmark runs from any folder.
        static const std::string resources = (fs::path(TINDREL_SOURCE_DIR) / "Resources").string();
        velmar::gamedev::runtime::set_resource_directory_override(resources.c_str());
        const char* argv[] = {"Tindrel"};
        app = std::make_unique<ZudaDedudoApp>(1, argv, zudadedudo_app_config{0});
        std::string error;
        const fs::path templates = fs::path(TINDREL_SOURCE_DIR) / "Resources/config/asset_templates.qdy.txt";
        if (!app->runtime()->templates.load_file(templates, &error)) throw std::runtime_error(error);
        auto w = std::make_unique<engine::gui::editor_workspace>(*app);
        workspace = w.get();
        app->set_editor_services(std::move(w));
        workspace->timeline = &widget;
    }
    ~editor() { app.reset(); }

    // Loads the project file as the editor does, with every texture and mesh built.
    void load(const fs::path& file) {
        playback::runtime_context& rt = *app->runtime();
        rt.loader->start(file);
        for (int i = 0; i < 200000 && rt.loader->busy(); ++i) {
            rt.loader->process_step();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (app->project().scenes.empty()) throw std::runtime_error("the project did not load");
        after_load();
    }
    void use(project p) {
        app->project() = std::move(p);
        after_load();
    }
    void after_load() {
        app->history().clear();
        workspace->rebuild_timeline_entries();
    }

    const engine::gui::timeline_entry& row(const std::string& id) const {
        for (const engine::gui::timeline_entry& r : widget.rows) {
            if (r.id == id) return r;
        }
        throw std::runtime_error("no row " + id);
    }
};

// The editor as it starts, with the sample loaded and the playhead at 4 s.
struct started_editor : editor {
    core::owned_pixels surface{1920, 1080};

    started_editor() {
        workspace->timeline = nullptr;  // the start-up makes its own
        app->on_init();
        load(fs::path(TINDREL_SOURCE_DIR) / "Resources/projects/sample_demo.qdy.txt");
        app->runtime()->position = 4.0f;
        workspace->refresh_stats_panel();
    }
};

}  // namespace editing_bench
