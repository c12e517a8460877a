/*
 * Keeps the operator ids of mesh recipes unique and converts object assets to and from project
 * text. Operators form a tree, as each one can hold a list of operand operators, so the id
 * functions work either on one list or on the whole tree. The readers fill default records key by
 * key and recurse for nested blocks, up to a fixed depth. The writers mirror them, but the source
 * kind decides whether an asset's recipe and mesh are written.
 */
#include "engine/project/object_asset.h"

#include <ostream>
#include <stdexcept>

#include <fmt/format.h>

#include "engine/project/project_format.h"
#include "engine/project/record_ids.h"

namespace velmar::gamedev::engine {

// Looks at this one list only, so the id may already be in use among operands;
// next_operator_id_in_tree covers those too.
std::string next_operator_id(const std::vector<mesh_recipe_operator>& operators, std::string_view prefix) {
    return next_record_id(operators, prefix);
}

namespace {

// The given prefix numbers only the top list; every list below it uses "operand_op". The result is
// true if any list at any depth changed.
bool normalize_each_list(std::vector<mesh_recipe_operator>& operators, std::string_view prefix) {
    bool changed = assign_unique_ids(operators, prefix);
    for (mesh_recipe_operator& op : operators) {
        if (normalize_each_list(op.operand_operators, "operand_op")) changed = true;
    }
    return changed;
}

// Each list's ids, then the lists below each of its operators, in order.
void collect_ids(std::vector<mesh_recipe_operator>& operators, std::vector<std::string*>& ids) {
    for (mesh_recipe_operator& op : operators) ids.push_back(&op.id);
    for (mesh_recipe_operator& op : operators) collect_ids(op.operand_operators, ids);
}

}  // namespace

// Works in two passes: the first makes ids unique within each list, the second across lists.
bool normalize_operator_ids(std::vector<mesh_recipe_operator>& operators, std::string_view prefix) {
    bool changed = normalize_each_list(operators, prefix);
    // Numbering each list by itself repeats ids across lists ("operand_op_1" under two
    // operators), and a recipe's ids must be unique over the whole tree: a repeat of an
    // earlier id anywhere in the tree takes the next free operand id.
    std::vector<std::string*> ids;
    // The pointers lead into the operators themselves, so assigning through them edits the tree;
    // no list may grow or shrink while they are in use. A list's own ids come before those below
    // it, so in a clash between an operator and its operand the operator keeps its id.
    collect_ids(operators, ids);
    if (assign_unique_id_texts(ids, "operand_op")) changed = true;
    return changed;
}

// The views refer to the ids inside the operators and are valid only while the tree is alive and
// unchanged.
std::vector<std::string_view> operator_ids_in_tree(const std::vector<mesh_recipe_operator>& operators) {
    // Walked with a stack of lists rather than by recursion: a tree built in memory
    // is not held to the reader's nesting bound. Children are pushed in reverse, so
    // the lists come out depth first, in order.
    std::vector<std::string_view> ids;
    std::vector<const std::vector<mesh_recipe_operator>*> pending{&operators};
    while (!pending.empty()) {
        // Bound to the list itself, not to the stack slot, so it outlives the pop and the pushes
        // below.
        const std::vector<mesh_recipe_operator>& list = *pending.back();
        pending.pop_back();
        for (const mesh_recipe_operator& op : list) ids.emplace_back(op.id);
        // For a top list A, B where A holds a1, a1 holds x and B holds b1, B's list is pushed
        // first and A's is popped first, giving A, B, a1, x, b1. This is the order of collect_ids
        // as well.
        for (auto op = list.rbegin(); op != list.rend(); ++op) {
            if (!op->operand_operators.empty()) pending.push_back(&op->operand_operators);
        }
    }
    return ids;
}

// Gathers all ids of the tree on each call; for many lookups, call operator_ids_in_tree once and
// search its result.
bool operator_id_in_tree(const std::vector<mesh_recipe_operator>& operators, std::string_view id) {
    for (std::string_view taken : operator_ids_in_tree(operators)) {
        if (taken == id) return true;
    }
    return false;
}

// Counting operand ids as taken keeps a new operator from repeating an id found deeper in the
// tree, which normalize_operator_ids would otherwise have to change.
std::string next_operator_id_in_tree(const std::vector<mesh_recipe_operator>& operators, std::string_view prefix) {
    return next_record_id_among(operator_ids_in_tree(operators), prefix);
}

}  // namespace velmar::gamedev::engine

