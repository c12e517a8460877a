// Keys on a row at a time: add, remove, procedural, move, delete and bake, each one command.
#include "engine/gui/workspace/editor_workspace.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "engine/app/zudadedudo_app.h"
#include "engine/editing/command_builders.h"
#include "engine/editing/modifier_commands.h"
#include "engine/editing/record_lookups.h"
#include "engine/gui/workspace/edit_times.h"
#include "engine/gui/workspace/row_key_lookups.h"
#include "engine/project/project.h"
#include "engine/timeline/keyframe_order.h"

namespace velmar::gamedev::engine::gui {

namespace {

using entry = timeline_entry;

// Automation rows need their own path in the move, add and delete functions: their keys sit inside
// the clip record and count time from the scene's start, not from the start of the timeline.
bool is_audio_automation(const entry& row) {
    return row.kind == static_cast<std::int32_t>(timeline_entry_kind::audio) && row.is_channel;
}

// Carries the row's effective item id, so the commands can address records whose stored id is
// empty as well.
timeline_target_ref target_of(const entry& row) {
    return {row.scene_id, row.item_id, target_kind_for_entry_kind(row.kind)};
}

// These are the same four kinds that visit_owners can walk; a new kind with modifiers has to be
// added to both, and to modifier_target_kind.
bool is_modifier_owner(timeline_target_kind kind) {
    return kind == timeline_target_kind::camera || kind == timeline_target_kind::light ||
           kind == timeline_target_kind::object || kind == timeline_target_kind::framebuffer_layer;
}

// Calls f(owner list, effective id prefix) with the scene's modifier owners of the kind; false for others.
template <typename F>
bool visit_owners(const scene_record& scene, timeline_target_kind kind, F&& f) {
    // The owner lists have different element types, so f must be a generic callable. Its result is
    // passed through, which lets callers report whether they found their owner.
    switch (kind) {
        case timeline_target_kind::camera:
            return f(scene.camera_tracks, "camera");
        case timeline_target_kind::light:
            return f(scene.light_tracks, "light");
        case timeline_target_kind::object:
            return f(scene.object_tracks, "object");
        case timeline_target_kind::framebuffer_layer:
            return f(scene.framebuffer_layers, "framebuffer_layer");
        default:
            return false;
    }
}

// The property editor's kind for a modifier of this owner kind.
std::int32_t modifier_target_kind(timeline_target_kind kind) {
    // The numbers match those edit_keyframe_in_scene uses for procedural keys. Framebuffer layers
    // fall under the default, so the function is meaningful only for kinds that is_modifier_owner
    // accepts.
    switch (kind) {
        case timeline_target_kind::camera:
            return 5;
        case timeline_target_kind::light:
            return 6;
        case timeline_target_kind::object:
            return 7;
        default:
            return 8;
    }
}

template <typename Key>
void sort_by_time(core::cow_vector<Key>& list) {
    // The sort is stable, so keys with equal times keep their order. With keys at 1, 2 and 3,
    // moving the first to 2 leaves it ahead of the key already there. Positions found before the
    // sort no longer hold after it.
    std::vector<Key>& keys = list.write();
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return time_before(a.time, b.time); });
}

// A modifier of the row's owner, found in one scene of the row: its effective id and a copy.
struct picked_modifier {
    // The id may differ from the one in the record, which can be empty; commands are addressed
    // with this one.
    std::string id;
    modifier record;
    // The three positions index the project as it was when picked: the scene, the owner in its
    // list, and the modifier within the owner. They go stale once a command changes those lists.
    std::size_t scene = 0;
    std::size_t owner = 0;
    std::size_t position = 0;
};

// In each scene of the row, in order, the modifier `pick` (modifiers, owner id -> position or none) chooses
// in the first owner answering to the row's item id where it chooses one; with first_owner_only, only that
// scene's first such owner is asked. A refused command restores the project, so the candidates can be taken
// before any of them runs.
template <typename Pick>
std::vector<picked_modifier> pick_row_modifiers(const project& p, const entry& row, bool first_owner_only, Pick pick) {
    std::vector<picked_modifier> out;
    const timeline_target_kind kind = target_kind_for_entry_kind(row.kind);
    for (std::size_t s = 0; s < p.scenes.size(); ++s) {
        if (effective_scene_id(p.scenes[s].id, s) != row.scene_id) continue;
        // The visitor's result is ignored here: a scene without a matching owner simply adds no
        // candidate, and a kind without modifiers gives an empty list.
        visit_owners(p.scenes[s], kind, [&](const auto& owners, const char* prefix) {
            for (std::size_t i = 0; i < owners.size(); ++i) {
                const std::string owner_id = effective_item_id(owners[i].id, prefix, i);
                if (owner_id != row.item_id) continue;
                const std::optional<std::size_t> m = pick(owners[i].modifiers, owner_id);
                if (m) {
                    const modifier& found = owners[i].modifiers[*m];
                    out.push_back({effective_modifier_id(found.id, owner_id, *m), found, s, i, *m});
                    return true;
                }
                // Without this stop, a second owner with the same effective id would be asked when
                // the first has no fitting modifier. Time lookups want that; lookups by a listed
                // key id do not.
                if (first_owner_only) return false;
            }
            return false;
        });
    }
    return out;
}

