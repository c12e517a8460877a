/*
 * Deletes a texture, mesh or audio record and then clears or removes what refers to it, counting
 * the uses on the way. Each deletion erases the first record with the id, stops if another record
 * still carries that id, and otherwise walks the resources and scenes. The counting functions run
 * the same deletion on a copy of the project, so the two numbers cannot drift apart. Where object
 * tracks go, the scene before and after is compared to find the clips that lost an end.
 */
#include "engine/editing/resource_deletion.h"

#include <algorithm>
#include <variant>
#include <vector>

#include "engine/project/record_ids.h"

namespace velmar::gamedev::engine {

namespace {

// Empties the slot when it names the id; true when it did.
bool clear_if(std::string& slot, const std::string& id) {
    // An empty slot never matches, so an empty id does not count every unset slot as a use.
    if (slot.empty() || slot != id) return false;
    slot.clear();
    return true;
}

// Matches by value alone: any parameter holding a string equal to the id is emptied, whatever the
// parameter is called.
std::size_t clear_string_parameters(parameter_list& params, const std::string& id) {
    std::size_t n = 0;
    for (parameter& p : params) {
        auto* text = std::get_if<std::string>(&p.value);
        if (text != nullptr && clear_if(*text, id)) ++n;
    }
    return n;
}

// Operators nest through operand_operators, so the walk recurses and the count covers every depth.
std::size_t clear_operator_parameters(std::vector<mesh_recipe_operator>& operators, const std::string& id) {
    std::size_t n = 0;
    for (mesh_recipe_operator& op : operators) {
        n += clear_string_parameters(op.params, id);
        n += clear_operator_parameters(op.operand_operators, id);
    }
    return n;
}

// A sky without its texture does not validate: it is switched off.
std::size_t clear_sky(scene_settings& s, const std::string& id) {
    std::size_t n = clear_if(s.sky_texture_id, id) ? 1 : 0;
    for (std::string& face : s.sky_cubemap_ids) n += clear_if(face, id) ? 1 : 0;
    // One cleared cubemap face is enough to switch the sky off, even while sky_texture_id is still
    // set.
    if (n > 0) s.sky_enabled = false;
    return n;
}

// Caustics without their texture do not validate: they are switched off.
std::size_t clear_material(material_fields& m, const std::string& id) {
    std::size_t n = (clear_if(m.env_texture_id, id) ? 1 : 0) + (clear_if(m.bump_texture_id, id) ? 1 : 0);
    if (clear_if(m.caustics_texture_id, id)) {
        m.caustics_enabled = false;
        ++n;
    }
    return n;
}

// Runs `clear` on a copy of each key and calls write() only when something was found, so a list
// without a use is not unshared. `clear` returns the number of uses it emptied; 0 means the copy
// is thrown away.
template <typename Keyframe, typename Clear>
std::size_t clear_keyframes(core::cow_vector<Keyframe>& keys, Clear&& clear) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        Keyframe copy = keys.get()[i];
        const std::size_t found = clear(copy);
        if (found == 0) continue;
        keys.write()[i] = std::move(copy);
        n += found;
    }
    return n;
}

std::size_t clear_texture_uses(project& p, const std::string& id) {
    std::size_t n = 0;
    for (texture_asset& t : p.resources.textures) n += clear_string_parameters(t.params, id);
    for (object_asset& a : p.resources.object_assets) {
        n += clear_string_parameters(a.params, id);
        n += clear_string_parameters(a.recipe.source.params, id);
        n += clear_operator_parameters(a.recipe.operators, id);
        // Searched by reading first: write() would unshare the mesh, and
        // find_runtime_resource_changes counts an unshared block as changed geometry.
        const std::vector<std::string>& faces = a.editable_mesh->material_texture_ids;
        if (std::find(faces.begin(), faces.end(), id) != faces.end()) {
            for (std::string& face : a.editable_mesh.write().material_texture_ids) n += clear_if(face, id) ? 1 : 0;
        }
    }
    for (scene_record& s : p.scenes) {
        std::erase(s.texture_refs, id);
        n += clear_sky(s.settings, id);
        n += clear_keyframes(s.settings_keyframes, [&](scene_settings_keyframe& k) { return clear_sky(k.values, id); });
        for (framebuffer_layer& l : s.framebuffer_layers) {
            n += clear_if(l.source_asset_id, id) ? 1 : 0;
            n += clear_string_parameters(l.params, id);
            n += clear_keyframes(l.keyframes,
                                 [&](framebuffer_layer_keyframe& k) { return clear_string_parameters(k.state.params, id); });
        }
        for (object_track& t : s.object_tracks) {
            n += clear_material(t, id);
            n += clear_keyframes(t.material_keyframes, [&](material_keyframe& k) { return clear_material(k, id); });
        }
    }
    return n;
}

// Removes every operator, at any depth, that takes the mesh as its operand.
std::size_t remove_operand_operators(std::vector<mesh_recipe_operator>& operators, const std::string& id) {
    std::size_t n = 0;
    // Nested operators go first, so they are counted even when their parent is removed next: a
    // matching operator holding one matching nested operator gives 2.
    for (mesh_recipe_operator& op : operators) n += remove_operand_operators(op.operand_operators, id);
    n += static_cast<std::size_t>(
        std::erase_if(operators, [&](const mesh_recipe_operator& op) { return op.secondary_mesh_id == id; }));
    return n;
}

// The effective id takes in the track's position, so the answer applies to the list as it stands
// in this record.
bool has_object_track(const scene_record& s, const std::string& id) {
    for (std::size_t i = 0; i < s.object_tracks.size(); ++i)
        if (effective_item_id(s.object_tracks[i].id, "object", i) == id) return true;
    return false;
}

