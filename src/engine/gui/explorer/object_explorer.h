#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/gui/explorer/explorer_node_id.h"
#include "engine/gui/explorer/explorer_tree_builder.h"
#include "engine/project/record_ids.h"
#include "gui/gui_context_menu.h"
#include "gui/gui_tree_view.h"

namespace velmar::gamedev::core {
class font;
struct pixel_data;
}  // namespace velmar::gamedev::core

namespace velmar::gamedev::gui {
class gui_manager;
class gui_panel;
}  // namespace velmar::gamedev::gui

namespace velmar::gamedev::engine {
struct project;
}

namespace velmar::gamedev::engine::gui {

class MeshEditor;

// The editor's outline of the open project: a panel "OBJECT EXPLORER" with one tree, "Resources" (textures,
// object assets, audio) and "Scenes" (each scene down to single keyframes, modifiers, layers and clips),
// brought to the project on every refresh (only what changed is written; the tree always equals a whole
// rebuild). Node ids are paths of list positions; the tree view
// keeps what the user opened or closed by id. Selecting a node inside a scene makes it the current scene;
// a right-click opens the node's context menu. Its items keep the ids of the records they name and find
// them again when chosen, so a menu left open across edits acts on what it named or not at all. The
// explorer never writes the project itself: every change leaves through a callback. UI thread only.
class ObjectExplorer {
public:
    using tree_node = ::velmar::gamedev::gui::gui_tree_view::tree_node;
    using texture_name_map = std::unordered_map<const core::pixel_data*, std::string>;
    using keyframe_ref = explorer_keyframe_ref;
    using modifier_ref = explorer_modifier_ref;
    using item_ref = explorer_item_ref;
    using index = std::uint64_t;

    // The panel (owned by the manager) gets the explorer's settings and its tree view; without a panel the
    // explorer has no tree and every operation does nothing.
    ObjectExplorer(::velmar::gamedev::gui::gui_manager& manager, ::velmar::gamedev::gui::gui_panel* panel);
    ObjectExplorer(const ObjectExplorer&) = delete;
    ObjectExplorer& operator=(const ObjectExplorer&) = delete;

    // The header's and the tree's font.
    void set_font(const core::font* value);
    // Fits the tree to the panel; the panel, null without one.
    ::velmar::gamedev::gui::gui_panel* layout();
    // The tree of the project; the texture map gives built textures their size.
    void rebuild_tree(const project& p, const texture_name_map& names);
    // The next rebuild makes every node afresh and hands the whole tree to the view.
    void forget_built_tree() { builder_.forget(); }
    void bring_to_front(::velmar::gamedev::gui::gui_manager& manager);
    // A node inside a scene makes that scene current.
    void handle_select(const tree_node& node);
    // The node's menu in the shared context menu at (x, y); nothing without the menu, the project or items.
    void handle_context_menu(const tree_node& node, float x, float y);
    // The menu's items for a node id against the project as it is now (empty: no menu).
    std::vector<::velmar::gamedev::gui::gui_context_menu::item> menu_items(const std::string& id);

    // The actions that do more than raise one callback; each checks its positions against the project
    // first and does nothing when they name no record.
    void edit_keyframe(const keyframe_ref& ref);
    // A camera, light or object keyframe removed as one edit; true when it was.
    bool delete_keyframe(const keyframe_ref& ref);
    bool delete_modifier(const modifier_ref& ref);
    void delete_texture(index texture);
    void delete_object_asset(index asset);
    void delete_audio_track(index track);
    void edit_object_asset(index asset);

    ::velmar::gamedev::gui::gui_panel* panel = nullptr;
    ::velmar::gamedev::gui::gui_tree_view* tree = nullptr;
    const core::font* font = nullptr;
    std::function<void()> on_closed;
    // The application's shared context menu and project, and its map of built texture images.
    ::velmar::gamedev::gui::gui_context_menu* context_menu = nullptr;
    project* document = nullptr;
    const texture_name_map* texture_names = nullptr;
    // The image the resource cache holds for a texture id now; when set, an entry of the texture map
    // counts only while the cache still holds its image (the map may keep images the cache dropped).
    std::function<const core::pixel_data*(const std::string&)> texture_lookup;
    // Used only when on_edit_object_asset is empty.
    MeshEditor* mesh_editor = nullptr;

