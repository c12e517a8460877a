/*
 * Opens the inspector on each target kind from 0 to 15 and checks what it then shows: captions,
 * texts, choices, rows, positions and notices. The same dialog and its controls are reused from
 * one open to the next, so many checks open a second target to prove that nothing of the first
 * remains. Tests that need special data change the fixture project before opening, since the
 * dialog is filled at that point. Choosing a dropdown entry afterwards rebuilds the rows without
 * another open.
 */
#include "inspector_test_util.h"

#include "engine/effects/procedural_effect_registry.h"
#include "engine/gui/components/texture_color_swatch_control.h"
#include "gui/gui_button.h"
#include "gui/gui_checkbox.h"

using namespace inspector_test;

namespace {

// The current value of a choice row as the commit would read it, else its text, "-" when hidden.
std::string primary_value(const dialog& d) {
    // Empty options return "" instead of indexing an empty vector; the project without meshes at
    // the end of `FixedRowsOfTheKinds` relies on it. The dropdown's own visibility is not looked
    // at, so a hidden one still reports its selection.
    if (d.primary_uses_dropdown)
        return d.primary_options.empty() ? "" : d.primary_options[d.primary_dropdown->selected_index];
    return d.primary_row.field->visible ? d.primary_row.field->text : "-";
}
// Works like `primary_value`. The results "-" and "" differ: "-" means a hidden text row, as for a
// procedural texture, and "" means a shown but empty row or a dropdown without a value.
std::string secondary_value(const dialog& d) {
    if (d.secondary_uses_dropdown)
        return d.secondary_options.empty() ? "" : d.secondary_options[d.secondary_dropdown->selected_index];
    return d.secondary_row.field->visible ? d.secondary_row.field->text : "-";
}

// One expected state after opening. The scene is not part of it, because the loop derives it from
// `kind`.
struct open_case {
    int kind;
    std::size_t item, sub;
    const char* title;
    const char* id_caption;
    const char* id_text;
    const char* name_caption;
    const char* name_text;
    const char* primary;
    const char* secondary;
    // Only the leading rows are named; `row_count` covers the whole list.
    std::vector<std::string> first_rows;
    std::size_t row_count;
    bool two_columns;
    // Where the rows begin, counted in pitches of 32 and followed by a fixed 44. An offset of 5
    // gives 32 x 5 + 44 = 204 and 12 gives 428. The layer kinds have 0 here, as their general view
    // uses a pitch and start of its own.
    float row_offset;
};

// Shared by the four modifier kinds, 5 to 8, which differ in the kind of item that owns the
// modifier.
const char* const M = "PROCEDURAL MODIFIER";

}  // namespace

using InspectorOpen = inspector_fixture;

