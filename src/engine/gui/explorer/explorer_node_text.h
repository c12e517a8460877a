#pragma once

#include <cstdint>
#include <string>

#include "gui/gui_tree_view.h"

namespace velmar::gamedev::engine {
struct audio_track;
struct camera_keyframe;
struct framebuffer_layer;
struct light_keyframe;
struct modifier;
struct object_keyframe;
struct object_track;
struct postprocess_keyframe;
struct project;
struct scene_record;
}  // namespace velmar::gamedev::engine

namespace velmar::gamedev::engine::gui {

// The texts of the explorer's rows; numbers through "{:.2f}" unless said otherwise.

// "x, y, z".
std::string format_vec3(const float v[3]);
std::string camera_keyframe_summary(const camera_keyframe& k);
std::string light_keyframe_summary(const light_keyframe& k);
std::string object_keyframe_summary(const object_keyframe& k);
std::string postprocess_keyframe_summary(const postprocess_keyframe& k);
// "Rotate", "Orbit", "Sine", "Shake", "Pulse"; "Modifier" for any other type.
const char* modifier_type_name(std::int32_t type);
std::string modifier_summary(const modifier& m);
// Source, z order and opacity.
std::string layer_summary(const framebuffer_layer& layer);
// The asset an object track places: its name (its id when unnamed), the track's own asset id when no asset
// has it, "No asset" when the track names none.
std::string object_asset_label(const project& p, const object_track& track);
// The project audio a clip plays (by source id, else the clip's id): its name or id; else the clip's name,
// the key, "Audio Clip".
std::string audio_clip_label(const project& p, const audio_track& clip);
// "Sky enabled | ..." details: the sky's source, style and settings keyframe count, or "Disabled".
std::string sky_detail(const scene_record& scene);

// A keyframe row: "t={:.2f}s", with the summary when the key is active, else "remove/stop"; collapsed.
::velmar::gamedev::gui::gui_tree_view::tree_node make_keyframe_node(std::string id, double time, bool active,
                                                                     std::string summary);

}  // namespace velmar::gamedev::engine::gui
