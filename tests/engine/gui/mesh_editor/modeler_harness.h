#pragma once
// The application's side of the modeler for the tests: the real mesh evaluation in the real background
// build job on its thread, one pending request at a time, answers on the UI thread (the test's), applies
// stored in a project copy and the list sent back.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/resource_manager.h"
#include "engine/assets/template_registry.h"
#include "engine/gui/mesh_editor/mesh_editor.h"
#include "engine/meshes/mesh_preview_build_job.h"
#include "engine/project/project.h"
#include "gui/gui_manager.h"

namespace velmar::gamedev::engine::gui::harness {

class modeler_harness {
public:
    explicit modeler_harness(project document);
    // Stops the build that runs and waits for it.
    ~modeler_harness();
    modeler_harness(const modeler_harness&) = delete;
    modeler_harness& operator=(const modeler_harness&) = delete;

    // The application's open: textures to the panels, the list, then the object.
    void open(std::size_t index);
    // The object's position in the project copy; fails the test when there is none.
    std::size_t index_of(const std::string& id) const;
    const object_asset& object(const std::string& id) const;
    // One poll of the frame loop: a finished build is answered, or dropped for a newer pending request.
    void poll();
    // Polls until nothing runs or waits; false when that takes longer than `seconds`.
    bool settle(double seconds = 120.0);
    bool busy() const { return running || pending.has_value(); }

    struct request {
        std::uint64_t token = 0;
        object_asset object;
    };

    project document;
    toolkit::gui_manager manager;
    toolkit::gui_panel* window = nullptr;
    std::unique_ptr<MeshEditor> editor;
    assets::TemplateRegistry registry;
    assets::resource_manager resources;
    // Last: it stops and joins before the registry and the resources it reads go away.
    assets::mesh_preview_build_job job;
    std::optional<request> pending;
    bool running = false;
    std::uint64_t running_token = 0;
    std::vector<std::uint64_t> started;
    std::vector<std::uint64_t> delivered;
    std::vector<std::uint64_t> dropped;
    std::vector<std::string> dialogs;
    std::vector<MeshEditor::values> applies;
    std::vector<std::string> log_lines;

private:
    void on_request(std::uint64_t token, object_asset object);
    void on_apply(const MeshEditor::values& values);
    void start_pending();
};

}  // namespace velmar::gamedev::engine::gui::harness
