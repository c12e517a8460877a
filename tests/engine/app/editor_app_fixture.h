#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/logger.h"
#include "core/render_backend_settings.h"
#include "engine/app/zudadedudo_app.h"
#include "engine/playback/runtime_context.h"
#include "engine/playback/tiny_asset_templates.h"

namespace velmar::gamedev::engine::testing {

namespace fs = std::filesystem;

// The editor face (mode 0) without its GUI. The editor opens its session log under the user's
// home: HOME points at a scratch folder for the fixture's life, so nothing is written outside it,
// and the log is closed again at the end. The process-wide render settings are put back too.
class editor_app_fixture {
public:
    explicit editor_app_fixture(const std::string& name) {
        home_ = fs::temp_directory_path() / ("tindrel-editor-test-" + name + "-" + std::to_string(::getpid()));
        fs::remove_all(home_);
        fs::create_directories(home_);
        if (const char* old = std::getenv("HOME")) old_home_ = old;
        ::setenv("HOME", home_.c_str(), 1);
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

    std::unique_ptr<ZudaDedudoApp> app;

private:
    fs::path home_;
    std::optional<std::string> old_home_;
    renderer::render_backend_settings settings_;
};

inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace velmar::gamedev::engine::testing
