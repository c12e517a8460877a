// Value controls of the inspector strip: the control table, field layout, hit tests, edits resolved against
// the row's keys with their errors, clicks on each field and the inline numeric edit with its keyboard.

#include "engine/gui/timeline/timeline_inspector_controls.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/gui/timeline/timeline_rig.h"
#include "gui/gui_input_box.h"
#include "gui/gui_manager.h"
#include "gui/keyboard_focus.h"

namespace {

namespace eg = velmar::gamedev::engine::gui;
using kind = eg::inspector_control_kind;
using timeline_test::rig;
using strings = std::vector<std::string>;

// A row of the given channel with keys at 1 and 4 carrying values 0.5 and 2, and colours.
eg::timeline_entry valued(const std::string& channel, int row_kind = 2) {
    // The ids "s1" and "obj" come back in the edits made from this row, and the row id "s1/obj/"
    // plus channel starts the arguments of the logged callbacks.
    eg::timeline_entry row("s1", "One", "obj", "Obj", row_kind, "Scenes");
    row.id = "s1/obj/" + channel;
    row.channel = channel;
    row.is_channel = true;
    row.add_key(1.0f, "a", false, false);
    row.add_key(4.0f, "b", false, false);
    // One value and one colour for each key, in key order: index 0 belongs to the key at 1 s,
    // index 1 to the one at 4 s.
    row.key_values = {0.5f, 2.0f};
    row.key_colors = {eg::key_color{10, 20, 30, 255}, eg::key_color{200, 100, 50, 255}};
    return row;
}

TEST(timeline_values, controls_come_from_the_channel) {
    struct c {
        const char* channel;
        kind k;
        float min, max;
        const char* label;
    };
    // The range hangs on the whole channel name, not its ending: "audio.gain" runs 0 to 2 but
    // "audio.eq_mid_gain" -12 to 12, and "post.blur_level" 0 to 8 but "post.wave_level" -1 to 1.
    // The label is what follows the first dot, so "transform.position.x" shows "position.x"; with
    // nothing after the dot, as in "camera.", the whole channel is shown. A channel without a dot,
    // or an unknown one such as "material.caustics_mix", gets no control and keeps the range 0 to
    // 1.
    for (const c& e : {c{"audio.gain", kind::slider, 0, 2, "gain"}, c{"audio.pan", kind::slider, -1, 1, "pan"},
                       c{"audio.eq_mid_gain", kind::slider, -12, 12, "eq_mid_gain"},
                       c{"material.glow_strength", kind::slider, 0, 8, "glow_strength"},
                       c{"post.blur_level", kind::slider, 0, 8, "blur_level"}, c{"post.wave_level", kind::slider, -1, 1, "wave_level"},
                       c{"scene.fog_color", kind::color, 0, 255, "fog_color"}, c{"light.color", kind::color, 0, 255, "color"},
                       c{"scene.shadows", kind::toggle, 0, 1, "shadows"}, c{"material.shader_id", kind::choice, 0, 1, "shader_id"},
                       c{"material.bump_texture_id", kind::resource, 0, 1, "bump_texture_id"},
                       c{"transform.position.x", kind::numeric, 0, 1, "position.x"}, c{"camera.", kind::numeric, 0, 1, "camera."},
                       c{"material.caustics_mix", kind::none, 0, 1, ""}, c{"material", kind::none, 0, 1, ""},
                       c{"automation", kind::none, 0, 1, ""}}) {
        const eg::timeline_entry row = valued(e.channel);
        const eg::inspector_control ctl = eg::inspector_control_for_entry(&row);
        EXPECT_EQ(ctl.kind, e.k) << e.channel;
        EXPECT_EQ(ctl.min, e.min) << e.channel;
        EXPECT_EQ(ctl.max, e.max) << e.channel;
        EXPECT_EQ(ctl.label, e.label) << e.channel;
        // Unlike the label, the property keeps the full channel, since edits are addressed by it.
        EXPECT_EQ(ctl.property, e.k == kind::none ? "" : e.channel);
    }
    EXPECT_EQ(eg::inspector_control_for_entry(nullptr).kind, kind::none);
    EXPECT_STREQ(eg::inspector_control_kind_name(kind::color), "color");
    // A number outside the enumerators is named like none.
    EXPECT_STREQ(eg::inspector_control_kind_name(static_cast<kind>(42)), "none");
}

TEST(timeline_values, fields_need_room_in_the_strip) {
    eg::inspector_control slider;
    slider.kind = kind::slider;
    slider.property = "material.alpha";
    // The last numbers are the left and right limits of the strip and the value. The field ends 8
    // pixels before the right limit: 596 - 8 = 588, and a full slider is 160 wide. The value 3
    // lies above the default maximum of 1.
    std::optional<eg::inspector_field> f = eg::layout_inspector_slider(slider, 0, 0, 600, 4, 596, 3.0f);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->x, 588.0f - 160.0f);
    EXPECT_EQ(f->y, 25.0f);
    EXPECT_EQ(f->value, 1.0f);  // shown clamped
    EXPECT_EQ(f->fraction, 1.0f);
    EXPECT_EQ(eg::layout_inspector_slider(slider, 0, 0, 600, 4, 596, std::nullopt)->value, 0.0f);  // no value: min
    // A slider shrinks before it is given up: with a limit of 296 it ends at 288 and still has 64
    // pixels from 224 on. One pixel less and there is no field.
    EXPECT_TRUE(eg::layout_inspector_slider(slider, 0, 0, 300, 4, 296, 0.5f));   // 64 pixels left
    EXPECT_FALSE(eg::layout_inspector_slider(slider, 0, 0, 299, 4, 295, 0.5f));  // 63

