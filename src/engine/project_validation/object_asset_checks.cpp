/*
 * Validates one object asset and appends what it finds to the issue list. The source kind decides
 * the path: recipes, snapshots and links have their source checked and then their operator tree
 * walked, while templates and the remaining kinds return before the walk. The walk visits
 * operators depth first, runs the checks for each type and then descends into the operands,
 * passing down whether the list is the root one, the parent's type and the depth. One set of seen
 * ids is shared by the whole tree. Findings do not stop the checks, so one operator can give
 * several issues.
 */
#include "engine/project_validation/object_asset_checks.h"

#include <cmath>
#include <cstdint>
#include <variant>

#include <fmt/format.h>

#include "engine/assets/mesh_registry.h"
#include "engine/project/link_cycle.h"
#include "engine/project/project.h"
#include "engine/project_validation/recipe_predicates.h"

namespace velmar::gamedev::engine::project_validation {

namespace {

bool finite(float value) { return std::isfinite(value); }

// Compares whole strings with case significant, so "Cube" does not match "cube".
bool is_one_of(std::string_view value, std::initializer_list<std::string_view> accepted) {
    for (std::string_view a : accepted) {
        if (value == a) return true;
    }
    return false;
}

// Appends "Object asset '{id}' {detail}".
struct asset_reporter {
    // Both members are references, so a reporter must not outlive the asset or the issue list it
    // was built from.
    const object_asset& asset;
    std::vector<issue>& issues;
    // Maps mesh ids to the text shown for them; null means that ids are quoted unchanged.
    const shown_mesh_ids* shown = nullptr;

    // A mesh id as the message quotes it.
    const std::string& mesh(const std::string& id) const {
        // Returns a reference, either into the map or to the argument itself, so the id passed in
        // has to outlive the use of the result. An id absent from the map is quoted as it is.
        if (shown == nullptr) return id;
        const auto it = shown->find(id);
        return it != shown->end() ? it->second : id;
    }

