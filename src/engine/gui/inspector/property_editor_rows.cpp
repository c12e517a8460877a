/*
 * Chooses, places and fills the controls of the property editor dialog whenever the edited kind,
 * shader, modifier type, effect or tab changes. The refresh methods read the current dropdown
 * choice, show or hide the fixed lines that go with it, and hand a row list with its values to
 * set_param_rows, which spreads them over a fixed pool of slots. For layers,
 * refresh_layer_sections switches between the general and the expanded tab and sets row_offset,
 * which has to happen before the rows are laid out because their tops are computed from it. Edits
 * go back through live_apply, called from the handlers set on the slots.
 */
#include "engine/gui/inspector/property_editor_dialog.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/typed_number.h"
#include "engine/effects/procedural_effect_registry.h"
#include "engine/gui/components/texture_color_swatch_control.h"
#include "engine/project/framebuffer_layer.h"
#include "gui/gui_button.h"
#include "gui/gui_checkbox.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"
#include "gui/gui_slider.h"

namespace velmar::gamedev::engine::gui {

namespace {

// Array index 0 is the left column and 1 the right one; single-column layouts use index 0 only.
// The defaults hold for each kind that geometry_for does not name.
struct row_geometry {
    float pitch = 32.0f;
    float label_x[2] = {20.0f, 300.0f};
    float label_w[2] = {130.0f, 124.0f};
    float field_x[2] = {160.0f, 430.0f};
    float text_w_two = 110.0f;
    float slider_w[2] = {220.0f, 190.0f};
};

// A layer's EXPANDED tab: its lines start under the header, its captions hold the effects' long names
// ("Effect Block Probability", "Effect Fog Flash Amount").
constexpr float k_expanded_top = 78.0f;
constexpr float k_expanded_caption_w = 164.0f;
constexpr float k_expanded_control_x = 190.0f;

// Captions and fields of a column must not run into the next one, so a kind with longer captions
// moves both columns. For kind 14 the left caption covers 20 to 190, its field starts at 192, and
// the right caption starts at 296.
row_geometry geometry_for(std::int32_t kind, bool expanded) {
    row_geometry g;
    if ((kind == 11 || kind == 12) && expanded) {
        g.pitch = 26.0f;
        g.label_x[1] = 410.0f;
        g.label_w[0] = g.label_w[1] = k_expanded_caption_w;
        g.field_x[0] = k_expanded_control_x;
        g.field_x[1] = 580.0f;
        g.text_w_two = 132.0f;
    } else if (kind == 11 || kind == 12) {
        g.pitch = 26.0f;
        g.label_x[1] = 386.0f;
        g.label_w[0] = 118.0f;
        g.label_w[1] = 106.0f;
        g.field_x[0] = 150.0f;
        g.field_x[1] = 500.0f;
        g.text_w_two = 132.0f;
    } else if (kind == 13) {
        g.label_x[1] = 305.0f;
        g.label_w[0] = 140.0f;
        g.label_w[1] = 96.0f;
        g.field_x[0] = 164.0f;
        g.field_x[1] = 405.0f;
        g.slider_w[0] = g.slider_w[1] = 140.0f;
    } else if (kind == 14) {
        // Captions as long as "Sky Cloud Dome Enabled" in both columns.
        g.label_x[1] = 296.0f;
        g.label_w[0] = g.label_w[1] = 170.0f;
        g.field_x[0] = 192.0f;
        g.field_x[1] = 468.0f;
        g.text_w_two = 96.0f;
        g.slider_w[0] = g.slider_w[1] = 96.0f;
    }
    return g;
}

// Turns a dropdown selection into a usable index: with 3 options, -1 gives 0 and 7 gives 2. With
// no options it returns 0 before std::clamp would get an upper bound below the lower one, so
// callers must still check for an empty list before indexing.
int clamped_index(int selected, std::size_t count) {
    if (count == 0) return 0;
    return std::clamp(selected, 0, static_cast<int>(count) - 1);
}

// Updates the shown text, the committed text and the caret together, so that a value written by
// the dialog leaves no difference between what is shown and what counts as committed.
void set_field_text(toolkit::gui_input_box* box, const std::string& text) {
    box->set_text(text);
    box->committed_text = text;
    box->caret = text.size();
}

}  // namespace

// Fills one slot per row, in list order, and leaves the remaining slots hidden; rows beyond the
// number of slots get no controls. The values list supplies what is shown, while held, when given,
// decides only whether a row is marked as stored.
void property_editor_dialog::set_param_rows(const std::vector<editable_param>& list, const parameter_list& values,
                                            const parameter_list* held) {
    // A caller may pass rows itself to lay the same list out again; from here on only rows is
    // read, not list.
    if (&list != &rows) rows = list;
    // Every slot is reset, not just those about to be used, so a shorter list does not leave
    // controls or remembered values of a longer one behind.
    for (row_slot& s : slots) {
        s.label->visible = s.field->visible = s.slider->visible = false;
        s.filled.reset();
        s.filled_text.clear();
        s.stored = false;
        s.slider_moved = false;
    }
    const bool layer = target.kind == 11 || target.kind == 12;
    const bool layer_general = layer && !expanded_view;
    // The general tab of a texture layer has one more line, the env_label one, so what follows it
    // moves down by 28.
    const float shift = layer_general && texture_layer ? 28.0f : 0.0f;
    const row_geometry g = geometry_for(target.kind, expanded_view);
    for (std::size_t i = 0; i < rows.size() && i < slots.size(); ++i) {
        const editable_param& row = rows[i];
        row_slot& s = slots[i];
        const std::size_t n = two_columns ? i / 2 : i;
        const int column = two_columns && i % 2 == 1 ? 1 : 0;
        const bool slider = inspector_param_has_slider(target.kind, row.name);
        const float fn = static_cast<float>(n);
        float ry = layer_general ? 276.0f + 26.0f * fn + shift
                   : layer       ? expanded_rows_top() + 26.0f * fn
                                 : 32.0f * row_offset + 44.0f + 32.0f * fn;
        float label_x = g.label_x[column];
        float label_w = g.label_w[column];
        float field_x = g.field_x[column];
        float text_w = two_columns ? g.text_w_two : 160.0f;
        // The width may still be cut below for the left of two columns. With the default geometry,
        // 220 shrinks to 300 - 160 - 8 = 132, which leaves a gap of 8 before the right caption.
        float slider_w = g.slider_w[column];
        if (!two_columns && !layer) {
            // One column: the captions reach nearly to the fields ("CAUSTICS INTENSITY").
            label_w = 146.0f;
            field_x = 170.0f;
        } else if (two_columns && column == 0) {
            // A slider of the first column ends before the second column's caption.
            slider_w = std::min(slider_w, g.label_x[1] - field_x - 8.0f);
        }
        // A row normally shows either its text field or its slider. The field is filled in both
        // cases, since the slider handlers write their number into it even while it is hidden.
        bool show_text = !slider;
        bool show_slider = slider;
        // These two rows leave the grid for a line of their own 28 above its first line. The
        // column still comes from the row's index, so they need indices in different columns or
        // they would cover each other.
        if (layer_general && (row.name == "framebuffer_width" || row.name == "framebuffer_height")) {
            ry = 248.0f + shift;
            field_x = column == 0 ? 170.0f : 500.0f;
        }
        // This row has a fixed place and is shown as a slider whatever inspector_param_has_slider
        // says. Its index still counts, so the rows after it keep the grid places they would have
        // had anyway.
        if (layer_general && row.name == "alpha_key_tolerance") {
            ry = 502.0f + shift;
            label_x = 380.0f;
            label_w = 86.0f;
            field_x = 470.0f;
            slider_w = 150.0f;
            show_text = false;
            show_slider = true;
        }

        s.label->visible = true;
        s.label->set_size(label_w, 18.0f);
        s.label->set_text(inspector_param_label(row.name));
        place_child(s.label, label_x, ry);

        const parameter value = inspector_row_value(values, row);
        const std::string text = inspector_value_text(value);
        // The slot remembers the value and text it was filled with, apart from the field, whose
        // text changes as the user types or drags.
        s.filled = value;
        s.filled_text = text;
        // A row can show a default that the edited object does not hold. Passing held separately
        // keeps the two cases apart: the value is then found in values, but stored stays false.
        s.stored = find_parameter(held != nullptr ? *held : values, row.name) != nullptr;
        set_field_text(s.field, text);
        s.field->visible = show_text;
        s.field->set_size(text_w, 24.0f);
        // The field is 24 high and the caption 18, so starting 2 higher brings their middles
        // nearly level.
        place_child(s.field, field_x, ry - 2.0f);
        s.field->set_on_commit([this](const std::string&) { live_apply(); });

        if (show_slider) {
            s.slider->visible = true;
            const std::pair<float, float> range = inspector_slider_range(target.kind, row.name);
            s.slider->clamp_to_range = true;
            s.slider->set_range(range.first, range.second);
            float shown = 0.0f;
            // Text that is no finite number puts the slider at 0 before its range applies; the
            // field keeps the original text.
            if (!core::parse_finite_float(text, shown)) shown = 0.0f;
            // The slot may still carry handlers from an earlier fill. They are removed before
            // set_value, so that filling the slider cannot mark the row as moved or apply the
            // dialog halfway through the layout.
            s.slider->on_change = nullptr;
            s.slider->on_release = nullptr;
            s.slider->set_value(shown);
            s.slider->label.clear();
            s.slider->set_size(slider_w, 24.0f);
            place_child(s.slider, field_x, ry - 2.0f);
            // Dragging only updates the hidden or visible text; applying waits for the release.
            // The handler keeps the index and looks the slot up when called. Three significant
            // digits are written, so 0.123456 becomes 0.123 and 1234.5 becomes 1.23e+03.
            s.slider->set_on_change([this, i](float v) {
                row_slot& slot = slots[i];
                slot.slider_moved = true;
                set_field_text(slot.field, fmt::format("{:.3g}", v));
            });
            // The text is written again here, so live_apply runs with the released value even if
            // no change was reported just before.
            s.slider->set_on_release([this, i](float v) {
                row_slot& slot = slots[i];
                slot.slider_moved = true;
                set_field_text(slot.field, fmt::format("{:.3g}", v));
                live_apply();
            });
        }

        // The focus key is not cleared here, so each refill that contains the row focuses it
        // again. A slider row only gets the status message, because its text field is hidden.
        if (!target.focus_key.empty() && target.focus_key == row.name) {
            if (!slider) {
                s.field->caret = std::min(s.field->caret, s.field->text.size());
                s.field->gain_focus();
                s.field->update_scroll();
            }
            set_status("Focused " + inspector_param_label(row.name));
        }
    }
}

// The secondary line and the browse button make sense only for a texture read from a file, so they
// follow the template before the rows are filled.
void property_editor_dialog::refresh_texture_rows(const std::string& template_id, const parameter_list& values) {
    const bool file = template_id == "texture.file";
    show_field_row(secondary_row.label, secondary_row.field, file);
    if (browse_button != nullptr) browse_button->visible = file;
    set_param_rows(inspector_texture_rows(template_id), values);
}

// Takes the shader from the dropdown, or from the first option if there is no dropdown; a
// selection outside the options falls back to "default". The rows are filled from opened_values
// and nothing is read back from the slots, so typed text survives a shader change only if
// opened_values already has it.
void property_editor_dialog::refresh_material_rows() {
    std::string shader = "default";
    if (primary_dropdown != nullptr) {
        const int i = primary_dropdown->selected_index;
        if (i >= 0 && static_cast<std::size_t>(i) < primary_options.size()) shader = primary_options[i];
    } else if (!primary_options.empty()) {
        shader = primary_options.front();
    }
    const bool textured = shader == "env_mapped_reflection" || shader == "bump";
    if (secondary_row.label != nullptr) {
        secondary_row.label->visible = textured;
        secondary_row.label->set_text(shader == "bump" ? "Bump Texture" : "Env Texture");
    }
    if (secondary_dropdown != nullptr) secondary_dropdown->visible = textured;
    set_param_rows(inspector_material_rows(shader), opened_values);
}

// Does the same as refresh_material_rows for a dialog where the shader list is secondary_options
// and the texture line is the env one. An index out of range, such as -1, leaves the shader name
// empty, which hides the texture line.
void property_editor_dialog::refresh_track_material_rows(int shader_index) {
    std::string shader;
    if (shader_index >= 0 && static_cast<std::size_t>(shader_index) < secondary_options.size())
        shader = secondary_options[shader_index];
    const bool textured = shader == "env_mapped_reflection" || shader == "bump";
    if (env_label != nullptr) {
        env_label->visible = textured;
        env_label->set_text(shader == "bump" ? "Bump Texture" : "Env Texture");
    }
    if (env_dropdown != nullptr) env_dropdown->visible = textured;
    set_param_rows(inspector_material_rows(shader), opened_values);
}

// Both dropdowns must exist, since the row list depends on the type and on the distorter together.
// The type "stop" hides the four fixed lines and is also passed on, so the parameter rows are
// chosen to match.
void property_editor_dialog::refresh_modifier_rows() {
    if (primary_dropdown == nullptr || distorter_dropdown == nullptr) return;
    const std::string type =
        primary_options.empty()
            ? std::string("sine")
            : primary_options[clamped_index(primary_dropdown->selected_index, primary_options.size())];
    const bool stopped = type == "stop";
    const int d = distorter_dropdown->selected_index;
    // Only selections 1 to 3 count as a distorter; 0, and -1 for no selection, do not.
    const bool distorter_chosen = d >= 1 && d <= 3;
    show_field_row(secondary_row.label, secondary_dropdown, !stopped);
    show_field_row(interpolation_label, interpolation_dropdown, !stopped);
    show_field_row(distorter_label, distorter_dropdown, !stopped);
    show_field_row(flags_label, flags_dropdown, !stopped);
    set_param_rows(inspector_modifier_rows(inspector_modifier_type_number(type), distorter_chosen, stopped),
                   opened_values);
}

// Replaces the effect's rows and values with the defaults of the newly chosen effect, so what was
// entered for the previous one is dropped. An empty option stands for effect.tunnel. An effect
// unknown to the registry leaves both lists empty, and the expanded tab then shows its notice.
void property_editor_dialog::rebuild_effect_rows() {
    if (!effect_layer || primary_dropdown == nullptr || primary_options.empty()) return;
    const std::string option = primary_options[clamped_index(primary_dropdown->selected_index, primary_options.size())];
    const auto* definition = playback::find_procedural_effect(playback::procedural_effect_registry(),
                                                              option.empty() ? std::string("effect.tunnel") : option);
    effect_rows.clear();
    effect_values.clear();
    if (definition != nullptr) {
        configure_effect_asset_dropdown(option);
        effect_rows = inspector_effect_rows(*definition);
        effect_values = inspector_effect_defaults(*definition);
    }
    refresh_layer_sections();
}

// Brings a layer dialog in line with expanded_view. Each pass sets every section's visibility
// anew, so it can be called after a tab switch as well as after an effect change.
void property_editor_dialog::refresh_layer_sections() {
    if (target.kind != 11 && target.kind != 12) return;
    general_button->set_text(expanded_view ? "GENERAL" : "[GENERAL]");
    expanded_button->set_text(expanded_view ? "[EXPANDED]" : "EXPANDED");
    general_button->visible = expanded_button->visible = true;
    if (!expanded_view) {
        row_offset = 0.0f;
        show_general_section(true);
        effect_header->visible = false;
        expanded_notice->visible = false;
        set_param_rows(general_rows, general_values);
        return;
    }
    // This also hides the env, fog, particle and blob lines, so it has to come before the code
    // below that shows the ones the chosen effect needs.
    show_general_section(false);
    effect_header->visible = true;
    const std::string id =
        primary_options.empty() || primary_dropdown == nullptr
            ? std::string()
            : primary_options[clamped_index(primary_dropdown->selected_index, primary_options.size())];
    const bool glitch = id == "effect.glitch_vhs" || id == "effect.glitch_breakup";
    // Options can carry a short id or one with the "effect." prefix, and both spellings of the
    // tunnel have to be accepted here. The fog and blob tests use the id of the registry entry
    // instead.
    const bool textured =
        effect_layer && (id.empty() || id == "tunnel" || id == "effect.tunnel" || id == "textured_sphere" || glitch);
    const bool mesh = effect_layer && id == "model_particles";
    const auto* definition = playback::find_procedural_effect(playback::procedural_effect_registry(),
                                                              id.empty() ? std::string("effect.tunnel") : id);
    const bool blobs = definition != nullptr && definition->id == "effect.blobs_3d";
    const bool fog = definition != nullptr && definition->id == "effect.tunnel";
    const bool flare = effect_layer && id == "flare_particles";

    if (textured || mesh) configure_effect_asset_dropdown(id.empty() ? std::string("effect.tunnel") : id);
    if (blobs) configure_blob_texture_dropdowns();
    if (glitch) configure_glitch_alpha_dropdown();

    // The texture, mesh and colour lines, one under another below the header.
    const auto place_line = [this](toolkit::gui_label* caption, toolkit::gui_control* control, float line) {
        const float ly = k_expanded_top + 28.0f * line;
        caption->set_size(k_expanded_caption_w, 18.0f);
        place_child(caption, 20.0f, ly);
        place_child(control, k_expanded_control_x, ly - 2.0f);
    };
    env_label->set_text(mesh ? "Particle Mesh" : "Effect Texture");
    env_dropdown->set_size(360.0f, 24.0f);
    place_line(env_label, env_dropdown, 0.0f);
    show_field_row(env_label, env_dropdown, textured || mesh);

    colour_group& fog_group = colours[fog_colour];
    fog_group.label->set_text("Distance Fog Color");
    fog_group.swatch->set_size(120.0f, 24.0f);
    place_line(fog_group.label, fog_group.swatch, 1.0f);
    show_field_row(fog_group.label, fog_group.swatch, fog);
    colour_group& particle = colours[effect_colour];
    particle.label->set_text("Particle Color");
    particle.swatch->set_size(120.0f, 24.0f);
    place_line(particle.label, particle.swatch, 0.0f);
    show_field_row(particle.label, particle.swatch, flare);

    const char* const captions[4] = {"Path 1 Texture", "Path 2 Texture", "Path 3 Texture", "Environment"};
    for (std::size_t k = 0; k < 4; ++k) {
        blob_labels[k]->set_text(k == 0 && glitch ? "Alpha Texture" : captions[k]);
        blob_dropdowns[k]->set_size(360.0f, 24.0f);
        place_line(blob_labels[k], blob_dropdowns[k], k == 0 && glitch ? 1.0f : static_cast<float>(k));
        show_field_row(blob_labels[k], blob_dropdowns[k], blobs || (k == 0 && glitch));
    }

    // The offset reserves room for the lines shown above and is counted in rows of 26. A glitch
    // effect layer gets 1.2 + 1.4 = 2.6, so its rows start at 78 + 24 + 67.6 = 169.6, below its
    // two lines.
    if (blobs) row_offset = 4.2f;
    else {
        row_offset = glitch ? 1.2f : 0.0f;
        if (textured || mesh) row_offset += 1.4f;
        if (fog || flare) row_offset += 1.2f;
    }
    // The rows of the layer's own effect that it does not hold show defaults; another effect's rows,
    // chosen here, are all written.
    const framebuffer_layer* layer = target_layer();
    // Registry entries are compared rather than id strings, so a layer with an empty effect_id and
    // a choice of effect.tunnel count as the same effect.
    const bool own_effect =
        layer != nullptr && definition != nullptr &&
        playback::find_procedural_effect(playback::procedural_effect_registry(),
                                         layer->effect_id.empty() ? std::string("effect.tunnel") : layer->effect_id) ==
            definition;
    set_param_rows(effect_rows, effect_values, own_effect ? target_layer_params() : nullptr);
    expanded_notice->set_text(effect_layer ? "Selected effect has no expanded parameters."
                                           : "Expanded parameters are available for procedural effect layers.");
    place_child(expanded_notice, 20.0f, expanded_rows_top());
    expanded_notice->visible = effect_rows.empty();
}

// Depends on the current row_offset, so callers set that first. An offset of 0 gives 78, the
// header's own line; 1.4 gives 78 + 24 + 36.4 = 138.4.
float property_editor_dialog::expanded_rows_top() const {
    // The texture, mesh and colour lines (row_offset rows' worth) start on the header's first line.
    return k_expanded_top + (row_offset > 0.0f ? 24.0f + 26.0f * row_offset : 0.0f);
}

// Shows or hides the general tab's fixed controls. The effect's own lines are hidden in both
// cases, so the expanded tab must switch them on afterwards.
void property_editor_dialog::show_general_section(bool shown) {
    const bool key_view = layer_keyframe_view;
    show_field_row(id_row.label, nullptr, shown);
    // Kind 12 shows the id in its field, kind 11 as a plain caption that copies the field's text
    // each time the tab is shown.
    if (id_row.field != nullptr) id_row.field->visible = shown && target.kind == 12;
    if (id_caption != nullptr) {
        if (shown && id_row.field != nullptr) id_caption->set_text(id_row.field->text);
        id_caption->visible = shown && target.kind == 11;
    }
    show_field_row(name_row.label, name_row.field, shown);
    if (primary_row.label != nullptr) primary_row.label->visible = shown;
    // In the keyframe view a text field stands in the place of the dropdown, under the same
    // caption.
    if (primary_row.field != nullptr) primary_row.field->visible = shown && key_view;
    if (primary_dropdown != nullptr) primary_dropdown->visible = shown && !key_view;
    show_field_row(secondary_row.label, secondary_dropdown, shown);
    show_field_row(filter_label, filter_dropdown, shown);
    show_field_row(interpolation_label, interpolation_dropdown, shown);
    show_field_row(alpha_row.label, opacity_slider, shown);
    show_field_row(glow_row.label, glow_row.field, shown);
    show_field_row(flags_label, flags_dropdown, shown);
    for (toolkit::gui_label* header : {general_header, position_header, crop_header, key_header})
        if (header != nullptr) header->visible = shown;
    show_field_row(colours[key_colour].label, colours[key_colour].swatch, shown);
    show_field_row(key_enabled_label, key_checkbox, shown);
    for (std::size_t k = 0; k < 4; ++k) show_field_row(blob_labels[k], blob_dropdowns[k], false);
    show_field_row(colours[fog_colour].label, colours[fog_colour].swatch, false);
    show_field_row(colours[effect_colour].label, colours[effect_colour].swatch, false);
    show_field_row(env_label, env_dropdown, shown && texture_layer);
    if (effect_header != nullptr) effect_header->visible = !shown;
}

// Handles focus keys that belong to fixed controls; keys naming a parameter row are dealt with in
// set_param_rows. The controls must already have their final visibility, because hidden ones are
// skipped.
void property_editor_dialog::apply_focus_key() {
    const std::string& key = target.focus_key;
    if (key.empty()) return;
    // Dropdowns and swatches take no text focus here, so they are raised above their siblings and
    // named in the status line. A missing or hidden control returns false and leaves the status
    // alone.
    const auto front = [this](toolkit::gui_control* c, const std::string& label) {
        if (c == nullptr || !c->visible) return false;
        c->front_requested = true;
        content->bring_child_to_front(c);
        set_status("Focused " + label);
        return true;
    };
    if (key == "alpha" && focus_input_box(alpha_row.field, "Alpha")) return;
    if (key == "glow_strength" && focus_input_box(glow_row.field, "Glow")) return;
    if (key == "shader_id" && front(primary_dropdown, "Shader")) return;
    // Both texture keys lead to the same dropdown, as refresh_material_rows only changes its
    // caption between them.
    if ((key == "env_texture_id" || key == "bump_texture_id") && front(secondary_dropdown, "Texture")) return;
    if ((key == "unlit" || key == "double_sided" || key == "per_pixel_shading") && front(flags_dropdown, "Flags"))
        return;
    if (key == "fade_color") front(colours[fade_colour].swatch, "Fade Color");
}

}  // namespace velmar::gamedev::engine::gui