    eg::inspector_control toggle = slider;
    toggle.kind = kind::toggle;
    EXPECT_TRUE(eg::layout_inspector_toggle(toggle, 0, 0, 600, 4, 286));   // R 278: starts at 224
    EXPECT_FALSE(eg::layout_inspector_toggle(toggle, 0, 0, 600, 4, 285));
    eg::inspector_control choice = slider;
    choice.kind = kind::choice;
    // The label is still empty here, and the choice reads "shader"; a resource shows its label.
    EXPECT_EQ(eg::layout_inspector_choice(choice, 0, 0, 600, 4, 596)->caption, "shader");
    choice.kind = kind::resource;
    choice.label = "bump_texture_id";
    EXPECT_EQ(eg::layout_inspector_choice(choice, 0, 0, 600, 4, 596)->caption, "bump_texture_id");
    eg::inspector_control numeric = slider;
    numeric.kind = kind::numeric;
    // The numeric field fits down to a limit of 210, where the toggle already needs 286. Without a
    // value, or with an infinite one, there is no field, while a slider falls back to its minimum.
    EXPECT_TRUE(eg::layout_inspector_numeric(numeric, 0, 0, 600, 4, 210, 1.0f, 0.1f));
    EXPECT_FALSE(eg::layout_inspector_numeric(numeric, 0, 0, 600, 4, 209, 1.0f, 0.1f));
    EXPECT_FALSE(eg::layout_inspector_numeric(numeric, 0, 0, 600, 4, 596, std::nullopt, 0.1f));
    EXPECT_FALSE(eg::layout_inspector_numeric(numeric, 0, 0, 600, 4, 596, std::numeric_limits<float>::infinity(), 0.1f));
    eg::inspector_control color = slider;
    color.kind = kind::color;
    EXPECT_FALSE(eg::layout_inspector_color(color, 0, 0, 600, 4, 596, std::nullopt));
    EXPECT_TRUE(eg::layout_inspector_color(color, 0, 0, 600, 4, 596, eg::key_color{1, 2, 3, 4}));
}

