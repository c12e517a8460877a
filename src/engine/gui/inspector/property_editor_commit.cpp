#include "engine/gui/inspector/property_editor_dialog.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/same_bits.h"
#include "core/typed_number.h"
#include "engine/project/keyframe_time_key.h"
#include "engine/project/project.h"
#include "engine/project/property_target.h"
#include "gui/gui_button.h"
#include "gui/gui_checkbox.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_input_box.h"
#include "gui/gui_slider.h"

namespace velmar::gamedev::engine::gui {

namespace {

// The id at the dropdown's selected index, clamped into the list.
std::string chosen_id(const toolkit::gui_dropdown* dropdown, const std::vector<std::string>& ids) {
    if (ids.empty()) return {};
    const int selected = dropdown != nullptr ? dropdown->selected_index : 0;
    return ids[static_cast<std::size_t>(std::clamp(selected, 0, static_cast<int>(ids.size()) - 1))];
}

bool has_text(const toolkit::gui_input_box* box) { return box != nullptr && !box->text.empty(); }

void add_colour(parameter_list& params, const char* prefix, rgb8 c) {
    params.push_back({fmt::format("{}_r", prefix), static_cast<std::int32_t>(c.r)});
    params.push_back({fmt::format("{}_g", prefix), static_cast<std::int32_t>(c.g)});
    params.push_back({fmt::format("{}_b", prefix), static_cast<std::int32_t>(c.b)});
}


// The values to hand over: those the user changed (typed differs from what the dialog showed when it
// was filled), the rest as the record holds them now. A parameter row counts as changed by name and
// value; rows the record has now and the user left alone keep their current values.
property_editor_values changes_over(const property_editor_values& now, const property_editor_values& shown,
                                    const property_editor_values& typed) {
    property_editor_values v = now;
    v.target = typed.target;
    // Changed means other bits: -0 typed where 0 showed is a change.
    const auto take = [](auto& out, const auto& was, const auto& t) {
        if (!core::same_bits(t, was)) out = t;
    };
    take(v.id, shown.id, typed.id);
    take(v.name, shown.name, typed.name);
    take(v.primary, shown.primary, typed.primary);
    take(v.secondary, shown.secondary, typed.secondary);
    take(v.width, shown.width, typed.width);
    take(v.height, shown.height, typed.height);
    take(v.interpolation, shown.interpolation, typed.interpolation);
    take(v.filter, shown.filter, typed.filter);
    take(v.alpha, shown.alpha, typed.alpha);
    take(v.glow, shown.glow, typed.glow);
    take(v.time, shown.time, typed.time);
    for (std::size_t i = 0; i < v.flags.size(); ++i) take(v.flags[i], shown.flags[i], typed.flags[i]);

    const bool same_rows = typed.primary == shown.primary && typed.secondary == shown.secondary;
    if (!same_rows) v.params = typed.params;  // the user picked another kind of record: the typed rows
    // A row the user emptied is not sent.
    std::erase_if(v.params, [&](const parameter& q) {
        return find_parameter(shown.params, q.name) != nullptr && find_parameter(typed.params, q.name) == nullptr;
    });
    for (const parameter& p : typed.params) {
        const parameter* was = find_parameter(shown.params, p.name);
        const bool changed = was == nullptr || !core::same_bits(was->value, p.value);
        auto at = std::find_if(v.params.begin(), v.params.end(), [&](const parameter& q) { return q.name == p.name; });
        if (changed) {
            if (at != v.params.end()) *at = p;
            else v.params.push_back(p);
        } else if (!same_rows) {
            if (const parameter* current = find_parameter(now.params, p.name)) at->value = current->value;
        }
    }
    return v;
}

// What the controls count as shown after an apply: a field the record now holds as it was sent shows
// what was typed; any other keeps what it was compared with before.
property_editor_values settled(const property_editor_values& after, const property_editor_values& sent,
                               const property_editor_values& typed, const property_editor_values& before) {
    property_editor_values v = before;
    const auto take = [](auto& out, const auto& now, const auto& was_sent, const auto& t) {
        if (now == was_sent) out = t;
    };
    take(v.id, after.id, sent.id, typed.id);
    take(v.name, after.name, sent.name, typed.name);
    take(v.primary, after.primary, sent.primary, typed.primary);
    take(v.secondary, after.secondary, sent.secondary, typed.secondary);
    take(v.width, after.width, sent.width, typed.width);
    take(v.height, after.height, sent.height, typed.height);
    take(v.interpolation, after.interpolation, sent.interpolation, typed.interpolation);
    take(v.filter, after.filter, sent.filter, typed.filter);
    take(v.alpha, after.alpha, sent.alpha, typed.alpha);
    take(v.glow, after.glow, sent.glow, typed.glow);
    take(v.time, after.time, sent.time, typed.time);
    for (std::size_t i = 0; i < v.flags.size(); ++i) take(v.flags[i], after.flags[i], sent.flags[i], typed.flags[i]);
    v.params.clear();
    for (const parameter& p : typed.params) {
        const parameter* now = find_parameter(after.params, p.name);
        const parameter* was_sent = find_parameter(sent.params, p.name);
        if (now != nullptr && was_sent != nullptr && now->value == was_sent->value) v.params.push_back(p);
        else if (const parameter* was = find_parameter(before.params, p.name)) v.params.push_back(*was);
    }
    return v;
}

// Every value but the target.
bool same_values(const property_editor_values& a, const property_editor_values& b) {
    return a.id == b.id && a.name == b.name && a.primary == b.primary && a.secondary == b.secondary &&
           a.width == b.width && a.height == b.height && a.interpolation == b.interpolation && a.filter == b.filter &&
           a.alpha == b.alpha && a.glow == b.glow && a.time == b.time && a.flags == b.flags && a.params == b.params;
}

}  // namespace

void property_editor_dialog::refresh(const project& p, bool stored_wins) {
    if (!visible || !target_found) return;
    document = &p;
    const std::optional<target_ref> resolved = resolve_property_target(p, target);
    if (!resolved) return show_record_gone();
    const std::optional<values> now = reading_of_record(*resolved);
    if (!now || !untouched) return;
    values typed;
    typed.target = *resolved;
    const bool reads = !read_controls(typed);
    // After an undo or redo the controls read as the record; otherwise typing not yet applied stays (Apply
    // takes the rest from the record as it is then) and untouched controls follow the record.
    const bool refill = stored_wins ? !reads || !same_values(typed, *now)
                                    : reads && same_values(typed, *untouched) && !same_values(*now, *untouched);
    if (!refill) {
        // The key moved under typing not yet applied (a drag, a scene move): an untouched Time shows where it is.
        if (reads && resolved->has_keyframe && typed.time == untouched->time && now->time != untouched->time) {
            set_field(id_row.field, fmt::format("{:.3f}", now->time));
            time_filled = now->time;
            time_filled_text = id_row.field->text;
            untouched->time = now->time;
        }
        return;
    }
    target_ref at = *resolved;
    at.focus_key.clear();
    const float scroll = content->scroll_y;
    open(p, std::move(at));
    place_on_next_frame = false;
    content->scroll_y = scroll;
}

void property_editor_dialog::show_layer_tab(bool expanded) {
    // The tabs share controls, and a tab's rows hold what it was filled with: each switch fills the tab
    // from the record, as opening does. A layer applies every edit at once, so nothing typed waits but
    // a refused value, which the switch drops as reopening would.
    const std::optional<target_ref> resolved =
        document != nullptr ? resolve_property_target(*document, target) : std::nullopt;
    if (!resolved) return show_record_gone();
    expanded_view = expanded;
    target_ref at = *resolved;
    at.focus_key.clear();
    open(*document, std::move(at));
    place_on_next_frame = false;
}

std::optional<std::size_t> property_editor_dialog::keyframe_at_time(const target_ref& at, double time) const {
    if (document == nullptr || at.scene_index >= document->scenes.size()) return std::nullopt;
    const scene_record& s = document->scenes[at.scene_index];
    const std::size_t i = at.item_index;
    const std::size_t k = at.sub_index;
    switch (at.kind) {
        case 10: return find_keyframe_by_time_key(s.audio_clips[i].control_keyframes, time, k);
        case 12: return find_keyframe_by_time_key(s.framebuffer_layers[i].keyframes, time, k);
        case 13: return find_keyframe_by_time_key(s.postprocess_tracks[i].keyframes, time, k);
        case 14: return find_keyframe_by_time_key(s.settings_keyframes, time, k);
        case 15: return find_keyframe_by_time_key(s.object_tracks[i].material_keyframes, time, k);
        default: return std::nullopt;
    }
}

bool property_editor_dialog::row_untouched(std::size_t i) const {
    const row_slot& s = slots[i];
    if (!s.filled) return false;
    if (s.slider != nullptr && s.slider->visible) return !s.slider_moved;
    return s.field != nullptr && s.field->text == s.filled_text;
}

property_editor_dialog::row_read property_editor_dialog::read_row(std::size_t i, parameter& out) const {
    const editable_param& row = rows[i];
    const row_slot& s = slots[i];
    out.name = row.name;
    // An untouched row showing a default the record does not hold sends nothing: the record keeps its own.
    if (row_untouched(i) && !s.stored) return row_read::skipped;
    if (s.slider != nullptr && s.slider->visible) {
        if (s.filled && !s.slider_moved) out.value = s.filled->value;
        else if (row.integer) out.value = round_half_away_to_int(s.slider->value);
        else out.value = s.slider->value;
        return row_read::value;
    }
    if (s.field == nullptr || !s.field->visible || s.field->text.empty()) return row_read::skipped;
    if (s.filled && s.field->text == s.filled_text) {
        out.value = s.filled->value;
        return row_read::value;
    }
    if (row.integer) {
        std::int32_t v = 0;
        if (!core::parse_int32(s.field->text, v)) return row_read::invalid;
        out.value = v;
    } else {
        float v = 0.0f;
        if (!core::parse_finite_float(s.field->text, v)) return row_read::invalid;
        out.value = v;
    }
    return row_read::value;
}

std::optional<std::string> property_editor_dialog::read_controls(values& v) const {
    if (id_row.field != nullptr) v.id = id_row.field->text;
    if (name_row.field != nullptr) v.name = name_row.field->text;

    const std::int32_t kind = v.target.kind;
    if (is_keyframe_target_kind(kind) && has_text(id_row.field)) {
        // An untouched time keeps its stored bits, not the three decimals it is shown with.
        if (time_filled && id_row.field->text == time_filled_text) v.time = *time_filled;
        else if (!core::parse_finite_double(id_row.field->text, v.time)) return "Time is invalid.";
    }

    const auto choice = [](const toolkit::gui_dropdown* dropdown, const std::vector<std::string>& ids,
                           const std::optional<filled_choice>& filled) {
        if (filled && dropdown != nullptr && dropdown->selected_index == filled->index) return filled->stored;
        return chosen_id(dropdown, ids);
    };
    v.primary = primary_uses_dropdown && !primary_options.empty()
                    ? choice(primary_dropdown, primary_options, primary_filled)
                : primary_row.field != nullptr ? primary_row.field->text
                                               : std::string();
    v.secondary = secondary_uses_dropdown && !secondary_options.empty()
                      ? choice(secondary_dropdown, secondary_options, secondary_filled)
                  : secondary_row.field != nullptr ? secondary_row.field->text
                                                   : std::string();

    if (interpolation_dropdown != nullptr) v.interpolation = interpolation_dropdown->selected_index;
    if (filter_dropdown != nullptr) v.filter = filter_dropdown->selected_index;
    if (has_text(alpha_row.field)) {
        if (!core::parse_int32(alpha_row.field->text, v.alpha)) return "Numeric fields are invalid.";
        v.width = v.alpha;
    }
    if (has_text(glow_row.field)) {
        const std::string& text = glow_row.field->text;
        if (glow_filled && text == glow_filled_text) v.glow = *glow_filled;
        else if (!core::parse_finite_float(text, v.glow)) return "Numeric fields are invalid.";
        if (!core::parse_int32(text, v.height)) return "Numeric fields are invalid.";
    }

    for (std::size_t i = 0; i < 3; ++i)
        v.flags[i] = flags_dropdown != nullptr && flags_dropdown->is_item_checked(static_cast<int>(i));

    for (std::size_t i = 0; i < rows.size() && i < slots.size(); ++i) {
        parameter p;
        const row_read read = read_row(i, p);
        if (read == row_read::invalid) return fmt::format("{} is invalid.", rows[i].name);
        if (read == row_read::value) v.params.push_back(std::move(p));
    }

    parameter_list& params = v.params;
    // A crop stored in pixels, left alone in all four rows, is not sent: the layer keeps it in pixels.
    if (crop_in_pixels) {
        const auto is_crop = [](const std::string& name) {
            return name == "crop_u" || name == "crop_v" || name == "crop_w" || name == "crop_h";
        };
        bool crop_typed = false;
        for (std::size_t i = 0; i < rows.size() && i < slots.size(); ++i)
            crop_typed = crop_typed || (is_crop(rows[i].name) && !row_untouched(i));
        if (!crop_typed) std::erase_if(params, [&](const parameter& p) { return is_crop(p.name); });
    }
    if (kind == 11 || kind == 12) {
        params.push_back({"fit", v.secondary});
        if (effect_layer && env_dropdown != nullptr && !asset_options.empty())
            params.push_back({v.primary == "model_particles" ? "effect_mesh_id" : "effect_texture_id",
                              chosen_id(env_dropdown, asset_options)});
        if (texture_layer && env_dropdown != nullptr && !asset_options.empty())
            params.push_back({"alpha_source_texture_id", chosen_id(env_dropdown, asset_options)});
        if (effect_layer && v.primary == "effect.blobs_3d") {
            static const char* const names[4] = {"effect_path_1_texture_id", "effect_path_2_texture_id",
                                                 "effect_path_3_texture_id", "effect_environment_texture_id"};
            for (std::size_t k = 0; k < 4; ++k)
                if (blob_dropdowns[k] != nullptr && !blob_texture_options[k].empty())
                    params.push_back({names[k], chosen_id(blob_dropdowns[k], blob_texture_options[k])});
        }
        if (effect_layer && (v.primary == "effect.glitch_vhs" || v.primary == "effect.glitch_breakup") &&
            blob_dropdowns[0] != nullptr && !blob_texture_options[0].empty())
            params.push_back({"alpha_source_texture_id", chosen_id(blob_dropdowns[0], blob_texture_options[0])});
        add_colour(params, "alpha_key", colour_bytes(colours[key_colour]));
        params.push_back({"alpha_key_enabled", key_checkbox != nullptr && key_checkbox->checked ? 1 : 0});
        params.push_back({"loop_transform", flags_dropdown != nullptr && flags_dropdown->is_item_checked(2) ? 1 : 0});
        // An untouched effect colour the layer does not store shows a default: nothing to write.
        const auto effect_colour_of = [&](const char* prefix, colour_index c) {
            const parameter_list* stored = target_layer_params();
            if (colours[c].filled && stored != nullptr && find_parameter(*stored, fmt::format("{}_r", prefix)) == nullptr)
                return;
            add_colour(params, prefix, colour_bytes(colours[c]));
        };
        if (effect_layer && (v.primary.empty() || v.primary == "tunnel" || v.primary == "effect.tunnel"))
            effect_colour_of("effect_fog", fog_colour);
        if (effect_layer && v.primary == "flare_particles") effect_colour_of("effect_color", effect_colour);
    }
    if (kind == 13) add_colour(params, "fade", colour_bytes(colours[fade_colour]));
    if (kind >= 5 && kind <= 8) {
        params.push_back({"channel_index", interpolation_dropdown != nullptr ? interpolation_dropdown->selected_index : 1});
        params.push_back({"distorter_index", distorter_dropdown != nullptr ? distorter_dropdown->selected_index : 0});
    }
    if (kind == 4 && env_dropdown != nullptr && !asset_options.empty())
        params.push_back({v.secondary == "bump" ? "bump_texture_id" : "env_texture_id",
                          chosen_id(env_dropdown, asset_options)});
    if ((kind == 4 || kind == 15) && caustics_texture_dropdown != nullptr && !caustics_texture_options.empty()) {
        params.push_back({"caustics_enabled", caustics_checkbox != nullptr && caustics_checkbox->checked ? 1 : 0});
        params.push_back({"caustics_texture_id", chosen_id(caustics_texture_dropdown, caustics_texture_options)});
        const int projection = caustics_projection_dropdown != nullptr ? caustics_projection_dropdown->selected_index : 0;
        params.push_back({"caustics_projection", std::string(projection == 1   ? "world_xz"
                                                             : projection == 2 ? "world_xy"
                                                                               : "uv")});
    }
    if (kind == 15 && secondary_uses_dropdown)
        params.push_back({v.primary == "bump" ? "bump_texture_id" : "env_texture_id", v.secondary});
    return std::nullopt;
}

std::optional<property_editor_dialog::values> property_editor_dialog::reading_of_record(const target_ref& at) const {
    if (document == nullptr) return std::nullopt;
    property_editor_dialog fresh;
    fresh.set_font(font);
    // The record's file paths are read as the window reads them, beside the project's file.
    fresh.project_file = project_file;
    fresh.expanded_view = expanded_view;
    target_ref t = at;
    t.focus_key.clear();
    fresh.open(*document, t);
    if (!fresh.target_found) return std::nullopt;
    values v;
    v.target = fresh.target;
    if (fresh.read_controls(v)) return std::nullopt;
    return v;
}

void property_editor_dialog::show_record_gone() {
    if (target_found) {
        // Emptied as opening a target that is gone empties it; a focused row loses the focus unapplied.
        ++generation;
        reset_controls();
        target_found = false;
        clear_fixed_fields();
        apply_button->visible = false;
        finish_open();
    }
    set_status("The inspected item no longer exists.");
}

void property_editor_dialog::commit() {
    // A record found gone stays gone for this opening, also once an undo brings it back.
    const std::optional<target_ref> resolved =
        document != nullptr && target_found ? resolve_property_target(*document, target) : std::nullopt;
    if (!resolved) return show_record_gone();
    values typed;
    typed.target = *resolved;
    if (const std::optional<std::string> error = read_controls(typed)) {
        set_status(*error);
        return;
    }
    // What the user did not change since the dialog showed it is taken from the record as it is now, so
    // an edit made elsewhere meanwhile (a drag, an undo) is not reverted.
    values v = typed;
    if (untouched) {
        if (const std::optional<values> now = reading_of_record(*resolved)) v = changes_over(*now, *untouched, typed);
    }

    const std::int32_t kind = v.target.kind;
    const bool time_kept = v.target.has_keyframe && v.time == v.target.keyframe_time;
    if (is_keyframe_target_kind(kind) && !time_kept && (kind != 12 || v.target.has_keyframe || !v.target.bound)) {
        // Refused here already; the application's apply makes the final check.
        // The typed time, and the time the apply stores after its clamp to the scene.
        for (const double time : {v.time, applied_keyframe_time(*document, v.target, v.time)}) {
            const std::optional<std::size_t> other = keyframe_at_time(v.target, time);
            if (other && *other != v.target.sub_index) {
                set_status(fmt::format("Another keyframe already has time {:.3f}s.", time));
                return;
            }
        }
    }

    if (v.id.empty() || v.name.empty()) {
        set_status("ID and name are required.");
        return;
    }
    const std::uint64_t opened = generation;
    const bool live = kind == 11 || kind == 12;
    const std::optional<values> stored_before = live ? std::nullopt : reading_of_record(*resolved);
    apply_refused = false;
    if (on_apply) {
        const std::function<void(const values&)> callback = on_apply;
        callback(v);
    }
    if (generation != opened) return;  // the callback opened another target
    if (apply_refused) return;         // its reason shows; the typed values stay to be corrected
    set_status("Applied.");
    follow_target_after_apply(*resolved, v);
    // What the apply stored as sent counts as shown from now on; what it clamped still counts as typed,
    // until the refill below shows the record.
    if (untouched) {
        if (const std::optional<values> after = reading_of_record(target)) untouched = settled(*after, v, typed, *untouched);
    }
    // An Apply that stored something leaves the window showing what is stored: a value the apply clamped
    // is not left looking applied. A layer applies every edit as it is made and keeps its typing.
    if (!stored_before) return;
    const std::optional<values> stored = reading_of_record(target);
    if (!stored || same_values(*stored, *stored_before)) return;
    refresh(*document, true);
    set_status("Applied.");
}

void property_editor_dialog::follow_target_after_apply(const target_ref& resolved, const values& sent) {
    target = resolved;
    if (document == nullptr) return;
    if (resolved.bound && resolved.has_keyframe && is_keyframe_target_kind(resolved.kind)) {
        // A time edit moves (and may re-sort) the keyframe: follow it to its new time, the one the
        // apply stored after its clamp, else the one sent.
        for (const double time : {applied_keyframe_time(*document, resolved, sent.time), sent.time}) {
            target_ref moved = resolved;
            moved.keyframe_time = time;
            if (const auto found = resolve_property_target(*document, moved)) {
                target = *found;
                return;
            }
        }
    }
    if (const auto found = resolve_property_target(*document, resolved)) target = *found;
}

}  // namespace velmar::gamedev::engine::gui
