// Keys, pointer gestures and the interactive transform tools of the mesh preview.
#include <algorithm>
#include <cmath>

#include "engine/gui/mesh_editor/mesh_preview.h"
#include "gui/gui_manager.h"
#include "gui/keyboard_focus.h"
#include "platform/key_codes.h"
#include "platform/keyboard_state.h"

namespace velmar::gamedev::engine::gui {

namespace {

// Turns one frame of keyboard and pointer state into view changes, selection gestures and mesh
// transforms. handle_input runs down a fixed list of cases and mostly returns at the first that
// claims the frame, so the order of its blocks decides which gesture wins. A transform starts with
// compute_affected_vertices and a copy in base_mesh. While the button is held,
// drag_to_transform_value and apply_transform_preview rebuild display_mesh from that copy, and
// finish_transform or cancel_transform_preview ends the drag. Clicks and boxes go on to pick_at
// and box_select, with the selection from before the press kept so that a box can start from it.
constexpr std::uint64_t no_index = ~std::uint64_t{0};

// The digit keys' codes; the others are named in the platform's table.
namespace keys {
// The codes do not follow digit order (five is 23, six is 22), so a key's code cannot be computed
// from its digit.
constexpr std::uint16_t escape = runtime::key_code::escape, one = 18, two = 19, three = 20, four = 21, five = 23,
                        six = 22, a = runtime::key_code::a, space = runtime::key_code::space,
                        grave = runtime::key_code::grave;
}  // namespace keys

bool any_down(const runtime::keyboard_state& kb, std::initializer_list<std::uint16_t> codes) {
    for (std::uint16_t c : codes)
        if (runtime::is_key_down(kb, c)) return true;
    return false;
}

// Tests run from strongest to weakest: remove beats toggle, and toggle beats add, when several
// modifiers are held. Without keyboard state the result is replace, as with no modifier down.
mesh_preview::selection_op modifier_op(const runtime::keyboard_state* kb) {
    if (!kb) return mesh_preview::selection_op::replace;
    if (any_down(*kb, {58, 61})) return mesh_preview::selection_op::remove;
    if (any_down(*kb, {55, 54, 59, 62})) return mesh_preview::selection_op::toggle;
    if (any_down(*kb, {56, 60})) return mesh_preview::selection_op::add;
    return mesh_preview::selection_op::replace;
}

}  // namespace

// Angles are in radians, 0.025 per pixel, so a 40 pixel drag turns the view by 1 radian. Pitch
// stops at 1.4, short of a quarter turn (about 1.571), which keeps the view from tipping over the
// pole; yaw may grow without limit.
void mesh_preview::orbit(float dx, float dy) {
    yaw += dx * 0.025f;
    pitch = std::clamp(pitch + dy * 0.025f, -1.4f, 1.4f);
}

void mesh_preview::zoom_by(float factor) { zoom = std::clamp(zoom * factor, 0.05f, 20.0f); }

// Needs pointer state and does nothing without it, keys included. View index 3 is the one that
// orbits, 0 to 2 are the flat views, and a negative index means the pointer is over none of them.
void mesh_preview::handle_input(const toolkit::frame_context& ctx) {
    if (!ctx.pointer) return;
    const core::mouse_state& p = *ctx.pointer;
    const bool inside = contains(p.x, p.y);
    const int v = view_at(p.x, p.y);
    const runtime::keyboard_state* kb = ctx.keyboard;

    // 1. Keys: the first pressed one acts; none while a text box has the keyboard.
    if (inside && kb && !navigation_only && !toolkit::has_keyboard_focus()) {
        auto pressed = [&](std::uint16_t code) { return runtime::is_key_pressed(*kb, code); };
        auto toggle_view_tool = [&](view_tool tool) {
            // Switching a view tool drops a click or box in progress, since the held button now
            // belongs to the tool.
            pending_click = false;
            const view_tool next = active_view_tool == tool ? view_tool::none : tool;
            if (next != active_view_tool) {
                active_view_tool = next;
                if (on_view_tool_changed) {
                    // The callback is copied before the call so that it may replace
                    // on_view_tool_changed while it runs without destroying the function being
                    // executed. The other callbacks here are called the same way.
                    const auto cb = on_view_tool_changed;
                    cb(next);
                }
            }
        };
        // Pressing the key of the active tool falls back to select, so the same key switches a
        // tool on and off.
        auto toggle_transform_tool = [&](transform_tool tool) {
            set_transform_tool(active_transform_tool == tool ? transform_tool::select : tool);
        };
        if (pressed(keys::escape) && transform_active) {
            cancel_transform_preview();
            // The editor's own Escape rule must not also act on this press.
            toolkit::consume_key(keys::escape);
            // Returning here keeps the pointer code below from seeing this frame, so the button
            // still held cannot act on the mesh just restored.
            return;
        }
        if (pressed(keys::one)) {
            toggle_view_tool(view_tool::pan);
        } else if (pressed(keys::two)) {
            toggle_view_tool(view_tool::orbit);
        } else if (pressed(keys::three)) {
            toggle_view_tool(view_tool::zoom);
        } else if (pressed(keys::four)) {
            toggle_transform_tool(transform_tool::move);
        } else if (pressed(keys::five)) {
            toggle_transform_tool(transform_tool::rotate);
        } else if (pressed(keys::six)) {
            toggle_transform_tool(transform_tool::scale);
        } else if (pressed(keys::a)) {
            yaw = pitch = 0.0f;
            zoom = 1.0f;
            ortho_pan = perspective_pan = {0.0f, 0.0f, 0.0f};
        } else if (pressed(keys::space)) {
            grid = !grid;
            if (on_grid_toggled) {
                const auto cb = on_grid_toggled;
                cb(grid);
            }
        } else if (pressed(keys::grave)) {
            clear_selection();
        }
    }

    const bool wheel = std::fabs(p.wheel_y) > 0.001f;
    auto wheel_zoom = [&] {
        // Each wheel step multiplies the zoom by 1.1: two steps give 1.21, one step back about
        // 0.909. Equal steps in and out cancel, apart from the clamp in zoom_by.
        if (wheel) zoom_by(std::pow(1.1f, p.wheel_y));
    };

    // 2. A viewer only orbits and zooms.
    if (navigation_only) {
        if (inside) wheel_zoom();
        if (v == 3 && p.down[0]) orbit(p.dx, p.dy);
        orbit_drag_armed = false;
        return;
    }

    // 3. Lock button, maximise and restore, wheel.
    if (inside) {
        // The lock button is an 18 pixel square set 8 pixels in from the top right corner. With x
        // = 0 and w = 400 it spans 374 to 392. It reacts only while a view is maximised, and is
        // tested before the double click so that pressing it cannot restore the view.
        const bool on_lock = p.x >= x + w - 26.0f && p.x <= x + w - 8.0f && p.y >= y + 8.0f && p.y <= y + 26.0f;
        if (maximized_view >= 0 && maximized_view <= 3 && p.pressed[0] && on_lock) {
            view_locked = !view_locked;
            orbit_drag_armed = false;
            return;
        }
        if (p.double_clicked[0]) {
            // A locked maximised view swallows the double click without changing. Otherwise the
            // click maximises the view under the pointer or goes back to four views, and going
            // back also clears the lock.
            if (maximized_view < 0 || !view_locked) {
                maximized_view = maximized_view == v ? -1 : v;
                if (maximized_view < 0) view_locked = false;
            }
            orbit_drag_armed = false;
            return;
        }
        wheel_zoom();
    }

    // 4. Navigation.
    if (v >= 0) {
        // Dragging with button 2 navigates whatever tool is active. The modifier that means add
        // for a selection turns orbiting into panning in view 3. Because of the return, a running
        // transform or pending box stands still until this button is let go.
        if (p.down[2]) {
            if (v == 3 && !(kb && any_down(*kb, {56, 60})))
                orbit(p.dx, p.dy);
            else
                pan_view(v, p.dx, p.dy);
            orbit_drag_armed = false;
            return;
        }
        // An active view tool takes button 0 before selection and transforms can see it.
        if (active_view_tool != view_tool::none && p.down[0]) {
            if (active_view_tool == view_tool::pan)
                pan_view(v, p.dx, p.dy);
            else if (active_view_tool == view_tool::orbit) {
                if (v == 3) orbit(p.dx, p.dy);
            } else {
                // The factor is exponential in the drag, so a dy of -10 zooms by about 1.105 and a
                // dy of +10 undoes it.
                zoom_by(std::pow(1.01f, -p.dy));
            }
            orbit_drag_armed = false;
            return;
        }
    }

    // 5. Selection and transforms.
    if (transform_active) {
        if (p.down[0]) {
            // The drag is summed from its start and the whole value recomputed each time, so the
            // preview does not build up rounding errors from frame to frame.
            transform_drag[0] += p.dx;
            transform_drag[1] += p.dy;
            transform_value = drag_to_transform_value(transform_view, transform_drag[0], transform_drag[1]);
            apply_transform_preview(transform_value);
            // On a release frame that still reports the button as down, the last movement is
            // applied first and control falls through to finish_transform. If the button is simply
            // up, the transform ends with the value of the previous frame.
            if (!p.released[0]) return;
        }
        finish_transform();
        return;
    }
    if (active_transform_tool != transform_tool::select && v >= 0 && p.pressed[0] && shown_mesh && !selection.empty()) {
        std::vector<std::uint32_t> affected = compute_affected_vertices();
        if (!affected.empty()) {
            // The snapshot must be taken before the first preview step: apply_transform_preview
            // reads its start positions from it, and cancelling copies it back.
            base_mesh = display_mesh;
            affected_vertices = std::move(affected);
            transform_active = true;
            transform_view = v;
            transform_drag[0] = transform_drag[1] = 0.0f;
            // Starts from the value that changes nothing: factor 1 for scale, 0 for move and
            // rotate. A press released without movement is then recognised as an identity by
            // finish_transform.
            transform_value = active_transform_tool == transform_tool::scale ? core::vec3{1.0f, 1.0f, 1.0f}
                                                                           : core::vec3{0.0f, 0.0f, 0.0f};
        }
        // The press is used up even if no vertex is affected, so with a transform tool active and
        // something selected it does not pick another element.
        return;
    }
    if (pending_click) {
        box_current[0] = p.x;
        box_current[1] = p.y;
        if (p.released[0]) {
            const float dx = box_current[0] - box_start[0], dy = box_current[1] - box_start[1];
            // The limit is 4 pixels, compared squared. A drag of (3, 2) gives 13 and stays a
            // click; (4, 0) gives 16 and becomes a box.
            if (dx * dx + dy * dy >= 16.0f) {
                // The press already ran a pick. A box must undo that by restoring the saved state
                // first, or the element under the press would be mixed into the box result.
                element_mode = saved_mode;
                selection = saved_selection;
                pending_click = false;
                box_select(box_view, box_start[0], box_start[1], box_current[0], box_current[1], pending_op);
            }
            pending_click = false;
            orbit_drag_armed = false;
            return;
        }
        // The box just waits while the button is held. If the button is up without a release
        // having been seen, the gesture is dropped below and the pick made on the press stands.
        if (p.down[0]) return;
        pending_click = false;
        orbit_drag_armed = false;
        return;
    }
    if (inside && active_view_tool == view_tool::none && has_valid_bounds() && p.pressed[0] &&
        element_mode != element_kind::none && v >= 0) {
        pending_click = true;
        box_view = v;
        box_start[0] = box_current[0] = p.x;
        box_start[1] = box_current[1] = p.y;
        // The modifier is read at the press and kept, so letting go of the key during the drag
        // does not change the operation.
        pending_op = modifier_op(kb);
        // Mode and selection must be saved before pick_at changes the selection, as a box later
        // starts from them.
        saved_mode = element_mode;
        saved_selection = selection;
        pick_at(v, p.x, p.y, pending_op);
        orbit_drag_armed = false;
        return;
    }
    // Button 1 reports on the face picked last, not the one under the pointer. The size test
    // matters because picked_face is a plain index and may have been set for a larger mesh.
    if (inside && p.pressed[1] && on_csg_pick_report && has_valid_bounds() && v == 3 && picked_face >= 0 &&
        static_cast<std::size_t>(picked_face) < shown_mesh->triangles.size()) {
        const renderer::csg::debug_triangle report = csg_report_record(csg_pick_report(picked_face));
        const auto cb = on_csg_pick_report;
        cb(report);
        orbit_drag_armed = false;
        return;
    }
    // Orbiting arms when the button is held inside and stays armed until it is released or another
    // gesture takes the frame.
    if (inside && p.down[0]) orbit_drag_armed = true;

    // 6. Default orbit of a preview without an element mode.
    if (!p.down[0]) orbit_drag_armed = false;
    if (active_view_tool == view_tool::none && element_mode == element_kind::none && orbit_drag_armed &&
        (v == 3 || maximized_view == 3))
        orbit(p.dx, p.dy);
}

// Collects the vertices a transform has to move, sorted and without duplicates. Duplicates would
// do harm: apply_transform_preview would move such a vertex twice and count it twice in the
// centre.
std::vector<std::uint32_t> mesh_preview::compute_affected_vertices() const {
    std::vector<std::uint32_t> out;
    if (!shown_mesh || element_mode == element_kind::none) return out;
    const renderer::mesh& m = *shown_mesh;
    const std::size_t nv = m.vertices.size();
    auto add = [&](std::uint32_t v) {
        if (v < nv) out.push_back(v);
    };
    const auto& edges = cache_.unique_edges(m);
    if (element_mode == element_kind::object) {
        // An object selection moves the whole mesh, so no weld expansion is needed.
        if (!selection.empty())
            for (std::size_t v = 0; v < nv; ++v) out.push_back(static_cast<std::uint32_t>(v));
        return out;
    }
    for (const selection_entry& e : selection) {
        if (e.index == no_index || e.kind != element_mode) continue;
        switch (e.kind) {
            case element_kind::vertex:
                if (e.index < nv) out.push_back(static_cast<std::uint32_t>(e.index));
                break;
            case element_kind::corner:
                // A corner index is triangle * 3 + corner: 7 means corner 1 of triangle 2.
                if (e.index / 3 < m.triangles.size()) add(m.triangles[e.index / 3].indices[e.index % 3]);
                break;
            case element_kind::edge:
                if (e.index < edges.size()) {
                    add(edges[e.index][0]);
                    add(edges[e.index][1]);
                }
                break;
            case element_kind::face:
                if (e.index < m.triangles.size())
                    for (std::uint32_t v : m.triangles[e.index].indices) add(v);
                break;
            default:
                break;
        }
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    // Weld expansion: split copies of a vertex move with it.
    cache_.id_groups(m, vertex_ids);
    // The count is fixed before the loop because the loop appends to the same list; the added
    // copies share an id already handled. Id 0 marks a vertex without an id and is not expanded.
    const std::size_t direct = out.size();
    for (std::size_t i = 0; i < direct; ++i)
        if (out[i] < vertex_ids.size() && vertex_ids[out[i]] != 0) cache_.append_vertices_with_id(vertex_ids[out[i]], out);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Converts the whole drag in pixels to a factor for scale, degrees for rotate and mesh units for
// move.
core::vec3 mesh_preview::drag_to_transform_value(int view, float dx, float dy) const {
    if (active_transform_tool == transform_tool::scale) {
        // Right and up enlarge, left and down shrink. dx = 50 with dy = -50 gives exp(1), about
        // 2.72, and the exponential keeps the factor positive.
        const float f = std::clamp(std::exp((dx - dy) * 0.01f), 0.01f, 100.0f);
        return {f, f, f};
    }
    if (active_transform_tool == transform_tool::rotate) {
        // Half a degree per pixel. A flat view turns about the axis it looks along; view 3 uses
        // both drag directions, for y and x.
        const float a = dx * 0.5f;
        switch (view) {
            case 0: return {0.0f, a, 0.0f};
            case 1: return {a, 0.0f, 0.0f};
            case 2: return {0.0f, 0.0f, a};
            default: return {-dy * 0.5f, a, 0.0f};
        }
    }
    view_rect rects[4];
    viewport_rects(rects);
    const view_rect r = view >= 0 && view <= 3 ? rects[view] : view_rect{};
    // The lower limit keeps the divisions below from running into zero for an empty view. At 50
    // pixels per unit, a drag of (100, -25) gives u = 2 and wv = 0.5, which view 0 turns into (2,
    // 0, 0.5).
    const float s = std::max(pixels_per_unit(r), 1e-4f);
    const float u = dx / s, wv = -dy / s;
    switch (view) {
        case 0: return {u, 0.0f, wv};
        case 1: return {0.0f, wv, u};
        case 2: return {u, wv, 0.0f};
        default: {
            // Moves along the screen's right and up directions as turned by yaw and pitch. With
            // both at 0 this reduces to (u, wv, 0), the same as view 2.
            const float cy = std::cos(yaw), sy = std::sin(yaw), cp = std::cos(pitch), sp = std::sin(pitch);
            return {u * cy - wv * sp * sy, wv * cp, -u * sy - wv * sp * cy};
        }
    }
}

void mesh_preview::apply_transform_preview(const core::vec3& value) {
    // Every frame starts from the untouched mesh; only the vertices can differ from it.
    display_mesh.vertices = base_mesh.vertices;
    std::vector<renderer::vertex_pcu>& verts = display_mesh.vertices;
    const std::size_t nv = verts.size();
    // The average position of the affected vertices is the pivot for rotate and scale. It is taken
    // from the restored positions, so it stays put during the drag.
    core::vec3 c{0.0f, 0.0f, 0.0f};
    std::size_t n = 0;
    for (std::uint32_t i : affected_vertices)
        if (i < nv) {
            c += verts[i].position;
            ++n;
        }
    if (n > 0) c /= static_cast<float>(n);
    const float rad = 0.017453292f;
    const float cx = std::cos(value.x * rad), sx = std::sin(value.x * rad);
    const float cy = std::cos(value.y * rad), sy = std::sin(value.y * rad);
    const float cz = std::cos(value.z * rad), sz = std::sin(value.z * rad);
    for (std::uint32_t i : affected_vertices) {
        if (i >= nv) continue;
        core::vec3 p = verts[i].position;
        if (active_transform_tool == transform_tool::move) {
            p += value;
        } else if (active_transform_tool == transform_tool::rotate) {
            core::vec3 q = p - c;
            // Rotations are applied about x, then y, then z. The order is part of the result, so
            // whoever applies the committed angles has to use the same one.
            q = {q.x, q.y * cx - q.z * sx, q.y * sx + q.z * cx};
            q = {q.x * cy - q.z * sy, q.y, q.x * sy + q.z * cy};
            q = {q.x * cz - q.y * sz, q.x * sz + q.y * cz, q.z};
            p = q + c;
        } else if (active_transform_tool == transform_tool::scale) {
            // Scales the distance from the pivot: with the centre at 2 and a factor of 2, a
            // coordinate of 3 becomes 4.
            p = {(p.x - c.x) * value.x + c.x, (p.y - c.y) * value.y + c.y, (p.z - c.z) * value.z + c.z};
        }
        verts[i].position = p;
        verts[i].base_position = p;
    }
    display_mesh.recalculate_normals();
    // The views stay centred where they were while the drag runs.
    display_mesh.bounds = base_mesh.bounds;
    shown_mesh = &display_mesh;
    // Cached data derived from positions is stale after the move; picking uses the same cache.
    cache_.invalidate_positions();
}

void mesh_preview::cancel_transform_preview() {
    // The snapshot is copied back only during a drag. At other times base_mesh may hold an older
    // mesh and would overwrite the current one.
    if (transform_active) {
        display_mesh = base_mesh;
        shown_mesh = &display_mesh;
        cache_.invalidate_positions();
    }
    transform_active = false;
    affected_vertices.clear();
    transform_value = {0.0f, 0.0f, 0.0f};
}

// Ends the drag by handing the value to the commit callback or putting the old mesh back. After a
// commit the previewed mesh stays on show, and replacing it is left to the callback.
void mesh_preview::finish_transform() {
    transform_commit commit;
    commit.tool = active_transform_tool;
    commit.element_mode = element_mode;
    commit.element_ids = selected_ids(element_mode);
    commit.value = transform_value;
    // Cleared before the callback runs, so a cancel_transform_preview called from inside it does
    // not restore the old mesh.
    transform_active = false;
    affected_vertices.clear();
    auto restore = [&] {
        display_mesh = base_mesh;
        shown_mesh = &display_mesh;
        cache_.invalidate_positions();
    };
    if (is_identity_transform(commit.tool, commit.value)) {
        // An object needs no ids, but other elements without any cannot be named to the receiver,
        // so that change is taken back.
        restore();
    } else if (on_transform_commit && (commit.element_mode == element_kind::object || !commit.element_ids.empty())) {
        const auto cb = on_transform_commit;
        cb(commit);
    } else {
        restore();
    }
}

}  // namespace velmar::gamedev::engine::gui
