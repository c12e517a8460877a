/*
 * Carries out the element edits on a mesh and keeps the topology's id lists in step with it. The
 * run functions turn target ids into indices, leave the mesh alone when any id is unresolved, and
 * set result.changed once they have edited. Actions that add vertices or faces ask ctx.fits before
 * the first change, so a refusal leaves nothing half done. New ids come from ctx.ids, and the
 * order of those calls decides which component gets which id.
 */
#include "engine/meshes/element_actions.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "engine/meshes/topology_cleanup.h"
#include "engine/project/parameter.h"

namespace velmar::gamedev::engine::assets {

namespace {

constexpr float k_degrees_to_radians = 0.017453292f;

// Left unnormalised, so its length is twice the face's area and larger faces weigh more when
// normals are summed. The indices are not checked here.
core::vec3 face_cross(const renderer::mesh& mesh, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const core::vec3& pa = mesh.vertices[a].position;
    return core::cross(mesh.vertices[b].position - pa, mesh.vertices[c].position - pa);
}

float vector_length(const core::vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Appends a copy of vertex v as a logical vertex of its own: vertex id, then logical id.
std::uint32_t append_copy(edit_context& ctx, std::uint32_t v) {
    const renderer::vertex_pcu copy = ctx.mesh.vertices[v];
    // Growing the list may move it, so references into mesh.vertices do not survive a call to this
    // function.
    ctx.mesh.vertices.push_back(copy);
    ctx.topology.vertex_ids.push_back(ctx.ids.next());
    ctx.topology.logical_ids.push_back(ctx.ids.next());
    return static_cast<std::uint32_t>(ctx.mesh.vertices.size() - 1);
}

std::array<std::uint64_t, 3> new_corner_ids(edit_context& ctx) {
    std::array<std::uint64_t, 3> corners{};
    for (std::uint64_t& c : corners) c = ctx.ids.next();
    return corners;
}

bool inside(const renderer::triangle& t, std::size_t count) {
    return t.indices[0] < count && t.indices[1] < count && t.indices[2] < count;
}

}  // namespace

std::array<float, 3> vertex_centroid(const renderer::mesh& mesh, const std::vector<std::uint64_t>& indices) {
    if (indices.empty()) return {0, 0, 0};
    core::vec3 sum{0, 0, 0};
    // Each listed vertex counts, split copies included: a point at x = 0 with three copies and a
    // single one at x = 4 average to x = 1, not 2.
    for (std::uint64_t i : indices) {
        if (i < mesh.vertices.size()) sum += mesh.vertices[i].position;
    }
    const float inverse = 1.0f / static_cast<float>(indices.size());
    return {sum.x * inverse, sum.y * inverse, sum.z * inverse};
}

void apply_transform_action(renderer::mesh& mesh, const std::vector<std::uint64_t>& selected,
                            const mesh_recipe_operator& action) {
    const parameter_list& p = action.params;
    const bool scale = action.type == "edit_scale";
    const bool rotate = action.type == "edit_rotate";
    if (!scale && !rotate && action.type != "edit_translate") return;
    // A missing parameter leaves its axis unchanged: factor 1 for scaling, 0 for an angle or
    // offset.
    const float fallback = scale ? 1.0f : 0.0f;
    const float x = parameter_float(p, "x", fallback), y = parameter_float(p, "y", fallback),
                z = parameter_float(p, "z", fallback);
    core::vec3 pivot{0, 0, 0};
    if (parameter_string(p, "pivot", "median") == "custom") {
        pivot = {parameter_float(p, "pivot_x", 0.0f), parameter_float(p, "pivot_y", 0.0f),
                 parameter_float(p, "pivot_z", 0.0f)};
    } else {
        // Any pivot other than "custom" uses the mean position, "median" included. It is taken
        // before the loop because the loop moves the very vertices it is computed from.
        const std::array<float, 3> c = vertex_centroid(mesh, selected);
        pivot = {c[0], c[1], c[2]};
    }
    const float a = x * k_degrees_to_radians, b = y * k_degrees_to_radians, c = z * k_degrees_to_radians;
    const float ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b), cc = std::cos(c),
                sc = std::sin(c);
    for (std::uint64_t i : selected) {
        if (i >= mesh.vertices.size()) continue;
        renderer::vertex_pcu& v = mesh.vertices[i];
        core::vec3 q;
        if (rotate) {
            const core::vec3 d = v.position - pivot;
            // Turns about x, then y, then z, and the order matters: with x = 90 and z = 90 an
            // offset of (0, 1, 0) goes to (0, 0, 1), where z first would give (-1, 0, 0). Positive
            // angles turn y towards z, x towards z and x towards y.
            const float y1 = d.y * ca - d.z * sa;
            const float z1 = d.z * ca + d.y * sa;
            const float x2 = d.x * cb - z1 * sb;
            const float z2 = z1 * cb + d.x * sb;
            const float x3 = x2 * cc - y1 * sc;
            const float y3 = y1 * cc + x2 * sc;
            q = core::vec3{x3, y3, z2} + pivot;
        } else if (scale) {
            q = {(v.position.x - pivot.x) * x + pivot.x, (v.position.y - pivot.y) * y + pivot.y,
                 (v.position.z - pivot.z) * z + pivot.z};
        } else {
            q = v.position + core::vec3{x, y, z};
        }
        v.position = v.base_position = q;
    }
}

void run_move_action(edit_context& ctx, const mesh_recipe_operator& action, const id_list& targets,
                     const std::string& component, id_list& unresolved) {
    const id_list selected = resolve_vertex_targets(ctx.mesh, ctx.topology, component, targets, unresolved);
    // The whole list is tested, so ids the caller left in unresolved also stop the action. The
    // other actions that test it this way behave alike.
    if (!unresolved.empty() || selected.empty()) return;
    apply_transform_action(ctx.mesh, selected, action);
    ctx.result.changed = true;
}

void run_flip_action(edit_context& ctx, const id_list& targets, id_list& unresolved) {
    const id_list faces = resolve_face_targets(ctx.topology, targets, unresolved);
    if (!unresolved.empty() || faces.empty()) return;
    for (std::uint64_t f : faces) {
        // Swapping two corners reverses the winding: (4, 7, 9) becomes (4, 9, 7). The corner ids
        // are swapped too, so each stays with its vertex.
        std::swap(ctx.mesh.triangles[f].indices[1], ctx.mesh.triangles[f].indices[2]);
        std::swap(ctx.topology.face_corner_ids[f][1], ctx.topology.face_corner_ids[f][2]);
    }
    ctx.result.changed = true;
}

void run_delete_action(edit_context& ctx, const id_list& targets, id_list& unresolved) {
    const id_list faces = resolve_face_targets(ctx.topology, targets, unresolved);
    if (!unresolved.empty() || faces.empty()) return;
    // One compaction pass: the same lists as erasing from the back one by one.
    std::vector<char> doomed(ctx.mesh.triangles.size(), 0);
    for (std::uint64_t f : faces) doomed[f] = 1;
    std::size_t kept = 0;
    for (std::size_t f = 0; f < doomed.size(); ++f) {
        if (doomed[f]) continue;
        // kept never exceeds f, so a write lands on a slot already read. With face 1 of four
        // doomed, face 2 moves to slot 1, face 3 to slot 2, and kept ends at 3.
        ctx.mesh.triangles[kept] = ctx.mesh.triangles[f];
        ctx.topology.face_ids[kept] = ctx.topology.face_ids[f];
        ctx.topology.face_corner_ids[kept] = ctx.topology.face_corner_ids[f];
        ++kept;
    }
    // Slots past kept still hold old faces, so the three lists are cut before
    // remove_unused_vertices gets the mesh.
    ctx.mesh.triangles.resize(kept);
    ctx.topology.face_ids.resize(kept);
    ctx.topology.face_corner_ids.resize(kept);
    remove_unused_vertices(ctx.mesh, ctx.topology);
    ctx.result.changed = true;
}

void run_copy_action(edit_context& ctx, const std::string& type, const id_list& targets, id_list& unresolved) {
    const id_list faces = resolve_face_targets(ctx.topology, targets, unresolved);
    if (!unresolved.empty() || faces.empty()) return;
    const bool detach = type == "edit_detach";
    // Asks for the worst case, three new vertices per face. Detaching re-points the existing face,
    // so it adds no faces.
    if (!ctx.fits(type, 3 * faces.size(), detach ? 0 : faces.size())) return;
    const std::size_t count = ctx.mesh.vertices.size();
    bool any = false;
    for (std::uint64_t f : faces) {
        // A face on a missing vertex has nothing to copy.
        if (!inside(ctx.mesh.triangles[f], count)) continue;
        renderer::triangle copy = ctx.mesh.triangles[f];
        for (std::uint32_t& v : copy.indices) v = append_copy(ctx, v);
        any = true;
        // A detached face keeps its face id and takes 9 new ids: a vertex and a logical id for
        // each of three copies, then three corners. A duplicate takes 10, drawing its face id
        // before the corners.
        if (detach) {
            ctx.mesh.triangles[f] = copy;
            ctx.topology.face_corner_ids[f] = new_corner_ids(ctx);
        } else {
            ctx.mesh.triangles.push_back(copy);
            ctx.topology.face_ids.push_back(ctx.ids.next());
            ctx.topology.face_corner_ids.push_back(new_corner_ids(ctx));
        }
    }
    if (any) ctx.result.changed = true;
}

void run_create_face_action(edit_context& ctx, const mesh_recipe_operator& action, const id_list& targets,
                            id_list& unresolved) {
    if (targets.size() != 3) return;
    const renderer::mesh& mesh = ctx.mesh;
    const std::vector<std::uint64_t>& logical = ctx.topology.logical_ids;
    std::uint32_t v[3] = {0, 0, 0};
    bool missing = false;
    for (int k = 0; k < 3; ++k) {
        // Takes the first vertex with the logical id, whatever split copies follow. The loop goes
        // on after a miss so that all missing targets are reported together.
        const auto it = std::find(logical.begin(), logical.end(), targets[k]);
        if (it == logical.end()) {
            unresolved.push_back(targets[k]);
            missing = true;
        } else {
            v[k] = static_cast<std::uint32_t>(it - logical.begin());
        }
    }
    if (missing) return;
    std::uint32_t P = v[0], R = v[1], U = v[2];
    if (P == R || R == U || P == U) return;

    renderer::triangle t;
    t.alpha = 255;
    t.double_sided = 0;
    // Clamped before narrowing to 16 bits: 70000 becomes 65535 instead of wrapping to 4464.
    t.material_slot = static_cast<std::uint16_t>(std::clamp(parameter_int(action.params, "material_slot", 0), 0, 65535));

    // Turn the face the way its neighbours turn: faces sharing a side first, else any touching face.
    const std::unordered_set<std::uint64_t> chosen(targets.begin(), targets.end());
    core::vec3 any_touch{0, 0, 0}, sharing{0, 0, 0};
    for (const renderer::triangle& f : mesh.triangles) {
        if (is_degenerate_face(mesh, f)) continue;
        int in = 0;
        for (std::uint32_t c : f.indices) {
            // Compared by logical id, so a neighbour built on split copies of the chosen points
            // still counts.
            if (c < logical.size() && chosen.count(logical[c]) != 0) ++in;
        }
        if (in == 0) continue;
        const core::vec3 n = face_cross(mesh, f.indices[0], f.indices[1], f.indices[2]);
        any_touch += n;
        if (in >= 2) sharing += n;
    }
    // The sum over side-sharing faces is zero when there are none or when they cancel out;
    // any_touch, which includes them, then decides.
    const core::vec3 reference = vector_length(sharing) > 0.00000001f ? sharing : any_touch;
    // A reference of (0, 0, 2) against a new normal of (0, 0, -1) gives -2, so two corners are
    // swapped. Without neighbours the order of the targets stands.
    if (vector_length(reference) > 0.00000001f && core::dot(face_cross(mesh, P, R, U), reference) < 0.0f) {
        std::swap(R, U);
    }
    // Comes after the automatic turn, so it reverses whatever that chose.
    if (parameter_int(action.params, "flip_winding", 0) != 0) std::swap(R, U);
    t.indices[0] = P;
    t.indices[1] = R;
    t.indices[2] = U;
    if (is_degenerate_face(mesh, t)) {
        ctx.result.diagnostics.push_back("Create Face rejected a zero-area face.");
        return;
    }
    for (const renderer::triangle& f : mesh.triangles) {
        // Sorting both triples makes the comparison ignore winding, so a back-to-back face on the
        // same three vertices is rejected. Vertex indices are compared here, not logical ids.
        std::uint32_t a[3] = {f.indices[0], f.indices[1], f.indices[2]};
        std::uint32_t b[3] = {P, R, U};
        std::sort(a, a + 3);
        std::sort(b, b + 3);
        if (a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) {
            ctx.result.diagnostics.push_back("Create Face rejected a duplicate face.");
            return;
        }
    }
    if (!ctx.fits("edit_create_face", 0, 1)) return;
    ctx.mesh.triangles.push_back(t);
    ctx.topology.face_ids.push_back(ctx.ids.next());
    ctx.topology.face_corner_ids.push_back(new_corner_ids(ctx));
    ctx.result.changed = true;
}

bool run_split_vertex_action(edit_context& ctx, const id_list& targets, id_list& unresolved) {
    const id_list selected = resolve_vertex_targets(ctx.mesh, ctx.topology, "vertex", targets, unresolved);
    if (!unresolved.empty()) return false;
    std::vector<char> is_selected(ctx.mesh.vertices.size(), 0);
    for (std::uint64_t v : selected) is_selected[v] = 1;
    std::size_t corners = 0;
    for (const renderer::triangle& t : ctx.mesh.triangles) {
        // Counts one new vertex per corner, not per point: a point used by four faces needs four
        // copies.
        for (std::uint32_t v : t.indices) corners += v < is_selected.size() && is_selected[v] ? 1 : 0;
    }
    if (corners == 0) return true;
    // Still true when the limit refuses, since false is kept for unresolved targets.
    if (!ctx.fits("edit_split_vertex", corners, 0)) return true;
    for (std::size_t f = 0; f < ctx.mesh.triangles.size(); ++f) {
        for (int c = 0; c < 3; ++c) {
            const std::uint32_t v = ctx.mesh.triangles[f].indices[c];
            // The flags cover the vertices present at the start, so an index past them is left
            // alone.
            if (v >= is_selected.size() || !is_selected[v]) continue;
            const std::uint32_t copy = append_copy(ctx, v);
            ctx.mesh.triangles[f].indices[c] = copy;
            ctx.topology.face_corner_ids[f][c] = ctx.ids.next();
        }
    }
    // Each corner now has a copy of its own, which leaves the selected originals without faces.
    remove_unused_vertices(ctx.mesh, ctx.topology);
    ctx.result.changed = true;
    return true;
}

bool run_weld_action(edit_context& ctx, const mesh_recipe_operator& action, const id_list& targets,
                     id_list& unresolved) {
    const id_list selected = resolve_vertex_targets(ctx.mesh, ctx.topology, "vertex", targets, unresolved);
    if (!unresolved.empty()) return false;
    // Counts vertices, not targets, so a single point with split copies passes and has its copies
    // joined.
    if (selected.size() < 2) return true;
    const std::string mode = parameter_string(action.params, "target_mode", "average");
    // The selection is ascending, so first and last mean the lowest and highest vertex index, not
    // the order of the targets. Average and custom keep the lowest.
    const std::uint64_t kept = mode == "last" ? selected.back() : selected.front();
    core::vec3 target;
    if (mode == "first") {
        target = ctx.mesh.vertices[selected.front()].position;
    } else if (mode == "last") {
        target = ctx.mesh.vertices[selected.back()].position;
    } else if (mode == "custom") {
        target = {parameter_float(action.params, "x", 0.0f), parameter_float(action.params, "y", 0.0f),
                  parameter_float(action.params, "z", 0.0f)};
    } else {
        const std::array<float, 3> c = vertex_centroid(ctx.mesh, selected);
        target = {c[0], c[1], c[2]};
    }
    ctx.mesh.vertices[kept].position = ctx.mesh.vertices[kept].base_position = target;
    std::vector<char> merged(ctx.mesh.vertices.size(), 0);
    for (std::uint64_t v : selected) merged[v] = 1;
    for (renderer::triangle& t : ctx.mesh.triangles) {
        for (std::uint32_t& v : t.indices) {
            // With 3 kept and 8 merged into it, the face (3, 8, 5) becomes (3, 3, 5). Such
            // collapsed faces are why remove_degenerate_faces has to follow.
            if (v < merged.size() && merged[v]) v = static_cast<std::uint32_t>(kept);
        }
    }
    remove_degenerate_faces(ctx.mesh, ctx.topology);
    ctx.result.changed = true;
    return true;
}

}  // namespace velmar::gamedev::engine::assets
