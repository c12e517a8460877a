#pragma once

namespace velmar::gamedev::renderer {

// A depth triangle in shadow-map pixels (x, y) with its depth z, and its doubled signed area.
struct shadow_raster_triangle {
    float ax, ay, az;
    float bx, by, bz;
    float cx, cy, cz;
    float area;
};

// Keeps in row[x0..x1] the nearer of the stored depth and the triangle's, for every texel centre
// (x + 0.5, py) the triangle covers with a depth of 0 or more: in the widest registers the
// processor has (vector_path.h), every path with the same float operations and the same bytes.
void shadow_raster_row(const shadow_raster_triangle& t, float* row, int x0, int x1, float py);

}  // namespace velmar::gamedev::renderer
