/*
 * Drives the property editor dialog from open through an edit to the values handed to its apply
 * callback. Opening fills the fields from a record of the fixture project, chosen by kind and
 * indices; a commit then checks the fields, finds the record again, and either reports a problem
 * in the notice or calls the callback. The fixture's callback collects each result in a list that
 * grows through a test, so the expected counts are running totals. Two rules run through the
 * tests: a field nobody touched returns its stored value and not its displayed text, and a commit
 * must reach the record that was opened even if its index has changed.
 */
#include "inspector_test_util.h"

#include <algorithm>
#include <functional>
#include <variant>

#include "engine/gui/components/texture_color_swatch_control.h"
#include "engine/project/keyframe_time_key.h"
#include "gui/gui_button.h"
#include "gui/gui_checkbox.h"

using namespace inspector_test;

using InspectorCommit = inspector_fixture;

// Runs a table of edits through open and commit, pairing each with the expected notice and, where
// the commit succeeds, a check of the values sent.
TEST_F(InspectorCommit, TypedNumbersAndRequiredFields) {
    struct parse_case {
        const char* what;
        int kind;
        std::size_t item, sub;
        std::function<void(dialog&)> edit;
        const char* notice;
        std::function<void(const dialog::values&)> check;
    };
    // The dialog reuses a few rows for many kinds, so one text can feed several values: the glow
    // row fills both glow and height, the alpha row both alpha and width, and the id row holds the
    // time of a keyframe.
    const auto glow = [](const char* text) { return [text](dialog& d) { d.glow_row.field->set_text(text); }; };
    const auto alpha = [](const char* text) { return [text](dialog& d) { d.alpha_row.field->set_text(text); }; };
    const auto time = [](const char* text) { return [text](dialog& d) { d.id_row.field->set_text(text); }; };
    const auto none = [](const dialog::values&) {};
    // An empty time is refused as missing in kind 10, but in kind 13 it reads as 0 and collides
    // with the neighbour at 0.000s. Text after a number is ignored ("  7.25s" gives 7.25), while
    // text before it is an error. 4294967296 is refused rather than wrapped to 0. An empty alpha
    // sends 255 even though the object stores 200, whereas an empty text row leaves its parameter
    // out.
    const std::vector<parse_case> cases = {
        {"letters for a time", 10, 1, 1, time("abc"), "Time is invalid.", none},
        {"NaN time", 15, 1, 1, time("nan"), "Time is invalid.", none},
        {"infinite time", 13, 1, 1, time("inf"), "Time is invalid.", none},
        {"empty time", 10, 1, 0, time(""), "ID and name are required.", none},
        {"the neighbour's time", 13, 1, 1, time(""), "Another keyframe already has time 0.000s.", none},
        {"leading blanks", 10, 1, 1, time("  7.25s"), "Applied.",
         [](const dialog::values& v) { EXPECT_EQ(v.time, 7.25); }},
        {"glow 1.5", 15, 1, 1, glow("1.5"), "Applied.",
         [](const dialog::values& v) {
             // The one text "1.5" is read twice, as the float 1.5 and as its leading integer 1.
             EXPECT_EQ(v.glow, 1.5f);
             EXPECT_EQ(v.height, 1);
         }},
        {"alpha 12x", 15, 1, 1, alpha("12x"), "Applied.",
         [](const dialog::values& v) {
             EXPECT_EQ(v.alpha, 12);
             EXPECT_EQ(v.width, 12);
         }},
        {"alpha starts with a letter", 15, 1, 1, alpha("x12"), "Numeric fields are invalid.", none},
        {"alpha beyond 32 bits", 4, 1, 0, alpha("4294967296"), "Numeric fields are invalid.", none},
        {"infinite glow", 4, 1, 0, glow("inf"), "Numeric fields are invalid.", none},
        {"empty alpha keeps 255", 4, 1, 0, alpha(""), "Applied.",
         [](const dialog::values& v) { EXPECT_EQ(v.alpha, 255); }},
        {"bad text row", 14, 1, 1,
         [](dialog& d) { d.slots[7].field->set_text("fog"); }, "fog_start is invalid.", none},
        {"NaN text row", 9, 1, 0, [](dialog& d) { d.slots[4].field->set_text("nan"); }, "gain is invalid.", none},
        {"empty text row is not sent", 9, 1, 0, [](dialog& d) { d.slots[4].field->set_text(""); }, "Applied.",
         [](const dialog::values& v) { EXPECT_EQ(engine::find_parameter(v.params, "gain"), nullptr); }},
        {"int row reads the leading int", 14, 1, 1, [](dialog& d) { d.slots[0].field->set_text("2.7"); }, "Applied.",
         [](const dialog::values& v) {
             // Typed text for an integer row is cut at the point, so 2.7 gives 2. A dragged
             // integer slider rounds instead.
             EXPECT_EQ(*engine::find_parameter(v.params, "shading_model"), (engine::parameter{"shading_model", 2}));
         }},
        {"empty name", 6, 1, 1, [](dialog&) {}, "ID and name are required.", none},
    };
    // The cases share one dialog, so each starts by emptying the list and opening its record
    // again, which refills the fields and drops the previous edit. The "empty name" case changes
    // nothing: the record as stored is already refused.
    for (const parse_case& c : cases) {
        SCOPED_TRACE(c.what);
        applied.clear();
        open(c.kind, c.kind <= 1 ? 0 : 1, c.item, c.sub);
        c.edit(*d);
        d->commit();
        EXPECT_EQ(d->notice->text(), c.notice);
        // A refused commit must not reach the callback, so the expected number of calls follows
        // from the notice.
        const bool sent = std::string(c.notice) == "Applied.";
        // Fatal, because the check below reads the last entry of the list.
        ASSERT_EQ(applied.size(), sent ? 1u : 0u);
        if (sent) c.check(applied.back());
    }
}