namespace velmar::gamedev::engine::project_format {

// A value outside the enum is written as "legacy_template", the same kind that parse_source_kind
// gives for an unknown word.
std::string_view source_kind_name(std::int32_t kind) {
    switch (kind) {
        case object_source_kind::recipe: return "recipe";
        case object_source_kind::file: return "file";
        case object_source_kind::snapshot: return "snapshot";
        case object_source_kind::linked_object: return "linked_object";
        default: return "legacy_template";
    }
}

std::int32_t parse_source_kind(std::string_view text) {
    if (text == "recipe") return object_source_kind::recipe;
    if (text == "file") return object_source_kind::file;
    if (text == "snapshot") return object_source_kind::snapshot;
    if (text == "linked_object") return object_source_kind::linked_object;
    return object_source_kind::legacy_template;
}

namespace {

mesh_recipe_operator read_operator_at_depth(tokenizer& tok, int depth) {
    // Checked before the block is read, so recursion stops at the limit however deep the text
    // nests. The top operator has depth 1: one at depth k_max_operator_depth is still read, and an
    // operand inside it throws, which abandons the whole read.
    if (depth > k_max_operator_depth) {
        throw std::runtime_error(
            fmt::format("Mesh recipe operators nested deeper than {} levels", k_max_operator_depth));
    }
    mesh_recipe_operator op;
    read_block(tok, "mesh recipe operator", [&](const std::string& key) {
        if (key == "id") op.id = read_text(tok);
        else if (key == "type") op.type = read_text(tok);
        else if (key == "secondary_mesh_id") op.secondary_mesh_id = read_text(tok);
        else if (key == "enabled") op.enabled = read_bool(tok);
        else if (key == "param") op.params.push_back(read_parameter(tok));
        else if (key == "operand_operator") op.operand_operators.push_back(read_operator_at_depth(tok, depth + 1));
        else return false;
        return true;
    });
    return op;
}

}  // namespace

mesh_recipe_operator read_mesh_recipe_operator(tokenizer& tok) { return read_operator_at_depth(tok, 1); }

// Parameters are appended in file order, while a repeated primitive replaces the earlier one.
mesh_recipe_source read_mesh_recipe_source(tokenizer& tok) {
    mesh_recipe_source source;
    read_block(tok, "mesh recipe source", [&](const std::string& key) {
        if (key == "primitive") source.primitive = read_text(tok);
        else if (key == "param") source.params.push_back(read_parameter(tok));
        else return false;
        return true;
    });
    return source;
}

// The order of the "operator" blocks becomes the order of the list. A second "source" block
// replaces the first as a whole, parameters included.
mesh_recipe read_mesh_recipe(tokenizer& tok) {
    mesh_recipe recipe;
    read_block(tok, "mesh_recipe", [&](const std::string& key) {
        if (key == "source") recipe.source = read_mesh_recipe_source(tok);
        else if (key == "operator") recipe.operators.push_back(read_mesh_recipe_operator(tok));
        else return false;
        return true;
    });
    return recipe;
}

// Fills the mesh and its topology from one block, so the two are read together.
void read_editable_mesh(tokenizer& tok, object_asset& asset) {
    read_editable_mesh(tok, asset.editable_mesh.write(), asset.editable_topology.write());
}

// Keys are accepted whatever the source kind, so a recipe or mesh is kept even where
// write_object_asset would leave it out for that kind.
object_asset read_object_asset(tokenizer& tok) {
    object_asset asset;
    read_block(tok, "object_asset", [&](const std::string& key) {
        if (key == "id") asset.id = read_text(tok);
        else if (key == "name") asset.name = read_text(tok);
        else if (key == "group") asset.group = read_text(tok);
        else if (key == "source_object_id") asset.source_object_id = read_text(tok);
        else if (key == "shader_id") asset.shader_id = read_text(tok);
        else if (key == "source_kind") asset.source_kind = parse_source_kind(tok.next_token());
        else if (key == "mesh_recipe") asset.recipe = read_mesh_recipe(tok);
        else if (key == "editable_mesh") read_editable_mesh(tok, asset);
        else if (key == "param") asset.params.push_back(read_parameter(tok));
        else return false;
        return true;
    });
    return asset;
}

// Writes only the body: the caller opens and closes the surrounding block, since its name is
// "operator" at the top of a recipe and "operand_operator" below. The level is therefore that of
// the keys, not of an opening line.
std::ostream& write_mesh_recipe_operator(std::ostream& out, const mesh_recipe_operator& op, int level) {
    const block_writer b(out, level);
    b.text_if_set("id", op.id);
    b.boolean("enabled", op.enabled);
    b.text("type", op.type);
    b.text_if_set("secondary_mesh_id", op.secondary_mesh_id);
    write_parameters(out, op.params, level);
    for (const mesh_recipe_operator& operand : op.operand_operators) {
        const block_writer nested = block_writer(out, level).open("operand_operator");
        // The recursion takes the level inside the block just opened, so each operand depth is
        // indented further.
        write_mesh_recipe_operator(out, operand, nested.level());
        nested.close();
    }
    return out;
}

std::ostream& write_mesh_recipe(std::ostream& out, const mesh_recipe& recipe, int level) {
    const block_writer r = block_writer(out, level).open("mesh_recipe");
    const block_writer s = r.open("source");
    s.text_if_set("primitive", recipe.source.primitive);
    write_parameters(out, recipe.source.params, s.level());
    s.close();
    for (const mesh_recipe_operator& op : recipe.operators) {
        const block_writer o = r.open("operator");
        write_mesh_recipe_operator(out, op, o.level());
        o.close();
    }
    r.close();
    return out;
}

// Writes the mesh at level 2 whatever the source kind; write_object_asset instead passes the level
// of its own block and does so only for snapshots.
std::ostream& write_editable_mesh(std::ostream& out, const object_asset& asset) {
    write_editable_mesh(out, asset.editable_mesh, asset.editable_topology, 2);
    return out;
}

std::ostream& write_object_asset(std::ostream& out, const object_asset& asset, int level) {
    const block_writer b = block_writer(out, level).open("object_asset");
    b.text("id", asset.id);
    b.text("name", asset.name);
    b.text_if_set("group", asset.group);
    b.raw("source_kind", source_kind_name(asset.source_kind));
    b.text_if_set("source_object_id", asset.source_object_id);
    b.text_if_set("shader_id", asset.shader_id);
    const bool snapshot = asset.source_kind == object_source_kind::snapshot;
    // Recipe and linked assets write their recipe even when it has no operators. A snapshot writes
    // it only when it has some, so a recipe with just a source is left out there; for other kinds
    // it is not written.
    if (asset.source_kind == object_source_kind::recipe || asset.source_kind == object_source_kind::linked_object ||
        (snapshot && !asset.recipe.operators.empty())) {
        write_mesh_recipe(out, asset.recipe, b.level());
    }
    // The mesh is stored for snapshots only; for any other kind, a mesh held in memory does not
    // reach the file.
    if (snapshot) write_editable_mesh(out, asset.editable_mesh, asset.editable_topology, b.level());
    write_parameters(out, asset.params, b.level());
    b.close();
    return out;
}

}  // namespace velmar::gamedev::engine::project_format