TEST_F(InspectorOpen, EveryKindOnTheFixtureProject) {
    const std::vector<std::string> modifier_rows = {"start_time", "duration", "repeat_count"};
    const std::vector<open_case> cases = {
        {0, 0, 0, "TEXTURE PROPERTIES", "ID", "tex_checker", "Name", "Checker", "texture.procedural.checkerboard", "-",
         {"grid_cells"}, 1, false, 8.0f},
        {1, 0, 0, "OBJECT RESOURCE PROPERTIES", "ID", "mesh_cube", "Name", "Cube", "mesh.primitive.cube",
         "tex_checker", {}, 0, false, 8.0f},
        {2, 1, 0, "CAMERA TRACK PROPERTIES", "ID", "cam_b", "Name", "cam_b name", "-", "-", {}, 0, false, 8.0f},
        {3, 1, 0, "LIGHT TRACK PROPERTIES", "ID", "light_b", "Name", "light_b", "-", "-", {}, 0, false, 8.0f},
        {4, 1, 0, "OBJECT TRACK PROPERTIES", "Instance ID", "obj_b", "Instance Name", "obj_b name", "mesh_cube", "bump",
         {"bump_mix", "bump_strength", "caustics_mix"}, 6, false, 13.0f},
        {5, 1, 1, M, "Modifier ID", "cam_b_m2", "Name", "Wave", "sine", "repeat_forever", modifier_rows, 11, true, 7.0f},
        {6, 1, 1, M, "Modifier ID", "light_b_m2", "Name", "", "sine", "repeat_forever", modifier_rows, 11, true, 7.0f},
        {7, 1, 1, M, "Modifier ID", "obj_b_m2", "Name", "", "sine", "repeat_forever", modifier_rows, 11, true, 7.0f},
        {8, 2, 1, M, "Modifier ID", "layer_fx_m2", "Name", "", "sine", "repeat_forever", modifier_rows, 11, true, 7.0f},
        {9, 1, 0, "AUDIO CLIP PROPERTIES", "ID", "clip_b", "Name", "clip_b name", "audio_theme", "",
         {"clip_start_time", "clip_end_time"}, 11, true, 5.0f},
        {10, 1, 1, "AUDIO CONTROL KEYFRAME", "Time", "2.500", "Clip", "clip_b name", "audio_theme", "Audio control",
         {"source_offset", "gain"}, 7, true, 5.0f},
        {11, 2, 0, "FRAMEBUFFER LAYER PROPERTIES", "Layer ID", "layer_fx", "Layer Name", "Tunnel", "effect.tunnel",
         "original", {"framebuffer_width", "framebuffer_height", "position_x"}, 14, true, 0.0f},
        {12, 2, 1, "FRAMEBUFFER LAYER KEYFRAME", "Time (s)", "1.000", "Layer", "Tunnel", "effect.tunnel", "original",
         {"framebuffer_width"}, 14, true, 0.0f},
        {13, 1, 1, "POST PROCESSING KEYFRAME", "Time (s)", "3.000", "Track", "Post Processing", "-", "-",
         {"fake_phong_intensity", "bloom_intensity"}, 9, true, 5.0f},
        {14, 0, 1, "SCENE SETTINGS KEYFRAME", "Time (s)", "2.000", "Target", "Scene Settings", "procedural", "",
         {"shading_model", "fake_phong_intensity"}, 28, true, 4.0f},
        {15, 1, 1, "OBJECT MATERIAL KEYFRAME", "Time (s)", "1.500", "Object", "obj_b name", "env_mapped_reflection",
         "tex_checker", {"env_mix", "caustics_mix"}, 5, false, 12.0f},
    };
    for (const open_case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Kinds 0 and 1 are project resources rather than scene items, so scene 0 is passed for
        // them; the fixture's tracks, layers and keyframes are taken from scene 1.
        open(c.kind, c.kind <= 1 ? 0 : 1, c.item, c.sub);
        EXPECT_TRUE(d->visible);
        EXPECT_TRUE(d->target_found);
        EXPECT_EQ(d->panel.title, c.title);
        EXPECT_EQ(d->id_row.label->text(), c.id_caption);
        EXPECT_EQ(d->id_row.field->text, c.id_text);
        EXPECT_EQ(d->name_row.label->text(), c.name_caption);
        EXPECT_EQ(d->name_row.field->text, c.name_text);
        EXPECT_EQ(primary_value(*d), c.primary);
        EXPECT_EQ(secondary_value(*d), c.secondary);
        const std::vector<std::string> shown = shown_rows();
        EXPECT_EQ(shown.size(), c.row_count);
        // The second bound keeps a list that is too short from being read past its end; the count
        // check above has already reported it.
        for (std::size_t i = 0; i < c.first_rows.size() && i < shown.size(); ++i) EXPECT_EQ(shown[i], c.first_rows[i]);
        EXPECT_EQ(d->two_columns, c.two_columns);
        EXPECT_EQ(d->row_offset, c.row_offset);
        // Layers send a change as soon as it is made, so they have no Apply button. They also get
        // the larger dialog.
        const bool layer = c.kind == 11 || c.kind == 12;
        EXPECT_EQ(d->apply_button->visible, !layer);
        EXPECT_EQ(d->dialog_width, layer ? 820.0f : 620.0f);
        EXPECT_EQ(d->dialog_height, layer ? 660.0f : 640.0f);
        EXPECT_FALSE(d->live_apply_suppressed);
        // For these kinds the id row holds the keyframe's time, which can be edited and uses input
        // mode 1. For the others it holds an identifier and is read-only.
        const bool keyframe = c.kind == 10 || (c.kind >= 12 && c.kind <= 15);
        EXPECT_EQ(d->id_row.field->read_only, !keyframe);
        EXPECT_EQ(d->id_row.field->input_mode, keyframe ? 1 : 0);
        // Filling applies nothing, for any kind.
        EXPECT_TRUE(applied.empty());
    }
}

