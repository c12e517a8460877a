#pragma once
// The real editor object in the application, started as the program starts it, with the shipped templates and,
// when asked for, the shipped sample loaded.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "engine/app/editor_app_fixture.h"
#include "engine/app/zudadedudo_app.h"
#include "engine/gui/workspace/editor_workspace.h"
#include "engine/playback/project_load_controller.h"
#include "engine/playback/runtime_context.h"

namespace real_editor_rig {

inline std::filesystem::path resources_folder() {
    const char* root = std::getenv("TINDREL_SOURCE_DIR");
    return std::filesystem::path(root != nullptr ? root : ".") / "Resources";
}

// Loads the project as the editor's Load does and steps the load to its end.
inline void load(velmar::gamedev::engine::testing::editor_app_fixture& fixture,
                 velmar::gamedev::engine::gui::editor_workspace& w, const std::filesystem::path& project_file) {
    w.load_project_from(project_file);
    for (int i = 0; i < 20000 && fixture.runtime().loader->busy(); ++i) {
        fixture.runtime().loader->process_step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(fixture.runtime().loader->busy());
}

inline velmar::gamedev::engine::gui::editor_workspace* start(velmar::gamedev::engine::testing::editor_app_fixture& fixture,
                                                             bool sample) {
    auto editor = std::make_unique<velmar::gamedev::engine::gui::editor_workspace>(*fixture.app);
    velmar::gamedev::engine::gui::editor_workspace* const w = editor.get();
    fixture.app->set_editor_services(std::move(editor));
    fixture.app->on_init();
    std::string error;
    EXPECT_TRUE(fixture.runtime().templates.load_file(resources_folder() / "config" / "asset_templates.qdy.txt",
                                                       &error))
        << error;
    if (sample) load(fixture, *w, resources_folder() / "projects" / "sample_demo.qdy.txt");
    return w;
}

}  // namespace real_editor_rig
