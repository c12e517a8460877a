#pragma once

namespace velmar::gamedev::engine::playback {

// A row's shaped distances, tunnel_shape_distance(r[x], theta[x], t, shape, k) for x in
// [0, width), into `out`; a shape that takes a sine takes the row's sines together, with `sines`
// (width floats) as their room.
void tunnel_shape_row(int shape, const float* r, const float* theta, float t, float k, int width, float* out,
                      float* sines);

}  // namespace velmar::gamedev::engine::playback
