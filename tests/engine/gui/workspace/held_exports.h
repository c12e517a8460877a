#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "engine/app/zudadedudo_app.h"
#include "engine/export/demo_export_job.h"
#include "engine/export/video_export_job.h"

namespace workspace_test {

// The application's exports, each held at its start until released, so a test acts while one runs.
// Declared after the rig: it goes first and releases what waits, so the application's end can join it.
struct held_exports {
    explicit held_exports(velmar::gamedev::engine::ZudaDedudoApp& app) : app(app) {
        app.video_export_job_setup = [this](velmar::gamedev::engine::video_export::video_export_job& job) {
            job.set_thread_launcher(launcher());
        };
        app.demo_export_job_setup = [this](velmar::gamedev::engine::demo_export::demo_export_job& job) {
            job.set_thread_launcher(launcher());
        };
    }
    ~held_exports() { release(); }
    held_exports(const held_exports&) = delete;
    held_exports& operator=(const held_exports&) = delete;

    void release() {
        if (!released_) gate.set_value();
        released_ = true;
    }
    // Released, then polled as the editor frame polls until both exports have been reported.
    void release_and_finish() {
        release();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while ((app.video_export_pending() || app.demo_export_pending()) && std::chrono::steady_clock::now() < deadline) {
            app.poll_video_export();
            app.poll_demo_export();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_FALSE(app.video_export_pending() || app.demo_export_pending()) << "an export was never reported";
    }

private:
    std::function<std::thread(std::function<void()>)> launcher() {
        return [opened = opened](std::function<void()> body) {
            return std::thread([opened, body = std::move(body)] {
                opened.wait();
                body();
            });
        };
    }

    velmar::gamedev::engine::ZudaDedudoApp& app;
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    bool released_ = false;
};

}  // namespace workspace_test
