#include "engine/gui/inspector/property_editor_dialog.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/typed_number.h"
#include "engine/project/keyframe_time_key.h"
#include "engine/project/project.h"
#include "engine/project/property_target.h"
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

}  // namespace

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

property_editor_dialog::row_read property_editor_dialog::read_row(std::size_t i, parameter& out) const {
    const editable_param& row = rows[i];
    const row_slot& s = slots[i];
    out.name = row.name;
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

void property_editor_dialog::commit() {
    const std::optional<target_ref> resolved =
        document != nullptr ? resolve_property_target(*document, target) : std::nullopt;
    if (!resolved) {
        set_status("The inspected item no longer exists.");
        return;
    }
    values v;
    v.target = *resolved;
    if (id_row.field != nullptr) v.id = id_row.field->text;
    if (name_row.field != nullptr) v.name = name_row.field->text;

    const std::int32_t kind = v.target.kind;
    if (is_keyframe_target_kind(kind)) {
        if (has_text(id_row.field) && !core::parse_finite_double(id_row.field->text, v.time)) {
            set_status("Time is invalid.");
            return;
        }
        // Refused here already; the application's apply makes the final check.
        // The typed time, and the time the apply stores after its clamp to the scene.
        if (kind != 12 || v.target.has_keyframe || !v.target.bound) {
            for (const double time : {v.time, applied_keyframe_time(*document, v.target, v.time)}) {
                const std::optional<std::size_t> other = keyframe_at_time(v.target, time);
                if (other && *other != v.target.sub_index) {
                    set_status(fmt::format("Another keyframe already has time {:.3f}s.", time));
                    return;
                }
            }
        }
    }

    v.primary = primary_uses_dropdown && !primary_options.empty() ? chosen_id(primary_dropdown, primary_options)
                : primary_row.field != nullptr                    ? primary_row.field->text
                                                                  : std::string();
    v.secondary = secondary_uses_dropdown && !secondary_options.empty()
                      ? chosen_id(secondary_dropdown, secondary_options)
                  : secondary_row.field != nullptr ? secondary_row.field->text
                                                   : std::string();

    if (interpolation_dropdown != nullptr) v.interpolation = interpolation_dropdown->selected_index;
    if (filter_dropdown != nullptr) v.filter = filter_dropdown->selected_index;
    if (has_text(alpha_row.field)) {
        if (!core::parse_int32(alpha_row.field->text, v.alpha)) {
            set_status("Numeric fields are invalid.");
            return;
        }
        v.width = v.alpha;
    }
    if (has_text(glow_row.field)) {
        const std::string& text = glow_row.field->text;
        if (glow_filled && text == glow_filled_text) v.glow = *glow_filled;
        else if (!core::parse_finite_float(text, v.glow)) {
            set_status("Numeric fields are invalid.");
            return;
        }
        if (!core::parse_int32(text, v.height)) {
            set_status("Numeric fields are invalid.");
            return;
        }
    }

    for (std::size_t i = 0; i < 3; ++i)
        v.flags[i] = flags_dropdown != nullptr && flags_dropdown->is_item_checked(static_cast<int>(i));

    for (std::size_t i = 0; i < rows.size() && i < slots.size(); ++i) {
        parameter p;
        const row_read read = read_row(i, p);
        if (read == row_read::invalid) {
            set_status(fmt::format("{} is invalid.", rows[i].name));
            return;
        }
        if (read == row_read::value) v.params.push_back(std::move(p));
    }

    parameter_list& params = v.params;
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
        if (effect_layer && (v.primary.empty() || v.primary == "tunnel" || v.primary == "effect.tunnel"))
            add_colour(params, "effect_fog", colour_bytes(colours[fog_colour]));
        if (effect_layer && v.primary == "flare_particles")
            add_colour(params, "effect_color", colour_bytes(colours[effect_colour]));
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

    if (v.id.empty() || v.name.empty()) {
        set_status("ID and name are required.");
        return;
    }
    const std::uint64_t opened = generation;
    if (on_apply) {
        const std::function<void(const values&)> callback = on_apply;
        callback(v);
    }
    if (generation != opened) return;  // the callback opened another target
    set_status("Applied.");
    follow_target_after_apply(*resolved, v);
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
