#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/gui_test_util.h"
#include "workspace_rig.h"

namespace workspace_test {
namespace {

std::vector<float> key_times_of(const eg::gui_timeline& t, const std::string& id) {
    for (const eg::timeline_entry& row : t.rows) {
        if (row.id == id) return row.key_times;
    }
    return {};
}

// The editor on the shipped sample: a camera key pressed, dragged and released in the real widget becomes one
// step; undo and redo give back both projects and both sets of rows.
TEST(editor_end_to_end, dragging_a_camera_key_of_the_sample_is_one_undoable_step) {
    rig r("ws-sample", shipped_sample_project());
    ASSERT_FALSE(r.project().scenes.empty());
    const std::string id = "scene_1/cam_1";
    gui_test::ui_driver ui(900, fit_widget_to_rows(r.widget, 36.0f));
    const float y = line_y_of(r.widget, id);
    ASSERT_LT(y, r.widget.list_bottom());

    const std::string before = text_of(r.project());
    const std::vector<float> keys_before = key_times_of(r.widget, id);
    ASSERT_EQ(r.project().scenes[0].camera_tracks[0].keyframes[1].time, 4.0);

    const float x0 = r.widget.x_of_time(4.0f);
    const float x1 = r.widget.x_of_time(5.5f);
    ui.move(x0, y);
    ui.press(x0, y);
    ui.frame_of(r.widget);
    ASSERT_TRUE(r.widget.key_dragging);
    ui.move((x0 + x1) * 0.5f, y);
    ui.frame_of(r.widget);
    ui.move(x1, y);
    ui.frame_of(r.widget);
    ui.release(x1, y);
    ui.frame_of(r.widget);

    ASSERT_EQ(r.history().undo.size(), 1u);
    const auto& keys = r.project().scenes[0].camera_tracks[0].keyframes;
    EXPECT_NEAR(keys[1].time, 5.5, 1e-6);
    EXPECT_NEAR(r.runtime().position, 5.5f, 1e-6f);  // the playhead followed
    EXPECT_NEAR(r.widget.current_time, 5.5f, 1e-6f);
    const std::vector<float> keys_after = key_times_of(r.widget, id);
    EXPECT_NE(keys_after, keys_before);  // the rows were rebuilt from the edited project
    EXPECT_TRUE(r.app().pending_edit());
    const std::string after = text_of(r.project());

    ASSERT_TRUE(r.w->undo());
    EXPECT_EQ(text_of(r.project()), before);
    EXPECT_EQ(key_times_of(r.widget, id), keys_before);
    ASSERT_TRUE(r.w->redo());
    EXPECT_EQ(text_of(r.project()), after);
    EXPECT_EQ(key_times_of(r.widget, id), keys_after);
    EXPECT_EQ(r.history().undo.size(), 1u);
}

}  // namespace
}  // namespace workspace_test
