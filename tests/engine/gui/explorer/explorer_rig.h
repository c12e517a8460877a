/*
 * Gives an object explorer a ready-made setting for tests and turns the requests it raises into
 * lines of text that can be compared. The explorer reads the rig's own project through a pointer,
 * so a test can change that project in place and then call rebuild to bring the tree up to date
 * before looking up nodes by id. Recording is a separate step: until a test passes its own list to
 * record_callbacks, the action callbacks stay as the explorer was constructed, which leaves room
 * to test unhandled actions.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "engine/gui/explorer/object_explorer.h"
#include "engine/gui/explorer/explorer_cases_project.h"
#include "gui/gui_context_menu.h"
#include "gui/gui_manager.h"
#include "gui/gui_panel.h"

namespace explorer_test {

namespace engine = velmar::gamedev::engine;
namespace eg = velmar::gamedev::engine::gui;
namespace toolkit = velmar::gamedev::gui;
namespace core = velmar::gamedev::core;
using tree_node = eg::ObjectExplorer::tree_node;

// An explorer on its own manager and panel, with the shared context menu and a project of its own.
struct explorer_rig {
    // Members are initialised in the order written here: panel and menu come from manager, and
    // explorer takes manager and panel, so none of them can move above what it uses.
    toolkit::gui_manager manager;
    toolkit::gui_panel* panel = manager.add_panel();
    toolkit::gui_context_menu* menu = manager.add_context_menu();
    eg::ObjectExplorer explorer{manager, panel};
    engine::project project = explorer_cases_project();
    eg::ObjectExplorer::texture_name_map names;

    explorer_rig() {
        explorer.context_menu = menu;
        // The explorer keeps the address of this rig's project, so a rig has to stay where it was
        // constructed while its explorer is in use.
        explorer.document = &project;
        rebuild();
    }
    void rebuild() { explorer.rebuild_tree(project, names); }

    // The node with this id in the tree; fails the test when there is none.
    const tree_node& node(const std::string& id) const {
        const tree_node* found = find(explorer.tree->nodes, id);
        if (found == nullptr) {
            // ADD_FAILURE marks the test as failed without leaving it, so the caller still needs a
            // node to refer to. The static empty one outlives this call, where a local would
            // dangle.
            ADD_FAILURE() << "no node " << id;
            static const tree_node none;
            return none;
        }
        return *found;
    }

    // Searches depth first, each node before its children, and gives the first match or null. The
    // pointer leads into the vector searched, so it holds until that vector changes.
    static const tree_node* find(const std::vector<tree_node>& list, const std::string& id) {
        for (const tree_node& n : list) {
            if (n.id == id) return &n;
            if (const tree_node* below = find(n.children, id)) return below;
        }
        return nullptr;
    }
};

// Every action callback of the explorer leaves one line naming it and its arguments.
inline void record_callbacks(eg::ObjectExplorer& e, std::vector<std::string>& calls) {
    using u64 = std::uint64_t;
    // The callbacks hold calls by reference and name as a bare pointer, so the list must outlive
    // every use of them and the names should be string literals.
    const auto none = [&calls](const char* name) { return [&calls, name] { calls.push_back(name); }; };
    const auto one = [&calls](const char* name) {
        return [&calls, name](u64 a) { calls.push_back(fmt::format("{} {}", name, a)); };
    };
    const auto two = [&calls](const char* name) {
        return [&calls, name](u64 a, u64 b) { calls.push_back(fmt::format("{} {} {}", name, a, b)); };
    };
    const auto three = [&calls](const char* name) {
        return [&calls, name](u64 a, u64 b, u64 c) { calls.push_back(fmt::format("{} {} {} {}", name, a, b, c)); };
    };
    // For callbacks that take the scene as text instead of an index: key 1 of camera 0 in scene
    // "intro" reads "edit_camera_keyframe intro 0 1".
    const auto keyed = [&calls](const char* name) {
        return [&calls, name](const std::string& scene, u64 b, u64 c) {
            calls.push_back(fmt::format("{} {} {} {}", name, scene, b, c));
        };
    };
    // The second argument is signed, so a negative value keeps its sign, as in
    // "add_procedural_layer 1 -20".
    const auto with_int = [&calls](const char* name) {
        return [&calls, name](u64 a, std::int32_t z) { calls.push_back(fmt::format("{} {} {}", name, a, z)); };
    };
    // on_edit_project is not set here, so the explorer's own deletions change the project in place
    // unless a test installs an edit runner.
    e.on_refresh_after_edit = none("refresh_after_edit");
    e.on_refresh_editors = none("refresh_editors");
    e.on_edit_camera_keyframe = keyed("edit_camera_keyframe");
    e.on_edit_light_keyframe = keyed("edit_light_keyframe");
    e.on_edit_object_keyframe = keyed("edit_object_keyframe");
    // Post-processing keys name their scene by index, unlike the three kinds above.
    e.on_edit_postprocess_keyframe = three("edit_postprocess_keyframe");
    e.on_delete_postprocess_keyframe = three("delete_postprocess_keyframe");
    e.on_delete_texture = one("delete_texture");
    e.on_delete_object_asset = one("delete_object_asset");
    e.on_delete_audio_track = one("delete_audio_track");
    e.on_select_scene = one("select_scene");
    e.on_edit_sky = one("edit_sky");
    e.on_add_scene = none("add_scene");
    e.on_duplicate_scene = one("duplicate_scene");
    e.on_delete_scene = one("delete_scene");
    e.on_add_camera = one("add_camera");
    e.on_add_orbit_modifier = two("add_orbit_modifier");
    e.on_edit_camera_modifier = three("edit_camera_modifier");
    e.on_edit_light_modifier = three("edit_light_modifier");
    e.on_edit_object_modifier = three("edit_object_modifier");
    e.on_add_light = one("add_light");
    e.on_add_object = one("add_object");
    e.on_add_object_with_asset = two("add_object_with_asset");
    e.on_add_texture = none("add_texture");
    e.on_load_audio = none("load_audio");
    e.on_add_audio_to_active_scene = one("add_audio_to_active_scene");
    e.on_add_audio_clip = two("add_audio_clip");
    e.on_edit_audio_clip = two("edit_audio_clip");
    e.on_remove_audio_clip = two("remove_audio_clip");
    e.on_add_object_asset = none("add_object_asset");
    e.on_add_object_asset_to_active_scene = one("add_object_asset_to_active_scene");
    e.on_edit_texture = one("edit_texture");
    e.on_edit_audio = one("edit_audio");
    e.on_edit_object_asset = one("edit_object_asset");
    e.on_camera_properties = two("camera_properties");
    e.on_light_properties = two("light_properties");
    e.on_object_properties = two("object_properties");
    e.on_remove_camera = two("remove_camera");
    e.on_remove_light = two("remove_light");
    e.on_remove_object = two("remove_object");
    e.on_add_texture_layer = with_int("add_texture_layer");
    e.on_add_procedural_layer = with_int("add_procedural_layer");
    e.on_add_scene_anchor_layer = one("add_scene_anchor_layer");
    e.on_add_postprocess_track = one("add_postprocess_track");
    e.on_delete_layer = two("delete_layer");
    e.on_layer_properties = two("layer_properties");
    e.on_duplicate_layer = two("duplicate_layer");
    // No factory above takes two indices and a signed step; moving layer 1 of scene 0 up leaves
    // "move_layer 0 1 -1".
    e.on_move_layer = [&calls](u64 s, u64 l, std::int32_t d) { calls.push_back(fmt::format("move_layer {} {} {}", s, l, d)); };
    e.on_toggle_layer = two("toggle_layer");
    e.on_isolate_layer = two("isolate_layer");
    e.on_show_all_layers = one("show_all_layers");
}

// A menu's labels in order, disabled items marked " (off)".
inline std::vector<std::string> labels_of(const std::vector<toolkit::gui_context_menu::item>& items) {
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(item.label + (item.enabled ? "" : " (off)"));
    return out;
}

}  // namespace explorer_test
