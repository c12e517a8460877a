/*
 * Decides what a pointer position or the playhead touches on a row, and turns a finished drag into
 * a drag_edit. Key times become pixels by subtracting the scroll and multiplying by the scale, and
 * distances are compared in pixels; key_actions_at alone compares in seconds. hit_test_row tries
 * the range edges, then the range body, then the keys through find_key_at. The edit builders
 * change nothing themselves: they return kind none when a drag is invalid or would have no effect.
 */
#include "engine/gui/timeline/timeline_hit_tests.h"

#include <algorithm>
#include <cmath>

namespace velmar::gamedev::engine::gui {

namespace {

// The numbers passed in are timeline_entry_kind values, so renumbering that enum would change each
// caller's meaning.
bool is_kind(const timeline_entry& row, std::initializer_list<int> kinds) {
    for (int k : kinds)
        if (row.kind == k) return true;
    return false;
}

// Only b is tested for being a channel row; track_position has already turned away a channel row
// as a.
bool same_track_group(const timeline_entry& a, const timeline_entry& b) {
    return !b.is_channel && a.scene_id == b.scene_id && a.kind == b.kind && a.category == b.category;
}

}  // namespace

float snap_time(float t, float step) {
    // Written as a negation so that a NaN step is caught too. With step 0.25, a time of 1.13 is
    // 4.52 steps, rounds to 5 and gives 1.25.
    if (!(step > 0.0f) || !std::isfinite(step)) return t;
    return std::round(t / step) * step;
}

key_actions key_actions_at(const timeline_entry* row, float time, float tolerance) {
    key_actions a;
    if (!row) return a;
    // Audio takes keys only on its channel row, not on the clip row itself.
    a.can_add = is_kind(*row, {0, 1, 2, 4, 8, 9}) || (row->kind == 5 && row->is_channel);
    a.can_add_procedural = !row->is_channel && is_kind(*row, {0, 1, 2, 8});
    // Layers are named again because can_add_procedural excludes channel rows: a layer's channel
    // row can take a removal key but no procedural one.
    a.can_add_remove = a.can_add_procedural || row->kind == 8;
    a.is_transform_track = !row->is_channel && is_kind(*row, {0, 1, 2});
    std::size_t best = row->key_times.size();
    float best_distance = 0.0f;
    for (std::size_t k = 0; k < row->key_times.size(); ++k) {
        const float d = std::fabs(row->key_times[k] - time);
        // While best equals the list size there is no candidate yet, and d == d keeps a NaN
        // distance from becoming the first. Afterwards the strict comparison leaves equally near
        // keys to the earlier one.
        if (best == row->key_times.size() ? d == d : d < best_distance) {
            best = k;
            best_distance = d;
        }
    }
    // A negative tolerance counts as zero, so a key exactly at the playhead can still be edited.
    if (best < row->key_times.size() && best_distance <= std::max(tolerance, 0.0f)) {
        a.nearest_key_time = row->key_times[best];
        a.can_edit = a.can_delete = true;
    }
    return a;
}

key_hit find_key_at(const timeline_entry& row, float x, float time_scroll, float pixels_per_second, float radius) {
    key_hit h;
    // Starting one pixel beyond the radius makes an empty row fail the hit test below. It also
    // means h.time may be set by a near miss: with radius 6, a key 6.5 pixels away sets the time
    // but not the hit, so read the time only when hit is true.
    float best = radius + 1.0f;
    for (float t : row.key_times) {
        const float dist = std::fabs((t - time_scroll) * pixels_per_second - x);
        if (dist < best) {
            best = dist;
            h.time = t;
        }
        if (dist <= radius) ++h.count;
    }
    h.hit = best <= radius;
    h.several = h.hit && h.count > 1;
    return h;
}

key_pick pick_keys_near(const timeline_entry& row, float x, float time_scroll, float pixels_per_second, bool enabled,
                        float radius) {
    key_pick p;
    if (!enabled) return p;
    // The floor of 1 protects the division that gives the pointer's time; key distances below use
    // the scale as passed.
    const float f = pixels_per_second >= 1.0f ? pixels_per_second : 1.0f;
    const float pointer = x / f + time_scroll;
    float best = radius + 1.0f;
    float nearest = pointer;
    for (std::uint64_t k = 0; k < row.key_times.size(); ++k) {
        const float dist = std::fabs((row.key_times[k] - time_scroll) * pixels_per_second - x);
        if (dist < best) {
            best = dist;
            nearest = row.key_times[k];
        }
        if (dist <= radius) p.positions.push_back(k);
    }
    p.valid = true;
    p.hit = !p.positions.empty();
    // nearest may come from a key just outside the radius, so it is used only when some position
    // was collected.
    p.time = p.hit ? nearest : pointer;
    return p;
}

row_hit hit_test_row(const timeline_entry& row, float x, float time_scroll, float pixels_per_second, float edge_radius,
                     float key_radius, float snap, bool allow_range) {
    row_hit h;
    // The scale is a divisor below, so zero, negative and NaN values end here with mode 0.
    if (!(pixels_per_second > 0.0f)) return h;
    if (allow_range && !row.is_channel && row.has_range) {
        const float sx = (row.start_time - time_scroll) * pixels_per_second;
        const float ex = (row.end_time - time_scroll) * pixels_per_second;
        const float ds = std::fabs(x - sx), de = std::fabs(x - ex);
        const bool ordered = row.start_time < row.end_time;
        if (ordered && (ds <= edge_radius || de <= edge_radius)) {
            // On a short range both edges can be within reach, and the nearer one wins, a tie
            // going to the start. With edges at 100 and 104, radius 6 and x at 103, the distances
            // are 3 and 1, so the end is grabbed.
            if (ds <= edge_radius && de <= edge_radius)
                h.mode = de < ds ? 2 : 1;
            else
                h.mode = ds <= edge_radius ? 1 : 2;
            h.pointer_time = snap_time(x / pixels_per_second + time_scroll, snap);
            return h;
        }
        // Only scenes, audio clips, animation clips and material clips have a body to grab. On
        // these, a press inside the range returns here and never reaches the key test.
        if (is_kind(row, {4, 5, 6, 7}) && ordered && sx <= x && x <= ex) {
            h.mode = 3;
            h.pointer_time = snap_time(x / pixels_per_second + time_scroll, snap);
            return h;
        }
    }
    const key_hit k = find_key_at(row, x, time_scroll, pixels_per_second, key_radius);
    if (k.several)
        h.mode = 5;
    else if (k.hit) {
        h.mode = 4;
        h.key_time = k.time;
    }
    return h;
}

drag_edit range_drag_edit(const timeline_entry& row, float start, float end, float tolerance) {
    drag_edit e;
    const float tol = std::max(tolerance, 0.0f);
    if (row.is_channel || !row.has_range || !(start < end)) return e;
    if (!(std::fabs(start - row.start_time) > tol || std::fabs(end - row.end_time) > tol)) return e;
    // The edit carries just the kind and the new times. scene_id and item_id stay empty, so the
    // caller has to know which row was dragged.
    switch (row.kind) {
        case 4: e.kind = drag_edit_kind::scene_range; break;
        case 5: e.kind = drag_edit_kind::audio_clip_range; break;
        case 6: e.kind = drag_edit_kind::animation_clip_range; break;
        case 7: e.kind = drag_edit_kind::material_clip_range; break;
        default: return e;
    }
    e.start = start;
    e.end = end;
    return e;
}

drag_edit scene_reorder_edit(const std::string& scene_key, std::uint64_t from, std::uint64_t to, std::uint64_t count,
                             bool keep_times) {
    drag_edit e;
    if (scene_key.empty() || count == 0 || from >= count || to > count) return e;
    // A drop after the last scene arrives as to == count and is pulled back to the last index.
    // With 4 scenes, dragging scene 3 to 4 gives target 3, which is no move.
    const std::uint64_t target = std::min(to, count - 1);
    if (from == target) return e;
    e.kind = drag_edit_kind::reorder_scene;
    e.scene_id = scene_key;
    e.index = target;
    e.keep_times = keep_times;
    return e;
}

track_slot track_position(const std::vector<visible_row>& visible, const std::vector<timeline_entry>& rows,
                          const timeline_entry& row, std::uint64_t visible_index) {
    if (visible_index >= visible.size() || row.is_channel || row.kind == 4 || row.kind == 10) return {};
    const visible_row& v = visible[visible_index];
    if (v.type != visible_row_type::entry_row || v.row >= rows.size() || !same_track_group(row, rows[v.row])) return {};
    std::uint64_t n = 0;
    // Counts the group's shown rows up to the wanted one, skipping headers and other groups. For a
    // header, two lights of one group and a camera, visible index 2 is the second light and gets
    // position 1.
    for (const visible_row& r : visible) {
        if (r.type != visible_row_type::entry_row || r.row >= rows.size() || !same_track_group(row, rows[r.row]))
            continue;
        if (r.row == v.row) return {n, true};
        ++n;
    }
    return {};
}

drag_edit track_reorder_edit(const timeline_entry& row, std::uint64_t from, std::uint64_t to, std::uint64_t count) {
    drag_edit e;
    // The edit names its track by scene and item id, so a row lacking either cannot be moved.
    // Scene rows go through scene_reorder_edit instead.
    if (row.is_channel || row.scene_id.empty() || row.item_id.empty() || row.kind == 4 || row.kind == 10) return e;
    if (count == 0 || from >= count || to > count) return e;
    const std::uint64_t target = std::min(to, count - 1);
    if (from == target) return e;
    e.kind = drag_edit_kind::reorder_track;
    e.scene_id = row.scene_id;
    e.item_id = row.item_id;
    e.entry_kind = row.kind;
    e.index = target;
    return e;
}

}  // namespace velmar::gamedev::engine::gui
