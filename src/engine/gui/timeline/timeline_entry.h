#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmar::gamedev::engine::gui {

// What a timeline row shows; any value above 9 counts as unset.
enum class timeline_entry_kind : std::int32_t {
    light = 0,
    camera = 1,
    object = 2,
    texture = 3,
    scene = 4,
    audio = 5,
    animation_clip = 6,
    material_clip = 7,
    framebuffer_layer = 8,
    postprocess = 9,
    unset = 10,
};

// A key's colour: red, green, blue, alpha bytes.
using key_color = std::array<std::uint8_t, 4>;

// One timeline row: which project record it stands for, its display strings, its keys as parallel
// per-key lists ordered by time, and its range. A plain value; rows are rebuilt, never edited to change
// the project.
struct timeline_entry {
    std::string id;
    std::string label;
    std::int32_t kind = static_cast<std::int32_t>(timeline_entry_kind::unset);
    std::string scene_name = "Scene 1";
    std::string scene_id;
    std::string item_id;
    std::string channel;
    std::string clip_id;
    std::string category = "Scenes";
    std::vector<float> key_times;
    std::vector<std::string> key_ids;
    std::vector<std::optional<float>> key_values;
    std::vector<std::optional<key_color>> key_colors;
    std::vector<bool> key_procedural;
    std::vector<bool> key_remove;
    std::vector<std::uint64_t> child_rows;
    float start_time = 0.0f;
    float end_time = 0.0f;
    float fade_in = 0.0f;
    float fade_out = 0.0f;
    bool has_range = false;
    bool has_fade_in = false;
    bool has_fade_out = false;
    bool expanded = true;
    bool is_channel = false;
    // What a track row's keys were written from: its keyframe list's block (with a copy of the list that
    // holds it, so that no other list takes its address) and its modifiers' starts and ids. A rebuild over
    // the same keeps the keys as they are.
    const void* keys_source = nullptr;
    std::shared_ptr<const void> keys_source_hold;
    std::string keys_source_modifiers;

    timeline_entry() = default;
    // id = scene_id + "/" + item_id; the other arguments set their fields.
    timeline_entry(const std::string& scene_id, const std::string& scene_name, const std::string& item_id,
                   const std::string& label, std::int32_t kind, const std::string& category);

    // Reorders the six per-key lists together, stable by time (NaN last); a shorter list contributes
    // empty elements.
    void sort_keys();
    void reserve_keys(std::size_t n);
    // Appends one key to all six lists.
    void add_key(float time, std::string key_id, bool procedural, bool remove);

    // An object row's material channel: "material" or "material.<property>".
    bool is_material_channel() const;
    // Key i stands for a procedural modifier: its flag, else a "modifier:" key id.
    bool is_procedural_key(std::uint64_t i) const;
    // The first key within 0.001 s of t decides; no such key gives false.
    bool is_procedural_key_at(float t) const;
};

// "Linear Keyframe @ 1.250s" and the like: what key i of the row is, at its time.
std::string timeline_key_label(const timeline_entry& row, std::uint64_t i);

// scene_name + "::" + label.
std::string timeline_label_key(const timeline_entry& row);
// id, else the label key: how the widget names a row.
std::string timeline_row_key(const timeline_entry& row);
// The row's scene_id, else its scene_name.
const std::string& timeline_scene_key(const timeline_entry& row);

// "Lights", "Cameras", ... "Other" for unset and any other value.
const char* timeline_kind_label(std::int32_t kind);
// "LIGHT", "CAM", ... "?" for any other value.
const char* timeline_kind_tag(std::int32_t kind);

}  // namespace velmar::gamedev::engine::gui
