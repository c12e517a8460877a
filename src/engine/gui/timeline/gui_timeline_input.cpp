// The timeline's frame: pointer drags, clicks, wheel and key commands, each edit reported through a callback.

#include <algorithm>
#include <cmath>

#include "engine/gui/timeline/callback_copy.h"
#include "engine/gui/timeline/gui_timeline.h"
#include "engine/gui/timeline/timeline_hit_tests.h"
#include "engine/gui/timeline/timeline_numbers.h"
#include "gui/keyboard_focus.h"
#include "platform/key_codes.h"
#include "platform/keyboard_state.h"

namespace velmar::gamedev::engine::gui {

namespace {

namespace key {
using namespace runtime::key_code;
}  // namespace key

// Must equal the row height used for drawing, or a press would land on another line than the one
// seen.
constexpr float row_height = 18.0f;

// Drags divide by the zoom itself; a zoom that is not a positive number counts as 1.
float drag_divisor(float pps) { return pps > 0.0f && std::isfinite(pps) ? pps : 1.0f; }
// Clamp to [0, hi] with NaN as 0.
float clamp_up_to(float v, float hi) { return v > 0.0f ? (v < hi ? v : hi) : 0.0f; }

// Takes two codes so that the left and right form of a modifier count alike. Without a keyboard
// neither is held.
bool down(const runtime::keyboard_state* kb, std::uint16_t a, std::uint16_t b) {
    return kb && (runtime::is_key_down(*kb, a) || runtime::is_key_down(*kb, b));
}

}  // namespace

// Needed after a toggle or a callback that may have changed the tree, because visible_ holds
// indices into groups and rows. It rebuilds only when revision_ has moved, so a change to the tree
// must raise revision_ to be noticed here.
void gui_timeline::refresh_visible() {
    if (visible_revision_ == revision_) return;
    build_visible_rows(groups, rows, visible_);
    visible_revision_ = revision_;
}

std::uint64_t gui_timeline::visible_index_at(float py) const {
    const float rel = (py - (y + 24.0f - row_scroll)) / row_height;
    if (!(rel >= 0.0f) || !(rel < static_cast<float>(visible_.size()))) return visible_.size();
    return static_cast<std::uint64_t>(rel);
}

std::uint64_t gui_timeline::line_at(float py) const {
    // Bands overlap on their shared edge: the upper line wins.
    const std::uint64_t i = visible_index_at(py);
    if (i < visible_.size() && i > 0 && py <= y + 24.0f - row_scroll + row_height * static_cast<float>(i)) return i - 1;
    // The bottom edge of the last line belongs to that line, although visible_index_at already
    // counts it as outside.
    if (i == visible_.size() && !visible_.empty() &&
        py == y + 24.0f - row_scroll + row_height * static_cast<float>(visible_.size()))
        return visible_.size() - 1;
    return i;
}

std::uint64_t gui_timeline::entry_line_at(float py) const {
    const std::uint64_t i = line_at(py);
    if (i < visible_.size() && visible_[i].type == visible_row_type::entry_row) return i;
    // The lower line of a shared edge may be the entry line.
    const std::uint64_t j = i + 1;
    if (j < visible_.size() && visible_[j].type == visible_row_type::entry_row &&
        py >= y + 24.0f - row_scroll + row_height * static_cast<float>(j))
        return j;
    return visible_.size();
}

// Runs one frame: lay out the columns and lines, take input, bring the scroll into range, draw.
// Input comes before drawing, so its effect shows in the same frame.
void gui_timeline::update_and_draw(const frame_context& ctx) {
    if (!visible) return;
    origin_x_ = ctx.origin_x;
    origin_y_ = ctx.origin_y;
    clamp_columns();
    build_visible_rows(groups, rows, visible_);
    visible_revision_ = revision_;
    // Stays true without a pointer. It turns false when the numeric edit took the keys, which also
    // keeps the pointer from being handled this frame, or when handle_pointer asks for it.
    bool clamp_scroll = true;
    if (numeric_edit_active && handle_numeric_edit_keys(ctx))
        clamp_scroll = false;
    else if (ctx.pointer)
        clamp_scroll = handle_pointer(ctx);
    if (clamp_scroll) {
        time_scroll = clamp_up_to(time_scroll, max_time_scroll());
        row_scroll = clamp_up_to(row_scroll, max_row_scroll());
    }
    // Every shown row and its keys: drawn only where they are seen.
    if (!ctx.unseen) draw(ctx.surface);
}

// Returns whether the caller should clamp the scroll. At most one drag runs at a time: they are
// tested in a fixed order, and a running one returns false before the idle code can see the press.
// The drags keep row and scene keys, not indices, so a rebuilt tree does not redirect them.
bool gui_timeline::handle_pointer(const frame_context& ctx) {
    const core::mouse_state& m = *ctx.pointer;
    const runtime::keyboard_state* kb = ctx.keyboard;
    const float px = m.x, py = m.y;
    const bool inside = px >= x && px <= x + w && py >= y && py <= y + h;
    const float tl = track_left(), tw = track_width();
    const bool in_track = px >= tl && px <= tl + tw;
    const float b1 = x + 4.0f + name_column_width, b2 = b1 + value_column_width;
    // A pointer within 5 pixels of both separators takes the first one.
    const int zone = std::fabs(px - b1) <= 5.0f ? 1 : (std::fabs(px - b2) <= 5.0f ? 2 : 0);
    const bool option = down(kb, key::option, key::right_option);
    const float snap = option ? 0.0f : snap_step;
    const bool pressed = m.pressed[0], held = m.down[0], released = m.released[0], double_click = m.double_clicked[0];
    // Pointer time with x kept on the track; drags divide by the zoom itself, the ruler by at least 1.
    const float track_x = std::clamp(px, tl, tl + tw) - tl;
    // With 50 pixels per second, scroll 2 and the pointer 100 pixels into the track this is 100 /
    // 50 + 2 = 4 seconds.
    const float drag_time = track_x / drag_divisor(pixels_per_second) + time_scroll;
    // A negative duration counts as 0, since the clamps to [0, d] below need an upper bound that
    // is not under the lower one.
    const float d = std::max(duration, 0.0f);

    bool press_taken = false;
    if (inside && pressed) {
        // The inspector gets the press first; if it takes it, neither a splitter nor a row sees
        // it.
        if (handle_inspector_click(px, py, double_click)) return false;
        if (zone != 0) {
            splitter_mode = zone;
            splitter_grab_x = px;
            splitter_start_name_width = name_column_width;
            splitter_start_value_width = value_column_width;
            press_taken = true;
        }
    }

    if (splitter_mode != 0) {
        if (held) {
            // Widths are computed from the values at the press, not from the last frame, so the
            // clamp cannot build up an offset. A start width of 120 grabbed at 200 and moved to
            // 230 gives 150.
            name_column_width = splitter_start_name_width + (splitter_mode == 1 ? px - splitter_grab_x : 0.0f);
            value_column_width = splitter_start_value_width + (splitter_mode == 2 ? px - splitter_grab_x : 0.0f);
            clamp_columns();
        }
        // A lost release ends the splitter drag like every other drag.
        if (held && !released) return false;
        // Control goes on to the code below here. When press and release fall in one frame,
        // press_taken is what keeps the separator press from toggling or selecting a line.
        splitter_mode = 0;
    }

    if (range_dragging) {
        if (held) {
            // Snapping comes before clamping, because the nearest step may lie past the duration.
            const float t = std::clamp(snap_time(drag_time, snap), 0.0f, d);
            float s = std::clamp(range_drag_initial_start, 0.0f, d);
            float e = std::clamp(range_drag_initial_end, 0.0f, d);
            // Gives the range a length of at least 0.01 where the duration allows it. Start and
            // end both at 10 with d = 10 become 9.99 and 10: the end cannot grow, so the start
            // gives way.
            if (s + 0.01f > e) {
                e = std::min(s + 0.01f, d);
                s = std::max(e - 0.01f, 0.0f);
            }
            // Mode 1 moves the start, mode 2 the end, and each stops 0.01 short of the other side,
            // so the two cannot cross. Mode 3 moves both.
            if (range_drag_mode == 1) {
                range_drag_start = std::min(t, e - 0.01f);
                range_drag_end = e;
            } else if (range_drag_mode == 2) {
                range_drag_start = s;
                range_drag_end = std::max(t, s + 0.01f);
            } else if (range_drag_mode == 3) {
                // Moving keeps the length and the grabbed spot under the pointer. For a range from
                // 2 to 5 grabbed at 3, t = 9 and d = 10 give a = 8, b = 11; the overrun then
                // shifts it back to 7 and 10.
                const float len = std::max(e - s, 0.01f);
                float a = s + (t - range_drag_grab_time);
                float b = a + len;
                if (a < 0.0f) {
                    a = 0.0f;
                    b = len;
                }
                if (b > d) {
                    a = std::max(d - len, 0.0f);
                    b = std::min(a + len, d);
                }
                range_drag_start = a;
                range_drag_end = b;
            }
        }
        if (released || !held) {
            // Only a real release commits. If the button is up without one, the row count stands
            // for "no row" and the drag is dropped without a report.
            const std::uint64_t i = released ? find_row(range_drag_row) : rows.size();
            range_dragging = false;
            range_drag_row.clear();
            range_drag_mode = 0;
            if (i < rows.size()) {
                // The row is copied because the callback may rebuild rows, which would leave a
                // reference dangling. The drag fields are already cleared, so the callback finds
                // no drag running.
                const entry row = rows[i];
                const drag_edit r = range_drag_edit(row, range_drag_start, range_drag_end, 0.001f);
                if (r.kind == drag_edit_kind::audio_clip_range)
                    fire_copy(on_audio_clip_range_change, row, r.start, r.end);
                else if (r.kind == drag_edit_kind::animation_clip_range || r.kind == drag_edit_kind::material_clip_range)
                    fire_copy(on_timeline_clip_range_change, row, r.start, r.end);
                else if (r.kind == drag_edit_kind::scene_range)
                    fire_copy(on_scene_range_change, row, r.start, r.end);
            }
        }
        return false;
    }

    if (scene_dragging) {
        const std::uint64_t vi = visible_index_at(py);
        // Off the lines, or over another group, the last target stays. The "Scenes" header stands
        // for the first place, so dragging up onto it moves the scene to the front.
        if (vi < visible_.size()) {
            const visible_row& v = visible_[vi];
            const category_group& g = groups[v.group];
            if (g.name == "Scenes") {
                if (v.type != visible_row_type::category_header && v.scene < g.scenes.size())
                    scene_drag_to = v.scene;
                else if (v.type == visible_row_type::category_header && !g.scenes.empty())
                    scene_drag_to = 0;
            }
        }
        if (released || !held) {
            std::uint64_t n = 0;
            for (const category_group& g : groups)
                if (g.name == "Scenes") {
                    n = g.scenes.size();
                    break;
                }
            // Worked out before scene_drag_key is cleared, since the edit needs it. It is reported
            // only on a real release; the option key held at that moment is passed along.
            const drag_edit r = scene_reorder_edit(scene_drag_key, scene_drag_from, scene_drag_to, n, option);
            scene_dragging = false;
            scene_drag_key.clear();
            if (released && r.kind == drag_edit_kind::reorder_scene) fire_copy(on_scene_reorder, r.scene_id, r.index, r.keep_times);
        }
        return false;
    }

    if (track_dragging) {
        // Looked up by key on each frame of the drag. If the row is gone, the target stays as it
        // is and the drag ends below without a report.
        const std::uint64_t i = find_row(track_drag_row);
        if (i < rows.size()) {
            const float rel = py - (y + 24.0f - row_scroll);
            std::uint64_t vi = visible_.size();
            if (rel >= 0.0f) vi = std::min<std::uint64_t>(visible_index_at(py), visible_.size());
            const track_slot p = track_position(visible_, rows, rows[i], vi);
            // A pointer where the track has no valid place leaves the last valid one standing.
            if (p.valid) track_drag_to = p.position;
            if (released) {
                // Counts the tracks this one can change places with: not channels, and of the same
                // scene, kind and category. The dragged row counts itself.
                std::uint64_t n = 0;
                for (const entry& r : rows)
                    if (!r.is_channel && r.scene_id == rows[i].scene_id && r.kind == rows[i].kind &&
                        r.category == rows[i].category)
                        ++n;
                const entry row = rows[i];
                const drag_edit r = track_reorder_edit(row, track_drag_from, track_drag_to, n);
                // Cleared before the callback, which may start from a timeline without a running
                // drag. The block below repeats this for a lost release or a vanished row.
                track_dragging = false;
                track_drag_row.clear();
                if (r.kind == drag_edit_kind::reorder_track) fire_copy(on_track_reorder, row, r.index);
            }
        }
        if (released || !held) {
            track_dragging = false;
            track_drag_row.clear();
        }
        return false;
    }

    if (key_dragging) {
        // The playhead travels with the dragged key, and the new time is reported on each held
        // frame. The row's own key does not move until on_keyframe_move is fired at the release.
        if (held) {
            const float t = std::clamp(snap_time(drag_time, snap), 0.0f, d);
            key_drag_to = t;
            current_time = t;
            fire_copy(on_time_scrub, t);
        }
        if (released || !held) {
            const std::uint64_t i = released ? find_row(key_drag_row) : rows.size();
            key_dragging = false;
            key_drag_row.clear();
            // A shift of 0.001 or less counts as a plain click on the key and reports no move.
            if (i < rows.size() && !rows[i].key_times.empty() && std::fabs(key_drag_to - key_drag_from) > 0.001f) {
                const entry row = rows[i];
                fire_copy(on_keyframe_move, row, key_drag_from, key_drag_to);
            }
        }
        return false;
    }

    // Idle: a press starts one of the drags above, or selects, toggles and pans.
    if (inside && in_track && py >= y && py <= y + 20.0f && pressed) {
        // A press on the ruler band, the top 20 pixels over the track, ends a pan and is used up
        // by scrubbing, so it does not reach the lines.
        scrubbing = true;
        panning = false;
    }
    if (scrubbing) {
        // A click whose press and release fall in one frame still moves the playhead.
        if (held || pressed) {
            const float t = std::clamp(track_x / at_least_one(pixels_per_second) + time_scroll, 0.0f, d);
            // Holding the pointer still reports nothing new, as changes up to 0.0001 are ignored.
            if (std::fabs(t - current_time) > 0.0001f) {
                current_time = t;
                fire_copy(on_time_scrub, t);
            }
        }
        if (!held) scrubbing = false;
        return false;
    }

    if (inside && in_track && pressed && !double_click) {
        // Double clicks are kept out of this block; they toggle a line or edit and add keys
        // further down.
        const std::uint64_t li = entry_line_at(py);
        if (li < visible_.size()) {
            const entry& row = rows[visible_[li].row];
            // A range can be grabbed only if the callback that would report the edit for its kind
            // is set, so no drag starts that could not be reported.
            const bool allow_range =
                !row.is_channel && ((row.kind == 4 && on_scene_range_change) || (row.kind == 5 && on_audio_clip_range_change) ||
                                    ((row.kind == 6 || row.kind == 7) && on_timeline_clip_range_change));
            const row_hit hit = hit_test_row(row, px - tl, time_scroll, pixels_per_second, 8.0f, 18.0f, snap, allow_range);
            // Modes 1 to 3 grab the range and mode 4 a key; both use up the press. Mode 5 below
            // only selects, and the press goes on to toggling, row drags or panning.
            if (hit.mode >= 1 && hit.mode <= 4) {
                selected_row_key = row_key(row);
                selected_scene = scene_key_of(row);
                panning = false;
                if (hit.mode == 4) {
                    key_dragging = true;
                    key_drag_row = selected_row_key;
                    key_drag_from = key_drag_to = hit.key_time;
                } else {
                    range_dragging = true;
                    range_drag_row = selected_row_key;
                    // The initial pair stays fixed for the whole drag and each frame is computed
                    // from it; the other pair follows the pointer and is what draw_row shows.
                    range_drag_start = range_drag_initial_start = row.start_time;
                    range_drag_end = range_drag_initial_end = row.end_time;
                    range_drag_grab_time = hit.pointer_time;
                    range_drag_mode = hit.mode;
                }
                return false;
            }
            if (hit.mode == 5) {
                selected_row_key = row_key(row);
                selected_scene = scene_key_of(row);
            }
        }
    }

    bool toggled = false;
    if (inside && pressed && !press_taken) {
        bool started_drag = false;
        const std::uint64_t vi = visible_index_at(py);
        if (vi < visible_.size()) {
            // A copy, because both a toggle and a callback can lead to visible_ being rebuilt
            // while v is still in use.
            const visible_row v = visible_[vi];
            const bool is_entry = v.type == visible_row_type::entry_row;
            // Header lines count as having children without a look at their content; an entry
            // needs child rows.
            const bool has_children = !is_entry || !rows[v.row].child_rows.empty();
            // The arrow takes 12 pixels and moves 12 to the right per level: with x = 0 and depth
            // 2 it covers 28 to 40. A double click toggles anywhere on the line.
            const float arrow = x + 4.0f + 12.0f * static_cast<float>(v.depth);
            const bool toggle =
                has_children && ((px >= arrow && px <= arrow + 12.0f) || (px >= x && px <= x + w && double_click));
            const bool in_columns = px >= x + 4.0f && px <= x + 4.0f + name_column_width + value_column_width;
            if (toggle) {
                category_group& g = groups[v.group];
                switch (v.type) {
                    case visible_row_type::category_header: g.expanded = !g.expanded; break;
                    case visible_row_type::scene_header: g.scenes[v.scene].expanded = !g.scenes[v.scene].expanded; break;
                    case visible_row_type::bucket_header: {
                        kind_bucket& b = g.scenes[v.scene].buckets[v.bucket];
                        b.expanded = !b.expanded;
                        break;
                    }
                    case visible_row_type::entry_row: rows[v.row].expanded = !rows[v.row].expanded; break;
                }
                save_expansion_state();
                // Without the raised revision, refresh_visible would keep the old lines. The
                // toggled flag then stops this press from starting a pan, and a double click from
                // editing a key on a line that has moved.
                ++revision_;
                refresh_visible();
                toggled = true;
            } else if (v.type == visible_row_type::scene_header && in_columns) {
                const std::string key = groups[v.group].scenes[v.scene].key;
                selected_scene = key;
                // Remembered before the callback; if revision_ differs afterwards, v may point to
                // another scene and the index has to be looked up again.
                const std::uint64_t before = revision_;
                fire_copy(on_scene_select, key);
                if (on_scene_reorder) {
                    // The callback may have rebuilt the tree: find the scene group again by its key.
                    std::uint64_t from = v.scene;
                    bool found = before == revision_;
                    if (!found) {
                        refresh_visible();
                        for (const category_group& g : groups)
                            if (g.name == "Scenes") {
                                for (std::uint64_t s = 0; s < g.scenes.size() && !found; ++s)
                                    if (g.scenes[s].key == key) {
                                        from = s;
                                        found = true;
                                    }
                                break;
                            }
                    }
                    // If the scene is gone no drag starts, and the press falls back to panning.
                    if (found) {
                        scene_dragging = true;
                        scene_drag_key = key;
                        scene_drag_from = scene_drag_to = from;
                        started_drag = true;
                    }
                }
            } else if (is_entry) {
                const std::string key = row_key(rows[v.row]);
                selected_row_key = key;
                selected_scene = scene_key_of(rows[v.row]);
                const std::uint64_t before = revision_;
                // Passes its own copy of the name, so the callback can change selected_scene
                // without changing its argument.
                fire_copy(on_scene_select, std::string(selected_scene));
                // Go on to a row drag with the row found again by key.
                std::uint64_t line = vi;
                if (before != revision_) {
                    refresh_visible();
                    const std::uint64_t i = find_row(key);
                    // Set to "no line" first: a row that was removed, or now sits in a collapsed
                    // group, starts no drag.
                    line = visible_.size();
                    for (std::uint64_t k = 0; k < visible_.size() && i < rows.size(); ++k)
                        if (visible_[k].type == visible_row_type::entry_row && visible_[k].row == i) {
                            line = k;
                            break;
                        }
                }
                if (line < visible_.size() && on_track_reorder && in_columns) {
                    const entry& row = rows[visible_[line].row];
                    // Channels and rows of kinds 4, 6, 7 and 10 keep their place; for them the
                    // empty track_slot is used instead of a computed position.
                    const bool reorderable = !row.is_channel && row.kind != 4 && row.kind != 6 && row.kind != 7 && row.kind != 10;
                    const track_slot p = reorderable ? track_position(visible_, rows, row, line) : track_slot{};
                    if (p.valid) {
                        track_dragging = true;
                        track_drag_row = key;
                        track_drag_from = track_drag_to = p.position;
                        started_drag = true;
                    }
                }
            }
        }
        // Panning is what is left for a press that neither toggled a line nor began a row drag, so
        // selecting a row can also start a pan.
        if (!toggled && !started_drag) {
            panning = true;
            pan_start_x = px;
            pan_start_time_scroll = time_scroll;
        }
    }
    if (!held) {
        panning = false;
        scrubbing = false;
    }

    // Keys act only while the pointer is over the widget.
    if (inside && kb) handle_key_commands(*kb);

    if (inside) {
        const float hw = m.wheel_x * 20.0f, vw = m.wheel_y * 20.0f;
        // One wheel unit is 20 pixels. With shift both wheel axes move the time; otherwise the
        // vertical one moves the rows. Only row_scroll is clamped here, time_scroll by the caller
        // after a true return.
        if (down(kb, key::shift, key::right_shift)) {
            time_scroll -= (vw + hw) / at_least_one(pixels_per_second);
        } else {
            row_scroll = clamp_up_to(row_scroll - vw, max_row_scroll());
            time_scroll -= hw / at_least_one(pixels_per_second);
        }
    }

    // Computed from the press, so it replaces what the wheel did to time_scroll this frame. Scroll
    // 5 dragged 100 pixels to the right at 50 pixels per second gives 3.
    if (panning && held) time_scroll = pan_start_time_scroll - (px - pan_start_x) / at_least_one(pixels_per_second);

    if (inside && !toggled && pressed && in_track && double_click) {
        // The callbacks above may have changed the tree since visible_ was built, so the lines are
        // brought up to date before they are indexed.
        refresh_visible();
        const std::uint64_t li = entry_line_at(py);
        if (li < visible_.size()) {
            const entry row = rows[visible_[li].row];
            // A key close enough to the pointer is edited; otherwise a new one is asked for at the
            // pointer's time.
            const key_hit k = find_key_at(row, px - tl, time_scroll, pixels_per_second, 18.0f);
            if (k.hit)
                fire_copy(on_keyframe_edit, row, k.time);
            else
                fire_copy(on_keyframe_add, row, time_at_x(px));
        }
    }

    if (inside && m.pressed[1]) {
        refresh_visible();
        const std::uint64_t li = line_at(py);
        if (li < visible_.size() && visible_[li].type == visible_row_type::scene_header && on_scene_context_menu) {
            // Copied out of the tree, because on_scene_select may rebuild it before the menu
            // callback gets the key.
            const std::string key = groups[visible_[li].group].scenes[visible_[li].scene].key;
            selected_scene = key;
            fire_copy(on_scene_select, key);
            fire_copy(on_scene_context_menu, key, px + origin_x_, py + origin_y_);
            // Ends the frame here, as the lines may be out of date after the two callbacks.
            return false;
        }
        // Also reached from a scene header without a menu callback; on a shared edge the entry
        // line below it can still be found.
        const std::uint64_t ei = entry_line_at(py);
        if (in_track && ei < visible_.size()) {
            const entry row = rows[visible_[ei].row];
            key_pick k = pick_keys_near(row, px - tl, time_scroll, pixels_per_second, true, 18.0f);
            fire_copy(on_row_context_menu, row, k.time, px + origin_x_, py + origin_y_, std::move(k.positions));
        }
    }
    return true;
}

// At most one command runs per call: the first match returns, so the order of the tests decides
// when several keys go down in one frame.
void gui_timeline::handle_key_commands(const runtime::keyboard_state& kb) {
    // Typing into a box must not edit the project.
    if (::velmar::gamedev::gui::has_keyboard_focus()) return;
    // Leaves the letters free for shortcuts that use command or control.
    if (runtime::is_key_down(kb, key::command) || runtime::is_key_down(kb, key::control)) return;
    const entry* selected = selected_entry();
    if (!selected) return;
    // A copy, since selected_entry returns a pointer and the callback may change what it points
    // to.
    const entry row = *selected;
    const key_actions a = key_actions_at(&row, current_time, key_pick_tolerance);
    const auto pressed = [&kb](std::uint16_t code) { return runtime::is_key_pressed(kb, code); };
    const float now = current_time;
    if (pressed(key::a) && a.can_add && on_keyframe_add) return fire_copy(on_keyframe_add, row, now);
    if (pressed(key::p) && a.can_add_procedural && on_procedural_keyframe_add)
        return fire_copy(on_procedural_keyframe_add, row, now);
    if (pressed(key::r) && a.can_add_remove && on_remove_keyframe_add) return fire_copy(on_remove_keyframe_add, row, now);
    // The optional key time is read only behind can_edit, and below behind can_delete, so those
    // flags must not be set without a nearest key.
    if ((pressed(key::return_key) || pressed(key::keypad_enter)) && a.can_edit && on_keyframe_edit)
        return fire_copy(on_keyframe_edit, row, *a.nearest_key_time);
    if ((pressed(key::backspace) || pressed(key::forward_delete)) && a.can_delete && on_keyframe_delete)
        return fire_copy(on_keyframe_delete, row, *a.nearest_key_time);
}

}  // namespace velmar::gamedev::engine::gui
