#include "renderer/mesh_instance.h"

#include <limits>

namespace velmar::gamedev::renderer {

void mesh_instance::update_world_bounds(const mesh& m) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    world_bounds = aabb{};
    world_bounds.min = {inf, inf, inf};
    world_bounds.max = {-inf, -inf, -inf};
    for (const vertex_pcu& v : m.vertices) {
        const core::vec3 w = transform_point(v.position, transform);
        if (world_bounds.min.x > w.x) world_bounds.min.x = w.x;
        if (world_bounds.min.y > w.y) world_bounds.min.y = w.y;
        if (world_bounds.min.z > w.z) world_bounds.min.z = w.z;
        if (w.x > world_bounds.max.x) world_bounds.max.x = w.x;
        if (w.y > world_bounds.max.y) world_bounds.max.y = w.y;
        if (w.z > world_bounds.max.z) world_bounds.max.z = w.z;
    }
    world_bounds.update_extent_and_center();
}

}  // namespace velmar::gamedev::renderer
