// The keyframe windows through the editor object: opening one hides the others, each keystroke is one
// history step folded with the window's earlier ones, undo gives back the project exactly, and a window
// whose keyframe is gone writes nothing and ends keyframe editing.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "engine/app/project_lifecycle_controller.h"
#include "engine/project/keyframe_time_key.h"
#include "engine/gui/timeline/camera_keyframe_editor.h"
#include "engine/gui/timeline/keyframe_angles.h"
#include "engine/gui/timeline/light_keyframe_editor.h"
#include "engine/gui/timeline/object_keyframe_editor.h"
#include "gui/gui_context_menu.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"
#include "gui/gui_manager.h"
#include "gui/gui_panel.h"
#include "gui/gui_test_util.h"
#include "gui/keyboard_focus.h"
#include "platform/key_codes.h"
#include "workspace_rig.h"

namespace workspace_test {
namespace {

namespace tk = velmar::gamedev::gui;
namespace key_code = velmar::gamedev::runtime::key_code;

// The box's text typed over, as keystrokes leave it: changed, not yet committed.
void type_into(tk::gui_input_box* box, const std::string& text) {
    box->text = text;
    box->caret = box->selection_anchor = box->selection_end = text.size();
    if (box->on_change) box->on_change(box->text);
}

// The three windows on their own panels, handed to the editor object.
struct windows {
    tk::gui_manager manager;
    std::unique_ptr<eg::CameraKeyframeEditor> camera;
    std::unique_ptr<eg::LightKeyframeEditor> light;
    std::unique_ptr<eg::ObjectKeyframeEditor> object;