TEST_F(InspectorCommit, UntouchedValuesGoBackExactly) {
    open(4, 1, 1, 0);  // glow 0.123456 shown as "0.123"
    d->commit();
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].glow, 0.123456f);
    EXPECT_EQ(applied[0].alpha, 200);
    // The dialog stays open after a commit, so a second edit can follow without opening it again.
    // Now the text has been changed and its value is the one that counts.
    d->glow_row.field->set_text("0.5");
    d->commit();
    EXPECT_EQ(applied[1].glow, 0.5f);

    open(0, 0, 1, 0);  // marble's base_scale 0.123456 shown as "0.1235"
    // Editing the name must not make the other fields count as edited: base_scale still goes back
    // as 0.123456 and not as the 0.1235 on display.
    d->name_row.field->set_text("Marble");
    d->commit();
    EXPECT_EQ(*param(applied.back(), "base_scale"), (engine::parameter{"base_scale", 0.123456f}));
    type_into(slot_of("base_scale")->field, "0.25");
    d->commit();
    EXPECT_EQ(*param(applied.back(), "base_scale"), (engine::parameter{"base_scale", 0.25f}));
    EXPECT_EQ(param(applied.back(), "detail_scale"), nullptr)
        << "a row showing a default the texture does not store is not written while untouched";

    // Has to be set before the dialog opens, since opening is what fills the rows. The value has
    // more digits than the text shows, so a commit that read the text would be caught.
    project.scenes[1].object_tracks[1].material_keyframes[1].caustics_mix = 0.987654f;
    open(15, 1, 1, 1);
    d->commit();
    EXPECT_EQ(*param(applied.back(), "env_mix"), (engine::parameter{"env_mix", 0.123456f}));
    EXPECT_EQ(*param(applied.back(), "caustics_mix"), (engine::parameter{"caustics_mix", 0.987654f}));
    // A drag sends the slider's own value, not its three-digit text.
    drag(slot_of("caustics_mix")->slider, 0.123456f);
    // A drag writes three decimals, while a freshly opened text row showed four digits (0.1235).
    // Neither text is precise enough to be the source of the value sent.
    EXPECT_EQ(slot_of("caustics_mix")->field->text, "0.123");
    d->commit();
    EXPECT_EQ(*param(applied.back(), "caustics_mix"), (engine::parameter{"caustics_mix", 0.123456f}));

    // An integer slider row rounds halves away from zero.
    open(11, 1, 2, 0);
    // No commit call is needed: a layer applies when the slider is released.
    drag(slot_of("alpha_key_tolerance")->slider, 3.5f);
    EXPECT_EQ(*param(applied.back(), "alpha_key_tolerance"), (engine::parameter{"alpha_key_tolerance", 4}));
    // The drag sends the whole layer, so a row beside the dragged one must still carry its stored
    // number.
    EXPECT_EQ(*param(applied.back(), "position_x"), (engine::parameter{"position_x", 0.123456f}));
}

