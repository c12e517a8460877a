#pragma once
// The object mesh building passes along to the generators. It holds no state,
// so each thread may make its own and every call gives the same mesh.

#include "renderer/geometry/mesh_primitives.h"

namespace velmar::gamedev::renderer {

struct primitive_builder {
    mesh cube(const core::pixel_data* texture, float size, const core::vec3& axis_scale, int segments_x,
              int segments_y, int segments_z) const {
        return create_cube_mesh(texture, size, axis_scale, segments_x, segments_y, segments_z);
    }
    mesh cylinder(const core::pixel_data* texture, float radius, float height, int segments,
                  int horizontal_segments) const {
        return create_cylinder_mesh(texture, radius, height, segments, horizontal_segments);
    }
    mesh sphere(const core::pixel_data* texture, float radius, int segments, int rings) const {
        return create_sphere_mesh(texture, radius, segments, rings);
    }
    mesh cone(const core::pixel_data* texture, float radius, float height, int segments,
              int horizontal_segments) const {
        return create_cone_mesh(texture, radius, height, segments, horizontal_segments);
    }
    mesh torus(const core::pixel_data* texture, float major_radius, float minor_radius, int major_segments,
               int minor_segments) const {
        return create_torus_mesh(texture, major_radius, minor_radius, major_segments, minor_segments);
    }
};

}  // namespace velmar::gamedev::renderer