    explicit windows(rig& r) {
        const auto panel = [&] {
            tk::gui_panel* p = manager.add_panel();
            p->set_size(320.0f, 420.0f);
            return p;
        };
        camera = std::make_unique<eg::CameraKeyframeEditor>(manager, panel());
        light = std::make_unique<eg::LightKeyframeEditor>(manager, panel());
        object = std::make_unique<eg::ObjectKeyframeEditor>(manager, panel());
        r.w->keyframe_editors = {camera.get(), light.get(), object.get()};
        r.w->connect_keyframe_editors();
    }
};

TEST(keyframe_windows, opening_one_shows_it_alone_and_keeps_the_state) {
    rig r("ws-kf-open");
    windows k(r);
    r.w->open_camera_keyframe_editor("s1", 0, 1);
    EXPECT_TRUE(k.camera->panel()->visible);
    EXPECT_TRUE(k.camera->panel()->front_requested);
    EXPECT_EQ(k.camera->time_input->text, "5.000");
    EXPECT_TRUE(r.w->keyframe_editing);
    EXPECT_EQ(r.w->active_keyframe_editor, k.camera.get());
    r.w->open_light_keyframe_editor("s1", 0, 0);
    EXPECT_FALSE(k.camera->panel()->visible);
    EXPECT_TRUE(k.light->panel()->visible);
    EXPECT_EQ(r.w->keyframe_editor_kind, 1);
    EXPECT_EQ(r.w->keyframe_track_index[1], 0u);
    EXPECT_EQ(r.w->keyframe_scene_id, "s1");
    // The close button hides the window and ends keyframe editing.
    k.light->panel()->on_close();
    EXPECT_FALSE(k.light->panel()->visible);
    EXPECT_FALSE(r.w->keyframe_editing);
    EXPECT_EQ(r.w->active_keyframe_editor, nullptr);
    EXPECT_TRUE(r.history().undo.empty()) << "opening and closing write nothing";
}

TEST(keyframe_windows, keystrokes_of_one_opening_are_one_undoable_step) {
    rig r("ws-kf-steps");
    windows k(r);
    r.w->open_camera_keyframe_editor("s1", 0, 0);
    expect_one_undoable_step(r, [&] {
        type_into(k.camera->scalar_inputs[0], "4");
        type_into(k.camera->scalar_inputs[0], "45");
        type_into(k.camera->time_input, "6");  // past the neighbour at 5 s
        type_into(k.camera->vector_inputs[0][0], "3");
    });
    const auto& keys = r.project().scenes[0].camera_tracks[0].keyframes;
    EXPECT_EQ(keys[1].time, 6.0);
    EXPECT_EQ(keys[1].fov, 45.0f);
    EXPECT_EQ(keys[1].position[0], 3.0f);
    EXPECT_EQ(keys[0].position[0], 0.0f);
    EXPECT_TRUE(r.history().has_unsaved_changes());
    // A text that changes no stored value adds no step; a new opening starts a new one.
    const std::size_t steps = r.history().undo.size();
    type_into(k.camera->scalar_inputs[0], "45.0");
    EXPECT_EQ(r.history().undo.size(), steps);
    r.w->open_camera_keyframe_editor("s1", 0, 1);
    expect_one_undoable_step(r, [&] { type_into(k.camera->scalar_inputs[1], "2"); });
}

TEST(keyframe_windows, a_refused_or_lost_keyframe_writes_nothing) {
    rig r("ws-kf-refused");
    windows k(r);
    r.w->open_camera_keyframe_editor("s1", 0, 0);
    const std::string before = text_of(r.project());
    type_into(k.camera->time_input, "5");
    EXPECT_EQ(k.camera->last_error(), "Another keyframe already has time 5.000s.");
    EXPECT_EQ(text_of(r.project()), before);
    EXPECT_TRUE(r.history().undo.empty());

    r.w->open_object_keyframe_editor("s1", 1, 0);
    r.project().scenes[0].object_tracks.pop_back();
    const std::string without_ball = text_of(r.project());
    type_into(k.object->vector_inputs[0][0], "2");
    EXPECT_EQ(text_of(r.project()), without_ball);
    EXPECT_FALSE(k.object->panel()->visible);
    EXPECT_FALSE(r.w->keyframe_editing);
    EXPECT_TRUE(r.history().undo.empty());
}

// After a refused time the window's later keystrokes still reach the project, as one step with the rest of
// the opening, and the project keeps validating.
TEST(keyframe_windows, keystrokes_after_a_refused_time_are_written) {
    rig r("ws-kf-after-refusal");
    windows k(r);
    r.w->open_camera_keyframe_editor("s1", 0, 0);
    expect_one_undoable_step(r, [&] {
        type_into(k.camera->time_input, "5");
        type_into(k.camera->scalar_inputs[0], "45");
        type_into(k.camera->time_input, "-2");
        type_into(k.camera->vector_inputs[0][0], "3");
        EXPECT_EQ(k.camera->time_input->text, "-2");
        EXPECT_EQ(k.camera->message_label->text(), "Keyframe time -2.000s must not be negative.");
        EXPECT_TRUE(k.camera->message_label->visible);
    });
    const auto& keys = r.project().scenes[0].camera_tracks[0].keyframes;
    EXPECT_EQ(keys[0].time, 2.0);
    EXPECT_EQ(keys[0].fov, 45.0f);
    EXPECT_EQ(keys[0].position[0], 3.0f);
    EXPECT_EQ(keys[1].time, 5.0);
    // The undo and redo in between leave the window showing the stored key.
    EXPECT_EQ(k.camera->time_input->text, "2.000");
    EXPECT_FALSE(k.camera->message_label->visible);
}

// The sample's Orbit Camera key at 4 s, its Time box typed over through the toolkit's keyboard records: the
// partial "1" moves the key live, "12" is taken by another key, and Tab commits. The key is back at 4 s, the
// project as the entry found it and the entry leaves no step; alone in its window's step or after an edit of
// the same opening.
TEST(keyframe_windows, a_time_refused_while_typing_leaves_the_key_where_the_entry_began) {
    for (const bool fov_first : {false, true}) {
        SCOPED_TRACE(fov_first ? "after a field of the same opening" : "alone");
        rig r("ws-kf-typed-refusal", shipped_sample_project());
        windows k(r);
        gui_test::ui_driver ui(640, 480);
        const auto frame_with = [&](std::uint16_t code) {
            ui.tap(code);
            ui.frame(k.manager);
        };
        const auto frame_typing = [&](const char* text) {
            ui.type(text);
            ui.frame(k.manager);
        };
        const auto key = [&] { return r.project().scenes[0].camera_tracks[0].keyframes[1]; };
        r.w->open_camera_keyframe_editor("scene_1", 0, 1);
        eg::KeyframeEditorBase& window = *k.camera;
        ASSERT_EQ(window.time_input->text, "4.000");
        if (fov_first) type_into(window.scalar_inputs[0], "48");
        const std::string before = text_of(r.project());
        const std::size_t steps = r.history().undo.size();
        const bool unsaved = r.history().has_unsaved_changes();

        window.time_input->gain_focus();
        frame_with(key_code::end);
        for (int i = 0; i < 5; ++i) frame_with(key_code::backspace);
        frame_typing("1");
        EXPECT_EQ(key().time, 1.0) << "an accepted time is applied as typed";
        frame_typing("2");
        EXPECT_EQ(window.time_input->text, "12");
        EXPECT_EQ(window.message_label->text(), "Another keyframe already has time 12.000s.");
        EXPECT_EQ(key().time, 4.0);
        frame_with(key_code::tab);

        EXPECT_EQ(text_of(r.project()), before);
        EXPECT_EQ(r.history().undo.size(), steps);
        EXPECT_EQ(r.history().has_unsaved_changes(), unsaved);
        EXPECT_EQ(window.time_input->text, "4.000") << "the committed refusal shows the time kept";
        EXPECT_TRUE(window.message_label->visible);
        EXPECT_TRUE(window.vector_inputs[0][0]->focused) << "Tab went on";
        // The window still points at its key.
        type_into(window.scalar_inputs[1], "0.25");
        EXPECT_EQ(key().time, 4.0);
        EXPECT_EQ(key().near_z, 0.25f);
        EXPECT_EQ(r.w->keyframe_index, 1u);
    }
}

// Escape in a box of a keyframe window drops the typing and puts the key back as it was stored before the
// box's entry began: the same bits (not the rounded degrees or time the box shows), no step left behind that
// does nothing, the unsaved state as it was; Return writes what was typed. The sample's Ring key at 6 s
// (yaw stored as 3.14159, shown "180.000") and its Orbit Camera key moved to 2.0125 s (shown "2.013").
TEST(keyframe_windows, escape_puts_back_the_stored_key_and_return_writes_the_typing) {
    enum class window { camera, object };
    struct entry_case {
        const char* what;
        window kind;
        bool earlier_edit;  // a field of the same opening written first: the entry folds into its step
        std::vector<std::uint16_t> keys_after_typing;  // before the Escape
    };
    const std::vector<entry_case> cases{
        {"ring yaw", window::object, false, {}},
        {"ring yaw after a field of the same opening", window::object, true, {}},
        {"ring yaw typed back to its text", window::object, false, {key_code::backspace}},
        {"camera time", window::camera, false, {}},
        {"camera time after a field of the same opening", window::camera, true, {}},
    };
    for (const bool escape : {true, false}) {
        for (const entry_case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (escape ? ", Escape" : ", Return"));
            engine::project sample = shipped_sample_project();
            sample.scenes[0].camera_tracks[0].keyframes.write()[1].time = static_cast<double>(2.0125f);
            rig r("ws-kf-escape", std::move(sample));
            windows k(r);
            gui_test::ui_driver ui(640, 480);
            const auto frame_with = [&](std::uint16_t code) {
                ui.tap(code);
                ui.frame(k.manager);
            };
            eg::KeyframeEditorBase* window = nullptr;
            tk::gui_input_box* box = nullptr;
            if (c.kind == window::object) {
                r.w->open_object_keyframe_editor("scene_1", 1, 1);
                window = k.object.get();
                box = window->vector_inputs[2][0];
                ASSERT_EQ(box->text, "180.000");
            } else {
                r.w->open_camera_keyframe_editor("scene_1", 0, 1);
                window = k.camera.get();
                box = window->time_input;
                ASSERT_EQ(box->text, "2.013");
            }
            const std::string opened = text_of(r.project());
            if (c.earlier_edit) type_into(window->vector_inputs[0][0], "0.25");
            const std::string before = text_of(r.project());
            const std::size_t steps = r.history().undo.size();
            const bool unsaved = r.history().has_unsaved_changes();

            box->gain_focus();
            frame_with(key_code::end);
            ui.type(c.kind == window::object ? "5" : "9");
            ui.frame(k.manager);
            ASSERT_NE(text_of(r.project()), before) << "written as typed";
            for (const std::uint16_t code : c.keys_after_typing) frame_with(code);
            frame_with(escape ? key_code::escape : key_code::return_key);

            const auto& ring = r.project().scenes[0].object_tracks[1].keyframes[1];
            const auto& camera_keys = r.project().scenes[0].camera_tracks[0].keyframes;
            if (!escape && c.keys_after_typing.empty()) {
                if (c.kind == window::object)
                    EXPECT_EQ(ring.rotation[1], eg::to_radians(180.0005f));
                else
                    EXPECT_EQ(camera_keys[1].time, static_cast<double>(2.0139f));
                EXPECT_EQ(r.history().undo.size(), c.earlier_edit ? steps : steps + 1);
                EXPECT_TRUE(r.history().has_unsaved_changes());
                continue;
            }
            if (!escape) {
                // Typed back to the text it showed: the key keeps its stored bits, and nothing is left to undo.
                EXPECT_EQ(text_of(r.project()), before);
                EXPECT_EQ(r.history().undo.size(), steps);
                EXPECT_EQ(r.history().has_unsaved_changes(), unsaved);
                continue;
            }
            EXPECT_EQ(text_of(r.project()), before);
            EXPECT_EQ(ring.rotation[1], 3.14159f);
            EXPECT_EQ(camera_keys[1].time, static_cast<double>(2.0125f));
            EXPECT_EQ(r.history().undo.size(), steps) << "no step that does nothing";
            EXPECT_EQ(r.history().has_unsaved_changes(), unsaved);
            EXPECT_EQ(box->text, c.kind == window::object ? "180.000" : "2.013");
            // With typing to take back the box keeps the keyboard, as after Return; typed back, Escape lets it go.
            EXPECT_EQ(box->focused, c.keys_after_typing.empty());
            // The window still writes the fields typed next, and the next undo undoes what it did before.
            type_into(window->vector_inputs[1][1], "2");
            EXPECT_EQ(r.history().undo.size(), c.earlier_edit ? steps : steps + 1);
            ASSERT_TRUE(r.w->undo());
            EXPECT_EQ(text_of(r.project()), opened);
            EXPECT_FALSE(r.w->undo());
        }
    }
}

// Keys reaching the windows frame by frame, as the user types them.
struct typist {
    windows& k;
    gui_test::ui_driver ui{640, 480};

