// The timeline's right-click menus: the scene menu on a scene header and the row menu on a row. Each opening
// builds every item afresh; an action holds ids and row copies, never positions, and finds its records again
// when chosen, so a menu left open across edits, undo or a rebuild acts on what it named or not at all.
#include "engine/gui/workspace/editor_workspace.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "engine/editing/clip_object_pairs.h"
#include "engine/editing/record_lookups.h"
#include "engine/gui/components/toolkit.h"
#include "engine/project/project.h"
#include "gui/gui_context_menu.h"

namespace velmar::gamedev::engine::gui {

namespace {

using entry = timeline_entry;
using menu_item = toolkit::gui_context_menu::item;

// Rows store their kind as a plain integer, so the enum value is converted for the comparison.
bool is_kind(const entry& row, timeline_entry_kind kind) { return row.kind == static_cast<std::int32_t>(kind); }

// Which keyframe groups of the row menu a row can take.
struct row_capabilities {
    // An ordinary keyframe, or a control keyframe on an audio channel.
    bool add = false;
    bool procedural = false;
    // A remove keyframe, which the menu of a framebuffer layer calls a stop keyframe.
    bool remove = false;
    // Governs all six bake items at once.
    bool bake = false;
};

// Sorts the row by kind and by whether it is a channel. A framebuffer layer's channel, for
// example, gets add and remove but neither procedural nor bake, and a row of a kind not named here
// gets nothing.
row_capabilities capabilities_of(const entry& row) {
    const bool light = is_kind(row, timeline_entry_kind::light);
    const bool camera = is_kind(row, timeline_entry_kind::camera);
    const bool object = is_kind(row, timeline_entry_kind::object);
    const bool layer = is_kind(row, timeline_entry_kind::framebuffer_layer);
    row_capabilities c;
    // An audio row takes keys only as a channel; a placed clip has menu items of its own.
    c.add = light || camera || object || layer || is_kind(row, timeline_entry_kind::scene) ||
            is_kind(row, timeline_entry_kind::postprocess) || (is_kind(row, timeline_entry_kind::audio) && row.is_channel);
    c.procedural = (light || camera || object || layer) && !row.is_channel;
    c.remove = c.procedural || (layer && row.is_channel);
    c.bake = (light || camera || object) && !row.is_channel;
    return c;
}

// The position of the scene clip with this effective id, or none.
std::optional<std::uint64_t> find_audio_clip(const scene_record& scene, const std::string& clip_id) {
    for (std::size_t i = 0; i < scene.audio_clips.size(); ++i) {
        if (effective_audio_id(scene.audio_clips[i].id, i) == clip_id) return i;
    }
    return std::nullopt;
}

}  // namespace

void editor_workspace::show_scene_context_menu(const std::string& scene_key, float x, float y) {
    if (timeline_context_menu == nullptr) return;
    const std::optional<std::uint64_t> found = find_scene_index_by_id(document(), scene_key);
    if (!found) return;
    const std::uint64_t i = *found;
    // The flags below are fixed when the menu opens. With three scenes, the first cannot go up and
    // the last cannot go down; a lone scene can do neither, nor be deleted.
    const std::uint64_t n = document().scenes.size();
    editor_workspace* const w = this;
    // The scene is found again by its id when the item is chosen; a scene gone by then is left alone.
    const auto on_scene = [w, scene_key](auto op) {
        // Copies of the key and the operation go into the action, which runs after this method has
        // returned.
        return [w, scene_key, op] {
            if (const std::optional<std::uint64_t> s = find_scene_index_by_id(w->document(), scene_key)) op(*w, *s);
        };
    };
    std::vector<menu_item> items;
    items.push_back({"Move Scene Up", i > 0,
                     on_scene([](editor_workspace& e, std::uint64_t s) { e.move_scene(s, -1, false); })});
    items.push_back({"Move Scene Down", i + 1 < n,
                     on_scene([](editor_workspace& e, std::uint64_t s) { e.move_scene(s, 1, false); })});
    items.push_back({"Duplicate Scene", true,
                     on_scene([](editor_workspace& e, std::uint64_t s) { e.duplicate_scene(s); })});
    items.push_back({"Delete Scene", n > 1, on_scene([](editor_workspace& e, std::uint64_t s) { e.delete_scene(s); })});
    timeline_context_menu->open_at(std::move(items), x, y);
}

// Puts the menu together from what the row is: a placed audio clip offers its properties and its
// removal, other rows their keyframe items. If the row's scene is found, items that add object
// clips and project audio follow. time is the timeline time that the adding items work at.
void editor_workspace::show_row_context_menu(const entry& row, float time, float x, float y,
                                             std::vector<std::uint64_t> key_positions) {
    if (timeline_context_menu == nullptr) return;
    editor_workspace* const w = this;
    const project& p = document();
    const std::optional<std::uint64_t> scene_index = find_scene_index_by_id(p, row.scene_id);
    const std::string scene_key = row.scene_id;
    std::vector<menu_item> items;

    // A step that refreshes the views when the operation took.
    const auto refreshing = [w](auto op) {
        // The operation reports through its result whether it changed anything, and a false leaves
        // the views alone.
        return [w, op] {
            if (op(*w)) w->refresh_after_edit();
        };
    };
    // An action on the row's scene, found again by its id when chosen.
    const auto on_scene = [w, scene_key](auto op) {
        return [w, scene_key, op] {
            if (const std::optional<std::uint64_t> s = find_scene_index_by_id(w->document(), scene_key)) op(*w, *s);
        };
    };

    if (is_kind(row, timeline_entry_kind::audio) && !row.is_channel) {
        // A placed audio clip: its properties and its removal.
        if (scene_index && find_audio_clip(p.scenes[*scene_index], row.item_id)) {
            const std::string clip_id = row.item_id;
            // on_scene is captured by reference since on_clip is used only while the menu is being
            // built; the action it returns owns copies. The scene is looked up first, then the
            // clip within it, and a miss at either step does nothing.
            const auto on_clip = [&on_scene, clip_id](auto op) {
                return on_scene([clip_id, op](editor_workspace& e, std::uint64_t s) {
                    if (const std::optional<std::uint64_t> c = find_audio_clip(e.document().scenes[s], clip_id))
                        op(e, s, *c);
                });
            };
            items.push_back({"Properties", true, on_clip([](editor_workspace& e, std::uint64_t s, std::uint64_t c) {
                                 e.open_audio_clip_properties(s, c);
                             })});
            items.push_back({"Remove From Timeline", true,
                             on_clip([](editor_workspace& e, std::uint64_t s, std::uint64_t c) {
                                 e.delete_audio_clip(s, c);
                             })});
        }
    } else {
        const row_capabilities can = capabilities_of(row);
        // One edit and one delete item for each key handed in. Delete needs a position within
        // key_times, while edit is offered for others too.
        for (const std::uint64_t k : key_positions) {
            const std::string key = timeline_key_label(row, k);
            items.push_back({fmt::format("Edit {}", key), true, [w, row, k] { w->edit_timeline_key(row, k); }});
            items.push_back({fmt::format("Delete {}", key), k < row.key_times.size(),
                             refreshing([row, k](editor_workspace& e) { return e.delete_keyframe_by_index(row, k); })});
        }
        // Tells adding a key at this time apart from the items for keys already there.
        const char* here = key_positions.empty() ? "" : " Here";
        const bool automation = is_kind(row, timeline_entry_kind::audio);
        items.push_back({fmt::format("{}{}", automation ? "Add Audio Control Keyframe" : "Add Linear Keyframe", here),
                         can.add, [w, row, time] {
                             // The views are refreshed before the editor opens on the new key, and
                             // a failed add opens nothing. The extra step is why refreshing is not
                             // used here.
                             if (!w->add_keyframe_at(row, time)) return;
                             w->refresh_after_edit();
                             w->edit_keyframe_at(row, time, std::string());
                         }});
        items.push_back({fmt::format("Add Procedural Keyframe{}", here), can.procedural,
                         refreshing([row, time](editor_workspace& e) { return e.add_procedural_keyframe_at(row, time); })});
        struct bake_item {
            const char* label;
            bool remove_modifiers;
            double step;
        };
        // The step is in seconds; the copy variants pass false so that the modifiers stay.
        static constexpr bake_item bakes[] = {
            {"Bake Procedural To Keyframes", true, 0.1},
            {"Bake Procedural Fine 0.05s", true, 0.05},
            {"Bake Procedural Coarse 0.25s", true, 0.25},
            {"Bake Procedural Copy To Keyframes", false, 0.1},
            {"Bake Procedural Copy Fine 0.05s", false, 0.05},
            {"Bake Procedural Copy Coarse 0.25s", false, 0.25},
        };
        for (const bake_item& b : bakes) {
            items.push_back({b.label, can.bake, refreshing([row, b](editor_workspace& e) {
                                 return e.bake_row_modifiers(row, b.remove_modifiers, b.step);
                             })});
        }
        const bool layer = is_kind(row, timeline_entry_kind::framebuffer_layer);
        items.push_back({fmt::format("{}{}", layer ? "Add Stop Layer Keyframe" : "Add Remove Keyframe", here), can.remove,
                         refreshing([row, time](editor_workspace& e) { return e.add_remove_keyframe_at(row, time); })});
    }

    // A row whose scene cannot be found gets nothing from here on, and the menu opens with the
    // items above.
    if (scene_index) {
        const scene_record& scene = p.scenes[*scene_index];
        const double t = double{time};
        // The clip operations refresh the views themselves.
        const auto add_clip = [&on_scene, t](bool material, std::string target, std::string source) {
            // The action owns both strings; an empty source leaves the choice of pair to
            // add_timeline_clip.
            return on_scene([material, target = std::move(target), source = std::move(source), t](editor_workspace& e,
                                                                                                  std::uint64_t s) {
                e.add_timeline_clip(material, s, target, source, t);
            });
        };
        // add_timeline_clip refuses a scene with fewer than two objects, so the items are left
        // out.
        if (scene.object_tracks.size() >= 2) {
            const bool object_row = is_kind(row, timeline_entry_kind::object);
            // Only an object row fixes the target; with an empty one, add_timeline_clip uses its
            // default pair.
            const std::string target = object_row ? row.item_id : std::string();
            items.push_back({fmt::format("Add Animation Clip @ {:.3f}s", time), true, add_clip(false, target, {})});
            items.push_back({fmt::format("Add Material Clip @ {:.3f}s", time), true, add_clip(true, target, {})});
            // An object row lists the pairs for itself as the target, a scene row all pairs of the
            // scene, and other rows none. Each pair yields two items, so four pairs add eight.
            std::vector<clip_object_pair> pairs;
            if (object_row) pairs = list_clip_object_pairs(scene, target);
            else if (is_kind(row, timeline_entry_kind::scene)) pairs = list_all_clip_object_pairs(scene);
            for (const clip_object_pair& pair : pairs) {
                items.push_back({fmt::format("Add Animation Clip: {} -> {}", pair.source_label, pair.target_label), true,
                                 add_clip(false, pair.target_id, pair.source_id)});
                items.push_back({fmt::format("Add Material Clip: {} -> {}", pair.source_label, pair.target_label), true,
                                 add_clip(true, pair.target_id, pair.source_id)});
            }
        }
        const auto& audio = p.resources.audio_tracks;
        for (std::size_t j = 0; j < audio.size(); ++j) {
            // The effective id is kept rather than j, because tracks may be moved or deleted
            // before the item is chosen.
            const std::string audio_id = effective_audio_id(audio[j].id, j);
            // An unnamed track is listed by its id, so that its item still says which one it adds.
            const std::string& name = audio[j].name.empty() ? audio[j].id : audio[j].name;
            items.push_back({fmt::format("Add Audio: {} @ {:.3f}s", name, time), true,
                             on_scene([audio_id, t](editor_workspace& e, std::uint64_t s) {
                                 const auto& list = e.document().resources.audio_tracks;
                                 // Searches the list as it is when the item is chosen, which gives
                                 // the track's present position; without a match no clip is added.
                                 for (std::size_t a = 0; a < list.size(); ++a) {
                                     if (effective_audio_id(list[a].id, a) != audio_id) continue;
                                     e.add_audio_clip_to_scene(a, s, t, true);
                                     return;
                                 }
                             })});
        }
    }
    timeline_context_menu->open_at(std::move(items), x, y);
}

}  // namespace velmar::gamedev::engine::gui