// The row's object track: scenes and tracks by effective id, the first found.
struct object_match {
    std::string object_id;
    object_track track;
};
// Returns a copy of the track, so callers can change it freely and hand the whole record to a
// command; the project itself is written only when that command runs.
std::optional<object_match> find_object(const project& p, const entry& row) {
    for (std::size_t s = 0; s < p.scenes.size(); ++s) {
        if (effective_scene_id(p.scenes[s].id, s) != row.scene_id) continue;
        const auto& tracks = p.scenes[s].object_tracks;
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            const std::string id = effective_object_id(tracks[i].id, i);
            if (id == row.item_id) return object_match{id, tracks[i]};
        }
    }
    return std::nullopt;
}

// The row's audio clip, with its scene's start.
struct clip_match {
    // Kept beside the clip because control key times are relative to it: timeline time minus this
    // start gives the time stored in a key.
    double scene_start = 0.0;
    audio_track clip;
};
std::optional<clip_match> find_clip(const project& p, const entry& row) {
    for (std::size_t s = 0; s < p.scenes.size(); ++s) {
        if (effective_scene_id(p.scenes[s].id, s) != row.scene_id) continue;
        const auto& clips = p.scenes[s].audio_clips;
        for (std::size_t i = 0; i < clips.size(); ++i) {
            if (effective_audio_id(clips[i].id, i) == row.item_id) return clip_match{p.scenes[s].start_time, clips[i]};
        }
    }
    return std::nullopt;
}

// The "Sine + Shake" modifier a procedural key adds, before its id and duration are known.
modifier sine_and_shake(bool light, double start) {
    // A light varies its intensity by 0.25, any other owner its vertical position by 0.1. The
    // shake on top is smaller, a fifth of the main swing for lights and a quarter for the rest,
    // and five times as fast. A start before 0 is moved to 0.
    modifier m;
    m.name = "Sine + Shake Modifier";
    m.type = modifier_type::sine;
    m.loop = modifier_loop::repeat_forever;
    m.enabled = true;
    m.start_time = std::max(start, 0.0);
    m.repeat_count = 1;
    m.channel = light ? modifier_channel::intensity : modifier_channel::position_y;
    m.amplitude = light ? 0.25f : 0.1f;
    m.frequency = 1.0f;
    m.distorter = modifier_distorter::shake;
    m.distort_amplitude = light ? 0.05f : 0.025f;
    m.distort_frequency = 5.0f;
    return m;
}

// Call it only once the modifier has its final id and duration, because both are copied: the
// effect's id is the modifier's with "_effect_1" appended, and its length is the modifier's full
// length.
modifier_effect sine_and_shake_effect(const modifier& m) {
    modifier_effect e;
    // Copies only the shared motion part. The fields set to zero below come after it on purpose,
    // since the copy would otherwise overwrite any of them that belong to that part.
    static_cast<modifier_motion&>(e) = static_cast<const modifier_motion&>(m);
    e.angular_velocity[0] = e.angular_velocity[1] = e.angular_velocity[2] = 0.0f;
    e.center[0] = e.center[1] = e.center[2] = 0.0f;
    e.radius = e.angular_speed = e.height = e.phase = e.bias = e.distort_phase = 0.0f;
    e.id = m.id + "_effect_1";
    e.name = "Sine + Shake";
    e.blend = effect_blend::additive;
    e.enabled = true;
    e.local_start = 0.0;
    e.duration = m.duration;
    e.loop = m.loop;
    e.repeat_count = m.repeat_count;
    e.ease_in = e.ease_out = interpolation_mode::smoothstep;
    e.ease_in_duration = e.ease_out_duration = 0.25f;
    return e;
}

}  // namespace

