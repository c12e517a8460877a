#pragma once

#include "engine/project/project.h"

namespace velmar::gamedev::engine {

// Whether the two hold the same stored bits: a save writes the same text for both, so -0 and 0 differ and
// what only runs (decoded sound, built meshes, key identities) counts for nothing.
bool same_stored_bits(const project& a, const project& b);
// The same for one record; a mesh both share counts as the same without a look.
bool same_stored_bits(const object_asset& a, const object_asset& b);
bool same_stored_bits(const texture_asset& a, const texture_asset& b);

}  // namespace velmar::gamedev::engine
