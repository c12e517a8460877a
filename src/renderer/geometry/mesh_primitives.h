#pragma once

#include "renderer/geometry/mesh.h"

namespace velmar::gamedev::renderer {

// Vertex order, uvs and corner order are fixed: recipes and stored selections
// address vertices and triangles by index. Corners wind so normals point inward.
mesh create_cube_mesh(const core::pixel_data* texture, float size, const core::vec3& axis_scale, int segments_x,
                      int segments_y, int segments_z);
mesh create_cylinder_mesh(const core::pixel_data* texture, float radius, float height, int segments,
                          int horizontal_segments);
mesh create_sphere_mesh(const core::pixel_data* texture, float radius, int segments, int rings);
mesh create_cone_mesh(const core::pixel_data* texture, float radius, float height, int segments,
                      int horizontal_segments);
mesh create_torus_mesh(const core::pixel_data* texture, float major_radius, float minor_radius, int major_segments,
                       int minor_segments);

}  // namespace velmar::gamedev::renderer
