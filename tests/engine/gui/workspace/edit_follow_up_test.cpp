// What an edit costs beyond itself (the timeline's rows, the editors' lists, the runtime evaluated and the scene
// prepared, the stats) is done once a frame: a frame of several acts that each edit (a fast typist on a slow
// view) brings them up to date once, after its passes, on the project they leave, whatever window typed; and a
// later pass of that frame that reads them (a click on the timeline) finds them current.
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/gui/timeline/gui_timeline.h"
#include "engine/gui/timeline/keyframe_editor_base.h"
#include "engine/gui/timeline/timeline_entries_builder.h"
#include "gui/gui_input_box.h"
#include "gui/keyboard_focus.h"
#include "platform/key_codes.h"
#include "timeline_panel_rig.h"
#include "workspace_rig.h"

namespace workspace_test {
namespace {

namespace tk = velmar::gamedev::gui;
namespace key = velmar::gamedev::runtime::key_code;

// The recording editor with its timeline panel and keyframe windows on a GUI manager at 1920 x 1080.
struct follow_up_rig : panel_rig {
    explicit follow_up_rig(const std::string& name) : panel_rig(name) {
        r.w->setup_keyframe_editors(manager, &font);
        ui.frame(manager);
        r.w->calls.clear();
    }
    ~follow_up_rig() {
        if (tk::gui_input_box* b = tk::focused_input_box()) b->lose_focus();
    }

