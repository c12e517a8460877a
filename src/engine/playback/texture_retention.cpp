/*
 * Collects the ids into a set, which drops duplicates, and has the resource manager keep only
 * those names.
 */
#include "engine/playback/texture_retention.h"

#include <unordered_set>

namespace velmar::gamedev::engine::playback {

void retain_project_textures(assets::resource_manager& resources, const std::vector<std::string>& ids) {
    const std::unordered_set<std::string> keep(ids.begin(), ids.end());
    resources.retain_only(keep);
}

}  // namespace velmar::gamedev::engine::playback
