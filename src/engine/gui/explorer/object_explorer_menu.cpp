// The explorer's right-click menus. The items are chosen by the form of the node id; each item keeps the ids
// of the records its node names (scene by effective id, tracks, layers, clips, modifiers and resources by id,
// keyframes by their track and time to the microsecond) and finds them again when chosen, so an item acts on
// the record it was opened on, wherever it moved, or does nothing once it is gone.
#include "engine/gui/explorer/object_explorer.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "engine/gui/mesh_editor/mesh_editor.h"
#include "engine/project/keyframe_time_key.h"
#include "engine/project/project.h"
#include "gui/callback_copy.h"

namespace velmar::gamedev::engine::gui {

namespace {

namespace toolkit = ::velmar::gamedev::gui;
using index = ObjectExplorer::index;
using menu_item = toolkit::gui_context_menu::item;
using toolkit::fire_copy;

// The list a node below a scene names.
enum class scene_list : std::int32_t { none, camera, light, object, postprocess, layer, clip };

// Positions of a node's records.
struct node_at {
    // Positions in the project's scene list, in the list that node_key::list names, and in that
    // item's keyframes or modifiers. For a scene or group node item and sub stay 0 and mean
    // nothing.
    index scene = 0;
    index item = 0;
    index sub = 0;
};

// What a node's records are called, so they can be found again.
struct node_key {
    // Effective id of the scene, as built by key_at; compared as a whole string in resolve.
    std::string scene;
    // With none the key stops at the scene, and capture and resolve skip the item and sub steps.
    scene_list list = scene_list::none;
    // Effective id of the track, layer or clip; stays empty when list is none.
    std::string item;
    // A keyframe (by time) or a modifier (by id) of the item.
    bool keyframe = false;
    // Set at most one of keyframe and modifier. If both were set, the keyframe tests come first
    // and win.
    bool modifier = false;
    // Filled by capture from the keyframe itself; unused for modifiers.
    double time = 0.0;
    // Effective id of the modifier; stays empty for keyframes, which are matched by time instead.
    std::string sub;
    // Where the records were at the opening: tried first.
    node_at was;
};

// Finds the position whose effective id equals key, or nothing. Take ids "a", "b", "a" and key
// "a": preferred 2 gives 2, while a preferred position that no longer matches falls through to the
// scan, which gives 0.
template <typename Record>
std::optional<index> find_record(const std::vector<Record>& list, std::string_view prefix, const std::string& key,
                                 index preferred) {
    // Testing the old position first keeps an item on its own record when two records share an id,
    // and saves the scan when nothing moved. The size test must come first, because the list may
    // have shrunk since the menu was opened.
    if (preferred < list.size() && effective_item_id(list[preferred].id, prefix, preferred) == key) return preferred;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // The effective id is computed from the record's position as well as its stored id, so
        // each candidate is tested with its own i and not with the preferred position.
        if (effective_item_id(list[i].id, prefix, i) == key) return i;
    }
    return std::nullopt;
}

// The counterpart of find_record: it turns a position into the key that is searched for later.
// Both must be given the same prefix for a list, or the key will not match.
template <typename Record>
std::optional<std::string> key_at(const std::vector<Record>& list, std::string_view prefix, index i) {
    if (i >= list.size()) return std::nullopt;
    return effective_item_id(list[i].id, prefix, i);
}

// Runs f on the scene's list the kind names, with the prefix of its records' effective ids.
template <typename Scene, typename F>
auto with_list(Scene& scene, scene_list list, F&& f) {
    // f is instantiated once per record type and the return type is deduced, so f must return the
    // same type for every list. The callers here pass generic lambdas that return bool in each
    // branch.
    switch (list) {
        case scene_list::camera: return f(scene.camera_tracks, "camera");
        case scene_list::light: return f(scene.light_tracks, "light");
        case scene_list::object: return f(scene.object_tracks, "object");
        case scene_list::postprocess: return f(scene.postprocess_tracks, "postprocess");
        case scene_list::layer: return f(scene.framebuffer_layers, "layer");
        // Takes clip, and also none, so callers must deal with none before they get here, as
        // capture and resolve do.
        default: return f(scene.audio_clips, "audio");
    }
}

// Tells whether sub can be used as an index into the keyframes or modifiers the key asks for. A
// key with neither flag set passes whatever sub is.
template <typename Record>
bool has_sub(const Record& record, const node_key& key, index sub) {
    if (key.keyframe) {
        // The requires test lets this compile for record types that have no keyframes member; for
        // those the answer is false, so no key is made.
        if constexpr (requires { record.keyframes; }) return sub < record.keyframes.size();
        return false;
    }
    if (key.modifier) {
        if constexpr (requires { record.modifiers; }) return sub < record.modifiers.size();
        return false;
    }
    return true;
}

// The ids of the records at these positions; nothing when one is missing.
std::optional<node_key> capture(const project& p, node_key key, const node_at& at) {
    // The opening positions are kept as hints for find_record and the keyframe search. They are
    // not trusted on their own: resolve compares ids or times before using them.
    key.was = at;
    // The scene has to be checked before anything below indexes p.scenes with at.scene.
    const std::optional<std::string> scene = key_at(p.scenes, "scene", at.scene);
    if (!scene) return std::nullopt;
    key.scene = *scene;
    // A scene or group node needs no more than the scene id.
    if (key.list == scene_list::none) return key;
    const bool found = with_list(p.scenes[at.scene], key.list, [&](const auto& list, const char* prefix) {
        const std::optional<std::string> item = key_at(list, prefix, at.item);
        // Both tests must pass before list[at.item] and its sub record are read below; key_at
        // covers the item's range and has_sub the sub's.
        if (!item || !has_sub(list[at.item], key, at.sub)) return false;
        key.item = *item;
        const auto& record = list[at.item];
        if (key.keyframe) {
            // has_sub has already refused record types without keyframes, so the constexpr test is
            // here for compilation and does not silently leave the time unset.
            if constexpr (requires { record.keyframes; }) key.time = record.keyframes.get()[at.sub].time;
        } else if (key.modifier) {
            if constexpr (requires { record.modifiers; })
                key.sub = effective_item_id(record.modifiers[at.sub].id, "modifier", at.sub);
        }
        return true;
    });
    if (!found) return std::nullopt;
    return key;
}

// The positions of the records now; nothing when one is gone.
std::optional<node_at> resolve(const project& p, const node_key& key) {
    // Walks down as capture did, scene first, then item, then sub, each searched inside the parent
    // just found. A failure at any level gives nothing, so an action does not run on a
    // half-resolved position.
    node_at at;
    const std::optional<index> scene = find_record(p.scenes, "scene", key.scene, key.was.scene);
    if (!scene) return std::nullopt;
    at.scene = *scene;
    if (key.list == scene_list::none) return at;
    const bool found = with_list(p.scenes[at.scene], key.list, [&](const auto& list, const char* prefix) {
        // The list searched is that of the scene as found now, so a scene that moved from position
        // 2 to 1 still leads to its own tracks.
        const std::optional<index> item = find_record(list, prefix, key.item, key.was.item);
        if (!item) return false;
        at.item = *item;
        const auto& record = list[at.item];
        if (key.keyframe) {
            if constexpr (requires { record.keyframes; }) {
                // Keyframes are matched by time because their index shifts. If the menu was opened
                // on keyframe 2 and keyframe 0 is then deleted, the one sought now sits at 1; the
                // old index serves as the hint.
                const std::optional<std::size_t> k =
                    find_keyframe_by_time_key(record.keyframes, key.time, static_cast<std::size_t>(key.was.sub));
                if (!k) return false;
                at.sub = *k;
                return true;
            }
            return false;
        }
        if (key.modifier) {
            if constexpr (requires { record.modifiers; }) {
                // Same search as for scenes and items, with the prefix capture used when it stored
                // the modifier's id.
                const std::optional<index> m = find_record(record.modifiers, "modifier", key.sub, key.was.sub);
                if (!m) return false;
                at.sub = *m;
                return true;
            }
            return false;
        }
        return true;
    });
    if (!found) return std::nullopt;
    return at;
}

// Maps a parsed reference's track kind to its list. Every kind other than camera, light and object
// lands on postprocess, so a new track kind needs its own case here.
scene_list list_of(explorer_track_kind kind) {
    switch (kind) {
        case explorer_track_kind::camera: return scene_list::camera;
        case explorer_track_kind::light: return scene_list::light;
        case explorer_track_kind::object: return scene_list::object;
        default: return scene_list::postprocess;
    }
}

// A resource kept by its effective id.
struct resource_key {
    // Compared with the prefix of the resource list the item was built for, as the id alone does
    // not tell which list it belongs to.
    std::string id;
    // Position at the opening, tried first by find_record.
    index was = 0;
};

// The menu being built for one node: items whose actions find their records again first.
class menu_builder {
public:
    // Items copy the explorer pointer, so the explorer must outlive the menu they end up in. The
    // project reference is read only while the menu is being built.
    menu_builder(ObjectExplorer& explorer, const project& p) : e_(&explorer), p_(p) {}

