/*
 * Turns the placement parameters of a boolean operator into operand operators. The nine values are
 * read first, with identity fallbacks for those not given, then the ids in use are collected, then
 * up to three operators are appended and the parameters removed. A second run on the same operator
 * therefore reads identities and appends nothing.
 */
#include "engine/gui/mesh_editor/legacy_operand_transforms.h"

#include <cmath>
#include <string>
#include <unordered_set>

#include <fmt/format.h>

#include "engine/gui/mesh_editor/mesh_recipe_vocabulary.h"

namespace velmar::gamedev::engine::gui {

namespace {

constexpr float k_identity_tolerance = 1e-4f;

struct axis_values {
    float x, y, z;
};

axis_values read_axes(const parameter_list& params, const char* x, const char* y, const char* z, float fallback) {
    return {parameter_float(params, x, fallback), parameter_float(params, y, fallback),
            parameter_float(params, z, fallback)};
}

// The bound is inclusive, so a scale of 1.00005 counts as 1 and yields no operator. NaN fails the
// comparison and counts as a change.
bool near(float value, float identity) { return std::fabs(value - identity) <= k_identity_tolerance; }

bool is_identity(const axis_values& v, float identity) {
    return near(v.x, identity) && near(v.y, identity) && near(v.z, identity);
}

}  // namespace

void migrate_legacy_operand_transforms(mesh_recipe_operator& op, const std::vector<mesh_recipe_operator>& recipe) {
    if (op.type != "boolean_union" && op.type != "boolean_subtract") return;
    const axis_values position = read_axes(op.params, "x", "y", "z", 0.0f);
    const axis_values scale = read_axes(op.params, "sx", "sy", "sz", 1.0f);
    const axis_values rotation = read_axes(op.params, "rx", "ry", "rz", 0.0f);

    // Copies: appending may move the strings the views would point into.
    std::unordered_set<std::string> taken;
    // `op` need not be part of `recipe`, so its own operands are scanned as well; ids found twice
    // collapse in the set.
    for (std::string_view id : operator_ids_in_tree(recipe)) taken.emplace(id);
    for (std::string_view id : operator_ids_in_tree(op.operand_operators)) taken.emplace(id);

    // With one operand operator present, a scale becomes legacy_scale_2 and a rotation after it
    // legacy_rotate_3.
    auto append = [&](const char* type, const axis_values& v) {
        std::size_t n = op.operand_operators.size() + 1;
        std::string id = fmt::format("legacy_{}_{}", type, n);
        while (taken.count(id) != 0) id = fmt::format("legacy_{}_{}", type, ++n);
        taken.insert(id);
        mesh_recipe_operator added;
        added.id = std::move(id);
        added.enabled = true;
        added.type = type;
        added.params = {{"x", v.x}, {"y", v.y}, {"z", v.z}};
        op.operand_operators.push_back(std::move(added));
    };
    // The order matters: applied front to back, a scale or rotation placed after the translation
    // would also change the offset.
    if (!is_identity(scale, 1.0f)) append("scale", scale);
    if (!is_identity(rotation, 0.0f)) append("rotate", rotation);
    if (!is_identity(position, 0.0f)) append("translate", position);

    for (const char* name : {"x", "y", "z", "sx", "sy", "sz", "rx", "ry", "rz"}) remove_parameter(op.params, name);
}

}  // namespace velmar::gamedev::engine::gui
