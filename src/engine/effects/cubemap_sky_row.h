#pragma once

#include <cstdint>

#include "core/vec3.h"
#include "engine/effects/rotate_around_axis.h"

namespace velmar::gamedev::engine::playback {

struct native_sky_cubemap;

// What a row of the cube-map sky needs, worked out once per frame: the view axes and tangents,
// the sky's turn, the six faces (all with pixels) and the gain on their texels.
struct cubemap_sky_view {
    core::vec3 right;
    core::vec3 forward;
    core::vec3 up;
    float tan_h;
    float tan_v;
    int width;
    axis_rotation turn;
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