    // In the order they are shown; menu_items moves the vector out at the end.
    std::vector<menu_item> items;

    // An item whose action needs nothing of the project.
    template <typename Action>
    void plain(std::string label, Action action) {
        // Nothing is checked before the action runs, not even that a document is open.
        items.push_back({std::move(label), true, std::function<void()>(std::move(action))});
    }
    // Carries an empty function, which must not be called; the false flag marks the item as not
    // selectable.
    void disabled(std::string label) { items.push_back({std::move(label), false, {}}); }

    // An item on the node's records; disabled (and doing nothing) when they are missing now. The action
    // gets the explorer and the records' positions at the time it is chosen.
    template <typename Action>
    void on_records(std::string label, bool enabled, const std::optional<node_key>& key, Action action) {
        // Without a key there is nothing to find later, so the item is still listed but disabled,
        // whatever enabled says.
        if (!key) return disabled(std::move(label));
        ObjectExplorer* e = e_;
        // Captures the explorer pointer, the key and the action by value, and not this: the
        // builder is a local of menu_items and is gone by the time an item is chosen.
        items.push_back({std::move(label), enabled, [e, k = *key, action] {
                             // The document is read again through the explorer, since it may have
                             // been closed or replaced while the menu was open.
                             if (e->document == nullptr) return;
                             if (const std::optional<node_at> at = resolve(*e->document, k)) action(*e, *at);
                         }});
    }