// Material and automation keys are moved by editing a copy of their whole track or clip and
// replacing the record in one command. Procedural keys move their modifier's start, and other keys
// go through the keyframe command.
bool editor_workspace::move_keyframe_at(const entry& row, float from, float to) {
    const project& p = document();
    if (row.is_material_channel()) {
        const std::optional<object_match> found = find_object(p, row);
        if (!found) return false;
        object_track copy = found->track;
        const std::optional<std::size_t> k = key_at(copy.material_keyframes, double{from});
        if (!k) return false;
        // A material key cannot be moved before 0. The position k is used here for the last time,
        // because the sort that follows may place the key elsewhere.
        copy.material_keyframes[*k].time = std::max(double{to}, 0.0);
        sort_by_time(copy.material_keyframes);
        return execute(make_set_value_command(row.scene_id, found->object_id, std::move(copy))).ok;
    }
    if (is_audio_automation(row)) {
        const std::optional<clip_match> found = find_clip(p, row);
        if (!found) return false;
        // Both ends are shifted into scene time and held at 0. In a scene starting at 10, a move
        // from 12 to 9 becomes one from 2 to 0.
        const double rel_from = std::max(double{from} - found->scene_start, 0.0);
        const double rel_to = std::max(double{to} - found->scene_start, 0.0);
        audio_track copy = found->clip;
        const std::optional<std::size_t> k = key_at(copy.control_keyframes, rel_from);
        if (!k) return false;
        copy.control_keyframes[*k].time = rel_to;
        sort_by_time(copy.control_keyframes);
        return execute(make_update_audio_clip_command(row.scene_id, row.item_id, std::move(copy))).ok;
    }
    // When no modifier could be moved, control falls through to the plain keyframe command, so a
    // key at the same time still gets its chance.
    if (row.is_procedural_key_at(from) && is_modifier_owner(target_kind_for_entry_kind(row.kind)) &&
        move_modifier_key(row, from, to)) {
        return true;
    }
    return execute(make_move_keyframe_command(target_of(row), double{from}, double{to})).ok;
}

bool editor_workspace::move_modifier_key(const entry& row, float from, float to) {
    const auto starts_at_from = [from](const std::vector<modifier>& mods, const std::string&) {
        return modifier_at(mods, from);
    };
    // Candidates are tried in scene order until one command is accepted, so at most one modifier
    // moves even if several scenes share the id.
    for (picked_modifier& m : pick_row_modifiers(document(), row, false, starts_at_from)) {
        m.record.start_time = std::max(double{to}, 0.0);
        // A record without a stored id takes the effective one it was found under, so the
        // replacement carries the same id the command is addressed to.
        if (m.record.id.empty()) m.record.id = m.id;
        if (execute(make_update_channel_command(target_of(row), m.id, std::move(m.record))).ok) return true;
    }
    return false;
}

bool editor_workspace::add_keyframe_at(const entry& row, float t) {
    const project& p = document();
    if (row.is_material_channel()) {
        const std::optional<object_match> found = find_object(p, row);
        // A second material key at a time that already has one is refused; otherwise two keys
        // would compete for the same place on the row.
        if (!found || key_at(found->track.material_keyframes, double{t})) return false;
        object_track copy = found->track;
        copy.material_keyframes.push_back(make_material_keyframe_at(found->track, double{t}));
        sort_by_time(copy.material_keyframes);
        return execute(make_set_value_command(row.scene_id, found->object_id, std::move(copy))).ok;
    }
    if (is_audio_automation(row)) {
        const std::optional<clip_match> found = find_clip(p, row);
        if (!found) return false;
        const double s = std::max(double{t} - found->scene_start, 0.0);
        if (key_at(found->clip.control_keyframes, s)) return false;
        audio_track copy = found->clip;
        audio_control_keyframe k;
        // The new control key starts with the clip's own mix values, so it begins from the clip's
        // present settings rather than from defaults.
        static_cast<audio_mix&>(k) = static_cast<const audio_mix&>(found->clip);
        k.time = s;
        k.active = true;
        copy.control_keyframes.push_back(k);
        sort_by_time(copy.control_keyframes);
        return execute(make_update_audio_clip_command(row.scene_id, row.item_id, std::move(copy))).ok;
    }
    // For the remaining rows no existing key is looked for here; the command alone decides whether
    // one can be created at this time.
    return execute(make_create_keyframe_command(target_of(row), double{t})).ok;
}

// Despite the name, nothing is erased: the command creates an inactive key at the given time. Rows
// whose kind cannot own modifiers are refused.
bool editor_workspace::add_remove_keyframe_at(const entry& row, float t) {
    if (!is_modifier_owner(target_kind_for_entry_kind(row.kind))) return false;
    return execute(make_create_inactive_keyframe_command(target_of(row), double{t})).ok;
}

