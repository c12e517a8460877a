#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

// The texts of the explorer's rows, each appended to `out` (the tree writes them into reused storage);
// numbers through "{:.2f}" unless said otherwise.

// "x, y, z".
void format_vec3(const float v[3], std::string& out);
void camera_keyframe_summary(const camera_keyframe& k, std::string& out);
void light_keyframe_summary(const light_keyframe& k, std::string& out);
void object_keyframe_summary(const object_keyframe& k, std::string& out);
void postprocess_keyframe_summary(const postprocess_keyframe& k, std::string& out);
// "Rotate", "Orbit", "Sine", "Shake", "Pulse"; "Modifier" for any other type.
const char* modifier_type_name(std::int32_t type);
void modifier_summary(const modifier& m, std::string& out);
// Source, z order and opacity.
void layer_summary(const framebuffer_layer& layer, std::string& out);
// "Sky enabled | ..." details: the sky's source, style and settings keyframe count, or "Disabled".
void sky_detail(const scene_record& scene, std::string& out);
// A keyframe row's label, "t={:.2f}s".
void keyframe_label(double time, std::string& out);

// The asset an object track places: its name (its id when unnamed), the track's own asset id when no asset
// has it, "No asset" when the track names none. A view of the project's text.
std::string_view object_asset_label(const project& p, const object_track& track);
// The project audio a clip plays (by source id, else the clip's id): its name or id; else the clip's name,
// the key, "Audio Clip". A view of the project's text.
std::string_view audio_clip_label(const project& p, const audio_track& clip);

}  // namespace velmar::gamedev::engine::gui