// Covers the rows that are not built from a parameter list, and how a choice shows or hides them.
// The mesh list is emptied in the last step, because every later open in this test would lack
// meshes too.
TEST_F(InspectorOpen, FixedRowsOfTheKinds) {
    open(0, 0, 1, 0);  // marble: no width or height stored, no name
    // `alpha_row` and `glow_row` are shared between kinds. On a texture they carry width and
    // height, with 1024 where none is stored; on an object track they carry alpha and glow.
    EXPECT_EQ(d->alpha_row.label->text(), "Width");
    EXPECT_EQ(d->alpha_row.field->text, "1024");
    EXPECT_EQ(d->glow_row.field->text, "1024");
    EXPECT_EQ(d->name_row.field->text, "");
    EXPECT_FALSE(d->browse_button->visible);
    // Row values are shortened to four decimals and carry no padding zeros, unlike keyframe times,
    // which keep three as in "2.500".
    EXPECT_EQ(slot_of("base_scale")->field->text, "0.1235");
    EXPECT_EQ(slot_of("detail_scale")->field->text, "0.03");
    choose(*d->primary_dropdown, 0);  // "File": the path row and Browse appear, no rows
    EXPECT_TRUE(d->browse_button->visible);
    d->browse_button->on_click();  // nothing to call yet
    int browsed = 0;
    d->on_browse = [&browsed] { ++browsed; };
    d->browse_button->on_click();
    EXPECT_EQ(browsed, 1);
    EXPECT_TRUE(d->secondary_row.field->visible);
    EXPECT_TRUE(shown_rows().empty());

    open(4, 1, 1, 0);
    EXPECT_EQ(d->alpha_row.field->text, "200");
    EXPECT_EQ(d->glow_row.field->text, "0.123");
    EXPECT_EQ(d->env_label->text(), "Bump Texture");
    EXPECT_TRUE(d->env_dropdown->visible);
    EXPECT_EQ(d->asset_options[d->env_dropdown->selected_index], "tex_marble");
    EXPECT_EQ(at(d->flags_dropdown), std::make_pair(160.0f, 298.0f));
    EXPECT_EQ(at(d->caustics_checkbox), std::make_pair(160.0f, 362.0f));
    EXPECT_EQ(at(d->caustics_projection_label), std::make_pair(20.0f, 428.0f));
    EXPECT_FALSE(d->slots[0].slider->visible);  // text rows on a track
    // The two rows that go are `bump_mix` and `bump_strength`, which leaves four of the six.
    choose(*d->secondary_dropdown, 0);  // "default": the texture row goes, two rows fewer
    EXPECT_FALSE(d->env_dropdown->visible);
    EXPECT_EQ(shown_rows().size(), 4u);

    open(15, 1, 1, 1);
    EXPECT_TRUE(d->slots[0].slider->visible);  // the same rows are sliders on a material key
    EXPECT_EQ(d->secondary_row.label->text(), "Env Texture");
    // `env_mix` disappears together with the texture, so `caustics_mix` moves up to the first
    // slot.
    choose(*d->primary_dropdown, 3);  // "unlit": no texture row
    EXPECT_FALSE(d->secondary_dropdown->visible);
    EXPECT_EQ(shown_rows().front(), "caustics_mix");

    open(13, 1, 0, 0);
    EXPECT_EQ(at(d->interpolation_dropdown), std::make_pair(164.0f, 170.0f));
    EXPECT_TRUE(d->colours[dialog::fade_colour].swatch->visible);
    EXPECT_EQ(at(d->colours[dialog::fade_colour].swatch), std::make_pair(405.0f, 330.0f));
    EXPECT_FALSE(d->content->scrollable);
    // Row geometry of post-processing: pitch 32, right column at 305 / 405.
    EXPECT_EQ(at(d->slots[1].label), std::make_pair(305.0f, 32.0f * 5.0f + 44.0f));
    EXPECT_EQ(at(d->slots[2].slider), std::make_pair(164.0f, 32.0f * 5.0f + 44.0f + 32.0f - 2.0f));
    // The slider starts at 164 and the next caption at 305, so 305 - 8 - 164 = 133.
    EXPECT_EQ(d->slots[2].slider->w, 133.0f) << "it ends 8 before the right column's caption";

    // The render mode decides which sky rows exist, so it has to be set before the open that
    // builds them.
    project.scenes[1].settings_keyframes[0].values.sky_render_mode = "procedural_cached";
    open(14, 1, 0, 0);
    EXPECT_EQ(primary_value(*d), "procedural_cached");
    EXPECT_EQ(shown_rows().back(), "sky_cloud_dome_radius");
    EXPECT_EQ(slot_of("fog_r")->field->text, "120");
    EXPECT_EQ(slot_of("fog_b")->field->text, "140");
    // Row 5 of two columns: line 2, right column.
    EXPECT_EQ(at(d->slots[5].label), std::make_pair(296.0f, 32.0f * 4.0f + 44.0f + 64.0f));

    project.resources.object_assets.clear();
    open(4, 1, 0, 0);
    // "No Meshes" is a placeholder with no entry in `primary_options` behind it. The selected
    // index therefore must not be used on the options, and the value reads as "".
    EXPECT_EQ(d->primary_dropdown->items.size(), 1u);
    EXPECT_EQ(d->primary_dropdown->items[0].label, "No Meshes");
    EXPECT_EQ(primary_value(*d), "");
}

