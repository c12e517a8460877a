#pragma once

#include <cstdint>

#include "core/vec3.h"
#include "engine/effects/rotate_around_axis.h"

namespace velmar::gamedev::engine::playback {

struct native_sky_cubemap;

// The view rays of a sky frame, worked out once per frame: the view axes and tangents, the
// frame's width and the sky's turn.
struct sky_view_rays {
    core::vec3 right;
    core::vec3 forward;
    core::vec3 up;
    float tan_h;
    float tan_v;
    int width;
    axis_rotation turn;
};

// The turned view ray through columns first, first + step, ... (count of them) of the row at sy
// (from 1 at the top to -1 at the bottom), as draw_native_sky finds each one, into x, y and z;
// in lanes of the active vector path.
void sky_view_directions(const sky_view_rays& rays, float sy, int first, int step, int count, float* x, float* y,
                         float* z);
void sky_view_directions_sse(const sky_view_rays& rays, float sy, int first, int step, int count, float* x, float* y,
                             float* z);
void sky_view_directions_avx2(const sky_view_rays& rays, float sy, int first, int step, int count, float* x, float* y,
                              float* z);
void sky_view_directions_avx512(const sky_view_rays& rays, float sy, int first, int step, int count, float* x,
                                float* y, float* z);

// sky_view_directions of rows at sy[0], ..., sy[rows - 1] through the same count columns (at most
// sky_view_row_most), row r's at x, y and z + r * count: the columns' share of the rays is worked
// out once for all the rows.
constexpr int sky_view_row_most = 64;
void sky_view_directions_rows(const sky_view_rays& rays, const float* sy, int rows, int first, int step, int count,
                              float* x, float* y, float* z);
void sky_view_directions_rows_sse(const sky_view_rays& rays, const float* sy, int rows, int first, int step,
                                  int count, float* x, float* y, float* z);
void sky_view_directions_rows_avx2(const sky_view_rays& rays, const float* sy, int rows, int first, int step,
                                   int count, float* x, float* y, float* z);
void sky_view_directions_rows_avx512(const sky_view_rays& rays, const float* sy, int rows, int first, int step,
                                     int count, float* x, float* y, float* z);

// What a row of the cube-map sky needs besides the rays: the six faces (all with pixels) and the
// gain on their texels.
struct cubemap_sky_view {
    sky_view_rays rays;
    const native_sky_cubemap* faces;
    float gain;
};

// Pixels first..end - 1 of the row at sy (from 1 at the top to -1 at the bottom) as RGBA bytes,
// alpha 255, at out[0 .. 4 * (end - first)): each the bytes draw_native_sky gives one pixel of
// a cube-map sky, in lanes of the active vector path.
void cubemap_sky_row(const cubemap_sky_view& view, float sy, int first, int end, std::uint8_t* out);

// The same on one instruction set; callers check the processor has it.
void cubemap_sky_row_sse(const cubemap_sky_view& view, float sy, int first, int end, std::uint8_t* out);
void cubemap_sky_row_avx2(const cubemap_sky_view& view, float sy, int first, int end, std::uint8_t* out);
void cubemap_sky_row_avx512(const cubemap_sky_view& view, float sy, int first, int end, std::uint8_t* out);

}  // namespace velmar::gamedev::engine::playback