    void key(std::uint16_t code) {
        ui.tap(code);
        ui.frame(k.manager);
    }
    void type(const std::string& text) {
        ui.type(text);
        ui.frame(k.manager);
    }
    // The box clicked, End, then the text typed.
    void into(tk::gui_input_box* box, const std::string& text) {
        box->gain_focus();
        key(key_code::end);
        if (!text.empty()) type(text);
    }
    // A press outside the window (the toolbar, a list): the focused box commits before anything acts.
    static void press_elsewhere() {
        if (tk::gui_input_box* box = tk::focused_input_box()) box->lose_focus();
    }
    static void choose(tk::gui_dropdown* list, int index) {
        press_elsewhere();
        list->set_selected_index(index);
        if (list->on_change) list->on_change(index);
    }
    ~typist() { tk::take_keyboard_focus(nullptr); }
};

// Escape takes back only what the box's current typing wrote. An earlier typing of the same box that ended
// on its own text or with Return is over, and what came after it stays: a list choice, an undo (and its
// redo), another box's value.
TEST(keyframe_windows, escape_takes_back_only_the_current_typing) {
    enum class window { camera, light, object };
    struct choice_case {
        const char* what;
        window kind;
        std::uint64_t track, key;
        int choice;
    };
    const std::vector<choice_case> choices{
        {"object key, Interp smoothstep", window::object, 1, 1, 5},
        {"camera key, Interp step", window::camera, 0, 1, 0},
        {"light key, Casts Shadows on", window::light, 1, 0, 1},
    };
    for (const choice_case& c : choices) {
        SCOPED_TRACE(c.what);
        rig r("ws-kf-escape-choice", shipped_sample_project());
        windows k(r);
        typist t{k};
        eg::KeyframeEditorBase* w = c.kind == window::object ? static_cast<eg::KeyframeEditorBase*>(k.object.get())
                                    : c.kind == window::camera ? static_cast<eg::KeyframeEditorBase*>(k.camera.get())
                                                               : static_cast<eg::KeyframeEditorBase*>(k.light.get());
        if (c.kind == window::object) r.w->open_object_keyframe_editor("scene_1", c.track, c.key);
        if (c.kind == window::camera) r.w->open_camera_keyframe_editor("scene_1", c.track, c.key);
        if (c.kind == window::light) r.w->open_light_keyframe_editor("scene_1", c.track, c.key);
        const std::string sample = text_of(r.project());
        tk::gui_input_box* y = w->vector_inputs[0][1];
        t.into(y, "5");
        t.key(key_code::backspace);
        t.choose(c.kind == window::light ? w->casts_shadows_dropdown : w->interp_dropdown, c.choice);
        const std::string chosen = text_of(r.project());
        ASSERT_NE(chosen, sample);
        t.into(y, "7");
        ASSERT_NE(text_of(r.project()), chosen) << "written as typed";
        t.key(key_code::escape);
        EXPECT_EQ(text_of(r.project()), chosen) << "the choice stays";
        EXPECT_TRUE(r.history().has_unsaved_changes());
        ASSERT_TRUE(r.w->undo());
        EXPECT_EQ(text_of(r.project()), sample) << "one undo takes the choice back";
        EXPECT_FALSE(r.w->undo());
    }

    // Position X 9 with Return, Position Y 5 and Backspace, Undo, Position Y 7 and Escape: the undone value
    // stays undone and can still be redone.
    rig r("ws-kf-escape-undone", shipped_sample_project());
    windows k(r);
    typist t{k};
    r.w->open_object_keyframe_editor("scene_1", 1, 1);
    const std::string sample = text_of(r.project());
    t.into(k.object->vector_inputs[0][0], "9");
    t.key(key_code::return_key);
    const std::string typed_x = text_of(r.project());
    t.into(k.object->vector_inputs[0][1], "5");
    t.key(key_code::backspace);
    EXPECT_EQ(text_of(r.project()), typed_x);
    typist::press_elsewhere();
    ASSERT_TRUE(r.w->undo());
    ASSERT_EQ(text_of(r.project()), sample);
    t.into(k.object->vector_inputs[0][1], "7");
    t.key(key_code::escape);
    EXPECT_EQ(text_of(r.project()), sample);
    EXPECT_EQ(k.object->vector_inputs[0][0]->text, "0.000");
    EXPECT_FALSE(r.history().has_unsaved_changes());
    ASSERT_TRUE(r.w->redo()) << "the undone step can still be redone";
    EXPECT_EQ(text_of(r.project()), typed_x);
}

// Keys typed faster than the frames come act as typed one a frame: each Tab moves the focus before the next
// digit, so each digit lands in its own box; Escape takes back the typing and the box keeps the keyboard, so
// the Backspace after it edits the box (no shortcut of the timeline sees it) and the key stays.
TEST(keyframe_windows, keys_within_one_frame_act_as_typed_one_a_frame) {
    struct pace_case {
        const char* script;
        bool from_x;  // Position X focused first; otherwise nothing is
        bool odd_time = false;  // the key first moved to a time its three decimals round
    };
    const std::vector<pace_case> cases{{"1 T 2 T 3 R", true},
                                       {"T 9 E B", false},
                                       {"9 T 9 T 9 E R", true},
                                       {"T 9 H 8 B E T", false, true},
                                       {"T 9 - . E", false, true},
                                       {"T S 9 H 8 B E T 9 - . E", false, true}};
    struct outcome {
        std::string project;
        std::vector<std::string> texts;
        bool focus = false;
        std::size_t keys = 0;
        std::string time_shown;  // as the window opened
        std::vector<std::string> position_shown;
        std::vector<float> position;
        double time = 0.0;
        bool operator==(const outcome&) const = default;
    };
    for (const pace_case& c : cases) {
        std::vector<outcome> outcomes;
        for (const bool one_frame : {false, true}) {
            SCOPED_TRACE(std::string(c.script) + (one_frame ? ", one frame" : ", one a frame"));
            rig r("ws-kf-pace", shipped_sample_project());
            windows k(r);
            typist t{k};
            const auto key_count = [&] { return r.project().scenes[0].camera_tracks[0].keyframes.size(); };
            std::size_t at = 0;
            while (at < key_count() && r.project().scenes[0].camera_tracks[0].keyframes[at].time != 8.0) ++at;
            ASSERT_LT(at, key_count());
            if (c.odd_time) r.project().scenes[0].camera_tracks[0].keyframes[at].time = 8.0000123;
            r.w->open_camera_keyframe_editor("scene_1", 0, at);
            t.ui.frame(k.manager);
            eg::CameraKeyframeEditor& w = *k.camera;
            const std::string time_shown = w.time_input->text;
            std::vector<std::string> position_shown;
            for (tk::gui_input_box* box : w.vector_inputs[0]) position_shown.push_back(box->text);
            if (c.from_x) t.into(w.vector_inputs[0][0], "");
            for (const char ch : std::string(c.script)) {
                if (ch == ' ') continue;
                const std::uint16_t code = ch == 'T' ? key_code::tab : ch == 'R' ? key_code::return_key
                                           : ch == 'E' ? key_code::escape : ch == 'B' ? key_code::backspace
                                           : ch == 'H' ? key_code::home : ch == 'S' ? key_code::tab
                                           : ch == '-' ? 27 : ch == '.' ? 47 : 18;
                t.ui.tap(code, ch == 'S');
                if ((ch >= '0' && ch <= '9') || ch == '-' || ch == '.') t.ui.type(std::string(1, ch));
                if (!one_frame) t.ui.frame(k.manager);
            }
            if (one_frame) t.ui.frame(k.manager);
            outcome o{text_of(r.project()), {}, tk::has_keyboard_focus(), key_count(), time_shown, position_shown, {}};
            const auto& key = r.project().scenes[0].camera_tracks[0].keyframes[at];
            o.position.assign(std::begin(key.position), std::end(key.position));
            o.time = key.time;
            o.texts.push_back(w.time_input->text);
            for (tk::gui_input_box* box : w.vector_inputs[0]) o.texts.push_back(box->text);
            outcomes.push_back(o);
        }
        SCOPED_TRACE(c.script);
        ASSERT_EQ(outcomes.size(), 2u);
        EXPECT_EQ(outcomes[1], outcomes[0]);
        const outcome& o = outcomes[1];
        // Each box holds what it showed with its own digit typed on (or, taken back by Escape, what it showed).
        const auto typed_on = [&](std::size_t i, const char* digit) { return std::stof(o.position_shown[i] + digit); };
        if (std::string(c.script).starts_with("1 T 2 T 3")) {
            EXPECT_EQ(o.position, (std::vector<float>{typed_on(0, "1"), typed_on(1, "2"), typed_on(2, "3")}));
        } else if (c.odd_time) {
            EXPECT_EQ(o.time, 8.0000123) << "taken back by Escape, the time keeps its stored bits";
        } else if (std::string(c.script) == "T 9 E B") {
            EXPECT_TRUE(o.focus) << "the box keeps the keyboard after Escape";
            EXPECT_EQ(o.texts[0], o.time_shown.substr(0, o.time_shown.size() - 1)) << "the Backspace edited the Time box";
        } else {
            EXPECT_EQ(o.position, (std::vector<float>{typed_on(0, "9"), typed_on(1, "9"), typed_on(2, "")}));
        }
        EXPECT_EQ(outcomes[1].keys, outcomes[0].keys);
    }
}

// A click among the keys of one frame keeps its place: FOV focused, End 5, a click on Position X, End 6 write
// the 5 into the FOV and the 6 into Position X, whether each event comes in a frame of its own or all come
// within one slow frame.
TEST(keyframe_windows, a_click_among_the_keys_of_one_frame_keeps_its_place) {
    struct outcome {
        std::string project;
        std::string fov, x;
        bool x_focused = false;
        bool operator==(const outcome&) const = default;
    };
    std::vector<outcome> outcomes;
    std::string fov_shown, x_shown;
    for (const bool one_frame : {false, true}) {
        SCOPED_TRACE(one_frame ? "one frame" : "one event a frame");
        rig r("ws-kf-click", shipped_sample_project());
        windows k(r);
        typist t{k};
        r.w->open_camera_keyframe_editor("scene_1", 0, 0);
        t.ui.frame(k.manager);
        eg::CameraKeyframeEditor& w = *k.camera;
        tk::gui_input_box* fov = w.scalar_inputs[0];
        tk::gui_input_box* x = w.vector_inputs[0][0];
        fov_shown = fov->text;
        x_shown = x->text;
        const tk::gui_panel& panel = *w.panel();
        const float px = panel.x + x->x + 8.0f, py = panel.y + x->y + x->h / 2.0f;
        ASSERT_TRUE(panel.child_shown_at(x, px, py));
        fov->gain_focus();
        const auto event = [&](const std::function<void()>& act) {
            act();
            if (!one_frame) t.ui.frame(k.manager);
        };
        event([&] { t.ui.tap(key_code::end); });
        event([&] { t.ui.tap(23); t.ui.type("5"); });
        event([&] { t.ui.move(px, py); });
        event([&] { t.ui.press(px, py); });
        event([&] { t.ui.release(px, py); });
        event([&] { t.ui.tap(key_code::end); });
        event([&] { t.ui.tap(22); t.ui.type("6"); });
        if (one_frame) t.ui.frame(k.manager);
        outcomes.push_back({text_of(r.project()), fov->text, x->text, x->focused});
        const auto& key = r.project().scenes[0].camera_tracks[0].keyframes[0];
        EXPECT_EQ(key.fov, std::stof(fov_shown + "5"));
        EXPECT_EQ(key.position[0], std::stof(x_shown + "6"));
    }
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[1], outcomes[0]);
    EXPECT_EQ(outcomes[0].fov, fov_shown + "5");
    EXPECT_EQ(outcomes[0].x, x_shown + "6");
    EXPECT_TRUE(outcomes[0].x_focused);
}

