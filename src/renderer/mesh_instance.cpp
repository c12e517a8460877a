/*
 * Refits an instance's world box from its transformed vertices; after a change of transform or
 * mesh it must run again.
 */
#include "renderer/mesh_instance.h"

namespace velmar::gamedev::renderer {

void mesh_instance::update_world_bounds(const mesh& m) {
    world_bounds = aabb::empty();
    const rotation_terms rot = make_rotation_terms(transform.rotation);
    for (const vertex_pcu& v : m.vertices) world_bounds.include(transform_point(v.position, transform, rot));
    world_bounds.update_extent_and_center();
}

}  // namespace velmar::gamedev::renderer
