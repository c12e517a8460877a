/*
 * Fills a row of shaped distances by turning the run-time shape number into a template argument
 * once per row and running a loop made for that shape. Shapes 1, 6 and 8 take three passes, for
 * arguments, sines and distances; the others finish each pixel in one pass.
 */
#include "engine/effects/tunnel_shape_row.h"

#include "engine/effects/sine_lanes.h"
#include "engine/effects/tunnel_shape.h"

namespace velmar::gamedev::engine::playback {

namespace {

// One loop per shape, its shape a constant: no switch per pixel, and loops the compiler can widen.
template <int Shape>
void sine_shape_row(const float* r, const float* theta, float t, float k, int width, float* out, float* sines) {
    for (int x = 0; x < width; ++x) sines[x] = tunnel_shape_sine_argument(r[x], theta[x], t, Shape);
    // The same row is input and output: each argument is replaced by its sine, which the last pass
    // reads.
    sine_row(sines, sines, width);
    for (int x = 0; x < width; ++x) out[x] = tunnel_shape_from_sine(r[x], sines[x], Shape, k);
}

template <int Shape>
void plain_shape_row(const float* r, const float* theta, float t, float k, int width, float* out) {
    for (int x = 0; x < width; ++x) out[x] = tunnel_shape_distance(r[x], theta[x], t, Shape, k);
}

}  // namespace

void tunnel_shape_row(int shape, const float* r, const float* theta, float t, float k, int width, float* out,
                      float* sines) {
    // The sine cases must match tunnel_shape_takes_sine, because tunnel_shape_from_sine treats a
    // shape other than 1 and 6 as shape 8.
    switch (shape) {
        case 1: sine_shape_row<1>(r, theta, t, k, width, out, sines); return;
        case 2: plain_shape_row<2>(r, theta, t, k, width, out); return;
        case 3: plain_shape_row<3>(r, theta, t, k, width, out); return;
        case 4: plain_shape_row<4>(r, theta, t, k, width, out); return;
        case 5: plain_shape_row<5>(r, theta, t, k, width, out); return;
        case 6: sine_shape_row<6>(r, theta, t, k, width, out, sines); return;
        case 7: plain_shape_row<7>(r, theta, t, k, width, out); return;
        case 8: sine_shape_row<8>(r, theta, t, k, width, out, sines); return;
        default: plain_shape_row<0>(r, theta, t, k, width, out); return;  // the plain radius
    }
}

}  // namespace velmar::gamedev::engine::playback
