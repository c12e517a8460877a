/*
 * Turns one framebuffer layer, or one keyframe of it, into filled and placed controls of the
 * property window. The record is first copied into a local layer, with the keyframe's state laid
 * over it when one is shown, and the controls are then set from that copy, so the project is only
 * read. Shared rows get their captions for this kind of target here, and the change callbacks that
 * lead to live_apply are attached. The parameter rows are only collected, as general and effect
 * lists, and handed on through refresh_layer_sections at the end.
 */
#include "engine/gui/inspector/property_editor_dialog.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/effects/procedural_effect_registry.h"
#include "engine/gui/components/texture_color_swatch_control.h"
#include "engine/project/project.h"
#include "gui/gui_button.h"
#include "gui/gui_checkbox.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"
#include "gui/gui_slider.h"

namespace velmar::gamedev::engine::gui {

// Needs `document` set and a target whose scene and item indexes exist, since both are used
// unchecked. It also appends to `effect_values` without clearing it, so that list has to be empty
// on entry or its entries no longer line up with `effect_rows`.
void property_editor_dialog::fill_layer() {
    const project& p = *document;
    const framebuffer_layer& stored = p.scenes[target.scene_index].framebuffer_layers[target.item_index];
    framebuffer_layer layer = stored;
    // A keyframe target whose index is past the end of the list is shown as the plain layer: with
    // 3 keyframes, sub_index 3 gives the layer view.
    layer_keyframe_view = target.kind == 12 && target.sub_index < stored.keyframes.size();
    double key_time = 0.0;
    if (layer_keyframe_view) {
        const framebuffer_layer_keyframe& key = stored.keyframes[target.sub_index];
        key_time = key.time;
        // Only the framebuffer_layer_state part of the copy is overwritten; whatever lies outside
        // it still comes from the layer.
        static_cast<framebuffer_layer_state&>(layer) = key.state;
        // Post-processing is shown from the layer, not from the key. Enabled needs both flags of
        // the key: an inactive key whose state is enabled shows as unchecked.
        layer.postprocess_enabled = stored.postprocess_enabled;
        layer.enabled = key.active && key.state.enabled;
    }
    // Bound to the merged copy, not to `stored`, so it has to come after the keyframe state is
    // laid in.
    const parameter_list& params = layer.params;

    panel.set_title(layer_keyframe_view ? "FRAMEBUFFER LAYER KEYFRAME" : "FRAMEBUFFER LAYER PROPERTIES");
    effect_layer = layer.source_type == framebuffer_layer_source_type::procedural_effect;
    texture_layer = layer.source_type == framebuffer_layer_source_type::image;
    // Height of one row. Image layers insert the alpha source row at y 162, so what sits below is
    // moved by this: Layout goes from 162 to 190. A control placed under the source row must add
    // it too.
    const float U = texture_layer ? 28.0f : 0.0f;

    place_child(general_button, 20.0f, 10.0f);
    place_child(expanded_button, 154.0f, 10.0f);
    general_button->visible = expanded_button->visible = true;
    // An image layer's extra source row pushes the alpha key below the panel's lower edge: there the
    // content scrolls so that row can be reached.
    content->set_scrollable(texture_layer);
    content->reset_scroll();
    place_child(general_header, 20.0f, 48.0f);
    general_header->visible = true;
    place_child(position_header, 20.0f, 278.0f + U);
    position_header->visible = true;
    place_child(crop_header, 390.0f, 278.0f + U);
    crop_header->visible = true;
    place_child(key_header, 20.0f, 474.0f + U);
    key_header->visible = true;
    effect_header->set_text("EFFECT PARAMETERS");
    // Takes the same spot as the general header because the two belong to different tabs; its
    // visibility is not set here, unlike that of the headers above.
    place_child(effect_header, 20.0f, 48.0f);
    id_row.field->set_size(380.0f, 24.0f);
    name_row.field->set_size(380.0f, 24.0f);
    primary_dropdown->set_size(380.0f, 24.0f);
    secondary_dropdown->set_size(190.0f, 24.0f);
    interpolation_dropdown->set_size(190.0f, 24.0f);
    id_caption->set_size(380.0f, 18.0f);

    // Identity rows.
    if (layer_keyframe_view) {
        id_row.field->set_input_mode(1);
        id_row.field->set_read_only(false);
        // The ID row doubles as the time row for a keyframe. The text is rounded to three
        // decimals, so a time of 1.23456 reads 1.235 and the text alone does not carry the exact
        // time.
        set_field(id_row.field, fmt::format("{:.3f}", key_time));
        set_field(name_row.field, layer.name.empty() ? layer.id : layer.name);
        name_row.field->set_read_only(true);
    } else {
        id_row.field->set_input_mode(0);
        id_row.field->set_read_only(true);
        set_field(id_row.field, layer.id);
        set_field(name_row.field, layer.name);
    }
    id_caption->set_text(layer.id);
    id_row.label->set_text(layer_keyframe_view ? "Time (s)" : "Layer ID");
    name_row.label->set_text(layer_keyframe_view ? "Layer" : "Layer Name");
    place_child(id_row.label, 20.0f, 78.0f);
    place_child(id_row.field, 170.0f, 76.0f);
    place_child(id_caption, 170.0f, 80.0f);
    place_child(name_row.label, 20.0f, 106.0f);
    place_child(name_row.field, 170.0f, 104.0f);

    // Source row.
    primary_row.label->set_text(effect_layer ? "Effect" : "Source Texture");
    place_child(primary_row.label, 20.0f, 134.0f);
    place_child(primary_dropdown, 170.0f, 132.0f);
    if (texture_layer) {
        // Labels and ids run in parallel, with the empty id behind "None" at index 0. The source
        // and alpha lists share them, so they are passed as copies here rather than moved.
        std::vector<std::string> labels = {"None"}, ids = {std::string()};
        texture_choices(labels, ids);
        set_primary_choices(labels, ids, layer.source_asset_id);
        env_label->set_text("Alpha Channel Source Texture");
        env_label->set_size(210.0f, 18.0f);
        place_child(env_label, 20.0f, 162.0f);
        env_dropdown->set_size(300.0f, 24.0f);
        place_child(env_dropdown, 250.0f, 160.0f);
        asset_options = ids;
        env_dropdown->set_options(labels);
        const std::string alpha_source = parameter_string(params, "alpha_source_texture_id", "");
        const auto at = std::find(asset_options.begin(), asset_options.end(), alpha_source);
        // An alpha source that is not among the choices selects entry 0, "None".
        env_dropdown->set_selected_index(at == asset_options.end() ? 0 : static_cast<int>(at - asset_options.begin()));
        env_dropdown->set_on_change([this](int) { live_apply(); });
    } else if (effect_layer) {
        std::vector<std::string> labels, ids;
        for (const playback::procedural_effect_definition& d : playback::procedural_effect_registry()) {
            labels.push_back(d.name);
            ids.push_back(d.id);
        }
        // Keeps the dropdown from being empty when the registry has no effects; the id matches the
        // fallback used for a layer without an effect id.
        if (labels.empty()) {
            labels = {"Tunnel"};
            ids = {"effect.tunnel"};
        }
        const std::string effect_id = layer.effect_id.empty() ? std::string("effect.tunnel") : layer.effect_id;
        set_primary_choices(std::move(labels), std::move(ids), effect_id);
        configure_effect_asset_dropdown(effect_id);
        env_dropdown->set_size(190.0f, 24.0f);
        env_label->set_text("Effect Texture");
        show_field_row(env_label, env_dropdown, false);
    } else {
        // Source types other than image and procedural effect end up here, with a single fixed
        // choice.
        set_primary_choices({"3D Scene"}, {"scene_3d"}, "scene_3d");
    }
    // The read-only text takes the dropdown's place at the same coordinates. The choices were
    // still set above, so the hidden dropdown keeps a valid selection. The label is built from the
    // layer itself, not from the merged copy.
    if (layer_keyframe_view) {
        set_field(primary_row.field, inspector_layer_source_label(stored, p));
        primary_row.field->set_read_only(true);
        primary_row.field->set_size(380.0f, 24.0f);
        place_child(primary_row.field, 170.0f, 132.0f);
        primary_row.field->visible = true;
        primary_dropdown->visible = false;
    }

    // Layout, filter, blend, opacity, z order and options.
    secondary_row.label->set_text("Layout");
    std::string fit = parameter_string(params, "fit", "original");
    // "stretch" has no entry of its own in the list below, so it is shown as "Fill".
    if (fit == "stretch") fit = "fill";
    set_secondary_choices({"Original Size", "Fill", "Fit", "Tile"}, {"original", "fill", "fit", "tile"}, fit);
    place_child(secondary_row.label, 20.0f, 162.0f + U);
    place_child(secondary_dropdown, 170.0f, 160.0f + U);
    filter_label->set_text("Filter");
    filter_dropdown->set_selected_index(layer.filter_mode != 0 ? 1 : 0);
    filter_label->set_size(106.0f, 18.0f);
    place_child(filter_label, 390.0f, 162.0f + U);
    place_child(filter_dropdown, 500.0f, 160.0f + U);
    show_field_row(filter_label, filter_dropdown, true);
    interpolation_label->set_text("Blend");
    interpolation_dropdown->set_options(inspector_blend_mode_labels());
    interpolation_dropdown->set_selected_index(inspector_blend_mode_index(layer.blend_mode));
    place_child(interpolation_label, 20.0f, 190.0f + U);
    place_child(interpolation_dropdown, 170.0f, 188.0f + U);
    show_field_row(interpolation_label, interpolation_dropdown, true);
    alpha_row.label->set_text("Opacity %");
    // NaN is caught first because std::clamp would pass it through and rounding it gives no
    // defined number. The result is a whole percent: 0.456 becomes 46, and 1.7 is limited to 100.
    const float opacity = std::isnan(layer.opacity) ? 0.0f : std::clamp(layer.opacity, 0.0f, 1.0f);
    const long percent = std::lround(opacity * 100.0f);
    set_field(alpha_row.field, fmt::format("{}", percent));
    // The text field holds the same percent as the slider but stays hidden; the slider is the
    // visible control.
    alpha_row.field->visible = false;
    opacity_slider->set_value(static_cast<float>(percent));
    place_child(opacity_slider, 170.0f, 218.0f + U);
    opacity_slider->visible = true;
    place_child(alpha_row.label, 20.0f, 220.0f + U);
    alpha_row.label->visible = true;
    // The glow row carries the Z order for layers, just as the alpha row carries the opacity.
    glow_row.label->set_text("Z Order");
    set_field(glow_row.field, fmt::format("{}", layer.z_order));
    glow_row.field->set_size(180.0f, 24.0f);
    glow_row.label->set_size(106.0f, 18.0f);
    place_child(glow_row.label, 390.0f, 190.0f + U);
    place_child(glow_row.field, 500.0f, 188.0f + U);
    show_field_row(glow_row.label, glow_row.field, true);
    flags_label->set_text("Layer Options");
    flags_label->set_size(104.0f, 18.0f);
    place_child(flags_label, 390.0f, 220.0f + U);
    flags_dropdown->set_size(260.0f, 24.0f);
    place_child(flags_dropdown, 500.0f, 218.0f + U);
    std::vector<toolkit::gui_dropdown::item> options(3);
    const char* const option_labels[3] = {"Layer Enabled", "Include in Post Processing", "Loop Transform"};
    // Paired by index with the labels above, so both arrays must keep the same order.
    const bool option_checked[3] = {layer.enabled, layer.postprocess_enabled,
                                    parameter_int(params, "loop_transform", 0) != 0};
    for (std::size_t o = 0; o < 3; ++o) {
        options[o].label = option_labels[o];
        options[o].kind = 1;
        options[o].checked = option_checked[o];
    }
    flags_dropdown->set_items(std::move(options));
    show_field_row(flags_label, flags_dropdown, true);
    // The rows are rebuilt before applying, so that live_apply reads the parameters of the newly
    // chosen effect and not those of the previous one.
    primary_dropdown->set_on_change([this](int) {
        rebuild_effect_rows();
        live_apply();
    });
    for (toolkit::gui_dropdown* d : {secondary_dropdown, filter_dropdown, interpolation_dropdown, flags_dropdown})
        d->set_on_change([this](int) { live_apply(); });
    two_columns = true;
    row_offset = 0.0f;

    // Source size and crop, in percent of the source.
    const std::filesystem::path no_file;
    const auto [w, h] = inspector_layer_source_size(stored, p, project_file != nullptr ? *project_file : no_file);
    // At least 1, so that the divisions below hold when the source size is unknown and reported as
    // 0.
    const float sw = static_cast<float>(std::max(1, w));
    const float sh = static_cast<float>(std::max(1, h));
    float crop[4];
    const std::int32_t cx = parameter_int(params, "crop_x", 0);
    const std::int32_t cy = parameter_int(params, "crop_y", 0);
    const std::int32_t cw = parameter_int(params, "crop_width", 0);
    const std::int32_t ch = parameter_int(params, "crop_height", 0);
    // One positive pixel value is enough to treat the whole crop as pixels; otherwise the
    // fractional crop_u to crop_h values are used.
    crop_in_pixels = cx > 0 || cy > 0 || cw > 0 || ch > 0;
    if (crop_in_pixels) {
        crop[0] = static_cast<float>(std::max(0, cx)) * 100.0f / sw;
        crop[1] = static_cast<float>(std::max(0, cy)) * 100.0f / sh;
        // With a 512 pixel wide source, crop_x 128 and crop_width 256 show as 25 and 50 percent.
        // The default here is the source width, not 0 as above, so a crop without a stored width
        // covers the full 100 percent, while a stored 0 counts as one pixel.
        crop[2] = static_cast<float>(std::max(1, parameter_int(params, "crop_width", w))) * 100.0f / sw;
        crop[3] = static_cast<float>(std::max(1, parameter_int(params, "crop_height", h))) * 100.0f / sh;
    } else {
        crop[0] = parameter_float(params, "crop_u", 0.0f) * 100.0f;
        crop[1] = parameter_float(params, "crop_v", 0.0f) * 100.0f;
        crop[2] = parameter_float(params, "crop_w", 1.0f) * 100.0f;
        crop[3] = parameter_float(params, "crop_h", 1.0f) * 100.0f;
    }
    // Limits both forms to 0 to 100, with NaN shown as 0. Pixel offsets larger than the source, or
    // measured against an unknown size, end at 100.
    for (float& c : crop) c = std::isnan(c) ? 0.0f : std::clamp(c, 0.0f, 100.0f);
    const std::int32_t dw = std::max(1, p.settings.default_render_width);
    const std::int32_t dh = std::max(1, p.settings.default_render_height);
    const std::int32_t fbw = parameter_int(params, "framebuffer_width", 0);
    const std::int32_t fbh = parameter_int(params, "framebuffer_height", 0);
    // A known source size takes precedence over the 3D scene message; the default framebuffer size
    // is the last resort.
    if (w > 0 && h > 0) set_status(fmt::format("Source texture: {} x {} px", w, h));
    else if (layer.source_type == framebuffer_layer_source_type::scene_3d)
        set_status("3D scene anchor: layer Z order controls compositing position.");
    else set_status(fmt::format("Default framebuffer size: {} x {} px", dw, dh));

    // Colours and the alpha key.
    set_colour(colours[key_colour], parameter_int(params, "alpha_key_r", 0), parameter_int(params, "alpha_key_g", 0),
               parameter_int(params, "alpha_key_b", 0));
    set_colour(colours[fog_colour], parameter_int(params, "effect_fog_r", 0), parameter_int(params, "effect_fog_g", 0),
               parameter_int(params, "effect_fog_b", 0));
    // Defaults apply per channel: a layer that stores only a red of 10 shows 10, 180, 255.
    set_colour(colours[effect_colour], parameter_int(params, "effect_color_r", 70),
               parameter_int(params, "effect_color_g", 180), parameter_int(params, "effect_color_b", 255));
    colour_group& key = colours[key_colour];
    key.label->set_text("Color");
    key.label->set_size(56.0f, 18.0f);
    place_child(key.label, 220.0f, 502.0f + U);
    key.swatch->set_size(76.0f, 24.0f);
    place_child(key.swatch, 280.0f, 498.0f + U);
    show_field_row(key.label, key.swatch, true);
    key_enabled_label->set_size(100.0f, 18.0f);
    place_child(key_enabled_label, 20.0f, 502.0f + U);
    place_child(key_checkbox, 125.0f, 498.0f + U);
    key_checkbox->set_checked(parameter_int(params, "alpha_key_enabled", 0) != 0);
    show_field_row(key_enabled_label, key_checkbox, true);

    general_rows = inspector_layer_general_rows();
    // Position and scale entries alternate with crop entries, in step with the headers at x 20 and
    // 390. A framebuffer size of 0 or less counts as unset and shows the project's render size.
    // Scale is shown in percent, so 1.5 reads 150.
    general_values = {{"framebuffer_width", fbw > 0 ? fbw : dw},
                      {"framebuffer_height", fbh > 0 ? fbh : dh},
                      {"position_x", layer.position[0]},
                      {"crop_u", crop[0]},
                      {"position_y", layer.position[1]},
                      {"crop_v", crop[1]},
                      {"scale_x", layer.scale[0] * 100.0f},
                      {"crop_w", crop[2]},
                      {"scale_y", layer.scale[1] * 100.0f},
                      {"crop_h", crop[3]},
                      {"rotation_degrees", layer.rotation_degrees},
                      {"warp_twirl_degrees", parameter_float(params, "warp_twirl_degrees", 0.0f)},
                      {"warp_pinch_strength", parameter_float(params, "warp_pinch_strength", 0.0f)},
                      {"alpha_key_tolerance", parameter_int(params, "alpha_key_tolerance", 0)}};

    if (effect_layer) {
        const auto& registry = playback::procedural_effect_registry();
        const auto* definition = playback::find_procedural_effect(
            registry, layer.effect_id.empty() ? std::string("effect.tunnel") : layer.effect_id);
        // An unknown effect id falls back to the tunnel effect; if that is not registered either,
        // the effect lists get no rows.
        if (definition == nullptr) definition = playback::find_procedural_effect(registry, "effect.tunnel");
        if (definition != nullptr) {
            effect_rows = inspector_effect_rows(*definition);
            const parameter_list defaults = inspector_effect_defaults(*definition);
            for (std::size_t r = 0; r < effect_rows.size(); ++r) {
                const parameter* stored_value = find_parameter(params, effect_rows[r].name);
                // Adds exactly one value per row, which keeps the values, rows and defaults
                // aligned by index. A stored string is passed over in favour of the default, as is
                // a missing value.
                effect_values.push_back(stored_value != nullptr && !std::holds_alternative<std::string>(stored_value->value)
                                            ? inspector_row_value(params, effect_rows[r])
                                            : defaults[r]);
            }
        }
    }
    // Comes last because nothing above puts the parameter lists into the row controls; both lists
    // and the layer type flags must be complete by now.
    refresh_layer_sections();
}

}  // namespace velmar::gamedev::engine::gui
