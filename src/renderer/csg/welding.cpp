/*
 * Turns loose triangles into an indexed mesh whose matching vertices are merged and whose repeated
 * faces are gone. Unusable triangles are dropped first, which guarantees that each remaining index
 * is in range when the remap table rewrites it. Only after that rewrite can two faces be compared
 * by their corner indices. Normals are repaired last, on the merged vertices, and the same
 * diagnostics record counts what each stage removed. repair_normals checks indices itself, so it
 * also works on a mesh that was not filtered.
 */
#include "renderer/csg/welding.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "renderer/csg/classification.h"

namespace velmar::gamedev::renderer::csg {

namespace {

// FNV-1a over the eight bytes, lowest first, taken by shifting, so the result does not depend on
// the machine's byte order.
std::uint64_t fnv1a64(std::int64_t value) {
    std::uint64_t h = 0xCBF29CE484222325ull;
    const auto bits = static_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i) {
        h ^= (bits >> (8 * i)) & 0xFFu;
        h *= 0x100000001B3ull;
    }
    return h;
}

// Rounds half to even; NaN and values past the 64-bit range get fixed
// sentinels instead of undefined conversions.
std::int64_t quantise(float value, float step) {
    const float q = std::nearbyint(value / step);
    // This test must precede the limits: NaN fails both comparisons and would otherwise reach the
    // cast.
    if (std::isnan(q)) return std::numeric_limits<std::int64_t>::min();
    // Below 2^63 (about 9.22e18), so the casts stay defined.
    constexpr float limit = 4.0e18f;
    if (q >= limit) return static_cast<std::int64_t>(limit);
    if (q <= -limit) return -static_cast<std::int64_t>(limit);
    return static_cast<std::int64_t>(q);
}

// Equality compares position by position, so the corners must be sorted before the key is used.
struct face_key {
    std::uint32_t i[3];
    bool operator==(const face_key&) const = default;
};

struct face_key_hash {
    std::size_t operator()(const face_key& k) const {
        std::size_t h = std::hash<std::uint32_t>{}(k.i[0]);
        h = h * 31u + std::hash<std::uint32_t>{}(k.i[1]);
        return h * 31u + std::hash<std::uint32_t>{}(k.i[2]);
    }
};

}  // namespace

std::size_t weld_key_hash::operator()(const weld_key& k) const {
    std::uint64_t h = fnv1a64(k.v[0]);
    // Mixing in shifted copies of the running hash makes field order count, so swapped x and y
    // values do not simply cancel out.
    for (int i = 1; i < 8; ++i) h ^= fnv1a64(k.v[i]) + 0x9E3779B9ull + (h << 6) + (h >> 2);
    return static_cast<std::size_t>(h);
}

void weld_and_clean(renderer::mesh& m, diagnostics& diag, float tol) {
    const std::size_t vcount = m.vertices.size();
    std::vector<triangle> kept;
    kept.reserve(m.triangles.size());
    for (const triangle& t : m.triangles) {
        const std::uint32_t* ix = t.indices;
        // The range tests come first because the degenerate test, reached only when they pass,
        // reads the vertices.
        const bool usable = ix[0] < vcount && ix[1] < vcount && ix[2] < vcount && ix[0] != ix[1] &&
                            ix[1] != ix[2] && ix[0] != ix[2] &&
                            !is_degenerate_triangle(m.vertices[ix[0]].position, m.vertices[ix[1]].position,
                                                    m.vertices[ix[2]].position, tol);
        if (usable) {
            kept.push_back(t);
        } else {
            ++diag.degenerate_removed;
        }
    }
    m.triangles.swap(kept);

    // The floor keeps the divisor positive for a zero tolerance. With tol 0.01, x values 0.008 and
    // 0.012 both quantise to 1.
    const float step = std::max(1e-6f, tol);
    std::unordered_map<weld_key, std::uint32_t, weld_key_hash> index;
    index.reserve(vcount);
    std::vector<std::uint32_t> remap(vcount);
    std::vector<vertex_pcu> welded;
    welded.reserve(vcount);
    for (std::size_t i = 0; i < vcount; ++i) {
        const vertex_pcu& v = m.vertices[i];
        // Having uv and normal in the key keeps texture seams and hard edges split. Colour is not
        // compared, so the first vertex of a group supplies it.
        const weld_key key{{quantise(v.position.x, step), quantise(v.position.y, step), quantise(v.position.z, step),
                            quantise(v.uv.u, step), quantise(v.uv.v, step), quantise(v.normal.x, 0.001f),
                            quantise(v.normal.y, 0.001f), quantise(v.normal.z, 0.001f)}};
        const auto [it, inserted] = index.try_emplace(key, static_cast<std::uint32_t>(welded.size()));
        if (inserted) {
            welded.push_back(v);
        } else {
            ++diag.vertices_welded;
        }
        remap[i] = it->second;
    }
    for (triangle& t : m.triangles)
        for (std::uint32_t& ix : t.indices) ix = remap[ix];
    m.vertices.swap(welded);

    std::unordered_set<face_key, face_key_hash> faces;
    faces.reserve(m.triangles.size());
    // After the earlier swap this holds the unfiltered triangles, so it must be emptied before
    // reuse.
    kept.clear();
    for (const triangle& t : m.triangles) {
        // Only the key is sorted; the triangle keeps its winding. Corners 4, 7, 2 and 7, 4, 2 both
        // become 2, 4, 7, and the first one stays.
        face_key k{{t.indices[0], t.indices[1], t.indices[2]}};
        std::sort(k.i, k.i + 3);
        if (faces.insert(k).second) {
            kept.push_back(t);
        } else {
            ++diag.duplicate_faces_removed;
        }
    }
    m.triangles.swap(kept);

    repair_normals(m);
    m.update_bounds();
}

void repair_normals(renderer::mesh& m) {
    const std::size_t vcount = m.vertices.size();
    std::vector<core::vec3> acc(vcount, core::vec3{0.0f, 0.0f, 0.0f});
    for (const triangle& t : m.triangles) {
        const std::uint32_t* ix = t.indices;
        if (ix[0] >= vcount || ix[1] >= vcount || ix[2] >= vcount) continue;
        const core::vec3& p0 = m.vertices[ix[0]].position;
        const core::vec3 f = core::cross(m.vertices[ix[1]].position - p0, m.vertices[ix[2]].position - p0);
        // The unnormalised cross product weights each face by its area.
        if (core::length(f) > 1e-5f)
            for (int k = 0; k < 3; ++k) acc[ix[k]] += f;
    }
    for (std::size_t i = 0; i < vcount; ++i) {
        vertex_pcu& v = m.vertices[i];
        // A usable normal is only rescaled; the face sum fills in for a missing one, and straight
        // up serves when neither has length.
        if (core::length(v.normal) > 1e-5f) {
            v.normal = core::normalize(v.normal);
        } else if (core::length(acc[i]) > 1e-5f) {
            v.normal = core::normalize(acc[i]);
        } else {
            v.normal = core::vec3{0.0f, 1.0f, 0.0f};
        }
        v.base_normal = v.normal;
        v.base_position = v.position;
    }
}

}  // namespace velmar::gamedev::renderer::csg
