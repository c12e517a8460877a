/*
 * Applies a list of edit actions to a mesh and its topology in place, and reports whether anything
 * changed, which targets were not found and why an action was skipped. The entry point refreshes
 * the ids, wraps mesh, topology, result and id source in one context, and hands each enabled
 * action to its handler. Later actions therefore resolve their targets against what earlier ones
 * left behind. Normals, ids and validation are dealt with once, after the last action.
 */
#include "engine/meshes/mesh_edit.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/meshes/bevel.h"
#include "engine/meshes/component_ids.h"
#include "engine/meshes/edit_context.h"
#include "engine/meshes/element_actions.h"
#include "engine/meshes/face_subdivision.h"
#include "engine/meshes/mesh_edit_limits.h"
#include "engine/meshes/topology_cleanup.h"
#include "engine/project/parameter.h"

namespace velmar::gamedev::engine::assets {

bool edit_context::fits(const std::string& action, std::size_t added_vertices, std::size_t added_faces) {
    const std::size_t vertices = mesh.vertices.size(), faces = mesh.triangles.size();
    // The additions are checked on their own first, so that a huge count cannot wrap round in the
    // sums and appear to fit.
    if (added_vertices <= k_max_edit_vertices && added_faces <= k_max_edit_faces &&
        edit_fits(vertices + added_vertices, faces + added_faces)) {
        return true;
    }
    result.diagnostics.push_back(fmt::format(
        "Mesh Edit skipped {}: the mesh would pass {} faces or {} vertices.", action, k_max_edit_faces,
        k_max_edit_vertices));
    return false;
}

namespace {

id_list every_face(const renderer::mesh& mesh) {
    id_list all(mesh.triangles.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    return all;
}

// The faces of "edit_subdivide" and of a face-wise "edit_smooth".
id_list chosen_faces(edit_context& ctx, const std::string& component, const id_list& targets, id_list& unresolved) {
    // For a whole object the target list is ignored, so nothing can be unresolved.
    if (component == "object") return every_face(ctx.mesh);
    return resolve_face_targets(ctx.topology, targets, unresolved);
}

// Subdivides, or reports the action skipped; true when it ran.
bool subdivide(edit_context& ctx, const std::string& action, const id_list& faces, vertex_index_set& touched) {
    if (subdivide_faces_within_limits(ctx.mesh, ctx.topology, faces, ctx.ids, touched)) return true;
    // Called only for its message: one vertex more than the limit is sure to fail, which adds the
    // diagnostic. The result is not needed.
    ctx.fits(action, k_max_edit_vertices + 1, 0);
    return false;
}

void run_subdivide(edit_context& ctx, const std::string& component, const id_list& targets, id_list& unresolved) {
    const id_list faces = chosen_faces(ctx, component, targets, unresolved);
    // One unknown target cancels the whole action, so a selection is never subdivided in part.
    if (!unresolved.empty() || faces.empty()) return;
    vertex_index_set touched;
    if (subdivide(ctx, "edit_subdivide", faces, touched)) ctx.result.changed = true;
}

void run_smooth(edit_context& ctx, const mesh_recipe_operator& action, const std::string& component,
                const id_list& targets, id_list& unresolved) {
    vertex_index_set chosen;
    if (component == "face" || component == "object") {
        const id_list faces = chosen_faces(ctx, component, targets, unresolved);
        if (!unresolved.empty() || faces.empty()) return;
        // Subdividing fills chosen with the corners of the faces, their copies and the new
        // midpoints, giving the rounding below more vertices to move. Other components move
        // existing vertices only.
        if (!subdivide(ctx, "edit_smooth", faces, chosen)) return;
        // Set here because the faces have already been split, even if no vertex moves afterwards.
        ctx.result.changed = true;
    } else {
        for (std::uint64_t v : resolve_vertex_targets(ctx.mesh, ctx.topology, component, targets, unresolved)) {
            chosen.insert(v);
        }
    }
    if (!unresolved.empty() || chosen.empty()) return;
    const float strength = parameter_float(action.params, "strength", 0.5f);
    // Strength serves as the fallback for depth: strength 0.8 alone gives 0.8, strength 0.8 with
    // depth 0.2 gives 0.2, and neither gives 0.5.
    const float depth = parameter_float(action.params, "depth", strength);
    if (spherize_vertices(ctx.mesh, chosen, depth)) ctx.result.changed = true;
}

const char* opening_message(const std::string& type) {
    if (type == "edit_smooth") return "Smoothing selected geometry";
    if (type == "edit_bevel") return "Beveling selected geometry";
    return "Applying mesh edit";
}

}  // namespace

mesh_edit_result apply_mesh_edit(renderer::mesh& mesh, editable_mesh_topology& topology,
                                 const mesh_recipe_operator& op, operator_progress progress) {
    mesh_edit_result result;
    // A disabled operator or one of another type returns an empty result before the mesh or
    // topology is touched.
    if (!op.enabled || op.type != "mesh_edit") return result;
    refresh_topology_ids(mesh, topology);

    // One source serves all the actions, so ids handed out by one are not handed out again by the
    // next.
    component_id_source ids(topology);
    edit_context ctx{mesh, topology, result, ids};
    const std::size_t count = std::max<std::size_t>(op.operand_operators.size(), 1);
    for (std::size_t l = 0; l < op.operand_operators.size(); ++l) {
        const mesh_recipe_operator& action = op.operand_operators[l];
        const std::string& type = action.type;
        // With four actions, the second opens at 0.25 and finishes at 0.5. A disabled action
        // reports its opening but no finish.
        if (progress) progress(static_cast<float>(l) / static_cast<float>(count), opening_message(type));
        if (!action.enabled) continue;

        const id_list targets = parse_sorted_id_list(parameter_string(action.params, "target_ids", ""));
        const std::string component = parameter_string(action.params, "component", "vertex");
        id_list unresolved;
        // The split and weld handlers can clear this to hold back the finishing report. A type
        // matched by no branch changes nothing but still reports its finish.
        bool finish = true;
        if (type == "edit_translate" || type == "edit_rotate" || type == "edit_scale") {
            run_move_action(ctx, action, targets, component, unresolved);
        } else if (type == "edit_subdivide") {
            run_subdivide(ctx, component, targets, unresolved);
        } else if (type == "edit_smooth") {
            run_smooth(ctx, action, component, targets, unresolved);
        } else if (type == "edit_bevel") {
            if (component == "object") {
                run_object_bevel(ctx, bevel_width(action));
            } else {
                run_edge_chamfer(ctx, targets, bevel_width(action), unresolved);
            }
        } else if (type == "edit_delete") {
            run_delete_action(ctx, targets, unresolved);
        } else if (type == "edit_flip") {
            run_flip_action(ctx, targets, unresolved);
        } else if (type == "edit_duplicate" || type == "edit_detach") {
            run_copy_action(ctx, type, targets, unresolved);
        } else if (type == "edit_create_face") {
            run_create_face_action(ctx, action, targets, unresolved);
        } else if (type == "edit_split_vertex") {
            finish = run_split_vertex_action(ctx, targets, unresolved);
        } else if (type == "edit_weld") {
            finish = run_weld_action(ctx, action, targets, unresolved);
        } else if (type == "edit_remove_degenerate") {
            if (remove_degenerate_faces(mesh, topology) != 0) result.changed = true;
        } else if (type == "edit_remove_orphans") {
            // The drop in vertex count is what shows that something was removed.
            const std::size_t before = mesh.vertices.size();
            remove_unused_vertices(mesh, topology);
            if (mesh.vertices.size() < before) result.changed = true;
        } else if (type == "edit_recalculate_normals") {
            const id_list faces = resolve_face_targets(topology, targets, unresolved);
            // Only marks the mesh as changed. The normals are recalculated after the loop, for the
            // whole mesh rather than just these faces.
            if (unresolved.empty() && !faces.empty()) result.changed = true;
        }
        result.unresolved_ids.insert(result.unresolved_ids.end(), unresolved.begin(), unresolved.end());
        if (finish && progress) {
            progress(static_cast<float>(l + 1) / static_cast<float>(count), "Finishing mesh edit");
        }
    }

    std::vector<std::uint64_t>& missing = result.unresolved_ids;
    // Sorted first because unique() drops only neighbouring repeats: 7, 3, 7 becomes 3, 7.
    std::sort(missing.begin(), missing.end());
    missing.erase(std::unique(missing.begin(), missing.end()), missing.end());
    if (!missing.empty()) result.diagnostics.push_back("Mesh Edit contains unresolved targets; bake or repair the action.");
    if (result.changed) mesh.recalculate_normals();
    // Follows the last change to the mesh, so that validation checks the ids the caller will
    // receive.
    refresh_topology_ids(mesh, topology);
    validate_editable_topology(mesh, topology, result.diagnostics);
    return result;
}

}  // namespace velmar::gamedev::engine::assets