TEST_F(InspectorCommit, UntouchedColoursKeepTheirBytes) {
    open(11, 1, 1, 0);  // alpha key (200, 100, 50): truncated through HSV it would come back darker
    drag(slot_of("position_x")->slider, 0.5f);
    ASSERT_EQ(applied.size(), 1u);
    // Looks at the latest result each time it is called, so the same helper serves the checks
    // before and after the colour edit.
    const auto key = [&](const char* c) { return *param(applied.back(), c); };
    EXPECT_EQ(key("alpha_key_r"), (engine::parameter{"alpha_key_r", 200}));
    EXPECT_EQ(key("alpha_key_g"), (engine::parameter{"alpha_key_g", 100}));
    EXPECT_EQ(key("alpha_key_b"), (engine::parameter{"alpha_key_b", 50}));
    EXPECT_EQ(key("alpha_key_enabled"), (engine::parameter{"alpha_key_enabled", 1}));

    // Through the real popup: a drag reports without committing, the release commits the new colour.
    dialog::colour_group& g = d->colours[dialog::key_colour];
    g.swatch->on_click();
    EXPECT_TRUE(g.picker.panel->visible);
    // Row 2 is the brightness of the colour, and the last argument says whether the change is
    // final.
    g.picker.handle_row(2, 1.0f, false);
    EXPECT_EQ(applied.size(), 1u);
    g.picker.handle_row(2, 1.0f, true);
    ASSERT_EQ(applied.size(), 2u);
    // The stored (200, 100, 50) has hue 1/18 and saturation 150 / 200 = 0.75. Raising the
    // brightness from 200/255 to 1 keeps both and lifts red, the largest channel, to 255.
    const egui::rgb8 edited = egui::hsv_to_rgb8(g.colour.h, g.colour.s, 1.0f);
    EXPECT_EQ(key("alpha_key_r"), (engine::parameter{"alpha_key_r", static_cast<std::int32_t>(edited.r)}));
    EXPECT_EQ(edited.r, 255);

    open(13, 1, 1, 1);  // the fade colour (200, 100, 50) waits for Apply and is sent untouched
    d->commit();
    EXPECT_EQ(*param(applied.back(), "fade_r"), (engine::parameter{"fade_r", 200}));
    EXPECT_EQ(*param(applied.back(), "fade_g"), (engine::parameter{"fade_g", 100}));
    EXPECT_EQ(*param(applied.back(), "fade_b"), (engine::parameter{"fade_b", 50}));
}

