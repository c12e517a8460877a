#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "renderer/geometry/mesh.h"

namespace velmar::gamedev::renderer::gpu {

// One material slot's triangles as a plain triangle list of 36-byte vertices:
// position (3 floats), normal (3 floats), colour (RGBA8, normalised), texture coordinate (2 floats).
struct gpu_batch {
    std::uint16_t slot = 0;
    std::uint32_t buffer = 0;        // GL buffer
    std::uint32_t vertex_array = 0;  // attributes 0 position, 1 normal, 2 colour, 3 texcoord
    std::uint32_t vertex_count = 0;
};

struct gpu_mesh {
    std::size_t vertex_count = 0;
    std::size_t triangle_count = 0;
    std::uint64_t fingerprint = 0;  // of the vertices and triangles the buffers were built from
    std::uint64_t last_used = 0;    // frame number
    std::vector<gpu_batch> batches;  // in ascending slot order
    // Per mesh triangle: its batch and first vertex there (batch UINT32_MAX when dropped), so a
    // blended instance can draw its triangles in any order through an index buffer.
    std::vector<std::uint32_t> triangle_batch;
    std::vector<std::uint32_t> triangle_first_vertex;
};

// GPU meshes keyed by the mesh's address; an entry is rebuilt when the mesh's counts or contents
// change and released once unused for a while. GPU thread only.
class gpu_mesh_cache {
public:
    gpu_mesh_cache() = default;
    gpu_mesh_cache(const gpu_mesh_cache&) = delete;
    gpu_mesh_cache& operator=(const gpu_mesh_cache&) = delete;
    ~gpu_mesh_cache();

    // The up-to-date GPU mesh of m, built now when needed; nullptr when it has no triangles to
    // draw or a buffer could not be made.
    const gpu_mesh* get(const mesh& m, std::uint64_t frame);
    // What get() last produced for m (no building, no checks): the shadow passes use this after
    // the driver has prepared every instance's mesh for the frame.
    const gpu_mesh* find(const mesh* m) const;
    // Releases entries not used during the last `keep_frames` frames.
    void trim(std::uint64_t frame, std::uint64_t keep_frames);
    void clear();
    std::size_t size() const { return entries_.size(); }
    // Times a GPU mesh was (re)built; tests read it.
    std::uint64_t builds() const { return builds_; }

private:
    std::unordered_map<const mesh*, gpu_mesh> entries_;
    std::vector<unsigned char> scratch_;
    std::uint64_t builds_ = 0;
};

std::uint64_t mesh_fingerprint(const mesh& m);
void release_gpu_mesh(gpu_mesh& g);

}  // namespace velmar::gamedev::renderer::gpu