    // An item on a resource of one of the project's lists.
    template <typename Record, typename Action>
    void on_resource(std::string label, std::vector<Record> project_resources::*list, const char* prefix, index i,
                     Action action) {
        // The list is passed as a pointer to member, so the same item can read it from the project
        // now and from the explorer's current document later, without keeping a reference to
        // either vector.
        const std::optional<std::string> id = key_at(p_.resources.*list, prefix, i);
        if (!id) return disabled(std::move(label));
        ObjectExplorer* e = e_;
        // prefix is kept as a bare pointer, so it must point to a string that lives as long as the
        // item; the callers pass literals.
        items.push_back({std::move(label), true, [e, list, prefix, k = resource_key{*id, i}, action] {
                             if (e->document == nullptr) return;
                             if (const std::optional<index> at = find_record(e->document->resources.*list, prefix, k.id, k.was))
                                 action(*e, *at);
                         }});
    }

    std::optional<node_key> key(node_key base, const node_at& at) const { return capture(p_, std::move(base), at); }
    // The item and sub positions are placeholders: with list left at none they are not looked at.
    std::optional<node_key> scene_key(index s) const { return key(node_key{}, node_at{s, 0, 0}); }

private:
    ObjectExplorer* e_;
    const project& p_;
};

// Adds the items for one group node of scene s. Each is tied to the scene by key, so it adds to
// that scene even if scenes were reordered meanwhile. An unknown word adds nothing.
void build_group_menu(menu_builder& m, const project& p, index s, std::string_view word) {
    const std::optional<node_key> scene = m.scene_key(s);
    if (word == "cameras") {
        m.on_records("Add Camera", true, scene, [](ObjectExplorer& e, node_at at) { fire_copy(e.on_add_camera, at.scene); });
    } else if (word == "lights") {
        m.on_records("Add Light", true, scene, [](ObjectExplorer& e, node_at at) { fire_copy(e.on_add_light, at.scene); });
    } else if (word == "objects") {
        const auto& assets = p.resources.object_assets;
        // A single disabled line explains why nothing can be added, which also keeps the menu from
        // being empty and so not opening.
        if (assets.empty()) return m.disabled("No object assets");
        for (std::size_t a = 0; a < assets.size(); ++a) {
            // These items depend on two records. The scene goes through the node key, and the
            // asset's id and position are captured separately and looked up inside the action.
            const std::string asset_id = effective_item_id(assets[a].id, "object_asset", a);
            const std::string& name = assets[a].name.empty() ? assets[a].id : assets[a].name;
            m.on_records(fmt::format("Add {}", name), true, scene, [asset_id, a](ObjectExplorer& e, node_at at) {
                // e.document can be used without a test here, because on_records checks it and
                // resolves the scene before calling the action.
                const std::optional<index> asset = find_record(e.document->resources.object_assets, "object_asset",
                                                               asset_id, a);
                if (!asset) return;
                // The fallback callback receives the scene alone, so which asset was picked is not
                // passed on.
                if (e.on_add_object_with_asset) fire_copy(e.on_add_object_with_asset, at.scene, *asset);
                else fire_copy(e.on_add_object, at.scene);
            });
        }
    } else if (word == "layers") {
        m.on_records("Add Texture Layer", true, scene,
                     [](ObjectExplorer& e, node_at at) { fire_copy(e.on_add_texture_layer, at.scene, 10); });
        m.on_records("Add Procedural Layer", true, scene,
                     [](ObjectExplorer& e, node_at at) { fire_copy(e.on_add_procedural_layer, at.scene, -20); });
        m.on_records("Add 3D Scene Anchor", true, scene,
                     [](ObjectExplorer& e, node_at at) { fire_copy(e.on_add_scene_anchor_layer, at.scene); });
    } else if (word == "audio") {
        const auto& tracks = p.resources.audio_tracks;
        if (tracks.empty()) return m.disabled("No audio assets");
        for (std::size_t n = 0; n < tracks.size(); ++n) {
            // As with object assets, the track is found again by id when the item is chosen, and a
            // track deleted meanwhile makes the item do nothing.
            const std::string track_id = effective_item_id(tracks[n].id, "audio", n);
            const std::string& name = tracks[n].name.empty() ? tracks[n].id : tracks[n].name;
            m.on_records(fmt::format("Add {}", name), true, scene, [track_id, n](ObjectExplorer& e, node_at at) {
                if (const std::optional<index> track =
                        find_record(e.document->resources.audio_tracks, "audio", track_id, n))
                    fire_copy(e.on_add_audio_clip, at.scene, *track);
            });
        }
    } else if (word == "postprocess") {
        m.on_records("Add Post Processing Track", true, scene,
                     [](ObjectExplorer& e, node_at at) { fire_copy(e.on_add_postprocess_track, at.scene); });
    }
}

void build_layer_menu(menu_builder& m, const project& p, index s, index i) {
    node_key base;
    base.list = scene_list::layer;
    // Empty when s or i is out of range. The count and shown lines below rely on this before they
    // index the scene and its layers.
    const std::optional<node_key> layer = m.key(base, node_at{s, i, 0});
    const bool valid = layer.has_value();
    const std::size_t count = valid ? p.scenes[s].framebuffer_layers.size() : 0;
    const bool shown = valid && p.scenes[s].framebuffer_layers[i].enabled;
    // Wraps a member callback taking (scene, item) into an action. The member pointer is read when
    // the item is chosen, so the callback set on the explorer at that moment is the one used.
    const auto scene_layer = [](auto ObjectExplorer::*callback) {
        return [callback](ObjectExplorer& e, node_at at) { fire_copy(e.*callback, at.scene, at.item); };
    };
    m.on_records("Properties", valid, layer, scene_layer(&ObjectExplorer::on_layer_properties));
    m.on_records("Duplicate", valid, layer, scene_layer(&ObjectExplorer::on_duplicate_layer));
    // The label reflects the state at the opening; the same toggle callback is used for both
    // labels.
    m.on_records(shown ? "Hide Layer" : "Show Layer", valid, layer, scene_layer(&ObjectExplorer::on_toggle_layer));
    m.on_records("Isolate Layer", valid, layer, scene_layer(&ObjectExplorer::on_isolate_layer));
    m.on_records("Show All Layers", valid, layer,
                 [](ObjectExplorer& e, node_at at) { fire_copy(e.on_show_all_layers, at.scene); });
    // The last argument is the step, -1 towards the start of the list. The enabled flag is fixed
    // at the opening, while the position sent is the layer's current one.
    m.on_records("Move Up", valid && i > 0, layer,
                 [](ObjectExplorer& e, node_at at) { fire_copy(e.on_move_layer, at.scene, at.item, -1); });
    // With 3 layers, index 1 gives 2 < 3 and is enabled, index 2 gives 3 < 3 and is not. Adding to
    // i avoids subtracting from an unsigned count that may be 0.
    m.on_records("Move Down", valid && i + 1 < count, layer,
                 [](ObjectExplorer& e, node_at at) { fire_copy(e.on_move_layer, at.scene, at.item, 1); });
    m.on_records("Delete", valid, layer, scene_layer(&ObjectExplorer::on_delete_layer));
}

void build_keyframe_menu(menu_builder& m, const ObjectExplorer::keyframe_ref& ref) {
    node_key base;
    base.list = list_of(ref.kind);
    base.keyframe = true;
    // ref's positions come from the node id and may be out of range; then the key is empty and
    // both items are disabled.
    const std::optional<node_key> key = m.key(base, node_at{ref.scene, ref.item, ref.keyframe});
    const explorer_track_kind kind = ref.kind;
    // The reference is rebuilt from the resolved positions; the one the menu was opened with may
    // point at another keyframe by now.
    m.on_records("Edit", true, key, [kind](ObjectExplorer& e, node_at at) {
        e.edit_keyframe(ObjectExplorer::keyframe_ref{at.scene, at.item, at.sub, kind});
    });
    m.on_records("Delete", true, key, [kind](ObjectExplorer& e, node_at at) {
        // Postprocess keyframes go to their own callback because delete_keyframe refuses that kind
        // and returns false.
        if (kind == explorer_track_kind::postprocess) fire_copy(e.on_delete_postprocess_keyframe, at.scene, at.item, at.sub);
        else e.delete_keyframe(ObjectExplorer::keyframe_ref{at.scene, at.item, at.sub, kind});
    });
}

void build_modifier_menu(menu_builder& m, const ObjectExplorer::modifier_ref& ref) {
    node_key base;
    base.list = list_of(ref.kind);
    base.modifier = true;
    // Captures the modifier's id, so the items follow the modifier when others before it are
    // removed.
    const std::optional<node_key> key = m.key(base, node_at{ref.scene, ref.item, ref.modifier});
    const explorer_track_kind kind = ref.kind;
    m.on_records("Edit", true, key, [kind](ObjectExplorer& e, node_at at) {
        // Any kind other than camera or light uses the object callback.
        const auto& callback = kind == explorer_track_kind::camera  ? e.on_edit_camera_modifier
                               : kind == explorer_track_kind::light ? e.on_edit_light_modifier
                                                                    : e.on_edit_object_modifier;
        fire_copy(callback, at.scene, at.item, at.sub);
    });
    m.on_records("Delete", true, key, [kind](ObjectExplorer& e, node_at at) {
        e.delete_modifier(ObjectExplorer::modifier_ref{at.scene, at.item, at.sub, kind});
    });
}

// Camera, light and object tracks and scene audio clips.
void build_item_menu(menu_builder& m, scene_list list, const ObjectExplorer::item_ref& ref) {
    node_key base;
    base.list = list;
    const std::optional<node_key> key = m.key(base, node_at{ref.scene, ref.index, 0});
    // Same wrapping as in the layer menu: the action passes the resolved scene and item positions
    // and leaves sub out.
    const auto scene_item = [](auto ObjectExplorer::*callback) {
        return [callback](ObjectExplorer& e, node_at at) { fire_copy(e.*callback, at.scene, at.item); };
    };
    switch (list) {
        case scene_list::clip:
            m.on_records("Properties", true, key, scene_item(&ObjectExplorer::on_edit_audio_clip));
            m.on_records("Remove From Timeline", true, key, scene_item(&ObjectExplorer::on_remove_audio_clip));
            break;
        case scene_list::camera:
            m.on_records("Add Orbit Modifier", true, key, scene_item(&ObjectExplorer::on_add_orbit_modifier));
            m.on_records("Properties", true, key, scene_item(&ObjectExplorer::on_camera_properties));
            m.on_records("Remove From Scene", true, key, scene_item(&ObjectExplorer::on_remove_camera));
            break;
        case scene_list::light:
            m.on_records("Properties", true, key, scene_item(&ObjectExplorer::on_light_properties));
            m.on_records("Remove From Scene", true, key, scene_item(&ObjectExplorer::on_remove_light));
            break;
        // Object tracks. menu_items passes clip, camera, light or object, so no other list arrives
        // here.
        default:
            m.on_records("Properties", true, key, scene_item(&ObjectExplorer::on_object_properties));
            m.on_records("Remove From Scene", true, key, scene_item(&ObjectExplorer::on_remove_object));
            break;
    }
}

}  // namespace

