/*
 * Adds, replaces and removes procedural modifiers on a scene's cameras, lights, objects and
 * framebuffer layers. apply_channel_command picks the scene, the action and the owner list, then
 * hands them to the run template, which does the same work for the four owner types; the functions
 * made by the macro reach run directly with a list the caller already holds. Owners and modifiers
 * are addressed by effective id, so entries without a stored id can still be named. The checks
 * come before the list is touched, so a refused command leaves it as it was.
 */
#include "engine/editing/modifier_commands.h"

#include "engine/editing/command_support.h"

#include <fmt/format.h>

namespace velmar::gamedev::engine {

using namespace editing_detail;

namespace {

// The enumerator order indexes verbs in run, so a new action needs its entry at the same position
// there.
enum class action { create, update, remove };

// Index of the first modifier whose effective id is `id`, else -1; `except` is skipped.
std::ptrdiff_t find_modifier(const std::vector<modifier>& list, const std::string& owner_id, std::string_view id,
                             std::ptrdiff_t except = -1) {
    // An empty stored id is compared as its positional id: with owner "cam", the unnamed modifier
    // at index 1 matches "cam_modifier_1". If two modifiers answer to the same id, the lower index
    // wins. The default except of -1 equals no index, so nothing is skipped.
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (static_cast<std::ptrdiff_t>(i) == except) continue;
        if (effective_modifier_id(list[i].id, owner_id, i) == id) return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
}

// Only finiteness is tested; a negative time or duration passes.
bool times_finite(const modifier& m) {
    if (!finite(m.start_time) || !finite(m.duration)) return false;
    for (const modifier_effect& e : m.effects) {
        if (!finite(e.local_start) || !finite(e.duration)) return false;
    }
    return true;
}

template <typename Owner>
timeline_command_result run(timeline_command_result& r, std::vector<Owner>& owners, const channel_args& a,
                            std::string_view prefix, action what) {
    static constexpr const char* verbs[] = {"create_modifier", "update_modifier", "delete_modifier"};
    const std::ptrdiff_t found = find_by_effective_id(owners, a.target.item_id, prefix);
    if (found < 0) {
        return r = failed(fmt::format("No target track '{}' for {}", a.target.item_id, verbs[static_cast<int>(what)]));
    }
    const auto index = static_cast<std::size_t>(found);
    Owner& owner = owners[index];
    // Built from the owner's effective id, since unnamed modifiers derive their ids from it even
    // when the owner has no stored id.
    const std::string owner_id = effective_item_id(owner.id, prefix, index);
    std::vector<modifier>& list = owner.modifiers;

    if (what == action::create) {
        if (is_blank_id(a.modifier.id)) return r = failed("Cannot create modifier with empty ID");
        // A new id is also refused when it equals the positional id of an unnamed modifier already
        // in the list.
        if (find_modifier(list, owner_id, a.modifier.id) >= 0) {
            return r = failed(fmt::format("Modifier '{}' already exists", a.modifier.id));
        }
        if (!times_finite(a.modifier)) return r = failed("Modifier start time and duration must be finite");
        list.push_back(a.modifier);
        return r = succeeded();
    }

    const std::ptrdiff_t at = find_modifier(list, owner_id, a.modifier_id);
    if (at < 0) return r = failed(fmt::format("No modifier '{}' on '{}'", a.modifier_id, a.target.item_id));
    if (what == action::remove) {
        list.erase(list.begin() + at);
        return r = succeeded();
    }
    // A blank id keeps the addressed one; an id another modifier answers to is refused.
    const std::string& new_id = is_blank_id(a.modifier.id) ? a.modifier_id : a.modifier.id;
    // Passing at leaves the modifier out of its own duplicate check, so an update that keeps its
    // id is accepted.
    if (find_modifier(list, owner_id, new_id, at) >= 0) {
        return r = failed(fmt::format("Modifier '{}' already exists", new_id));
    }
    if (!times_finite(a.modifier)) return r = failed("Modifier start time and duration must be finite");
    modifier replacement = a.modifier;
    // The id is stored even if it was positional: updating an unnamed modifier as "cam_modifier_1"
    // with a blank new id turns that name into a fixed one.
    replacement.id = new_id;
    list[static_cast<std::size_t>(at)] = std::move(replacement);
    return r = succeeded();
}

}  // namespace

// A positional id follows the index: once the modifier at 0 is erased, the unnamed one at 2
// answers to "cam_modifier_1" instead of "cam_modifier_2".
std::string effective_modifier_id(const std::string& id, const std::string& owner_effective_id, std::uint64_t index) {
    if (!id.empty()) return id;
    return fmt::format("{}_modifier_{}", owner_effective_id, index);
}

#define TINDREL_MODIFIER_HANDLERS(owner_name, owner_type, prefix)                                                   \
    timeline_command_result create_##owner_name##_modifier(timeline_command_result& r, std::vector<owner_type>& o, \
                                                           const channel_args& a) {                                \
        return run(r, o, a, prefix, action::create);                                                                \
    }                                                                                                               \
    timeline_command_result update_##owner_name##_modifier(timeline_command_result& r, std::vector<owner_type>& o, \
                                                           const channel_args& a) {                                \
        return run(r, o, a, prefix, action::update);                                                                \
    }                                                                                                               \
    timeline_command_result delete_##owner_name##_modifier(timeline_command_result& r, std::vector<owner_type>& o, \
                                                           const channel_args& a) {                                \
        return run(r, o, a, prefix, action::remove);                                                                \
    }

// The prefixes must equal those in apply_channel_command, or an owner without an id would go by
// different names on the two paths.
TINDREL_MODIFIER_HANDLERS(camera, camera_track, "camera")
TINDREL_MODIFIER_HANDLERS(light, light_track, "light")
TINDREL_MODIFIER_HANDLERS(object, object_track, "object")
TINDREL_MODIFIER_HANDLERS(framebuffer_layer, framebuffer_layer, "framebuffer_layer")
#undef TINDREL_MODIFIER_HANDLERS

timeline_command_result apply_channel_command(project& p, const timeline_command& command) {
    const channel_args& a = command.channel;
    scene_record* scene = find_scene_by_effective_id(p, a.target.scene_id);
    if (scene == nullptr) return failed(fmt::format("No target scene '{}' for modifier command", a.target.scene_id));
    // Any kind other than create_channel and update_channel ends as a delete, so callers must send
    // only the channel kinds here.
    const action what = command.kind == timeline_command_kind::create_channel   ? action::create
                        : command.kind == timeline_command_kind::update_channel ? action::update
                                                                                : action::remove;
    timeline_command_result r;
    switch (a.target.kind) {
        case timeline_target_kind::camera: return run(r, scene->camera_tracks, a, "camera", what);
        case timeline_target_kind::light: return run(r, scene->light_tracks, a, "light", what);
        case timeline_target_kind::object: return run(r, scene->object_tracks, a, "object", what);
        case timeline_target_kind::framebuffer_layer:
            return run(r, scene->framebuffer_layers, a, "framebuffer_layer", what);
        default:
            return failed(
                fmt::format("Unsupported modifier owner kind '{}'", timeline_target_kind_name(a.target.kind)));
    }
}

}  // namespace velmar::gamedev::engine