// A typing that shows its first text again holds the key's stored bits, not the text's rounded value: ended
// there by Return, Tab, a press elsewhere or Escape, it leaves the project, the history and the unsaved
// state as they were. Typed back to a text an earlier Return wrote, the key holds what that Return wrote.
TEST(keyframe_windows, typing_erased_back_to_the_shown_text_writes_nothing) {
    enum class ending { return_key, tab, press, escape };
    struct box_case {
        const char* what;
        bool camera;
        std::size_t row, column;
        const char* shown;
    };
    const std::vector<box_case> boxes{
        {"ring rotation", false, 2, 0, "180.000"},
        {"orbit camera position y", true, 0, 1, "3.000"},
    };
    for (const box_case& b : boxes) {
        for (const ending e : {ending::return_key, ending::tab, ending::press, ending::escape}) {
            SCOPED_TRACE(fmt::format("{}, ending {}", b.what, static_cast<int>(e)));
            rig r("ws-kf-typed-back", shipped_sample_project());
            windows k(r);
            typist t{k};
            if (b.camera)
                r.w->open_camera_keyframe_editor("scene_1", 0, 1);
            else
                r.w->open_object_keyframe_editor("scene_1", 1, 1);
            eg::KeyframeEditorBase& w = b.camera ? static_cast<eg::KeyframeEditorBase&>(*k.camera) : *k.object;
            tk::gui_input_box* box = w.vector_inputs[b.row][b.column];
            ASSERT_EQ(box->text, b.shown);
            const std::string sample = text_of(r.project());
            t.into(box, "5");
            ASSERT_NE(text_of(r.project()), sample);
            t.key(key_code::backspace);
            EXPECT_EQ(text_of(r.project()), sample) << "the stored bits while the box shows its text again";
            if (e == ending::return_key) t.key(key_code::return_key);
            if (e == ending::tab) t.key(key_code::tab);
            if (e == ending::press) typist::press_elsewhere();
            if (e == ending::escape) t.key(key_code::escape);
            EXPECT_EQ(text_of(r.project()), sample);
            EXPECT_TRUE(r.history().undo.empty()) << "no step that does nothing";
            EXPECT_FALSE(r.history().has_unsaved_changes());
            EXPECT_EQ(box->text, b.shown);
        }
    }

    // "180.0005" written with Return, then Backspace and 5 again: the bits that Return wrote, one step.
    rig r("ws-kf-typed-back-after-return", shipped_sample_project());
    windows k(r);
    typist t{k};
    r.w->open_object_keyframe_editor("scene_1", 1, 1);
    tk::gui_input_box* yaw = k.object->vector_inputs[2][0];
    t.into(yaw, "5");
    t.key(key_code::return_key);
    const std::string returned = text_of(r.project());
    t.key(key_code::backspace);
    EXPECT_NE(text_of(r.project()), returned);
    t.type("5");
    EXPECT_EQ(text_of(r.project()), returned);
    t.key(key_code::return_key);
    EXPECT_EQ(r.project().scenes[0].object_tracks[1].keyframes[1].rotation[1], eg::to_radians(180.0005f));
    EXPECT_EQ(r.history().undo.size(), 1u);
}

