#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "core/hardware_threads.h"
#include "core/resource_directory.h"
#include "core/runner_config.h"
#include "engine/app/zudadedudo_app.h"
#include "engine/playback/runtime_context.h"
#include "engine/project/test_folder.h"
#include "platform/window_loop.h"

namespace velmar::gamedev::engine::runner_test {

// The source tree, for the shipped sample and its resources.
inline std::filesystem::path source_dir() {
    const char* root = std::getenv("TINDREL_SOURCE_DIR");
    return root != nullptr ? std::filesystem::path(root) : std::filesystem::current_path();
}

// The runner over a resource folder of its own (named from `folder`) that plays the shipped
// sample at width x height on the parallel tile back end, as the runner benchmark does, with the
// hardware taken to have `threads` threads.
class sample_runner {
public:
    sample_runner(int width, int height, int threads, const std::string& folder) {
        namespace fs = std::filesystem;
        core::set_hardware_thread_count_override(threads);
        base_ = project_test::fresh_test_folder(folder + "-" + std::to_string(::getpid()) + "-");
        fs::create_directories(base_ / "config");
        fs::copy_file(source_dir() / "Resources" / "config" / "asset_templates.qdy.txt",
                      base_ / "config" / "asset_templates.qdy.txt");
        core::runner_config config;
        config.project = source_dir() / "Resources" / "projects" / "sample_demo.qdy.txt";
        config.render_settings.mode = renderer::parallel_tile;
        config.graphics.backend = renderer::software;
        config.graphics.backend_windows = renderer::software;
        config.render_width_override = width;
        config.render_height_override = height;
        EXPECT_TRUE(core::write_runner_config(base_ / "config" / "runner_config.qdy.txt", config));
        runtime::set_resource_directory_override(base_.string().c_str());
        runtime::window_running = true;
        const char* argv[] = {"RovoRozuda"};
        app_ = std::make_unique<ZudaDedudoApp>(1, argv, zudadedudo_app_config{1});
        app_->host().on_init();
        for (int i = 0; i < 2000000 && !app_->runner_status().project_loaded && !app_->runner_status().failed; ++i) {
            app_->host().on_frame();
            std::this_thread::yield();
        }
    }
    ~sample_runner() {
        app_.reset();
        runtime::set_resource_directory_override(nullptr);
        runtime::window_running = false;
        core::set_hardware_thread_count_override(0);
        std::error_code ec;
        std::filesystem::remove_all(base_, ec);
    }
    sample_runner(const sample_runner&) = delete;
    sample_runner& operator=(const sample_runner&) = delete;

    bool loaded() const { return app_->runner_status().project_loaded; }
    std::string error() const { return app_->runner_status().error; }

    // One frame of the per-frame hook at `seconds` into the demo, with no clock step added: the
    // runner draws it into the window's picture (runtime::framebuffer).
    void draw_at(float seconds) {
        playback::runtime_context& runtime = *app_->runtime();
        runtime.position = seconds;
        runtime.previous_wall_seconds = 0.0f;
        app_->host().on_frame();
    }

private:
    std::filesystem::path base_;
    std::unique_ptr<ZudaDedudoApp> app_;
};

}  // namespace velmar::gamedev::engine::runner_test