    // A key as the platform records it: its key-down and the text it typed, up again after the frame.
    void stroke(char c) {
        static constexpr std::uint16_t digit_codes[] = {29, 18, 19, 20, 21, 23, 22, 26, 28, 25};
        std::uint16_t code = 0;
        if (c == 'E') code = key::end;
        else if (c == 'B') code = key::backspace;
        else if (c == 'X') code = key::escape;
        else code = digit_codes[c - '0'];
        ui.key(code);
        ui.taps.push_back(code);
        if (c >= '0' && c <= '9') ui.type(std::string(1, c));
    }
    std::size_t count(const std::string& call) const {
        return static_cast<std::size_t>(std::count(r.w->calls.begin(), r.w->calls.end(), call));
    }
    // Each row's id and key times, as the timeline holds them and as the project makes them now.
    static std::vector<std::string> digest(const std::vector<eg::timeline_entry>& rows) {
        std::vector<std::string> out;
        for (const eg::timeline_entry& e : rows) {
            std::string line = e.id;
            for (const float t : e.key_times) line += fmt::format(" {}", t);
            out.push_back(line);
        }
        return out;
    }
    std::vector<std::string> shown_rows() const { return digest(r.w->timeline->rows); }
    std::vector<std::string> project_rows() { return digest(eg::build_timeline_entries(r.project())); }
};

struct burst_case {
    const char* name;
    int kind;  // camera, light, object: its first track's first key
    tk::gui_input_box* (*box)(eg::KeyframeEditorBase&);
    const char* keys;  // E End, B Backspace, X Escape, digits
    std::size_t edits;
    bool kept;  // the project differs after the keys
};

// Several edits typed within one frame: rows, editors and the runtime's evaluation (with the stats) follow once,
// after the passes, on the project the last pass left; typed one a frame, each edit is followed at once.
TEST(edit_follow_up, AFrameOfSeveralEditsIsFollowedUpOnceFromEveryKeyWindow) {
    const std::vector<burst_case> cases{
        {"camera key, Position X", 0, [](eg::KeyframeEditorBase& k) { return k.vector_inputs[0][0]; }, "E123", 3, true},
        {"light key, Intensity", 1, [](eg::KeyframeEditorBase& k) { return k.scalar_inputs[0]; }, "E45", 2, true},
        {"object key, Scale Y", 2, [](eg::KeyframeEditorBase& k) { return k.vector_inputs[1][1]; }, "E678", 3, true},
        // Escape puts back what the entry wrote: one more edit of the frame.
        {"camera key, Target Z, then Escape", 0, [](eg::KeyframeEditorBase& k) { return k.vector_inputs[1][2]; },
         "E12X", 3, false},
        // "0.0000" holds the bits "0.000" began with: the Backspace writes the key back and the entry is taken
        // back, an edit that is followed up too.
        {"camera key, Position X typed back to its bits", 0,
         [](eg::KeyframeEditorBase& k) { return k.vector_inputs[0][0]; }, "E08B", 2, false},
    };
    for (const burst_case& c : cases) {
        for (const bool one_frame : {true, false}) {
            SCOPED_TRACE(fmt::format("{}, {}", c.name, one_frame ? "within one frame" : "one a frame"));
            follow_up_rig t(fmt::format("ws-follow-up-{}-{}", c.kind, one_frame));
            if (c.kind == 0) t.r.w->open_camera_keyframe_editor("s1", 0, 0);
            if (c.kind == 1) t.r.w->open_light_keyframe_editor("s1", 0, 0);
            if (c.kind == 2) t.r.w->open_object_keyframe_editor("s1", 0, 0);
            ASSERT_NE(t.r.w->active_keyframe_editor, nullptr);
            t.ui.frame(t.manager);
            c.box(*t.r.w->active_keyframe_editor)->gain_focus();
            t.r.w->calls.clear();
            const std::string before = text_of(t.r.project());
            for (const char* k = c.keys; *k != '\0'; ++k) {
                t.stroke(*k);
                if (!one_frame) t.ui.frame(t.manager);
            }
            if (one_frame) t.ui.frame(t.manager);
            const std::size_t follow_ups = one_frame ? 1 : c.edits;
            EXPECT_EQ(t.count("rows"), follow_ups);
            EXPECT_EQ(t.count("editors"), follow_ups);
            EXPECT_EQ(t.count("stats"), follow_ups);
            if (!c.kept)
                EXPECT_EQ(text_of(t.r.project()), before) << "the entry's writes were not put back";
            else
                EXPECT_NE(text_of(t.r.project()), before) << "the keys wrote nothing";
            EXPECT_EQ(t.shown_rows(), t.project_rows()) << "the rows are not the project's";
        }
    }
}

// Within one frame: a key's time typed in its window moves the key from 2 to 8 s, then a double click on the
// timeline where the key now is opens it. The click's pass finds the rows the edit made.
TEST(edit_follow_up, ALaterPassOfTheFrameReadsTheRowsTheEditMade) {
    follow_up_rig t("ws-follow-up-read");
    t.r.w->open_camera_keyframe_editor("s1", 0, 0);
    eg::KeyframeEditorBase& window = *t.r.w->active_keyframe_editor;
    t.ui.frame(t.manager);
    window.time_input->gain_focus();
    ASSERT_EQ(window.time_input->text, "2.000");
    const eg::gui_timeline& timeline = *t.r.w->timeline;
    const tk::gui_panel& panel = *t.r.w->timeline_panel;
    const float y = panel.y + timeline.y + line_y_of(timeline, "s1/cam") - timeline.row_scroll;
    ASSERT_LT(y, panel.y + timeline.list_bottom()) << "the camera's row is not shown";
    const float x = panel.x + timeline.x_of_time(8.0f);
    t.r.w->calls.clear();

    for (const char k : std::string("EBBBBB8")) t.stroke(k);
    t.ui.move(x, y);
    for (int click = 0; click < 2; ++click) {
        t.ui.press(x, y);
        t.ui.release(x, y);
    }
    t.ui.frame(t.manager);

    ASSERT_EQ(t.r.project().scenes[0].camera_tracks[0].keyframes[0].time, 5.0) << "the keys were not re-sorted";
    EXPECT_EQ(t.r.project().scenes[0].camera_tracks[0].keyframes[1].time, 8.0);
    EXPECT_TRUE(std::any_of(t.r.w->calls.begin(), t.r.w->calls.end(),
                            [](const std::string& call) { return call.rfind("edit s1/cam 8.000", 0) == 0; }))
        << fmt::format("{}", fmt::join(t.r.w->calls, " | "));
    EXPECT_EQ(t.shown_rows(), t.project_rows());
}

}  // namespace
}  // namespace workspace_test