// Picks the menu by testing the node id from the exact group names to the parsed references; the
// first branch that fits wins. An id that fits none, or has an unreadable number, gives an empty
// list, and handle_context_menu then opens nothing.
std::vector<menu_item> ObjectExplorer::menu_items(const std::string& id) {
    if (document == nullptr) return {};
    const project& p = *document;
    menu_builder m(*this, p);
    // The parts are views into id, so they are used only within this call; what an item needs
    // later is copied into its key.
    const std::vector<std::string_view> parts = split_node_id(id);

    if (id == "scenes") {
        m.plain("Add Scene", [this] { fire_copy(on_add_scene); });
    } else if (id == "resources/textures") {
        m.plain("Add Texture", [this] { fire_copy(on_add_texture); });
    } else if (id == "resources/audio") {
        m.plain("Load Audio", [this] { fire_copy(on_load_audio); });
    } else if (id == "resources/objects") {
        // Matches a scene node such as "scenes/2", which splits into "scenes" and "2". Deeper ids
        // have more parts and go on to the branches below.
        m.plain("Add Object", [this] { fire_copy(on_add_object_asset); });
    } else if (id.size() >= 7 && id.compare(0, 7, "scenes/") == 0 && parts.size() == 2) {
        const std::optional<index> s = read_node_number(parts[1]);
        if (!s) return {};
        const std::optional<node_key> scene = m.scene_key(*s);
        m.on_records("Set Active", true, scene, [](ObjectExplorer& e, node_at at) { fire_copy(e.on_select_scene, at.scene); });
        m.on_records("Duplicate", true, scene,
                     [](ObjectExplorer& e, node_at at) { fire_copy(e.on_duplicate_scene, at.scene); });
        // Disabled when one scene is left, judged by the number of scenes at the opening.
        m.on_records("Delete", p.scenes.size() > 1, scene,
                     [](ObjectExplorer& e, node_at at) { fire_copy(e.on_delete_scene, at.scene); });
    } else if (parts.size() == 4 && parts[0] == "scenes" && parts[2] == "environment" && parts[3] == "sky") {
        const std::optional<index> s = read_node_number(parts[1]);
        if (!s) return {};
        m.on_records("Edit Sky", true, m.scene_key(*s), [](ObjectExplorer& e, node_at at) { fire_copy(e.on_edit_sky, at.scene); });
    } else if (parts.size() == 3 && parts[0] == "scenes" &&
               (parts[2] == "cameras" || parts[2] == "lights" || parts[2] == "objects" || parts[2] == "layers" ||
                parts[2] == "audio" || parts[2] == "postprocess")) {
        const std::optional<index> s = read_node_number(parts[1]);
        if (!s) return {};
        // The branch condition lists the words build_group_menu knows, so a new group has to be
        // added in both places.
        build_group_menu(m, p, *s, parts[2]);
    } else if (parts.size() == 4 && parts[0] == "scenes" && parts[2] == "layers") {
        const std::optional<index> s = read_node_number(parts[1]);
        const std::optional<index> i = read_node_number(parts[3]);
        if (!s || !i) return {};
        build_layer_menu(m, p, *s, *i);
    } else if (const std::optional<keyframe_ref> key = parse_keyframe_ref(id)) {
        build_keyframe_menu(m, *key);
    } else if (const std::optional<modifier_ref> mod = parse_modifier_ref(id)) {
        build_modifier_menu(m, *mod);
    } else if (const std::optional<index> t = parse_texture_index(id)) {
        m.on_resource("Edit", &project_resources::textures, "texture", *t,
                      [](ObjectExplorer& e, index at) { fire_copy(e.on_edit_texture, at); });
        m.on_resource("Delete", &project_resources::textures, "texture", *t,
                      [](ObjectExplorer& e, index at) { e.delete_texture(at); });
    } else if (const std::optional<index> a = parse_object_asset_index(id)) {
        const auto assets = &project_resources::object_assets;
        m.on_resource("Add To Active Scene", assets, "object_asset", *a,
                      [](ObjectExplorer& e, index at) { fire_copy(e.on_add_object_asset_to_active_scene, at); });
        m.on_resource("Edit", assets, "object_asset", *a, [](ObjectExplorer& e, index at) { e.edit_object_asset(at); });
        m.on_resource("Delete", assets, "object_asset", *a, [](ObjectExplorer& e, index at) { e.delete_object_asset(at); });
    } else if (parts.size() == 3 && parts[0] == "resources" && parts[1] == "audio") {
        const std::optional<index> n = read_node_number(parts[2]);
        if (!n) return {};
        const auto tracks = &project_resources::audio_tracks;
        m.on_resource("Add To Active Scene", tracks, "audio", *n,
                      [](ObjectExplorer& e, index at) { fire_copy(e.on_add_audio_to_active_scene, at); });
        m.on_resource("Edit", tracks, "audio", *n, [](ObjectExplorer& e, index at) { fire_copy(e.on_edit_audio, at); });
        m.on_resource("Delete", tracks, "audio", *n, [](ObjectExplorer& e, index at) { e.delete_audio_track(at); });
    } else if (const std::optional<item_ref> clip = parse_item_ref(id, "audio")) {
        build_item_menu(m, scene_list::clip, *clip);
    } else if (const std::optional<item_ref> camera = parse_item_ref(id, "cameras")) {
        build_item_menu(m, scene_list::camera, *camera);
    } else if (const std::optional<item_ref> light = parse_item_ref(id, "lights")) {
        build_item_menu(m, scene_list::light, *light);
    } else if (const std::optional<item_ref> object = parse_item_ref(id, "objects")) {
        build_item_menu(m, scene_list::object, *object);
    }
    // m.items is a member of a local, so a plain return would copy it; the explicit move avoids
    // that.
    return std::move(m.items);
}

