// The recipe tree's right-click menu: what can be added at the clicked node, or its enable flag and
// removal. Each action acts on the node that was clicked, found again when it is chosen: by the edited
// object's id and the operator's id, so that an object or recipe changed in between is never edited
// in the wrong place, and an action whose node is gone does nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/gui/mesh_editor/mesh_editor.h"
#include "engine/gui/mesh_editor/mesh_recipe_edits.h"
#include "engine/gui/mesh_editor/mesh_recipe_vocabulary.h"

namespace velmar::gamedev::engine::gui {

namespace {

struct add_entry {
    const char* caption;
    const char* type;
};

constexpr add_entry k_top_level_entries[] = {
    {"Add Translate", "translate"},
    {"Add Rotate", "rotate"},
    {"Add Scale", "scale"},
    {"Add Normalize", "normalize"},
    {"Add Bend", "bend"},
    {"Add Twirl", "twirl"},
    {"Add Slice", "slice"},
    {"Add LOD", "lod"},
    {"Add Material Selector", "material_selector"},
    {"Add Double Sided", "double_sided"},
    {"Add Mesh Edit", "mesh_edit"},
    {"Add Boolean", "boolean_subtract"},
};

// A boolean's operands take neither material selectors nor mesh edits.
constexpr add_entry k_operand_entries[] = {
    {"Add Translate", "translate"}, {"Add Rotate", "rotate"}, {"Add Scale", "scale"},
    {"Add Normalize", "normalize"}, {"Add Bend", "bend"},     {"Add Twirl", "twirl"},
    {"Add Slice", "slice"},         {"Add LOD", "lod"},       {"Add Double Sided", "double_sided"},
    {"Add Boolean", "boolean_subtract"},
};

// What an edit action needs selected in the editing preview.
enum class needs { selection, faces, three_vertices, two_vertices, vertices, nothing, edges_or_object };

struct action_entry {
    const char* caption;
    const char* type;
    needs rule;
};

constexpr action_entry k_action_entries[] = {
    {"Add Move Action", "edit_translate", needs::selection},
    {"Add Rotate Action", "edit_rotate", needs::selection},
    {"Add Scale Action", "edit_scale", needs::selection},
    {"Add Duplicate Faces", "edit_duplicate", needs::faces},
    {"Add Detach Faces", "edit_detach", needs::faces},
    {"Add Delete Faces", "edit_delete", needs::faces},
    {"Add Create Face", "edit_create_face", needs::three_vertices},
    {"Add Flip Winding", "edit_flip", needs::faces},
    {"Add Weld Vertices", "edit_weld", needs::two_vertices},
    {"Add Split Vertices", "edit_split_vertex", needs::vertices},
    {"Add Recalculate Normals", "edit_recalculate_normals", needs::faces},
    {"Add Remove Degenerate Faces", "edit_remove_degenerate", needs::nothing},
    {"Add Remove Orphans", "edit_remove_orphans", needs::nothing},
    {"Add Subdivide Faces", "edit_subdivide", needs::faces},
    {"Add Smooth Selection", "edit_smooth", needs::selection},
    {"Add Bevel Selection", "edit_bevel", needs::edges_or_object},
};

// `mode` is the editing preview's element mode, `count` its selection (1 in object mode).
bool action_enabled(needs rule, int mode, std::size_t count) {
    constexpr int object = 1, vertex = 2, edge = 4, face = 5;
    switch (rule) {
        case needs::selection: return mode != 0 && count > 0;
        case needs::faces: return mode == face && count > 0;
        case needs::three_vertices: return mode == vertex && count == 3;
        case needs::two_vertices: return mode == vertex && count >= 2;
        case needs::vertices: return mode == vertex && count > 0;
        case needs::nothing: return true;
        case needs::edges_or_object: return (mode == edge || mode == object) && count > 0;
    }
    return false;
}

// The editing preview's element mode and how many elements of it are selected (1 in object mode).
std::pair<int, std::size_t> element_selection(const mesh_preview_component& preview) {
    const int mode = preview.element_mode();
    const std::size_t count = mode == 1 ? 1 : mode == 0 ? 0 : preview.selected_ids(mode).size();
    return {mode, count};
}

bool ends_with(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// The clicked node as the menu saw it: the edited object, the node's id and index path, and the
// operator the path led to (its id, and the rest of the node id after that operator's own node id).
struct clicked_node {
    std::string object_id;
    std::size_t object_index = 0;
    std::string node;
    std::vector<std::size_t> path;
    bool had_operator = false;
    std::string operator_id;
    bool rebased = false;
    std::string suffix;
};

clicked_node capture_node(MeshEditor& e, const std::string& id) {
    clicked_node c;
    c.object_id = e.edited_object_id;
    c.object_index = e.object_index;
    c.node = id;
    c.path = MeshEditor::parse_node_path(id);
    if (const mesh_recipe_operator* op = e.find_operator(c.path)) {
        c.had_operator = true;
        c.operator_id = op->id;
        const std::string own = operator_node_id(c.path);
        c.rebased = id.compare(0, own.size(), own) == 0;
        if (c.rebased) c.suffix = id.substr(own.size());
    }
    return c;
}

// The node now: false when the object is no longer the one open, or the operator is gone. An operator
// moved within the recipe since is followed by its id; one without an id must still sit at its path.
bool resolve_node(MeshEditor& e, const clicked_node& c, std::vector<std::size_t>& path, std::string& node) {
    if (!e.object_open || e.edited_object_id != c.object_id) return false;
    if (c.object_id.empty() && e.object_index != c.object_index) return false;
    path = c.path;
    node = c.node;
    if (!c.had_operator) return true;
    if (c.operator_id.empty()) {
        const mesh_recipe_operator* op = e.find_operator(path);
        return op && op->id.empty();
    }
    path = operator_path_of(e.working_object.recipe.operators, c.operator_id);
    if (path.empty()) return false;
    if (c.rebased) node = operator_node_id(path) + c.suffix;
    else if (path != c.path) return false;
    return true;
}

}  // namespace

void MeshEditor::show_recipe_context_menu(const toolkit::gui_tree_view::tree_node& node, float x, float y) {
    const std::string& id = node.id;
    const clicked_node clicked = capture_node(*this, id);
    std::vector<toolkit::gui_context_menu::item> items;
    const auto add = [&items](std::string caption, bool enabled, std::function<void()> action) {
        items.push_back({std::move(caption), enabled, std::move(action)});
    };
    const auto edit_item = [&] {
        add("Edit", true, [this, clicked] {
            std::vector<std::size_t> path;
            std::string target;
            if (!resolve_node(*this, clicked, path, target)) return;
            capture_panel_values();
            selected_node = std::move(target);
            selected_path = std::move(path);
            show_selected_node();
        });
    };
    const auto add_under = [this, &clicked](std::string type) {
        return [this, clicked, type = std::move(type)] {
            std::vector<std::size_t> path;
            std::string target;
            if (resolve_node(*this, clicked, path, target)) add_operand_operator(path, type);
        };
    };

    if (id.size() > 16 && ends_with(id, "/source/operators")) {
        edit_item();
        const mesh_recipe_operator* parent = find_operator(clicked.path);
        if (parent && parent->type == "mesh_edit") {
            const auto [mode, count] = element_selection(preview_panel);
            for (const action_entry& entry : k_action_entries) {
                // A build answered while the menu was open may have dropped selected elements that are
                // gone from the mesh: an action without the targets it needs would not validate.
                add(entry.caption, action_enabled(entry.rule, mode, count),
                    [this, clicked, type = std::string(entry.type), rule = entry.rule] {
                        std::vector<std::size_t> path;
                        std::string target;
                        const auto [now_mode, now_count] = element_selection(preview_panel);
                        if (!action_enabled(rule, now_mode, now_count)) return;
                        if (resolve_node(*this, clicked, path, target)) add_operand_operator(path, type);
                    });
            }
        } else {
            for (const add_entry& entry : k_operand_entries) add(entry.caption, true, add_under(entry.type));
        }
    } else if (id == k_source_node_id || id == k_operators_node_id || id == "mesh") {
        edit_item();
        for (const add_entry& entry : k_top_level_entries) {
            add(entry.caption, true, [this, clicked, type = std::string(entry.type)] {
                std::vector<std::size_t> path;
                std::string target;
                if (resolve_node(*this, clicked, path, target)) add_operator(type);
            });
        }
    } else if (id.compare(0, 15, "mesh/operators/") == 0) {
        edit_item();
        add("Enable / Disable", clicked.had_operator, [this, clicked] {
            std::vector<std::size_t> path;
            std::string target;
            if (!resolve_node(*this, clicked, path, target) || !find_operator(path)) return;
            capture_panel_values();
            toggle_operator_enabled(working_object.recipe.operators, path);
            selected_path = std::move(path);
            selected_node = std::move(target);
            show_selected_node();
            refresh_preview(true);
        });
        add("Delete", true, [this, clicked] {
            std::vector<std::size_t> path;
            std::string target;
            if (resolve_node(*this, clicked, path, target)) delete_recipe_node(target);
        });
    }
    recipe_tree.show_context_menu(std::move(items), x, y);
}

void MeshEditor::delete_recipe_node(const std::string& id) {
    capture_panel_values();
    recipe_selection selection{parse_node_path(id), id};
    // A path that leads nowhere leaves the selection as it was.
    if (!gui::remove_selected_operator(working_object.recipe.operators, selection)) return;
    selected_path = std::move(selection.path);
    selected_node = std::move(selection.node);
    show_selected_node();
    refresh_preview(true);
}

}  // namespace velmar::gamedev::engine::gui
