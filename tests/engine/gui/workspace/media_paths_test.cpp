// The project's media paths are read beside the project's file, whatever folder the editor was started from:
// the sample's Logo image through an apply of its layer's properties, the Undo and the Redo of it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/mouse_state.h"
#include "engine/app/editor_app_fixture.h"
#include "engine/app/zudadedudo_app.h"
#include "engine/gui/inspector/property_editor_dialog.h"
#include "engine/project/project.h"
#include "engine/project/property_target.h"
#include "gui/gui_input_box.h"
#include "platform/window_loop.h"
#include "real_editor_rig.h"

namespace {

namespace engine = velmar::gamedev::engine;
namespace eg = velmar::gamedev::engine::gui;
namespace core = velmar::gamedev::core;
namespace runtime = velmar::gamedev::runtime;
namespace fs = std::filesystem;

// Works in another folder for its life, and goes back.
class working_folder {
public:
    // The old folder is stored in the initialiser, before the body changes it. The new folder is
    // created first because fs::current_path throws on a path that does not exist.
    explicit working_folder(const fs::path& folder) : before_(fs::current_path()) {
        fs::create_directories(folder);
        fs::current_path(folder);
    }
    // Runs on an early return from a failed ASSERT too, so later tests in the process keep their
    // folder.
    ~working_folder() { fs::current_path(before_); }
    working_folder(const working_folder&) = delete;
    working_folder& operator=(const working_folder&) = delete;

private:
    fs::path before_;
};

TEST(MediaPaths, TheLogoLayersApplyUndoAndRedoReadNothingFromTheWorkingFolder) {
    engine::testing::editor_app_fixture fixture("media-paths");
    runtime::resize_framebuffer(1280, 720);
    core::mouse = core::mouse_state{};
    eg::editor_workspace* w = real_editor_rig::start(fixture, false);
    // Made absolute while the old working folder still holds. A relative path would be looked up
    // under the other folder after the change below.
    const fs::path sample = fs::absolute(real_editor_rig::resources_folder() / "projects" / "sample_demo.qdy.txt");
    const fs::path elsewhere = fs::path(::testing::TempDir()) / "media-paths-elsewhere";
    fs::remove_all(elsewhere);
    // Declared after the fixture, so it is destroyed first and the old folder is back before the
    // fixture is torn down.
    const working_folder started_in(elsewhere);
    real_editor_rig::load(fixture, *w, sample);
    engine::project& p = fixture.app->project();
    ASSERT_FALSE(p.scenes.empty());

    // Starts at the layer count, which stands for "not found" and makes the ASSERT_LT below fail.
    std::size_t logo = p.scenes[0].framebuffer_layers.size();
    for (std::size_t i = 0; i < p.scenes[0].framebuffer_layers.size(); ++i)
        if (p.scenes[0].framebuffer_layers[i].name == "Logo") logo = i;
    ASSERT_LT(logo, p.scenes[0].framebuffer_layers.size());
    eg::property_editor_target_ref target;
    target.kind = 12;
    target.scene_index = 0;
    target.item_index = logo;
    ASSERT_TRUE(engine::bind_property_target(p, target));

    // A failed ASSERT in here leaves the lambda, not the test, so the log checks below still run.
    const std::string log = engine::testing::editor_app_fixture::logged([&] {
        w->open_property_editor(target);
        eg::property_editor_dialog& d = *w->inspector;
        ASSERT_TRUE(d.visible);
        d.glow_row.field->set_text("11");
        d.commit();
        // Deferred work runs inside the capture after the commit, the undo and the redo, so that
        // whatever it logs is searched below.
        fixture.app->process_deferred_updates();
        ASSERT_EQ(fixture.app->history().undo.size(), 1u) << "the Z Order is one step";
        ASSERT_TRUE(w->undo());
        fixture.app->process_deferred_updates();
        ASSERT_TRUE(w->redo());
        fixture.app->process_deferred_updates();
    });
    EXPECT_EQ(log.find(elsewhere.string()), std::string::npos) << log;
    EXPECT_EQ(log.find("cannot decode"), std::string::npos) << log;
    runtime::resize_framebuffer(0, 0);
}

}  // namespace
