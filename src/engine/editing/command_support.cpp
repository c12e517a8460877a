/*
 * Finds a scene by effective id; the returned pointer goes stale once p.scenes grows, shrinks or
 * is reordered.
 */
#include "engine/editing/command_support.h"

namespace velmar::gamedev::engine::editing_detail {

scene_record* find_scene_by_effective_id(project& p, std::string_view id) {
    const std::ptrdiff_t i = find_by_effective_id(p.scenes, id, "scene");
    return i < 0 ? nullptr : &p.scenes[static_cast<std::size_t>(i)];
}

}  // namespace velmar::gamedev::engine::editing_detail
