#pragma once

// GLSL text shared by the scene and shadow programs: the version line, the object
// transform and the byte arithmetic of the software renderer.

namespace velmar::gamedev::runtime {

// "#version 450 core" and the precision the programs assume.
const char* gpu_glsl_header();
// object_to_world(p, position, rotation, scale) and rotate_xyz(v, rotation): scale, then
// rotate about x, y, z, then translate, with the software renderer's formulas.
const char* gpu_glsl_transform();
// channel_byte, wrap01 and sample_wrap(sampler2D, uv): the software's clamped, truncated
// channels and its wrapped bilinear sample (texel centres at 0 and w - 1, alpha unused).
const char* gpu_glsl_bytes();

}  // namespace velmar::gamedev::runtime
