#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "core/copy_on_write.h"
#include "engine/project/editable_mesh.h"
#include "engine/project/parameter.h"
#include "renderer/geometry/csg_records.h"
#include "renderer/geometry/mesh.h"

namespace velmar::gamedev::engine {

// Where an object asset's geometry comes from.
namespace object_source_kind {
enum : std::int32_t { legacy_template = 0, recipe = 1, file = 2, snapshot = 3, linked_object = 4 };
}

// How deep operand operators may nest, and how long a chain of linked assets may be:
// the reader refuses deeper files and evaluation the same depth, so every project
// that loads also evaluates, and a hostile one cannot exhaust the stack.
inline constexpr int k_max_operator_depth = 256;

struct mesh_recipe_operator {
    std::string id;
    bool enabled = true;
    std::string type;
    parameter_list params;
    std::string secondary_mesh_id;  // boolean types: the operand asset
    std::vector<mesh_recipe_operator> operand_operators;
};

struct mesh_recipe_source {
    std::string primitive;  // "cube", "torus", ... -> template "mesh.primitive.<name>"
    parameter_list params;
};

struct mesh_recipe {
    mesh_recipe_source source;
    std::vector<mesh_recipe_operator> operators;
};

// What the boolean and slice operators reported during the last evaluation; run
// time only. The same record the CSG engine reports, so its result appends as is.
using object_asset_auxiliary_block = renderer::csg::diagnostics;

// One mesh resource of a project or mesh library. The evaluated mesh, its
// topology, the diagnostics and the CSG tuning exist only at run time.
struct object_asset {
    std::string id;
    std::string name;
    std::string group;
    std::int32_t source_kind = object_source_kind::legacy_template;
    std::string source_object_id;
    parameter_list params;  // "template_id" names the mesh template
    mesh_recipe recipe;
    // Shared between copies of the asset (edit history snapshots, background jobs) until
    // written: read them as values, write through write().
    core::copy_on_write<renderer::mesh> editable_mesh;
    core::copy_on_write<renderer::mesh> evaluated_mesh;
    core::copy_on_write<editable_mesh_topology> editable_topology;
    core::copy_on_write<editable_mesh_topology> evaluated_topology;
    object_asset_auxiliary_block csg_diagnostics;
    renderer::csg::tuning_parameters csg_tuning;
    std::string shader_id;

    // Completes the editable topology's ids against the editable mesh.
    void refresh_editable_mesh_ids() { refresh_topology_ids(editable_mesh, editable_topology.write()); }
    bool editable_mesh_ids_consistent() const { return topology_ids_consistent(editable_mesh, editable_topology); }
};

// Next free generated id of an operator list ("op" top level, "operand_op" nested).
std::string next_operator_id(const std::vector<mesh_recipe_operator>& operators, std::string_view prefix);
// Unique ids for the list, then "operand_op" ids for every nested list, to any depth;
// an id repeated anywhere in the tree then takes the next free "operand_op" id.
bool normalize_operator_ids(std::vector<mesh_recipe_operator>& operators, std::string_view prefix);

// Every operator id of a recipe tree at any depth: each list's ids in order, then
// the lists below each of its operators (the order validation reports repeats in).
// The views point into `operators` and live while it is unchanged.
std::vector<std::string_view> operator_ids_in_tree(const std::vector<mesh_recipe_operator>& operators);
// True when any operator of the tree, at any depth, has this id.
bool operator_id_in_tree(const std::vector<mesh_recipe_operator>& operators, std::string_view id);
// prefix + "_" + one more than the largest number any id of the tree carries for the
// prefix: an id used nowhere in the recipe, whatever list it goes into.
std::string next_operator_id_in_tree(const std::vector<mesh_recipe_operator>& operators, std::string_view prefix);

}  // namespace velmar::gamedev::engine

namespace velmar::gamedev::engine::project_format {

class tokenizer;

// Readers start after their keyword and consume the whole block.
object_asset read_object_asset(tokenizer& tok);
mesh_recipe read_mesh_recipe(tokenizer& tok);
mesh_recipe_source read_mesh_recipe_source(tokenizer& tok);
// Operand operators nest at most 256 levels deep.
mesh_recipe_operator read_mesh_recipe_operator(tokenizer& tok);
void read_editable_mesh(tokenizer& tok, object_asset& asset);

// `level` is the level of the block's opening line.
std::ostream& write_object_asset(std::ostream& out, const object_asset& asset, int level = 1);
std::ostream& write_mesh_recipe(std::ostream& out, const mesh_recipe& recipe, int level = 2);
// `level` is the level of the operator's own lines.
std::ostream& write_mesh_recipe_operator(std::ostream& out, const mesh_recipe_operator& op, int level);
std::ostream& write_editable_mesh(std::ostream& out, const object_asset& asset);

std::string_view source_kind_name(std::int32_t kind);
std::int32_t parse_source_kind(std::string_view text);

}  // namespace velmar::gamedev::engine::project_format