// A write changes the project exactly when it changes a stored bit. "-" typed before a zero writes -0, a step
// of its own that Backspace and Escape take back; FOV typed over to 50 where 50.000 showed, and a light's type
// chosen away and back, leave no step and nothing unsaved.
TEST(keyframe_windows, a_write_changes_the_project_exactly_when_it_changes_a_stored_bit) {
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Backspace");
        rig r("ws-kf-minus-zero", shipped_sample_project());
        windows k(r);
        typist t{k};
        r.w->open_camera_keyframe_editor("scene_1", 0, 0);
        const std::string sample = text_of(r.project());
        tk::gui_input_box* roll = k.camera->vector_inputs[2][2];
        ASSERT_EQ(roll->text, "0.000");
        roll->gain_focus();
        t.key(key_code::home);
        t.type("-");
        const float written = r.project().scenes[0].camera_tracks[0].keyframes[0].roll;
        EXPECT_TRUE(written == 0.0f && std::signbit(written)) << "-0 is stored";
        EXPECT_EQ(r.history().undo.size(), 1u);
        EXPECT_TRUE(r.history().has_unsaved_changes());
        t.key(escape ? key_code::escape : key_code::backspace);
        EXPECT_EQ(text_of(r.project()), sample);
        EXPECT_TRUE(r.history().undo.empty());
        EXPECT_FALSE(r.history().has_unsaved_changes());
    }

    rig r("ws-kf-same-bits", shipped_sample_project());
    windows k(r);
    typist t{k};
    r.w->open_camera_keyframe_editor("scene_1", 0, 1);
    const std::string sample = text_of(r.project());
    tk::gui_input_box* fov = k.camera->scalar_inputs[0];
    ASSERT_EQ(fov->text, "50.000");
    t.into(fov, "");
    for (int i = 0; i < 6; ++i) t.key(key_code::backspace);
    t.type("5");
    ASSERT_NE(text_of(r.project()), sample);
    t.type("0");
    t.key(key_code::return_key);
    EXPECT_EQ(text_of(r.project()), sample);
    EXPECT_TRUE(r.history().undo.empty()) << "no step that does nothing";
    EXPECT_FALSE(r.history().has_unsaved_changes());

    r.w->open_light_keyframe_editor("scene_1", 0, 0);  // a directional light
    t.choose(k.light->light_type_dropdown, 0);
    ASSERT_NE(text_of(r.project()), sample);
    t.choose(k.light->light_type_dropdown, 1);
    EXPECT_EQ(text_of(r.project()), sample);
    EXPECT_TRUE(r.history().undo.empty()) << "no step that does nothing";
    EXPECT_FALSE(r.history().has_unsaved_changes());
}