// Builds a modifier that starts at the given time, adds it to the row's owner and opens it in the
// property editor. The result reports the adding alone: it stays true even when no owner is found
// afterwards to open.
bool editor_workspace::add_procedural_keyframe_at(const entry& row, float t) {
    const timeline_target_ref target = target_of(row);
    if (!is_modifier_owner(target.kind)) return false;
    modifier m = sine_and_shake(target.kind == timeline_target_kind::light, double{t});
    const std::string prefix = (row.item_id.empty() ? std::string("track") : row.item_id) + "_modifier";
    // A provisional id, which stays if the owner is not found below; otherwise it is replaced by
    // one chosen against the owner's existing modifiers.
    m.id = prefix;
    const project& p = document();
    if (const std::optional<std::uint64_t> s = find_scene_index_by_id(p, row.scene_id)) {
        const scene_record& scene = p.scenes[*s];
        // The duration is the scene's whole length, 15 for a scene from 5 to 20, wherever the
        // modifier itself starts. A scene that ends before it starts gives 0.
        m.duration = std::max(scene.end_time - scene.start_time, 0.0);
        // The maximum above does not catch this case: comparing NaN with 0 is false, so std::max
        // returns its first argument, the NaN itself.
        if (std::isnan(m.duration)) m.duration = 0.0;
        visit_owners(scene, target.kind, [&](const auto& owners, const char* owner_prefix) {
            for (std::size_t i = 0; i < owners.size(); ++i) {
                if (effective_item_id(owners[i].id, owner_prefix, i) != row.item_id) continue;
                m.id = next_modifier_id(owners[i].modifiers, prefix);
                return true;
            }
            return false;
        });
    }
    // Built this late because the effect copies the id and the duration, which are settled only
    // now.
    m.effects = {sine_and_shake_effect(m)};
    if (!execute(make_create_channel_command(target, std::move(m))).ok) return false;
    // The refresh comes before the property editor opens, so the editor is pointed at the project
    // as it stands after the command.
    refresh_after_edit();

    // The property editor opens on the owner's newest modifier.
    const project& after = document();
    for (std::size_t s = 0; s < after.scenes.size(); ++s) {
        if (effective_scene_id(after.scenes[s].id, s) != row.scene_id) continue;
        property_editor_target_ref open;
        const bool found = visit_owners(after.scenes[s], target.kind, [&](const auto& owners, const char* prefix) {
            for (std::size_t i = 0; i < owners.size(); ++i) {
                if (effective_item_id(owners[i].id, prefix, i) != row.item_id || owners[i].modifiers.empty()) continue;
                // The last modifier in the list is taken for the new one, which relies on the
                // create command appending. Positions are looked up again in the changed project
                // instead of being carried over from before.
                open = {modifier_target_kind(target.kind), s, i, owners[i].modifiers.size() - 1, std::string()};
                return true;
            }
            return false;
        });
        if (found) {
            open_property_editor(open);
            break;
        }
    }
    return true;
}

// Deletes one modifier at most: the first candidate whose command is accepted ends the loop. False
// tells delete_keyframe_at to try an ordinary key instead.
bool editor_workspace::delete_modifier_at(const entry& row, float t) {
    const auto starts_at_t = [t](const std::vector<modifier>& mods, const std::string&) { return modifier_at(mods, t); };
    for (const picked_modifier& m : pick_row_modifiers(document(), row, false, starts_at_t)) {
        if (execute(make_delete_channel_command(target_of(row), m.id)).ok) return true;
    }
    return false;
}

bool editor_workspace::delete_keyframe_at(const entry& row, float t) {
    const project& p = document();
    if (row.is_material_channel()) {
        const std::optional<object_match> found = find_object(p, row);
        if (!found) return false;
        const std::optional<std::size_t> k = key_at(found->track.material_keyframes, double{t});
        if (!k) return false;
        object_track copy = found->track;
        // The position found in the original is valid in the copy, as both hold the same list.
        // Erasing keeps the others in time order, so no sort follows, unlike when adding or
        // moving.
        copy.material_keyframes.erase(copy.material_keyframes.begin() + static_cast<std::ptrdiff_t>(*k));
        return execute(make_set_value_command(row.scene_id, found->object_id, std::move(copy))).ok;
    }
    if (is_audio_automation(row)) {
        const std::optional<clip_match> found = find_clip(p, row);
        if (!found) return false;
        const double s = std::max(double{t} - found->scene_start, 0.0);
        const std::optional<std::size_t> k = key_at(found->clip.control_keyframes, s);
        if (!k) return false;
        audio_track copy = found->clip;
        copy.control_keyframes.erase(copy.control_keyframes.begin() + static_cast<std::ptrdiff_t>(*k));
        return execute(make_update_audio_clip_command(row.scene_id, row.item_id, std::move(copy))).ok;
    }
    // The modifier is tried first where the row marks the time as procedural; if none is deleted,
    // the keyframe command below handles the same time.
    if (row.is_procedural_key_at(t) && is_modifier_owner(target_kind_for_entry_kind(row.kind)) &&
        delete_modifier_at(row, t)) {
        return true;
    }
    return execute(make_delete_keyframe_command(target_of(row), double{t})).ok;
}

