/*
 * Carries a camera keyframe's values between the project's camera tracks and a form of three
 * vector rows and two number fields. load fills the form, apply writes back the fields for which
 * changed_number yields a value, and refresh passes the same track list on to refresh_form. load
 * and apply depend on one row order: position, target, then yaw, pitch and roll.
 */
#include "engine/gui/timeline/camera_keyframe_editor.h"

#include "engine/gui/timeline/keyframe_angles.h"
#include "gui/gui_input_box.h"

namespace velmar::gamedev::engine::gui {

void CameraKeyframeEditor::load(const project& p, const std::string& scene_id, std::uint64_t track_index,
                                std::uint64_t keyframe_index) {
    if (!begin_load(scene_id, track_index, keyframe_index, "Edit Camera Keyframe")) return;
    const auto* key = load_keyframe(p, &scene_record::camera_tracks, "camera");
    // Without a keyframe the form is left unfilled and finish_load is not reached.
    if (!key) return;
    const auto& k = *key;
    show_rows(false, {"Position", "Target", "Rotation (YPR)"}, "FOV", "Near", false);
    for (std::size_t i = 0; i < 3; ++i) {
        set_input_number(vector_inputs[0][i], k.position[i]);
        set_input_number(vector_inputs[1][i], k.target[i]);
    }
    set_input_number(vector_inputs[2][0], to_degrees(k.yaw));
    set_input_number(vector_inputs[2][1], to_degrees(k.pitch));
    set_input_number(vector_inputs[2][2], to_degrees(k.roll));
    set_input_number(scalar_inputs[0], k.fov);
    set_input_number(scalar_inputs[1], k.near_z);
    finish_load();
}

bool CameraKeyframeEditor::apply(project& p) {
    return apply_form(p, &scene_record::camera_tracks, "camera", [&](camera_keyframe& k) {
        for (std::size_t i = 0; i < 3; ++i) {
            if (const auto v = changed_number(vector_inputs[0][i])) k.position[i] = *v;
            if (const auto v = changed_number(vector_inputs[1][i])) k.target[i] = *v;
        }
        // Angles are shown in degrees but stored in radians; converting only changed fields spares
        // untouched angles the rounding of a round trip.
        if (const auto v = changed_number(vector_inputs[2][0])) k.yaw = to_radians(*v);
        if (const auto v = changed_number(vector_inputs[2][1])) k.pitch = to_radians(*v);
        if (const auto v = changed_number(vector_inputs[2][2])) k.roll = to_radians(*v);
        if (const auto v = changed_number(scalar_inputs[0])) k.fov = *v;
        if (const auto v = changed_number(scalar_inputs[1])) k.near_z = *v;
    });
}

bool CameraKeyframeEditor::refresh(const project& p, bool stored_wins) {
    return refresh_form(p, &scene_record::camera_tracks, "camera", stored_wins);
}

}  // namespace velmar::gamedev::engine::gui
