/*
 * Fills the shared keyframe form from a stored light key and writes edited boxes back to it.
 * Loading runs begin_load, load_keyframe, the widget values and then finish_load, whose baseline
 * decides what a later apply counts as changed. Apply and refresh pass the light track list and
 * its id prefix to the base templates, which find the key again before anything is read or
 * written.
 */
#include "engine/gui/timeline/light_keyframe_editor.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "gui/gui_dropdown.h"
#include "gui/gui_input_box.h"

namespace velmar::gamedev::engine::gui {

namespace {

// Byte i counted from the low end: for 0x00FF8040, i = 0 gives 64, 1 gives 128 and 2 gives 255.
std::uint32_t channel(std::uint32_t rgba, int i) { return (rgba >> (8 * i)) & 0xFFu; }

// Clamped before the conversion, so no typed value reaches an out-of-range cast.
std::uint32_t channel_from(float value) {
    return static_cast<std::uint32_t>(std::trunc(std::clamp(value, 0.0f, 255.0f)));
}

}  // namespace

void LightKeyframeEditor::load(const project& p, const std::string& scene_id, std::uint64_t track_index,
                               std::uint64_t keyframe_index) {
    if (!begin_load(scene_id, track_index, keyframe_index, "Edit Light Keyframe")) return;
    const auto* key = load_keyframe(p, &scene_record::light_tracks, "light");
    // load_keyframe has already hidden the panel when it returns null.
    if (!key) return;
    const auto& k = *key;
    show_rows(true, {"Position", "Direction", "Color RGB"}, "Intensity", "Radius", true);
    // A stored type other than 1 or 2 shows as entry 0 but keeps its value until the selection
    // changes.
    light_type_dropdown->set_selected_index(k.type == 1 || k.type == 2 ? k.type : 0);
    casts_shadows_dropdown->set_selected_index(k.casts_shadows ? 1 : 0);
    for (std::size_t i = 0; i < 3; ++i) {
        set_input_number(vector_inputs[0][i], k.position[i]);
        set_input_number(vector_inputs[1][i], k.direction[i]);
        toolkit::gui_input_box* box = vector_inputs[2][i];
        // Set by hand because channels show as whole numbers, not with three decimals.
        box->set_text(fmt::format("{}", channel(k.color, static_cast<int>(i))));
        box->committed_text = box->text;
        box->update_scroll();
    }
    set_input_number(scalar_inputs[0], k.intensity);
    set_input_number(scalar_inputs[1], k.radius);
    set_input_number(extra_inputs[0], k.ambient);
    set_input_number(extra_inputs[1], k.wrap);
    set_input_number(extra_inputs[2], k.decay);
    set_input_number(extra_inputs[3], k.shininess);
    finish_load();
}

bool LightKeyframeEditor::apply(project& p) {
    return apply_form(p, &scene_record::light_tracks, "light", [&](light_keyframe& k) {
        if (changed(light_type_dropdown)) {
            const int selected = light_type_dropdown->selected_index;
            k.type = selected == 1 || selected == 2 ? selected : 0;
        }
        if (changed(casts_shadows_dropdown)) k.casts_shadows = casts_shadows_dropdown->selected_index == 1;
        for (std::size_t i = 0; i < 3; ++i) {
            if (const auto v = changed_number(vector_inputs[0][i])) k.position[i] = *v;
            if (const auto v = changed_number(vector_inputs[1][i])) k.direction[i] = *v;
            if (const auto v = changed_number(vector_inputs[2][i])) {
                // Only this channel's byte is replaced: typing 128 for i = 1 turns 0xFF204060 into
                // 0xFF208060.
                const int shift = 8 * static_cast<int>(i);
                k.color = (k.color & ~(0xFFu << shift)) | (channel_from(*v) << shift);
            }
        }
        if (const auto v = changed_number(scalar_inputs[0])) k.intensity = *v;
        if (const auto v = changed_number(scalar_inputs[1])) k.radius = *v;
        // Ambient and wrap have both bounds, so a typed 5 stores 3 and 1; decay and shininess only
        // stop at zero.
        if (const auto v = changed_number(extra_inputs[0])) k.ambient = std::clamp(*v, 0.0f, 3.0f);
        if (const auto v = changed_number(extra_inputs[1])) k.wrap = std::clamp(*v, 0.0f, 1.0f);
        if (const auto v = changed_number(extra_inputs[2])) k.decay = std::max(*v, 0.0f);
        if (const auto v = changed_number(extra_inputs[3])) k.shininess = std::max(*v, 0.0f);
    });
}

bool LightKeyframeEditor::refresh(const project& p, bool stored_wins) {
    return refresh_form(p, &scene_record::light_tracks, "light", stored_wins);
}

}  // namespace velmar::gamedev::engine::gui