void ObjectExplorer::handle_context_menu(const tree_node& node, float x, float y) {
    if (context_menu == nullptr || document == nullptr) return;
    std::vector<menu_item> items = menu_items(node.id);
    // An empty list means the node has no menu, so a menu that is already open is left alone here.
    if (items.empty()) return;
    context_menu->open_at(std::move(items), x, y);
}

// Runs an edit through on_edit_project when it is set, otherwise directly on the document. The
// result tells whether the project was changed; kind reaches only the callback.
bool ObjectExplorer::run_edit(timeline_change_kind kind, const project_edit& edit) {
    if (on_edit_project) {
        // Calling a copy keeps the function alive for the whole call even if it assigns
        // on_edit_project while running.
        const auto run = on_edit_project;
        return run(kind, edit);
    }
    return document != nullptr && edit(*document);
}

void ObjectExplorer::edit_keyframe(const keyframe_ref& ref) {
    if (document == nullptr) return;
    node_key base;
    base.list = list_of(ref.kind);
    base.keyframe = true;
    // Used purely as a range check and the key is dropped. It must stay ahead of the
    // document->scenes[ref.scene] access below.
    if (!capture(*document, base, node_at{ref.scene, ref.item, ref.keyframe})) return;
    if (ref.kind == explorer_track_kind::postprocess) {
        fire_copy(on_edit_postprocess_keyframe, ref.scene, ref.item, ref.keyframe);
        return;
    }
    // The camera, light and object callbacks identify the scene by effective id, unlike the
    // postprocess callback above, which takes its position.
    const std::string scene_id = effective_scene_id(document->scenes[ref.scene].id, ref.scene);
    const auto& callback = ref.kind == explorer_track_kind::camera  ? on_edit_camera_keyframe
                           : ref.kind == explorer_track_kind::light ? on_edit_light_keyframe
                                                                    : on_edit_object_keyframe;
    fire_copy(callback, scene_id, ref.item, ref.keyframe);
}