// With a menu open over the window (a right-click on a timeline row keeps the box's typing), one Escape closes
// the menu alone: the typed value stays written, and the box goes on taking keys.
TEST(keyframe_windows, escape_with_a_menu_open_closes_only_the_menu) {
    rig r("ws-kf-escape-menu", shipped_sample_project());
    windows k(r);
    typist t{k};
    tk::gui_context_menu* menu = k.manager.add_context_menu();
    r.w->open_object_keyframe_editor("scene_1", 1, 1);
    tk::gui_input_box* yaw = k.object->vector_inputs[2][0];
    t.into(yaw, "7");
    const std::string typed = text_of(r.project());
    menu->open_at({{"Delete Keyframe", true, {}}}, 400, 300);
    t.ui.frame(k.manager);
    ASSERT_TRUE(menu->visible);
    t.key(key_code::escape);
    EXPECT_FALSE(menu->visible);
    EXPECT_EQ(text_of(r.project()), typed) << "the typing stays written";
    EXPECT_TRUE(yaw->focused);
    EXPECT_EQ(yaw->text, "180.0007");
    t.key(key_code::return_key);
    EXPECT_EQ(r.project().scenes[0].object_tracks[1].keyframes[1].rotation[1], eg::to_radians(180.0007f));
    EXPECT_EQ(r.history().undo.size(), 1u);
}

// A refused text ends nothing: typing on to a free time moves the key there, still live.
TEST(keyframe_windows, typing_on_past_a_refused_time_moves_the_key) {
    rig r("ws-kf-typed-on", shipped_sample_project());
    windows k(r);
    gui_test::ui_driver ui(640, 480);
    r.w->open_camera_keyframe_editor("scene_1", 0, 1);
    k.camera->time_input->gain_focus();
    ui.tap(key_code::end);
    ui.frame(k.manager);
    for (int i = 0; i < 5; ++i) {
        ui.tap(key_code::backspace);
        ui.frame(k.manager);
    }
    for (const char* c : {"1", "2", ".", "5"}) {
        ui.type(c);
        ui.frame(k.manager);
    }
    ui.tap(key_code::tab);
    ui.frame(k.manager);
    const auto& keys = r.project().scenes[0].camera_tracks[0].keyframes;
    EXPECT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[3].time, static_cast<double>(12.5f));
    EXPECT_EQ(k.camera->time_input->text, "12.5");
    EXPECT_FALSE(k.camera->message_label->visible);
    EXPECT_EQ(r.history().undo.size(), 1u);
    EXPECT_EQ(r.w->keyframe_index, 3u);
}

// An open window shows what the project holds after an undo, a redo (both over the box being typed in), a drag
// of its key on the timeline (it follows the key; the focused box keeps its text) and an undo of that drag;
// a deleted key closes it.
TEST(keyframe_windows, an_open_window_shows_the_stored_keyframe_after_every_edit) {
    struct window_case {
        const char* name;
        std::int32_t kind;
        std::size_t track;
        const char* row;
        float time;
        double (*position_x)(const engine::project&, std::size_t key);
        void (*remove_first_key)(engine::project&);
    };
    const std::array<window_case, 3> cases = {{
        {"camera", 0, 0, "s1/cam", 2.0f,
         [](const engine::project& p, std::size_t i) { return double{p.scenes[0].camera_tracks[0].keyframes[i].position[0]}; },
         [](engine::project& p) { auto& v = p.scenes[0].camera_tracks[0].keyframes.write(); v.erase(v.begin()); }},
        {"light", 1, 0, "s1/lamp", 1.0f,
         [](const engine::project& p, std::size_t i) { return double{p.scenes[0].light_tracks[0].keyframes[i].position[0]}; },
         [](engine::project& p) { auto& v = p.scenes[0].light_tracks[0].keyframes.write(); v.erase(v.begin()); }},
        {"object", 2, 1, "s1/ball", 0.0f,
         [](const engine::project& p, std::size_t i) { return double{p.scenes[0].object_tracks[1].keyframes[i].position[0]}; },
         [](engine::project& p) { auto& v = p.scenes[0].object_tracks[1].keyframes.write(); v.erase(v.begin()); }},
    }};
    for (const window_case& c : cases) {
        SCOPED_TRACE(c.name);
        rig r("ws-kf-follow");
        windows k(r);
        const std::array<eg::KeyframeEditorBase*, 3> all = {k.camera.get(), k.light.get(), k.object.get()};
        eg::KeyframeEditorBase& window = *all[static_cast<std::size_t>(c.kind)];
        const std::array<void (eg::editor_workspace::*)(const std::string&, std::uint64_t, std::uint64_t), 3> open = {
            &eg::editor_workspace::open_camera_keyframe_editor, &eg::editor_workspace::open_light_keyframe_editor,
            &eg::editor_workspace::open_object_keyframe_editor};
        (r.w->*open[static_cast<std::size_t>(c.kind)])("s1", c.track, 0);
        tk::gui_input_box* x = window.vector_inputs[0][0];
        ASSERT_EQ(x->text, "0.000");
        x->gain_focus();
        type_into(x, "5");
        ASSERT_EQ(c.position_x(r.project(), 0), 5.0);

        ASSERT_TRUE(r.w->undo());
        EXPECT_EQ(x->text, "0.000");
        ASSERT_TRUE(r.w->redo());
        EXPECT_EQ(x->text, "5.000");

        type_into(x, "6");
        const float to = c.time + 0.5f;
        r.widget.on_keyframe_move(r.row(c.row), c.time, to);
        EXPECT_EQ(window.time_input->text, fmt::format("{:.3f}", to)) << "the window follows its dragged key";
        EXPECT_EQ(x->text, "6") << "the box being typed in keeps its text";
        type_into(window.vector_inputs[0][1], "2");
        EXPECT_EQ(c.position_x(r.project(), 0), 6.0) << "and writes into it";
        ASSERT_TRUE(r.w->undo());
        ASSERT_TRUE(r.w->undo());
        EXPECT_EQ(window.time_input->text, fmt::format("{:.3f}", c.time)) << "and back with the undo";
        EXPECT_EQ(x->text, "6.000");
        EXPECT_TRUE(window.panel()->visible);

        r.history().execute_edit(r.project(), engine::timeline_change_kind::transform, "", [&](engine::project& p) {
            c.remove_first_key(p);
            return engine::timeline_command_result{true, true, {}, {}};
        });
        r.w->refresh_after_edit();
        EXPECT_FALSE(window.panel()->visible);
        EXPECT_FALSE(r.w->keyframe_editing);
        EXPECT_EQ(r.w->active_keyframe_editor, nullptr);
    }
}

