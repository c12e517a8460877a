// The camera, light and object keyframe forms: what each loads from a keyframe and writes back, untouched
// values keeping their stored bits, typed numbers, the form's rows and Tab ring, and the window keeping to
// the keyframe it opened.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <tuple>
#include <memory>
#include <string>
#include <vector>

#include "engine/gui/timeline/camera_keyframe_editor.h"
#include "engine/gui/timeline/light_keyframe_editor.h"
#include "engine/gui/timeline/object_keyframe_editor.h"
#include "engine/project/distinct_key_identities.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"
#include "gui/gui_manager.h"
#include "gui/gui_menu_bar.h"
#include "gui/gui_panel.h"
#include "gui/keyboard_focus.h"
#include "platform/font.h"
#include "gui/gui_test_util.h"

namespace {

namespace engine = velmar::gamedev::engine;
namespace eg = velmar::gamedev::engine::gui;
namespace tk = velmar::gamedev::gui;

// Scene "s1" ("Main"): camera "cam" with keys at 1.0004 and 3 (odd bits in every value), light "sun" with
// a key of an unknown type 7, object "box" with keys at 2 and 4. Scene "s2" ("Other") holds a second camera.
engine::project fixture() {
    engine::project p;
    engine::scene_record s;
    s.id = "s1";
    s.name = "Main";
    engine::camera_track cam;
    cam.id = "cam";
    cam.name = "Cam";
    cam.interpolation = engine::interpolation_mode::ease_in;
    engine::camera_keyframe ck;
    // Shown with three decimals this reads 1.000, so a time written back from its text can be told
    // from one left alone.
    ck.time = 1.0004;
    ck.position[0] = 0.12345f;
    ck.position[1] = -2.5f;
    ck.position[2] = 7.0f;
    ck.target[2] = 1.0f / 3.0f;
    ck.yaw = 0.5f;
    ck.pitch = -0.25f;
    ck.roll = 0.1f;
    // Reads 60.000 in the form but has other bits than 60.0f, so a needless write of the shown
    // text would be noticed.
    ck.fov = 60.00049f;
    ck.near_z = 0.1f;
    cam.keyframes.push_back(ck);
    // The same record is pushed again, so the second key differs from the first in time and FOV
    // and shares the other values.
    ck.time = 3.0;
    ck.fov = 30.0f;
    cam.keyframes.push_back(ck);
    s.camera_tracks.push_back(cam);

    engine::light_track light;
    light.id = "sun";
    light.name = "Sun";
    engine::light_keyframe lk;
    lk.time = 2.0;
    lk.type = 7;
    lk.color = 0x80102030u;  // red 0x30, green 0x20, blue 0x10, alpha 0x80
    lk.ambient = 0.25f;
    lk.wrap = 0.5f;
    lk.decay = 1.5f;
    lk.shininess = 16.0f;
    lk.casts_shadows = true;
    light.keyframes.push_back(lk);
    s.light_tracks.push_back(light);

    engine::object_track box;
    box.id = "box";
    box.name = "Box";
    engine::object_keyframe ok;
    ok.time = 2.0;
    ok.rotation[0] = 0.5f;
    ok.rotation[1] = 1.0f;
    ok.rotation[2] = 0.25f;
    ok.scale[1] = 2.0f;
    box.keyframes.push_back(ok);
    ok.time = 4.0;
    box.keyframes.push_back(ok);
    s.object_tracks.push_back(box);
    p.scenes.push_back(s);

    engine::scene_record other;
    other.id = "s2";
    other.name = "Other";
    // The first scene already holds its own copy of the track. This one keeps the id "cam" and the
    // key at 1.0004, and its FOV of 90 tells a test which scene was loaded.
    cam.keyframes.resize(1);
    cam.keyframes[0].fov = 90.0f;
    other.camera_tracks.push_back(cam);
    p.scenes.push_back(other);
    // Each key its own, as in a project read from a file and in the editor before a window opens.
    engine::make_key_identities_distinct(p);
    return p;
}

// The tracks the forms write, scene by scene.
bool same_tracks(const engine::project& a, const engine::project& b) {
    // Scenes must agree in number and order. Scene names and other project fields are not
    // compared, so a change there would pass unnoticed.
    if (a.scenes.size() != b.scenes.size()) return false;
    for (std::size_t i = 0; i < a.scenes.size(); ++i) {
        const engine::scene_record& x = a.scenes[i];
        const engine::scene_record& y = b.scenes[i];
        if (x.id != y.id || x.camera_tracks != y.camera_tracks || x.light_tracks != y.light_tracks ||
            x.object_tracks != y.object_tracks)
            return false;
    }
    return true;
}

// A plain == would take 0.0 and -0.0 for equal and would never match a NaN with itself; comparing
// the bytes does neither.
bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// What a keystroke does to a box: the text changes and its change callback runs.
void type_into(tk::gui_input_box* box, const std::string& text) {
    // The whole text arrives in one step, so typing "45" this way counts as one edit, not two. The
    // callback is run here by hand, and a box without one just changes its text.
    box->set_text(text);
    if (box->on_change) box->on_change(box->text);
}

// An editor with a panel, a manager and a project of its own, wired so that every edit is applied
// at once. The editor is declared after the manager it was built on and so is destroyed before it.
template <typename Editor>
struct form {
    tk::gui_manager manager;
    tk::gui_panel* panel = nullptr;
    std::unique_ptr<Editor> editor;
    engine::project project = fixture();
    int edits = 0;