    // The format string is checked against the argument types at compile time, so a detail has to
    // be a literal whose placeholders fit its arguments.
    template <typename... Args>
    void operator()(fmt::format_string<Args...> detail, Args&&... args) const {
        // The location keeps its default value, so the asset is identified through the message
        // alone.
        issue found;
        found.message = fmt::format("Object asset '{}' ", mesh(asset.id));
        found.message += fmt::format(detail, std::forward<Args>(args)...);
        issues.push_back(std::move(found));
    }
};

// Segment counts above what the primitive's generator builds; `where` names the parameters' owner.
void check_segments(const asset_reporter& report, std::string_view primitive, const parameter_list& params,
                    std::string_view where) {
    for (std::string_view name : assets::primitive_segment_parameters(primitive)) {
        // The fallback for a count that is not set is 1. A count equal to the limit is accepted,
        // and low or negative counts are not reported here.
        const std::int32_t count = parameter_int(params, name, 1);
        if (count > assets::max_mesh_segments) {
            report("{} has {} '{}'; at most {} segments can be built", where, count, name, assets::max_mesh_segments);
        }
    }
}

// An empty id means that no texture was chosen, which is not a fault.
bool texture_missing(const project& document, const std::string& id) {
    return !id.empty() && document.resources.find_texture(id) == nullptr;
}

void check_lod(const asset_reporter& report, const mesh_recipe_operator& op) {
    const parameter_list& p = op.params;
    const std::int32_t level = parameter_int(p, "level", 1);
    // Both ends are valid, so 0 and 4 pass while -1 and 5 are reported.
    if (level < 0 || level > 4) report("LOD operator '{}' has level outside 0-4", op.id);
    const std::string scope = parameter_string(p, "scope", "whole");
    if (scope != "whole" && scope != "selection") report("LOD operator '{}' has invalid scope '{}'", op.id, scope);
    // Targets matter for the "selection" scope; a whole-mesh LOD may leave them out, and a
    // misspelt scope gives the scope issue alone.
    if (scope == "selection" && parameter_string(p, "target_ids", "").empty()) {
        report("selected-fragment LOD operator '{}' has no face targets", op.id);
    }
}

void check_edit_action(const asset_reporter& report, const mesh_recipe_operator& op, std::string_view parent_type) {
    const parameter_list& p = op.params;
    const std::string component = parameter_string(p, "component", "vertex");
    const std::string targets = parameter_string(p, "target_ids", "");
    // The parent is the operator whose operand list holds this action. At the top level the parent
    // type is empty, so an action placed there is reported too.
    if (parent_type != "mesh_edit") {
        report("mesh edit action '{}' must be contained by a mesh edit operator", op.id);
    }
    if (!is_one_of(component, {"object", "vertex", "corner", "edge", "face"})) {
        report("mesh edit action '{}' has invalid component kind '{}'", op.id, component);
    }
    // The two cleanup actions and any action on the whole object need no target list. For the
    // others, an empty list is a fault.
    if (op.type != "edit_remove_orphans" && op.type != "edit_remove_degenerate" && component != "object" &&
        targets.empty()) {
        report("mesh edit action '{}' has no stable component targets", op.id);
    }
    if (op.type == "edit_create_face" && count_list_items(targets) != 3) {
        report("create-face action '{}' requires exactly three vertex targets", op.id);
    }
    if (is_one_of(op.type, {"edit_translate", "edit_rotate", "edit_scale"})) {
        // The fallback is the value that changes nothing: a factor of 1 for scaling, an offset or
        // angle of 0 otherwise. Both are finite, so an axis that is not set gives no issue.
        const float fallback = op.type == "edit_scale" ? 1.0f : 0.0f;
        for (const char* axis : {"x", "y", "z"}) {
            if (!finite(parameter_float(p, axis, fallback))) {
                report("mesh edit action '{}' has non-finite parameter '{}'", op.id, axis);
            }
        }
    }
    // The component falls back to "vertex" above, so a subdivide action that names no component is
    // reported as well. The same holds for the bevel test below.
    if (op.type == "edit_subdivide" && component != "face") {
        report("subdivide action '{}' requires face targets", op.id);
    }
    if (op.type == "edit_bevel" && component != "edge" && component != "object") {
        report("bevel action '{}' requires edge or object targets", op.id);
    }
}

void check_color(const asset_reporter& report, const parameter_list& p, std::initializer_list<const char*> keys,
                 const char* what, const std::string& op_id) {
    for (const char* key : keys) {
        // The fallback of 255 lies inside the range, so a color component that is not set passes.
        // 0 and 255 are valid; 256 and -1 are reported.
        const std::int32_t value = parameter_int(p, key, 255);
        if (value < 0 || value > 255) report("{} '{}' has invalid color component '{}'", what, op_id, key);
    }
}

void check_material_selector(const asset_reporter& report, const project& document, const mesh_recipe_operator& op,
                             bool root) {
    const parameter_list& p = op.params;
    // A misplaced selector is reported and its parameters are still checked, so both kinds of
    // fault show in one run.
    if (!root) report("material selector '{}' is only valid on the root operator branch", op.id);
    const std::string texture = parameter_string(p, "texture", "");
    if (texture_missing(document, texture)) {
        report("material selector '{}' references missing texture '{}'", op.id, texture);
    }
    check_color(report, p, {"color_r", "color_g", "color_b"}, "material selector", op.id);
    const std::string mapping = parameter_string(p, "uv_mapping", "cubic");
    if (!is_one_of(mapping, {"cubic", "spherical", "planar", "cylindrical"})) {
        report("material selector '{}' has invalid UV mapping '{}'", op.id, mapping);
    }
    const std::string axis = parameter_string(p, "uv_axis", "y");
    if (!is_one_of(axis, {"x", "y", "z"})) report("material selector '{}' has invalid UV axis '{}'", op.id, axis);
    for (const char* key : {"texture_size_x", "texture_size_y", "texture_size_z"}) {
        const float size = parameter_float(p, key, 1.0f);
        // A size has to be above zero, and the finite test catches NaN, which the comparison would
        // let through. The shifts below may be zero or negative, so they are tested for finiteness
        // alone.
        if (!finite(size) || size <= 0.0f) report("material selector '{}' has invalid texture size '{}'", op.id, key);
    }
    for (const char* key : {"texture_shift_x", "texture_shift_y", "texture_shift_z"}) {
        if (!finite(parameter_float(p, key, 0.0f))) {
            report("material selector '{}' has non-finite texture shift '{}'", op.id, key);
        }
    }
}

void check_deformer(const asset_reporter& report, const mesh_recipe_operator& op) {
    const parameter_list& p = op.params;
    for (const char* key :
         {"center_x", "center_y", "center_z", "direction_x", "direction_y", "direction_z", "strength"}) {
        // The fallbacks give the direction (0, 1, 0), whose length is 1, so a deformer with no
        // direction set passes the length test below. The reads after this loop use the same
        // fallbacks and have to stay in step with it.
        const float fallback = std::string_view(key) == "direction_y" ? 1.0f : 0.0f;
        if (!finite(parameter_float(p, key, fallback))) {
            report("{} operator '{}' has non-finite parameter '{}'", op.type, op.id, key);
        }
    }
    const float x = parameter_float(p, "direction_x", 0.0f);
    const float y = parameter_float(p, "direction_y", 1.0f);
    const float z = parameter_float(p, "direction_z", 0.0f);
    // A NaN length is not a zero direction (the non-finite rows report it).
    const float length = std::sqrt(x * x + y * y + z * z);
    // The small threshold also rejects directions that are nearly zero: (0, 0.0000001, 0) is
    // reported, (0, 0.001, 0) is not. The vector need not have unit length.
    if (length <= 0.000001f) report("{} operator '{}' has zero direction", op.type, op.id);
}

void check_slice(const asset_reporter& report, const project& document, const mesh_recipe_operator& op) {
    const parameter_list& p = op.params;
    for (const char* key : {"x", "y", "z", "rx", "ry", "rz"}) {
        if (!finite(parameter_float(p, key, 0.0f))) {
            report("slice operator '{}' has non-finite parameter '{}'", op.id, key);
        }
    }
    const std::string keep = parameter_string(p, "keep_side", "positive");
    if (keep != "positive" && keep != "negative") report("slice operator '{}' has invalid keep_side '{}'", op.id, keep);
    const std::string normals = parameter_string(p, "normal_direction", "preserve");
    if (normals != "preserve" && normals != "inverted") {
        report("slice operator '{}' has invalid normal_direction '{}'", op.id, normals);
    }
    // The "cut_material" parameter serves as the fallback for "cut_texture", and either way the
    // value is looked up as a texture id. An empty result gives no issue.
    const std::string cut = parameter_string(p, "cut_texture", parameter_string(p, "cut_material", ""));
    if (texture_missing(document, cut)) report("slice operator '{}' references missing cut texture '{}'", op.id, cut);
    check_color(report, p, {"cut_color_r", "cut_color_g", "cut_color_b"}, "slice operator", op.id);
}

// Everything but the descent into the operands.
void check_operator(const asset_reporter& report, const project& document, const object_asset& asset,
                    const mesh_recipe_operator& op, bool root, std::string_view parent_type) {
    const std::string& type = op.type;
    // An unknown type does not end the checks: the secondary mesh tests at the end still apply to
    // it.
    if (!is_known_mesh_operator_type(type)) report("has unknown mesh recipe operator '{}'", type);
    if (type == "mesh_edit" && !root) {
        report("mesh edit '{}' is only valid on the root operator branch", op.id);
    }
    if (type == "lod") check_lod(report, op);
    if (is_mesh_edit_operator_type(type)) check_edit_action(report, op, parent_type);
    if (type == "material_selector") check_material_selector(report, document, op, root);
    if (type == "bend" || type == "twirl") check_deformer(report, op);
    if (type == "slice") check_slice(report, document, op);
    // A boolean needs a second operand, given either as another object asset or as a "primitive"
    // parameter. The presence of that parameter is enough for this test.
    if (is_one_of(type, {"boolean_union", "boolean_subtract", "boolean_intersect"}) && op.secondary_mesh_id.empty() &&
        find_parameter(op.params, "primitive") == nullptr) {
        report("boolean operator '{}' is missing secondary_mesh_id", type);
    }
    // A secondary mesh takes precedence, so the primitive's segment counts are checked when no
    // such mesh is named. This covers operators of any type.
    if (const parameter* primitive = find_parameter(op.params, "primitive");
        primitive != nullptr && op.secondary_mesh_id.empty()) {
        // get_if gives null when the parameter holds something other than a string, and the
        // segment check is then skipped.
        if (const auto* name = std::get_if<std::string>(&primitive->value))
            check_segments(report, *name, op.params, fmt::format("operator '{}'", op.id));
    }
    if (!op.secondary_mesh_id.empty()) {
        // The self-reference is tested before the lookup, because an asset that is in the project
        // would be found there and pass. The chain gives at most one of the two issues.
        if (op.secondary_mesh_id == asset.id) {
            report("mesh recipe operator '{}' cannot reference itself as secondary mesh", type);
        } else if (document.resources.find_object_asset(op.secondary_mesh_id) == nullptr) {
            report("mesh recipe operator '{}' references missing secondary mesh '{}'", type,
                   report.mesh(op.secondary_mesh_id));
        }
    }
}

void check_snapshot(const asset_reporter& report, const object_asset& asset) {
    const renderer::mesh& mesh = asset.editable_mesh;
    if (mesh.vertices.empty() || mesh.triangles.empty()) report("editable mesh is empty");
    if (!asset.editable_mesh_ids_consistent()) report("editable mesh has invalid component identities");
    const std::size_t vertex_count = mesh.vertices.size();
    for (std::size_t i = 0; i < mesh.triangles.size(); ++i) {
        const std::uint32_t* v = mesh.triangles[i].indices;
        // Valid indices run from 0 to vertex_count - 1, so with 4 vertices an index of 4 is
        // reported. A face gives one issue however many of its corners are wrong, and the face
        // number in the message counts from 0.
        if (v[0] >= vertex_count || v[1] >= vertex_count || v[2] >= vertex_count) {
            report("editable face {} references a missing vertex", i);
        }
    }
}

}  // namespace

void check_object_asset(const object_asset& asset, const project& document, std::vector<issue>& issues,
                        const shown_mesh_ids* shown) {
    const asset_reporter report{asset, issues, shown};
    // Cases that end in break go on to the operator walk after the switch; those that return skip
    // it.
    switch (asset.source_kind) {
        case object_source_kind::recipe: {
            const std::string& primitive = asset.recipe.source.primitive;
            if (primitive.empty()) {
                report("recipe is missing primitive source");
            } else if (!is_one_of(primitive, {"cube", "torus", "cylinder", "cone", "sphere"})) {
                report("recipe uses unsupported primitive '{}'", primitive);
            }
            check_segments(report, primitive, asset.recipe.source.params, "recipe source");
            // The builder reads the object's own count where the recipe names none.
            parameter_list own_only;
            for (const parameter& p : asset.params)
                if (find_parameter(asset.recipe.source.params, p.name) == nullptr) own_only.push_back(p);
            // These counts are reported apart from the recipe's so that the message names the list
            // to edit. A count set in both lists is checked in the recipe alone, since the own one
            // was filtered out above.
            check_segments(report, primitive, own_only, "own parameter list");
            break;
        }
        case object_source_kind::snapshot:
            check_snapshot(report, asset);
            break;
        case object_source_kind::linked_object: {
            const std::string& source = asset.source_object_id;
            // The order matters: the cycle test runs once the source is known to be named and
            // present, and a link gives at most one of these three issues.
            if (source.empty()) {
                report("linked source is empty");
            } else if (document.resources.find_object_asset(source) == nullptr) {
                report("references missing linked source '{}'", report.mesh(source));
            } else if (assets::would_create_link_cycle(document.resources.object_assets, asset.id, source)) {
                report("linked source '{}' creates a dependency cycle", report.mesh(source));
            }
            break;
        }
        case object_source_kind::legacy_template: {
            constexpr std::string_view prefix = "mesh.primitive.";
            const std::string template_id = parameter_string(asset.params, "template_id", "");
            // The rest of the id after the prefix is the primitive name: "mesh.primitive.cube"
            // gives "cube". Other templates have no segment counts checked here.
            if (template_id.starts_with(prefix))
                check_segments(report, std::string_view(template_id).substr(prefix.size()), asset.params, "template");
            return;  // no recipe to check
        }
        default:
            return;  // files carry no recipe to check
    }
    // Starts empty for each asset, so ids have to be unique within one asset's tree, across all
    // its branches, but may repeat in another asset.
    std::unordered_set<std::string> seen_ids;
    check_mesh_recipe_operators(asset, document, asset.recipe.operators, seen_ids, issues, true, "", 1, shown);
}

void check_mesh_recipe_operators(const object_asset& asset, const project& document,
                                 const std::vector<mesh_recipe_operator>& operators,
                                 std::unordered_set<std::string>& seen_ids, std::vector<issue>& issues, bool root,
                                 std::string_view parent_type, int depth, const shown_mesh_ids* shown) {
    const asset_reporter report{asset, issues, shown};
    for (const mesh_recipe_operator& op : operators) {
        // Operators without an id are not compared with each other. A repeated id is reported, and
        // the operator is still checked in full.
        if (!op.id.empty() && !seen_ids.insert(op.id).second) {
            report("has duplicate mesh recipe operator id '{}'", op.id);
        }
        // Without a type no check can be chosen, so the operator is skipped together with its
        // operands, whose ids do not enter the set.
        if (op.type.empty()) {
            report("has mesh recipe operator with empty type");
            continue;
        }
        check_operator(report, document, asset, op, root, parent_type);
        if (op.operand_operators.empty()) continue;
        // The reader refuses deeper files and evaluation deeper trees; one built
        // in memory is reported here instead of being walked without bound.
        if (depth >= k_max_operator_depth) {
            report("mesh recipe operator '{}' nests operand operators deeper than {} levels", op.id,
                   k_max_operator_depth);
            continue;
        }
        // Operands are off the root branch whatever their parent is, so mesh edits and material
        // selectors among them are reported. The parent type is a view into op.type, which stays
        // alive during the call.
        check_mesh_recipe_operators(asset, document, op.operand_operators, seen_ids, issues, false, op.type, depth + 1,
                                    shown);
    }
}

}  // namespace velmar::gamedev::engine::project_validation
