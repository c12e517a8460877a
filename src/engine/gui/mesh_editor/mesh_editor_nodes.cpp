// The selected recipe node: its kind, the panels that show it, the panels' values written back into the
// working copy, the impacted-faces highlight, and the recipe edits that add operators and operands.
#include <set>
#include <string_view>
#include <variant>

#include <fmt/format.h>

#include "engine/gui/mesh_editor/legacy_operand_transforms.h"
#include "engine/gui/mesh_editor/mesh_editor.h"
#include "engine/gui/mesh_editor/mesh_recipe_edits.h"
#include "engine/gui/mesh_editor/mesh_recipe_vocabulary.h"
#include "engine/meshes/recipe_operators.h"
#include "gui/gui_dropdown.h"

namespace velmar::gamedev::engine::gui {

namespace {

// Turns the selected node into panel contents and panel contents back into the recipe. The
// selection is held twice, as a node id in selected_node and as an index path in selected_path;
// the id tells the kind of node, the path finds the operator, and both must change together. Edits
// follow one order: capture the panel values while the old node is still selected, change the
// recipe, set both halves of the selection, show the node, refresh the preview. The highlight of
// impacted faces belongs to one operator, remembered by key, and is dropped when another node is
// shown.
constexpr std::string_view k_operator_prefix = "mesh/operators/";

// A string shorter than the prefix is simply unequal, because substr cuts the length to what is
// there.
bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
bool ends_with(std::string_view s, std::string_view suffix) {
    // The size test must come first: the unsigned subtraction would wrap for a short string and
    // substr would throw.
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::string_view component_name(mesh_preview::element_kind kind) {
    switch (kind) {
        case mesh_preview::element_kind::object: return "object";
        case mesh_preview::element_kind::vertex: return "vertex";
        case mesh_preview::element_kind::corner: return "corner";
        case mesh_preview::element_kind::edge: return "edge";
        // Every other kind, none included, is written as a face, so component_kind does not give
        // none back for it.
        default: return "face";
    }
}

mesh_preview::element_kind component_kind(std::string_view name) {
    if (name == "object") return mesh_preview::element_kind::object;
    if (name == "vertex") return mesh_preview::element_kind::vertex;
    if (name == "corner") return mesh_preview::element_kind::corner;
    if (name == "edge") return mesh_preview::element_kind::edge;
    if (name == "face") return mesh_preview::element_kind::face;
    return mesh_preview::element_kind::none;
}

// Null both when the parameter is absent and when it holds something other than a string. The
// result points at the stored value, so it must not be kept across a change of the parameters.
const std::string* string_parameter(const mesh_recipe_operator& op, std::string_view name) {
    const parameter* p = find_parameter(op.params, name);
    return p ? std::get_if<std::string>(&p->value) : nullptr;
}

void clear_highlight(mesh_preview* preview) {
    if (!preview) return;
    preview->highlight_mode = mesh_preview::element_kind::none;
    preview->highlight_ids.clear();
    preview->highlight_triangles.clear();
}

}  // namespace

bool MeshEditor::is_source_node() { return selected_node == k_source_node_id; }

// The search for "/source" keeps out everything below an operand, which the two operand tests
// further down handle.
bool MeshEditor::is_operator_node() {
    return starts_with(selected_node, k_operator_prefix) && selected_node.find("/source") == std::string::npos &&
           find_operator(selected_path) != nullptr;
}

// Here selected_path names the operator that owns the operand, not the operand itself. A mesh_edit
// is turned away although it too can hold operand operators.
bool MeshEditor::is_operand_source_node() {
    if (!starts_with(selected_node, k_operator_prefix) || !ends_with(selected_node, "/source")) return false;
    const mesh_recipe_operator* op = find_operator(selected_path);
    return op && op->type != "mesh_edit";
}

bool MeshEditor::is_operand_operator_node() {
    const std::string_view n = selected_node;
    // 18 is the length of "/source/operators/". An id like mesh/operators/a/source/operators/b
    // passes, while one that stops at "/source" or "/source/operators" does not. The path needs
    // two steps, the owner and the nested operator.
    return n.size() >= 18 && starts_with(n, k_operator_prefix) && n.find("/source/operators/") != std::string_view::npos &&
           !ends_with(n, "/source") && !ends_with(n, "/source/operators") && find_operator(selected_path) != nullptr &&
           selected_path.size() >= 2;
}

bool MeshEditor::is_transform_edit_action(const mesh_recipe_operator& op) {
    return op.type == "edit_translate" || op.type == "edit_rotate" || op.type == "edit_scale";
}

void MeshEditor::ensure_operator_defaults(mesh_recipe_operator& op) {
    // The gui:: is needed, since the member of the same name hides the free function here.
    gui::ensure_operator_defaults(op, working_object.recipe.operators);
}

// Writes the visible panels into the node that is still selected, so it has to run before the
// selection changes. False means that the primitive rows refused a value; the name and the surface
// values have been written by then. A read-only object is left alone and counts as success.
bool MeshEditor::capture_panel_values() {
    if (!read_only_reason.empty()) return true;
    working_object.name = identity.name();
    const bool operand_source = is_operand_source_node();
    const bool source = is_source_node();
    // The primitive rows refuse what the builder would: the user sees why, and the typed text stays.
    const auto read_rows = [this](parameter_list& params) {
        const std::string refusal = primitive_panel.read_parameters(params);
        if (refusal.empty()) return true;
        notice(refusal);
        return false;
    };
    if (operand_source) {
        mesh_recipe_operator* op = find_operator(selected_path);
        // No null check is needed, because is_operand_source_node has just found an operator at
        // this path.
        surface_panel.apply_to_parameters(op->params);
        // Primitive rows are read for booleans alone; for other operators the surface values are
        // the whole result.
        return !is_boolean_operator(op->type) || read_rows(op->params);
    }
    if (source) {
        surface_panel.apply_to_parameters(working_object.params);
        return read_rows(working_object.recipe.source.params);
    }
    if (is_operator_node() || is_operand_operator_node()) {
        if (mesh_recipe_operator* op = find_operator(selected_path)) {
            // Only a boolean needs its stored form changed to be edited (its older operand placement);
            // no operator gains parameters nobody set, not even a boolean's operand primitive (absent is a
            // cube to every reader).
            if (is_boolean_operator(op->type)) migrate_legacy_operand_transforms(*op, working_object.recipe.operators);
            operator_panel.apply_to_operator(*op);
        }
    }
    return true;
}

// Brings every panel in line with the selection, then the tree, and the layout last, because the
// layout asks again which kind of node is selected and which operator it is.
void MeshEditor::show_selected_node() {
    const bool operator_selected = is_operator_node() || is_operand_operator_node();
    mesh_recipe_operator* op = operator_selected ? find_operator(selected_path) : nullptr;
    const bool material = op && op->type == "material_selector";
    // The selection modes are rebuilt just when the selection enters or leaves a
    // material_selector.
    if (material != preview_panel.material_selection) {
        preview_panel.material_selection = material;
        preview_panel.populate_selection_modes();
    }
    operator_panel.refresh_operator_list(working_object.recipe.operators, selected_path);
    operator_panel.show_operator(op, operator_selected, operator_types);
    // An operator without an id is known by its node id, so an operator's key is not empty and
    // cannot match a cleared highlight. The toggle and the refresh below build the key the same
    // way, and the three must agree.
    const std::string key = !op ? std::string() : op->id.empty() ? selected_node : op->id;
    if (!impacted_faces_operator_id.empty() && impacted_faces_operator_id != key) {
        impacted_faces_operator_id.clear();
        clear_highlight(preview_panel.preview);
    }
    operator_panel.set_impacted_faces_shown(op && impacted_faces_operator_id == key);

    // Tested before the editable case, which may write a default primitive into the recipe; a
    // read-only object must not change by being shown.
    if (is_source_node() && !read_only_reason.empty()) {
        refresh_surface_panel();
        primitive_panel.sync_parameter_fields(std::string(), working_object.recipe.source.params);
        operator_panel.hide_parameter_rows();
    } else if (is_source_node()) {
        // A recipe without a primitive builds a cube; a linked object or a snapshot has none to show.
        if (working_object.source_kind == object_source_kind::recipe && working_object.recipe.source.primitive.empty())
            working_object.recipe.source.primitive = "cube";
        refresh_surface_panel();
        const std::string& primitive = working_object.recipe.source.primitive;
        if (primitive_panel.primitive_dropdown)
            primitive_panel.primitive_dropdown->set_selected_index(primitive_panel.primitive_index(primitive));
        primitive_panel.sync_parameter_fields(primitive, working_object.recipe.source.params);
        operator_panel.hide_parameter_rows();
    } else if (is_operand_source_node()) {
        if (mesh_recipe_operator* operand_owner = find_operator(selected_path)) {
            // Shown, not written: an absent primitive shows as the cube it builds.
            migrate_legacy_operand_transforms(*operand_owner, working_object.recipe.operators);
            refresh_surface_panel();
            const std::string* stored = string_parameter(*operand_owner, "primitive");
            // Copied, so the name stays valid whether it came from the recipe or from the default.
            const std::string primitive = stored ? *stored : std::string("cube");
            if (primitive_panel.operand_dropdown)
                primitive_panel.operand_dropdown->set_selected_index(primitive_panel.primitive_index(primitive));
            primitive_panel.sync_parameter_fields(primitive, operand_owner->params);
            operator_panel.hide_parameter_rows();
        }
    } else if (!operator_selected) {
        // Reached when neither a source nor an operator is selected. For a selected operator the
        // rows stay as show_operator left them.
        operator_panel.hide_parameter_rows();
    }
    recipe_tree.set_recipe(working_object, selected_node);
    layout();
}

void MeshEditor::toggle_impacted_faces() {
    const mesh_recipe_operator* op = find_operator(selected_path);
    if (!op || !is_transform_edit_action(*op)) return;
    const std::string key = op->id.empty() ? selected_node : op->id;
    // Choosing the operator already shown empties the key, and the refresh then clears the
    // highlight; choosing another moves the highlight to it.
    impacted_faces_operator_id = impacted_faces_operator_id != key ? key : std::string();
    refresh_impacted_faces();
    operator_panel.set_impacted_faces_shown(!impacted_faces_operator_id.empty());
}

void MeshEditor::refresh_impacted_faces() {
    mesh_preview* preview = preview_panel.preview;
    const bool operator_selected = is_operator_node() || is_operand_operator_node();
    const mesh_recipe_operator* op = operator_selected ? find_operator(selected_path) : nullptr;
    const std::string key = !op ? std::string() : op->id.empty() ? selected_node : op->id;
    // The highlight survives only while its own transform operator is selected; in all other cases
    // it is cleared, so a stale one cannot remain after the selection moves.
    if (!op || !is_transform_edit_action(*op) || impacted_faces_operator_id != key) {
        clear_highlight(preview);
        return;
    }
    if (!preview) return;
    const std::string* targets = string_parameter(*op, "target_ids");
    // The set drops repeated ids and hands them on in ascending order.
    const std::set<std::uint64_t> ids = assets::parse_id_set(targets ? *targets : std::string());
    const std::string* component = string_parameter(*op, "component");
    // A missing component counts as vertex, while an unknown name gives none.
    preview->highlight_mode = component_kind(component ? *component : std::string_view("vertex"));
    preview->highlight_ids.assign(ids.begin(), ids.end());
    preview->rebuild_highlight();
}

void MeshEditor::add_operator(const std::string& type) {
    // Must come first: once selected_path changes, the typed values would be written into the new
    // operator.
    capture_panel_values();
    std::vector<std::uint64_t> faces;
    // The faces picked in the preview are passed on for a lod alone; other types get an empty
    // list.
    if (type == "lod") faces = preview_panel.selected_ids(static_cast<int>(mesh_preview::element_kind::face));
    const recipe_selection selection = append_operator(working_object.recipe.operators, type, faces);
    selected_path = selection.path;
    selected_node = selection.node;
    show_selected_node();
    refresh_preview(true);
}

void MeshEditor::add_operand_operator(const std::vector<std::size_t>& parent_path, const std::string& type) {
    capture_panel_values();
    const int mode = preview_panel.element_mode();
    const auto kind = static_cast<mesh_preview::element_kind>(mode);
    recipe_selection selection;
    // If the operand cannot be added, the selection and panels stay as they are, though the
    // captured values have been written.
    if (!append_operand_operator(working_object.recipe.operators, parent_path, type, component_name(kind),
                                 preview_panel.selected_ids(mode), selection))
        return;
    selected_path = std::move(selection.path);
    selected_node = std::move(selection.node);
    show_selected_node();
    refresh_preview(true);
}

// Records a finished drag in the preview as a new transform action inside a mesh_edit, and selects
// that action. The select tool and an empty element mode leave the recipe alone.
void MeshEditor::apply_transform_commit(const mesh_preview::transform_commit& commit) {
    if (commit.tool == mesh_preview::transform_tool::select || commit.element_mode == mesh_preview::element_kind::none)
        return;
    capture_panel_values();
    std::vector<mesh_recipe_operator>& top = working_object.recipe.operators;
    std::vector<std::size_t> path;
    // Looks for the nearest enclosing mesh_edit, longest prefix first: for {2, 1, 0} it tries {2,
    // 1, 0}, then {2, 1}, then {2}.
    for (std::size_t n = selected_path.size(); n >= 1 && path.empty(); --n) {
        const std::vector<std::size_t> prefix(selected_path.begin(), selected_path.begin() + static_cast<std::ptrdiff_t>(n));
        const mesh_recipe_operator* op = find_operator(prefix);
        if (op && op->type == "mesh_edit") path = prefix;
    }
    // Otherwise the last mesh_edit at the top level takes the action, and if there is none a new
    // one is appended.
    for (std::size_t i = top.size(); i > 0 && path.empty(); --i)
        if (top[i - 1].type == "mesh_edit") path = {i - 1};
    if (path.empty()) {
        mesh_recipe_operator edit;
        // Unique over the whole tree: validation rejects an id repeated at any depth.
        edit.id = next_operator_id_in_tree(top, "op");
        edit.type = "mesh_edit";
        top.push_back(std::move(edit));
        path = {top.size() - 1};
    }
    // Looked up after the push_back above, which can move the operators and leave earlier pointers
    // dangling.
    mesh_recipe_operator* owner = find_operator(path);
    if (!owner) return;
    mesh_recipe_operator action;
    action.id = next_operator_id_in_tree(top, "operand_op");
    action.type = commit.tool == mesh_preview::transform_tool::move     ? "edit_translate"
                  : commit.tool == mesh_preview::transform_tool::rotate ? "edit_rotate"
                                                                       : "edit_scale";
    // The defaults go in before the commit's own values, so that the latter have the last word.
    gui::ensure_operator_defaults(action, top);
    set_parameter_string(action.params, "component", std::string(component_name(commit.element_mode)));
    set_parameter_string(action.params, "target_ids", join_id_list(commit.element_ids));
    set_parameter_float(action.params, "x", commit.value.x);
    set_parameter_float(action.params, "y", commit.value.y);
    set_parameter_float(action.params, "z", commit.value.z);
    owner->operand_operators.push_back(std::move(action));
    // If the mesh_edit at {2} already held three actions, the new one has index 3 and the path
    // becomes {2, 3}.
    path.push_back(owner->operand_operators.size() - 1);
    selected_path = path;
    selected_node = operator_node_id(selected_path);
    show_selected_node();
    refresh_preview(true);
}

}  // namespace velmar::gamedev::engine::gui