    explicit form(float w = 320.0f, float h = 420.0f) {
        panel = manager.add_panel();
        panel->set_size(w, h);
        editor = std::make_unique<Editor>(manager, panel);
        // The counter goes up before the apply and whatever its outcome, so refused edits count
        // too. The return value of apply is dropped; tests that need it call apply again or look
        // at last_error.
        editor->on_edit = [this] {
            ++edits;
            editor->apply(project);
        };
        editor->wire_inputs();
    }
    Editor& operator*() { return *editor; }
    Editor* operator->() { return editor.get(); }
};

// Nothing is loaded here, so this pins what the constructor leaves: a hidden panel, placeholder
// texts, and the light and extra rows hidden while they keep their place in the layout.
TEST(keyframe_forms, the_form_has_its_rows_sizes_and_tab_ring) {
    form<eg::CameraKeyframeEditor> f;
    EXPECT_FALSE(f.panel->visible);
    EXPECT_FALSE(f.panel->resizable || f.panel->resize_corner || f.panel->resize_top || f.panel->resize_left);
    EXPECT_EQ(f.panel->min_width, 240.0f);
    EXPECT_EQ(f.panel->min_height, 240.0f);
    // cw = 320 - 12; a control is 308 - 126 wide, a third (308 - 134) / 3.
    struct row {
        tk::gui_label* label;
        float y;
        const char* text;
        bool shown;
    };
    // From the time row at 42 the rows step by 26, hidden ones included, so the last extra row
    // stands at 276 + 3 * 26 = 354.
    const std::vector<row> rows = {
        {f->title_label, 6, "Edit Keyframe", true},     {f->item_label, 22, "Item: -", true},
        {f->time_label, 42, "Time (s)", true},          {f->interp_label, 68, "Interp", true},
        {f->light_type_label, 94, "Light Type", false}, {f->casts_shadows_label, 120, "Casts Shadows", false},
        {f->vector_labels[0], 146, "Position", true},   {f->vector_labels[1], 172, "Target", true},
        {f->vector_labels[2], 198, "Rotation (YPR)", true}, {f->scalar_labels[0], 224, "FOV", true},
        {f->scalar_labels[1], 250, "Near", true},        {f->extra_labels[0], 276, "", false},
        {f->extra_labels[3], 354, "", false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(r.label->x, 0.0f);
        EXPECT_EQ(r.label->y, r.y);
        EXPECT_EQ(r.label->text(), r.text);
        EXPECT_EQ(r.label->visible, r.shown);
        EXPECT_FALSE(r.label->draw_background);
    }
    EXPECT_EQ(f->title_label->w, 308.0f);
    EXPECT_EQ(f->time_label->w, 118.0f);
    EXPECT_EQ(f->time_input->x, 126.0f);
    // A box starts 2 above its label, 40 against 42, which is why the inputs below are expected at
    // 170 and 352 for labels at 172 and 354.
    EXPECT_EQ(f->time_input->y, 40.0f);
    EXPECT_EQ(f->time_input->w, 182.0f);
    EXPECT_EQ(f->time_input->h, 22.0f);
    EXPECT_EQ(f->interp_dropdown->y, 66.0f);
    ASSERT_EQ(f->interp_dropdown->items.size(), 7u);
    EXPECT_EQ(f->interp_dropdown->items[6].label, "hermite");
    // Three boxes of 58 at a step of 62 leave gaps of 4, and the last ends at 126 + 124 + 58 =
    // 308, the full content width.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(f->vector_inputs[1][i]->x, 126.0f + i * 62.0f);
        EXPECT_EQ(f->vector_inputs[1][i]->y, 170.0f);
        EXPECT_EQ(f->vector_inputs[1][i]->w, 58.0f);
    }
    EXPECT_EQ(f->extra_inputs[3]->y, 352.0f);
    EXPECT_FALSE(f->extra_inputs[3]->visible);

    // Sixteen inputs in creation order; the ring wraps both ways through the hidden ones.
    ASSERT_EQ(f->tab_list.size(), 16u);
    EXPECT_EQ(f->tab_list.front(), f->time_input);
    EXPECT_EQ(f->tab_list[1], f->vector_inputs[0][0]);
    // One time box and three rows of three come first, so the two scalars sit at 10 and 11 and the
    // four extras at 12 to 15. Later tests address inputs by these positions.
    EXPECT_EQ(f->tab_list[10], f->scalar_inputs[0]);
    EXPECT_EQ(f->tab_list.back(), f->extra_inputs[3]);
    for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(f->tab_list[i]->tab_index, static_cast<int>(i));
    EXPECT_EQ(f->extra_inputs[3]->next_tab, f->time_input);
    EXPECT_EQ(f->time_input->previous_tab, f->extra_inputs[3]);
    EXPECT_EQ(f->extra_inputs[2]->next_tab, f->extra_inputs[3]);
}

// The constructor, load and apply must all accept a null panel: no inputs are created, apply
// reports false and the project stays as it was.
TEST(keyframe_forms, a_form_without_a_panel_does_nothing) {
    tk::gui_manager manager;
    eg::CameraKeyframeEditor editor(manager, nullptr);
    engine::project p = fixture();
    const engine::project before = p;
    editor.load(p, "s1", 0, 0);
    EXPECT_TRUE(editor.tab_list.empty());
    EXPECT_FALSE(editor.apply(p));
    EXPECT_TRUE(same_tracks(p, before));
}

TEST(keyframe_forms, each_form_loads_its_rows_from_the_keyframe) {
    struct c {
        const char* what;
        std::vector<std::string> texts;  // the sixteen inputs in Tab order, "" for hidden rows left alone
    };
    form<eg::CameraKeyframeEditor> cam;
    cam->load(cam.project, "s1", 0, 0);
    form<eg::LightKeyframeEditor> light;
    light->load(light.project, "s1", 0, 0);
    form<eg::ObjectKeyframeEditor> obj;
    obj->load(obj.project, "s1", 0, 0);
    // Angles are stored in radians and shown in degrees: a camera yaw of 0.5 reads 28.648. The
    // object's yaw comes from rotation[1], so 1.0 reads 57.296 in the first box of its row. Colour
    // channels read as whole numbers, 0x30 as 48. Light values the fixture leaves unset, such as
    // the direction, show the defaults of the keyframe type.
    const std::vector<std::pair<eg::KeyframeEditorBase*, c>> cases = {
        {cam.editor.get(),
         {"camera",
          {"1.000", "0.123", "-2.500", "7.000", "0.000", "0.000", "0.333", "28.648", "-14.324", "5.730", "60.000",
           "0.100", "", "", "", ""}}},
        {light.editor.get(),
         {"light",
          {"2.000", "0.000", "0.000", "0.000", "0.000", "-1.000", "0.000", "48", "32", "16", "1.000", "5.000", "0.250",
           "0.500", "1.500", "16.000"}}},
        {obj.editor.get(),
         {"object (yaw is rot y, pitch rot x)",
          {"2.000", "0.000", "0.000", "0.000", "1.000", "2.000", "1.000", "57.296", "28.648", "14.324", "", "", "",
           "", "", ""}}},
    };
    for (const auto& [editor, expected] : cases) {
        SCOPED_TRACE(expected.what);
        EXPECT_TRUE(editor->panel()->visible);
        for (std::size_t i = 0; i < 16; ++i) {
            // Hidden inputs are skipped, so their empty expected texts are placeholders and are
            // never compared.
            if (!editor->tab_list[i]->visible) continue;
            EXPECT_EQ(editor->tab_list[i]->text, expected.texts[i]) << "input " << i;
            // Text and committed text must agree after a load, or the box would start out as if it
            // held an edit in progress.
            EXPECT_EQ(editor->tab_list[i]->committed_text, editor->tab_list[i]->text);
        }
    }
    EXPECT_EQ(cam->title_label->text(), "Edit Camera Keyframe");
    EXPECT_EQ(cam->item_label->text(), "Item: Cam");
    EXPECT_EQ(cam->interp_dropdown->selected_index, engine::interpolation_mode::ease_in);
    EXPECT_FALSE(cam->light_type_dropdown->visible);
    EXPECT_FALSE(cam->extra_inputs[0]->visible);

    EXPECT_EQ(light->title_label->text(), "Edit Light Keyframe");
    EXPECT_EQ(light->vector_labels[1]->text(), "Direction");
    EXPECT_EQ(light->vector_labels[2]->text(), "Color RGB");
    EXPECT_EQ(light->scalar_labels[0]->text(), "Intensity");
    EXPECT_EQ(light->extra_labels[0]->text(), "Fill");
    EXPECT_EQ(light->extra_labels[3]->text(), "Shine");
    EXPECT_TRUE(light->extra_inputs[3]->visible);
    EXPECT_EQ(light->light_type_dropdown->selected_index, 0) << "an unknown type shows Point";
    EXPECT_EQ(light->casts_shadows_dropdown->selected_index, 1);

    EXPECT_EQ(obj->title_label->text(), "Edit Object Keyframe");
    EXPECT_EQ(obj->vector_labels[1]->text(), "Scale");
    EXPECT_FALSE(obj->scalar_labels[0]->visible);
    EXPECT_FALSE(obj->scalar_inputs[1]->visible);

    // Loading never asks for an apply.
    EXPECT_EQ(cam.edits + light.edits + obj.edits, 0);
}

// Each index is one past the end: the camera track has keys 0 and 1, and the scene has the single
// camera track 0. The third case names a scene that does not exist.
TEST(keyframe_forms, a_missing_keyframe_hides_the_form) {
    form<eg::CameraKeyframeEditor> f;
    for (const auto& [scene, track, key] : std::vector<std::tuple<std::string, std::uint64_t, std::uint64_t>>{
             {"s1", 0, 2}, {"s1", 1, 0}, {"nowhere", 0, 0}}) {
        // A good load first makes the panel visible, so the hidden state checked below comes from
        // the failed load and not from construction.
        f->load(f.project, "s1", 0, 0);
        f->load(f.project, scene, track, key);
        EXPECT_FALSE(f.panel->visible) << scene << " " << track << " " << key;
        EXPECT_EQ(f->title_label->text(), "Edit Camera Keyframe");
    }
}

// The form compares each input with the text it was loaded with and writes just those that
// changed. Without that, one keystroke in the FOV box would round the whole keyframe to three
// decimals.
TEST(keyframe_forms, only_changed_inputs_are_written_and_untouched_values_keep_their_bits) {
    form<eg::CameraKeyframeEditor> f;
    f->load(f.project, "s1", 0, 0);
    type_into(f->scalar_inputs[0], "45");
    EXPECT_EQ(f.edits, 1);
// Looks the key up on each call instead of holding a reference, since apply may rearrange the
// keyframes. The times typed in this test stay below 3, so the key remains at index 0.
const auto k = [&f]() -> const engine::camera_keyframe& { return f.project.scenes[0].camera_tracks[0].keyframes[0]; };
    EXPECT_EQ(k().fov, 45.0f);
    EXPECT_EQ(k().time, 1.0004) << "the time shown as 1.000 stays at 1.0004";
    EXPECT_TRUE(same_bits(k().position[0], 0.12345f));
    EXPECT_TRUE(same_bits(k().target[2], 1.0f / 3.0f));
    // Read back from its text, 28.648 degrees would give about 0.500002 instead of 0.5.
    EXPECT_TRUE(same_bits(k().yaw, 0.5f)) << "no degree round trip";
    EXPECT_EQ(f.project.scenes[0].camera_tracks[0].interpolation, engine::interpolation_mode::ease_in);

    // Typed back to the text it was loaded with, after a change: the value typed is written.
    type_into(f->vector_inputs[0][0], "0.5");
    type_into(f->vector_inputs[0][0], "0.123");
    EXPECT_EQ(k().position[0], 0.123f);
    // Degrees to radians in single precision; FOV 0 and a negative near plane stay as typed.
    type_into(f->vector_inputs[2][1], "90");
    // The expected value is the same single precision product the form computes, so an exact
    // comparison holds.
    EXPECT_EQ(k().pitch, 90.0f * 0.017453292f);
    type_into(f->scalar_inputs[0], "0");
    type_into(f->scalar_inputs[1], "-1");
    EXPECT_EQ(k().fov, 0.0f);
    EXPECT_EQ(k().near_z, -1.0f);
    type_into(f->time_input, "1.000");
    EXPECT_EQ(k().time, 1.0004) << "the text as loaded is no change";
    type_into(f->time_input, "1.5");
    type_into(f->time_input, "1.000");
    EXPECT_EQ(k().time, 1.0) << "typed back after a change, the time is written";
    // Selecting an entry and running its callback are done as two steps, the dropdown's
    // counterpart of type_into.
    f->interp_dropdown->set_selected_index(6);
    f->interp_dropdown->on_change(6);
    EXPECT_EQ(f.project.scenes[0].camera_tracks[0].interpolation, engine::interpolation_mode::hermite);
}

// A leading number is read and the rest ignored, and blanks before it are skipped, so the first
// two texts do store a value. The others give no finite float, 1e40 because it exceeds the largest
// float of about 3.4e38, and leave the stored FOV alone.
TEST(keyframe_forms, typed_numbers_that_do_not_read_change_nothing) {
    struct c {
        const char* text;
        float stored;
    };
    const c cases[] = {
        {"12abc", 12.0f}, {"  -3.5", -3.5f}, {"abc", 60.00049f}, {"", 60.00049f}, {"nan", 60.00049f},
        {"inf", 60.00049f}, {"-infinity", 60.00049f}, {"1e40", 60.00049f}, {"-", 60.00049f},
    };
    for (const c& cs : cases) {
        SCOPED_TRACE(cs.text);
        // A new form for each text, so every case starts from the stored 60.00049 and not from the
        // value the case before it wrote.
        form<eg::CameraKeyframeEditor> f;
        f->load(f.project, "s1", 0, 0);
        type_into(f->scalar_inputs[0], cs.text);
        EXPECT_TRUE(same_bits(f.project.scenes[0].camera_tracks[0].keyframes[0].fov, cs.stored));
    }
}

// Limits are applied on the way into the keyframe. The message of each failure names the text and
// the Tab position, as the same text occurs for several inputs.
TEST(keyframe_forms, light_values_are_clamped_and_colours_truncated) {
    struct c {
        std::size_t input;  // Tab position
        const char* text;
        // A pointer to member lets one table check different fields of the keyframe with the same
        // loop.
        float engine::light_keyframe::*field;
        float stored;
    };
    // Ambient is held to 0 to 3 and wrap to 0 to 1, while decay and shininess have a floor of 0: a
    // decay of 9 passes. Intensity has no floor, so -4 is stored as typed.
    const c scalars[] = {
        {12, "5", &engine::light_keyframe::ambient, 3.0f},  {12, "-1", &engine::light_keyframe::ambient, 0.0f},
        {13, "2", &engine::light_keyframe::wrap, 1.0f},     {13, "-0.5", &engine::light_keyframe::wrap, 0.0f},
        {14, "-2", &engine::light_keyframe::decay, 0.0f},   {14, "9", &engine::light_keyframe::decay, 9.0f},
        {15, "-1", &engine::light_keyframe::shininess, 0.0f},
        {10, "-4", &engine::light_keyframe::intensity, -4.0f},
        {11, "0", &engine::light_keyframe::radius, 0.0f},
    };
    for (const c& cs : scalars) {
        SCOPED_TRACE(std::string(cs.text) + " in input " + std::to_string(cs.input));
        form<eg::LightKeyframeEditor> f;
        f->load(f.project, "s1", 0, 0);
        type_into(f->tab_list[cs.input], cs.text);
        EXPECT_EQ(f.project.scenes[0].light_tracks[0].keyframes[0].*cs.field, cs.stored);
    }

    struct colour {
        std::size_t channel;
        const char* text;
        std::uint32_t stored;
    };
    // Red is the lowest byte. 300 is held to 255 and gives FF there, 12.9 loses its fraction and
    // gives 0C in green, and 1e30 gives FF in blue. Text that is no number keeps the stored
    // channel. The alpha of 80 has no input and must survive every edit.
    const colour colours[] = {
        {0, "300", 0x801020FFu}, {0, "-5", 0x80102000u}, {1, "12.9", 0x80100C30u}, {2, "1e30", 0x80FF2030u},
        {2, "nan", 0x80102030u}, {1, "x", 0x80102030u},
    };
    for (const colour& cs : colours) {
        SCOPED_TRACE(cs.text);
        form<eg::LightKeyframeEditor> f;
        f->load(f.project, "s1", 0, 0);
        type_into(f->vector_inputs[2][cs.channel], cs.text);
        EXPECT_EQ(f.project.scenes[0].light_tracks[0].keyframes[0].color, cs.stored);
    }
}

TEST(keyframe_forms, light_dropdowns_write_only_when_picked) {
    form<eg::LightKeyframeEditor> f;
    f->load(f.project, "s1", 0, 0);
    // The reference stays on the right key because this test never edits the time, which is what
    // moves keys.
    const engine::light_keyframe& k = f.project.scenes[0].light_tracks[0].keyframes[0];
    // The dropdown shows entry 0 for the unknown type 7. Were its index written along with the
    // intensity, this unrelated keystroke would turn 7 into 0.
    type_into(f->scalar_inputs[0], "2");
    EXPECT_EQ(k.type, 7) << "an untouched type keeps the stored value";
    EXPECT_TRUE(k.casts_shadows);
    f->light_type_dropdown->set_selected_index(2);
    f->light_type_dropdown->on_change(2);
    f->casts_shadows_dropdown->set_selected_index(0);
    f->casts_shadows_dropdown->on_change(0);
    EXPECT_EQ(k.type, 2);
    EXPECT_FALSE(k.casts_shadows);
    EXPECT_EQ(k.inner_angle, 0.5f);
    // One typed box and two picks make three edits, so set_selected_index on its own must not ask
    // for an apply.
    EXPECT_EQ(f.edits, 3);
}

// The boxes run yaw, pitch, roll while the stored array runs x, y, z. Box 0 therefore writes
// rotation[1], box 1 writes rotation[0], and box 2 writes rotation[2].
TEST(keyframe_forms, object_rotation_rows_are_yaw_pitch_roll) {
    form<eg::ObjectKeyframeEditor> f;
    f->load(f.project, "s1", 0, 0);
    const engine::object_keyframe& k = f.project.scenes[0].object_tracks[0].keyframes[0];
    type_into(f->vector_inputs[2][0], "90");   // yaw
    EXPECT_EQ(k.rotation[1], 90.0f * 0.017453292f);
    EXPECT_TRUE(same_bits(k.rotation[0], 0.5f)) << "pitch untouched";
    type_into(f->vector_inputs[2][1], "-45");  // pitch
    type_into(f->vector_inputs[2][2], "180");  // roll
    EXPECT_EQ(k.rotation[0], -45.0f * 0.017453292f);
    EXPECT_EQ(k.rotation[2], 180.0f * 0.017453292f);
    type_into(f->vector_inputs[1][0], "-1");
    // A negative scale is stored as typed, and the neighbouring box, which nobody touched, keeps
    // its 2.
    EXPECT_EQ(k.scale[0], -1.0f);
    EXPECT_EQ(k.scale[1], 2.0f);
}

TEST(keyframe_forms, the_window_keeps_to_its_keyframe) {
    // A time edit moves the key past its neighbour; the next keystroke still writes it.
    {
        form<eg::ObjectKeyframeEditor> f;
        f->load(f.project, "s1", 0, 0);
        // The keys stand at 2 and 4. Moving the first to 5 puts it behind the other, so the open
        // key changes from index 0 to index 1.
        type_into(f->time_input, "5");
        const auto& keys = f.project.scenes[0].object_tracks[0].keyframes;
        ASSERT_EQ(keys.size(), 2u);
        EXPECT_EQ(keys[0].time, 4.0);
        EXPECT_EQ(keys[1].time, 5.0);
        // A form that still trusted index 0 would write this into the key at 4.
        type_into(f->vector_inputs[0][0], "7");
        EXPECT_EQ(keys[1].position[0], 7.0f);
        EXPECT_EQ(keys[0].position[0], 0.0f);
        EXPECT_EQ(f->keyframe_index(), 1u);
    }
    // Tracks reordered under the open window: found again by id.
    {
        form<eg::CameraKeyframeEditor> f;
        // Opens the second key, at time 3. The track inserted below also has a second key at time
        // 3, so a form that went by track position or by key time would write into the wrong
        // track.
        f->load(f.project, "s1", 0, 1);
        auto& tracks = f.project.scenes[0].camera_tracks;
        engine::camera_track extra;
        extra.id = "extra";
        extra.keyframes.resize(2);
        extra.keyframes[1].time = 3.0;
        tracks.insert(tracks.begin(), extra);
        type_into(f->scalar_inputs[1], "0.5");
        EXPECT_EQ(tracks[1].keyframes[1].near_z, 0.5f);
        EXPECT_EQ(tracks[0].keyframes[1].near_z, 0.1f);
    }
    // The keyframe deleted, its track or its scene gone: nothing is written and the window hides.
    const std::vector<std::pair<const char*, void (*)(engine::project&)>> gone = {
        {"keyframe", [](engine::project& p) { p.scenes[0].camera_tracks[0].keyframes.erase(p.scenes[0].camera_tracks[0].keyframes.begin()); }},
        {"track", [](engine::project& p) { p.scenes[0].camera_tracks[0].id = "renamed"; }},
        {"scene", [](engine::project& p) { p.scenes.erase(p.scenes.begin()); }},
    };
    // Each removal leaves something plausible in the old place: the key at 3 slides to index 0,
    // the renamed track stays where it was, and the second scene, with its own track "cam",
    // becomes the first. Writing by position would change one of these.
    for (const auto& [what, remove] : gone) {
        SCOPED_TRACE(what);
        form<eg::CameraKeyframeEditor> f;
        f->load(f.project, "s1", 0, 0);
        remove(f.project);
        // Copied after the removal, so the comparison covers the keystroke alone.
        const engine::project before = f.project;
        type_into(f->scalar_inputs[0], "10");
        EXPECT_TRUE(same_tracks(f.project, before));
        EXPECT_FALSE(f.panel->visible);
        EXPECT_EQ(f->last_error(), "The keyframe no longer exists.");
    }
}

TEST(keyframe_forms, a_time_taken_by_another_keyframe_is_refused) {
    form<eg::CameraKeyframeEditor> f;
    f->load(f.project, "s1", 0, 0);
    const engine::project before = f.project;
    type_into(f->scalar_inputs[0], "10");
    // This is not equal to 3.0 even in single precision, where neighbouring values near 3 lie
    // about 0.00000024 apart. The refusal therefore goes by closeness and not by equality.
    type_into(f->time_input, "3.0000004");
    // The keystroke has already tried to apply. The second call is made for its return value, and
    // it is refused again because the time is still in the box.
    EXPECT_FALSE(f->apply(f.project));
    EXPECT_EQ(f->last_error(), "Another keyframe already has time 3.000s.");
    EXPECT_EQ(f.project.scenes[0].camera_tracks[0].keyframes[0].fov, 10.0f) << "the earlier edit stays";
    EXPECT_EQ(f.project.scenes[0].camera_tracks[0].keyframes[0].time, 1.0004);
    EXPECT_TRUE(f.panel->visible);
    // A free time goes through, and the window follows.
    type_into(f->time_input, "3.5");
    EXPECT_EQ(f->last_error(), "");
    // The key now lies behind the one at 3, hence index 1, and its edited FOV has moved with it.
    // The time is read in single precision and then widened to double.
    EXPECT_EQ(f.project.scenes[0].camera_tracks[0].keyframes[1].time, static_cast<double>(3.5f));
    EXPECT_EQ(f.project.scenes[0].camera_tracks[0].keyframes[1].fov, 10.0f);
    (void)before;
}

// A refused time does not stall the window: later keystrokes in other boxes are written, the refusal stays
// on the window's own message line and the typed time stays in its box until it is corrected or the window
// is loaded again. A negative time, which a save refuses, is refused the same way.
TEST(keyframe_forms, a_refused_time_stays_shown_while_other_boxes_are_written) {
    form<eg::CameraKeyframeEditor> f;
    f->load(f.project, "s1", 0, 0);
    // Index 0 remains the open key throughout: the one time accepted in this test is 2, still
    // ahead of the second key at 3.
    const auto key = [&f]() -> const engine::camera_keyframe& {
        return f.project.scenes[0].camera_tracks[0].keyframes[0];
    };
    EXPECT_FALSE(f->message_label->visible);
    type_into(f->time_input, "3");
    EXPECT_EQ(key().time, 1.0004);
    EXPECT_TRUE(f->message_label->visible);
    EXPECT_EQ(f->message_label->text(), "Another keyframe already has time 3.000s.");

    // Each apply meets the refused time again, since it is still in its box. It must pass over
    // that one value, write the others and leave the message standing.
    type_into(f->scalar_inputs[0], "20");
    EXPECT_EQ(key().fov, 20.0f) << "a keystroke after the refusal is written";
    type_into(f->vector_inputs[0][1], "4");
    EXPECT_EQ(key().position[1], 4.0f);
    EXPECT_EQ(key().time, 1.0004);
    EXPECT_EQ(f->time_input->text, "3") << "the typed time is kept";
    EXPECT_EQ(f->message_label->text(), "Another keyframe already has time 3.000s.");
    EXPECT_EQ(f->last_error(), "Another keyframe already has time 3.000s.");

    // A free time clears the message and the error together, and the FOV written during the
    // refusal is still there.
    type_into(f->time_input, "2");
    EXPECT_EQ(key().time, 2.0);
    EXPECT_EQ(key().fov, 20.0f);
    EXPECT_FALSE(f->message_label->visible);
    EXPECT_EQ(f->last_error(), "");

    type_into(f->time_input, "-1");
    // The key keeps 2, the last time accepted, and not the 1.0004 it was loaded with.
    EXPECT_EQ(key().time, 2.0);
    EXPECT_EQ(f->message_label->text(), "Keyframe time -1.000s must not be negative.");
    type_into(f->scalar_inputs[1], "0.5");
    EXPECT_EQ(key().near_z, 0.5f);
    EXPECT_EQ(key().time, 2.0);
    EXPECT_TRUE(f->message_label->visible);

    // Loading again discards the typed -1 as well as the message, and the box shows the stored
    // time.
    f->load(f.project, "s1", 0, 0);
    EXPECT_FALSE(f->message_label->visible);
    EXPECT_EQ(f->time_input->text, "2.000");
}

// The refusal is seen where it is said: in each window at the editor's size and font, the message line
// stands right below the last row shown, whole inside the window's view without scrolling, and the window
// goes back to its own height once the message is gone.
template <typename Editor>
void expect_message_in_view(float window_h, const char* last_row) {
    SCOPED_TRACE(last_row);
    // The editor is given a pointer to this font. Declared before the form, the font is destroyed
    // after it.
    const velmar::gamedev::core::font font =
        velmar::gamedev::core::font::from_file(velmar::gamedev::core::bundled_font_path(), 13.0f);
    form<Editor> f(430.0f, window_h);
    f->set_font(&font);
    f->load(f.project, "s1", 0, 0);
    gui_test::ui_driver ui(1000, 700);
    ui.frame(f.manager);
    const tk::gui_label& message = *f->message_label;
    // Taken before the refusal, while the message is still hidden, so this is the lower edge of
    // the ordinary rows. The panel's header is left out because it is not one of them.
    float last_bottom = 0.0f;
    for (const tk::gui_panel::child& c : f.panel->children)
        if (c.control->visible && c.control.get() != f.panel->header) last_bottom = std::max(last_bottom, c.control->y + c.control->h);
    type_into(f->time_input, "-1");
    ui.frame(f.manager);
    ASSERT_TRUE(message.visible);
    // With scroll_y at 0 the message's y can be held against the edges of the view directly,
    // without a scroll offset.
    const float view_top = f.panel->padding + f.panel->content_top;
    const float view_bottom = view_top + f.panel->compute_viewport().view_h;
    EXPECT_EQ(f.panel->scroll_y, 0.0f);
    EXPECT_GE(message.y, last_bottom) << "below the last row";
    EXPECT_LE(message.y, last_bottom + 8.0f) << "right below it";
    EXPECT_LE(message.y + message.h, view_bottom) << "inside the view";
    EXPECT_LE(message.text_height(), message.h) << "its text has its room";
    // 2.5 is free in all three fixtures, whose keys lie at 1.0004 and 3, at 2, and at 2 and 4, so
    // the same text ends the refusal for every form.
    type_into(f->time_input, "2.5");
    ui.frame(f.manager);
    EXPECT_FALSE(message.visible);
    EXPECT_EQ(f.panel->h, window_h);
}

TEST(keyframe_forms, the_refusal_is_shown_whole_below_the_last_row) {
    expect_message_in_view<eg::CameraKeyframeEditor>(360.0f, "Near");
    // The light form shows four more rows than the camera form, hence the taller window.
    expect_message_in_view<eg::LightKeyframeEditor>(430.0f, "Shine");
    expect_message_in_view<eg::ObjectKeyframeEditor>(360.0f, "Rotation (YPR)");
}

// Every line a label draws, descent included, ends above the boxes of the rows below it: a long item
// name's descenders are not hidden under the time box.
template <typename Editor>
void expect_lines_clear_of_the_rows_below(const char* name) {
    SCOPED_TRACE(name);
    const velmar::gamedev::core::font font =
        velmar::gamedev::core::font::from_file(velmar::gamedev::core::bundled_font_path(), 13.0f);
    form<Editor> f(430.0f, 430.0f);
    f->set_font(&font);
    f->load(f.project, "s1", 0, 0);
    for (const tk::gui_panel::child& lc : f.panel->children) {
        const auto* label = dynamic_cast<const tk::gui_label*>(lc.control.get());
        // A hidden or empty label draws no line that could run into a control.
        if (!label || !label->visible || label->text().empty() || label == f->message_label) continue;
        // The line is measured on a text with a descender and taken as at least 12 high, so a
        // label whose own text has none is held to the same limit.
        const float text_bottom = label->y + label->padding_y + std::max(12.0f, font.measure_text("Hg").h);
        for (const tk::gui_panel::child& cc : f.panel->children) {
            const tk::gui_control& c = *cc.control;
            if (!c.visible || dynamic_cast<const tk::gui_label*>(&c) || &c == f.panel->header) continue;
            // Only controls that start lower and share some of the label's width matter. The time
            // label ends at 118 and its box starts at 126, so those two are not compared, while
            // the item label above can reach over that box.
            const bool below = c.y > label->y, side_by_side = c.x < label->x + label->w && label->x < c.x + c.w;
            if (below && side_by_side) {
                EXPECT_LE(text_bottom, c.y) << '"' << label->text() << "\" runs into the control at y " << c.y;
            }
        }
    }
}

TEST(keyframe_forms, label_lines_end_above_the_rows_below_them) {
    expect_lines_clear_of_the_rows_below<eg::CameraKeyframeEditor>("camera");
    expect_lines_clear_of_the_rows_below<eg::LightKeyframeEditor>("light");
    expect_lines_clear_of_the_rows_below<eg::ObjectKeyframeEditor>("object");
}

TEST(keyframe_forms, scenes_are_found_by_id_before_name) {
    engine::project p = fixture();
    p.scenes[0].name = "s2";  // named like the later scene's id
    // The id of the second scene wins although the first scene, met earlier in the list, bears the
    // same name.
    EXPECT_EQ(eg::find_scene_for_keyframe_editor(p, "s2"), &p.scenes[1]);
    EXPECT_EQ(eg::find_scene_for_keyframe_editor(p, "Other"), &p.scenes[1]);
    EXPECT_EQ(eg::find_scene_for_keyframe_editor(p, "s1"), &p.scenes[0]);
    // A scene without an id is still found by its position, here as "scene_0".
    p.scenes[0].id.clear();
    EXPECT_EQ(eg::find_scene_for_keyframe_editor(p, "scene_0"), &p.scenes[0]);
    EXPECT_EQ(eg::find_scene_for_keyframe_editor(p, "nothing"), nullptr);

    form<eg::CameraKeyframeEditor> f;
    f.project.scenes[0].name = "s2";
    f->load(f.project, "s2", 0, 0);
    // 90 is the FOV of the second scene's camera. Had load matched the name first, the box would
    // read 60.000.
    EXPECT_EQ(f->scalar_inputs[0]->text, "90.000");
}

TEST(keyframe_forms, shared_helpers) {
    // Entries 0 to 6 pass unchanged, and an index outside them falls back to 0, so a bad stored
    // value still selects a valid entry.
    EXPECT_EQ(eg::keyframe_interpolation_index(0), 0);
    EXPECT_EQ(eg::keyframe_interpolation_index(6), 6);
    EXPECT_EQ(eg::keyframe_interpolation_index(7), 0);
    EXPECT_EQ(eg::keyframe_interpolation_index(-1), 0);
    tk::gui_input_box box;
    // A missing box and a text without a finite number both give the fallback, while trailing
    // letters after a number are ignored.
    EXPECT_EQ(eg::parse_float_or(nullptr, 2.0f), 2.0f);
    box.text = " 4.25xyz";
    EXPECT_EQ(eg::parse_float_or(&box, 2.0f), 4.25f);
    box.text = "nan";
    EXPECT_EQ(eg::parse_float_or(&box, 2.0f), 2.0f);
    // Rounds to three decimals, 1.23456 to 1.235, and sets both texts so that the box does not
    // look edited; the caret ends up behind the last character.
    eg::set_input_number(&box, 1.23456f);
    EXPECT_EQ(box.text, "1.235");
    EXPECT_EQ(box.committed_text, "1.235");
    EXPECT_EQ(box.caret, box.text.size());
}

// Unlike type_into, this sends characters through the driver and the manager's frame, so it covers
// the way from a key to the project.
TEST(keyframe_forms, typing_in_a_frame_applies_each_keystroke) {
    form<eg::CameraKeyframeEditor> f;
    gui_test::ui_driver driver(400, 480);
    f->load(f.project, "s1", 0, 0);
    tk::gui_input_box* fov = f->scalar_inputs[0];
    // Empties the loaded 60.000 so that the typed digits stand alone. This must not count as an
    // edit, as the two keystrokes below account for the whole count of 2.
    fov->set_text("");
    fov->committed_text.clear();
    tk::take_keyboard_focus(fov);
    fov->focused = true;
    // One character per frame: the first apply sees "4" and the second "45".
    driver.type("4");
    driver.frame(f.manager);
    driver.type("5");
    driver.frame(f.manager);
    // Given up before the form goes out of scope, so the keyboard focus does not keep pointing at
    // a destroyed box.
    tk::drop_keyboard_focus(fov);
    EXPECT_EQ(fov->text, "45");
    EXPECT_EQ(f.edits, 2);
    EXPECT_EQ(f.project.scenes[0].camera_tracks[0].keyframes[0].fov, 45.0f);
}

}  // namespace