TEST_F(InspectorCommit, LiveApplyOnlyForLayers) {
    open(11, 1, 2, 0);
    EXPECT_TRUE(applied.empty());  // filling never applies
    // The change callback updates the text and the release applies. 49.5 rounds up to 50 in both
    // the text and the value sent.
    drag(d->opacity_slider, 49.5f);
    EXPECT_EQ(d->alpha_row.field->text, "50");
    ASSERT_EQ(applied.size(), 1u);  // one apply per drag, on release
    EXPECT_EQ(applied.back().alpha, 50);
    // A change without a release: the text follows to 33, but nothing is applied.
    d->opacity_slider->set_value(33.4f);
    d->opacity_slider->on_change(33.4f);
    EXPECT_EQ(d->alpha_row.field->text, "33");
    EXPECT_EQ(applied.size(), 1u);
    choose(*d->filter_dropdown, 0);
    EXPECT_EQ(applied.back().filter, 0);
    d->key_checkbox->on_change(true);
    type_into(d->name_row.field, "Renamed");
    EXPECT_EQ(applied.back().name, "Renamed");
    // The four are the slider release, the filter choice, the checkbox and the name.
    EXPECT_EQ(applied.size(), 4u);
    d->colours[dialog::fog_colour].picker.handle_row(0, 0.5f, false);  // no commit flag: nothing
    d->colours[dialog::fade_colour].picker.handle_row(0, 0.5f, true);  // the fade colour waits for Apply
    EXPECT_EQ(applied.size(), 4u);

    open(9, 1, 0, 0);  // other kinds wait for Apply
    // The same kinds of edit as above, on an audio clip: they stay in the dialog until the Apply
    // button is clicked.
    type_into(d->name_row.field, "Clip");
    choose(*d->primary_dropdown, 0);
    EXPECT_EQ(applied.size(), 4u);
    d->apply_button->on_click();
    EXPECT_EQ(applied.size(), 5u);
    EXPECT_EQ(applied.back().primary, "");
}

TEST_F(InspectorCommit, KindExtras) {
    open(5, 1, 1, 1);
    // Shared controls take their meaning from the kind: this dropdown picks the channel of a
    // modifier here and the blend mode of a layer further down.
    choose(*d->interpolation_dropdown, 6);
    choose(*d->distorter_dropdown, 3);
    d->commit();
    EXPECT_EQ(*param(applied.back(), "channel_index"), (engine::parameter{"channel_index", 6}));
    EXPECT_EQ(*param(applied.back(), "distorter_index"), (engine::parameter{"distorter_index", 3}));
    EXPECT_EQ(applied.back().primary, "sine");
    EXPECT_EQ(applied.back().secondary, "repeat_forever");
    EXPECT_TRUE(applied.back().flags[0]);

    open(4, 1, 1, 0);
    // Kind 4 does not apply live, so the checkbox and dropdown are read when the commit runs.
    // Turning caustics on without choosing a texture is accepted and sends an empty id.
    d->caustics_checkbox->set_checked(true);
    choose(*d->caustics_projection_dropdown, 2);
    d->commit();
    EXPECT_EQ(*param(applied.back(), "bump_texture_id"), (engine::parameter{"bump_texture_id", std::string("tex_marble")}));
    EXPECT_EQ(*param(applied.back(), "caustics_enabled"), (engine::parameter{"caustics_enabled", 1}));
    EXPECT_EQ(*param(applied.back(), "caustics_texture_id"), (engine::parameter{"caustics_texture_id", std::string()}));
    EXPECT_EQ(*param(applied.back(), "caustics_projection"),
              (engine::parameter{"caustics_projection", std::string("world_xy")}));

    open(15, 1, 1, 1);
    d->commit();
    EXPECT_EQ(*param(applied.back(), "env_texture_id"), (engine::parameter{"env_texture_id", std::string("tex_checker")}));
    EXPECT_EQ(*param(applied.back(), "caustics_projection"), (engine::parameter{"caustics_projection", std::string("uv")}));

    open(11, 1, 2, 0);  // the tunnel layer: fog colour and effect texture
    d->commit();
    // Refers into the list, and the next commit may move its elements. Use it before that commit;
    // the later checks ask for the last entry again.
    const dialog::values& layer = applied.back();
    EXPECT_EQ(layer.primary, "effect.tunnel");
    EXPECT_EQ(*param(layer, "fit"), (engine::parameter{"fit", std::string("original")}));
    EXPECT_EQ(*param(layer, "effect_texture_id"), (engine::parameter{"effect_texture_id", std::string()}));
    EXPECT_EQ(param(layer, "effect_fog_r"), nullptr) << "a default fog colour the layer does not store, untouched";
    EXPECT_EQ(param(layer, "effect_color_r"), nullptr);
    EXPECT_EQ(*param(layer, "loop_transform"), (engine::parameter{"loop_transform", 0}));
    EXPECT_EQ(layer.interpolation, 0);  // the blend choice
    // While this still holds what opening put there, the colour counts as untouched and a default
    // is not written. Once cleared, the channels are sent even when the value is the plain 0.
    d->colours[dialog::fog_colour].filled.reset();  // the user picked a colour
    d->commit();
    EXPECT_EQ(*param(applied.back(), "effect_fog_r"), (engine::parameter{"effect_fog_r", 0}));

    open(11, 1, 1, 0);  // the image layer: its alpha source
    // On an image layer this dropdown chooses the alpha source, and the choice applies at once
    // because the record is a layer.
    choose(*d->env_dropdown, 2);
    EXPECT_EQ(*param(applied.back(), "alpha_source_texture_id"),
              (engine::parameter{"alpha_source_texture_id", std::string("tex_marble")}));
    EXPECT_EQ(param(applied.back(), "effect_fog_r"), nullptr);
}