// Clips between object tracks, dropped when a track they named went away.
void remove_orphan_clips(std::vector<timeline_clip>& clips, const scene_record& before, const scene_record& after) {
    // A clip naming a track that was already absent before is kept; only a track lost between the
    // two states counts as gone.
    const auto gone = [&](const std::string& track) {
        return has_object_track(before, track) && !has_object_track(after, track);
    };
    std::erase_if(clips, [&](const timeline_clip& c) { return gone(c.source_id) || gone(c.target_id); });
}

// `before` must be a copy taken ahead of the track removal; `after` is the scene whose clips are
// filtered.
void remove_orphan_clips(const scene_record& before, scene_record& after) {
    remove_orphan_clips(after.animation_clips, before, after);
    remove_orphan_clips(after.material_clips, before, after);
}

std::size_t clear_mesh_uses(project& p, const object_asset& deleted) {
    const std::string& id = deleted.id;
    std::size_t n = 0;
    for (object_asset& a : p.resources.object_assets) {
        // Runs before the link is resolved, so the operators appended to the copied recipe below
        // no longer take the deleted mesh as operand.
        n += remove_operand_operators(a.recipe.operators, id);
        if (a.source_kind != object_source_kind::linked_object || a.source_object_id != id) continue;
        // The link followed the deleted mesh: it keeps that shape as its own recipe, with its own operators
        // after the source's.
        object_asset own = deleted;
        // Only id, name, group and shader stay the linked asset's own; everything else comes from
        // the deleted mesh, including source_kind and source_object_id. If the deleted mesh was
        // itself a link, the asset therefore becomes a link to that mesh's source.
        own.id = a.id;
        own.name = a.name;
        own.group = a.group;
        own.shader_id = a.shader_id;
        // With source operators A, B and own operator C the result is A, B, C. The joined lists
        // may repeat an id, so the ids are normalized once both are in place.
        for (mesh_recipe_operator& op : a.recipe.operators) own.recipe.operators.push_back(std::move(op));
        normalize_operator_ids(own.recipe.operators, "op");
        a = std::move(own);
        ++n;
    }
    for (scene_record& s : p.scenes) {
        const auto shows = [&id](const object_track& t) { return t.mesh_asset_id == id; };
        // Leaves scenes that do not show the mesh before the full scene copy below is made.
        if (std::none_of(s.object_tracks.begin(), s.object_tracks.end(), shows)) continue;
        const scene_record before = s;
        n += static_cast<std::size_t>(std::erase_if(s.object_tracks, shows));
        remove_orphan_clips(before, s);
    }
    return n;
}

std::size_t clear_audio_uses(project& p, const std::string& id) {
    std::size_t n = 0;
    for (scene_record& s : p.scenes) {
        n += static_cast<std::size_t>(std::erase_if(s.audio_clips, [&id](const audio_track& clip) {
            // A clip with an empty source_audio_id plays the audio named by its own id.
            return (clip.source_audio_id.empty() ? clip.id : clip.source_audio_id) == id;
        }));
    }
    return n;
}

}  // namespace

// The id is read again after the erase, so it must not be a reference to the id field of a record
// in this list.
std::size_t delete_texture_and_uses(project& p, const std::string& id) {
    const std::optional<std::size_t> at = index_of_record(p.resources.textures, id);
    if (!at) return 0;
    p.resources.textures.erase(p.resources.textures.begin() + static_cast<std::ptrdiff_t>(*at));
    // Another texture of the same id still satisfies the uses.
    if (index_of_record(p.resources.textures, id)) return 0;
    return clear_texture_uses(p, id);
}

std::size_t delete_mesh_and_uses(project& p, const std::string& id) {
    std::vector<object_asset>& assets = p.resources.object_assets;
    const std::optional<std::size_t> at = index_of_record(assets, id);
    if (!at) return 0;
    // Copied before the erase, because linked meshes take over its shape and `assets[*at]` is
    // another record, or none, afterwards.
    const object_asset deleted = assets[*at];
    assets.erase(assets.begin() + static_cast<std::ptrdiff_t>(*at));
    if (index_of_record(assets, id)) return 0;
    return clear_mesh_uses(p, deleted);
}

std::size_t delete_audio_track_and_uses(project& p, const std::string& id) {
    std::vector<audio_track>& tracks = p.resources.audio_tracks;
    const std::optional<std::size_t> at = index_of_record(tracks, id);
    if (!at) return 0;
    tracks.erase(tracks.begin() + static_cast<std::ptrdiff_t>(*at));
    // As with textures, a remaining record of this id keeps the clips valid; 0 is returned
    // although one record was erased.
    if (index_of_record(tracks, id)) return 0;
    return clear_audio_uses(p, id);
}

bool remove_object_track_and_clips(scene_record& s, std::size_t index) {
    if (index >= s.object_tracks.size()) return false;
    // The snapshot must precede the erase: the clip filter needs to see which track ids existed.
    const scene_record before = s;
    s.object_tracks.erase(s.object_tracks.begin() + static_cast<std::ptrdiff_t>(index));
    remove_orphan_clips(before, s);
    return true;
}

// Counted on a copy: the count is exactly what the deletion will clear.
std::size_t count_texture_uses(const project& p, const std::string& id) {
    project copy = p;
    return delete_texture_and_uses(copy, id);
}

// The number covers removed operators, converted links and removed object tracks. Clips dropped
// along with a track are not in it.
std::size_t count_mesh_uses(const project& p, const std::string& id) {
    project copy = p;
    return delete_mesh_and_uses(copy, id);
}

std::size_t count_audio_track_uses(const project& p, const std::string& id) {
    project copy = p;
    return delete_audio_track_and_uses(copy, id);
}

}  // namespace velmar::gamedev::engine