TEST(timeline_values, hits_on_fields) {
    eg::inspector_field slider;
    slider.x = 100;
    slider.y = 50;
    slider.width = 100;
    slider.height = 6;
    slider.min = -1;
    slider.max = 1;
    // The slider covers x 100 to 200 and y 50 to 56, both ends of x included, with 4 pixels of
    // grace above and below. The value is linear in x: 150 is halfway, so -1 + 0.5 * 2 = 0.
    EXPECT_FLOAT_EQ(*eg::hit_inspector_slider(slider, 100, 50), -1.0f);
    EXPECT_FLOAT_EQ(*eg::hit_inspector_slider(slider, 200, 60), 1.0f);  // 4 pixels below still counts
    EXPECT_FLOAT_EQ(*eg::hit_inspector_slider(slider, 150, 46), 0.0f);
    EXPECT_FALSE(eg::hit_inspector_slider(slider, 150, 45));
    EXPECT_FALSE(eg::hit_inspector_slider(slider, 201, 50));

    eg::inspector_field box = slider;
    box.height = 12;
    box.value = 2.0f;
    // The half that is hit decides the value, whatever the toggle holds now: from the middle at
    // 150 on it is true.
    EXPECT_EQ(*eg::hit_inspector_toggle(box, 149, 55), false);
    EXPECT_EQ(*eg::hit_inspector_toggle(box, 150, 55), true);
    // The left half steps down and the right half up, by 0.1 from the field's value of 2. The box
    // still carries the slider's range of -1 to 1, yet 2.1 comes out: steps are not clamped.
    EXPECT_FLOAT_EQ(*eg::hit_inspector_numeric_step(box, 120, 55), 1.9f);
    EXPECT_FLOAT_EQ(*eg::hit_inspector_numeric_step(box, 180, 55), 2.1f);
    EXPECT_FALSE(eg::hit_inspector_numeric_step(box, 180, 63));
    // A field that was never laid out takes no hit, not even at its own origin.
    EXPECT_FALSE(eg::point_in_inspector_field(eg::inspector_field{}, 0, 0));

    eg::inspector_field bars = slider;
    bars.x = 0;
    bars.width = 128;
    bars.height = 13;
    // Bars at y 50, 55, 60, each taking 2 pixels above and below; the overlap counts for the upper bar.
    EXPECT_EQ(eg::hit_inspector_color(bars, 64, 56.5f)->component, 1);
    // 64 of 128 pixels is half of 255. At y 54 both the first bar, reaching down to 55, and the
    // second, reaching up to 53, are hit, and the first wins. The third ends at 60 + 3 + 2 = 65.
    EXPECT_FLOAT_EQ(eg::hit_inspector_color(bars, 64, 56.5f)->value, 127.5f);
    EXPECT_EQ(eg::hit_inspector_color(bars, 64, 54)->component, 0);
    EXPECT_EQ(eg::hit_inspector_color(bars, 0, 65)->component, 2);
    EXPECT_FALSE(eg::hit_inspector_color(bars, 64, 66));
}

TEST(timeline_values, edits_resolve_against_the_nearest_key) {
    const eg::timeline_entry alpha = valued("material.alpha");
    eg::timeline_entry keyless = alpha;
    // Only the key times are emptied; the values stay, so it is the times that decide whether a
    // row can be edited.
    keyless.key_times.clear();
    const eg::timeline_entry plain = valued("material");
    const eg::timeline_entry unlit = valued("material.unlit");
    // The time 3 is 2 s from the key at 1 and 1 s from the key at 4, so the edit goes to 4.
    const eg::inspector_edit ok = eg::make_numeric_inspector_edit(&alpha, 3.0f, 7.0f);
    EXPECT_TRUE(ok.ok);
    EXPECT_EQ(ok.key_time, 4.0f);
    EXPECT_EQ(ok.number, 1.0f);  // a slider clamps
    EXPECT_EQ(ok.value_kind, 1);
    EXPECT_EQ(ok.scene_id, "s1");
    EXPECT_EQ(ok.item_id, "obj");
    EXPECT_EQ(ok.property, "material.alpha");
    const eg::timeline_entry numeric = valued("transform.x");
    EXPECT_EQ(eg::make_numeric_inspector_edit(&numeric, 0.0f, 7.0f).number, 7.0f);  // a numeric field does not
    // Each refusal below has a single cause: no row, a row with keys but no control, a toggle
    // given a number, and a slider without keys. That ties each message to its own check.
    EXPECT_EQ(eg::make_numeric_inspector_edit(nullptr, 0, 0).error, "No selected timeline row");
    EXPECT_EQ(eg::make_numeric_inspector_edit(&plain, 0, 0).error, "Selected timeline row has no editable inspector control");
    EXPECT_EQ(eg::make_numeric_inspector_edit(&unlit, 0, 0).error,
              "Inspector control 'material.unlit' does not accept this value type");
    EXPECT_EQ(eg::make_numeric_inspector_edit(&keyless, 0, 0).error, "Selected timeline row has no keyframe to edit");
    EXPECT_FALSE(eg::make_numeric_inspector_edit(&keyless, 0, 0).ok);
    EXPECT_EQ(eg::make_bool_inspector_edit(&unlit, 0, true).flag, true);
    EXPECT_EQ(eg::make_bool_inspector_edit(&alpha, 0, true).error,
              "Inspector control 'material.alpha' does not accept this value type");

    const eg::timeline_entry fog = valued("scene.fog_color", 4);
    // The property must be the control's own property plus a component such as ".g"; the number is
    // clamped to 255.
    const eg::inspector_edit green = eg::make_color_inspector_edit(&fog, 0.0f, "scene.fog_color.g", 300.0f);
    EXPECT_TRUE(green.ok);
    EXPECT_EQ(green.property, "scene.fog_color.g");
    EXPECT_EQ(green.number, 255.0f);
    EXPECT_EQ(eg::make_color_inspector_edit(&fog, 0.0f, "scene.fog_colour.g", 1.0f).error,
              "Inspector control 'scene.fog_color' does not accept color component values");
    // A row without a control has an empty property, so ".g" would pass as property plus
    // component. The kind has to be checked as well.
    EXPECT_EQ(eg::make_color_inspector_edit(&plain, 0.0f, ".g", 1.0f).error,
              "Inspector control '' does not accept color component values");
    EXPECT_EQ(eg::make_color_inspector_edit(nullptr, 0.0f, "x", 1.0f).error, "No selected timeline row");
}

