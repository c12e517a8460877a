/*
 * Turns CPU meshes into static OpenGL vertex buffers and keeps them until the mesh changes or goes
 * unused. get() hashes the mesh, returns the stored entry while counts and hash still agree, and
 * otherwise regroups the triangles by material slot and uploads one buffer per slot. find() hands
 * back the stored entry without hashing, so it relies on an earlier get(). trim() compares the
 * frame numbers that get() stamps; replacing, trimming and clearing all end in release_gpu_mesh,
 * which makes GL calls.
 */
#include "platform/gpu/dx11_gpu_mesh.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/gpu/content_hash.h"
#include "platform/gpu/gl_api.h"

namespace velmar::gamedev::renderer::gpu {

namespace {

constexpr std::size_t vertex_stride = 36;

// Packs one vertex at the byte offsets get() later declares as attributes: 0 position, 12 normal,
// 24 colour, 28 texture coordinate, ending at 36. Alpha is passed separately because the caller
// has already scaled it by the triangle's own alpha.
void put_vertex(unsigned char* out, const vertex_pcu& v, std::uint8_t alpha) {
    const float p[6] = {v.position.x, v.position.y, v.position.z, v.normal.x, v.normal.y, v.normal.z};
    std::memcpy(out, p, 24);
    out[24] = v.color.r;
    out[25] = v.color.g;
    out[26] = v.color.b;
    out[27] = alpha;
    const float uv[2] = {v.uv.u, v.uv.v};
    std::memcpy(out + 28, uv, 8);
}

}  // namespace

// Hands each hash on as the seed of the next, so one value covers all vertices and triangles.
// Fields are copied to plain arrays first, which keeps struct padding out of the hash.
std::uint64_t mesh_fingerprint(const mesh& m) {
    std::uint64_t h = content_hash_seed;
    for (const vertex_pcu& v : m.vertices) {
        const float f[8] = {v.position.x, v.position.y, v.position.z, v.normal.x, v.normal.y, v.normal.z, v.uv.u, v.uv.v};
        h = content_hash(f, sizeof f, h);
        const std::uint8_t c[4] = {v.color.r, v.color.g, v.color.b, v.color.a};
        h = content_hash(c, sizeof c, h);
    }
    for (const triangle& t : m.triangles) {
        // The fourth word holds alpha in its low half and the slot in its high half: alpha 255 in
        // slot 2 gives 2 * 65536 + 255 = 131327.
        const std::uint32_t w[4] = {t.indices[0], t.indices[1], t.indices[2],
                                    static_cast<std::uint32_t>(t.alpha) | (static_cast<std::uint32_t>(t.material_slot) << 16)};
        h = content_hash(w, sizeof w, h);
    }
    return h;
}

void release_gpu_mesh(gpu_mesh& g) {
    for (gpu_batch& b : g.batches) {
        glDeleteVertexArrays(1, &b.vertex_array);
        glDeleteBuffers(1, &b.buffer);
    }
    g.batches.clear();
}

gpu_mesh_cache::~gpu_mesh_cache() { clear(); }

void gpu_mesh_cache::clear() {
    for (auto& [key, g] : entries_) release_gpu_mesh(g);
    entries_.clear();
}

const gpu_mesh* gpu_mesh_cache::find(const mesh* m) const {
    const auto it = entries_.find(m);
    return it == entries_.end() ? nullptr : &it->second;
}

const gpu_mesh* gpu_mesh_cache::get(const mesh& m, std::uint64_t frame) {
    const std::uint64_t fingerprint = mesh_fingerprint(m);
    auto it = entries_.find(&m);
    if (it != entries_.end()) {
        gpu_mesh& g = it->second;
        if (g.vertex_count == m.vertices.size() && g.triangle_count == m.triangles.size() && g.fingerprint == fingerprint) {
            g.last_used = frame;
            return &g;
        }
        // Changed in place, or a new mesh at a reused address: never draw the old geometry.
        release_gpu_mesh(g);
        entries_.erase(it);
    }
    // Triangles by slot, in ascending slot order; a triangle with an index past the vertices is dropped.
    std::map<std::uint16_t, std::vector<const triangle*>> by_slot;
    const std::size_t vertex_count = m.vertices.size();
    for (const triangle& t : m.triangles) {
        if (t.indices[0] < vertex_count && t.indices[1] < vertex_count && t.indices[2] < vertex_count) {
            by_slot[t.material_slot].push_back(&t);
        }
    }
    gpu_mesh g;
    g.triangle_batch.assign(m.triangles.size(), UINT32_MAX);
    g.triangle_first_vertex.assign(m.triangles.size(), 0u);
    {
        std::uint32_t batch = 0;
        // Batch numbers follow the map's order, in which the upload loop below also pushes its
        // batches, so they index g.batches directly. With slots 5, 2, 5, triangle 1 lands in batch
        // 0 at vertex 0, and triangles 0 and 2 land in batch 1 at vertices 0 and 3.
        for (const auto& [slot, tris] : by_slot) {
            for (std::size_t k = 0; k < tris.size(); ++k) {
                const auto ti = static_cast<std::size_t>(tris[k] - m.triangles.data());
                g.triangle_batch[ti] = batch;
                g.triangle_first_vertex[ti] = static_cast<std::uint32_t>(k * 3);
            }
            ++batch;
        }
    }
    g.vertex_count = m.vertices.size();
    g.triangle_count = m.triangles.size();
    g.fingerprint = fingerprint;
    g.last_used = frame;
    bool ok = true;
    // Takes off an error left by earlier GL calls so that it isn't blamed on this build.
    glGetError();
    for (const auto& [slot, tris] : by_slot) {
        const std::size_t vertices = tris.size() * 3;
        scratch_.resize(vertices * vertex_stride);
        unsigned char* out = scratch_.data();
        for (const triangle* t : tris) {
            for (int k = 0; k < 3; ++k) {
                const vertex_pcu& v = m.vertices[t->indices[k]];
                // Integer scaling that rounds down: 128 * 128 / 255 gives 64, while 255 with 255
                // stays 255.
                const auto alpha = static_cast<std::uint8_t>(static_cast<unsigned>(v.color.a) * t->alpha / 255u);
                put_vertex(out, v, alpha);
                out += vertex_stride;
            }
        }
        gpu_batch b;
        b.slot = slot;
        b.vertex_count = static_cast<std::uint32_t>(vertices);
        glCreateBuffers(1, &b.buffer);
        // Flags of 0 make the storage immutable, so changed contents need a new buffer rather than
        // an update in place.
        glNamedBufferStorage(b.buffer, static_cast<GLsizeiptr>(scratch_.size()), scratch_.data(), 0);
        glCreateVertexArrays(1, &b.vertex_array);
        glVertexArrayVertexBuffer(b.vertex_array, 0, b.buffer, 0, static_cast<GLsizei>(vertex_stride));
        const struct {
            GLuint index;
            GLint size;
            GLenum type;
            GLboolean normalized;
            GLuint offset;
        } attributes[4] = {{0, 3, GL_FLOAT, GL_FALSE, 0},
                           {1, 3, GL_FLOAT, GL_FALSE, 12},
                           {2, 4, GL_UNSIGNED_BYTE, GL_TRUE, 24},
                           {3, 2, GL_FLOAT, GL_FALSE, 28}};
        for (const auto& a : attributes) {
            glEnableVertexArrayAttrib(b.vertex_array, a.index);
            glVertexArrayAttribFormat(b.vertex_array, a.index, a.size, a.type, a.normalized, a.offset);
            glVertexArrayAttribBinding(b.vertex_array, a.index, 0);
        }
        // Pushed before the error check so that release_gpu_mesh also frees the batch that failed.
        g.batches.push_back(b);
        if (glGetError() != GL_NO_ERROR) {
            ok = false;
            break;
        }
    }
    // Nothing is stored on failure: find() returns null for this mesh and the next get() tries
    // again.
    if (!ok) {
        release_gpu_mesh(g);
        return nullptr;
    }
    ++builds_;
    return &entries_.emplace(&m, std::move(g)).first->second;
}

void gpu_mesh_cache::trim(std::uint64_t frame, std::uint64_t keep_frames) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        // The subtraction is unsigned, so frame must not lie behind last_used. With keep_frames 3,
        // an entry last used in frame 7 survives frame 10 and goes in frame 11.
        if (frame - it->second.last_used > keep_frames) {
            release_gpu_mesh(it->second);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace velmar::gamedev::renderer::gpu
