/*
 * Builds the mesh that a boolean operator combines with its target. The operator is first migrated
 * on a copy, so old placement parameters become ordinary operand operators; then the primitive's
 * template, parameters and texture are resolved, the mesh is generated, and the operand operators
 * run on it in list order. Operand operators are applied with a nesting depth one higher than the
 * boolean's own.
 */
#include "engine/meshes/boolean_operand.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/assets/mesh_registry.h"
#include "engine/meshes/recipe_operators.h"
#include "engine/meshes/template_parameters.h"
#include "engine/meshes/uv_mapping.h"

namespace velmar::gamedev::engine::assets {

namespace {

bool is_boolean(const std::string& type) {
    return type == "boolean_union" || type == "boolean_subtract" || type == "boolean_intersect";
}

bool is_name_of(const std::string& name, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == n; });
}

}  // namespace

void append_migrated_transform(std::vector<mesh_recipe_operator>& operators, const std::string& type, float a, float b,
                               float c) {
    constexpr float threshold = 0.0001f;
    // Scaling by 1 changes nothing, while for the other types 0 does. A scale of (1, 1, 1.00005)
    // is therefore dropped, and (1, 1, 2) is kept.
    const float base = type == "scale" ? 1.0f : 0.0f;
    if (std::fabs(a - base) <= threshold && std::fabs(b - base) <= threshold && std::fabs(c - base) <= threshold) {
        return;
    }
    mesh_recipe_operator op;
    // The number is the operator's place in the whole list: after two existing operators, a
    // rotation becomes "migrated_rotate_3". A skipped identity transform uses up no number.
    op.id = fmt::format("migrated_{}_{}", type, operators.size() + 1);
    op.enabled = true;
    op.type = type;
    op.params = {parameter{"x", a}, parameter{"y", b}, parameter{"z", c}};
    operators.push_back(std::move(op));
}

mesh_recipe_operator migrate_boolean_operand(const mesh_recipe_operator& op) {
    mesh_recipe_operator copy = op;
    // Operators of other types come back as an unchanged copy, even if they have parameters with
    // these names.
    if (!is_boolean(copy.type)) return copy;
    const parameter_list& p = copy.params;
    const float x = parameter_float(p, "x", 0.0f), y = parameter_float(p, "y", 0.0f), z = parameter_float(p, "z", 0.0f);
    const float sx = parameter_float(p, "sx", 1.0f), sy = parameter_float(p, "sy", 1.0f),
                sz = parameter_float(p, "sz", 1.0f);
    const float rx = parameter_float(p, "rx", 0.0f), ry = parameter_float(p, "ry", 0.0f),
                rz = parameter_float(p, "rz", 0.0f);
    // The order matters, since these transforms do not commute: scale, then rotate, then
    // translate. They go after the operand operators already stored.
    append_migrated_transform(copy.operand_operators, "scale", sx, sy, sz);
    append_migrated_transform(copy.operand_operators, "rotate", rx, ry, rz);
    append_migrated_transform(copy.operand_operators, "translate", x, y, z);
    // With the old parameters gone, migrating the result again reads only the identity defaults
    // and appends nothing, so the placement is not applied twice.
    std::erase_if(copy.params, [](const parameter& q) {
        return is_name_of(q.name, {"x", "y", "z", "sx", "sy", "sz", "rx", "ry", "rz"});
    });
    return copy;
}

renderer::mesh resolve_boolean_operand(const TemplateRegistry& registry, renderer::primitive_builder& builder,
                                       resource_manager& resources, const mesh_recipe_operator& op) {
    // A boolean at the top of a recipe counts as level 1, so its operand operators run at level 2.
    return resolve_boolean_operand_at_depth(registry, builder, resources, op, 1);
}

renderer::mesh resolve_boolean_operand_at_depth(const TemplateRegistry& registry, renderer::primitive_builder& builder,
                                                resource_manager& resources, const mesh_recipe_operator& op,
                                                int depth) {
    const mesh_recipe_operator migrated = migrate_boolean_operand(op);
    const std::string primitive = parameter_string(migrated.params, "primitive", "cube");
    const std::string template_id = primitive_template_id(primitive);
    if (template_id.empty()) {
        throw std::runtime_error(fmt::format("Unsupported boolean operand primitive '{}'", primitive));
    }

    parameter_list operand_params;
    for (const parameter& q : migrated.params) {
        // "primitive" only selects the template, and placement is not part of the shape, so
        // neither is passed on as a template parameter.
        if (!is_name_of(q.name, {"primitive", "x", "y", "z", "rx", "ry", "rz"})) operand_params.push_back(q);
    }
    const parameter_list effective = resolve_primitive_parameters(registry, primitive, operand_params);

    const std::string texture_name = parameter_string(effective, "texture", "");
    // Stays null when no texture is named. Otherwise this shared pointer keeps the pixels alive
    // while the build context below holds a raw pointer to them.
    std::shared_ptr<const core::pixel_data> image;
    if (!texture_name.empty()) image = resources.find_texture_with_revision(texture_name).texture;
    const uv_mapping_mode uv_mode = parse_uv_mapping_mode(effective, "uv_mapping");

    const asset_template* mesh_template = registry.find_mesh_template(template_id);
    if (!mesh_template) {
        throw std::runtime_error(fmt::format("Unknown boolean operand mesh template '{}'", template_id));
    }
    // Holds plain pointers to `effective`, the builder and the image, so all three must outlive
    // the generator call.
    MeshBuildContext context{&effective, &builder, image.get(), uv_mode};
    renderer::mesh mesh = build_generated_mesh(mesh_template->generator_id, context);
    set_mesh_texture(mesh, image, texture_name);
    mesh.update_bounds();
    apply_uv_mapping(mesh, uv_mode, effective, 0);
    apply_base_color(mesh, effective);

    // These run last, on the textured and coloured mesh, and each one sees the result of the one
    // before.
    for (const mesh_recipe_operator& nested : migrated.operand_operators) {
        apply_recipe_operator_at_depth(mesh, nested, registry, builder, resources, nullptr, nullptr, nullptr, {},
                                       depth + 1);
    }
    return mesh;
}

}  // namespace velmar::gamedev::engine::assets
