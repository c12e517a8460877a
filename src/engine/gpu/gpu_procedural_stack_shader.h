#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/effects/blob_3d_scene.h"
#include "engine/effects/blob_distance_grid.h"
#include "engine/effects/procedural_effect.h"

namespace velmar::gamedev::runtime {

// The procedural stack draws five effects with one shader, picked by kind.
enum class procedural_stack_kind : std::int32_t { rings = 0, flares = 1, solid_cubes = 2, wired_cubes = 3, blobs = 4 };

// What the GPU holds at most; an effect that asks the CPU for more is left to the CPU.
inline constexpr std::int32_t procedural_stack_max_flares = 1024;
inline constexpr std::int32_t procedural_stack_max_cubes = 96;
inline constexpr std::int32_t procedural_stack_max_spheres = 32;

// The stack block, groups of four floats: dimensions_time_kind (width, height,
// time, kind), parameters0..5, path1..3, color1..3, light_parameters, 32
// blob_spheres, 1024 flare_particles. It sits at the front of a storage buffer;
// the kind's extra floats (the tail) follow it.
struct procedural_stack_block {
    float dimensions_time_kind[4];
    float parameters[6][4];
    float path[3][4];
    float color[3][4];
    float light_parameters[4];
    float blob_spheres[32][4];
    float flare_particles[1024][4];
};
static_assert(sizeof(procedural_stack_block) == 17120, "the stack block is 17120 bytes");

// The procedural stack effects. Their constant block is larger than a uniform block is sure to
// hold, so it lives in a storage buffer (binding 0) of at least this many bytes, followed by the
// kind's extra floats; the pass's own uniform block is small and unused.
constexpr std::size_t gpu_procedural_stack_block_size = sizeof(procedural_stack_block);
constexpr std::size_t gpu_procedural_stack_constants_size = 16;

// GLSL 4.50 fragment source of the pass (conventions in dx11_fullscreen_pass.h).
const char* gpu_procedural_stack_pixel_source();

// The pixels a flare or cube may touch (x1 < x0 when none).
struct pixel_box {
    std::int32_t x0, y0, x1, y1;
};

// One frame's packing, reused from frame to frame so a steady frame allocates nothing.
struct procedural_stack_packing {
    procedural_stack_block block{};
    // Flares: gain and 1 / max(radius, 1) per particle; then, for flares and cubes, per
    // tile the offset and length of its list, then the lists of particle or cube indices.
    std::vector<float> tail;
    std::vector<pixel_box> boxes;
    std::vector<std::int32_t> tile_fill;
    engine::playback::blob_3d_scene blob_scene;
    engine::playback::blob_distance_grid grid;
    // The floats that follow the block: tail or grid samples.
    const float* tail_data = nullptr;
    std::size_t tail_floats = 0;
    // Tile lists longer than this in all make the image one tile.
    std::int64_t tile_list_limit = std::int64_t{1} << 22;
    // The block and its tail, back to back, as the storage buffer takes them.
    std::vector<std::uint8_t> upload;
};

// Fills `out` for the context's layer, target size and time. Placement runs
// here, with the CPU renderers' own steps, so the shader only reads the
// block. False when the GPU cannot draw what the CPU would: no layer or
// target, more flares or cubes than the block holds, or values at which the
// GPU's sine or power part from the CPU's; the caller leaves it to the CPU.
// Blob texture flags (parameters3) are the caller's to set before staging.
bool pack_procedural_stack(procedural_stack_kind kind, const engine::playback::procedural_effect_context& context,
                           procedural_stack_packing& out);

// Copies the block and its tail back to back into out.upload.
void stage_procedural_stack(procedural_stack_packing& out);

}  // namespace velmar::gamedev::runtime