bool editor_workspace::delete_keyframe_by_index(const entry& row, std::uint64_t i) {
    // The index comes from the row's list as it was built for the timeline, so one past its end is
    // turned away instead of being read.
    if (i >= row.key_times.size()) return false;
    if (!row.is_procedural_key(i)) return delete_keyframe_at(row, sane_time(row.key_times[i]));
    // A listed procedural key names its modifier; it never falls back to a keyframe.
    const std::string key_id = i < row.key_ids.size() ? row.key_ids[i] : std::string();
    const auto named = [&key_id](const std::vector<modifier>& mods, const std::string& owner_id) {
        return find_modifier_index_by_key(mods, key_id, owner_id);
    };
    // Only the first owner answering to the item id is asked in each scene, and the match is by
    // key id instead of time, so two modifiers starting at the same moment can be told apart.
    for (const picked_modifier& m : pick_row_modifiers(document(), row, true, named)) {
        if (execute(make_delete_channel_command(target_of(row), m.id)).ok) return true;
    }
    return false;
}

// The counterpart of delete_keyframe_by_index for opening: ordinary keys go by their time through
// edit_keyframe_at, procedural ones by their id straight to the property editor.
void editor_workspace::edit_timeline_key(const entry& row, std::uint64_t i) {
    if (i >= row.key_times.size()) return;
    if (!row.is_procedural_key(i)) {
        edit_keyframe_at(row, sane_time(row.key_times[i]), std::string());
        return;
    }
    const timeline_target_kind kind = target_kind_for_entry_kind(row.kind);
    if (!is_modifier_owner(kind)) return;
    const std::string key_id = i < row.key_ids.size() ? row.key_ids[i] : std::string();
    const auto named = [&key_id](const std::vector<modifier>& mods, const std::string& owner_id) {
        return find_modifier_index_by_key(mods, key_id, owner_id);
    };
    const std::vector<picked_modifier> found = pick_row_modifiers(document(), row, true, named);
    // With several matching scenes the first one wins. A key id that no longer names a modifier
    // opens nothing.
    if (found.empty()) return;
    property_editor_target_ref target;
    target.kind = modifier_target_kind(kind);
    target.scene_index = found.front().scene;
    target.item_index = found.front().owner;
    target.sub_index = found.front().position;
    open_property_editor(target);
}

bool editor_workspace::bake_row_modifiers(const entry& row, bool remove_modifiers, double step) {
    const timeline_target_kind kind = target_kind_for_entry_kind(row.kind);
    // Channel rows are refused, and so are framebuffer layers, although they can own modifiers;
    // baking covers whole camera, light and object tracks.
    if (row.is_channel || (kind != timeline_target_kind::camera && kind != timeline_target_kind::light &&
                           kind != timeline_target_kind::object)) {
        return false;
    }
    const std::optional<std::uint64_t> s = find_scene_index_by_id(document(), row.scene_id);
    if (!s) return false;
    const scene_record& scene = document().scenes[*s];
    // Track keyframes live in timeline time: the range goes to the bake as the timeline shows it, kept
    // from the scene's start on.
    const double scene_start = sane_time(scene.start_time);
    const double range_start = row.has_range ? sane_time(double{row.start_time}) : scene_start;
    const double range_end = row.has_range ? sane_time(double{row.end_time}) : sane_time(scene.end_time);
    // For a scene from 10 to 30 and a row range from 5 to 25, the bake runs from 10 to 25. Only
    // the front is cut: a row range reaching past the scene's end is kept.
    const double start = std::max(range_start, scene_start);
    // A range that ends before the start collapses to zero length here and is then refused by the
    // next test, so no command runs for it.
    const double end = std::max(range_end, start);
    if (!(start < end)) return false;
    // The step is held between 0.01 and 1, so a step of 0 becomes 0.01 and cannot stall the walk
    // over the range, while 5 becomes 1.
    if (step > 1.0) step = 1.0;
    if (step < 0.01) step = 0.01;
    return execute(make_bake_channel_command(target_of(row), start, end, step, remove_modifiers)).ok;
}

}  // namespace velmar::gamedev::engine::gui