TEST(timeline_values, typed_numbers_are_whole_finite_decimals) {
    const eg::timeline_entry row = valued("transform.x");
    struct c {
        const char* text;
        bool ok;
        float number;
    };
    // The text must be used up to its last character: an optional minus, digits with at most one
    // dot on either side of them, and an optional complete exponent. Blanks, a plus sign, "inf",
    // "nan" and hexadecimal are refused, although the C library's strtof reads them. "1e39" is
    // well formed but beyond the largest float, about 3.4e38.
    for (const c& e : {c{"2.5", true, 2.5f}, c{"-0.5", true, -0.5f}, c{".5", true, 0.5f}, c{"5.", true, 5.0f},
                       c{"1e3", true, 1000.0f}, c{"", false, 0}, c{"-", false, 0}, c{".", false, 0}, c{"abc", false, 0},
                       c{"2,5", false, 0}, c{" 2", false, 0}, c{"2 ", false, 0}, c{"+2", false, 0}, c{"1e39", false, 0},
                       c{"inf", false, 0}, c{"nan", false, 0}, c{"0x10", false, 0}, c{"1.2.3", false, 0},
                       c{"1e", false, 0}, c{"2abc", false, 0}, c{"-.", false, 0}, c{"-1.5e-1", true, -0.15f}}) {
        const eg::inspector_edit r = eg::parse_numeric_inspector_edit(&row, 0.0f, e.text);
        EXPECT_EQ(r.ok, e.ok) << e.text;
        // The number is compared only for accepted text; a refused one is judged by its message.
        if (e.ok)
            EXPECT_EQ(r.number, e.number) << e.text;
        else
            EXPECT_EQ(r.error, "Inspector numeric text is not a finite number") << e.text;
    }
}

// A rig whose rows are value rows; the selected one gets buttons A, Ed, Del, K-, K+ from x 430 (limit L),
// so fields end at R = 422.
struct value_rig : rig {
    // EXPECT_TRUE and not ASSERT_TRUE, because a fatal assertion returns from the function and
    // cannot be used in a constructor. The log is emptied last, so a test sees just what its own
    // clicks send.
    explicit value_rig(const std::string& channel, int row_kind = 2) {
        t.set_entries({valued(channel, row_kind)});
        EXPECT_TRUE(t.select_entry(t.rows[0].id));
        install();
        log.clear();
    }
};