TEST_F(InspectorCommit, KeepsToItsRecordWhileTheProjectChanges) {
    // A re-sort between open and Apply: the keyframe is found again by its time.
    open(13, 1, 1, 1);  // pp_b at 3.0
    auto& keys = project.scenes[1].postprocess_tracks[1].keyframes;
    // Times 0 and 3 become 5 and 3, and sorting gives 3 and 5, so the opened keyframe moves from
    // index 1 to 0. The dialog sees this without being opened again, because it works on the same
    // project object and not on a copy.
    keys[0].time = 5.0;
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
    d->commit();
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].target.sub_index, 0u);
    EXPECT_EQ(applied[0].time, 3.0);

    // Another keyframe's time is refused here.
    d->id_row.field->set_text("5.0000004");
    d->commit();
    EXPECT_EQ(d->notice->text(), "Another keyframe already has time 5.000s.");
    EXPECT_EQ(applied.size(), 1u);

    // A deletion, then its undo: nothing is written until the dialog is opened again.
    open(9, 1, 1, 0);
    // Copied first, as the erased clip has to be put back from somewhere.
    const engine::project before = project;
    project.scenes[1].audio_clips.erase(project.scenes[1].audio_clips.begin() + 1);
    d->commit();
    EXPECT_EQ(d->notice->text(), "The inspected item no longer exists.");
    EXPECT_EQ(applied.size(), 1u);
    // Returns the clip at index 0 although it was at 1. The dialog has already lost its record and
    // must not pick it up again by itself.
    project.scenes[1].audio_clips.insert(project.scenes[1].audio_clips.begin(), before.scenes[1].audio_clips[1]);
    d->commit();
    EXPECT_EQ(applied.size(), 1u);
    open(9, 1, 0, 0);  // back, at another position
    d->commit();
    ASSERT_EQ(applied.size(), 2u);
    EXPECT_EQ(applied[1].target.item_index, 0u);
    EXPECT_EQ(applied[1].id, "clip_b");
}

