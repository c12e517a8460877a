/*
 * Keeps the preview's own copy of the mesh, the stable ids of its elements, the selection and the
 * highlight in agreement. New geometry and new ids enter through set_mesh and set_element_ids,
 * which drop cached geometry, prune the selection, rebuild the highlight and then notify the
 * owner. The id lists are parallel to the mesh by position, so an owner replacing both hands over
 * the ids first and the mesh second. The selection and tool methods change the shared public state
 * directly, and callbacks run once the state they report is in place.
 */
#include "engine/gui/mesh_editor/mesh_preview.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "gui/gui_panel.h"

namespace velmar::gamedev::engine::gui {

namespace {

constexpr std::uint64_t no_index = ~std::uint64_t{0};

// The same element: equal kinds and, when the candidate has an id, equal ids, else equal indices.
bool same_element(const mesh_preview::selection_entry& entry, const mesh_preview::selection_entry& candidate) {
    if (entry.kind != candidate.kind) return false;
    return candidate.element_id != 0 ? entry.element_id == candidate.element_id : entry.index == candidate.index;
}

template <typename F>
void call_if_set(const F& callback) {
    if (callback) {
        const F copy = callback;  // a callback may replace itself
        copy();
    }
}

}  // namespace

mesh_preview::mesh_preview() = default;
mesh_preview::~mesh_preview() = default;

// A hidden control takes no input either. An unseen pass still handles its input, so the state
// keeps up with keys whose frame is not drawn.
void mesh_preview::update_and_draw(const toolkit::frame_context& ctx) {
    if (!visible) return;
    handle_input(ctx);
    // A pass nobody sees (a key of a burst before the frame's last) draws no views: a large mesh takes seconds.
    if (!ctx.unseen) draw(ctx.surface);
}

// A flat mesh passes, since equal bounds count as valid; an inverted box or one with a NaN bound
// fails.
bool mesh_preview::has_valid_bounds() const {
    if (!shown_mesh) return false;
    const renderer::aabb& b = shown_mesh->bounds;
    return b.max.x >= b.min.x && b.max.y >= b.min.y && b.max.z >= b.min.z;
}

// Needed after a change of ids as well as of geometry, because the cache also holds the groups of
// vertices by id.
void mesh_preview::mesh_geometry_changed() {
    cache_.invalidate_all();
    visibility_ready_ = false;
}

// Entries with an id follow their element to its new position: id 7 at index 4 moves to index 1
// when ids is {3, 7}, and is dropped when 7 is gone. Entries without an id keep their index as
// long as it is below count.
void mesh_preview::prune_kind(element_kind kind, const std::vector<std::uint64_t>& ids, std::size_t count) {
    for (std::size_t i = 0; i < selection.size();) {
        selection_entry& e = selection[i];
        if (e.kind != kind) {
            ++i;
            continue;
        }
        bool keep;
        if (e.element_id != 0) {
            const auto it = std::find(ids.begin(), ids.end(), e.element_id);
            keep = it != ids.end();
            if (keep) e.index = static_cast<std::uint64_t>(it - ids.begin());
        } else {
            keep = e.index < count;
        }
        // After an erase, i stays put because the next entry has moved into its place.
        if (keep)
            ++i;
        else
            selection.erase(selection.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// The mesh is copied, so the caller's may change or go away afterwards. Null empties the copy, but
// selected entries with ids survive that unless their id lists were emptied too.
void mesh_preview::set_mesh(const renderer::mesh* mesh) {
    cancel_transform_preview();
    if (mesh) {
        // Passing the control's own copy back is allowed: the assignment is skipped and everything
        // derived from it is refreshed.
        if (mesh != &display_mesh) display_mesh = *mesh;
        shown_mesh = &display_mesh;
    } else {
        display_mesh = renderer::mesh{};
        shown_mesh = nullptr;
    }
    // Must precede unique_edges below, which could otherwise answer from the edges of the previous
    // mesh.
    mesh_geometry_changed();
    const std::size_t vertices = shown_mesh ? display_mesh.vertices.size() : 0;
    const std::size_t triangles = shown_mesh ? display_mesh.triangles.size() : 0;
    const std::size_t edges = shown_mesh ? cache_.unique_edges(display_mesh).size() : 0;
    prune_kind(element_kind::face, face_ids, triangles);
    prune_kind(element_kind::corner, corner_ids, triangles * 3);
    prune_kind(element_kind::vertex, vertex_ids, vertices);
    prune_kind(element_kind::edge, edge_ids, edges);
    // The object has no id list, so its entry stays only with id 0 and index 0, and only while a
    // mesh is shown.
    prune_kind(element_kind::object, {}, shown_mesh ? 1 : 0);
    rebuild_highlight();
    // The picked face has no id to follow, so it is kept by range alone.
    if (picked_face < 0 || static_cast<std::size_t>(picked_face) >= triangles) picked_face = -1;
    call_if_set(on_selection_changed);
}

// The counts come from the mesh shown at this moment, which may still be the previous one; they
// decide only about entries without an id.
void mesh_preview::set_element_ids(std::vector<std::uint64_t> vertex, std::vector<std::uint64_t> corner,
                                   std::vector<std::uint64_t> face, std::vector<std::uint64_t> edge) {
    vertex_ids = std::move(vertex);
    corner_ids = std::move(corner);
    face_ids = std::move(face);
    edge_ids = std::move(edge);
    mesh_geometry_changed();
    const std::size_t vertices = shown_mesh ? shown_mesh->vertices.size() : 0;
    const std::size_t triangles = shown_mesh ? shown_mesh->triangles.size() : 0;
    const std::size_t edges = shown_mesh ? cache_.unique_edges(*shown_mesh).size() : 0;
    prune_kind(element_kind::vertex, vertex_ids, vertices);
    prune_kind(element_kind::corner, corner_ids, triangles * 3);
    prune_kind(element_kind::face, face_ids, triangles);
    prune_kind(element_kind::edge, edge_ids, edges);
    rebuild_highlight();
    call_if_set(on_selection_changed);
}

void mesh_preview::set_texture_resolver(texture_resolver_fn resolver) { texture_resolver = std::move(resolver); }

// Choosing the tool already in use does nothing and calls nobody. Any tool but select switches the
// view tool off. The new tool is stored before either callback, so a listener to the view tool
// change already sees it.
void mesh_preview::set_transform_tool(transform_tool tool) {
    if (tool == active_transform_tool) return;
    cancel_transform_preview();
    pending_click = false;
    active_transform_tool = tool;
    if (tool != transform_tool::select && active_view_tool != view_tool::none) {
        active_view_tool = view_tool::none;
        if (on_view_tool_changed) {
            const auto cb = on_view_tool_changed;
            cb(view_tool::none);
        }
    }
    if (on_transform_tool_changed) {
        const auto cb = on_transform_tool_changed;
        cb(tool);
    }
}

// Sets the fields without calling any callback, so a listener that mirrors them has to read them
// afterwards. View 3 is the perspective view.
void mesh_preview::configure_as_viewer() {
    maximized_view = 3;
    view_locked = true;
    navigation_only = true;
    if (element_mode != element_kind::none) {
        element_mode = element_kind::none;
        selection.clear();
    }
    active_view_tool = view_tool::orbit;
    active_transform_tool = transform_tool::select;
    grid = false;
    yaw = pitch = 0.0f;
    zoom = 1.0f;
    ortho_pan = perspective_pan = {0.0f, 0.0f, 0.0f};
}

void mesh_preview::clear_selection() {
    selection.clear();
    picked_face = -1;
    pending_click = false;
    call_if_set(on_selection_changed);
}

// Does not call on_selection_changed; select_element adds that. Candidates of another kind are
// skipped, while selected entries of other kinds stay unless op is replace.
void mesh_preview::apply_selection(selection_op op, element_kind kind, const std::vector<selection_entry>& candidates) {
    if (op == selection_op::replace) selection.clear();
    if (op == selection_op::replace || op == selection_op::add) {
        // Appending only: the ids and indices already present, in hash sets, answer "same element" for
        // every candidate without a walk over the selection (a box may bring tens of thousands).
        std::unordered_set<std::uint64_t> ids, indices;
        // Id 0 may land in ids too, which does no harm because that set is asked only about
        // nonzero ids.
        for (const selection_entry& e : selection)
            if (e.kind == kind) {
                ids.insert(e.element_id);
                indices.insert(e.index);
            }
        for (const selection_entry& c : candidates) {
            if (c.kind != kind) continue;
            if (c.element_id != 0 ? ids.count(c.element_id) != 0 : indices.count(c.index) != 0) continue;
            selection.push_back(c);
            // Recording the new entry also catches repeats within candidates: two of them with id
            // 9 add one entry.
            ids.insert(c.element_id);
            indices.insert(c.index);
        }
        return;
    }
    auto find = [&](const selection_entry& c) {
        return std::find_if(selection.begin(), selection.end(), [&](const selection_entry& e) { return same_element(e, c); });
    };
    for (const selection_entry& c : candidates) {
        if (c.kind != kind) continue;
        switch (op) {
            case selection_op::replace:
            case selection_op::add:
                break;  // handled above
            case selection_op::remove: {
                const auto it = find(c);
                if (it != selection.end()) selection.erase(it);
                break;
            }
            // Candidates are taken in order, so an element listed twice is toggled twice and ends
            // as it began.
            case selection_op::toggle: {
                if (selection.empty()) {
                    selection.push_back(c);
                    break;
                }
                const auto it = find(c);
                if (it != selection.end())
                    selection.erase(it);
                else
                    selection.push_back(c);
                break;
            }
        }
    }
}

void mesh_preview::select_element(selection_op op, const selection_entry& entry) {
    apply_selection(op, entry.kind, {entry});
    call_if_set(on_selection_changed);
}

// Sorted, so the result does not depend on the order of selecting. Entries without an id are left
// out, so it can be empty while something is selected.
std::vector<std::uint64_t> mesh_preview::selected_ids(element_kind kind) const {
    std::vector<std::uint64_t> out;
    for (const selection_entry& e : selection)
        if (e.kind == kind && e.element_id != 0) out.push_back(e.element_id);
    std::sort(out.begin(), out.end());
    return out;
}

// Each axis may differ by 1e-5 from no change. (1, 1, 1) is the identity for scale but a real
// offset for move.
bool mesh_preview::is_identity_transform(transform_tool tool, const core::vec3& value) {
    const float target = tool == transform_tool::scale ? 1.0f : 0.0f;
    return std::fabs(value.x - target) <= 1e-5f && std::fabs(value.y - target) <= 1e-5f &&
           std::fabs(value.z - target) <= 1e-5f;
}

// Works in three steps: the wanted ids give seed vertices, the seeds spread to vertices with the
// same id, and triangles touching a marked vertex are listed. A highlighted face therefore brings
// its neighbours along.
void mesh_preview::rebuild_highlight() {
    highlight_triangles.clear();
    if (!shown_mesh || highlight_mode == element_kind::none) return;
    const renderer::mesh& m = *shown_mesh;
    const std::size_t nv = m.vertices.size();
    const std::unordered_set<std::uint64_t> wanted(highlight_ids.begin(), highlight_ids.end());
    // The id list may be shorter than the mesh's element list; positions past its end count as not
    // listed.
    auto listed = [&](const std::vector<std::uint64_t>& ids, std::size_t i) {
        return i < ids.size() && wanted.count(ids[i]) != 0;
    };
    std::vector<std::uint32_t> seeds;
    switch (highlight_mode) {
        // The whole mesh is meant, so highlight_ids is not consulted.
        case element_kind::object:
            for (std::size_t v = 0; v < nv; ++v) seeds.push_back(static_cast<std::uint32_t>(v));
            break;
        case element_kind::vertex:
            for (std::size_t v = 0; v < nv; ++v)
                if (listed(vertex_ids, v)) seeds.push_back(static_cast<std::uint32_t>(v));
            break;
        case element_kind::corner:
            for (std::size_t c = 0; c < corner_ids.size(); ++c) {
                if (!listed(corner_ids, c) || c / 3 >= m.triangles.size()) continue;
                // Corner 7, for example, is corner 1 of triangle 2.
                const std::uint32_t v = m.triangles[c / 3].indices[c % 3];
                if (v < nv) seeds.push_back(v);
            }
            break;
        case element_kind::edge: {
            const auto& edges = cache_.unique_edges(m);
            for (std::size_t e = 0; e < edges.size() && e < edge_ids.size(); ++e) {
                if (!listed(edge_ids, e)) continue;
                for (std::uint32_t v : edges[e])
                    if (v < nv) seeds.push_back(v);
            }
            break;
        }
        case element_kind::face:
            for (std::size_t t = 0; t < m.triangles.size(); ++t)
                if (listed(face_ids, t))
                    for (std::uint32_t v : m.triangles[t].indices)
                        if (v < nv) seeds.push_back(v);
            break;
        case element_kind::none:
            break;
    }
    // Weld expansion: every vertex sharing a stable id with a seed.
    std::vector<char> marked(nv, 0);
    // Called for its effect: it readies the groups that append_vertices_with_id reads in the loop
    // below.
    cache_.id_groups(m, vertex_ids);
    std::vector<std::uint32_t> twins;
    for (std::uint32_t v : seeds) {
        marked[v] = 1;
        // Id 0 means no id, so vertices carrying it must not be taken for twins of one another.
        if (v < vertex_ids.size() && vertex_ids[v] != 0) cache_.append_vertices_with_id(vertex_ids[v], twins);
    }
    for (std::uint32_t v : twins) marked[v] = 1;
    for (std::size_t t = 0; t < m.triangles.size(); ++t) {
        const auto& idx = m.triangles[t].indices;
        bool hit = false;
        for (std::uint32_t v : idx) hit = hit || (v < nv && marked[v]);
        if (hit) highlight_triangles.push_back(static_cast<std::uint32_t>(t));
    }
}

mesh_preview* add_mesh_preview(toolkit::gui_panel& panel, float x, float y) { return panel.add<mesh_preview>(x, y); }

}  // namespace velmar::gamedev::engine::gui