TEST(timeline_values, slider_toggle_choice_and_colour_fields_fire_their_callbacks) {
    {
        value_rig r("material.alpha");  // slider (262, 309) 160 x 6
        // x 262 is the left end and gives 0, x 422 the right end and gives 1. The second click
        // lies at y 305, 4 pixels above the bar and still inside the grace.
        r.click(262.0f, 312.0f);
        r.click(422.0f, 305.0f);
        r.click(342.0f, 304.0f);  // 5 pixels above: nothing
        EXPECT_EQ(r.take_log(), (strings{"number s1/obj/material.alpha 1.000 material.alpha 0.000",
                                         "number s1/obj/material.alpha 1.000 material.alpha 1.000"}));
    }
    {
        value_rig r("material.unlit");  // toggle (368, 306) 54 x 12
        // With the playhead at 3 s the nearest key is the one at 4 s, which is the time in the
        // log. The middle of the toggle is x 395, so 380 sends false and 410 true.
        r.t.current_time = 3.0f;
        r.click(380.0f, 310.0f);
        r.click(410.0f, 310.0f);
        EXPECT_EQ(r.take_log(), (strings{"flag s1/obj/material.unlit 4.000 material.unlit false",
                                         "flag s1/obj/material.unlit 4.000 material.unlit true"}));
    }
    {
        value_rig r("material.shader_id");  // choice (368, 305) 54 x 14: the menu at screen coordinates
        r.ui.move(390.0f, 310.0f);
        r.ui.press(390.0f, 310.0f);
        auto ctx = r.ui.context();
        // The frame is drawn by hand because the origin has to differ from zero: the click at
        // (390, 310) must reach the menu as (490, 360).
        ctx.origin_x = 100.0f;
        ctx.origin_y = 50.0f;
        r.t.update_and_draw(ctx);
        r.ui.end_frame();
        EXPECT_EQ(r.take_log(), (strings{"menu s1/obj/material.shader_id 1.000 material.shader_id 490 360"}));
    }
    {
        value_rig r("scene.fog_color", 4);  // bars (294, 305) 128 wide at y 305, 310, 315
        // 358 - 294 = 64 of 128 pixels, hence 127.5 in both edits.
        r.click(358.0f, 311.5f);
        r.click(358.0f, 309.0f);  // the overlap of red and green counts for red
        EXPECT_EQ(r.take_log(), (strings{"number s1/obj/scene.fog_color 1.000 scene.fog_color.g 127.500",
                                         "number s1/obj/scene.fog_color 1.000 scene.fog_color.r 127.500"}));
    }
    {
        eg::timeline_entry keyless = valued("material.shader_id");
        keyless.key_times.clear();
        rig r;
        r.t.set_entries({keyless});
        ASSERT_TRUE(r.t.select_entry(keyless.id));
        r.take_log();
        r.click(530.0f, 310.0f);  // only "A": the field at (504, 305); without a key it fires nothing
        EXPECT_TRUE(r.take_log().empty());
    }
}

TEST(timeline_values, the_numeric_field_steps_and_edits_inline) {
    value_rig r("transform.x");  // numeric (314, 306) 112 x 16, value 0.5 (the key at 1 s)
    r.click(320.0f, 310.0f);
    r.click(420.0f, 310.0f);
    // Both steps start from 0.5: a click only sends the edit, and the row keeps its value until
    // new entries are set. Otherwise the second would bring 0.5 again.
    EXPECT_EQ(r.take_log(), (strings{"number s1/obj/transform.x 1.000 transform.x 0.400",
                                     "number s1/obj/transform.x 1.000 transform.x 0.600"}));

    // A double click in the middle half: the first click steps, the second opens the text edit.
    r.double_click(380.0f, 310.0f);
    EXPECT_EQ(r.take_log(), (strings{"number s1/obj/transform.x 1.000 transform.x 0.600"}));
    ASSERT_TRUE(r.t.numeric_edit_active);
    // The text starts from the row's value, not from the 0.6 just sent.
    EXPECT_EQ(r.t.numeric_edit_text, "0.5");
    EXPECT_TRUE(velmar::gamedev::gui::has_keyboard_focus());
    // The edit owns the keyboard: Backspace edits the text, A adds no keyframe.
    const auto tap = [&r](std::uint16_t code) {
        r.ui.tap(code);
        r.frame();
    };
    // Three 51 empty "0.5" and 0 adds nothing. Then 27, 18 and 47 give "-1."; the second 47 and
    // the second 27 are dropped, as a number has one dot and a minus only in front. 23 and 84 add
    // the 5 and the 2.
    for (std::uint16_t code : {51, 51, 51, 0, 27, 18, 47, 47, 27, 23, 84}) tap(code);
    EXPECT_EQ(r.t.numeric_edit_text, "-1.52");
    // Unlike 51, which takes one character, 117 clears the whole text.
    tap(117);
    EXPECT_EQ(r.t.numeric_edit_text, "");
    for (std::uint16_t code : {27, 18, 65, 23}) tap(code);
    // This commits "-1.5", closes the edit and gives the keyboard back.
    tap(36);
    EXPECT_FALSE(r.t.numeric_edit_active);
    EXPECT_FALSE(velmar::gamedev::gui::has_keyboard_focus());
    EXPECT_EQ(r.take_log(), (strings{"number s1/obj/transform.x 1.000 transform.x -1.500"}));

    // A lone minus commits nothing; Escape closes without sending.
    r.t.begin_numeric_edit(r.t.rows[0], 1.0f, "transform.x", 0.5f);
    for (std::uint16_t code : {117, 78, 76}) tap(code);
    // Opened afresh with "0.5", a number that could be sent, so the empty log shows that Escape
    // drops even valid text.
    r.t.begin_numeric_edit(r.t.rows[0], 1.0f, "transform.x", 0.5f);
    tap(53);
    EXPECT_FALSE(r.t.numeric_edit_active);
    EXPECT_TRUE(r.take_log().empty());

    // Under a GUI manager the Escape that closed the edit is marked as used.
    {
        velmar::gamedev::gui::gui_manager manager;
        auto owned = std::make_unique<eg::gui_timeline>();
        // Taken before the move: the timeline itself stays where it is on the heap, so the
        // reference holds for as long as the manager owns it.
        eg::gui_timeline& inner = *owned;
        manager.controls.push_back(std::move(owned));
        inner.set_size(600.0f, 320.0f);
        inner.set_entries({valued("transform.x")});
        inner.begin_numeric_edit(inner.rows[0], 1.0f, "transform.x", 0.5f);
        r.ui.tap(53);
        r.ui.frame(manager);
        EXPECT_FALSE(inner.numeric_edit_active);
        EXPECT_TRUE(manager.key_consumed(53));
    }

    // Another box taking the keyboard closes the edit, sending nothing.
    r.t.begin_numeric_edit(r.t.rows[0], 1.0f, "transform.x", 0.5f);
    velmar::gamedev::gui::gui_input_box box;
    velmar::gamedev::gui::take_keyboard_focus(&box);
    // Return would have committed the valid 0.5; the edit has to notice the lost focus before it
    // handles the key.
    tap(36);
    EXPECT_FALSE(r.t.numeric_edit_active);
    EXPECT_TRUE(r.take_log().empty());
    // The keyboard focus is shared beyond this test and was given the address of a local box, so
    // it is released before the box goes away.
    velmar::gamedev::gui::drop_keyboard_focus(&box);
}

