#include <string>

#include <gtest/gtest.h>

#include "engine/app/zudadedudo_app.h"
#include "engine/playback/runtime_context.h"
#include "workspace_rig.h"

namespace workspace_test {
namespace {

// A demo export starts by asking the editor to write the runtime scene back: the editor object
// hands that to the application, which writes a scene from outside back as one undo step and
// leaves a scene its own project made alone.
TEST(SceneWriteBack, TheEditorWritesAnOutsideSceneBackAtExportStart) {
    rig r("scene-write-back");
    engine::playback::runtime_context& ctx = r.runtime();
    ctx.ready = true;
    ctx.scene_outside_project = false;
    const std::string own = text_of(r.project());
    r.app().editor().sync_modeler_scene_to_project();
    EXPECT_EQ(text_of(r.project()), own) << "the project's own scene is not written back";
    EXPECT_FALSE(r.history().can_undo());

    // The small project has two scenes: only its first audio entry and shading follow the runtime.
    ctx.now_playing_path = "music/theme.ogg";
    ctx.scene_outside_project = true;
    expect_one_undoable_step(r, [&] { r.app().editor().sync_modeler_scene_to_project(); });
    EXPECT_EQ(r.project().resources.audio_tracks[0].path, "music/theme.ogg");
    EXPECT_EQ(r.project().resources.audio_tracks[0].name, "theme.ogg");
    EXPECT_EQ(r.project().scenes.size(), 2u);
}

}  // namespace
}  // namespace workspace_test