namespace {

// Erases keyframe or modifier of one track; false when a position is out of range.
template <typename Track>
bool erase_keyframe(std::vector<Track>& tracks, index item, index key) {
    // The item is tested first, as the second test indexes tracks with it.
    if (item >= tracks.size() || key >= tracks[item].keyframes.size()) return false;
    // write() is asked for only after the range checks, so a refused delete does not touch the
    // keyframes.
    auto& keys = tracks[item].keyframes.write();
    keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(key));
    return true;
}

template <typename Track>
bool erase_modifier(std::vector<Track>& tracks, index item, index m) {
    // Same order of tests as erase_keyframe; modifiers are edited in place, without a write()
    // step.
    if (item >= tracks.size() || m >= tracks[item].modifiers.size()) return false;
    auto& mods = tracks[item].modifiers;
    mods.erase(mods.begin() + static_cast<std::ptrdiff_t>(m));
    return true;
}

}  // namespace

// Removes a camera, light or object keyframe and returns true only if one was erased. A bad
// position or a refused edit returns false and triggers no refresh.
bool ObjectExplorer::delete_keyframe(const keyframe_ref& ref) {
    if (document == nullptr || ref.kind == explorer_track_kind::postprocess) return false;
    if (ref.scene >= document->scenes.size()) return false;
    // The edit holds its own copy, so it does not depend on how long the caller's reference lives.
    const keyframe_ref r = ref;
    const bool removed = run_edit(timeline_change_kind::transform, [r](project& p) {
        // Checked again because the edit works on the project it is handed, which run_edit may
        // leave to the callback to choose.
        if (r.scene >= p.scenes.size()) return false;
        scene_record& scene = p.scenes[r.scene];
        if (r.kind == explorer_track_kind::camera) return erase_keyframe(scene.camera_tracks, r.item, r.keyframe);
        if (r.kind == explorer_track_kind::light) return erase_keyframe(scene.light_tracks, r.item, r.keyframe);
        // Postprocess was refused at the top, so what remains is an object track.
        return erase_keyframe(scene.object_tracks, r.item, r.keyframe);
    });
    if (!removed) return false;
    // Reached after a successful edit only, so both refreshes see the project without the
    // keyframe.
    fire_copy(on_refresh_editors);
    fire_copy(on_refresh_after_edit);
    return true;
}