// An applied time edit can move the keyframe, and the dialog has to follow it so that the next
// commit writes to the same one.
TEST_F(InspectorCommit, FollowsItsKeyframeAfterATimeEdit) {
    // The application's side, as it would write a post-processing keyframe: time, then a stable re-sort.
    d->on_apply = [this](const dialog::values& v) {
        applied.push_back(v);
        auto& keys = project.scenes[v.target.scene_index].postprocess_tracks[v.target.item_index].keyframes;
        keys[v.target.sub_index].time = v.time;
        // Marks the keyframe that was written, so the neighbour's unchanged 0.5 below proves that
        // it was not hit.
        keys[v.target.sub_index].bloom_intensity = 2.0f;
        std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
    };
    open(13, 1, 1, 0);  // pp_b at 0.0; its neighbour sits at 3.0
    d->id_row.field->set_text("4");
    // Index 0 moves from 0 to 4, past the neighbour at 3, and ends up at index 1. Keeping the old
    // index would send the next edit to the neighbour.
    d->commit();
    EXPECT_EQ(d->target.sub_index, 1u);
    d->id_row.field->set_text("5");
    d->commit();
    ASSERT_EQ(applied.size(), 2u);
    EXPECT_EQ(applied[1].target.sub_index, 1u);
    const auto& keys = project.scenes[1].postprocess_tracks[1].keyframes;
    EXPECT_EQ(keys[0].time, 3.0);  // the neighbour that took index 0 is untouched
    EXPECT_EQ(keys[0].bloom_intensity, 0.5f);
    EXPECT_EQ(keys[1].time, 5.0);
}

// The callback opens another record while the commit is still running. What the commit does
// afterwards must not bring back the old target, so kind 2 has to remain, not kind 3.
TEST_F(InspectorCommit, ApplyCallbackMayReopenTheDialog) {
    d->on_apply = [this](const dialog::values& v) {
        applied.push_back(v);
        d->open(project, ref(2, 1, 0, 0));
    };
    open(3, 1, 0, 0);
    d->commit();
    EXPECT_EQ(d->target.kind, 2);
    EXPECT_EQ(d->panel.title, "CAMERA TRACK PROPERTIES");
    d->on_apply = nullptr;
    d->commit();  // without a callback the commit still succeeds
    EXPECT_EQ(d->notice->text(), "Applied.");
}

// The dialog shows 31 rows for scene settings but sends the first 28; sky_cloud_dome_radius is the
// last one inside that limit.
TEST_F(InspectorCommit, SceneSettingsSendOnlyTheirFirst28Rows) {
    open(14, 1, 0, 1);
    d->commit();
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].params.size(), 28u);
    EXPECT_NE(param(applied[0], "sky_cloud_dome_radius"), nullptr);
    for (const char* cut : {"sky_cloud_dome_parallax", "sky_affects_environment", "sky_affects_ambient"})
        EXPECT_EQ(param(applied[0], cut), nullptr) << cut;
    EXPECT_EQ(applied[0].primary, "procedural");
    EXPECT_EQ(applied[0].time, 2.0);
}

TEST_F(InspectorCommit, TypedThroughPointerAndKeysALayerFieldAppliesOnEnter) {
    open(11, 1, 2, 0);
    // Controls get their positions when a frame is drawn, so one has to run before the field's
    // centre can be computed.
    frame();
    const auto [x, y] = centre(d->glow_row.field);  // "Z Order"
    click_at(x, y);
    // Fatal, because without focus the keys below would not reach this field.
    ASSERT_TRUE(d->glow_row.field->focused);
    // End and Backspace remove the old single character, so the text becomes "7" instead of
    // gaining a digit. A frame after each key lets the dialog handle them one by one.
    ui.tap(runtime::key_code::end);
    frame();
    ui.tap(runtime::key_code::backspace);
    frame();
    ui.type("7");
    frame();
    EXPECT_TRUE(applied.empty());  // typing alone applies nothing
    ui.tap(runtime::key_code::return_key);
    frame();
    ASSERT_EQ(applied.size(), 1u);
    // One typed text again fills both values: the layer's order as the integer 7 and glow as 7.0.
    EXPECT_EQ(applied[0].height, 7);
    EXPECT_EQ(applied[0].glow, 7.0f);
    EXPECT_EQ(applied[0].alpha, 100);  // the untouched opacity
}