// An idle editor draws seldom: a number and its Return often reach the edit in one frame. Its keys are
// taken in the order they went down, each one, repeats included.
TEST(timeline_values, the_numeric_edit_takes_the_keys_of_a_frame_in_the_order_typed) {
    value_rig r("transform.x");
    struct typing {
        const char* what;
        // Cases begin with 117, which removes the "0.5" the edit opens with; without it the digits
        // would be added to that text.
        std::vector<std::uint16_t> keys;  // all in one frame
        strings sent;
        std::string still_typed;  // when the edit stays open
    };
    const std::vector<typing> cases = {
        {"a number and Return", {117, 18, 19, 47, 23, 36}, {"number s1/obj/transform.x 1.000 transform.x 12.500"}, ""},
        {"a digit twice, Backspace, keypad Enter", {117, 27, 18, 18, 51, 19, 76},
         {"number s1/obj/transform.x 1.000 transform.x -12.000"}, ""},
        {"Escape after digits sends nothing", {117, 18, 53}, {}, ""},
        {"without Return the text waits", {117, 20, 20, 47, 47, 21}, {}, "33.4"},
    };
    for (const typing& c : cases) {
        SCOPED_TRACE(c.what);
        r.t.begin_numeric_edit(r.t.rows[0], 1.0f, "transform.x", 0.5f);
        for (const std::uint16_t code : c.keys) {
            // Each key is up again before the frame is drawn, so looking at held keys would find
            // none, and the digit typed twice would count once at best. Just the recorded presses,
            // in order, lead from 27, 18, 18, 51, 19 to "-12".
            velmar::gamedev::runtime::key_down(r.ui.keys, code, 0);
            velmar::gamedev::runtime::key_up(r.ui.keys, code, 0);
        }
        r.frame();
        EXPECT_EQ(r.take_log(), c.sent);
        // An empty still_typed stands for a closed edit, so a case that stays open must leave some
        // text.
        EXPECT_EQ(r.t.numeric_edit_active, !c.still_typed.empty());
        if (r.t.numeric_edit_active) {
            EXPECT_EQ(r.t.numeric_edit_text, c.still_typed);
        }
        // Closes the edit of the case that left it open, so the next one starts clean.
        r.t.end_numeric_edit();
    }
}

}  // namespace