// Follows the same path as delete_keyframe: early checks, one edit through run_edit, then the two
// refreshes on success.
bool ObjectExplorer::delete_modifier(const modifier_ref& ref) {
    if (document == nullptr || ref.kind == explorer_track_kind::postprocess) return false;
    if (ref.scene >= document->scenes.size()) return false;
    const modifier_ref r = ref;
    const bool removed = run_edit(timeline_change_kind::transform, [r](project& p) {
        if (r.scene >= p.scenes.size()) return false;
        scene_record& scene = p.scenes[r.scene];
        if (r.kind == explorer_track_kind::camera) return erase_modifier(scene.camera_tracks, r.item, r.modifier);
        if (r.kind == explorer_track_kind::light) return erase_modifier(scene.light_tracks, r.item, r.modifier);
        // The item and modifier positions are checked inside erase_modifier; a false from there
        // becomes the result of the whole call.
        return erase_modifier(scene.object_tracks, r.item, r.modifier);
    });
    if (!removed) return false;
    fire_copy(on_refresh_editors);
    fire_copy(on_refresh_after_edit);
    return true;
}

// Checks the position and hands it to the callback; nothing is erased from the document here. The
// object asset and audio track versions below work the same way.
void ObjectExplorer::delete_texture(index texture) {
    if (document == nullptr || texture >= document->resources.textures.size()) return;
    fire_copy(on_delete_texture, texture);
}

void ObjectExplorer::delete_object_asset(index asset) {
    if (document == nullptr || asset >= document->resources.object_assets.size()) return;
    fire_copy(on_delete_object_asset, asset);
}

void ObjectExplorer::delete_audio_track(index track) {
    if (document == nullptr || track >= document->resources.audio_tracks.size()) return;
    fire_copy(on_delete_audio_track, track);
}

// A set callback replaces the built-in mesh editor entirely and receives the position without a
// range check here. Otherwise a document, an editor and a valid position are all needed, or
// nothing happens.
void ObjectExplorer::edit_object_asset(index asset) {
    if (on_edit_object_asset) return fire_copy(on_edit_object_asset, asset);
    if (document == nullptr || mesh_editor == nullptr || asset >= document->resources.object_assets.size()) return;
    // Both panels get the current textures before the object is opened, so their choices match
    // this document.
    mesh_editor->surface_panel.set_texture_choices(document->resources.textures);
    mesh_editor->operator_panel.set_texture_choices(document->resources.textures);
    mesh_editor->open_object(asset, document->resources.object_assets[asset]);
}

}  // namespace velmar::gamedev::engine::gui
