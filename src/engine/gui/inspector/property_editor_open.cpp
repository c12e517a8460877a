/*
 * Points one shared set of dialog controls at a chosen part of a project: a texture, object
 * resource, track, clip, layer, modifier or keyframe. An opening runs in a fixed order:
 * reset_controls returns the controls to a neutral layout, bind_property_target resolves the
 * target, fill_target writes its values, and finish_open records what was filled. Because the
 * controls are reused by every kind, a filler states only what differs from the neutral layout and
 * relies on the reset for the rest. live_apply_suppressed is true from the reset until the end of
 * finish_open, which brackets the whole fill. opened_values and the *_filled members keep the
 * values as read from the project beside the text shown for them.
 */
#include "engine/gui/inspector/property_editor_dialog.h"

#include <fmt/format.h>

#include "engine/gui/components/texture_color_swatch_control.h"
#include "engine/gui/components/texture_template_catalog.h"
#include "engine/project/project.h"
#include "engine/project/property_target.h"
#include "gui/gui_button.h"
#include "gui/gui_checkbox.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"
#include "gui/keyboard_focus.h"
#include "gui/gui_slider.h"

namespace velmar::gamedev::engine::gui {

namespace {

// These two lists are parallel: a dropdown index picks the label here and the stored id at the
// same position below, so index 1 is "Environment Map" and "env_mapped_reflection". Add or reorder
// entries in both together. The object track and the material keyframe both use them.
const std::vector<std::string> k_shader_labels = {"Default", "Environment Map", "Bump", "Unlit"};
const std::vector<std::string> k_shader_ids = {"default", "env_mapped_reflection", "bump", "unlit"};

// Builds dropdown entries that carry a checked state, in the order given. Code that reads the
// flags back by position depends on that order, so a new flag belongs at the end.
std::vector<toolkit::gui_dropdown::item> check_items(std::initializer_list<std::pair<const char*, bool>> entries) {
    std::vector<toolkit::gui_dropdown::item> items;
    for (const auto& [label, checked] : entries) {
        toolkit::gui_dropdown::item it;
        it.label = label;
        it.kind = 1;
        it.checked = checked;
        items.push_back(std::move(it));
    }
    return items;
}

// The material rows' values of a track or a material keyframe.
parameter_list material_values(const material_fields& m) {
    // The names here are keys that have to match those of the parameter rows shown for materials.
    // Object tracks and material keyframes are both passed in as material_fields, so a value added
    // here reaches both kinds.
    return {{"env_mix", m.env_mix},           {"bump_mix", m.bump_mix},
            {"bump_strength", m.bump_strength}, {"caustics_mix", m.caustics_mix},
            {"caustics_intensity", m.caustics_intensity}, {"caustics_scale", m.caustics_scale},
            {"caustics_speed", m.caustics_speed}};
}

// How a clip or one of its keys sounds.
void append_mix_values(parameter_list& values, const audio_mix& m) {
    // Appends after whatever the caller has already listed, so the clip and key fillers put their
    // own values in first. Both a clip and a control keyframe are passed in as audio_mix.
    values.insert(values.end(), {{"gain", m.gain},
                                 {"pan", m.pan},
                                 {"eq_low_gain", m.eq_low_gain},
                                 {"eq_mid_gain", m.eq_mid_gain},
                                 {"eq_high_gain", m.eq_high_gain}});
}

}  // namespace

// Writes the text and the committed text together, so a freshly filled field holds no difference
// between the two. Setting the text alone would leave the previous target's committed value
// behind. A null field is skipped.
void property_editor_dialog::set_field(toolkit::gui_input_box* field, const std::string& text) {
    if (field == nullptr) return;
    field->set_text(text);
    field->committed_text = text;
}

// Empties the text of the six fixed rows through set_field, so their committed text is emptied
// too. Dropdowns and parameter rows are not touched here; reset_controls deals with those.
void property_editor_dialog::clear_fixed_fields() {
    for (field_row* r : {&id_row, &name_row, &primary_row, &secondary_row, &alpha_row, &glow_row})
        set_field(r->field, "");
}

// Shows the dialog for a target, whether or not it can be found. The reset comes first because it
// clears state that the fill then writes, and finish_open comes last because it reads back what
// the fill left in the controls.
void property_editor_dialog::open(const project& p, target_ref t) {
    // Only the address is kept, so the project has to outlive every use of document, not just this
    // call.
    document = &p;
    target = std::move(t);
    // Goes up on each opening, including one that reopens the same target or fails to find it, so
    // equal numbers mean the same opening.
    ++generation;
    reset_controls();
    // The result decides between filling and clearing. fill_target uses the scene, item and sub
    // indices as they stand, so it must run only after this has succeeded.
    target_found = bind_property_target(p, target);
    if (target_found) {
        fill_target();
    } else {
        // Nothing of a previous target may be shown, or applied to this one.
        clear_fixed_fields();
        // reset_controls has already made the button visible for kinds other than layers, so
        // hiding it has to come after the reset.
        if (apply_button != nullptr) apply_button->visible = false;
    }
    finish_open();
}

// Brings every shared control back to a neutral state: base captions, sizes, positions,
// visibility, no handlers and no remembered values. It runs before the target is bound, so it may
// read target.kind but nothing that depends on the target being found. Whatever a filler changes
// on a shared control needs its counterpart here, or the change carries over to the next target.
void property_editor_dialog::reset_controls() {
    // Set before anything else changes, since dropping focus and rewriting controls below must not
    // be taken for edits by the user. finish_open clears it.
    live_apply_suppressed = true;
    // A field of the previous target keeps no focus (losing it commits nothing while filling).
    if (toolkit::gui_input_box* focused = toolkit::focused_input_box()) {
        // The focused box may belong to some other part of the interface. Only one that is a
        // direct child of this dialog's content loses focus.
        for (const auto& child : content->children)
            if (child.control.get() == focused) focused->lose_focus();
    }
    visible = true;
    panel.visible = true;
    place_on_next_frame = true;

    // Kinds 11 and 12 are the layer forms. They get a wider, taller window without an Apply
    // button.
    const bool layer = target.kind == 11 || target.kind == 12;
    dialog_width = layer ? 820.0f : 620.0f;
    dialog_height = layer ? 660.0f : 640.0f;
    panel.set_size(dialog_width, dialog_height);
    panel.set_min_size(dialog_width, dialog_height);
    apply_button->visible = !layer;
    // Positions count back from the right and bottom edges, so both window sizes share one layout.
    // At 620 by 640 the Apply button lands at 430, 594 and Close at 516, 594.
    panel.set_child_position(apply_button, dialog_width - 190.0f, dialog_height - 46.0f);
    close_button->visible = true;
    panel.set_child_position(close_button, dialog_width - 104.0f, dialog_height - 46.0f);
    notice->set_size(dialog_width - 240.0f, 18.0f);
    panel.set_child_position(notice, 20.0f, dialog_height - 82.0f);

    // This neutral title stays when the target is not found, since only the fillers replace it.
    panel.set_title("PROPERTIES");
    set_status("");
    content->reset_scroll();

    // Fillers rename these captions freely; a texture, for example, turns the alpha row into
    // "Width" and the glow row into "Height". Starting from the base names keeps such a caption
    // from showing up on the next target.
    id_row.label->set_text("ID");
    name_row.label->set_text("Name");
    primary_row.label->set_text("Primary");
    secondary_row.label->set_text("Secondary");
    alpha_row.label->set_text("Alpha");
    glow_row.label->set_text("Glow");
    id_row.field->set_size(300.0f, 24.0f);
    name_row.field->set_size(300.0f, 24.0f);
    primary_row.field->set_size(300.0f, 24.0f);
    secondary_row.field->set_size(240.0f, 24.0f);
    primary_dropdown->set_size(300.0f, 24.0f);
    secondary_dropdown->set_size(240.0f, 24.0f);
    interpolation_dropdown->set_size(160.0f, 24.0f);
    alpha_row.field->set_size(160.0f, 24.0f);
    glow_row.field->set_size(160.0f, 24.0f);
    flags_label->set_size(130.0f, 18.0f);
    flags_dropdown->set_size(220.0f, 24.0f);
    filter_dropdown->set_size(220.0f, 24.0f);
    id_caption->set_size(300.0f, 18.0f);
    id_caption->visible = false;
    place_child(id_caption, 160.0f, 44.0f);

    opacity_slider->visible = false;
    key_enabled_label->visible = key_checkbox->visible = false;
    // Colour groups are hidden with their pickers closed, and the remembered colour is dropped so
    // that a value filled for an earlier target cannot be compared with this one.
    for (colour_group& g : colours) {
        g.label->visible = false;
        g.swatch->visible = false;
        g.picker.hide();
        g.filled.reset();
    }

    // The first argument is the row number. Rows are 32 units apart, as the dropdowns for rows 2
    // and 3 show below at 106 and 138, so a control in row 4 sits at 170.
    place_field_row(0, id_row.label, id_row.field, 160.0f);
    place_field_row(1, name_row.label, name_row.field, 160.0f);
    place_field_row(2, primary_row.label, primary_row.field, 160.0f);
    place_field_row(3, secondary_row.label, secondary_row.field, 160.0f);
    place_field_row(4, interpolation_label, interpolation_dropdown, 160.0f);
    place_field_row(5, distorter_label, distorter_dropdown, 160.0f);
    place_field_row(6, alpha_row.label, alpha_row.field, 160.0f);
    place_field_row(7, glow_row.label, glow_row.field, 160.0f);
    place_field_row(8, flags_label, flags_dropdown, 160.0f);
    place_field_row(9, filter_label, filter_dropdown, 160.0f);
    place_field_row(10, env_label, env_dropdown, 160.0f);
    // Each of these dropdowns takes the place of the text field in its row. Both share one spot,
    // so only one of the two should be visible at a time.
    place_child(primary_dropdown, 160.0f, 106.0f);
    place_child(secondary_dropdown, 160.0f, 138.0f);
    place_child(browse_button, 410.0f, 138.0f);

    // Fillers lock some fields and change the input mode of others, so all six are made writable
    // in mode 0 before the id is locked again.
    for (field_row* r : {&id_row, &name_row, &primary_row, &secondary_row, &alpha_row, &glow_row}) {
        r->field->set_read_only(false);
        r->field->set_input_mode(0);
    }
    // An id is shown but not edited. key_heading lifts this for keyframes, where the same field
    // holds the time.
    id_row.field->set_read_only(true);

    // The first four rows start out as visible text fields with their dropdowns hidden. A filler
    // that wants a choice list, or no row at all, changes that itself.
    for (field_row* r : {&id_row, &name_row, &primary_row, &secondary_row}) show_field_row(r->label, r->field, true);
    primary_dropdown->visible = secondary_dropdown->visible = env_dropdown->visible = false;
    for (std::size_t k = 0; k < 4; ++k) show_field_row(blob_labels[k], blob_dropdowns[k], false);
    for (toolkit::gui_control* c : std::initializer_list<toolkit::gui_control*>{
             caustics_label, caustics_checkbox, caustics_texture_label, caustics_texture_dropdown,
             caustics_projection_label, caustics_projection_dropdown, browse_button})
        c->visible = false;
    // The handlers belong to the kind that installed them and refresh that kind's rows. Left in
    // place, a handler set for a texture's template would still run when the same dropdown lists,
    // say, mesh types.
    for (toolkit::gui_dropdown* d : {primary_dropdown, secondary_dropdown, interpolation_dropdown, distorter_dropdown,
                                     flags_dropdown, filter_dropdown, env_dropdown, blob_dropdowns[0],
                                     blob_dropdowns[1], blob_dropdowns[2], blob_dropdowns[3]})
        d->set_on_change(nullptr);

    primary_uses_dropdown = secondary_uses_dropdown = two_columns = effect_layer = texture_layer = false;
    layer_keyframe_view = false;
    crop_in_pixels = false;
    // These lists hold the ids behind the dropdown labels, matched by index. Entries left from an
    // earlier target would give a selected index the wrong id.
    primary_options.clear();
    secondary_options.clear();
    asset_options.clear();
    for (auto& list : blob_texture_options) list.clear();
    caustics_texture_options.clear();
    general_rows.clear();
    effect_rows.clear();
    general_values.clear();
    effect_values.clear();
    // Track kinds 2 and 3 write no opened_values of their own, so without this they would keep
    // those of the previous target.
    opened_values.clear();
    opened_texture_params.clear();
    glow_filled.reset();
    primary_filled.reset();
    secondary_filled.reset();
    // A default start for the parameter rows; fillers that show such rows set their own before
    // calling set_param_rows.
    row_offset = 8.0f;
    rows.clear();
    // Passing no rows removes the parameter rows of the previous target. Kinds 1, 2 and 3 never
    // set rows themselves and depend on this.
    set_param_rows(rows, {});

    // Placed above but hidden here; each filler shows the ones it uses.
    show_field_row(interpolation_label, interpolation_dropdown, false);
    show_field_row(distorter_label, distorter_dropdown, false);
    show_field_row(alpha_row.label, alpha_row.field, false);
    show_field_row(glow_row.label, glow_row.field, false);
    show_field_row(flags_label, flags_dropdown, false);
    show_field_row(filter_label, filter_dropdown, false);
    show_field_row(env_label, env_dropdown, false);
    // Captions a kind narrowed for the fields beside them get their own width back.
    env_label->set_size(130.0f, 18.0f);
    glow_row.label->set_size(130.0f, 18.0f);
    filter_label->set_size(130.0f, 18.0f);
    colours[key_colour].label->set_size(106.0f, 18.0f);
    key_enabled_label->set_size(106.0f, 18.0f);
    colours[fade_colour].label->set_size(118.0f, 18.0f);
    for (toolkit::gui_control* c : std::initializer_list<toolkit::gui_control*>{
             general_header, position_header, crop_header, key_header, effect_header, expanded_notice, general_button,
             expanded_button})
        c->visible = false;
    // The postprocess keyframe switches scrolling off, so it is switched back on for everything
    // else.
    content->set_scrollable(true);
}

// Runs after both outcomes of open and records the state of the controls as filled. The snapshots
// have to be taken after the last write to the controls and before live_apply_suppressed is
// lifted, or they would not describe an untouched form.
void property_editor_dialog::finish_open() {
    if (target.kind == 11 || target.kind == 12) {
        // The expanded view shows neither: its own rows sit where they would.
        const bool general = !expanded_view || !target_found;
        // Kind 11 shows its id as plain caption text copied from the id row, while kind 12 keeps
        // the field itself. The text is taken over in either case, and only visibility differs.
        id_caption->set_text(id_row.field->text);
        id_caption->visible = general && target.kind == 11;
        id_row.field->visible = general && target.kind == 12;
    } else {
        id_caption->visible = false;
    }
    apply_focus_key();
    // Keeping the filled text makes it possible to tell a field that was edited from one that
    // merely shows a rounded value.
    alpha_filled_text = alpha_row.field->text;
    glow_filled_text = glow_row.field->text;
    time_filled.reset();
    // Holds the time at full precision, while the id row of a keyframe shows three decimals:
    // 1.23456 is displayed as 1.235. Reading the field back would lose the rest. It stays empty
    // for targets without a keyframe.
    if (target_found && target.has_keyframe) time_filled = target.keyframe_time;
    time_filled_text = id_row.field->text;
    untouched.reset();
    if (target_found) {
        values v;
        v.target = target;
        // The snapshot is kept only when read_controls returns a false value; otherwise untouched
        // stays empty. Reading the controls back, instead of using the project's values, means the
        // snapshot carries the same rounding as a later read.
        if (!read_controls(v)) untouched = std::move(v);
    }
    live_apply_suppressed = false;
}

// Chooses the filler by target.kind. Kinds 0 and 1 are project resources and return early; the
// others index a scene first. Its local helpers cover layouts shared by several kinds, and what
// they do not set comes from reset_controls. An unlisted kind leaves the neutral form as it is.
void property_editor_dialog::fill_target() {
    const project& p = *document;
    const std::int32_t kind = target.kind;
    // A keyframe's heading: the title, its time in the id row and what it belongs to in the name row.
    const auto key_heading = [this](const char* title, const char* time_caption, double time,
                                    const char* owner_caption, const std::string& owner) {
        panel.set_title(title);
        id_row.label->set_text(time_caption);
        // Undoes the lock that reset_controls put on the id row, because here the field holds a
        // time that can be changed.
        id_row.field->set_read_only(false);
        id_row.field->set_input_mode(1);
        set_field(id_row.field, fmt::format("{:.3f}", time));
        name_row.label->set_text(owner_caption);
        set_field(name_row.field, owner);
    };
    const auto record_identity = [this](const std::string& id, const std::string& name) {
        set_field(id_row.field, id);
        set_field(name_row.field, name);
    };
    const auto with_none = [this](const char* first, std::vector<std::string>& labels, std::vector<std::string>& ids) {
        // Both lists are replaced with a single entry before texture_choices is handed them, so
        // the entry for no texture sits at index 0. Labels and ids have to keep equal length,
        // since a selection is looked up by index.
        labels = {first};
        ids = {std::string()};
        texture_choices(labels, ids);
    };
    const auto flags_row = [this](std::initializer_list<std::pair<const char*, bool>> items, float y) {
        flags_dropdown->set_items(check_items(items));
        place_child(flags_label, 20.0f, y);
        // The control sits 2 units above its caption, as in the other rows placed by hand; a y of
        // 300 puts the dropdown at 298.
        place_child(flags_dropdown, 160.0f, y - 2.0f);
        show_field_row(flags_label, flags_dropdown, true);
    };
    const auto alpha_glow = [this](std::int32_t alpha, float glow) {
        alpha_row.label->set_text("Alpha");
        set_field(alpha_row.field, fmt::format("{}", alpha));
        glow_row.label->set_text("Glow");
        set_field(glow_row.field, fmt::format("{:.3g}", glow));
        // The text keeps three significant digits, so 0.123456 is shown as 0.123. The exact value
        // is remembered here next to it.
        glow_filled = glow;
        show_field_row(alpha_row.label, alpha_row.field, true);
        show_field_row(glow_row.label, glow_row.field, true);
    };
    const auto caustics_group = [&](const material_fields& m, float y) {
        caustics_checkbox->set_checked(m.caustics_enabled);
        std::vector<std::string> labels;
        with_none("None", labels, caustics_texture_options);
        caustics_texture_dropdown->set_options(labels);
        // An id that is not in the list selects index 0, the "None" entry. Otherwise the distance
        // from the start is the dropdown index, which works because ids and labels were built side
        // by side.
        const auto at = std::find(caustics_texture_options.begin(), caustics_texture_options.end(),
                                  m.caustics_texture_id);
        caustics_texture_dropdown->set_selected_index(
            at == caustics_texture_options.end() ? 0 : static_cast<int>(at - caustics_texture_options.begin()));
        // Projection names map to fixed positions: "world_xz" is 1, "world_xy" is 2, and anything
        // else, including an unknown name, falls back to 0.
        caustics_projection_dropdown->set_selected_index(m.caustics_projection == "world_xz"   ? 1
                                                         : m.caustics_projection == "world_xy" ? 2
                                                                                               : 0);
        const std::pair<toolkit::gui_label*, toolkit::gui_control*> lines[3] = {
            {caustics_label, caustics_checkbox},
            {caustics_texture_label, caustics_texture_dropdown},
            {caustics_projection_label, caustics_projection_dropdown}};
        for (int i = 0; i < 3; ++i) {
            // Three rows, 32 apart. With y at 332 the captions sit at 332, 364 and 396 and their
            // controls at 330, 362 and 394.
            const float ly = y + 32.0f * static_cast<float>(i);
            place_child(lines[i].first, 20.0f, ly);
            place_child(lines[i].second, 160.0f, ly - 2.0f);
            show_field_row(lines[i].first, lines[i].second, true);
        }
    };

    if (kind == 0) {
        const texture_asset& tex = p.resources.textures[target.item_index];
        panel.set_title("TEXTURE PROPERTIES");
        record_identity(tex.id, tex.name);
        // Kept in a member because the template handler below runs after this function has
        // returned and needs the parameters as they were opened.
        opened_texture_params = tex.params;
        primary_row.label->set_text("Template");
        std::vector<std::string> labels, ids;
        for (const texture_template_entry& e : texture_template_catalog()) {
            labels.push_back(e.display_name);
            ids.push_back(e.id);
        }
        const std::string template_id = parameter_string(tex.params, "template_id", "");
        set_primary_choices(std::move(labels), std::move(ids), template_id);
        primary_dropdown->set_on_change([this](int i) {
            // The dropdown can report an index with no matching option, such as a negative one,
            // and that is ignored. The cast happens only after the sign check, since a negative
            // number would turn into a huge unsigned one.
            if (i >= 0 && static_cast<std::size_t>(i) < primary_options.size())
                refresh_texture_rows(primary_options[i], opened_texture_params);
        });
        secondary_row.label->set_text("Path");
        set_field(secondary_row.field, parameter_string(tex.params, "path", ""));
        browse_button->visible = true;
        alpha_row.label->set_text("Width");
        // Width and height fall back to 1024 when the texture has no such parameter.
        set_field(alpha_row.field, fmt::format("{}", parameter_int(tex.params, "width", 1024)));
        glow_row.label->set_text("Height");
        set_field(glow_row.field, fmt::format("{}", parameter_int(tex.params, "height", 1024)));
        show_field_row(alpha_row.label, alpha_row.field, true);
        show_field_row(glow_row.label, glow_row.field, true);
        refresh_texture_rows(template_id, opened_texture_params);
        return;
    }
    if (kind == 1) {
        const object_asset& a = p.resources.object_assets[target.item_index];
        panel.set_title("OBJECT RESOURCE PROPERTIES");
        record_identity(a.id, a.name);
        primary_row.label->set_text("Mesh Type");
        set_primary_choices({"Cube", "Torus", "Cylinder", "Cone", "Sphere", "Inline Snapshot"},
                            {"mesh.primitive.cube", "mesh.primitive.torus", "mesh.primitive.cylinder",
                             "mesh.primitive.cone", "mesh.primitive.sphere", "mesh.snapshot.inline"},
                            parameter_string(a.params, "template_id", ""));
        secondary_row.label->set_text("Texture");
        std::vector<std::string> labels, ids;
        with_none("None", labels, ids);
        set_secondary_choices(std::move(labels), std::move(ids), parameter_string(a.params, "texture", ""));
        return;
    }

    // Reached only for kinds that live in a scene. The texture and object resources above have
    // returned by now, so scene_index is not used for them.
    const scene_record& s = p.scenes[target.scene_index];
    const std::size_t i = target.item_index;
    const std::size_t k = target.sub_index;
    switch (kind) {
        case 2: case 3: {
            const bool camera = kind == 2;
            panel.set_title(camera ? "CAMERA TRACK PROPERTIES" : "LIGHT TRACK PROPERTIES");
            if (camera) record_identity(s.camera_tracks[i].id, s.camera_tracks[i].name);
            else record_identity(s.light_tracks[i].id, s.light_tracks[i].name);
            show_field_row(primary_row.label, primary_row.field, false);
            show_field_row(secondary_row.label, secondary_row.field, false);
            show_interpolation_row(camera ? s.camera_tracks[i].interpolation : s.light_tracks[i].interpolation);
            return;
        }
        case 14: {
            const scene_settings_keyframe& key = s.settings_keyframes[k];
            const scene_settings& v = key.values;
            key_heading("SCENE SETTINGS KEYFRAME", "Time (s)", key.time, "Target", "Scene Settings");
            primary_row.label->set_text("Sky Source / Mode");
            // Two stored settings are folded into one choice. Source "procedural" with mode
            // "procedural_cached" selects the cached entry; for any other pair the source alone
            // decides, so "cubemap" stays "cubemap" whatever the mode says.
            const std::string source = v.sky_source == "procedural" && v.sky_render_mode == "procedural_cached"
                                           ? std::string("procedural_cached")
                                           : v.sky_source;
            set_primary_choices({"Procedural (Live)", "Procedural (Cached)", "Equirectangular", "Cubemap"},
                                {"procedural", "procedural_cached", "equirectangular", "cubemap"}, source);
            secondary_row.label->set_text("Sky Panorama");
            std::vector<std::string> labels, ids;
            with_none("None", labels, ids);
            set_secondary_choices(std::move(labels), std::move(ids), v.sky_texture_id);
            two_columns = true;
            row_offset = 4.0f;
            const auto b = [](bool f) { return static_cast<std::int32_t>(f ? 1 : 0); };
            // Fog colour is packed with red in the lowest byte, then green, then blue. For
            // 0x00804020 the rows receive red 32, green 64 and blue 128.
            const auto byte = [&v](int shift) { return static_cast<std::int32_t>((v.fog_color >> shift) & 0xFFu); };
            opened_values = {{"shading_model", v.shading_model},
                             {"fake_phong_intensity", v.fake_phong_intensity},
                             {"active_lighting", b(v.active_lighting)},
                             {"shadows", b(v.shadows)},
                             {"shadow_type", v.shadow_type},
                             {"shadow_map_resolution", v.shadow_map_resolution},
                             {"fog_enabled", b(v.fog_enabled)},
                             {"fog_start", v.fog_start},
                             {"fog_end", v.fog_end},
                             {"fog_r", byte(0)},
                             {"fog_g", byte(8)},
                             {"fog_b", byte(16)},
                             {"sky_enabled", b(v.sky_enabled)},
                             {"sky_style_mode", v.sky_style_mode},
                             {"sky_time_of_day", v.sky_time_of_day},
                             {"sky_rotation_degrees", v.sky_rotation_degrees},
                             {"sky_exposure", v.sky_exposure},
                             {"sky_intensity", v.sky_intensity},
                             {"sky_haze", v.sky_haze},
                             {"sky_seed", v.sky_seed},
                             {"sky_galactic_intensity", v.sky_galactic_intensity},
                             {"sky_cloud_coverage", v.sky_cloud_coverage},
                             {"sky_cloud_scale", v.sky_cloud_scale},
                             {"sky_cloud_detail", v.sky_cloud_detail},
                             {"sky_cloud_variance", v.sky_cloud_variance},
                             {"sky_star_density", v.sky_star_density},
                             {"sky_cloud_dome_enabled", b(v.sky_cloud_dome_enabled)},
                             {"sky_cloud_dome_radius", v.sky_cloud_dome_radius},
                             {"sky_cloud_dome_parallax", v.sky_cloud_dome_parallax},
                             {"sky_affects_environment", b(v.sky_affects_environment)},
                             {"sky_affects_ambient", b(v.sky_affects_ambient)}};
            set_param_rows(inspector_scene_settings_rows(), opened_values);
            return;
        }
        case 13: {
            const postprocess_track& track = s.postprocess_tracks[i];
            const postprocess_keyframe& key = track.keyframes[k];
            key_heading("POST PROCESSING KEYFRAME", "Time (s)", key.time, "Track",
                        track.name.empty() ? std::string("Post Processing") : track.name);
            show_field_row(primary_row.label, primary_row.field, false);
            show_field_row(secondary_row.label, secondary_row.field, false);
            content->set_scrollable(false);
            show_interpolation_row(track.interpolation);
            // Same height as the neutral row 4, but moved 4 units right and narrowed by the next
            // line. reset_controls restores the position and the width for other kinds.
            place_child(interpolation_dropdown, 164.0f, 170.0f);
            interpolation_dropdown->set_size(150.0f, 24.0f);
            two_columns = true;
            row_offset = 5.0f;
            opened_values = {{"fake_phong_intensity", key.fake_phong_intensity},
                             {"bloom_intensity", key.bloom_intensity},
                             {"blur_level", key.blur_level},
                             {"zoom_blur_level", key.zoom_blur_level},
                             {"twirl_level", key.twirl_level},
                             {"wave_level", key.wave_level},
                             {"image_displacement_level", key.image_displacement_level},
                             {"vhs_glitch_level", key.vhs_glitch_level},
                             {"fade_level", key.fade_level}};
            set_param_rows(inspector_postprocess_rows(), opened_values);
            colour_group& fade = colours[fade_colour];
            // The fade colour uses the same byte order as the fog colour, red lowest: 0x00FF8000
            // gives 0, 128 and 255.
            set_colour(fade, static_cast<std::int32_t>(key.fade_color & 0xFFu),
                       static_cast<std::int32_t>((key.fade_color >> 8) & 0xFFu),
                       static_cast<std::int32_t>((key.fade_color >> 16) & 0xFFu));
            fade.label->set_text("Fade Color");
            fade.label->set_size(96.0f, 18.0f);
            // The caption ends at 401, just left of the swatch at 405. Its reduced width is put
            // back by reset_controls.
            place_child(fade.label, 305.0f, 332.0f);
            fade.swatch->set_size(100.0f, 24.0f);
            place_child(fade.swatch, 405.0f, 330.0f);
            show_field_row(fade.label, fade.swatch, true);
            return;
        }
        case 9: {
            const audio_track& clip = s.audio_clips[i];
            panel.set_title("AUDIO CLIP PROPERTIES");
            record_identity(clip.id, clip.name);
            primary_row.label->set_text("Source");
            std::vector<std::string> labels = {"None"}, ids = {std::string()};
            for (const audio_track& a : p.resources.audio_tracks) {
                // A track without a name is listed by its id. Tracks that share a name remain
                // distinct, because the choice is resolved through the parallel id list.
                labels.push_back(a.name.empty() ? a.id : a.name);
                ids.push_back(a.id);
            }
            set_primary_choices(std::move(labels), std::move(ids), clip.source_audio_id);
            secondary_row.label->set_text("Path");
            set_field(secondary_row.field, clip.path);
            two_columns = true;
            row_offset = 5.0f;
            opened_values = {{"clip_start_time", static_cast<float>(clip.clip_start_time)},
                             {"clip_end_time", static_cast<float>(clip.clip_end_time)},
                             {"source_offset", static_cast<float>(clip.source_offset)},
                             {"playback_speed", static_cast<float>(clip.playback_speed)},
                             {"loop", static_cast<std::int32_t>(clip.loop ? 1 : 0)},
                             {"enabled", static_cast<std::int32_t>(clip.enabled ? 1 : 0)}};
            append_mix_values(opened_values, clip);
            set_param_rows(inspector_audio_clip_rows(), opened_values);
            return;
        }
        case 10: {
            const audio_track& clip = s.audio_clips[i];
            const audio_control_keyframe& key = clip.control_keyframes[k];
            key_heading("AUDIO CONTROL KEYFRAME", "Time", key.time, "Clip", clip.name.empty() ? clip.id : clip.name);
            // Name, source and channel describe the owning clip and are shown for information, so
            // all three are locked. The time stays editable through key_heading.
            name_row.field->set_read_only(true);
            primary_row.label->set_text("Source");
            set_field(primary_row.field, clip.source_audio_id.empty() ? std::string("(none)") : clip.source_audio_id);
            primary_row.field->set_read_only(true);
            secondary_row.label->set_text("Channel");
            set_field(secondary_row.field, "Audio control");
            secondary_row.field->set_read_only(true);
            two_columns = true;
            row_offset = 5.0f;
            opened_values = {{"source_offset", static_cast<float>(key.source_offset)},
                             {"active", static_cast<std::int32_t>(key.active ? 1 : 0)}};
            append_mix_values(opened_values, key);
            set_param_rows(inspector_audio_key_rows(), opened_values);
            return;
        }
        case 11: case 12: fill_layer(); return;
        case 15: {
            const object_track& track = s.object_tracks[i];
            const material_keyframe& key = track.material_keyframes[k];
            key_heading("OBJECT MATERIAL KEYFRAME", "Time (s)", key.time, "Object",
                        track.name.empty() ? track.id : track.name);
            name_row.field->set_read_only(true);
            primary_row.label->set_text("Shader");
            // An empty shader id is treated as "default" for the choice below, which makes the
            // second row show the environment texture. Only "bump" switches both the caption and
            // the selected id to the bump texture.
            const std::string shader = key.shader_id.empty() ? std::string("default") : key.shader_id;
            set_primary_choices(k_shader_labels, k_shader_ids, key.shader_id);  // an empty id shows as Default
            secondary_row.label->set_text(shader == "bump" ? "Bump Texture" : "Env Texture");
            std::vector<std::string> labels, ids;
            with_none("Use Base Texture", labels, ids);
            set_secondary_choices(std::move(labels), std::move(ids),
                                  shader == "bump" ? key.bump_texture_id : key.env_texture_id);
            show_interpolation_row(track.interpolation);
            alpha_glow(key.alpha, key.glow_strength);
            flags_label->set_text("Flags");
            flags_row({{"Unlit", key.unlit}, {"Double Sided", key.double_sided}, {"Per Pixel", key.per_pixel_shading}},
                      300.0f);
            caustics_group(key, 332.0f);
            two_columns = false;
            row_offset = 12.0f;
            // Has to be set before the refresh on the next line, so that the rows are built for
            // this keyframe and not from the list the reset emptied.
            opened_values = material_values(key);
            refresh_material_rows();
            primary_dropdown->set_on_change([this](int) { refresh_material_rows(); });
            return;
        }
        case 4: {
            const object_track& track = s.object_tracks[i];
            panel.set_title("OBJECT TRACK PROPERTIES");
            record_identity(track.id, track.name);
            id_row.label->set_text("Instance ID");
            name_row.label->set_text("Instance Name");
            primary_row.label->set_text("Source Asset");
            std::vector<std::string> labels, ids;
            for (const object_asset& a : p.resources.object_assets) {
                labels.push_back(a.name.empty() ? a.id : a.name);
                ids.push_back(a.id);
            }
            // With no object resources the list gets one placeholder entry, so the dropdown still
            // has something to show at index 0.
            if (labels.empty()) {
                labels = {"No Meshes"};
                ids = {std::string()};
            }
            set_primary_choices(std::move(labels), std::move(ids), track.mesh_asset_id);
            secondary_row.label->set_text("Shader");
            set_secondary_choices(k_shader_labels, k_shader_ids, track.shader_id);
            std::vector<std::string> env_labels;
            // Both usual dropdowns are taken by the source asset and the shader, so the texture
            // goes into a third one whose ids are kept in asset_options.
            with_none("Use Base Texture", env_labels, asset_options);
            env_dropdown->set_options(env_labels);
            // One dropdown serves two stored textures: a "bump" track shows its bump texture,
            // every other shader the environment texture.
            const std::string& current = track.shader_id == "bump" ? track.bump_texture_id : track.env_texture_id;
            const auto at = std::find(asset_options.begin(), asset_options.end(), current);
            env_dropdown->set_selected_index(at == asset_options.end() ? 0 : static_cast<int>(at - asset_options.begin()));
            place_child(env_label, 20.0f, 332.0f);
            place_child(env_dropdown, 160.0f, 330.0f);
            show_interpolation_row(track.interpolation);
            alpha_glow(track.alpha, track.glow_strength);
            flags_label->set_text("Flags");
            flags_row({{"Unlit", track.unlit}, {"Double Sided", track.double_sided},
                       {"Per Pixel", track.per_pixel_shading}},
                      300.0f);
            // Starts one row below the texture dropdown at 332, where the material keyframe starts
            // its own group at 332.
            caustics_group(track, 364.0f);
            two_columns = false;
            row_offset = 13.0f;
            opened_values = material_values(track);
            refresh_track_material_rows(secondary_dropdown->selected_index);
            // The shader sits in the secondary dropdown here, unlike in the material keyframe, so
            // that is the one whose changes rebuild the rows. The handler is attached after the
            // first refresh, once the values are in place.
            secondary_dropdown->set_on_change([this](int index) { refresh_track_material_rows(index); });
            return;
        }
        case 5: case 6: case 7: case 8: {
            // The same modifier form serves four owners: kind 5 is a camera track, 6 a light
            // track, 7 an object track and 8 a framebuffer layer. item_index picks the owner and
            // sub_index the modifier within it.
            const std::vector<modifier>& mods = kind == 5   ? s.camera_tracks[i].modifiers
                                                : kind == 6 ? s.light_tracks[i].modifiers
                                                : kind == 7 ? s.object_tracks[i].modifiers
                                                            : s.framebuffer_layers[i].modifiers;
            fill_modifier(mods[k]);
            return;
        }
        default: return;
    }
}

// Shows a modifier of any owner. Id, name, loop and the enabled state come from the modifier
// itself, while type, channel and distorter come from the motion chosen below. When the modifier
// is disabled, the loop, channel, distorter and enabled rows are hidden.
void property_editor_dialog::fill_modifier(const modifier& m) {
    panel.set_title("PROCEDURAL MODIFIER");
    set_field(id_row.field, m.id);
    set_field(name_row.field, m.name);
    id_row.label->set_text("Modifier ID");
    name_row.label->set_text("Name");
    // A modifier with effects is shown through its first one; without any, its own motion fields
    // are used. Calling front() on an empty list would be undefined, so the emptiness check must
    // stay first.
    const modifier_motion& motion = m.effects.empty() ? static_cast<const modifier_motion&>(m) : m.effects.front();
    primary_row.label->set_text("Type");
    set_primary_choices({"Orbit", "Sine", "Shake", "Pulse", "Rotate Constant", "Stop Procedural"},
                        {"orbit", "sine", "shake", "pulse", "rotate_constant", "stop"},
                        m.enabled ? inspector_modifier_type_name(motion.type) : std::string("stop"));
    secondary_row.label->set_text("Loop");
    // Loop 1 means forever and 2 a fixed count; any other number shows as "None".
    set_secondary_choices({"Repeat Forever", "Repeat Count", "None"}, {"repeat_forever", "repeat_n", "none"},
                          m.loop == 1 ? "repeat_forever" : m.loop == 2 ? "repeat_n" : "none");
    interpolation_label->set_text("Channel");
    // The order has to agree with the numbering of inspector_channel_index, which selects an entry
    // by position.
    interpolation_dropdown->set_options({"Position X", "Position Y", "Position Z", "Rotation X", "Rotation Y",
                                         "Rotation Z", "Yaw", "Pitch", "Roll", "Intensity"});
    interpolation_dropdown->set_selected_index(inspector_channel_index(motion.channel));
    distorter_label->set_text("Distorter");
    distorter_dropdown->set_selected_index(inspector_distorter_index(motion.distorter));
    flags_label->set_text("Enabled");
    flags_dropdown->set_items(check_items({{"Enabled", m.enabled}}));
    place_child(flags_label, 20.0f, 236.0f);
    place_child(flags_dropdown, 160.0f, 234.0f);
    show_field_row(secondary_row.label, secondary_dropdown, m.enabled);
    show_field_row(interpolation_label, interpolation_dropdown, m.enabled);
    show_field_row(distorter_label, distorter_dropdown, m.enabled);
    show_field_row(flags_label, flags_dropdown, m.enabled);
    two_columns = true;
    row_offset = 7.0f;
    opened_values = inspector_modifier_values(m);
    // The row set depends on the type, on whether a distorter is chosen (index 0 means none) and
    // on the modifier being disabled. That is why both the type and the distorter dropdown refresh
    // the rows below.
    set_param_rows(inspector_modifier_rows(motion.type, inspector_distorter_index(motion.distorter) != 0, !m.enabled),
                   opened_values);
    primary_dropdown->set_on_change([this](int) { refresh_modifier_rows(); });
    distorter_dropdown->set_on_change([this](int) { refresh_modifier_rows(); });
}

}  // namespace velmar::gamedev::engine::gui
