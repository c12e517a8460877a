// Click picks, box selection and the CSG pick report of the mesh preview.
#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "engine/gui/mesh_editor/csg_pick_report.h"
#include "engine/gui/mesh_editor/mesh_preview.h"
#include "engine/gui/mesh_editor/preview_geometry.h"

namespace velmar::gamedev::engine::gui {

namespace {

// Finds the mesh elements under a click or inside a dragged box and passes them to the selection.
// Both paths first project the vertices of one view into projected_, which the hit and visibility
// tests then read, so the projection has to come before them. A click keeps one best candidate,
// while a box collects every element that passes its tests and applies them together. Entries hold
// an element id, 0 if there is none, and an index into the shown mesh. The last two methods look
// up CSG data for a triangle.
constexpr float infinity = std::numeric_limits<float>::infinity();

// Id lists may be shorter than the mesh or empty, and a missing entry reads as 0, the value for no
// id.
std::uint64_t id_at(const std::vector<std::uint64_t>& ids, std::size_t i) { return i < ids.size() ? ids[i] : 0; }

// The running best of a click pick: a smaller distance wins; within 0.001 a strictly nearer depth does.
struct best_candidate {
    float distance = infinity;
    float depth = infinity;
    std::int64_t index = -1;

    // The first offer is always taken, and a full tie keeps the earlier one. After (25.0, depth
    // 5), an offer of (25.0005, depth 3) wins on depth. Callers pass squared pixel distances, so
    // the 0.001 is in squared pixels too.
    void offer(float d, float z, std::int64_t i) {
        if (index < 0 || d < distance || (std::fabs(d - distance) < 0.001f && z < depth)) {
            distance = d;
            depth = z;
            index = i;
        }
    }
};

}  // namespace

// Maps split copies of a vertex to one representative, so that they count as one element. If
// vertices 4 and 9 share an id and 4 is the first, both give 4. Vertices without an id are matched
// by position instead, and one without a twin stands for itself. An index out of range gives all
// bits set.
std::uint64_t mesh_preview::canonical_vertex(std::uint64_t i) const {
    if (!shown_mesh || i >= shown_mesh->vertices.size()) return ~std::uint64_t{0};
    const std::uint64_t id = id_at(vertex_ids, i);
    if (id != 0) {
        cache_.id_groups(*shown_mesh, vertex_ids);
        const std::int64_t first = cache_.first_vertex_with_id(id);
        return first >= 0 ? static_cast<std::uint64_t>(first) : i;
    }
    const std::int64_t twin = cache_.first_position_twin_before(*shown_mesh, static_cast<std::uint32_t>(i));
    return twin >= 0 ? static_cast<std::uint64_t>(twin) : i;
}

// Tells whether a projected point lies in front of the mesh at that pixel. It uses the grid while
// box_select has one ready and otherwise goes through all triangles. projected_ must hold the view
// the point came from.
bool mesh_preview::is_screen_point_visible(float px, float py, float depth) const {
    if (selection_scope == 1) return true;
    float nearest = infinity;
    if (visibility_ready_) {
        nearest = visibility_.nearest_depth(px, py);
    } else if (shown_mesh) {
        const std::size_t nv = projected_.size();
        for (const renderer::triangle& t : shown_mesh->triangles) {
            if (t.indices[0] >= nv || t.indices[1] >= nv || t.indices[2] >= nv) continue;
            const projected_vertex &a = projected_[t.indices[0]], &b = projected_[t.indices[1]], &c = projected_[t.indices[2]];
            const screen_point sa{a.x, a.y, a.depth}, sb{b.x, b.y, b.depth}, sc{c.x, c.y, c.depth};
            if (!triangle_contains(px, py, sa, sb, sc)) continue;
            const float z = interpolate_triangle_depth(px, py, sa, sb, sc);
            if (z < nearest) nearest = z;
        }
    }
    // The 0.001 allowance keeps a point from being hidden by the very triangle it lies on. With
    // the nearest surface at 5.0, depth 5.0005 is visible and 5.01 is not. Where no triangle
    // covers the pixel, nearest stays infinite and the point is visible.
    return !(std::isfinite(nearest) && depth > nearest + 0.001f);
}

// Stores three projected corners per triangle and skips triangles with an index out of range. The
// result fits one projection and one area only, so box_select drops the ready flag when done.
void mesh_preview::build_visibility_grid(const view_rect& area) {
    visibility_corners_.clear();
    const std::size_t nv = projected_.size();
    for (const renderer::triangle& t : shown_mesh->triangles) {
        if (t.indices[0] >= nv || t.indices[1] >= nv || t.indices[2] >= nv) continue;
        for (std::uint32_t i : t.indices) visibility_corners_.push_back({projected_[i].x, projected_[i].y, projected_[i].depth});
    }
    visibility_.build(visibility_corners_, area.x, area.y, area.x + area.w, area.y + area.h);
    visibility_ready_ = true;
}

// Selects the single best element at a pixel. A click that hits nothing returns before
// select_element, so it leaves the selection and picked_face as they were.
void mesh_preview::pick_at(int view, float px, float py, selection_op op) {
    if (!shown_mesh || view < 0 || view > 3) return;
    view_rect rects[4];
    viewport_rects(rects);
    project_vertices(view, rects[view], projected_);
    const renderer::mesh& m = *shown_mesh;
    const std::size_t nv = m.vertices.size();
    auto point = [&](std::uint32_t i) { return screen_point{projected_[i].x, projected_[i].y, projected_[i].depth}; };

    // Faces and objects need the pixel to be inside a triangle, and the nearest such triangle
    // wins. For an object any hit will do, and its entry is always id 0, index 0.
    if (element_mode == element_kind::face || element_mode == element_kind::object) {
        std::int64_t hit = -1;
        float nearest = infinity;
        for (std::size_t t = 0; t < m.triangles.size(); ++t) {
            const auto& idx = m.triangles[t].indices;
            if (idx[0] >= nv || idx[1] >= nv || idx[2] >= nv) continue;
            const screen_point a = point(idx[0]), b = point(idx[1]), c = point(idx[2]);
            if (!triangle_contains(px, py, a, b, c)) continue;
            const float z = interpolate_triangle_depth(px, py, a, b, c);
            if (hit < 0 || z < nearest) {  // ties keep the first
                hit = static_cast<std::int64_t>(t);
                nearest = z;
            }
        }
        if (hit < 0) return;
        if (element_mode == element_kind::object) {
            picked_face = -1;
            select_element(op, {element_kind::object, 0, 0});
        } else {
            // Remembered for the CSG report that handle_input makes on button 1. Picks of other
            // kinds reset it to -1 so that the report cannot refer to an earlier face.
            picked_face = static_cast<int>(hit);
            select_element(op, {element_kind::face, id_at(face_ids, static_cast<std::size_t>(hit)),
                                static_cast<std::uint64_t>(hit)});
        }
        return;
    }

    best_candidate best;
    if (element_mode == element_kind::vertex) {
        for (std::size_t i = 0; i < nv; ++i) {
            const float dx = projected_[i].x - px, dy = projected_[i].y - py;
            const float d = dx * dx + dy * dy;
            // Reaches just under 10 pixels, compared squared: an offset of (6, 7) gives 85 and
            // counts, (6, 8) gives 100 and does not.
            if (d < 100.0f) best.offer(d, projected_[i].depth, static_cast<std::int64_t>(i));
        }
        if (best.index < 0) return;
        // The nearest copy is replaced by its representative, so clicking any copy of a split
        // vertex yields the same entry, and the id is looked up for that representative.
        const std::uint64_t v = canonical_vertex(static_cast<std::uint64_t>(best.index));
        picked_face = -1;
        select_element(op, {element_kind::vertex, id_at(vertex_ids, v), v});
    } else if (element_mode == element_kind::corner) {
        for (std::size_t t = 0; t < m.triangles.size(); ++t)
            for (int k = 0; k < 3; ++k) {
                const std::uint32_t v = m.triangles[t].indices[k];
                if (v >= nv) continue;
                const float dx = projected_[v].x - px, dy = projected_[v].y - py;
                const float d = dx * dx + dy * dy;
                // Triangles sharing a vertex offer equal distance and depth here, so the first of
                // them supplies the corner. The index packs triangle and corner: triangle 2,
                // corner 1 becomes 7.
                if (d < 100.0f) best.offer(d, projected_[v].depth, static_cast<std::int64_t>(t * 3 + k));
            }
        if (best.index < 0) return;
        picked_face = -1;
        select_element(op, {element_kind::corner, id_at(corner_ids, static_cast<std::size_t>(best.index)),
                            static_cast<std::uint64_t>(best.index)});
    } else if (element_mode == element_kind::edge) {
        const auto& edges = cache_.unique_edges(m);
        for (std::size_t e = 0; e < edges.size(); ++e) {
            const std::uint32_t a = edges[e][0], b = edges[e][1];
            if (a >= nv || b >= nv) continue;
            const float d = point_segment_distance_squared(px, py, projected_[a].x, projected_[a].y, projected_[b].x,
                                                           projected_[b].y);
            // The reach is just under 8 pixels, measured to the segment, not the endless line.
            // Depth is that of the edge's midpoint, wherever along it the click fell.
            if (d < 64.0f) best.offer(d, (projected_[a].depth + projected_[b].depth) * 0.5f, static_cast<std::int64_t>(e));
        }
        if (best.index < 0) return;
        picked_face = -1;
        select_element(op, {element_kind::edge, id_at(edge_ids, static_cast<std::size_t>(best.index)),
                            static_cast<std::uint64_t>(best.index)});
    }
}

void mesh_preview::box_select(int view, float x1, float y1, float x2, float y2, selection_op op) {
    if (!has_valid_bounds() || view < 0 || view > 3) return;
    view_rect rects[4];
    viewport_rects(rects);
    const view_rect& r = rects[view];
    // Sorts the two box corners, so dragging in any direction works, and clips them to the view.
    // In a view starting at x = 50, a drag from 120 to 40 covers 50 to 120.
    const float bx0 = std::max(std::min(x1, x2), r.x), bx1 = std::min(std::max(x1, x2), r.x + r.w);
    const float by0 = std::max(std::min(y1, y2), r.y), by1 = std::min(std::max(y1, y2), r.y + r.h);
    // A box wholly outside the view ends here, with the selection unchanged and no callback.
    // Written as a negation, the test also rejects coordinates that are not numbers.
    if (!(bx0 <= bx1 && by0 <= by1)) return;
    project_vertices(view, r, projected_);
    const renderer::mesh& m = *shown_mesh;
    const std::size_t nv = m.vertices.size();
    auto inside = [&](float px, float py) { return px >= bx0 && px <= bx1 && py >= by0 && py <= by1; };
    // Prepared once per box so that the visibility tests below need not go through all triangles
    // for each candidate. Objects are not tested for visibility, and scope 1 accepts hidden
    // elements, so neither needs it.
    if (selection_scope != 1 && element_mode != element_kind::object && element_mode != element_kind::none)
        build_visibility_grid({bx0, by0, bx1 - bx0, by1 - by0});

    std::vector<selection_entry> candidates;
    switch (element_mode) {
        case element_kind::object:
            // One projected vertex inside the box is enough, and the break keeps the object from
            // being added once per vertex.
            for (std::size_t i = 0; i < nv; ++i)
                if (inside(projected_[i].x, projected_[i].y)) {
                    candidates.push_back({element_kind::object, 0, 0});
                    break;
                }
            break;
        case element_kind::vertex:
            for (std::size_t i = 0; i < nv; ++i) {
                const projected_vertex& p = projected_[i];
                // Only the representative of a group of split copies is accepted, which gives one
                // entry per welded vertex.
                if (!inside(p.x, p.y) || canonical_vertex(i) != i || !is_screen_point_visible(p.x, p.y, p.depth)) continue;
                candidates.push_back({element_kind::vertex, id_at(vertex_ids, i), i});
            }
            break;
        case element_kind::corner:
            for (std::size_t t = 0; t < m.triangles.size(); ++t)
                for (int k = 0; k < 3; ++k) {
                    const std::uint32_t v = m.triangles[t].indices[k];
                    if (v >= nv) continue;
                    const projected_vertex& p = projected_[v];
                    if (!inside(p.x, p.y) || !is_screen_point_visible(p.x, p.y, p.depth)) continue;
                    candidates.push_back({element_kind::corner, id_at(corner_ids, t * 3 + k), t * 3 + k});
                }
            break;
        case element_kind::edge: {
            const auto& edges = cache_.unique_edges(m);
            for (std::size_t e = 0; e < edges.size(); ++e) {
                const std::uint32_t a = edges[e][0], b = edges[e][1];
                if (a >= nv || b >= nv) continue;
                float ax = projected_[a].x, ay = projected_[a].y, qx = projected_[b].x, qy = projected_[b].y;
                // An edge counts if any part of it crosses the box. The clip works on copies, and
                // visibility is judged at the midpoint of the full edge.
                if (!clip_segment_to_rect(ax, ay, qx, qy, bx0, by0, bx1, by1)) continue;
                const float mx = (projected_[a].x + projected_[b].x) * 0.5f, my = (projected_[a].y + projected_[b].y) * 0.5f;
                if (!is_screen_point_visible(mx, my, (projected_[a].depth + projected_[b].depth) * 0.5f)) continue;
                candidates.push_back({element_kind::edge, id_at(edge_ids, e), e});
            }
            break;
        }
        case element_kind::face:
            for (std::size_t t = 0; t < m.triangles.size(); ++t) {
                const auto& idx = m.triangles[t].indices;
                if (idx[0] >= nv || idx[1] >= nv || idx[2] >= nv) continue;
                const projected_vertex &a = projected_[idx[0]], &b = projected_[idx[1]], &c = projected_[idx[2]];
                // A face is taken by its centre, not by overlap: corners at x = 0, 30 and 60 need
                // x = 30 inside the box. The same centre is used for the depth test.
                const float cx = (a.x + b.x + c.x) / 3.0f, cy = (a.y + b.y + c.y) / 3.0f;
                if (!inside(cx, cy) || !is_screen_point_visible(cx, cy, (a.depth + b.depth + c.depth) / 3.0f)) continue;
                candidates.push_back({element_kind::face, id_at(face_ids, t), t});
            }
            break;
        case element_kind::none:
            break;
    }
    // Must be cleared before the next projection, or later visibility tests would read depths from
    // this view and box.
    visibility_ready_ = false;
    // Called even with no candidates, so the operation decides what an empty box does to the
    // selection. The callback below then runs whether or not anything changed.
    apply_selection(op, element_mode, candidates);
    picked_face = -1;
    if (on_selection_changed) {
        const auto cb = on_selection_changed;
        cb();
    }
}

// Gives an empty list when there is no mesh or no CSG data to compare with.
std::vector<mesh_preview::csg_match> mesh_preview::match_csg_debug_triangles(int triangle) const {
    if (!shown_mesh || !csg_debug) return {};
    return match_csg_debug(*shown_mesh, *csg_debug, triangle);
}

std::string mesh_preview::csg_pick_report(int triangle) const {
    return build_csg_pick_report(shown_mesh, csg_debug, triangle);
}

}  // namespace velmar::gamedev::engine::gui
