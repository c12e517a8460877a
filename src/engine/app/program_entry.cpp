#include "engine/app/program_entry.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>

#include "core/resource_directory.h"
#include "engine/app/window_host.h"
#include "engine/app/zudadedudo_app.h"
#include "engine/export/archive_mount.h"
#include "platform/window_loop.h"

namespace velmar::gamedev::app {

namespace fs = std::filesystem;

runtime::window_host* current_window_host = nullptr;

void window_init_hook() {
    if (current_window_host != nullptr && current_window_host->on_init) current_window_host->on_init();
}

void window_frame_hook() {
    if (current_window_host == nullptr) return;
    if (current_window_host->on_frame) current_window_host->on_frame();
    if (current_window_host->on_after_frame) current_window_host->on_after_frame();
}

bool window_close_hook() {
    if (current_window_host == nullptr || !current_window_host->on_close_request) return true;
    return current_window_host->on_close_request();
}

double window_idle_wait_hook() {
    if (current_window_host == nullptr || !current_window_host->idle_wait) return 0.0;
    return current_window_host->idle_wait();
}

fs::path archive_base(const fs::path& base) {
    std::error_code ec;
    if (fs::exists(base / "demo.dat", ec)) return base;
    fs::path trimmed = base;
    while (trimmed.has_relative_path() && !trimmed.has_filename()) trimmed = trimmed.parent_path();
    const fs::path parent = trimmed.has_relative_path() ? trimmed.parent_path() : trimmed;
    if (fs::exists(parent / "demo.dat", ec)) return parent;
    return base;
}

namespace {

// Clears the current host however the loop ends.
struct host_scope {
    explicit host_scope(runtime::window_host* host) { current_window_host = host; }
    ~host_scope() { current_window_host = nullptr; }
    host_scope(const host_scope&) = delete;
    host_scope& operator=(const host_scope&) = delete;
};

int play(int argc, const char** argv, std::int32_t mode, const editor_factory& make_editor,
         const std::string& start_failure) {
    auto application = std::make_unique<engine::ZudaDedudoApp>(argc, argv, engine::zudadedudo_app_config{mode});
    if (!start_failure.empty()) application->set_start_failure(start_failure);
    if (make_editor) {
        application->set_editor_services(make_editor(*application));
        application->set_editor_start_waits_for_gpu_probe(true);
    }
    runtime::window_host& host = application->host();
    if (!host.created) throw std::runtime_error("No window created before app::run()");
    int loop_result = 0;
    std::exception_ptr failure;
    try {
        const host_scope scope(&host);
        runtime::set_window_title(host.window.title);
        const runtime::window_callbacks callbacks{&window_init_hook, &window_frame_hook, &window_close_hook,
                                                    &window_idle_wait_hook};
        loop_result = runtime::run_window_loop(host.window.width, host.window.height, &callbacks);
    } catch (...) {
        failure = std::current_exception();  // reported after the same teardown as a normal end
    }
    if (host.on_shutdown) host.on_shutdown();
    // A runner that could not play was quit from its status screen: that is no success either.
    const bool played_nothing = application->runner_status().failed;
    application.reset();
    if (failure) std::rethrow_exception(failure);
    // A run that showed nothing is no success: the loop has logged SDL's reason.
    if (loop_result != 0) return 1;
    return played_nothing ? 3 : 0;
}

// Plays, and turns an escaping exception into its message on the error stream and exit code 3.
int play_reporting(int argc, const char** argv, std::int32_t mode, const editor_factory& make_editor,
                   const char* who, const std::string& start_failure = {}) {
    try {
        return play(argc, argv, mode, make_editor, start_failure);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s stopped by an error: %s\n", who, e.what());
    } catch (...) {
        std::fprintf(stderr, "%s stopped by an unknown error\n", who);
    }
    return 3;
}

}  // namespace

int run(int argc, const char** argv) {
    std::string base_text = runtime::resource_directory();
    fs::path base = base_text.empty() ? fs::path() : fs::path(base_text);
    if (base.empty()) {
        std::error_code ec;
        base = fs::current_path(ec);
    }
    base = archive_base(base);

    engine::resource_archive::archive_mount mount;
    std::string error;
    if (!mount.mount(base, "demo.dat", &error)) {
        const std::string reason = "Runner resource archive mount failed: " + error;
        std::fprintf(stderr, "%s\n", reason.c_str());
        std::fflush(stderr);
        // Started from a file manager, nobody reads the error stream: a window shows the reason until
        // Escape. Where nothing can be shown, the runner ends at once.
        if (!runtime::invisible_video_driver_requested()) {
            play_reporting(argc, argv, engine::runner_mode, {}, "Runner", reason);
        }
        return 2;  // the mount object's destructor unmounts
    }
    return play_reporting(argc, argv, engine::runner_mode, {}, "Runner");
}

int run_editor(int argc, const char** argv, const editor_factory& make_editor) {
    return play_reporting(argc, argv, 0, make_editor, "Editor");
}

}  // namespace velmar::gamedev::app
