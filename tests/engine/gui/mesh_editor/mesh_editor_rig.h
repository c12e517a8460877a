/*
 * Builds a modeler over a real gui_manager and panel, and replaces the application behind it with
 * callbacks that record what the editor sends. An edit reaches a test as an entry in applies,
 * requests or calls. Preview builds are either answered inside the callback or queued in requests
 * until answer_newest passes a result back under the same token. The object helpers supply the
 * recipe to open and the geometry that such a build returns.
 */
#pragma once
// A modeler window with recording application callbacks, for the editor's tests.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/gui/mesh_editor/mesh_editor.h"
#include "engine/gui/mesh_editor/recipe_fixture.h"
#include "gui/gui_manager.h"
#include "gui/gui_panel.h"

namespace velmar::gamedev::engine::gui::editor_test_rig {

using recipe_test::make_op;

// A recipe object: translate, a boolean with a scale operand, a slice, a material selector and a mesh
// edit holding one move action.
inline object_asset sample_object(std::string id = "mesh_7", std::string name = "Crate") {
    object_asset o;
    o.id = std::move(id);
    o.name = std::move(name);
    o.source_kind = object_source_kind::recipe;
    o.recipe.source.primitive = "cube";
    o.recipe.source.params = {{"size", 2.0f}};
    o.params = {{"texture", std::string()}};
    // Operand ids run on across parents, so operand_op_1 sits under op_2 and operand_op_2 under
    // op_5.
    o.recipe.operators = {
        make_op("op_1", "translate", {{"x", 1.0f}, {"y", 0.0f}, {"z", 0.0f}}),
        make_op("op_2", "boolean_union", {{"primitive", std::string("sphere")}, {"radius", 0.5f}},
                {make_op("operand_op_1", "scale", {{"x", 2.0f}, {"y", 2.0f}, {"z", 2.0f}})}),
        make_op("op_3", "slice", {{"keep_side", std::string("positive")}}),
        make_op("op_4", "material_selector", {{"triangles", std::string("3,5")}}),
        make_op("op_5", "mesh_edit", {},
                {make_op("operand_op_2", "edit_translate",
                         {{"component", std::string("face")}, {"target_ids", std::string("1,2")}})}),
    };
    return o;
}

// One triangle, so that a build shows something.
inline void fill_tiny_mesh(object_asset& o) {
    // Vertex 0 and index 0 are not written: in a mesh that starts empty they keep their defaults,
    // and only the other two corners are set.
    renderer::mesh& m = o.evaluated_mesh.write();
    m.vertices.resize(3);
    m.vertices[1].position = {1.0f, 0.0f, 0.0f};
    m.vertices[2].position = {0.0f, 1.0f, 0.0f};
    m.triangles.resize(1);
    m.triangles[0].indices[1] = 1;
    m.triangles[0].indices[2] = 2;
}

struct editor_rig {
    struct request {
        std::uint64_t token = 0;
        object_asset object;
    };

    toolkit::gui_manager manager;
    toolkit::gui_panel* window = nullptr;
    // Declared after manager, so it is destroyed while the manager it was given still exists.
    std::unique_ptr<MeshEditor> editor;
    std::vector<MeshEditor::values> applies;
    std::vector<request> requests;
    std::vector<std::string> calls;
    std::vector<std::string> log_lines;
    int sync_builds = 0;
    // Read at each build, so a test can switch between success and failure after construction.
    bool sync_ok = true;

    // Asynchronous builds unless `sync`: then build_preview_mesh answers at once with sync_ok.
    explicit editor_rig(bool sync = false) {
        window = manager.add_panel();
        editor = std::make_unique<MeshEditor>(manager, window);
        // The callbacks below capture this, so the rig has to stay at one address for as long as
        // the editor can call them.
        MeshEditor& e = *editor;
        e.log_sink = [this](int, const std::string& line) { log_lines.push_back(line); };
        e.set_on_apply([this](const MeshEditor::values& v) { applies.push_back(v); });
        if (sync) {
            e.set_build_preview_mesh([this](object_asset& o) {
                // Counted before sync_ok is checked, so failed builds are included.
                ++sync_builds;
                if (sync_ok) fill_tiny_mesh(o);
                return sync_ok;
            });
        } else {
            e.set_request_preview_build(
                [this](std::uint64_t token, object_asset o) { requests.push_back({token, std::move(o)}); });
        }
        e.set_on_close([this] { calls.push_back("close"); });
        // The index becomes part of the entry: opening item 1 records "open 1".
        e.set_on_open_object([this](std::size_t i) { calls.push_back("open " + std::to_string(i)); });
        e.set_on_new_mesh([this] { calls.push_back("new"); });
        e.set_on_delete_object([this](std::size_t i) { calls.push_back("delete " + std::to_string(i)); });
        e.set_on_load_mesh([this] { calls.push_back("load"); });
        e.set_on_load_mesh_group([this] { calls.push_back("load group"); });
        e.set_on_undo([this] { calls.push_back("undo"); });
        e.set_on_redo([this] { calls.push_back("redo"); });
    }

    // The application's open: the list, then the object.
    void open(const std::vector<object_asset>& list, std::size_t index) {
        // The index is not checked, so it must be below list.size().
        editor->set_objects(list);
        editor->open_object(index, list[index]);
    }

    // Answers the newest request with its object built (or failed).
    void answer_newest(bool ok = true) {
        // Works on a copy and leaves the request queued, so a second call answers the same token
        // again. At least one request must exist. A failed answer carries an empty object.
        request r = requests.back();
        if (ok) fill_tiny_mesh(r.object);
        editor->apply_async_preview_result(r.token, ok ? std::move(r.object) : object_asset{}, ok);
    }

    bool logged(const std::string& part) const {
        // Matches a substring of a single line; text split over two log lines is not found.
        for (const std::string& line : log_lines)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
};

}  // namespace velmar::gamedev::engine::gui::editor_test_rig
