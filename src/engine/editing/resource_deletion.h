#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "engine/project/project.h"

namespace velmar::gamedev::engine {

// Deleting a texture, a mesh or an audio track together with every use other records make of it, so the
// project still validates afterwards. Each `delete_*` removes the record with that id and clears or removes
// its uses, and answers how many uses it found (0 also when there is no such record: nothing changes then).
// Each `count_*` answers the same number without changing anything: what to ask the user about first.
//
// Texture: a layer's source or a string parameter naming it is emptied, an object track's (or material
// keyframe's) environment, bump or caustics texture is emptied (caustics then off), a sky that showed it is
// switched off, a mesh snapshot's face texture is emptied. Scenes also stop listing it, which is not counted.
// Mesh: the object tracks showing it are removed (and the clips between them and other objects), a linked
// mesh built from it takes its recipe in place of the link, a boolean operator taking it as its operand is
// removed. Audio track: the scene audio clips playing it are removed.
std::size_t delete_texture_and_uses(project& p, const std::string& id);
std::size_t delete_mesh_and_uses(project& p, const std::string& id);
std::size_t delete_audio_track_and_uses(project& p, const std::string& id);

// Removes the scene's object track at `index` and, as the mesh deletion does for the tracks it removes,
// the animation and material clips that named it; false, and nothing changed, when there is no such track.
bool remove_object_track_and_clips(scene_record& s, std::size_t index);

std::size_t count_texture_uses(const project& p, const std::string& id);
std::size_t count_mesh_uses(const project& p, const std::string& id);
std::size_t count_audio_track_uses(const project& p, const std::string& id);

// Where the first record with this stored id stands; none when no record has it.
template <typename Record>
std::optional<std::size_t> index_of_record(const std::vector<Record>& records, const std::string& id) {
    const auto it = std::find_if(records.begin(), records.end(), [&id](const Record& r) { return r.id == id; });
    if (it == records.end()) return std::nullopt;
    return static_cast<std::size_t>(it - records.begin());
}

// The name a question about the record shows: its name, else its id.
template <typename Record>
const std::string& record_label(const Record& r) {
    return r.name.empty() ? r.id : r.name;
}

}  // namespace velmar::gamedev::engine