// `m` refers to the modifier inside the project, so each edit is seen by the next `open`, whereas
// `choose` changes only the open dialog.
TEST_F(InspectorOpen, ModifierChoicesFollowTheMotion) {
    engine::modifier& m = project.scenes[1].camera_tracks[0].modifiers[0];
    // Stored numbers are not dropdown positions: channel 12 has to select entry 1, and distorter 7
    // has to select entry 0.
    m.channel = 12;
    m.distorter = 7;
    open(5, 1, 0, 0);
    EXPECT_EQ(d->interpolation_label->text(), "Channel");
    EXPECT_EQ(d->interpolation_dropdown->selected_index, 1);
    EXPECT_EQ(d->distorter_dropdown->selected_index, 0);
    EXPECT_TRUE(d->flags_dropdown->is_item_checked(0));
    choose(*d->distorter_dropdown, 2);
    EXPECT_EQ(shown_rows().back(), "distort_phase");
    choose(*d->primary_dropdown, 5);  // "stop"
    EXPECT_EQ(shown_rows(), (std::vector<std::string>{"start_time"}));
    EXPECT_FALSE(d->secondary_dropdown->visible);
    EXPECT_FALSE(d->flags_dropdown->visible);

    // A disabled modifier is shown as "stop", whatever type it or its first effect has. Enabling
    // it again below brings the effect's type back, which shows that the type was merely masked.
    m.enabled = false;
    m.effects.emplace_back(m);
    // Set after the effect was built from the modifier, so that the two types can differ and the
    // test can tell which one is shown.
    m.effects[0].type = 1;
    open(5, 1, 0, 0);
    EXPECT_EQ(primary_value(*d), "stop");
    EXPECT_EQ(shown_rows(), (std::vector<std::string>{"start_time"}));
    EXPECT_FALSE(d->distorter_dropdown->visible);
    EXPECT_FALSE(d->interpolation_dropdown->visible);
    m.enabled = true;
    open(5, 1, 0, 0);
    EXPECT_EQ(primary_value(*d), "orbit");  // the first effect's type
    // Index 3 is the first place after `start_time`, `duration` and `repeat_count`, where rows
    // particular to the motion begin.
    EXPECT_EQ(shown_rows()[3], "center_x");
}

