/*
 * Moves position, scale and rotation between a stored object key and the shared form, showing
 * angles in degrees while the key holds radians. The base templates find the key and store the
 * result; the code here only maps boxes to components, and load and apply must use the same
 * mapping.
 */
#include "engine/gui/timeline/object_keyframe_editor.h"

#include "engine/gui/timeline/keyframe_angles.h"
#include "gui/gui_input_box.h"

namespace velmar::gamedev::engine::gui {

void ObjectKeyframeEditor::load(const project& p, const std::string& scene_id, std::uint64_t track_index,
                                std::uint64_t keyframe_index) {
    if (!begin_load(scene_id, track_index, keyframe_index, "Edit Object Keyframe")) return;
    const auto* key = load_keyframe(p, &scene_record::object_tracks, "object");
    if (!key) return;
    const auto& k = *key;
    show_rows(false, {"Position", "Scale", "Rotation (YPR)"}, nullptr, nullptr, false);
    for (std::size_t i = 0; i < 3; ++i) {
        set_input_number(vector_inputs[0][i], k.position[i]);
        set_input_number(vector_inputs[1][i], k.scale[i]);
    }
    // Yaw turns about y, pitch about x.
    set_input_number(vector_inputs[2][0], to_degrees(k.rotation[1]));
    set_input_number(vector_inputs[2][1], to_degrees(k.rotation[0]));
    set_input_number(vector_inputs[2][2], to_degrees(k.rotation[2]));
    finish_load();
}

bool ObjectKeyframeEditor::apply(project& p) {
    return apply_form(p, &scene_record::object_tracks, "object", [&](object_keyframe& k) {
        for (std::size_t i = 0; i < 3; ++i) {
            // An untouched box gives no value, so its component never goes through the
            // three-decimal text and comes back rounded.
            if (const auto v = changed_number(vector_inputs[0][i])) k.position[i] = *v;
            if (const auto v = changed_number(vector_inputs[1][i])) k.scale[i] = *v;
        }
        // Reverses load's order: the first box holds yaw and writes rotation[1], so a typed 90 is
        // stored there as about 1.5708.
        if (const auto v = changed_number(vector_inputs[2][0])) k.rotation[1] = to_radians(*v);
        if (const auto v = changed_number(vector_inputs[2][1])) k.rotation[0] = to_radians(*v);
        if (const auto v = changed_number(vector_inputs[2][2])) k.rotation[2] = to_radians(*v);
    });
}

bool ObjectKeyframeEditor::refresh(const project& p, bool stored_wins) {
    return refresh_form(p, &scene_record::object_tracks, "object", stored_wins);
}

}  // namespace velmar::gamedev::engine::gui