    // Runs a change of the project as one undo step; the change says whether it changed anything. Without
    // it the explorer's own deletions change the project in place.
    using project_edit = std::function<bool(project&)>;
    std::function<bool(timeline_change_kind, const project_edit&)> on_edit_project;

    // Action callbacks, each empty until the application sets it; positions are the project's at the time
    // of the call.
    std::function<void()> on_refresh_after_edit;
    std::function<void()> on_refresh_editors;
    std::function<void(const std::string& scene_id, index track, index keyframe)> on_edit_camera_keyframe;
    std::function<void(const std::string& scene_id, index track, index keyframe)> on_edit_light_keyframe;
    std::function<void(const std::string& scene_id, index track, index keyframe)> on_edit_object_keyframe;
    std::function<void(index scene, index track, index keyframe)> on_edit_postprocess_keyframe;
    std::function<void(index scene, index track, index keyframe)> on_delete_postprocess_keyframe;
    // The deletions of resources run the editors' own (references cleared, selections clamped, previews
    // following).
    std::function<void(index texture)> on_delete_texture;
    std::function<void(index asset)> on_delete_object_asset;
    std::function<void(index track)> on_delete_audio_track;
    std::function<void(index scene)> on_select_scene;
    std::function<void(index scene)> on_edit_sky;
    std::function<void()> on_add_scene;
    std::function<void(index scene)> on_duplicate_scene;
    std::function<void(index scene)> on_delete_scene;
    std::function<void(index scene)> on_add_camera;
    std::function<void(index scene, index camera)> on_add_orbit_modifier;
    std::function<void(index scene, index track, index modifier)> on_edit_camera_modifier;
    std::function<void(index scene, index track, index modifier)> on_edit_light_modifier;
    std::function<void(index scene, index track, index modifier)> on_edit_object_modifier;
    std::function<void(index scene)> on_add_light;
    std::function<void(index scene)> on_add_object;
    std::function<void(index scene, index asset)> on_add_object_with_asset;
    std::function<void()> on_add_texture;
    std::function<void()> on_load_audio;
    std::function<void(index track)> on_add_audio_to_active_scene;
    std::function<void(index scene, index track)> on_add_audio_clip;
    std::function<void(index scene, index clip)> on_edit_audio_clip;
    std::function<void(index scene, index clip)> on_remove_audio_clip;
    std::function<void()> on_add_object_asset;
    std::function<void(index asset)> on_add_object_asset_to_active_scene;
    std::function<void(index texture)> on_edit_texture;
    std::function<void(index track)> on_edit_audio;
    std::function<void(index asset)> on_edit_object_asset;
    std::function<void(index scene, index track)> on_camera_properties;
    std::function<void(index scene, index track)> on_light_properties;
    std::function<void(index scene, index track)> on_object_properties;
    std::function<void(index scene, index track)> on_remove_camera;
    std::function<void(index scene, index track)> on_remove_light;
    std::function<void(index scene, index track)> on_remove_object;
    std::function<void(index scene, std::int32_t z_order)> on_add_texture_layer;
    std::function<void(index scene, std::int32_t z_order)> on_add_procedural_layer;
    std::function<void(index scene)> on_add_scene_anchor_layer;
    std::function<void(index scene)> on_add_postprocess_track;
    std::function<void(index scene, index layer)> on_delete_layer;
    std::function<void(index scene, index layer)> on_layer_properties;
    std::function<void(index scene, index layer)> on_duplicate_layer;
    std::function<void(index scene, index layer, std::int32_t delta)> on_move_layer;
    std::function<void(index scene, index layer)> on_toggle_layer;
    std::function<void(index scene, index layer)> on_isolate_layer;
    std::function<void(index scene)> on_show_all_layers;

private:
    // Whether the map holds a built image of this texture (by id or name); its size when it does.
    bool built_size(const texture_name_map& names, const std::string& id, const std::string& name, int& w,
                    int& h) const;
    bool run_edit(timeline_change_kind kind, const project_edit& edit);

    explorer_tree_builder builder_;
};

}  // namespace velmar::gamedev::engine::gui
