#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/gui/timeline/timeline_entry.h"
#include "engine/gui/timeline/timeline_visible_rows.h"

namespace velmar::gamedev::engine::gui {

// Nearest multiple of step (halves away from zero); t itself when the step is not positive and finite.
float snap_time(float t, float step);

// What the keyboard commands may do on a row with the playhead at `time`.
struct key_actions {
    bool can_add = false;
    bool can_add_procedural = false;
    bool can_add_remove = false;
    bool is_transform_track = false;
    bool can_edit = false;
    bool can_delete = false;
    std::optional<float> nearest_key_time;  // set when a key lies within the tolerance
};
key_actions key_actions_at(const timeline_entry* row, float time, float tolerance);

// Keys near a pointer x (relative to the track's left) within `radius` pixels.
struct key_hit {
    bool hit = false;
    bool several = false;
    float time = 0.0f;
    std::uint64_t count = 0;
};
key_hit find_key_at(const timeline_entry& row, float x, float time_scroll, float pixels_per_second, float radius);

struct key_pick {
    bool valid = false;
    bool hit = false;
    float time = 0.0f;  // the nearest key's, else the pointer's
    std::vector<std::uint64_t> positions;
};
key_pick pick_keys_near(const timeline_entry& row, float x, float time_scroll, float pixels_per_second, bool enabled,
                        float radius);

// What a press on a row's track area grabs: 0 nothing, 1 start edge, 2 end edge, 3 range body, 4 one key,
// 5 several keys.
struct row_hit {
    std::int32_t mode = 0;
    float key_time = 0.0f;
    float pointer_time = 0.0f;
};
row_hit hit_test_row(const timeline_entry& row, float x, float time_scroll, float pixels_per_second, float edge_radius,
                     float key_radius, float snap, bool allow_range);

enum class drag_edit_kind : std::int32_t {
    none = 0,
    move_keyframe = 1,
    scene_range = 2,
    audio_clip_range = 3,
    animation_clip_range = 4,
    material_clip_range = 5,
    reorder_scene = 6,
    reorder_track = 7,
};

// What a finished drag asks for.
struct drag_edit {
    drag_edit_kind kind = drag_edit_kind::none;
    std::string scene_id;
    std::string item_id;
    std::int32_t entry_kind = static_cast<std::int32_t>(timeline_entry_kind::unset);
    std::uint64_t index = 0;
    float time_from = 0.0f;
    float time_to = 0.0f;
    float start = 0.0f;
    float end = 0.0f;
    bool keep_times = false;
};

// A range drag that changed the row's range by more than the tolerance, by the row's kind.
drag_edit range_drag_edit(const timeline_entry& row, float start, float end, float tolerance);
drag_edit scene_reorder_edit(const std::string& scene_key, std::uint64_t from, std::uint64_t to, std::uint64_t count,
                             bool keep_times);

// Position of the row at visible index i among the shown rows of the same scene, kind and category.
struct track_slot {
    std::uint64_t position = 0;
    bool valid = false;
};
track_slot track_position(const std::vector<visible_row>& visible, const std::vector<timeline_entry>& rows,
                          const timeline_entry& row, std::uint64_t visible_index);
drag_edit track_reorder_edit(const timeline_entry& row, std::uint64_t from, std::uint64_t to, std::uint64_t count);

}  // namespace velmar::gamedev::engine::gui
