#pragma once
// Whether merging logical point b into a at a position keeps every surviving
// face facing as before, non-degenerate and unique.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/vec3.h"
#include "engine/project/editable_mesh.h"
#include "renderer/geometry/mesh.h"

namespace velmar::gamedev::engine::assets {

// The test as stated, over every face of the mesh: faces that vanish (two
// corners become one point) are skipped; every other face must keep a normal
// longer than 1e-8 pointing the same way (positive dot product), and no two
// surviving faces may share their three points. Faces naming a vertex past the
// mesh or its logical ids take no part.
bool collapse_keeps_orientation(const renderer::mesh& mesh, const editable_mesh_topology& topology,
                                std::uint64_t a, std::uint64_t b, const core::vec3& position);

// The same answers, prepared once for a mesh and topology that stay unchanged
// while it is used. A face touching neither a nor b keeps its points and
// position, so it only fails when it already has no area or duplicates another
// such face; those are found once here, and each query visits only the faces
// around a and b.
class collapse_orientation_test {
public:
    collapse_orientation_test(const renderer::mesh& mesh, const editable_mesh_topology& topology);

    bool keeps(std::uint64_t a, std::uint64_t b, const core::vec3& position) const;

private:
    bool touches(std::uint32_t face, std::uint64_t a, std::uint64_t b) const;

    const renderer::mesh& mesh_;
    const editable_mesh_topology& topology_;
    std::vector<std::uint8_t> usable_;  // per face: every corner has a vertex and a logical id
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> faces_at_;
    // Faces that fail any collapse they are not part of: no area, or the same
    // three points as another face.
    std::vector<std::uint32_t> blockers_;
};

}  // namespace velmar::gamedev::engine::assets