TEST_F(InspectorOpen, UnresolvableTargetsShowNothingOfThePrevious) {
    // Each reference breaks at a different level: a camera track past the end, a scene that does
    // not exist, a kind beyond 15, and a keyframe past the end of an existing clip.
    const std::vector<dialog::target_ref> stale = {ref(2, 1, 2, 0), ref(5, 5, 0, 0), ref(16, 1, 0, 0),
                                                  ref(10, 1, 1, 9)};
    for (const dialog::target_ref& t : stale) {
        SCOPED_TRACE(t.kind);
        // A valid object track is opened first so that there are texts, rows and a title which the
        // failed open has to clear.
        open(4, 1, 1, 0);
        d->open(project, t);
        EXPECT_FALSE(d->target_found);
        EXPECT_EQ(d->panel.title, "PROPERTIES");
        // The four main rows stay visible but empty, while the alpha row and the Apply button are
        // hidden.
        for (auto* row : {&d->id_row, &d->name_row, &d->primary_row, &d->secondary_row})
            EXPECT_TRUE(row->field->visible && row->field->text.empty());
        EXPECT_FALSE(d->alpha_row.field->visible);
        EXPECT_FALSE(d->apply_button->visible);
        EXPECT_TRUE(shown_rows().empty());
        // Committing without a target has to explain itself in the notice and send nothing.
        d->commit();
        EXPECT_EQ(d->notice->text(), "The inspected item no longer exists.");
        EXPECT_TRUE(applied.empty());
    }
}

TEST_F(InspectorOpen, LayerViews) {
    open(11, 1, 1, 0);  // the image layer: 28 pixels lower, alpha-source row, crop from pixels
    EXPECT_TRUE(d->texture_layer);
    EXPECT_EQ(d->notice->text(), "Source texture: 256 x 128 px");
    EXPECT_EQ(slot_of("crop_u")->field->text, "25");
    // The alpha text row is hidden on a layer, yet it is filled with the same 46 as the opacity
    // slider, so the two have to agree.
    EXPECT_EQ(d->alpha_row.field->text, "46");
    EXPECT_EQ(d->opacity_slider->value, 46.0f);
    EXPECT_FALSE(d->alpha_row.field->visible);
    EXPECT_TRUE(d->env_dropdown->visible);
    EXPECT_EQ(d->env_label->text(), "Alpha Channel Source Texture");
    // A layer's id is drawn as plain text in place of the field. A layer keyframe does the
    // reverse, because its field holds the editable time.
    EXPECT_TRUE(d->id_caption->visible);
    EXPECT_FALSE(d->id_row.field->visible);
    EXPECT_EQ(d->id_caption->text(), "layer_image");
    // Both positions are copied now, because the next `open` moves the same controls. The effect
    // layer's tolerance slider is then at 500 against 528 here, the 28 pixels that the image
    // layer's extra row takes.
    const auto image_tolerance = at(slot_of("alpha_key_tolerance")->slider);
    const auto image_position = at(slot_of("position_x")->label);
    EXPECT_TRUE(d->key_checkbox->checked);

    open(11, 1, 2, 0);  // the effect layer
    EXPECT_FALSE(d->texture_layer);
    EXPECT_TRUE(d->effect_layer);
    EXPECT_EQ(d->notice->text(), "Default framebuffer size: 1280 x 720 px");
    EXPECT_EQ(at(slot_of("alpha_key_tolerance")->slider), std::make_pair(470.0f, 500.0f));
    EXPECT_EQ(image_tolerance, std::make_pair(470.0f, 528.0f));
    EXPECT_EQ(image_position.second - at(slot_of("position_x")->label).second, 28.0f);
    EXPECT_EQ(at(slot_of("framebuffer_height")->field), std::make_pair(500.0f, 246.0f));
    EXPECT_EQ(slot_of("framebuffer_width")->field->text, "1280");
    EXPECT_EQ(slot_of("scale_x")->field->text, "100");
    EXPECT_FALSE(d->env_dropdown->visible);

    open(11, 1, 0, 0);
    EXPECT_EQ(d->notice->text(), "3D scene anchor: layer Z order controls compositing position.");
    EXPECT_EQ(primary_value(*d), "scene_3d");

    // The expanded view lists the tunnel's own rows, and survives the next open.
    open(11, 1, 2, 0);
    d->expanded_button->on_click();
    EXPECT_TRUE(d->expanded_view);
    EXPECT_EQ(d->expanded_button->text, "[EXPANDED]");
    const auto* tunnel = engine::playback::find_procedural_effect(engine::playback::procedural_effect_registry(),
                                                                  "effect.tunnel");
    const egui::property_editor_rows tunnel_rows = egui::inspector_effect_rows(*tunnel);
    EXPECT_EQ(shown_rows().size(), std::min<std::size_t>(tunnel_rows.size(), 28));
    EXPECT_TRUE(d->colours[dialog::fog_colour].swatch->visible);
    EXPECT_FALSE(d->name_row.field->visible);
    // An image layer has no procedural effect to list, so the view that was kept shows a notice
    // instead of rows.
    open(11, 1, 1, 0);
    EXPECT_TRUE(d->expanded_view);
    EXPECT_TRUE(d->expanded_notice->visible);
    EXPECT_EQ(d->expanded_notice->text(), "Expanded parameters are available for procedural effect layers.");
    // The view outlives each open, so it has to be switched back before the keyframe checks, which
    // expect the general rows.
    d->general_button->on_click();
    EXPECT_EQ(d->general_button->text, "[GENERAL]");
    EXPECT_TRUE(d->name_row.field->visible);

    // A layer keyframe shows its own values; the source is fixed text.
    project.scenes[1].framebuffer_layers[2].keyframes[1].active = false;
    open(12, 1, 2, 1);
    EXPECT_FALSE(d->flags_dropdown->is_item_checked(0));
    EXPECT_TRUE(d->primary_row.field->visible);
    EXPECT_TRUE(d->primary_row.field->read_only);
    EXPECT_EQ(d->primary_row.field->text, tunnel->name);
    EXPECT_FALSE(d->primary_dropdown->visible);
    EXPECT_TRUE(d->id_row.field->visible);
    EXPECT_FALSE(d->id_caption->visible);

    // A stale keyframe position: the layer's own view, still a keyframe target.
    open(12, 1, 2, 9);
    EXPECT_EQ(d->panel.title, "FRAMEBUFFER LAYER PROPERTIES");
    EXPECT_EQ(d->id_row.field->text, "layer_fx");
    EXPECT_TRUE(d->id_row.field->visible);
    // The target is still a keyframe, so the commit reads the id row as a time. That row now holds
    // "layer_fx", which is no number, and the commit stops before anything is sent.
    d->commit();
    EXPECT_EQ(d->notice->text(), "Time is invalid.");
    EXPECT_TRUE(applied.empty());
}