// A key of the sample's Garden scene.
template <auto Tracks>
double garden_key_time(const engine::project& p, std::size_t track, std::size_t key) {
    return (p.scenes[0].*Tracks)[track].keyframes[key].time;
}
template <auto Tracks>
void set_garden_key_x(engine::project& p, std::size_t track, std::size_t key, float x) {
    (p.scenes[0].*Tracks)[track].keyframes.write()[key].position[0] = x;
}

// Garden's keys all move by the same amount (its range dragged, nudged by S+, such a drag undone or redone)
// while a keyframe window is open on a key whose time another key takes after the move: the window shows its
// own key at its new time and writes into that key alone. The Ring's key at
// 6 s with a move of 6 s, the Orbit Camera's at 8 s with 4 s, the Lamp's at 6 s with 6 s; for S+ the track is
// baked first (keys 0.1 s apart) and its key at 6 s opened.
// Move Scene Down (the scene header's, or the Scene Manager's Down) rebuilds the whole runtime, which ends
// keyframe editing: a window whose key the move only shifted opens on it again, and writes into it.
TEST(keyframe_windows, a_window_opens_again_on_its_key_after_its_scene_moves_down) {
    rig r("ws-kf-scene-down");
    windows k(r);
    r.w->open_camera_keyframe_editor("s1", 0, 0);
    ASSERT_EQ(k.camera->time_input->text, "2.000");
    r.w->move_scene(0, 1, false);
    ASSERT_EQ(r.project().scenes[1].id, "s1");
    const auto& keys = r.project().scenes[1].camera_tracks[0].keyframes;
    ASSERT_EQ(keys[0].time, 12.0);
    EXPECT_TRUE(k.camera->panel()->visible);
    EXPECT_EQ(r.w->active_keyframe_editor, k.camera.get());
    EXPECT_EQ(k.camera->time_input->text, "12.000");
    type_into(k.camera->scalar_inputs[0], "33");
    EXPECT_EQ(keys[0].fov, 33.0f);
    EXPECT_NE(keys[1].fov, 33.0f);
}

TEST(keyframe_windows, a_window_keeps_its_key_through_moves_of_its_whole_scene) {
    struct window_case {
        const char* name;
        std::size_t kind;  // camera, light, object
        std::size_t track;
        std::size_t key;
        float shift;
        engine::timeline_target_kind target;
        double (*time_of)(const engine::project&, std::size_t track, std::size_t key);
        void (*set_x)(engine::project&, std::size_t track, std::size_t key, float x);
    };
    const std::array<window_case, 3> windows_cases = {{
        {"Ring", 2, 1, 1, 6.0f, engine::timeline_target_kind::object,
         garden_key_time<&engine::scene_record::object_tracks>, set_garden_key_x<&engine::scene_record::object_tracks>},
        {"Orbit Camera", 0, 0, 2, 4.0f, engine::timeline_target_kind::camera,
         garden_key_time<&engine::scene_record::camera_tracks>, set_garden_key_x<&engine::scene_record::camera_tracks>},
        {"Lamp", 1, 1, 1, 6.0f, engine::timeline_target_kind::light,
         garden_key_time<&engine::scene_record::light_tracks>, set_garden_key_x<&engine::scene_record::light_tracks>},
    }};
    // Garden's range dragged by `by` seconds, as the body drag and the strip's S+ and S- hand it over.
    const auto drag_garden = [](rig& r, float by) {
        const eg::timeline_entry range = r.row("scene_1/scene_range");
        r.widget.on_scene_range_change(range, range.start_time + by, range.end_time + by);
    };
    struct move_case {
        const char* name;
        bool baked;
        std::function<void(rig&, float)> before_open;
        std::function<void(rig&, float)> after_open;
    };
    const std::vector<move_case> moves = {
        {"range drag", false, {}, drag_garden},
        {"S+", true, {}, [&](rig& r, float) { drag_garden(r, 0.1f); }},
        {"Undo of a drag", false, drag_garden, [](rig& r, float) { ASSERT_TRUE(r.w->undo()); }},
        {"Redo of a drag", false,
         [&](rig& r, float by) {
             drag_garden(r, by);
             ASSERT_TRUE(r.w->undo());
         },
         [](rig& r, float) { ASSERT_TRUE(r.w->redo()); }},
    };
    for (const window_case& c : windows_cases) {
        for (const move_case& m : moves) {
            SCOPED_TRACE(std::string(c.name) + ", " + m.name);
            rig r("ws-kf-scene-moves", shipped_sample_project());
            windows k(r);
            const std::array<eg::KeyframeEditorBase*, 3> all = {k.camera.get(), k.light.get(), k.object.get()};
            eg::KeyframeEditorBase& window = *all[c.kind];
            std::size_t key = c.key;
            float shift = c.shift;
            if (m.baked) {
                const std::string id = c.kind == 0   ? r.project().scenes[0].camera_tracks[c.track].id
                                       : c.kind == 1 ? r.project().scenes[0].light_tracks[c.track].id
                                                     : r.project().scenes[0].object_tracks[c.track].id;
                ASSERT_TRUE(r.history()
                                .execute(r.project(), engine::make_bake_channel_command({"scene_1", id, c.target}, 0.0,
                                                                                         12.0, 0.1, true))
                                .ok);
                r.w->refresh_after_edit();
                key = 60;
                shift = 0.1f;
                ASSERT_EQ(engine::keyframe_time_key(c.time_of(r.project(), c.track, key)), 6000000);
            }
            if (m.before_open) m.before_open(r, shift);
            const std::array<void (eg::editor_workspace::*)(const std::string&, std::uint64_t, std::uint64_t), 3> open = {
                &eg::editor_workspace::open_camera_keyframe_editor, &eg::editor_workspace::open_light_keyframe_editor,
                &eg::editor_workspace::open_object_keyframe_editor};
            (r.w->*open[c.kind])("scene_1", c.track, key);
            const std::int64_t opened_at = engine::keyframe_time_key(c.time_of(r.project(), c.track, key));
            m.after_open(r, shift);
            // Every move keeps the keys in order: the opened key keeps its place, and another now has its time.
            ASSERT_NE(engine::keyframe_time_key(c.time_of(r.project(), c.track, key)), opened_at);

            ASSERT_TRUE(window.panel()->visible);
            EXPECT_EQ(window.time_input->text, fmt::format("{:.3f}", c.time_of(r.project(), c.track, key)));
            engine::project expected = r.project();
            c.set_x(expected, c.track, key, 2.5f);
            type_into(window.vector_inputs[0][0], "2.5");
            EXPECT_EQ(text_of(r.project()), text_of(expected)) << "written into the opened key alone";
        }
    }
}

