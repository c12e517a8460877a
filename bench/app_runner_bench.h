// The in-process runner of the app benchmarks: a resource folder under the temporary folder with
// the shipped asset templates and a runner configuration naming a project, then load and frames
// through the application's own hooks, on SDL's dummy audio driver and without a window.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "core/resource_directory.h"
#include "engine/app/zudadedudo_app.h"

namespace app_bench {

namespace fs = std::filesystem;
using velmar::gamedev::engine::ZudaDedudoApp;

inline fs::path source_dir() { return fs::path(TINDREL_SOURCE_DIR); }

// The logger's lines go nowhere while it lives (they would bury the benchmark table).
class quiet_console {
public:
    quiet_console() : previous_(std::cout.rdbuf(sink_.rdbuf())) {}
    ~quiet_console() { std::cout.rdbuf(previous_); }
    quiet_console(const quiet_console&) = delete;
    quiet_console& operator=(const quiet_console&) = delete;

private:
    std::ostringstream sink_;
    std::streambuf* previous_;
};

// A resource folder whose runner configuration plays `project` (an absolute path) at
// width x height (0 x 0: the project's own size); the resource directory points at it while
// the object lives.
class runner_resources {
public:
    runner_resources(const fs::path& project, int width, int height) {
        ::setenv("SDL_AUDIODRIVER", "dummy", 0);
        folder_ = fs::temp_directory_path() / ("tindrel-app-bench-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "config");
        fs::copy_file(source_dir() / "Resources" / "config" / "asset_templates.qdy.txt",
                      folder_ / "config" / "asset_templates.qdy.txt");
        std::ofstream config(folder_ / "config" / "runner_config.qdy.txt");
        config << "project=" << project.string() << "\n"
               << "render_backend=parallel_tile\ngraphics_backend=software\nlog_to_file=false\n";
        if (width > 0 && height > 0) {
            config << "render_width_override=" << width << "\nrender_height_override=" << height << "\n";
        }
        config.close();
        velmar::gamedev::runtime::set_resource_directory_override(folder_.string().c_str());
    }
    ~runner_resources() {
        velmar::gamedev::runtime::set_resource_directory_override(nullptr);
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    runner_resources(const runner_resources&) = delete;
    runner_resources& operator=(const runner_resources&) = delete;

    const fs::path& folder() const { return folder_; }

private:
    fs::path folder_;
};

inline std::unique_ptr<ZudaDedudoApp> make_runner() {
    const char* argv[] = {"RovoRozuda"};
    return std::make_unique<ZudaDedudoApp>(1, argv, velmar::gamedev::engine::zudadedudo_app_config{1});
}

// Starts the runner and runs frames until its project has loaded; aborts when it cannot.
inline void load(ZudaDedudoApp& app) {
    app.on_init();
    for (long frame = 0; frame < 100000000 && !app.runner_status().project_loaded; ++frame) {
        if (app.runner_status().failed) break;
        app.on_frame();
    }
    if (!app.runner_status().project_loaded) {
        std::fprintf(stderr, "runner benchmark: the project did not load: %s\n", app.runner_status().error.c_str());
        std::abort();
    }
}

}  // namespace app_bench