// The last argument of `open` names the parameter to focus. The notice uses the caption of a fixed
// row, so `glow_strength` gives "Glow"; a listed row gives its name in capitals with spaces, so
// `caustics_speed` gives "CAUSTICS SPEED".
TEST_F(InspectorOpen, FocusKeys) {
    open(4, 1, 1, 0, "glow_strength");
    EXPECT_TRUE(d->glow_row.field->focused);
    EXPECT_EQ(d->notice->text(), "Focused Glow");
    open(4, 1, 1, 0, "caustics_speed");  // a text row of a track takes the focus
    EXPECT_TRUE(slot_of("caustics_speed")->field->focused);
    EXPECT_EQ(d->notice->text(), "Focused CAUSTICS SPEED");
    open(15, 1, 1, 1, "caustics_speed");  // a slider row: reported, not focused
    EXPECT_FALSE(slot_of("caustics_speed")->field->focused);
    EXPECT_EQ(d->notice->text(), "Focused CAUSTICS SPEED");
    open(2, 1, 0, 0, "alpha");  // hidden: nothing
    // An empty notice also proves that the "Focused" text from the open before was cleared.
    EXPECT_EQ(d->notice->text(), "");
    // A colour has a swatch and no text field, but its key is still recognised and reported.
    open(13, 1, 0, 0, "fade_color");
    EXPECT_EQ(d->notice->text(), "Focused Fade Color");
    d->close();
}