TEST(keyframe_windows, the_editor_object_makes_three_hidden_windows_and_replaces_them_whole) {
    rig r("ws-kf-setup");
    tk::gui_manager manager;
    r.w->setup_keyframe_editors(manager, nullptr);
    struct look {
        const char* title;
        float h;
    };
    const std::array<look, 3> looks = {{{"CAMERA KEYFRAME", 360.0f}, {"LIGHT KEYFRAME", 430.0f}, {"OBJECT KEYFRAME", 360.0f}}};
    for (std::size_t kind = 0; kind < 3; ++kind) {
        const tk::gui_panel* p = r.w->keyframe_editors[kind]->panel();
        EXPECT_EQ(p->title, looks[kind].title);
        EXPECT_EQ(p->x, 1470.0f);
        EXPECT_EQ(p->y, 60.0f);
        EXPECT_EQ(p->w, 430.0f);
        EXPECT_EQ(p->h, looks[kind].h);
        EXPECT_EQ(p->min_width, 240.0f) << "the form lowers the minimum size";
        EXPECT_FALSE(p->visible);
        EXPECT_EQ(r.w->keyframe_editors[kind]->tab_list.size(), 16u);
    }
    EXPECT_NE(dynamic_cast<eg::LightKeyframeEditor*>(r.w->keyframe_editors[1]), nullptr);

    // The made windows are connected: a keystroke is one step.
    r.w->open_light_keyframe_editor("s1", 0, 0);
    eg::KeyframeEditorBase* old_light = r.w->keyframe_editors[1];
    tk::gui_panel* old_panel = old_light->panel();
    expect_one_undoable_step(r, [&] { type_into(old_light->scalar_inputs[0], "3"); });

    // Each keystroke in the time input re-sorts the track and the rows show it.
    r.w->open_camera_keyframe_editor("s1", 0, 0);
    type_into(r.w->keyframe_editors[0]->time_input, "6");
    EXPECT_EQ(r.row("s1/cam").key_times, (std::vector<float>{4.0f, 5.0f, 6.0f})) << "the modifier at 4 s and the keys at 5 and 6 s";
    EXPECT_EQ(r.w->keyframe_index, 1u) << "the window follows its keyframe";

    // Made again: the open window goes with its editor and its close button no longer reaches it.
    r.w->open_light_keyframe_editor("s1", 0, 0);
    r.w->setup_keyframe_editors(manager, nullptr);
    EXPECT_NE(r.w->keyframe_editors[1]->panel(), old_panel);
    EXPECT_FALSE(old_panel->visible);
    EXPECT_FALSE(r.w->keyframe_editing);
    EXPECT_EQ(r.w->active_keyframe_editor, nullptr);
    EXPECT_FALSE(old_panel->on_close);
}

// Every reset of the runtime, the project load's and a new project's included, drops the selection, hides the
// windows and ends keyframe editing; a keystroke left in a hidden window then writes nothing.
TEST(keyframe_windows, a_runtime_reset_ends_keyframe_editing_and_the_selection) {
    struct reset_case {
        const char* name;
        void (*reset)(engine::ZudaDedudoApp&);
    };
    const std::array<reset_case, 4> cases = {{
        {"scene", [](engine::ZudaDedudoApp& a) { a.reset_runtime_scene(); }},
        {"state", [](engine::ZudaDedudoApp& a) { a.reset_runtime_state(); }},
        {"lifecycle", [](engine::ZudaDedudoApp& a) { a.lifecycle()->reset_runtime(); }},
        {"new project", [](engine::ZudaDedudoApp& a) { a.new_project(); }},
    }};
    for (const reset_case& c : cases) {
        SCOPED_TRACE(c.name);
        rig r("ws-kf-reset");
        tk::gui_manager manager;
        r.w->setup_keyframe_editors(manager, nullptr);
        r.w->selection = {3, 7, "cam", {1, 2, 3, 4}};
        r.w->open_object_keyframe_editor("s1", 1, 0);
        eg::KeyframeEditorBase* object = r.w->keyframe_editors[2];
        ASSERT_TRUE(object->panel()->visible);
        c.reset(r.app());
        EXPECT_EQ(r.w->selection, eg::editor_selection{});
        for (eg::KeyframeEditorBase* e : r.w->keyframe_editors) EXPECT_FALSE(e->panel()->visible);
        EXPECT_FALSE(r.w->keyframe_editing);
        EXPECT_EQ(r.w->active_keyframe_editor, nullptr);
        EXPECT_EQ(r.w->keyframe_editor_kind, 0);
        EXPECT_TRUE(r.w->keyframe_scene_id.empty());
        EXPECT_EQ(r.w->keyframe_track_index, (std::array<std::uint64_t, 3>{}));
        EXPECT_EQ(r.w->keyframe_index, 0u);
        const std::string before = text_of(r.project());
        const std::size_t steps = r.history().undo.size();
        type_into(object->vector_inputs[0][0], "9");
        EXPECT_EQ(text_of(r.project()), before);
        EXPECT_EQ(r.history().undo.size(), steps);
    }
}

}  // namespace
}  // namespace workspace_test