TEST_F(InspectorOpen, PlacedAtTheCentreUntilDragged) {
    open(2, 1, 0, 0);
    // The position is settled while a frame runs, so a frame has to follow each open before the
    // panel's coordinates are read.
    frame();
    EXPECT_EQ(d->panel.x, (800.0f - 620.0f) / 2.0f);
    EXPECT_EQ(d->panel.y, 72.0f);  // never above the menu and transport rows
    // Stands in for a drag. The y of 40 lies above the limit of 72, so the next frame also shows
    // that this limit applies to the first placement and not to a position the user chose.
    d->panel.x = 30.0f;
    d->panel.y = 40.0f;
    frame();
    EXPECT_EQ(d->panel.x, 30.0f);
    EXPECT_EQ(d->panel.y, 40.0f);
    // The layer dialog is 820 wide on a surface of 800, so it cannot fit and its left edge is held
    // at 8.
    open(11, 1, 2, 0);  // wider than the surface: kept 8 pixels in
    frame();
    EXPECT_EQ(d->panel.x, 8.0f);
    EXPECT_EQ(d->panel.y, 8.0f);
    EXPECT_EQ(d->content->w, 820.0f - 32.0f);
    // The button's x includes the panel's padding, which is taken off to compare with the layout
    // value of 716.
    EXPECT_EQ(d->close_button->x - d->panel.padding, 820.0f - 104.0f);
    // Closing commits nothing.
    click_at(d->panel.x + d->close_button->x + 10.0f, d->panel.y + d->close_button->y + 10.0f);
    EXPECT_FALSE(d->visible);
    open(2, 1, 0, 0);
    d->panel.on_close();  // the header's close button does the same
    EXPECT_FALSE(d->visible);
    EXPECT_FALSE(d->panel.visible);
    EXPECT_TRUE(applied.empty());
}

// Checks one row at a time by name, so a change to the pitch, the start or a column of any of
// these layouts shows up here.
TEST_F(InspectorOpen, RowGeometryByKind) {
    struct geometry_case {
        int kind;
        std::size_t scene, item, sub;
        const char* row;
        float label_x, label_y, label_w;
        float field_x, field_w;  // the text field, or the slider when the row has one
        bool slider;
    };
    const geometry_case cases[] = {
        // Two text columns, pitch 32 from 32 x 5 + 44: "clip_end_time" is row 1 (right), "gain" row 4 (left).
        {9, 1, 1, 0, "clip_end_time", 300, 204, 124, 430, 110, false},
        {9, 1, 1, 0, "gain", 20, 268, 130, 160, 110, false},
        // One column of sliders from 32 x 12 + 44.
        {15, 1, 1, 1, "env_mix", 20, 428, 146, 170, 220, true},
        {15, 1, 1, 1, "caustics_mix", 20, 460, 146, 170, 220, true},
        // Audio keys: sliders in two columns; the right one is narrower.
        {10, 1, 1, 1, "gain", 300, 204, 124, 430, 190, true},
        // The layer's general view: pitch 26 from 276, its own columns.
        {11, 1, 2, 0, "position_x", 20, 302, 118, 150, 220, true},
        {11, 1, 2, 0, "crop_u", 386, 302, 106, 500, 190, true},
        {11, 1, 2, 0, "framebuffer_width", 20, 248, 118, 170, 132, false},
        {11, 1, 2, 0, "alpha_key_tolerance", 380, 502, 86, 470, 150, true},
        {11, 1, 1, 0, "position_x", 20, 330, 118, 150, 220, true},  // an image layer: 28 lower
    };
    for (const geometry_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.row);
        open(c.kind, c.scene, c.item, c.sub);
        const dialog::row_slot* s = slot_of(c.row);
        // The slot is dereferenced from here on, and a row that is not shown has none.
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(at(s->label), std::make_pair(c.label_x, c.label_y));
        EXPECT_EQ(s->label->w, c.label_w);
        // The slider and the text field have different types, so one side is cast to the common
        // base for the conditional to compile.
        const gui::gui_control* field = c.slider ? static_cast<const gui::gui_control*>(s->slider) : s->field;
        EXPECT_TRUE(field->visible);
        // The control sits 2 pixels above its caption, whether it is a slider or a text field, so
        // the table stores a single y.
        EXPECT_EQ(at(field), std::make_pair(c.field_x, c.label_y - 2.0f));
        EXPECT_EQ(field->w, c.field_w);
    }
}
